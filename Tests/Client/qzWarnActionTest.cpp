// The home page's warning processors against the real server over TCP on a
// seeded copy of the demo profile (HomePageClient.h tells the seed): the
// figures the first refresh after the login wrote, the details the items
// open, the refresh switched off, nested and failing refreshes, and the
// chart.
#include "HomePageClient.h"

#include "qzParams.h"
#include "qzWarnAction.h"

#include "DADataTable.h"
#include "MessageDlg.h"
#include "dxLayoutControl.h"
#include "qzExceptions.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using TestSupport::Text;

// Starts one logged-in client for the whole suite and compares what a refresh writes into the
// window's layout items, the chart dataset and the processors with fixed figures. A click on an
// item travels through its processor to a registered action; here those actions are recording
// ones, which leave their parameters in a map shared by the tests. The channel counts the typed
// calls and runs a hook at each one, which is how the tests look into a refresh or break it
// midway. Window, configuration and action repository outlive a single test, so a test that
// changes them affects those after it.
[[maybe_unused]] static const bool warnServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

// Records the parameters it is run with under its action's name.
class TRecordingAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    using TqzNonFormAction::TqzNonFormAction;
    // Copies the parameters before the base class runs, so they are on record whatever the base
    // Execute returns. Each run replaces the whole map stored under the action's name: a test that
    // clicks twice has to check between the clicks.
    bool Execute() override
    {
        QVariantMap values;
        // The map is keyed by parameter name, so order is lost and a repeated name would keep its
        // last value.
        for (int i = 0; i < Params().Count(); ++i)
            values.insert(Params().Param(i).Name(), Params().Param(i).Value());
        HomePageTest::Recorded()[GetActionName()] = values;
        return TqzNonFormAction::Execute();
    }
};

// The repository keeps one action per class: one recording class per
// detail action.
class TRecordingStockAction : public TRecordingAction
{
    Q_OBJECT
public:
    using TRecordingAction::TRecordingAction;
};

class TRecordingExpiryAction : public TRecordingAction
{
    Q_OBJECT
public:
    using TRecordingAction::TRecordingAction;
};

// Writes a figure the way every counting processor does.
class TCountProbe : public TqzWarnProcessor
{
public:
    explicit TCountProbe(TdxLayoutItem *item) : m_item(item) {}
    bool GetEnabled() override { return true; }
    TdxLayoutItem *GetLayoutItem() override { return m_item; }
    void ShowDetail() override {}
    void RefreshWarning() override {}
    using TqzWarnProcessor::WriteCount;

private:
    // Borrowed from the window: the probe does not delete it, so the item must outlive the probe.
    TdxLayoutItem *m_item;
};

class qzWarnAction : public HomePageTest::HomePageFixture
{
protected:
    // The client starts first, then the detail actions are exchanged. Each old name is
    // unregistered before a recording action takes it, because the items find their detail by that
    // name.
    static void SetUpTestSuite()
    {
        StartClient(QStringLiteral("ClientWarnings.WDB"));
        // The query module's details give way to actions that record.
        for (const char *detail : {"单据查询", "商品库存上下限报警"})
            ActionRepository()->UnRegisterAction(Text(detail));
        ActionRepository()->RegisterAction(9301, Text("单据查询"), ActionClassOf<TRecordingAction>(), nullptr,
                                           atSystem);
        ActionRepository()->RegisterAction(9302, Text("商品库存上下限报警"), ActionClassOf<TRecordingStockAction>(),
                                           nullptr, atSystem);
        ActionRepository()->UnRegisterAction(Text("商品保质期查询"));
        ActionRepository()->RegisterAction(9303, Text("商品保质期查询"), ActionClassOf<TRecordingExpiryAction>(),
                                           nullptr, atSystem);
    }
    static void TearDownTestSuite() { StopClient(); }

    // Finds the first live processor that is a T or derives from it, or answers null when there is
    // none. The controller keeps ownership, so the pointer is good only while the controller holds
    // that processor.
    template <class T>
    static T *Processor()
    {
        for (const auto &p : WarnController()->Processors())
            if (auto *found = dynamic_cast<T *>(p.get()))
                return found;
        return nullptr;
    }
};

