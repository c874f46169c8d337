/*
 * Decodes the binary workbook stream of an ".xls" file into a TcxXlsWorkbook. The constructor
 * takes the stream out of the compound document; Read then runs ReadGlobals and, for each listed
 * worksheet, ReadSheet. The globals must come first, because cells refer to shared strings and
 * cell formats by number and NumberCell needs the formats and the 1904 flag to recognise dates.
 * XlsBody reads fixed offsets within one record, while XlsPieces reads on through CONTINUE
 * records. ReadGlobals adds to the reader's tables without clearing them, so call Read once per
 * reader.
 */
#include "XlsReader.h"

#include "XlsCompoundFile.h"

#include <QtCore/QDateTime>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

// The stream is a row of records (type, length, body). The globals come
// first, up to their EOF: protection, the 1904 flag, number formats, cell
// formats (XF), the shared strings and one BOUNDSHEET per sheet with the
// offset of its records. A record longer than 8,224 bytes goes on in
// CONTINUE records; a text split there starts the next piece with its own
// flag byte (one byte or two per character).

namespace {

// The record types this reader acts on. Others are stepped over by their length.
enum : quint16 {
    kRecFormula = 0x0006,
    kRecEof = 0x000A,
    kRecProtect = 0x0012,
    kRecPassword = 0x0013,
    kRecDateMode = 0x0022,
    kRecFilePass = 0x002F,
    kRecContinue = 0x003C,
    kRecColInfo = 0x007D,
    kRecBoundSheet = 0x0085,
    kRecMulRk = 0x00BD,
    kRecRString = 0x00D6,
    kRecXf = 0x00E0,
    kRecMergedCells = 0x00E5,
    kRecSst = 0x00FC,
    kRecLabelSst = 0x00FD,
    kRecNumber = 0x0203,
    kRecLabel = 0x0204,
    kRecBoolErr = 0x0205,
    kRecString = 0x0207,
    kRecRk = 0x027E,
    kRecFormat = 0x041E,
    kRecBof = 0x0809,
};

[[noreturn]] void xlsBroken(const QString &what)
{
    throw EcxXlsError(QStringLiteral("电子表格文件已损坏：%1").arg(what));
}

struct XlsRecord
{
    quint16 type = 0;
    qsizetype body = 0; // offset of the body in the stream
    quint16 size = 0;
    qsizetype next() const { return body + size; }
};

XlsRecord xlsRecordAt(const QByteArray &stream, qsizetype at)
{
    // Both the 4-byte head and the whole body must fit in the stream, so code holding a record can
    // rely on body and size. A record at 100 with 6 bytes has its body at 104 and the next record
    // at 110.
    if (at < 0 || at + 4 > stream.size())
        xlsBroken(QStringLiteral("记录超出数据流"));
    XlsRecord record;
    record.type = qFromLittleEndian<quint16>(stream.constData() + at);
    record.size = qFromLittleEndian<quint16>(stream.constData() + at + 2);
    record.body = at + 4;
    if (record.next() > stream.size())
        xlsBroken(QStringLiteral("记录超出数据流"));
    return record;
}

// The body of a record and of the CONTINUE records after it, read as one
// sequence with the breaks known.
class XlsPieces
{
public:
    XlsPieces(const QByteArray &stream, const XlsRecord &first) : m_stream(stream)
    {
        // Each piece is the offset and length of one body; nothing is copied. The stream is held
        // by reference and must outlive this object.
        m_pieces.push_back({first.body, first.size});
        qsizetype at = first.next();
        // Fewer than 4 bytes left cannot hold another record head, so the search ends there
        // without an error.
        while (at + 4 <= stream.size()) {
            const XlsRecord more = xlsRecordAt(stream, at);
            if (more.type != kRecContinue)
                break;
            m_pieces.push_back({more.body, more.size});
            at = more.next();
        }
        m_end = at;
    }
    // Where the record after the last CONTINUE starts.
    qsizetype End() const { return m_end; }
    bool AtEnd()
    {
        // Steps over used-up pieces first, so a position at the end of one piece does not count as
        // the end while a later piece has bytes.
        SkipEmpty();
        return m_piece >= m_pieces.size();
    }
    quint8 U8()
    {
        SkipEmpty();
        if (m_piece >= m_pieces.size())
            xlsBroken(QStringLiteral("记录的内容不完整"));
        const quint8 value = quint8(m_stream.at(m_pieces[m_piece].first + m_pos));
        ++m_pos;
        return value;
    }
    quint16 U16() { return quint16(U8() | (U8() << 8)); }
    quint32 U32() { return quint32(U16()) | (quint32(U16()) << 16); }
    void Skip(quint64 count)
    {
        // Goes piece by piece, so the skipped part may span several CONTINUE records. Unlike Chars
        // it expects no flag byte at a break.
        while (count > 0) {
            SkipEmpty();
            if (m_piece >= m_pieces.size())
                xlsBroken(QStringLiteral("记录的内容不完整"));
            const quint64 here = std::min<quint64>(count, quint64(m_pieces[m_piece].second - m_pos));
            m_pos += qsizetype(here);
            count -= here;
        }
    }
    // count characters after their flag byte; at a break the next piece
    // starts with a flag byte of its own.
    QString Chars(quint32 count, bool wide)
    {
        QString text;
        // The count comes from the file, so the memory set aside up front is capped; longer texts
        // grow as their characters are really found.
        text.reserve(qsizetype(std::min<quint32>(count, 8224)));
        while (quint32(text.size()) < count) {
            // The break is handled here and not by SkipEmpty, because the first byte of the new
            // piece is a flag and not a character. If 4 of 10 narrow characters fit in the first
            // piece and the next begins with 0x01, the other 6 are read as two bytes each.
            if (m_piece < m_pieces.size() && m_pos >= m_pieces[m_piece].second) {
                ++m_piece;
                m_pos = 0;
                wide = (U8() & 0x01) != 0;
            }
            if (m_piece >= m_pieces.size())
                xlsBroken(QStringLiteral("文字超出记录"));
            if (wide) {
                // A break may fall between characters but not inside one, so half a character at
                // the end of a piece is refused.
                if (m_pos + 2 > m_pieces[m_piece].second)
                    xlsBroken(QStringLiteral("文字在字符中间断开"));
                text += QChar(qFromLittleEndian<quint16>(m_stream.constData() + m_pieces[m_piece].first + m_pos));
                m_pos += 2;
            } else {
                // A narrow character is the low byte of its UTF-16 unit, with the high byte zero.
                text += QChar(quint8(m_stream.at(m_pieces[m_piece].first + m_pos)));
                m_pos += 1;
            }
        }
        return text;
    }
    // A text with a 16-bit (or 8-bit) length, its flag byte and the parts
    // that only formatted texts carry.
    QString UnicodeString(bool shortLength = false)
    {
        // The order of the reads is the layout: length, flags, the two optional counts, then the
        // characters. The counts stand before the text, although the data they measure follows it.
        const quint32 count = shortLength ? U8() : U16();
        const quint8 flags = U8();
        quint32 runs = 0, extended = 0;
        if (flags & 0x08)
            runs = U16();
        if (flags & 0x04)
            extended = U32();
        const QString text = Chars(count, (flags & 0x01) != 0);
        // Each formatting run takes 4 bytes, so 2 runs and 10 extended bytes skip 18. Without this
        // step the next shared string would be read from the wrong place.
        Skip(quint64(runs) * 4 + extended);
        return text;
    }

private:
    void SkipEmpty()
    {
        // A loop and not a single test, because a CONTINUE record may be empty.
        while (m_piece < m_pieces.size() && m_pos >= m_pieces[m_piece].second) {
            ++m_piece;
            m_pos = 0;
        }
    }
    const QByteArray &m_stream;
    std::vector<std::pair<qsizetype, qsizetype>> m_pieces;
    size_t m_piece = 0;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
};

// A fixed-size view of one record's body.
class XlsBody
{
public:
    // Points into the stream without copying, so the stream must stay unchanged while the view is
    // in use.
    XlsBody(const QByteArray &stream, const XlsRecord &record) : m_data(stream.constData() + record.body), m_size(record.size) {}
    qsizetype Size() const { return m_size; }
    void Need(qsizetype size) const
    {
        // Every getter passes through this check, which keeps its reads inside the record even
        // where the stream goes on.
        if (m_size < size)
            xlsBroken(QStringLiteral("记录太短"));
    }
    quint8 U8(qsizetype at) const
    {
        Need(at + 1);
        return quint8(m_data[at]);
    }
    quint16 U16(qsizetype at) const
    {
        Need(at + 2);
        return qFromLittleEndian<quint16>(m_data + at);
    }
    quint32 U32(qsizetype at) const
    {
        Need(at + 4);
        return qFromLittleEndian<quint32>(m_data + at);
    }
    double F64(qsizetype at) const
    {
        Need(at + 8);
        const quint64 bits = qFromLittleEndian<quint64>(m_data + at);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const char *m_data;
    qsizetype m_size;
};

// A compact number: 30 bits of integer or of a double's high part, maybe
// divided by 100.
double xlsRk(quint32 rk)
{
    // Bit 1 chooses integer or double and bit 0 asks for the division. 4939 has both set: shifted
    // right by 2 it is 1234, and the result is 12.34. The shift is done on a signed number to keep
    // negative values. 0x3FF00000 has neither bit set and becomes the upper half of the double
    // 1.0.
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

// The code with its quoted texts, escaped characters and bracketed parts
// (colours, conditions, locales) left out: what is left says what it shows.
QString xlsFormatLetters(const QString &code)
{
    // For example, [Red]yyyy"x"m\-d comes out as yyyymd.
    QString letters;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // These three characters apply to the one after them, so both are dropped.
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            // A stray closing bracket must not take the depth below zero, or the letters after it
            // would be lost.
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            letters += c.toLower();
        }
    }
    return letters;
}

} // namespace

