// The server program as a child process, reached over TCP as its clients
// reach it, on copies of the demo profile, held to its limits: idle time
// counted on a steady clock whatever the system's clock does (libfaketime
// steps it), logins that take turns instead of being refused, guesses at
// one account that hold back no other account of the same address, guesses
// at a VIP card's password made to wait, one text for every failed login, an
// element with 200,000 attributes refused at once, a full disk told as such
// (a small tmpfs), a database the engine stopped work on told as such and
// opened anew once repaired, a profile that cannot be written told as such
// (a read-only mount), a client's statement cancelled at its time limit, answers
// held to their bound, and the database's path and the engine's monitoring
// out of a client's reach.

#include "FirebirdTools.h"
#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "RunningServer.h"
#include "ServerProcess.h"
#include "TestApplication.h"
#include "TestDatabase.h"
#include "TestFolders.h"
#include "TestRemoting.h"
#include "TestStreams.h"

#include "qzLibrary_Intf.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

// The one application of the program (both of its files).
[[maybe_unused]] static const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "qzServerReliabilityTest");

namespace serverlimits {

namespace {

constexpr qint64 kGoldCard = 12301; // V0001, no password

using Home = TestSupport::ServerHome;
using Server = TestSupport::ServerProcess;
using Running = RunningServer;

std::shared_ptr<TROBinMessage> message()
{
    return std::make_shared<TROBinMessage>();
}

// Letters that do not compress: each row takes its room in the database.
QString randomText(int length)
{
    QString text(length, u'a');
    for (QChar &c : text)
        c = QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return text;
}

} // namespace

// The system's clock stepped an hour forward logs out neither the
// administrator who calls every two seconds nor a clerk idle for two and a
// half; stepped back, it keeps no client whose machine vanished: its
// session ends five seconds after its last call, as always.
TEST(ServerLimits, SessionsFollowTheTimeThatPassedNotTheSystemsClock)
{
    const QString library = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
    if (!QFile::exists(library))
        GTEST_SKIP() << "libfaketime is not installed (Debian package libfaketime)";
    Home home;
    const QString clock = home.file(QStringLiteral("faketime"));
    const auto step = [&](const char *offset) { TestSupport::WriteFile(clock, QByteArray(offset) + '\n'); };
    step("+0");
    Running program(home, {{QStringLiteral("LD_PRELOAD"), library},
                           {QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clock},
                           {QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1")},
                           {QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1")}});
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto admin = CoqzSystemService::Create(message(), program.LoggedIn(kAdministrator, kAdministratorPassword));
    const auto adminLogin = CoLoginService::Create(message(), program.Channel());
    const auto clerk = CoqzSystemService::Create(message(), program.LoggedIn(kClerk, kClerkPassword));
    const auto serverTime = [&] { return admin->GetServerTime().toDateTime(); };
    const auto secondsAhead = [&] { return QDateTime::currentDateTime().secsTo(serverTime()); };
    ASSERT_LE(qAbs(secondsAhead()), 2);

    // An hour forward: the server's time says so, nobody is logged out.
    EXPECT_NO_THROW(clerk->GetServerTime());
    step("+1h");
    EXPECT_NEAR(double(secondsAhead()), 3600.0, 5.0) << "the server's clock was stepped";
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_NO_THROW(admin->GetServerTime()) << "the administrator calling every 2 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NO_THROW(clerk->GetServerTime()) << "the clerk idle for 2.5 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_NO_THROW(admin->GetServerTime()) << "the administrator calling every 2 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_NO_THROW(admin->GetServerTime()) << "the administrator calling every 2 s";
    EXPECT_NO_THROW(clerk->GetServerTime()) << "the clerk idle for 3.5 s";

    // An hour back: the clerk's machine vanishes, the administrator calls
    // on; five seconds after the clerk's last call, and the next tick of
    // the session timer, the clerk is gone.
    step("-1h");
    EXPECT_NEAR(double(secondsAhead()), -3600.0, 5.0);
    QElapsedTimer since;
    since.start();
    bool clerkGone = false;
    while (!clerkGone && since.elapsed() < 15000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_NO_THROW(admin->GetServerTime());
        clerkGone = !adminLogin->IsUserLogin(kClerk);
    }
    EXPECT_TRUE(clerkGone);
    EXPECT_LT(since.elapsed(), 9000) << "ms until the vanished clerk's session ended";
    EXPECT_TRUE(adminLogin->IsUserLogin(kAdministrator));
}

// Thirty clients of one address log in with their right passwords at the
// same moment, as a shop's clients do after the server restarted: every one
// is in. Wrong passwords and the refusals of a user who does not exist or
// may not log in all answer one text; the log keeps the cause.
TEST(ServerLimits, RightPasswordsAtOnceAllLogInAndFailuresAnswerOneText)
{
    Home home;
    Running program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    constexpr int kClients = 30;
    std::vector<std::shared_ptr<TROSuperTcpChannel>> channels;
    for (int i = 0; i < kClients; ++i)
        channels.push_back(program.Channel());
    std::barrier together(kClients);
    std::atomic<int> loggedIn{0};
    std::vector<QString> refusals(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            const bool admin = i % 3 == 0;
            together.arrive_and_wait();
            if (ClientLogin(channels[i], QString::number(admin ? kAdministrator : kClerk),
                            admin ? kAdministratorPassword : kClerkPassword, kDemoProfile, &refusals[i]))
                ++loggedIn;
        });
    for (std::thread &t : clients)
        t.join();
    EXPECT_EQ(loggedIn, kClients) << refusals[0].toStdString();

    const struct
    {
        const char *user, *password, *cause;
    } failures[] = {
        {"10101", "654321", "wrong password"},
        {"99999", "123456", "no such user"},
        {"10102", "", "may not log in"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.cause);
        QString refusal;
        EXPECT_FALSE(ClientLogin(program.Channel(), QString::fromLatin1(f.user), QString::fromLatin1(f.password),
                                 kDemoProfile, &refusal));
        EXPECT_EQ(refusal, QStringLiteral("登录密码不正确！"));
        EXPECT_TRUE(program.server.Errors().contains(QLatin1String(f.cause))) << program.server.Errors().toStdString();
    }
}

// 张三's password guessed fifty times from one address (here the server's
// own machine, as a shop's clients behind one router share theirs): his
// account waits, even for his right password, while the administrator's
// right password from the same address logs in at once.
TEST(ServerLimits, TheAdministratorLogsInWhereAnotherAccountWasJustRefusedFiftyTimes)
{
    Home home;
    Running program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    QStringList refusals;
    for (int i = 0; i < 50; ++i) {
        QString refusal;
        EXPECT_FALSE(ClientLogin(program.Channel(), QString::number(kClerk), QStringLiteral("guess%1").arg(i),
                                 kDemoProfile, &refusal));
        refusals << refusal;
    }
    // Five are checked, the others wait (more are checked when a wait
    // passes on a slow machine).
    const qsizetype checked = refusals.filter(QStringLiteral("登录密码不正确！")).size();
    EXPECT_GE(checked, 5);
    EXPECT_EQ(checked + refusals.filter(QStringLiteral("登录失败的次数太多")).size(), 50);

    QString refusal;
    EXPECT_TRUE(ClientLogin(program.Channel(), QString::number(kAdministrator), kAdministratorPassword, kDemoProfile,
                            &refusal))
        << refusal.toStdString();
    EXPECT_FALSE(ClientLogin(program.Channel(), QString::number(kClerk), kClerkPassword, kDemoProfile, &refusal));
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("登录失败的次数太多，请"))) << refusal.toStdString();
}

// Guesses at a VIP card's password wait as guesses at a login do: after
// five wrong ones the next check, even of the right password, is told to
// wait; after the wait the right password opens the card.
TEST(ServerLimits, GuessesAtAVipCardsPasswordWait)
{
    Home home;
    Running program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto retail = CoqzRetailService::Create(message(), program.LoggedIn(kClerk, kClerkPassword));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(retail->CheckVIPPassword(kGoldCard, QStringLiteral("00000%1").arg(i)));
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(RemoteRefusal([&] { retail->CheckVIPPassword(kGoldCard, QString()); }),
              QStringLiteral("会员卡密码错误的次数太多，请1秒后再试！"));
    bool opened = false;
    while (!opened && waited.elapsed() < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        try {
            opened = retail->CheckVIPPassword(kGoldCard, QString());
        } catch (const EROServerException &) {
        }
    }
    EXPECT_TRUE(opened);
    EXPECT_GE(waited.elapsed(), 800);
}

// One element of 200,000 attributes (2.3 MB, within every other limit) is
// refused for a fraction of a second of the server's processor time, with
// the limit named; the server serves on.
TEST(ServerLimits, TwoHundredThousandAttributesAreRefusedAtOnce)
{
    Home home;
    Running program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto baseInfo = CoqzBaseInfoService::Create(message(), program.LoggedIn(kAdministrator, kAdministratorPassword));
    QString text = QStringLiteral("<Goods><Item");
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral(" a%1=\"1\"").arg(i);
    text += QStringLiteral("/></Goods>");
    // What a first large call costs anyway, paid before the count.
    RemoteRefusal([&] { baseInfo->BatchCreateGoodsInfo(QStringLiteral("<a>").repeated(200000), true); });
    const double before = program.server.CpuSeconds();
    QElapsedTimer took;
    took.start();
    const QString refusal = RemoteRefusal([&] { baseInfo->BatchCreateGoodsInfo(text, true); });
    EXPECT_LT(took.elapsed(), 1000) << "ms until the refusal";
    EXPECT_LT(program.server.CpuSeconds() - before, 0.5) << "seconds of the server's processor time";
    EXPECT_TRUE(refusal.contains(QStringLiteral("有超过1000个属性"))) << refusal.toStdString();
    EXPECT_FALSE(baseInfo->GetEmployees().Bytes().isEmpty());
}

// A profile on a disk that fills up: a save that finds no room is told
// "磁盘空间不足", not that the database cannot be opened; once room is made
// the next save works, and the database is whole.
TEST(ServerLimits, AFullDiskIsToldAsSuch)
{
    const TestSupport::TempDir disk{QStringLiteral("disk")};
    const QString demo = TestSupport::BinFile(QStringLiteral("Data/Demo.WDB"));
    const qint64 room = QFileInfo(demo).size() + 4 * 1024 * 1024;
    const QByteArray options = "size=" + QByteArray::number(room);
    if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", 0, options.constData()) != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH); });
    const QString database = QDir(disk.path()).filePath(QStringLiteral("Full.WDB"));
    TestSupport::CopyFile(demo, database);
    Home home;
    home.listDefinitions({{kDemoProfile, QStringLiteral("IBDAC?Database=%1;UserID=SYSDBA;Password=plumbweed;"
                                                         "Dialect=3;Charset=GB_2312")
                                             .arg(database)}});
    QFile::remove(home.file(QStringLiteral("Data/Demo.WDB")));
    const QString filler = QDir(disk.path()).filePath(QStringLiteral("filler"));
    {
        Running program(home);
        ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
        const auto system = CoqzSystemService::Create(message(), program.LoggedIn(kAdministrator, kAdministratorPassword));
        // The rest of the disk taken.
        {
            QFile fill(filler);
            ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
            const QByteArray block(64 * 1024, 'x');
            while (fill.write(block) == block.size() && fill.flush())
                ;
        }
        QString refusal;
        int saved = 0;
        for (; saved < 5000 && refusal.isEmpty(); ++saved) {
            try {
                system->SaveSysLog(randomText(4000));
            } catch (const EROServerException &e) {
                refusal = e.Message();
            }
        }
        std::printf("%d log lines saved before the disk was full\n", saved - 1);
        EXPECT_TRUE(refusal.contains(QStringLiteral("磁盘空间不足，数据未能写入"))) << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(QStringLiteral("无法打开"))) << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(disk.path())) << refusal.toStdString();
        EXPECT_TRUE(program.server.Errors().contains(QStringLiteral("No space left on device")))
            << "the log keeps the engine's own text";

        QFile::remove(filler);
        EXPECT_NO_THROW(system->SaveSysLog(QStringLiteral("又有空间了")));
    }
    FirebirdTools::ExpectValidDatabase(database);
}

