/*
 * Packs data tables, query results and deltas into one little-endian byte stream and unpacks them
 * again. A stream is a magic and a version, then entries of kind, name, length and contents, then
 * an end byte. Work runs between Initialize and Finalize: when writing, entries pile up in a
 * buffer that the caller's array receives at Finalize; when reading, Initialize copies the stream
 * and indexes its entries, and the read methods decode one on demand. The functions that write a
 * value and the one that reads it must agree byte for byte.
 */
#include "DADataStreamer.h"

#include "DADataset.h"
#include "DAError.h"
#include "DAFirebird_p.h"
#include "IBCQuery.h"
#include "LocalDateTime.h"

#include <QtCore/QVarLengthArray>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

// The layout is told in docs/dataaccess.md; keep the two in step.

namespace {

constexpr char kMagic[4] = {'Q', 'Z', 'D', 'A'};
constexpr quint8 kVersion = 1;
constexpr quint8 kEntryEnd = 0;
constexpr quint8 kEntryDataset = 1;
constexpr quint8 kEntryDelta = 2;

constexpr quint8 kFlagRequired = 1;
constexpr quint8 kFlagKey = 2;
constexpr quint8 kFlagLogChanges = 4;

constexpr int kMaxScale = 18;
// The least a field can take, 15 bytes: name length, type, size, scale, flags, label length and
// description length, with all three texts empty. It must follow writeFields.
constexpr qsizetype kMinFieldBytes = 2 + 1 + 4 + 1 + 1 + 2 + 4;
// The least a change takes before its rows, 10 bytes: kind, status, record id and the length of an
// empty message.
constexpr qsizetype kMinChangeBytes = 1 + 1 + 4 + 4;
constexpr quint32 kMsPerDay = 86400000;
// A null costs one bit in the stream and a whole value in memory: one read
// holds at most as many values as its entry has bytes, or this many when
// that is more (about 512 MiB), so that a short stream of null rows cannot
// ask for gigabytes. A stream of real rows takes more than a byte a value,
// and the message that brought it bounds its bytes.
constexpr qint64 kMaxValues = qint64(1) << 24;

// An entry of 100 bytes may still yield 16,777,216 values; one of 20,000,000 bytes may yield
// 20,000,000.
qint64 maxValues(qint64 entryBytes)
{
    return qMax(kMaxValues, entryBytes);
}

[[noreturn]] void damaged(const QString &what)
{
    throw EDAStreamError(QStringLiteral("Invalid data stream: %1").arg(what));
}

// Appends to a buffer that is usually larger than its contents: m_buf.size() is the room, m_len
// the part in use. Offsets taken from Size() stay good while the buffer grows; pointers into it do
// not.
class Writer
{
public:
    qsizetype Size() const { return m_len; }
    QByteArray Take()
    {
        // Cuts off the spare room that grow() added; the exchange then leaves the writer empty and
        // ready for another stream.
        m_buf.truncate(m_len);
        m_len = 0;
        return std::exchange(m_buf, QByteArray());
    }

    // The source must lie outside this buffer, since grow() may move the buffer before the copy is
    // made.
    void Raw(const void *p, qsizetype n) { std::memcpy(grow(n), p, size_t(n)); }
    void Zeros(qsizetype n) { std::memset(grow(n), 0, size_t(n)); }
    // Sets bit i of the bit map that begins at the offset.
    void SetBit(qsizetype at, int i) { m_buf.data()[at + i / 8] |= char(1 << (i % 8)); }
    void U8(quint8 v) { *grow(1) = char(v); }
    void U16(quint16 v) { qToLittleEndian(v, grow(2)); }
    void U32(quint32 v) { qToLittleEndian(v, grow(4)); }
    void I32(qint32 v) { qToLittleEndian(v, grow(4)); }
    void I64(qint64 v) { qToLittleEndian(v, grow(8)); }
    void F64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, grow(8));
    }
    void Bytes32(const QByteArray &b)
    {
        if (quint64(b.size()) > std::numeric_limits<quint32>::max())
            throw EDAException(QStringLiteral("A value is too long for a data stream"));
        U32(quint32(b.size()));
        Raw(b.constData(), b.size());
    }
    void Str32(const QString &s) { Bytes32(s.toUtf8()); }
    // Same layout as Str32, for text that is UTF-8 already, so that no QString or QByteArray is
    // made on the way.
    void Utf8(QByteArrayView b)
    {
        if (quint64(b.size()) > std::numeric_limits<quint32>::max())
            throw EDAException(QStringLiteral("A value is too long for a data stream"));
        U32(quint32(b.size()));
        Raw(b.data(), b.size());
    }
    void Str16(const QString &s)
    {
        const QByteArray b = s.toUtf8();
        // The limit counts UTF-8 bytes, not characters: a name of 30,000 Chinese characters at
        // three bytes each is refused.
        if (b.size() > 0xFFFF)
            throw EDAException(QStringLiteral("A name is too long for a data stream: %1").arg(s.left(40)));
        U16(quint16(b.size()));
        Raw(b.constData(), b.size());
    }
    // Fills in four bytes that were written earlier as a placeholder; the length in use does not
    // change.
    void PatchU32(qsizetype at, quint32 v) { qToLittleEndian(v, m_buf.data() + at); }

