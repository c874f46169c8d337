// Reads of base information from many sessions at once, over 127.0.0.1
// through the server's own data module, on a copy of the demo profile:
//
//   GetStoreHouses        the 3 store houses of the demo, as a data stream
//   GetData/PARTNER       the inherited GetData of the PARTNER dataset, grown
//                         to 100 partners by the benchmark
//
// from 1 and from 50 client threads, each a logged-in session of its own.
// Besides the calls per second, server_cpu_us is the CPU the process spent
// per call less what the client threads spent themselves: the server's
// share of the work.

#include "DemoProfileRows.h"
#include "DemoProfileServer.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>

namespace {

const QString kProfile = QStringLiteral("读取账套");
constexpr int kPartners = 100;

// Partners up to 100 (the demo has 4).
void addPartners(const QString &database)
{
    TestSupport::AddPartners(database, kPartners);
}

// Made by main and gone before the program ends.
std::unique_ptr<DemoProfileServer> gServer;

DemoProfileServer &server()
{
    return *gServer;
}

// One logged-in client per benchmark thread, kept for the whole run.
std::shared_ptr<TqzBaseInfoService_Proxy> client(int thread)
{
    static std::vector<std::shared_ptr<TqzBaseInfoService_Proxy>> clients(64);
    auto &c = clients[size_t(thread)];
    if (!c) {
        const auto channel = server().Channel();
        if (!server().LogInInTurn(channel))
            return nullptr;
        c = std::make_shared<TqzBaseInfoService_Proxy>(std::make_shared<TROBinMessage>(), channel);
    }
    return c;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the call in the timed loop and reports the server's CPU per call.
template <class Call>
void measure(benchmark::State &state, Call call)
{
    static std::atomic<double> clientCpu;
    static double processBefore;
    const auto proxy = client(state.thread_index());
    if (!proxy) {
        state.SkipWithError("the login was refused");
        return;
    }
    // Warm: the session's first call, and in the first run of a benchmark
    // with as many threads a second of calls from all of them at once,
    // in which the server's pool grows to as many connections as calls
    // come at once and each prepares its statements. What is measured is
    // the server at work, not the server starting.
    static std::array<std::atomic<bool>, 64> warmed;
    if (!warmed[size_t(state.thread_index())].exchange(true)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until)
            call(*proxy);
    } else {
        call(*proxy);
    }
    const double before = threadCpuSeconds();
    bool first = true;
    for (auto _ : state) {
        // All threads have left the warm calls: the server's CPU counts
        // from here.
        if (first && state.thread_index() == 0) {
            clientCpu = 0;
            processBefore = processCpuSeconds();
        }
        first = false;
        if (!call(*proxy))
            state.SkipWithError("wrong answer");
    }
    clientCpu = clientCpu + (threadCpuSeconds() - before);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        // The other threads have left the loop at the same barrier; their
        // last addition may still come, which makes the figure a little high.
        const double server = processCpuSeconds() - processBefore - clientCpu;
        // Only this thread sets it, so the sum over threads is this value.
        state.counters["server_cpu_us"] = server * 1e6 / double(state.iterations()) / state.threads();
    }
}

void BM_GetStoreHouses(benchmark::State &state)
{
    measure(state, [](TqzBaseInfoService_Proxy &p) { return !p.GetStoreHouses().Stream().isEmpty(); });
}
BENCHMARK(BM_GetStoreHouses)->UseRealTime()->Threads(1)->Threads(50)->MinTime(3);

void BM_GetDataPartner100(benchmark::State &state)
{
    StringArray names;
    names.Add(QStringLiteral("PARTNER"));
    measure(state, [&](TqzBaseInfoService_Proxy &p) { return p.GetData(&names, nullptr).Stream().size() > 1000; });
}
BENCHMARK(BM_GetDataPartner100)->UseRealTime()->Threads(1)->Threads(50)->MinTime(3);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv, gServer, kProfile, addPartners);
}
