// The login service over 127.0.0.1 against copies of the demo profile:
// what a login stores in the session, the four refusals (which leave a
// logged-in session as it was), logout, the inherited Login and
// IsUserLogin.

#include "LoginSupport.h"
#include "ServerEnvironment.h"

#include "fServerDataModule.h"
#include "qzServerObject.h"
#include "qzSessions.h"
#include "qzUtils.h"

#include "RemoteRefusal.h"
#include "TROEventReceiver.h"
#include "qzLibrary_Intf.h"

#include <QtCore/QDir>

#include <thread>
#include <utility>

#include <openssl/evp.h>

#include <gtest/gtest.h>

namespace {

// The stored form of a password, as the profile keeps it (few iterations:
// the count is part of the stored text).
QString storedPassword(const QString &password)
{
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    const QByteArray utf8 = password.toUtf8();
    QByteArray hash(32, '\0');
    PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      int(salt.size()), 1000, EVP_sha256(), int(hash.size()),
                      reinterpret_cast<unsigned char *>(hash.data()));
    return QStringLiteral("pbkdf2$1000$%1$%2").arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

using ServerTest::kDemoProfile;
const QString kBranch = QStringLiteral("分店账套");
const QString kOlder = QStringLiteral("旧账套");

class LoginService : public ServerTest::WindowedTest
{
protected:
    static void SetUpTestSuite()
    {
        const QString demo = ServerTest::CopyDemoProfile(QStringLiteral("LoginDemo.WDB"));
        // A user whose password has letters of both cases, and one without
        // a password.
        ServerTest::ExecSQL(demo, QStringLiteral("update EMPLOYEES set CANLOGIN = 1 where ID_ in (10103, 10104)"));
        ServerTest::ExecSQL(demo, QStringLiteral("insert into EMPLOYEEPASSWD (EMPLOYEE_ID, PASSWD) values (10103, '%1')")
                          .arg(storedPassword(QStringLiteral("Secret-密码"))));
        // A profile of an earlier program, not yet upgraded.
        const QString older = ServerTest::CopyDemoProfile(QStringLiteral("LoginOlder.WDB"));
        // In the branch, a user who logs in with the empty password, as an
        // upgrade from an older program leaves one.
        branch = ServerTest::CopyDemoProfile(QStringLiteral("LoginBranch.WDB"));
        ServerTest::ExecSQL(branch, QStringLiteral("update EMPLOYEES set CANLOGIN = 1 where ID_ = 10104"));
        ServerTest::ExecSQL(branch, QStringLiteral("insert into EMPLOYEEPASSWD (EMPLOYEE_ID, PASSWD) values (10104, '%1')")
                                        .arg(storedPassword(QString())));
        ServerTest::SetProfileVersion(older, QStringLiteral("1.0.0.0"));
        ServerTest::ListProfiles({{kDemoProfile, demo},
                                  {QStringLiteral("丢失账套"), QDir(ServerTest::Home()).filePath(QStringLiteral("Data/Gone.WDB"))},
                                  {kBranch, branch},
                                  {kOlder, older}});
    }
    static inline QString branch;
    std::shared_ptr<TROSession> session(const QUuid &client) const
    {
        return ServerTest::DataModule().SessionManager().FindSession(client);
    }

    QUuid client = QUuid::createUuid();
    std::shared_ptr<TROSuperTcpChannel> channel = ServerTest::NewChannel(client);
};

TEST_F(LoginService, GoodLoginStoresTheSessionValuesAndAddsTheSessionObject)
{
    QString error = QStringLiteral("unchanged");
    ASSERT_TRUE(ClientLogin(channel, QStringLiteral("10101"), kClerkPassword, kDemoProfile, &error));
    EXPECT_EQ(error, QStringLiteral("unchanged"));

    const auto s = session(client);
    ASSERT_TRUE(s);
    // The values every other service reads, and no others.
    EXPECT_EQ(s->ValueNames(),
              (QStringList{"ClientAddress", "ConnectionName", "UserCode", "UserID", "UserName"}));
    EXPECT_EQ(s->Value(u"ClientAddress").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s->Value(u"ConnectionName").toString(), kDemoProfile);
    EXPECT_EQ(s->Value(u"UserID").toString(), QStringLiteral("10101"));
    EXPECT_EQ(s->Value(u"UserCode").toString(), QStringLiteral("001"));
    EXPECT_EQ(s->Value(u"UserName").toString(), QStringLiteral("张三"));

    const auto object = SessionObjectList().GetSessionObject(client);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->UserId(), kClerk);
    EXPECT_EQ(object->UserName(), QStringLiteral("张三"));
    EXPECT_EQ(object->ClientAddress(), QStringLiteral("127.0.0.1"));
    ServerTest::ProcessEvents();
    EXPECT_TRUE(window.messages.contains(WM_REFRESH_CONNECTIONS));

