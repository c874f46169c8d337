#pragma once
// One parameter of a query's statement: a value of its own kind, sent as a
// bound parameter. Made and owned by its TIBCQuery (IBCQuery.h).

#include "IBCDecimal.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

class TIBCParam
{
public:
    QString Name() const;

    void Clear();                 // NULL
    bool IsNull() const;
    void SetValue(const QVariant &value); // null or invalid QVariant → NULL
    QVariant Value() const;

    void SetAsString(const QString &value);
    void SetAsInteger(int value);
    void SetAsLargeInt(qint64 value);
    void SetAsFloat(double value);
    void SetAsCurrency(qint64 tenThousandths);
    void SetAsDecimal(const TIBCDecimal &value);
    void SetAsBoolean(bool value);
    void SetAsDate(const QDate &value);
    void SetAsTime(const QTime &value);
    void SetAsDateTime(const QDateTime &value);
    void SetAsBlob(const QByteArray &value);  // binary
    void SetAsMemo(const QString &value);     // text for a text blob

    struct Data;

private:
    friend class TIBCQuery;
    explicit TIBCParam(Data *data) : d(data) {}
    Data *d;
};
