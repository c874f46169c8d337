/*
 * Reads one column of the current row, which lies as raw bytes in the owning query's buffer, while
 * blob contents lie in the query's blobs under the field's index. The Data helpers fetch the raw
 * value; the public As methods pick a conversion by column type and fall back to parsing AsString
 * for the remaining types. NULL never throws: it gives zero, false or an empty value, so a caller
 * that must tell it apart asks IsNull first. Text that does not parse ends in conversionError.
 */
#include "IBCField.h"

#include "IBCQuery_p.h"

#include "LocalDateTime.h"

#include <QtCore/QStringEncoder>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Firebird;
using namespace IBCInternal;

// The address is worked out anew on each call from the query's buffer. Callers memcpy from it
// instead of casting, so the value needs no particular alignment in the row.
const unsigned char *TIBCField::Data::raw() const
{
    return reinterpret_cast<const unsigned char *>(q->row.constData()) + offset;
}

// The null flag is a short stored in the row apart from the value; a column of type SQL_NULL has
// no value at all and counts as null whatever its flag says.
bool TIBCField::Data::isNull() const
{
    short flag;
    std::memcpy(&flag, q->row.constData() + nullOffset, sizeof flag);
    return flag != 0 || type == SQL_NULL;
}

// Gives the stored integer without its scale: 123.45 in a NUMERIC(9,2) comes back as 12345. Types
// not stored as an integer give 0.
qint64 TIBCField::Data::integer() const
{
    switch (type) {
    case SQL_SHORT: { qint16 v; std::memcpy(&v, raw(), 2); return v; }
    case SQL_LONG: { qint32 v; std::memcpy(&v, raw(), 4); return v; }
    case SQL_INT64: { qint64 v; std::memcpy(&v, raw(), 8); return v; }
    default: return 0;
    }
}

// The engine counts the scale as a power of ten, TIBCDecimal as digits after the point, so the
// sign flips: 12345 with scale -2 becomes {12345, 2}.
TIBCDecimal TIBCField::Data::decimal() const
{
    return TIBCDecimal{integer(), -scale};
}

QString TIBCField::Data::text() const
{
    const char *p = reinterpret_cast<const char *>(raw());
    if (type == SQL_VARYING) {
        unsigned short n;
        std::memcpy(&n, p, 2);
        return decodeText(p + 2, n, rowCharSet);
    }
    // CHAR comes padded to its length in bytes; a multi-byte character set
    // pads further than the column's characters reach: keep the column's
    // width in characters, as the engine gives it in the column's own set.
    QString s = decodeText(p, int(rowLength), rowCharSet);
    // For example, a CHAR(10) of a two-byte set has length 20 and so width 10; if its row buffer
    // is 40 bytes of UTF-8, "abc" arrives with 37 blanks and is cut back to 10 characters. The
    // loop stops at the first character that is not a blank, so real text is never shortened.
    const int width = int(length / bytesPerChar(charSet));
    int end = int(s.size());
    while (end > width && s.at(end - 1) == QLatin1Char(' '))
        --end;
    s.truncate(end);
    return s;
}

// Returns a view, not a copy: of the row itself when the text is plain ASCII, otherwise of this
// field's own utf8 buffer, which the next conversion overwrites.
QByteArrayView TIBCField::Data::utf8OfGbk(const char *data, int size) const
{
    // ASCII is the same in both.
    const auto *b = reinterpret_cast<const unsigned char *>(data);
    int i = 0;
    while (i < size && b[i] < 0x80)
        ++i;
    if (i == size)
        return QByteArrayView(data, size);
    AnsiCodePage::toUnicode(data, size, decoded);
    // One UTF-16 unit needs at most three bytes in UTF-8 (a surrogate pair needs four for its two
    // units), so the encoder cannot run past the end. The buffer only grows and is reused from row
    // to row.
    if (utf8.size() < decoded.size() * 3)
        utf8.resize(decoded.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8);
    char *end = encoder.appendToBuffer(utf8.data(), decoded);
    return QByteArrayView(utf8.constData(), end - utf8.constData());
}

QString TIBCField::FieldName() const { return d->alias; }
QString TIBCField::OriginName() const { return d->origin; }
QString TIBCField::RelationName() const { return d->relation; }
TIBCFieldType TIBCField::DataType() const { return d->dataType; }
int TIBCField::SubType() const { return d->subType; }
bool TIBCField::IsOctets() const { return isBinaryCharSet(d->charSet); }
bool TIBCField::Nullable() const { return d->nullable; }
int TIBCField::Scale() const { return d->scale < 0 ? -d->scale : 0; }

