// Scripts of the dialects that are compared from their scripts alone (SQL
// Anywhere, ASE, DB2, Oracle, SQL Server): what the comparer writes reads
// back with the dialect's own parser and makes the target into the master
// (the target's script with the written statements after it compares equal
// to the master), and objects of kinds a parser does not read are named:
// a difference in them is a comparison error, the same on both sides a
// warning. The dialects' case files (dialects/<name>.case: a current and a
// desired script, and the messages the comparison gives) hold what a
// database administrator of each system meets; each written script is
// kept in dialects/<name>.expected, rewritten with QZ_UPDATE_GOLDEN set.

#include "ComparerFixture.h"
#include "GoldenFile.h"
#include "TestFolders.h"

#include "dbcASAParser.h"
#include "dbcASEParser.h"
#include "dbcDB2Parser.h"
#include "dbcMSSQLParser.h"
#include "dbcMySQLParser.h"
#include "dbcOracleParser.h"
#include "dbcPGSQLParser.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace {

// A comparison of two scripts of one dialect.
template <typename Parser>
struct DialectComparison
{
    DialectComparison(TDatabaseType Db, const QString &Master, const QString &Target) : c(Db)
    {
        // Statements end as the dialect's scripts end them.
        c.exec.DatabaseType = Db;
        read = c.Run(Master, Target);
        messages = c.master.errors + c.target.errors + c.errors;
        for (int i = 0; i < c.comparer.MsgManager().Count(); ++i)
            compareMessages << c.comparer.MsgManager().Msg(i).Text;
    }
    dbcTest::ScriptComparison<Parser> c;
    bool read = false;
    QStringList messages;
    QStringList compareMessages;
};

// The target's script followed by what the comparison wrote for it, in
// the dialect's batches.
QString TargetWithWritten(const QString &Target, const QStringList &Written, const QString &Separator)
{
    QString text = Target;
    for (const QString &s : Written)
        text += u'\n' + s + Separator;
    return text;
}

// Compares, applies the written statements to the target's script and
// compares again: nothing is left to write, and no script fails to read.
template <typename Parser>
QStringList ConvergesByScript(TDatabaseType Db, const QString &Master, const QString &Target, const QString &Separator)
{
    DialectComparison<Parser> first(Db, Master, Target);
    EXPECT_TRUE(first.read) << qPrintable(first.messages.join(u'\n'));
    EXPECT_TRUE(first.messages.isEmpty()) << qPrintable(first.messages.join(u'\n'));
    const QStringList written = first.c.Runnable();
    DialectComparison<Parser> again(Db, Master, TargetWithWritten(Target, written, Separator));
    EXPECT_TRUE(again.read) << qPrintable(again.messages.join(u'\n')) << "\n"
                            << qPrintable(TargetWithWritten(Target, written, Separator));
    EXPECT_TRUE(again.c.Runnable().isEmpty()) << qPrintable(again.c.Runnable().join(u'\n')) << "\nafter\n"
                                              << qPrintable(written.join(u'\n'));
    return written;
}

// --- SQL Anywhere ----------------------------------------------------------------

// A script whose statements end with ";" (as Interactive SQL runs them):
// each view and routine body ends at its own statement.
TEST(AsaScripts, StatementsEndingWithSemicolonsKeepTheirBodiesApart)
{
    dbcTest::ParsedScriptSide<TASAParser> side(dbSybaseASA);
    TDBStructure structure;
    side.SetDBStructure(&structure);
    side.script = QStringLiteral(
                      "CREATE TABLE goods (id INT NOT NULL, name VARCHAR(20), PRIMARY KEY (id));\n"
                      "CREATE VIEW v_goods AS SELECT id, name FROM goods WHERE name <> ';';\n"
                      "CREATE PROCEDURE p_count (IN n INT)\n"
                      "BEGIN\n"
                      "  DECLARE x INT;\n"
                      "  IF n > 0 THEN SET x = (SELECT count(*) FROM goods); END IF;\n"
                      "  SET x = CASE WHEN n > 1 THEN 1 ELSE 0 END;\n"
                      "  lbl: LOOP LEAVE lbl; END LOOP;\n"
                      "END;\n"
                      "CREATE VIEW v_tail AS SELECT 1 AS one;\n"
                      "CREATE TABLE after_all (a INT);\n")
                      .split(u'\n');
    ASSERT_TRUE(side.ExtractDatabase()) << qPrintable(side.errors.join(u'\n'));
    TObjs *objs = structure.GetMetadata();
    ASSERT_TRUE(objs->GetView(QStringLiteral("DBA.v_goods")));
    EXPECT_EQ(objs->GetView(QStringLiteral("DBA.v_goods"))->Body,
              QStringLiteral("SELECT id, name FROM goods WHERE name <> ';'"));
    TPrcData *proc = objs->GetProcedure(QStringLiteral("DBA.p_count"));
    ASSERT_TRUE(proc);
    EXPECT_TRUE(proc->Body.startsWith(QStringLiteral("BEGIN"))) << qPrintable(proc->Body);
    EXPECT_TRUE(proc->Body.endsWith(QStringLiteral("END LOOP;\r\nEND"))) << qPrintable(proc->Body);
    ASSERT_TRUE(objs->GetView(QStringLiteral("DBA.v_tail")));
    EXPECT_EQ(objs->GetView(QStringLiteral("DBA.v_tail"))->Body, QStringLiteral("SELECT 1 AS one"));
    EXPECT_TRUE(objs->GetTable(QStringLiteral("DBA.after_all")));
}