private:
    char *grow(qsizetype n)
    {
        // At least doubling keeps many small writes cheap. With 4096 bytes full, 10 more give a
        // buffer of 8192, while 10,000 more give 14,096.
        if (n > m_buf.size() - m_len)
            m_buf.resize(std::max({m_len + n, m_buf.size() * 2, qsizetype(4096)}));
        char *p = m_buf.data() + m_len;
        m_len += n;
        return p;
    }

    QByteArray m_buf;
    qsizetype m_len = 0;
};

// Walks over bytes it does not own, which must outlive it. Reads go through Take, so a length or
// count from the stream cannot lead past the end.
class Reader
{
public:
    Reader(const char *begin, qsizetype size) : m_p(begin), m_end(begin + size) {}

    qsizetype Remaining() const { return m_end - m_p; }
    const char *Pos() const { return m_p; }
    void Need(qsizetype n) const
    {
        // The test for a negative count matters where qsizetype has 32 bits: a length above
        // 2,147,483,647 turns negative in the cast.
        if (n < 0 || Remaining() < n)
            damaged(QStringLiteral("it ends too early"));
    }
    const char *Take(qsizetype n)
    {
        Need(n);
        const char *p = m_p;
        m_p += n;
        return p;
    }
    quint8 U8() { return quint8(*Take(1)); }
    quint16 U16() { return qFromLittleEndian<quint16>(Take(2)); }
    quint32 U32() { return qFromLittleEndian<quint32>(Take(4)); }
    qint32 I32() { return qFromLittleEndian<qint32>(Take(4)); }
    qint64 I64() { return qFromLittleEndian<qint64>(Take(8)); }
    double F64()
    {
        const quint64 bits = qFromLittleEndian<quint64>(Take(8));
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    QByteArray Bytes32()
    {
        const quint32 n = U32();
        const char *p = Take(qsizetype(n));
        // A deep copy, so the value does not depend on the stream's bytes afterwards.
        return QByteArray(p, qsizetype(n));
    }
    QString Str32()
    {
        const quint32 n = U32();
        const char *p = Take(qsizetype(n));
        return QString::fromUtf8(p, qsizetype(n));
    }
    QString Str16()
    {
        const quint16 n = U16();
        const char *p = Take(n);
        return QString::fromUtf8(p, n);
    }
    // A count of items of at least `minBytes` each, checked against the
    // bytes left.
    quint32 Count32(qsizetype minBytes, const QString &what)
    {
        const quint32 n = U32();
        // Dividing the bytes left avoids the overflow that multiplying the count could bring. With
        // 100 bytes left and 10 an item, 10 items pass and 11 do not. A minimum of 0 means that an
        // item takes no bytes, and then only a count of 0 is accepted.
        if (minBytes <= 0 ? n != 0 : qsizetype(n) > Remaining() / minBytes)
            damaged(QStringLiteral("%1 %2 cannot fit in the bytes left").arg(n).arg(what));
        return n;
    }

private:
    const char *m_p;
    const char *m_end;
};

// ------------------------------------------------------------------ fields and values

void writeFields(Writer &w, const QList<TDAFieldDef> &fields)
{
    if (fields.size() > 0xFFFF)
        throw EDAException(QStringLiteral("Too many fields for a data stream"));
    w.U16(quint16(fields.size()));
    for (const TDAFieldDef &f : fields) {
        w.Str16(f.Name);
        w.U8(quint8(f.DataType));
        // A negative size goes out as 0, and the scale is held to 0..18, because readFields
        // refuses a scale above kMaxScale.
        w.U32(quint32(std::max(f.Size, 0)));
        w.U8(quint8(std::clamp(f.Scale, 0, kMaxScale)));
        w.U8(quint8((f.Required ? kFlagRequired : 0) | (f.InPrimaryKey ? kFlagKey : 0)
                    | (f.LogChanges ? kFlagLogChanges : 0)));
        w.Str16(f.DisplayLabel);
        w.Str32(f.Description);
    }
}

QList<TDAFieldDef> readFields(Reader &r)
{
    const quint16 n = r.U16();
    // Checked before the list is reserved, so a false count costs no memory: 3 fields need at
    // least 45 bytes.
    if (qsizetype(n) * kMinFieldBytes > r.Remaining())
        damaged(QStringLiteral("%1 fields cannot fit in the bytes left").arg(n));
    QList<TDAFieldDef> fields;
    fields.reserve(n);
    for (int i = 0; i < n; ++i) {
        TDAFieldDef f;
        f.Name = r.Str16();
        const quint8 type = r.U8();
        // The number is checked before the cast, which by itself would accept any byte.
        if (type == 0 || type > kDALastDataType)
            damaged(QStringLiteral("unknown data type %1 of field '%2'").arg(type).arg(f.Name));
        f.DataType = TDADataType(type);
        const quint32 size = r.U32();
        // The stream holds the size unsigned in 32 bits, but the field keeps it in an int.
        if (size > quint32(std::numeric_limits<int>::max()))
            damaged(QStringLiteral("size %1 of field '%2'").arg(size).arg(f.Name));
        f.Size = int(size);
        f.Scale = r.U8();
        if (f.Scale > kMaxScale)
            damaged(QStringLiteral("scale %1 of field '%2'").arg(f.Scale).arg(f.Name));
        const quint8 flags = r.U8();
        f.Required = flags & kFlagRequired;
        f.InPrimaryKey = flags & kFlagKey;
        f.LogChanges = flags & kFlagLogChanges;
        f.DisplayLabel = r.Str16();
        f.Description = r.Str32();
        if (f.Name.isEmpty())
            damaged(QStringLiteral("a field without a name"));
        // Names that differ only in case count as the same, since ReadDataset matches the stream's
        // fields to the table's that way and could reach only the first of the two.
        for (const TDAFieldDef &g : std::as_const(fields)) {
            if (g.Name.compare(f.Name, Qt::CaseInsensitive) == 0)
                damaged(QStringLiteral("field '%1' twice").arg(f.Name));
        }
        fields << f;
    }
    return fields;
}

qint32 julianDay(const QDate &date)
{
    const qint64 jd = date.toJulianDay();
    // Qt counts days in 64 bits and the stream in 32, so a day that does not fit is refused rather
    // than cut short.
    if (jd < std::numeric_limits<qint32>::min() || jd > std::numeric_limits<qint32>::max())
        throw EDAException(QStringLiteral("Date %1 is out of range").arg(date.toString(Qt::ISODate)));
    return qint32(jd);
}

QDate dateOf(qint32 jd)
{
    const QDate d = QDate::fromJulianDay(jd);
    if (!d.isValid())
        damaged(QStringLiteral("day %1").arg(jd));
    return d;
}

QTime timeOf(quint32 ms)
{
    // The last time of a day is 86,399,999 ms, 23:59:59.999; 86,400,000 is refused already.
    if (ms >= kMsPerDay)
        damaged(QStringLiteral("time of day %1 ms").arg(ms));
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

// A value as the field's type holds it; one in another form is converted
// first. An invalid date or time counts as null.
QVariant canonical(const QVariant &v, const TDAFieldDef &f)
{
    // An invalid QVariant is the one form of null from here on: the callers test isValid() and
    // nothing else.
    if (TDAValue::IsNull(v))
        return QVariant();
    QVariant c = TDAValue::Coerce(v, f.DataType, f.Scale);
    switch (f.DataType) {
    case TDADataType::DateTime: return c.toDateTime().isValid() ? c : QVariant();
    case TDADataType::Date: return c.toDate().isValid() ? c : QVariant();
    case TDADataType::Time: return c.toTime().isValid() ? c : QVariant();
    default: return c;
    }
}

// A value that is not null, in the form of the field's type.
void writeValue(Writer &w, const TDAFieldDef &f, const QVariant &v)
{
    // The widths and the order of the parts must match the switch in readRow. A value carries no
    // type tag, so a difference would shift whatever follows it.
    switch (f.DataType) {
    case TDADataType::String:
    case TDADataType::WideString:
    case TDADataType::Memo:
    case TDADataType::WideMemo: w.Str32(v.toString()); break;
    case TDADataType::SmallInt:
    case TDADataType::Integer:
    case TDADataType::AutoInc: w.I32(v.toInt()); break;
    case TDADataType::LargeInt:
    case TDADataType::LargeAutoInc: w.I64(v.toLongLong()); break;
    case TDADataType::Float: w.F64(v.toDouble()); break;
    // Only the scaled integer is written; readRow supplies the fixed scale of 4. An amount of 12.5
    // travels as 125000.
    case TDADataType::Currency: w.I64(v.value<TIBCDecimal>().Value); break;
    case TDADataType::Decimal: {
        const TIBCDecimal dec = v.value<TIBCDecimal>();
        w.I64(dec.Value);
        // Unlike Currency, a Decimal brings its own scale: 12.50 is 1250 followed by the byte 2.
        w.U8(quint8(dec.Scale));
        break;
    }
    case TDADataType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // Day and time of day travel as two numbers without a time zone; readRow joins them again
        // as a local time.
        w.I32(julianDay(dt.date()));
        w.U32(quint32(dt.time().msecsSinceStartOfDay()));
        break;
    }
    case TDADataType::Date: w.I32(julianDay(v.toDate())); break;
    case TDADataType::Time: w.U32(quint32(v.toTime().msecsSinceStartOfDay())); break;
    case TDADataType::Boolean: w.U8(v.toBool() ? 1 : 0); break;
    case TDADataType::Blob: w.Bytes32(v.toByteArray()); break;
    case TDADataType::Unknown:
        throw EDAException(QStringLiteral("Field '%1' has no data type").arg(f.Name));
    }
}

// Two passes, because the null map stands before the values: the first converts them and sets the
// bits, the second writes those that are left. Ten fields take a map of 2 bytes, and a null in
// field 9 sets bit 1 of the second byte.
void writeRow(Writer &w, const QList<TDAFieldDef> &fields, const QList<QVariant> &values)
{
    const int n = int(fields.size());
    QVarLengthArray<QVariant, 32> row(n);
    QVarLengthArray<char, 32> map((n + 7) / 8);
    // QVarLengthArray leaves plain chars uninitialised, so the bits must be cleared before any are
    // set.
    std::memset(map.data(), 0, size_t(map.size()));
    for (int i = 0; i < n; ++i) {
        // value(i) gives an invalid QVariant past the end of the list, so a row shorter than the
        // field list is filled up with nulls.
        row[i] = canonical(values.value(i), fields[i]);
        if (!row[i].isValid())
            map[i / 8] = char(map[i / 8] | (1 << (i % 8)));
    }
    w.Raw(map.constData(), map.size());
    for (int i = 0; i < n; ++i) {
        if (row[i].isValid())
            writeValue(w, fields[i], row[i]);
    }
}

// One field of a database row, taken from the engine's column with the
// accessor the dataset itself reads it with (DAFirebird::Read), but
// without a QVariant on the way: text the row holds as UTF-8 and the days
// and times of TIMESTAMP and DATE columns are copied on as they lie. False,
// writing nothing, for null.
bool writeColumn(Writer &w, const TIBCField &c, const TDAFieldDef &f)
{
    if (c.IsNull())
        return false;
    qint64 day;
    int ms;
    // A return means that the value is written; a break hands it to the general way below the
    // switch, which starts afresh. Nothing may therefore be written in a case before it breaks.
    switch (f.DataType) {
    case TDADataType::String:
    case TDADataType::WideString:
    case TDADataType::Memo:
    case TDADataType::WideMemo:
        if (c.DataType() == TIBCFieldType::Char)
            break; // its padding is trimmed as text
        // Without a UTF-8 view of the column the text goes through a QString and is encoded again.
        if (const std::optional<QByteArrayView> text = c.Utf8Text())
            w.Utf8(*text);
        else
            w.Str32(c.AsString());
        return true;
    case TDADataType::SmallInt:
    case TDADataType::Integer:
    case TDADataType::AutoInc: w.I32(c.AsInteger()); return true;
    case TDADataType::LargeInt:
    case TDADataType::LargeAutoInc: w.I64(c.AsLargeInt()); return true;
    case TDADataType::Float: w.F64(c.AsFloat()); return true;
    case TDADataType::Currency: w.I64(c.AsCurrency()); return true;
    case TDADataType::Decimal: {
        // Brings the column's number to the scale of the field definition before value and scale
        // are written.
        const TIBCDecimal dec = c.AsDecimal().Rescaled(f.Scale);
        w.I64(dec.Value);
        w.U8(quint8(dec.Scale));
        return true;
    }
    case TDADataType::DateTime:
        if (!c.DayAndTime(&day, &ms))
            break;
        w.I32(julianDay(QDate::fromJulianDay(day)));
        w.U32(quint32(ms));
        return true;
    case TDADataType::Date:
        if (!c.DayAndTime(&day, &ms))
            break;
        w.I32(julianDay(QDate::fromJulianDay(day)));
        return true;
    case TDADataType::Boolean: w.U8(c.AsBoolean() ? 1 : 0); return true;
    case TDADataType::Blob: w.Bytes32(c.AsBytes()); return true;
    case TDADataType::Time:
    case TDADataType::Unknown: break;
    }
    // The general way, by the same conversion as writeRow: for Char columns, for Time fields, and
    // for dates that DayAndTime did not deliver.
    const QVariant v = canonical(DAFirebird::Read(c, f.DataType, f.Scale), f);
    if (!v.isValid())
        return false;
    writeValue(w, f, v);
    return true;
}

// The current row of a database dataset: the null map first, its bits set
// as the values are written after it.
void writeDatabaseRow(Writer &w, const QList<TDAFieldDef> &fields, const TDADataset &dataset)
{
    const int n = int(fields.size());
    // Kept as an offset, since the writes that follow may move the buffer.
    const qsizetype mapAt = w.Size();
    // All bits start as "not null", so only the nulls need SetBit later.
    w.Zeros((n + 7) / 8);
    for (int i = 0; i < n; ++i) {
        // A field without an engine column is taken from the dataset through FieldValue, and
        // converted as writeRow does it.
        const TIBCField *column = dataset.SourceField(i);
        const bool written = column ? writeColumn(w, *column, fields[i]) : false;
        if (!column) {
            const QVariant v = canonical(dataset.FieldValue(i), fields[i]);
            if (v.isValid())
                writeValue(w, fields[i], v);
            else
                w.SetBit(mapAt, i);
        } else if (!written) {
            // writeColumn has added no bytes when it answers false, so the bit is all that a null
            // leaves behind.
            w.SetBit(mapAt, i);
        }
    }
}

// The counterpart of writeRow and writeDatabaseRow, which produce the same layout. It moves the
// reader on by exactly one row.
QList<QVariant> readRow(Reader &r, const QList<TDAFieldDef> &fields)
{
    const int n = int(fields.size());
    const char *map = r.Take((n + 7) / 8);
    QList<QVariant> values(n);
    for (int i = 0; i < n; ++i) {
        // A null has no bytes after the map; its value stays the invalid QVariant that the list
        // was made with.
        if (map[i / 8] & (1 << (i % 8)))
            continue;
        switch (fields[i].DataType) {
        case TDADataType::String:
        case TDADataType::WideString:
        case TDADataType::Memo:
        case TDADataType::WideMemo: values[i] = r.Str32(); break;
        case TDADataType::SmallInt:
        case TDADataType::Integer:
        case TDADataType::AutoInc: values[i] = int(r.I32()); break;
        case TDADataType::LargeInt:
        case TDADataType::LargeAutoInc: values[i] = qlonglong(r.I64()); break;
        case TDADataType::Float: values[i] = r.F64(); break;
        // The 4 is the scale that writeValue leaves out: 125000 becomes 12.5 again.
        case TDADataType::Currency: values[i] = QVariant::fromValue(TIBCDecimal{r.I64(), 4}); break;
        case TDADataType::Decimal: {
            const qint64 value = r.I64();
            const quint8 scale = r.U8();
            if (scale > kMaxScale)
                damaged(QStringLiteral("scale %1 of a value of '%2'").arg(scale).arg(fields[i].Name));
            values[i] = QVariant::fromValue(TIBCDecimal{value, scale});
            break;
        }
        case TDADataType::DateTime: {
            // The day is read in a statement of its own, because C++ does not fix the order in
            // which arguments are evaluated: two reads inside one call could take the time first.
            const QDate date = dateOf(r.I32());
            values[i] = LocalDateTime(date, timeOf(r.U32()));
            break;
        }
        case TDADataType::Date: values[i] = dateOf(r.I32()); break;
        case TDADataType::Time: values[i] = timeOf(r.U32()); break;
        case TDADataType::Boolean: {
            const quint8 b = r.U8();
            // Only the two bytes that the writer produces are accepted.
            if (b > 1)
                damaged(QStringLiteral("boolean %1 of '%2'").arg(b).arg(fields[i].Name));
            values[i] = bool(b);
            break;
        }
        case TDADataType::Blob: values[i] = r.Bytes32(); break;
        case TDADataType::Unknown: damaged(QStringLiteral("a field without a type"));
        }
    }
    return values;
}

// Where one entry lies in the stream: offset and length cover its contents alone, without the
// kind, the name and the length field.
struct Entry
{
    quint8 kind;
    QString name;
    qsizetype offset;
    qsizetype length;
};

} // namespace

