// No client takes over another session, another profile or the server's
// connections. The server program qzServer runs as a child process on
// copies of the demo profile "演示账套" and of a second profile "分店账套",
// reached over TCP and HTTP as an outside client reaches it: logged in as
// 张三, as an administrator, or not at all.
//
// - No answer to 张三 (event polls, the online terminals, anything else)
//   holds another session's id, and notices stay in their profile.
// - An id taken from the log or guessed is refused once its owner has
//   logged out; a wrong password under another's id leaves that session
//   working; a failing login to 分店账套 under 张三's own id, beside his
//   calls, never moves them to 分店账套.
// - 500 connections of 张三 leave the administrator a place.
// - Wrong passwords make the next attempts wait, and the right password
//   works after the wait.
// - The HTTP server refuses heads and bodies beyond its limits before it
//   reads them; peers that never read their answers, or send bodies that
//   inflate a thousandfold, leave other clients' lookups quick; framing
//   outside the rules is refused with its status, and a body that comes
//   too slowly is cut.
// - Texts to clients carry no server path and no wording of the engine,
//   while the log keeps the whole text.

#include "LoginSupport.h"
#include "ServerProcess.h"
#include "TcpRelay.h"
#include "TestApplication.h"
#include "TestDatabase.h"
#include "TestRemoting.h"
#include "TestStreams.h"

#include "qzLibrary_Intf.h"
#include "qzMessageClasses.h"
#include "qzServerCoreLib_Intf.h"
#include "qzTypes.h"

#include "DADelta.h"
#include "DADataTable.h"
#include "ROTypes.h"
#include "TROEventReceiver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

namespace {

[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "qzSessionTakeoverTest");

const QString kDemo = QStringLiteral("演示账套");
const QString kBranch = QStringLiteral("分店账套");
// A row only 分店账套 holds: the address of its main store house.
constexpr qint64 kMainStore = 10301;
const QString kBranchAddress = QStringLiteral("分店专有地址");
constexpr qint64 kPos = 10401; // 收银台一
const QString kWrongPassword = QStringLiteral("登录密码不正确！");
const QString kNoSession = QStringLiteral("不存在或已过期，请重新登录！");

// The program on a home of its own with both profiles, and the settings
// given added to its own.
class Program
{
public:
    explicit Program(const QString &settings = QString())
    {
        home.listProfiles({kBranch});
        TestSupport::Exec(home.file(QStringLiteral("Data/Profile0.WDB")),
                          QStringLiteral("update STOREHOUSE set ADDRESS = '%1' where ID_ = %2")
                              .arg(kBranchAddress)
                              .arg(kMainStore));
        if (!settings.isEmpty())
            home.setSettings(settings);
        server = std::make_unique<TestSupport::ServerProcess>(home);
        tcp = quint16(server->Port(QStringLiteral("TCP")));
        http = quint16(server->Port(QStringLiteral("HTTP")));
    }
    bool Started() const { return tcp != 0 && http != 0; }
    std::shared_ptr<TROSuperTcpChannel> Channel(const QUuid &id = QUuid::createUuid(), quint16 port = 0) const
    {
        return TestSupport::LocalChannel(port ? port : tcp, id);
    }

    TestSupport::ServerHome home;
    std::unique_ptr<TestSupport::ServerProcess> server;
    quint16 tcp = 0, http = 0;
};

// A client with the services it calls, and the notices it hears.
class Client : public ISendMessageSink
{
public:
    explicit Client(std::shared_ptr<TROSuperTcpChannel> channel) : channel(std::move(channel))
    {
        const auto message = [] { return std::make_shared<TROBinMessage>(); };
        general = CoqzService::Create(message(), this->channel);
        base = CoqzBaseInfoService::Create(message(), this->channel);
        system = CoqzSystemService::Create(message(), this->channel);
        retail = CoqzRetailService::Create(message(), this->channel);
        messages = CoqzMessageService::Create(message(), this->channel);
        receiver.SetChannel(this->channel);
        receiver.SetServiceName(QStringLiteral("qzMessageService"));
        receiver.RegisterEventHandler(this, QStringLiteral("SendMessageSink"));
    }
    ~Client() override { receiver.UnregisterEventHandlers(); }
    void NotifyMessage(const QString &AMessageXMLString) override { heard << AMessageXMLString; }

    QUuid Id() const { return channel->ClientID(); }
    bool LogIn(qint64 user, const QString &password, const QString &profile, QString *error = nullptr)
    {
        return ClientLogin(channel, QString::number(user), password, profile, error);
    }
    // The notices that came since the last look.
    QStringList Poll()
    {
        receiver.CheckEvents();
        return std::exchange(heard, {});
    }
    // The address of the main store house, as the client reads it.
    QString MainStoreAddress()
    {
        const auto table = TestSupport::ReadTable(base->GetStoreHouses(), QStringLiteral("StoreHouse"));
        for (table->First(); !table->Eof(); table->Next())
            if (table->FieldByName(QStringLiteral("ID_")).AsLargeInt() == kMainStore)
                return table->FieldByName(QStringLiteral("ADDRESS")).AsString();
        return QString();
    }
    void SaveMainStoreAddress(const QString &address)
    {
        TDADelta delta(QStringLiteral("StoreHouse"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                      TDAFieldDef(QStringLiteral("ADDRESS"), TDADataType::String, 100)});
        delta.AddUpdate({{QStringLiteral("ID_"), kMainStore}},
                        {{QStringLiteral("ID_"), kMainStore}, {QStringLiteral("ADDRESS"), address}});
        base->SaveBaseInfo(QStringLiteral("StoreHouse"), TestSupport::DeltaStream({delta}));
    }

