// The Firebird script executor: CONNECT statements read into the connection
// options, SET NAMES, descriptions written into the catalogue and single
// statements in a transaction of their own, on an embedded database.
#include "EmbeddedDatabase.h"
#include "NoMessageBox.h"

#include "dbcConnection_IBDAC.h"
#include "dbcIBSQLExec.h"
#include "IBCConnection.h"
#include "IBCScript.h"
#include "TestDatabase.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>

namespace {

using dbcTest::EmbeddedDatabase;

// One CONNECT statement and the four values expected from it. An empty string means that the
// statement doesn't give the value.
struct ConnectRow
{
    const char *text;
    const char *database, *user, *password, *role;
};

TEST(dbcIBSQLExecConnect, TakesTheQuotedValuesInOrder)
{
    // Beyond the plain form, the rows cover lower case, a closing semicolon, clauses left out, the
    // optional word DATABASE, and doubled quotes: 'o''neil' must arrive as o'neil.
    const ConnectRow rows[] = {
        {"CONNECT 'srv:/data/p.fdb' USER 'SYSDBA' PASSWORD 'secret' ROLE 'CLERK'", "srv:/data/p.fdb", "SYSDBA",
         "secret", "CLERK"},
        {"connect '/data/p.fdb' user 'ann' password 'pw' role 'r1';", "/data/p.fdb", "ann", "pw", "r1"},
        {"CONNECT '/data/p.fdb';", "/data/p.fdb", "", "", ""},
        {"CONNECT '/data/p.fdb' USER 'ann'", "/data/p.fdb", "ann", "", ""},
        {"CONNECT '/d/o''brien.fdb' USER 'o''neil' PASSWORD 'it''s'", "/d/o'brien.fdb", "o'neil", "it's", ""},
        {"CONNECT DATABASE '/data/p.fdb' USER 'ann'", "/data/p.fdb", "ann", "", ""},
        {"CONNECT", "", "", "", ""},
    };
    for (const ConnectRow &row : rows) {
        TIBSQLExec exec;
        // Old values are put in first to show that parsing overwrites them. A CONNECT without ROLE
        // must leave the role empty, and a bare CONNECT must clear the database name too, so
        // nothing of an earlier connection survives.
        exec.ConnectionOptions()->DatabaseName = QStringLiteral("old.fdb");
        exec.ConnectionOptions()->RoleName = QStringLiteral("OLD");
        exec.ParseConnect(QString::fromUtf8(row.text));
        const TConnectionOptions &c = *exec.ConnectionOptions();
        EXPECT_EQ(c.DatabaseName.toStdString(), row.database) << row.text;
        EXPECT_EQ(c.UserName.toStdString(), row.user) << row.text;
        EXPECT_EQ(c.Password.toStdString(), row.password) << row.text;
        EXPECT_EQ(c.RoleName.toStdString(), row.role) << row.text;
    }
}

// Every kind of object a description is written for.
const char *const kSchema = R"SQL(
CREATE DOMAIN D_CODE AS VARCHAR(20);
CREATE TABLE GOODS (ID INTEGER NOT NULL, CODE D_CODE);
CREATE INDEX IX_GOODS_CODE ON GOODS (CODE);
CREATE VIEW V_GOODS AS SELECT ID FROM GOODS;
CREATE EXCEPTION E_QZ 'failed';
CREATE SEQUENCE G_ID;
CREATE ROLE CLERK;
CREATE TABLE "Odd Name" ("a ""b""" INTEGER);
SET TERM ^ ;
CREATE PROCEDURE P_GOODS (AID INTEGER) AS BEGIN EXIT; END^
CREATE TRIGGER GOODS_BI FOR GOODS BEFORE INSERT AS BEGIN END^
CREATE FUNCTION F_TWICE (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A * 2; END^
SET TERM ; ^
)SQL";

// Wires the chain used by the tests below: the executor works through the binding, the binding
// through the connection, and the connection on a database made for the test. Members are
// destroyed in reverse order, so the executor goes before the binding, the binding before the
// connection, and the database last.
class dbcIBSQLExecRun : public NoMessageBox
{
protected:
    void SetUp() override
    {
        NoMessageBox::SetUp();
        db.Configure(ib);
        binding.SetDatabase(&ib);
        // The prefix tells an error raised by the binding from one reported by the executor. Both
        // land in the same list, so a test that expects an exact text or an empty list also
        // notices stray binding errors.
        binding.OnErrorMessage = [this](QObject *, const QString &t) { errors << QStringLiteral("binding: ") + t; };
        exec.SetConnection(&binding);
        exec.OnLogNextLine = [this](QObject *, const QString &t) { log << t; };
        exec.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
    }
    // Builds the schema with the script component on a connection of its own, not with the
    // executor under test. That connection ends with the function, before the executor starts its
    // work.
    void MakeSchema()
    {
        TIBCConnection c;
        db.Configure(c);
        c.Connect();
        TIBCScript script(c);
        script.SetSQL(QLatin1String(kSchema));
        ASSERT_TRUE(script.Execute()) << script.Errors().first().Message.toStdString();
    }
    // Reads by file name, apart from the fixture's connection. Changes that the executor has not
    // committed are therefore not visible here.
    QVariant Value(const QString &sql) { return TestSupport::Value(db.file, sql); }
    // Queues a description. The statement's SQL is just a comment; the text to be stored travels
    // in the Description field, and kind, name and owner say which catalogue row gets it.
    TStatement *Description(TDbObject kind, const QString &name, const QString &owner, const QString &text)
    {
        TStatement *st = exec.Add(QStringLiteral("/* written by the executor */"), stDescription, name, kind,
                                  odbDescription, owner);
        st->Description = text;
        return st;
    }

