#pragma once
// Dates and times written with a picture, as the class library's
// FormatDateTime writes them (report texts, bill numbers).

#include <QtCore/QDateTime>
#include <QtCore/QString>

// A date-time written with a picture, as the code rules of bill types give
// it: "yyyy" the year in four digits, "yy" in two; "mm" the month in two
// digits, "m" without a leading zero; "dd" and "d" the day; "hh" the hour
// (0 to 23), "nn" the minute and "ss" the second, each in two digits. The
// letters are found without regard to case, the longest first. Text in
// single or double quotes is written without its quotes (an unclosed quote
// runs to the end); every other character stands for itself.
//
//     FormatDateTime("yyyymmdd", 3 December 2012)       == "20121203"
//     FormatDateTime("yy'年'm'月'", 3 December 2012)     == "12年12月"
QString FormatDateTime(const QString &picture, const QDateTime &value);
