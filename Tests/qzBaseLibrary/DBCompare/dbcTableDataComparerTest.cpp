// The table-data comparer over two embedded Firebird databases made by the
// test: the merge of the two row streams, the value texts of each kind, the
// configuration errors, the script and BLOB files, and immediate mode. Then
// Access and OLE DB sources, whose columns come from the ADO columns schema
// rowset, through the ADO stand-in on a live MariaDB.
#include "EmbeddedDatabase.h"
#include "LiveSide.h"
#include "NoMessageBox.h"

#include "dbcConnection_ADO.h"
#include "dbcConnection_IBDAC.h"
#include "dbcIBSQLExec.h"
#include "dbcTableDataComparer.h"
#include "IBCConnection.h"
#include "TestDatabase.h"
#include "TestFolders.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using dbcTest::EmbeddedDatabase;

// Each row gives a double and the exact text expected for a script. The text is one digit before
// the point, up to 17 after it with trailing zeros cut, and an exponent without plus sign or
// padding. An exponent of zero is dropped, so 2.5 stays "2.5" while 0.125 becomes "1.25E-1".
TEST(dbcTableDataScientific, ShortensAndReadsBack)
{
    struct Row
    {
        double value;
        const char *text;
    };
    // The values 2.4 and 1e300 have no exact binary form, so their texts show the stored double:
    // 2.4 gives "2.39999999999999991". 1e22 is exact and gives "1E22". NaN has no numeric literal,
    // so its text carries a comment as well.
    const Row rows[] = {
        {2.5, "2.5"},
        {-1250, "-1.25E3"},
        {2147483647.0, "2.147483647E9"},
        {1e22, "1E22"},
        {1e300, "1.00000000000000005E300"},
        {0.125, "1.25E-1"},
        {0, "0"},
        {2.4, "2.39999999999999991"},
        {std::numeric_limits<double>::quiet_NaN(), "nan /* nan */"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ScientificScriptText(row.value).toStdString(), row.text) << row.value;
}

// Firebird reads a date with dots as day.month.year but one with slashes as month/day/year. A
// day-first pattern written with slashes would therefore swap day and month, or fail for days
// above 12.
TEST(dbcTableDataFormats, DatePatternsWriteDotsForSlashes)
{
    // Day, month, hour, minute and second are all single digits and the milliseconds have two, so
    // missing zero padding would show in the results.
    const QDateTime t(QDate(2026, 3, 1), QTime(8, 5, 9, 42));
    // "mm" has two meanings here: the month after "dd/", but the minutes after "hh:". March gives
    // 03 in the date part and 05 comes out in the time part.
    EXPECT_EQ(FormatDateTimePattern(QStringLiteral("dd/mm/yyyy hh:mm:ss"), t).toStdString(), "01.03.2026 08:05:09");
    // "nn" means minutes wherever it stands, and "zzz" pads the milliseconds to three digits, so
    // 42 gives "042".
    EXPECT_EQ(FormatDateTimePattern(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), t).toStdString(),
              "2026-03-01 08:05:09.042");
    // Single-letter parts are not padded, and text between quotes is copied without its quotes
    // instead of being read as pattern letters.
    EXPECT_EQ(FormatDateTimePattern(QStringLiteral("d/m/yy 'at' h:nn"), t).toStdString(), "1.3.26 at 8:05");
}

// One side: an embedded database and the library's connection to it.
struct TableDataSide
{
    // The binding is given a pointer to ib, so ib must live as long as the binding. DatabaseName
    // is set by hand because the comparer's messages quote it, as the expected texts of the error
    // test show.
    TableDataSide()
    {
        db.Configure(ib);
        binding.SetDatabase(&ib);
        binding.ConnectionOptions()->DatabaseName = db.file;
    }
    // Runs one statement over a connection of its own that lasts for this call, apart from the
    // connection the comparer uses. The values fill the "?" placeholders in order.
    void Exec(const QString &sql, const QVariantList &values = {})
    {
        TestSupport::Database d(db.file);
        d.Exec(sql, values);
    }
    // The order of these members matters: they are destroyed in reverse, so the binding goes
    // before the connection it points to, and the connection before the database.
    EmbeddedDatabase db;
    TIBCConnection ib;
    TDBCConnectionIBDAC binding;
};

// A statement as OnAddResultSQL reported it. The type is kept beside the text so that Rows can
// pick out the row changes without parsing SQL.
struct EmittedStatement
{
    TStatType type;
    QString text;
};