bool TXlsReader::IsDateFormat(quint16 index, const QString &code)
{
    // Built in: 14-22 and 45-47 everywhere, 27-36 and 50-58 in the Chinese
    // versions (年月日 and 时分).
    if ((index >= 14 && index <= 22) || (index >= 45 && index <= 47) || (index >= 27 && index <= 36)
        || (index >= 50 && index <= 58))
        return true;
    // A built-in number outside the lists above that comes without a code is a plain number
    // format.
    if (index < 164 && code.isEmpty())
        return false;
    // The parts left out matter here: the d of [Red] would otherwise make a date of [Red]0.00.
    const QString letters = xlsFormatLetters(code);
    if (letters.contains(QStringLiteral("general")))
        return false;
    for (QChar c : letters)
        if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's' || c == u'年' || c == u'月' || c == u'日')
            return true;
    return false;
}

bool TXlsReader::HasTimeOfDay(quint16 index, const QString &code)
{
    if ((index >= 18 && index <= 22) || (index >= 45 && index <= 47) || index == 32 || index == 33
        || index == 35 || index == 36 || index == 55 || index == 56)
        return true;
    // The letter m is not looked for, since it can mean months as well as minutes.
    const QString letters = xlsFormatLetters(code);
    return letters.contains(u'h') || letters.contains(u's') || letters.contains(u'时');
}

