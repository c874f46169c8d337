/*
 * Saves QObject trees as XML and reads them back, finding the values through Qt's meta-object
 * system. An object becomes an element tagged with its class name; its named children go under
 * Components, and its published properties follow as elements, with empty or default values left
 * out. Loading runs in the same order, components before properties, and gives properties without
 * an element a reset value. References that cannot be resolved yet wait in a thread-local list
 * until the outermost load ends. Classes that loading has to create must be registered with
 * RegisterClass first. The stream, string, file and form functions wrap the node functions.
 */
#include "NativeXmlObjectStorage.h"

#include "qzDateTime.h"
#include "qzExceptions.h"
#include "qzSet.h"
#include "qzXml.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QIODevice>
#include <QtCore/QLocale>
#include <QtCore/QMetaProperty>
#include <QtCore/QPointer>
#include <QtCore/QReadWriteLock>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <limits>
#include <optional>
#include <vector>

namespace {

// These names are part of the stored format. With another kComponents, for example, older XML
// would read as having no components at all, without an error.
const QString kComponents = QStringLiteral("Components");
const QString kName = QStringLiteral("Name");
const QString kVarType = QStringLiteral("VarType");

// Being [[noreturn]], the throwing helpers can end a value-returning function without a dummy
// return after them.
[[noreturn]] void invalidValue()
{
    throw EqzError(QStringLiteral("Invalid property value"));
}

[[noreturn]] void unregisteredClass()
{
    throw EqzError(QStringLiteral("Unregistered classtype encountered"));
}

// ---- property kinds -------------------------------------------------------------

enum class Kind {
    None, Integer, Unsigned, Color, Char, Enum, Bool, Set, Flags, Float, Date, Int64, UInt64, Text, Object, Variant
};

// Decides which text format a property gets, and so which branch saving, loading and resetting
// take. The type tests before the switch catch types that have no fixed metatype id.
Kind kindOf(const QMetaProperty &p)
{
    // Flags have to be tested before enumerations, because isEnumType() is true for a flags
    // property as well.
    if (p.isFlagType())
        return Kind::Flags;
    if (p.isEnumType())
        return Kind::Enum;
    if (TqzSetInfo::elementEnum(p.metaType()).isValid())
        return Kind::Set;
    if (p.metaType().flags() & QMetaType::PointerToQObject)
        return Kind::Object;
    switch (p.metaType().id()) {
    case QMetaType::Bool: return Kind::Bool;
    // Signed and unsigned char count as small numbers here; only plain char and QChar are handled
    // as characters.
    case QMetaType::Int: case QMetaType::Short: case QMetaType::SChar: return Kind::Integer;
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::UChar: return Kind::Unsigned;
    case QMetaType::Char: case QMetaType::QChar: return Kind::Char;
    case QMetaType::Long: case QMetaType::LongLong: return Kind::Int64;
    case QMetaType::ULong: case QMetaType::ULongLong: return Kind::UInt64;
    case QMetaType::Double: case QMetaType::Float: return Kind::Float;
    case QMetaType::QDateTime: case QMetaType::QDate: return Kind::Date;
    case QMetaType::QString: return Kind::Text;
    case QMetaType::QColor: return Kind::Color;
    case QMetaType::QVariant: return Kind::Variant;
    // Properties of any other type give None, which publishedProperties filters out, so they are
    // neither saved nor reset.
    default: return Kind::None;
    }
}

// The published properties: readable, writable and stored ones below QObject.
QList<QMetaProperty> publishedProperties(const QObject *object)
{
    QList<QMetaProperty> result;
    const QMetaObject *meta = object->metaObject();
    // Starting after QObject's own properties leaves out objectName, which is stored as the Name
    // attribute instead.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (p.isReadable() && p.isWritable() && p.isStored() && kindOf(p) != Kind::None)
            result << p;
    }
    return result;
}

// A class declares a default as class info, with the key "Default." plus the property name. Qt
// searches from the most derived class upwards, so a subclass can override an inherited default.
std::optional<QString> declaredDefault(const QObject *object, const QMetaProperty &p)
{
    const QByteArray key = QByteArrayLiteral("Default.") + p.name();
    const QMetaObject *meta = object->metaObject();
    const int i = meta->indexOfClassInfo(key.constData());
    if (i < 0)
        return std::nullopt;
    return QString::fromUtf8(meta->classInfo(i).value());
}

// ---- numbers ------------------------------------------------------------------------

[[noreturn]] void invalidInteger(const QString &text)
{
    throw EqzError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// A whole number as the platform's strict conversion reads it: blanks around,
// a sign, decimal digits or "$"/"0x" and hexadecimal digits.
qint64 parseInteger(const QString &text, qint64 min, qint64 max)
{
    // Works on a copy so that the error message shows the text as given. Example: "-$FF" loses its
    // sign, then the "$" selects base 16, "FF" gives 255 and the result is -255.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // The sign is already taken off, so the next character must be a letter or digit. This rejects
    // forms such as "-+5" or "- 5", which toULongLong could otherwise accept with its own sign and
    // blank handling.
    bool ok = !t.isEmpty() && t.at(0).isLetterOrNumber();
    const quint64 magnitude = ok ? t.toULongLong(&ok, base) : 0;
    if (!ok)
        invalidInteger(text);
    if (negative) {
        // A negative number may have a magnitude of one more than the qint64 maximum, which is
        // exactly the minimum. When min is 0 only "-0" passes.
        if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1 || (min == 0 && magnitude != 0))
            invalidInteger(text);
        // The negation is done in unsigned arithmetic, where it wraps by definition; negating 2^63
        // as a signed number would overflow.
        const qint64 value = magnitude == 0 ? 0 : qint64(0 - magnitude);
        if (value < min)
            invalidInteger(text);
        return value;
    }
    // The cast relies on max not being negative.
    if (magnitude > quint64(max))
        invalidInteger(text);
    return qint64(magnitude);
}

