// What a client's remote calls cost, each beside its yardstick in the same
// run, over 127.0.0.1 to the server program's data module on a copy of the
// demo profile grown to 10,000 goods:
//
// - a small round trip, qzService.GetServerTime through the typed proxy,
//   with the 50th and 99th percentile of single calls, beside a plain TCP
//   echo of as many bytes as its request frame;
// - 10,000 goods rows of qzBaseInfoService.GetData through the data adapter
//   into a table, beside the typed proxy's GetData read into a table with
//   the streamer;
// - GetServerTime called by name (TqzDynamicRequest, the definition read
//   once per process) beside the typed proxy, and what reading the
//   definition costs.

#include "DemoProfileRows.h"
#include "LoginSupport.h"
#include "ServerProgram.h"
#include "TcpEcho.h"
#include "TestFolders.h"
#include "TestHome.h"

#include "qzDynamicRequest.h"
#include "qzRemoteServiceProvider.h"

#include "DADataStreamer.h"
#include "DARemoteDataAdapter.h"
#include "IBCEngine.h"
#include "TROSuperTcpChannel.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kGoods = 10000;
const QString kProfile = QStringLiteral("性能账套");

struct Server
{
    TestSupport::TempHome home{QStringLiteral("bench"), {QStringLiteral("Data"), QStringLiteral("Config")}};
    std::unique_ptr<TestSupport::ServerProgram> program;
    std::shared_ptr<TROSuperTcpChannel> channel;

    Server()
    {
        const QString database = TestSupport::CopyDemoProfile(home.File(QStringLiteral("Data/Bench.WDB")));
        TestSupport::AddHardwareGoods(database, kGoods, 300000);
        program = std::make_unique<TestSupport::ServerProgram>();
        program->ListProfiles({{kProfile, database}});
        channel = program->NewChannel();
        QString error;
        if (!ClientLogin(channel, QString::number(kClerk), kClerkPassword, kProfile, &error))
            qFatal("the login was refused: %s", qPrintable(error));
        const auto definition = TRODefinition::Parse(qzLibrary::Definition());
        SetRemoteServiceProvider([this, definition](const QString &name) {
            return std::make_shared<TRORemoteService>(name, channel, definition);
        });
    }
};

Server &server()
{
    static Server instance;
    return instance;
}

TestSupport::TcpEcho &echo()
{
    static TestSupport::TcpEcho instance(TestSupport::RequestFrameSize(
        QStringLiteral("qzLibrary"), QStringLiteral("qzService"), QStringLiteral("GetServerTime")));
    return instance;
}

// Times every iteration and reports the 50th and 99th percentile in µs.
template <class Call>
void percentiles(benchmark::State &state, Call call)
{
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        call();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_GetServerTime_Typed(benchmark::State &state)
{
    const auto service = CoqzService::Create(std::make_shared<TROBinMessage>(), server().channel);
    service->GetServerTime();
    percentiles(state, [&] { benchmark::DoNotOptimize(service->GetServerTime()); });
}
BENCHMARK(BM_GetServerTime_Typed)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainTcpEcho(benchmark::State &state)
{
    const int fd = echo().Connect();
    std::vector<char> buffer(size_t(echo().Block()), 'x');
    percentiles(state, [&] {
        if (!echo().RoundTrip(fd, buffer))
            state.SkipWithError("the echo closed");
    });
    ::close(fd);
}
BENCHMARK(BM_PlainTcpEcho)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GetServerTime_ByName(benchmark::State &state)
{
    TqzDynamicRequest request;
    request.CallFunc(QStringLiteral("qzService"), QStringLiteral("GetServerTime"), {});
    percentiles(state, [&] {
        benchmark::DoNotOptimize(request.CallFunc(QStringLiteral("qzService"), QStringLiteral("GetServerTime"), {}));
    });
}
BENCHMARK(BM_GetServerTime_ByName)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a call by name would cost more if it read the library's definition
// each time, as the dynamic requests of the system did.
void BM_ReadTheDefinition(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TRODefinition(qzLibrary::Definition()).LibraryName());
}
BENCHMARK(BM_ReadTheDefinition)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GoodsThroughTheAdapter(benchmark::State &state)
{
    TDARemoteDataAdapter adapter(GetRemoteService(QStringLiteral("qzBaseInfoService")));
    qint64 rows = 0;
    for (auto _ : state) {
        TDADataTable goods(QStringLiteral("GOODS"));
        adapter.Fill({&goods});
        rows = goods.RecordCount();
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_GoodsThroughTheAdapter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GoodsThroughTheTypedProxy(benchmark::State &state)
{
    const auto service = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), server().channel);
    StringArray names;
    names.Add(QStringLiteral("GOODS"));
    qint64 rows = 0;
    for (auto _ : state) {
        const ROBinary stream = service->GetData(&names, nullptr);
        TDADataStreamer reader;
        reader.Initialize(stream.Bytes());
        TDADataTable goods(QStringLiteral("GOODS"));
        reader.ReadDataset(QStringLiteral("GOODS"), goods, true);
        rows = goods.RecordCount();
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_GoodsThroughTheTypedProxy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Without TZ glibc reads the time zone file again for every local time.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    TIBCEngine::Guard engine;
    QCoreApplication app(argc, argv);
    server();
    echo();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
