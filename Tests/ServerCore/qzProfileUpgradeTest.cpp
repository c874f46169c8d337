// What the server framework asks of the profile upgrade: equal versions
// change nothing; a profile whose version differs is reported and left as
// it is.

#include "FrameworkEnvironment.h"

#include "qzProfileUpgrade.h"

#include "qzExceptions.h"

#include "TestDatabase.h"
#include "TestFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace FrameworkTest;

namespace {

// Opens the file anew on each call, so a test can read the version before and after an upgrade
// attempt and compare what is really stored.
QString Version(const QString &file)
{
    return TestSupport::Value(file, QStringLiteral("select CURVALUE from SYSCONFIG where NAME_ = 'ProfileVersion'"))
        .toString();
}

class ProfileUpgrade : public ::testing::Test
{
protected:
    // Both files are copied again before each test, so a version changed in one test does not
    // reach the next.
    void SetUp() override
    {
        templateFile = QDir(Home()).filePath(QStringLiteral("UpgradeTemplate.wdb"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")), templateFile);
        profileFile = CopyDemoProfile(QStringLiteral("升级账套"), QStringLiteral("Upgrade.WDB"));
    }
    QString templateFile, profileFile;
};

TEST_F(ProfileUpgrade, EqualVersionsAnswerTrueAndLeaveTheLogAlone)
{
    // A precondition: if the demo profile and the template held different versions, the call below
    // would take the path that throws.
    ASSERT_EQ(Version(profileFile), Version(templateFile));
    // The text is set beforehand so that both clearing the log and adding to it would show.
    QString log = QStringLiteral("earlier");
    EXPECT_TRUE(UpgradeDatabase(templateFile, profileFile, nullptr, log));
    EXPECT_EQ(log, QStringLiteral("earlier"));
}

TEST_F(ProfileUpgrade, DifferentVersionIsReportedAsNeedingAnUpgradeAndLeftUntouched)
{
    const QString templateVersion = Version(templateFile);
    // Only the profile is changed; the template keeps the version that the message must name.
    TestSupport::Exec(profileFile, QStringLiteral("update SYSCONFIG set CURVALUE = '0.9.0.1' where NAME_ = 'ProfileVersion'"));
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
    // The first pair has a good template and a profile path where no file was made; the second has
    // no template name and a good profile. Both must give the same message.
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