// Covers the range above the qint64 maximum, which parseInteger cannot return. It takes decimal
// digits only, without the "$" and "0x" forms.
quint64 parseUnsigned64(const QString &text)
{
    bool ok = false;
    const QString t = text.trimmed();
    // For a leading minus toULongLong is not called, so ok stays false and the text is rejected
    // below.
    const quint64 value = t.startsWith(u'-') ? 0 : t.toULongLong(&ok, 10);
    if (!ok)
        invalidInteger(text);
    return value;
}

// Writes the fewest digits that read back as the same double, independent of the locale. A float
// is widened first, so 0.1f appears as 0.10000000149011612.
QString floatText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double parseFloat(const QString &text)
{
    QString t = text.trimmed();
    // Accepts a decimal comma: "1,5" reads as 1.5. Thousands separators are not understood:
    // "1,234" becomes 1.234, and "1,234.5" becomes "1.234.5" and throws.
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        throw EqzError(QStringLiteral("Cannot convert value to float"));
    return value;
}

// ---- colours ------------------------------------------------------------------------

// The colour identifiers of the platform, by their 0x00BBGGRR numbers.
struct ColorIdent {
    const char *name;
    quint32 value;
};
// colorText and parseColor both search this table, so an entry changes writing and reading
// together. Colours that are not listed are stored as decimal numbers.
constexpr ColorIdent kColors[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
};
// Stands for an invalid QColor. It must equal the clNone entry of the table, or colorText would
// write a number instead of the name.
constexpr quint32 kColorNone = 0x1FFFFFFF;

// Red goes into the lowest byte, the reverse of Qt's own RGB order: QColor(255, 0, 0) gives
// 0x0000FF, which is clRed. The alpha value is not kept.
quint32 colorNumber(const QColor &c)
{
    if (!c.isValid())
        return kColorNone;
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

QColor colorOfNumber(qint64 n)
{
    if (n < 0 || n > 0xFFFFFF)
        return QColor(); // clNone and the system colours, which Qt has no value for
    // Takes the bytes apart lowest first: 0xF0CAA6 (clSkyBlue) gives red 0xA6, green 0xCA and blue
    // 0xF0.
    return QColor(int(n & 0xFF), int(n >> 8 & 0xFF), int(n >> 16 & 0xFF));
}

QString colorText(const QColor &c)
{
    const quint32 n = colorNumber(c);
    for (const ColorIdent &ident : kColors) {
        if (ident.value == n)
            return QString::fromLatin1(ident.name);
    }
    // Example: QColor(1, 2, 3) is 1 + 2 * 256 + 3 * 65536, written as "197121".
    return QString::number(n);
}

// Tries the names first, ignoring case, then a number. A name missing from the table ends in
// parseInteger, which throws.
QColor parseColor(const QString &text)
{
    for (const ColorIdent &ident : kColors) {
        if (text.trimmed().compare(QLatin1String(ident.name), Qt::CaseInsensitive) == 0)
            return colorOfNumber(ident.value);
    }
    // The range takes in both signed and unsigned 32-bit forms, so a system colour number parses
    // without an error and colorOfNumber turns it into an invalid colour.
    return colorOfNumber(parseInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max()));
}

// ---- enumerations and sets -------------------------------------------------------------

int enumValue(const QMetaEnum &e, const QString &name)
{
    // Only key names match, case ignored, and the first match wins. Anything else throws, a number
    // included.
    const QString n = name.trimmed();
    for (int i = 0; i < e.keyCount(); ++i) {
        if (n.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return e.value(i);
    }
    invalidValue();
}

// Splits a bracketed list into trimmed names: "[a, b,]" gives "a" and "b", and "[]" gives an empty
// list. Text without both brackets throws.
QStringList bracketNames(const QString &text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']'))
        invalidValue();
    QStringList names;
    for (const QString &n : t.mid(1, t.size() - 2).split(u',', Qt::SkipEmptyParts)) {
        if (!n.trimmed().isEmpty())
            names << n.trimmed();
    }
    return names;
}

// Lists the keys of the single bits that are set. With keys A = 1, B = 2 and AB = 3, the value 3
// gives "[A,B]"; a set bit without a key of its own does not appear.
QString flagsText(const QMetaEnum &e, int value)
{
    QStringList names;
    for (int i = 0; i < e.keyCount(); ++i) {
        const int bit = e.value(i);
        // bit & (bit - 1) is 0 only when one bit is set, so combined keys are passed over. The
        // test for 0 leaves out a "none" key.
        if (bit != 0 && (bit & (bit - 1)) == 0 && (value & bit) == bit)
            names << QString::fromLatin1(e.key(i));
    }
    return u'[' + names.join(u',') + u']';
}

// The system's date-time number of a QDate or QDateTime; 0 for an invalid one.
TDateTime dateNumber(const QVariant &v)
{
    return DateTimeFromQDateTime(v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime());
}

