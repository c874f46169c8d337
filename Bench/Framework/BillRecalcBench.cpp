// A price typed into every line of a 500-line bill and recalculated
// (PriceChanged: discounted and tax-inclusive prices, tax and total in
// exact decimals, written into the line), beside the yardstick of writing
// the same seven values into each line without any arithmetic. The
// recalculated lines are checked against the yardstick's values once; a
// mismatch fails the run.
#include "Actions/qzBillActionBase.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillRecalc.h"

#include "DADataTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kLines = 500;

// The handler as the recalculation reads it: no form, so every column
// counts as shown.
class BenchHandler : public TqzBillActionBase
{
public:
    BenchHandler()
    {
        BillConfig = &config;
        Recalc = new TqzBillRecalc(this);
    }
    void OpenBill(qint64, bool) override {}
    TqzBillConfiguration config{this};
};

const char *const kFields[] = {"Qty", "Price", "DiscRate", "DiscPrice", "TaxRate", "TaxPrice", "Tax", "TotalMoney"};

void makeLines(TDADataTable &table)
{
    table.SetFieldDefs({{QStringLiteral("Goods_Id"), TDADataType::LargeInt},
                        {QStringLiteral("Qty"), TDADataType::Float},
                        {QStringLiteral("Price"), TDADataType::Currency, 0, 4},
                        {QStringLiteral("DiscRate"), TDADataType::Float},
                        {QStringLiteral("DiscPrice"), TDADataType::Currency, 0, 4},
                        {QStringLiteral("TaxRate"), TDADataType::Float},
                        {QStringLiteral("TaxPrice"), TDADataType::Currency, 0, 4},
                        {QStringLiteral("Tax"), TDADataType::Currency, 0, 4},
                        {QStringLiteral("TotalMoney"), TDADataType::Currency, 0, 4}});
    table.Open();
    for (int i = 0; i < kLines; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("Goods_Id")).SetValue(10701 + i);
        table.FieldByName(QStringLiteral("Qty")).SetValue(1 + i % 7);
        table.FieldByName(QStringLiteral("DiscRate")).SetValue(80 + i % 21);
        table.FieldByName(QStringLiteral("TaxRate")).SetValue(i % 3 == 0 ? 17 : 13);
        table.Post();
    }
    table.MergeDelta();
}

double priceOf(int line)
{
    return 1.25 + line * 0.37;
}

// The values PriceChanged writes, per line, taken from one recalculated
// table: the yardstick writes these.
struct Written
{
    QList<QVariant> values; // Price … TotalMoney
};

std::vector<Written> &written()
{
    static std::vector<Written> w;
    return w;
}

void recalcAll(TDADataTable &table, TqzBillRecalc &recalc)
{
    for (int i = 0; i < kLines; ++i) {
        table.SetRecNo(i + 1);
        table.Edit();
        recalc.PriceChanged(priceOf(i), table);
        table.Post();
    }
}

void checkAgainstYardstick(TDADataTable &table)
{
    for (int i = 0; i < kLines; ++i) {
        const QList<QVariant> &row = table.RowValues(i);
        for (int f = 0; f < 7; ++f) {
            if (!TDAValue::Equal(row[f + 2], written()[size_t(i)].values[f])) {
                std::fprintf(stderr, "line %d field %s differs\n", i, kFields[f + 1]);
                std::exit(1);
            }
        }
    }
}

// The lines once recalculated give the values the yardstick writes.
void takeWritten(TDADataTable &table, TqzBillRecalc &recalc)
{
    if (!written().empty())
        return;
    recalcAll(table, recalc);
    for (int i = 0; i < kLines; ++i)
        written().push_back(Written{table.RowValues(i).mid(2, 7)});
}

void BM_PriceChangedOnEveryLine(benchmark::State &state)
{
    BenchHandler handler;
    TDADataTable table(QStringLiteral("BillDetail"));
    makeLines(table);
    takeWritten(table, *handler.Recalc);
    for (auto _ : state)
        recalcAll(table, *handler.Recalc);
    checkAgainstYardstick(table);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PriceChangedOnEveryLine)->Unit(benchmark::kMicrosecond);

void BM_WriteTheSameSevenValues(benchmark::State &state)
{
    BenchHandler handler;
    TDADataTable table(QStringLiteral("BillDetail"));
    makeLines(table);
    takeWritten(table, *handler.Recalc);
    std::vector<TDAField *> fields;
    for (int f = 1; f < 8; ++f)
        fields.push_back(&table.FieldByName(QString::fromLatin1(kFields[f])));
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            table.SetRecNo(i + 1);
            table.Edit();
            const QList<QVariant> &values = written()[size_t(i)].values;
            for (int f = 0; f < 7; ++f)
                fields[size_t(f)]->SetValue(values[f]);
            table.Post();
        }
    }
    checkAgainstYardstick(table);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_WriteTheSameSevenValues)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