// The state behind the streamer. The access mode decides which half is in use: target and writer,
// or bytes and entries. The two limits belong to neither and outlast Initialize and Finalize.
struct TDADataStreamer::Private
{
    TDAStreamerInitialization access = TDAStreamerInitialization::ReadAccess;
    bool initialized = false;
    // writing
    QByteArray *target = nullptr;
    Writer writer;
    // In bytes; 0 means no limit.
    qint64 maxSize = 0;
    // reading
    QByteArray bytes;
    QList<Entry> entries;
    qint64 maxChanges = 0;
    // Counts over all deltas read since Initialize, so that the limit holds for the stream as a
    // whole.
    qint64 changesRead = 0;

    void requireWriting() const
    {
        if (!initialized || access != TDAStreamerInitialization::WriteAccess)
            throw EDAException(QStringLiteral("The data streamer is not initialised for writing"));
    }
    // Called after each row or change, so an oversized result stops soon after it crosses the
    // limit instead of being built to the end. The text rounds the limit up to whole MiB:
    // 1,500,000 bytes are reported as 2.
    void checkSize() const
    {
        if (maxSize > 0 && writer.Size() > maxSize)
            throw EDAException(TDADataStreamer::TooLargeText.arg((maxSize + 1024 * 1024 - 1) / (1024 * 1024)));
    }
    void requireReading() const
    {
        if (!initialized || access != TDAStreamerInitialization::ReadAccess)
            throw EDAException(QStringLiteral("The data streamer is not initialised for reading"));
    }