// Only the two words are accepted, in any case; "1" and "0" throw.
bool parseBool(const QString &text)
{
    if (text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    invalidValue();
}

// ---- values -------------------------------------------------------------------------------

// The element text of a property value.
QString valueText(Kind kind, const QMetaProperty &p, const QVariant &v)
{
    switch (kind) {
    case Kind::Integer: case Kind::Int64: return QString::number(v.toLongLong());
    case Kind::Unsigned: case Kind::UInt64: return QString::number(v.toULongLong());
    case Kind::Color: return colorText(v.value<QColor>());
    case Kind::Char: {
        // The character 0, which XML cannot carry, is written as an empty element.
        const QChar c = v.metaType().id() == QMetaType::QChar ? v.value<QChar>() : QChar::fromLatin1(v.value<char>());
        return c.isNull() ? QString() : QString(c);
    }
    case Kind::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Enum: {
        const int value = v.toInt();
        // valueToKey gives null for a value without a key; the plain number is written then.
        const char *key = p.enumerator().valueToKey(value);
        return key ? QString::fromLatin1(key) : QString::number(value);
    }
    case Kind::Flags: return flagsText(p.enumerator(), v.toInt());
    case Kind::Set: return TqzSetInfo::toText(v);
    case Kind::Float: return floatText(v.toDouble());
    case Kind::Date: return floatText(dateNumber(v));
    case Kind::Text: return v.toString();
    default: return QString();
    }
}

// A variant of an enumeration or flags type holding the value.
QVariant enumVariant(QMetaType type, int value)
{
    // The value is stored through an int pointer below, so an enumeration of another size would be
    // written past its end or only in part.
    if (type.sizeOf() != sizeof(int))
        invalidValue();
    // A null source makes the variant hold a default-constructed value of the type, whose storage
    // is then filled in place.
    QVariant v(type, nullptr);
    *static_cast<int *>(v.data()) = value;
    return v;
}

// A property value of the property's own type from an element text.
QVariant parseValue(Kind kind, const QMetaProperty &p, const QString &text)
{
    const QMetaType type = p.metaType();
    // Converts the wide parsed number to the exact type of the property. The callers have checked
    // the range first where narrowing could lose digits, except for a float's rounding.
    auto ofType = [&](QVariant v) {
        if (!v.convert(type))
            invalidValue();
        return v;
    };
    switch (kind) {
    case Kind::Integer: {
        // The limits follow from the size of the type: two bytes give bits = 15 and the range
        // -32768 to 32767.
        const qint64 bits = 8 * type.sizeOf() - 1;
        return ofType(QVariant(parseInteger(text, -(qint64(1) << bits), (qint64(1) << bits) - 1)));
    }
    case Kind::Unsigned:
        // The kind Unsigned holds types of at most four bytes, so the shift is at most 32 and the
        // largest limit is 4294967295, well inside qint64.
        return ofType(QVariant(parseInteger(text, 0, (qint64(1) << (8 * type.sizeOf())) - 1)));
    case Kind::Int64:
        return ofType(QVariant(parseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max())));
    case Kind::UInt64:
        return ofType(QVariant(parseUnsigned64(text)));
    case Kind::Color:
        return QVariant::fromValue(parseColor(text));
    case Kind::Char: {
        // The text is deliberately not trimmed here, since a blank is a valid character. An empty
        // text means character 0, matching what valueText writes.
        if (text.size() > 1)
            invalidValue();
        const QChar c = text.isEmpty() ? QChar() : text.at(0);
        if (type.id() == QMetaType::QChar)
            return QVariant::fromValue(c);
        // A plain char is stored as Latin-1, which ends at 0xFF.
        if (c.unicode() > 0xFF)
            invalidValue();
        return QVariant::fromValue(char(c.toLatin1()));
    }
    case Kind::Bool:
        return QVariant(parseBool(text));
    case Kind::Enum:
        return enumVariant(type, enumValue(p.enumerator(), text));
    case Kind::Flags: {
        int value = 0;
        // Names may come in any order or repeat, since their bits are combined with OR; "[]" gives
        // 0.
        for (const QString &n : bracketNames(text))
            value |= enumValue(p.enumerator(), n);
        return enumVariant(type, value);
    }
    case Kind::Set: {
        const auto set = TqzSetInfo::fromText(type, text.trimmed());
        if (!set)
            invalidValue();
        return *set;
    }
    case Kind::Float:
        return ofType(QVariant(parseFloat(text)));
    case Kind::Date: {
        // Dates are stored as date-time numbers, the form dateNumber produces, so they go through
        // parseFloat. A QDate property keeps only the date part.
        const QDateTime dt = DateTimeToQDateTime(parseFloat(text));
        return type.id() == QMetaType::QDate ? QVariant(dt.date()) : QVariant(dt);
    }
    case Kind::Text:
        return QVariant(text);
    // Objects and variants do not come through here; loadProperties sends them to
    // loadObjectReference and parseVariant.
    default:
        invalidValue();
    }
}

