// What the selection dialog's search as typed costs: the partner selector
// filtering its view over a list of 50,000 partners for each key of
// "华南饮品" in turn (name, pinyin or code containing the text, letter case
// ignored), per key, beside its yardstick in the same run: one pass over the
// same rows comparing the same three fields with the whole text.

#include "Selectors/fuSelect.h"
#include "Selectors/qzBaseInfoSelector.h"

#include "DADataTable.h"
#include "cxGrid.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPartners = 50000;
const QString kTyped = QStringLiteral("华南饮品");

// Partners of ten name stems; one in 500 is a "华南饮品" wholesaler.
void fill(TDADataTable &partners)
{
    partners.AddField({QStringLiteral("ID_"), TDADataType::LargeInt});
    partners.AddField({QStringLiteral("CODE_"), TDADataType::String, 40});
    partners.AddField({QStringLiteral("NAME_"), TDADataType::String, 100});
    partners.AddField({QStringLiteral("PY_"), TDADataType::String, 60});
    partners.AddField({QStringLiteral("PARTNERCLASS_ID"), TDADataType::LargeInt});
    partners.AddField({QStringLiteral("RECIEVE"), TDADataType::Float});
    partners.AddField({QStringLiteral("PAY"), TDADataType::Float});
    partners.AddField({QStringLiteral("DELTARECIEVE"), TDADataType::Float});
    partners.AddField({QStringLiteral("MAKERID"), TDADataType::LargeInt});
    partners.AddField({QStringLiteral("POSINDEX"), TDADataType::Integer});
    partners.Open();
    const QStringList stems = {QStringLiteral("华北商贸"), QStringLiteral("华南日用"), QStringLiteral("东方便利"),
                               QStringLiteral("广州批发"), QStringLiteral("南方饮料"), QStringLiteral("深圳电器"),
                               QStringLiteral("佛山百货"), QStringLiteral("珠海食品"), QStringLiteral("汕头玩具"),
                               QStringLiteral("湛江水产")};
    const QStringList pinyin = {QStringLiteral("HBSM"), QStringLiteral("HNRY"), QStringLiteral("DFBL"),
                                QStringLiteral("GZPF"), QStringLiteral("NFYL"), QStringLiteral("SZDQ"),
                                QStringLiteral("FSBH"), QStringLiteral("ZHSP"), QStringLiteral("STWJ"),
                                QStringLiteral("ZJSC")};
    for (int i = 0; i < kPartners; ++i) {
        const bool wanted = i % 500 == 0;
        const QString name = wanted ? QStringLiteral("华南饮品批发%1号").arg(i) : stems.at(i % 10) + QString::number(i);
        const QString py = wanted ? QStringLiteral("HNYPPF%1").arg(i) : pinyin.at(i % 10) + QString::number(i);
        partners.AddLoadedRow({qint64(100000 + i), QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')), name, py,
                               qint64(10211 + i % 4), double(i % 97), double(i % 31), double(i % 97 - i % 31),
                               qint64(0), i});
    }
}

struct Fixture
{
    TDADataTable partners{QStringLiteral("Partner")};
    TfmSelect form;
    TqzBaseInfoSelectorSetup setup;
    TqzPartnerSelector selector{nullptr};

    Fixture()
    {
        fill(partners);
        setup.SelectType = stPartner;
        setup.View = form.cvPartner;
        setup.SearchDataSet = &partners;
        form.cvPartner->SetDataTable(&partners);
        selector.Setup = &setup;
        selector.Create();
    }
};

Fixture *fixture = nullptr;

// One iteration types the four keys; the time per key is the time per item.
void BM_SearchAsTypedPerKey(benchmark::State &state)
{
    int shown = 0;
    for (auto _ : state) {
        for (qsizetype keys = 1; keys <= kTyped.size(); ++keys)
            fixture->selector.Search(kTyped.left(keys));
        shown = fixture->form.cvPartner->RecordCount();
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * kTyped.size());
    state.counters["rows shown"] = shown;
    state.counters["us per key"] =
        benchmark::Counter(double(state.iterations() * kTyped.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    fixture->selector.Search(QString());
}
BENCHMARK(BM_SearchAsTypedPerKey)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the rows' three fields compared once with the text.
void BM_OnePassComparingThreeFields(benchmark::State &state)
{
    TDADataTable &partners = fixture->partners;
    const int name = partners.Fields().IndexOf(QStringLiteral("NAME_"));
    const int py = partners.Fields().IndexOf(QStringLiteral("PY_"));
    const int code = partners.Fields().IndexOf(QStringLiteral("CODE_"));
    int matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (int row = 0; row < partners.RecordCount(); ++row) {
            const QList<QVariant> &values = partners.RowValues(row);
            if (values.at(name).toString().contains(kTyped, Qt::CaseInsensitive)
                || values.at(py).toString().contains(kTyped, Qt::CaseInsensitive)
                || values.at(code).toString().contains(kTyped, Qt::CaseInsensitive))
                ++matches;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["rows matched"] = matches;
}
BENCHMARK(BM_OnePassComparingThreeFields)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture made;
    fixture = &made;
    benchmark::RunSpecifiedBenchmarks();
    fixture = nullptr;
    benchmark::Shutdown();
    return 0;
}