    EmbeddedDatabase db;
    TIBCConnection ib;
    TDBCConnectionIBDAC binding;
    TIBSQLExec exec;
    QStringList log;
    QStringList errors;
};

TEST_F(dbcIBSQLExecRun, DescriptionsReachTheCatalogueOfEachKind)
{
    MakeSchema();
    // owner is the table of a column or the procedure of a parameter, and is empty for the other
    // kinds. read is the query that fetches the description back.
    struct Row
    {
        TDbObject kind;
        const char *name, *owner, *read;
    };
    const Row rows[] = {
        {dboTable, "GOODS", "", "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GOODS'"},
        {dboView, "V_GOODS", "", "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'V_GOODS'"},
        {dboProcedure, "P_GOODS", "",
         "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'P_GOODS'"},
        {dboTrigger, "GOODS_BI", "", "SELECT RDB$DESCRIPTION FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'GOODS_BI'"},
        {dboFunction, "F_TWICE", "", "SELECT RDB$DESCRIPTION FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = 'F_TWICE'"},
        {dboException, "E_QZ", "", "SELECT RDB$DESCRIPTION FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_QZ'"},
        {dboIndex, "IX_GOODS_CODE", "",
         "SELECT RDB$DESCRIPTION FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_GOODS_CODE'"},
        {dboDomain, "D_CODE", "", "SELECT RDB$DESCRIPTION FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'D_CODE'"},
        {dboGenerator, "G_ID", "", "SELECT RDB$DESCRIPTION FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G_ID'"},
        {dboRole, "CLERK", "", "SELECT RDB$DESCRIPTION FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'CLERK'"},
        {dboField, "CODE", "GOODS",
         "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'GOODS' "
         "AND RDB$FIELD_NAME = 'CODE'"},
        {dboParam, "AID", "P_GOODS",
         "SELECT RDB$DESCRIPTION FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'P_GOODS' "
         "AND RDB$PARAMETER_NAME = 'AID'"},
        {dboField, "a \"b\"", "Odd Name",
         "SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'Odd Name'"},
        {dboDatabase, "", "", "SELECT RDB$DESCRIPTION FROM RDB$DATABASE"},
    };
    // The text holds an apostrophe and Chinese characters, so it fails if quoting or the character
    // set goes wrong on the way. The name at its end makes each text different, so a description
    // stored on the wrong object is noticed. The column given as a "b" is the one the schema
    // writes with doubled quotes.
    for (const Row &row : rows)
        Description(row.kind, QString::fromUtf8(row.name), QString::fromUtf8(row.owner),
                    QStringLiteral("It's 商品 of ") + QString::fromUtf8(row.name));
    EXPECT_TRUE(exec.ExecuteScript());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Reading starts after the whole script has run, so a later description that overwrote an
    // earlier one would show.
    for (const Row &row : rows)
        EXPECT_EQ(Value(QString::fromUtf8(row.read)).toString(), QStringLiteral("It's 商品 of ") + QString::fromUtf8(row.name))
            << row.read;
    // The column's description is that column's alone.
    EXPECT_TRUE(Value(QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS "
                                     "WHERE RDB$RELATION_NAME = 'GOODS' AND RDB$FIELD_NAME = 'ID'"))
                    .isNull());
}

