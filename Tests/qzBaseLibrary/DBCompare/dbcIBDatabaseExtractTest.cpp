// The Firebird catalogue reader on small databases the test makes, and on
// the project's template and demo profile.
#include "CatalogueRead.h"
#include "NoMessageBox.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Fnc.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "TestFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace dbcTest;

// Makes small Firebird databases from SQL scripts, reads their catalogue into an object model and
// checks the model against what the script declared. Read creates the file, opens a DatabaseSide
// on it and leaves the outcome in ok, while the side keeps the model and the error texts. Most of
// the ground is covered by a table of cases, each pairing a script with a check function, which
// one parameterised test runs. Separate tests cover progress steps, left-out domains, the name
// prefix filter, number decoding, files that cannot be opened and the shipped databases.
class CatalogueTest : public NoMessageBox
{
protected:
    // Makes a database from Script and reads it.
    DatabaseSide &Read(const QString &Script, TCmpObjSetType Objects = AllCmpObjects)
    {
        // A fixed name will do, because gtest builds a new fixture, and with it a new folder
        // object, for each test.
        const QString file = QDir(dir.path()).filePath(QStringLiteral("f.fdb"));
        MakeDatabase(file, Script);
        side = std::make_unique<DatabaseSide>(file);
        // The result is kept and not asserted here, so that a test can look at the errors as well.
        // The reference returned stays valid until the next Read replaces the side or the fixture
        // ends.
        ok = side->Read(Objects);
        return *side;
    }

    // Declared before side, so it is destroyed after it: the side that works on the file goes
    // first, then the folder.
    TestSupport::TempDir dir{QStringLiteral("dbc-extract")};
    std::unique_ptr<DatabaseSide> side;
    bool ok = false;
};

// This test builds its own DatabaseSide, since the progress handler has to be in place before Read
// starts. Handler calls marked as detailed are dropped, which leaves the main steps in their
// order.
TEST_F(CatalogueTest, AnEmptyDatabaseGivesAnEmptySideAfterEveryStep)
{
    const QString file = QDir(dir.path()).filePath(QStringLiteral("f.fdb"));
    MakeDatabase(file, QString());
    DatabaseSide db(file);
    QStringList steps;
    db.extract.OnProgressUpdateEx = [&](QObject *, bool detailed, const QString &text, int, int) {
        if (!detailed)
            steps << text;
    };
    // The errors go into the failure message, as a bare false would not tell what the engine
    // refused.
    ASSERT_TRUE(db.Read()) << db.errors.join(u'\n').toStdString();
    EXPECT_TRUE(db.errors.isEmpty());
    EXPECT_EQ(steps.join(u'|').toStdString(),
              "Starting|Functions|Domains|Tables|Views|Generators|Procedures|Triggers|Indexes|Exceptions|Unique's|"
              "Primary keys|Foreign keys|Checks|Roles|Grants|Parsing bodies|Finished");
    // Even a new database holds system tables and a system role, so zero in each list shows that
    // the engine's own objects are kept out.
    for (int kind = 0; kind < okKindListCount; ++kind)
        EXPECT_EQ(db.Model().List(TObjKindList(kind)).Count(), 0) << kind;
    EXPECT_EQ(db.Model().IBServerOptions.DBCharSet(), QStringLiteral("GBK"));
    // On-disk structure 12 is that of Firebird 3, so the test accepts that engine or a later one.
    EXPECT_GE(db.Model().IBServerOptions.DatabaseOptions()->ODSMajorVersion, 12);
    EXPECT_EQ(db.Model().ExtractFrom, efDatabase);
    // Read closes the connection it opened, after success as well as after the failures tested
    // further down.
    EXPECT_FALSE(db.connection.GetConnected());
}

// One row of the table below: the SQL that makes the database and the function that judges the
// model read from it. The check also gets the error texts, because a case may expect some.
struct CatalogueCase
{
    // Becomes part of the gtest name, so it must be unique and hold just letters, digits and
    // underscores.
    const char *name;
    const char *script;
    std::function<void(TObjs &, const QStringList &errors)> check;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CatalogueCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const CatalogueCase &c, std::ostream *os)
{
    *os << c.name;
}

// Records a failure and returns null when the table is missing. EXPECT is used because ASSERT
// cannot stand in a function that returns a value, so the test goes on; callers use the result at
// once and must name a table from their script.
TTblData *Table(TObjs &m, const char *name)
{
    TTblData *t = m.GetTable(QString::fromUtf8(name));
    EXPECT_NE(t, nullptr) << name;
    return t;
}

// Works like Table: a missing column is a recorded failure and a null result, so the names must
// match the script, including the case of quoted ones.
TFldData *Column(TObjs &m, const char *table, const char *column)
{
    TFldData *f = m.GetTableField(QString::fromUtf8(table), QString::fromUtf8(column));
    EXPECT_NE(f, nullptr) << table << "." << column;
    return f;
}

