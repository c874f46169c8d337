// What a client waits for around its login, on a profile of 10,000 goods
// units: ClientLogin (its cost is the password hash the profile stores,
// PBKDF2-HMAC-SHA256 with 100,000 iterations), and the lookup lists it
// loads after the login through GetLookups. Everything runs over
// 127.0.0.1 through the server's own data module.
//
// The profile is a copy of the demo profile of the build, made in a
// temporary home folder, with the goods added in one transaction.

#include "DemoProfileRows.h"
#include "DemoProfileServer.h"

#include "TestStreams.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kGoods = 10000;
const QString kProfile = QStringLiteral("性能账套");

// 10,000 goods of a hardware shop.
void addGoods(const QString &database)
{
    TestSupport::AddHardwareGoods(database, kGoods, 200000);
}

// Made by main and gone before the program ends.
std::unique_ptr<DemoProfileServer> gServer;

DemoProfileServer &server()
{
    return *gServer;
}

bool logIn(const std::shared_ptr<TROSuperTcpChannel> &channel)
{
    return server().LogIn(channel);
}

// One client logging in again and again (its session stays).
void BM_ClientLogin(benchmark::State &state)
{
    static std::vector<std::shared_ptr<TROSuperTcpChannel>> channels(64);
    auto &channel = channels[state.thread_index()];
    if (!channel)
        channel = server().Channel();
    for (auto _ : state)
        if (!logIn(channel))
            state.SkipWithError("the login was refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClientLogin)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(4)->Threads(8);

// The lookup lists of one logical name, or of the lists a client loads at
// its start, in one stream: time per call and bytes of the stream.
void lookups(benchmark::State &state, const QStringList &names)
{
    const auto channel = server().Channel();
    if (!logIn(channel)) {
        state.SkipWithError("the login was refused");
        return;
    }
    auto service = CoqzLookupService::Create(std::make_shared<TROBinMessage>(), channel);
    StringArray array;
    for (const QString &name : names)
        array.Add(name);
    qint64 bytes = 0, rows = 0;
    for (auto _ : state) {
        ROBinary stream = service->GetLookups(&array, nullptr);
        bytes = stream.Stream().size();
        state.PauseTiming();
        rows = TestSupport::ReadAllRows(stream);
        state.ResumeTiming();
    }
    state.counters["stream_bytes"] = double(bytes);
    state.counters["rows"] = double(rows);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_GetLookups_Goods(benchmark::State &state)
{
    lookups(state, {QStringLiteral("GOODS")});
}
BENCHMARK(BM_GetLookups_Goods)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetLookups_GoodsWithAllStock(benchmark::State &state)
{
    lookups(state, {QStringLiteral("GOODSWITHALLSTOCK")});
}
BENCHMARK(BM_GetLookups_GoodsWithAllStock)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetLookups_ClientStart(benchmark::State &state)
{
    lookups(state, {QStringLiteral("GOODSCLASS"), QStringLiteral("GOODS"), QStringLiteral("Partner"),
                    QStringLiteral("STOREHOUSE"), QStringLiteral("EMPLOYEES"), QStringLiteral("BILLTYPE"),
                    QStringLiteral("PriceNames"), QStringLiteral("DiscNames"), QStringLiteral("PAYMENTTYPE"),
                    QStringLiteral("ACCOUNT")});
}
BENCHMARK(BM_GetLookups_ClientStart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv, gServer, kProfile, addGoods);
}
