// The upgrade of a profile whose database a Firebird server holds (the
// test's own server): done in a file here and put on the server through its
// service manager; a failure, or another program's attachment, leaves the
// database on the server as it was.

#include "FirebirdServer.h"
#include "UpgradeFixture.h"

#include "Raised.h"

#include "qzProfileManager.h"

using namespace UpgradeTest;
using TestSupport::Raised;

TEST_F(Upgrade, AnOlderProfileOnAServerIsUpgradedThereOnlyWhenTheUpgradeWorks)
{
    TestSupport::FirebirdServer &server = TestSupport::FirebirdServer::Shared();
    if (!server.Available())
        GTEST_SKIP() << server.SkipReason().toStdString();
    ASSERT_TRUE(server.Failure().isEmpty()) << server.Failure().toStdString();
    const QString older = OlderDemo(QStringLiteral("OlderOnServer.WDB"));
    const QString database = server.PutDatabase(older, QStringLiteral("Older.WDB"));
    QFile::remove(older);
    const auto onServer = [&](const QString &sql) {
        return TestSupport::Database(database, server.AdminPassword()).Value(sql);
    };
    const QString tables = QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'QSREPORT'");
    Manager().AddProfile(QStringLiteral("旧服务器账套"), database, QStringLiteral("SYSDBA"), server.AdminPassword());
    ASSERT_EQ(Manager().GetProfileVersion(QStringLiteral("旧服务器账套")), QStringLiteral("1.0.0.0"));

    // An upgrade that fails is shown; the server's database was not touched.
    WriteFile(HomeFile(QStringLiteral("Template/beforeupgrade.sql")), "update NO_SUCH_TABLE set A = 1;\n");
    Manager().UpgradeProfile(QStringLiteral("旧服务器账套"), true);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(QStringLiteral("升级账套发生了错误，错误信息：执行预升级脚本发生错误！")))
        << notices.first().toStdString();
    EXPECT_EQ(onServer(kVersionSql).toString(), QStringLiteral("1.0.0.0"));
    QFile::remove(HomeFile(QStringLiteral("Template/beforeupgrade.sql")));

    // What another program writes would be lost: refused while it is attached.
    {
        TestSupport::Database other(database, server.AdminPassword());
        EXPECT_EQ(Raised([] { Manager().UpgradeProfile(QStringLiteral("旧服务器账套"), true); }),
                  QStringLiteral("账套数据库正被其他程序使用，不能升级！"));
    }

    notices.clear();
    Manager().UpgradeProfile(QStringLiteral("旧服务器账套"), true);
    EXPECT_EQ(notices, QStringList());
    EXPECT_EQ(onServer(kVersionSql).toString(), Version(templateFile));
    EXPECT_EQ(Manager().GetProfileVersion(QStringLiteral("旧服务器账套")), Version(templateFile));
    EXPECT_EQ(onServer(tables).toInt(), 1) << "the table the older profile lacked";
    EXPECT_EQ(QDir(HomeFile(QStringLiteral("Data"))).entryList(QDir::Files), QStringList()) << "no copy stays";
    EXPECT_EQ(server.UserAttachments(QStringLiteral("Older.WDB")), 0);
}