    // Starts an entry; answers where its length goes.
    qsizetype beginEntry(quint8 kind, const QString &name)
    {
        writer.U8(kind);
        writer.Str16(name);
        const qsizetype at = writer.Size();
        // Holds the place of the length, which is known only once the contents are written;
        // endEntry fills it in.
        writer.U32(0);
        return at;
    }
    void endEntry(qsizetype at)
    {
        // The 4 bytes of the length field itself do not count: with the field at 20 and the writer
        // at 124, the length is 100.
        const qsizetype length = writer.Size() - at - 4;
        if (quint64(length) > std::numeric_limits<quint32>::max())
            throw EDAException(QStringLiteral("A dataset is too large for a data stream"));
        writer.PatchU32(at, quint32(length));
    }

    // Indexes the entries by their headers and jumps over the contents, so damage inside an entry
    // shows only when that entry is read.
    void scan()
    {
        entries.clear();
        if (bytes.isEmpty())
            return; // nothing was written: a stream without entries
        Reader r(bytes.constData(), bytes.size());
        // Four bytes of magic and one of version; the length is tested first so that a shorter
        // stream gets this message and not the one about ending early.
        if (r.Remaining() < 5 || std::memcmp(r.Take(4), kMagic, 4) != 0)
            damaged(QStringLiteral("it is not a data stream"));
        const quint8 version = r.U8();
        if (version != kVersion)
            damaged(QStringLiteral("version %1 is not known").arg(version));
        // Ends at the end byte. A stream without one runs out of bytes, and the reader raises the
        // error.
        for (;;) {
            const quint8 kind = r.U8();
            if (kind == kEntryEnd)
                break;
            if (kind != kEntryDataset && kind != kEntryDelta)
                damaged(QStringLiteral("unknown entry kind %1").arg(kind));
            Entry e{kind, r.Str16(), 0, 0};
            e.length = qsizetype(r.U32());
            // Taken after the length is read, so that it points at the first byte of the contents.
            // An offset, unlike a pointer, does not depend on where the array keeps its data.
            e.offset = r.Pos() - bytes.constData();
            // Besides moving on, this proves that the whole entry lies inside the stream, on which
            // the readers made later from offset and length rely.
            r.Take(e.length);
            entries << e;
        }
        if (r.Remaining() != 0)
            damaged(QStringLiteral("%1 bytes after its end").arg(r.Remaining()));
    }

