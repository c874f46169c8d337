// The PostgreSQL back end live on PostgreSQL 15: the catalogue extractor on
// databases made for its cases, and the case table where a current and a
// desired database are made from two scripts, both extracted and compared,
// the script run on the current one, which then compares equal to the
// desired one with its rows kept.

#include "LiveServer.h"
#include "LiveSide.h"
#include "TestFolders.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Opr.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnection_ADO.h"
#include "dbcCustomObjs.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcPGDatabaseExtract.h"
#include "dbcSQL_Exec.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <memory>

namespace {

using dbcTest::LiveServer;

// The reference comes from LiveServer::Shared, so the helpers and tests here work on a server they
// do not own and must not tear down.
LiveServer &Postgres()
{
    return LiveServer::Shared(LiveServer::PostgreSQL);
}

// Goes at the top of a test, before the first MakeDatabase or PGSide. MissingConnectionIsReported
// does without it because that test opens no connection.
#define REQUIRE_POSTGRESQL() REQUIRE_LIVE_SERVER(Postgres())

// A file that cannot be opened fails the test but does not stop it: readAll on the unopened file
// gives no bytes, so the caller goes on with an empty script. The bytes are decoded as UTF-8, so
// the case files must be saved that way.
QString ReadCase(const QString &Name)
{
    // Name is appended without a separator, so the folder path has to keep its closing slash.
    QFile f(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/pgsql/")) + Name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(Name);
    return QString::fromUtf8(f.readAll());
}

// A PostgreSQL connection of the library on a database of the live server.
struct PGSide : dbcTest::LiveSide<TPGDBExtract>
{
    // Database is a name returned by MakeDatabase. Several sides may be opened on the same
    // database, each with its own extractor and model, as s and narrow are below.
    explicit PGSide(const QString &Database)
        : LiveSide(Postgres(), QStringLiteral("PostgreSQL"), dbPostgreSQL, Database)
    {
    }
    // Reads the whole database; the extractor must report no error.
    bool Extract()
    {
        // The result is kept apart from the error count. A run that returns true but has logged
        // errors still fails the test at the next line, while the caller decides with its own
        // ASSERT whether a false result ends the test.
        const bool ok = extract.ExtractDatabase();
        EXPECT_EQ(extract.GetMsgManager().GetErrCount(), 0) << qPrintable(extract.GetMsgManager().ErrSummary());
        return ok;
    }
};

// Creates a database, runs the whole of Sql in it and returns its name. Failures are recorded with
// EXPECT because GoogleTest's ASSERT macros need a function returning void; after a failure the
// test therefore goes on, and later checks may fail as a consequence.
QString MakeDatabase(const QString &Prefix, const QString &Sql)
{
    // The name to use from here on is the one returned, not Prefix. An empty name means that no
    // database was made.
    const QString db = Postgres().CreateDatabase(Prefix);
    EXPECT_FALSE(db.isEmpty());
    QString error;
    // Execute runs before the message is streamed, so error already holds the server's text when a
    // failure is printed.
    EXPECT_TRUE(Postgres().Execute(db, Sql, &error)) << qPrintable(error);
    return db;
}

// Looks a constraint up by kind and table, because a constraint with a generated name has an empty
// ObjName and cannot be found by name. The first match in list order wins, so a table with two
// checks would give the earlier one. The result is null when nothing matches, and callers must
// test it before use.
TCtrData *ConstraintOn(TObjs &Side, TConstraintType Type, const QString &Table)
{
    // The static_cast checks nothing: it relies on the okConstraints list holding TCtrData
    // objects.
    for (int i = 0; i < Side.List(okConstraints).Count(); ++i)
        if (auto c = static_cast<TCtrData *>(Side.List(okConstraints).Object(i)); c->CtType == Type && c->TblName == Table)
            return c;
    return nullptr;
}

// Reads one database twice: first with the extractor's settings as they come, to check the model
// in detail, then with domains switched off. The SQL is written so that PostgreSQL itself rewrites
// parts of it, such as serial columns and constraint names, and the checks state what the model
// must make of the rewritten form.
TEST(PGDBExtractLive, ColumnsOwnersKeysAndTheProbedCatalogue)
{
    REQUIRE_POSTGRESQL();
    // The names c1 to c17 serve three times: for the columns of the table wide, for its primary
    // key, and for the expected field list further down.
    QStringList seventeen;
    for (int i = 1; i <= 17; ++i)
        seventeen << QStringLiteral("c%1").arg(i);
    // The join puts " integer, " between the names, so the last one, c17, gets its type from the
    // literal that follows. The text becomes "c1 integer, c2 integer, ... c17 integer, PRIMARY KEY
    // (c1, ... c17));".
    const QString db = MakeDatabase(
        QStringLiteral("extract"),
        QStringLiteral(
            "CREATE DOMAIN amount AS numeric(10,2);\n"
            "CREATE TABLE t (id serial PRIMARY KEY, big bigserial, tags integer[], at timetz, span interval,\n"
            "  name varchar(20) DEFAULT ''::character varying, made timestamp DEFAULT now(), price numeric(10,2),\n"
            "  total amount, code varchar(10) UNIQUE, qty integer CHECK (qty > 0));\n"
            "COMMENT ON TABLE t IS 'line one\nline two';\n"
            "COMMENT ON COLUMN t.name IS 'the name';\n"
            "CREATE TABLE child (id integer PRIMARY KEY, t_id integer,\n"
            "  CONSTRAINT child_t FOREIGN KEY (t_id) REFERENCES t (id) ON UPDATE CASCADE ON DELETE SET DEFAULT);\n"
            "CREATE UNIQUE INDEX child_t_id ON child USING btree (t_id);\n"
            "CREATE INDEX t_name_hash ON t USING hash (name);\n"
            "CREATE VIEW tv AS SELECT id, name FROM t;\n"
            "CREATE FUNCTION twice(a integer) RETURNS integer AS 'select a * 2' LANGUAGE sql IMMUTABLE STRICT;\n"
            "CREATE TABLE wide (") +
            seventeen.join(QStringLiteral(" integer, ")) + QStringLiteral(" integer, PRIMARY KEY (") +
            seventeen.join(QStringLiteral(", ")) + QStringLiteral("));"));
    // The ASSERT on the next line ends the test if the read fails, since the checks below would
    // only report an empty or half-filled model.
    PGSide s(db);
    ASSERT_TRUE(s.Extract()) << qPrintable(s.errors.join(u'\n'));
    TObjs &m = s.Model();

    // PostgreSQL 15 has none of the old catalogue columns: the extractor
    // reads their replacements.
    EXPECT_TRUE(s.extract.HasAuthid);
    EXPECT_FALSE(s.extract.HasShadow);
    EXPECT_TRUE(s.extract.HasArgModes);
    EXPECT_FALSE(s.extract.HasRelHasOids);
    EXPECT_FALSE(s.extract.HasRelTriggers);
    EXPECT_FALSE(s.extract.HasAdSrc);
    EXPECT_FALSE(s.extract.HasConSrc);
    EXPECT_FALSE(s.extract.HasOpcAmId);
    EXPECT_FALSE(s.extract.HasAmOpClaId);
    // PostgreSQL gives no catalogue row the oid 0, so a value other than 0 shows that the oid was
    // really read.
    EXPECT_NE(s.extract.PgClassOid, 0);

    TTblData *t = m.GetTable(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->OwnerName, Postgres().User());
    EXPECT_EQ(t->Schema, QStringLiteral("public"));
    EXPECT_FALSE(t->WithOids);
    // The comment was written with a single line feed; the model holds line breaks as carriage
    // return and line feed.
    EXPECT_EQ(t->Description, QStringLiteral("line one\r\nline two"));
    // The checks below use the result without a null test, so a name passed here must be a column
    // of CREATE TABLE t.
    const auto col = [&](const char *name) { return t->Fields.Find(QLatin1String(name)); };
    // The server stores a serial column as an integer with a nextval default. The model folds the
    // two back into the serial type, which is why the default must be empty.
    EXPECT_EQ(col("id")->FieldType, iftSerial);
    EXPECT_TRUE(col("id")->DefaultValue.isEmpty());
    EXPECT_EQ(col("big")->FieldType, iftBigSerial);
    EXPECT_EQ(col("tags")->FieldType, iftInteger);
    // A bound is a pair of lower and upper limit. "integer[]" names no size, so its one dimension
    // reads as 1 and 0.
    EXPECT_EQ(col("tags")->ArrayBounds, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(col("at")->FieldType, iftTimeTZ);
    // A type without a field type of its own is held as iftDomain with the type's name in Domain,
    // the same shape as the column total, which uses a real domain.
    EXPECT_EQ(col("span")->FieldType, iftDomain);
    EXPECT_EQ(col("span")->Domain, QStringLiteral("interval"));
    // The cast the server adds to an empty string is taken off, and now() below becomes
    // current_timestamp, so that the default has one spelling to compare.
    EXPECT_EQ(col("name")->DefaultValue, QStringLiteral("''"));
    EXPECT_EQ(col("name")->Length, 20);
    EXPECT_EQ(col("name")->Description, QStringLiteral("the name"));
    EXPECT_EQ(col("made")->DefaultValue, QStringLiteral("current_timestamp"));
    EXPECT_EQ(col("price")->Precision, 10);
    EXPECT_EQ(col("price")->Scale, 2);
    EXPECT_EQ(col("total")->Domain, QStringLiteral("amount"));
    // The dynamic_cast gives null both for a missing domain and for an object of another class, so
    // the one ASSERT covers both cases.
    auto amount = dynamic_cast<TDmnData *>(m.GetDomain(QStringLiteral("amount")));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->TypeColumn()->FieldType, iftNumeric);
    EXPECT_EQ(amount->TypeColumn()->Precision, 10);
    EXPECT_EQ(amount->TypeColumn()->Scale, 2);
    EXPECT_EQ(amount->OwnerName, Postgres().User());

    auto view = m.GetView(QStringLiteral("tv"));
    ASSERT_NE(view, nullptr);
    // The body must be the bare query: no closing semicolon here, and no blank before SELECT in
    // the next check.
    EXPECT_FALSE(view->Body.endsWith(u';'));
    EXPECT_TRUE(view->Body.startsWith(QLatin1String("SELECT"))) << qPrintable(view->Body);
    EXPECT_EQ(view->Flds.Count(), 2);
    // The view is linked to the table and the columns it reads.
    QStringList uses;
    // Each link is written as object name, slash, field name. The column appears as "name/" and
    // not as "t/name": it is linked as an object of its own, with the field name left empty.
    for (const auto &link : view->DependsOn)
        uses << link->DependObj->ObjName + u'/' + link->FieldName;
    EXPECT_TRUE(uses.contains(QStringLiteral("t/"))) << qPrintable(uses.join(u' '));
    EXPECT_TRUE(uses.contains(QStringLiteral("name/"))) << qPrintable(uses.join(u' '));

    // Functions can be overloaded, so the key consists of schema, name and argument types. The
    // bare name would not tell two versions apart.
    TPrcData *twice = m.GetProcedure(QStringLiteral("public.twice(integer)"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->Body, QStringLiteral("select a * 2"));
    EXPECT_EQ(twice->Volatility, QStringLiteral("IMMUTABLE"));
    EXPECT_TRUE(twice->Strict);
    ASSERT_EQ(twice->InParams.Count(), 1);
    EXPECT_EQ(twice->InParams.At(0)->ObjName, QStringLiteral("a"));
    // A plain RETURNS type is held as a single output parameter.
    ASSERT_EQ(twice->OutParams.Count(), 1);
    EXPECT_EQ(twice->OutParams.At(0)->FieldType, iftInteger);

    // Generated names are the server's: they move to the system name.
    TCtrData *pk = ConstraintOn(m, ctPKey, QStringLiteral("t"));
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(pk->SysName, QStringLiteral("t_pkey"));
    EXPECT_TRUE(pk->ObjName.isEmpty());
    TCtrData *unique = ConstraintOn(m, ctUnique, QStringLiteral("t"));
    ASSERT_NE(unique, nullptr);
    EXPECT_EQ(unique->SysName, QStringLiteral("t_code_key"));
    EXPECT_EQ(unique->Fields, QStringList{QStringLiteral("code")});
    TCtrData *check = ConstraintOn(m, ctCheck, QStringLiteral("t"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->SysName, QStringLiteral("t_qty_check"));
    EXPECT_EQ(check->Body, QStringLiteral("(qty > 0)"));
    // This constraint was named in the script, so it keeps its ObjName and can be looked up
    // directly, unlike the unnamed ones above.
    TCtrData *fk = m.GetConstraint(QStringLiteral("child_t"));
    ASSERT_NE(fk, nullptr);
    EXPECT_EQ(fk->RefTblName, QStringLiteral("t"));
    EXPECT_EQ(fk->RefFlds, QStringList{QStringLiteral("id")});
    EXPECT_EQ(fk->OnUpdate, udaCascade);
    // udaDefault stands for SET DEFAULT, not for a missing clause.
    EXPECT_EQ(fk->OnDelete, udaDefault);
    TCtrData *widePk = ConstraintOn(m, ctPKey, QStringLiteral("wide"));
    ASSERT_NE(widePk, nullptr);
    // The key was declared over c1 to c17 and the expected list is the first sixteen, c1 to c16.
    EXPECT_EQ(widePk->Fields, seventeen.mid(0, 16));

    // Indexes behind keys are the keys'; the others are read with their
    // method.
    QStringList indexes;
    // The lists are compared in order, so an index behind a key, such as that of t_code_key, would
    // show up here as an extra entry.
    for (int i = 0; i < m.Indexes().Count(); ++i)
        indexes << m.Indexes().Key(i);
    EXPECT_EQ(indexes, (QStringList{QStringLiteral("child_t_id"), QStringLiteral("t_name_hash")}));
    EXPECT_TRUE(m.GetIndex(QStringLiteral("child_t_id"))->Unique);
    // The script says USING btree, but btree is PostgreSQL's default method and is held as an
    // empty Method. Other methods, such as hash below, keep their name.
    EXPECT_TRUE(m.GetIndex(QStringLiteral("child_t_id"))->Method.isEmpty());
    EXPECT_EQ(m.GetIndex(QStringLiteral("t_name_hash"))->Method, QStringLiteral("hash"));

    // Without domains no domain is read, schemas still are.
    PGSide narrow(db);
    // The set has to be changed before Extract, which reads the database according to it.
    narrow.extract.CompareObjects.exclude(coDomain);
    ASSERT_TRUE(narrow.Extract());
    EXPECT_EQ(narrow.Model().GetDomain(QStringLiteral("amount")), nullptr);
    EXPECT_NE(narrow.Model().GetSchema(QStringLiteral("public")), nullptr);
}

// The extractor gets a structure to fill but no connection. It must return false and report this
// once through its handler.
TEST(PGDBExtractLive, MissingConnectionIsReported)
{
    TPGDBExtract extract;
    TDBStructure side;
    QStringList errors;
    extract.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    extract.SetDBStructure(&side);
    EXPECT_FALSE(extract.ExtractDatabase());
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("TPGDBExtract.ExtractDatabase(): Connection property not assigned."));
}

// Runs two rounds: the first compares and upgrades the current database, the second reads both
// databases again and expects nothing left to run. At the end a query checks that the rows put in
// by current.sql are still there.
TEST(PGDBExtractLive, CaseTableConvergesAndKeepsRows)
{
    REQUIRE_POSTGRESQL();
    const QString current = MakeDatabase(QStringLiteral("current"), ReadCase(QStringLiteral("current.sql")));
    const QString desired = MakeDatabase(QStringLiteral("desired"), ReadCase(QStringLiteral("desired.sql")));

    // The desired database is the master and the current one the target. Swapping them would turn
    // the script round and change the wrong database.
    PGSide master(desired), target(current);
    TSQLExec exec;
    // The script runs on the target's connection, so the desired database stays as it was made and
    // can serve again in the second round.
    exec.SetConnection(&target.connection);
    QStringList execErrors;
    exec.OnErrorMessage = [&](QObject *, const QString &t) { execErrors << t; };
    // Declared outside the block so that a failure in the second round can still print the script
    // of the first.
    QString text;
    {
        // The block ends this comparer before the second round starts. It holds pointers to the
        // sides, extractors and exec declared outside, which therefore outlive it.
        TDBComparer comparer;
        QStringList errors;
        comparer.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
        comparer.DatabaseType = dbPostgreSQL;
        comparer.SetDBMaster(&master.side);
        comparer.SetDBTarget(&target.side);
        comparer.SetExtractorMaster(&master.extract);
        comparer.SetExtractorTarget(&target.extract);
        comparer.SetSQLExec(&exec);
        ASSERT_TRUE(comparer.ExtractDatabases()) << qPrintable((errors + master.errors + target.errors).join(u'\n'));
        EXPECT_EQ(master.extract.GetMsgManager().GetErrCount(), 0) << qPrintable(master.extract.GetMsgManager().ErrSummary());
        // Checked before the comparison, so that an operator or class lost in reading is reported
        // as such and not as missing text in the script.
        ASSERT_NE(master.Model().FindObj(okOperators, QStringLiteral("public.=== (int4, int4)")), nullptr);
        ASSERT_NE(master.Model().FindObj(okOperatorClasses, QStringLiteral("int4_plain_ops(btree)")), nullptr);
        comparer.CompareDatabases();
        QStringList script;
        exec.GetScript(script, false);
        text = script.join(u'\n');
        // The words are looked for anywhere in the script and without regard to case. This shows
        // that a change is mentioned; whether the script is right is shown by running it and
        // comparing again.
        for (const char *expected : {"CREATE SCHEMA sales", "sales figures", "obsolete", "email", "Shanghai",
                                     "CREATE OPERATOR", "CREATE OPERATOR CLASS", "orders_goods", "orders_once",
                                     "hz_names", "DROP TABLE", "CHECK"})
            EXPECT_TRUE(text.contains(QLatin1String(expected), Qt::CaseInsensitive)) << expected << "\n"
                                                                                     << qPrintable(text);
        // An ASSERT, because a script that stopped half way would make the second round fail for
        // reasons that only hide the first error.
        ASSERT_TRUE(exec.ExecuteScript()) << qPrintable(execErrors.join(u'\n')) << "\n" << qPrintable(text);
        EXPECT_TRUE(execErrors.isEmpty()) << qPrintable(execErrors.join(u'\n'));
    }

    // Extracted again, the upgraded database compares equal.
    PGSide master2(desired), target2(current);
    // This one gets no connection, because its script is only looked at and not run.
    TSQLExec exec2;
    TDBComparer comparer;
    comparer.DatabaseType = dbPostgreSQL;
    comparer.SetDBMaster(&master2.side);
    comparer.SetDBTarget(&target2.side);
    comparer.SetExtractorMaster(&master2.extract);
    comparer.SetExtractorTarget(&target2.extract);
    comparer.SetSQLExec(&exec2);
    ASSERT_TRUE(comparer.ExtractDatabases());
    comparer.CompareDatabases();
    QStringList again;
    exec2.GetScript(again, false);
    // The question is whether something is left to run, not whether the script is empty, so
    // entries that are not runnable do not fail the test.
    EXPECT_FALSE(exec2.HasRunnableStatements()) << qPrintable(again.join(u'\n')) << "\n== first script:\n"
                                                << qPrintable(text);

    target2.connection.SetConnected(true);
    // Declared after target2, so the query is destroyed before the connection it was made on.
    std::unique_ptr<TDBCQuery> q(target2.connection.CreateQuery(nullptr));
    q->SetParamCheck(false);
    *q->GetSQL() = QStringList{QStringLiteral("SELECT c.name, g.title, g.price, g.note, o.amount "
                                              "FROM customer c, goods g, orders o")};
    // The query joins the three tables without a condition, so it gives a row only while none of
    // them is empty. One row therefore shows that no table lost its content.
    q->Open();
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(q->Field(0)->AsString(), QStringLiteral("Zhang"));
    EXPECT_EQ(q->Field(1)->AsString(), QStringLiteral("Tea"));
    // 9.5 and 19.0 have exact binary forms, so they can be compared for equality.
    EXPECT_EQ(q->Field(2)->AsFloat(), 9.5);
    EXPECT_EQ(q->Field(3)->AsString(), QStringLiteral("green"));
    EXPECT_EQ(q->Field(4)->AsFloat(), 19.0);
    target2.connection.SetConnected(false);
}

} // namespace
