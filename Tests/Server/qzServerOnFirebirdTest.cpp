// A profile whose database a Firebird server holds, as a company that
// outgrew the embedded engine runs it: the program qzServer as a child
// process on a home folder without the demo database, the test's own
// Firebird server (TestSupport::FirebirdServer) holding a copy of the demo
// profile ("host/port:path" in "Config/Profiles.xml", SYSDBA's password in
// the definition), the client user QZCLIENT made there with a password that
// "Config/qzServer.xml" names. Clients log in, save and post bills, run
// their own SQL, back the profile up and restore it over TCP; "/u"
// upgrades a demo profile kept there; a stopped program leaves the
// database attached by no one; a restart of the Firebird server under
// calling clients is over for them within seconds.

#include "BillDeltas.h"
#include "BookInvariants.h"
#include "FirebirdServer.h"
#include "FirebirdTools.h"
#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "ServerProcess.h"
#include "TestApplication.h"
#include "TestDatabase.h"
#include "TestFolders.h"
#include "TestRemoting.h"
#include "TestStreams.h"

#include "qzLibrary_Intf.h"

#include "DADataTable.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QScopeGuard>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>
#include <vector>

namespace {

[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "qzServerOnFirebirdTest");

const QString kServerProfile = QStringLiteral("服务器账套");
const QString kDemoProfile = QStringLiteral("演示账套");
constexpr qint64 kCola = 10701;       // moving average, 240 @1.6 in 主仓库
constexpr qint64 kMainStore = 10301;  // 主仓库
constexpr qint64 kVendor = 10801;
constexpr qint64 kCustomer = 10803;
constexpr qint64 kPurchase = 41;
constexpr qint64 kSale = 109;

using Home = TestSupport::ServerHome;
using Server = TestSupport::ServerProcess;

class ProfileOnFirebirdServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fb.Available())
            GTEST_SKIP() << fb.SkipReason().toStdString();
        ASSERT_TRUE(fb.Failure().isEmpty()) << fb.Failure().toStdString();
    }

    // The definition of a profile on the server, as a site writes it.
    QString Definition(const QString &database) const
    {
        return QStringLiteral("IBDAC?Database=%1;UserID=SYSDBA;Password=%2;Dialect=3;Charset=GB_2312")
            .arg(database, fb.AdminPassword());
    }
    // A home whose profiles are these, on the server, with the client
    // user's password; no demo database of its own.
    void Prepare(Home &home, const QList<std::pair<QString, QString>> &profiles)
    {
        QFile::remove(home.file(QStringLiteral("Data/Demo.WDB")));
        QList<std::pair<QString, QString>> definitions;
        for (const auto &[name, database] : profiles)
            definitions.append({name, Definition(database)});
        home.listDefinitions(definitions);
        home.setSettings(QStringLiteral("  <ClientDBPassword>%1</ClientDBPassword>\r\n").arg(fb.ClientPassword()));
    }

    TestSupport::FirebirdServer &fb = TestSupport::FirebirdServer::Shared();
};

// Saves a new bill, checks it and posts it as the administrator, as the
// bill form does.
// Under ids the server gives the session (GetStepId), as the bill form
// takes them; answers the bill's id.
qint64 SaveAndPost(IqzBillService &bills, IqzSystemService &system, qint64 type, qint64 partner,
                   const TestSupport::BillLine &line)
{
    const qint64 id = system.GetStepId(2) - 1;
    bills.SaveBillData(id, TestSupport::NewBillDeltas(id, type, QDateTime::currentDateTime(), partner, {line}), true);
    bills.PreparePostBill(id, false, type == kSale ? QStringLiteral("SALE") : QStringLiteral("PURCHASE"), false, false,
                          false, true);
    BillPostInfo info;
    info.BillId = id;
    info.UserId = kAdministrator;
    info.BillDate = RODateTime::fromDateTime(QDateTime::currentDateTime());
    info.PeromidBeginDate = RODateTime::fromDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    bills.PostBill(&info);
    return id;
}

} // namespace