TEST_F(dbcIBSQLExecRun, DescriptionOfAnotherKindIsUnsupported)
{
    MakeSchema();
    // The schema has no constraint of this name. The statement is turned down for its kind, and
    // the message carries the caption so that a user can find it.
    TStatement *st = Description(dboConstraint, QStringLiteral("PK_GOODS"), QStringLiteral("GOODS"),
                                 QStringLiteral("key"));
    Description(dboTable, QStringLiteral("GOODS"), QString(), QStringLiteral("goods"));
    // One failed statement makes the result false although the table's description after it is
    // still written. The return value therefore says whether all went well, not whether the script
    // ran to its end.
    EXPECT_FALSE(exec.ExecuteScript());
    EXPECT_EQ(errors.join(u'|').toStdString(), "Description not supported for: " + st->GetCaption().toStdString());
    EXPECT_EQ(exec.ErrorCount, 1);
    EXPECT_FALSE(st->Executed);
    EXPECT_EQ(Value(QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GOODS'"))
                  .toString(),
              QStringLiteral("goods"))
        << "the rest of the script still runs";
}

TEST_F(dbcIBSQLExecRun, SetNamesChangesOnlyTheCharacterSet)
{
    // Database name and dialect are set beforehand so that the checks below can show both
    // untouched by SET NAMES.
    exec.ConnectionOptions()->DatabaseName = db.file;
    exec.IBServerOptions()->SetSQLDialect(TIBSQLDialectType(3));
    TStatement *st = exec.Add(QStringLiteral("SET NAMES GBK"), stSetNames, QStringLiteral("GBK"), dboUnknown, odbSet);
    EXPECT_TRUE(exec.ExecuteScript());
    EXPECT_TRUE(st->Executed);
    EXPECT_EQ(exec.IBServerOptions()->DBCharSet(), QStringLiteral("GBK"));
    EXPECT_EQ(int(exec.IBServerOptions()->SQLDialect()), 3);
    EXPECT_EQ(exec.ConnectionOptions()->DatabaseName, db.file);
    EXPECT_FALSE(binding.GetConnected()) << "nothing ran on the database";
    // The exact log has no Connect line: the connection is not opened for a script that merely
    // changes an option. Log texts are compared to the letter, so a change of wording in the
    // executor has to be made here too.
    EXPECT_EQ(log.join(u'|').toStdString(), "Updating target database...|< Script executed succesfully! >");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(dbcIBSQLExecRun, ConnectionsLogTheDatabaseButNeverThePassword)
{
    exec.ConnectionOptions()->DatabaseName = db.file;
    exec.ConnectionOptions()->UserName = QStringLiteral("SYSDBA");
    exec.ConnectionOptions()->Password = QStringLiteral("s3cret");
    // First the direct calls, which take the database, user and password from the options. Both
    // write a log line, and these lines open the expected log further down.
    exec.ConnectToDatabase();
    EXPECT_TRUE(binding.GetConnected());
    exec.DisconnectFromDatabase();
    EXPECT_FALSE(binding.GetConnected());

    // A CONNECT in the script names the database, user and password.
    exec.Add(QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD 'pa55word'").arg(db.file), stConnect, db.file,
             dboDatabase, odbUnknown);
    exec.Add(QStringLiteral("CREATE TABLE A (ID INTEGER)"), stStatement, QStringLiteral("A"), dboTable, odbCreate);
    EXPECT_TRUE(exec.ExecuteScript()) << errors.join(u'\n').toStdString();
    // The options now hold the password from the CONNECT text, which shows that the statement was
    // parsed during the run and replaced the earlier one. The embedded engine doesn't check
    // passwords, so both values connect.
    EXPECT_EQ(exec.ConnectionOptions()->Password, QStringLiteral("pa55word"));
    const std::string file = db.file.toStdString();
    // The order is part of the check: the heading comes before the script's own Connect line, the
    // dialect is logged once connected, and the statement is logged by name and operation instead
    // of its SQL.
    EXPECT_EQ(log.join(u'|').toStdString(), "Connect: \"" + file + "\"|Disconnect: \"" + file +
                                                "\"|Updating target database...|Connect: \"" + file +
                                                "\"|Dialect: 3.|< Exec SQL >: A: create|"
                                                "< Script executed succesfully! >");
    EXPECT_FALSE(log.join(u'|').contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(log.join(u'|').contains(QStringLiteral("pa55word")));
}

TEST_F(dbcIBSQLExecRun, SingleStatementsCommitOrRollBackAlone)
{
    binding.SetConnected(true);
    TStatement *bad = exec.Add(QStringLiteral("CREATE TABLE A (ID NOSUCHTYPE)"), stStatement, QStringLiteral("A"),
                               dboTable, odbCreate);
    // Runs just the statement passed in, although it also stands in the executor's list. The
    // unknown column type makes the engine refuse it.
    exec.ExecuteStatement(bad);
    EXPECT_FALSE(bad->Executed);
    EXPECT_EQ(exec.ErrorCount, 1) << "counted once";
    // Stops the test here if the count is wrong, since first() on an empty list is not allowed.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(bad->ErrorText, errors.first());
    EXPECT_FALSE(binding.InTransaction()) << "no transaction is left open";
    EXPECT_TRUE(binding.GetConnected()) << "an open connection stays open";

    TStatement *good = exec.Add(QStringLiteral("CREATE TABLE B (ID INTEGER)"), stStatement, QStringLiteral("B"),
                                dboTable, odbCreate);
    // A failure before it must not hinder the next statement: it starts with no open transaction
    // and commits its own.
    exec.ExecuteStatement(good);
    EXPECT_TRUE(good->Executed);
    EXPECT_TRUE(good->ErrorText.isEmpty());
    EXPECT_FALSE(binding.InTransaction());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'B'")).toInt(), 1)
        << "committed: another connection sees it";
    // The failed statement is logged as well, so the line is written before the outcome is known.
    // The heading and closing lines seen in script runs don't appear for single statements.
    EXPECT_EQ(log.join(u'|').toStdString(), "< Exec SQL >: A: create|< Exec SQL >: B: create");

    // Types that do not change the database are not run alone.
    TStatement *names = exec.Add(QStringLiteral("SET NAMES GBK"), stSetNames, QStringLiteral("GBK"), dboUnknown,
                                 odbSet);
    exec.ExecuteStatement(names);
    EXPECT_FALSE(names->Executed);
    binding.SetConnected(false);

    // Without an open connection one is opened for the statement and closed.
    TStatement *c = exec.Add(QStringLiteral("CREATE TABLE C (ID INTEGER)"), stStatement, QStringLiteral("C"),
                             dboTable, odbCreate);
    // The connection was closed just above, so this call has to open one. It must also put things
    // back as it found them, unlike the earlier case where an open connection stays open.
    exec.ExecuteStatement(c);
    EXPECT_TRUE(c->Executed);
    EXPECT_FALSE(binding.GetConnected());
}

// Consecutive ALTER TABLE statements of a run share one transaction when
// asked: the engine then writes the table's new format once. A failure
// among them rolls the shared transaction back and runs its statements one
// by one, so it shows where the run without sharing shows it.
TEST_F(dbcIBSQLExecRun, SharedAlterTableTransactionsCommitOnceAndFailAsAlone)
{
    MakeSchema();
    // The engine raises RDB$FORMAT when a changed table layout is committed, so the difference
    // before and after a run tells how many transactions altered the table.
    const QString format = QStringLiteral("SELECT RDB$FORMAT FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GOODS'");
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share ? "shared" : "one by one");
        exec.Clear();
        exec.ShareAlterTableTransactions = share;
        const int before = Value(format).toInt();
        // The prefix keeps the column names of the two passes apart, O1 to O3 and then S1 to S3,
        // as both passes alter the same table.
        const QString prefix = share ? QStringLiteral("S") : QStringLiteral("O");
        for (int i = 1; i <= 3; ++i) {
            // A comment stands before each ALTER TABLE to show that comments don't break up a run
            // of statements that share a transaction.
            exec.AddComment(QStringLiteral("/* a column */"));
            exec.Add(QStringLiteral("ALTER TABLE GOODS ADD %1%2 INTEGER").arg(prefix).arg(i), stStatement,
                     prefix + QString::number(i), dboField, odbAlter, QStringLiteral("GOODS"));
        }
        // A statement of another type ends the run. The shared transaction has to be finished
        // there, and this one must still succeed after it.
        exec.Add(QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(prefix + QStringLiteral("TABLE")), stStatement,
                 prefix + QStringLiteral("TABLE"), dboTable, odbCreate);
        ASSERT_TRUE(exec.ExecuteScript()) << errors.join(u'\n').toStdString();
        // Three columns added one by one give three new formats, while the shared transaction
        // gives one for all three.
        EXPECT_EQ(Value(format).toInt() - before, share ? 1 : 3);
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'GOODS'"
                                       " AND RDB$FIELD_NAME STARTING WITH '%1'").arg(prefix)).toInt(), 3);
        for (int i = 0; i < exec.GetStatementsCount(); ++i)
            EXPECT_TRUE(exec.GetStatement(i)->Executed) << i;
        EXPECT_FALSE(binding.InTransaction());
    }

    exec.Clear();
    exec.ShareAlterTableTransactions = true;
    exec.BreakOnError = true;
    errors.clear();
    TStatement *first = exec.Add(QStringLiteral("ALTER TABLE GOODS ADD B1 INTEGER"), stStatement, QStringLiteral("B1"),
                                 dboField, odbAlter, QStringLiteral("GOODS"));
    // Adds the same column a second time, so the second of three statements fails. The shared
    // attempt is rolled back with B1 in it, the repeat alone commits the first B1, fails here, and
    // BreakOnError keeps B2 from running.
    TStatement *again = exec.Add(QStringLiteral("ALTER TABLE GOODS ADD B1 INTEGER"), stStatement, QStringLiteral("B1"),
                                 dboField, odbAlter, QStringLiteral("GOODS"));
    TStatement *after = exec.Add(QStringLiteral("ALTER TABLE GOODS ADD B2 INTEGER"), stStatement, QStringLiteral("B2"),
                                 dboField, odbAlter, QStringLiteral("GOODS"));
    EXPECT_FALSE(exec.ExecuteScript());
    EXPECT_TRUE(first->Executed);
    EXPECT_FALSE(again->Executed);
    EXPECT_FALSE(after->Executed);
    // The failure of the shared attempt is neither counted nor reported. If it were, the user
    // would see the same error twice.
    EXPECT_EQ(exec.ErrorCount, 1) << "reported once, by the statement alone";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(again->ErrorText, errors.first());
    EXPECT_TRUE(first->ErrorText.isEmpty());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'GOODS'"
                                   " AND RDB$FIELD_NAME IN ('B1', 'B2')")).toInt(),
              1)
        << "the statement before the failure is committed, the one after never ran";
    EXPECT_FALSE(binding.InTransaction());
}

