// The SQL Anywhere catalogue extractor on replayed catalogues (asa/*.case):
// every catalogue query asked word for word, the model of each gated step
// and of the whole run against golden files, the older catalogue forms, the
// faults of the catalogue's rows, roles, users and permissions read outside
// the run, two replayed databases compared, and a side written as a script
// and read back by the parser.

#include "ASAModelDump.h"
#include "ComparerFixture.h"
#include "GoldenFile.h"
#include "ReplayConnection.h"
#include "TestFolders.h"
#include "dbcASADatabaseExtract.h"
#include "dbcASAParser.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"

#include <gtest/gtest.h>

namespace {

QString AsaCaseFile(const QString &Name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/asa/")) + Name;
}

// The case, followed by the answers of a server without objects of the
// kinds not read (not_read.case); the case's own answers come first.
// A case given as Before answers ahead of both.
std::shared_ptr<dbcTest::ReplayCase> AsaPlayed(const QString &CaseName, const QString &Before = QString())
{
    auto played = dbcTest::ReplayCase::Load(AsaCaseFile((Before.isEmpty() ? CaseName : Before) + QStringLiteral(".case")));
    if (!Before.isEmpty())
        played->Append(*dbcTest::ReplayCase::Load(AsaCaseFile(CaseName + QStringLiteral(".case"))));
    played->Append(*dbcTest::ReplayCase::Load(AsaCaseFile(QStringLiteral("not_read.case"))));
    return played;
}

// A SQL Anywhere extractor on a replayed catalogue, with what it reports.
struct ReplayedASA
{
    explicit ReplayedASA(const QString &CaseName, TASAServerVersionType Version = st_ASA9,
                         const QString &Before = QString())
        : connection(AsaPlayed(CaseName, Before), dbSybaseASA)
    {
        connection.OnMiss = [this](const QString &sql) { misses << sql; };
        connection.Lenient = qEnvironmentVariableIsSet("QZ_RECORD_CASE");
        connection.ConnectionOptions()->DatabaseName = QStringLiteral("shop");
        connection.ConnectionOptions()->HostName = QStringLiteral("db.example");
        connection.ConnectionOptions()->UserName = QStringLiteral("DBA");
        connection.ASAServerOptions()->SQLServerVersion = Version;
        extract.SetConnection(&connection);
        extract.SetDBStructure(&side);
        extract.OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
        extract.OnLogNextLine = [this](QObject *, const QString &text) { log << text; };
        extract.OnProgressUpdate = [this](QObject *sender, int value, int max) {
            if (sender == &extract)
                progress << QStringLiteral("%1/%2").arg(value).arg(max);
        };
    }
    TObjs &Objs() { return *side.GetMetadata(); }
    QStringList Dump()
    {
        QStringList out{QStringLiteral("-- model")};
        out << dbcTest::AsaDumpModel(Objs()) << QStringLiteral("-- links") << dbcTest::OraDumpLinks(Objs())
            << QStringLiteral("-- not read") << Objs().NotReadObjects << QStringLiteral("-- errors") << errors
            << QStringLiteral("-- log") << log
            << QStringLiteral("-- progress ") + progress.join(u' ');
        return out;
    }