// Named and unnamed keys, unique constraints and checks, in the table and
// on its columns, and added by ALTER TABLE: each read as its constraint,
// and what the comparison writes for them makes the target into the master.
TEST(AsaScripts, ConstraintsWrittenEveryWayReadAndConverge)
{
    const QString master = QStringLiteral(
        "CREATE TABLE goods (goods_id INT NOT NULL, code CHAR(10) NOT NULL CONSTRAINT uq_code UNIQUE,\n"
        "  price NUMERIC(12,2) CONSTRAINT ck_price CHECK (price >= 0),\n"
        "  CONSTRAINT pk_goods PRIMARY KEY (goods_id))\ngo\n"
        "CREATE TABLE bill (bill_id INT NOT NULL PRIMARY KEY, goods_id INT, qty INT,\n"
        "  CONSTRAINT fk_bill_goods FOREIGN KEY (goods_id) REFERENCES goods (goods_id) ON DELETE CASCADE,\n"
        "  CONSTRAINT ck_qty CHECK (qty > 0), UNIQUE (bill_id, goods_id))\ngo\n"
        "ALTER TABLE bill ADD CONSTRAINT ck_bill CHECK (bill_id > 0)\ngo\n"
        "ALTER TABLE bill ADD note VARCHAR(40)\ngo\n");
    const QString target = QStringLiteral(
        "CREATE TABLE goods (goods_id INT NOT NULL, code CHAR(10) NOT NULL, price NUMERIC(12,2),\n"
        "  PRIMARY KEY (goods_id))\ngo\n"
        "CREATE TABLE bill (bill_id INT NOT NULL PRIMARY KEY, goods_id INT, qty INT,\n"
        "  CONSTRAINT ck_qty CHECK (qty > 1))\ngo\n");
    {
        DialectComparison<TASAParser> parsed(dbSybaseASA, master, master);
        ASSERT_TRUE(parsed.read) << qPrintable(parsed.messages.join(u'\n'));
        TObjs *objs = parsed.c.masterSide.GetMetadata();
        QStringList constraints;
        ForEachObjOf<TCtrData>(objs, okConstraints, [&](TCtrData *c) { constraints << c->Def(); });
        constraints.sort();
        const QStringList expected{
            "ALTER TABLE DBA.bill ADD CONSTRAINT ck_bill CHECK(bill_id > 0)",
            "ALTER TABLE DBA.bill ADD CONSTRAINT ck_qty CHECK(qty > 0)",
            "ALTER TABLE DBA.bill ADD FOREIGN KEY fk_bill_goods (goods_id) REFERENCES DBA.goods (goods_id) ON DELETE "
            "CASCADE",
            "ALTER TABLE DBA.bill ADD PRIMARY KEY (bill_id)",
            "ALTER TABLE DBA.bill ADD UNIQUE (bill_id, goods_id)",
            "ALTER TABLE DBA.goods ADD CONSTRAINT ck_price CHECK(price >= 0)",
            "ALTER TABLE DBA.goods ADD CONSTRAINT pk_goods PRIMARY KEY (goods_id)",
            "ALTER TABLE DBA.goods ADD CONSTRAINT uq_code UNIQUE (code)"};
        EXPECT_EQ(constraints, expected);
        EXPECT_TRUE(objs->GetTable(QStringLiteral("DBA.bill"))->Fields.Find(QStringLiteral("note")));
    }
    const QString written = ConvergesByScript<TASAParser>(dbSybaseASA, master, target, QStringLiteral("\ngo")).join(u'\n');
    EXPECT_TRUE(written.contains(QStringLiteral("ALTER TABLE DBA.bill DROP CONSTRAINT ck_qty"))) << qPrintable(written);
    EXPECT_TRUE(written.contains(QStringLiteral("ADD CONSTRAINT ck_qty CHECK(qty > 0)"))) << qPrintable(written);
}

// Scripts of ";" statements with a user type and its check, a column
// check, a new function called by nothing yet, a changed procedure,
// trigger, view, index and comment: what is written is SQL Anywhere's own
// (Watcom-SQL bodies, no "AS" before them, MODIFY for defaults) and brings
// the target to the master.
TEST(AsaScripts, ASchemaOfEveryKindConverges)
{
    const QString master = QStringLiteral(
        "CREATE DOMAIN ut_money NUMERIC(12,2) DEFAULT 0 CHECK (@col >= 0);\n"
        "CREATE TABLE goods (goods_id INT DEFAULT AUTOINCREMENT NOT NULL, code CHAR(10) NOT NULL CONSTRAINT uq_code "
        "UNIQUE,\n"
        "  name VARCHAR(80) CHECK (name <> ''), price ut_money, kind CHAR(1) DEFAULT 'A' NOT NULL,\n"
        "  CONSTRAINT pk_goods PRIMARY KEY (goods_id), CONSTRAINT ck_kind CHECK (kind IN ('A','B')));\n"
        "CREATE TABLE bill (bill_id INT NOT NULL PRIMARY KEY, goods_id INT, qty NUMERIC(12,3) DEFAULT 1,\n"
        "  CONSTRAINT fk_bill_goods FOREIGN KEY (goods_id) REFERENCES goods (goods_id) ON DELETE CASCADE);\n"
        "CREATE INDEX ix_bill_goods ON bill (goods_id ASC, bill_id DESC);\n"
        "CREATE VIEW v_goods AS SELECT goods_id, name FROM goods WHERE kind = 'A';\n"
        "CREATE PROCEDURE sp_price (IN goods INT, OUT price NUMERIC(12,2))\n"
        "BEGIN\n  SELECT price INTO price FROM goods WHERE goods_id = goods;\nEND;\n"
        "CREATE FUNCTION f_twice (x INT) RETURNS INT\nBEGIN\n  RETURN x * 2;\nEND;\n"
        "CREATE TRIGGER tr_bill BEFORE INSERT ON bill REFERENCING NEW AS n FOR EACH ROW\n"
        "BEGIN\n  SET n.qty = 1;\nEND;\n"
        "COMMENT ON TABLE goods IS 'Goods list';\n");
    const QString target = QStringLiteral(
        "CREATE TABLE goods (goods_id INT DEFAULT AUTOINCREMENT NOT NULL, code CHAR(8) NOT NULL,\n"
        "  name VARCHAR(40), old_col INT, kind CHAR(1) NOT NULL, PRIMARY KEY (goods_id), CHECK (kind IN ('A')));\n"
        "CREATE TABLE old_tab (a INT);\n"
        "CREATE VIEW v_goods AS SELECT goods_id FROM goods;\n"
        "CREATE PROCEDURE sp_price (IN goods INT)\nBEGIN\n  SELECT 1;\nEND;\n");
    const QString written = ConvergesByScript<TASAParser>(dbSybaseASA, master, target, QStringLiteral(";"))
                                .join(QStringLiteral(";\n"));
    for (const char *expected :
         {"CREATE DOMAIN ut_money NUMERIC(12,2) DEFAULT 0 NULL CHECK (@col >= 0)",
          "ALTER TABLE DBA.goods MODIFY name CHECK (name <> '')",
          "ALTER TABLE DBA.goods MODIFY kind DEFAULT 'A'",
          "CREATE FUNCTION DBA.f_twice(In x INTEGER)\nRETURNS INTEGER\nBEGIN\n  RETURN NULL\nEND",
          "ALTER FUNCTION DBA.f_twice(In x INTEGER)\nRETURNS INTEGER\nBEGIN"})
        EXPECT_TRUE(written.contains(QLatin1String(expected))) << expected << "\n" << qPrintable(written);
    EXPECT_FALSE(written.contains(QStringLiteral(" as\n"))) << qPrintable(written);
    EXPECT_FALSE(written.contains(QStringLiteral("SET DEFAULT"))) << qPrintable(written);
}

// --- ASE -------------------------------------------------------------------------

