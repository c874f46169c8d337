// What the server framework asks of the profile upgrade: equal versions
// change nothing; a profile whose version differs is reported and left as
// it is.

#include "FrameworkEnvironment.h"

#include "qzProfileUpgrade.h"

#include "IBCConnection.h"
#include "IBCQuery.h"
#include "qzExceptions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace FrameworkTest;

namespace {

QString Version(const QString &file)
{
    TIBCConnection connection;
    connection.SetDatabase(file);
    connection.SetUsername(QStringLiteral("SYSDBA"));
    connection.Connect();
    TIBCQuery query(connection);
    query.SetSQL(QStringLiteral("select CURVALUE from SYSCONFIG where NAME_ = 'ProfileVersion'"));
    query.Open();
    return query.Field(0).AsString();
}

class ProfileUpgrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        templateFile = QDir(Home()).filePath(QStringLiteral("UpgradeTemplate.wdb"));
        QFile::remove(templateFile);
        ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(QZ_BIN_DIR)).filePath(QStringLiteral("Template/Template.wdb")),
                                templateFile));
        QFile(templateFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        profileFile = CopyDemoProfile(QStringLiteral("升级账套"), QStringLiteral("Upgrade.WDB"));
    }
    QString templateFile, profileFile;
};

TEST_F(ProfileUpgrade, EqualVersionsAnswerTrueAndLeaveTheLogAlone)
{
    ASSERT_EQ(Version(profileFile), Version(templateFile));
    QString log = QStringLiteral("earlier");
    EXPECT_TRUE(UpgradeDatabase(templateFile, profileFile, nullptr, log));
    EXPECT_EQ(log, QStringLiteral("earlier"));
}

TEST_F(ProfileUpgrade, DifferentVersionIsReportedAsNeedingAnUpgradeAndLeftUntouched)
{
    const QString templateVersion = Version(templateFile);
    {
        TIBCConnection connection;
        connection.SetDatabase(profileFile);
        connection.SetUsername(QStringLiteral("SYSDBA"));
        connection.Connect();
        connection.ExecSQL(QStringLiteral("update SYSCONFIG set CURVALUE = '0.9.0.1' where NAME_ = 'ProfileVersion'"));
    }
    QString log;
    try {
        UpgradeDatabase(templateFile, profileFile, nullptr, log);
        FAIL() << "a profile of another version was reported as upgraded";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("账套版本0.9.0.1与模板账套版本%1不同，需要升级账套，本程序不能升级！").arg(templateVersion));
    }
    EXPECT_EQ(Version(profileFile), QStringLiteral("0.9.0.1"));
}

TEST_F(ProfileUpgrade, MissingFileIsAnError)
{
    QString log;
    for (const auto &[from, to] : {std::pair{templateFile, QDir(Home()).filePath(QStringLiteral("none.wdb"))},
                                   std::pair{QString(), profileFile}}) {
        try {
            UpgradeDatabase(from, to, nullptr, log);
            FAIL() << "no error";
        } catch (const EqzError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("没有指定数据库文件或数据库文件不存在！"));
        }
    }
}

} // namespace
