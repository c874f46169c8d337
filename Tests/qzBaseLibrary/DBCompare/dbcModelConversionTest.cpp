// The master model converted into the target's dialect before the sides
// are paired: the kinds left out of the comparison (and given back by a
// caller who sets them again), and one case for each rule worth a look:
// names cut to 31 characters and filed again, MS SQL text types for
// Firebird, MySQL's one current time stamp per table, reserved and blank
// names, float defaults that read back as the same value, and a negative
// default made a default constraint for MS SQL.

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Tbl.h"
#include "dbcCompObj.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcIBScriptExtract.h"
#include "dbcMSSQLScriptExtract.h"
#include "dbcMySQLScriptExtract.h"
#include "dbcPGScriptExtract.h"
#include "dbcSQL_Exec.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A master read from a script of one dialect, a target read from a script
// of another, and the comparer over both with the log it wrote.
template <class TMasterExtract, class TTargetExtract>
struct Converted
{
    Converted(const QString &MasterScript, const QString &TargetScript = QString())
    {
        master.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
        target.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
        master.SetDBStructure(&masterSide);
        target.SetDBStructure(&targetSide);
        master.SetScriptFileName(QStringLiteral("master.sql"));
        target.SetScriptFileName(QStringLiteral("target.sql"));
        masterLines = MasterScript.split(u'\n');
        targetLines = TargetScript.split(u'\n');
        master.OnLoadScript = [this](QObject *, const QString &, QStringList &Lines, bool &Loaded) {
            Lines = masterLines;
            Loaded = true;
        };
        target.OnLoadScript = [this](QObject *, const QString &, QStringList &Lines, bool &Loaded) {
            Lines = targetLines;
            Loaded = true;
        };
        comparer.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
        comparer.OnLogNextLine = [this](QObject *, const QString &t) { log << t; };
        comparer.SetDBMaster(&masterSide);
        comparer.SetDBTarget(&targetSide);
        comparer.SetExtractorMaster(&master);
        comparer.SetExtractorTarget(&target);
        comparer.SetSQLExec(&exec);
        ok = comparer.ExtractDatabases();
    }
    TObjs &Master() { return *masterSide.GetMetadata(); }
    TTblData *Table(const QString &Key) { return dynamic_cast<TTblData *>(Master().FindObj(okTables, Key)); }

    TMasterExtract master;
    TTargetExtract target;
    TDBStructure masterSide;
    TDBStructure targetSide;
    QStringList masterLines;
    QStringList targetLines;
    TSQLExec exec;
    TDBComparer comparer;
    QStringList errors;
    QStringList log;
    bool ok = false;
};

TEST(ModelConversion, MSSQLToFirebirdCutsNamesAndMakesTextBlobs)
{
    const QString longName = QStringLiteral("GOODS_WITH_A_VERY_LONG_TABLE_NAME_1234");
    ASSERT_EQ(longName.size(), 38);
    Converted<TMSSQLScriptExtract, TIBScriptExtract> c(
        QStringLiteral("CREATE TABLE dbo.%1 (ID INT NOT NULL, NOTE NVARCHAR(MAX), TITLE NVARCHAR(50))\nGO\n"
                       "CREATE VIEW dbo.V AS SELECT ID FROM dbo.%1\nGO\n"
                       "CREATE PROCEDURE dbo.P AS RETURN\nGO\n")
            .arg(longName),
        QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, NOTE BLOB SUB_TYPE 1 CHARACTER SET UNICODE_FSS, "
                       "TITLE VARCHAR(50) CHARACTER SET UNICODE_FSS);\n")
            .arg(longName.left(31)));
    ASSERT_TRUE(c.ok) << qPrintable(c.errors.join(u'\n'));
    EXPECT_TRUE(c.log.contains(QStringLiteral("Convert master-database to IB/FB-database..."))) << qPrintable(c.log.join(u'\n'));
    EXPECT_EQ(c.Master().DatabaseType, dbInterBase);
    for (TCmpObjType kind : {coFunction, coView, coProcedure, coTrigger, coGrant, coDefault, coCtrDefault})
        EXPECT_FALSE(c.comparer.CompareObjects.contains(kind)) << kind;
    EXPECT_TRUE(c.comparer.CompareObjects.contains(coTable));

    EXPECT_EQ(c.Table(longName), nullptr);
    TTblData *t = c.Table(longName.left(31));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Schema.isEmpty());
    TFldData *note = t->Fields.Find(QStringLiteral("NOTE"));
    TFldData *title = t->Fields.Find(QStringLiteral("TITLE"));
    ASSERT_TRUE(note && title);
    EXPECT_EQ(note->FieldType, iftBlob);
    EXPECT_EQ(note->SubType, 1);
    // The national character set of a target before Firebird 2.
    EXPECT_EQ(note->CharSet, QStringLiteral("UNICODE_FSS"));
    EXPECT_EQ(title->FieldType, iftVarchar);
    EXPECT_EQ(title->Length, 50);
    EXPECT_EQ(title->CharSet, QStringLiteral("UNICODE_FSS"));

    // Paired under the cut name: the table needs nothing.
    c.comparer.CompareDatabases();
    QStringList script;
    c.exec.GetScript(script, false);
    EXPECT_FALSE(c.exec.HasRunnableStatements()) << qPrintable(script.join(u'\n'));

    // The kinds stay out until the caller asks for them again.
    EXPECT_FALSE(c.comparer.CompareObjects.contains(coView));
    c.comparer.SetCompareObjects(AllCmpObjects);
    EXPECT_TRUE(c.comparer.CompareObjects.contains(coView));
}