    // The administrator logs in as well; passwords are compared exactly.
    EXPECT_TRUE(ClientLogin(ServerTest::NewChannel(), QStringLiteral("0"), kAdministratorPassword, kDemoProfile));
    EXPECT_TRUE(ClientLogin(ServerTest::NewChannel(), QStringLiteral("10103"), QStringLiteral("Secret-密码"), kDemoProfile));
    // A user whose password was never set cannot log in, not even with an
    // empty one, until the administrator sets it.
    EXPECT_FALSE(ClientLogin(ServerTest::NewChannel(), QStringLiteral("10104"), QString(), kDemoProfile));
    EXPECT_EQ(SessionObjectList().GetSessionCount(kDemoProfile), 3);
}

TEST_F(LoginService, RefusalsAnswerTheReasonAndLeaveNoSession)
{
    struct Case
    {
        const char *user;
        QString password, profile, reason;
    };
    const Case cases[] = {
        {"10101", QStringLiteral("654321"), kDemoProfile, QStringLiteral("登录密码不正确！")},
        {"10103", QStringLiteral("secret-密码"), kDemoProfile, QStringLiteral("登录密码不正确！")},
        {"10104", QStringLiteral("x"), kDemoProfile, QStringLiteral("登录密码不正确！")},
        {"10101", QString(), kDemoProfile, QStringLiteral("登录密码不正确！")},
        // Nobody learns by trying which users exist or may log in.
        {"99999", kClerkPassword, kDemoProfile, QStringLiteral("登录密码不正确！")},
        {"10102", QString(), kDemoProfile, QStringLiteral("登录密码不正确！")},
        {"10101", kClerkPassword, QStringLiteral("无此账套"), QStringLiteral("指定名称的账套不存在，不能登录！无此账套")},
        // Listed, but its database file is gone.
        {"10101", kClerkPassword, QStringLiteral("丢失账套"), QStringLiteral("指定名称的账套不存在，不能登录！丢失账套")},
        // Named, with what is to be done, not the engine's error over what
        // the older profile lacks.
        {"10101", kClerkPassword, kOlder,
         QStringLiteral("账套“旧账套”的版本（1.0.0.0）低于程序的版本（%1），需要先升级才能登录！"
                        "请系统管理员在服务器上升级账套（qzServer /u 或服务器窗口中的升级账套）。")
             .arg(TqzSysUtils::GetTemplateVersion())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QLatin1String(c.user), c.profile).toStdString());
        const QUuid id = QUuid::createUuid();
        QString error;
        EXPECT_FALSE(ClientLogin(ServerTest::NewChannel(id), QString::fromLatin1(c.user), c.password, c.profile, &error));
        EXPECT_EQ(error, c.reason);
        EXPECT_FALSE(session(id));
        EXPECT_FALSE(SessionObjectList().GetSessionObject(id));
    }
    EXPECT_EQ(ServerTest::DataModule().SessionManager().SessionCount(), 0);
}

