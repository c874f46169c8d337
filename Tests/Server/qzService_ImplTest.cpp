// The general service over 127.0.0.1: the users of a profile without their
// passwords, the menu data file, and backups and restores confined to the
// home folder and to logged-in sessions (restores to the administrator).

#include "LoginSupport.h"
#include "ServerEnvironment.h"

#include "qzService_Impl.h"
#include "qzServerObject.h"
#include "qzSessions.h"
#include "qzUserObjects.h"

#include "AES.h"
#include "AnsiCodePage.h"
#include "qzHomeFolder.h"

#include "RemoteRefusal.h"
#include "TestFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace {

using ServerTest::kDemoProfile;
const QString kNotLoggedIn = QStringLiteral("不存在或已过期，请重新登录！");

QString homeFile(const QString &name)
{
    return QDir(ServerTest::Home()).filePath(name);
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(homeFile(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &name)
{
    QFile file(homeFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class GeneralService : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        demo = ServerTest::CopyDemoProfile(QStringLiteral("GeneralDemo.WDB"));
        ServerTest::ListProfiles({{kDemoProfile, demo}});
    }
    void SetUp() override { ServerTest::LogOutEveryone(); }
    void TearDown() override
    {
        ServerTest::LogOutEveryone();
        for (const QString &name : QDir(ServerTest::Home()).entryList({QStringLiteral("*.dat")}, QDir::Files))
            QFile::remove(homeFile(name));
    }

    // The general service of a client that has logged in (as 张三, or as
    // the administrator), or not.
    std::shared_ptr<IqzService> service(bool loggedIn, bool administrator = false)
    {
        const auto channel = ServerTest::NewChannel();
        if (loggedIn && administrator)
            LogInAs(channel, kAdministrator, kAdministratorPassword, kDemoProfile);
        else if (loggedIn)
            LogInAs(channel, kClerk, kClerkPassword, kDemoProfile);
        return CoqzService::Create(std::make_shared<TROBinMessage>(), channel);
    }

    static inline QString demo;
};

TEST_F(GeneralService, UserListCarriesTheDemoUsersWithoutPasswords)
{
    const QString xml = service(false)->GetUserInfosAsXML(kDemoProfile);
    EXPECT_FALSE(xml.contains(QStringLiteral("pbkdf2")));

    TqzUserObjectList users;
    users.FromXML(xml);
    ASSERT_EQ(users.GetCount(), 5);
    const auto *admin = qobject_cast<TqzUserObject *>(users.Find(kAdministrator));
    const auto *clerk = qobject_cast<TqzUserObject *>(users.Find(kClerk));
    const auto *barred = qobject_cast<TqzUserObject *>(users.Find(10102));
    ASSERT_TRUE(admin && clerk && barred);
    EXPECT_EQ(admin->ObjectName(), QStringLiteral("超级用户"));
    EXPECT_EQ(clerk->ObjectName(), QStringLiteral("张三"));
    EXPECT_EQ(clerk->ObjectCode(), QStringLiteral("001"));
    EXPECT_TRUE(admin->CanLogin());
    EXPECT_TRUE(clerk->CanLogin());
    EXPECT_FALSE(barred->CanLogin());
    for (int i = 0; i < users.GetCount(); ++i)
        EXPECT_TRUE(qobject_cast<TqzUserObject *>(users.GetItem(i))->Password().isEmpty());

    EXPECT_EQ(RemoteRefusal([&] { service(false)->GetUserInfosAsXML(QStringLiteral("无此账套")); }),
              QStringLiteral("账套<无此账套>不存在！"));
}

TEST_F(GeneralService, MenuDataNeedsALoginToBeSaved)
{
    EXPECT_TRUE(RemoteRefusal([&] { service(false)->SaveMenuData(QString(), QString(), QStringLiteral("<Menus/>")); })
                    .contains(kNotLoggedIn));
    EXPECT_FALSE(QFile::exists(homeFile(TqzService::MenuDataFileName)));
    EXPECT_TRUE(service(false)->GetMenuData(QString(), QString()).isEmpty()) << "no file: empty";
}

TEST_F(GeneralService, MenuDataRoundTripsEncipheredThroughTheFile)
{
    const QString menus = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Menus>\r\n"
                                         "  <Menu Caption=\"进货单\"/>\r\n</Menus>\r\n");
    // An earlier file of another spelling gives way to the one name.
    writeFile(QStringLiteral("menus.dat"), "<?xml version=\"1.0\"?><Old/>");
    service(true, true)->SaveMenuData(QStringLiteral("qz"), QStringLiteral("1.0"), menus);

    EXPECT_EQ(QDir(ServerTest::Home()).entryList({QStringLiteral("*.dat")}, QDir::Files),
              QStringList{TqzService::MenuDataFileName});
    const QByteArray onDisk = readFile(TqzService::MenuDataFileName);
    ASSERT_TRUE(onDisk.endsWith("\r\n"));
    const QString hex = QString::fromLatin1(onDisk.chopped(2));
    EXPECT_FALSE(hex.contains(u'<'));
    // The cipher's text of the data's bytes, with its zero fill.
    EXPECT_TRUE(DecryptString(hex, QStringLiteral("Morvi_Tqel_Bhask")).startsWith(menus));
    EXPECT_EQ(hex.size(), 16 + 32 * ((AnsiCodePage::fromUnicode(menus).size() + 15) / 16));

    // Answered without the zero fill, to anyone.
    EXPECT_EQ(service(false)->GetMenuData(QString(), QString()), menus);
}

TEST_F(GeneralService, MenuFileIsReadAsPlainXmlOrAsCipherText)
{
    const QString cipher = EncryptString(QStringLiteral("<Menus/>"), QStringLiteral("Morvi_Tqel_Bhask"));
    struct Case
    {
        const char *name;
        QByteArray file;
        QString answer;
    };
    const Case cases[] = {
        // Plain XML, without the blanks and line breaks around it; its
        // lines joined with CR LF.
        {"plain", "\r\n  <?xml version=\"1.0\"?>\n<Menus/>\n\n", QStringLiteral("<?xml version=\"1.0\"?>\r\n<Menus/>")},
        {"cipher", cipher.toLatin1() + "\r\n", QStringLiteral("<Menus/>")},
        {"cipher between blanks", "  \n" + cipher.toLatin1() + "  \n", QStringLiteral("<Menus/>")},
        // Menu data saved empty: the cipher's header alone.
        {"empty menu data", EncryptString(QString(), QStringLiteral("Morvi_Tqel_Bhask")).toLatin1(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(TqzService::MenuDataFileName, c.file);
        EXPECT_EQ(service(false)->GetMenuData(QString(), QString()), c.answer);
    }
    // What is no cipher text goes to the decipher routine all the same,
    // which refuses it: only blanks (an empty text), and the same five
    // characters in upper case, which are no XML declaration.
    for (const QByteArray &file : {QByteArray(" \r\n \t\r\n"), QByteArray()}) {
        writeFile(TqzService::MenuDataFileName, file);
        EXPECT_EQ(RemoteRefusal([&] { service(false)->GetMenuData(QString(), QString()); }),
                  QStringLiteral("Invalid buffer size for decryption"));
    }
    writeFile(TqzService::MenuDataFileName, "<?XML version=\"1.0\"?><Menu/>");
    EXPECT_FALSE(RemoteRefusal([&] { service(false)->GetMenuData(QString(), QString()); }).isEmpty());
}

TEST_F(GeneralService, BackupAndRestoreNeedALoginAndStayInTheHomeFolder)
{
    EXPECT_TRUE(RemoteRefusal([&] { service(false)->BackupProfile(kDemoProfile, QStringLiteral("Data/x.WBK")); })
                    .contains(kNotLoggedIn));
    EXPECT_TRUE(RemoteRefusal([&] { service(false)->RestoreProfile(QStringLiteral("Data/x.WBK"), kDemoProfile); })
                    .contains(kNotLoggedIn));

    const auto general = service(true);
    const auto administrator = service(true, true);
    QDir(ServerTest::Home()).mkpath(QStringLiteral("Backups"));
    const QString outside = QDir(TestSupport::TempRoot()).filePath(
        QStringLiteral("outside-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QDir().mkpath(outside);
    // A link inside the home folder that leads out of it.
    ASSERT_TRUE(QFile::link(outside, homeFile(QStringLiteral("Backups/away"))));
    for (const QString name : {outside + QStringLiteral("/x.WBK"), QStringLiteral("../x.WBK"),
                               QStringLiteral("Backups/../../x.WBK"), QStringLiteral("Backups/away/x.WBK"),
                               QStringLiteral("/etc/passwd")}) {
        SCOPED_TRACE(name.toStdString());
        // An absolute path outside the home folder reads as its last part.
        const QString shown = name.startsWith(u'/') ? QFileInfo(name).fileName() : name;
        const QString refused = QStringLiteral("文件<%1>不在服务器的程序目录中，不能使用！").arg(shown);
        EXPECT_EQ(RemoteRefusal([&] { general->BackupProfile(kDemoProfile, name); }), refused);
        EXPECT_EQ(RemoteRefusal([&] { administrator->RestoreProfile(name, kDemoProfile); }), refused);
    }
    EXPECT_TRUE(QDir(outside).isEmpty());

    // A name relative to the home folder, and an absolute one inside it.
    general->BackupProfile(kDemoProfile, QStringLiteral("Backups/演示.WBK"));
    ASSERT_TRUE(QFile::exists(homeFile(QStringLiteral("Backups/演示.WBK"))));
    ServerTest::LogOutEveryone();
    service(true, true)->RestoreProfile(homeFile(QStringLiteral("Backups/演示.WBK")), kDemoProfile);
    // The restored profile serves logins again.
    EXPECT_TRUE(ClientLogin(ServerTest::NewChannel(), QStringLiteral("10101"), kClerkPassword, kDemoProfile));
    QDir(outside).removeRecursively();
}

// A client's restore replaces the profile only while nobody else works in it,
// no year closing holds it and the server does no other work on it; and
// while it runs no closing starts.
TEST_F(GeneralService, RestoreIsHeldOffLikeTheServerWindows)
{
    QDir(ServerTest::Home()).mkpath(QStringLiteral("Backups"));
    const QString backup = QStringLiteral("Backups/占用.WBK");
    const auto clerk = service(true);
    clerk->BackupProfile(kDemoProfile, backup);
    // Made after the backup: gone once the backup is restored.
    ServerTest::ExecSQL(demo, QStringLiteral("create table RESTOREMARK (ID integer)"));
    const QString marked =
        QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'RESTOREMARK'");
    ASSERT_EQ(ServerTest::Value(demo, marked).toInt(), 1);

    const auto administrator = service(true, true);
    EXPECT_EQ(RemoteRefusal([&] { administrator->RestoreProfile(backup, kDemoProfile); }),
              QStringLiteral("有用户连接到当前账套，不能恢复账套！请通知相关用户退出程序，再恢复账套！"));
    EXPECT_EQ(RemoteRefusal([&] { administrator->RestoreProfile(backup, QStringLiteral("无此账套")); }),
              QStringLiteral("找不到账套定义：无此账套"));

    ServerTest::LogOutEveryone();
    const auto alone = service(true, true);
    // A closing run by that same login.
    const auto session = SessionObjectList().FindSession(kDemoProfile);
    ASSERT_TRUE(session);
    ASSERT_TRUE(SessionObjectList().HoldProfile(kDemoProfile, session->SessionID()));
    EXPECT_EQ(RemoteRefusal([&] { alone->RestoreProfile(backup, kDemoProfile); }),
              QStringLiteral("账套正在进行年结存，不能恢复！请等年结存完成后再恢复账套！"));
    SessionObjectList().ReleaseProfile(kDemoProfile);

    // The server window backing the profile up.
    ASSERT_TRUE(SessionObjectList().BeginServerWork(kDemoProfile));
    EXPECT_EQ(RemoteRefusal([&] { alone->RestoreProfile(backup, kDemoProfile); }),
              QStringLiteral("服务器正在备份、恢复或维护本账套，不能恢复账套！请稍后再试！"));
    SessionObjectList().EndServerWork(kDemoProfile);
    EXPECT_EQ(ServerTest::Value(demo, marked).toInt(), 1);

    // Another client's restore running: no closing, no window work, no
    // second restore.
    ASSERT_TRUE(SessionObjectList().BeginRemoteRestore(kDemoProfile, session->SessionID()));
    EXPECT_FALSE(SessionObjectList().HoldProfile(kDemoProfile, session->SessionID()));
    TqzSessionObjectList::THoldRefusal refusal{};
    EXPECT_FALSE(SessionObjectList().BeginServerWork(kDemoProfile, &refusal));
    EXPECT_EQ(refusal, TqzSessionObjectList::THoldRefusal::ServerWork);
    EXPECT_EQ(RemoteRefusal([&] { alone->RestoreProfile(backup, kDemoProfile); }),
              QStringLiteral("服务器正在备份、恢复或维护本账套，不能恢复账套！请稍后再试！"));
    SessionObjectList().EndServerWork(kDemoProfile);

    // Alone on it (the caller's own session aside): restored, and the hold
    // is free again afterwards.
    alone->RestoreProfile(backup, kDemoProfile);
    EXPECT_EQ(ServerTest::Value(demo, marked).toInt(), 0);
    EXPECT_TRUE(SessionObjectList().BeginServerWork(kDemoProfile));
    SessionObjectList().EndServerWork(kDemoProfile);
    EXPECT_TRUE(ClientLogin(ServerTest::NewChannel(), QStringLiteral("10101"), kClerkPassword, kDemoProfile));
}

} // namespace