TEST_F(qzWarnAction, TheFirstRefreshShowsTheSeededFigures)
{
    // Retail is not in this system's catalogue: its processor never
    // exists. The repair module loads at login, and with it the repair
    // time-limit warning.
    EXPECT_EQ(WarnController()->Processors().size(), 20u);
    EXPECT_EQ(Processor<TqzVIPBirthPromptProcessor>(), nullptr);
    EXPECT_NE(Processor<TqzCompleteLimitWarnProcessor>(), nullptr);

    // No refresh is called in this test: these captions must still be what the login left.
    EXPECT_EQ(window->lcTipPurchase->Caption(), QStringLiteral("2"));
    EXPECT_EQ(window->lcTipSale->Caption(), QStringLiteral("3"));
    EXPECT_EQ(window->lcYsdSale->Caption(), QStringLiteral("1"));
    EXPECT_EQ(window->lcYsdPurchase->Caption(), QStringLiteral("0"));

    // This item shows a sentence instead of a number, so the count of 2 is checked on the
    // processor. WarnData holds the store house, the same id that a click on the item later passes
    // as StoreHouseId.
    EXPECT_EQ(window->lcWarnStock->Caption(), Text("发现有部份商品超出库存上下限"));
    EXPECT_EQ(window->lcWarnStock->CaptionImageIndex(), 21);
    EXPECT_EQ(window->lcWarnStock->LookAndFeel(), window->lfHotTrack2);
    auto *stock = Processor<TqzStockWarnProcessor>();
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->WarnCount, 2);
    EXPECT_EQ(stock->WarnData.toLongLong(), HomePageTest::kMainStore);

    EXPECT_EQ(window->lcWarnGoodsToDate->Caption(), QStringLiteral("1"));
    EXPECT_EQ(window->lcWarnGoodsToDate->CaptionImageIndex(), 21);
    EXPECT_EQ(window->lcWarnGoodsOverDate->Caption(), QStringLiteral("2"));
    EXPECT_EQ(window->lcWarnGoodsOverDate->CaptionImageIndex(), 21);

    // The chart: one row per day from the first of the month to today (the
    // range ends before tomorrow), today's sale in it.
    TDADataTable &chart = *window->cdsChart;
    const QDate today = QDate::currentDate();
    // On the 14th this means 14 rows, days without sales included.
    ASSERT_EQ(chart.RecordCount(), today.day());
    chart.First();
    EXPECT_EQ(chart.FieldByName(QStringLiteral("BILLDATE")).Value().toDate(), QDate(today.year(), today.month(), 1));
    chart.Last();
    EXPECT_EQ(chart.FieldByName(QStringLiteral("BILLDATE")).Value().toDate(), today);
    EXPECT_NEAR(chart.FieldByName(QStringLiteral("SALEINCOME")).AsFloat(), 50, 1e-9);
    EXPECT_NEAR(chart.FieldByName(QStringLiteral("SALEPROFIT")).AsFloat(), 34, 1e-9);
    const QList<QAbstractSeries *> series = window->chChart->chart()->series();
    // The expense series is hidden but still present, so three series are counted and the gross
    // profit stays at index 2. The assertion guards the indexing below.
    ASSERT_EQ(series.size(), 3);
    EXPECT_EQ(series[0]->name(), Text("销售收入"));
    EXPECT_EQ(series[1]->name(), Text("费用支出"));
    EXPECT_FALSE(series[1]->isVisible());
    EXPECT_EQ(series[2]->name(), Text("毛利润"));
}

TEST_F(qzWarnAction, ItemsOpenTheirDetailWithOneParameter)
{
    HomePageTest::Recorded().clear();
    emit window->lcTipPurchase->CaptionClicked();
    // The purchase and sale tips open the same action and differ only in p1, 0 or 1. Comparing the
    // whole map also proves that no further parameter is passed.
    EXPECT_EQ(HomePageTest::Recorded().value(Text("单据查询")), (QVariantMap{{QStringLiteral("p1"), 0}}));
    emit window->lcTipSale->CaptionClicked();
    EXPECT_EQ(HomePageTest::Recorded().value(Text("单据查询")), (QVariantMap{{QStringLiteral("p1"), 1}}));
    emit window->lcWarnStock->CaptionClicked();
    EXPECT_EQ(HomePageTest::Recorded().value(Text("商品库存上下限报警")).value(QStringLiteral("StoreHouseId")).toLongLong(),
              HomePageTest::kMainStore);
    emit window->lcWarnGoodsOverDate->CaptionClicked();
    EXPECT_EQ(HomePageTest::Recorded().value(Text("商品保质期查询")), (QVariantMap{{QStringLiteral("p1"), 1}}));
}

TEST_F(qzWarnAction, WithThePanelOffNoProcessorAsksTheServer)
{
    ClientConfig()->ShowTipPannel = false;
    // Closed beforehand, so that a refresh which wrongly reached the chart would show as an active
    // dataset.
    window->cdsChart->Close();
    WarnController()->RefreshAll();
    ClientConfig()->ShowTipPannel = true;
    EXPECT_EQ(channel->calls, 0);
    EXPECT_FALSE(window->cdsChart->Active());

    // With it on, every figure but the chart's is one typed call.
    WarnController()->RefreshAll();
    // Twenty processors less the chart's give 19. The exact figure holds only if the channel's
    // count was zero when the test began.
    EXPECT_EQ(channel->calls, 19);
    EXPECT_TRUE(window->cdsChart->Active());
}

