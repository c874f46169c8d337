/*
 * Moves numbers, colours, geometry, strings, QObject properties and embedded resources between
 * memory and a QIODevice in a fixed little-endian layout. Typed values go through readExact and
 * writeExact, which turn a short transfer into an EqzError. Objects take two routes that share
 * FormValue: readValue turns a property into a FormValue, which formText or writeBinaryValue then
 * writes out; FormTextParser or readBinaryValue builds one back and writeValue sets it on the
 * object. Both routes pick properties through streamedProperties, so what is written and what is
 * recognised on reading follow one rule. The text functions let EqzError pass to the caller, while
 * the component functions turn it into a false result.
 */
#include "Streams.h"

#include "AnsiCodePage.h"
#include "qzExceptions.h"
#include "qzSet.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QIODevice>
#include <QtCore/QLocale>
#include <QtCore/QMetaProperty>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QtEndian>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// ---- raw bytes --------------------------------------------------------------

QByteArray readExact(QIODevice &stream, qint64 count)
{
    // A device may return fewer bytes than asked for; that counts as a failure here and is not
    // retried, so callers can index the result without checking its size. A count of 0 gives an
    // empty array.
    const QByteArray bytes = stream.read(count);
    if (bytes.size() != count)
        throw EqzError(QStringLiteral("Stream read error"));
    return bytes;
}

// Counterpart of readExact: a partial write is an error, though the bytes the device did accept
// stay written.
void writeExact(QIODevice &stream, const QByteArray &bytes)
{
    if (stream.write(bytes) != bytes.size())
        throw EqzError(QStringLiteral("Stream write error"));
}

// Going through a byte array keeps the result independent of the machine's byte order and of
// alignment. T must be a type that qFromLittleEndian supports, and sizeof(T) is the stored width,
// so callers name fixed-width types.
template <typename T>
T readLE(QIODevice &stream)
{
    return qFromLittleEndian<T>(readExact(stream, sizeof(T)).constData());
}

// Callers spell out T, as in writeLE<qint32>, because a deduced type would silently change the
// number of bytes stored.
template <typename T>
void writeLE(QIODevice &stream, T value)
{
    char buf[sizeof(T)];
    qToLittleEndian<T>(value, buf);
    writeExact(stream, QByteArray(buf, sizeof(T)));
}

// ---- 80-bit extended floats -------------------------------------------------
//
// 64-bit mantissa with an explicit integer bit, then 15-bit exponent (bias
// 16383) and sign; little-endian. Built bit by bit so the layout does not
// depend on the machine's long double.

constexpr quint64 kFracMask = (quint64(1) << 52) - 1;

// Widens a double to the 10 stored bytes without loss: the 52 fraction bits move up by 11 under
// the explicit integer bit, and the exponent changes its bias from 1023 to 16383. For 1.0 the
// exponent field 1023 becomes 16383 and the mantissa 2^63, giving seven 00 bytes, then 80 FF 3F.
QByteArray extendedFromDouble(double d)
{
    const quint64 bits = std::bit_cast<quint64>(d);
    const quint16 sign = (bits >> 63) ? 0x8000 : 0;
    const int exp = int((bits >> 52) & 0x7FF);
    const quint64 frac = bits & kFracMask;
    quint64 mantissa = 0;
    int e = 0;
    // Infinity and NaN keep an all-ones exponent. A zero fraction stays infinity, and a NaN
    // carries its fraction bits along.
    if (exp == 0x7FF) {
        e = 0x7FFF;
        mantissa = (quint64(1) << 63) | (frac << 11);
    } else if (exp == 0) {
        // With a zero fraction, mantissa and exponent both stay 0, which is zero; the sign is
        // still added below, so -0.0 survives.
        if (frac != 0) {
            // A subnormal double is a normal extended: frac × 2^-1074.
            const int high = 63 - std::countl_zero(frac);
            // Moves the highest set bit to bit 63. For the smallest subnormal, frac = 1, high is
            // 0, so the mantissa is 2^63 and e is 0 - 1074 + 16383 = 15309.
            mantissa = frac << (63 - high);
            e = high - 1074 + 16383;
        }
    } else {
        e = exp - 1023 + 16383;
        mantissa = (quint64(1) << 63) | (frac << 11);
    }
    char buf[10];
    qToLittleEndian<quint64>(mantissa, buf);
    qToLittleEndian<quint16>(quint16(sign | e), buf + 8);
    return QByteArray(buf, 10);
}