// The notices a client's event receiver fetches.
class Notices : public ISendMessageSink
{
public:
    explicit Notices(const std::shared_ptr<TROSuperTcpChannel> &channel)
    {
        receiver.SetChannel(channel);
        receiver.SetServiceName(QStringLiteral("qzMessageService"));
        receiver.RegisterEventHandler(this, QStringLiteral("SendMessageSink"));
    }
    ~Notices() override { receiver.UnregisterEventHandlers(); }
    void NotifyMessage(const QString &AMessageXMLString) override { heard << AMessageXMLString; }
    QString Poll()
    {
        receiver.CheckEvents();
        return std::exchange(heard, {}).join(u'\n');
    }

private:
    TROEventReceiver receiver;
    QStringList heard;
};

// The administrator hears at each login of the users anyone may log in as
// with the empty password, until each has a password; nobody else does.
TEST_F(LoginService, TheAdministratorHearsOfUsersWithoutAPasswordUntilTheyHaveOne)
{
    const QString name = ServerTest::Value(branch, QStringLiteral("select trim(NAME_) || '（' || trim(CODE_) || '）' "
                                                                  "from EMPLOYEES where ID_ = 10104"))
                             .toString();
    const auto logIn = [](qint64 user, const QString &password) {
        const std::shared_ptr<TROSuperTcpChannel> channel = ServerTest::NewChannel();
        Notices notices(channel);
        EXPECT_TRUE(ClientLogin(channel, QString::number(user), password, kBranch));
        return notices.Poll();
    };
    EXPECT_TRUE(logIn(kAdministrator, kAdministratorPassword).contains(QStringLiteral("以下用户还没有设置密码") + u'，'))
        << qPrintable(name);
    EXPECT_TRUE(logIn(kAdministrator, kAdministratorPassword).contains(name)) << qPrintable(name);
    EXPECT_FALSE(logIn(10104, QString()).contains(name));
    ServerTest::ExecSQL(branch, QStringLiteral("update EMPLOYEEPASSWD set PASSWD = '%1' where EMPLOYEE_ID = 10104")
                                    .arg(storedPassword(QStringLiteral("now-密码"))));
    EXPECT_FALSE(logIn(kAdministrator, kAdministratorPassword).contains(name));
}

// A refused login under the id of a logged-in session, whoever sends it,
// changes nothing of that session: not its profile, not its user, not its
// values; its client works on.
TEST_F(LoginService, RefusalLeavesAnEarlierLoginOfTheSessionAsItWas)
{
    LogInAs(channel, kClerk, kClerkPassword, kDemoProfile);
    const auto values = [&] {
        QStringList texts;
        const auto s = session(client);
        for (const QString &name : s->ValueNames())
            texts << name + u'=' + s->Value(name).toString();
        return texts;
    };
    const QStringList before = values();
    const auto object = SessionObjectList().GetSessionObject(client);
    const struct
    {
        const char *user;
        QString password, profile;
    } cases[] = {
        {"10101", QStringLiteral("wrong"), kDemoProfile},
        {"0", QStringLiteral("wrong"), kDemoProfile},
        {"0", kAdministratorPassword, QStringLiteral("丢失账套")},
        {"0", kAdministratorPassword, QStringLiteral("无此账套")},
        {"99999", kClerkPassword, kDemoProfile},
        {"10102", QString(), kDemoProfile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QLatin1String(c.user), c.profile).toStdString());
        EXPECT_FALSE(ClientLogin(ServerTest::NewChannel(client), QString::fromLatin1(c.user), c.password, c.profile));
        ASSERT_TRUE(session(client));
        EXPECT_EQ(values(), before);
        EXPECT_EQ(SessionObjectList().GetSessionObject(client), object);
        EXPECT_EQ(object->UserId(), kClerk);
        EXPECT_EQ(object->ConnectionName(), kDemoProfile);
    }
    EXPECT_TRUE(CoLoginService::Create(std::make_shared<TROBinMessage>(), channel)->IsUserLogin(kClerk));
}