TXlsReader::TXlsReader(const QByteArray &fileData)
{
    // The compound file is needed just long enough to take the stream out. The name Workbook is
    // tried before Book.
    const TXlsCompoundFile file(fileData);
    m_stream = file.Stream({QStringLiteral("Workbook"), QStringLiteral("Book")});
}

TcxXlsWorkbook TXlsReader::Read()
{
    TcxXlsWorkbook book;
    ReadGlobals(book);
    // Sheets are read in the order of their records, each ending before the
    // next begins, so that no part of the stream is read twice.
    std::vector<size_t> order(m_sheets.size());
    // Positions are sorted and not the sheets, so that each result can go back to its own place
    // and the book keeps the order of the BOUNDSHEET records. Offsets 900 and 500 give the order
    // 1, 0: the second sheet is read first, up to 900, and then the first one to the end of the
    // stream.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_sheets[a].offset < m_sheets[b].offset; });
    std::vector<std::unique_ptr<TcxXlsSheet>> sheets(m_sheets.size());
    qsizetype done = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const Sheet &sheet = m_sheets[order[k]];
        // ReadSheet checks where a record starts against stop, not where it ends. A last record
        // that runs into the next sheet is caught here.
        if (qsizetype(sheet.offset) < done)
            xlsBroken(QStringLiteral("工作表的位置重叠"));
        const qsizetype stop = k + 1 < order.size() ? qsizetype(m_sheets[order[k + 1]].offset) : m_stream.size();
        sheets[order[k]] = std::make_unique<TcxXlsSheet>(sheet.name);
        done = ReadSheet(sheet, *sheets[order[k]], stop);
    }
    for (auto &sheet : sheets)
        book.m_sheets.push_back(std::move(sheet));
    return book;
}

