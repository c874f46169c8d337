#pragma once
// The system's date-time value: a double counting days since 30 December
// 1899, its fraction the time of day. Before that day the integer part is
// negative while the fraction still counts forward from midnight: -1.25 is
// 29 December 1899, 06:00. Routines that compute with dates take and answer
// this value; QDateTime (local time, no zone) is what the rest of Qt uses.

#include <QtCore/QDateTime>

using TDateTime = double;

// The date-time of a QDateTime, to the millisecond; 0 for an invalid one.
TDateTime DateTimeFromQDateTime(const QDateTime &value);

// The local QDateTime of a date-time value, rounded to the millisecond.
QDateTime DateTimeToQDateTime(TDateTime value);

// The date-time of calendar fields; milliseconds default to 0.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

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