    // When entries share kind and name, the first one is found. The pointer holds until the entry
    // list next changes.
    const Entry *find(quint8 kind, const QString &name) const
    {
        for (const Entry &e : entries) {
            if (e.kind == kind && e.name.compare(name, Qt::CaseInsensitive) == 0)
                return &e;
        }
        return nullptr;
    }

    QStringList names(quint8 kind) const
    {
        QStringList list;
        for (const Entry &e : entries) {
            if (e.kind == kind)
                list << e.name;
        }
        return list;
    }
};

TDADataStreamer::TDADataStreamer()
    : d(std::make_unique<Private>())
{
}

TDADataStreamer::~TDADataStreamer() = default;

void TDADataStreamer::Initialize(QByteArray &stream, TDAStreamerInitialization access)
{
    // Set again only at the very end, so when scan() throws, the streamer counts as not
    // initialised and refuses to read.
    d->initialized = false;
    d->access = access;
    d->entries.clear();
    d->bytes.clear();
    d->changesRead = 0;
    // Throws away what an earlier writing that was never finalised left in the buffer.
    d->writer.Take();
    if (access == TDAStreamerInitialization::WriteAccess) {
        // Only the address is kept: the caller's array must live until Finalize, and its contents
        // do not change before then.
        d->target = &stream;
        d->writer.Raw(kMagic, 4);
        d->writer.U8(kVersion);
    } else {
        d->target = nullptr;
        // The streamer holds its own copy, so the caller may change or drop the array while
        // entries are being read.
        d->bytes = stream;
        d->scan();
    }
    d->initialized = true;
}