// Narrows 10 stored bytes to a double, rounding to nearest with ties to even. Values too large
// become infinity and values too small become zero, each with its sign kept. The caller must pass
// at least 10 bytes.
double doubleFromExtended(const QByteArray &bytes)
{
    quint64 mantissa = qFromLittleEndian<quint64>(bytes.constData());
    const quint16 se = qFromLittleEndian<quint16>(bytes.constData() + 8);
    const quint64 sign = (se & 0x8000) ? quint64(1) << 63 : 0;
    const int e = se & 0x7FFF;
    quint64 bits = 0;
    if (e == 0x7FFF) {
        // The mask removes the explicit integer bit, which a double does not store, and the shift
        // drops the lowest 11 bits. The test below looks at the full mantissa so that a NaN whose
        // set bits were all dropped does not turn into infinity.
        const quint64 payload = (mantissa >> 11) & kFracMask;
        bits = (quint64(0x7FF) << 52) | payload;
        if ((mantissa << 1) != 0 && payload == 0)
            bits |= quint64(1) << 51; // a NaN whose payload lies below double's bits
    } else if (mantissa != 0) {
        // value = mantissa × 2^exp2, normalised so bit 63 is set.
        int exp2 = (e == 0 ? 1 : e) - 16383 - 63;
        // Stored mantissas need not have bit 63 set, so the value is shifted up and the exponent
        // lowered to match. For 1.0, exp2 is -63 and nothing is shifted, which makes the unbiased
        // exponent 0.
        const int shiftUp = std::countl_zero(mantissa);
        mantissa <<= shiftUp;
        exp2 -= shiftUp;
        int unbiased = exp2 + 63;
        if (unbiased >= -1022) {
            // A double holds 53 significant bits including the implied one, so the low 11 of the
            // 64 are rounded off. 0x400 is exactly half of the last kept bit; a tie rounds up only
            // when the kept value is odd.
            quint64 keep = mantissa >> 11;
            const quint64 rest = mantissa & 0x7FF;
            if (rest > 0x400 || (rest == 0x400 && (keep & 1))) {
                // Rounding up a mantissa of all ones carries into bit 53. Halving it and raising
                // the exponent restores the 53-bit form, and this must come before the overflow
                // test below, because the carry can push the exponent past 1023.
                if (++keep == quint64(1) << 53) {
                    keep >>= 1;
                    ++unbiased;
                }
            }
            bits = unbiased > 1023 ? quint64(0x7FF) << 52 : (quint64(unbiased + 1023) << 52) | (keep & kFracMask);
        } else {
            // Subnormal result: count units of 2^-1074, rounding half to even.
            const int shift = -(exp2 + 1074);
            quint64 keep = 0;
            // The shift is at least 12 here, since the unbiased exponent is at most -1023 and so
            // exp2 at most -1086; the half computed below is therefore well defined. Shifts of 64
            // and more are kept apart because shifting a 64-bit value that far is undefined in
            // C++.
            if (shift < 64) {
                keep = mantissa >> shift;
                const quint64 rest = mantissa & ((quint64(1) << shift) - 1);
                const quint64 half = quint64(1) << (shift - 1);
                if (rest > half || (rest == half && (keep & 1)))
                    ++keep;
            } else if (shift == 64 && mantissa > quint64(1) << 63) {
                // At a shift of 64 the value lies between half a unit and one unit of 2^-1074.
                // Above half it rounds up to one unit, while exactly half is a tie and goes to the
                // even value 0, as does anything smaller.
                keep = 1;
            }
            bits = keep; // 2^52 here is the smallest normal, encoded alike
        }
    }
    return std::bit_cast<double>(bits | sign);
}

// ---- form values ------------------------------------------------------------
//
// One property value on its way to or from form text and the binary form.

struct FormValue {
    // Tells which of the fields below holds the value; the others keep their defaults. Int is the
    // default, so code that fills in an integer need not set the kind.
    enum Kind { Int, Float, String, Ident, Bool, Set, Binary, List, Date };
    Kind kind = Int;
    qint64 integer = 0;
    // Used by Float and by Date, where it holds the TDateTime number.
    double number = 0;
    bool boolean = false;
    QString text;      // String, Ident
    QStringList names; // Set (member names), List (texts)
    QByteArray bytes;  // Binary
};

// Builds the error without throwing it, so callers can prepare it or throw it where they stand.
// The message reads like "Error reading Form.width: Invalid property value".
EqzError propertyError(const QObject &object, const QString &name, const QString &what)
{
    return EqzError(QStringLiteral("Error reading %1.%2: %3")
                        .arg(QString::fromLatin1(object.metaObject()->className()), name, what));
}

// The properties that are streamed: stored, readable and writable ones below
// QObject (objectName is the component's name, not a property of the form),
// QObject references excepted.
QList<QMetaProperty> streamedProperties(const QObject &object)
{
    // Starting at QObject's own property count skips the inherited objectName. Indices of base
    // classes come before those of derived ones, which fixes the order in which both the text and
    // the binary form are written.
    QList<QMetaProperty> result;
    const QMetaObject *meta = object.metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!p.isReadable() || !p.isWritable() || !p.isStored())
            continue;
        if (p.metaType().flags() & QMetaType::PointerToQObject)
            continue;
        result << p;
    }
    return result;
}

// Looks a name up without regard to case, among the streamed properties only, so a read-only or
// unstored property counts as unknown when read. The first match wins; with none, the result is an
// invalid QMetaProperty that callers must test for.
QMetaProperty findProperty(const QObject &object, const QString &name)
{
    for (const QMetaProperty &p : streamedProperties(object)) {
        if (name.compare(QLatin1StringView(p.name()), Qt::CaseInsensitive) == 0)
            return p;
    }
    return {};
}

// Classifies a property by its metatype and copies its current value. Enums and sets are tested
// before the switch because they are handled by member name, not by number. A type without a case
// raises EqzError, which stops the writing of the whole object.
FormValue readValue(const QObject &object, const QMetaProperty &p)
{
    const QVariant v = p.read(&object);
    FormValue f;
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const int value = v.toInt();
        // isEnumType() is true for flags too, so they are told apart here. Flags become a list of
        // key names, split from the text that valueToKeys joins with "|", and no keys give an
        // empty list instead of one empty name.
        if (p.isFlagType()) {
            f.kind = FormValue::Set;
            const QByteArray keys = e.valueToKeys(value);
            if (!keys.isEmpty())
                f.names = QString::fromLatin1(keys).split(u'|');
        } else {
            f.kind = FormValue::Ident;
            f.text = QString::fromLatin1(e.valueToKey(value));
        }
        return f;
    }
    if (TqzSetInfo::elementEnum(p.metaType()).isValid()) {
        f.kind = FormValue::Set;
        f.names = TqzSetInfo::names(v);
        return f;
    }
    switch (p.metaType().id()) {
    case QMetaType::Bool:
        f.kind = FormValue::Bool;
        f.boolean = v.toBool();
        return f;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::LongLong:
        f.integer = v.toLongLong();
        return f;
    case QMetaType::ULong: case QMetaType::ULongLong:
        // The cast wraps values above 2^63 - 1 into negative numbers, so 2^64 - 1 is held as -1.
        f.integer = qint64(v.toULongLong());
        return f;
    case QMetaType::Double: case QMetaType::Float:
        f.kind = FormValue::Float;
        f.number = v.toDouble();
        return f;
    case QMetaType::QString:
        f.kind = FormValue::String;
        f.text = v.toString();
        return f;
    case QMetaType::QByteArray:
        f.kind = FormValue::Binary;
        f.bytes = v.toByteArray();
        return f;
    case QMetaType::QStringList:
        f.kind = FormValue::List;
        f.names = v.toStringList();
        return f;
    case QMetaType::QDate:
        f.kind = FormValue::Date;
        // A QDate has no time of day, so midnight stands in for it.
        f.number = DateTimeFromQDateTime(QDateTime(v.toDate(), QTime(0, 0)));
        return f;
    case QMetaType::QDateTime:
        f.kind = FormValue::Date;
        f.number = DateTimeFromQDateTime(v.toDateTime());
        return f;
    default:
        throw EqzError(QStringLiteral("Property %1.%2 of type %3 cannot be streamed")
                           .arg(QString::fromLatin1(object.metaObject()->className()),
                                QString::fromLatin1(p.name()), QString::fromLatin1(p.typeName())));
    }
}