// A column's default is set and dropped by ALTER TABLE ... REPLACE, the
// only way ASE has; the parser reads those statements back.
TEST(AseScripts, DefaultsAreReplacedAndReadBack)
{
    const QString master = QStringLiteral(
        "create table goods (id int not null, price numeric(10,2) default 1.00 null, flag bit default 1 not null,\n"
        "  note varchar(20) null, memo varchar(20) default 'x' null)\ngo\n");
    const QString target = QStringLiteral(
        "create table goods (id int not null, price numeric(10,2) default 0.00 null, flag bit not null,\n"
        "  note varchar(20) default 'n' null, memo varchar(20) default 'x' null)\ngo\n");
    const QStringList written = ConvergesByScript<TASEParser>(dbSybaseASE, master, target, QStringLiteral("\ngo"));
    const QString all = written.join(u'\n');
    EXPECT_FALSE(all.contains(QStringLiteral(" FOR "))) << qPrintable(all);
    EXPECT_FALSE(all.contains(QStringLiteral("ADD DEFAULT"))) << qPrintable(all);
    // Names are written as the script has them: ASE's default sort order
    // tells them apart by case.
    EXPECT_TRUE(all.contains(QStringLiteral("ALTER TABLE goods REPLACE note DEFAULT NULL"))) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("ALTER TABLE goods REPLACE flag DEFAULT (1)"))) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("ALTER TABLE goods REPLACE price DEFAULT (1.00)"))) << qPrintable(all);
    EXPECT_FALSE(all.contains(QStringLiteral("memo"))) << qPrintable(all);
}

// A key's index is clustered unless written otherwise, in ASE as in SQL
// Server: a nonclustered key beside a clustered index keeps its word, or
// the server refuses a second clustered index.
TEST(AseScripts, KeysAndIndexesKeepTheirClustering)
{
    const QString master = QStringLiteral(
        "create table t2 (id numeric(10,0) identity, code varchar(10) not null,\n"
        "  constraint pk_t2 primary key nonclustered (id))\ngo\n"
        "create unique clustered index ux_code on t2 (code)\ngo\n"
        "create table t3 (a int not null, b int not null, constraint uq_t3 unique clustered (b),\n"
        "  constraint pk_t3 primary key nonclustered (a))\ngo\n");
    const QStringList written =
        ConvergesByScript<TASEParser>(dbSybaseASE, master, QString(), QStringLiteral("\ngo"));
    for (const char *expected : {"CREATE UNIQUE CLUSTERED INDEX ux_code ON t2(code)",
                                 "ALTER TABLE t2 ADD CONSTRAINT pk_t2 PRIMARY KEY NONCLUSTERED (id)",
                                 "ALTER TABLE t3 ADD CONSTRAINT uq_t3 UNIQUE CLUSTERED (b)",
                                 "ALTER TABLE t3 ADD CONSTRAINT pk_t3 PRIMARY KEY NONCLUSTERED (a)"})
        EXPECT_TRUE(written.contains(QLatin1String(expected))) << expected << "\n" << qPrintable(written.join(u'\n'));
}

// A view's WITH CHECK OPTION is read as part of its text, by the ASE and
// the SQL Server reader alike, and written back with it.
TEST(AseScripts, ViewsKeepTheirCheckOption)
{
    const QString table = QStringLiteral("create table t (a int not null)\ngo\n");
    const QString view = QStringLiteral("create view v as select a from t where a > 0 with check option\ngo\n");
    const QString written =
        ConvergesByScript<TASEParser>(dbSybaseASE, table + view, table, QStringLiteral("\ngo")).join(u'\n');
    EXPECT_TRUE(written.contains(QStringLiteral("select a from t where a > 0 with check option"))) << qPrintable(written);
    DialectComparison<TMSSQLParser> ms(dbMSSQL, table + view, table + view);
    EXPECT_TRUE(ms.read && ms.messages.isEmpty()) << qPrintable(ms.messages.join(u'\n'));
    EXPECT_TRUE(ms.c.Runnable().isEmpty()) << qPrintable(ms.c.Runnable().join(u'\n'));
}

// A table's locking scheme is read from CREATE TABLE and ALTER TABLE ... LOCK,
// written with a new table and changed in place; a master that names none
// leaves the target's scheme alone.
TEST(AseScripts, LockingSchemesAreReadComparedAndWritten)
{
    const QString master = QStringLiteral("create table t1 (a int not null) lock datarows\ngo\n"
                                          "create table t2 (a int not null) lock datapages\ngo\n"
                                          "create table t3 (a int not null)\ngo\n");
    const QString target = QStringLiteral("create table t1 (a int not null)\ngo\nalter table t1 lock allpages\ngo\n"
                                          "create table t3 (a int not null) lock datarows\ngo\n");
    const QStringList written = ConvergesByScript<TASEParser>(dbSybaseASE, master, target, QStringLiteral("\ngo"));
    EXPECT_EQ(written, (QStringList{QStringLiteral("CREATE TABLE t2(a INTEGER NOT NULL)\nLOCK DATAPAGES"),
                                    QStringLiteral("ALTER TABLE t1 LOCK DATAROWS")}));
    DialectComparison<TASEParser> wrong(dbSybaseASE, QStringLiteral("create table t (a int) lock rows\ngo\n"), QString());
    EXPECT_TRUE(wrong.messages.join(u'\n').contains(QStringLiteral("Must be: DATAROWS / DATAPAGES / ALLPAGES")))
        << qPrintable(wrong.messages.join(u'\n'));
}

// sp_bindefault makes the default's value the column's default, written as
// ASE sets a column's default; a rule bound to a column is bound on a new
// table and column, changed and unbound on the columns both sides have.
TEST(AseScripts, BoundDefaultsAndRulesReachTheirColumns)
{
    const QString objects = QStringLiteral("create default d_zero as 0\ngo\ncreate rule r_pos as @v > 0\ngo\n"
                                           "create rule r_small as @v < 100\ngo\n");
    const QString master = objects + QStringLiteral(
                                         "create table t (a int null, b int null, c int null, d int null)\ngo\n"
                                         "exec sp_bindefault 'd_zero', 't.a'\ngo\n"
                                         "exec sp_bindrule 'r_pos', 't.b'\ngo\nexec sp_bindrule 'r_small', 't.d'\ngo\n"
                                         "create table n (x int null)\ngo\nexec sp_bindrule 'r_pos', 'n.x'\ngo\n");
    const QString target = objects + QStringLiteral("create table t (a int null, b int null, c int null)\ngo\n"
                                                    "exec sp_bindrule 'r_small', 't.b'\ngo\n"
                                                    "exec sp_bindrule 'r_pos', 't.c'\ngo\n");
    const QStringList written = ConvergesByScript<TASEParser>(dbSybaseASE, master, target, QStringLiteral("\ngo"));
    for (const char *expected :
         {"ALTER TABLE t REPLACE a DEFAULT (0)", "EXEC sp_bindrule 'r_pos', 't.b'", "EXEC sp_unbindrule 't.c'",
          "EXEC sp_bindrule 'r_small', 't.d'", "EXEC sp_bindrule 'r_pos', 'n.x'"})
        EXPECT_TRUE(written.contains(QLatin1String(expected))) << expected << "\n" << qPrintable(written.join(u'\n'));
    // A default that does not exist is an error, not a silent loss.
    DialectComparison<TASEParser> missing(
        dbSybaseASE, QStringLiteral("create table t (a int null)\ngo\nexec sp_bindefault 'd_none', 't.a'\ngo\n"), QString());
    EXPECT_TRUE(missing.messages.join(u'\n').contains(QStringLiteral("Default not found: d_none.")))
        << qPrintable(missing.messages.join(u'\n'));
}