// The value a property takes when its element is missing.
QVariant resetValue(Kind kind, const QObject *object, const QMetaProperty &p)
{
    // Has to mirror what saving leaves out: an omitted element must read back as the value that
    // caused the omission. For ordinal kinds that is the declared default, for the others zero or
    // empty.
    const std::optional<QString> declared = declaredDefault(object, p);
    switch (kind) {
    case Kind::Integer: case Kind::Unsigned: case Kind::Color: case Kind::Char: case Kind::Bool: case Kind::Flags:
    case Kind::Set:
        if (declared)
            return parseValue(kind, p, *declared);
        if (kind == Kind::Set)
            return TqzSetInfo::fromMask(p.metaType(), 0);
        // Black is colour number 0, whereas a default-constructed QColor would be invalid and
        // count as clNone.
        if (kind == Kind::Color)
            return QVariant::fromValue(QColor(Qt::black));
        return QVariant(p.metaType(), nullptr); // zero
    case Kind::Enum:
        if (declared)
            return parseValue(kind, p, *declared);
        // Without a declared default the first key is taken, whatever its number. The enumeration
        // must have at least one key.
        return parseValue(kind, p, QString::fromLatin1(p.enumerator().key(0)));
    // A declared default is ignored for these kinds, because isZeroOrEmpty alone decides whether
    // they are written.
    case Kind::Float: case Kind::Int64: case Kind::UInt64: case Kind::Text: case Kind::Date:
        return QVariant(p.metaType(), nullptr);
    default:
        return QVariant();
    }
}

// An ordinal value is written when no default is declared or it differs from it.
bool ordinalDiffersFromDefault(Kind kind, const QObject *object, const QMetaProperty &p, const QVariant &v)
{
    const std::optional<QString> declared = declaredDefault(object, p);
    if (!declared)
        return true;
    // The default is parsed and written again before comparing, so its spelling does not matter: a
    // declared "$10" becomes "16" and equals the integer 16.
    return valueText(kind, p, v) != valueText(kind, p, parseValue(kind, p, *declared));
}

// Numbers are written when not 0, texts when not empty.
bool isZeroOrEmpty(Kind kind, const QVariant &v)
{
    switch (kind) {
    case Kind::Float: return v.toDouble() == 0;
    case Kind::Date: return dateNumber(v) == 0;
    case Kind::Int64: return v.toLongLong() == 0;
    case Kind::UInt64: return v.toULongLong() == 0;
    case Kind::Text: return v.toString().isEmpty();
    default: return false;
    }
}

// Turns a refused write into an exception, so a load stops instead of silently skipping a value.
void writeProperty(QObject *object, const QMetaProperty &p, const QVariant &value)
{
    if (!p.write(object, value))
        invalidValue();
}

// ---- variants -------------------------------------------------------------------------------

// The platform's variant type numbers.
enum VarType : quint16 {
    // These numbers are written into the VarType attribute, so they must keep their values for
    // stored XML to stay readable.
    varEmpty = 0x0000, varNull = 0x0001, varSmallint = 0x0002, varInteger = 0x0003, varSingle = 0x0004,
    varDouble = 0x0005, varCurrency = 0x0006, varDate = 0x0007, varOleStr = 0x0008, varBoolean = 0x000B,
    varShortInt = 0x0010, varByte = 0x0011, varWord = 0x0012, varLongWord = 0x0013, varInt64 = 0x0014,
    varUInt64 = 0x0015, varString = 0x0100, varUString = 0x0102,
};

// Keeps milliseconds but no time zone, so the clock time is stored as it stands.
const QString kXmlDateTime = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

[[noreturn]] void illegalVariant()
{
    throw EqzError(QStringLiteral("Illegal variant type"));
}

// Gives the type number for the VarType attribute together with the element text. A type that is
// not listed throws, which ends the whole save.
std::pair<quint16, QString> variantText(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Nullptr: return {varNull, QString()};
    case QMetaType::Bool: return {varBoolean, v.toBool() ? QStringLiteral("True") : QStringLiteral("False")};
    // One-byte integers are written as numbers; toInt keeps them from being taken for characters.
    case QMetaType::SChar: return {varShortInt, QString::number(v.toInt())};
    case QMetaType::UChar: return {varByte, QString::number(v.toUInt())};
    case QMetaType::Short: return {varSmallint, QString::number(v.toInt())};
    case QMetaType::UShort: return {varWord, QString::number(v.toUInt())};
    case QMetaType::Int: return {varInteger, QString::number(v.toInt())};
    case QMetaType::UInt: return {varLongWord, QString::number(v.toUInt())};
    case QMetaType::Long: case QMetaType::LongLong: return {varInt64, QString::number(v.toLongLong())};
    case QMetaType::ULong: case QMetaType::ULongLong: return {varUInt64, QString::number(v.toULongLong())};
    case QMetaType::Float: return {varSingle, floatText(v.toDouble())};
    case QMetaType::Double: return {varDouble, floatText(v.toDouble())};
    case QMetaType::QDate: return {varDate, QDateTime(v.toDate(), QTime(0, 0)).toString(kXmlDateTime)};
    case QMetaType::QDateTime: return {varDate, v.toDateTime().toString(kXmlDateTime)};
    case QMetaType::QString: return {varUString, v.toString()};
    default: illegalVariant();
    }
}

