/*
 * Turns sheets held in memory into the bytes of an ".xls" file and hands the way back to
 * TXlsReader. Cells sit in a map ordered by row, then column, and the writing code relies on that
 * order. SaveToFile calls FileData, which wraps the result of WorkbookStream in sectors;
 * WorkbookStream in turn appends the Records of each sheet after the globals. The byte-writing
 * helpers know nothing of the format's limits, so SetCell, MergeCells, AddSheet and SetColumnWidth
 * enforce them when the data comes in.
 */
#include "cxXlsWorkbook.h"

#include "AnsiCodePage.h"
#include "XlsReader.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>

// The file is a compound document (512-byte sectors) holding one stream,
// "Workbook": the globals (protection, fonts, number formats, cell formats,
// the sheets' names and offsets) followed by each sheet's column widths and
// cells. Texts are LABEL records in UTF-16 (or one byte per character where
// all fit), numbers NUMBER records in the general format, dates NUMBER
// records (days since 1899-12-30) in a date format, truth values BOOLERR.

namespace {

// Little-endian writing into a growing buffer.
class XlsBytes
{
public:
    void u8(quint8 v) { m_data.append(char(v)); }
    // The low byte goes first whatever the machine's own byte order: 0x0600 is written as 00 06.
    // The wider writers build on this one.
    void u16(quint16 v)
    {
        u8(quint8(v));
        u8(quint8(v >> 8));
    }
    void u32(quint32 v)
    {
        u16(quint16(v));
        u16(quint16(v >> 16));
    }
    void f64(double v)
    {
        // The bits are copied out with memcpy, since reading a double through an integer pointer
        // is undefined behaviour in C++.
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(quint32(bits));
        u32(quint32(bits >> 32));
    }
    void raw(const QByteArray &bytes) { m_data.append(bytes); }
    void zeros(qsizetype n) { m_data.append(n, '\0'); }
    // A text with its flag byte: one byte per character when every one
    // fits, UTF-16 otherwise.
    void chars(const QString &text)
    {
        // Stays true for an empty text, which gets flag 0 and no characters. The character count
        // is not written here: callers put it in front themselves, as one byte for font and sheet
        // names and two bytes for formats and cells.
        bool narrow = true;
        for (QChar c : text)
            narrow = narrow && c.unicode() < 0x100;
        u8(narrow ? 0 : 1);
        for (QChar c : text) {
            if (narrow)
                u8(quint8(c.unicode()));
            else
                u16(c.unicode());
        }
    }
    const QByteArray &data() const { return m_data; }
    qsizetype size() const { return m_data.size(); }
    // Overwrites four bytes already written and does not grow the buffer, so at + 4 must not
    // exceed size().
    void patchU32(qsizetype at, quint32 v) { qToLittleEndian(v, m_data.data() + at); }

private:
    QByteArray m_data;
};

// The length field has 16 bits and nothing is split here, so a caller must keep each body within
// the 8,224 bytes that BIFF8 allows one record.
void xlsRecord(XlsBytes &out, quint16 type, const QByteArray &body)
{
    out.u16(type);
    out.u16(quint16(body.size()));
    out.raw(body);
}

QByteArray xlsBof(quint16 kind)
{
    XlsBytes b;
    b.u16(0x0600); // BIFF8
    b.u16(kind);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);
    return b.data();
}

QByteArray xlsFont()
{
    XlsBytes b;
    b.u16(200); // 10 points
    b.u16(0);
    b.u16(0x7FFF);
    b.u16(400);
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(0x86); // Chinese (GB) character set
    b.u8(0);
    const QString name = QStringLiteral("宋体");
    b.u8(quint8(name.size()));
    b.chars(name);
    return b.data();
}

// Cell formats 15, 16 and 17: general, date, date and time.
constexpr quint16 kXfGeneral = 15, kXfDate = 16, kXfDateTime = 17;
// Numbers below 164 belong to built-in formats, so the file's own codes start here.
constexpr quint16 kFormatDate = 164, kFormatDateTime = 165;

