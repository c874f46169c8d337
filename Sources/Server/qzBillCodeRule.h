#pragma once
// The code rule of a bill type and the code it gives one bill: prefix,
// delimiter 1, the bill's date written with the rule's date picture
// (FormatDateTime), delimiter 2 and the running number padded with zeros
// to the length of the number format. "无" as the date picture or as a
// delimiter means none; a number longer than the format is written in full.
//
//     TqzBillCodeRule rule{"XS", "-", "无", "yyyymmdd", "0000"};
//     rule.Compose(7, QDateTime(QDate(2012, 12, 3), QTime())) == "XS-201212030007"

#include <QtCore/QDateTime>
#include <QtCore/QString>

struct TqzBillCodeRule
{
    QString Prefix;
    QString Delimiter1;
    QString Delimiter2;
    QString DateFormat;
    QString NumberFormat;

    QString Compose(qint64 number, const QDateTime &billDate) const;
};