// A user type's bound default and rule reach the type's columns, those
// made before the binding (unless only future ones are to) and after it,
// as the server gives them; unbinding the type's rule takes it from them.
TEST(AseScripts, TypeBindingsReachTheTypesColumns)
{
    const QString script = QStringLiteral(
        "exec sp_addtype qty_t, 'int'\ngo\ncreate default d0 as 0\ngo\ncreate rule r_pos as @v > 0\ngo\n"
        "create table before_all (q qty_t null, own qty_t default 5 null)\ngo\n"
        "exec sp_bindefault 'd0', 'qty_t'\ngo\nexec sp_bindrule 'r_pos', 'qty_t', futureonly\ngo\n"
        "create table after_all (q qty_t null, n int null)\ngo\n"
        "alter table before_all add late qty_t null, late_own qty_t default 7 null\ngo\n");
    DialectComparison<TASEParser> c(dbSybaseASE, script, QString());
    ASSERT_TRUE(c.read) << qPrintable(c.messages.join(u'\n'));
    TObjs *objs = c.c.masterSide.GetMetadata();
    QStringList defaults;
    ForEachObjOf<TCtrData>(objs, okConstraints, [&](TCtrData *k) {
        if (k->CtType == ctDefault)
            defaults << k->TblName + u'.' + k->Fields.join(u',') + u'=' + k->Body;
    });
    defaults.sort();
    // Names as written: ASE's default sort order tells them apart by case.
    EXPECT_EQ(defaults, (QStringList{"after_all.q=(0)", "before_all.late=(0)", "before_all.late_own=(7)",
                                     "before_all.own=(5)", "before_all.q=(0)"}));
    const auto rule = [&](const char *table, const char *column) {
        TFldData *f = objs->GetTableField(QLatin1String(table), QLatin1String(column));
        return f ? f->BoundRule : QStringLiteral("<no column>");
    };
    EXPECT_EQ(rule("before_all", "q"), QString());
    EXPECT_EQ(rule("after_all", "q"), QStringLiteral("r_pos"));
    EXPECT_EQ(rule("after_all", "n"), QString());
    // A column added by ALTER TABLE is a future one too; the table's older
    // columns keep what they had.
    EXPECT_EQ(rule("before_all", "late"), QStringLiteral("r_pos"));
    EXPECT_EQ(rule("before_all", "own"), QString());
    EXPECT_EQ(objs->NotReadObjects, (QStringList{"default binding qty_t to d0", "rule binding qty_t to r_pos"}));

    // Unbinding the type's rule and default takes them from the columns
    // that have them from the type; a column's own default goes by name.
    DialectComparison<TASEParser> unbound(dbSybaseASE,
                                          script + QStringLiteral("exec sp_unbindrule 'qty_t'\ngo\n"
                                                                  "exec sp_unbindefault 'qty_t'\ngo\n"
                                                                  "exec sp_unbindefault 'before_all.own'\ngo\n"
                                                                  "exec sp_unbindefault 'before_all.late_own'\ngo\n"),
                                          QString());
    ASSERT_TRUE(unbound.read) << qPrintable(unbound.messages.join(u'\n'));
    TObjs *after = unbound.c.masterSide.GetMetadata();
    ASSERT_TRUE(after->GetTableField(QStringLiteral("after_all"), QStringLiteral("q")));
    EXPECT_EQ(after->GetTableField(QStringLiteral("after_all"), QStringLiteral("q"))->BoundRule, QString());
    EXPECT_TRUE(after->NotReadObjects.isEmpty()) << qPrintable(after->NotReadObjects.join(u'\n'));
    int defaultsLeft = 0;
    ForEachObjOf<TCtrData>(after, okConstraints, [&](TCtrData *k) { defaultsLeft += k->CtType == ctDefault; });
    EXPECT_EQ(defaultsLeft, 0);
}

// A rule bound to columns is dropped only once its columns are unbound, or
// bound to the rule the master gives them; a rule made again is bound again
// to the master's columns. ASE and SQL Server alike.
template <typename Parser>
void RulesAreUnboundBeforeTheyAreDropped(TDatabaseType Db)
{
    const QString master = QStringLiteral("create rule r_pos as @v >= 0\ngo\ncreate table t (a int null, b int null)\ngo\n"
                                          "exec sp_bindrule 'r_pos', 't.a'\ngo\n");
    const QString target = QStringLiteral("create rule r_pos as @v > 0\ngo\ncreate table t (a int null, b int null)\ngo\n"
                                          "exec sp_bindrule 'r_pos', 't.b'\ngo\ncreate rule r_old as @v < 9\ngo\n"
                                          "exec sp_bindrule 'r_old', 't.a'\ngo\n");
    DialectComparison<Parser> c(Db, master, target);
    ASSERT_TRUE(c.read && c.messages.isEmpty()) << qPrintable(c.messages.join(u'\n'));
    const QStringList run = c.c.Runnable();
    // SQL Server names a column with its table's schema; names as written.
    const QString t = Db == dbMSSQL ? QStringLiteral("'dbo.t.") : QStringLiteral("'t.");
    const auto n = [](const char *Name) { return QString::fromLatin1(Name); };
    // The first statement that ends with Statement (a drop has its comment
    // in front).
    const auto at = [&](const QString &statement) {
        qsizetype i = 0;
        while (i < run.size() && !run.at(i).endsWith(statement))
            ++i;
        EXPECT_LT(i, run.size()) << qPrintable(statement) << "\n" << qPrintable(run.join(u'\n'));
        return i;
    };
    EXPECT_LT(at(QStringLiteral("EXEC sp_unbindrule ") + t + n("b'")), at(QStringLiteral("DROP RULE ") + n("r_pos")));
    EXPECT_LT(at(QStringLiteral("DROP RULE ") + n("r_pos")),
              at(QStringLiteral("EXEC sp_bindrule '") + n("r_pos") + QStringLiteral("', ") + t + n("a'")));
    // T.A, bound to the old rule, takes the master's rule before the old
    // one goes; it is never left unbound.
    EXPECT_LT(run.lastIndexOf(QStringLiteral("EXEC sp_bindrule '") + n("r_pos") + QStringLiteral("', ") + t + n("a'")),
              at(QStringLiteral("DROP RULE ") + n("r_old")));
    EXPECT_FALSE(run.contains(QStringLiteral("EXEC sp_unbindrule ") + t + n("a'"))) << qPrintable(run.join(u'\n'));
}

