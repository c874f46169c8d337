// The parameter list with which actions are opened.

#include "qzParams.h"

#include <gtest/gtest.h>

namespace {

TEST(qzParams, AddParamAppendsOrOverwritesByNameWithoutRegardToCase)
{
    TqzParams params;
    params.AddParam(QStringLiteral("BillId"), qlonglong(1) << 40);
    params.AddParam(QStringLiteral("ReadOnly"), true, TDAParamDirection::Output);
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Param(1).Def().Direction, TDAParamDirection::Input) << "the kind given changes nothing";

    // The same name in another case: the value and the case of the caller,
    // the place and the kind of the parameter that was there.
    TDAParam &again = params.AddParam(QStringLiteral("BILLID"), qlonglong(7), TDAParamDirection::Output);
    EXPECT_EQ(&again, &params.Param(0));
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Param(0).Name(), QStringLiteral("BILLID"));
    EXPECT_EQ(params.Param(0).Value().toLongLong(), 7);
    EXPECT_EQ(params.Param(0).Def().Direction, TDAParamDirection::Input);
    EXPECT_EQ(params.ByName(QStringLiteral("readonly")).Value(), QVariant(true));
}

} // namespace