void TDADataStreamer::Initialize(const QByteArray &stream, TDAStreamerInitialization access)
{
    // Writing through this overload would leave the target pointing at the local copy below, which
    // is gone on return. Reading keeps its own copy and is not affected.
    if (access == TDAStreamerInitialization::WriteAccess)
        throw EDAException(QStringLiteral("The data streamer cannot write into a stream that is read-only"));
    QByteArray copy = stream;
    // The copy is not const, so this picks the other overload and does not call itself.
    Initialize(copy, access);
}

void TDADataStreamer::Finalize()
{
    // A second call, or one without Initialize, does nothing.
    if (!d->initialized)
        return;
    if (d->access == TDAStreamerInitialization::WriteAccess) {
        // Without this call the caller receives nothing: the end byte is added and the buffer
        // handed over only here.
        d->writer.U8(kEntryEnd);
        *d->target = d->writer.Take();
        d->target = nullptr;
    } else {
        d->bytes.clear();
        d->entries.clear();
    }
    d->initialized = false;
}

bool TDADataStreamer::Initialized() const { return d->initialized; }

qint64 TDADataStreamer::MaxSize() const { return d->maxSize; }
// A negative limit becomes 0, which switches the check off.
void TDADataStreamer::SetMaxSize(qint64 bytes) { d->maxSize = qMax<qint64>(0, bytes); }
qint64 TDADataStreamer::MaxChanges() const { return d->maxChanges; }
void TDADataStreamer::SetMaxChanges(qint64 changes) { d->maxChanges = qMax<qint64>(0, changes); }