// An XF carries no number of its own; cells refer to it by its position among the XF records. The
// body must come to 20 bytes, the size of a BIFF8 cell format.
QByteArray xlsXf(bool style, quint16 format = 0)
{
    XlsBytes b;
    b.u16(0); // font
    b.u16(format);
    b.u16(style ? 0xFFF5 : 0x0001); // style XF / cell XF of style 0
    b.u16(0x0020);
    b.u16(format ? 0x0400 : 0); // a cell format of its own: its number format counts
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0);
    return b.data();
}

QByteArray xlsFormat(quint16 index, const QString &code)
{
    XlsBytes b;
    b.u16(index);
    b.u16(quint16(code.size()));
    b.chars(code);
    return b.data();
}

// Counting from 1899-12-30 agrees with Excel's 1900 date system from 1900-03-01 (serial 61) on,
// because that system counts a 29 February 1900 that never existed. 2000-01-01 gives 36526, and
// noon on that day 36526.5.
double xlsDateSerial(const QVariant &value)
{
    static const QDate epoch(1899, 12, 30);
    if (value.typeId() == QMetaType::QDate)
        return double(epoch.daysTo(value.toDate()));
    const QDateTime at = value.toDateTime();
    return double(epoch.daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
}

// Characters as a column shows them: a wide one takes two places.
int xlsTextWidth(const QString &text)
{
    int width = 0;
    for (QChar c : text)
        width += c.unicode() < 0x100 ? 1 : 2;
    return width;
}

} // namespace

// Both ends belong to a range, hence <= throughout: rows 0-2 and rows 2-4 share row 2 and overlap
// if their columns do too.
bool TcxXlsSheet::Range::Overlaps(const Range &other) const
{
    return !IsEmpty() && !other.IsEmpty() && firstRow <= other.lastRow && other.firstRow <= lastRow
           && firstColumn <= other.lastColumn && other.firstColumn <= lastColumn;
}

// Position and length are checked before the map is touched, so a call that throws leaves the
// sheet as it was.
void TcxXlsSheet::SetCell(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        throw EcxXlsError(QStringLiteral("电子表格最多%1行%2列，第%3行第%4列超出范围！")
                              .arg(MaxRows)
                              .arg(MaxColumns)
                              .arg(row + 1)
                              .arg(column + 1));
    // A null value removes the entry instead of storing it, which keeps the cell out of CellCount
    // and UsedRange. The cached range is dropped only if something was really erased.
    if (value.isNull()) {
        if (m_cells.erase({row, column}) > 0)
            m_used.reset();
        return;
    }
    // The length counts UTF-16 units. With 4,000 of them a LABEL body takes at most 9 + 8,000 =
    // 8,009 bytes and still fits one record.
    if (value.typeId() == QMetaType::QString && value.toString().size() > MaxTextLength)
        throw EcxXlsError(QStringLiteral("第%1行第%2列的文字超过%3个字符，不能写入电子表格！")
                              .arg(row + 1)
                              .arg(column + 1)
                              .arg(MaxTextLength));
    m_cells[{row, column}] = value;
    m_used.reset();
}

// bool is left out on purpose of this list, since Records writes it as a truth value; a text made
// of digits also stays a text.
bool TcxXlsSheet::IsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The map's order gives the first and last row straight from its ends, but columns need a pass
// over every cell. Cells at (2,5) and (4,1) give rows 2-4 and columns 1-5. The result is kept in
// m_used, so any code that changes m_cells must reset it. Merged blocks and column widths do not
// count.
TcxXlsSheet::Range TcxXlsSheet::UsedRange() const
{
    if (m_cells.empty())
        return {};
    if (m_used)
        return *m_used;
    Range used{MaxRows, MaxColumns, -1, -1};
    used.firstRow = m_cells.begin()->first.first;
    used.lastRow = m_cells.rbegin()->first.first;
    for (const auto &[at, value] : m_cells) {
        used.firstColumn = std::min(used.firstColumn, at.second);
        used.lastColumn = std::max(used.lastColumn, at.second);
    }
    m_used = used;
    return used;
}

bool TcxXlsSheet::HasMergedCellsIn(const Range &range) const
{
    for (const Range &merged : m_merged)
        if (merged.Overlaps(range))
            return true;
    return false;
}

