// Serial numbers of a bill line, at 10,000 numbers each:
// - the stock list handed to the serial-number dialog (its working table
//   and its case-blind list of numbers built, the grid bound), beside the
//   same rows loaded into a plain table;
// - the duplicate check before a save over 10,000 serial rows of ten goods
//   (sorted by goods and number, neighbours compared), beside sorting
//   the same pairs in a vector and comparing neighbours.
// Both sides find the same answer (no duplicate); a mismatch fails the run.
#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillSequenceSupport.h"
#include "fuSequenceCode.h"

#include "DADataSource.h"
#include "DADataTable.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kNumbers = 10000;
constexpr int kGoods = 10;

QString numberOf(int i)
{
    // Mixed letter case, as scanned numbers come.
    return QStringLiteral("%1N%2").arg(i % 2 ? QStringLiteral("s") : QStringLiteral("S")).arg(i, 8, 10, QChar(u'0'));
}

void serialFields(TDADataTable &table)
{
    table.SetFieldDefs({{QStringLiteral("Id_"), TDADataType::LargeInt},
                        {QStringLiteral("SequenceCode"), TDADataType::String, 200},
                        {QStringLiteral("Remark"), TDADataType::String, 400},
                        {QStringLiteral("IsNew"), TDADataType::Integer},
                        {QStringLiteral("Selected"), TDADataType::Integer},
                        {QStringLiteral("GoodsId"), TDADataType::LargeInt},
                        {QStringLiteral("BillId"), TDADataType::LargeInt},
                        {QStringLiteral("BillDetailId"), TDADataType::LargeInt},
                        {QStringLiteral("StoreHouseId"), TDADataType::LargeInt},
                        {QStringLiteral("Batch_Id"), TDADataType::LargeInt},
                        {QStringLiteral("cd_"), TDADataType::DateTime},
                        {QStringLiteral("md_"), TDADataType::DateTime}});
    table.Open();
}

struct Stock
{
    Stock()
    {
        rows.SetFieldDefs({{QStringLiteral("SequenceCode"), TDADataType::String, 200},
                           {QStringLiteral("Remark"), TDADataType::String, 400}});
        rows.Open();
        for (int i = 0; i < kNumbers; ++i)
            rows.AddLoadedRow({numberOf(i), QStringLiteral("备注")});
        serialFields(lineRows);
    }
    TDADataTable rows;
    TDADataTable lineRows{QStringLiteral("SequenceDetail")};
    TDADataSource source{&lineRows};
};

void BM_StockListIntoTheDialog(benchmark::State &state)
{
    Stock stock;
    TfmSequenceCode dialog(stOutPut);
    dialog.StocksDataSet = &stock.rows;
    for (auto _ : state) {
        dialog.SetDataSource(&stock.source);
        benchmark::DoNotOptimize(dialog.cdsMain->RecordCount());
    }
    if (dialog.cdsMain->RecordCount() != kNumbers) {
        std::fprintf(stderr, "the dialog lists %d numbers\n", dialog.cdsMain->RecordCount());
        std::exit(1);
    }
    state.counters["numbers"] = kNumbers;
}
BENCHMARK(BM_StockListIntoTheDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StockRowsIntoAPlainTable(benchmark::State &state)
{
    Stock stock;
    TDADataTable copy;
    for (auto _ : state) {
        copy.Close();
        copy.LoadFromDataset(stock.rows);
        benchmark::DoNotOptimize(copy.RecordCount());
    }
    if (copy.RecordCount() != kNumbers)
        std::exit(1);
}
BENCHMARK(BM_StockRowsIntoAPlainTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bill's serial rows: ten goods, a thousand numbers each, in the order
// they were entered.
struct Serials
{
    Serials()
    {
        serialFields(rows);
        for (int i = 0; i < kNumbers; ++i) {
            QList<QVariant> row(rows.FieldCount());
            row[0] = 1000000 + i;
            row[1] = numberOf(kNumbers - i);
            row[5] = 10701 + i % kGoods;
            row[7] = 2000 + i % kGoods;
            rows.AddLoadedRow(row);
        }
        data.SetSequenceDetailDataSet(&rows);
        handler.BillDataObject = &data;
    }
    TDADataTable rows{QStringLiteral("SequenceDetail")};
    TqzBillActionHandler handler;
    TqzBillDataObject data{&handler};
    TqzBillSequenceProcessor processor{&handler};
};

void BM_DuplicateCheck(benchmark::State &state)
{
    Serials serials;
    bool found = true;
    for (auto _ : state) {
        state.PauseTiming();
        serials.rows.SetIndexFieldNames(QString());
        state.ResumeTiming();
        found = serials.processor.CheckDuplicated();
    }
    if (found) {
        std::fprintf(stderr, "a duplicate was found\n");
        std::exit(1);
    }
    state.counters["rows"] = kNumbers;
}
BENCHMARK(BM_DuplicateCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortedPairsCompared(benchmark::State &state)
{
    Serials serials;
    std::vector<std::pair<qint64, QString>> pairs;
    for (int i = 0; i < serials.rows.RecordCount(); ++i)
        pairs.emplace_back(serials.rows.RowValues(i).value(5).toLongLong(), serials.rows.RowValues(i).value(1).toString());
    bool found = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto sorted = pairs;
        state.ResumeTiming();
        std::sort(sorted.begin(), sorted.end());
        found = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
        benchmark::DoNotOptimize(found);
    }
    if (found)
        std::exit(1);
}
BENCHMARK(BM_SortedPairsCompared)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