class dbcTableDataComparerTest : public NoMessageBox
{
protected:
    // The base class is set up first. A test that needs another target, mode or executor changes
    // the comparer after this and before CompareData.
    void SetUp() override
    {
        NoMessageBox::SetUp();
        Wire(comparer);
        comparer.SetScriptFileName(QDir(dir.path()).filePath(QStringLiteral("goods.sql")));
    }
    // Ties a comparer to both sides and to the fixture's lists. All comparers wired here append to
    // the same log, errors and emitted, so a test that runs a second one must clear what it wants
    // to check afresh.
    void Wire(TTableDataComparer &c)
    {
        c.SetDBCConnectionMaster(&master.binding);
        c.SetDBCConnectionTarget(&target.binding);
        c.OnLogNextLine = [this](QObject *, const QString &t) { log << t; };
        c.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
        c.OnAddResultSQL = [this](QObject *, bool &, const QString &text, TStatType type, const QString &, TDbObject,
                                  TDbOperation) { emitted.push_back({type, text}); };
    }
    void BothSides(const QString &sql)
    {
        master.Exec(sql);
        target.Exec(sql);
    }
    // The same name goes to both sides. CustomKeyFields supplies the key, so a table needs no
    // primary key for its rows to be paired.
    void Table(const QString &name, const QStringList &keys = {QStringLiteral("ID")})
    {
        comparer.TableNameMaster = comparer.TableNameTarget = name;
        comparer.CustomKeyFields = keys;
    }
    // The INSERT, UPDATE and DELETE statements emitted.
    QStringList Rows() const
    {
        // Statements of other types are left out, so the tests can compare the row changes as an
        // exact, ordered list.
        QStringList rows;
        for (const EmittedStatement &e : emitted)
            if (e.type == stInsert || e.type == stUpdate || e.type == stDelete)
                rows << e.text;
        return rows;
    }
    // Compares Table of the master with Target again, by ID: after the
    // changes no statement is left.
    void CompareAgain(TDBCCustomConnection *Target, const QString &Table = QStringLiteral("GOODS"))
    {
        // Wire points the new comparer at the fixture's target, so the Target argument has to be
        // set after it. The separate script name keeps this run from writing over goods.sql.
        TTableDataComparer again;
        Wire(again);
        again.SetDBCConnectionTarget(Target);
        again.TableNameMaster = again.TableNameTarget = Table;
        again.CustomKeyFields = {QStringLiteral("ID")};
        again.SetScriptFileName(QDir(dir.path()).filePath(QStringLiteral("again.sql")));
        // The log is cleared so that Counts finds this run's line and not the earlier one. The
        // errors are kept, so an error left from the first run fails the check below.
        log.clear();
        emitted.clear();
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
        // checks.
        ASSERT_TRUE(again.CompareData());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(Rows().isEmpty()) << Rows().join(u'\n').toStdString();
    }
    // Returns the first summary line in the log, or an empty string if no comparison has logged
    // one. After two runs without clearing the log it would still give the first run's numbers.
    QString Counts() const
    {
        for (const QString &line : log)
            if (line.startsWith(QLatin1String("Equal: ")))
                return line;
        return QString();
    }

    // The comparer is declared after the folder and the two sides, so it is destroyed before the
    // connections it points to and before the folder its script lies in.
    TestSupport::TempDir dir{QStringLiteral("dbc-tabledata")};
    TableDataSide master;
    TableDataSide target;
    TTableDataComparer comparer;
    QStringList log;
    QStringList errors;
    std::vector<EmittedStatement> emitted;
};

// The master holds keys 1, 2, 4 and the target 2, 3, 4. Key 1 is below the target's 2 and gives an
// INSERT, 2 pairs and is equal, 3 is below the master's 4 and gives a DELETE, and 4 pairs with
// another title and gives an UPDATE.
TEST_F(dbcTableDataComparerTest, MergeGivesInsertDeleteUpdateInKeyOrder)
{
    BothSides(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(20))"));
    for (const char *row : {"1, 'one'", "2, 'two'", "4, 'four'"})
        master.Exec(QStringLiteral("INSERT INTO T VALUES (%1)").arg(QLatin1String(row)));
    for (const char *row : {"2, 'two'", "3, 'three'", "4, 'old'"})
        target.Exec(QStringLiteral("INSERT INTO T VALUES (%1)").arg(QLatin1String(row)));
    Table(QStringLiteral("T"));

    ASSERT_TRUE(comparer.CompareData());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("INSERT INTO T (ID, TITLE)\r\nVALUES(1, 'one')"),
                                   QStringLiteral("DELETE FROM T WHERE ID = 3"),
                                   QStringLiteral("UPDATE T SET \r\nTITLE='four'\r\nWHERE ID = 4")}));
    // "All" counts distinct keys, not rows read: the six rows of both sides hold the keys 1 to 4.
    EXPECT_EQ(Counts(), QStringLiteral("Equal: 1, Inserted: 1, Updated: 1, Deleted: 1, All: 4."));
}