// A faulty script, the first message expected for it, the position of that message counted from 1,
// and the number of statements the executor holds after loading.
struct BadInputRow
{
    const char *script;
    const char *error;
    int line, column;
    int statements;
};

TEST(dbcIBSQLExecLoad, BadInputIsReportedWithWhereItIs)
{
    // An error about a word is placed just behind it: FROB fills columns 1 to 4 and is reported at
    // 5. A bad character or an open string is placed at its own start, so the quote before open
    // gives column 23.
    const BadInputRow rows[] = {
        {"CREATE TABLE A (X INTEGER);\nFROB THE TABLE;\nCREATE TABLE B (X INTEGER);", "Unknown statement: FROB", 2, 5, 2},
        {"CREATE TABLE A (X INTEGER);\n!\nCREATE TABLE B (X INTEGER);", "Invalid char in source text: \"!\".", 2, 1, 2},
        {"CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES ('open);\nCREATE TABLE B (X INTEGER);",
         "Unterminated string", 2, 23, 2},
        {"CREATE TABLE A (X INTEGER)\nCREATE TABLE B (X INTEGER);", "Missing: <TERM> (CREATE)", 2, 7, 1},
        {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = ; END^\nSET TERM ; ^\nCREATE TABLE B (X INTEGER);",
         "Procedure P: Invalid factor in expression (<;>)", 2, 34, 2},
    };
    for (const BadInputRow &row : rows) {
        TIBSQLExec exec;
        QStringList reported;
        exec.OnErrorMessage = [&](QObject *, const QString &t) { reported << t; };
        // A stream has no name, so the name that messages carry is set by hand.
        exec.ScriptFileName = QStringLiteral("bad.sql");
        QBuffer buffer;
        buffer.setData(QByteArray(row.script));
        buffer.open(QIODevice::ReadOnly);
        EXPECT_NO_THROW(exec.LoadFromStream(&buffer)) << row.script;
        // Msg(0) needs at least one message, so the test stops here without one. More are allowed,
        // as one mistake can lead to others.
        ASSERT_GE(exec.MsgManager().GetErrCount(), 1) << row.script;
        const TMsgData &m = exec.MsgManager().Msg(0);
        EXPECT_EQ(m.Text.toStdString(), row.error) << row.script;
        EXPECT_EQ(m.PosY, row.line) << row.script;
        EXPECT_EQ(m.PosX, row.column) << row.script;
        EXPECT_EQ(m.ScriptName.toStdString(), "bad.sql");
        EXPECT_EQ(exec.GetStatementsCount(), row.statements) << row.script;
        // The handler is called once per load, with a text that begins with the first message.
        ASSERT_EQ(reported.size(), 1) << row.script;
        EXPECT_TRUE(reported.first().startsWith(m.Text)) << reported.first().toStdString();
    }
}

