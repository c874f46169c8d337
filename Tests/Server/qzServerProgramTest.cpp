// The server program qzServer as a child process on a home folder of its
// own: serving as a service, a second start, the upgrade of the demo
// profile, the orderly stop on SIGTERM and SIGINT while clients call (with
// the window too, after a hundred clients and during hostile calls), two
// servers side by side, the ports it refuses, and what hostile clients
// cost it: deeply nested XML, idle HTTP connections at the descriptor
// limit, failing calls in the log.

#include "FirebirdTools.h"
#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "ServerProcess.h"
#include "TestApplication.h"
#include "TestFolders.h"
#include "TestRemoting.h"
#include "TestStreams.h"

#include "qzLibrary_Intf.h"

#include "DADelta.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <csignal>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "qzServerProgramTest");

const QString kDemoProfile = QStringLiteral("演示账套");
const QString kSecondProfile = QStringLiteral("账套二");
constexpr int kStopLimitMs = TestSupport::ServerProcess::StopLimitMs;

using Home = TestSupport::ServerHome;
using Server = TestSupport::ServerProcess;

// The address of a store house as a client saves it.
ROBinary storeHouseAddress(qint64 id, const QString &address)
{
    TDADelta delta(QStringLiteral("StoreHouse"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                  TDAFieldDef(QStringLiteral("ADDRESS"), TDADataType::String, 100)});
    delta.AddUpdate({{QStringLiteral("ID_"), id}}, {{QStringLiteral("ID_"), id}, {QStringLiteral("ADDRESS"), address}});
    return TestSupport::DeltaStream({delta});
}

// A client on a thread of its own: logs in to a profile, then reads the
// employees and saves a store house's address again and again until the
// server stops answering (or the client goes).
class BusyClient
{
public:
    // A client that only reads (saves false) never waits for another's
    // record.
    BusyClient(int port, const QString &profile, qint64 userId, const QString &password, bool saves = true)
        : m_saves(saves), m_thread([=, this] { run(port, profile, userId, password); })
    {
    }
    ~BusyClient()
    {
        m_stop = true;
        m_thread.join();
    }

    int Calls() const { return m_calls; }
    bool Ended() const { return m_ended; }
    QString Refusal() const
    {
        std::lock_guard lock(m_mutex);
        return m_refusal;
    }

private:
    void run(int port, const QString &profile, qint64 userId, const QString &password)
    {
        const auto channel = TestSupport::LocalChannel(quint16(port));
        try {
            QString error;
            if (!ClientLogin(channel, QString::number(userId), password, profile, &error)) {
                setRefusal(error);
            } else {
                const auto service = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), channel);
                for (int i = 0; !m_stop; ++i) {
                    if (!m_saves) {
                        // The service has fifty instances: readers call
                        // at most forty at a time. One that waited past
                        // the session's 5 s logs in again, as the desktop
                        // client does.
                        s_turns.acquire();
                        const std::unique_ptr<void, void (*)(void *)> turn(&s_turns, [](void *) { s_turns.release(); });
                        try {
                            service->GetEmployees();
                            ++m_calls;
                        } catch (const EROServerException &) {
                            QString error;
                            ClientLogin(channel, QString::number(userId), password, profile, &error);
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        continue;
                    }
                    service->GetEmployees();
                    service->SaveBaseInfo(QStringLiteral("StoreHouse"),
                                          storeHouseAddress(10301, QStringLiteral("仓库路%1号").arg(i)));
                    ++m_calls;
                }
            }
        } catch (const std::exception &e) {
            // The server stopped (or, before it did, the reason the calls
            // could not go on).
            setRefusal(QString::fromUtf8(e.what()));
        }
        m_ended = true;
    }
    void setRefusal(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        m_refusal = text;
    }

    static inline std::counting_semaphore<> s_turns{40};
    const bool m_saves;
    std::atomic<int> m_calls{0};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QString m_refusal;
    std::thread m_thread;
};

// A text nested a million elements deep, as a hostile client sends it.
QString millionLevelXml()
{
    return QStringLiteral("<a>").repeated(1000000) + QStringLiteral("</a>").repeated(1000000);
}

// The database opens and the engine's full validation finds nothing.
void expectSoundDatabase(const QString &file)
{
    FirebirdTools::ExpectValidDatabase(file);
    const QString rows = FirebirdTools::Isql(file, "SET LIST ON; SELECT COUNT(*) AS EMPLOYEE_COUNT FROM EMPLOYEES;\n");
    EXPECT_TRUE(rows.contains(QStringLiteral("EMPLOYEE_COUNT"))) << rows.toStdString();
}

} // namespace

