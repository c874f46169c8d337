#pragma once
// Today's date as the client's forms see it: the system's date, unless a
// function was set (a test sets one; an empty function goes back to the
// system's). One setting for the process, whichever module asks.

#include <QtCore/QDate>

#include <functional>

QDate qzClientToday();
void qzSetClientToday(std::function<QDate()> today);
