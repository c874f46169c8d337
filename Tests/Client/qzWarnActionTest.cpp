// The home page's warning processors against the real server over TCP on a
// seeded copy of the demo profile (HomePageClient.h tells the seed): the
// figures the first refresh after the login wrote, the details the items
// open, the refresh switched off, nested and failing refreshes, and the
// chart.
#include "HomePageClient.h"

#include "qzClientHooks.h"
#include "qzParams.h"
#include "qzWarnAction.h"

#include "DADataTable.h"
#include "MessageDlg.h"
#include "ModalAnswers.h"
#include "cxGridChartView.h"
#include "dxLayoutControl.h"
#include "qzExceptions.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QPieSeries>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using TestSupport::Text;

[[maybe_unused]] static const bool warnServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

// Records the parameters it is run with under its action's name.
class TRecordingAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    using TqzNonFormAction::TqzNonFormAction;
    bool Execute() override
    {
        QVariantMap values;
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
    TdxLayoutItem *m_item;
};

class qzWarnAction : public HomePageTest::HomePageFixture
{
protected:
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
    // The retail module loads at start, and with it the VIP birthday
    // reminder; the repair module at login, and with it the repair
    // time-limit warning.
    EXPECT_EQ(WarnController()->Processors().size(), 21u);
    EXPECT_NE(Processor<TqzVIPBirthPromptProcessor>(), nullptr);
    EXPECT_NE(Processor<TqzCompleteLimitWarnProcessor>(), nullptr);

    EXPECT_EQ(window->lcTipPurchase->Caption(), QStringLiteral("2"));
    EXPECT_EQ(window->lcTipSale->Caption(), QStringLiteral("3"));
    EXPECT_EQ(window->lcYsdSale->Caption(), QStringLiteral("1"));
    EXPECT_EQ(window->lcYsdPurchase->Caption(), QStringLiteral("0"));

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
    ASSERT_EQ(chart.RecordCount(), today.day());
    chart.First();
    EXPECT_EQ(chart.FieldByName(QStringLiteral("BILLDATE")).Value().toDate(), QDate(today.year(), today.month(), 1));
    chart.Last();
    EXPECT_EQ(chart.FieldByName(QStringLiteral("BILLDATE")).Value().toDate(), today);
    EXPECT_NEAR(chart.FieldByName(QStringLiteral("SALEINCOME")).AsFloat(), 50, 1e-9);
    EXPECT_NEAR(chart.FieldByName(QStringLiteral("SALEPROFIT")).AsFloat(), 34, 1e-9);
    const QList<QAbstractSeries *> series = window->chChart->Chart()->series();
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
    window->cdsChart->Close();
    WarnController()->RefreshAll();
    ClientConfig()->ShowTipPannel = true;
    EXPECT_EQ(channel->calls, 0);
    EXPECT_FALSE(window->cdsChart->Active());

    // With it on, every figure but the chart's is one typed call.
    WarnController()->RefreshAll();
    EXPECT_EQ(channel->calls, 20);
    EXPECT_TRUE(window->cdsChart->Active());
}

TEST_F(qzWarnAction, ANestedRefreshReturnsAtOnce)
{
    int nestedCalls = -1;
    channel->before = [&](int call) {
        if (call != 1)
            return;
        EXPECT_TRUE(WarnController()->Busy());
        WarnController()->RefreshAll();
        nestedCalls = channel->calls;
    };
    WarnController()->RefreshAll();
    EXPECT_EQ(nestedCalls, 1);
    EXPECT_EQ(channel->calls, 20);
    EXPECT_FALSE(WarnController()->Busy());
}

TEST_F(qzWarnAction, AFailureEndsTheRefreshAndRestoresTheCursorAndTheFlag)
{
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
    EXPECT_EQ(channel->calls, 3);
    EXPECT_EQ(window->lcWarnStock->Caption(), Text("发现有部份商品超出库存上下限")) << "before the failure";
    EXPECT_EQ(window->lcTipPurchase->Caption(), QStringLiteral("7")) << "after the failure";
    EXPECT_FALSE(WarnController()->Busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    channel->before = nullptr;
    WarnController()->RefreshAll();
    EXPECT_EQ(window->lcTipPurchase->Caption(), QStringLiteral("2"));
}

TEST_F(qzWarnAction, CountsShowWithTheirImage)
{
    TdxLayoutItem *item = window->lcWarnOverLimitDay;
    TCountProbe probe(item);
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
        // The picture of the host's small image of that index shows.
        EXPECT_EQ(item->CaptionImage().toImage(),
                  ClientHooks().SmallImages.value(c.image).pixmap(QSize(16, 16)).toImage())
            << c.figure;
    }
    const QImage none = ClientHooks().SmallImages.value(2).pixmap(QSize(16, 16)).toImage();
    const QImage warning = ClientHooks().SmallImages.value(21).pixmap(QSize(16, 16)).toImage();
    EXPECT_FALSE(none.isNull());
    EXPECT_NE(none, warning) << "nothing found and a warning look apart";
}