TEST_F(qzWarnAction, ANestedRefreshReturnsAtOnce)
{
    // Starts at -1, so a hook that never ran cannot pass for a nested refresh without calls.
    int nestedCalls = -1;
    channel->before = [&](int call) {
        // Nest at the first call only. The count is already 1 when the hook runs, and it must
        // still be 1 after the inner RefreshAll, which shows that the inner one asked nothing
        // while the outer one went on to 19.
        if (call != 1)
            return;
        EXPECT_TRUE(WarnController()->Busy());
        WarnController()->RefreshAll();
        nestedCalls = channel->calls;
    };
    WarnController()->RefreshAll();
    EXPECT_EQ(nestedCalls, 1);
    EXPECT_EQ(channel->calls, 19);
    EXPECT_FALSE(WarnController()->Busy());
}

TEST_F(qzWarnAction, AFailureEndsTheRefreshAndRestoresTheCursorAndTheFlag)
{
    // Captions the server would never give: whichever is still there afterwards belongs to an item
    // the refresh did not reach. This relies on the order of the processors, stock before the
    // third call and purchase tip not before it.
    window->lcTipPurchase->SetCaption(QStringLiteral("7"));
    window->lcWarnStock->SetCaption(QStringLiteral("old"));
    channel->before = [](int call) {
        if (call == 3)
            throw EqzError(QStringLiteral("服务器出错了"));
    };
    try {
        WarnController()->RefreshAll();
        ADD_FAILURE() << "the failure did not reach the caller";
    } catch (const EqzError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), Text("服务器出错了"));
    }
    // The count stops at the failing call, so no later processor was asked.
    EXPECT_EQ(channel->calls, 3);
    EXPECT_EQ(window->lcWarnStock->Caption(), Text("发现有部份商品超出库存上下限")) << "before the failure";
    EXPECT_EQ(window->lcTipPurchase->Caption(), QStringLiteral("7")) << "after the failure";
    EXPECT_FALSE(WarnController()->Busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    channel->before = nullptr;
    // A busy flag left set would make this refresh return at once and leave the "7" standing.
    WarnController()->RefreshAll();
    EXPECT_EQ(window->lcTipPurchase->Caption(), QStringLiteral("2"));
}

TEST_F(qzWarnAction, CountsShowWithTheirImage)
{
    TdxLayoutItem *item = window->lcWarnOverLimitDay;
    TCountProbe probe(item);
    // Zero takes image 2 and a positive figure image 21. A negative figure is treated as zero: -3
    // shows "0" with image 2.
    const struct
    {
        qint32 figure;
        const char *caption;
        int image;
    } cases[] = {{0, "0", 2}, {1, "1", 21}, {5, "5", 21}, {-3, "0", 2}};
    for (const auto &c : cases) {
        probe.WriteCount(c.figure, true);
        EXPECT_EQ(item->Caption(), QLatin1String(c.caption)) << c.figure;
        EXPECT_EQ(item->CaptionImageIndex(), c.image) << c.figure;
    }
}

TEST_F(qzWarnAction, TheChartAsksForTheMonthUpToTomorrow)
{
    // The range starts on the first of the month and its end is the day after today, exclusive.
    // The first of December still spans one day, and the 31st ends on 2027-01-01, across the year.
    const struct
    {
        QDate today;
        const char *sql;
    } cases[] = {
        {QDate(2026, 12, 14), "SELECT * FROM P_REPORT_BUSINESSPERDAY(2, 77, '2026-12-01', '2026-12-15')"},
        {QDate(2026, 12, 1), "SELECT * FROM P_REPORT_BUSINESSPERDAY(2, 77, '2026-12-01', '2026-12-02')"},
        {QDate(2026, 12, 31), "SELECT * FROM P_REPORT_BUSINESSPERDAY(2, 77, '2026-12-01', '2027-01-01')"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TqzChartProcessor::ChartSQL(2, 77, c.today), QLatin1String(c.sql));

    // Without rows the chart is empty and keeps its caption.
    const QString caption = window->lcChartGroup->Caption();
    // RefreshChart is called directly on the closed dataset, without a controller refresh that
    // would open it again. The series drawn earlier must go.
    window->cdsChart->Close();
    window->RefreshChart();
    EXPECT_TRUE(window->chChart->chart()->series().isEmpty());
    EXPECT_EQ(window->lcChartGroup->Caption(), caption);
}

} // namespace

#include "qzWarnActionTest.moc"