TEST(dbcIBSQLExecLoad, AFileThatCannotBeReadIsCounted)
{
    TestSupport::TempDir dir;
    // Two ways to fail: a path that doesn't exist, and a directory, which exists but can't be read
    // as a file. Both must be reported and counted without an exception, and leave no statements.
    for (const QString &file : {QDir(dir.path()).filePath(QStringLiteral("missing.sql")), dir.path()}) {
        TIBSQLExec exec;
        QStringList reported;
        exec.OnErrorMessage = [&](QObject *, const QString &t) { reported << t; };
        EXPECT_NO_THROW(exec.LoadFromFile(file));
        EXPECT_EQ(exec.ErrorCount, 1);
        ASSERT_EQ(reported.size(), 1);
        // The + binds tighter than the ?:, so the path is compared for the missing file but not
        // for the directory.
        EXPECT_TRUE(reported.first().startsWith(file == dir.path() ? QStringLiteral("Cannot read file: ")
                                                                  : QStringLiteral("File not found: ") + file))
            << reported.first().toStdString();
        EXPECT_EQ(exec.GetStatementsCount(), 0);
    }
}

// The catalogue figures two databases built from the same scripts share.
QStringList CatalogueCounts(const QString &file)
{
    // A missing system flag counts as 0, so such objects are taken as user objects. Views are told
    // from tables by their compiled query in RDB$VIEW_BLR. Constraints are sorted out by the
    // table's name instead of a flag.
    const char *const queries[] = {
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL",
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL",
        "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME NOT STARTING WITH 'RDB$'",
        "SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'QZCLIENT'",
    };
    QStringList counts;
    // The label is the fourth word of the query, the catalogue table, which gives entries like
    // RDB$RELATIONS=12. New queries must keep that shape. Tables and views get the same label and
    // differ by position, tables first.
    for (const char *q : queries)
        counts << QString::fromLatin1(q).section(u' ', 3, 3) + u'=' + TestSupport::Value(file, QLatin1String(q)).toString();
    return counts;
}