// The engine gives the length in bytes, so text is divided by the widest character of its set: 40
// bytes at four per character are 10 characters.
int TIBCField::Size() const
{
    if (d->type == SQL_TEXT || d->type == SQL_VARYING)
        return int(d->length / bytesPerChar(d->charSet));
    return int(d->length);
}

bool TIBCField::IsNull() const
{
    return d->isNull();
}

QVariant TIBCField::Value() const
{
    if (d->isNull())
        return QVariant();
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer: return QVariant(int(d->integer()));
    case TIBCFieldType::BigInt: return QVariant(d->integer());
    // NUMERIC goes out as a double, which holds about 15 significant digits; AsDecimal keeps them
    // all.
    case TIBCFieldType::Numeric:
    case TIBCFieldType::Float:
    case TIBCFieldType::Double: return QVariant(AsFloat());
    case TIBCFieldType::Char:
    case TIBCFieldType::VarChar:
    case TIBCFieldType::Memo: return QVariant(AsString());
    case TIBCFieldType::Date: return QVariant(AsDate());
    case TIBCFieldType::Time: return QVariant(AsTime());
    case TIBCFieldType::TimeStamp: return QVariant(AsDateTime());
    case TIBCFieldType::Boolean: return QVariant(AsBoolean());
    case TIBCFieldType::Blob: return QVariant(AsBytes());
    case TIBCFieldType::Unknown: break;
    }
    return QVariant();
}

// NULL gives a null QString, and an empty text column an empty one.
QString TIBCField::AsString() const
{
    if (d->isNull())
        return QString();
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt: return QString::number(d->integer());
    case TIBCFieldType::Numeric: return d->decimal().ToString();
    case TIBCFieldType::Float: {
        float v;
        std::memcpy(&v, d->raw(), 4);
        // Seven digits are about what a float holds; more would show the noise of the widening,
        // 0.1 as 0.100000001490116.
        return QString::number(double(v), 'g', 7);
    }
    case TIBCFieldType::Double: return QString::number(AsFloat(), 'g', 15);
    case TIBCFieldType::Char:
    case TIBCFieldType::VarChar: return d->text();
    case TIBCFieldType::Date: return AsDate().toString(Qt::ISODate);
    case TIBCFieldType::Time: {
        const QTime t = AsTime();
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case TIBCFieldType::TimeStamp: {
        const QDateTime t = AsDateTime();
        return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                          : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case TIBCFieldType::Boolean: return AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    // Blob contents are decoded by the column's own character set, not by rowCharSet as the text
    // inside the row is.
    case TIBCFieldType::Memo: return decodeText(d->q->blobs[d->index].constData(), int(d->q->blobs[d->index].size()),
                                                d->charSet);
    case TIBCFieldType::Blob: return AnsiCodePage::toUnicode(d->q->blobs[d->index]);
    case TIBCFieldType::Unknown: break;
    }
    return QString();
}

QString TIBCField::AsTrimmedString() const
{
    QString s = AsString();
    int end = int(s.size());
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    s.truncate(end);
    return s;
}

// NUMERIC is rounded half away from zero, not cut off: 2.50 gives 3 and -2.50 gives -3. Text must
// be a whole number once trimmed; an empty string or "2.5" throws.
qint64 TIBCField::AsLargeInt() const
{
    if (d->isNull())
        return 0;
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt: return d->integer();
    case TIBCFieldType::Numeric: return d->decimal().Rescaled(0).Value;
    case TIBCFieldType::Float:
    case TIBCFieldType::Double: return qRound64(AsFloat());
    case TIBCFieldType::Boolean: return AsBoolean() ? 1 : 0;
    default: {
        const QString s = AsString().trimmed();
        bool ok = false;
        const qint64 v = s.toLongLong(&ok);
        if (!ok)
            conversionError(s, "integer");
        return v;
    }
    }
}

// Goes through the 64-bit value so that one too large for an int throws instead of wrapping round.
int TIBCField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EIBCError(QStringLiteral("%1 is out of the range of an integer").arg(v));
    return int(v);
}