// Checks that the kind of value suits the property's type, converts it and sets it. A mismatch, an
// unknown enum key, an out-of-range number or a refused write raises the same "Invalid property
// value" error.
void writeValue(QObject &object, const QMetaProperty &p, const FormValue &f)
{
    const QString name = QString::fromLatin1(p.name());
    const EqzError invalid = propertyError(object, name, QStringLiteral("Invalid property value"));
    QVariant v;
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        bool ok = false;
        int value = 0;
        // An empty set is taken as 0 without a key lookup; otherwise the names are joined again
        // with "|", the form keysToValue expects. A kind that fits neither branch leaves ok false
        // and is refused below.
        if (p.isFlagType() && f.kind == FormValue::Set)
            value = f.names.isEmpty() ? (ok = true, 0) : e.keysToValue(f.names.join(u'|').toLatin1().constData(), &ok);
        else if (!p.isFlagType() && f.kind == FormValue::Ident)
            value = e.keyToValue(f.text.toLatin1().constData(), &ok);
        if (!ok)
            throw invalid;
        // Creates a default value of the property's exact enum or flags type, to be filled with
        // the raw integer.
        v = QVariant(p.metaType(), nullptr);
        // The memcpy below copies sizeof(int) bytes into the variant's storage, so an enum with a
        // smaller or larger underlying type has to be turned away first.
        if (p.metaType().sizeOf() != sizeof(int))
            throw invalid;
        std::memcpy(v.data(), &value, sizeof value);
    } else if (TqzSetInfo::elementEnum(p.metaType()).isValid()) {
        if (f.kind != FormValue::Set)
            throw invalid;
        // The member names are put back into the bracketed text form, such as "[a,b]", that
        // TqzSetInfo parses.
        const auto set = TqzSetInfo::fromText(p.metaType(), u'[' + f.names.join(u',') + u']');
        if (!set)
            throw invalid;
        v = *set;
    } else {
        switch (p.metaType().id()) {
        case QMetaType::Bool:
            if (f.kind != FormValue::Bool)
                throw invalid;
            v = f.boolean;
            break;
        case QMetaType::Double: case QMetaType::Float:
            // Whole numbers are accepted as well, because the text parser gives Int for "3" even
            // where the property is a double.
            if (f.kind != FormValue::Float && f.kind != FormValue::Int)
                throw invalid;
            v = f.kind == FormValue::Float ? f.number : double(f.integer);
            break;
        case QMetaType::QString:
            if (f.kind != FormValue::String)
                throw invalid;
            v = f.text;
            break;
        case QMetaType::QByteArray:
            if (f.kind != FormValue::Binary)
                throw invalid;
            v = f.bytes;
            break;
        case QMetaType::QStringList:
            if (f.kind != FormValue::List)
                throw invalid;
            v = f.names;
            break;
        case QMetaType::QDate: case QMetaType::QDateTime:
            // Form text has no notation of its own for dates: formText writes the plain number,
            // which the parser returns as Float, or as Int when it has no fraction or exponent.
            // Only the binary form delivers the kind Date.
            if (f.kind != FormValue::Date && f.kind != FormValue::Float && f.kind != FormValue::Int)
                throw invalid;
            v = DateTimeToQDateTime(f.kind == FormValue::Int ? double(f.integer) : f.number);
            break;
        default:
            if (f.kind != FormValue::Int)
                throw invalid;
            v = f.integer;
            // Converts to the property's own integer type and compares the result with the input.
            // 300 for a quint8 property cannot come back as 300 and is refused instead of being
            // cut down.
            if (!v.convert(p.metaType()) || v.toLongLong() != f.integer)
                throw invalid; // out of the property's range
        }
    }
    // The write can still fail after the checks above, so its result is tested too.
    if (!p.write(&object, v))
        throw invalid;
}

// ---- form text --------------------------------------------------------------

QString quoted(const QString &text)
{
    // An empty string still needs a token, or nothing would follow the "=" and the parser would
    // fail.
    if (text.isEmpty())
        return QStringLiteral("''");
    QString out;
    // Tracks whether a quoted run is open, so that runs and #codes alternate without gaps. "it's"
    // gives 'it''s', and a, line feed, b gives 'a'#10'b'. A digit after a control character goes
    // into quotes and so cannot be mistaken for part of the code.
    bool open = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            if (!open)
                out += u'\'';
            open = true;
            out += c;
            if (u == u'\'')
                out += c;
        } else {
            if (open)
                out += u'\'';
            open = false;
            // The number is one UTF-16 unit, so a character outside the basic plane is written as
            // two codes. This keeps the output pure ASCII.
            out += u'#' + QString::number(u);
        }
    }
    if (open)
        out += u'\'';
    return out;
}

