/*
 * Checks when a string list that owns its attached objects frees them and when it hands them back.
 */
#include "qzObjectStringList.h"

#include <QtCore/QPointer>

#include <gtest/gtest.h>

namespace {

TEST(TqzObjectStringList, OwnsItsObjects)
{
    // A QPointer becomes null once its object is destroyed, which lets the test watch each one.
    QPointer<QObject> cleared(new QObject), deleted(new QObject), freedByClear(new QObject), destroyed(new QObject);
    {
        TqzObjectStringList list;
        list.AddObject(QStringLiteral("a"), cleared);
        list.AddObject(QStringLiteral("b"), deleted);
        list.Add(QStringLiteral("no object"));
        // The search ignores case, so "B" finds "b".
        EXPECT_EQ(list.IndexOf(QStringLiteral("B")), 1);

        // Deleting one item hands its object back.
        QObject *back = list.Delete(1);
        EXPECT_EQ(back, deleted.data());
        EXPECT_FALSE(deleted.isNull());
        delete back;

        list.ClearObjects();
        EXPECT_TRUE(cleared.isNull());
        // ClearObjects frees the objects but keeps the strings; the deleted "b" leaves two.
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Objects(0), nullptr);

        list.AddObject(QStringLiteral("c"), freedByClear);
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(freedByClear.isNull());
        list.AddObject(QStringLiteral("d"), destroyed);
    }
    EXPECT_TRUE(destroyed.isNull());
}

} // namespace
