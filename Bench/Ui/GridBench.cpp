// A grid's banded view over a 10,000-row table with two footer sums, timed
// for showing it (the table bound, the footer summed, the view painted),
// sorting it by two columns and filtering it by three LIKE terms, beside
// filling the table alone as the yardstick. Each timed step checks what it
// produced; a wrong result fails the run. Offscreen.
#include "DADataTable.h"
#include "cxGrid.h"
#include "cxGridBandedTableView.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The checks lean on this number: 10000 rows are 200 full rounds of the 50 quantities, and classes
// 0 and 12 both occur.
constexpr int kRows = 10000;

// std::exit ends the whole process with status 1, so the benchmarks after the failing one do not
// run.
void fail(const char *what)
{
    std::fprintf(stderr, "GridBench: %s\n", what);
    std::exit(1);
}

void fill(TDADataTable &table)
{
    table.SetFieldDefs({TDAFieldDef(QStringLiteral("CODE_"), TDADataType::String, 20),
                        TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 40),
                        TDAFieldDef(QStringLiteral("CLASS"), TDADataType::Integer),
                        TDAFieldDef(QStringLiteral("QTY"), TDADataType::Float),
                        TDAFieldDef(QStringLiteral("AMOUNT"), TDADataType::Float)});
    static const char *const names[] = {"苹果", "香蕉", "铅笔", "Apple", "banana", "Pencil HB", "橡皮", "本子"};
    for (int i = 0; i < kRows; ++i) {
        // The values follow from the row number alone, so the checks can be worked out without
        // reading the table. Row 11 is G00011, Apple11 (11 % 8 = 3), class 11, quantity 11, amount
        // 27.5.
        table.AddLoadedRow({QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')),
                            QString::fromUtf8(names[i % 8]) + QString::number(i % 97), i % 13, double(i % 50),
                            double(i % 50) * 2.5});
    }
    table.First();
}

// The grid of the runs: a banded view, two bands, two footer sums.
struct BandedGrid
{
    BandedGrid()
    {
        grid.resize(900, 600);
        view = grid.CreateBandedView();
        TcxGridBand *goods = view->CreateBand(QStringLiteral("商品"));
        TcxGridBand *figures = view->CreateBand(QStringLiteral("数量金额"));
        // The sort benchmark takes its columns by position, Column(1) for NAME_ and Column(2) for
        // CLASS, so the order of these calls matters.
        view->CreateColumn(QStringLiteral("CODE_"), QStringLiteral("编号"))->BandIndex = goods->Index();
        view->CreateColumn(QStringLiteral("NAME_"), QStringLiteral("名称"))->BandIndex = goods->Index();
        view->CreateColumn(QStringLiteral("CLASS"), QStringLiteral("类别"))->BandIndex = goods->Index();
        qty = view->CreateColumn(QStringLiteral("QTY"), QStringLiteral("数量"));
        qty->BandIndex = figures->Index();
        qty->FooterKind = TcxSummaryKind::Sum;
        amount = view->CreateColumn(QStringLiteral("AMOUNT"), QStringLiteral("金额"));
        amount->BandIndex = figures->Index();
        amount->FooterKind = TcxSummaryKind::Sum;
        view->SetShowFooter(true);
        grid.show();
    }
    TcxGrid grid;
    TcxGridDBBandedTableView *view;
    TcxGridDBColumn *qty;
    TcxGridDBColumn *amount;
};

// One round of 0 to 49 adds up to 1225 and 200 rounds make 245000; the amounts make 612500. Such
// numbers are exact in a double, so the footers can be compared with !=.
double expectedQty()
{
    double sum = 0;
    for (int i = 0; i < kRows; ++i)
        sum += i % 50;
    return sum;
}

void BM_FillTable(benchmark::State &state)
{
    for (auto _ : state) {
        // The table is built and destroyed inside the timed loop, so both count in the yardstick.
        TDADataTable table;
        fill(table);
        if (table.RecordCount() != kRows)
            fail("fill");
    }
}
BENCHMARK(BM_FillTable)->Unit(benchmark::kMillisecond);

void BM_ShowBandedView(benchmark::State &state)
{
    BandedGrid g;
    const double qty = expectedQty();
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<TDADataTable>();
        fill(*table);
        state.ResumeTiming();
        g.view->SetDataTable(table.get());
        // grab() paints the viewport at once into a pixmap that is thrown away, so painting is
        // timed without an event loop.
        g.view->viewport()->grab();
        if (g.view->FooterValue(g.qty).toDouble() != qty || g.view->FooterValue(g.amount).toDouble() != qty * 2.5)
            fail("footer sums");
        state.PauseTiming();
        // Unbound first, so that the view does not hold a pointer to a freed table.
        g.view->SetDataTable(nullptr);
        table.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowBandedView)->Unit(benchmark::kMillisecond);

void BM_SortByTwoColumns(benchmark::State &state)
{
    BandedGrid g;
    TDADataTable table;
    fill(table);
    g.view->SetDataTable(&table);
    TcxGridDBColumn *byClass = g.view->Column(2);
    TcxGridDBColumn *byName = g.view->Column(1);
    for (auto _ : state) {
        // Both orders are set within one update. CLASS comes first as the leading key, which is
        // why the first row must show class 0 and the last 12.
        g.view->BeginUpdate();
        byClass->SetSortOrder(TcxSortOrder::Ascending);
        byName->SetSortOrder(TcxSortOrder::Descending);
        g.view->EndUpdate();
        g.view->viewport()->grab();
        const QVariant first = g.view->Value(0, byClass), last = g.view->Value(kRows - 1, byClass);
        if (first.toInt() != 0 || last.toInt() != 12)
            fail("sort");
        state.PauseTiming();
        // Each pass has to start unsorted; otherwise the next one would sort rows already in
        // order.
        g.view->ClearSorting();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortByTwoColumns)->Unit(benchmark::kMillisecond);

void BM_LikeFilterOfThreeTerms(benchmark::State &state)
{
    BandedGrid g;
    TDADataTable table;
    fill(table);
    g.view->SetDataTable(&table);
    // Only Apple (3) and banana (4) contain an a, the 1 can come only from the number, and every
    // code starts with G. Row 11, Apple11, counts; row 3, Apple3, does not.
    int expected = 0;
    for (int i = 0; i < kRows; ++i)
        expected += (i % 8 == 3 || i % 8 == 4) && QString::number(i % 97).contains(u'1') ? 1 : 0;
    for (auto _ : state) {
        TcxDataFilterCriteria &filter = g.view->Filter();
        filter.Root.AddItem(QStringLiteral("NAME_"), TcxFilterOperatorKind::Like, QStringLiteral("%a%"));
        filter.Root.AddItem(QStringLiteral("NAME_"), TcxFilterOperatorKind::Like, QStringLiteral("%1%"));
        filter.Root.AddItem(QStringLiteral("CODE_"), TcxFilterOperatorKind::Like, QStringLiteral("G%"));
        // Without this the Apple rows, whose only A is a capital, would miss the first term.
        filter.CaseInsensitive = true;
        filter.Active = true;
        filter.Changed();
        g.view->viewport()->grab();
        if (g.view->RecordCount() != expected)
            fail("filter");
        state.PauseTiming();
        // Every pass adds its three terms again, so the old ones must go first.
        filter.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LikeFilterOfThreeTerms)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plug-in while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