// Reads more types than variantText writes, namely empty, currency and two further string types.
// Integers are range-checked before the narrowing cast, so 300 for a varByte throws instead of
// wrapping to 44.
QVariant parseVariant(quint16 varType, const QString &text)
{
    switch (varType) {
    case varEmpty: return QVariant();
    case varNull: return QVariant::fromValue(nullptr);
    case varBoolean: return QVariant(parseBool(text));
    case varShortInt: return QVariant::fromValue(qint8(parseInteger(text, -128, 127)));
    case varByte: return QVariant::fromValue(quint8(parseInteger(text, 0, 255)));
    case varSmallint: return QVariant::fromValue(qint16(parseInteger(text, -32768, 32767)));
    case varWord: return QVariant::fromValue(quint16(parseInteger(text, 0, 65535)));
    case varInteger: return QVariant(int(parseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    case varLongWord: return QVariant(uint(parseInteger(text, 0, std::numeric_limits<uint>::max())));
    case varInt64:
        return QVariant(parseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
    case varUInt64: return QVariant(parseUnsigned64(text));
    case varSingle: return QVariant(float(parseFloat(text)));
    case varDouble: return QVariant(parseFloat(text));
    case varCurrency: {
        // Eight bytes of a fixed-point number with four decimals, in Base64.
        const QByteArray bytes = QByteArray::fromBase64(text.trimmed().toLatin1());
        if (bytes.size() != 8)
            invalidValue();
        qint64 scaled = 0;
        // The bytes are stored lowest first, so the loop starts at the last one. Example: 98 3A
        // followed by six zero bytes gives 0x3A98 = 15000, which is 1.5.
        for (int i = 7; i >= 0; --i)
            scaled = scaled << 8 | quint8(bytes.at(i));
        return QVariant(double(scaled) / 10000.0);
    }
    case varDate: {
        // The exact format is tried first; ISO parsing then takes shorter forms, such as a time
        // without milliseconds. The result is a QDateTime even if a QDate was saved, as both share
        // varDate.
        QDateTime dt = QDateTime::fromString(text.trimmed(), kXmlDateTime);
        if (!dt.isValid())
            dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        if (!dt.isValid())
            invalidValue();
        return QVariant(dt);
    }
    case varOleStr: case varString: case varUString: return QVariant(text);
    default: illegalVariant();
    }
}

// ---- components and references ---------------------------------------------------------

struct ClassRegistry {
    // Guards the map: lookups share the lock and registration takes it alone. The map holds
    // pointers only, so a registered meta-object must stay alive.
    QReadWriteLock lock;
    QHash<QString, const QMetaObject *> classes;
};

// A local static is created on first use, in a thread-safe way, so classes can be registered even
// while other globals are still being set up.
ClassRegistry &classRegistry()
{
    static ClassRegistry r;
    return r;
}

// The children saved under Components. Names are needed because loading finds children by them;
// "qt_" marks Qt's internal helper objects. An unnamed child can still be saved inline as a
// property value.
QList<QObject *> ownedComponents(const QObject *component)
{
    QList<QObject *> result;
    for (QObject *child : component->children()) {
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            result << child;
    }
    return result;
}

// A reference to a component by name, relative to the root.
QString referenceText(const QObject *ref, const QObject *root)
{
    // The forms tried are, in order, "Owner" for the root itself, "Edit1" for its direct child,
    // "Panel1.Edit1" for a child of another named object, and "Edit1.Owner" when no owner has a
    // name. An unnamed object gives an empty text. resolveReference has to understand each of
    // them.
    if (ref == root)
        return QStringLiteral("Owner");
    const QObject *owner = ref->parent();
    if (owner && owner == root && !ref->objectName().isEmpty())
        return ref->objectName();
    if (owner && !owner->objectName().isEmpty() && !ref->objectName().isEmpty())
        return owner->objectName() + u'.' + ref->objectName();
    if (!ref->objectName().isEmpty())
        return ref->objectName() + QStringLiteral(".Owner");
    return QString();
}

// A direct child is preferred, so an object deeper down with the same name does not hide it.
QObject *findComponent(QObject *in, const QString &name)
{
    if (!in || name.isEmpty())
        return nullptr;
    if (QObject *direct = in->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return direct;
    return in->findChild<QObject *>(name);
}

// Undoes referenceText. It returns null for whatever it cannot find; the caller decides whether to
// wait for the object or give up.
QObject *resolveReference(const QString &text, QObject *root)
{
    if (!root || text.isEmpty())
        return nullptr;
    if (text.compare(QLatin1String("Owner"), Qt::CaseInsensitive) == 0)
        return root;
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return findComponent(root, text);
    const QString first = text.left(dot);
    const QString second = text.mid(dot + 1);
    // "Edit1.Owner" means Edit1 itself, the form referenceText uses when no owner can be named.
    if (second.compare(QLatin1String("Owner"), Qt::CaseInsensitive) == 0)
        return findComponent(root, first);
    // The first part may name the root itself, which a search among its children would not find.
    // The second part must be a direct child: "Panel1.Edit1" does not match an Edit1 nested deeper
    // in Panel1.
    QObject *owner = root->objectName() == first ? root : findComponent(root, first);
    return owner ? owner->findChild<QObject *>(second, Qt::FindDirectChildrenOnly) : nullptr;
}

// ---- writing and reading objects ----------------------------------------------------------

QDomElement appendElement(QDomElement &node, const QString &name, const QString &text)
{
    // The element has to come from the document that owns the node. QDomElement is a shared
    // handle, so the returned child can be filled after it has been inserted.
    QDomElement child = node.ownerDocument().createElement(name);
    if (!text.isEmpty())
        child.appendChild(node.ownerDocument().createTextNode(text));
    node.appendChild(child);
    return child;
}

// Writes only what loading could not restore by itself. The root is the object that reference
// texts are relative to, and loading must be given the matching one.
void saveProperties(const QObject *object, QDomElement &node, const QObject *root)
{
    for (const QMetaProperty &p : publishedProperties(object)) {
        const QString name = QString::fromLatin1(p.name());
        const Kind kind = kindOf(p);
        const QVariant v = p.read(object);
        switch (kind) {
        case Kind::Integer: case Kind::Unsigned: case Kind::Color: case Kind::Char: case Kind::Enum:
        case Kind::Bool: case Kind::Set: case Kind::Flags:
            if (ordinalDiffersFromDefault(kind, object, p, v))
                appendElement(node, name, valueText(kind, p, v));
            break;
        case Kind::Float: case Kind::Date: case Kind::Int64: case Kind::UInt64: case Kind::Text:
            if (!isZeroOrEmpty(kind, v))
                appendElement(node, name, valueText(kind, p, v));
            break;
        case Kind::Object: {
            QObject *ref = v.value<QObject *>();
            if (!ref)
                break;
            // An unnamed child of the object is its own part and is written inline, as
            // "(ClassName)" with its properties as child elements. Everything else is written as a
            // reference by name.
            if (ref->parent() == object && ref->objectName().isEmpty()) {
                QDomElement child = appendElement(node, name, u'(' + QString::fromLatin1(ref->metaObject()->className()) + u')');
                saveProperties(ref, child, root);
                // A part with nothing but default values is dropped again; loadProperties leaves
                // an owned part untouched when its element is missing.
                if (child.firstChildElement().isNull())
                    node.removeChild(child);
            } else {
                // An object without a name gives an empty element here, which loading reads as a
                // null reference.
                appendElement(node, name, referenceText(ref, root));
            }
            break;
        }
        case Kind::Variant: {
            // An empty variant has no element. On loading, a missing one leaves the property as it
            // is.
            if (!v.value<QVariant>().isValid())
                break;
            const auto [type, text] = variantText(v.value<QVariant>());
            // Four hexadecimal digits: a string (0x0102) is marked "0102" and a 64-bit integer
            // "0014".
            appendElement(node, name, text).setAttribute(kVarType, QStringLiteral("%1").arg(type, 4, 16, QLatin1Char('0')).toUpper());
            break;
        }
        case Kind::None:
            break;
        }
    }
}

// A reference to a component that is not there yet (a later sibling) is set
// when the outermost read ends, as the platform's reader fixes references up.
struct Fixup {
    // Guarded pointers, because a property setter may delete the object or the root before the
    // load ends.
    QPointer<QObject> object;
    QMetaProperty property;
    QString text;
    QPointer<QObject> root;
};
// Both are per thread, so loads running in different threads do not mix. The depth counts nested
// ObjectLoadFromXmlNode calls; the list is worked off or cleared when it returns to 0.
thread_local std::vector<Fixup> t_fixups;
thread_local int t_loadDepth = 0;

void resolveFixups()
{
    // The list is emptied before any property is written, so a setter that starts another load
    // cannot change the list being walked.
    std::vector<Fixup> fixups;
    fixups.swap(t_fixups);
    for (const Fixup &f : fixups) {
        // References that still lead nowhere, or to an object of the wrong class, are passed over
        // without an error. The property keeps the null written by loadObjectReference.
        QObject *ref = f.object ? resolveReference(f.text, f.root) : nullptr;
        if (ref && ref->metaObject()->inherits(f.property.metaType().metaObject()))
            f.property.write(f.object, QVariant::fromValue(ref));
    }
}

void loadObjectReference(QObject *object, const QMetaProperty &p, const QDomElement &child, QObject *root)
{
    // Only the first text node counts when there is one: for an inline part text() would also join
    // in the texts of its property elements, and the closing bracket would no longer be last.
    const QString text = child.firstChild().isText() ? child.firstChild().nodeValue().trimmed() : child.text().trimmed();
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        QObject *current = p.read(object).value<QObject *>();
        // An inline part is never created here. The object must already hold one of exactly the
        // named class.
        if (!current || QString::fromLatin1(current->metaObject()->className()) != text.mid(1, text.size() - 2))
            unregisteredClass();
        // The root is passed on unchanged, since saveProperties wrote the references inside the
        // part relative to the same root.
        ObjectLoadFromXmlNode(current, child, root);
        return;
    }
    QObject *ref = resolveReference(text, root);
    if (ref && !ref->metaObject()->inherits(p.metaType().metaObject()))
        invalidValue();
    // The null is written even when the object is not found yet, so an old reference cannot
    // survive if the fixup fails later.
    writeProperty(object, p, QVariant::fromValue(ref));
    if (!ref && !text.isEmpty())
        t_fixups.push_back({object, p, text, root});
}

// Goes by the object's properties, not by the elements: unknown elements are ignored, and of
// several with one name the first counts.
void loadProperties(QObject *object, const QDomElement &node, QObject *root)
{
    for (const QMetaProperty &p : publishedProperties(object)) {
        const Kind kind = kindOf(p);
        const QDomElement child = node.firstChildElement(QString::fromLatin1(p.name()));
        if (child.isNull()) {
            if (kind == Kind::Object) {
                // A named reference is cleared; an owned object stays.
                QObject *current = p.read(object).value<QObject *>();
                // Clears the property only when it refers to something other than the object's own
                // unnamed part.
                if (current && !(current->parent() == object && current->objectName().isEmpty()))
                    writeProperty(object, p, QVariant::fromValue<QObject *>(nullptr));
            } else if (kind != Kind::Variant) {
                writeProperty(object, p, resetValue(kind, object, p));
            }
            continue;
        }
        if (kind == Kind::Object) {
            loadObjectReference(object, p, child, root);
        } else if (kind == Kind::Variant) {
            bool ok = false;
            // Reads the hexadecimal form saveProperties writes: "0102" gives 0x0102. A missing
            // attribute fails the conversion and throws.
            const quint16 type = child.attribute(kVarType).toUShort(&ok, 16);
            if (!ok)
                illegalVariant();
            writeProperty(object, p, parseVariant(type, child.text()));
        } else {
            writeProperty(object, p, parseValue(kind, p, child.text()));
        }
    }
}

// Reuses a direct child that already has the stored name and creates only the missing ones.
// Children without an element stay, so loading into an existing object adds and updates but does
// not remove.
void loadComponents(QObject *component, const QDomElement &node)
{
    // Without a Components element this is a null element, and the loop does not run.
    const QDomElement components = node.firstChildElement(kComponents);
    for (QDomElement e = components.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.attribute(kName);
        QObject *owned = name.isEmpty() ? nullptr : component->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
        if (!owned) {
            const QMetaObject *cls = GetClass(e.tagName());
            owned = cls ? CreateObjectOfClass(*cls, component) : nullptr;
            if (!owned)
                unregisteredClass();
            // The name must be set before loading goes on, because later references find the
            // object by it.
            owned->setObjectName(name);
        }
        // The component being filled becomes the root for its children, just as
        // ObjectSaveToXmlNode passes it when saving. For them "Owner" therefore means their direct
        // parent.
        ObjectLoadFromXmlNode(owned, e, component);
    }
}

// ---- documents, streams and files -------------------------------------------------------------

QDomDocument documentOf(const QObject *object, const QObject *root)
{
    // The object must not be null, since its class name is needed for the root element before
    // ObjectSaveToXmlNode can check it.
    QDomDocument document;
    QDomElement element = document.createElement(QString::fromLatin1(object->metaObject()->className()));
    document.appendChild(element);
    ObjectSaveToXmlNode(object, element, root);
    return document;
}

void writeAll(QIODevice &device, const QByteArray &bytes)
{
    // A short write counts as a failure too, so truncated output does not go unnoticed.
    if (device.write(bytes) != bytes.size())
        throw EqzError(QStringLiteral("Stream write error"));
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("不能打开文件：%1").arg(fileName));
    return file.readAll();
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // Opening truncates the file, so its former content is gone even if writing fails afterwards.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EqzError(QStringLiteral("不能创建文件：%1").arg(fileName));
    writeAll(file, bytes);
}

// Passes null through. An object that is not a widget is deleted before the exception, because the
// caller would never get a pointer to it.
QWidget *asForm(QObject *created)
{
    if (!created)
        return nullptr;
    if (auto *form = qobject_cast<QWidget *>(created))
        return form;
    delete created;
    unregisteredClass();
}

} // namespace

// ---- the storage ----------------------------------------------------------------------------------

void ObjectSaveToXmlNode(const QObject *object, QDomElement node, const QObject *root)
{
    if (!object || node.isNull())
        return;
    // The node is renamed to the class name, whatever tag the caller gave it, because loading
    // looks the class up by the tag. Content is appended, so elements already in the node stay.
    node.setTagName(QString::fromLatin1(object->metaObject()->className()));
    if (!object->objectName().isEmpty())
        node.setAttribute(kName, object->objectName());
    const QList<QObject *> owned = ownedComponents(object);
    if (!owned.isEmpty()) {
        QDomElement components = appendElement(node, kComponents, QString());
        // The children are saved relative to this object, while its own properties below use the
        // root the caller gave.
        for (QObject *component : owned)
            ObjectSaveToXmlNode(component, appendElement(components, QString::fromLatin1(component->metaObject()->className()), QString()), object);
    }
    saveProperties(object, node, root);
}

void ObjectSaveToXmlStream(const QObject *object, QIODevice &stream, const QObject *root)
{
    writeAll(stream, qzXml::XmlToBytes(documentOf(object, root), qzXml::EncodingUTF8));
}

QString ObjectSaveToXmlString(const QObject *object, const QObject *root)
{
    return qzXml::XmlToText(documentOf(object, root), qzXml::EncodingUTF8);
}

void ObjectSaveToXmlFile(const QObject *object, const QString &fileName, const QObject *root)
{
    // The document is complete before writeFile opens the file, so an exception while saving the
    // object leaves an existing file untouched.
    writeFile(fileName, qzXml::XmlToBytes(documentOf(object, root), qzXml::EncodingUTF8));
}

void ObjectLoadFromXmlNode(QObject *object, const QDomElement &node, QObject *root)
{
    if (!object || node.isNull())
        return;
    // Counts this call before any nested one, so that only the outermost call resolves the waiting
    // references.
    ++t_loadDepth;
    try {
        // Components come first so that properties referring to them can usually be resolved at
        // once, without a fixup.
        loadComponents(object, node);
        loadProperties(object, node, root);
    } catch (...) {
        // On a failure the waiting references are discarded at the outermost level; left behind,
        // they would be applied by the next load on this thread.
        if (--t_loadDepth == 0)
            t_fixups.clear();
        throw;
    }
    // By now the components of the whole tree exist, so references to later siblings can be found.
    if (--t_loadDepth == 0)
        resolveFixups();
}

void ObjectLoadFromXmlStream(QObject *object, QIODevice &stream, QObject *root)
{
    // Reads from the current position of the stream to its end.
    ObjectLoadFromXmlNode(object, qzXml::XmlFromBytes(stream.readAll()).documentElement(), root);
}

void ObjectLoadFromXmlString(QObject *object, const QString &text, QObject *root)
{
    ObjectLoadFromXmlNode(object, qzXml::XmlFromText(text).documentElement(), root);
}

void ObjectLoadFromXmlFile(QObject *object, const QString &fileName, QObject *root)
{
    ObjectLoadFromXmlNode(object, qzXml::XmlFromBytes(readFile(fileName)).documentElement(), root);
}

void ComponentSaveToXmlNode(const QObject *component, QDomElement node, const QObject *root)
{
    // Without a root the component is its own, so its direct children are referred to by plain
    // name. ComponentCreateFromXmlNode reads with the same convention.
    ObjectSaveToXmlNode(component, node, root ? root : component);
}

void ComponentSaveToXmlStream(const QObject *component, QIODevice &stream, const QObject *root)
{
    ObjectSaveToXmlStream(component, stream, root ? root : component);
}

QString ComponentSaveToXmlString(const QObject *component, const QObject *root)
{
    return ObjectSaveToXmlString(component, root ? root : component);
}

void ComponentSaveToXmlFile(const QObject *component, const QString &fileName, const QObject *root)
{
    ObjectSaveToXmlFile(component, fileName, root ? root : component);
}

void FormSaveToXmlStream(const QWidget *form, QIODevice &stream)
{
    ComponentSaveToXmlStream(form, stream, form);
}

QString FormSaveToXmlString(const QWidget *form)
{
    return ComponentSaveToXmlString(form, form);
}

void FormSaveToXmlFile(const QWidget *form, const QString &fileName)
{
    ComponentSaveToXmlFile(form, fileName, form);
}

QObject *ComponentCreateFromXmlNode(const QDomElement &node, QObject *owner, const QString &name)
{
    if (node.isNull())
        return nullptr;
    // The element's tag is the class name, so a class that was not registered throws here.
    const QMetaObject *cls = GetClass(node.tagName());
    QObject *component = cls ? CreateObjectOfClass(*cls, owner) : nullptr;
    if (!component)
        unregisteredClass();
    // A given name takes precedence over the stored one. It is set before loading because
    // resolveReference compares the first part of a dotted reference with the root's name.
    component->setObjectName(name.isEmpty() ? node.attribute(kName) : name);
    try {
        ObjectLoadFromXmlNode(component, node, component);
    } catch (...) {
        // A half-loaded component is deleted together with the children it owns, so after an
        // exception nothing is left with the owner.
        delete component;
        throw;
    }
    return component;
}

QObject *ComponentCreateFromXmlStream(QIODevice &stream, QObject *owner, const QString &name)
{
    return ComponentCreateFromXmlNode(qzXml::XmlFromBytes(stream.readAll()).documentElement(), owner, name);
}

QObject *ComponentCreateFromXmlString(const QString &text, QObject *owner, const QString &name)
{
    return ComponentCreateFromXmlNode(qzXml::XmlFromText(text).documentElement(), owner, name);
}

QObject *ComponentCreateFromXmlFile(const QString &fileName, QObject *owner, const QString &name)
{
    return ComponentCreateFromXmlNode(qzXml::XmlFromBytes(readFile(fileName)).documentElement(), owner, name);
}

QWidget *FormCreateFromXmlStream(QIODevice &stream, QObject *owner, const QString &name)
{
    return asForm(ComponentCreateFromXmlStream(stream, owner, name));
}

QWidget *FormCreateFromXmlString(const QString &text, QObject *owner, const QString &name)
{
    return asForm(ComponentCreateFromXmlString(text, owner, name));
}

QWidget *FormCreateFromXmlFile(const QString &fileName, QObject *owner, const QString &name)
{
    return asForm(ComponentCreateFromXmlFile(fileName, owner, name));
}

// ---- class registry --------------------------------------------------------------------------------

void RegisterClass(const QMetaObject &cls)
{
    ClassRegistry &r = classRegistry();
    QWriteLocker locker(&r.lock);
    const QString name = QString::fromLatin1(cls.className());
    // The first registration of a name stays; a repeated one is ignored.
    if (!r.classes.contains(name))
        r.classes.insert(name, &cls);
}

// The name must match exactly, including case. An unknown class gives null, which the callers here
// turn into an exception.
const QMetaObject *GetClass(const QString &className)
{
    ClassRegistry &r = classRegistry();
    QReadLocker locker(&r.lock);
    return r.classes.value(className, nullptr);
}

// Picks a constructor through the meta-object, which knows only those marked Q_INVOKABLE. One that
// takes the parent is preferred; otherwise the default constructor is used and the parent set
// afterwards.
QObject *CreateObjectOfClass(const QMetaObject &cls, QObject *owner)
{
    QWidget *ownerWidget = qobject_cast<QWidget *>(owner);
    const bool isWidget = cls.inherits(&QWidget::staticMetaObject);
    const QByteArray name = cls.className();
    // For a class Foo the signature sought is "Foo(QWidget*)". A widget whose owner is not a
    // widget goes on to the default constructor, because a widget's parent must be a widget.
    if (isWidget && (ownerWidget || !owner) && cls.indexOfConstructor(name + "(QWidget*)") >= 0)
        return cls.newInstance(Q_ARG(QWidget *, ownerWidget));
    if (!isWidget && cls.indexOfConstructor(name + "(QObject*)") >= 0)
        return cls.newInstance(Q_ARG(QObject *, owner));
    // No usable constructor gives null, which the callers report the same way as an unregistered
    // class.
    if (cls.indexOfConstructor(name + "()") < 0)
        return nullptr;
    QObject *object = cls.newInstance();
    if (object && owner) {
        // A widget can only be owned by a widget; one created for another
        // owner stays the caller's.
        if (auto *widget = qobject_cast<QWidget *>(object))
            widget->setParent(ownerWidget);
        else
            object->setParent(owner);
    }
    return object;
}
