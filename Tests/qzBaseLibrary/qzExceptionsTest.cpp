// The system's failures: the user's text, and where they were raised for
// the log, also once another text has wrapped them.

#include "qzExceptions.h"

#include "ExceptionText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

EqzError raisedHere(int &line)
{
    line = __LINE__ + 1;
    return EqzError(QStringLiteral("库存不足！"));
}

TEST(qzExceptions, AWrappedFailureKeepsWhereItsCauseWasRaised)
{
    int line = 0;
    const EqzError cause = raisedHere(line);
    EXPECT_TRUE(cause.where().contains(QStringLiteral("qzExceptionsTest.cpp:%1").arg(line))) << cause.what();

    const EqzError wrapped(QStringLiteral("保存单据发生错误!") + ExceptionText(cause), cause);
    EXPECT_EQ(wrapped.message(), QStringLiteral("保存单据发生错误!库存不足！"));
    EXPECT_EQ(wrapped.where(), cause.where());

    // A cause of another family has no place of its own: the wrap is where
    // the failure became the system's.
    const int wrapLine = __LINE__ + 1;
    const EqzError foreign(QStringLiteral("保存单据发生错误!"), std::runtime_error("deadlock"));
    EXPECT_TRUE(foreign.where().contains(QStringLiteral("qzExceptionsTest.cpp:%1").arg(wrapLine)));
}

} // namespace
