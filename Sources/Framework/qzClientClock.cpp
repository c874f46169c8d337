/*
 * Answers today's date through one replaceable function, initially empty.
 */
#include "qzClientClock.h"

namespace {

std::function<QDate()> &todayFunction()
{
    // Built on first call, so usable even during static initialisation.
    static std::function<QDate()> today;
    return today;
}

} // namespace

QDate qzClientToday()
{
    return todayFunction() ? todayFunction()() : QDate::currentDate();
}

void qzSetClientToday(std::function<QDate()> today)
{
    todayFunction() = std::move(today);
}
