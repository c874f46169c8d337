#pragma once
// Data types of fields and parameters, and the one form a value of each
// type takes inside the data-access layer.
//
// A value is a QVariant. Null is an invalid QVariant (a QVariant holding
// std::nullptr_t is read as null too). Otherwise the QVariant holds:
//   String, WideString, Memo, WideMemo   QString
//   SmallInt, Integer, AutoInc           int
//   LargeInt, LargeAutoInc               qlonglong
//   Float                                double
//   Currency                             TIBCDecimal with scale 4
//   Decimal                              TIBCDecimal with the field's scale
//   DateTime                             QDateTime of the wall-clock time
//                                        (LocalDateTime.h)
//   Date                                 QDate
//   Time                                 QTime
//   Boolean                              bool
//   Blob                                 QByteArray

#include "IBCQuery.h" // TIBCDecimal

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

// The numbers are the type tags of the binary data stream (docs/dataaccess.md):
// never renumber one.
enum class TDADataType : quint8 {
    Unknown = 0,
    String = 1,
    WideString = 2,
    Memo = 3,
    WideMemo = 4,
    SmallInt = 5,
    Integer = 6,
    LargeInt = 7,
    AutoInc = 8,
    LargeAutoInc = 9,
    Float = 10,
    Currency = 11,
    Decimal = 12,
    DateTime = 13,
    Date = 14,
    Time = 15,
    Boolean = 16,
    Blob = 17,
};
constexpr quint8 kDALastDataType = 17;

// "String", "LargeInt" ... as schema files write them; the reverse lookup
// ignores case and answers Unknown for a name it does not know.
QString TDADataTypeName(TDADataType type);
TDADataType TDADataTypeFromName(const QString &name);

bool TDAIsTextType(TDADataType type);    // String, WideString, Memo, WideMemo
bool TDAIsIntegerType(TDADataType type); // SmallInt ... LargeAutoInc
bool TDAIsNumericType(TDADataType type); // integers, Float, Currency, Decimal

namespace TDAValue {

bool IsNull(const QVariant &value);

// The value in the form of the type above; null stays null. A value that the
// type cannot hold raises EDAException ("'abc' is not a valid Integer value").
// Numbers become Currency and Decimal rounded half away from zero; a number
// given for a date-time counts days since 1899-12-30, as the system's
// date-time values do.
QVariant Coerce(const QVariant &value, TDADataType type, int scale = 0);

// Equal as values of the type: null equals only null.
bool Equal(const QVariant &a, const QVariant &b);

// Readers used by fields and parameters; null gives 0, empty or invalid.
QString ToString(const QVariant &value);
qint64 ToLargeInt(const QVariant &value);
double ToFloat(const QVariant &value);
TIBCDecimal ToDecimal(const QVariant &value);
bool ToBoolean(const QVariant &value);
QDateTime ToDateTime(const QVariant &value);

} // namespace TDAValue

Q_DECLARE_METATYPE(TIBCDecimal)
