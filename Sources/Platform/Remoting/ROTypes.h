#pragma once
// Value types that travel in remote messages, and the errors of the remoting
// layer. The binary format itself is written down in docs/remoting.md.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>
#include <stdexcept>

// The wire types of a library definition. The numbers are the type tags of
// the binary message: never renumber one.
enum class ROWireType : quint8 {
    Nil = 0, // a missing structure, array or binary
    String = 1, // 8-bit text in the system's code page (GBK)
    Utf8String = 2,
    WideString = 3,
    Integer = 4,
    Int64 = 5,
    Double = 6,
    Currency = 7,
    DateTime = 8,
    Boolean = 9,
    Variant = 10,
    Decimal = 11,
    Binary = 12,
    Guid = 13,
    Xml = 14,
    Enumeration = 15,
    Struct = 16,
    Array = 17,
};
const char *ROWireTypeName(ROWireType type);

// The kind of a structure's property as code that walks properties by name
// sees it: Boolean fields are enumerations, dates and amounts are floating.
enum class TROPropertyKind { None, Integer, Int64, Enumeration, Float, String, Variant, Object };

// Failure of the remoting layer; the message is the text shown to the user.
class EROException : public std::runtime_error
{
public:
    explicit EROException(const QString &message);
    QString Message() const { return fMessage; }
    // A handler on the way to the user may put the text in other words (the
    // client turns the channel's time-outs into hints).
    void SetMessage(const QString &message);
    const char *what() const noexcept override { return fWhat.c_str(); }

private:
    QString fMessage;
    std::string fWhat;
};

// A message that cannot be read: truncated, corrupted, of the wrong type or
// over the size limit.
class EROMessageError : public EROException
{
public:
    using EROException::EROException;
};

// An exception raised by the other side and carried back in an answer.
class EROServerException : public EROException
{
public:
    EROServerException(const QString &className, const QString &message);
    QString ClassName() const { return fClassName; }

private:
    QString fClassName;
};

// What a service operation that has no implementation yet raises.
[[noreturn]] void RONotImplemented(const char *service, const char *operation);

// Names of a library definition (services, operations, parameters, classes)
// compared without regard to case: negative, 0 or positive as QString's
// case-insensitive compare. They are ASCII and mostly written alike, which
// is answered without folding the case of every character.
int ROCompareNames(QStringView a, QStringView b);
int ROCompareNames(QStringView a, QLatin1StringView b);
inline bool ROSameName(QStringView a, QStringView b) { return a.size() == b.size() && ROCompareNames(a, b) == 0; }
inline bool ROSameName(QStringView a, QLatin1StringView b) { return a.size() == b.size() && ROCompareNames(a, b) == 0; }

// Fixed-point amount with four decimal places, held as a 64-bit count of
// ten-thousandths (the Delphi Currency type).
struct ROCurrency
{
    qint64 value = 0;

    static constexpr ROCurrency fromRaw(qint64 tenThousandths) { return ROCurrency{tenThousandths}; }
    // Rounds half away from zero; a value out of range raises.
    static ROCurrency fromDouble(double amount);
    double toDouble() const { return double(value) / 10000.0; }
    // Exact decimal text with four decimals, "-12.3400".
    QString toString() const;

    friend constexpr bool operator==(ROCurrency a, ROCurrency b) { return a.value == b.value; }
    friend constexpr auto operator<=>(ROCurrency a, ROCurrency b) { return a.value <=> b.value; }
};

// Date and time as the Delphi TDateTime: days since 1899-12-30 before the
// point, the time of day as the fraction. Before that day the value is
// negative and the fraction still counts forward from midnight
// (-1.25 = 1899-12-29 06:00).
struct RODateTime
{
    double value = 0;

    static constexpr RODateTime fromDouble(double days) { return RODateTime{days}; }
    // The date and time as shown; the time zone is not looked at.
    static RODateTime fromDateTime(const QDateTime &dt);
    static RODateTime fromDateTime(QDate date, QTime time = QTime(0, 0));
    QDate date() const;
    QTime time() const; // to the nearest millisecond
    QDateTime toDateTime() const; // local time
    bool isValid() const;

    friend constexpr bool operator==(RODateTime a, RODateTime b) { return a.value == b.value; }
};

// Decimal number: 96-bit magnitude, a scale of 0 to 28 decimal places and a
// sign, the range of the .NET/Delphi decimal.
class RODecimal
{
public:
    RODecimal() = default;
    // "-123.4500", "0.1"; raises on text that is not a number in range.
    static RODecimal fromString(const QString &text);
    static RODecimal fromParts(quint32 lo, quint32 mid, quint32 hi, int scale, bool negative);
    QString toString() const;
    double toDouble() const;

    quint32 lo() const { return fLo; }
    quint32 mid() const { return fMid; }
    quint32 hi() const { return fHi; }
    int scale() const { return fScale; }
    bool isNegative() const { return fNegative; }

    // Equal as numbers: 1.50 equals 1.5, -0 equals 0.
    friend bool operator==(const RODecimal &a, const RODecimal &b);

private:
    quint32 fLo = 0, fMid = 0, fHi = 0;
    quint8 fScale = 0;
    bool fNegative = false;
};

// A byte stream value: nil (no stream) is not the same as an empty stream.
class ROBinary
{
public:
    ROBinary() = default; // nil
    ROBinary(QByteArray bytes) : fBytes(std::move(bytes)) {}
    static ROBinary Nil() { return {}; }

    bool IsNil() const { return !fBytes.has_value(); }
    // The stream, made empty on the first access.
    QByteArray &Stream()
    {
        if (!fBytes)
            fBytes.emplace();
        return *fBytes;
    }
    // The bytes; empty when nil.
    QByteArray Bytes() const { return fBytes.value_or(QByteArray()); }
    void SetNil() { fBytes.reset(); }

    friend bool operator==(const ROBinary &a, const ROBinary &b) { return a.fBytes == b.fBytes; }

private:
    std::optional<QByteArray> fBytes;
};

// Variant values are QVariant: an invalid QVariant is empty, one holding
// std::nullptr_t is null; the other kinds that travel are int, qlonglong,
// double, ROCurrency, RODateTime (or QDateTime), QString, bool and
// QByteArray (a variant byte array; an ROBinary is sent as its bytes, or as
// null without a stream).
namespace ROVariant {
QVariant Null();
inline bool IsEmpty(const QVariant &v) { return !v.isValid(); }
bool IsNull(const QVariant &v);
// Empty or null: the value does not apply.
inline bool IsEmptyOrNull(const QVariant &v) { return IsEmpty(v) || IsNull(v); }
} // namespace ROVariant

Q_DECLARE_METATYPE(ROCurrency)
Q_DECLARE_METATYPE(RODateTime)
Q_DECLARE_METATYPE(RODecimal)
Q_DECLARE_METATYPE(ROBinary)
