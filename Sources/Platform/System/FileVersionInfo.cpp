/*
 * Finds a version text in an ELF file's notes and turns it into four numbers. The reader's open()
 * comes first, because it settles the class and byte order by which later fields are decoded.
 * versionNote then walks the section headers, findNote searches each note section, and parse
 * checks the text found. File sizes and offsets are checked against what was actually read, and a
 * failure ends in an empty result without a reason.
 */
#include "FileVersionInfo.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <elf.h>

namespace FileVersionInfo {

namespace {

// The owner and type of the note that qz_version_note() compiles in.
constexpr char kOwner[] = "Quillmere";
constexpr quint32 kNoteType = 1;

// Limits that keep a damaged or hostile file from making us read much.
constexpr quint32 kMaxSections = 65535;
// 1 MiB; a larger note section is skipped while the remaining ones are still searched.
constexpr qint64 kMaxNoteSection = 1 << 20;

// Reads fixed-size fields of one ELF file in its own byte order and class.
class ElfReader
{
public:
    // Holds only a reference, so the file must be open and outlive the reader.
    explicit ElfReader(QFile &file) : m_file(file) {}

    // Must succeed before number() is used. It reads from the current position, so the file has to
    // be freshly opened.
    bool open()
    {
        const QByteArray ident = m_file.read(EI_NIDENT);
        if (ident.size() != EI_NIDENT || !ident.startsWith(QByteArray(ELFMAG, SELFMAG)))
            return false;
        m_is64 = ident[EI_CLASS] == ELFCLASS64;
        if (!m_is64 && ident[EI_CLASS] != ELFCLASS32)
            return false;
        m_bigEndian = ident[EI_DATA] == ELFDATA2MSB;
        return m_bigEndian || ident[EI_DATA] == ELFDATA2LSB;
    }

    bool is64() const { return m_is64; }

    // An unsigned number of `size` bytes at `offset` of the buffer.
    quint64 number(const QByteArray &buf, qsizetype offset, int size) const
    {
        // Builds the value from its highest byte down. For the bytes 34 12 in a little-endian
        // file, i = 0 reads offset + 1 (0x12) and i = 1 reads offset (0x34), giving 0x1234. The
        // caller makes sure that offset + size lies within the buffer.
        quint64 v = 0;
        for (int i = 0; i < size; ++i) {
            const quint64 byte = static_cast<unsigned char>(buf[offset + (m_bigEndian ? i : size - 1 - i)]);
            v = (v << 8) | byte;
        }
        return v;
    }

