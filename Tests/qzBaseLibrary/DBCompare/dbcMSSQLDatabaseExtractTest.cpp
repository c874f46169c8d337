// The MS SQL Server catalogue extractor on played-back catalogues (no
// server of it runs here): every catalogue statement is asserted word for
// word by the replaying connection, the rows of the case files drive the
// extractor, and the model it builds is compared with a golden file. The
// case files are in mssql/catalogue/ (QZ_UPDATE_GOLDEN=1 writes the golden
// files; QZ_REPLAY_RECORD=1 answers unknown statements with no rows and
// writes them to <case>.misses, for writing a new case).

#include "MSSQLModelDump.h"
#include "ReplayConnection.h"
#include "TestFolders.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Def.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcCompObj.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcMSSQLDatabaseExtract.h"
#include "dbcSQL_Exec.h"
#include "ComparerFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <memory>

namespace msCatalogueTest {

using dbcTest::ReplayCase;
using dbcTest::ReplayConnection;

QString CaseFile(const QString &Name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/mssql/catalogue/")) + Name;
}

QString ReadText(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A case: the header of the database "shop" and a catalogue, with edits
// (text replaced, blocks appended) applied to the catalogue's text.
std::shared_ptr<ReplayCase> LoadCase(const QString &Name, const QList<QPair<QString, QString>> &Edits = {},
                                     const QString &Appended = QString())
{
    QString text = ReadText(CaseFile(Name));
    EXPECT_FALSE(text.isEmpty()) << qPrintable(Name);
    for (const auto &e : Edits) {
        EXPECT_TRUE(text.contains(e.first)) << qPrintable(Name) << ": no " << qPrintable(e.first);
        text.replace(e.first, e.second);
    }
    return ReplayCase::Parse(text + u'\n' + Appended, Name);
}

// One side read from a replayed catalogue.
struct Replayed
{
    Replayed(std::shared_ptr<ReplayCase> Case, TMSSQLServerVersionType Version, bool CaseSensitive = false)
        : connection(std::move(Case))
    {
        connection.ConnectionOptions()->DatabaseName = QStringLiteral("shop");
        connection.ConnectionOptions()->HostName = QStringLiteral("127.0.0.1");
        connection.ConnectionOptions()->UserName = QStringLiteral("sa");
        connection.OnMiss = [](const QString &Sql) { ADD_FAILURE() << "not in the case:\n" << qPrintable(Sql); };
        extract.SetConnection(&connection);
        extract.SetDBStructure(&side);
        extract.OnErrorMessage = [this](QObject *, const QString &Text) { errors << Text; };
        extract.OnLogNextLine = [this](QObject *, const QString &Text) { log << Text; };
        Model().MSSQLServerOptions.SQLServerVersion = Version;
        Model().MSSQLServerOptions.MSSQLCompareOptions()->CaseSensitiveIdentifiers = CaseSensitive;
    }
    TObjs &Model() { return *side.GetMetadata(); }

    ReplayConnection connection;
    TMSSQLDBExtract extract;
    TDBStructure side;
    QStringList errors;
    QStringList log;
};

QString Golden(const QString &Name, const QString &Actual)
{
    const QString file = CaseFile(Name);
    if (qEnvironmentVariableIsSet("QZ_UPDATE_GOLDEN")) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(Actual.toUtf8());
        return Actual;
    }
    return ReadText(file);
}

struct CatalogueCase
{
    const char *name;
    const char *caseFile;
    TMSSQLServerVersionType version;
    bool caseSensitive;
};

const CatalogueCase kCatalogues[] = {
    {"Shop2000", "shop2000.case", st_MSSQL2000, false},
    {"Shop2005", "shop2005.case", st_MSSQL2005, false},
    {"Shop2005Level80", "shop2005-80.case", st_MSSQL2005, false},
    {"Shop2005CaseSensitive", "shop2005.case", st_MSSQL2005, true},
    {"Empty2005", "empty2005.case", st_MSSQL2005, false},
};

class MSSQLCatalogue : public ::testing::TestWithParam<CatalogueCase>
{
};

TEST_P(MSSQLCatalogue, ModelLogAndErrorsMatchTheGoldenFile)
{
    const CatalogueCase &c = GetParam();
    Replayed r(LoadCase(QLatin1String(c.caseFile)), c.version, c.caseSensitive);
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
    TMSSQLServerOptions &server = r.Model().MSSQLServerOptions;
    TMSSQLDatabaseOptions *options = server.DatabaseOptions();
    QStringList out{QStringLiteral("-- database")};
    out << QStringLiteral("charset=%1 collation=%2 level=%3 version=%4 ansinulldefault=%5 ansinulls=%6 quoted=%7 "
                          "recursive=%8")
               .arg(server.DBCharSet, server.Collation)
               .arg(options->CompatibilityLevel)
               .arg(options->Version)
               .arg(options->AnsiNullDefault)
               .arg(options->AnsiNullsEnabled)
               .arg(options->QuotedIdentifierEnabled)
               .arg(options->RecursiveTriggersEnabled);
    out << QStringLiteral("-- model") << dbcTest::DumpModel(r.Model(), true) << QStringLiteral("-- links")
        << dbcTest::DumpLinks(r.Model()) << QStringLiteral("-- log") << r.log << QStringLiteral("-- errors") << r.errors;
    const QString actual = out.join(u'\n') + u'\n';
    const QString golden = QLatin1String(c.name) + QStringLiteral(".expected");
    EXPECT_EQ(actual.toStdString(), Golden(golden, actual).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Replayed, MSSQLCatalogue, ::testing::ValuesIn(kCatalogues),
                         [](const auto &info) { return std::string(info.param.name); });

// The shop without the grant whose action code the extractor reports as
// an error (an error on a side stops the comparison).
using Edits = QList<QPair<QString, QString>>;
const Edits kComparable = {{QStringLiteral("2001|999|205|U |Goods|clerk1\n"), QString()}};


TEST(MSSQLCatalogueRun, WhatIsMissingIsReportedAndNothingIsRead)
{
    TDBStructure side;
    TMSSQLDBExtract extract;
    QStringList errors;
    extract.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    extract.SetDBStructure(&side);
    EXPECT_FALSE(extract.ExtractDatabase());
    ReplayConnection connection(ReplayCase::Parse(QString()));
    extract.SetConnection(&connection);
    extract.SetDBStructure(nullptr);
    EXPECT_FALSE(extract.ExtractDatabase());
    EXPECT_EQ(errors, (QStringList{QStringLiteral("TMSSQLDBExtract.ExtractDatabase(): Connection property not assigned."),
                                   QStringLiteral("TMSSQLDBExtract.ExtractDatabase(): DBStructure not assigned.")}));
    EXPECT_TRUE(connection.Asked().isEmpty());
}

// A statement that fails (sp_helpindex given a table it cannot find) ends
// the run: reported, false, the connection closed, what was read kept.
TEST(MSSQLCatalogueRun, AFailingStatementEndsTheRunWithItsMessage)
{
    const QString call = QStringLiteral("@query\nexec sp_helpindex 'dbo.Goods'\n");
    Replayed r(LoadCase(QStringLiteral("shop2000.case"),
                        {{call, call + QStringLiteral("@error The object 'dbo.Goods' does not exist in database 'shop'.\n")}}),
               st_MSSQL2000);
    EXPECT_FALSE(r.extract.ExtractDatabase());
    EXPECT_EQ(r.errors, QStringList{QStringLiteral("The object 'dbo.Goods' does not exist in database 'shop'.")});
    EXPECT_FALSE(r.connection.GetConnected());
    EXPECT_NE(r.Model().FindObj(okTables, QStringLiteral("DBO.GOODS")), nullptr);
    EXPECT_EQ(r.Model().Indexes().Count(), 0);
    EXPECT_EQ(r.Model().Constraints().Count(), 0);
}

// Each step runs only under its compare switch; rules, defaults and types
// ride on domains, default constraints on checks.
TEST(MSSQLCatalogueRun, StepsRunUnderTheirCompareSwitches)
{
    const struct
    {
        TCmpObjSetType objects;
        const char *asked;
        const char *notAsked;
    } rows[] = {
        {TCmpObjSetType{coTable}, "from sys.objects o", "sys.views"},
        {TCmpObjSetType{coDomain}, "where o.xtype = 'R'", "from sys.objects o\nleft join sys.schemas s on s.schema_id = o.schema_id\nwhere o.type = 'U '"},
        {TCmpObjSetType{coCheck}, "from sys.default_constraints c", "where o.xtype = 'R'"},
        {TCmpObjSetType{coGrant}, "from sysprotects p", "sp_helprole"},
        {TCmpObjSetType{coRole}, "exec sp_helpuser", "from sysprotects p"},
    };
    for (const auto &row : rows) {
        Replayed r(LoadCase(QStringLiteral("shop2005.case"), kComparable), st_MSSQL2005);
        r.extract.CompareObjects = row.objects;
        EXPECT_TRUE(r.extract.ExtractDatabase()) << row.asked << qPrintable(r.errors.join(u'\n'));
        const QString asked = r.connection.Asked().join(QStringLiteral("\n--\n"));
        EXPECT_TRUE(asked.contains(QLatin1String(row.asked))) << row.asked;
        EXPECT_FALSE(asked.contains(QLatin1String(row.notAsked))) << row.notAsked;
        // The header, the dependencies and the parsing always run.
        EXPECT_TRUE(asked.contains(QStringLiteral("from sysdepends d")));
    }
}

// The script of the comparison of two replayed sides (the master is the
// wanted database), with the comparer's errors.
QString ComparisonScript(Replayed &Master, Replayed &Target, QStringList &Errors, bool *Runnable = nullptr)
{
    TSQLExec exec;
    exec.SetConnection(&Target.connection);
    exec.DatabaseType = dbMSSQL;
    TDBComparer comparer;
    comparer.OnErrorMessage = [&](QObject *, const QString &t) { Errors << t; };
    comparer.DatabaseType = dbMSSQL;
    comparer.SetDBMaster(&Master.side);
    comparer.SetDBTarget(&Target.side);
    comparer.SetExtractorMaster(&Master.extract);
    comparer.SetExtractorTarget(&Target.extract);
    comparer.SetSQLExec(&exec);
    if (!comparer.ExtractDatabases()) {
        Errors << Master.errors << Target.errors;
        return QString();
    }
    comparer.CompareDatabases();
    if (Runnable)
        *Runnable = exec.HasRunnableStatements();
    QStringList script;
    exec.GetScript(script, false);
    return script.join(u'\n') + u'\n';
}

// The shop on SQL Server 2008 R2: sys.indexes has the filter of an index
// (has_filter, filter_definition), which 2005 lacks and is not asked for
// there (the 2005 cases above assert their query word for word).
Edits Shop2008(const QString &GoodsNameFilter)
{
    const QString filter = GoodsNameFilter.isEmpty() ? QStringLiteral("0|\\N") : QStringLiteral("1|") + GoodsNameFilter;
    return {{QStringLiteral("Standard Edition|SP4|9.00.5000.00"), QStringLiteral("Standard Edition|SP3|10.50.6000.34")},
            {QStringLiteral("i.allow_page_locks, i.is_hypothetical\nfrom sys.indexes i"),
             QStringLiteral("i.allow_page_locks, i.is_hypothetical,\ni.has_filter, i.filter_definition\nfrom sys.indexes i")},
            {QStringLiteral("allow_row_locks|allow_page_locks|is_hypothetical\n"),
             QStringLiteral("allow_row_locks|allow_page_locks|is_hypothetical|has_filter|filter_definition\n")},
            {QStringLiteral("|By name|PRIMARY|\\N|\\N|\\N|1|0|1|0|0\n"),
             QStringLiteral("|By name|PRIMARY|\\N|\\N|\\N|1|0|1|0|0|") + filter + u'\n'},
            {QStringLiteral("|PRIMARY|\\N|\\N|\\N|0|0|1|1|0\n"), QStringLiteral("|PRIMARY|\\N|\\N|\\N|0|0|1|1|0|0|\\N\n")},
            {QStringLiteral("|PRIMARY|P|3|PXML_Goods_Doc|0|0|1|1|0\n"),
             QStringLiteral("|PRIMARY|P|3|PXML_Goods_Doc|0|0|1|1|0|0|\\N\n")}};
}

TEST(MSSQLCatalogueRun, A2008IndexKeepsItsFilterAndAChangedFilterRecreatesIt)
{
    Replayed read(LoadCase(QStringLiteral("shop2005.case"), kComparable + Shop2008(QStringLiteral("([Price]>(0))"))),
                  st_MSSQL2005);
    ASSERT_TRUE(read.extract.ExtractDatabase()) << qPrintable(read.errors.join(u'\n'));
    EXPECT_EQ(read.extract.ProductMajorVersion(), 10);
    auto filtered = dynamic_cast<TIdxData *>(read.Model().FindObj(okIndexes, QStringLiteral("DBO.IX_GOODS_NAME")));
    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->Where, QStringLiteral("([Price]>(0))"));
    auto xml = dynamic_cast<TIdxData *>(read.Model().FindObj(okIndexes, QStringLiteral("DBO.PXML_GOODS_DOC")));
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->Where.isEmpty());

