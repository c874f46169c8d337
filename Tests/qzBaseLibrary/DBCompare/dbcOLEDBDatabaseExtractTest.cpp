// The OLE DB catalogue reader: its checks, the schema-rowset steps over
// rows given as data (an Access-like source), and the ODBC catalogue read
// live on MariaDB and PostgreSQL through their ODBC drivers.

#include "LiveServer.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcCompObj.h"
#include "dbcConnection_ADO.h"
#include "dbcConnection_IBDAC.h"
#include "dbcDBStructure.h"
#include "dbcMSAccessDatabaseExtract.h"

#include "ADODataSet.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using dbcTest::LiveServer;

// A reader whose rowsets are rows given by the test.
class TRowsExtract : public TMSAccessDBExtract
{
public:
    // Maps a schema kind to its field names and its rows. The values of a row stand in the order
    // of the names, so a column added to one must be added to both.
    std::map<TSchemaInfo, std::pair<QStringList, std::vector<QVariantList>>> Rowsets;

protected:
    // Takes the place of the provider's schema call, so the extract steps run over these rows with
    // no connection. A kind the test did not fill throws, and the steps meet it as a provider that
    // refuses the rowset.
    void OpenSchema(TSchemaInfo Kind, TADODataSet &DataSet) override
    {
        auto it = Rowsets.find(Kind);
        if (it == Rowsets.end())
            throw std::runtime_error("Object or provider is not capable of performing requested operation.");
        DataSet.SetRows(it->second.first, it->second.second);
    }
};

QStringList Names(std::initializer_list<const char *> List)
{
    QStringList l;
    for (const char *n : List)
        l << QLatin1String(n);
    return l;
}

// Walks the ways a run can end early, from a connection of the wrong kind to one that cannot open.
// The list is emptied between the steps so that each check sees the messages of its own run.
TEST(TOLEDBExtract, RefusesAConnectionOfAnotherKindAndReportsTheMissingADOX)
{
    TDBStructure side;
    QStringList errors;
    TOLEDBExtract extract;
    extract.SetDBStructure(&side);
    extract.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    TDBCConnectionIBDAC firebird;
    extract.SetConnection(&firebird);
    EXPECT_FALSE(extract.ExtractDatabase());
    // The whole list is compared, so a second message after the refusal would fail the test too.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Connection.ConnectionType must be: cnADO.")});

    errors.clear();
    TMSAccessDBExtract access;
    access.SetDBStructure(&side);
    access.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    EXPECT_FALSE(access.ExtractDatabase());
    EXPECT_EQ(errors, QStringList{QStringLiteral("TMSAccessDBExtract.ExtractDatabase(): Connection property not assigned.")});

    // Without a TADOConnection the run reports it and answers true.
    errors.clear();
    // This connection has the right kind but holds no TADOConnection yet. Both it and the
    // extractor report into the same list, hence the check for one message among others instead of
    // the whole list.
    TDBCConnectionADO ado;
    ado.SetDatabaseType(dbCustomOLEDB);
    ado.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    access.SetConnection(&ado);
    EXPECT_TRUE(access.ExtractDatabase());
    EXPECT_TRUE(errors.contains(QStringLiteral("ADOConnection not assigned."))) << qPrintable(errors.join(u'\n'));

    // The ADOX path (on after construction) cannot run here.
    errors.clear();
    TADOConnection nowhere;
    // No driver has this name, so opening fails on any machine. The wording depends on the
    // platform, and the test asks only that something was reported.
    nowhere.ConnectionString = QStringLiteral("Provider=MSDASQL;Driver={No such driver};");
    ado.SetConnection(&nowhere);
    EXPECT_FALSE(access.ExtractDatabase());
    ASSERT_FALSE(errors.isEmpty());
}