namespace {

// The texts a client reads when the engine stopped work on the profile's
// database, and when the database file cannot be written.
const QString kEngineStoppedText = QStringLiteral("数据库引擎在该账套的数据库上发生内部错误，已停止访问它，服务器将关闭并重新打开该数据库，"
                                                  "请稍后再试！若一再出现，请管理员检查服务器的磁盘和数据库文件。");
const QString kReadOnlyText =
    QStringLiteral("账套的数据库文件不能写入（只读），请管理员检查服务器上数据库文件的权限和所在的磁盘！");

// A store house whose address no other row of the profile holds.
const QByteArray kBrokenAddress = "QzEngineStopMark-7c1e9a52b3d4f6081e2a";

// The demo profile of the home with a store house the engine cannot read:
// its record's last run of zeros (the address's room left and the empty
// columns after it, as the engine compresses a record) made longer than
// the record. Reading it, the engine finds a page that is not as it wrote
// it, "decompression overran buffer", an internal consistency check after
// which it does no more work on the database. Answers where the byte is
// and what it was, to put back; -1 when the record is not laid out so.
std::pair<qint64, char> AddBrokenStoreHouse(const QString &database)
{
    TestSupport::Exec(database, QStringLiteral("INSERT INTO STOREHOUSE (ID_, NAME_, CODE_, SHOP_ID, STOREHOUSECLASS_ID, "
                                               "STOPED, ADDRESS) SELECT FIRST 1 9100001, 'Broken', 'BROKEN', SHOP_ID, "
                                               "STOREHOUSECLASS_ID, 0, '%1' FROM STOREHOUSE")
                                    .arg(QString::fromLatin1(kBrokenAddress)));
    QFile file(database);
    if (!file.open(QIODevice::ReadWrite))
        return {-1, 0};
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(kBrokenAddress);
    if (at < 0 || bytes.indexOf(kBrokenAddress, at + 1) >= 0)
        return {-1, 0};
    // Runs of 128 zeros (0x80 0x00), then the last, shorter one.
    qsizetype run = at + kBrokenAddress.size();
    while (run + 1 < bytes.size() && uchar(bytes[run]) == 0x80 && bytes[run + 1] == 0)
        run += 2;
    if (run + 1 >= bytes.size() || uchar(bytes[run]) <= 0x80 || bytes[run + 1] != 0)
        return {-1, 0};
    file.seek(run);
    file.write("\x80", 1);
    return {run, bytes[run]};
}

void PutBack(const QString &database, std::pair<qint64, char> broken)
{
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(broken.first);
    file.write(&broken.second, 1);
}

} // namespace