TEST(ServerProgram, ServesAsAServiceAndASecondStartOnTheSameHomeFailsWithTheReason)
{
    Home home;
    Server server(home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Output().toStdString();
    const auto general =
        CoqzService::Create(std::make_shared<TROBinMessage>(), TestSupport::LocalChannel(quint16(tcp)));
    const QDateTime now = general->GetServerTime().toDateTime();
    EXPECT_LE(qAbs(now.secsTo(QDateTime::currentDateTime())), 2);
    // The HTTP server answers the profiles of the repaired list.
    const int http = server.Port(QStringLiteral("HTTP"));
    ASSERT_GT(http, 0);
    EXPECT_EQ(TestSupport::HttpProfileNames(http), kDemoProfile);

    // A second start on the home, as a service, with a window and as the
    // upgrade, fails and says why: the home and the running server.
    for (const QStringList &arguments : {QStringList{QStringLiteral("--service")}, QStringList{}, QStringList{QStringLiteral("/u")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        Server second(home, arguments);
        ASSERT_TRUE(second.Finish(kStopLimitMs));
        EXPECT_FALSE(second.EndedWithZero());
        const QString errors = second.Errors();
        EXPECT_TRUE(errors.contains(QStringLiteral("已在运行"))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QDir::toNativeSeparators(home.path()))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QString::number(server.Pid()))) << errors.toStdString();
        EXPECT_TRUE(server.Running());
    }

    ASSERT_TRUE(server.Stop(SIGINT));
    EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
    EXPECT_TRUE(server.Output().contains(QStringLiteral("qzServer stopped")));
}

TEST(ServerProgram, UpgradeOfAnUpToDateDemoProfileEndsAtOnce)
{
    Home home;
    TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")),
                          home.file(QStringLiteral("Template/Template.wdb")));
    Server server(home, {QStringLiteral("/u")});
    ASSERT_TRUE(server.Finish(30000)) << server.Errors().toStdString();
    EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
    expectSoundDatabase(home.file(QStringLiteral("Data/Demo.WDB")));
}

// Two clients on two profiles read and save while the signal comes: the
// calls that run finish, the rest are refused, every database is closed and
// the program ends with 0 in time; the databases are whole afterwards.
TEST(ServerProgram, StopsInOrderOnASignalWhileClientsCall)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Home home;
        home.listProfiles({kSecondProfile});
        Server server(home);
        const int tcp = server.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << server.Output().toStdString();
        {
            BusyClient clerk(tcp, kDemoProfile, kClerk, kClerkPassword);
            BusyClient administrator(tcp, kSecondProfile, kAdministrator, kAdministratorPassword);
            for (int i = 0; i < 300 && (clerk.Calls() < 5 || administrator.Calls() < 5); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ASSERT_GE(clerk.Calls(), 5) << clerk.Refusal().toStdString();
            ASSERT_GE(administrator.Calls(), 5) << administrator.Refusal().toStdString();
            ASSERT_FALSE(clerk.Ended() || administrator.Ended());

            EXPECT_TRUE(server.Stop(signal)) << "still running " << kStopLimitMs << " ms after the signal";
        }
        EXPECT_TRUE(server.EndedWithZero()) << server.ExitCode() << server.Errors().toStdString();
        EXPECT_TRUE(server.Output().contains(QStringLiteral("qzServer stopped")));
        expectSoundDatabase(home.file(QStringLiteral("Data/Demo.WDB")));
        expectSoundDatabase(home.file(QStringLiteral("Data/Profile0.WDB")));
    }
}

