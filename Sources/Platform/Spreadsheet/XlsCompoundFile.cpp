/*
 * Opens a compound document held in memory and hands out its streams by name. The constructor
 * loads the tables in a fixed order, because each step needs the one before: header, allocation
 * table, directory (read through that table), then the small-stream table and the root entry's
 * stream. Stream finds a directory entry and reads it with ReadMiniChain or ReadChain, depending
 * on its size. Both get their sector numbers from Chain. Damage found on the way is raised as
 * EcxXlsError.
 */
#include "XlsCompoundFile.h"

#include <QtCore/QtEndian>

#include <algorithm>

// The header (512 bytes) gives the sector size, the first 109 sectors of
// the allocation table (more are listed in a chain of their own), the
// directory's first sector and the small-stream allocation table. Streams
// under the cut-off size live in 64-byte pieces inside the root entry's
// stream.

namespace {

constexpr quint32 kCfbEnd = 0xFFFFFFFE;
constexpr quint32 kCfbFree = 0xFFFFFFFF;
constexpr quint32 kCfbMaxRegular = 0xFFFFFFFA;

[[noreturn]] void cfbBroken(const QString &what)
{
    throw EcxXlsError(QStringLiteral("电子表格文件已损坏：%1").arg(what));
}

quint16 cfbU16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 cfbU32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

} // namespace

