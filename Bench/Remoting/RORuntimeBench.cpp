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

#include <unistd.h>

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
    for (auto _ : state)
        proxy->NoParams();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemoteEmptyCall)->Threads(1)->Threads(10)->Threads(50)->UseRealTime();

void BM_PlainTcpEcho(benchmark::State &state)
{
    const int fd = echo().Connect();
    std::vector<char> buf(size_t(echo().Block()), 'x');
    for (auto _ : state)
        if (!echo().RoundTrip(fd, buf))
            state.SkipWithError("the echo closed");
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
