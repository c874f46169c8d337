// Constraint texts per dialect, the names servers generate, the key an
// unnamed constraint is filed under, and dropping keys without a name.
#include "ComparerFixture.h"
#include "NoMessageBox.h"

#include "TestText.h"

#include <gtest/gtest.h>

namespace {

using namespace dbcTest;
using TestSupport::Text;

// One name to judge. Table and fields belong to the input because some servers build the name from
// them, as orders_cust_id_fkey is built from orders and cust_id.
struct SysNameCase
{
    TDatabaseType db;
    TConstraintType type;
    const char *table;
    QStringList fields;
    const char *name;
    bool generated;
};

// GoogleTest finds this by its name and argument type and uses it to show the parameter of a
// failing case readably.
void PrintTo(const SysNameCase &c, std::ostream *os)
{
    *os << c.name;
}

class GeneratedNames : public ::testing::TestWithParam<SysNameCase>
{
};

// A generated name moves into SysName and leaves the constraint unnamed.
TEST_P(GeneratedNames, AreRecognised)
{
    const SysNameCase &c = GetParam();
    TObjs side;
    side.SetDatabaseType(c.db);
    TCtrData key(&side);
    key.SetCtType(c.type);
    key.SetTblName(Text(c.table));
    key.Fields = c.fields;
    key.SetObjName(Text(c.name));
    // The MSSQL and ASE checks also return their verdict, which is compared here. For the other
    // servers the verdict is read from the two name fields below.
    if (c.db == dbMSSQL)
        EXPECT_EQ(key.MSSQLCheckSysName(), c.generated);
    else if (c.db == dbSybaseASE)
        EXPECT_EQ(key.ASECheckSysName(), c.generated);
    else
        key.CheckSysName();
    // With orders_pkey as a generated name, ObjName ends up empty and SysName holds orders_pkey.
    // With a name that is not recognised, ObjName stays and SysName is empty.
    EXPECT_EQ(key.ObjName.isEmpty(), c.generated);
    EXPECT_EQ(key.SysName, c.generated ? Text(c.name) : QString());
}

// Several rows differ in one detail. PK__ORDERS__1A2B3C4D counts as generated for a primary key
// but not for a unique key. A PostgreSQL foreign key name needs its column, so orders_fkey is
// refused. For DB2, SQL followed by 15 digits is accepted and by 14 is not.
INSTANTIATE_TEST_SUITE_P(
    Dialects, GeneratedNames,
    ::testing::Values(SysNameCase{dbMSSQL, ctPKey, "ORDERS", {}, "PK__ORDERS__1A2B3C4D", true},
                      SysNameCase{dbMSSQL, ctDefault, "ORDERS", {}, "DF__ORDERS__QTY__0ABC1234", true},
                      SysNameCase{dbSybaseASE, ctPKey, "orders", {}, "PK__orders__1a2b3c4d", false},
                      SysNameCase{dbMSSQL, ctUnique, "ORDERS", {}, "PK__ORDERS__1A2B3C4D", false},
                      SysNameCase{dbMSSQL, ctCheck, "ORDERS", {}, "CK__ORDERS__1A2B3C4D", false},
                      SysNameCase{dbPostgreSQL, ctFKey, "orders", {"cust_id"}, "orders_cust_id_fkey", true},
                      SysNameCase{dbPostgreSQL, ctPKey, "orders", {"id"}, "orders_pkey", true},
                      SysNameCase{dbPostgreSQL, ctFKey, "orders", {"cust_id"}, "orders_fkey", false},
                      SysNameCase{dbDB2, ctPKey, "ORDERS", {}, "SQL061231235959120", true},
                      SysNameCase{dbDB2, ctPKey, "ORDERS", {}, "SQL06123123595912", false}),
    [](const ::testing::TestParamInfo<SysNameCase> &info) { return std::to_string(info.index); });

// One statement text per dialect and kind, from the same few constraints.
TEST(dbcConstraintsTest, TextsPerDialect)
{
    struct Row
    {
        TDatabaseType db;
        // Runs after the values common to the rows are set, so it can overwrite or clear them.
        std::function<void(TCtrData &)> setup;
        const char *def;
        const char *drop;
    };
    // A row starts from the name PK_ORDERS, the table ORDERS and the field ID; its setup states
    // what differs.
    const Row rows[] = {
        {dbMSSQL,
         [](TCtrData &c) {
             c.SetCtType(ctPKey);
             c.SetSchema(QStringLiteral("dbo"));
         },
         "ALTER TABLE dbo.ORDERS ADD CONSTRAINT PK_ORDERS PRIMARY KEY NONCLUSTERED (ID)",
         "ALTER TABLE dbo.ORDERS DROP CONSTRAINT PK_ORDERS"},
        {dbMSSQL,
         [](TCtrData &c) {
             // The brackets of the default are part of Body; the text builder copies them as they
             // are.
             c.SetCtType(ctDefault);
             c.Body = QStringLiteral("(0)");
         },
         "ALTER TABLE ORDERS ADD CONSTRAINT PK_ORDERS DEFAULT (0) FOR ID",
         "ALTER TABLE ORDERS DROP CONSTRAINT PK_ORDERS"},
        {dbSybaseASA,
         [](TCtrData &c) {
             // No type is set in this row: it relies on a fresh TCtrData being a foreign key.
             // Without a name, the drop statement goes by the referenced table, written without
             // its owner.
             c.ObjName.clear();
             c.OwnerName = QStringLiteral("DBA");
             c.RefOwner = QStringLiteral("DBA");
             c.RefTblName = QStringLiteral("PARTNER");
         },
         "ALTER TABLE DBA.ORDERS ADD FOREIGN KEY (ID) REFERENCES DBA.PARTNER",
         "ALTER TABLE DBA.ORDERS DROP FOREIGN KEY PARTNER"},
        {dbMySQL,
         [](TCtrData &c) {
             c.SetCtType(ctUnique);
             c.ObjName.clear();
             // With no constraint name the index name takes its place in both statements; the drop
             // text puts it in backquotes.
             c.IndexName = QStringLiteral("ux_orders");
         },
         "ALTER TABLE ORDERS ADD UNIQUE ux_orders (ID)", "ALTER TABLE ORDERS DROP KEY `ux_orders`"},
        {dbOracle,
         [](TCtrData &c) { c.SetCtType(ctNotNull); },
         "ALTER TABLE ORDERS MODIFY (ID CONSTRAINT PK_ORDERS NOT NULL)",
         "ALTER TABLE ORDERS DROP CONSTRAINT PK_ORDERS"},
        {dbInterBase,
         [](TCtrData &c) {
             c.SetCtType(ctCheck);
             c.ObjName.clear();
             // The name given by the engine is left out when the check is created, yet it is what
             // the drop statement uses.
             c.SysName = QStringLiteral("INTEG_5");
             c.Body = QStringLiteral("(ID > 0)");
         },
         "ALTER TABLE ORDERS ADD CHECK(ID > 0)", "ALTER TABLE ORDERS DROP CONSTRAINT INTEG_5"},
    };
    for (const Row &r : rows) {
        // The dialect is kept in the side and not in the constraint, so a row gets a side of its
        // own.
        TObjs side;
        side.SetDatabaseType(r.db);
        TCtrData c(&side);
        c.SetObjName(QStringLiteral("PK_ORDERS"));
        c.SetTblName(QStringLiteral("ORDERS"));
        c.Fields = QStringList{QStringLiteral("ID")};
        // Has to come after the setters above; otherwise the rows that clear ObjName would get
        // PK_ORDERS back.
        r.setup(c);
        EXPECT_EQ(c.Def().toStdString(), r.def);
        EXPECT_EQ(c.DropDef().toStdString(), r.drop);
    }
}

// Written inside its column's definition, a default of one column names no
// column; as a statement of its own it does.
TEST(dbcConstraintsTest, InlineDefaultHasNoForClause)
{
    TObjs side;
    side.SetDatabaseType(dbMSSQL);
    TCtrData c(&side);
    c.SetCtType(ctDefault);
    c.SetTblName(QStringLiteral("ORDERS"));
    c.Fields = QStringList{QStringLiteral("QTY")};
    c.Body = QStringLiteral("(0)");
    // The argument asks for the form used inside a column definition, where the column is already
    // known. Def below has to add FOR QTY itself.
    EXPECT_EQ(c.ConstraintDef(true).toStdString(), "DEFAULT (0)");
    EXPECT_EQ(c.Def().toStdString(), "ALTER TABLE ORDERS ADD DEFAULT (0) FOR QTY");
}

// Both sides file an unnamed key under its text with unquoted names, even
// in SQL dialect 3 where the statement quotes a reserved word.
TEST(dbcConstraintsTest, UnnamedKeyIsFiledUnderItsUnquotedText)
{
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    side.IBServerOptions.SetServerVersion(st_FireBird_2x);
    // ORDER is a reserved word, and dialect 3 is what allows it as a quoted name. ID needs no
    // quotes in either text.
    side.IBServerOptions.SetSQLDialect(3);
    FixtureBuilder b(side);
    b.Table("ORDER", {IdCol()});
    TCtrData *key = b.Key("", "ORDER", {"ID"});
    EXPECT_EQ(key->Def(), QStringLiteral("ALTER TABLE \"ORDER\" ADD PRIMARY KEY (ID)"));
    EXPECT_EQ(key->ObjKeyDef(), QStringLiteral("ALTER TABLE ORDER ADD PRIMARY KEY (ID)"));
    // Building the unquoted text must leave the side's dialect as it was, or later statements
    // would lose their quotes.
    EXPECT_EQ(side.IBServerOptions.SQLDialect(), 3);
    // The lookup finds the very object the builder returned, which shows that the key is filed
    // under ObjKeyDef and not under Def.
    EXPECT_EQ(side.GetConstraint(QStringLiteral("ALTER TABLE ORDER ADD PRIMARY KEY (ID)")), key);
}

// A Firebird key the master changed is dropped by the name the engine gave
// it; one that has no name at all cannot be dropped, which is an error
// naming its table, and nothing else is dropped in its place.
TEST_F(NoMessageBox, UnnamedFirebirdKeyIsDroppedByItsEngineName)
{
    // The first round has an engine name to drop by, the second has none.
    for (const char *sysName : {"INTEG_12", ""}) {
        Comparison run;
        // The master's key covers ID and CODE, the target's just ID, so the old key has to be
        // dropped before the new one can be added.
        run.master.fill = [](FixtureBuilder &b) {
            b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20).NotNull()});
            b.Key("PK_GOODS", "GOODS", {"ID", "CODE"});
        };
        run.target.fill = [sysName](FixtureBuilder &b) {
            b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20).NotNull()});
            b.Key("", "GOODS", {"ID"})->SysName = Text(sysName);
        };
        // The comparison succeeds in the second round too: a key that cannot be dropped is
        // reported and does not stop the run.
        ASSERT_TRUE(run.Run());
        const QString script = Render(run.exec);
        if (*sysName) {
            EXPECT_TRUE(script.contains(QStringLiteral("ALTER TABLE GOODS DROP CONSTRAINT INTEG_12;")));
            EXPECT_TRUE(run.errors.isEmpty());
        } else {
            // Searches for the operation name in the rendered script, so a drop of another object
            // would be noticed as well.
            EXPECT_FALSE(script.contains(QStringLiteral("odbDrop")));
            ASSERT_EQ(run.errors.size(), 1);
            EXPECT_TRUE(run.errors.first().contains(QStringLiteral("GOODS")));
            // The same error reaches the handler and the message manager's counter, once in each.
            EXPECT_EQ(run.comparer.MsgManager().GetErrCount(), 1);
        }
    }
}

} // namespace