TEST(AseScripts, RulesAreUnboundBeforeTheyAreDropped)
{
    RulesAreUnboundBeforeTheyAreDropped<TASEParser>(dbSybaseASE);
}

TEST(MSSQLScripts, RulesAreUnboundBeforeTheyAreDropped)
{
    RulesAreUnboundBeforeTheyAreDropped<TMSSQLParser>(dbMSSQL);
}

// A default bound to columns is dropped only once its columns are unbound,
// each once; a default made again is bound again to the columns both sides
// bind to it, which take no default constraint besides; a column the
// master leaves without it stays unbound. ASE and SQL Server alike.
template <typename Parser>
void DefaultsAreUnboundBeforeTheyAreDropped(TDatabaseType Db, const QString &Table)
{
    const QString table = QStringLiteral("create table t (a int null, b int null, c int null)\ngo\n");
    const QString master = QStringLiteral("create default d_zero as 1\ngo\n") + table +
                           QStringLiteral("exec sp_bindefault 'd_zero', 't.a'\ngo\n");
    const QString target = QStringLiteral("create default d_zero as 0\ngo\n") + table +
                           QStringLiteral("exec sp_bindefault 'd_zero', 't.a'\ngo\nexec sp_bindefault 'd_zero', 't.b'\ngo\n"
                                          "create default d_old as 9\ngo\nexec sp_bindefault 'd_old', 't.c'\ngo\n");
    DialectComparison<Parser> c(Db, master, target);
    ASSERT_TRUE(c.read && c.messages.isEmpty()) << qPrintable(c.messages.join(u'\n'));
    TObjs *objs = c.c.masterSide.GetMetadata();
    const TTblData *t = nullptr;
    ForEachObjOf<TTblData>(objs, okTables, [&](TTblData *table) { t = table; });
    ASSERT_TRUE(t);
    const auto n = [](const char *Name) { return QString::fromLatin1(Name); };
    ASSERT_TRUE(t->Fields.Find(n("a")));
    EXPECT_EQ(t->Fields.Find(n("a"))->BoundDefault, n("d_zero"));
    const QStringList run = c.c.Runnable();
    const QString all = run.join(u'\n');
    const auto at = [&](const QString &statement) {
        qsizetype i = 0;
        while (i < run.size() && !run.at(i).endsWith(statement))
            ++i;
        EXPECT_LT(i, run.size()) << qPrintable(statement) << "\n" << qPrintable(all);
        return i;
    };
    const auto unbind = [&](const char *column) {
        return QStringLiteral("EXEC sp_unbindefault '%1.%2'").arg(Table, n(column));
    };
    const QString dropZero = QStringLiteral("DROP DEFAULT ") + n("d_zero");
    for (const char *column : {"a", "b"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(all.count(unbind(column)), 1) << qPrintable(all);
        EXPECT_LT(at(unbind(column)), at(dropZero));
    }
    EXPECT_LT(at(dropZero), at(QStringLiteral("EXEC sp_bindefault '%1', '%2.%3'").arg(n("d_zero"), Table, n("a"))));
    EXPECT_EQ(all.count(QStringLiteral("EXEC sp_bindefault")), 1) << qPrintable(all);
    EXPECT_FALSE(all.contains(QStringLiteral("DEFAULT (1)"))) << qPrintable(all);
    EXPECT_EQ(all.count(unbind("c")), 1) << qPrintable(all);
    EXPECT_LT(at(unbind("c")), at(QStringLiteral("DROP DEFAULT ") + n("d_old")));
}

TEST(AseScripts, DefaultsAreUnboundBeforeTheyAreDropped)
{
    DefaultsAreUnboundBeforeTheyAreDropped<TASEParser>(dbSybaseASE, QStringLiteral("t"));
}

TEST(MSSQLScripts, DefaultsAreUnboundBeforeTheyAreDropped)
{
    DefaultsAreUnboundBeforeTheyAreDropped<TMSSQLParser>(dbMSSQL, QStringLiteral("dbo.t"));
}

// SQL Server binds defaults and rules as ASE does, and its reader reads
// them alike: a column's bound default is its default, written as SQL
// Server sets one; a type's bindings reach its columns, those of CREATE
// TABLE and of ALTER TABLE ... ADD, and are named.
TEST(MSSQLScripts, BoundDefaultsAndTypeBindingsReachTheirColumns)
{
    const QString objects = QStringLiteral("EXEC sp_addtype qty_t, 'int'\nGO\nCREATE DEFAULT d_zero AS 0\nGO\n"
                                           "CREATE RULE r_pos AS @v > 0\nGO\n");
    const QString bound = objects + QStringLiteral(
                                        "CREATE TABLE t (a int NULL, q qty_t NULL)\nGO\n"
                                        "EXEC sp_bindefault 'd_zero', 't.a'\nGO\n"
                                        "EXEC sp_bindrule 'r_pos', 'qty_t', 'futureonly'\nGO\n"
                                        "ALTER TABLE t ADD late qty_t NULL\nGO\n");
    DialectComparison<TMSSQLParser> c(dbMSSQL, bound, QString());
    ASSERT_TRUE(c.read && c.c.master.errors.isEmpty()) << qPrintable(c.messages.join(u'\n'));
    TObjs *objs = c.c.masterSide.GetMetadata();
    QStringList defaults;
    ForEachObjOf<TCtrData>(objs, okConstraints, [&](TCtrData *k) {
        if (k->CtType == ctDefault)
            defaults << k->TblName + u'.' + k->Fields.join(u',') + u'=' + k->Body;
    });
    EXPECT_EQ(defaults, QStringList{QStringLiteral("t.a=(0)")});
    const auto rule = [&](const char *column) {
        TFldData *f = objs->GetTableField(QStringLiteral("dbo.t"), QLatin1String(column));
        return f ? f->BoundRule : QStringLiteral("<no column>");
    };
    EXPECT_EQ(rule("q"), QString());
    EXPECT_EQ(rule("late"), QStringLiteral("r_pos"));
    EXPECT_EQ(objs->NotReadObjects, QStringList{QStringLiteral("rule binding qty_t to r_pos")});

    // Against a table without them the default and the new column's rule
    // are written, and the written script reads back equal.
    const QString plain = objects + QStringLiteral("CREATE TABLE t (a int NULL, q qty_t NULL)\nGO\n"
                                                   "EXEC sp_bindrule 'r_pos', 'qty_t', futureonly\nGO\n");
    const QString written =
        ConvergesByScript<TMSSQLParser>(dbMSSQL, bound, plain, QStringLiteral("\nGO")).join(u'\n');
    EXPECT_TRUE(written.contains(QStringLiteral("DEFAULT (0) FOR"))) << qPrintable(written);
    EXPECT_TRUE(written.contains(QStringLiteral("EXEC sp_bindrule 'r_pos'"))) << qPrintable(written);
}

// --- DB2 -------------------------------------------------------------------------

// Column changes are written as DB2 alters a column (with DEFAULT written
// with or without WITH), in the table's schema, and a table left waiting
// for its reorganisation is reorganised.
TEST(DB2Scripts, ColumnChangesAreAlteredInPlace)
{
    const QString master = QStringLiteral(
        "CREATE TABLE APP.GOODS (ID INTEGER NOT NULL, CODE VARCHAR(30) NOT NULL, PRICE DECIMAL(10,2) DEFAULT 0,\n"
        "  KIND CHAR(1) NOT NULL WITH DEFAULT 'A', NOTE VARCHAR(20), PRIMARY KEY (ID));\n");
    const QString target = QStringLiteral(
        "CREATE TABLE APP.GOODS (ID INTEGER NOT NULL, CODE VARCHAR(20) NOT NULL, PRICE DECIMAL(10,2),\n"
        "  KIND CHAR(1) NOT NULL, NOTE VARCHAR(20) NOT NULL DEFAULT 'x', OLD_COL INTEGER, PRIMARY KEY (ID));\n");
    // The DB2 parser reads what is written: the target with it compares
    // equal to the master.
    const QStringList written = ConvergesByScript<TDB2Parser>(dbDB2, master, target, QStringLiteral(";"));
    EXPECT_EQ(written, QStringList({"ALTER TABLE APP.GOODS ALTER COLUMN CODE SET DATA TYPE VARCHAR(30)",
                                           "ALTER TABLE APP.GOODS ALTER COLUMN PRICE SET DEFAULT 0",
                                           "ALTER TABLE APP.GOODS ALTER COLUMN KIND SET DEFAULT 'A'",
                                           "ALTER TABLE APP.GOODS ALTER COLUMN NOTE DROP DEFAULT",
                                           "ALTER TABLE APP.GOODS ALTER COLUMN NOTE DROP NOT NULL",
                                           "CALL SYSPROC.ADMIN_CMD('REORG TABLE APP.GOODS')",
                                           "ALTER TABLE APP.GOODS DROP OLD_COL",
                                           "CALL SYSPROC.ADMIN_CMD('REORG TABLE APP.GOODS')"}))
        << qPrintable(written.join(u'\n'));
}

// --- Oracle ----------------------------------------------------------------------

// Identity columns are created with their options, change their kind and
// options in place, and stop being identities; what is written reads back
// and makes the target into the master. An existing column cannot become
// one: the comparison says so.
TEST(OracleScripts, IdentityColumnsChangeInPlace)
{
    const QString master = QStringLiteral(
        "CREATE TABLE GOODS (ID NUMBER GENERATED BY DEFAULT ON NULL AS IDENTITY (START WITH 10 INCREMENT BY 2),\n"
        "  CODE VARCHAR2(20), OLD_ID NUMBER NOT NULL);\n"
        "CREATE TABLE BILL (ID NUMBER GENERATED ALWAYS AS IDENTITY (CACHE 50), NOTE VARCHAR2(10));\n");
    const QString target = QStringLiteral(
        "CREATE TABLE GOODS (ID NUMBER GENERATED ALWAYS AS IDENTITY, CODE VARCHAR2(20),\n"
        "  OLD_ID NUMBER GENERATED ALWAYS AS IDENTITY);\n");
    const QStringList written = ConvergesByScript<TOracleParser>(dbOracle, master, target, QStringLiteral(";"));
    const QString text = written.join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral(
        "MODIFY(ID GENERATED BY DEFAULT ON NULL AS IDENTITY (INCREMENT BY 2 CACHE 20))")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("MODIFY(OLD_ID DROP IDENTITY)"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("ID NUMBER GENERATED ALWAYS AS IDENTITY (START WITH 1 INCREMENT BY 1 "
                                             "CACHE 50) NOT NULL")))
        << qPrintable(text);

    DialectComparison<TOracleParser> refused(dbOracle, QStringLiteral("CREATE TABLE T (A NUMBER GENERATED ALWAYS AS IDENTITY);\n"),
                                             QStringLiteral("CREATE TABLE T (A NUMBER NOT NULL);\n"));
    const QString said = (refused.messages + refused.compareMessages).join(u'\n');
    EXPECT_TRUE(said.contains(QStringLiteral("Column T.A cannot become an identity column in place."))) << qPrintable(said);
}

