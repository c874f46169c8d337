// Bill codes composed from a bill type's code rule.

#include "qzBillCodeRule.h"

#include <gtest/gtest.h>

TEST(qzBillCodeRuleTest, ComposeJoinsPrefixDelimitersDateAndPaddedNumber)
{
    const QDateTime date(QDate(2012, 12, 3), QTime(10, 20, 30));
    const struct {
        TqzBillCodeRule rule;
        qint64 number;
        const char *code;
    } cases[] = {
        {{"XS", "-", "无", "yyyymmdd", "0000"}, 7, "XS-201212030007"},      // delimiter 2 left out
        {{"XS", "-", "-", "yyyymmdd", "0000"}, 1, "XS-20121203-0001"},      // the template's rule
        {{"XS", "无", "无", "无", "0000"}, 7, "XS0007"},                    // prefix and number alone
        {{"XS", "", "", "yymm", "000"}, 42, "XS1212042"},
        {{"JH", "/", "#", "yyyy'年'", ""}, 7, "JH/2012年#7"},               // no padding
        {{"JH", "-", "-", "yyyymmdd", "00"}, 12345, "JH-20121203-12345"},  // a longer number is not cut
        {{"", "", "", "hhnnss", "0000"}, 3, "1020300003"},
        {{"XS", "无无", "-", "d", "0"}, 9, "XS无无3-9"},                    // only the whole word means none
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.rule.Compose(c.number, date), QString::fromUtf8(c.code)) << c.code;
}
