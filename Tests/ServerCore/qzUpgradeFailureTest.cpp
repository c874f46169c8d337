// Each failure of the profile upgrade leaves the profile's file as it was;
// the scripts it saves.

#include "UpgradeFixture.h"

#include "Raised.h"

#include "qzDBCompare.h"
#include "qzProfileManager.h"

#include <algorithm>
#include <iterator>
#include <string>

using namespace UpgradeTest;
using TestSupport::Raised;

// Each failure of the upgrade, through the profile manager and through the
// file upgrade of "/u": the notice carries the upgrade's text, the file is
// byte for byte what it was, and no temporary copy stays. One test per
// failure (named after the case): each upgrades the demo profile twice.
class UpgradeFailure : public Upgrade, public testing::WithParamInterface<std::string>
{
};

// Finds the case named by the test parameter and runs it twice in the same home folder, first
// through a listed profile and then by the file's path. Each pass puts the template, the scripts
// and the profile back before it breaks something, so nothing carries over from the pass before.
TEST_P(UpgradeFailure, IsShownAndLeavesTheFileAsItWas)
{
    // prepare breaks either the profile it is handed or something in the shared Template folder;
    // each entry of texts must occur somewhere in the one notice.
    struct Case
    {
        const char *what;
        std::function<void(const QString &profile)> prepare;
        QStringList texts;
    };
    // Bills 11 and 12 share the code 'X', the state in which the upgrade turns to the script
    // against duplicate codes. Both cases that spoil that script start from it.
    const auto duplicateCodes = [](const QString &profile) {
        for (int id : {11, 12})
            Execute(profile, QStringLiteral("insert into BILL (ID_, CODE_, BILLTYPE_ID, BILLSTATUS) values (%1, 'X', 41, 0)").arg(id));
    };
    const QString home = Home();
    const Case cases[] = {
        {"comparison", [&](const QString &) {
             // A body the catalogue reader cannot parse is an error of the
             // template's side.
             Execute(templateFile, QStringLiteral("CREATE PROCEDURE P_SUBROUTINE AS DECLARE PROCEDURE SUB AS BEGIN END"
                                                  " BEGIN EXECUTE PROCEDURE SUB; END"));
         },
         {QStringLiteral("比较账套文件发生错误！错误信息： 模板账套：Procedure P_SUBROUTINE")}},
        {"update_script", [](const QString &profile) {
             // With NULL in NAME_ the update script fails on REPAIRFAULT, so the notice has to
             // name both the table and the column.
             Execute(profile, QStringLiteral("update REPAIRFAULT set NAME_ = null"));
         },
         // The failing statement's caption and the engine's words.
         {QStringLiteral("升级账套失败！执行升级脚本时发生错误："), QStringLiteral("REPAIRFAULT"), QStringLiteral("NAME_")}},
        {"before_upgrade", [&](const QString &) {
             WriteFile(home + QStringLiteral("/Template/beforeupgrade.sql"), "update NO_SUCH_TABLE set A = 1;\n");
         },
         {QStringLiteral("执行预升级脚本发生错误！错误信息：")}},
        {"aliases", [&](const QString &) {
             WriteFile(home + QStringLiteral("/Template/aliases.sql"),
                       "insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, NO_SUCH_COLUMN) values (1, 'BILL', 'CODE_', 1);\n");
         },
         {QStringLiteral("执行脚本aliases.sql发生错误！错误信息：")}},
        {"no_bill_code_script", [&](const QString &profile) {
             duplicateCodes(profile);
             QFile::remove(home + QStringLiteral("/Template/ClearDuplicateBillCode.sql"));
         },
         {QStringLiteral("找不到删除重复单据编号的存储过程文件！")}},
        {"broken_bill_code_script", [&](const QString &profile) {
             duplicateCodes(profile);
             // SET TERM makes ^ the terminator, so the semicolons in the body do not end the
             // statement. The body names a missing table, so creating the procedure already fails,
             // before any call of it.
             WriteFile(home + QStringLiteral("/Template/ClearDuplicateBillCode.sql"),
                       "SET TERM ^ ;\nCREATE PROCEDURE P_CLEAR_DUPLICATE_BILLCODE AS BEGIN UPDATE NO_SUCH_TABLE SET A = 1; END^\nSET TERM ; ^\n");
         },
         {QStringLiteral("创建删除重复单据编号的存储过程发生错误！错误信息：")}},
        {"version_stamp", [&](const QString &) {
             // Taken from the template, not from the profile; the profile itself stays an ordinary
             // older one.
             Execute(templateFile, QStringLiteral("drop procedure UPDATEPROFILE"));
         },
         {QStringLiteral("UPDATEPROFILE")}},
    };
    // The comparison with a std::string compares the characters, not the pointers.
    const auto found = std::find_if(std::begin(cases), std::end(cases), [](const Case &c) { return c.what == GetParam(); });
    // A name in the list below without a case here stops the test before found is dereferenced.
    ASSERT_NE(found, std::end(cases)) << "no failure case " << GetParam();
    const Case &c = *found;
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (listed ? " (listed profile)" : " (file)"));
        // Two cases alter the template itself; without a new copy the second pass would create
        // P_SUBROUTINE a second time.
        CopyFile(shipped, templateFile);
        for (const char *script : {"ClearDuplicateBillCode.sql", "aliases.sql"})
            CopyFile(BinFile(QStringLiteral("Template/") + QLatin1String(script)),
                     HomeFile(QStringLiteral("Template/") + QLatin1String(script)));
        // The copy loop does not cover this script, which only the before_upgrade case writes, so
        // it is removed instead.
        QFile::remove(HomeFile(QStringLiteral("Template/beforeupgrade.sql")));
        const QString profile = OlderDemo(QStringLiteral("Failing.WDB"));
        c.prepare(profile);
        // Listing the profile reads its version, which the engine
        // records in the file.
        if (listed)
            Manager().AddProfile(QStringLiteral("失败账套"), profile, QStringLiteral("SYSDBA"), QString());
        // Taken only now, so that the damage done by prepare does not count as a change made by
        // the upgrade.
        const QByteArray bytes = Checksum(profile);
        // Drops whatever the preparation reported, so that the count below is the upgrade's alone.
        notices.clear();
        if (listed) {
            Manager().UpgradeProfile(QStringLiteral("失败账套"), true);
            // The checksum is compared after this, so taking the profile off the list must leave
            // its file alone too.
            Manager().DeleteProfile(QStringLiteral("失败账套"));
        } else {
            Manager().UpgradeProfileFile(profile, true);
        }
        // An assertion, because first() needs a notice to exist; a second notice fails as well.
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.first().startsWith(QStringLiteral("升级账套发生了错误，错误信息：")))
            << notices.first().toStdString();
        for (const QString &text : c.texts)
            EXPECT_TRUE(notices.first().contains(text)) << notices.first().toStdString();
        EXPECT_EQ(Checksum(profile), bytes) << "the file is put back";
        EXPECT_EQ(QDir(HomeFile(QStringLiteral("Data"))).entryList(QDir::Files),
                  QStringList{QStringLiteral("Failing.WDB")});
    }
}