    dbcTest::ReplayConnection connection;
    TDBStructure side;
    TASADBExtract extract;
    QStringList misses;
    QStringList errors;
    QStringList log;
    QStringList progress;
};

TEST(TASADBExtract, ReadsTheSystemTablesAndReReadsTheSources)
{
    ReplayedASA r(QStringLiteral("shop"));
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    EXPECT_TRUE(r.errors.isEmpty()) << qPrintable(r.errors.join(u'\n'));
    EXPECT_FALSE(r.connection.GetConnected());
    EXPECT_EQ(r.Objs().DatabaseType, dbSybaseASA);
    dbcTest::ExpectGolden(r.Dump().join(u'\n') + u'\n', AsaCaseFile(QStringLiteral("shop.expected")));

    // The system users' objects never reach the side: every catalogue query
    // of the run filters them (a publication's articles are those of a
    // publication read so).
    for (const QString &sql : r.connection.Asked())
        if (sql.contains(QLatin1String("SYSUSERPERM u")) && !sql.contains(QLatin1String("SYS.SYSARTICLE a")))
            EXPECT_TRUE(sql.contains(QLatin1String("u.user_name not in ('sys', 'dbo', 'rs_systabgroup', 'sa_debug')")))
                << qPrintable(sql);

    TObjs &objs = r.Objs();
    TTblData *goods = objs.GetTable(QStringLiteral("DBA.goods"));
    ASSERT_TRUE(goods);
    EXPECT_EQ(goods->Fields.Find(QStringLiteral("code"))->FieldType, iftDomain);
    EXPECT_EQ(goods->Fields.Find(QStringLiteral("code"))->Domain, QStringLiteral("ut_code"));
    EXPECT_EQ(goods->Fields.Find(QStringLiteral("nname"))->Length, 10);
    EXPECT_EQ(objs.GetTable(QStringLiteral("shop.tmp_keep"))->OnCommit, tocPreserve);
    EXPECT_EQ(objs.GetTable(QStringLiteral("DBA.tmp_drop"))->OnCommit, tocDelete);
    EXPECT_FALSE(goods->GlobalTemporary);
    TTrgData *trigger = objs.GetTrigger(QStringLiteral("DBA.tr_goods"));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->OwnObj, goods);
    EXPECT_EQ(trigger->TrgTime, baBefore);
    EXPECT_TRUE(objs.GetProcedure(QStringLiteral("DBA.f_total"))->IsFunction);
    auto event = static_cast<TEvtData *>(objs.GetEvent(QStringLiteral("ev_nightly")));
    ASSERT_TRUE(event);
    ASSERT_EQ(event->Schedules.size(), 1u);
    EXPECT_EQ(event->Schedules[0]->EveryMinutes, 30);
    EXPECT_EQ(event->Schedules[0]->StartDate, QStringLiteral("2012/12/05"));
    EXPECT_EQ(event->Schedules[0]->StartTime, QStringLiteral("01:30:00"));
}

// The comparer's short log reaches the extractor of its side: the steps
// still log, the "---" line of each object read is left out.
TEST(TASADBExtract, TheComparersShortLogLeavesOutTheObjectLines)
{
    ReplayedASA r(QStringLiteral("shop"));
    TDBComparer comparer;
    comparer.SetDBTarget(&r.side);
    comparer.SetShowFullLog(false);
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    EXPECT_TRUE(r.log.contains(QStringLiteral("Extracting tables..."))) << qPrintable(r.log.join(u'\n'));
    for (const QString &line : r.log)
        EXPECT_FALSE(line.startsWith(QLatin1String("---"))) << qPrintable(line);
}

class AsaGatedStep : public ::testing::TestWithParam<int>
{
};

// Each gate alone: its own steps, the events (always) and the re-reading.
TEST_P(AsaGatedStep, ReadsOnlyItsKinds)
{
    static const struct
    {
        const char *name;
        int gate;
    } gates[] = {{"domains", coDomain},      {"tables", coTable},     {"views", coView},
                 {"procedures", coProcedure}, {"triggers", coTrigger}, {"indexes", coIndex},
                 {"primary_keys", coPrimaryKey}, {"unique", coUnique}, {"foreign_keys", coForeignKey},
                 {"checks", coCheck},        {"events", -1}};
    const auto &g = gates[GetParam()];
    ReplayedASA r(QStringLiteral("shop"));
    r.extract.CompareObjects = g.gate < 0 ? TCmpObjSetType{} : TCmpObjSetType{TCmpObjType(g.gate)};
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    dbcTest::ExpectGolden(r.Dump().join(u'\n') + u'\n',
                          AsaCaseFile(QStringLiteral("step_%1.expected").arg(QLatin1String(g.name))));
}

