// The Adaptive Server Enterprise catalogue extractor on played-back
// catalogues (no ASE server exists here): every catalogue statement is
// asserted word for word by the replaying connection, the rows of the case
// files in ase/catalogue/ drive the extractor, and the model it builds is
// compared with a golden file (QZ_UPDATE_GOLDEN=1 writes the golden files;
// QZ_REPLAY_RECORD=1 answers unknown statements with no rows and writes them
// to <case>.misses, for writing a new case).

#include "ComparerFixture.h"
#include "GoldenFile.h"
#include "MSSQLModelDump.h"
#include "ReplayConnection.h"
#include "TestFolders.h"

#include "dbcASEDatabaseExtract.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcCompObj.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "dbcSQL_Exec.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <memory>

namespace aseCatalogueTest {

using dbcTest::ReplayCase;
using dbcTest::ReplayConnection;
using Edits = QList<QPair<QString, QString>>;

QString CaseFile(const QString &Name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/ase/catalogue/")) + Name;
}

// The case file with edits (text replaced, each edit must find its text),
// followed by the answers of a server without objects of the kinds not
// read (not_read.case).
std::shared_ptr<ReplayCase> LoadCase(const QString &Name, const Edits &Changes = {})
{
    QFile f(CaseFile(Name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(Name);
    QString text = QString::fromUtf8(f.readAll());
    for (const auto &e : Changes) {
        EXPECT_TRUE(text.contains(e.first)) << qPrintable(Name) << ": no " << qPrintable(e.first);
        text.replace(e.first, e.second);
    }
    auto played = ReplayCase::Parse(text, Name);
    played->Append(*ReplayCase::Load(CaseFile(QStringLiteral("not_read.case"))));
    return played;
}

// One side read from a replayed catalogue.
struct Replayed
{
    explicit Replayed(std::shared_ptr<ReplayCase> Case) : connection(std::move(Case))
    {
        connection.ConnectionOptions()->DatabaseName = QStringLiteral("shop");
        connection.ConnectionOptions()->HostName = QStringLiteral("127.0.0.1");
        connection.ConnectionOptions()->UserName = QStringLiteral("sa");
        connection.OnMiss = [](const QString &Sql) { ADD_FAILURE() << "not in the case:\n" << qPrintable(Sql); };
        extract.SetConnection(&connection);
        extract.SetDBStructure(&side);
        extract.OnErrorMessage = [this](QObject *, const QString &Text) { errors << Text; };
        extract.OnLogNextLine = [this](QObject *, const QString &Text) { log << Text; };
        extract.OnProgressUpdate = [this](QObject *, int Value, int) { progress << Value; };
    }
    TObjs &Model() { return *side.GetMetadata(); }

    ReplayConnection connection;
    TASEDBExtract extract;
    TDBStructure side;
    QStringList errors;
    QStringList log;
    QList<int> progress;
};

struct CatalogueCase
{
    const char *name;
    const char *caseFile;
};

const CatalogueCase kCatalogues[] = {{"Shop", "shop.case"}, {"Empty", "empty.case"}};

class ASECatalogue : public ::testing::TestWithParam<CatalogueCase>
{
};

TEST_P(ASECatalogue, ModelLogAndErrorsMatchTheGoldenFile)
{
    const CatalogueCase &c = GetParam();
    Replayed r(LoadCase(QLatin1String(c.caseFile)));
    const bool record = qEnvironmentVariableIsSet("QZ_REPLAY_RECORD");
    r.connection.Lenient = record;
    const bool ok = r.extract.ExtractDatabase();
    if (record) {
        QFile f(CaseFile(QLatin1String(c.caseFile) + QStringLiteral(".misses")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString &m : r.connection.Misses())
            f.write(("@query\n" + m + "\n\n").toUtf8());
        return;
    }
    EXPECT_TRUE(ok) << qPrintable(r.errors.join(u'\n'));
    EXPECT_FALSE(r.connection.GetConnected());
    const TASEDatabaseOptions *db = r.Model().ASEServerOptions.DatabaseOptions();
    QStringList options;
    for (int o = 0; o <= int(asedboUniqueAutoIdentityIndex); ++o)
        if (db->DBOptions.contains(TASEDBOption(o)))
            options << TASEDatabaseOptions::DBOptionStr(TASEDBOption(o));
    QStringList progress;
    for (int p : r.progress)
        progress << QString::number(p);
    QStringList out{QStringLiteral("-- database")};
    out << QStringLiteral("version=") + db->ServerVersion << QStringLiteral("size=") + db->Size + QStringLiteral(" status=")
               + db->Status + QStringLiteral(" owner=") + db->Owner + QStringLiteral(" created=") + db->Created
        << QStringLiteral("options=") + options.join(u',') << QStringLiteral("progress=") + progress.join(u',');
    out << QStringLiteral("-- model") << dbcTest::DumpModel(r.Model(), true) << QStringLiteral("-- links")
        << dbcTest::DumpLinks(r.Model()) << QStringLiteral("-- not read") << r.Model().NotReadObjects
        << QStringLiteral("-- log") << r.log << QStringLiteral("-- errors") << r.errors;
    dbcTest::ExpectGolden(out.join(u'\n') + u'\n', CaseFile(QLatin1String(c.name) + QStringLiteral(".expected")));
}

INSTANTIATE_TEST_SUITE_P(Replayed, ASECatalogue, ::testing::ValuesIn(kCatalogues),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ASECatalogueRun, WhatIsMissingIsReportedAndNothingIsRead)
{
    TDBStructure side;
    TASEDBExtract extract;
    QStringList errors;
    extract.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    extract.SetDBStructure(&side);
    EXPECT_FALSE(extract.ExtractDatabase());
    ReplayConnection connection(ReplayCase::Parse(QString()));
    extract.SetConnection(&connection);
    extract.SetDBStructure(nullptr);
    EXPECT_FALSE(extract.ExtractDatabase());
    EXPECT_EQ(errors, (QStringList{QStringLiteral("TASEDBExtract.ExtractDatabase(): Connection property not assigned."),
                                   QStringLiteral("TASEDBExtract.ExtractDatabase(): DBStructure not assigned.")}));
    EXPECT_TRUE(connection.Asked().isEmpty());
}

// A failing catalogue statement ends the run: reported, false, the
// connection closed, what was read kept.
TEST(ASECatalogueRun, AFailingStatementEndsTheRunWithItsMessage)
{
    const QString views = QStringLiteral("@query\nSelect o.id, o.name\nfrom sysobjects o\nwhere o.type = 'V '\norder by o.name\n");
    Replayed r(LoadCase(QStringLiteral("shop.case"), {{views, views + QStringLiteral("@error Permission denied.\n")}}));
    EXPECT_FALSE(r.extract.ExtractDatabase());
    EXPECT_EQ(r.errors, QStringList{QStringLiteral("Permission denied.")});
    EXPECT_FALSE(r.connection.GetConnected());
    EXPECT_NE(r.Model().GetTable(QStringLiteral("goods")), nullptr);
    EXPECT_EQ(r.Model().Procedures().Count(), 0);
}

// Each step runs only under its compare switch; rules, defaults and types
// ride on domains; the header, dependencies and parsing always run.
TEST(ASECatalogueRun, StepsRunUnderTheirCompareSwitches)
{
    const struct
    {
        TCmpObjSetType objects;
        const char *asked;
        const char *notAsked;
    } rows[] = {
        {TCmpObjSetType{coTable}, "where o.type = 'U ' and u.uid = o.uid", "from dbo.systypes u"},
        {TCmpObjSetType{coDomain}, "from dbo.systypes u", "where o.type = 'V '"},
        {TCmpObjSetType{coCheck}, "join sysconstraints c on c.constrid = o.id", "from sysreferences r"},
        {TCmpObjSetType{coGrant}, "from dbo.sysprotects p", "Extracting roles"},
        {TCmpObjSetType{coRole}, "FROM sysusers su", "from sysprotects p"},
    };
    for (const auto &row : rows) {
        Replayed r(LoadCase(QStringLiteral("shop.case")));
        r.extract.CompareObjects = row.objects;
        EXPECT_TRUE(r.extract.ExtractDatabase()) << row.asked << qPrintable(r.errors.join(u'\n'));
        const QString asked = r.connection.Asked().join(QStringLiteral("\n--\n")) + r.log.join(u'\n');
        EXPECT_TRUE(asked.contains(QLatin1String(row.asked))) << row.asked;
        EXPECT_FALSE(asked.contains(QLatin1String(row.notAsked))) << row.notAsked;
        EXPECT_TRUE(asked.contains(QStringLiteral("from sysdepends d")));
        EXPECT_TRUE(asked.contains(QStringLiteral("exec sp_helpdb 'shop'")));
    }
}

// A stop request during the table step ends the run after that table.
TEST(ASECatalogueRun, AStopRequestEndsTheRunAfterTheCurrentTable)
{
    Replayed r(LoadCase(QStringLiteral("shop.case")));
    r.extract.OnLogNextLine = [&](QObject *, const QString &Text) {
        r.log << Text;
        if (Text == QLatin1String("---goods"))
            TerminateRunning = true;
    };
    const bool ok = r.extract.ExtractDatabase();
    TerminateRunning = false;
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.Model().Tables().Count(), 1);
    EXPECT_FALSE(r.log.contains(QStringLiteral("Extracting views...")));
}

// Comparisons of two replayed databases: the target is the shop as it is,
// the master the shop with the edits of the case; the script the comparison
// writes is compared with ase/catalogue/compare_<case>.expected.

struct ComparisonCase
{
    const char *name;
    Edits edits;
};

std::vector<ComparisonCase> ComparisonCases();

// The shop without the grant whose action code the extractor reports as an
// error (an error on a side stops the comparison).
const Edits kComparable = {{QStringLiteral("3001|3|3|joe|167|1|1|dbo|v_goods|V "), QString()}};

class ASEReplayedComparison : public ::testing::TestWithParam<ComparisonCase>
{
};

// Two replayed sides compared, the statements going to a list for the
// target's connection.
struct ReplayedComparison : dbcTest::SidesComparison<Replayed, TSQLExec>
{
    ReplayedComparison(const Edits &MasterEdits, const Edits &TargetEdits)
        : SidesComparison(dbSybaseASE, LoadCase(QStringLiteral("shop.case"), kComparable + MasterEdits),
                          LoadCase(QStringLiteral("shop.case"), kComparable + TargetEdits))
    {
        exec.SetConnection(&target.connection);
        exec.DatabaseType = dbSybaseASE;
    }
    QString Failures() const { return (errors + master.errors + target.errors).join(u'\n'); }
};

TEST_P(ASEReplayedComparison, ScriptMatchesTheGoldenFile)
{
    const ComparisonCase &c = GetParam();
    ReplayedComparison r(c.edits, {});
    ASSERT_TRUE(r.Run()) << qPrintable(r.Failures());
    EXPECT_TRUE(r.errors.isEmpty()) << qPrintable(r.errors.join(u'\n'));
    QStringList script;
    r.exec.GetScript(script, false);
    const QString actual = script.join(u'\n') + u'\n';
    if (QLatin1String(c.name) == QLatin1String("no_difference"))
        EXPECT_FALSE(r.exec.HasRunnableStatements()) << qPrintable(actual);
    dbcTest::ExpectGolden(actual, CaseFile(QStringLiteral("compare_") + QLatin1String(c.name) + QStringLiteral(".expected")));
}

// Objects of the kinds not read that only one side has are a comparison
// error naming them; those both have a warning.
TEST(ASECatalogueRun, KindsNotReadOnOneSideAreErrors)
{
    ReplayedComparison r({}, {{QStringLiteral("NAME\nextended procedure xp_cmdshell\n"),
                               QStringLiteral("NAME\nencryption key k_pay\n")}});
    ASSERT_TRUE(r.Run()) << qPrintable(r.Failures());
    const QString prefix = QStringLiteral("Not compared, only in the %1 database (the comparison does not read objects "
                                          "of this kind): ");
    EXPECT_EQ(r.errors, (QStringList{prefix.arg(QStringLiteral("master")) + QStringLiteral("extended procedure xp_cmdshell"),
                                     prefix.arg(QStringLiteral("target")) + QStringLiteral("encryption key k_pay")}));
    QStringList messages;
    for (int i = 0; i < r.comparer.MsgManager().Count(); ++i)
        messages << r.comparer.MsgManager().Msg(i).Text;
    EXPECT_TRUE(messages.contains(QStringLiteral("Not compared (the comparison does not read objects of this kind): "
                                                 "rule binding qty_t to r_positive")))
        << qPrintable(messages.join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Replayed, ASEReplayedComparison, ::testing::ValuesIn(ComparisonCases()),
                         [](const auto &info) { return std::string(info.param.name); });

std::vector<ComparisonCase> ComparisonCases()
{
    return {
        {"no_difference", {}},
        {"column_added_and_default_changed",
         {{QStringLiteral("|2101|DEFAULT  0|"), QStringLiteral("|2101|DEFAULT  1|")},
          {QStringLiteral("7|note|varchar|8|20|2102|DEFAULT 'abc'|8|\\N|\\N|\\N|\\N|\\N\n"),
           QStringLiteral("7|note|varchar|8|20|2102|DEFAULT 'abc'|8|\\N|\\N|\\N|\\N|\\N\n"
                          "8|stock|int|8|4|0|\\N|8|\\N|\\N|\\N|\\N|\\N\n")}}},
        // The locking scheme and a column's rule changed.
        {"lock_scheme_and_rule_changed",
         {{QStringLiteral("2001|goods|dbo|32768"), QStringLiteral("2001|goods|dbo|16384")},
          {QStringLiteral("|DEFAULT  0|8|\\N|\\N|10|2|r_positive"), QStringLiteral("|DEFAULT  0|8|\\N|\\N|10|2|\\N")},
          {QStringLiteral("3|amount|money|8|8|0|\\N|8|\\N|\\N|\\N|\\N|\\N"),
           QStringLiteral("3|amount|money|8|8|0|\\N|8|\\N|\\N|\\N|\\N|r_positive")}}},
        {"key_changed", {{QStringLiteral("pk_goods|goods|2|\\N|id|\\N|"), QStringLiteral("pk_goods|goods|2|\\N|id|code|")}}},
        {"procedure_changed",
         {{QStringLiteral("select id, code, price from goods"), QStringLiteral("select id, code from goods")}}},
        {"grant_changed",
         {{QStringLiteral("2002|3|3|joe|195|1|1|dbo|orders|U "), QStringLiteral("2002|3|3|joe|197|1|1|dbo|orders|U ")}}},
        {"database_options", {{QStringLiteral("10:00:00|12|1|0"), QStringLiteral("10:00:00|8|3|0")}}},
    };
}

} // namespace aseCatalogueTest
