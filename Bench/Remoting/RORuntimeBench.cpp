// Remote calls over 127.0.0.1 beside a plain TCP echo in the same run: the
// round trip of an empty call, and calls per second from 1, 10 and 50
// client threads, each with a connection of its own. The echo sends and
// reads back as many bytes as the empty call's request frame has, so the
// difference is what the remoting layer costs.

#include "RemotingTestLib_Invk.h"
#include "TROClassFactory.h"
#include "TROSuperTcpServer.h"
#include "TcpEcho.h"
#include "TestRemoting.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace {

class EmptyService : public TROService, public ITestService
{
public:
    void NoParams() override {}
};

// The server, made once for the whole run.
struct RemotingServer
{
    RemotingServer()
        : factory(QStringLiteral("TestService"), [] { return std::make_unique<EmptyService>(); },
                  TTestService_Invoker::ServiceInfo())
    {
        TestSupport::ListenLocally(server);
    }
    std::shared_ptr<ITestService> NewProxy() const
    {
        return std::make_shared<TTestService_Proxy>(std::make_shared<TROBinMessage>(),
                                                    TestSupport::LocalChannel(server.Port()));
    }

    TROPooledClassFactory factory;
    TROSuperTcpServer server;
};

RemotingServer &remoting()
{
    static RemotingServer s;
    return s;
}

// The process's user and system CPU from the first iteration on, per call
// of all threads: what a call costs the two sides together, which the
// calls per second follow once the threads outnumber the processors.
class CpuPerCall
{
public:
    explicit CpuPerCall(benchmark::State &state) : fState(state) {}
    void Start()
    {
        if (fState.thread_index() == 0)
            fBefore = now();
    }
    void Stop()
    {
        if (fState.thread_index() != 0)
            return;
        const rusage after = now();
        // The other threads stopped at the same barrier; each ran about as
        // many calls as this one.
        const double calls = double(fState.iterations()) * fState.threads();
        const auto us = [](const timeval &a, const timeval &b) {
            return double(b.tv_sec - a.tv_sec) * 1e6 + double(b.tv_usec - a.tv_usec);
        };
        // Only this thread sets them, so the sums over threads are these.
        fState.counters["user_us"] = us(fBefore.ru_utime, after.ru_utime) / calls;
        fState.counters["sys_us"] = us(fBefore.ru_stime, after.ru_stime) / calls;
    }

private:
    static rusage now()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u;
    }
    benchmark::State &fState;
    rusage fBefore{};
};

TestSupport::TcpEcho &echo()
{
    static TestSupport::TcpEcho s(TestSupport::RequestFrameSize(
        QStringLiteral("RemotingTestLib"), QStringLiteral("TestService"), QStringLiteral("NoParams")));
    return s;
}

void BM_RemoteEmptyCall(benchmark::State &state)
{
    auto proxy = remoting().NewProxy();
    proxy->NoParams(); // connected before timing
    CpuPerCall cpu(state);
    bool first = true;
    for (auto _ : state) {
        if (std::exchange(first, false))
            cpu.Start();
        proxy->NoParams();
    }
    cpu.Stop();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemoteEmptyCall)->Threads(1)->Threads(10)->Threads(50)->UseRealTime();

void BM_PlainTcpEcho(benchmark::State &state)
{
    const int fd = echo().Connect();
    std::vector<char> buf(size_t(echo().Block()), 'x');
    CpuPerCall cpu(state);
    bool first = true;
    for (auto _ : state) {
        if (std::exchange(first, false))
            cpu.Start();
        if (!echo().RoundTrip(fd, buf))
            state.SkipWithError("the echo closed");
    }
    cpu.Stop();
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTcpEcho)->Threads(1)->Threads(10)->Threads(50)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    remoting();
    echo();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