// The engine stops work on the profile's database after a consistency
// check (a record it cannot read as it wrote it): the client hears so in
// the system's words, at every call that meets the cause, and the log says
// so by name. The server closes its connections to the database at once,
// the idle ones of its pools too (a client's statement left one as the
// client user, which alone would keep the engine from opening the database
// anew), so that the calls that do not meet the cause are served; once the
// record is whole again, so are those that read it, without a restart.
TEST(ServerLimits, AnEngineThatStoppedIsNamedAndTheDatabaseOpenedAgainOnceRepaired)
{
    Home home;
    const QString database = home.file(QStringLiteral("Data/Demo.WDB"));
    const auto broken = AddBrokenStoreHouse(database);
    ASSERT_GE(broken.first, 0) << "the store house's record is not laid out as the test knows it";
    const QString goods = QStringLiteral("SELECT COUNT(*) FROM GOODS");
    {
        Running program(home);
        ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
        const auto channel = program.LoggedIn(kAdministrator, kAdministratorPassword);
        const auto system = CoqzSystemService::Create(message(), channel);
        EXPECT_FALSE(system->GetDataSet(goods).toByteArray().isEmpty());
        const auto baseInfo = CoqzBaseInfoService::Create(message(), channel);

        EXPECT_EQ(RemoteRefusal([&] { baseInfo->GetStoreHouses(); }), kEngineStoppedText);
        EXPECT_FALSE(baseInfo->GetEmployees().Bytes().isEmpty());
        EXPECT_FALSE(system->GetDataSet(goods).toByteArray().isEmpty());
        EXPECT_EQ(RemoteRefusal([&] { baseInfo->GetStoreHouses(); }), kEngineStoppedText);
        const QString log = program.server.Errors();
        EXPECT_TRUE(log.contains(QStringLiteral(
            "The database engine stopped work on a profile's database after an internal consistency check")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("1 idle connections of '演示账套 (client user)' no longer work")))
            << log.toStdString();

        PutBack(database, broken);
        EXPECT_FALSE(baseInfo->GetStoreHouses().Bytes().isEmpty());
        EXPECT_TRUE(ClientLogin(program.Channel(), QString::number(kClerk), kClerkPassword, kDemoProfile));
    }
    // The engine stopped work as a killed program does: what it had not
    // written yet may leave pages to tidy, never a record lost or broken.
    FirebirdTools::ExpectValidDatabaseAfterKill(database);
}

