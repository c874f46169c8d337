// The condition lists a query sends, built from real editors into the
// empty array the system service answers, as they go over 127.0.0.1 to the
// query service: what the builder asks the server for and the arrays the
// queries carry, read off the wire.

#include "QueryClientFixture.h"

#include "qzServerCoreLib_Types.h"

#include "TROBinMessage.h"

using namespace QueryTest;

namespace {

// Fills a TqzQueryParamObject with items from editors, fixed values, texts and functions, and
// checks the conditions it produces, mostly by decoding logged requests. Sent carries one list
// through the whole path: it clears the log, builds the list, sends the query, then lets Asked and
// Query read both requests back. The last test takes the same readings from queries run by real
// forms. The log is shared by the tests, and Query expects exactly one matching request, so the
// log has to be cleared before each run that is to be read.
class qzQueryClasses : public QueryClientFixture
{
protected:
    static void SetUpTestSuite() { StartClient(QStringLiteral("QueryClasses.WDB")); }
    static void TearDownTestSuite() { StopClient(); }

    // The window is passed as the parent, so a test doesn't delete its editors. An invalid QDate()
    // makes the editor of an empty date.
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
    // Looks at the name, the text flag and the first value only; Condition and ParamValue_2 may
    // hold anything.
    static bool IsEmptyElement(const qzQueryParam *p)
    {
        return p->ParamName.isEmpty() && !p->IsTextCondition && p->ParamValue.isNull();
    }
    // The day a value read off the wire holds: a date travels as the
    // remoting layer's date and time.
    static QDate DayOf(const QVariant &value)
    {
        // Compares the exact type and doesn't convert: a date sent as text gives an invalid QDate,
        // which differs from the expected day.
        return value.metaType() == QMetaType::fromType<RODateTime>() ? value.value<RODateTime>().date() : QDate();
    }

    // The element counts the client asked the server for since the log was
    // cleared, one per request.
    static QList<qint32> Asked()
    {
        // The list keeps the order of the requests, so comparing it checks their number too: {3}
        // means one request for three elements, and a second one would make it {3, 3}.
        QList<qint32> counts;
        for (const QByteArray &bytes : requests->Requests(u"GetQueryParamObject")) {
            TROBinMessage message;
            message.ReadFromStream(bytes);
            counts << message.Read(u"AParamCount").ReadInteger();
        }
        return counts;
    }
    // The data set and the condition array of the only request of the query
    // operation since the log was cleared.
    static std::pair<QString, std::unique_ptr<qzQueryParamList>> Query(QStringView operation)
    {
        const QList<QByteArray> sent = requests->Requests(operation);
        // An EXPECT, since googletest's ASSERT macros return without a value and can't be used in
        // a function that returns one. The check below then keeps last() off an empty list and
        // hands back a list object the caller can still read.
        EXPECT_EQ(sent.size(), 1) << operation.toString().toStdString();
        if (sent.isEmpty())
            return {QString(), std::make_unique<qzQueryParamList>()};
        TROBinMessage message;
        message.ReadFromStream(sent.last());
        QString dataSet = message.Read(u"ADataSetName").ReadAnsiString();
        return {dataSet, message.Read(u"AParamList").ReadArray<qzQueryParamList>()};
    }
    // The builder's list as the bill search sends it: one request for an
    // empty array of an element per item, then the query carrying the array
    // filled.
    std::unique_ptr<qzQueryParamList> Sent()
    {
        // Cleared before the list is built, because building it is what sends GetQueryParamObject;
        // clearing later would remove the request Asked looks for.
        requests->Clear();
        const auto list = params.BuildParamList();
        CoqzQueryService::Create(Framework()->GetMessage(), Framework()->GetChannel())
            ->ExecuteQuery(QStringLiteral("BillSearch"), list.get());
        // GetParamCount counts items without a value as well, so two filled items and an empty one
        // must ask for 3.
        EXPECT_EQ(Asked(), QList<qint32>{params.GetParamCount()});
        auto [dataSet, sent] = Query(u"ExecuteQuery");
        // The move is needed: a structured binding is not moved from implicitly on return, and a
        // unique_ptr can't be copied.
        return std::move(sent);
    }

