#pragma once
// One column of a query's result, read in the current row. Made and owned by
// its TIBCQuery (IBCQuery.h).

#include "IBCDecimal.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

enum class TIBCFieldType {
    Unknown, SmallInt, Integer, BigInt, Numeric, Float, Double,
    Char, VarChar, Date, Time, TimeStamp, Boolean, Memo, Blob
};

class TIBCField
{
public:
    QString FieldName() const;    // the column's alias in the select
    QString OriginName() const;   // the column in its table
    QString RelationName() const;
    TIBCFieldType DataType() const;
    int Size() const;             // characters for text, bytes otherwise
    int Scale() const;            // digits after the point of NUMERIC/DECIMAL
    int SubType() const;
    bool Nullable() const;
    bool IsOctets() const;        // text of the OCTETS character set: bytes

    bool IsNull() const;
    QVariant Value() const;       // null QVariant for NULL
    QString AsString() const;     // CHAR keeps its trailing blanks
    QString AsTrimmedString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    qint64 AsCurrency() const;    // ten-thousandths
    TIBCDecimal AsDecimal() const;
    bool AsBoolean() const;
    QDate AsDate() const;
    QTime AsTime() const;
    QDateTime AsDateTime() const; // the wall-clock time (LocalDateTime.h)
    QByteArray AsBytes() const;   // blob bytes; text as GBK bytes

    // For readers that copy values on as they are (the data streamer):
    // a TIMESTAMP's or DATE's day (as QDate::toJulianDay counts) and time of
    // day in milliseconds, straight from the row; false when null or of
    // another type.
    bool DayAndTime(qint64 *julianDay, int *msecsOfDay) const;
    // The text of a VARCHAR or text blob that the row holds as UTF-8 (the
    // connection's character set), valid until the next row; none when
    // null or held otherwise (then AsString).
    std::optional<QByteArrayView> Utf8Text() const;

private:
    friend class TIBCQuery;
    struct Data;
    explicit TIBCField(Data *data) : d(data) {}
    Data *d;
};