double TIBCField::AsFloat() const
{
    if (d->isNull())
        return 0;
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt: return double(d->integer());
    case TIBCFieldType::Numeric: return d->decimal().ToDouble();
    case TIBCFieldType::Float: {
        float v;
        std::memcpy(&v, d->raw(), 4);
        return double(v);
    }
    case TIBCFieldType::Double: {
        double v;
        std::memcpy(&v, d->raw(), 8);
        return v;
    }
    case TIBCFieldType::Boolean: return AsBoolean() ? 1 : 0;
    default: {
        const QString s = AsString().trimmed();
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            conversionError(s, "floating point");
        return v;
    }
    }
}

TIBCDecimal TIBCField::AsDecimal() const
{
    if (d->isNull())
        return TIBCDecimal{};
    switch (d->dataType) {
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt:
    case TIBCFieldType::Numeric: return d->decimal();
    case TIBCFieldType::Float:
    // Written in fixed notation because FromString knows no exponent. The eight decimals round off
    // binary noise and trailing zeros are dropped there: 0.1 becomes "0.10000000" and then {1, 1}.
    case TIBCFieldType::Double: return TIBCDecimal::FromString(QString::number(AsFloat(), 'f', 8));
    case TIBCFieldType::Boolean: return TIBCDecimal{AsBoolean() ? 1 : 0, 0};
    default: return TIBCDecimal::FromString(AsString());
    }
}

// The result counts ten-thousandths, so 12.34567 gives 123457. Floating point values are scaled
// directly, without the detour over eight decimals in AsDecimal; the others are rescaled exactly
// and throw on overflow.
qint64 TIBCField::AsCurrency() const
{
    if (d->isNull())
        return 0;
    if (d->dataType == TIBCFieldType::Float || d->dataType == TIBCFieldType::Double)
        return qint64(std::llround(AsFloat() * 10000.0));
    TIBCDecimal v = AsDecimal();
    if (v.Scale > 18)
        v = TIBCDecimal::FromString(v.ToString());
    return v.Rescaled(4).Value;
}

bool TIBCField::AsBoolean() const
{
    if (d->isNull())
        return false;
    switch (d->dataType) {
    case TIBCFieldType::Boolean: return *d->raw() != 0;
    case TIBCFieldType::SmallInt:
    case TIBCFieldType::Integer:
    case TIBCFieldType::BigInt:
    // The unscaled integer is enough to test for zero, and a fraction still counts as true: 0.05
    // is stored as 5, where AsLargeInt would round it to 0.
    case TIBCFieldType::Numeric: return d->integer() != 0;
    case TIBCFieldType::Float:
    case TIBCFieldType::Double: return AsFloat() != 0;
    default: {
        const QString s = AsString().trimmed().toUpper();
        if (s == u"TRUE" || s == u"T" || s == u"Y" || s == u"YES" || s == u"1")
            return true;
        // Empty or blank text counts as false here, although the number conversions reject it.
        // Words outside the two lists throw, as does any number but 0 and 1 held as text.
        if (s == u"FALSE" || s == u"F" || s == u"N" || s == u"NO" || s == u"0" || s.isEmpty())
            return false;
        conversionError(s, "boolean");
    }
    }
}

// The engine keeps a date as days since 1858-11-17 (the modified Julian day)
// and a time as ten-thousandths of a second since midnight: both convert
// without the engine's decoding calls.
namespace {

// For example, the engine's day 40587 becomes Julian day 2440588, which is 1970-01-01.
constexpr qint64 kJulianDayOfEngineDayZero = 2400001; // QDate(1858, 11, 17)

qint64 julianDayOf(ISC_DATE date)
{
    return qint64(date) + kJulianDayOfEngineDayZero;
}

// The last digit is cut off, not rounded, so a time just before midnight cannot spill into the
// next day: 863999999 gives 86399999 ms, 23:59:59.999.
int msecsOf(ISC_TIME time)
{
    return int(time / 10);
}

} // namespace

// Works for TIMESTAMP and DATE, with midnight as the time of a DATE. For other types it returns
// false and leaves both outputs unset, so a caller must check the result or the type first.
bool TIBCField::Data::dateParts(qint64 *julianDay, int *msecs) const
{
    switch (type) {
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, raw(), sizeof v);
        *julianDay = julianDayOf(v.timestamp_date);
        *msecs = msecsOf(v.timestamp_time);
        return true;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, raw(), sizeof v);
        *julianDay = julianDayOf(v);
        *msecs = 0;
        return true;
    }
    default: return false;
    }
}