TEST_F(dbcTableDataComparerTest, EqualRowsGiveNothing)
{
    // Row 2 has a NULL title on both sides. SQL would not call two NULLs equal, but the comparer
    // must, or such rows would be updated on every run.
    BothSides(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL, TITLE VARCHAR(20))"));
    BothSides(QStringLiteral("INSERT INTO T VALUES (1, 'one')"));
    BothSides(QStringLiteral("INSERT INTO T VALUES (2, NULL)"));
    Table(QStringLiteral("T"));
    ASSERT_TRUE(comparer.CompareData());
    EXPECT_TRUE(Rows().isEmpty()) << Rows().join(u'\n').toStdString();
    EXPECT_EQ(Counts(), QStringLiteral("Equal: 2, Inserted: 0, Updated: 0, Deleted: 0, All: 2."));
}

// Firebird returns null keys first: a null key must pair with its
// counterpart rather than give a delete and an insert.
TEST_F(dbcTableDataComparerTest, NullKeyRowPairsWithItsCounterpart)
{
    // ID is declared without NOT NULL so that it can hold the null key.
    BothSides(QStringLiteral("CREATE TABLE T (ID INTEGER, TITLE VARCHAR(20))"));
    master.Exec(QStringLiteral("INSERT INTO T VALUES (NULL, 'new')"));
    target.Exec(QStringLiteral("INSERT INTO T VALUES (NULL, 'old')"));
    BothSides(QStringLiteral("INSERT INTO T VALUES (1, 'same')"));
    Table(QStringLiteral("T"));
    ASSERT_TRUE(comparer.CompareData());
    // The condition has to be "is Null", since "ID = NULL" is true for no row and the UPDATE would
    // change nothing.
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("UPDATE T SET \r\nTITLE='new'\r\nWHERE ID is Null")});
    EXPECT_EQ(Counts(), QStringLiteral("Equal: 1, Inserted: 0, Updated: 1, Deleted: 0, All: 2."));
}

TEST_F(dbcTableDataComparerTest, ValueTextsOfEachKindRunOnTheEngine)
{
    // One column for each way a value is written. "Date" is quoted because it is a reserved word
    // and has mixed case, and the generated INSERT must quote it too. The target's table stays
    // empty, so the single master row becomes one INSERT.
    const QString table = QStringLiteral(
        "CREATE TABLE V (ID INTEGER NOT NULL, B BOOLEAN, F DOUBLE PRECISION, BIG DOUBLE PRECISION, "
        "N NUMERIC(18,4), M BLOB SUB_TYPE 0, D DATE, TS TIMESTAMP, TM TIME, RAW CHAR(3) CHARACTER SET OCTETS, "
        "\"Date\" VARCHAR(10), BIGN NUMERIC(18,2))");
    BothSides(table);
    // The BLOB is bound as a parameter and is empty rather than NULL. It must still give a
    // placeholder in the script and not Null.
    master.Exec(QStringLiteral("INSERT INTO V VALUES (1, TRUE, 2.5, 2147483647, 12.5, ?, '2026-12-14', "
                               "'2026-12-14 10:20:30.123', '23:59:58', x'01FF00', 'it''s', 1234567890123456.78)"),
                {QByteArray("")});
    Table(QStringLiteral("V"));
    // The executor is attached before CompareData so that it receives the generated statements.
    // They are run from it further down without reading the script file.
    TIBSQLExec exec;
    exec.DatabaseType = dbInterBase;
    comparer.SetSQLExec(&exec);

    ASSERT_TRUE(comparer.CompareData());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(Rows().size(), 1);
    // NUMERIC(18,4) is written like a float, 12.5 as 1.25E1, while NUMERIC(18,2) keeps its plain
    // digits: 1234567890123456.78 has 18 of them, more than a double holds reliably. Day 14 makes
    // the day-first order of the dates visible.
    EXPECT_EQ(Rows().first().toStdString(),
              "INSERT INTO V (ID, B, F, BIG, N, M, D, TS, TM, RAW, \"Date\", BIGN)\r\n"
              "VALUES(1, TRUE, 2.5, 2.147483647E9, 1.25E1, :h00000000_00000000, '14.12.2026', "
              "'14.12.2026 10:20:30.123', '23:59:58', x'01FF00', 'it''s', 1234567890123456.78)");

    // The engine takes every literal back as the same value.
    exec.SetConnection(&target.binding);
    exec.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
    // The executor already has its connection, so the CONNECT statements are marked as executed
    // beforehand and the run does not open the database again.
    for (int i = 0; i < exec.GetStatementsCount(); ++i)
        if (exec.GetStatement(i)->StatType == stConnect)
            exec.GetStatement(i)->Executed = true;
    EXPECT_TRUE(exec.ExecuteScript()) << errors.join(u'\n').toStdString();
    CompareAgain(&target.binding, QStringLiteral("V"));
    EXPECT_EQ(Counts(), QStringLiteral("Equal: 1, Inserted: 0, Updated: 0, Deleted: 0, All: 1."));
}

