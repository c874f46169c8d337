// The condition lists a query sends, built from real editors and filled
// into the empty array the system service answers over 127.0.0.1.

#include "QueryClientFixture.h"

#include "qzServerCoreLib_Types.h"

[[maybe_unused]] static const bool serverEnvironmentClasses = ServerTest::UseServerEnvironment("qzQueryTest");

using namespace QueryTest;

namespace {

class qzQueryClasses : public QueryClientFixture
{
protected:
    static void SetUpTestSuite() { StartClient(QStringLiteral("QueryClasses.WDB")); }
    static void TearDownTestSuite() { StopClient(); }

    static TcxDateEdit *DateEdit(const QDate &day)
    {
        auto *edit = new TcxDateEdit(window);
        edit->SetDate(day);
        return edit;
    }
    static TcxCustomEdit *ValueEdit(const QVariant &value)
    {
        auto *edit = new TcxCustomEdit(window);
        edit->SetEditValue(value);
        return edit;
    }
    static bool IsEmptyElement(const qzQueryParam *p)
    {
        return p->ParamName.isEmpty() && !p->IsTextCondition && p->ParamValue.isNull();
    }

    TqzQueryParamObject params;
};

TEST_F(qzQueryClasses, ItemsWithoutValueLeaveEmptyElementsAtTheEnd)
{
    params.AddParamMap(QStringLiteral("Y_PARTNER_ID"), pcEqual, ValueEdit(kCustomer), false);
    params.AddParamMap(QStringLiteral("Y_OPERATOR_ID"), pcEqual, ValueEdit(QVariant()), false);
    params.AddParamMap(QStringLiteral("Y_BILLSTATUS"), pcDifferent, ValueEdit(2), false);
    const auto list = params.BuildParamList();
    ASSERT_EQ(list->Count(), 3) << "one element per item, as many as the server was asked for";
    EXPECT_EQ(list->Items(0)->ParamName, QStringLiteral("Y_PARTNER_ID"));
    EXPECT_EQ(list->Items(0)->ParamValue.toLongLong(), kCustomer);
    EXPECT_EQ(list->Items(1)->ParamName, QStringLiteral("Y_BILLSTATUS"));
    EXPECT_EQ(list->Items(1)->Condition, int(pcDifferent));
    EXPECT_TRUE(IsEmptyElement(list->Items(2)));

    // Clearing forgets every item: the next list is built from new ones.
    params.Clear();
    EXPECT_EQ(params.GetParamCount(), 0);
    EXPECT_EQ(params.BuildParamList()->Count(), 0);
}

TEST_F(qzQueryClasses, TextConditionsTravelAsWrittenAndOnlyThemselves)
{
    params.AddTextCondition(QStringLiteral("Y_TOTALMONEY > 100"));
    params.AddParamMap(QStringLiteral("Y_PARTNER_ID"), pcEqual, ValueEdit(kCustomer), false);
    params.AddTextCondition(QString());
    params.AddParamMap(QStringLiteral("Order by"), pcEqual, QVariant(QStringLiteral("Y_BILLDATE")));
    const auto list = params.BuildParamList();
    ASSERT_EQ(list->Count(), 4);
    EXPECT_TRUE(list->Items(0)->IsTextCondition);
    EXPECT_EQ(list->Items(0)->ParamValue.toString(), QStringLiteral("Y_TOTALMONEY > 100"));
    EXPECT_FALSE(list->Items(1)->IsTextCondition) << "the editor's item after it is no text condition";
    EXPECT_TRUE(IsEmptyElement(list->Items(2))) << "an empty text sends an element the server skips";
    EXPECT_EQ(list->Items(3)->ParamName, QStringLiteral("Order by"));
    EXPECT_EQ(list->Items(3)->ParamValue.toString(), QStringLiteral("Y_BILLDATE"));
}

TEST_F(qzQueryClasses, DateRangesEndBeforeTheDayAfterTheEndDate)
{
    struct Case
    {
        const char *what;
        std::function<void(TqzQueryParamObject &)> bind;
        QVariant begin, end; // null end: no element
        bool between = true;
    };
    const QDate first(2012, 12, 1), last(2012, 12, 8);
    const QList<Case> cases = {
        {"two date editors", [&](auto &p) { p.AddBetweenMap(QStringLiteral("Y_BILLDATE"), DateEdit(first), DateEdit(last)); },
         QStringLiteral("'2012-12-01'"), QStringLiteral("'2012-12-09'")},
        {"fixed dates", [&](auto &p) {
             p.AddBetweenMap(QStringLiteral("Y_BILLDATE"), QDateTime(first, QTime(8, 0)), QDateTime(last, QTime(20, 0)));
         },
         QStringLiteral("'2012-12-01'"), QStringLiteral("'2012-12-09'")},
        {"an empty end date", [&](auto &p) { p.AddBetweenMap(QStringLiteral("Y_BILLDATE"), DateEdit(first), DateEdit(QDate())); },
         QVariant(), QVariant()},
        {"a number range", [&](auto &p) { p.AddBetweenMap(QStringLiteral("Y_TOTALMONEY"), ValueEdit(5), ValueEdit(10)); },
         QStringLiteral("'5'"), QStringLiteral("'10'")},
        {"a code range with a quote", [&](auto &p) {
             p.AddBetweenMap(QStringLiteral("Y_CODE"), ValueEdit(QStringLiteral("A'1")), ValueEdit(QStringLiteral("B")));
         },
         QStringLiteral("'A''1'"), QStringLiteral("'B'")},
        {"an end date editor adding one", [&](auto &p) {
             p.AddParamMap(QStringLiteral("ENDDATE"), pcEqual, DateEdit(last), true);
         },
         QDate(2012, 12, 9), QVariant(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        params.Clear();
        c.bind(params);
        const auto list = params.BuildParamList();
        ASSERT_EQ(list->Count(), 1);
        const qzQueryParam *p = list->Items(0);
        if (c.begin.isNull()) {
            EXPECT_TRUE(IsEmptyElement(p)) << "a range without end sends nothing";
            continue;
        }
        EXPECT_EQ(p->IsBetween, c.between);
        if (c.begin.metaType().id() == QMetaType::QDate)
            EXPECT_EQ(p->ParamValue.toDate(), c.begin.toDate());
        else
            EXPECT_EQ(p->ParamValue, c.begin);
        EXPECT_EQ(p->ParamValue_2, c.end);
        EXPECT_EQ(p->Condition, int(c.between ? pcBetween : pcEqual));
    }
}

TEST_F(qzQueryClasses, ValueFunctionsAreAskedWhenTheListIsBuilt)
{
    int asked = 0;
    params.AddParamMap(QStringLiteral("AGOODSCLASS_ID"), pcEqual, [&]() -> QVariant { return ++asked * 10; });
    params.AddParamMap(QStringLiteral("LINEMODE"), pcEqual, QVariant(1));
    EXPECT_EQ(asked, 0);
    const auto list = params.BuildParamList();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list->Items(0)->ParamValue.toInt(), 10);
    EXPECT_EQ(list->Items(1)->ParamValue.toInt(), 1);
}

} // namespace