// Two logins that succeed under one id at once, into two profiles as two
// users: the session ends as one of them, never as one's user in the
// other's profile.
TEST_F(LoginService, LoginsAtOnceUnderOneIdNeverMixTheirUsersAndProfiles)
{
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::thread other([&] {
            EXPECT_TRUE(ClientLogin(ServerTest::NewChannel(client), QStringLiteral("0"), kAdministratorPassword, kDemoProfile));
        });
        EXPECT_TRUE(ClientLogin(ServerTest::NewChannel(client), QStringLiteral("10101"), kClerkPassword, kBranch));
        other.join();
        const auto object = SessionObjectList().GetSessionObject(client);
        ASSERT_TRUE(object);
        const bool administrator = object->UserId() == kAdministrator && object->ConnectionName() == kDemoProfile;
        const bool clerk = object->UserId() == kClerk && object->ConnectionName() == kBranch;
        EXPECT_TRUE(administrator || clerk) << object->UserId() << " in " << object->ConnectionName().toStdString();
        EXPECT_EQ(object->UserName(), object->UserId() == 0 ? QStringLiteral("超级用户") : QStringLiteral("张三"));
    }
}

TEST_F(LoginService, UserIdThatIsNoPlainNumberRaisesAndLeavesNoSession)
{
    for (const QString userId : {QStringLiteral("张三"), QStringLiteral("0x0"), QStringLiteral(" 0"), QString(),
                                 QStringLiteral("99999999999999999999")}) {
        SCOPED_TRACE(userId.toStdString());
        const QUuid id = QUuid::createUuid();
        const QString refused = RemoteRefusal([&] {
            QString error;
            CoLoginService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(id))
                ->ClientLogin(userId, kAdministratorPassword, kDemoProfile, error);
        });
        EXPECT_EQ(refused, QStringLiteral("“%1”不是有效的整数！").arg(userId));
        EXPECT_FALSE(session(id));
    }
}

TEST_F(LoginService, SecondLoginAsAnotherUserReplacesTheSessionObject)
{
    LogInAs(channel, kClerk, kClerkPassword, kDemoProfile);
    LogInAs(channel, kAdministrator, kAdministratorPassword, kDemoProfile);
    const auto object = SessionObjectList().GetSessionObject(client);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->UserId(), kAdministrator);
    EXPECT_EQ(object->UserName(), QStringLiteral("超级用户"));
    EXPECT_EQ(SessionObjectList().GetSessionCount(), 1);
}

TEST_F(LoginService, LogoutRemovesTheSessionAndIsUserLoginFollows)
{
    auto login = CoLoginService::Create(std::make_shared<TROBinMessage>(), channel);
    auto other = CoLoginService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel());
    EXPECT_FALSE(other->IsUserLogin(kClerk));
    LogInAs(channel, kClerk, kClerkPassword, kDemoProfile);
    EXPECT_TRUE(other->IsUserLogin(kClerk));
    EXPECT_FALSE(other->IsUserLogin(kAdministrator));
    window.messages.clear();

    login->Logout();
    EXPECT_FALSE(session(client));
    EXPECT_FALSE(SessionObjectList().GetSessionObject(client));
    EXPECT_FALSE(other->IsUserLogin(kClerk));
    ServerTest::ProcessEvents();
    EXPECT_TRUE(window.messages.contains(WM_REFRESH_CONNECTIONS));
}

TEST_F(LoginService, InheritedLoginAnswersTheUserInfo)
{
    auto login = CoLoginService::Create(std::make_shared<TROBinMessage>(), channel);
    std::unique_ptr<UserInfo> info;
    ASSERT_TRUE(login->Login(QStringLiteral("10101"), kClerkPassword, kDemoProfile, info));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->SessionID, client.toString(QUuid::WithBraces).toUpper());
    EXPECT_EQ(info->UserID, QStringLiteral("10101"));
    EXPECT_TRUE(SessionObjectList().GetSessionObject(client));

    const QUuid refusedClient = QUuid::createUuid();
    std::unique_ptr<UserInfo> refused;
    EXPECT_FALSE(CoLoginService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(refusedClient))
                     ->Login(QStringLiteral("10101"), QStringLiteral("x"), kDemoProfile, refused));
    ASSERT_TRUE(refused && refused->Attributes);
    ASSERT_EQ(refused->Attributes->Count(), 1);
    EXPECT_EQ(refused->Attributes->Items(0).toString(), QStringLiteral("登录密码不正确！"));
    EXPECT_FALSE(session(refusedClient));
}

} // namespace