// Turns a value into the text that FormTextParser::readValue accepts. The first character of the
// result decides which kind the parser sees, so the two have to change together.
QString formText(const FormValue &f)
{
    switch (f.kind) {
    case FormValue::Int:
        return QString::number(f.integer);
    case FormValue::Float:
    case FormValue::Date: {
        // The shortest form that reads back as the same double is used. ".0" is added to a finite
        // number without a point or exponent, so 5 becomes "5.0" and is read back as Float instead
        // of Int.
        QString t = QString::number(f.number, 'g', QLocale::FloatingPointShortest);
        if (std::isfinite(f.number) && !t.contains(u'.') && !t.contains(u'e'))
            t += QStringLiteral(".0");
        return t;
    }
    case FormValue::String:
        return quoted(f.text);
    case FormValue::Ident:
        return f.text;
    case FormValue::Bool:
        return f.boolean ? QStringLiteral("True") : QStringLiteral("False");
    case FormValue::Set:
        return u'[' + f.names.join(QStringLiteral(", ")) + u']';
    case FormValue::Binary: {
        QString t = QStringLiteral("{");
        const QString hex = QString::fromLatin1(f.bytes.toHex().toUpper());
        // 64 digits make 32 bytes a line. The parser skips blanks between digits, so the line
        // breaks carry no meaning.
        for (qsizetype i = 0; i < hex.size(); i += 64)
            t += QStringLiteral("\r\n    ") + hex.mid(i, 64);
        return t + u'}';
    }
    // The line break before each item is needed: string parts that touch are joined by the parser,
    // so without a separator two items would become one.
    case FormValue::List: {
        QString t = QStringLiteral("(");
        for (const QString &item : f.names)
            t += QStringLiteral("\r\n    ") + quoted(item);
        return t + u')';
    }
    }
    return {};
}

// Reads the form text syntax from a Latin-1 text (non-ASCII characters are
// written as #codes, so the text is ASCII).
class FormTextParser
{
public:
    explicit FormTextParser(const QString &text) : m_text(text) {}

    // Index of the first character not yet consumed. ObjectFromStream uses it to move the stream
    // just past the object.
    qsizetype position() const { return m_pos; }

    // Reads one "object … end" block and sets the properties it names. The class and object names
    // are read past without being compared with the object given.
    void readObject(QObject &object)
    {
        const QString keyword = ident();
        if (keyword.compare(u"object", Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("'object' expected"));
        ident(); // the class name, or the object's name when a class follows
        if (peek() == u':') {
            ++m_pos;
            ident();
        }
        for (;;) {
            const QString name = qualifiedIdent();
            // "end" and "object" are recognised where a property name is due, so neither can serve
            // as a property name in form text.
            if (name.compare(u"end", Qt::CaseInsensitive) == 0)
                break;
            if (name.compare(u"object", Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("nested objects are not supported"));
            expect(u'=');
            const FormValue value = readValue();
            const QMetaProperty p = findProperty(object, name);
            if (!p.isValid())
                throw propertyError(object, name, QStringLiteral("Property %1 does not exist").arg(name));
            // The value is set as soon as it has been read, so a failure further on leaves the
            // earlier properties changed.
            writeValue(object, p, value);
        }
        // Consume the line break after "end".
        while (m_pos < m_text.size() && (m_text[m_pos] == u'\r' || m_text[m_pos] == u'\n'))
            ++m_pos;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw EqzError(QStringLiteral("Invalid form text at %1: %2").arg(m_pos).arg(what));
    }

    void skipBlanks()
    {
        // Every code up to 0x20 counts as a blank, line breaks included, so the layout of the text
        // matters only where string parts touch.
        while (m_pos < m_text.size() && m_text[m_pos].unicode() <= 0x20)
            ++m_pos;
    }

    // Skips blanks and returns the next character without consuming it. At the end of the text it
    // returns a null QChar, which equals none of the syntax characters, so expect() fails there
    // instead of reading on.
    QChar peek()
    {
        skipBlanks();
        return m_pos < m_text.size() ? m_text[m_pos] : QChar();
    }

    void expect(QChar c)
    {
        if (peek() != c)
            fail(QStringLiteral("'%1' expected").arg(c));
        ++m_pos;
    }

    static bool identChar(QChar c, bool first)
    {
        // ASCII letters, digits and underscore only, with no digit in first place.
        return c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (!first && c >= u'0' && c <= u'9');
    }

    QString ident()
    {
        skipBlanks();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && identChar(m_text[m_pos], m_pos == start))
            ++m_pos;
        // Nothing consumed means no identifier starts here. This also stops readObject when the
        // text ends before "end".
        if (m_pos == start)
            fail(QStringLiteral("identifier expected"));
        return m_text.mid(start, m_pos - start);
    }

    QString qualifiedIdent()
    {
        QString name = ident();
        // The dot must follow the name directly, whereas blanks after it are skipped by ident().
        while (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            ++m_pos;
            name += u'.' + ident();
        }
        return name;
    }

    // One quoted part or #code at the position, appended to the text; false
    // when none starts there.
    bool readStringPart(QString &text)
    {
        if (m_pos >= m_text.size())
            return false;
        if (m_text[m_pos] == u'\'') {
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    fail(QStringLiteral("unterminated string"));
                const QChar c = m_text[m_pos++];
                if (c == u'\'') {
                    // A doubled quote stands for one quote inside the string, so the character
                    // after a quote decides whether the string goes on.
                    if (m_pos < m_text.size() && m_text[m_pos] == u'\'') {
                        text += c;
                        ++m_pos;
                        continue;
                    }
                    return true;
                }
                text += c;
            }
        }
        if (m_text[m_pos] == u'#') {
            // Moves past the "#" and remembers where the digits begin. A "#" without digits fails
            // the conversion below, and codes above 65535 are refused because one QChar holds a
            // single UTF-16 unit.
            const qsizetype start = ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                ++m_pos;
            bool ok = false;
            const uint code = m_text.mid(start, m_pos - start).toUInt(&ok);
            if (!ok || code > 0xFFFF)
                fail(QStringLiteral("character code expected"));
            text += QChar(char16_t(code));
            return true;
        }
        return false;
    }

    // Quoted parts and #codes join when they touch; a "+" continues the
    // string on the next line.
    QString readString()
    {
        QString text;
        skipBlanks();
        for (;;) {
            if (!readStringPart(text))
                fail(QStringLiteral("string expected"));
            // Gathers every part that touches the one before. readStringPart skips no blanks, so a
            // blank or line break ends the run.
            while (readStringPart(text)) {
            }
            // peek() skips blanks first, so the "+" may stand on the same line or a later one.
            // After it another part is required.
            if (peek() != u'+')
                return text;
            ++m_pos;
            skipBlanks();
        }
    }