    // The master's index is filtered, the target's is not: the index is
    // dropped and created again with its condition; the reverse drops it.
    for (const bool filteredMaster : {true, false}) {
        const QString condition = QStringLiteral("([Price]>(0))");
        Replayed master(LoadCase(QStringLiteral("shop2005.case"),
                                 kComparable + Shop2008(filteredMaster ? condition : QString())),
                        st_MSSQL2005);
        Replayed target(LoadCase(QStringLiteral("shop2005.case"),
                                 kComparable + Shop2008(filteredMaster ? QString() : condition)),
                        st_MSSQL2005);
        QStringList errors;
        const QString actual = ComparisonScript(master, target, errors);
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
        const QString golden = filteredMaster ? QStringLiteral("compare_index_filter_added.expected")
                                              : QStringLiteral("compare_index_filter_removed.expected");
        EXPECT_EQ(actual.toStdString(), Golden(golden, actual).toStdString());
    }
}

// Comparisons of two replayed 2005 databases: the target is the shop as it
// is, the master the shop with the edits of the case; the script the
// comparison writes is compared with mssql/catalogue/compare_<case>.expected.

struct ComparisonCase
{
    const char *name;
    Edits edits;
};

std::vector<ComparisonCase> ComparisonCases()
{
    return {
        {"no_difference", {}},
        {"column_added_and_changed_with_default",
         {{QStringLiteral("7|Price|decimal|0|9|\\N|0|106|106|sys|\\N|0|0|18|2|\\N|\\N|\\N|18|2|"),
           QStringLiteral("7|Price|decimal|0|9|\\N|0|106|106|sys|\\N|0|0|18|2|\\N|\\N|\\N|20|4|")},
          {QStringLiteral("10|Total|decimal|1|17|"),
           QStringLiteral("11|Stock|int|1|4|\\N|0|56|56|sys|\\N|0|0|10|0|\\N|\\N|\\N|10|0|0|0|\\N|\\N|\\N|\\N|\\N\n"
                          "10|Total|decimal|1|17|")},
          {QStringLiteral("6006|DF_Goods_Price|Goods|Price|((0))|"), QStringLiteral("6006|DF_Goods_Price|Goods|Price|((1))|")}}},
        {"key_changed",
         {{QStringLiteral("UQ_Goods_Code|nonclustered, unique, unique key located on PRIMARY|Code, Name"),
           QStringLiteral("UQ_Goods_Code|nonclustered, unique, unique key located on PRIMARY|Code")}}},
        {"procedure_changed",
         {{QStringLiteral("SELECT Id, Name FROM dbo.Goods WHERE Id = @id|"),
           QStringLiteral("SELECT Id, Name, Price FROM dbo.Goods WHERE Id = @id|")}}},
        {"default_and_rule_changed",
         {{QStringLiteral("1001|1|CREATE RULE PositiveRule AS @value > 0"),
           QStringLiteral("1001|1|CREATE RULE PositiveRule AS @value >= 0")},
          {QStringLiteral("1002|2|AS 0"), QStringLiteral("1002|2|AS 1")},
          // The column bound to the default takes its new value.
          {QStringLiteral("Orders|Sales|Amount|ZeroDefault|CREATE DEFAULT ZeroDefault AS 0\n"),
           QStringLiteral("Orders|Sales|Amount|ZeroDefault|CREATE DEFAULT ZeroDefault AS 1\n")}}},
        // A default bound to a column (sp_bindefault) is the column's
        // default; without it in the master it is unbound, not dropped as a
        // constraint it is not.
        {"bound_default_unbound",
         {{QStringLiteral("Orders|Sales|Amount|ZeroDefault|CREATE DEFAULT ZeroDefault AS 0\n"), QString()}}},
        // A rule bound to a column (sp_bindrule) is read on its column:
        // unbound where the master's column has none, bound to another
        // where the master's has another.
        {"rule_unbound", {{QStringLiteral("Orders|Sales|Amount|PositiveRule\n"), QString()}}},
        {"rule_bound_to_another",
         {{QStringLiteral("Orders|Sales|Amount|PositiveRule\n"), QStringLiteral("Orders|Sales|Amount|SmallRule\n")},
          {QStringLiteral("1001|PositiveRule|dbo|1|1\n"), QStringLiteral("1001|PositiveRule|dbo|1|1\n1003|SmallRule|dbo|1|1\n")},
          {QStringLiteral("1001|1|CREATE RULE PositiveRule AS @value > 0\n"),
           QStringLiteral("1001|1|CREATE RULE PositiveRule AS @value > 0\n\n@query\nSelect c.id, c.colid, c.text\n"
                          "from syscomments c\nwhere c.id = 1003\norder by c.colid\n@rows\nid|colid|text\n"
                          "1003|1|CREATE RULE SmallRule AS @value < 1000\n")}}},
    };
}

class MSSQLReplayedComparison : public ::testing::TestWithParam<ComparisonCase>
{
};

TEST_P(MSSQLReplayedComparison, ScriptMatchesTheGoldenFile)
{
    const ComparisonCase &c = GetParam();
    Replayed master(LoadCase(QStringLiteral("shop2005.case"), kComparable + c.edits), st_MSSQL2005);
    Replayed target(LoadCase(QStringLiteral("shop2005.case"), kComparable), st_MSSQL2005);
    QStringList errors;
    bool runnable = false;
    const QString actual = ComparisonScript(master, target, errors, &runnable);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    if (QLatin1String(c.name) == QLatin1String("no_difference"))
        EXPECT_FALSE(runnable) << qPrintable(actual);
    const QString golden = QStringLiteral("compare_") + QLatin1String(c.name) + QStringLiteral(".expected");
    EXPECT_EQ(actual.toStdString(), Golden(golden, actual).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Replayed, MSSQLReplayedComparison, ::testing::ValuesIn(ComparisonCases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace msCatalogueTest