// The constraint of a kind on a table, when the table has one of that kind.
TCtrData *KeyOf(TObjs &m, const char *table, TConstraintType type)
{
    // The table name alone is not enough, as T1 below has both a primary key and a check. The
    // first match wins, so a case should have one constraint of a kind on each table it asks for.
    for (int i = 0; i < m.Constraints().Count(); ++i) {
        auto c = static_cast<TCtrData *>(m.Constraints().Object(i));
        if (c->TblName == QString::fromUtf8(table) && c->CtType == type)
            return c;
    }
    ADD_FAILURE() << "no key on " << table;
    // The failure is already recorded, so an empty constraint is handed out in place of null and
    // the caller's next lines can read its fields. It is static because its address leaves the
    // function.
    static TCtrData none(nullptr);
    return &none;
}

// Each row gets a database of its own, so names like T can be used again. Scripts with procedure
// or trigger bodies switch the terminator to ^ first, since the semicolons inside a body would
// otherwise end the statement. An ASSERT inside a check leaves that lambda alone, not the test
// that called it.
const CatalogueCase kCatalogueCases[] = {
    {"numeric_and_text_types",
     "CREATE TABLE T (A NUMERIC(18,4), B DECIMAL(9,2), C INTEGER NOT NULL, D VARCHAR(20) CHARACTER SET UTF8, "
     "E BOOLEAN, F CHAR(3), G BLOB SUB_TYPE TEXT, H SMALLINT DEFAULT 5, I TIMESTAMP, J NUMERIC(4,1));",
     [](TObjs &m, const QStringList &) {
         const TFldData *a = Column(m, "T", "A");
         EXPECT_EQ(a->FieldType, iftNumeric);
         // FieldType is what was declared, StorageType what the engine keeps: 18 digits need a
         // 64-bit integer.
         EXPECT_EQ(a->StorageType, iftBigInt);
         EXPECT_EQ(a->Precision, 18);
         // The catalogue holds the scale as -4; the model holds it as a positive number of
         // decimals.
         EXPECT_EQ(a->Scale, 4);
         const TFldData *b = Column(m, "T", "B");
         EXPECT_EQ(b->FieldType, iftDecimal);
         EXPECT_EQ(b->Precision, 9);
         EXPECT_EQ(b->Scale, 2);
         EXPECT_FALSE(Column(m, "T", "C")->Nullable);
         const TFldData *d = Column(m, "T", "D");
         // The length counts characters, not bytes: 20 here, though UTF8 may take 80 bytes for
         // them.
         EXPECT_EQ(d->Length, 20);
         EXPECT_EQ(d->CharSet, QStringLiteral("UTF8"));
         EXPECT_EQ(Column(m, "T", "E")->FieldType, iftBoolean);
         EXPECT_EQ(Column(m, "T", "F")->Length, 3);
         EXPECT_EQ(Column(m, "T", "F")->CharSet, QString()) << "the database's own character set is left out";
         EXPECT_EQ(Column(m, "T", "G")->SubType, 1);
         // The value alone is kept, without the word DEFAULT in front of it.
         EXPECT_EQ(Column(m, "T", "H")->DefaultValue, QStringLiteral("5"));
         EXPECT_EQ(Column(m, "T", "I")->FieldType, iftTimeStamp);
         EXPECT_EQ(Column(m, "T", "J")->FieldType, iftNumeric);
         EXPECT_EQ(Column(m, "T", "J")->Precision, 4);
     }},
    {"default_equal_to_the_domains",
     "CREATE DOMAIN D_QTY INTEGER DEFAULT 0 NOT NULL CHECK (VALUE >= 0);"
     "CREATE TABLE T (A D_QTY DEFAULT 0, B D_QTY DEFAULT 1, C D_QTY);",
     [](TObjs &m, const QStringList &) {
         auto d = static_cast<TDmnData *>(m.GetDomain(QStringLiteral("D_QTY")));
         ASSERT_NE(d, nullptr);
         EXPECT_EQ(d->TypeColumn()->DefaultValue, QStringLiteral("0"));
         // The text keeps its brackets but loses the word CHECK.
         EXPECT_EQ(d->TypeColumn()->Check, QStringLiteral("(VALUE >= 0)"));
         EXPECT_FALSE(d->TypeColumn()->Nullable);
         // A repeats the domain's default of 0 and reads as having none of its own, just like C,
         // while B's 1 differs and is kept.
         EXPECT_EQ(Column(m, "T", "A")->DefaultValue, QString());
         EXPECT_EQ(Column(m, "T", "B")->DefaultValue, QStringLiteral("1"));
         for (const char *c : {"A", "B", "C"}) {
             EXPECT_EQ(Column(m, "T", c)->FieldType, iftDomain) << c;
             EXPECT_EQ(Column(m, "T", c)->Domain, QStringLiteral("D_QTY")) << c;
             // The check stays with the domain; copied to the columns it would be declared twice.
             EXPECT_EQ(Column(m, "T", c)->Check, QString()) << c;
         }
     }},
    {"check_option_and_view_links",
     "CREATE TABLE T (A INTEGER, B VARCHAR(10));"
     "CREATE VIEW V1 (A) AS SELECT A FROM T WHERE A > 0 WITH CHECK OPTION;"
     "CREATE VIEW V2 (A, B) AS SELECT A, B FROM T where a > 1 with check option;",
     [](TObjs &m, const QStringList &) {
         for (const char *v : {"V1", "V2"}) {
             TViwData *view = m.GetView(QString::fromUtf8(v));
             ASSERT_NE(view, nullptr);
             // V1 writes the clause in capitals and V2 in small letters, hence the comparison
             // without regard to case. The clause must remain at the end of the body, or a view
             // created from it would lose its check.
             EXPECT_TRUE(view->Body.endsWith(QStringLiteral("WITH CHECK OPTION"), Qt::CaseInsensitive))
                 << view->Body.toStdString();
             // The link goes to the column T.A itself, not merely to the table.
             EXPECT_NE(view->FindDependsOn(m.GetTableField(QStringLiteral("T"), QStringLiteral("A")), QString()),
                       nullptr)
                 << v;
         }
         EXPECT_EQ(m.GetView(QStringLiteral("V2"))->Flds.Count(), 2);
     }},
    {"key_and_index_names",
     "CREATE TABLE T1 (A INTEGER NOT NULL PRIMARY KEY, B INTEGER CHECK (B > 0));"
     "CREATE TABLE T2 (A INTEGER NOT NULL, CONSTRAINT PK_T2 PRIMARY KEY (A));"
     "CREATE TABLE T3 (A INTEGER NOT NULL, CONSTRAINT PK_T3 PRIMARY KEY (A) USING INDEX IX_T3);"
     "CREATE TABLE T4 (A INTEGER NOT NULL, B INTEGER, C INTEGER, CONSTRAINT PK_T4 PRIMARY KEY (A) USING "
     "DESCENDING INDEX PK_T4, CONSTRAINT UQ_T4 UNIQUE (B, C), CONSTRAINT FK_T4 FOREIGN KEY (B) REFERENCES T1 (A) "
     "ON DELETE CASCADE ON UPDATE SET NULL);"
     "CREATE DESCENDING INDEX IX_T4_C ON T4 (C, B);"
     "CREATE INDEX IX_T4_EXPR ON T4 COMPUTED BY (B + C);"
     "ALTER INDEX IX_T4_C INACTIVE;",
     [](TObjs &m, const QStringList &) {
         TCtrData *pk1 = KeyOf(m, "T1", ctPKey);
         // The script gave this key no name, so ObjName is empty and the engine's own INTEG_ name
         // goes to SysName. Such names are numbered by the engine and can differ between two
         // databases with the same tables.
         EXPECT_EQ(pk1->ObjName, QString());
         EXPECT_TRUE(pk1->SysName.startsWith(QStringLiteral("INTEG_"))) << pk1->SysName.toStdString();
         EXPECT_EQ(pk1->IndexName, QString());
         EXPECT_EQ(pk1->Fields, QStringList{QStringLiteral("A")});
         TCtrData *check = KeyOf(m, "T1", ctCheck);
         EXPECT_TRUE(check->SysName.startsWith(QStringLiteral("INTEG_")));
         EXPECT_EQ(check->Body, QStringLiteral("(B > 0)"));
         // An index named like its constraint is what the engine makes by itself, so PK_T2 is not
         // reported as a chosen name. IX_T3 differs from PK_T3 and is.
         EXPECT_EQ(KeyOf(m, "T2", ctPKey)->IndexName, QString());
         EXPECT_EQ(KeyOf(m, "T3", ctPKey)->IndexName, QStringLiteral("IX_T3"));
         TCtrData *pk4 = KeyOf(m, "T4", ctPKey);
         // This index also has its constraint's name, yet the name is kept: it is descending, and
         // the USING clause that says so needs an index name.
         EXPECT_EQ(pk4->IndexName, QStringLiteral("PK_T4"));
         EXPECT_TRUE(pk4->DescIndex);
         // The order of the columns counts, as (B, C) and (C, B) are different indexes.
         EXPECT_EQ(KeyOf(m, "T4", ctUnique)->Fields, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
         TCtrData *fk = KeyOf(m, "T4", ctFKey);
         EXPECT_EQ(fk->ObjName, QStringLiteral("FK_T4"));
         EXPECT_EQ(fk->RefTblName, QStringLiteral("T1"));
         EXPECT_EQ(fk->RefFlds, QStringList{QStringLiteral("A")});
         EXPECT_EQ(fk->OnDelete, udaCascade);
         EXPECT_EQ(fk->OnUpdate, udaNull);
         TIdxData *ix = m.GetIndex(QStringLiteral("IX_T4_C"));
         ASSERT_NE(ix, nullptr);
         EXPECT_TRUE(ix->Descending);
         EXPECT_FALSE(ix->Active);
         // Firebird sets the direction for a whole index, so DESC is written after each column.
         // Quotes are stripped first, which leaves the order and the direction to be compared.
         EXPECT_EQ(ix->GetFlds().remove(u'"'), QStringLiteral("C DESC, B DESC"));
         TIdxData *expr = m.GetIndex(QStringLiteral("IX_T4_EXPR"));
         ASSERT_NE(expr, nullptr);
         // An index on an expression has its text in Body, brackets included.
         EXPECT_EQ(expr->Body, QStringLiteral("(B + C)"));
         EXPECT_EQ(m.GetIndex(QStringLiteral("IX_T3")), nullptr) << "a key's own index is the key's";
     }},
    {"triggers",
     "CREATE TABLE T (A INTEGER);"
     "CREATE VIEW V (A) AS SELECT A FROM T WHERE A > 0 WITH CHECK OPTION;"
     "SET TERM ^ ;"
     "CREATE TRIGGER T_BIU FOR T ACTIVE BEFORE INSERT OR UPDATE POSITION 3 AS BEGIN NEW.A = 1; END^"
     "CREATE TRIGGER T_AD FOR T INACTIVE AFTER DELETE AS BEGIN END^"
     "CREATE TRIGGER V_BI FOR V BEFORE INSERT AS BEGIN END^"
     "SET TERM ; ^",
     [](TObjs &m, const QStringList &) {
         EXPECT_EQ(m.Triggers().Count(), 3) << "the view's check-option triggers are the engine's";
         TTrgData *biu = m.GetTrigger(QStringLiteral("T_BIU"));
         ASSERT_NE(biu, nullptr);
         // One number codes the time and the events: BEFORE INSERT alone is 1, and UPDATE as a
         // second event adds 16, which makes 17. AFTER DELETE further down is 6.
         EXPECT_EQ(biu->TrgType, 17);
         EXPECT_EQ(biu->Position, 3);
         EXPECT_TRUE(biu->Active);
         // The same pointer is expected, so the trigger is linked to the table object in the model
         // and not just to its name.
         EXPECT_EQ(biu->OwnObj, m.GetTable(QStringLiteral("T")));
         EXPECT_TRUE(biu->Body.contains(QStringLiteral("NEW.A = 1")));
         TTrgData *ad = m.GetTrigger(QStringLiteral("T_AD"));
         ASSERT_NE(ad, nullptr);
         EXPECT_EQ(ad->TrgType, 6);
         EXPECT_EQ(ad->TrgTime, baAfter);
         EXPECT_FALSE(ad->Active);
         TTrgData *view = m.GetTrigger(QStringLiteral("V_BI"));
         ASSERT_NE(view, nullptr);
         // A trigger on a view has the view as its owner, so the reader must look beyond the
         // tables.
         EXPECT_EQ(view->OwnObj, m.GetView(QStringLiteral("V")));
     }},
    {"grants_merged",
     "CREATE TABLE T (A INTEGER, B INTEGER);"
     "CREATE ROLE CLERK;"
     "SET TERM ^ ;"
     "CREATE PROCEDURE P AS BEGIN END^"
     "CREATE FUNCTION F RETURNS INTEGER AS BEGIN RETURN 1; END^"
     "SET TERM ; ^"
     "GRANT SELECT, INSERT ON T TO U1;"
     "GRANT UPDATE (A) ON T TO U1;"
     "GRANT UPDATE (B) ON T TO U1;"
     "GRANT SELECT ON T TO CLERK WITH GRANT OPTION;"
     "GRANT CLERK TO U2;"
     "GRANT EXECUTE ON PROCEDURE P TO U2;"
     "GRANT EXECUTE ON FUNCTION F TO U2;"
     "CREATE SEQUENCE G;"
     "CREATE EXCEPTION E 'refused';"
     "GRANT USAGE ON SEQUENCE G TO PROCEDURE P;"
     "GRANT USAGE ON EXCEPTION E TO U1;",
     [](TObjs &m, const QStringList &) {
         QStringList grants;
         // Grants have no names to look them up by, so they are compared as text. Simplifying
         // removes line breaks and double spaces, and sorting makes the test independent of the
         // reading order.
         ForEachObjOf<TGntData>(&m, okGrants, [&](TGntData *g) { grants << g->Def().simplified(); });
         grants.sort();
         // The catalogue has a row for each privilege and column, which the reader joins again:
         // nine GRANT statements become eight grants, as UPDATE (A) and UPDATE (B) merge into
         // UPDATE (A, B). That one stays apart from INSERT, SELECT, which has no column list. The
         // privileges the engine records for a table's owner do not appear.
         EXPECT_EQ(grants.join(u'\n').toStdString(),
                   "GRANT CLERK TO U2\n"
                   "GRANT EXECUTE ON FUNCTION F TO U2\n"
                   "GRANT EXECUTE ON PROCEDURE P TO U2\n"
                   "GRANT INSERT, SELECT ON T TO U1\n"
                   "GRANT SELECT ON T TO CLERK WITH GRANT OPTION\n"
                   "GRANT UPDATE (A, B) ON T TO U1\n"
                   "GRANT USAGE ON EXCEPTION E TO U1\n"
                   "GRANT USAGE ON SEQUENCE G TO PROCEDURE P");
         EXPECT_EQ(m.Roles().Count(), 1) << "RDB$ADMIN is the engine's";
     }},
    {"temporary_tables",
     "CREATE GLOBAL TEMPORARY TABLE KEEP (A INTEGER) ON COMMIT PRESERVE ROWS;"
     "CREATE GLOBAL TEMPORARY TABLE DROPS (A INTEGER) ON COMMIT DELETE ROWS;"
     "CREATE TABLE PLAIN (A INTEGER);",
     [](TObjs &m, const QStringList &) {
         EXPECT_TRUE(Table(m, "KEEP")->GlobalTemporary);
         // The two temporary tables differ just in this clause, so each value is checked once.
         EXPECT_EQ(Table(m, "KEEP")->OnCommit, tocPreserve);
         EXPECT_TRUE(Table(m, "DROPS")->GlobalTemporary);
         EXPECT_EQ(Table(m, "DROPS")->OnCommit, tocDelete);
         EXPECT_FALSE(Table(m, "PLAIN")->GlobalTemporary);
     }},
    {"psql_and_external_functions",
     "DECLARE EXTERNAL FUNCTION X_ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE "
     "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';"
     "CREATE SEQUENCE G_ID;"
     "SET TERM ^ ;"
     "CREATE FUNCTION F_ADD (A INTEGER, B NUMERIC(9,2) = 0) RETURNS NUMERIC(18,2) AS BEGIN "
     "RETURN A + B + GEN_ID(G_ID, 0); END^"
     "CREATE PROCEDURE P_LIST (N VARCHAR(10)) RETURNS (R INTEGER) AS BEGIN R = F_ADD(1, 2); SUSPEND; END^"
     "SET TERM ; ^",
     [](TObjs &m, const QStringList &) {
         // Only the external function is in this list; F_ADD, written in PSQL, is found among the
         // procedures with IsFunction set.
         ASSERT_EQ(m.List(okFunctions).Count(), 1);
         auto udf = static_cast<TUdfData *>(m.GetFunction(QStringLiteral("X_ABS")));
         ASSERT_NE(udf, nullptr);
         EXPECT_EQ(udf->ModuleName, QStringLiteral("ib_udf"));
         EXPECT_EQ(udf->EntryPoint, QStringLiteral("IB_UDF_abs"));
         // The return value is not counted as a parameter; it is in ResultFld.
         EXPECT_EQ(udf->Params.Count(), 1);
         EXPECT_EQ(udf->ResultFld.FieldType, iftDoublePrecision);
         EXPECT_TRUE(udf->ResultFld.ByValue);
         TPrcData *f = m.GetProcedure(QStringLiteral("F_ADD"));
         ASSERT_NE(f, nullptr);
         EXPECT_TRUE(f->IsFunction);
         ASSERT_EQ(f->InParams.Count(), 2);
         EXPECT_EQ(f->InParams.At(1)->ObjName, QStringLiteral("B"));
         // The default follows an equals sign in the script, and that sign is not part of the
         // value.
         EXPECT_EQ(f->InParams.At(1)->DefaultValue, QStringLiteral("0"));
         // A function's return type is held as its single output parameter.
         ASSERT_EQ(f->OutParams.Count(), 1);
         EXPECT_EQ(f->OutParams.At(0)->FieldType, iftNumeric);
         EXPECT_EQ(f->OutParams.At(0)->Precision, 18);
         // The body mentions G_ID in GEN_ID, and that alone makes the function depend on the
         // generator. P_LIST depends on F_ADD in the same way, through its call.
         EXPECT_NE(f->FindDependsOn(m.GetGenerator(QStringLiteral("G_ID")), QString()), nullptr);
         TPrcData *p = m.GetProcedure(QStringLiteral("P_LIST"));
         ASSERT_NE(p, nullptr);
         EXPECT_FALSE(p->IsFunction);
         EXPECT_EQ(p->InParams.At(0)->Length, 10);
         EXPECT_EQ(p->OutParams.At(0)->ObjName, QStringLiteral("R"));
         EXPECT_NE(p->FindDependsOn(f, QString()), nullptr);
     }},
    {"quotes_and_lower_case_in_every_kind",
     "CREATE DOMAIN \"d'om\" VARCHAR(5);"
     "CREATE EXCEPTION \"e'x\" 'it''s wrong';"
     "CREATE SEQUENCE \"g'en\";"
     "CREATE ROLE \"r'ole\";"
     "CREATE TABLE \"t'ab\" (\"c'ol\" INTEGER NOT NULL, \"lower\" \"d'om\", CONSTRAINT \"pk'\" PRIMARY KEY "
     "(\"c'ol\"), CONSTRAINT \"uq'\" UNIQUE (\"lower\"), CONSTRAINT \"ck'\" CHECK (\"c'ol\" > 0));"
     "CREATE TABLE \"child\" (\"id\" INTEGER, CONSTRAINT \"fk'\" FOREIGN KEY (\"id\") REFERENCES \"t'ab\" (\"c'ol\"));"
     "CREATE INDEX \"i'dx\" ON \"t'ab\" (\"lower\");"
     "CREATE VIEW \"v'iew\" AS SELECT \"c'ol\" FROM \"t'ab\";"
     "DECLARE EXTERNAL FUNCTION \"u'df\" INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'x' MODULE_NAME 'm';"
     "SET TERM ^ ;"
     "CREATE PROCEDURE \"p'roc\" (\"a'rg\" INTEGER) AS BEGIN INSERT INTO \"child\" (\"id\") VALUES (:\"a'rg\"); END^"
     "CREATE FUNCTION \"f'un\" (\"a'rg\" INTEGER) RETURNS INTEGER AS BEGIN RETURN \"a'rg\"; END^"
     "CREATE TRIGGER \"t'rg\" FOR \"t'ab\" BEFORE INSERT AS BEGIN NEW.\"c'ol\" = 1; END^"
     "SET TERM ; ^"
     "GRANT UPDATE (\"lower\") ON \"t'ab\" TO \"u'ser\";"
     "GRANT \"r'ole\" TO \"lower\";",
     [](TObjs &m, const QStringList &errors) {
         // An apostrophe in a name ends a string literal early if a query takes the name in
         // unescaped, so a single error here points to such a query. The lookups below use names
         // without the double quotes and in their exact case.
         EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
         EXPECT_NE(m.GetDomain(QStringLiteral("d'om")), nullptr);
         EXPECT_NE(m.GetException(QStringLiteral("e'x")), nullptr);
         EXPECT_NE(m.GetGenerator(QStringLiteral("g'en")), nullptr);
         EXPECT_NE(m.GetRole(QStringLiteral("r'ole")), nullptr);
         EXPECT_EQ(Column(m, "t'ab", "lower")->Domain, QStringLiteral("d'om"));
         EXPECT_EQ(KeyOf(m, "t'ab", ctPKey)->Fields, QStringList{QStringLiteral("c'ol")});
         EXPECT_EQ(KeyOf(m, "t'ab", ctUnique)->Fields, QStringList{QStringLiteral("lower")});
         EXPECT_EQ(KeyOf(m, "t'ab", ctCheck)->ObjName, QStringLiteral("ck'"));
         EXPECT_EQ(KeyOf(m, "child", ctFKey)->RefFlds, QStringList{QStringLiteral("c'ol")});
         EXPECT_NE(m.GetIndex(QStringLiteral("i'dx")), nullptr);
         EXPECT_EQ(m.GetIndex(QStringLiteral("i'dx"))->Flds.Count(), 1);
         EXPECT_NE(m.GetView(QStringLiteral("v'iew")), nullptr);
         auto udf = static_cast<TUdfData *>(m.GetFunction(QStringLiteral("u'df")));
         ASSERT_NE(udf, nullptr);
         EXPECT_EQ(udf->Params.Count(), 1);
         ASSERT_NE(m.GetProcedure(QStringLiteral("p'roc")), nullptr);
         EXPECT_EQ(m.GetProcedure(QStringLiteral("p'roc"))->InParams.At(0)->ObjName, QStringLiteral("a'rg"));
         ASSERT_NE(m.GetProcedure(QStringLiteral("f'un")), nullptr);
         EXPECT_NE(m.GetTrigger(QStringLiteral("t'rg")), nullptr);
         EXPECT_EQ(m.Grants().Count(), 2);
     }},
    {"packages_are_reported",
     "SET TERM ^ ;"
     "CREATE PACKAGE PKG AS BEGIN FUNCTION ONE RETURNS INTEGER; END^"
     "CREATE PACKAGE BODY PKG AS BEGIN FUNCTION ONE RETURNS INTEGER AS BEGIN RETURN 1; END END^"
     "SET TERM ; ^",
     [](TObjs &m, const QStringList &errors) {
         // The package is reported by name in one message, although its header and its body are
         // two statements.
         EXPECT_EQ(errors, QStringList{QStringLiteral("Packages are not supported: PKG")});
         EXPECT_EQ(m.Procedures().Count(), 0) << "a packaged routine is no routine of its own";
         EXPECT_EQ(m.List(okFunctions).Count(), 0);
     }},
};

// Adds the parameter to the fixture, which TEST_P needs, while the TEST_F tests go on using
// CatalogueTest without one.
class CatalogueCases : public CatalogueTest, public ::testing::WithParamInterface<CatalogueCase>
{
};

// Runs one row: makes and reads the database, lets the row's check judge the model, then makes
// sure that the reader left no message behind.
TEST_P(CatalogueCases, ReadsAsWritten)
{
    const CatalogueCase &c = GetParam();
    DatabaseSide &db = Read(QString::fromUtf8(c.script));
    // Holds for the package case too: an unsupported object is reported but does not make the
    // reading fail.
    EXPECT_TRUE(ok);
    c.check(db.Model(), db.errors);
    // The package case is the one that expects a message. The name is wrapped in std::string
    // because comparing two char pointers would compare addresses.
    if (std::string(c.name) != "packages_are_reported")
        EXPECT_EQ(db.extract.GetMsgManager().Count(), 0) << db.errors.join(u'\n').toStdString();
}

// The row's name replaces the running number, so a test is called, for example,
// Firebird/CatalogueCases.ReadsAsWritten/triggers.
INSTANTIATE_TEST_SUITE_P(Firebird, CatalogueCases, ::testing::ValuesIn(kCatalogueCases),
                         [](const ::testing::TestParamInfo<CatalogueCase> &info) { return std::string(info.param.name); });

TEST_F(CatalogueTest, WithoutDomainsEachDomainColumnIsReportedAndKeepsItsDomain)
{
    DatabaseSide &db = Read(QStringLiteral("CREATE DOMAIN D_QTY INTEGER; CREATE DOMAIN D_NAME VARCHAR(10);"
                                           "CREATE TABLE T (A D_QTY, B D_NAME, C INTEGER);"),
                            AllCmpObjects - TCmpObjSetType{coDomain});
    EXPECT_TRUE(ok) << "a missing domain does not stop the reading";
    // One message for each column that uses a left-out domain, with table and column named. C has
    // a plain type and causes none.
    EXPECT_EQ(db.errors, (QStringList{QStringLiteral("Domain: D_QTY not found for: T(A)."),
                                      QStringLiteral("Domain: D_NAME not found for: T(B).")}));
    EXPECT_EQ(db.extract.GetMsgManager().GetErrCount(), 2);
    // The column is not turned into the INTEGER behind D_QTY; it still says that it is of a
    // domain.
    EXPECT_EQ(Column(db.Model(), "T", "A")->FieldType, iftDomain);
    EXPECT_EQ(Column(db.Model(), "T", "B")->Domain, QStringLiteral("D_NAME"));
    EXPECT_EQ(Column(db.Model(), "T", "C")->FieldType, iftInteger);
}

TEST_F(CatalogueTest, ZazObjectsAreReadOnlyWhenAsked)
{
    const QString file = QDir(dir.path()).filePath(QStringLiteral("f.fdb"));
    MakeDatabase(file, QStringLiteral("CREATE TABLE \"ZAZ$T\" (A INTEGER); CREATE SEQUENCE \"ZAZ$G\";"
                                      "CREATE EXCEPTION \"ZAZ$E\" 'x';"));
    DatabaseSide db(file);
    ASSERT_TRUE(db.Read());
    EXPECT_EQ(db.Model().Tables().Count(), 0);
    EXPECT_EQ(db.Model().Generators().Count(), 0);
    EXPECT_EQ(db.Model().List(okExceptions).Count(), 1) << "exceptions are never filtered by the prefix";
    // The first Read ran with the option at its default, which leaves the prefixed table and
    // sequence out. The option is looked at again on each Read, so the same side now finds both.
    db.side.GetMetadata()->IBServerOptions.IBCompareOptions()->IgnoreZAZObjects = false;
    ASSERT_TRUE(db.Read());
    EXPECT_EQ(db.Model().Tables().Count(), 1);
    EXPECT_EQ(db.Model().Generators().Count(), 1);
}

// Input and expected result of one DecodeNumericType call. Precision and scale are variants so
// that a row can pass a null, and the scale is negative as in the catalogue: -4 means four
// decimals.
struct DecodeRow
{
    int type, subType;
    QVariant precision, scale;
    bool hasPrecision;
    int ods;
    TIBSQLServerVersionType server;
    TDBFieldType wanted;
    int wantedPrecision, wantedScale;
};

TEST(dbcIBDatabaseExtractTest, DecodesScaledNumbers)
{
    // The first two rows have the same column values and differ in server and ODS alone: on the
    // older one the type stays iftBigInt, but precision 18 and scale 4 are still filled in.
    const DecodeRow rows[] = {
        // NUMERIC(18,4) on ODS 10 and later, and on an InterBase 5 database.
        {16, 1, 18, -4, true, 12, st_FireBird_2x, iftNumeric, 18, 4},
        {16, 1, 18, -4, true, 9, st_InterBase_5x, iftBigInt, 18, 4},
        {8, 2, 7, -2, true, 12, st_FireBird_2x, iftDecimal, 7, 2},
        // No precision column: an INTEGER of scale -2 is NUMERIC(9,2).
        {8, 0, QVariant(), -2, false, 12, st_FireBird_2x, iftNumeric, 9, 2},
        // A precision above what the storage holds is capped.
        {7, 1, 9, -1, true, 12, st_FireBird_2x, iftNumeric, 4, 1},
        // A negative scale with sub type 1 but no precision keeps the base.
        {8, 1, 0, -3, true, 12, st_FireBird_2x, iftInteger, 9, 3},
        {8, 0, 0, 0, true, 12, st_FireBird_2x, iftInteger, 0, 0},
    };
    for (const DecodeRow &r : rows) {
        // Declared before the extract that is given its address, so it is destroyed after it.
        TDBStructure side;
        TIBDBExtract extract;
        extract.SetDBStructure(&side);
        side.GetMetadata()->IBServerOptions.SetServerVersion(r.server);
        side.GetMetadata()->IBServerOptions.DatabaseOptions()->ODSMajorVersion = r.ods;
        TFldData f(side.GetMetadata());
        // The plain type is set beforehand, because rows that are not recognised as NUMERIC or
        // DECIMAL are expected to keep it.
        f.FieldType = f.FldTypeFromIbType(r.type);
        extract.DecodeNumericType(r.type, r.subType, r.precision, r.scale, &f, r.hasPrecision);
        EXPECT_EQ(f.FieldType, r.wanted) << r.type << "/" << r.subType << " ods " << r.ods;
        EXPECT_EQ(f.Precision, r.wantedPrecision) << r.type << "/" << r.subType;
        EXPECT_EQ(f.Scale, r.wantedScale) << r.type << "/" << r.subType;
    }
}

TEST_F(CatalogueTest, WhatIsNoDatabaseIsReportedAndLeavesTheConnectionClosed)
{
    const QString garbage = QDir(dir.path()).filePath(QStringLiteral("garbage.fdb"));
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(40000, 'x'));
    // Closing writes out what is buffered, so the engine meets the full 40000 bytes.
    f.close();
    for (const QString &file : {garbage, QDir(dir.path()).filePath(QStringLiteral("missing.fdb"))}) {
        DatabaseSide db(file);
        EXPECT_FALSE(db.Read()) << file.toStdString();
        // Stops here unless there is exactly one error, since first() must not be called on an
        // empty list. Its wording is left open, as long as there is some.
        ASSERT_EQ(db.errors.size(), 1) << file.toStdString();
        EXPECT_FALSE(db.errors.first().isEmpty());
        EXPECT_EQ(db.extract.GetMsgManager().GetErrCount(), 1);
        EXPECT_FALSE(db.connection.GetConnected());
    }
    // Trying to open a missing file must not create it.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("missing.fdb"))));
}

