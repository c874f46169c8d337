// The server program qzServer as a service manager runs it, as a child
// process on a home folder of its own: a stop signal at any moment of its
// start ends it in order with 0 and leaves nothing listening; SIGHUP, at the
// start or under clients, changes nothing; the single-instance lock belongs
// to the home folder whatever the environment says, and what a killed
// server left is taken over by the next start.

#include "LoginSupport.h"
#include "ServerProcess.h"
#include "TestApplication.h"
#include "TestFolders.h"
#include "TestRemoting.h"

#include "qzLibrary_Intf.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace serverstartstop {

namespace {

const QString kDemoProfile = QStringLiteral("演示账套");
constexpr int kStopLimitMs = TestSupport::ServerProcess::StopLimitMs;

using Home = TestSupport::ServerHome;
using Server = TestSupport::ServerProcess;

// Whether the program has run its first instruction, which blocks the
// stop signals (the process's mask of blocked signals holds SIGTERM).
bool blocksStopSignals(const Server &server)
{
    const QByteArray status = TestSupport::ReadFile(QStringLiteral("/proc/%1/status").arg(server.Pid()));
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("SigBlk:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGTERM - 1));
    return false;
}

// Sleeps until the program has run for the milliseconds given, counted
// from its first instruction: a signal that comes before that, right after
// the exec, takes its default action, and no program can handle that one.
void waitUntil(const Server &server, qint64 ms)
{
    for (int i = 0; i < 5000 && server.Running() && !blocksStopSignals(server); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    const qint64 from = server.SinceStart();
    while (server.SinceStart() - from < ms)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Whether the program has said it listens (the service's line).
bool listened(const Server &server)
{
    return server.Output().contains(QStringLiteral("TCP port"));
}

// A client that logs in and reads the server's time until it is told to
// stop; it counts the calls that failed.
class Caller
{
public:
    explicit Caller(int port)
        : m_thread([this, port] {
              const auto channel = TestSupport::LocalChannel(quint16(port));
              QString refusal;
              if (!ClientLogin(channel, QString::number(kClerk), kClerkPassword, kDemoProfile, &refusal)) {
                  ++m_failed;
                  return;
              }
              const auto service = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), channel);
              while (!m_stop) {
                  try {
                      service->GetServerTime();
                      ++m_calls;
                  } catch (const std::exception &) {
                      ++m_failed;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~Caller() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int Calls() const { return m_calls; }
    int Failed() const { return m_failed; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_calls{0}, m_failed{0};
    std::thread m_thread;
};

} // namespace

// From the first hundredth of a second to the end of the first second, in
// steps of a hundredth: whatever the start is doing when SIGTERM (or SIGINT)
// comes - libraries still loading, the engine starting, the lock taken, the
// databases opened, the ports opened - the program ends with 0, says why,
// leaves no lock behind, and the next start serves.
TEST(ServerStartStop, AStopSignalAtAnyMomentOfTheStartEndsItInOrder)
{
    Home home;
    int stoppedBeforeListening = 0, stoppedListening = 0;
    for (int step = 0; step < 100; ++step) {
        const int signal = step % 2 ? SIGINT : SIGTERM;
        const char *name = step % 2 ? "SIGINT" : "SIGTERM";
        SCOPED_TRACE(QStringLiteral("%1 after %2 ms").arg(QLatin1String(name)).arg(step * 10).toStdString());
        Server server(home);
        waitUntil(server, step * 10);
        ::kill(pid_t(server.Pid()), signal);
        ASSERT_TRUE(server.Finish(kStopLimitMs)) << "still running " << kStopLimitMs << " ms after the signal";
        EXPECT_TRUE(server.EndedWithZero()) << server.ExitCode() << "\n"
                                            << server.Output().toStdString() << server.Errors().toStdString();
        EXPECT_TRUE(server.Output().contains(QStringLiteral("收到 %1").arg(QLatin1String(name))))
            << server.Output().toStdString();
        EXPECT_FALSE(server.Errors().contains(QStringLiteral("系统不能运行"))) << server.Errors().toStdString();
        EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Config/qzServer.lock"))));
        ++(listened(server) ? stoppedListening : stoppedBeforeListening);
    }
    // Both kinds of moment were met.
    EXPECT_GT(stoppedBeforeListening, 0);
    EXPECT_GT(stoppedListening, 0);

    Server server(home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Output().toStdString() << server.Errors().toStdString();
    EXPECT_TRUE(ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(kClerk), kClerkPassword,
                            kDemoProfile));
    EXPECT_TRUE(server.Stop(SIGTERM));
    EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
}

// SIGHUP, as a terminal that closes or a service manager's reload sends it:
// during the start and under clients calling, the server goes on as if
// nothing came, says so in its log, and stops in order on SIGTERM.
TEST(ServerStartStop, SighupChangesNothing)
{
    Home home;
    Server server(home);
    for (const int ms : {5, 50, 150, 300})
        waitUntil(server, ms), ::kill(pid_t(server.Pid()), SIGHUP);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Output().toStdString() << server.Errors().toStdString();
    {
        std::vector<std::unique_ptr<Caller>> callers;
        for (int i = 0; i < 10; ++i)
            callers.push_back(std::make_unique<Caller>(tcp));
        for (int i = 0; i < 100 && callers.back()->Calls() < 10; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int i = 0; i < 5; ++i) {
            ::kill(pid_t(server.Pid()), SIGHUP);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const int before = callers.front()->Calls();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_GT(callers.front()->Calls(), before) << "the clients are still served";
        for (auto &caller : callers) {
            caller->Stop();
            EXPECT_EQ(caller->Failed(), 0);
        }
    }
    ASSERT_TRUE(server.Running());
    // Those sent before the program reads them may arrive as one.
    EXPECT_GE(server.Output().count(QStringLiteral("收到 SIGHUP")), 6) << server.Output().toStdString();
    EXPECT_TRUE(server.Stop(SIGTERM));
    EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
}

// The lock is the home folder's: a second start on it is refused whatever
// its folder of temporary files; a server killed outright leaves its lock
// file, which the next start takes over, and a server that stops in order
// leaves none, nor a socket file.
TEST(ServerStartStop, TheLockBelongsToTheHomeAndOutlivesNoServer)
{
    Home home;
    const TestSupport::TempDir otherTemp{QStringLiteral("tmp")};
    {
        Server first(home);
        ASSERT_GT(first.Port(QStringLiteral("TCP")), 0) << first.Errors().toStdString();
        Server second(home, {QStringLiteral("--service")}, Server::Display::Offscreen, 0,
                      {{QStringLiteral("TMPDIR"), otherTemp.path()}});
        ASSERT_TRUE(second.Finish(kStopLimitMs));
        EXPECT_EQ(second.ExitCode(), 1);
        EXPECT_TRUE(second.Errors().contains(QStringLiteral("已在运行"))) << second.Errors().toStdString();
        EXPECT_TRUE(second.Errors().contains(QString::number(first.Pid()))) << second.Errors().toStdString();
        EXPECT_FALSE(second.Output().contains(QStringLiteral("TCP port"))) << "the second never listened";
        first.Kill();
    }
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("Config/qzServer.lock")))) << "a killed server's lock file";
    {
        Server next(home, {QStringLiteral("--service")}, Server::Display::Offscreen, 0,
                    {{QStringLiteral("TMPDIR"), otherTemp.path()}});
        const int tcp = next.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << next.Output().toStdString() << next.Errors().toStdString();
        EXPECT_TRUE(ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(kClerk), kClerkPassword,
                                kDemoProfile));
        EXPECT_TRUE(next.Stop(SIGTERM));
        EXPECT_TRUE(next.EndedWithZero()) << next.Errors().toStdString();
    }
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Config/qzServer.lock"))));
    EXPECT_TRUE(QDir(otherTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).filter(
                    QStringLiteral("ruZedivUzuvir")).isEmpty());
}

} // namespace serverstartstop
