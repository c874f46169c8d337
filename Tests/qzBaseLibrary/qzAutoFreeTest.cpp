/*
 * Counts destructor calls to show that AutoFree frees what it guards exactly once, when the last
 * reference goes.
 */
#include "qzAutoFree.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
    explicit Counted(int &frees) : frees(frees) {}
    ~Counted() { ++frees; }
    int &frees;
};

TEST(TqzAutoFree, FreesOnceWhenTheLastReferenceGoes)
{
    int frees = 0;
    IqzAutoFree copy;
    {
        auto guard = AutoFree(new Counted(frees));
        copy = guard;
    }
    EXPECT_EQ(frees, 0); // a copy keeps the object alive
    copy.reset();
    EXPECT_EQ(frees, 1);

    {
        // Adds two objects and a list of two to the one already freed, 1 + 2 + 2 = 5; the null
        // pointer adds nothing.
        auto guard = AutoFree(new Counted(frees), new Counted(frees), static_cast<Counted *>(nullptr));
        auto list = AutoFree(QList<Counted *>{new Counted(frees), new Counted(frees)});
    }
    EXPECT_EQ(frees, 5);
}

} // namespace