TEST_F(dbcIBSQLExecRun, LoadsAndRunsTheTemplateScriptsInOrder)
{
    const QDir scripts(TestSupport::SourceFile(QStringLiteral("Template/Scripts")));
    // Sorted by name, because the scripts build on one another and their file names set the order.
    const QStringList files = scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &f : files) {
        // Each script is run before the next is loaded, so it finds the objects made by those
        // before it. The assertions stop at the first bad file, since later ones would fail merely
        // as a result.
        exec.LoadFromFile(scripts.filePath(f));
        ASSERT_EQ(exec.MsgManager().GetErrCount(), 0) << f.toStdString() << ": " << exec.MsgManager().ErrSummary().toStdString();
        ASSERT_GT(exec.GetStatementsCount(), 0) << f.toStdString();
        const bool ran = exec.ExecuteScript();
        // Gathers the SQL and error of each failed statement for the message, which is cut to 3000
        // characters to stay readable.
        QString failed;
        for (int i = 0; i < exec.GetStatementsCount(); ++i)
            if (!exec.GetStatement(i)->ErrorText.isEmpty())
                failed += exec.GetStatement(i)->Lines.join(u'\n') + QStringLiteral("\n=> ") + exec.GetStatement(i)->ErrorText + u'\n';
        ASSERT_TRUE(ran) << f.toStdString() << ": " << failed.left(3000).toStdString();
    }
    // The connection is closed before counting, because CatalogueCounts opens the database file
    // for itself.
    exec.DisconnectFromDatabase();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QStringList loaded = CatalogueCounts(db.file);
    // A copy: the embedded engine holds a database it opens for itself.
    TestSupport::TempDir shipped{QStringLiteral("dbc-template")};
    EXPECT_EQ(loaded, CatalogueCounts(TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")),
                                                            shipped.filePath(QStringLiteral("Template.wdb")))));
    // Two empty databases would also compare equal. The first entry is the number of tables, and
    // asking for more than 50 shows that the scripts really built something.
    EXPECT_GT(loaded.first().section(u'=', 1).toInt(), 50) << loaded.first().toStdString();
}

} // namespace
