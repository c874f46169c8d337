#include "IBCSqlText.h"

#include <gtest/gtest.h>

TEST(IBCSqlText, NamedParametersBecomePositional)
{
    struct Case
    {
        const char *in, *out;
        QStringList names;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {"select * from t where a = :A and b = :b", "select * from t where a = ? and b = ?", {"A", "b"}, {0, 1}},
        {"update t set a = :X, b = :x where c = ?", "update t set a = ?, b = ? where c = ?", {"X", ""}, {0, 0, 1}},
        {"select ':A', \":B\" from t -- :C\n/* :D */ where x=:E", "select ':A', \":B\" from t -- :C\n/* :D */ where x=?",
         {"E"}, {0}},
        {"select 'it''s :A' || :B from t", "select 'it''s :A' || ? from t", {"B"}, {0}},
        {"select q'{:A ' }' || :B from t", "select q'{:A ' }' || ? from t", {"B"}, {0}},
        {"select a::b, arr[1:2], x : y from t", "select a::b, arr[1:2], x : y from t", {}, {}},
        {"select :\"my name\" from t", "select ? from t", {"my name"}, {0}},
        {"select :名称 from t", "select ? from t", {"名称"}, {0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.in);
        const IBCSqlText::ParsedParams p = IBCSqlText::ParseParams(QString::fromUtf8(k.in));
        EXPECT_EQ(p.sql, QString::fromUtf8(k.out));
        EXPECT_EQ(p.names, k.names);
        EXPECT_EQ(p.positions, k.positions);
    }
}