TEST_F(ProfileOnFirebirdServer, ServesLoginsBillsClientSqlBackupAndRestoreAndLeavesNothingAttached)
{
    const QString database =
        fb.PutDatabase(TestSupport::BinFile(QStringLiteral("Data/Demo.WDB")), QStringLiteral("Served.WDB"));
    Home home;
    Prepare(home, {{kServerProfile, database}});
    Server server(home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    const int http = server.Port(QStringLiteral("HTTP"));
    ASSERT_GT(tcp, 0) << server.Output().toStdString() << server.Errors().toStdString();
    ASSERT_GT(http, 0);
    // The start-up adds no demo profile without its file.
    EXPECT_EQ(TestSupport::HttpProfileNames(http), kServerProfile);

    // A client that calls nothing for a few seconds loses its session: 张三
    // logs in right before his calls.
    const auto administrator = TestSupport::LocalChannel(quint16(tcp));
    const auto clerk = TestSupport::LocalChannel(quint16(tcp));
    LogInAs(administrator, kAdministrator, kAdministratorPassword, kServerProfile);
    QString refusal;
    EXPECT_FALSE(ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(kClerk), kClerkPassword,
                             QStringLiteral("无此账套"), &refusal));
    EXPECT_EQ(refusal, QStringLiteral("指定名称的账套不存在，不能登录！无此账套"));

    // A purchase of 10 @2.00 and a sale of 4 @3.00 of 可乐, saved and
    // posted: 240 @1.60 (384.00) and 10 @2.00 make 250 at 404.00 (1.616
    // each); 4 go out at 6.464, leaving 246 at 397.536.
    const auto bills = CoqzBillService::Create(std::make_shared<TROBinMessage>(), administrator);
    const auto system = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), administrator);
    const qint64 purchase = SaveAndPost(*bills, *system, kPurchase, kVendor, {kCola, 10, 2.0, 1});
    const qint64 sale = SaveAndPost(*bills, *system, kSale, kCustomer, {kCola, 4, 3.0, -1});
    {
        TestSupport::Database books(database, fb.AdminPassword());
        EXPECT_EQ(books.Value(QStringLiteral("SELECT LIST(BILLSTATUS) FROM BILL WHERE ID_ IN (?, ?)"), {purchase, sale})
                      .toString(),
                  QStringLiteral("1,1"));
        EXPECT_DOUBLE_EQ(books.Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                                     {kCola, kMainStore})
                             .toDouble(),
                         246.0);
        EXPECT_NEAR(books.Value(QStringLiteral("SELECT COSTSUM FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                                {kCola, kMainStore})
                        .toDouble(),
                    397.536, 0.005);
        // Stock is its opening stock and its movements; the credences of
        // both bills balance.
        EXPECT_EQ(books.Count(QStringLiteral(
                      "SELECT COUNT(*) FROM STOCK S WHERE ABS(S.QTY - COALESCE(S.INIQTY, 0) - COALESCE((SELECT "
                      "SUM(IO.QTY) FROM STOCKIO IO WHERE IO.GOODS_ID = S.GOODSID AND IO.STOREHOUSE_ID = "
                      "S.STOREHOUSE_ID), 0)) > 0.000001 OR ABS(S.COSTSUM - COALESCE(S.INICOSTSUM, 0) - "
                      "COALESCE((SELECT SUM(IO.COSTSUM) FROM STOCKIO IO WHERE IO.GOODS_ID = S.GOODSID AND "
                      "IO.STOREHOUSE_ID = S.STOREHOUSE_ID), 0)) > 0.001")),
                  0);
        EXPECT_EQ(books.Count(QStringLiteral("SELECT COUNT(*) FROM (SELECT BILL_ID FROM CREDENCE WHERE BILL_ID IN (?, ?) "
                                             "GROUP BY BILL_ID HAVING ABS(SUM(DEBIT) - SUM(CREDIT)) > 0.001)"),
                              {purchase, sale}),
                  0);
    }

    // Statements a client writes run as the client user on the server,
    // which keeps the password hashes from it.
    LogInAs(clerk, kClerk, kClerkPassword, kServerProfile);
    const auto base = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), clerk);
    const auto user = TestSupport::ReadTable(
        base->SQLGetData(QStringLiteral("SELECT CURRENT_USER AS DBUSER FROM RDB$DATABASE"), true, -1),
        QStringLiteral("SQLData"));
    EXPECT_EQ(TestSupport::ColumnTexts(*user, QStringLiteral("DBUSER")), QStringList{fb.ClientUser()});
    const QString hashes =
        RemoteRefusal([&] { base->SQLGetData(QStringLiteral("SELECT PASSWD FROM EMPLOYEEPASSWD"), true, -1); });
    EXPECT_EQ(hashes, QStringLiteral("没有执行该操作的权限！"));

    // A backup into the program's home, a draft saved after it, and the
    // restore, which takes the draft away again.
    const auto general = CoqzService::Create(std::make_shared<TROBinMessage>(), administrator);
    general->BackupProfile(kServerProfile, QStringLiteral("Data/服务器.WBK"));
    const QString backup = home.file(QStringLiteral("Data/服务器.WBK"));
    ASSERT_TRUE(QFile::exists(backup));
    // The system module's backup button backs up the session's profile.
    EXPECT_TRUE(system->BackUpProfile().startsWith(QStringLiteral("Data/服务器账套_")));
    EXPECT_EQ(QDir(home.file(QStringLiteral("Data"))).entryList({QStringLiteral("服务器账套_*.WBK")}, QDir::Files).size(), 1);
    const qint64 later = system->GetStepId(2) - 1;
    bills->SaveBillData(later, TestSupport::NewBillDeltas(later, kSale, QDateTime::currentDateTime(), kCustomer,
                                                          {{kCola, 1, 3.0, -1}}),
                        true);
    EXPECT_EQ(TestSupport::Database(database, fb.AdminPassword()).Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ?"), {later}), 1);
    // Not while 张三 works in the profile; once he has logged out.
    EXPECT_EQ(RemoteRefusal([&] { general->RestoreProfile(QStringLiteral("Data/服务器.WBK"), kServerProfile); }),
              QStringLiteral("有用户连接到当前账套，不能恢复账套！请通知相关用户退出程序，再恢复账套！"));
    CoLoginService::Create(std::make_shared<TROBinMessage>(), clerk)->Logout();
    general->RestoreProfile(QStringLiteral("Data/服务器.WBK"), kServerProfile);
    {
        TestSupport::Database restored(database, fb.AdminPassword());
        EXPECT_EQ(restored.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ?"), {later}), 0);
        EXPECT_EQ(restored.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ IN (?, ?)"), {purchase, sale}), 2);
    }
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Data/服务器账套_TempBack!@#$!!!!.WBK"))));
    // 张三 logs in to the restored database and works on.
    LogInAs(clerk, kClerk, kClerkPassword, kServerProfile);
    EXPECT_EQ(TestSupport::ColumnTexts(*TestSupport::ReadTable(base->SQLGetData(QStringLiteral("SELECT CURRENT_USER AS "
                                                                                               "DBUSER FROM RDB$DATABASE"),
                                                                                true, -1),
                                                               QStringLiteral("SQLData")),
                                       QStringLiteral("DBUSER")),
              QStringList{fb.ClientUser()});

    EXPECT_TRUE(server.Stop(SIGTERM)) << "still running " << Server::StopLimitMs << " ms after the signal";
    EXPECT_TRUE(server.EndedWithZero()) << server.ExitCode() << server.Errors().toStdString();
    EXPECT_EQ(fb.UserAttachments(QStringLiteral("Served.WDB")), 0);
}

// The program killed while the Firebird server replaces the profile's
// database with a client's restore: its next start puts the copy it kept
// back before anyone logs in, and the profile as it was is served. While
// the copy cannot be put back, logins are refused with a text naming it.
TEST_F(ProfileOnFirebirdServer, ARestoreCutOffByAKillIsPutBackAtTheNextStart)
{
    const QString database =
        fb.PutDatabase(TestSupport::BinFile(QStringLiteral("Data/Demo.WDB")), QStringLiteral("Restoring.WDB"));
    Home home;
    Prepare(home, {{kServerProfile, database}});
    const QString copy = home.file(QStringLiteral("Data/服务器账套_TempBack!@#$!!!!.WBK"));
    const QString mark = copy + QStringLiteral(".mark");
    const QString marker = QStringLiteral("SELECT COUNT(*) FROM SYSLOG WHERE LOGTEXT = 'after the backup'");
    {
        Server server(home);
        const int tcp = server.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << server.Errors().toStdString();
        const auto administrator = TestSupport::LocalChannel(quint16(tcp));
        LogInAs(administrator, kAdministrator, kAdministratorPassword, kServerProfile);
        const auto system = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), administrator);
        const QString backup = system->BackUpProfile();
        system->SaveSysLog(QStringLiteral("after the backup"));
        const auto general = CoqzService::Create(std::make_shared<TROBinMessage>(), administrator);
        std::thread restore([&] {
            try {
                general->RestoreProfile(backup, kServerProfile);
            } catch (const std::exception &) {
                // cut off by the kill
            }
        });
        // Killed once the replacement has begun.
        for (int i = 0; i < 600 && !QFile::exists(mark); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.Kill();
        restore.join();
    }
    ASSERT_TRUE(QFile::exists(mark)) << "the restore was not killed while it replaced the database";
    ASSERT_TRUE(QFile::exists(copy));

    // A copy that cannot be put back: the profile is refused, naming it.
    const QString aside = copy + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(copy, aside));
    TestSupport::WriteFile(copy, "not a backup");
    {
        Server server(home);
        const int tcp = server.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << server.Errors().toStdString();
        QString refusal;
        EXPECT_FALSE(ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(kAdministrator),
                                 kAdministratorPassword, kServerProfile, &refusal));
        EXPECT_TRUE(refusal.contains(QStringLiteral("“服务器账套_TempBack!@#$!!!!.WBK”"))) << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(home.path())) << refusal.toStdString();
        EXPECT_TRUE(server.Stop(SIGTERM));
    }
    EXPECT_TRUE(QFile::exists(mark));

    // With the copy whole, the start puts it back.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::rename(aside, copy));
    Server server(home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Errors().toStdString();
    LogInAs(TestSupport::LocalChannel(quint16(tcp)), kAdministrator, kAdministratorPassword, kServerProfile);
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(server.Stop(SIGTERM));
    TestSupport::Database restored(database, fb.AdminPassword());
    EXPECT_EQ(restored.Count(marker), 1) << "the profile as it was";
    TestSupport::ExpectSoundBooks(restored.Connection());
}

