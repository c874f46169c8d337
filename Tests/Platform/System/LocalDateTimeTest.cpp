// The wall clock's date-times: the same instant, date and time as Qt's local
// time, in a zone with summer time.

#include "LocalDateTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

class LocalDateTimeTest : public ::testing::Test
{
protected:
    // A zone with summer time, named before the first conversion of the
    // program: the quarter hours learnt belong to it.
    static void SetUpTestSuite()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
};

TEST_F(LocalDateTimeTest, SameInstantDateAndTimeAsLocalTime)
{
    // Winter, summer, both ends of the summer hour, the night the clocks go
    // back, old and far dates, and each a second time from what was learnt.
    const QDateTime cases[] = {
        QDateTime(QDate(2024, 1, 15), QTime(9, 30, 15, 250)),  QDateTime(QDate(2024, 7, 1), QTime(23, 59, 59, 999)),
        QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59, 999)),  QDateTime(QDate(2024, 3, 31), QTime(3, 0)),
        QDateTime(QDate(2024, 10, 27), QTime(1, 45)),          QDateTime(QDate(2024, 10, 27), QTime(3, 15)),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0)),           QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)),
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const QDateTime &local : cases) {
            const QDateTime made = LocalDateTime(local.date(), local.time());
            EXPECT_EQ(made, local) << local.toString(Qt::ISODateWithMs).toStdString();
            EXPECT_EQ(made.date(), local.date());
            EXPECT_EQ(made.time(), local.time());
            EXPECT_EQ(made.offsetFromUtc(), local.offsetFromUtc());
        }
    }
    EXPECT_EQ(LocalDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 2 * 3600);
    EXPECT_EQ(LocalDateTime(QDate(2024, 1, 1), QTime(12, 0)).offsetFromUtc(), 3600);
}

TEST_F(LocalDateTimeTest, HourThatTheClocksSkipIsLeftToQt)
{
    const QDateTime made = LocalDateTime(QDate(2024, 3, 31), QTime(2, 30));
    EXPECT_EQ(made, QDateTime(QDate(2024, 3, 31), QTime(2, 30)));
    // Without a date or a time, what Qt makes of them.
    EXPECT_FALSE(LocalDateTime(QDate(), QTime(1, 0)).isValid());
    EXPECT_EQ(LocalDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 1, 1), QTime()));
    EXPECT_EQ(LocalDateTime(QDate(2024, 1, 1), QTime()).isValid(), QDateTime(QDate(2024, 1, 1), QTime()).isValid());
}

} // namespace