    std::shared_ptr<TROSuperTcpChannel> channel;
    std::shared_ptr<IqzService> general;
    std::shared_ptr<IqzBaseInfoService> base;
    std::shared_ptr<IqzSystemService> system;
    std::shared_ptr<IqzRetailService> retail;
    std::shared_ptr<IqzMessageService> messages;
    TROEventReceiver receiver;
    QStringList heard;
};

// Every byte of a stream of messages as a reader sees it: the stream itself
// and, after it, the inflated body of every compressed message in it (and
// of the messages inside those, the events of a poll).
QByteArray Readable(const QByteArray &bytes)
{
    QByteArray out = bytes;
    for (qsizetype at = bytes.indexOf("QZRO"); at >= 0; at = bytes.indexOf("QZRO", at + 4)) {
        if (at + 32 > bytes.size() || !(quint8(bytes[at + 6]) & 1))
            continue;
        const quint32 stored = qFromLittleEndian<quint32>(bytes.constData() + at + 24);
        const quint32 plain = qFromLittleEndian<quint32>(bytes.constData() + at + 28);
        if (at + 32 + qint64(stored) > bytes.size())
            continue;
        QByteArray packed(4, Qt::Uninitialized);
        qToBigEndian<quint32>(plain, packed.data());
        packed += bytes.mid(at + 32, stored);
        out += Readable(qUncompress(packed));
    }
    return out;
}

// Whether the bytes hold the session id in any form a reader could take
// it from: as the 16 bytes of the wire (either byte order), or as text in
// any letter case, with or without braces, in 8-bit or UTF-16 text.
bool Holds(const QByteArray &bytes, const QUuid &id)
{
    const QByteArray lower = Readable(bytes).toLower();
    const QByteArray raw = Readable(bytes);
    QByteArray microsoft = id.toRfc4122();
    std::reverse(microsoft.begin(), microsoft.begin() + 4);
    std::reverse(microsoft.begin() + 4, microsoft.begin() + 6);
    std::reverse(microsoft.begin() + 6, microsoft.begin() + 8);
    if (raw.contains(id.toRfc4122()) || raw.contains(microsoft))
        return true;
    const QString text = id.toString(QUuid::WithoutBraces).toLower();
    const QByteArray wide(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return lower.contains(text.toLatin1()) || lower.contains(wide)
        || lower.contains(id.toString(QUuid::Id128).toLower().toLatin1());
}

// The text with which the server refused a call; empty when it answered.
QString Refusal(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EROServerException &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

// The administrators of both profiles do what sends notices or fills
// lists; 张三, through a relay that keeps every byte the server sends him,
// polls and asks for the online terminals after each. Nothing he gets
// holds another session's id, and 分店账套's notices never reach him.
TEST(SessionTakeover, NoAnswerToTheClerkHoldsAnotherSessionsId)
{
    Program program;
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    TestSupport::TcpRelay relay(program.tcp);
    QMutex lock;
    QByteArray toClerk;
    relay.OnToClient = [&](int, QByteArrayView bytes) {
        const QMutexLocker locker(&lock);
        toClerk.append(bytes);
    };

    Client admin(program.Channel()), branchAdmin(program.Channel()), clerk(program.Channel(QUuid::createUuid(), relay.Port()));
    ASSERT_TRUE(admin.LogIn(kAdministrator, kAdministratorPassword, kDemo));
    ASSERT_TRUE(branchAdmin.LogIn(kAdministrator, kAdministratorPassword, kBranch));
    ASSERT_TRUE(clerk.LogIn(kClerk, kClerkPassword, kDemo));
    const QList<QUuid> others = {admin.Id(), branchAdmin.Id()};
    // Records being edited: one in 演示账套 by its administrator, one of the
    // same id in 分店账套, which is another record.
    QString holder;
    ASSERT_TRUE(admin.base->LockBaseInfoEditing(int(bitGoods), 10702, holder));
    ASSERT_TRUE(branchAdmin.base->LockBaseInfoEditing(int(bitGoods), 10701, holder));
    ASSERT_TRUE(clerk.base->LockBaseInfoEditing(int(bitGoods), 10701, holder)) << holder.toStdString();

    TqzMessageObject naming;
    naming.SetMessageText(QStringLiteral("我是管理员"));
    naming.SetSender(admin.Id());
    const struct
    {
        const char *what;
        std::function<void()> action;
        bool heardInDemo;
    } cases[] = {
        {"SaveDBConfig", [&] { admin.system->SaveDBConfig(2, QStringLiteral("<Root><QtyFormat>0.00</QtyFormat></Root>")); },
         true},
        {"NotifyBaseInfoChanged", [&] { admin.base->NotifyBaseInfoChanged(QStringLiteral("Goods"), -1); }, true},
        {"qzSystemService.NotifyBaseInfoChanged", [&] { admin.system->NotifyBaseInfoChanged(QStringLiteral("Partner")); },
         true},
        {"SaveBaseInfo", [&] { admin.SaveMainStoreAddress(QStringLiteral("总店路1号")); }, true},
        {"RegisterPos", [&] { admin.retail->RegisterPos(kPos); }, true},
        {"UnregisterPos", [&] { admin.retail->UnregisterPos(kPos); }, true},
        {"RegisterPos again", [&] { admin.retail->RegisterPos(kPos); }, true},
        {"a message naming its sender", [&] { admin.messages->SendMessage(admin.Id(), nullptr, naming.ToXML()); }, true},
        {"a message to 张三", [&] {
             IntArray users;
             users.Add(kClerk);
             admin.messages->SendMessage(admin.Id(), &users, naming.ToXML());
         },
         true},
        {"分店账套's SaveDBConfig", [&] { branchAdmin.system->SaveDBConfig(2, QStringLiteral("<Root><QtyFormat>0</QtyFormat></Root>")); },
         false},
        {"分店账套's RegisterPos", [&] { branchAdmin.retail->RegisterPos(kPos); }, false},
        {"分店账套's message to user 10101", [&] {
             IntArray users;
             users.Add(kClerk);
             branchAdmin.messages->SendMessage(branchAdmin.Id(), &users, naming.ToXML());
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.action();
        const QStringList heard = clerk.Poll();
        EXPECT_EQ(!heard.isEmpty(), c.heardInDemo) << heard.join(u'\n').toStdString();
        const QString terminals = clerk.retail->GetOnlinePosList();
        EXPECT_FALSE(terminals.contains(QStringLiteral("SessionId"))) << terminals.toStdString();
        // Other answers that name users: the users of the profile, the
        // holder of a record being edited.
        clerk.general->GetUserInfosAsXML(kDemo);
        QString holder;
        EXPECT_FALSE(clerk.base->LockBaseInfoEditing(int(bitGoods), 10702, holder));
        EXPECT_EQ(holder, QStringLiteral("超级用户"));
        const QMutexLocker locker(&lock);
        for (const QUuid &other : others)
            EXPECT_FALSE(Holds(toClerk, other)) << "张三 got the id " << other.toString().toStdString();
    }
    EXPECT_TRUE(clerk.retail->GetOnlinePosList().contains(QStringLiteral("超级用户")));
    const QMutexLocker locker(&lock);
    EXPECT_GT(toClerk.size(), 1000) << "the relay saw little of what 张三 got";
    EXPECT_TRUE(Holds(toClerk, clerk.Id())) << "the check would not see an id";
}

// Ids that are not the caller's own: one taken from the log once its owner
// logged out, one of another profile's administrator likewise, one
// guessed. A new connection using it, without a login, is refused
// whatever it calls; the passwords stay as they were.
TEST(SessionTakeover, AnIdTakenFromTheLogOrGuessedIsRefused)
{
    Program program;
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    QUuid adminId, branchId;
    for (const auto &[profile, id] : {std::pair{kDemo, &adminId}, std::pair{kBranch, &branchId}}) {
        Client owner(program.Channel());
        ASSERT_TRUE(owner.LogIn(kAdministrator, kAdministratorPassword, profile));
        owner.base->GetStoreHouses();
        *id = owner.Id();
        CoLoginService::Create(std::make_shared<TROBinMessage>(), owner.channel)->Logout();
    }
    const struct
    {
        const char *what;
        QUuid id;
    } ids[] = {{"the administrator's, logged out", adminId},
               {"分店账套's administrator's, logged out", branchId},
               {"a guessed one", QUuid::createUuid()}};
    for (const auto &i : ids) {
        SCOPED_TRACE(i.what);
        Client thief(program.Channel(i.id));
        const std::pair<const char *, std::function<void()>> calls[] = {
            {"SetUserPermit", [&] { thief.system->SetUserPermit(kClerk, QStringLiteral("最低销售折扣权限"), 1); }},
            {"ChangePassword", [&] { thief.base->ChangePassword(kAdministrator, QStringLiteral("pwned")); }},
            {"GetStoreHouses", [&] { thief.base->GetStoreHouses(); }},
            {"an event poll", [&] { thief.Poll(); }},
        };
        for (const auto &[name, call] : calls) {
            SCOPED_TRACE(name);
            const QString refusal = Refusal(call);
            EXPECT_TRUE(refusal.contains(kNoSession)) << refusal.toStdString();
        }
    }
    for (const QString &profile : {kDemo, kBranch}) {
        SCOPED_TRACE(profile.toStdString());
        EXPECT_FALSE(Client(program.Channel()).LogIn(kAdministrator, QStringLiteral("pwned"), profile));
        EXPECT_TRUE(Client(program.Channel()).LogIn(kAdministrator, kAdministratorPassword, profile));
    }
}

// Whoever sends a failing login under the administrator's id: the
// administrator's session stays as it was, in its profile with its rights.
TEST(SessionTakeover, AFailedLoginUnderAnothersIdLeavesThatSessionWorking)
{
    Program program;
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    Client admin(program.Channel());
    ASSERT_TRUE(admin.LogIn(kAdministrator, kAdministratorPassword, kDemo));
    const struct
    {
        const char *user;
        QString password, profile, reason;
    } cases[] = {
        {"0", QStringLiteral("wrong"), kDemo, kWrongPassword},
        {"0", QStringLiteral("wrong"), kBranch, kWrongPassword},
        {"10101", QStringLiteral("wrong"), kDemo, kWrongPassword},
        {"99999", QStringLiteral("x"), kDemo, kWrongPassword},
        {"10102", QString(), kDemo, kWrongPassword},
        {"0", kAdministratorPassword, QStringLiteral("无此账套"), QStringLiteral("指定名称的账套不存在，不能登录！无此账套")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QLatin1String(c.user), c.profile).toStdString());
        QString reason;
        EXPECT_FALSE(ClientLogin(program.Channel(admin.Id()), QString::fromLatin1(c.user), c.password, c.profile, &reason));
        EXPECT_EQ(reason, c.reason);
        // Still logged in, into 演示账套, with the administrator's rights.
        EXPECT_NE(admin.MainStoreAddress(), kBranchAddress);
        EXPECT_NO_THROW(admin.system->SetUserPermit(kClerk, QStringLiteral("最低销售折扣权限"), 80));
    }
}

// 张三 logged in to 演示账套 reads and writes a row beside a thousand
// logins to 分店账套 with a wrong password under his own id: every read is
// 演示账套's, every write lands there, none is refused.
TEST(SessionTakeover, AFailingLoginToAnotherProfileNeverMovesTheCallsBesideIt)
{
    // Nothing slows the failing logins down here.
    Program program(QStringLiteral("  <LoginFailureLimit>1000000</LoginFailureLimit>\r\n"));
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    Client clerk(program.Channel());
    ASSERT_TRUE(clerk.LogIn(kClerk, kClerkPassword, kDemo));

    constexpr int kTries = 1000, kLoginThreads = 4;
    std::atomic<int> tries{0}, wrongAnswers{0};
    std::vector<std::thread> logins;
    for (int t = 0; t < kLoginThreads; ++t) {
        logins.emplace_back([&] {
            const auto channel = program.Channel(clerk.Id());
            while (tries.fetch_add(1) < kTries) {
                QString reason;
                if (ClientLogin(channel, QString::number(kAdministrator), QStringLiteral("wrong"), kBranch, &reason)
                    || reason != kWrongPassword)
                    ++wrongAnswers;
            }
        });
    }
    int reads = 0, writes = 0;
    QStringList seen, failures;
    QString last;
    while (tries.load() < kTries) {
        try {
            const QString address = clerk.MainStoreAddress();
            ++reads;
            if (address == kBranchAddress)
                seen << address;
            last = QStringLiteral("演示路%1号").arg(writes);
            clerk.SaveMainStoreAddress(last);
            ++writes;
        } catch (const std::exception &e) {
            failures << QString::fromUtf8(e.what());
        }
    }
    for (std::thread &t : logins)
        t.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_TRUE(seen.isEmpty()) << "read 分店账套's row " << seen.size() << " times";
    EXPECT_TRUE(failures.isEmpty()) << failures.value(0).toStdString();
    EXPECT_GT(reads, 20);

    Client demoAdmin(program.Channel()), branchAdmin(program.Channel());
    ASSERT_TRUE(demoAdmin.LogIn(kAdministrator, kAdministratorPassword, kDemo));
    ASSERT_TRUE(branchAdmin.LogIn(kAdministrator, kAdministratorPassword, kBranch));
    EXPECT_EQ(demoAdmin.MainStoreAddress(), last);
    EXPECT_EQ(branchAdmin.MainStoreAddress(), kBranchAddress) << "a write landed in 分店账套";
}

// 500 connections of 张三, under his one id or each logged in anew, or
// 500 that never log in: he keeps at most his share, and the
// administrator still logs in and works.
TEST(SessionTakeover, FiveHundredConnectionsOfOneUserLeaveTheAdministratorAPlace)
{
    Program program;
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    constexpr int kConnections = 500, kShare = 50;
    const struct
    {
        const char *what;
        bool logIn;     // each connection logs in as 张三
        bool sharedId;  // all under the id of one login of his
        int mostServed; // at most this many connections get their call answered
    } cases[] = {
        {"one id, 500 connections", false, true, kShare},
        {"500 logins of 张三", true, false, kShare},
        {"500 connections without a login", false, false, kConnections},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Client first(program.Channel());
        ASSERT_TRUE(first.LogIn(kClerk, kClerkPassword, kDemo));
        std::vector<std::shared_ptr<TROSuperTcpChannel>> channels(kConnections);
        std::atomic<int> served{0}, next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (int i; (i = next.fetch_add(1)) < kConnections;) {
                    channels[size_t(i)] = program.Channel(c.sharedId ? first.Id() : QUuid::createUuid());
                    try {
                        if (c.logIn && !ClientLogin(channels[size_t(i)], QString::number(kClerk), kClerkPassword, kDemo))
                            continue;
                        // A call that the connection's client makes next.
                        CoqzService::Create(std::make_shared<TROBinMessage>(), channels[size_t(i)])->GetServerTime();
                        ++served;
                    } catch (const std::exception &) {
                    }
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        EXPECT_LE(served.load(), c.mostServed);
        EXPECT_GT(served.load(), 0);

        Client admin(program.Channel());
        QString reason;
        ASSERT_TRUE(admin.LogIn(kAdministrator, kAdministratorPassword, kDemo, &reason)) << reason.toStdString();
        EXPECT_NE(admin.MainStoreAddress(), kBranchAddress);
        EXPECT_NO_THROW(admin.system->SetUserPermit(kClerk, QStringLiteral("最低销售折扣权限"), 80));
        channels.clear();
    }
}

// Wrong passwords in a row: each attempt within a wait is refused without
// a look at its password, the waits double up to their most, and the
// right password works once the wait is over. The figures are settings:
// small ones for two hundred failures, the defaults for the first waits.
TEST(SessionTakeover, WrongPasswordsMakeTheNextAttemptsWait)
{
    const struct
    {
        const char *what;
        QString settings;
        int failures;
        qint64 firstWaitMs, maxWaitMs;
    } cases[] = {
        {"200 failures, waits of 10 to 40 ms",
         QStringLiteral("  <LoginFirstWait>10</LoginFirstWait>\r\n  <LoginMaxWait>40</LoginMaxWait>\r\n"), 200, 10, 40},
        {"the defaults, 5 failures and two waits", QString(), 7, 1000, 30000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Program program(c.settings);
        ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
        const auto channel = program.Channel();
        QElapsedTimer clock;
        clock.start();
        int failures = 0, waits = 0;
        QString firstWaitText;
        while (failures < c.failures) {
            QString reason;
            ASSERT_FALSE(ClientLogin(channel, QStringLiteral("0"), QStringLiteral("wrong"), kDemo, &reason));
            if (reason == kWrongPassword) {
                ++failures;
            } else {
                ASSERT_TRUE(reason.startsWith(QStringLiteral("登录失败的次数太多，请"))) << reason.toStdString();
                if (firstWaitText.isEmpty())
                    firstWaitText = reason;
                ++waits;
                std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(c.firstWaitMs, 50)));
            }
        }
        // The first five are free; each further one came after its wait.
        qint64 owed = 0;
        for (int k = 0; k < c.failures - 5; ++k)
            owed += qMin(c.maxWaitMs, c.firstWaitMs << qMin(k, 30));
        EXPECT_GE(clock.elapsed(), owed);
        EXPECT_GT(waits, 0);
        EXPECT_EQ(firstWaitText, QStringLiteral("登录失败的次数太多，请1秒后再试！"));

        // The right password: refused while the wait lasts, then it works.
        QString reason;
        QElapsedTimer rightOne;
        rightOne.start();
        bool loggedIn = false;
        while (!loggedIn && rightOne.elapsed() < c.maxWaitMs + 5000) {
            loggedIn = ClientLogin(program.Channel(), QStringLiteral("0"), kAdministratorPassword, kDemo, &reason);
            if (!loggedIn)
                std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(c.firstWaitMs, 50)));
        }
        EXPECT_TRUE(loggedIn) << reason.toStdString();
    }
}

// Sixteen connections guessing at the administrator for three seconds, as
// fast as they can, get few guesses looked at, and the administrator then
// logs in.
TEST(SessionTakeover, ParallelGuessingIsHeldToTheWaits)
{
    Program program;
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    std::atomic<bool> stop{false};
    std::atomic<int> checked{0}, held{0};
    std::vector<std::thread> guessers;
    for (int t = 0; t < 16; ++t) {
        guessers.emplace_back([&, t] {
            const auto channel = program.Channel();
            for (int i = 0; !stop; ++i) {
                QString reason;
                if (ClientLogin(channel, QStringLiteral("0"), QStringLiteral("%1%2").arg(t).arg(i, 5, 10, QLatin1Char('0')),
                                kDemo, &reason))
                    continue;
                ++(reason == kWrongPassword ? checked : held);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    for (std::thread &t : guessers)
        t.join();
    // Five free, then one after each wait of 1 s and 2 s.
    EXPECT_LE(checked.load(), 7);
    EXPECT_GT(held.load(), 100);

    QString reason;
    bool loggedIn = false;
    for (int i = 0; i < 70 && !loggedIn; ++i) {
        loggedIn = ClientLogin(program.Channel(), QStringLiteral("0"), kAdministratorPassword, kDemo, &reason);
        if (!loggedIn)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(loggedIn) << reason.toStdString();
}

namespace {

// One HTTP request sent as it is, its body streamed after the head from a
// thread of its own for as long as the server takes it; the status the
// server answered (0 without an answer).
int SendRaw(quint16 port, const QByteArray &head, qint64 bodyBytes, bool chunked)
{
    const int fd = TestSupport::LocalSocket(port);
    if (fd < 0)
        return 0;
    const timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const auto sendAll = [fd](const QByteArray &bytes) { return TestSupport::SendAll(fd, bytes); };
    std::thread body([&] {
        if (!sendAll(head))
            return;
        const QByteArray block(1024 * 1024, 'x');
        for (qint64 sent = 0; sent < bodyBytes; sent += block.size()) {
            const QByteArray chunk = chunked ? QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n" : block;
            if (!sendAll(chunk))
                return;
        }
    });
    QByteArray answer;
    char buffer[4096];
    while (!answer.contains("\r\n")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    ::shutdown(fd, SHUT_RDWR);
    body.join();
    ::close(fd);
    const QList<QByteArray> status = answer.left(answer.indexOf("\r\n")).split(' ');
    return status.size() >= 2 ? status[1].toInt() : 0;
}

} // namespace

// Requests beyond the HTTP server's limits are refused from their head,
// before the rest is read: the server's memory barely moves, and it serves
// on. A body in chunks takes what the limit allows before the chunk beyond
// it: 16 MiB in room grown by doubling (the 8 MiB before freed as it
// grows), of which the allocator may keep what it freed, beside what the
// server's other threads take meanwhile. So that case sends 128 MiB, and
// the server that read them all would hold far beyond its bound.
TEST(SessionTakeover, HttpRequestsBeyondTheLimitsAreRefusedBeforeTheyAreRead)
{
    Program program;
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    const QByteArray call = "POST /RODL/GetProfileNames HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const struct
    {
        const char *what;
        QByteArray head;
        qint64 body;
        bool chunked;
        int status;
        qint64 mostGrowth;
    } cases[] = {
        {"2 GB announced, 128 MiB sent", call + "Content-Length: 2000000000\r\n\r\n", 128ll << 20, false, 413, 20ll << 20},
        {"16 MiB and one byte announced", call + "Content-Length: 16777217\r\n\r\n", 17ll << 20, false, 413, 20ll << 20},
        {"128 MiB in chunks", call + "Transfer-Encoding: chunked\r\n\r\n", 128ll << 20, true, 413, 48ll << 20},
        {"an 8 MiB header", call + "X-Filler: " + QByteArray(8 << 20, 'y') + "\r\n\r\n", 0, false, 431, 20ll << 20},
        {"a head without end", call + QByteArray(1 << 20, 'z'), 0, false, 431, 20ll << 20},
        {"a call within the limits", call + "Content-Length: 0\r\n\r\n", 0, false, 200, 20ll << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = program.server->ResidentBytes();
        ASSERT_GT(before, 0);
        EXPECT_EQ(SendRaw(program.http, c.head, c.body, c.chunked), c.status);
        const qint64 grown = program.server->ResidentBytes() - before;
        EXPECT_LT(grown, c.mostGrowth) << grown;
    }
}

// What a client reads of a failure names no path of the server's and none
// of the engine's words; the server's log keeps the whole text.
TEST(SessionTakeover, ErrorTextsCarryNoServerPathAndNoEngineWording)
{
    Program program;
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    Client admin(program.Channel()), clerk(program.Channel());
    ASSERT_TRUE(admin.LogIn(kAdministrator, kAdministratorPassword, kDemo));
    ASSERT_TRUE(clerk.LogIn(kClerk, kClerkPassword, kDemo));
    const struct
    {
        const char *what;
        std::function<void()> call;
        QString engineWords; // what the log keeps and the client does not read
    } cases[] = {
        {"a backup name of 300 characters",
         [&] { admin.general->BackupProfile(kDemo, QStringLiteral("Data/") + QString(296, u'a') + QStringLiteral(".WBK")); },
         QStringLiteral("backup file")},
        {"a statement with an unknown column",
         [&] { clerk.base->SQLGetData(QStringLiteral("SELECT NOSUCH FROM GOODS"), true, -1); },
         QStringLiteral("Column unknown")},
        {"a statement on a table not granted", [&] { clerk.base->SQLGetData(QStringLiteral("SELECT PASSWD FROM EMPLOYEEPASSWD"), true, -1); },
         QStringLiteral("no permission")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = Refusal(c.call);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(program.home.path())) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("/tmp"))) << text.toStdString();
        EXPECT_FALSE(text.contains(c.engineWords, Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(program.server->Errors().contains(c.engineWords, Qt::CaseInsensitive)) << "the log lost the whole text";
    }
}

namespace {

const QByteArray kLookup = "GET /RODL/GetProfileNames HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// What a login dialog does: GetProfileNames on a connection of its own.
// The seconds until the whole answer was in; -1 without the names.
double LookupSeconds(quint16 port)
{
    QElapsedTimer timer;
    timer.start();
    const int fd = TestSupport::LocalSocket(port);
    if (fd < 0)
        return -1;
    const timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    QByteArray answer;
    if (TestSupport::SendAll(fd, kLookup)) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, n);
    }
    ::close(fd);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return answer.startsWith("HTTP/1.1 200 ") && answer.contains(kBranch.toUtf8()) ? seconds : -1;
}

double Median(QList<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures.isEmpty() ? -1 : figures.at(figures.size() / 2);
}

// Sends each socket the bytes without waiting on any, for as long as the
// server takes them within the time given; what each took.
QList<qint64> SendAsFarAsTaken(const std::vector<int> &sockets, const QByteArray &bytes, int ms)
{
    QList<qint64> sent(qsizetype(sockets.size()), 0);
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        std::vector<pollfd> waiting;
        std::vector<size_t> which;
        for (size_t i = 0; i < sockets.size(); ++i)
            if (sent[qsizetype(i)] < bytes.size()) {
                waiting.push_back({sockets[i], POLLOUT, 0});
                which.push_back(i);
            }
        if (waiting.empty() || ::poll(waiting.data(), waiting.size(), int(deadline.remainingTime())) <= 0)
            break;
        for (size_t k = 0; k < waiting.size(); ++k) {
            if (!(waiting[k].revents & POLLOUT))
                continue;
            qint64 &done = sent[qsizetype(which[k])];
            const ssize_t n = ::send(waiting[k].fd, bytes.constData() + done, size_t(bytes.size() - done),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                done += n;
        }
    }
    return sent;
}

} // namespace

// Peers pipeline requests for the 98 KB definition and never read the
// answers. The server reads a connection's next request only once the
// answer before is handed to the system, so each such connection holds at
// most one answer: its memory stays within 20 MB of what it was, and
// another client's GetProfileNames takes under 0.1 s meanwhile (the median
// of ten; the slowest is printed). A peer that then reads gets its answers.
TEST(SessionTakeover, HttpPeersThatNeverReadTheirAnswersHoldOneAnswerEach)
{
    Program program;
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    const QByteArray request = "GET /RODL/GetServerRODL HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct
    {
        int requests; // on each connection
        int connections;
    } cases[] = {{5000, 1}, {20000, 1}, {5000, 10}, {20000, 10}};
    for (const auto &c : cases) {
        const std::string what = std::to_string(c.requests) + " requests on each of " + std::to_string(c.connections);
        SCOPED_TRACE(what);
        const qint64 before = program.server->ResidentBytes();
        ASSERT_GT(before, 0);
        std::vector<int> peers;
        for (int i = 0; i < c.connections; ++i) {
            peers.push_back(TestSupport::LocalSocket(program.http));
            ASSERT_GE(peers.back(), 0);
        }
        const QList<qint64> taken = SendAsFarAsTaken(peers, request.repeated(c.requests), 1000);
        qint64 grown = 0;
        QList<double> lookups;
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            grown = std::max(grown, program.server->ResidentBytes() - before);
            lookups << LookupSeconds(program.http);
        }
        EXPECT_LT(grown, 20ll << 20);
        EXPECT_GE(*std::min_element(lookups.cbegin(), lookups.cend()), 0) << "a lookup went unanswered";
        EXPECT_LT(Median(lookups), 0.1);
        std::cout << "[ figures  ] " << what << ": memory +" << grown / 1024 << " KiB, GetProfileNames median "
                  << Median(lookups) << " s, slowest " << *std::max_element(lookups.cbegin(), lookups.cend())
                  << " s; the server took " << taken.first() << " of " << request.size() * c.requests
                  << " bytes of the first connection" << std::endl;

        // The first peer reads: its answers come.
        QByteArray answers;
        const QDeadlineTimer deadline(10000);
        while (answers.count("HTTP/1.1 200 OK") < 3 && !deadline.hasExpired()) {
            pollfd p{peers.front(), POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(peers.front(), buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answers.append(buffer, n);
        }
        EXPECT_GE(answers.count("HTTP/1.1 200 OK"), 3);
        for (const int fd : peers)
            ::close(fd);
    }
}

// Four peers post bodies of 16 KB that inflate to a 16 MiB parameter, one
// after the other as fast as they are answered. Decoding runs beside the
// thread that reads, one body of a peer address at a time and within its
// share of 16 MiB a second, so another client's GetProfileNames (from the
// same address) takes under 0.1 s meanwhile, while the four are answered.
TEST(SessionTakeover, HttpPeersSendingInflatingBodiesLeaveOthersLookupsQuick)
{
    Program program;
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    // 16 MiB, the most a body may inflate to, less the frame of the object.
    const QByteArray json = "{\"AName\":\"" + QByteArray((16 << 20) - 12, 'x') + "\"}";
    const QByteArray packed = qCompress(json, 9).mid(4); // the zlib stream without Qt's length before it
    ASSERT_LT(packed.size(), 20 * 1024);
    const QByteArray post = "POST /RODL/GetProfileNames HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Encoding: deflate\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(packed.size()) + "\r\n\r\n" + packed;
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, failed{0};
    std::vector<std::atomic<int>> sockets(4);
    for (std::atomic<int> &fd : sockets)
        fd = -1;
    std::vector<std::thread> peers;
    for (size_t i = 0; i < sockets.size(); ++i)
        peers.emplace_back([&, i] {
            while (!stop) {
                const int fd = TestSupport::LocalSocket(program.http);
                if (fd < 0)
                    break;
                sockets[i] = fd;
                QByteArray answer;
                if (TestSupport::SendAll(fd, post)) {
                    char buffer[4096];
                    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                        answer.append(buffer, n);
                }
                sockets[i] = -1;
                ::close(fd);
                if (answer.startsWith("HTTP/1.1 200 "))
                    ++answered;
                else if (!stop)
                    ++failed;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpuBefore = program.server->CpuSeconds();
    QElapsedTimer window;
    window.start();
    QList<double> lookups;
    for (int i = 0; i < 30; ++i) {
        lookups << LookupSeconds(program.http);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double cpu = program.server->CpuSeconds() - cpuBefore;
    const double seconds = double(window.elapsed()) / 1000;
    stop = true;
    for (std::atomic<int> &fd : sockets)
        if (const int open = fd; open >= 0)
            ::shutdown(open, SHUT_RDWR);
    for (std::thread &t : peers)
        t.join();
    EXPECT_GE(*std::min_element(lookups.cbegin(), lookups.cend()), 0) << "a lookup went unanswered";
    EXPECT_LT(Median(lookups), 0.1);
    EXPECT_GT(answered.load(), 0) << "the four were not served";
    EXPECT_EQ(failed.load(), 0);
    std::cout << "[ figures  ] four inflating peers: GetProfileNames median " << Median(lookups) << " s, slowest "
              << *std::max_element(lookups.cbegin(), lookups.cend()) << " s; " << answered.load()
              << " bodies answered; the server used " << cpu << " s of processor in " << seconds << " s" << std::endl;
}

// A body in chunks is read as RFC 9112 writes it, and anything else is
// refused with its status: sizes of hex digits only and at most 16 of them,
// extensions in their form and together within 256 bytes, one
// Transfer-Encoding whose one coding is chunked (a coding before it 501),
// no chunks in HTTP/1.0. A body must be whole within HTTPBodyTimeout of
// its first byte: one byte every 5 s is answered 408 after the 6 s set.
TEST(SessionTakeover, HttpFramingIsStrictAndABodyMustArriveInTime)
{
    Program program(QStringLiteral("  <HTTPBodyTimeout>6</HTTPBodyTimeout>\r\n"));
    ASSERT_TRUE(program.Started()) << program.server->Output().toStdString();
    const QByteArray call = "POST /RODL/GetProfileNames HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const QByteArray chunked = call + "Transfer-Encoding: chunked\r\n\r\n";
    const QByteArray rest = "\r\n{}\r\n0\r\n\r\n";
    const struct
    {
        const char *what;
        QByteArray bytes;
        int status;
    } cases[] = {
        {"a size with a plus", chunked + "+2" + rest, 400},
        {"a size with 0x", chunked + "0x2" + rest, 400},
        {"a size with a minus", chunked + "-0\r\n\r\n", 400},
        {"a size of 17 digits", chunked + "00000000000000002" + rest, 400},
        {"a blank after the size", chunked + "2 " + rest, 400},
        {"a size line ending in LF alone", chunked + "2\n{}\r\n0\r\n\r\n", 400},
        {"data not ending in CR LF", chunked + "2\r\n{}\n0\r\n\r\n", 400},
        {"an extension of 2,000 bytes", chunked + "2;x=" + QByteArray(2000, 'a') + rest, 400},
        {"an extension without a name", chunked + "2;=1" + rest, 400},
        {"an extension value with a blank", chunked + "2;a=b c" + rest, 400},
        {"two Transfer-Encoding fields", call + "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n2" + rest, 400},
        {"a coding after chunked", call + "Transfer-Encoding: chunked, gzip\r\n\r\n2" + rest, 400},
        {"a coding alone", call + "Transfer-Encoding: gzip\r\n\r\n{}", 400},
        {"chunked twice", call + "Transfer-Encoding: chunked, chunked\r\n\r\n2" + rest, 400},
        {"a coding before chunked", call + "Transfer-Encoding: gzip, chunked\r\n\r\n2" + rest, 501},
        {"chunks in HTTP/1.0", "POST /RODL/GetProfileNames HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n2" + rest, 400},
        {"a CR inside a header line", call + "X-A: 1\rX-B: 2\r\n\r\n", 400},
        {"a trailer line that is no field", chunked + "2\r\n{}\r\n0\r\nnot a field\r\n\r\n", 400},
        {"chunks within the rules",
         chunked + "2 ; name = value ;q=\"a \\\" b\"\r\n{}\r\n00\r\nX-Trailer: 1\r\n\r\n", 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendRaw(program.http, c.bytes, 0, false), c.status);
    }

    const int fd = TestSupport::LocalSocket(program.http);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(TestSupport::SendAll(fd, call + "Content-Length: 12\r\n\r\n"));
    QElapsedTimer sinceFirstByte;
    const QByteArray answer = TestSupport::SendByteByByte(fd, "{\"A\":\"1234\"}", 5000, &sinceFirstByte);
    const qint64 cutAfter = sinceFirstByte.elapsed();
    ::close(fd);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << answer.toStdString();
    EXPECT_GE(cutAfter, 6000 - 300);
    EXPECT_LT(cutAfter, 6000 + 1500);
    std::cout << "[ figures  ] a body of one byte every 5 s: answered 408 after " << cutAfter << " ms" << std::endl;
}