// Each string must equal a Case::what exactly. It also becomes the end of the test's name, as in
// IsShownAndLeavesTheFileAsItWas/aliases, where gtest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EachStep, UpgradeFailure,
                         testing::Values("comparison", "update_script", "before_upgrade", "aliases", "no_bill_code_script",
                                         "broken_bill_code_script", "version_stamp"),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });

TEST_F(Upgrade, TheSavedScriptsFollowThePassesAndHoldNoPassword)
{
    ServerObject().SetSaveUpgradeSQL(true);
    const QString failing = OlderDemo(QStringLiteral("Pass1.WDB"));
    Execute(failing, QStringLiteral("update REPAIRFAULT set NAME_ = null"));
    QString log;
    // Called directly, the upgrade raises its error instead of showing a notice.
    EXPECT_FALSE(Raised([&] { UpgradeDatabase(templateFile, failing, nullptr, log); }).isEmpty());
    EXPECT_TRUE(QFile::exists(HomeFile(QStringLiteral("upgrade.sql"))));
    // The first script is saved although running it failed, while the foreign keys' pass was not
    // reached. This has to be checked before the second upgrade, which leaves both files.
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("upgradeFk.sql"))));

    const QString older = OlderDemo(QStringLiteral("Saved.WDB"));
    ASSERT_TRUE(UpgradeDatabase(templateFile, older, nullptr, log)) << log.toStdString();
    for (const char *name : {"upgrade.sql", "upgradeFk.sql"}) {
        const QString text = QString::fromUtf8(ReadFile(HomeFile(QLatin1String(name))));
        EXPECT_FALSE(text.isEmpty()) << name;
        EXPECT_FALSE(text.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive)) << name;
    }
    // The new table belongs to the first script and the foreign key to the second, when the tables
    // it joins are there.
    EXPECT_TRUE(QString::fromUtf8(ReadFile(HomeFile(QStringLiteral("upgrade.sql")))).contains(QStringLiteral("QSREPORT")));
    EXPECT_TRUE(QString::fromUtf8(ReadFile(HomeFile(QStringLiteral("upgradeFk.sql"))))
                    .contains(QStringLiteral("FK_GOODSPRICES_GOODS")));
}

