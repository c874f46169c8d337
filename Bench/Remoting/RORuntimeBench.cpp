// Remote calls over 127.0.0.1 beside a plain TCP echo in the same run: the
// round trip of an empty call, and calls per second from 1, 10 and 50
// client threads, each with a connection of its own. The echo sends and
// reads back as many bytes as the empty call's request frame has, so the
// difference is what the remoting layer costs.

#include "RemotingTestLib_Invk.h"
#include "TROClassFactory.h"
#include "TROSuperTcpServer.h"
#include "TestRemoting.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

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

// The size of an empty call's request frame: id and message.
int requestFrameSize()
{
    TROBinMessage m;
    m.SetClientID(QUuid::createUuid());
    m.InitializeRequestMessage(QStringLiteral("RemotingTestLib"), QStringLiteral("TestService"),
                               QStringLiteral("NoParams"));
    return 4 + int(m.Finalize().size());
}

void noDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool readAll(int fd, char *p, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

// A thread per connection that sends back every block it reads.
struct EchoServer
{
    EchoServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listener, 128);
        socklen_t len = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0)
                    return;
                noDelay(fd);
                std::thread([fd, size = block] {
                    std::vector<char> buf(static_cast<size_t>(size));
                    while (readAll(fd, buf.data(), buf.size()) && ::send(fd, buf.data(), buf.size(), MSG_NOSIGNAL) > 0) {
                    }
                    ::close(fd);
                }).detach();
            }
        }).detach();
    }
    int Connect() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        noDelay(fd);
        return fd;
    }

    int listener;
    quint16 port;
    const int block = requestFrameSize();
};

EchoServer &echo()
{
    static EchoServer s;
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
    std::vector<char> buf(size_t(echo().block), 'x');
    for (auto _ : state) {
        ::send(fd, buf.data(), buf.size(), MSG_NOSIGNAL);
        if (!readAll(fd, buf.data(), buf.size()))
            state.SkipWithError("the echo closed");
    }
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