TEST(ModelConversion, FirebirdToMySQLNamesTimeStampsAndDefaults)
{
    Converted<TIBScriptExtract, TMySQLScriptExtract> c(
        QStringLiteral("SET SQL DIALECT 3;\n"
                       "CREATE TABLE \"ORDER\" (ID INTEGER NOT NULL, \"first name\" VARCHAR(20), "
                       "MADE TIMESTAMP DEFAULT CURRENT_TIMESTAMP, CHANGED TIMESTAMP DEFAULT 'NOW', "
                       "RATE DOUBLE PRECISION DEFAULT 0.1, PRICE NUMERIC(10,2) DEFAULT 3, "
                       "DAY_ DATE DEFAULT 'TODAY', CONSTRAINT PK_ORDER PRIMARY KEY (ID));\n"));
    ASSERT_TRUE(c.ok) << qPrintable(c.errors.join(u'\n'));
    EXPECT_TRUE(c.log.contains(QStringLiteral("Convert master-database to MySQL-database...")));
    EXPECT_FALSE(c.comparer.CompareObjects.contains(coDomain));
    // Grants go with the roles and routines they name.
    for (TCmpObjType kind : {coGrant, coRoleGrant, coUserGrant, coObjGrant})
        EXPECT_FALSE(c.comparer.CompareObjects.contains(kind)) << int(kind);
    TTblData *t = c.Table(QStringLiteral("order_"));
    ASSERT_NE(t, nullptr) << qPrintable(c.Master().List(okTables).Count() ? c.Master().List(okTables).Key(0) : QString());
    const struct
    {
        const char *column;
        TDBFieldType type;
        const char *defaultValue;
        bool nullable;
    } rows[] = {
        {"ID", iftInteger, "", false},
        {"first_name", iftVarchar, "", true},
        {"MADE", iftTimeStamp, "CURRENT_TIMESTAMP", false},
        {"CHANGED", iftDateTime, "", true},
        {"RATE", iftDouble, "'0.1'", true},
        {"PRICE", iftDecimal, "'3.00'", true},
        {"DAY_", iftDate, "", true},
    };
    ASSERT_EQ(t->Fields.Count(), int(std::size(rows)));
    for (const auto &r : rows) {
        SCOPED_TRACE(r.column);
        TFldData *f = t->Fields.Find(QLatin1String(r.column));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->FieldType, r.type);
        EXPECT_EQ(f->DefaultValue, QLatin1String(r.defaultValue));
        EXPECT_EQ(f->Nullable, r.nullable);
    }
    EXPECT_EQ(t->Fields.Find(QStringLiteral("first_name"))->Precision, 20);
    // A float default reads back as the value it was.
    const QString rate = t->Fields.Find(QStringLiteral("RATE"))->DefaultValue;
    EXPECT_EQ(rate.mid(1, rate.size() - 2).toDouble(), 0.1);
    for (int i = 0; i < c.Master().List(okConstraints).Count(); ++i) {
        auto k = static_cast<TCtrData *>(c.Master().List(okConstraints).Object(i));
        EXPECT_EQ(k->TblName, QStringLiteral("order_"));
        if (k->CtType == ctPKey)
            EXPECT_TRUE(k->ObjName.isEmpty());
    }
}

