// Profiles whose database a Firebird server holds (the test's own server,
// TestSupport::FirebirdServer): listed from either form of definition,
// existing without a file here, their versions read, backed up into files
// of this machine and restored from them through the server, and a
// restore that fails or finds the database in use leaving it as it was.

#include "FirebirdServer.h"
#include "FirebirdTools.h"
#include "ProfilesEnvironment.h"
#include "Raised.h"

#include "DAConnectionManager.h"
#include "IBCQuery.h"
#include "qzProfileManager.h"
#include "qzProfileRecovery.h"
#include "qzServerObject.h"
#include "qzUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

using namespace ProfilesTest;
using TestSupport::Raised;

namespace {

// The program's environment comes from qzProfileManagerTest.cpp.
const QString kSeriesOnServerSql = QStringLiteral("select CURVALUE from SYSCONFIG where NAME_ = 'ProfileSeriesType'");

class ProfilesOnServer : public ProfilesFixture
{
protected:
    void SetUp() override
    {
        ProfilesFixture::SetUp();
        if (!server.Available())
            GTEST_SKIP() << server.SkipReason().toStdString();
        ASSERT_TRUE(server.Failure().isEmpty()) << server.Failure().toStdString();
    }

    // A copy of the demo profile on the server, its series type set.
    QString PutDemo(const QString &fileName, const QString &series)
    {
        const QString database = server.PutDatabase(BinFile(QStringLiteral("Data/Demo.WDB")), fileName);
        Exec(database, QStringLiteral("update SYSCONFIG set CURVALUE = '%1' where NAME_ = 'ProfileSeriesType'").arg(series));
        return database;
    }
    void Exec(const QString &database, const QString &sql)
    {
        TestSupport::Database(database, server.AdminPassword()).Exec(sql);
    }
    QString Series(const QString &database)
    {
        return TestSupport::Database(database, server.AdminPassword()).Value(kSeriesOnServerSql).toString();
    }
    // A definition as a site writes it into "Config/Profiles.xml".
    QString Definition(const QString &name, const QString &connection)
    {
        return QStringLiteral("<Definition><Name>%1</Name><ConnectionString>%2</ConnectionString>"
                              "<Default>False</Default></Definition>")
            .arg(name, connection);
    }

    TestSupport::FirebirdServer &server = TestSupport::FirebirdServer::Shared();
};

} // namespace

// "host/port:path" in the database, or the server and its port as keys of
// their own: either is listed, exists and has its version read through the
// server with the definition's login, and stays so when the list is saved.
TEST_F(ProfilesOnServer, DefinitionsNamingAServerAreListedAndReadThroughIt)
{
    const QString database = PutDemo(QStringLiteral("Listed.WDB"), QStringLiteral("3"));
    const QString path = server.DataFolder() + QStringLiteral("/Listed.WDB");
    const QString login = QStringLiteral(";UserID=SYSDBA;Password=%1;Dialect=3;Charset=GB_2312").arg(server.AdminPassword());
    WriteFile(HomeFile(QStringLiteral("Config/Profiles.xml")),
              (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConnectionManager><Definitions>")
               + Definition(QStringLiteral("服务器账套"), QStringLiteral("IBDAC?Database=") + database + login)
               + Definition(QStringLiteral("分开写的账套"),
                            QStringLiteral("IBDAC?Server=%1;Port=%2;Database=%3").arg(server.Host()).arg(server.Port()).arg(path)
                                + login)
               + Definition(QStringLiteral("密码不对的账套"),
                            QStringLiteral("IBDAC?Database=%1;UserID=SYSDBA;Password=wrong").arg(database))
               + QStringLiteral("</Definitions></ConnectionManager>\n"))
                  .toUtf8());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "loaded" : "saved and loaded again");
        List().Load();
        for (const char *name : {"服务器账套", "分开写的账套"}) {
            SCOPED_TRACE(name);
            const TqzProfilePtr profile = List().FindProfile(QString::fromUtf8(name));
            ASSERT_TRUE(profile);
            EXPECT_EQ(profile->DatabaseServer(), server.Address());
            EXPECT_EQ(profile->GetFullDBName(), database);
            EXPECT_TRUE(List().ProfileExists(QString::fromUtf8(name)));
            EXPECT_EQ(profile->ProfileVersion(), TqzSysUtils::GetTemplateVersion());
            EXPECT_EQ(profile->ProfileSeriesType(), 3);
        }
        // The server refuses a wrong password: listed, its version unknown.
        const TqzProfilePtr refused = List().FindProfile(QStringLiteral("密码不对的账套"));
        ASSERT_TRUE(refused);
        EXPECT_TRUE(List().ProfileExists(refused->Name()));
        EXPECT_EQ(refused->ProfileVersion(), QString());
        List().Save();
    }
    EXPECT_FALSE(List().ProfileExists(QStringLiteral("无此账套")));
}