    QByteArray readAt(quint64 offset, qint64 size)
    {
        if (size < 0 || offset > quint64(m_file.size()) || !m_file.seek(qint64(offset)))
            return {};
        // Near the end of the file this returns fewer bytes than asked, so callers compare the
        // length of the result.
        return m_file.read(size);
    }

private:
    QFile &m_file;
    bool m_is64 = false;
    bool m_bigEndian = false;
};

// Searches the notes of one SHT_NOTE section for ours and answers its text.
std::optional<QByteArray> findNote(const ElfReader &elf, const QByteArray &notes, quint64 align)
{
    // Rounds up to a multiple of align, which must be a power of two: with 4, a length of 10
    // becomes 12.
    auto padded = [align](quint64 n) { return (n + align - 1) & ~(align - 1); };
    qsizetype pos = 0;
    // A note starts with three 4-byte fields, hence 12 bytes; its name and descriptor follow, each
    // padded.
    while (pos + 12 <= notes.size()) {
        const quint64 namesz = elf.number(notes, pos, 4);
        const quint64 descsz = elf.number(notes, pos + 4, 4);
        const quint64 type = elf.number(notes, pos + 8, 4);
        const quint64 nameAt = quint64(pos) + 12;
        const quint64 descAt = nameAt + padded(namesz);
        const quint64 end = descAt + padded(descsz);
        // Both lengths are 32-bit values added in 64 bits, so the sums cannot wrap. Only the
        // unpadded descriptor has to fit, which accepts a last note whose padding is cut off.
        if (descAt + descsz > quint64(notes.size()))
            return std::nullopt;
        // sizeof counts the terminating null, which the stored name length must include as well.
        if (type == kNoteType && namesz == sizeof(kOwner)
            && notes.mid(qsizetype(nameAt), sizeof(kOwner)) == QByteArray(kOwner, sizeof(kOwner))) {
            QByteArray desc = notes.mid(qsizetype(descAt), qsizetype(descsz));
            // The text ends at its first null byte, if there is one; padding after it is dropped.
            const qsizetype nul = desc.indexOf('\0');
            return nul >= 0 ? desc.left(nul) : desc;
        }
        if (end > quint64(notes.size()))
            return std::nullopt;
        pos = qsizetype(end);
    }
    return std::nullopt;
}

std::optional<QByteArray> versionNote(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ElfReader elf(file);
    if (!elf.open())
        return std::nullopt;

    // ELF header fields after e_ident: shoff, shentsize, shnum, shstrndx are
    // all we need; their offsets differ between the two classes.
    const bool is64 = elf.is64();
    const QByteArray header = elf.readAt(0, is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr));
    if (header.size() != (is64 ? qsizetype(sizeof(Elf64_Ehdr)) : qsizetype(sizeof(Elf32_Ehdr))))
        return std::nullopt;
    const quint64 shoff = is64 ? elf.number(header, offsetof(Elf64_Ehdr, e_shoff), 8)
                               : elf.number(header, offsetof(Elf32_Ehdr, e_shoff), 4);
    const quint64 shentsize = elf.number(header, is64 ? offsetof(Elf64_Ehdr, e_shentsize) : offsetof(Elf32_Ehdr, e_shentsize), 2);
    quint64 shnum = elf.number(header, is64 ? offsetof(Elf64_Ehdr, e_shnum) : offsetof(Elf32_Ehdr, e_shnum), 2);
    const quint64 minEntry = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    // Entries at least as large as the structure keep the field reads below inside the table;
    // larger ones are stepped over by their own size.
    if (shoff == 0 || shentsize < minEntry)
        return std::nullopt;
    if (shnum == 0) {
        // More sections than fit the header field: the count is in section 0.
        const QByteArray first = elf.readAt(shoff, qint64(minEntry));
        if (first.size() != qsizetype(minEntry))
            return std::nullopt;
        shnum = is64 ? elf.number(first, offsetof(Elf64_Shdr, sh_size), 8)
                     : elf.number(first, offsetof(Elf32_Shdr, sh_size), 4);
    }
    // With at most 65535 entries of at most 65535 bytes, the product below stays under 4 GiB and
    // cannot overflow.
    if (shnum > kMaxSections)
        return std::nullopt;
    const QByteArray table = elf.readAt(shoff, qint64(shnum * shentsize));
    if (quint64(table.size()) != shnum * shentsize)
        return std::nullopt;

    for (quint64 i = 0; i < shnum; ++i) {
        const qsizetype at = qsizetype(i * shentsize);
        const quint64 type = elf.number(table, at + (is64 ? offsetof(Elf64_Shdr, sh_type) : offsetof(Elf32_Shdr, sh_type)), 4);
        if (type != SHT_NOTE)
            continue;
        const quint64 offset = is64 ? elf.number(table, at + offsetof(Elf64_Shdr, sh_offset), 8)
                                    : elf.number(table, at + offsetof(Elf32_Shdr, sh_offset), 4);
        const quint64 size = is64 ? elf.number(table, at + offsetof(Elf64_Shdr, sh_size), 8)
                                  : elf.number(table, at + offsetof(Elf32_Shdr, sh_size), 4);
        const quint64 align = is64 ? elf.number(table, at + offsetof(Elf64_Shdr, sh_addralign), 8)
                                   : elf.number(table, at + offsetof(Elf32_Shdr, sh_addralign), 4);
        if (size > quint64(kMaxNoteSection))
            continue;
        const QByteArray notes = elf.readAt(offset, qint64(size));
        if (quint64(notes.size()) != size)
            continue;
        // An alignment other than 8, including 0 or 1, is taken as 4, so findNote gets a power of
        // two.
        if (auto text = findNote(elf, notes, align == 8 ? 8 : 4))
            return text;
    }
    return std::nullopt;
}

} // namespace

std::optional<Version> parse(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    quint16 numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint n = parts[i].toUInt(&ok);
        // An empty part fails here too, so "1..2" and an empty text give nothing, while "1.2"
        // passes and leaves the last two numbers 0.
        if (!ok || n > 0xFFFF)
            return std::nullopt;
        numbers[i] = quint16(n);
    }
    return Version{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::optional<Version> read(const QString &fileName)
{
    const auto note = versionNote(fileName);
    if (!note)
        return std::nullopt;
    // The temporary string lives until parse returns, and the result keeps no view into it.
    return parse(QString::fromLatin1(*note));
}

std::optional<Version> ofRunningProgram()
{
    // Linux's link to the running executable, independent of the working directory and of how the
    // program was started.
    return read(QStringLiteral("/proc/self/exe"));
}

} // namespace FileVersionInfo