TEST_F(qzWarnAction, TheChartAsksForTheMonthUpToTomorrow)
{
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
    window->cdsChart->Close();
    window->RefreshChart();
    EXPECT_TRUE(window->chChart->Chart()->series().isEmpty());
    EXPECT_EQ(window->lcChartGroup->Caption(), caption);
}

// The chart's tool box: the diagram selector draws the figures as another
// diagram, the customise button's window chooses the series shown, the
// legend's place and the value hints.
TEST_F(qzWarnAction, TheChartsToolBoxChangesItsDiagramAndSeries)
{
    WarnController()->RefreshAll();
    TcxGridChartView *chart = window->chChart;
    const QList<TcxChartSeries> designed = chart->Series();
    const auto restore = qScopeGuard([chart, designed] {
        chart->SetActiveDiagram(TcxChartDiagram::Line);
        chart->SetLegendPosition(TcxChartLegendPosition::Top);
        chart->SetValueHints(false);
        chart->SetSeries(designed);
    });
    ASSERT_EQ(chart->CustomizeButton()->text(), Text("定制图表"));
    QComboBox *selector = chart->DiagramSelector();
    QStringList diagrams;
    for (int i = 0; i < selector->count(); ++i)
        diagrams << selector->itemText(i);
    EXPECT_EQ(diagrams, (QStringList{Text("柱形图"), Text("条形图"), Text("折线图"), Text("面积图"), Text("饼图")}));
    EXPECT_EQ(selector->currentText(), Text("折线图"));

    // Columns: a bar set per shown figure, the hidden one left out.
    selector->activated(0);
    EXPECT_EQ(chart->ActiveDiagram(), TcxChartDiagram::Column);
    ASSERT_EQ(chart->Chart()->series().size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(chart->Chart()->series().first());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets()[0]->label(), Text("销售收入"));
    EXPECT_EQ(bars->barSets()[1]->label(), Text("毛利润"));
    EXPECT_EQ(bars->barSets()[0]->count(), window->cdsChart->RecordCount());
    EXPECT_NEAR(bars->barSets()[0]->at(window->cdsChart->RecordCount() - 1), 50, 1e-9) << "today's sale";

    // The customisation window: the expenses shown, the profit hidden, the
    // legend at the bottom, the values written.
    {
        ModalAnswers answers({[](QWidget *w) {
            auto *series = w->findChild<QListWidget *>(QStringLiteral("Series"));
            ASSERT_NE(series, nullptr);
            ASSERT_EQ(series->count(), 3);
            EXPECT_EQ(series->item(1)->checkState(), Qt::Unchecked);
            series->item(1)->setCheckState(Qt::Checked);
            series->item(2)->setCheckState(Qt::Unchecked);
            auto *legend = w->findChild<QComboBox *>(QStringLiteral("LegendPosition"));
            legend->setCurrentIndex(legend->findText(Text("下")));
            w->findChild<QCheckBox *>(QStringLiteral("ValueHints"))->setChecked(true);
            qobject_cast<QDialog *>(w)->accept();
        }});
        chart->CustomizeButton()->click();
    }
    bars = qobject_cast<QBarSeries *>(chart->Chart()->series().first());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets()[1]->label(), Text("费用支出"));
    EXPECT_TRUE(bars->isLabelsVisible());
    EXPECT_EQ(chart->Chart()->legend()->alignment(), Qt::AlignBottom);
    // A pie of the first figure shown, a slice per day with sales.
    selector->activated(4);
    auto *pie = qobject_cast<QPieSeries *>(chart->Chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->name(), Text("销售收入"));
    int days = 0;
    TDADataTable &rows = *window->cdsChart;
    for (rows.First(); !rows.Eof(); rows.Next())
        days += rows.FieldByName(QStringLiteral("SALEINCOME")).AsFloat() > 0;
    EXPECT_GE(days, 1);
    EXPECT_EQ(pie->count(), days);
    // Cancelled, the window changes nothing.
    {
        ModalAnswers answers({[](QWidget *w) {
            w->findChild<QListWidget *>(QStringLiteral("Series"))->item(0)->setCheckState(Qt::Unchecked);
            qobject_cast<QDialog *>(w)->reject();
        }});
        chart->Customize();
    }
    EXPECT_TRUE(chart->Series()[0].Visible);
    selector->activated(2);
    EXPECT_EQ(chart->ActiveDiagram(), TcxChartDiagram::Line);
}

} // namespace

#include "qzWarnActionTest.moc"