TEST(ModelConversion, FirebirdToMSSQLNegativeDefaultBecomesAConstraint)
{
    Converted<TIBScriptExtract, TMSSQLScriptExtract> c(
        QStringLiteral("SET SQL DIALECT 3;\n"
                       "CREATE TABLE STOCK (ID INTEGER NOT NULL, QTY INTEGER DEFAULT -1, "
                       "MADE TIMESTAMP DEFAULT CURRENT_TIMESTAMP, NAME VARCHAR(10) DEFAULT 'x', "
                       "RATE DOUBLE PRECISION);\n"));
    ASSERT_TRUE(c.ok) << qPrintable(c.errors.join(u'\n'));
    EXPECT_TRUE(c.log.contains(QStringLiteral("Convert master-database to MSSQL-database...")));
    QMap<QString, QString> defaults;
    for (int i = 0; i < c.Master().List(okConstraints).Count(); ++i) {
        auto k = static_cast<TCtrData *>(c.Master().List(okConstraints).Object(i));
        if (k->CtType == ctDefault)
            defaults[k->Fields.value(0)] = k->Body;
    }
    EXPECT_EQ(defaults, (QMap<QString, QString>{{QStringLiteral("QTY"), QStringLiteral("((-1))")},
                                                {QStringLiteral("MADE"), QStringLiteral("(getdate())")},
                                                {QStringLiteral("NAME"), QStringLiteral("('x')")}}));
    TTblData *t = c.Table(QStringLiteral("STOCK"));
    ASSERT_NE(t, nullptr);
    for (const auto &f : t->Fields)
        EXPECT_TRUE(f->DefaultValue.isEmpty()) << qPrintable(f->ObjName);
    EXPECT_EQ(t->Fields.Find(QStringLiteral("MADE"))->FieldType, iftDateTime);
    EXPECT_EQ(t->Fields.Find(QStringLiteral("RATE"))->FieldType, iftFloat);
}

TEST(ModelConversion, FirebirdToPostgreSQLTypesAndDefaults)
{
    Converted<TIBScriptExtract, TPGScriptExtract> c(
        QStringLiteral("SET SQL DIALECT 3;\n"
                       "CREATE TABLE goods (id INTEGER NOT NULL, note BLOB SUB_TYPE 1, pic BLOB SUB_TYPE 0, "
                       "made TIMESTAMP DEFAULT 'NOW', day_ DATE DEFAULT 'TODAY', \"ORDER\" INTEGER, "
                       "CONSTRAINT pk_goods PRIMARY KEY (id), CONSTRAINT ck_goods CHECK (id > 0));\n"
                       "CREATE INDEX ix_goods_day ON goods (day_);\n"));
    ASSERT_TRUE(c.ok) << qPrintable(c.errors.join(u'\n'));
    EXPECT_FALSE(c.comparer.CompareObjects.contains(coGenerator));
    // Firebird's upper-case names become the lower-case ones PostgreSQL
    // reads bare, so that checks and bodies that write them bare find
    // them; a reserved word keeps its quoted name.
    TTblData *t = c.Table(QStringLiteral("goods"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Schema, QStringLiteral("public"));
    EXPECT_EQ(t->Fields.Find(QStringLiteral("note"))->FieldType, iftText);
    EXPECT_EQ(t->Fields.Find(QStringLiteral("pic"))->FieldType, iftByteA);
    EXPECT_EQ(t->Fields.Find(QStringLiteral("made"))->DefaultValue, QStringLiteral("current_timestamp"));
    EXPECT_EQ(t->Fields.Find(QStringLiteral("day_"))->DefaultValue, QStringLiteral("current_date"));
    EXPECT_TRUE(t->Fields.Find(QStringLiteral("ORDER")));
    for (int i = 0; i < c.Master().List(okConstraints).Count(); ++i) {
        auto *ctr = static_cast<TCtrData *>(c.Master().List(okConstraints).Object(i));
        EXPECT_EQ(ctr->Schema, QStringLiteral("public"));
        EXPECT_EQ(ctr->TblName, QStringLiteral("goods"));
    }
    ASSERT_EQ(c.Master().List(okIndexes).Count(), 1);
    auto *x = static_cast<TIdxData *>(c.Master().List(okIndexes).Object(0));
    EXPECT_EQ(x->ObjName, QStringLiteral("ix_goods_day"));
    EXPECT_EQ(x->Def(), QStringLiteral("CREATE INDEX ix_goods_day ON public.goods(day_)"));
}

// An index of a table that has no schema is written without one: the
// server finds the table on its search path.
TEST(ModelConversion, PostgreSQLIndexWithoutSchema)
{
    TObjs objs;
    objs.SetDatabaseType(dbPostgreSQL);
    TIdxData x(&objs);
    x.ObjName = QStringLiteral("ix");
    x.TblName = QStringLiteral("Goods");
    x.AddFld(QStringLiteral("id"));
    EXPECT_EQ(x.Def(), QStringLiteral("CREATE INDEX ix ON \"Goods\"(id)"));
    EXPECT_EQ(x.DropDef(), QStringLiteral("DROP INDEX ix"));
}

} // namespace