void TXlsReader::ReadGlobals(TcxXlsWorkbook &book)
{
    const XlsRecord bof = xlsRecordAt(m_stream, 0);
    if (bof.type != kRecBof)
        throw EcxXlsError(QStringLiteral("文件中的数据不是电子表格"));
    const XlsBody head(m_stream, bof);
    // The text layouts read below belong to version 0x0600, so other versions are refused before
    // anything else is decoded.
    if (head.U16(0) != 0x0600)
        throw EcxXlsError(QStringLiteral("不支持的电子表格版本（只能读取Excel 97-2003格式的文件）"));
    qsizetype at = bof.next();
    for (;;) {
        if (at >= m_stream.size())
            xlsBroken(QStringLiteral("缺少工作簿的结束记录"));
        const XlsRecord record = xlsRecordAt(m_stream, at);
        const XlsBody body(m_stream, record);
        // Moved on before the switch, so a record that is not handled is simply passed. Cases that
        // read through CONTINUE records set it again from End().
        at = record.next();
        switch (record.type) {
        case kRecEof:
            return;
        // Raised at once, because the records after this one are encrypted and would decode to
        // nonsense.
        case kRecFilePass:
            throw EcxXlsError(QStringLiteral("电子表格文件已加密，不能读取"));
        case kRecDateMode:
            m_1904 = body.U16(0) != 0;
            break;
        case kRecProtect:
            book.m_protected = body.U16(0) != 0;
            break;
        case kRecPassword:
            book.m_passwordHash = body.U16(0);
            break;
        case kRecFormat: {
            XlsPieces pieces(m_stream, record);
            const quint16 index = pieces.U16();
            // Kept under the format's own number, by which the XF records refer to it.
            m_formats.insert(index, pieces.UnicodeString());
            at = pieces.End();
            break;
        }
        case kRecXf:
            // Cells name their XF by its position, so every XF record must be added, in order,
            // even if no cell uses it.
            m_xfFormats.push_back(body.U16(2));
            break;
        case kRecBoundSheet: {
            const quint32 offset = body.U32(0);
            const quint8 kind = body.U8(5);
            XlsPieces pieces(m_stream, record);
            // Passes the 4-byte offset and two single bytes, the second of which is the kind read
            // above.
            pieces.Skip(6);
            const QString name = pieces.UnicodeString(true);
            at = pieces.End();
            // Kind 0 is a worksheet. Charts and other kinds are left out, so the book may have
            // fewer sheets than the file lists.
            if (kind == 0)
                m_sheets.push_back({offset, name});
            break;
        }
        case kRecSst: {
            XlsPieces pieces(m_stream, record);
            // The first count is of all uses of the strings; the second, read next, is of the
            // different ones.
            pieces.Skip(4);
            const quint32 unique = pieces.U32();
            // A table shorter than its count is not an error here; a cell that asks for a missing
            // string is refused in ReadSheet.
            while (quint32(m_strings.size()) < unique && !pieces.AtEnd())
                m_strings << pieces.UnicodeString();
            at = pieces.End();
            break;
        }
        default:
            break;
        }
    }
}