    // The first character selects the kind: a quote or # for String, [ for Set, { for Binary, (
    // for List, a digit, sign or point for a number, and anything else a word.
    FormValue readValue()
    {
        FormValue f;
        const QChar c = peek();
        if (c == u'\'' || c == u'#') {
            f.kind = FormValue::String;
            f.text = readString();
        } else if (c == u'[') {
            ++m_pos;
            f.kind = FormValue::Set;
            // Lets "[]" through as an empty set; after a comma a further name is required.
            if (peek() != u']') {
                for (;;) {
                    f.names << ident();
                    if (peek() != u',')
                        break;
                    ++m_pos;
                }
            }
            expect(u']');
        } else if (c == u'{') {
            ++m_pos;
            f.kind = FormValue::Binary;
            QByteArray hex;
            while (peek() != u'}') {
                // At the end of the text peek() returns a null character, which is not "}", so the
                // position is tested here to report unclosed data.
                if (m_pos >= m_text.size() || !isxdigit(m_text[m_pos].toLatin1()))
                    fail(QStringLiteral("hexadecimal digit expected"));
                hex += m_text[m_pos++].toLatin1();
            }
            ++m_pos;
            if (hex.size() % 2 != 0)
                fail(QStringLiteral("odd count of hexadecimal digits"));
            f.bytes = QByteArray::fromHex(hex);
        } else if (c == u'(') {
            ++m_pos;
            f.kind = FormValue::List;
            // Items are not separated by commas; each readString call takes one item. A missing
            // ")" ends in the error below, since the end of the text is neither a quote nor a #.
            while (peek() != u')') {
                if (peek() != u'\'' && peek() != u'#')
                    fail(QStringLiteral("string expected"));
                f.names << readString();
            }
            ++m_pos;
        } else if (c == u'-' || c == u'+' || c.isDigit() || c == u'.') {
            const qsizetype start = m_pos;
            ++m_pos;
            // A sign inside the number is taken only straight after e or E: "1.5e-3" is read
            // whole, while "5-3" stops before the minus. Letters are taken in so that a malformed
            // number fails as one piece.
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'.'
                                             || ((m_text[m_pos] == u'-' || m_text[m_pos] == u'+')
                                                 && (m_text[m_pos - 1] == u'e' || m_text[m_pos - 1] == u'E'))))
                ++m_pos;
            const QString number = m_text.mid(start, m_pos - start);
            bool ok = false;
            // Integer first, floating point second: "12" is Int and "12.0" Float. Digits too large
            // for 64 bits, such as 9223372036854775808, also end up as Float.
            f.integer = number.toLongLong(&ok);
            if (!ok) {
                f.kind = FormValue::Float;
                f.number = number.toDouble(&ok);
            }
            if (!ok)
                fail(QStringLiteral("number expected"));
        } else {
            const QString word = ident();
            // A bare word is a boolean, a non-finite number or, failing those, an enum key. Keys
            // are not checked here; writeValue looks them up in the property's enum.
            if (word.compare(u"True", Qt::CaseInsensitive) == 0 || word.compare(u"False", Qt::CaseInsensitive) == 0) {
                f.kind = FormValue::Bool;
                f.boolean = word.compare(u"True", Qt::CaseInsensitive) == 0;
            } else if (word.compare(u"nan", Qt::CaseInsensitive) == 0 || word.compare(u"inf", Qt::CaseInsensitive) == 0) {
                f.kind = FormValue::Float;
                f.number = word.toDouble();
            } else {
                f.kind = FormValue::Ident;
                f.text = word;
            }
        }
        return f;
    }

    QString m_text;
    // Only moves forward, and never beyond the size of the text.
    qsizetype m_pos = 0;
};

// ---- binary form ------------------------------------------------------------
//
// The binary form of a component: "TPF0", the class name and component name
// as short strings, each property as its name and a tagged value, a zero
// byte, then the children (none here) and another zero byte.

enum ValueTag : quint8 {
    // These numbers are stored in the data, so they must not change. The writer picks from them by
    // kind and size of the value; the reader also takes vaUTF8String, which is not written here,
    // and refuses vaNil, vaCollection, vaSingle and vaCurrency. vaNull is no value but a
    // terminator.
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
    vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
    vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
    vaUTF8String = 20,
};

// The length is a single byte, which sets the limit of 255. An empty string is just one zero byte,
// and the readers of sets and property lists rely on that as their end mark.
void writeShortString(QIODevice &s, const QByteArray &bytes)
{
    if (bytes.size() > 255)
        throw EqzError(QStringLiteral("Stream write error"));
    ByteToStream(s, quint8(bytes.size()));
    writeExact(s, bytes);
}

QByteArray readShortString(QIODevice &s)
{
    return readExact(s, ByteFromStream(s));
}

void writeBinaryString(QIODevice &s, const QString &text)
{
    // Text that the code page can hold is stored in it, with a one-byte length up to 255 bytes and
    // a four-byte length beyond. The size is tested on the encoded bytes, since a character may
    // take more than one.
    if (AnsiCodePage::canEncode(text)) {
        const QByteArray bytes = AnsiCodePage::fromUnicode(text);
        if (bytes.size() <= 255) {
            ByteToStream(s, vaString);
            writeShortString(s, bytes);
        } else {
            ByteToStream(s, vaLString);
            writeLE<qint32>(s, qint32(bytes.size()));
            writeExact(s, bytes);
        }
    } else {
        ByteToStream(s, vaWString);
        // The length counts UTF-16 units, not bytes; the reader doubles it.
        writeLE<qint32>(s, qint32(text.size()));
        for (QChar c : text)
            writeLE<quint16>(s, c.unicode());
    }
}