    // googletest makes a new fixture object for each test, so every test starts with no items. A
    // test that builds several lists from it has to clear it in between.
    TqzQueryParamObject params;
};

// The second of three items has no value. The filled ones close up, so Y_BILLSTATUS, added third,
// arrives at index 1 and the empty element is left at index 2.
TEST_F(qzQueryClasses, ItemsWithoutValueLeaveEmptyElementsAtTheEnd)
{
    params.AddParamMap(QStringLiteral("Y_PARTNER_ID"), pcEqual, ValueEdit(kCustomer), false);
    params.AddParamMap(QStringLiteral("Y_OPERATOR_ID"), pcEqual, ValueEdit(QVariant()), false);
    params.AddParamMap(QStringLiteral("Y_BILLSTATUS"), pcDifferent, ValueEdit(2), false);
    const auto list = Sent();
    ASSERT_EQ(list->Count(), 3) << "one element per item, as many as the server was asked for";
    EXPECT_EQ(list->Items(0)->ParamName, QStringLiteral("Y_PARTNER_ID"));
    EXPECT_EQ(list->Items(0)->ParamValue.toLongLong(), kCustomer);
    EXPECT_EQ(list->Items(1)->ParamName, QStringLiteral("Y_BILLSTATUS"));
    EXPECT_EQ(list->Items(1)->Condition, int(pcDifferent));
    EXPECT_TRUE(IsEmptyElement(list->Items(2)));

    // Clearing forgets every item: the next list is built from new ones.
    params.Clear();
    EXPECT_EQ(params.GetParamCount(), 0);
    // Without items the builder still returns a list object, with a count of 0.
    EXPECT_EQ(params.BuildParamList()->Count(), 0);
}

// Unlike an editor without a value, an empty text keeps its place: added third, it arrives at
// index 2, between the partner at 1 and the sort order at 3.
TEST_F(qzQueryClasses, TextConditionsTravelAsWrittenAndOnlyThemselves)
{
    params.AddTextCondition(QStringLiteral("Y_TOTALMONEY > 100"));
    params.AddParamMap(QStringLiteral("Y_PARTNER_ID"), pcEqual, ValueEdit(kCustomer), false);
    params.AddTextCondition(QString());
    params.AddParamMap(QStringLiteral("Order by"), pcEqual, QVariant(QStringLiteral("Y_BILLDATE")));
    const auto list = Sent();
    ASSERT_EQ(list->Count(), 4);
    EXPECT_TRUE(list->Items(0)->IsTextCondition);
    EXPECT_EQ(list->Items(0)->ParamValue.toString(), QStringLiteral("Y_TOTALMONEY > 100"));
    EXPECT_FALSE(list->Items(1)->IsTextCondition) << "the editor's item after it is no text condition";
    EXPECT_TRUE(IsEmptyElement(list->Items(2))) << "an empty text sends an element the server skips";
    EXPECT_EQ(list->Items(3)->ParamName, QStringLiteral("Order by"));
    EXPECT_EQ(list->Items(3)->ParamValue.toString(), QStringLiteral("Y_BILLDATE"));
}

// Each case binds one item and names the one element expected for it. Dates in a range travel as
// quoted text with the end moved on a day, so that 8 December is sent as '2012-12-09' and the
// whole last day falls before it.
TEST_F(qzQueryClasses, DateRangesEndBeforeTheDayAfterTheEndDate)
{
    struct Case
    {
        const char *what;
        // Takes the builder as an argument, so a case can be written down before its item is
        // added. The lambdas capture the two dates by reference and run while those are still in
        // scope.
        std::function<void(TqzQueryParamObject &)> bind;
        QVariant begin, end; // null end: no element
        bool between = true;
    };
    const QDate first(2012, 12, 1), last(2012, 12, 8);
    const QList<Case> cases = {
        {"two date editors", [&](auto &p) { p.AddBetweenMap(QStringLiteral("Y_BILLDATE"), DateEdit(first), DateEdit(last)); },
         QStringLiteral("'2012-12-01'"), QStringLiteral("'2012-12-09'")},
        {"fixed dates", [&](auto &p) {
             // The times of day are dropped: 08:00 and 20:00 give the same two texts as the date
             // editors.
             p.AddBetweenMap(QStringLiteral("Y_BILLDATE"), QDateTime(first, QTime(8, 0)), QDateTime(last, QTime(20, 0)));
         },
         QStringLiteral("'2012-12-01'"), QStringLiteral("'2012-12-09'")},
        {"an empty end date", [&](auto &p) { p.AddBetweenMap(QStringLiteral("Y_BILLDATE"), DateEdit(first), DateEdit(QDate())); },
         QVariant(), QVariant()},
        {"a number range", [&](auto &p) { p.AddBetweenMap(QStringLiteral("Y_TOTALMONEY"), ValueEdit(5), ValueEdit(10)); },
         QStringLiteral("'5'"), QStringLiteral("'10'")},
        {"a code range with a quote", [&](auto &p) {
             // The quote within the value is doubled, so A'1 becomes 'A''1'. The end stays 'B', as
             // the extra day is for dates alone.
             p.AddBetweenMap(QStringLiteral("Y_CODE"), ValueEdit(QStringLiteral("A'1")), ValueEdit(QStringLiteral("B")));
         },
         QStringLiteral("'A''1'"), QStringLiteral("'B'")},
        {"an end date editor adding one", [&](auto &p) {
             // The last argument asks for the extra day on a single date: 8 December goes out as
             // the 9th, as a date value and not as quoted text.
             p.AddParamMap(QStringLiteral("Y_BILLDATE"), pcLess, DateEdit(last), true);
         },
         QDate(2012, 12, 9), QVariant(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The builder is shared by the cases; without this the second list would hold two
        // elements.
        params.Clear();
        c.bind(params);
        const auto list = Sent();
        ASSERT_EQ(list->Count(), 1);
        const qzQueryParam *p = list->Items(0);
        if (c.begin.isNull()) {
            EXPECT_TRUE(IsEmptyElement(p)) << "a range without end sends nothing";
            continue;
        }
        EXPECT_EQ(p->IsBetween, c.between);
        // A date comes back as RODateTime, so it is compared by its day; the quoted texts compare
        // directly.
        if (c.begin.metaType().id() == QMetaType::QDate)
            EXPECT_EQ(DayOf(p->ParamValue), c.begin.toDate());
        else
            EXPECT_EQ(p->ParamValue, c.begin);
        // For the single date the expected end is an unset QVariant, so this also checks that no
        // second value was sent.
        EXPECT_EQ(p->ParamValue_2, c.end);
        EXPECT_EQ(p->Condition, int(c.between ? pcBetween : pcLess));
    }
}

// The function counts its own calls and derives its value from the count: 10 for the first call,
// 20 for a second. The zero after adding and the 10 in the list show one call, made while
// building.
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

TEST_F(qzQueryClasses, EachRunAsksForOneArrayAndSendsTheFormsConditions)
{
    // The bill search: one begin–end item from the two date editors.
    auto *search = Open("单据搜索");
    SetRange(search, QDate(2012, 12, 1), QDate(2012, 12, 8));
    // Drops whatever opening the form sent, so that the log holds this run alone.
    requests->Clear();
    search->DoQuery();
    EXPECT_EQ(Asked(), QList<qint32>{1});
    {
        const auto [dataSet, list] = Query(u"ExecuteQuery");
        EXPECT_EQ(dataSet, QStringLiteral("BillSearch"));
        ASSERT_EQ(list->Count(), 1);
        const qzQueryParam *range = list->Items(0);
        EXPECT_EQ(range->ParamName, QStringLiteral("Y_BILLDATE"));
        EXPECT_EQ(range->Condition, int(pcBetween));
        EXPECT_TRUE(range->IsBetween);
        EXPECT_FALSE(range->IsTextCondition);
        EXPECT_EQ(range->ParamValue, QVariant(QStringLiteral("'2012-12-01'")));
        EXPECT_EQ(range->ParamValue_2, QVariant(QStringLiteral("'2012-12-09'")));
    }

    // The sales summary: seven items, the end date one day on; every run
    // asks again.
    auto *sales = Open("商品销售汇总");
    SetRange(sales, Day(7), Day(0));
    // The second run shows that the array of the first is not used again: the log is emptied, and
    // a new request for 7 elements has to appear.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        requests->Clear();
        sales->DoQuery();
        EXPECT_EQ(Asked(), QList<qint32>{7});
        EXPECT_TRUE(requests->Requests(u"ExecuteQuery").isEmpty());
        const auto [dataSet, list] = Query(u"ExecuteQueryBySP");
        EXPECT_EQ(dataSet, QStringLiteral("P_REPORT_SALE_GOODS"));
        ASSERT_EQ(list->Count(), 7);
        QStringList names;
        for (int i = 0; i < list->Count(); ++i)
            names << list->Items(i)->ParamName;
        EXPECT_EQ(names, (QStringList{QStringLiteral("STARTDATE"), QStringLiteral("ENDDATE"),
                                      QStringLiteral("INCLUDESALEBILL"), QStringLiteral("INCLUDESALERETURNBILL"),
                                      QStringLiteral("INCLUDERETAILBILL"), QStringLiteral("INCLUDERETAILRETURNBILL"),
                                      QStringLiteral("LINEMODE")}));
        EXPECT_EQ(DayOf(list->Items(0)->ParamValue), Day(7));
        // Day counts backwards from today, so Day(-1) is tomorrow. Here the range is two separate
        // items and not one begin–end item, which is why IsBetween stays false.
        EXPECT_EQ(DayOf(list->Items(1)->ParamValue), Day(-1)) << "the day after the end date";
        EXPECT_FALSE(list->Items(1)->IsBetween);
        EXPECT_EQ(list->Items(6)->ParamValue.toInt(), 1);
    }
    EXPECT_TRUE(Column(sales->QueryDataTable, "CODE_").contains(QStringLiteral("YL001")));
}

} // namespace