// A stop asked for while clients call a database the engine stopped work
// on ends within its ten seconds.
TEST(ServerLimits, AStopEndsInTimeWhileTheEngineHasStopped)
{
    Home home;
    ASSERT_GE(AddBrokenStoreHouse(home.file(QStringLiteral("Data/Demo.WDB"))).first, 0);
    Running program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    std::atomic<int> refused{0};
    std::atomic<int> answered{0};
    std::atomic<bool> stop{false};
    std::vector<std::jthread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&] {
            const auto baseInfo =
                CoqzBaseInfoService::Create(message(), program.LoggedIn(kAdministrator, kAdministratorPassword));
            while (!stop) {
                try {
                    baseInfo->GetStoreHouses();
                    ++answered;
                } catch (const std::exception &) {
                    ++refused;
                }
            }
        });
    while (refused < 20 && answered < 1000 && program.server.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(program.server.Stop(SIGTERM)) << program.server.Errors().toStdString();
    stop = true;
}

// A profile whose file cannot be written (its folder on a read-only mount):
// the start says so, naming the profile, and a login to it is told so
// instead of a missing permit.
TEST(ServerLimits, AProfileThatCannotBeWrittenIsToldAsSuch)
{
    Home home;
    const QByteArray data = QFile::encodeName(home.file(QStringLiteral("Data")));
    if (::mount(data.constData(), data.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a folder cannot be mounted here: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(data.constData(), MNT_DETACH); });
    ASSERT_EQ(::mount(nullptr, data.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    Running program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    EXPECT_TRUE(program.server.Errors().contains(QStringLiteral("账套“演示账套”的数据库文件")))
        << program.server.Errors().toStdString();
    EXPECT_TRUE(program.server.Errors().contains(QStringLiteral("不能写入（Read-only file system）")))
        << program.server.Errors().toStdString();
    EXPECT_EQ(RemoteRefusal([&] {
                  ClientLogin(program.Channel(), QString::number(kAdministrator), kAdministratorPassword, kDemoProfile);
              }),
              kReadOnlyText);
}

// A client's statement that runs past the time limit of the settings - a
// cross join of the goods eight times over, four of them at once - is
// cancelled by the engine with a text that names the limit; the clients'
// next statements run as usual, and the server is idle again.
TEST(ServerLimits, AClientStatementIsCancelledAtItsTimeLimit)
{
    Home home;
    home.setSettings(QStringLiteral("  <ClientStatementTimeLimit>2</ClientStatementTimeLimit>\r\n"));
    Running program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const QString crossJoin = QStringLiteral(
        "SELECT COUNT(*) FROM GOODS A, GOODS B, GOODS C, GOODS D, GOODS E, GOODS F, GOODS G, GOODS H");
    std::vector<std::thread> clients;
    std::vector<QString> refusals(4);
    std::vector<qint64> took(4);
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&, i] {
            const auto system = CoqzSystemService::Create(message(), program.LoggedIn(kClerk, kClerkPassword));
            QElapsedTimer timer;
            timer.start();
            refusals[i] = RemoteRefusal([&] { system->GetDataSet(crossJoin); });
            took[i] = timer.elapsed();
            // The same client goes on.
            for (int j = 0; j < 3; ++j)
                EXPECT_FALSE(system->GetDataSet(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toByteArray().isEmpty());
        });
    for (std::thread &t : clients)
        t.join();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(refusals[i], QStringLiteral("语句执行超过2秒的时限，已被服务器取消，请缩小查询范围后再试！"));
        EXPECT_GE(took[i], 1900);
        EXPECT_LT(took[i], 8000);
    }
    const double before = program.server.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_LT(program.server.CpuSeconds() - before, 0.5) << "the engine still runs a statement";
}