QDate TIBCField::AsDate() const
{
    if (d->isNull())
        return QDate();
    qint64 julianDay;
    int msecs;
    if (d->dateParts(&julianDay, &msecs))
        return QDate::fromJulianDay(julianDay);
    // A TIME or text column takes the long way through AsDateTime; a TIME then yields the fixed
    // day used there, 1899-12-30.
    return AsDateTime().date();
}

QTime TIBCField::AsTime() const
{
    if (d->isNull())
        return QTime();
    if (d->type == SQL_TYPE_TIME) {
        ISC_TIME v;
        std::memcpy(&v, d->raw(), sizeof v);
        return QTime::fromMSecsSinceStartOfDay(msecsOf(v));
    }
    if (d->type == SQL_TIMESTAMP) {
        qint64 julianDay;
        int msecs;
        // The result can be ignored because the type was tested just above.
        d->dateParts(&julianDay, &msecs);
        return QTime::fromMSecsSinceStartOfDay(msecs);
    }
    return AsDateTime().time();
}

QDateTime TIBCField::AsDateTime() const
{
    if (d->isNull())
        return QDateTime();
    switch (d->dataType) {
    case TIBCFieldType::TimeStamp:
    case TIBCFieldType::Date: {
        qint64 julianDay;
        int msecs;
        d->dateParts(&julianDay, &msecs);
        return LocalDateTime(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecs));
    }
    // A time alone has no day, so it gets a fixed one; AsTime reads the row directly for this type
    // and does not call back here.
    case TIBCFieldType::Time: return LocalDateTime(QDate(1899, 12, 30), AsTime());
    default: {
        const QString s = AsString().trimmed();
        // The formats are tried in turn and the first valid one wins; text with a date alone comes
        // last and means midnight.
        QDateTime v = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!v.isValid())
            v = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!v.isValid())
            v = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!v.isValid())
            v = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
        if (!v.isValid())
            conversionError(s, "date and time");
        return v;
    }
    }
}

// When the field is null the row is not looked at and the outputs stay unset.
bool TIBCField::DayAndTime(qint64 *julianDay, int *msecsOfDay) const
{
    return !d->isNull() && d->dateParts(julianDay, msecsOfDay);
}

// CHAR is left out, since its padding has to be cut first, which text() does on a decoded copy.
std::optional<QByteArrayView> TIBCField::Utf8Text() const
{
    if (d->isNull() || d->charSet != csUtf8)
        return std::nullopt;
    if (d->type == SQL_VARYING) {
        const char *p = reinterpret_cast<const char *>(d->raw());
        unsigned short n;
        std::memcpy(&n, p, 2);
        // The column is declared UTF-8 but its row bytes come as OCTETS; these are taken as GBK
        // and converted, so this view may point into the field's buffer instead of the row.
        if (d->rowCharSet == csOctets)
            return d->utf8OfGbk(p + 2, n);
        return QByteArrayView(p + 2, n);
    }
    if (d->type == SQL_BLOB && d->subType == 1) {
        const QByteArray &blob = d->q->blobs[d->index];
        return QByteArrayView(blob.constData(), blob.size());
    }
    return std::nullopt;
}

QByteArray TIBCField::AsBytes() const
{
    if (d->isNull())
        return QByteArray();
    switch (d->dataType) {
    case TIBCFieldType::Blob: return d->q->blobs[d->index];
    case TIBCFieldType::Memo:
        return isBinaryCharSet(d->charSet) ? d->q->blobs[d->index] : AnsiCodePage::fromUnicode(AsString());
    case TIBCFieldType::Char:
    case TIBCFieldType::VarChar:
        // Binary text is copied byte for byte, since a trip through Unicode could alter bytes that
        // form no valid character. A CHAR keeps its full length with the padding, and the copy
        // outlives the row.
        if (isBinaryCharSet(d->charSet)) {
            const char *p = reinterpret_cast<const char *>(d->raw());
            if (d->type == SQL_VARYING) {
                unsigned short n;
                std::memcpy(&n, p, 2);
                return QByteArray(p + 2, n);
            }
            return QByteArray(p, int(d->length));
        }
        return AnsiCodePage::fromUnicode(AsString());
    default: return AnsiCodePage::fromUnicode(AsString());
    }
}
