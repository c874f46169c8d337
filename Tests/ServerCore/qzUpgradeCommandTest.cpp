// "qzServer /u" on an older demo profile: the program upgrades it to the
// template, the client user's grants and the guards of the books included,
// and ends with 0; a second start finds it up to date, ends with 0 and
// changes nothing.

#include "FirebirdTools.h"
#include "ServerProcess.h"
#include "TestDatabase.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

namespace {

const QString kStampSql = QStringLiteral("select CURVALUE from SYSCONFIG where NAME_ = 'ProfileVersion'");

// What a run could change: the version, the catalogue and the rows.
QString State(const QString &file)
{
    TestSupport::Database db(file);
    return db.Value(kStampSql).toString() + u' '
        + db.Value(QStringLiteral("select count(*) || ' ' || sum(char_length(rdb$procedure_name)) from rdb$procedures"))
              .toString()
        + u' ' + db.Value(QStringLiteral("select count(*) from rdb$relation_fields")).toString() + u' '
        + db.Value(QStringLiteral("select count(*) from rdb$relation_constraints")).toString() + u' '
        + db.Value(QStringLiteral("select count(*) from GOODSPRICES")).toString() + u' '
        + db.Value(QStringLiteral("select max(MD_) from SYSCONFIG")).toString();
}

void RunUpgrade(const TestSupport::ServerHome &home)
{
    TestSupport::ServerProcess server(home, {QStringLiteral("/u")});
    ASSERT_TRUE(server.FinishWhileWorking()) << server.Errors().toStdString();
    EXPECT_TRUE(server.EndedWithZero()) << server.Output().toStdString() << server.Errors().toStdString();
}

} // namespace

TEST(UpgradeCommand, UpgradesTheOlderDemoProfileOnceAndThenFindsItUpToDate)
{
    TestSupport::ServerHome home;
    const QString templ = TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")),
                                                home.file(QStringLiteral("Template/Template.wdb")));
    for (const char *script : {"ClearDuplicateBillCode.sql", "aliases.sql"})
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/") + QLatin1String(script)),
                              home.file(QStringLiteral("Template/") + QLatin1String(script)));
    const QString demo = home.file(QStringLiteral("Data/Demo.WDB"));
    FirebirdTools::Isql(demo, TestSupport::ReadFile(TestSupport::SourceFile(QStringLiteral("Tests/ServerCore/OlderDemoProfile.sql"))));
    ASSERT_EQ(TestSupport::Value(demo, kStampSql).toString(), QStringLiteral("1.0.0.0"));

    RunUpgrade(home);
    EXPECT_EQ(TestSupport::Value(demo, kStampSql).toString(), TestSupport::Value(templ, kStampSql).toString());
    EXPECT_EQ(TestSupport::Value(demo, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'QSREPORT'"))
                  .toInt(),
              1);
    // Who may do what, and the guards of the books, as in the template.
    const QString rights = QStringLiteral("select trim(rdb$user) || ' ' || trim(rdb$relation_name) || ' ' || rdb$privilege "
                                          "from rdb$user_privileges where rdb$user <> 'SYSDBA' order by 1");
    EXPECT_EQ(TestSupport::Lines(demo, rights).join(u'\n').toStdString(),
              TestSupport::Lines(templ, rights).join(u'\n').toStdString());
    const QString guards = QStringLiteral("select trim(rdb$trigger_name) from rdb$triggers "
                                          "where trim(rdb$trigger_name) like '%CLIENTGUARD' order by 1");
    EXPECT_EQ(TestSupport::Lines(demo, guards).join(u'\n').toStdString(),
              TestSupport::Lines(templ, guards).join(u'\n').toStdString());
    EXPECT_EQ(TestSupport::Lines(demo, guards).size(), 30);
    const QString upgraded = State(demo);

    RunUpgrade(home);
    EXPECT_EQ(State(demo), upgraded);
    FirebirdTools::ExpectValidDatabase(demo);
}