// An answer beyond the bound of the settings (8 MB here) is not made: a
// client's statement of 117 MB is refused with the bound named, and the
// server's memory grows far less than the answer would have taken; a
// file answered whole (the menu data) is held to the same bound.
TEST(ServerLimits, AnswersAreHeldToTheirBound)
{
    Home home;
    home.setSettings(QStringLiteral("  <MaxAnswerSize>8</MaxAnswerSize>\r\n"));
    TestSupport::WriteFile(home.file(QStringLiteral("Menus.dat")),
                           "<?xml version=\"1.0\"?><Menus>" + QByteArray(9 * 1024 * 1024, 'm') + "</Menus>");
    Running program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto clerk = program.LoggedIn(kClerk, kClerkPassword);
    const auto baseInfo = CoqzBaseInfoService::Create(message(), clerk);
    const auto system = CoqzSystemService::Create(message(), clerk);
    // 11 goods to the fourth, 8,000 characters a row: 117 MB.
    const QString large =
        QStringLiteral("SELECT RPAD('x', 8000, 'y') AS T FROM GOODS A, GOODS B, GOODS C, GOODS D");
    const qint64 memory = program.server.ResidentBytes();
    for (const auto &[what, call] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
             {"SQLGetData", [&] { baseInfo->SQLGetData(large, true, -1); }},
             {"GetDataSet", [&] { system->GetDataSet(large); }}}) {
        SCOPED_TRACE(what);
        const QString refusal = RemoteRefusal(call);
        EXPECT_TRUE(refusal.contains(QStringLiteral("超过8 MB的上限"))) << refusal.toStdString();
    }
    EXPECT_LT(program.server.ResidentBytes() - memory, 60 * 1024 * 1024) << "bytes the server's memory grew";
    const QString menus = RemoteRefusal([&] {
        CoqzService::Create(message(), program.Channel())->GetMenuData(QString(), QString());
    });
    EXPECT_TRUE(menus.contains(QStringLiteral("超过8 MB的上限"))) << menus.toStdString();
    // Within the bound the same statement answers.
    EXPECT_FALSE(
        baseInfo->SQLGetData(QStringLiteral("SELECT RPAD('x', 8000, 'y') AS T FROM GOODS A"), true, -1).Bytes().isEmpty());
}