INSTANTIATE_TEST_SUITE_P(Gates, AsaGatedStep, ::testing::Range(0, 11));

TEST(TASADBExtract, OlderServersUseTheOlderCatalogueForms)
{
    ReplayedASA r(QStringLiteral("shop_v8"), st_ASA8);
    r.side.GetMetadata()->ASAServerOptions.SQLServerVersion = st_ASA7;
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    dbcTest::ExpectGolden(r.Dump().join(u'\n') + u'\n', AsaCaseFile(QStringLiteral("shop_v8.expected")));
    // Before 9 keys have no names and unique keys are not read.
    int unique = 0;
    ForEachObjOf<TCtrData>(&r.Objs(), okConstraints, [&](TCtrData *c) {
        EXPECT_TRUE(c->ObjName.isEmpty()) << qPrintable(c->Def());
        unique += c->CtType == ctUnique ? 1 : 0;
    });
    EXPECT_EQ(unique, 0);
}

TEST(TASADBExtract, CatalogueFaultsAreReported)
{
    {
        ReplayedASA r(QStringLiteral("faults"));
        r.extract.CompareObjects = TCmpObjSetType{coDomain, coTable};
        EXPECT_TRUE(r.extract.ExtractDatabase());
        EXPECT_EQ(r.errors, QStringList{QStringLiteral("Unknown datatype: xml_thing")});
        EXPECT_EQ(r.Objs().GetTable(QStringLiteral("DBA.odd"))->Fields.At(0)->FieldType, iftUnknown);
    }
    {
        // A day set that is no number ends the extraction; what was read
        // stays.
        ReplayedASA r(QStringLiteral("faults_days"));
        r.extract.CompareObjects = TCmpObjSetType{};
        EXPECT_FALSE(r.extract.ExtractDatabase());
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_TRUE(r.errors.at(0).contains(QStringLiteral("'1a' is not a valid integer value")))
            << qPrintable(r.errors.at(0));
        EXPECT_FALSE(r.connection.GetConnected());
    }
    {
        TASADBExtract extract;
        QStringList errors;
        extract.OnErrorMessage = [&errors](QObject *, const QString &text) { errors << text; };
        EXPECT_FALSE(extract.ExtractDatabase());
        EXPECT_EQ(errors, QStringList{QStringLiteral("TASADBExtract.ExtractDatabase(): Connection property not assigned.")});
    }
}

TEST(TASADBExtract, RolesUsersAndPermissionsAreReadOnRequest)
{
    ReplayedASA r(QStringLiteral("roles"));
    r.connection.SetConnected(true);
    std::unique_ptr<TDBCQuery> query(r.connection.CreateQuery(nullptr));
    r.Objs().SetDatabaseType(dbSybaseASA);
    r.extract.ExtractRol(query.get());
    r.extract.ExtractGnt(query.get());
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    dbcTest::ExpectGolden(r.Dump().join(u'\n') + u'\n', AsaCaseFile(QStringLiteral("roles.expected")));
    EXPECT_EQ(r.errors, (QStringList{QStringLiteral("Unknown privilege on grant decode: [ALTER]"),
                                     QStringLiteral("Unknown privige value on grant decode: 999")}));
    // Without a query of its own and outside an extraction there is nothing
    // to read with.
    EXPECT_THROW(r.extract.ExtractRol(), EqzError);
}

// Two replayed databases compared: the target is brought up to the master.
struct ReplayedASAComparison : dbcTest::SidesComparison<ReplayedASA>
{
    ReplayedASAComparison(const QString &Master, const QString &Target) : SidesComparison(dbSybaseASA, Master, Target) {}
};