void TDADataStreamer::WriteDataset(TDAAbstractDataset &dataset, int maxRows)
{
    d->requireWriting();
    const QList<TDAFieldDef> fields = dataset.Fields().Defs();
    const qsizetype at = d->beginEntry(kEntryDataset, dataset.LogicalName());
    writeFields(d->writer, fields);
    const qsizetype countAt = d->writer.Size();
    // The rows are counted while they are written, so their number goes in as 0 and is patched
    // after the loop.
    d->writer.U32(0);
    quint32 rows = 0;
    // A negative maxRows means all rows, and testing it first keeps it out of the unsigned
    // comparison. With 0 the entry holds the field definitions and no rows.
    const auto room = [&] { return maxRows < 0 || rows < quint32(maxRows); };
    // A data table gives its rows by index, so it needs neither First nor Next; the other datasets
    // are walked with their cursor.
    if (auto *table = dynamic_cast<TDADataTable *>(&dataset)) {
        for (int i = 0; i < table->RecordCount() && room(); ++i, ++rows) {
            writeRow(d->writer, fields, table->RowValues(i));
            d->checkSize();
        }
    } else {
        // A dataset that is open already may stand on any row, so it is taken back to the first.
        if (dataset.Active())
            dataset.First();
        else
            dataset.Open();
        const auto *database = dynamic_cast<const TDADataset *>(&dataset);
        QList<QVariant> values(fields.size());
        for (; !dataset.Eof() && room(); dataset.Next(), ++rows) {
            // Database rows are written straight from the engine's columns; other datasets go
            // through a list of values that is refilled for each row.
            if (database) {
                writeDatabaseRow(d->writer, fields, *database);
            } else {
                for (int i = 0; i < fields.size(); ++i)
                    values[i] = dataset.FieldValue(i);
                writeRow(d->writer, fields, values);
            }
            d->checkSize();
        }
    }
    d->writer.PatchU32(countAt, rows);
    d->endEntry(at);
}

void TDADataStreamer::WriteDelta(const TDADelta &delta)
{
    d->requireWriting();
    const qsizetype at = d->beginEntry(kEntryDelta, delta.LogicalName());
    writeFields(d->writer, delta.Fields());
    // The number of changes is known beforehand, so it needs no patching.
    d->writer.U32(quint32(delta.Count()));
    for (int i = 0; i < delta.Count(); ++i) {
        const TDADeltaChange &c = delta.Change(i);
        d->writer.U8(quint8(c.ChangeType));
        d->writer.U8(quint8(c.Status));
        d->writer.I32(c.RecID);
        d->writer.Str32(c.Message);
        // An insert carries only new values and a delete only old ones; any other change carries
        // both, the old first. ReadDelta repeats the same two tests.
        if (c.ChangeType != TDAChangeType::Insert)
            writeRow(d->writer, delta.Fields(), c.OldValues);
        if (c.ChangeType != TDAChangeType::Delete)
            writeRow(d->writer, delta.Fields(), c.NewValues);
        d->checkSize();
    }
    d->endEntry(at);
}

QStringList TDADataStreamer::DatasetNames() const { return d->names(kEntryDataset); }

QStringList TDADataStreamer::DeltaNames() const { return d->names(kEntryDelta); }

bool TDADataStreamer::HasDataset(const QString &name) const { return d->find(kEntryDataset, name); }

bool TDADataStreamer::HasDelta(const QString &name) const { return d->find(kEntryDelta, name); }

