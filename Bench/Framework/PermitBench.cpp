// What the user's permits cost the client, each beside its yardstick in the
// same run, over 127.0.0.1 to the server program's data module on a copy of
// the demo profile whose clerk (张三) has 5,000 action permits:
//
// - PermitController()->Refresh(): GetPermit through the built qzSystem.so's
//   data adapter into its four tables, the named permits, a permit object
//   per row and the sort, beside the same call filling the same tables
//   alone;
// - 1,000,000 GetActionPermit look-ups (nine in ten ids with a row), beside
//   a binary search for the same ids in a sorted array of the ids.

#include "ClerkClient.h"
#include "TestDatabase.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int kPermits = 5000;
constexpr int kLookups = 1000000;

// The clerk's client with his 5,000 permits loaded once.
struct Client
{
    TdxBarManager barManager;
    TcxPageControl pages;
    ClerkClient clerk{&barManager, &pages, [](ClerkClient &, const QString &database) {
                          TestSupport::Exec(database,
                                            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                                                           "WHILE (I <= %1) DO BEGIN "
                                                           "INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) "
                                                           "VALUES (90000000 + :I, 10101, :I * 7, MOD(:I, 8191)); "
                                                           "I = I + 1; END END")
                                                .arg(kPermits));
                      }};

    Client()
    {
        if (PermitController()->GetPermitCount() != kPermits)
            qFatal("%d permits loaded", PermitController()->GetPermitCount());
    }
};

// Made in main after the application, and gone before it.
std::unique_ptr<Client> theClient;

Client &client()
{
    return *theClient;
}

void BM_Refresh(benchmark::State &state)
{
    client();
    for (auto _ : state)
        PermitController()->Refresh();
    state.counters["rows"] = PermitController()->GetPermitCount();
    state.SetItemsProcessed(state.iterations() * kPermits);
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetPermitIntoTheTablesAlone(benchmark::State &state)
{
    client();
    IqzClientSystem *system = Framework()->GetSystemInterface();
    TDARemoteDataAdapter &adapter = *system->GetSystemDataAdapter();
    QList<TDADataTable *> tables;
    for (const char *name : {"cdsPermit", "cdsShopPermit", "cdsStorehousePermit", "cdsUserPermit"})
        tables << system->GetSystemDataTable(QLatin1StringView(name));
    for (auto _ : state) {
        for (TDADataTable *table : tables)
            table->Close();
        adapter.GetDataCall().SetMethodName(QStringLiteral("GetPermit"));
        adapter.GetDataCall().ParamByName(u"AUserId").SetValue(kClerk);
        adapter.Fill(tables);
    }
    state.counters["rows"] = tables.first()->RecordCount();
    state.SetItemsProcessed(state.iterations() * kPermits);
}
BENCHMARK(BM_GetPermitIntoTheTablesAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ids asked: the action ids of the rows (7, 14, ...) and, one in ten,
// an id without a row.
const std::vector<qint64> &lookups()
{
    static const std::vector<qint64> ids = [] {
        std::mt19937_64 random(35);
        std::uniform_int_distribution<int> row(1, kPermits);
        std::vector<qint64> all(kLookups);
        for (int i = 0; i < kLookups; ++i)
            all[size_t(i)] = i % 10 == 9 ? qint64(row(random)) * 7 + 3 : qint64(row(random)) * 7;
        return all;
    }();
    return ids;
}

void BM_GetActionPermit(benchmark::State &state)
{
    client();
    const std::vector<qint64> &ids = lookups();
    for (auto _ : state) {
        qint64 granted = 0;
        for (qint64 id : ids)
            granted += PermitController()->GetActionPermit(id)->HasPermit(ptDo);
        benchmark::DoNotOptimize(granted);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_GetActionPermit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortedIdSearch(benchmark::State &state)
{
    std::vector<qint64> sorted;
    for (int i = 1; i <= kPermits; ++i)
        sorted.push_back(qint64(i) * 7);
    const std::vector<qint64> &ids = lookups();
    for (auto _ : state) {
        qint64 found = 0;
        for (qint64 id : ids) {
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), id);
            found += at != sorted.end() && *at == id;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_SortedIdSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
