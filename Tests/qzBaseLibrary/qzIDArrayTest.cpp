/*
 * Checks the id list: the duplicate rule of Add, the removal of one occurrence at a time, and both
 * text forms.
 */
#include "qzIDArray.h"

#include "qzExceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(TqzIDArray, AddRemoveAndUniqueness)
{
    TqzIDArray ids;
    ids.Add(7, true);
    ids.Add(7, true);
    EXPECT_EQ(ids.GetSize(), 1);
    ids.Add(7, false);
    ids.Add(7, false);
    // The flag true skipped the second 7, while false let two more in, so 1 became 3. Remove then
    // takes out a single 7, leaving 2.
    EXPECT_EQ(ids.GetSize(), 3);
    ids.Remove(7);
    EXPECT_EQ(ids.GetSize(), 2);
    ids.Remove(8);
    EXPECT_EQ(ids.GetSize(), 2);
    EXPECT_TRUE(ids.Exists(7));
    EXPECT_FALSE(ids.Exists(-7));
}

TEST(TqzIDArray, TextForms)
{
    TqzIDArray ids;
    EXPECT_EQ(ids.ToIdListText(), QString());
    for (qint64 id : {qint64(5), qint64(-2), qint64(12)})
        ids.Add(id);
    EXPECT_EQ(ids.ToIdListText(), QStringLiteral("~5~;~-2~;~12~"));

    QStringList texts{QStringLiteral("stale")};
    ids.ToStringArray(texts);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("5"), QStringLiteral("-2"), QStringLiteral("12")}));

    TqzIDArray back;
    back.Add(99);
    // Reading replaces what was held, so 99 goes, but it keeps order and duplicates.
    back.FromStringArray({QStringLiteral("9223372036854775807"), QStringLiteral("3"), QStringLiteral("3")});
    EXPECT_EQ(back.Ids(), (QList<qint64>{std::numeric_limits<qint64>::max(), 3, 3}));
    EXPECT_THROW(back.FromStringArray({QStringLiteral("1"), QStringLiteral("x")}), EqzError);
}

} // namespace
