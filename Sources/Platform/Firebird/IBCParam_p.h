#pragma once
// Private to the Firebird layer: the value a parameter holds until the
// statement runs.

#include "IBCParam.h"

struct TIBCParam::Data
{
    enum Kind { Null, Int, Float, Decimal, Bool, Text, Memo, Binary, Date, Time, DateTime };
    QString name;
    Kind kind = Null;
    qint64 i = 0;
    int scale = 0;
    double f = 0;
    QString s;
    QByteArray bytes;
    QDate date;
    QTime time;
    QDateTime dateTime;

    void set(Kind k)
    {
        kind = k;
        s.clear();
        bytes.clear();
    }
    QString text() const;
};
