#pragma once
// The system's date-time value: a double counting days since 30 December
// 1899, its fraction the time of day. Before that day the integer part is
// negative while the fraction still counts forward from midnight: -1.25 is
// 29 December 1899, 06:00. Routines that compute with dates take and answer
// this value; QDateTime (local time, no zone) is what the rest of Qt uses.

#include "FormatDateTime.h"

#include <QtCore/QDateTime>

using TDateTime = double;

// The date-time of a QDateTime, to the millisecond; 0 for an invalid one.
TDateTime DateTimeFromQDateTime(const QDateTime &value);

// The local QDateTime of a date-time value, rounded to the millisecond.
QDateTime DateTimeToQDateTime(TDateTime value);

// The date-time of calendar fields; milliseconds default to 0.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