TEST(TASADBExtract, TwoReplayedDatabasesComparedGiveTheCaseStatements)
{
    ReplayedASAComparison c(QStringLiteral("shop_v2"), QStringLiteral("shop"));
    ASSERT_TRUE(c.Run()) << qPrintable(c.errors.join(u'\n'));
    EXPECT_TRUE(c.master.misses.isEmpty() && c.target.misses.isEmpty());
    // The sequence, the proxy table and the web service the catalogue
    // names only the old shop has: the script cannot drop them, and the
    // comparison says so.
    EXPECT_EQ(c.errors, QStringList{QStringLiteral("Not compared, only in the target database (the comparison does not "
                                                   "read objects of this kind): proxy table DBA.remote_stock; "
                                                   "sequence DBA.seq_bill; web service shop/list")});
    dbcTest::ExpectGolden(dbcTest::Render(c.exec), AsaCaseFile(QStringLiteral("shop_to_v2.expected")));
}

TEST(TASADBExtract, EqualReplayedDatabasesGiveNothingToRun)
{
    ReplayedASAComparison c(QStringLiteral("shop"), QStringLiteral("shop"));
    ASSERT_TRUE(c.Run()) << qPrintable(c.errors.join(u'\n'));
    EXPECT_TRUE(c.Runnable().isEmpty()) << qPrintable(c.Runnable().join(QStringLiteral("\n--\n")));
}

TEST(TASADBExtract, AScriptWrittenFromTheSideReadsBackEqual)
{
    ReplayedASA r(QStringLiteral("shop"));
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    QStringList script;
    r.Objs().ExtractMetadata(script);
    const QStringList lines = script.join(u'\n').split(u'\n');

    dbcTest::ParsedScriptSide<TASAParser> master{dbSybaseASA};
    dbcTest::ParsedScriptSide<TASAParser> target{dbSybaseASA};
    master.linkAfterParse = target.linkAfterParse = true;
    master.script = target.script = lines;
    TDBStructure masterSide, targetSide;
    master.SetDBStructure(&masterSide);
    target.SetDBStructure(&targetSide);
    dbcTest::ScriptRecorder exec;
    TDBComparer comparer;
    comparer.DatabaseType = dbSybaseASA;
    comparer.SetDBMaster(&masterSide);
    comparer.SetDBTarget(&targetSide);
    comparer.SetExtractorMaster(&master);
    comparer.SetExtractorTarget(&target);
    comparer.SetSQLExec(&exec);
    ASSERT_TRUE(comparer.ExtractDatabases()) << qPrintable(master.errors.join(u'\n')) << "\n"
                                             << qPrintable(script.join(u'\n'));
    EXPECT_EQ(masterSide.GetMetadata()->List(okTables).Count(), r.Objs().List(okTables).Count());
    EXPECT_EQ(masterSide.GetMetadata()->List(okProcedures).Count(), r.Objs().List(okProcedures).Count());
    comparer.CompareDatabases();
    QStringList runnable;
    for (int i = 0; i < exec.GetStatementsCount(); ++i)
        if (IsRunnableStatType(exec.GetStatement(i)->StatType))
            runnable << exec.GetStatement(i)->Lines.join(u'\n');
    EXPECT_TRUE(runnable.isEmpty()) << qPrintable(runnable.join(QStringLiteral("\n--\n")));
}