// Backups come into files of this machine (on request and automatic), and
// a restore from one replaces the database on the server; the copy kept
// meanwhile is a backup in "Data/" and goes afterwards.
TEST_F(ProfilesOnServer, BackupsComeHereAndRestoresReplaceTheDatabaseThere)
{
    const QString database = PutDemo(QStringLiteral("Backup.WDB"), QStringLiteral("3"));
    Manager().AddProfile(QStringLiteral("服务器账套"), database, QStringLiteral("SYSDBA"), server.AdminPassword());
    ASSERT_TRUE(List().ProfileExists(QStringLiteral("服务器账套")));
    Manager().SetClock([] { return QDateTime(QDate(2024, 3, 1), QTime(14, 30, 5)); });
    Manager().BackupProfile(QStringLiteral("服务器账套"), false, QString());
    Manager().BackupProfile(QStringLiteral("服务器账套"), true, QString());
    const QString backup = HomeFile(QStringLiteral("Backups/服务器账套-2024-03-01_14-30-05.WBK"));
    ASSERT_TRUE(QFile::exists(backup));
    EXPECT_TRUE(QFile::exists(HomeFile(QStringLiteral("Backups/2024-03-01/服务器账套-2024-03-01_14-30-05.WBK"))));
    // A backup as gbak makes it: restored here by gbak, it holds the data.
    FirebirdTools::Restore(backup, HomeFile(QStringLiteral("Backups/fromserver.WDB")));
    EXPECT_EQ(Value(HomeFile(QStringLiteral("Backups/fromserver.WDB")), kSeriesOnServerSql).toString(), QStringLiteral("3"));

    Exec(database, QStringLiteral("update SYSCONFIG set CURVALUE = '7' where NAME_ = 'ProfileSeriesType'"));
    // An idle pooled connection does not keep the server from replacing it.
    Connections().AcquireConnection(QStringLiteral("服务器账套"));
    Manager().RestoreProfile(QStringLiteral("服务器账套"), backup);
    EXPECT_EQ(Series(database), QStringLiteral("3"));
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("Data/服务器账套_TempBack!@#$!!!!.WBK"))));
    EXPECT_EQ(server.UserAttachments(QStringLiteral("Backup.WDB")), 0);
}

TEST_F(ProfilesOnServer, ARestoreThatFailsOrFindsTheDatabaseInUseLeavesItAsItWas)
{
    const QString database = PutDemo(QStringLiteral("Restore.WDB"), QStringLiteral("3"));
    Manager().AddProfile(QStringLiteral("还原账套"), database, QStringLiteral("SYSDBA"), server.AdminPassword());
    const QString backup = HomeFile(QStringLiteral("Backups/whole.WBK"));
    Manager().BackupProfile(QStringLiteral("还原账套"), false, backup);
    Exec(database, QStringLiteral("update SYSCONFIG set CURVALUE = '6' where NAME_ = 'ProfileSeriesType'"));

    // The server has begun to replace the database when the backup ends
    // early: the copy is put back.
    const QString cut = CutCopy(backup, QStringLiteral("cut.WBK"), 0.5);
    QString error = Raised([&] { Manager().RestoreProfile(QStringLiteral("还原账套"), cut); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("恢复账套失败！错误信息："))) << error.toStdString();
    EXPECT_EQ(Series(database), QStringLiteral("6"));
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("Data/还原账套_TempBack!@#$!!!!.WBK"))));

    // Another program's attachment: the server does not replace the
    // database, and the copy is not forced back over it either.
    TestSupport::Database user(database, server.AdminPassword());
    error = Raised([&] { Manager().RestoreProfile(QStringLiteral("还原账套"), backup); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("恢复账套失败！错误信息："))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("\r\n删除失效账套文件失败！账套文件被占用"))) << error.toStdString();
    EXPECT_EQ(user.Value(kSeriesOnServerSql).toString(), QStringLiteral("6"));
}

// A backup of the database made for a replacement that a stop ended before
// it began (no mark beside it) is no one's: the database on the server is
// whole, and the next start removes the backup.
TEST_F(ProfilesOnServer, ABackupLeftWithoutItsMarkIsRemovedAtTheStart)
{
    const QString database = PutDemo(QStringLiteral("Left.WDB"), QStringLiteral("4"));
    Manager().AddProfile(QStringLiteral("留下账套"), database, QStringLiteral("SYSDBA"), server.AdminPassword());
    const QString copy = HomeFile(QStringLiteral("Data/留下账套_TempBack!@#$!!!!.WBK"));
    Manager().BackupProfile(QStringLiteral("留下账套"), false, copy);
    ASSERT_TRUE(QFile::exists(copy));

    const QStringList lines = TqzProfileRecovery::RecoverAll();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(lines.join(u'\n').contains(copy)) << lines.join(u'\n').toStdString();
    EXPECT_EQ(Series(database), QStringLiteral("4"));
    EXPECT_TRUE(TqzProfileRecovery::Refusal(*List().FindProfile(QStringLiteral("留下账套"))).isEmpty());
}