bool TXlsCompoundFile::HasSignature(const QByteArray &data)
{
    return data.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

quint32 TXlsCompoundFile::SectorCount() const
{
    // The header's sector is not counted and a cut-off last sector counts as one: 1537 bytes with
    // 512-byte sectors leave 1025 after the header, so 3 sectors.
    return quint32((m_data.size() - qsizetype(m_sectorSize) + qsizetype(m_sectorSize) - 1) / qsizetype(m_sectorSize));
}

TXlsCompoundFile::TXlsCompoundFile(const QByteArray &data) : m_data(data)
{
    // The 512 bytes cover every fixed header field read below, up to the last of the 109 table
    // sectors, which ends at 76 + 4 * 109 = 512.
    if (data.size() < 512 || !HasSignature(data))
        throw EcxXlsError(QStringLiteral("文件不是电子表格文件（不是复合文档）"));
    const quint16 sectorShift = cfbU16(data, 30);
    const quint16 miniShift = cfbU16(data, 32);
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6 || cfbU16(data, 28) != 0xFFFE)
        cfbBroken(QStringLiteral("文件头的扇区大小不对"));
    m_sectorSize = 1u << sectorShift;
    m_miniSectorSize = 1u << miniShift;
    m_miniCutoff = cfbU32(data, 56);
    if (data.size() < qsizetype(m_sectorSize))
        cfbBroken(QStringLiteral("文件太短"));
    const quint32 sectors = SectorCount();
    const quint32 perSector = m_sectorSize / 4;

    // The sectors of the allocation table: 109 in the header, the rest in
    // the chain of list sectors.
    const quint32 fatCount = cfbU32(data, 44);
    // Bounding the count by the file's own sectors also bounds the memory reserved for m_fat.
    if (fatCount > sectors)
        cfbBroken(QStringLiteral("分配表的扇区数超出文件"));
    std::vector<quint32> fatSectors;
    for (quint32 i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(cfbU32(data, 76 + 4 * qsizetype(i)));
    quint32 dif = cfbU32(data, 68);
    const quint32 difCount = cfbU32(data, 72);
    std::vector<bool> difSeen(sectors, false);
    // The last number of a list sector links to the next one, so a 512-byte sector holds 127 table
    // sectors and a link. The count and the seen flags stop a list that loops.
    for (quint32 d = 0; fatSectors.size() < fatCount; ++d) {
        if (d >= difCount || dif >= sectors || difSeen[dif])
            cfbBroken(QStringLiteral("分配表的扇区列表不完整"));
        difSeen[dif] = true;
        const qsizetype at = qsizetype(dif + 1) * m_sectorSize;
        if (at + qsizetype(m_sectorSize) > data.size())
            cfbBroken(QStringLiteral("分配表的扇区列表超出文件"));
        for (quint32 i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(cfbU32(data, at + 4 * qsizetype(i)));
        dif = cfbU32(data, at + 4 * qsizetype(perSector - 1));
    }
    m_fat.reserve(size_t(fatCount) * perSector);
    for (quint32 sector : fatSectors) {
        // Sector 0 starts right after the header's sector, hence the + 1. A sector of 0xFFFFFFFF
        // wraps to offset 0 here, but the range check refuses it before anything is read.
        const qsizetype at = qsizetype(sector + 1) * m_sectorSize;
        if (sector >= sectors || at + qsizetype(m_sectorSize) > data.size())
            cfbBroken(QStringLiteral("分配表的扇区超出文件"));
        for (quint32 i = 0; i < perSector; ++i)
            m_fat.push_back(cfbU32(data, at + 4 * qsizetype(i)));
    }

    // The directory: 128 bytes an entry.
    const QByteArray directory = ReadChain(cfbU32(data, 48), quint64(-1));
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        Entry entry;
        // The length is in bytes and is capped at the 64 bytes of the name field, so a wrong
        // length cannot pull in the fields behind it.
        const quint16 nameBytes = std::min<quint16>(cfbU16(directory, at + 64), 64);
        for (qsizetype i = 0; i + 1 < nameBytes; i += 2) {
            const quint16 c = cfbU16(directory, at + i);
            if (c == 0)
                break;
            entry.name += QChar(c);
        }
        entry.type = quint8(directory.at(at + 66));
        entry.start = cfbU32(directory, at + 116);
        entry.size = cfbU32(directory, at + 120);
        // With 512-byte sectors the upper half of the size is not dependable, so it is left out.
        if (sectorShift == 12)
            entry.size |= quint64(cfbU32(directory, at + 124)) << 32;
        m_entries.push_back(entry);
    }
    if (m_entries.empty() || m_entries.front().type != 5)
        cfbBroken(QStringLiteral("没有根目录"));

    // The small sectors: their table and the root entry's stream.
    const quint32 miniFatStart = cfbU32(data, 60);
    // Either marker means there are no small streams. The table then stays empty, and Chain
    // refuses a small stream that has a length.
    if (miniFatStart != kCfbEnd && miniFatStart != kCfbFree) {
        const QByteArray table = ReadChain(miniFatStart, quint64(cfbU32(data, 64)) * m_sectorSize);
        for (qsizetype at = 0; at + 4 <= table.size(); at += 4)
            m_miniFat.push_back(cfbU32(table, at));
        const Entry &root = m_entries.front();
        if (root.size > 0)
            m_miniStream = ReadChain(root.start, root.size);
    }
}

std::vector<quint32> TXlsCompoundFile::Chain(quint32 start, const std::vector<quint32> &table, quint32 limit) const
{
    // Follows the links from start until the end marker or until limit sectors are found. A chain
    // that ends early comes back short, so callers with a known size compare the count. With
    // sector 0 linking to 1 and 1 to 2, a limit of 2 gives 0 and 1.
    std::vector<quint32> chain;
    std::vector<bool> seen(table.size(), false);
    for (quint32 sector = start; sector != kCfbEnd && chain.size() < limit;) {
        if (sector > kCfbMaxRegular || sector >= table.size() || seen[sector])
            cfbBroken(QStringLiteral("扇区链断开或循环"));
        seen[sector] = true;
        chain.push_back(sector);
        sector = table[sector];
    }
    return chain;
}

// The stream that starts at the sector, cut to its size; with the size
// -1 the whole chain (the directory).
QByteArray TXlsCompoundFile::ReadChain(quint32 start, quint64 size) const
{
    const bool whole = size == quint64(-1);
    if (!whole && size > quint64(m_data.size()))
        cfbBroken(QStringLiteral("数据流的长度超出文件"));
    // Sizes round up to sectors: 1000 bytes need 2 sectors of 512. A whole chain cannot be longer
    // than the table without repeating a sector.
    const quint32 need = whole ? quint32(m_fat.size()) : quint32((size + m_sectorSize - 1) / m_sectorSize);
    const std::vector<quint32> chain = Chain(start, m_fat, need);
    if (!whole && chain.size() < need)
        cfbBroken(QStringLiteral("数据流比它的长度短"));
    QByteArray out;
    out.reserve(qsizetype(chain.size()) * m_sectorSize);
    for (quint32 sector : chain) {
        const qsizetype at = qsizetype(sector + 1) * m_sectorSize;
        if (at >= m_data.size())
            cfbBroken(QStringLiteral("扇区超出文件"));
        // The file may end inside its last sector, so a short piece is accepted here and the total
        // is checked against the size afterwards.
        out.append(m_data.constData() + at, std::min<qsizetype>(m_sectorSize, m_data.size() - at));
    }
    if (!whole) {
        if (quint64(out.size()) < size)
            cfbBroken(QStringLiteral("数据流比它的长度短"));
        out.truncate(qsizetype(size));
    }
    return out;
}

QByteArray TXlsCompoundFile::ReadMiniChain(quint32 start, quint64 size) const
{
    // Pieces are counted from the start of m_miniStream, which has no header, so there is no + 1
    // in the offset. A stream of 130 bytes takes 3 pieces, 192 bytes, and is cut back to 130. A
    // size of 0 gives an empty result without looking at start.
    const quint32 need = quint32((size + m_miniSectorSize - 1) / m_miniSectorSize);
    const std::vector<quint32> chain = Chain(start, m_miniFat, need);
    if (chain.size() < need)
        cfbBroken(QStringLiteral("小数据流比它的长度短"));
    QByteArray out;
    out.reserve(qsizetype(size));
    for (quint32 sector : chain) {
        const qsizetype at = qsizetype(sector) * m_miniSectorSize;
        if (at + qsizetype(m_miniSectorSize) > m_miniStream.size())
            cfbBroken(QStringLiteral("小扇区超出小数据流"));
        out.append(m_miniStream.constData() + at, m_miniSectorSize);
    }
    out.truncate(qsizetype(size));
    return out;
}

QStringList TXlsCompoundFile::StreamNames() const
{
    QStringList names;
    for (const Entry &entry : m_entries)
        if (entry.type == 2)
            names << entry.name;
    return names;
}

QByteArray TXlsCompoundFile::Stream(const QStringList &names) const
{
    // The names form the outer loop, so an earlier name wins even if a later one comes first in
    // the directory.
    for (const QString &name : names) {
        for (const Entry &entry : m_entries) {
            if (entry.type != 2 || entry.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // ReadMiniChain does not compare the size with the file itself, so it is checked
            // before the choice. A size equal to the cut-off is read from regular sectors.
            if (entry.size > quint64(m_data.size()))
                cfbBroken(QStringLiteral("数据流的长度超出文件"));
            return entry.size < m_miniCutoff ? ReadMiniChain(entry.start, entry.size)
                                             : ReadChain(entry.start, entry.size);
        }
    }
    throw EcxXlsError(QStringLiteral("文件中没有电子表格数据（没有%1数据流）").arg(names.join(QStringLiteral("或"))));
}