// With its window (offscreen) the server stops the same way: a client is
// logged in and calling when the signal comes.
TEST(ServerProgram, WithItsWindowStopsInOrderOnASignal)
{
    // The window prints nothing: the server is up once it listens on a port
    // of the system's choice besides its HTTP port.
    const int http = TestSupport::FreeLocalPort();
    Home home(0, http);
    Server server(home, {});
    int tcp = 0;
    for (int i = 0; i < 600 && tcp == 0 && server.Running(); ++i) {
        for (const int port : server.ListeningPorts())
            if (port != http)
                tcp = port;
        if (tcp == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_GT(tcp, 0) << server.Errors().toStdString();
    BusyClient clerk(tcp, kDemoProfile, kClerk, kClerkPassword);
    for (int i = 0; i < 300 && clerk.Calls() < 5 && !clerk.Ended(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(clerk.Calls(), 5) << clerk.Refusal().toStdString() << server.Errors().toStdString();

    EXPECT_TRUE(server.Stop(SIGTERM)) << "still running " << kStopLimitMs << " ms after the signal";
    EXPECT_TRUE(server.EndedWithZero()) << server.ExitCode() << server.Errors().toStdString();
    expectSoundDatabase(home.file(QStringLiteral("Data/Demo.WDB")));
}

TEST(ServerProgram, StopsInOrderAfterConnectionsThatSaidNothing)
{
    Home home;
    Server server(home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Output().toStdString();
    // A failed login leaves a pooled connection behind, as a client that
    // gives up does.
    QString refusal;
    EXPECT_FALSE(ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(kClerk), QStringLiteral("wrong"),
                             kDemoProfile, &refusal));
    EXPECT_FALSE(refusal.isEmpty());

    for (int i = 0; i < 200; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(tcp));
        ASSERT_TRUE(socket.waitForConnected(5000)) << i;
        socket.abort();
    }
    // It still serves.
    const auto general =
        CoqzService::Create(std::make_shared<TROBinMessage>(), TestSupport::LocalChannel(quint16(tcp)));
    EXPECT_TRUE(general->GetServerTime().toDateTime().isValid());

    EXPECT_TRUE(server.Stop(SIGTERM));
    EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
    expectSoundDatabase(home.file(QStringLiteral("Data/Demo.WDB")));
}

TEST(ServerProgram, TwoServersOnHomesOfTheirOwnAnswerOnTheirOwnPorts)
{
    Home first, second;
    second.listProfiles({QStringLiteral("分店账套")});
    Server one(first), two(second);
    const int tcp1 = one.Port(QStringLiteral("TCP")), tcp2 = two.Port(QStringLiteral("TCP"));
    const int http1 = one.Port(QStringLiteral("HTTP")), http2 = two.Port(QStringLiteral("HTTP"));
    ASSERT_GT(tcp1, 0) << one.Output().toStdString() << one.Errors().toStdString();
    ASSERT_GT(tcp2, 0) << two.Output().toStdString() << two.Errors().toStdString();
    ASSERT_GT(http1, 0);
    ASSERT_GT(http2, 0);
    EXPECT_EQ(QSet<int>({tcp1, tcp2, http1, http2}).size(), 4);

    EXPECT_EQ(TestSupport::HttpProfileNames(http1), kDemoProfile);
    EXPECT_EQ(TestSupport::HttpProfileNames(http2), QStringLiteral("分店账套,演示账套"));
    for (const int tcp : {tcp1, tcp2}) {
        QString refusal;
        EXPECT_TRUE(ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(kClerk), kClerkPassword,
                                kDemoProfile, &refusal))
            << refusal.toStdString();
    }

    EXPECT_TRUE(one.Stop(SIGTERM));
    EXPECT_TRUE(two.Stop(SIGTERM));
    EXPECT_TRUE(one.EndedWithZero()) << one.Errors().toStdString();
    EXPECT_TRUE(two.EndedWithZero()) << two.Errors().toStdString();
}

TEST(ServerProgram, RefusesToStartWithTheSameTcpAndHttpPort)
{
    const int port = TestSupport::FreeLocalPort();
    Home home(port, port);
    Server server(home);
    ASSERT_TRUE(server.Finish(kStopLimitMs));
    EXPECT_EQ(server.ExitCode(), 1);
    const QString errors = server.Errors();
    EXPECT_TRUE(errors.contains(QStringLiteral("TCP和HTTP监听端口不能设为一样的值！"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(home.file(QStringLiteral("Config/qzServer.xml")))) << errors.toStdString();
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_FALSE(probe.waitForConnected(1000)) << "something listens on the port";
}

// Every operation that reads an XML text of its client refuses one nested a
// million deep before it is parsed, for next to no processor time of the
// server, with a clear text; the server serves on.
TEST(ServerProgram, RefusesAMillionLevelXmlTextAtOnce)
{
    Home home;
    Server server(home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Output().toStdString();
    const auto channel = TestSupport::LocalChannel(quint16(tcp));
    LogInAs(channel, kAdministrator, kAdministratorPassword, kDemoProfile);
    const auto message = std::make_shared<TROBinMessage>();
    const auto baseInfo = CoqzBaseInfoService::Create(message, channel);
    const auto system = CoqzSystemService::Create(message, channel);
    const QString deep = millionLevelXml();
    QString text;
    const struct
    {
        const char *operation;
        std::function<void()> call;
        const char *refusal;
    } cases[] = {
        {"BatchCreateGoodsInfo", [&] { baseInfo->BatchCreateGoodsInfo(text, true); }, "嵌套超过64层"},
        {"BatchCreateGoodsInfoIds", [&] { baseInfo->BatchCreateGoodsInfoIds(text, true); }, "嵌套超过64层"},
        {"SaveDBConfig", [&] { system->SaveDBConfig(0, text); }, "嵌套超过64层"},
        {"SQLGetDataEx", [&] { baseInfo->SQLGetDataEx(QStringLiteral("SELECT ID_ FROM EMPLOYEES"), false, 1, text); },
         "一个查询条件的XML文本最多只能有1048576个字符！"},
    };
    // Once with a short malformed text, so that what the first call of an
    // operation costs anyway is not counted, and once the large text (its
    // 7 MB), since the first large request costs the server the first touch
    // of the memory it is read into, whatever it holds.
    text = QStringLiteral("<Where><And>");
    for (const auto &c : cases)
        EXPECT_FALSE(RemoteRefusal(c.call).isEmpty());
    text = QStringLiteral("<a>").repeated(2000000);
    for (const auto &c : cases)
        EXPECT_FALSE(RemoteRefusal(c.call).isEmpty());
    text = deep;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        const double before = server.CpuSeconds();
        const QString refusal = RemoteRefusal(c.call);
        const double used = server.CpuSeconds() - before;
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << refusal.toStdString();
        EXPECT_LT(used, 0.1) << "seconds of the server's processor time";
    }
    EXPECT_FALSE(baseInfo->GetEmployees().Bytes().isEmpty());
    EXPECT_TRUE(server.Stop(SIGTERM));
    EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
}

// A hundred clients on two profiles have worked (the pools hold fifty
// connections each) and hostile texts keep arriving when the signal comes:
// the program ends with 0 within the limit, and the databases are whole.
TEST(ServerProgram, StopsInTimeAfterAHundredClientsAndDuringHostileCalls)
{
    Home home;
    home.setSettings(QStringLiteral("  <MaxConnectionsPerUser>200</MaxConnectionsPerUser>\r\n  <LoginFailureLimit>1000000</LoginFailureLimit>\r\n"));
    home.listProfiles({kSecondProfile});
    Server server(home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Output().toStdString();
    {
        std::vector<std::unique_ptr<BusyClient>> clients;
        for (int i = 0; i < 100; ++i)
            clients.push_back(std::make_unique<BusyClient>(tcp, i % 2 ? kSecondProfile : kDemoProfile,
                                                           i % 4 < 2 ? kClerk : kAdministrator,
                                                           i % 4 < 2 ? kClerkPassword : kAdministratorPassword, false));
        QElapsedTimer burst;
        burst.start();
        const double cpuBefore = server.CpuSeconds();
        const auto allWorked = [&] {
            for (const auto &c : clients)
                if (c->Calls() < 3 && !c->Ended())
                    return false;
            return true;
        };
        for (int i = 0; i < 1800 && !allWorked(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (i % 50 == 0) {
                int worked = 0, ended = 0;
                for (const auto &c : clients) {
                    worked += c->Calls() >= 3;
                    ended += c->Ended();
                }
                std::printf("%d s: %d worked, %d ended\n", i / 10, worked, ended);
                std::fflush(stdout);
            }
        }
        for (const auto &c : clients)
            ASSERT_GE(c->Calls(), 3) << c->Refusal().toStdString();
        std::printf("logged in and called three times after %lld ms, %.2f s of the server's processor time\n",
                    static_cast<long long>(burst.elapsed()), server.CpuSeconds() - cpuBefore);

        std::atomic<bool> stop{false};
        std::atomic<int> hostile{0};
        std::vector<std::thread> attackers;
        for (int a = 0; a < 2; ++a)
            attackers.emplace_back([&] {
                const auto channel = TestSupport::LocalChannel(quint16(tcp));
                const QString deep = millionLevelXml();
                try {
                    LogInAs(channel, kAdministrator, kAdministratorPassword, kDemoProfile);
                    const auto baseInfo = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), channel);
                    while (!stop) {
                        try {
                            ++hostile;
                            baseInfo->BatchCreateGoodsInfo(deep, true);
                        } catch (const EROServerException &) {
                        }
                    }
                } catch (const std::exception &) {
                    // the server stopped
                }
            });
        for (int i = 0; i < 100 && hostile < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(server.Stop(SIGTERM)) << "still running " << kStopLimitMs << " ms after the signal";
        const qint64 took = timer.elapsed();
        stop = true;
        for (std::thread &t : attackers)
            t.join();
        std::printf("stopped %lld ms after the signal\n", static_cast<long long>(took));
        for (const QString &line : server.Errors().split(u'\n'))
            if (line.contains(QStringLiteral("Stopped in")) || line.contains(QStringLiteral("Calls ")))
                std::printf("%s\n", qPrintable(line));
    }
    EXPECT_TRUE(server.EndedWithZero()) << server.ExitCode() << server.Errors().toStdString();
    EXPECT_TRUE(server.Output().contains(QStringLiteral("qzServer stopped")));
    expectSoundDatabase(home.file(QStringLiteral("Data/Demo.WDB")));
    expectSoundDatabase(home.file(QStringLiteral("Data/Profile0.WDB")));
}

// Under a limit of 1,024 descriptors, 2,000 connections to the HTTP port
// that say nothing or half a request leave the service definition and the
// profile names answered within a second, and the server within its
// descriptors.
TEST(ServerProgram, ServesTheDefinitionBesideTwoThousandIdleHttpConnectionsAtTheDescriptorLimit)
{
    constexpr int kLimit = 1024;
    Home home;
    Server server(home, {QStringLiteral("--service")}, Server::Display::Offscreen, kLimit);
    const int http = server.Port(QStringLiteral("HTTP"));
    ASSERT_GT(http, 0) << server.Output().toStdString() << server.Errors().toStdString();
    // The profile list is read once, at the first question.
    EXPECT_EQ(TestSupport::HttpProfileNames(http), kDemoProfile);
    std::vector<int> idle;
    for (int i = 0; i < 2000; ++i) {
        const int socket = TestSupport::LocalSocket(quint16(http));
        ASSERT_GE(socket, 0) << i;
        if (i % 2)
            TestSupport::SendAll(socket, "GET /RODL/GetServerRODL HTTP/1.1\r\nHost: x\r\n");
        idle.push_back(socket);
    }
    // Connections are made faster than this machine's loopback hands them
    // over: the server has taken the last of them once its descriptors stay
    // the same for a while.
    for (int same = 0, last = -1, i = 0; same < 5 && i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int now = server.OpenDescriptors();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    EXPECT_LT(server.OpenDescriptors(), kLimit);
    // What curl reads, and how long it took from the start of its
    // connection to the end of the answer.
    const auto fetch = [&](const char *function, qint64 *ms) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("5"),
                                            QStringLiteral("-w"), QStringLiteral("\n%{time_total}"),
                                            QStringLiteral("http://127.0.0.1:%1/RODL/%2").arg(http).arg(QLatin1String(function))});
        curl.waitForFinished(10000);
        QString text = QString::fromUtf8(curl.readAllStandardOutput());
        const qsizetype cut = text.lastIndexOf(u'\n');
        *ms = qint64(text.mid(cut + 1).toDouble() * 1000);
        return text.left(qMax<qsizetype>(cut, 0));
    };
    for (int round = 0; round < 3; ++round) {
        qint64 ms = 0;
        const QString rodl = fetch("GetServerRODL", &ms);
        EXPECT_TRUE(rodl.contains(QStringLiteral("qzBaseInfoService"))) << rodl.left(200).toStdString();
        EXPECT_LT(ms, 1000) << "round " << round;
        EXPECT_EQ(fetch("GetProfileNames", &ms), kDemoProfile);
        EXPECT_LT(ms, 1000) << "round " << round;
    }
    for (const int socket : idle)
        ::close(socket);
    EXPECT_TRUE(server.Stop(SIGTERM));
    EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
}

// Ten thousand calls refused for want of a login cost the log a few lines,
// each naming the peer.
TEST(ServerProgram, TenThousandFailingCallsWriteLittleLog)
{
    Home home;
    Server server(home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Output().toStdString();
    const qsizetype before = server.Errors().toUtf8().size();
    std::vector<std::thread> callers;
    std::atomic<int> refused{0};
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            const auto service =
                CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), TestSupport::LocalChannel(quint16(tcp)));
            for (int i = 0; i < 2500; ++i) {
                try {
                    service->GetEmployees();
                } catch (const EROServerException &) {
                    ++refused;
                }
            }
        });
    for (std::thread &t : callers)
        t.join();
    EXPECT_EQ(refused, 10000);
    const QString log = server.Errors();
    EXPECT_LT(log.toUtf8().size() - before, 100 * 1024) << log.right(2000).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("qzBaseInfoService.GetEmployees from 127.0.0.1 failed"))) << log.right(2000).toStdString();
    EXPECT_TRUE(server.Stop(SIGTERM));
    EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
}