TEST(TOLEDBExtract, SchemaRowsetStepsOverRows)
{
    TRowsExtract extract;
    TDBStructure side;
    extract.SetDBStructure(&side);
    QStringList errors;
    extract.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    const QStringList columnFields = Names({"TABLE_NAME", "COLUMN_NAME", "ORDINAL_POSITION", "COLUMN_HASDEFAULT",
                                            "COLUMN_DEFAULT", "IS_NULLABLE", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH",
                                            "NUMERIC_PRECISION", "NUMERIC_SCALE", "DESCRIPTION"});
    // Of these four rows only the two of type TABLE become tables at first. The SYSTEM TABLE row
    // is held back until AllowSystemTables is set, and the VIEW row is not counted among the
    // tables.
    extract.Rowsets[siTables] = {Names({"TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "DESCRIPTION"}),
                                 {{QVariant(), "Orders", "TABLE", "the orders"},
                                  {QVariant(), "Lines", "TABLE", QVariant()},
                                  {QVariant(), "MSysObjects", "SYSTEM TABLE", QVariant()},
                                  {QVariant(), "Totals", "VIEW", QVariant()}}};
    // The rows pair a DATA_TYPE with the length where it decides the field type: 130 with length 0
    // is expected as iftNText, 130 with length 20 as iftNVarChar. Type 16 is there to be unknown
    // to the reader.
    extract.Rowsets[siColumns] = {columnFields,
                                  {{"Orders", "ID", 1, false, QVariant(), false, 3, QVariant(), 10, 0, QVariant()},
                                   {"Orders", "Note", 2, true, "'none'", true, 130, 0, QVariant(), QVariant(), "memo"},
                                   {"Orders", "Price", 3, false, QVariant(), true, 131, QVariant(), 19, 4, QVariant()},
                                   {"Orders", "Odd", 4, false, QVariant(), true, 16, QVariant(), 3, 0, QVariant()},
                                   {"Lines", "OrderID", 1, false, QVariant(), false, 3, QVariant(), 10, 0, QVariant()},
                                   {"Lines", "Pos", 2, false, QVariant(), false, 3, QVariant(), 10, 0, QVariant()},
                                   {"Lines", "Code", 3, false, QVariant(), false, 130, 20, QVariant(), QVariant(),
                                    QVariant()}}};
    // Neither LinesKey nor R1 is listed here, so the key of Lines and the foreign key must come
    // from the index and foreign key rowsets. The ODD row checks that a type the reader does not
    // know is reported.
    extract.Rowsets[siTableConstraints] = {Names({"CONSTRAINT_NAME", "TABLE_NAME", "CONSTRAINT_TYPE", "DESCRIPTION"}),
                                           {{"PrimaryKey", "Orders", "PRIMARY KEY", QVariant()},
                                            {"CK_Price", "Orders", "CHECK", QVariant()},
                                            {"CK_Pos", "Lines", "CHECK", QVariant()},
                                            {"X", "Lines", "ODD", QVariant()}}};
    // The names here carry the table in brackets, while the constraint rowset has them bare:
    // [Orders].CK_Price has to be matched to CK_Price of Orders for the clause to reach its
    // constraint.
    extract.Rowsets[siCheckConstraints] = {Names({"CONSTRAINT_NAME", "CHECK_CLAUSE", "DESCRIPTION"}),
                                           {{"[Orders].CK_Price", "Price >= 0", "no negative prices"},
                                            {"[Lines].CK_Pos", "Pos > 0", QVariant()}}};
    // An index has one row for each of its columns, and rows of the same name are gathered in row
    // order: LinesKey becomes OrderID, Pos. A row with PRIMARY_KEY set yields a key constraint,
    // which takes its Clustered flag from here as well.
    extract.Rowsets[siIndexes] = {Names({"TABLE_NAME", "INDEX_NAME", "PRIMARY_KEY", "UNIQUE", "CLUSTERED", "COLUMN_NAME"}),
                                  {{"Orders", "PrimaryKey", true, true, false, "ID"},
                                   {"Lines", "LinesKey", true, true, true, "OrderID"},
                                   {"Lines", "LinesKey", true, true, true, "Pos"},
                                   {"Lines", "ByCode", false, true, false, "Code"}}};
    extract.Rowsets[siForeignKeys] = {Names({"FK_NAME", "FK_TABLE_NAME", "FK_COLUMN_NAME", "PK_TABLE_NAME", "PK_COLUMN_NAME"}),
                                      {{"R1", "Lines", "OrderID", "Orders", "ID"},
                                       {"R1", "Lines", "Pos", "Orders", "Note"},
                                       {"R1", "Lines", "Code", "Orders", "Price"}}};
    // ExtractDB is called directly because ExtractDatabase would first ask for a connection, and
    // this extractor has none.
    extract.ExtractDB();
    // The reference is used again after the second ExtractDB below, so the test relies on the side
    // keeping the same TObjs from run to run.
    TObjs &m = *side.GetMetadata();

    ASSERT_EQ(m.Tables().Count(), 2);
    TTblData *orders = m.GetTable(QStringLiteral("Orders"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->Description, QStringLiteral("the orders"));
    // Four fields, not three: the column Odd stays in the table although its type is unknown.
    ASSERT_EQ(orders->Fields.Count(), 4);
    EXPECT_EQ(orders->Fields.At(0)->FieldType, iftInteger);
    EXPECT_FALSE(orders->Fields.At(0)->Nullable);
    EXPECT_EQ(orders->Fields.At(1)->FieldType, iftNText);
    EXPECT_EQ(orders->Fields.At(1)->DefaultValue, QStringLiteral("'none'"));
    EXPECT_EQ(orders->Fields.At(2)->FieldType, iftNumeric);
    EXPECT_EQ(orders->Fields.At(2)->Precision, 19);
    EXPECT_EQ(orders->Fields.At(2)->Scale, 4);
    // Both messages come from one run, which shows that an unknown type or constraint does not
    // stop the steps that follow.
    EXPECT_TRUE(errors.contains(QStringLiteral("Unknown datatype: 16"))) << qPrintable(errors.join(u'\n'));
    EXPECT_TRUE(errors.contains(QStringLiteral("Unknown constraint type: ODD")));
    EXPECT_EQ(m.GetTable(QStringLiteral("Lines"))->Fields.At(2)->FieldType, iftNVarChar);

    TCtrData *ordersKey = nullptr, *linesKey = nullptr, *fk = nullptr, *price = nullptr, *pos = nullptr;
    // The primary keys are told apart by table, since the one of Orders is expected to have no
    // name. The other constraints are picked by name, and a pointer left null fails its own ASSERT
    // below.
    ForEachObjOf<TCtrData>(&m, okConstraints, [&](TCtrData *c) {
        if (c->CtType == ctPKey)
            (c->TblName == QLatin1String("Orders") ? ordersKey : linesKey) = c;
        else if (c->ObjName == QLatin1String("R1"))
            fk = c;
        else if (c->ObjName == QLatin1String("CK_Price"))
            price = c;
        else if (c->ObjName == QLatin1String("CK_Pos"))
            pos = c;
    });
    // Access's key named PrimaryKey has no name of its own.
    ASSERT_NE(ordersKey, nullptr);
    EXPECT_TRUE(ordersKey->ObjName.isEmpty());
    EXPECT_EQ(ordersKey->Fields, QStringList{QStringLiteral("ID")});
    ASSERT_NE(linesKey, nullptr);
    EXPECT_EQ(linesKey->ObjName, QStringLiteral("LinesKey"));
    EXPECT_EQ(linesKey->Fields, (QStringList{QStringLiteral("OrderID"), QStringLiteral("Pos")}));
    EXPECT_TRUE(linesKey->Clustered);
    // One foreign key spread over three rows.
    ASSERT_NE(fk, nullptr);
    // Fields and RefFlds are parallel lists: OrderID refers to ID, Pos to Note and Code to Price.
    // A change of order in one of them alone would change the meaning of the key.
    EXPECT_EQ(fk->Fields, (QStringList{QStringLiteral("OrderID"), QStringLiteral("Pos"), QStringLiteral("Code")}));
    EXPECT_EQ(fk->RefFlds, (QStringList{QStringLiteral("ID"), QStringLiteral("Note"), QStringLiteral("Price")}));
    ASSERT_NE(price, nullptr);
    // The rowset holds the bare clause Price >= 0; the reader adds the parentheses.
    EXPECT_EQ(price->Body, QStringLiteral("(Price >= 0)"));
    ASSERT_NE(pos, nullptr);
    EXPECT_TRUE(pos->Body.isEmpty());
    TIdxData *byCode = m.GetIndex(QStringLiteral("ByCode"));
    ASSERT_NE(byCode, nullptr);
    EXPECT_TRUE(byCode->Unique);

    // With system tables allowed, Access's own tables come too.
    extract.AllowSystemTables = true;
    // The second run goes into the same side. The pointers taken above are not used after it, and
    // the table is looked up afresh.
    extract.ExtractDB();
    EXPECT_NE(m.GetTable(QStringLiteral("MSysObjects")), nullptr);
}

// The ODBC catalogue of a live database read as an OLE DB source.
void ExpectCatalogueRead(LiveServer &Server)
{
    // The skip and the ASSERT macros return from this function only, not from the test that called
    // it. The tests therefore have this call as their whole body.
    if (!Server.Available())
        GTEST_SKIP() << qPrintable(Server.SkipReason());
    // A server that is not available skips the test, while one that is available but reports a
    // failure makes the test fail.
    ASSERT_TRUE(Server.Failure().isEmpty()) << qPrintable(Server.Failure());
    QString error;
    // An empty name means the database was not created, with the reason in error. The later steps
    // use the returned name, not the one asked for.
    const QString db = Server.CreateDatabase(QStringLiteral("odbc"), &error);
    ASSERT_FALSE(db.isEmpty()) << qPrintable(error);
    // The statements keep to SQL that both servers take. The names are unquoted and in lower case
    // because PostgreSQL folds unquoted names to lower case, so the same expected names hold for
    // both. The parent comes first because the foreign key refers to it.
    ASSERT_TRUE(Server.Execute(db, QStringLiteral(
        "CREATE TABLE parent (id INT NOT NULL, code VARCHAR(10) NOT NULL, PRIMARY KEY (id));\n"
        "CREATE TABLE child (id INT NOT NULL, parent_id INT NOT NULL, price DECIMAL(10,2),\n"
        "  PRIMARY KEY (id), CONSTRAINT fk_child_parent FOREIGN KEY (parent_id) REFERENCES parent (id));\n"
        "CREATE INDEX idx_child_parent ON child (parent_id);\n"
        "CREATE UNIQUE INDEX uk_parent_code ON parent (code);\n"), &error)) << qPrintable(error);

    // Declared before the connection that is given its address, so that it is destroyed after it.
    TADOConnection ado;
    ado.ConnectionString = Server.OdbcConnectionString(db);
    TDBCConnectionADO connection;
    connection.SetConnection(&ado);
    connection.SetDatabaseType(dbCustomOLEDB);
    TOLEDBExtract extract;
    // The flag is on after construction, so it has to be cleared for the catalogue to be read
    // through the schema rowsets.
    extract.ADOXPath = false;
    TDBStructure side;
    QStringList errors;
    extract.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    // Messages of the connection go to the same list, so the check for no errors covers both
    // objects.
    connection.OnErrorMessage = extract.OnErrorMessage;
    extract.SetConnection(&connection);
    extract.SetDBStructure(&side);
    ASSERT_TRUE(extract.ExtractDatabase()) << qPrintable(errors.join(u'\n'));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    // The test never opens the connection itself; after the run it must be closed again.
    EXPECT_FALSE(connection.GetConnected());
    TObjs &m = *side.GetMetadata();

    TTblData *parent = m.GetTable(QStringLiteral("parent"));
    TTblData *child = m.GetTable(QStringLiteral("child"));
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->Fields.Count(), 3);
    EXPECT_EQ(child->Fields.At(0)->ObjName, QStringLiteral("id"));
    EXPECT_EQ(child->Fields.At(0)->FieldType, iftInteger);
    EXPECT_FALSE(child->Fields.At(0)->Nullable);
    // The two drivers may name this type differently, so either is accepted. Precision and scale
    // have to be exact: DECIMAL(10,2) gives 10 and 2.
    EXPECT_TRUE(child->Fields.At(2)->FieldType == iftDecimal || child->Fields.At(2)->FieldType == iftNumeric);
    EXPECT_EQ(child->Fields.At(2)->Precision, 10);
    EXPECT_EQ(child->Fields.At(2)->Scale, 2);
    EXPECT_TRUE(child->Fields.At(2)->Nullable);
    const TFldData *code = parent->Fields.Find(QStringLiteral("code"));
    ASSERT_NE(code, nullptr);
    // A driver may report the column as wide or narrow text; the length is 10 in both cases.
    EXPECT_TRUE(code->FieldType == iftVarchar || code->FieldType == iftNVarChar);
    EXPECT_EQ(code->Length, 10);

    // Keys are compared as text, so one list serves both servers. The name of a primary key is
    // left out because each server makes up its own, while the foreign key was named in the script
    // and is checked by that name.
    QStringList keys;
    ForEachObjOf<TCtrData>(&m, okConstraints, [&](TCtrData *c) {
        if (c->CtType == ctPKey)
            keys << QStringLiteral("PK %1(%2)").arg(c->TblName, c->Fields.join(u','));
        else if (c->CtType == ctFKey)
            keys << QStringLiteral("FK %1 %2(%3) -> %4(%5)")
                        .arg(c->ObjName, c->TblName, c->Fields.join(u','), c->RefTblName, c->RefFlds.join(u','));
    });
    // Sorting makes the result independent of the order in which the catalogue returns the keys.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("FK fk_child_parent child(parent_id) -> parent(id)"),
                                 QStringLiteral("PK child(id)"), QStringLiteral("PK parent(id)")}));
    // Indexes are looked up by name, so others that a server makes for its keys do not disturb the
    // test.
    TIdxData *byParent = m.GetIndex(QStringLiteral("idx_child_parent"));
    ASSERT_NE(byParent, nullptr);
    EXPECT_FALSE(byParent->Unique);
    ASSERT_EQ(byParent->Flds.Count(), 1);
    EXPECT_EQ(byParent->Flds.At(0)->ObjName, QStringLiteral("parent_id"));
    TIdxData *unique = m.GetIndex(QStringLiteral("uk_parent_code"));
    ASSERT_NE(unique, nullptr);
    EXPECT_TRUE(unique->Unique);
}

// The live tests have a suite name of their own, so a filter can run them or leave them out apart
// from the tests over given rows.
TEST(TOLEDBExtractLive, ReadsMariaDBThroughODBC)
{
    ExpectCatalogueRead(LiveServer::Shared(LiveServer::MariaDB));
}

TEST(TOLEDBExtractLive, ReadsPostgreSQLThroughODBC)
{
    ExpectCatalogueRead(LiveServer::Shared(LiveServer::PostgreSQL));
}

} // namespace