// The byte strings differ in their last byte alone, and both changed columns must appear in one
// UPDATE with the master's values.
TEST_F(dbcTableDataComparerTest, FloatsThatDifferGiveAnUpdate)
{
    BothSides(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL, F DOUBLE PRECISION, C CHAR(2) CHARACTER SET OCTETS)"));
    master.Exec(QStringLiteral("INSERT INTO T VALUES (1, 2.5, x'0102')"));
    target.Exec(QStringLiteral("INSERT INTO T VALUES (1, 2.4, x'0103')"));
    Table(QStringLiteral("T"));
    ASSERT_TRUE(comparer.CompareData());
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("UPDATE T SET \r\nF=2.5,\r\nC=x'0102'\r\nWHERE ID = 1")});
}

// The rows are stored as 2, 1 but expected as 1, 2, so the order comes from the key and not from
// the order of insertion.
TEST_F(dbcTableDataComparerTest, WithoutTargetEveryRowIsAnInsertIntoTheMastersTable)
{
    master.Exec(QStringLiteral("CREATE TABLE SRC (ID INTEGER NOT NULL, TITLE VARCHAR(20))"));
    master.Exec(QStringLiteral("INSERT INTO SRC VALUES (2, 'b')"));
    master.Exec(QStringLiteral("INSERT INTO SRC VALUES (1, 'a')"));
    // The target table name is left empty on purpose, so the Table helper is not used. With a
    // target table named but no connection, CompareData refuses to run, as the next test shows.
    comparer.TableNameMaster = QStringLiteral("SRC");
    comparer.CustomKeyFields = {QStringLiteral("ID")};
    comparer.SetDBCConnectionTarget(nullptr);
    ASSERT_TRUE(comparer.CompareData());
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("INSERT INTO SRC (ID, TITLE)\r\nVALUES(1, 'a')"),
                                   QStringLiteral("INSERT INTO SRC (ID, TITLE)\r\nVALUES(2, 'b')")}));
}