// A script compared with the catalogue of the same database: its grants,
// written in any of the forms SQL Anywhere takes (several privileges in
// one statement, ALL, a column list, TO PUBLIC, authorities and groups),
// are named as the catalogue's are, so the two compare equal; a grant that
// differs is named as a difference on its side.
struct ScriptAgainstCatalogue
{
    explicit ScriptAgainstCatalogue(const QString &Grants)
    {
        ReplayedASA source(QStringLiteral("shop"));
        EXPECT_TRUE(source.extract.ExtractDatabase()) << qPrintable(source.errors.join(u'\n'));
        QStringList script;
        source.Objs().ExtractMetadata(script);
        // The kinds not read that the shop's catalogue names.
        script << QStringLiteral("CREATE SEQUENCE seq_bill\ngo\nCREATE EXISTING TABLE remote_stock AT "
                                 "'rsrv;shop;DBA;stock'\ngo\nCREATE SERVICE \"shop/list\" TYPE 'HTML' AS SELECT 1\ngo")
               << Grants;
        master.linkAfterParse = true;
        master.script = script.join(u'\n').split(u'\n');
        master.SetDBStructure(&masterSide);
        comparer.OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
        comparer.DatabaseType = dbSybaseASA;
        comparer.SetDBMaster(&masterSide);
        comparer.SetDBTarget(&catalogue.side);
        comparer.SetExtractorMaster(&master);
        comparer.SetExtractorTarget(&catalogue.extract);
        comparer.SetSQLExec(&exec);
        read = comparer.ExtractDatabases();
        if (read)
            comparer.CompareDatabases();
    }
    // The comparison's errors over the kinds not read.
    QStringList NotCompared() const
    {
        QStringList named;
        for (const QString &e : errors)
            if (e.startsWith(QLatin1String("Not compared")))
                named << e;
        return named;
    }
    dbcTest::ParsedScriptSide<TASAParser> master{dbSybaseASA};
    TDBStructure masterSide;
    ReplayedASA catalogue{QStringLiteral("shop"), st_ASA9, QStringLiteral("grants")};
    dbcTest::ScriptRecorder exec;
    TDBComparer comparer;
    QStringList errors;
    bool read = false;
};

TEST(TASADBExtract, AScriptsGrantsCompareWithTheCataloguesByWhatTheyGrant)
{
    const QString grants = QStringLiteral(
        "GRANT CONNECT TO clerk, clerks\ngo\nGRANT CONNECT TO boss IDENTIFIED BY 'pw'\ngo\n"
        "GRANT GROUP TO clerks\ngo\nGRANT MEMBERSHIP IN GROUP clerks TO clerk\ngo\nGRANT RESOURCE TO boss\ngo\n"
        "GRANT INSERT, SELECT, UPDATE (price) ON goods TO clerk\ngo\n"
        "GRANT UPDATE ON DBA.goods TO boss WITH GRANT OPTION\ngo\n"
        "GRANT SELECT ON bill TO PUBLIC\ngo\nGRANT EXECUTE ON sp_price TO clerk\ngo\n"
        // The built-in users' own authorities are no grant of the script's.
        "GRANT CONNECT TO DBA IDENTIFIED BY 'sql'\ngo\nGRANT DBA TO DBA\ngo");
    ScriptAgainstCatalogue same(grants);
    ASSERT_TRUE(same.read) << qPrintable(same.master.errors.join(u'\n'));
    EXPECT_TRUE(same.catalogue.misses.isEmpty()) << qPrintable(same.catalogue.misses.join(QStringLiteral("\n--\n")));
    EXPECT_EQ(same.NotCompared(), QStringList()) << qPrintable(same.errors.join(u'\n'));

    // ALL is each of a table's privileges; a grant without its grant
    // option is another grant.
    QString other = grants;
    other.replace(QStringLiteral("TO boss WITH GRANT OPTION"), QStringLiteral("TO boss"))
        .replace(QStringLiteral("GRANT SELECT ON bill TO PUBLIC"), QStringLiteral("GRANT ALL ON bill TO PUBLIC"));
    ScriptAgainstCatalogue differ(other);
    ASSERT_TRUE(differ.read) << qPrintable(differ.master.errors.join(u'\n'));
    EXPECT_EQ(differ.NotCompared(),
              (QStringList{QStringLiteral("Not compared, only in the master database (the comparison does not read "
                                          "objects of this kind): grant ALTER on DBA.bill to PUBLIC; grant DELETE on "
                                          "DBA.bill to PUBLIC; grant INSERT on DBA.bill to PUBLIC; grant REFERENCES on "
                                          "DBA.bill to PUBLIC; grant UPDATE on DBA.bill to PUBLIC; grant UPDATE on "
                                          "DBA.goods to boss"),
                           QStringLiteral("Not compared, only in the target database (the comparison does not read "
                                          "objects of this kind): grant UPDATE on DBA.goods to boss with grant option")}));
}

} // namespace
