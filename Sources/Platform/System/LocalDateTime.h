#pragma once
// A date and time of day as the wall clock of this machine shows them, the
// form the database's TIMESTAMP values and the wire's date-times take.
//
// The value is fixed at the zone's offset from UTC at that moment (a
// QDateTime of Qt::OffsetFromUTC, or Qt::UTC where the offset is 0): the same
// instant, date and time as a Qt::LocalTime value, made without asking the
// C library about the zone for every value. Arithmetic on it keeps that
// offset.

#include <QtCore/QDateTime>

// Invalid when the date or the time is.
QDateTime LocalDateTime(QDate date, QTime time);