// Needs no database, as both calls stop at their checks. The connection is checked before the
// structure and each call reports one message, so the second message appears once a connection is
// set, even one that was never opened.
TEST(dbcIBDatabaseExtractTest, ChecksItsConnectionAndSide)
{
    TIBDBExtract extract;
    QStringList errors;
    extract.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    EXPECT_FALSE(extract.ExtractDatabase());
    TDBCConnectionIBDAC connection;
    extract.SetConnection(&connection);
    EXPECT_FALSE(extract.ExtractDatabase());
    EXPECT_EQ(errors, (QStringList{QStringLiteral("TIBDBExtract.ExtractDatabase(): Connection property not assigned."),
                                   QStringLiteral("TIBDBExtract.ExtractDatabase(): DBStructure not assigned.")}));
}

// The project's own databases read without a single message.
TEST_F(NoMessageBox, TheTemplateAndTheDemoProfileReadClean)
{
    // Read copies: the embedded engine holds a database it opens for itself,
    // and other test programs open the shipped files at the same time.
    TestSupport::TempDir dir{QStringLiteral("dbc-shipped")};
    for (const char *file : {"Template/Template.wdb", "Data/Demo.WDB"}) {
        DatabaseSide db(TestSupport::CopyFile(TestSupport::BinFile(QLatin1String(file)),
                                              dir.filePath(QFileInfo(QLatin1String(file)).fileName())));
        EXPECT_TRUE(db.Read()) << file;
        // The text is cut to 3000 characters, as a broken reader could give an error for each
        // object in a large database.
        EXPECT_TRUE(db.errors.isEmpty()) << file << ": " << db.errors.join(u'\n').left(3000).toStdString();
        EXPECT_EQ(db.extract.GetMsgManager().Count(), 0) << file;
        // A reading that found nothing would also give no messages; these lower bounds rule that
        // out without tying the test to exact counts.
        EXPECT_GT(db.Model().Tables().Count(), 50) << file;
        EXPECT_GT(db.Model().Procedures().Count(), 100) << file;
    }
}

} // namespace