TEST_F(dbcTableDataComparerTest, ConfigurationAndPreparationErrors)
{
    BothSides(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL, TITLE VARCHAR(20))"));
    // setUp spoils one setting of a valid comparer. result is what CompareData must return, and
    // error is the first message without its "Error: " prefix.
    struct Row
    {
        const char *name;
        std::function<void(TTableDataComparer &)> setUp;
        // False stands for settings refused at the start, true for trouble met while preparing the
        // table. A true result therefore does not mean that the comparison took place; a caller
        // has to look at the errors too.
        bool result;
        QString error;
    };
    const QString where = QStringLiteral(" Table: T Database: ") + target.db.file;
    const std::vector<Row> rows = {
        {"no master connection", [](TTableDataComparer &c) { c.SetDBCConnectionMaster(nullptr); }, false,
         QStringLiteral("TTableDataComparer: Master connection not assigned...")},
        {"target table without connection", [](TTableDataComparer &c) { c.SetDBCConnectionTarget(nullptr); }, false,
         QStringLiteral("TTableDataComparer: Target connection not assigned...")},
        {"data field counts",
         [](TTableDataComparer &c) { c.TableOptionsMaster().DataFields = {QStringLiteral("ID")}; }, false,
         QStringLiteral("The number of data fields in Master and Target do not match.\r\nPlease correct: "
                        "TableOptionsMaster.DataFields, TableOptionsTarget.DataFields properties.")},
        {"key field counts", [](TTableDataComparer &c) { c.TableOptionsTarget().KeyFields = {QStringLiteral("ID")}; },
         false,
         QStringLiteral("The number of key fields in Master and Target do not match.\r\nPlease correct: "
                        "TableOptionsMaster.KeyFields, TableOptionsTarget.KeyFields properties.")},
        {"exclude field counts",
         [](TTableDataComparer &c) { c.TableOptionsMaster().ExcludeFields = {QStringLiteral("ID")}; }, false,
         QStringLiteral("The number of exclude fields in Master and Target do not match.\r\nPlease correct: "
                        "TableOptionsMaster.ExcludeFields, TableOptionsTarget.ExcludeFields properties.")},
        {"no data fields",
         [](TTableDataComparer &c) { c.ExcludeDataFields = {QStringLiteral("ID"), QStringLiteral("TITLE")}; }, true,
         QStringLiteral("There are no data-fields for comparison.") + where},
        {"no key fields",
         [](TTableDataComparer &c) {
             // TITLE is named as a data field, which gets the run past the data-field check of the
             // row above. With both columns excluded no key field remains, so the next check
             // reports instead.
             c.CustomDataFields = {QStringLiteral("TITLE")};
             c.ExcludeDataFields = {QStringLiteral("ID"), QStringLiteral("TITLE")};
         },
         true, QStringLiteral("There are no key-fields for comparison.") + where},
        {"missing table", [](TTableDataComparer &c) { c.TableNameTarget = QStringLiteral("NOPE"); }, true,
         QStringLiteral("Table: NOPE not exists.\r\nDatabase: ") + target.db.file},
        // Last: it leaves the target's connection an OLE DB source.
        {"OLE DB source without an ADO connection",
         [this](TTableDataComparer &) { target.binding.SetDatabaseType(dbCustomOLEDB); }, true,
         QStringLiteral("ADOConnection not assigned.")},
    };
    // Each row gets a fresh comparer, so a spoiled setting cannot reach the next row. The
    // connections are shared, which is why a row that changes one has to stand last.
    for (const Row &row : rows) {
        TTableDataComparer c;
        Wire(c);
        c.TableNameMaster = c.TableNameTarget = QStringLiteral("T");
        c.SetScriptFileName(QDir(dir.path()).filePath(QStringLiteral("errors.sql")));
        errors.clear();
        emitted.clear();
        row.setUp(c);
        EXPECT_EQ(c.CompareData(), row.result) << row.name;
        // This must be an ASSERT, because errors.first() below needs a list that is not empty.
        ASSERT_FALSE(errors.isEmpty()) << row.name;
        EXPECT_EQ(errors.first(), QStringLiteral("Error: ") + row.error) << row.name;
        // One fault must give one message, with no further errors following from it, and no row
        // statements.
        EXPECT_EQ(c.MsgManager().GetErrCount(), 1) << row.name;
        EXPECT_TRUE(Rows().isEmpty()) << row.name;
    }
}

// A table of every kind the golden files show.
const char *const kGoodsTable = "CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(40), "
                           "PRICE NUMERIC(15,2), MADE DATE, STAMP TIMESTAMP, NOTE VARCHAR(20), PIC BLOB SUB_TYPE 0)";

// A file that cannot be opened gives a marker with its path instead of empty bytes. The failed
// comparison then names the file, and two missing files with different paths do not count as
// equal.
QByteArray ReadFileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing: ") + file.toUtf8() + '>';
}

