// Date-time pictures, as bill-code rules and report texts write them.

#include "FormatDateTime.h"

#include <gtest/gtest.h>

TEST(FormatDateTime, WritesEachPartOfThePicture)
{
    const QDateTime morning(QDate(2012, 12, 3), QTime(8, 5, 9));
    const QDateTime evening(QDate(2024, 1, 15), QTime(23, 59, 0));
    const QDateTime earlyYear(QDate(987, 7, 4), QTime(0, 0, 0));
    const struct {
        const char *picture;
        QDateTime value;
        const char *text;
    } cases[] = {
        {"yyyymmdd", morning, "20121203"},
        {"yymmdd", morning, "121203"},
        {"yyyy-m-d", morning, "2012-12-3"},
        {"yyyy-m-d", evening, "2024-1-15"},
        {"mmdd", evening, "0115"},
        {"hhnnss", morning, "080509"},
        {"hh:nn", evening, "23:59"},
        {"YYYYMMDD", morning, "20121203"},           // the letters in any case
        {"yyyyyy", morning, "201212"},               // "yyyy", then "yy"
        {"yyyy", earlyYear, "0987"},
        {"yy", earlyYear, "87"},
        {"yyyy年mm月dd日", morning, "2012年12月03日"}, // other characters stand for themselves
        {"'No.'yyyy", morning, "No.2012"},           // quoted text is not read as a picture
        {"\"mm\"mm", morning, "mm12"},
        {"yy'dd", morning, "12dd"},                  // an unclosed quote runs to the end
        {"''yy", morning, "12"},                     // an empty quote writes nothing
        {"", morning, ""},
        {"h n s y", morning, "h n s y"},             // single letters that are no part
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.picture), c.value), QString::fromUtf8(c.text)) << c.picture;
}