void writeBinaryValue(QIODevice &s, const FormValue &f)
{
    switch (f.kind) {
    case FormValue::Int:
        // The smallest width that holds the value is chosen: 127 takes tag 2 and one byte, 7F,
        // while 128 takes tag 3 and two bytes, 80 00. The reader gets the same integer back
        // whichever width was used.
        if (f.integer >= -128 && f.integer <= 127) {
            ByteToStream(s, vaInt8);
            ByteToStream(s, quint8(qint8(f.integer)));
        } else if (f.integer >= -32768 && f.integer <= 32767) {
            ByteToStream(s, vaInt16);
            writeLE<qint16>(s, qint16(f.integer));
        } else if (f.integer >= std::numeric_limits<qint32>::min() && f.integer <= std::numeric_limits<qint32>::max()) {
            ByteToStream(s, vaInt32);
            writeLE<qint32>(s, qint32(f.integer));
        } else {
            ByteToStream(s, vaInt64);
            writeLE<qint64>(s, f.integer);
        }
        break;
    case FormValue::Float:
        ByteToStream(s, vaExtended);
        FloatToStream(s, f.number);
        break;
    case FormValue::Date:
        ByteToStream(s, vaDate);
        DateTimeToStram(s, f.number);
        break;
    case FormValue::String:
        writeBinaryString(s, f.text);
        break;
    case FormValue::Ident:
        ByteToStream(s, vaIdent);
        writeShortString(s, f.text.toLatin1());
        break;
    case FormValue::Bool:
        ByteToStream(s, f.boolean ? vaTrue : vaFalse);
        break;
    case FormValue::Set:
        ByteToStream(s, vaSet);
        for (const QString &name : f.names)
            writeShortString(s, name.toLatin1());
        // An empty name ends the set, as readBinaryValue expects.
        ByteToStream(s, 0);
        break;
    case FormValue::Binary:
        ByteToStream(s, vaBinary);
        writeLE<qint32>(s, qint32(f.bytes.size()));
        writeExact(s, f.bytes);
        break;
    case FormValue::List:
        ByteToStream(s, vaList);
        // Each item carries its own tag, so short, long and wide strings can be mixed. The zero
        // tag that follows ends the list.
        for (const QString &item : f.names)
            writeBinaryString(s, item);
        ByteToStream(s, vaNull);
        break;
    }
}

qint32 readLength(QIODevice &s)
{
    const qint32 n = readLE<qint32>(s);
    // Lengths are stored signed; a negative one is refused before it is used as a byte count.
    if (n < 0)
        throw EqzError(QStringLiteral("Stream read error"));
    return n;
}

// Reads the value that belongs to a tag the caller has already taken from the stream. Handing the
// tag in lets the list loop test it for the end mark before reading an item. Tags without a case
// raise EqzError, because their length is not known and the data behind them could not be found.
FormValue readBinaryValue(QIODevice &s, quint8 tag)
{
    FormValue f;
    switch (tag) {
    // The cast to qint8 restores the sign: the byte FF is -1, not 255.
    case vaInt8: f.integer = qint8(ByteFromStream(s)); break;
    case vaInt16: f.integer = readLE<qint16>(s); break;
    case vaInt32: f.integer = readLE<qint32>(s); break;
    case vaInt64: f.integer = readLE<qint64>(s); break;
    case vaExtended: f.kind = FormValue::Float; f.number = FloatFromStream(s); break;
    case vaDate: f.kind = FormValue::Date; f.number = DateTimeFromStream(s); break;
    case vaString: f.kind = FormValue::String; f.text = AnsiCodePage::toUnicode(readShortString(s)); break;
    case vaLString: f.kind = FormValue::String; f.text = AnsiCodePage::toUnicode(readExact(s, readLength(s))); break;
    case vaUTF8String: f.kind = FormValue::String; f.text = QString::fromUtf8(readExact(s, readLength(s))); break;
    case vaWString: {
        f.kind = FormValue::String;
        // Widened to 64 bits before doubling, because 2^30 units would already overflow a 32-bit
        // count.
        const QByteArray units = readExact(s, qint64(readLength(s)) * 2);
        for (qsizetype i = 0; i < units.size(); i += 2)
            f.text += QChar(qFromLittleEndian<quint16>(units.constData() + i));
        break;
    }
    case vaIdent: f.kind = FormValue::Ident; f.text = QString::fromLatin1(readShortString(s)); break;
    case vaFalse: case vaTrue: f.kind = FormValue::Bool; f.boolean = tag == vaTrue; break;
    case vaSet:
        f.kind = FormValue::Set;
        for (QByteArray name = readShortString(s); !name.isEmpty(); name = readShortString(s))
            f.names << QString::fromLatin1(name);
        break;
    case vaBinary: f.kind = FormValue::Binary; f.bytes = readExact(s, readLength(s)); break;
    case vaList:
        f.kind = FormValue::List;
        for (quint8 t = ByteFromStream(s); t != vaNull; t = ByteFromStream(s)) {
            // Reads the item by its own tag; anything other than a string is refused.
            const FormValue item = readBinaryValue(s, t);
            if (item.kind != FormValue::String)
                throw EqzError(QStringLiteral("Invalid property value"));
            f.names << item.text;
        }
        break;
    default:
        throw EqzError(QStringLiteral("Invalid property value"));
    }
    return f;
}

constexpr quint16 kRcData = 10;          // resource type RT_RCDATA
constexpr quint16 kResourceFlags = 0x1030; // moveable, pure, discardable

} // namespace

// ---- typed values -----------------------------------------------------------

bool BoolFromStream(QIODevice &stream) { return ByteFromStream(stream) != 0; }
// Writes exactly 1 or 0, while reading takes any non-zero byte as true.
void BoolToStream(QIODevice &stream, bool value) { ByteToStream(stream, value ? 1 : 0); }
quint8 ByteFromStream(QIODevice &stream) { return quint8(readExact(stream, 1)[0]); }
void ByteToStream(QIODevice &stream, quint8 value) { writeExact(stream, QByteArray(1, char(value))); }