// Rows 1 and 3 are missing from the target, row 2 differs in PRICE and PIC, and row 4 exists in
// the target alone. That makes two inserts, one update and one delete.
TEST_F(dbcTableDataComparerTest, ScriptAndBlobFilesAndRunningTheScript)
{
    BothSides(QLatin1String(kGoodsTable));
    const QString insert = QStringLiteral("INSERT INTO GOODS VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QDateTime made(QDate(2026, 3, 1), QTime(8, 30));
    // The length 5 is passed because the data holds a zero byte; without it the array would end
    // after "PNG".
    master.Exec(insert, {1, QStringLiteral("Pen"), 12.5, made.date(), made, QStringLiteral("钢笔"),
                         QByteArray("PNG\x00\x01", 5)});
    master.Exec(insert, {2, QStringLiteral("Ink"), 3, made.date().addDays(1), made.addDays(1), QStringLiteral("墨水"),
                         QByteArray("")});
    // This row covers NULL in the date, timestamp, text and BLOB columns, and an apostrophe that
    // must be doubled inside a literal.
    master.Exec(insert, {3, QStringLiteral("O'Brien pad"), 7.25, QVariant(), QVariant(), QVariant(), QVariant()});
    target.Exec(insert, {2, QStringLiteral("Ink"), 2.5, made.date().addDays(1), made.addDays(1), QStringLiteral("墨水"),
                         QByteArray("old")});
    target.Exec(insert, {4, QStringLiteral("Gone"), 1, made.date(), made, QStringLiteral("旧"), QVariant()});
    // The connection settings are filled in here so that the generated script can be checked with
    // them present. The password is one of them, and a check below makes sure it is not written to
    // the file.
    target.binding.IBServerOptions()->SetDbCharSet(QStringLiteral("UTF8"));
    target.binding.ConnectionOptions()->UserName = QStringLiteral("SYSDBA");
    target.binding.ConnectionOptions()->Password = QStringLiteral("masterkey");
    Table(QStringLiteral("GOODS"));
    TIBSQLExec exec;
    exec.DatabaseType = dbInterBase;
    comparer.SetSQLExec(&exec);

    ASSERT_TRUE(comparer.CompareData());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QByteArray script = ReadFileBytes(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/cases/tabledata_goods.sql")));
    // The database path differs on each run, so the golden file holds a mark in its place.
    script.replace("@TARGET@", target.db.file.toUtf8());
    EXPECT_EQ(ReadFileBytes(comparer.ScriptFileName()).toStdString(), script.toStdString());
    // The BLOB bytes lie beside the script in a file with the same base name, goods.sql and
    // goods.LOB, and are compared byte for byte.
    EXPECT_EQ(ReadFileBytes(QDir(dir.path()).filePath(QStringLiteral("goods.LOB"))),
              ReadFileBytes(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/cases/tabledata_goods.LOB"))));
    EXPECT_FALSE(ReadFileBytes(comparer.ScriptFileName()).contains("masterkey"));

    // The same statements run by the executor on a copy of the target; the
    // script's CONNECT names the original, so the copy is connected instead.
    const QString copyFile = QDir(dir.path()).filePath(QStringLiteral("copy.fdb"));
    // The comparison above has only written a script, so the target still holds its old rows 2 and
    // 4 and the copy starts from that state.
    ASSERT_TRUE(QFile::copy(target.db.file, copyFile));
    TIBCConnection copyIb;
    copyIb.SetDatabase(copyFile);
    copyIb.SetUsername(QStringLiteral("SYSDBA"));
    TDBCConnectionIBDAC copy;
    copy.SetDatabase(&copyIb);
    exec.SetConnection(&copy);
    exec.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
    for (int i = 0; i < exec.GetStatementsCount(); ++i)
        if (exec.GetStatement(i)->StatType == stConnect)
            exec.GetStatement(i)->Executed = true;
    EXPECT_TRUE(exec.ExecuteScript()) << errors.join(u'\n').toStdString();

    // The master is compared with the copy, not with the original target. Rows 1, 2 and 3 must now
    // match and row 4 must be gone.
    CompareAgain(&copy);
    EXPECT_EQ(Counts(), QStringLiteral("Equal: 3, Inserted: 0, Updated: 0, Deleted: 0, All: 3."));
}

TEST_F(dbcTableDataComparerTest, ImmediateModeBindsParametersAndChangesTheTarget)
{
    BothSides(QLatin1String(kGoodsTable));
    const QString insert = QStringLiteral("INSERT INTO GOODS VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QDateTime made(QDate(2026, 3, 1), QTime(8, 30, 0, 250));
    // The title holds a quote followed by SQL text. Placed in the statement as it stands it would
    // end the literal, but bound as a parameter it must arrive unchanged, which is read back
    // below.
    master.Exec(insert, {1, QStringLiteral("Pen'; DROP TABLE GOODS; --"), 12.5, made.date(), made,
                         QStringLiteral("钢笔"), QByteArray("PNG\x00\x01", 5)});
    master.Exec(insert, {2, QStringLiteral("Ink"), 3, made.date(), made, QVariant(), QByteArray("new")});
    target.Exec(insert, {2, QStringLiteral("Ink"), 2.5, made.date(), made, QStringLiteral("墨水"), QByteArray("old")});
    target.Exec(insert, {4, QStringLiteral("Gone"), 1, made.date(), made, QVariant(), QVariant()});
    Table(QStringLiteral("GOODS"));
    // Immediate mode has to be chosen before CompareData. It also turns script generation off, so
    // no file appears although SetUp gave a script name.
    comparer.SetUpdateImmediately(true);
    EXPECT_FALSE(comparer.ScriptOptions.GenerateScript);

    ASSERT_TRUE(comparer.CompareData());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Parameters are named after their columns. A NULL is written into the text, as in NOTE=Null,
    // and not bound. TITLE, MADE and STAMP are equal in row 2 and so do not appear in its SET
    // list.
    EXPECT_EQ(Rows(), (QStringList{
                          QStringLiteral("INSERT INTO GOODS (ID, TITLE, PRICE, MADE, STAMP, NOTE, PIC)\r\n"
                                         "VALUES(:ID, :TITLE, :PRICE, :MADE, :STAMP, :NOTE, :PIC)"),
                          QStringLiteral("UPDATE GOODS SET \r\nPRICE=:PRICE,\r\nNOTE=Null,\r\nPIC=:PIC\r\nWHERE ID = :ID"),
                          QStringLiteral("DELETE FROM GOODS WHERE ID = :ID")}));
    EXPECT_FALSE(QFile::exists(comparer.ScriptFileName()));

    // This is a second connection, and Firebird shows it committed changes only, so these reads
    // also prove that the comparer committed its work.
    TestSupport::Database t(target.db.file);
    EXPECT_EQ(t.Value(QStringLiteral("SELECT TITLE FROM GOODS WHERE ID = 1")).toString(),
              QStringLiteral("Pen'; DROP TABLE GOODS; --"));
    EXPECT_EQ(t.Value(QStringLiteral("SELECT PIC FROM GOODS WHERE ID = 2")).toByteArray(), QByteArray("new"));
    // The target began with rows 2 and 4, gained 1 and lost 4, which leaves two.
    EXPECT_EQ(t.Count(QStringLiteral("SELECT COUNT(*) FROM GOODS")), 2);

    CompareAgain(&target.binding);
    EXPECT_EQ(Counts(), QStringLiteral("Equal: 2, Inserted: 0, Updated: 0, Deleted: 0, All: 2."));
}

// --- Access and OLE DB sources -------------------------------------------------
// No Access or OLE DB engine runs here: the ADO stand-in reaches MariaDB
// through its ODBC driver, and the connection is declared an Access or a
// custom OLE DB source, so its columns come from the columns schema rowset.

struct AdoSide
{
    // The binding keeps using the ADO connection it is handed, so ado is declared before it and
    // destroyed after it. DatabaseName must be given separately, since the error text checked at
    // the end of the test quotes it.
    AdoSide(dbcTest::LiveServer &Server, const QString &Database, TDatabaseType Type)
    {
        ado.ConnectionString = Server.OdbcConnectionString(Database);
        binding.SetConnection(&ado);
        binding.SetDatabaseType(Type);
        binding.ConnectionOptions()->DatabaseName = Database;
    }
    TADOConnection ado;
    TDBCConnectionADO binding;
};

TEST(dbcTableDataComparerAdo, AccessAndOLEDBSourcesListTheirColumnsFromTheSchemaRowset)
{
    dbcTest::LiveServer &maria = dbcTest::LiveServer::Shared(dbcTest::LiveServer::MariaDB);
    REQUIRE_LIVE_SERVER(maria);
    // Access keeps the case of its names: "Goods". Beside it stand a table
    // whose name differs only in case, which lends none of its columns, and
    // "Lots".
    const QString tables = QStringLiteral("CREATE TABLE Goods (ID INT NOT NULL PRIMARY KEY, TITLE VARCHAR(20), QTY INT);\n"
                                          "CREATE TABLE GOODS (ODD INT);\n"
                                          "CREATE TABLE Lots (A INT);\n");
    // The whole scenario runs once for each declared type, with new databases each time because
    // the first comparison changes the target.
    for (TDatabaseType type : {dbMSAccess, dbCustomOLEDB}) {
        SCOPED_TRACE(type == dbMSAccess ? "Access" : "OLE DB");
        QString error;
        const QString dbM = maria.CreateDatabase(QStringLiteral("tdm"), &error);
        const QString dbT = maria.CreateDatabase(QStringLiteral("tdt"), &error);
        ASSERT_FALSE(dbM.isEmpty() || dbT.isEmpty()) << qPrintable(error);
        // Goods and GOODS can stand side by side only on a server that treats table names as
        // case-sensitive; elsewhere the second CREATE TABLE fails and the test stops here. Lots
        // gets a row in the master alone.
        ASSERT_TRUE(maria.Execute(dbM, tables + QStringLiteral("INSERT INTO Goods VALUES (1, 'Pen', 1), (2, 'Ink', 2), "
                                                               "(4, 'Pad', 4); INSERT INTO Lots VALUES (7);"), &error))
            << qPrintable(error);
        ASSERT_TRUE(maria.Execute(dbT, tables + QStringLiteral("INSERT INTO Goods VALUES (2, 'Ink', 2), (3, 'Cap', 3), "
                                                               "(4, 'Pad', 5);"), &error))
            << qPrintable(error);
        AdoSide master(maria, dbM, type);
        AdoSide target(maria, dbT, type);
        TestSupport::TempDir dir(QStringLiteral("dbc-tabledata-ado"));
        QStringList log, errors, rows;
        // Does the work of the fixture's Wire for this plain test, with lists local to one pass of
        // the loop. Here rows takes statements of every type, so the checks below also prove that
        // nothing else was emitted.
        const auto wire = [&](TTableDataComparer &c, const QString &table, const QString &key) {
            c.SetScriptFileName(QDir(dir.path()).filePath(QStringLiteral("goods.sql")));
            c.SetDBCConnectionMaster(&master.binding);
            c.SetDBCConnectionTarget(&target.binding);
            c.TableNameMaster = c.TableNameTarget = table;
            c.CustomKeyFields = {key};
            c.OnLogNextLine = [&](QObject *, const QString &t) { log << t; };
            c.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
            c.OnAddResultSQL = [&](QObject *, bool &, const QString &text, TStatType, const QString &, TDbObject,
                                   TDbOperation) { rows << text; };
        };
        // The table named as given; the statements run at once on the
        // target, and afterwards the two tables are equal.
        TTableDataComparer comparer;
        wire(comparer, QStringLiteral("Goods"), QStringLiteral("ID"));
        comparer.SetUpdateImmediately(true);
        ASSERT_TRUE(comparer.CompareData());
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
        // The column list is logged once for each side, with the table name in capitals. ODD must
        // not be in it, or the table GOODS would have lent its column.
        EXPECT_EQ(log.count(QStringLiteral("GOODS: ID TITLE QTY")), 2) << qPrintable(log.join(u'\n'));
        // The master has keys 1, 2, 4 and the target 2, 3, 4, with QTY 4 against 5 for key 4. The
        // changes come in key order, and the UPDATE sets QTY alone.
        EXPECT_EQ(rows, (QStringList{QStringLiteral("INSERT INTO Goods (ID, TITLE, QTY)\r\nVALUES(:ID, :TITLE, :QTY)"),
                                     QStringLiteral("DELETE FROM Goods WHERE ID = :ID"),
                                     QStringLiteral("UPDATE Goods SET \r\nQTY=:QTY\r\nWHERE ID = :ID")}));
        TTableDataComparer again;
        wire(again, QStringLiteral("Goods"), QStringLiteral("ID"));
        // The log and rows are emptied so that the checks see this run only. The errors keep
        // collecting over the whole pass.
        log.clear();
        rows.clear();
        ASSERT_TRUE(again.CompareData());
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
        EXPECT_TRUE(rows.isEmpty()) << qPrintable(rows.join(u'\n'));
        EXPECT_TRUE(log.contains(QStringLiteral("Equal: 3, Inserted: 0, Updated: 0, Deleted: 0, All: 3.")))
            << qPrintable(log.join(u'\n'));

        // A name that differs from the table's only in case still finds
        // its columns (the row queries here name the table as MariaDB
        // wants it; an Access source would not care).
        TTableDataComparer lots;
        wire(lots, QStringLiteral("lots"), QStringLiteral("A"));
        // The callback replaces the row queries of both sides. The merge walks two streams in key
        // order, so a query given here has to sort by the key field itself.
        lots.OnGetSelectSQL = [](QObject *, QStringList &m, QStringList &t) {
            m = t = QStringList{QStringLiteral("select A from Lots order by A")};
        };
        log.clear();
        rows.clear();
        ASSERT_TRUE(lots.CompareData());
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
        EXPECT_EQ(log.count(QStringLiteral("LOTS: A")), 2) << qPrintable(log.join(u'\n'));
        // The INSERT uses the name as it was given, "lots", although the columns were found under
        // "Lots". The value 7 stands in the text because this comparer is not in immediate mode.
        EXPECT_EQ(rows, QStringList{QStringLiteral("INSERT INTO lots (A)\r\nVALUES(7)")});

        // A table the rowset does not list has no columns.
        TTableDataComparer missing;
        wire(missing, QStringLiteral("NOPE"), QStringLiteral("ID"));
        ASSERT_TRUE(missing.CompareData());
        // Unlike the Firebird case above, a missing table is reported here as having no data
        // fields, since the schema rowset simply returns no columns for it. As the list was never
        // cleared, it must hold this one error and none from the earlier comparers.
        EXPECT_EQ(errors, QStringList{QStringLiteral("Error: There are no data-fields for comparison. Table: NOPE "
                                                     "Database: ") + dbT});
    }
}

} // namespace