// A column out of range is ignored, unlike in SetCell. Zero or less forgets the width, so no
// record is written for the column. The cap of 255 characters, 65,280 units, also keeps the value
// within the record's 16-bit field.
void TcxXlsSheet::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= MaxColumns)
        return;
    if (width <= 0)
        m_widths.erase(column);
    else
        m_widths[column] = std::min(width, 255 * 256);
}

int TcxXlsSheet::ColumnWidth(int column) const
{
    const auto found = m_widths.find(column);
    return found == m_widths.end() ? 0 : found->second;
}

// Sets the width outright, so a column can become narrower too. Columns without a cell in the
// block keep the width they had.
void TcxXlsSheet::AutoFit(const Range &range)
{
    if (range.IsEmpty())
        return;
    std::map<int, int> longest;
    // Starting at column 0 of the first row and stopping after the last row visits just the
    // block's rows; columns outside it are skipped one by one.
    for (auto it = m_cells.lower_bound({range.firstRow, 0}); it != m_cells.end() && it->first.first <= range.lastRow;
         ++it) {
        const int column = it->first.second;
        if (column < range.firstColumn || column > range.lastColumn)
            continue;
        const QVariant &value = it->second;
        // The date texts must match the format codes in WorkbookStream, or the measured width
        // would differ from what the cell shows.
        QString shown;
        if (value.typeId() == QMetaType::QDate)
            shown = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (value.typeId() == QMetaType::QDateTime)
            shown = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        else
            shown = value.toString();
        int &width = longest[column];
        width = std::max(width, xlsTextWidth(shown));
    }
    // Two characters are added as a margin: "名称" measures 4 and gives (4 + 2) * 256 = 1536.
    for (const auto &[column, width] : longest)
        SetColumnWidth(column, (width + 2) * 256);
}

QVariant TcxXlsSheet::Cell(int row, int column) const
{
    const auto found = m_cells.find({row, column});
    return found == m_cells.end() ? QVariant() : found->second;
}

// The records follow a fixed order: column widths, dimensions, cells, window, merged blocks, end.
// Cells come out row by row because the map is sorted that way.
QByteArray TcxXlsSheet::Records() const
{
    XlsBytes out;
    xlsRecord(out, 0x0809, xlsBof(0x0010));
    // First and last column are the same, so each record describes a single column.
    for (const auto &[column, width] : m_widths) {
        XlsBytes info;
        info.u16(quint16(column));
        info.u16(quint16(column));
        info.u16(quint16(width));
        info.u16(kXfGeneral);
        info.u16(0x0002); // set by hand
        info.u16(0);
        xlsRecord(out, 0x007D, info.data());
    }
    // The format wants the row and column after the last used one: a lone cell at (4,2) gives 5
    // and 3. The start is written as 0 even if the first rows are empty. Rows need 32 bits, as
    // 65,536 does not fit in 16.
    int rows = 0, columns = 0;
    for (const auto &[at, value] : m_cells) {
        rows = std::max(rows, at.first + 1);
        columns = std::max(columns, at.second + 1);
    }
    XlsBytes dims;
    dims.u32(0);
    dims.u32(quint32(rows));
    dims.u16(0);
    dims.u16(quint16(columns));
    dims.u16(0);
    xlsRecord(out, 0x0200, dims.data());
    for (const auto &[at, value] : m_cells) {
        XlsBytes cell;
        cell.u16(quint16(at.first));
        cell.u16(quint16(at.second));
        const int type = value.typeId();
        // Integers are written as doubles too, so 64-bit values beyond 2^53 can lose their last
        // digits.
        if (IsNumber(value)) {
            cell.u16(kXfGeneral);
            cell.f64(value.toDouble());
            xlsRecord(out, 0x0203, cell.data());
        } else if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
            cell.u16(type == QMetaType::QDate ? kXfDate : kXfDateTime);
            cell.f64(xlsDateSerial(value));
            xlsRecord(out, 0x0203, cell.data());
        } else if (type == QMetaType::Bool) {
            cell.u16(kXfGeneral);
            cell.u8(value.toBool() ? 1 : 0);
            cell.u8(0);
            xlsRecord(out, 0x0205, cell.data());
        } else {
            // Whatever is neither number, date nor truth value ends up here as the text that
            // toString gives.
            cell.u16(kXfGeneral);
            const QString text = value.toString();
            cell.u16(quint16(text.size()));
            cell.chars(text);
            xlsRecord(out, 0x0204, cell.data());
        }
    }
    XlsBytes window;
    window.u16(0x06B6);
    window.zeros(16);
    xlsRecord(out, 0x023E, window.data());
    // MERGEDCELLS holds at most 1,026 ranges a record.
    for (size_t from = 0; from < m_merged.size(); from += 1026) {
        // A full record takes 2 + 1026 * 8 = 8,210 bytes, just under the record limit. 2,000
        // blocks become one record of 1,026 and one of 974; without blocks nothing is written.
        const size_t count = std::min<size_t>(1026, m_merged.size() - from);
        XlsBytes merged;
        merged.u16(quint16(count));
        for (size_t i = from; i < from + count; ++i) {
            merged.u16(quint16(m_merged[i].firstRow));
            merged.u16(quint16(m_merged[i].lastRow));
            merged.u16(quint16(m_merged[i].firstColumn));
            merged.u16(quint16(m_merged[i].lastColumn));
        }
        xlsRecord(out, 0x00E5, merged.data());
    }
    xlsRecord(out, 0x000A, {});
    return out.data();
}