// --- PostgreSQL ------------------------------------------------------------------

// Sequences, domains' checks and defaults, enum labels, column types,
// defaults, nullability and identities, expression and partial indexes:
// what the comparison writes for them reads back with the script reader
// and makes the target into the master.
TEST(PGSQLScripts, WhatIsWrittenReadsBackAndConverges)
{
    const QString master = QStringLiteral(
        "CREATE SEQUENCE \"票号\" INCREMENT 2 MAXVALUE 100000 CACHE 5;\n"
        "CREATE SEQUENCE fresh AS integer START 100;\n"
        "CREATE DOMAIN amount AS numeric(10,2) DEFAULT 1 CONSTRAINT amount_check CHECK (VALUE > 0) CHECK (VALUE < 1000);\n"
        "CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy', '大喜');\n"
        "CREATE TABLE \"客户\" (id integer GENERATED BY DEFAULT AS IDENTITY, code bigint NOT NULL DEFAULT nextval('\"票号\"'),\n"
        "  \"名称\" varchar(40), m mood, a amount, active boolean);\n"
        "CREATE INDEX \"客户_名\" ON \"客户\" (lower(\"名称\"), code DESC);\n"
        "CREATE UNIQUE INDEX \"客户_码\" ON \"客户\" (code) WHERE active;\n");
    const QString target = QStringLiteral(
        "CREATE SEQUENCE \"票号\";\n"
        "CREATE SEQUENCE gone;\n"
        "CREATE DOMAIN amount AS numeric(10,2) CHECK (VALUE >= 0);\n"
        "CREATE TYPE mood AS ENUM ('sad', 'happy');\n"
        "CREATE TABLE \"客户\" (id integer GENERATED ALWAYS AS IDENTITY, code integer, \"名称\" varchar(20), m mood,\n"
        "  a amount, active boolean);\n"
        "CREATE INDEX \"客户_名\" ON \"客户\" (upper(\"名称\"));\n"
        "CREATE UNIQUE INDEX \"客户_码\" ON \"客户\" (code);\n");
    const QString written =
        ConvergesByScript<TPGSQLParser>(dbPostgreSQL, master, target, QStringLiteral(";")).join(u'\n');
    for (const char *text : {"CREATE SEQUENCE public.fresh AS integer", "DROP SEQUENCE public.gone",
                             "ALTER SEQUENCE public.\"票号\" AS bigint INCREMENT BY 2", "ADD VALUE 'ok' BEFORE 'happy'",
                             "DROP CONSTRAINT amount_check", "ADD CONSTRAINT amount_check1 CHECK (VALUE < 1000)",
                             "SET GENERATED BY DEFAULT", "WHERE active"})
        EXPECT_TRUE(written.contains(QString::fromUtf8(text))) << text << "\n" << qPrintable(written);
}