QVariant TXlsReader::NumberCell(quint16 xf, double value) const
{
    // A cell format number beyond the table falls back to format 0, which leaves the value a plain
    // number.
    const quint16 format = xf < m_xfFormats.size() ? m_xfFormats[xf] : 0;
    const QString code = m_formats.value(format);
    // In the 1900 system day 2958465 is 31 December 9999, so larger values stay numbers, as do
    // negative ones.
    if (!std::isfinite(value) || value < 0 || value >= 2958466 || !IsDateFormat(format, code))
        return value;
    // The whole part counts days and the fraction is the time of day: 45000.5 in the 1900 system
    // is 15 March 2023, 12:00.
    const double days = std::floor(value);
    qint64 ms = qint64(std::llround((value - days) * 86400000.0));
    QDate date;
    // In the 1900 system 59 gives 28 February 1900 and 61 gives 1 March. The day that never was,
    // 60, falls on 28 February as well.
    if (m_1904)
        date = QDate(1904, 1, 1).addDays(qint64(days));
    else if (days < 60) // the 1900 system counts a 29 February 1900 that never was
        date = QDate(1899, 12, 31).addDays(qint64(days));
    else
        date = QDate(1899, 12, 30).addDays(qint64(days));
    // Rounding can reach a full day: a fraction of 0.999999999 gives 86400000 ms, which QTime
    // cannot hold, so it becomes midnight of the next day.
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    // A format without a time gives a plain date, unless the value does have a time, which is then
    // kept. A format with a time gives a QDateTime even at midnight.
    if (!HasTimeOfDay(format, code) && ms == 0)
        return date;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Fills target from the records of one sheet and returns the offset behind the sheet's own EOF,
// which Read uses to detect overlaps. The sheet must begin with a BOF and reach its EOF before
// stop.
qsizetype TXlsReader::ReadSheet(const Sheet &sheet, TcxXlsSheet &target, qsizetype stop)
{
    qsizetype at = qsizetype(sheet.offset);
    const XlsRecord bof = xlsRecordAt(m_stream, at);
    if (bof.type != kRecBof)
        xlsBroken(QStringLiteral("工作表“%1”的位置不对").arg(sheet.name));
    at = bof.next();
    int depth = 0; // charts and other objects inside the sheet
    bool pendingString = false;
    std::pair<int, int> pendingAt;
    // Every cell value goes through here. Columns beyond the sheet's width are dropped without an
    // error, a second value for a cell replaces the first, and the used range held so far is
    // discarded because the new cell may widen it.
    auto put = [&target](quint16 row, quint16 column, const QVariant &value) {
        if (column < TcxXlsSheet::MaxColumns) {
            target.m_cells[{int(row), int(column)}] = value;
            target.m_used.reset();
        }
    };
    for (;;) {
        if (at >= stop)
            xlsBroken(QStringLiteral("工作表“%1”缺少结束记录").arg(sheet.name));
        const XlsRecord record = xlsRecordAt(m_stream, at);
        const XlsBody body(m_stream, record);
        at = record.next();
        // The sheet's own BOF was read before the loop, so one met here opens an embedded part.
        // Its records are passed over until the matching EOF, so its values do not land in the
        // sheet's cells.
        if (record.type == kRecBof) {
            ++depth;
            continue;
        }
        if (record.type == kRecEof) {
            if (depth == 0)
                return at;
            --depth;
            continue;
        }
        if (depth > 0)
            continue;
        switch (record.type) {
        case kRecLabelSst: {
            // Cell records begin with row, column and XF, two bytes each, so the content starts at
            // offset 6.
            const quint32 index = body.U32(6);
            if (index >= quint32(m_strings.size()))
                xlsBroken(QStringLiteral("共享字符串的序号超出范围"));
            put(body.U16(0), body.U16(2), m_strings.at(qsizetype(index)));
            break;
        }
        case kRecLabel:
        case kRecRString: {
            XlsPieces pieces(m_stream, record);
            const quint16 row = pieces.U16(), column = pieces.U16();
            // Passes the XF number, which a text does not need.
            pieces.Skip(2);
            const quint16 count = pieces.U16();
            const quint8 flags = pieces.U8();
            put(row, column, pieces.Chars(count, (flags & 0x01) != 0));
            at = std::max(at, pieces.End());
            break;
        }
        case kRecNumber:
            put(body.U16(0), body.U16(2), NumberCell(body.U16(4), body.F64(6)));
            break;
        case kRecRk:
            put(body.U16(0), body.U16(2), NumberCell(body.U16(4), xlsRk(body.U32(6))));
            break;
        case kRecMulRk: {
            const quint16 row = body.U16(0), first = body.U16(2);
            body.Need(6);
            // Row, first column and a closing last column take 6 bytes and each cell takes 6 more,
            // so a body of 24 bytes holds 3 cells. Need comes first so that a shorter body cannot
            // give a negative count.
            const qsizetype count = (body.Size() - 6) / 6;
            for (qsizetype i = 0; i < count; ++i)
                put(row, quint16(first + i), NumberCell(body.U16(4 + 6 * i), xlsRk(body.U32(6 + 6 * i))));
            break;
        }
        case kRecFormula: {
            const quint16 row = body.U16(0), column = body.U16(2);
            // The stored result fills bytes 6 to 13. An upper end of 0xFFFF is no finite double
            // and marks another kind of result, named by byte 6. The formula itself is not kept.
            if (body.U16(12) != 0xFFFF) {
                put(row, column, NumberCell(body.U16(4), body.F64(6)));
                break;
            }
            switch (body.U8(6)) {
            case 0: // a text, in the STRING record that follows
                pendingString = true;
                pendingAt = {row, column};
                break;
            case 1:
                put(row, column, body.U8(8) != 0);
                break;
            default: // an error or an empty text: no value
                break;
            }
            break;
        }
        case kRecString: {
            XlsPieces pieces(m_stream, record);
            const QString text = pieces.UnicodeString();
            at = std::max(at, pieces.End());
            // The record carries no cell position of its own, so its text goes to the cell the
            // formula left in pendingAt. Without a waiting formula the text is dropped.
            if (pendingString)
                put(quint16(pendingAt.first), quint16(pendingAt.second), text);
            pendingString = false;
            break;
        }
        case kRecBoolErr:
            // Byte 7 tells an error code from a truth value. Errors leave the cell without a
            // value.
            if (body.U8(7) == 0)
                put(body.U16(0), body.U16(2), body.U8(6) != 0);
            break;
        case kRecMergedCells: {
            const quint16 count = body.U16(0);
            // Checked once for the whole list: 2 ranges need 2 + 2 * 8 = 18 bytes.
            body.Need(2 + qsizetype(count) * 8);
            for (quint16 i = 0; i < count; ++i) {
                const qsizetype p = 2 + qsizetype(i) * 8;
                // The file stores both rows and then both columns, while Range takes the first
                // corner and then the last, so offsets 2 and 4 change places.
                TcxXlsSheet::Range range{body.U16(p), body.U16(p + 4), body.U16(p + 2), body.U16(p + 6)};
                if (!range.IsEmpty() && range.lastColumn < TcxXlsSheet::MaxColumns)
                    target.m_merged.push_back(range);
            }
            break;
        }
        case kRecColInfo: {
            const quint16 first = body.U16(0), last = body.U16(2), width = body.U16(4);
            // The file's last column may lie beyond the sheet, so the loop stops at the sheet's
            // width instead of refusing the record.
            for (int column = first; column <= last && column < TcxXlsSheet::MaxColumns; ++column)
                target.SetColumnWidth(column, width);
            break;
        }
        default:
            break;
        }
        // A formula's text follows it, after its shared or array formula.
        if (record.type != kRecFormula && record.type != kRecString && record.type != 0x04BC && record.type != 0x0221
            && record.type != 0x0236)
            pendingString = false;
    }
}