// Checking the first corner against 0, the last against the maximum and their order against each
// other bounds all four values. A single cell is accepted but not stored, as there is nothing to
// join.
void TcxXlsSheet::MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (firstRow < 0 || firstColumn < 0 || lastRow >= MaxRows || lastColumn >= MaxColumns || lastRow < firstRow
        || lastColumn < firstColumn)
        throw EcxXlsError(QStringLiteral("Invalid range of merged cells"));
    if (firstRow != lastRow || firstColumn != lastColumn)
        m_merged.push_back({firstRow, firstColumn, lastRow, lastColumn});
}

// An index out of range is ignored. The sheet is destroyed, so references to it end here;
// references to other sheets stay valid, though their indexes may shift down.
void TcxXlsWorkbook::DeleteSheet(int index)
{
    if (index >= 0 && index < SheetCount())
        m_sheets.erase(m_sheets.begin() + index);
}

void TcxXlsWorkbook::Clear()
{
    m_sheets.clear();
    m_protected = false;
    m_passwordHash = 0;
}

// The format's password verifier: the password's bytes (the ANSI code page)
// rotated and folded from the last to the first, then its length and a
// constant.
quint16 TcxXlsWorkbook::HashPassword(const QString &password)
{
    // For the single byte 0x61 the loop leaves 0x0061; the last rotation gives 0x00C2, the length
    // 1 makes it 0x00C3, and the constant gives 0xCE88.
    const QByteArray bytes = AnsiCodePage::fromUnicode(password);
    quint16 hash = 0;
    for (qsizetype i = bytes.size(); i > 0; --i) {
        // A rotation within 15 bits: bit 14 comes back as bit 0.
        hash = quint16(((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF));
        hash ^= quint8(bytes.at(i - 1));
    }
    hash = quint16(((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF));
    // The length is that of the encoded bytes, not of the characters, so a character of two bytes
    // counts twice.
    hash ^= quint16(bytes.size());
    hash ^= 0xCE4B;
    return hash;
}

// An empty password still protects the workbook, with the hash 0 standing for no password.
void TcxXlsWorkbook::Protect(const QString &password)
{
    m_protected = true;
    m_passwordHash = password.isEmpty() ? 0 : HashPassword(password);
}

TcxXlsSheet &TcxXlsWorkbook::AddSheet(const QString &name)
{
    QString clean;
    for (QChar c : name) {
        if (!QStringLiteral("[]:*?/\\").contains(c))
            clean += c;
    }
    clean = clean.left(31);
    if (clean.isEmpty())
        clean = QStringLiteral("Sheet%1").arg(m_sheets.size() + 1);
    m_sheets.push_back(std::make_unique<TcxXlsSheet>(clean));
    return *m_sheets.back();
}

// The globals name each sheet's offset before the sheets exist, so zeros are written first and
// patched once the position is known.
QByteArray TcxXlsWorkbook::WorkbookStream() const
{
    XlsBytes out;
    xlsRecord(out, 0x0809, xlsBof(0x0005));
    XlsBytes codePage;
    codePage.u16(1200);
    xlsRecord(out, 0x0042, codePage.data());
    if (m_protected) {
        XlsBytes on;
        on.u16(1);
        xlsRecord(out, 0x0019, on.data()); // WINDOWPROTECT
        xlsRecord(out, 0x0012, on.data()); // PROTECT
        XlsBytes hash;
        hash.u16(m_passwordHash);
        xlsRecord(out, 0x0013, hash.data()); // PASSWORD
    }
    XlsBytes window;
    window.u16(0);
    window.u16(0);
    window.u16(0x4000);
    window.u16(0x2000);
    window.u16(0x0038);
    window.u16(0);
    window.u16(0);
    window.u16(1);
    window.u16(0x0258);
    xlsRecord(out, 0x003D, window.data());
    // Five fonts (index 4 is never used), two date formats, fifteen style
    // formats and three cell formats, and the style "Normal": what readers
    // expect to find.
    for (int i = 0; i < 5; ++i)
        xlsRecord(out, 0x0031, xlsFont());
    xlsRecord(out, 0x041E, xlsFormat(kFormatDate, QStringLiteral("yyyy-mm-dd")));
    xlsRecord(out, 0x041E, xlsFormat(kFormatDateTime, QStringLiteral("yyyy-mm-dd hh:mm:ss")));
    // The order decides the numbers: fifteen style formats take 0 to 14, so the next three become
    // kXfGeneral, kXfDate and kXfDateTime. Adding or removing one here would shift the format of
    // every cell.
    for (int i = 0; i < 15; ++i)
        xlsRecord(out, 0x00E0, xlsXf(true));
    xlsRecord(out, 0x00E0, xlsXf(false));
    xlsRecord(out, 0x00E0, xlsXf(false, kFormatDate));
    xlsRecord(out, 0x00E0, xlsXf(false, kFormatDateTime));
    XlsBytes style;
    style.u16(0x8000);
    style.u8(0);
    style.u8(0xFF);
    xlsRecord(out, 0x0293, style.data());
    std::vector<qsizetype> offsets;
    for (const auto &sheet : m_sheets) {
        XlsBytes entry;
        entry.u32(0); // the sheet's offset, known once the globals end
        entry.u8(0);
        entry.u8(0);
        entry.u8(quint8(sheet->Name().size()));
        entry.chars(sheet->Name());
        // Must be taken before the record is written: the four bytes skipped are its type and
        // length, and the offset field is the first in its body.
        offsets.push_back(out.size() + 4);
        xlsRecord(out, 0x0085, entry.data());
    }
    xlsRecord(out, 0x000A, {});
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        // The size at this moment is where the sheet's BOF will start, counted from the beginning
        // of the stream.
        out.patchU32(offsets[i], quint32(out.size()));
        out.raw(m_sheets[i]->Records());
    }
    return out.data();
}

// The compound document: the stream's sectors, then one directory sector,
// then the allocation table's sectors, then those listing them beyond the
// 109 that the header holds. A stream under 4,096 bytes would belong in the
// small-sector stream; it is padded to that size instead.
QByteArray TcxXlsWorkbook::FileData() const
{
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kDifSector = 0xFFFFFFFC;
    // The padding follows the last EOF record, and the directory states the padded size, so
    // readers look for the stream in ordinary sectors.
    QByteArray stream = WorkbookStream();
    if (stream.size() < 4096)
        stream.append(4096 - stream.size(), '\0');
    const quint32 streamSectors = quint32((stream.size() + 511) / 512);
    quint32 fatSectors = 0, difSectors = 0;
    // The allocation table also lists its own sectors, so its size is found by repetition until it
    // no longer changes. With 127 stream sectors the total of 128 asks for one table sector; that
    // makes 129 and asks for two; 130 still needs two, and the loop ends.
    for (;;) {
        const quint32 total = streamSectors + 1 + fatSectors + difSectors;
        const quint32 needFat = (total + 127) / 128;
        // A listing sector holds 127 table sectors and a link to the next one, so the 110th table
        // sector brings in the first of them.
        const quint32 needDif = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDif == difSectors)
            break;
        fatSectors = needFat;
        difSectors = needDif;
    }
    // Sector numbers leave out the header, so sector 0 starts at byte 512. The parts must be
    // written below in the order numbered here.
    const quint32 dirSector = streamSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDif = firstFat + fatSectors;

    // Each entry names the sector that follows its own: a stream of 8 sectors reads 1, 2, up to 7,
    // then the end mark. Entries beyond the last used sector stay free.
    std::vector<quint32> fat(size_t(fatSectors) * 128, kFree);
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : kEnd;
    fat[dirSector] = kEnd;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = kFatSector;
    for (quint32 i = 0; i < difSectors; ++i)
        fat[firstDif + i] = kDifSector;

    // The fixed fields take 76 bytes and the 109 table positions 436, together exactly one sector
    // of 512. A field more or less would shift everything after it.
    XlsBytes out;
    out.raw(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    out.zeros(16);
    out.u16(0x003E);
    out.u16(0x0003);
    out.u16(0xFFFE);
    // Sector sizes are given as powers of two: 2^9 = 512, and 2^6 = 64 for small sectors.
    out.u16(9);
    out.u16(6);
    out.zeros(6);
    out.u32(0);
    out.u32(fatSectors);
    out.u32(dirSector);
    out.u32(0);
    out.u32(4096);
    out.u32(kEnd);
    out.u32(0);
    out.u32(difSectors ? firstDif : kEnd);
    out.u32(difSectors);
    for (quint32 i = 0; i < 109; ++i)
        out.u32(i < fatSectors ? firstFat + i : kFree);

    out.raw(stream);
    // Fills the stream's last sector: 5,000 bytes take 10 sectors and need 120 zeros.
    out.zeros(qsizetype(streamSectors) * 512 - stream.size());

    // Writes one directory entry of 128 bytes, four to a sector. The name field is 64 bytes, and
    // its length counts bytes including the closing zero: "Workbook" gives (8 + 1) * 2 = 18.
    auto entry = [&out](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        const qsizetype at = out.size();
        for (QChar c : name)
            out.u16(c.unicode());
        out.zeros(64 - (out.size() - at));
        out.u16(name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        out.u8(type);
        out.u8(1);
        out.u32(kFree);
        out.u32(kFree);
        out.u32(child);
        out.zeros(16 + 4 + 8 + 8);
        out.u32(start);
        out.u32(size);
        out.u32(0);
    };
    // The root's child is entry 1, the stream, which starts at sector 0. The root has no
    // small-sector stream, hence the end mark and size 0. The two unused entries fill up the
    // sector.
    entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(QStringLiteral("Workbook"), 2, kFree, 0, quint32(stream.size()));
    entry(QString(), 0, kFree, 0, 0);
    entry(QString(), 0, kFree, 0, 0);

    for (quint32 value : fat)
        out.u32(value);
    for (quint32 d = 0; d < difSectors; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            // The header already holds the first 109, so the first listing sector starts at index
            // 109 and the second at 236.
            const quint32 fatIndex = 109 + d * 127 + i;
            out.u32(fatIndex < fatSectors ? firstFat + fatIndex : kFree);
        }
        out.u32(d + 1 < difSectors ? firstDif + d + 1 : kEnd);
    }
    return out.data();
}

void TcxXlsWorkbook::SaveToFile(const QString &fileName) const
{
    // The bytes are complete before the file is opened, and QSaveFile replaces the target only at
    // commit, so a failure leaves an existing file as it was.
    const QByteArray data = FileData();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EcxXlsError(QStringLiteral("不能保存文件：%1").arg(fileName));
}

TcxXlsWorkbook TcxXlsWorkbook::LoadFromData(const QByteArray &data)
{
    return TXlsReader(data).Read();
}

TcxXlsWorkbook TcxXlsWorkbook::LoadFromFile(const QString &fileName)
{
    // Only a failure to open is reported here; errors in the content come from the reader.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EcxXlsError(QStringLiteral("不能打开文件：%1").arg(fileName));
    return LoadFromData(file.readAll());
}