// The Firebird server restarted under clients that call: while it is down
// their calls fail with the system's text; once it is back, each client's
// next calls (its profile connection's and its own statements') and a new
// login succeed within a few seconds: the application server hands out no
// connection that went away with the server.
TEST_F(ProfileOnFirebirdServer, RecoversWithinSecondsAfterTheFirebirdServerRestartsUnderLoad)
{
    // A server of the test's own, which it restarts.
    TestSupport::FirebirdServer own;
    ASSERT_TRUE(own.Failure().isEmpty()) << own.Failure().toStdString();
    const QString database = own.PutDatabase(TestSupport::BinFile(QStringLiteral("Data/Demo.WDB")),
                                             QStringLiteral("Restarted.WDB"));
    Home home;
    QFile::remove(home.file(QStringLiteral("Data/Demo.WDB")));
    home.listDefinitions(
        {{kServerProfile, QStringLiteral("IBDAC?Database=%1;UserID=SYSDBA;Password=%2;Dialect=3;Charset=GB_2312")
                              .arg(database, own.AdminPassword())}});
    home.setSettings(QStringLiteral("  <ClientDBPassword>%1</ClientDBPassword>\r\n").arg(own.ClientPassword()));
    Server server(home);
    const int tcp = server.Port(QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0) << server.Errors().toStdString();

    // Each client calls without a pause, as clients at work do, and notes
    // when its calls fail and succeed (ms of one clock).
    QElapsedTimer clock;
    clock.start();
    constexpr int kClients = 4;
    std::atomic_bool stop{false};
    std::atomic<qint64> restartedAt{-1};
    std::atomic<int> failedWhileDown{0};
    std::array<std::atomic<qint64>, kClients> recoveredAt{};
    std::array<std::atomic<int>, kClients> succeeded{};
    QMutex textsLock;
    QStringList failureTexts;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        recoveredAt[c] = -1;
        clients.emplace_back([&, c] {
            const auto channel = TestSupport::LocalChannel(quint16(tcp));
            const bool admin = c % 2 == 0;
            LogInAs(channel, admin ? kAdministrator : kClerk, admin ? kAdministratorPassword : kClerkPassword,
                    kServerProfile);
            const auto system = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), channel);
            while (!stop) {
                try {
                    system->GetId();
                    system->GetDataSet(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
                    ++succeeded[c];
                    if (restartedAt >= 0 && recoveredAt[c] < 0)
                        recoveredAt[c] = clock.elapsed();
                } catch (const std::exception &e) {
                    if (restartedAt < 0) {
                        ++failedWhileDown;
                        QMutexLocker locker(&textsLock);
                        failureTexts << QString::fromUtf8(e.what());
                    } else {
                        recoveredAt[c] = -1;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
        });
    }
    const auto joinClients = qScopeGuard([&] {
        stop = true;
        for (std::thread &client : clients)
            client.join();
    });
    const auto allCalling = [&] {
        return std::all_of(succeeded.begin(), succeeded.end(), [](const auto &n) { return n.load() > 0; });
    };
    for (int i = 0; i < 600 && !allCalling(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(allCalling()) << "the clients did not get to work";

    own.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(own.Start()) << own.Failure().toStdString();
    const qint64 back = clock.elapsed();
    restartedAt = back;

    // A new login, tried until it succeeds.
    qint64 loginAt = -1;
    QString loginError;
    for (int i = 0; i < 300 && loginAt < 0; ++i) {
        try {
            loginError.clear();
            if (ClientLogin(TestSupport::LocalChannel(quint16(tcp)), QString::number(kClerk), kClerkPassword,
                            kServerProfile, &loginError))
                loginAt = clock.elapsed();
        } catch (const std::exception &e) {
            loginError = QString::fromUtf8(e.what());
        }
        if (loginAt < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int i = 0; i < 300; ++i) {
        if (std::all_of(recoveredAt.begin(), recoveredAt.end(), [](const auto &t) { return t.load() >= 0; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop = true;
    for (std::thread &client : clients)
        client.join();
    clients.clear();

    EXPECT_GT(failedWhileDown.load(), 0) << "no call met the stopped server";
    for (const QString &text : std::as_const(failureTexts))
        EXPECT_FALSE(text.contains(own.DataFolder())) << text.toStdString();
    ASSERT_GE(loginAt, 0) << loginError.toStdString();
    qint64 slowest = loginAt - back;
    for (int c = 0; c < kClients; ++c) {
        ASSERT_GE(recoveredAt[c].load(), 0) << "client " << c << " did not recover";
        slowest = std::max(slowest, recoveredAt[c].load() - back);
    }
    std::cout << "[ recovery ] the login " << loginAt - back << " ms and every client's calls " << slowest
              << " ms after the Firebird server was back\n";
    EXPECT_LT(slowest, 5000);

    EXPECT_TRUE(server.Stop(SIGTERM)) << server.Errors().toStdString();
    EXPECT_EQ(own.UserAttachments(QStringLiteral("Restarted.WDB")), 0);
}

// "/u" upgrades the demo profile where its definition puts it: on the
// server, which the start-up's repair leaves it on.
TEST_F(ProfileOnFirebirdServer, UpgradeCommandUpgradesADemoProfileOnTheServer)
{
    TestSupport::TempDir work(QStringLiteral("older-demo"));
    const QString older = TestSupport::CopyDemoProfile(QDir(work.path()).filePath(QStringLiteral("Older.WDB")));
    FirebirdTools::Isql(older, TestSupport::ReadFile(TestSupport::SourceFile(QStringLiteral("Tests/ServerCore/OlderDemoProfile.sql"))));
    if (HasFatalFailure())
        return;
    const QString database = fb.PutDatabase(older, QStringLiteral("OlderDemo.WDB"));
    const QString versionSql = QStringLiteral("SELECT CURVALUE FROM SYSCONFIG WHERE NAME_ = 'ProfileVersion'");
    ASSERT_EQ(TestSupport::Database(database, fb.AdminPassword()).Value(versionSql).toString(), QStringLiteral("1.0.0.0"));

    Home home;
    Prepare(home, {{kDemoProfile, database}});
    TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")),
                          home.file(QStringLiteral("Template/Template.wdb")));
    Server server(home, {QStringLiteral("/u")});
    ASSERT_TRUE(server.FinishWhileWorking()) << server.Errors().toStdString();
    EXPECT_TRUE(server.EndedWithZero()) << server.ExitCode() << server.Errors().toStdString();
    const QString templateVersion =
        TestSupport::Value(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")), versionSql).toString();
    EXPECT_EQ(TestSupport::Database(database, fb.AdminPassword()).Value(versionSql).toString(), templateVersion);
    EXPECT_TRUE(QString::fromUtf8(TestSupport::ReadFile(home.file(QStringLiteral("Config/Profiles.xml"))))
                    .contains(database))
        << "the repair left the demo profile on the server";
    EXPECT_EQ(fb.UserAttachments(QStringLiteral("OlderDemo.WDB")), 0);
}