// --- Cases of each dialect -------------------------------------------------------------

struct DialectCase
{
    const char *name;
    TDatabaseType db;
    // What ends a statement in the dialect's scripts.
    const char *separator;
    // The reader takes in all that is written: the current script with it
    // compares equal to the desired one, but for what was refused. The SQL
    // Server reader cannot read the batch that drops a default made without
    // a name (its name is looked up when the script runs).
    bool readsBack = true;
};

const DialectCase kDialectCases[] = {
    {"mssql_columns", dbMSSQL, "\nGO", false},
    {"ase_tables", dbSybaseASE, "\ngo"},
    {"mssql_computed_and_defaults", dbMSSQL, "\nGO"},
    {"mssql_indexes", dbMSSQL, "\nGO"},
    {"mssql_names_as_written", dbMSSQL, "\nGO"},
    {"oracle_keys_and_lobs", dbOracle, ";"},
    {"oracle_virtual_columns", dbOracle, ";"},
    {"db2_indexes_and_lobs", dbDB2, ";"},
    {"asa_semicolon_script", dbSybaseASA, ";"},
};

// A case file: "-- current", "-- desired" and "-- messages" start its
// parts; each line of the last, "error: text" or "warning: text", is a text
// that one error or warning of the comparison holds, and there are no other
// errors.
struct DialectCaseFile
{
    QString current;
    QString desired;
    QStringList errors;
    QStringList warnings;
};

DialectCaseFile ReadDialectCase(const QString &Name)
{
    QFile f(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/dialects/")) + Name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(Name);
    DialectCaseFile c;
    QString *part = nullptr;
    bool errors = false;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line == QLatin1String("-- current")) {
            part = &c.current;
        } else if (line == QLatin1String("-- desired")) {
            part = &c.desired;
        } else if (line == QLatin1String("-- messages")) {
            part = nullptr;
            errors = true;
        } else if (errors) {
            if (line.startsWith(QLatin1String("error: ")))
                c.errors << line.mid(7).trimmed();
            else if (line.startsWith(QLatin1String("warning: ")))
                c.warnings << line.mid(9).trimmed();
        } else if (part) {
            *part += line + u'\n';
        }
    }
    return c;
}

class ScriptDialectCases : public testing::TestWithParam<DialectCase>
{
protected:
    template <typename Parser>
    void Check(const DialectCase &c)
    {
        const DialectCaseFile file = ReadDialectCase(QLatin1String(c.name) + QStringLiteral(".case"));
        DialectComparison<Parser> first(c.db, file.desired, file.current);
        EXPECT_TRUE(first.read) << qPrintable(first.messages.join(u'\n'));
        const QString said = (first.messages + first.compareMessages).join(u'\n');
        for (const QString &e : file.errors + file.warnings)
            EXPECT_TRUE(said.contains(e)) << qPrintable(e) << "\n" << qPrintable(said);
        // The parsers' errors and the comparison's.
        EXPECT_EQ(first.c.master.errors.size() + first.c.target.errors.size() +
                      first.c.comparer.MsgManager().GetErrCount(),
                  file.errors.size())
            << qPrintable(said);
        dbcTest::ExpectGolden(dbcTest::Render(first.c.exec),
                              TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/dialects/")) +
                                  QLatin1String(c.name) + QStringLiteral(".expected"));
        // The current script with what was written compares equal to the
        // desired one, but for what the comparison refused.
        if (!c.readsBack)
            return;
        const QString after = TargetWithWritten(file.current, first.c.Runnable(), QLatin1String(c.separator));
        DialectComparison<Parser> again(c.db, file.desired, after);
        EXPECT_TRUE(again.read) << qPrintable(again.messages.join(u'\n')) << "\n" << qPrintable(after);
        EXPECT_TRUE(again.c.Runnable().isEmpty()) << qPrintable(again.c.Runnable().join(u'\n')) << "\nafter\n"
                                                  << qPrintable(after);
    }
};

// Runs Fn with the script reader of Db as its template argument; false for
// a dialect without one.
template <typename Fn>
bool WithDialectParser(TDatabaseType Db, Fn &&F)
{
    switch (Db) {
    case dbSybaseASA: F.template operator()<TASAParser>(); return true;
    case dbSybaseASE: F.template operator()<TASEParser>(); return true;
    case dbDB2: F.template operator()<TDB2Parser>(); return true;
    case dbOracle: F.template operator()<TOracleParser>(); return true;
    case dbMSSQL: F.template operator()<TMSSQLParser>(); return true;
    case dbPostgreSQL: F.template operator()<TPGSQLParser>(); return true;
    case dbMySQL: F.template operator()<TMySQLParser>(); return true;
    default: return false;
    }
}

TEST_P(ScriptDialectCases, WrittenAsTheDialectRunsIt)
{
    const DialectCase &c = GetParam();
    EXPECT_TRUE(WithDialectParser(c.db, [&]<typename Parser>() { Check<Parser>(c); })) << "no parser for " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Dialects, ScriptDialectCases, testing::ValuesIn(kDialectCases),
                         [](const testing::TestParamInfo<DialectCase> &i) { return std::string(i.param.name); });

// --- Kinds not read ----------------------------------------------------------------

struct NotReadCase
{
    const char *name;
    TDatabaseType db;
    // The script both sides share, what only the master adds, and the name
    // the comparison gives the added object.
    const char *both;
    const char *masterOnly;
    const char *named;
    const char *bothNamed;
};