void TDADataStreamer::ReadDataset(const QString &name, TDADataTable &table, bool applySchema)
{
    d->requireReading();
    const Entry *e = d->find(kEntryDataset, name);
    if (!e)
        throw EDAException(QStringLiteral("The data stream holds no dataset '%1'").arg(name));
    // The reader sees this entry alone, so a false length inside it cannot run into the next
    // entry.
    Reader r(d->bytes.constData() + e->offset, e->length);
    const QList<TDAFieldDef> fields = readFields(r);
    // A row takes at least its null map, 2 bytes for 10 fields. Without fields a row has no bytes
    // at all, so only a count of 0 passes.
    const quint32 rowCount = r.Count32(fields.isEmpty() ? 0 : (fields.size() + 7) / 8, QStringLiteral("rows"));
    // A row of 8 nulls takes 1 byte but makes 8 values: 2,097,152 such rows just reach the limit
    // of 16,777,216.
    if (qint64(rowCount) * fields.size() > maxValues(e->length))
        damaged(QStringLiteral("%1 rows of %2 fields are more values than one read takes").arg(rowCount).arg(fields.size()));

    // Everything is read before the table changes, so that a damaged
    // stream leaves the table as it was.
    std::vector<QList<QVariant>> rows;
    rows.reserve(rowCount);
    for (quint32 i = 0; i < rowCount; ++i)
        rows.push_back(readRow(r, fields));
    if (r.Remaining() != 0)
        damaged(QStringLiteral("dataset '%1' has bytes that belong to nothing").arg(e->name));

    // Here the table takes over the stream's fields. In the other branch it keeps its own, and the
    // stream's values are matched to them by name.
    if (applySchema || table.Fields().Count() == 0) {
        // The table's calculated fields are its own (a stream never holds
        // them): they stay, after the stream's, unless the stream has a
        // field of that name.
        QList<TDAFieldDef> defs = fields;
        for (const TDAFieldDef &own : table.Fields().Defs()) {
            if (!own.Calculated)
                continue;
            const bool streamed = std::any_of(fields.cbegin(), fields.cend(), [&](const TDAFieldDef &f) {
                return f.Name.compare(own.Name, Qt::CaseInsensitive) == 0;
            });
            if (!streamed)
                defs << own;
        }
        // These fields stand last, so each streamed row gets as many nulls at its end: 5 streamed
        // and 2 calculated fields make rows of 7.
        const qsizetype calculated = defs.size() - fields.size();
        table.SetFieldDefs(defs);
        // A table that has a name already keeps it.
        if (table.LogicalName().isEmpty())
            table.SetLogicalName(e->name);
        table.ClearRows();
        for (auto &row : rows) {
            for (qsizetype i = 0; i < calculated; ++i)
                row << QVariant();
            table.AddLoadedRow(std::move(row));
        }
    } else {
        // For each field of the table, its position in the stream, or -1. A table of ID, NAME,
        // NOTE and a stream of NAME, ID give 1, 0, -1.
        QList<int> from;
        for (int i = 0; i < table.Fields().Count(); ++i) {
            int k = -1;
            for (int j = 0; j < fields.size() && k < 0; ++j) {
                if (fields[j].Name.compare(table.Fields().Field(i).Name(), Qt::CaseInsensitive) == 0)
                    k = j;
            }
            from << k;
        }
        table.ClearRows();
        for (const auto &row : rows) {
            QList<QVariant> values(from.size());
            for (int i = 0; i < from.size(); ++i) {
                // A field that the stream lacks stays null, and a streamed field unknown to the
                // table is left out.
                if (from[i] >= 0) {
                    const TDAField &f = table.Fields().Field(i);
                    // The table's type and scale may differ from those in the stream, so the value
                    // is converted to the table's.
                    values[i] = TDAValue::Coerce(row[from[i]], f.DataType(), f.Scale());
                }
            }
            table.AddLoadedRow(std::move(values));
        }
    }
    if (!table.Active())
        table.Open();
    table.First();
}

bool TDADataStreamer::ReadDelta(const QString &name, TDADelta &delta)
{
    d->requireReading();
    const Entry *e = d->find(kEntryDelta, name);
    // A missing delta is an ordinary answer here, whereas ReadDataset raises an error for a
    // missing dataset.
    if (!e)
        return false;
    Reader r(d->bytes.constData() + e->offset, e->length);
    TDADelta result(e->name, readFields(r));
    const qsizetype rowBytes = (result.Fields().size() + 7) / 8;
    // Each change has at least one row, and so at least one null map: with 10 fields that makes 10
    // + 2 = 12 bytes.
    const quint32 count = r.Count32(kMinChangeBytes + rowBytes, QStringLiteral("changes"));
    // Doubled because a change may carry both old and new values.
    if (2 * qint64(count) * result.Fields().size() > maxValues(e->length))
        damaged(QStringLiteral("%1 changes of %2 fields are more values than one read takes").arg(count).arg(result.Fields().size()));
    // Tested before any change is read. Reading the same delta twice counts it twice.
    if (d->maxChanges > 0 && d->changesRead + count > d->maxChanges)
        throw EDAException(TooManyChangesText.arg(d->maxChanges));
    d->changesRead += count;
    for (quint32 i = 0; i < count; ++i) {
        TDADeltaChange c;
        const quint8 type = r.U8();
        // Relies on Insert being the lowest and Delete the highest of the change kinds; a kind
        // added outside that range would be refused.
        if (type < quint8(TDAChangeType::Insert) || type > quint8(TDAChangeType::Delete))
            damaged(QStringLiteral("change kind %1 in delta '%2'").arg(type).arg(e->name));
        c.ChangeType = TDAChangeType(type);
        const quint8 status = r.U8();
        if (status > quint8(TDAChangeStatus::Failed))
            damaged(QStringLiteral("change status %1 in delta '%2'").arg(status).arg(e->name));
        c.Status = TDAChangeStatus(status);
        c.RecID = r.I32();
        if (c.RecID < 0)
            damaged(QStringLiteral("record id %1 in delta '%2'").arg(c.RecID).arg(e->name));
        c.Message = r.Str32();
        if (c.ChangeType != TDAChangeType::Insert)
            c.OldValues = readRow(r, result.Fields());
        if (c.ChangeType != TDAChangeType::Delete)
            c.NewValues = readRow(r, result.Fields());
        result.AddChange(std::move(c));
    }
    if (r.Remaining() != 0)
        damaged(QStringLiteral("delta '%1' has bytes that belong to nothing").arg(e->name));
    // The caller's delta is replaced only once everything has been read, so an error on the way
    // leaves it as it was.
    delta = std::move(result);
    return true;
}