// Where the database lies and what the engine is doing are not a client's:
// the monitoring tables, the catalogue's files and the SYSTEM context are
// refused through every operation that runs a client's SQL, however the
// name is written, and so are the ways out of the client user's rights (a
// block, a statement on another attachment, external tables and
// functions); each with a text of the system's that names no path. The
// client's own context variables still work.
TEST(ServerLimits, TheDatabasesPathAndTheEnginesMonitoringAreNoClients)
{
    Home home;
    Running program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto clerk = program.LoggedIn(kClerk, kClerkPassword);
    const auto baseInfo = CoqzBaseInfoService::Create(message(), clerk);
    const auto system = CoqzSystemService::Create(message(), clerk);
    const QString engineName = QStringLiteral("客户端的SQL语句不能使用数据库引擎的系统表和函数（%1）！");
    const QString context =
        QStringLiteral("RDB$GET_CONTEXT只能用于USER_SESSION和USER_TRANSACTION上下文，不能读取数据库引擎的信息！");
    const QString ddl = QStringLiteral("客户端不能执行改变数据库结构的语句（%1）！");
    const struct
    {
        QString sql, refusal;
    } statements[] = {
        {QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE"), engineName.arg(QStringLiteral("MON$DATABASE_NAME"))},
        {QStringLiteral("SELECT \"MON$DATABASE_NAME\" FROM \"MON$DATABASE\""), engineName.arg(QStringLiteral("MON$DATABASE_NAME"))},
        {QStringLiteral("SELECT MON$ATTACHMENT_NAME, MON$REMOTE_PROCESS FROM MON$ATTACHMENTS"),
         engineName.arg(QStringLiteral("MON$ATTACHMENT_NAME"))},
        {QStringLiteral("SELECT RDB$FILE_NAME FROM RDB$FILES"), engineName.arg(QStringLiteral("RDB$FILE_NAME"))},
        {QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE"), context},
        {QStringLiteral("select rdb$get_context(/* the engine's */ 'SYSTEM', 'CLIENT_PROCESS') from rdb$database"), context},
        {QStringLiteral("SELECT RDB$GET_CONTEXT('SYS' || 'TEM', 'DB_NAME') FROM RDB$DATABASE"), context},
        {QStringLiteral("SELECT RDB$GET_CONTEXT(_UTF8'SYSTEM', 'DB_NAME') FROM RDB$DATABASE"), context},
        {QStringLiteral("EXECUTE BLOCK RETURNS (P VARCHAR(255)) AS BEGIN P = RDB$GET_CONTEXT('SYSTEM', 'DB_NAME'); SUSPEND; END"),
         QStringLiteral("客户端不能执行EXECUTE BLOCK语句！")},
        {QStringLiteral("EXECUTE STATEMENT 'SELECT 1 FROM RDB$DATABASE' ON EXTERNAL 'localhost:employee' AS USER 'SYSDBA'"),
         QStringLiteral("客户端不能执行EXECUTE STATEMENT语句！")},
        {QStringLiteral("CREATE TABLE LEAK EXTERNAL FILE '/etc/passwd' (L CHAR(80))"), ddl.arg(QStringLiteral("CREATE"))},
        {QStringLiteral("DECLARE EXTERNAL FUNCTION LEAK RETURNS INTEGER ENTRY_POINT 'x' MODULE_NAME 'ib_udf'"),
         ddl.arg(QStringLiteral("DECLARE"))},
        {QStringLiteral("CREATE FUNCTION LEAK RETURNS INT EXTERNAL NAME 'udrcpp_example!x' ENGINE UDR"),
         ddl.arg(QStringLiteral("CREATE"))},
    };
    for (const auto &statement : statements) {
        const QString &sql = statement.sql;
        SCOPED_TRACE(sql.toStdString());
        for (const auto &[what, call] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
                 {"SQLGetData", [&] { baseInfo->SQLGetData(sql, true, -1); }},
                 {"SQLExecuteCommand", [&] { baseInfo->SQLExecuteCommand(sql); }},
                 {"GetDataSet", [&] { system->GetDataSet(sql); }},
                 {"ExecuteSQL", [&] { system->ExecuteSQL(sql); }},
                 {"ExecuteSQLWithTransaction", [&] { system->ExecuteSQLWithTransaction(sql); }}}) {
            SCOPED_TRACE(what);
            const QString refusal = RemoteRefusal(call);
            EXPECT_EQ(refusal, statement.refusal);
            EXPECT_FALSE(refusal.contains(home.path())) << refusal.toStdString();
            EXPECT_FALSE(refusal.contains(QStringLiteral("Demo.WDB"))) << refusal.toStdString();
        }
    }
    const ROBinary own = baseInfo->SQLGetData(
        QStringLiteral("SELECT COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', 'K'), 'none') AS V FROM RDB$DATABASE"),
        true, -1);
    const auto table = TestSupport::ReadTable(own, QStringLiteral("SQLData"));
    EXPECT_EQ(TestSupport::ColumnTexts(*table, QStringLiteral("V")), QStringList{QStringLiteral("none")});
}

} // namespace serverlimits