const NotReadCase kNotReadCases[] = {
    {"asa", dbSybaseASA, "CREATE TABLE t (a INT)\ngo\nCREATE SEQUENCE seq_both START WITH 1\ngo\n",
     "CREATE MATERIALIZED VIEW mv AS SELECT a FROM t\ngo\nCREATE SERVICE \"shop/list\" TYPE 'HTML' AS SELECT a FROM t\ngo\n",
     "materialized view DBA.mv; web service shop/list", "sequence DBA.seq_both"},
    // Proxy tables stand for remote ones: named, never made as tables.
    {"asa_proxy", dbSybaseASA, "CREATE TABLE t (a INT);\nCREATE TABLE r (a INT) AT 'rsrv;shop;dbo;r';\n",
     "CREATE EXISTING TABLE e AT 'rsrv;shop;dbo;e';\n", "proxy table DBA.e", "proxy table DBA.r"},
    {"asa_semicolons", dbSybaseASA, "CREATE TABLE t (a INT);\nCREATE SEQUENCE seq_both;\n",
     "CREATE MATERIALIZED VIEW mv AS SELECT a FROM t;\nCREATE TABLE t2 (b INT);\n", "materialized view DBA.mv",
     "sequence DBA.seq_both"},
    // Grants are kept as their objects' privileges: named, the password of
    // a user never.
    {"asa_grants", dbSybaseASA, "CREATE TABLE goods (a INT);\nGRANT SELECT ON goods TO PUBLIC;\n",
     "GRANT INSERT, UPDATE ON goods TO clerk, boss;\nGRANT CONNECT TO clerk IDENTIFIED BY 'secret';\n",
     "grant INSERT on DBA.goods to boss; grant INSERT on DBA.goods to clerk; grant UPDATE on DBA.goods to boss; grant "
     "UPDATE on DBA.goods to clerk; user clerk",
     "grant SELECT on DBA.goods to PUBLIC"},
    {"ase", dbSybaseASE, "create table t (a int)\ngo\ncreate queue q_both\ngo\n",
     "create synonym s_only for t\ngo\n", "synonym s_only", "queue q_both"},
    // A user type's bound rule and default are named; so are ASE's own kinds.
    {"ase_bindings", dbSybaseASE,
     "exec sp_addtype qty_t, 'int'\ngo\ncreate rule r_pos as @v > 0\ngo\ncreate default d_zero as 0\ngo\n"
     "exec sp_bindrule 'r_pos', 'qty_t'\ngo\n",
     "exec sp_bindefault 'd_zero', 'qty_t'\ngo\ncreate encryption key k_only for AES\ngo\n",
     "default binding qty_t to d_zero; encryption key k_only", "rule binding qty_t to r_pos"},
    {"db2", dbDB2, "CREATE TABLE APP.T (A INTEGER);\nCREATE SEQUENCE APP.SEQ_BOTH START WITH 1;\n",
     "CREATE ALIAS APP.A_ONLY FOR APP.T;\nCREATE OR REPLACE FUNCTION APP.F_ONLY () RETURNS INTEGER RETURN 1;\n",
     "alias APP.A_ONLY; function APP.F_ONLY", "sequence APP.SEQ_BOTH"},
    {"oracle", dbOracle, "CREATE TABLE T (A NUMBER);\nCREATE SYNONYM S_BOTH FOR T;\n",
     "CREATE MATERIALIZED VIEW MV_ONLY AS SELECT A FROM T;\nCREATE DATABASE LINK L_ONLY CONNECT TO X IDENTIFIED BY "
     "Y USING 'Z';\n",
     "database link L_ONLY; materialized view MV_ONLY", "synonym S_BOTH"},
    {"mssql", dbMSSQL, "CREATE TABLE dbo.t (a int)\nGO\nCREATE SEQUENCE dbo.seq_both START WITH 1;\nGO\n",
     "CREATE SYNONYM dbo.s_only FOR dbo.t;\nCREATE PARTITION FUNCTION [pf only] (int) AS RANGE LEFT FOR VALUES (1, "
     "100)\nGO\n",
     "partition function pf only; synonym dbo.s_only", "sequence dbo.seq_both"},
    // PostgreSQL and MySQL scripts name what their catalogue readers name.
    {"pgsql", dbPostgreSQL,
     "CREATE TABLE t (a integer);\nCREATE EXTENSION plpgsql;\nCREATE MATERIALIZED VIEW mv_both AS SELECT a FROM t;\n",
     "CREATE RULE \"select\" AS ON DELETE TO t DO INSTEAD NOTHING;\nCREATE EXTENSION IF NOT EXISTS hstore;\n"
     "CREATE PROCEDURE p() LANGUAGE sql AS $$ SELECT 1 $$;\n",
     "extension hstore; procedure public.p; rule public.t.select", "materialized view public.mv_both"},
    {"mysql", dbMySQL, "CREATE TABLE t (a INT);\nCREATE EVENT e_both ON SCHEDULE EVERY 1 DAY DO DELETE FROM t;\n",
     "CREATE EVENT IF NOT EXISTS e_only ON SCHEDULE EVERY 1 HOUR DO DELETE FROM t;\n", "event e_only",
     "event e_both"},
};

class ScriptKindsNotRead : public testing::TestWithParam<NotReadCase>
{
protected:
    template <typename Parser>
    void Check(const NotReadCase &c)
    {
        const QString both = QString::fromUtf8(c.both);
        DialectComparison<Parser> differ(c.db, both + QString::fromUtf8(c.masterOnly), both);
        EXPECT_TRUE(differ.read) << qPrintable(differ.messages.join(u'\n'));
        const QString error = QStringLiteral("Not compared, only in the master database (the comparison does not "
                                             "read objects of this kind): ") +
                              QString::fromUtf8(c.named);
        EXPECT_TRUE(differ.messages.contains(QStringLiteral("compare: ") + error) ||
                    differ.compareMessages.contains(error))
            << qPrintable((differ.messages + differ.compareMessages).join(u'\n'));
        EXPECT_EQ(differ.c.comparer.MsgManager().GetErrCount(), 1)
            << qPrintable(differ.compareMessages.join(u'\n'));
        // The object both sides have is a warning, no difference.
        DialectComparison<Parser> same(c.db, both, both);
        EXPECT_TRUE(same.read) << qPrintable(same.messages.join(u'\n'));
        EXPECT_EQ(same.c.comparer.MsgManager().GetErrCount(), 0) << qPrintable(same.compareMessages.join(u'\n'));
        EXPECT_TRUE(same.compareMessages.contains(
            QStringLiteral("Not compared (the comparison does not read objects of this kind): ") +
            QString::fromUtf8(c.bothNamed)))
            << qPrintable(same.compareMessages.join(u'\n'));
        EXPECT_TRUE(same.c.Runnable().isEmpty()) << qPrintable(same.c.Runnable().join(u'\n'));
    }
};

TEST_P(ScriptKindsNotRead, DifferencesAreErrorsAndSharedObjectsWarnings)
{
    const NotReadCase &c = GetParam();
    EXPECT_TRUE(WithDialectParser(c.db, [&]<typename Parser>() { Check<Parser>(c); })) << "no parser for " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Dialects, ScriptKindsNotRead, testing::ValuesIn(kNotReadCases),
                         [](const testing::TestParamInfo<NotReadCase> &i) { return std::string(i.param.name); });

} // namespace