QColor ColorFromStream(QIODevice &stream)
{
    const quint32 value = readLE<quint32>(stream);
    // Colours are stored with red in the lowest byte, then green and blue. A non-zero top byte
    // means the number is no plain RGB value, and an invalid QColor is returned for it.
    if (value >> 24)
        return QColor();
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void ColorToStream(QIODevice &stream, const QColor &value)
{
    if (!value.isValid()) {
        // Its top byte is not zero, so ColorFromStream turns it back into an invalid colour.
        writeLE<quint32>(stream, 0x1FFFFFFF);
        return;
    }
    // Converts colours held in another model, such as HSV, to RGB first. Alpha is not stored. Red
    // 255 with green 128 and blue 0 gives the bytes FF 80 00 00.
    const QColor rgb = value.toRgb();
    writeLE<quint32>(stream, quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16);
}

TDateTime DateTimeFromStream(QIODevice &stream) { return std::bit_cast<double>(readLE<quint64>(stream)); }
// Stored as the 8 bytes of the double itself, unlike FloatToStream, which writes 10 bytes. The two
// formats cannot be read with each other's functions.
void DateTimeToStram(QIODevice &stream, TDateTime value) { writeLE<quint64>(stream, std::bit_cast<quint64>(value)); }
double FloatFromStream(QIODevice &stream) { return doubleFromExtended(readExact(stream, 10)); }
void FloatToStream(QIODevice &stream, double value) { writeExact(stream, extendedFromDouble(value)); }
qint32 IntFromStream(QIODevice &stream) { return readLE<qint32>(stream); }
void IntToStream(QIODevice &stream, qint32 value) { writeLE<qint32>(stream, value); }
qint32 LongIntFromStream(QIODevice &stream) { return readLE<qint32>(stream); }
void LongIntToStream(QIODevice &stream, qint32 value) { writeLE<qint32>(stream, value); }

QPoint PointFromStream(QIODevice &stream)
{
    // x is read in a statement of its own because C++ does not fix the order in which call
    // arguments are evaluated; two reads inside one call could swap the coordinates.
    const qint32 x = readLE<qint32>(stream);
    return QPoint(x, readLE<qint32>(stream));
}

void PointToStream(QIODevice &stream, const QPoint &value)
{
    writeLE<qint32>(stream, value.x());
    writeLE<qint32>(stream, value.y());
}

QRect RectFromStream(QIODevice &stream)
{
    const QPoint topLeft = PointFromStream(stream);
    const QPoint bottomRight = PointFromStream(stream);
    // The second stored point lies just outside the rectangle, so the size is a plain difference
    // without adding 1.
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

void RectToStream(QIODevice &stream, const QRect &value)
{
    PointToStream(stream, value.topLeft());
    // QRect::bottomRight() is the last point inside, one less in each direction, so the outer
    // corner is computed here. Position 10, 20 with size 30 × 40 is stored as 10, 20, 40, 60.
    PointToStream(stream, QPoint(value.x() + value.width(), value.y() + value.height()));
}

QSize SizeFromStream(QIODevice &stream)
{
    const QPoint p = PointFromStream(stream);
    return QSize(p.x(), p.y());
}

void SizeToStream(QIODevice &stream, const QSize &value)
{
    PointToStream(stream, QPoint(value.width(), value.height()));
}

QString StringFromStream(QIODevice &stream, int count)
{
    // The count is in bytes of the code page, not characters. Zero or less gives an empty string
    // and leaves the stream alone.
    return count <= 0 ? QString() : AnsiCodePage::toUnicode(readExact(stream, count));
}

void StringToStream(QIODevice &stream, const QString &value)
{
    // No length and no terminator are written, so a reader has to know the number of bytes from
    // elsewhere.
    writeExact(stream, AnsiCodePage::fromUnicode(value));
}

// ---- copies -----------------------------------------------------------------

void StreamFromStream(QIODevice &source, QIODevice &destination, qint64 count)
{
    // Copies in pieces of 64 KiB to limit memory use: 100000 bytes go as 65536 and then 34464.
    // Copying starts at the current position of both streams, and if the source ends early, the
    // pieces already copied stay in the destination.
    constexpr qint64 kChunk = 1 << 16;
    for (qint64 left = count; left > 0;) {
        const qint64 n = qMin(left, kChunk);
        writeExact(destination, readExact(source, n));
        left -= n;
    }
}

void StreamToStream(QIODevice &source, QIODevice &destination, qint64 count)
{
    if (count <= 0)
        return;
    // The bytes travel from destination, rewound to its start, into source at its current
    // position. The count is tested first, so with nothing to copy neither stream moves.
    if (!destination.seek(0))
        throw EqzError(QStringLiteral("Stream read error"));
    StreamFromStream(destination, source, count);
}

// ---- objects and components -------------------------------------------------

bool ObjectToStream(QIODevice &stream, const QObject &object)
{
    // The whole text is put together before anything is written, so a property that cannot be
    // streamed leaves the stream untouched. Failures come out as EqzError; the return value is
    // true whenever the function returns.
    QString text = QStringLiteral("object ") + QString::fromLatin1(object.metaObject()->className()) + QStringLiteral("\r\n");
    for (const QMetaProperty &p : streamedProperties(object))
        text += QStringLiteral("  ") + QString::fromLatin1(p.name()) + QStringLiteral(" = ")
                + formText(readValue(object, p)) + QStringLiteral("\r\n");
    text += QStringLiteral("end\r\n");
    // Strings are already escaped to ASCII by quoted(), so Latin-1 loses nothing of them.
    writeExact(stream, text.toLatin1());
    return true;
}

bool ObjectFromStream(QIODevice &stream, QObject &object)
{
    const qint64 start = stream.pos();
    // The data is only peeked at, so a parse error leaves the stream where it was and whatever
    // follows the object is not consumed.
    const QByteArray bytes = stream.peek(stream.bytesAvailable());
    FormTextParser parser(QString::fromLatin1(bytes));
    parser.readObject(object);
    // Latin-1 maps each byte to one character, so the parser's position is also the number of
    // bytes used. The stream ends up behind "end" and its line breaks, ready for the next object.
    if (!stream.isSequential())
        stream.seek(start + parser.position());
    else
        stream.skip(parser.position());
    return true;
}

bool ComponentToStream(QIODevice &stream, const QObject &component)
{
    try {
        // The whole entry is built first, so a failure writes nothing.
        QByteArray form;
        QBuffer body(&form);
        body.open(QIODevice::WriteOnly);
        writeExact(body, "TPF0");
        writeShortString(body, component.metaObject()->className());
        writeShortString(body, component.objectName().toLatin1());
        // The order of name, tag and value here is what ComponentFromStream reads back. The zero
        // byte after the loop reads as an empty property name and ends the list.
        for (const QMetaProperty &p : streamedProperties(component)) {
            writeShortString(body, p.name());
            writeBinaryValue(body, readValue(component, p));
        }
        ByteToStream(body, vaNull); // end of properties
        ByteToStream(body, vaNull); // end of children
        body.close();

        QByteArray entry;
        QBuffer header(&entry);
        header.open(QIODevice::WriteOnly);
        // The entry opens with a resource header: FF announces a numeric type, then come the type,
        // the upper-case class name cut to 63 characters with its zero byte, the flags and the
        // size of the form. For a class named Form that makes 1 + 2 + 5 + 2 + 4 = 14 bytes.
        ByteToStream(header, 0xFF);
        writeLE<quint16>(header, kRcData);
        writeExact(header, QByteArray(component.metaObject()->className()).toUpper().left(63) + '\0');
        writeLE<quint16>(header, kResourceFlags);
        writeLE<quint32>(header, quint32(form.size()));
        header.close();
        writeExact(stream, entry + form);
        return true;
    } catch (const EqzError &) {
        return false;
    }
}

bool ComponentFromStream(QIODevice &stream, QObject &component)
{
    try {
        // The second read happens only when the first byte fits, so a foreign stream may lose one
        // byte or three. The position is not restored on failure.
        if (ByteFromStream(stream) != 0xFF || readLE<quint16>(stream) != kRcData)
            return false;
        // Reads past the resource name to its zero byte without comparing it. More than 255
        // characters are taken as a sign that this is no such entry.
        for (int n = 0; ByteFromStream(stream) != 0; ++n) {
            if (n >= 255)
                return false;
        }
        readLE<quint16>(stream); // memory flags
        const quint32 size = readLE<quint32>(stream);
        // Taking the announced number of bytes in one go leaves the stream right behind the entry,
        // however much of it the code below goes on to use.
        QByteArray form = readExact(stream, size);
        QBuffer body(&form);
        body.open(QIODevice::ReadOnly);
        if (readExact(body, 4) != "TPF0")
            return false;
        readShortString(body); // class name
        const QString name = QString::fromLatin1(readShortString(body));
        // Read every value before setting any, so a bad entry changes nothing.
        QList<std::pair<QMetaProperty, FormValue>> values;
        // Stops at the empty name that ends the property list. The value has to be read before the
        // next name can be found, as a property has no overall length.
        for (QByteArray prop = readShortString(body); !prop.isEmpty(); prop = readShortString(body)) {
            const FormValue value = readBinaryValue(body, ByteFromStream(body));
            const QMetaProperty p = findProperty(component, QString::fromLatin1(prop));
            if (!p.isValid())
                return false;
            values.append({p, value});
        }
        if (ByteFromStream(body) != vaNull)
            return false; // children are not part of our forms
        for (const auto &[p, value] : values)
            writeValue(component, p, value);
        // The object name is set last, after every property has been accepted.
        component.setObjectName(name);
        return true;
    } catch (const EqzError &) {
        return false;
    }
}

// ---- resources --------------------------------------------------------------

namespace {
QByteArray resource(const QString &name, const QString &type)
{
    // Type and name form the path, so the name LOGO with type BITMAP is looked up as
    // ":/qzBaseLibrary/BITMAP/LOGO". Both go in through one arg() call, so a "%1" inside either is
    // not replaced again.
    QFile file(QStringLiteral(":/qzBaseLibrary/%1/%2").arg(type, name));
    if (!file.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("Resource %1 not found").arg(name));
    return file.readAll();
}
} // namespace

void BitmapFromResource(const QString &name, QImage &bitmap)
{
    QByteArray data = resource(name, QStringLiteral("BITMAP"));
    // Windows keeps bitmap resources without the 14-byte file header; put one
    // in front, with the offset of the pixels that readers need.
    if (!data.startsWith("BM") && data.size() >= 40) {
        const quint32 headerSize = qFromLittleEndian<quint32>(data.constData());
        const quint16 bitCount = qFromLittleEndian<quint16>(data.constData() + 14);
        const quint32 compression = qFromLittleEndian<quint32>(data.constData() + 16);
        quint32 colours = qFromLittleEndian<quint32>(data.constData() + 32);
        // A colour count of 0 stands for a full palette at up to 8 bits per pixel: 4 bits give 1
        // << 4 = 16 entries. At higher depths it means there is no palette.
        if (colours == 0 && bitCount <= 8)
            colours = 1u << bitCount;
        // Compression 3 is BI_BITFIELDS: with the 40-byte header, three 4-byte colour masks follow
        // it and push the pixels back. Larger headers contain the masks themselves.
        const quint32 masks = (headerSize == 40 && compression == 3) ? 12 : 0;
        QByteArray fileHeader(14, '\0');
        fileHeader[0] = 'B';
        fileHeader[1] = 'M';
        // Total file size, computed while data does not yet include the 14 bytes added in front.
        qToLittleEndian<quint32>(quint32(14 + data.size()), fileHeader.data() + 2);
        // Pixels begin after the file header, the info header, the masks and the palette of 4
        // bytes per entry. With 8 bits per pixel and a full palette this is 14 + 40 + 0 + 1024 =
        // 1078.
        qToLittleEndian<quint32>(14 + headerSize + masks + colours * 4, fileHeader.data() + 10);
        data.prepend(fileHeader);
    }
    // Decoded into a local image first, so the caller's bitmap keeps its content when decoding
    // fails.
    QImage image;
    if (!image.loadFromData(data))
        throw EqzError(QStringLiteral("Bitmap image is not valid"));
    bitmap = image;
}

QString StringFromResource(const QString &name, const QString &type)
{
    const QByteArray data = resource(name, type);
    // The text ends at the first zero byte; without one the whole resource is used. The cut is
    // made on the raw bytes, before decoding from the code page.
    const qsizetype nul = data.indexOf('\0');
    return AnsiCodePage::toUnicode(nul >= 0 ? data.left(nul) : data);
}
