// The script executor: the script text it writes, and runs on an embedded
// database through the Firebird binding with their log lines, errors,
// skipping, commits and blob slices.
#include "EmbeddedDatabase.h"
#include "EngineCheck.h"
#include "NoMessageBox.h"

#include "dbcConnection_IBDAC.h"
#include "dbcDBEngine.h"
#include "dbcSQL_Exec.h"
#include "IBCConnection.h"
#include "TestDatabase.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace {

using dbcTest::EmbeddedDatabase;

// The texts carry CRLF breaks as the generators write them. The expected scripts below hold \n
// alone, which shows that the executor splits each text into lines.
const char *const kProcA = "CREATE PROCEDURE P_A AS\r\nBEGIN\r\n  EXIT;\r\nEND";
const char *const kProcB = "CREATE PROCEDURE P_B AS\r\nBEGIN\r\n  EXECUTE PROCEDURE P_A;\r\nEND";

// Joins the lines with \n, so an expected text that ends in \n means the script's last line is an
// empty one.
std::string WrittenScript(TSQLExec &exec, bool positions = false)
{
    QStringList lines;
    exec.GetScript(lines, positions);
    return lines.join(QStringLiteral("\n")).toStdString();
}

TEST(dbcSQL_ExecScript, ProceduresShareOneSetTermBlock)
{
    TSQLExec exec;
    exec.DatabaseType = dbInterBase;
    exec.Add(QLatin1String(kProcA), stProcedure, QStringLiteral("P_A"), dboProcedure, odbCreate);
    // A comment does not close the SET TERM block, so both procedures stay under one terminator.
    // The table after them is an ordinary statement that ends with a semicolon, so the block has
    // to be closed before it.
    exec.AddComment(QStringLiteral("/* between */"));
    exec.Add(QLatin1String(kProcB), stProcedure, QStringLiteral("P_B"), dboProcedure, odbCreate);
    exec.Add(QStringLiteral("CREATE TABLE T (ID INTEGER)"), stStatement, QStringLiteral("T"), dboTable, odbCreate);
    EXPECT_EQ(WrittenScript(exec, true), "SET TERM ^ ;\n"
                                  "\n"
                                  "CREATE PROCEDURE P_A AS\n"
                                  "BEGIN\n"
                                  "  EXIT;\n"
                                  "END\n"
                                  "^\n"
                                  "\n"
                                  "/* between */\n"
                                  "CREATE PROCEDURE P_B AS\n"
                                  "BEGIN\n"
                                  "  EXECUTE PROCEDURE P_A;\n"
                                  "END\n"
                                  "^\n"
                                  "\n"
                                  "SET TERM ; ^\n"
                                  "\n"
                                  "CREATE TABLE T (ID INTEGER);\n");
    EXPECT_EQ(exec.GetStatement(0)->StartLine, 2) << "after the SET TERM line";
    EXPECT_EQ(exec.GetStatement(1)->StartLine, 8);
    EXPECT_EQ(exec.GetStatement(2)->StartLine, 9);
    EXPECT_EQ(exec.GetStatement(3)->StartLine, 17) << "after the closing SET TERM";
}

TEST(dbcSQL_ExecScript, BlockOpenAtTheEndIsClosed)
{
    TSQLExec exec;
    exec.DatabaseType = dbInterBase;
    exec.Add(QStringLiteral("CREATE TABLE T (ID INTEGER)"), stStatement, QStringLiteral("T"), dboTable, odbCreate);
    exec.Add(QStringLiteral("CREATE TRIGGER TR FOR T BEFORE INSERT AS\r\nBEGIN\r\nEND"), stTrigger,
             QStringLiteral("TR"), dboTrigger, odbCreate);
    // Ends with a semicolon, so the block opened for TR must close before it, and TR2 has to open
    // a new one.
    exec.Add(QStringLiteral("COMMENT ON TABLE T IS 'x'"), stDescription, QStringLiteral("T"), dboTable,
             odbDescription);
    exec.Add(QStringLiteral("CREATE TRIGGER TR2 FOR T BEFORE INSERT AS\r\nBEGIN\r\nEND"), stTrigger,
             QStringLiteral("TR2"), dboTrigger, odbCreate);
    // No statement follows TR2, yet the script still ends with SET TERM ; ^. Otherwise anything
    // run after it in the same session would find ^ still set as the terminator.
    EXPECT_EQ(WrittenScript(exec), "CREATE TABLE T (ID INTEGER);\n"
                            "\n"
                            "SET TERM ^ ;\n"
                            "\n"
                            "CREATE TRIGGER TR FOR T BEFORE INSERT AS\nBEGIN\nEND\n^\n\n"
                            "SET TERM ; ^\n"
                            "\n"
                            "COMMENT ON TABLE T IS 'x';\n"
                            "\n"
                            "SET TERM ^ ;\n"
                            "\n"
                            "CREATE TRIGGER TR2 FOR T BEFORE INSERT AS\nBEGIN\nEND\n^\n\n"
                            "SET TERM ; ^\n");
}

TEST(dbcSQL_ExecScript, GenerateCommitAndStatementKinds)
{
    TSQLExec exec;
    exec.DatabaseType = dbInterBase;
    // Adds a commit after the table, the procedure and the view. Inside a SET TERM block it is
    // written COMMIT WORK ^ and comes before the block is closed, as ^ is still the terminator
    // there. SET NAMES and the insert get none.
    exec.IBServerOptions()->IBCompareOptions()->GenerateCOMMIT = true;
    exec.Add(QStringLiteral("SET NAMES GBK"), stSetNames, QStringLiteral("GBK"), dboUnknown, odbUnknown);
    exec.Add(QStringLiteral("CREATE TABLE T (ID INTEGER)"), stStatement, QStringLiteral("T"), dboTable, odbCreate);
    exec.Add(QLatin1String(kProcA), stProcedure, QStringLiteral("P_A"), dboProcedure, odbCreate);
    exec.Add(QStringLiteral("CREATE VIEW V AS\r\nSELECT ID FROM T"), stStatement, QStringLiteral("V"), dboView,
             odbCreate);
    // An explicit commit is written in addition to the generated one, which is why COMMIT WORK;
    // stands twice after the view.
    exec.Add_Commit();
    exec.AddReConnect();
    // The blanks around the text are trimmed when the script is written. The last argument, an
    // exclamation mark, does not show up in the output.
    exec.Add(QStringLiteral("  INSERT INTO T VALUES (1)  "), stInsert, QStringLiteral("T"), dboTable, odbInsert,
             QString(), QStringLiteral("!"));
    TStatement *done = exec.Add(QStringLiteral("DROP TABLE X"), stStatement, QStringLiteral("X"), dboTable, odbDrop);
    // Marked by hand as already run, so the script leaves it out without even a blank line.
    done->Executed = true;
    EXPECT_EQ(WrittenScript(exec), "SET NAMES GBK;\n"
                            "\n"
                            "CREATE TABLE T (ID INTEGER);\n"
                            "\n"
                            "COMMIT WORK;\n"
                            "SET TERM ^ ;\n"
                            "\n"
                            "CREATE PROCEDURE P_A AS\nBEGIN\n  EXIT;\nEND\n^\n\n"
                            "COMMIT WORK ^\n"
                            "SET TERM ; ^\n"
                            "\n"
                            "CREATE VIEW V AS\n"
                            "SELECT ID FROM T\n"
                            ";\n"
                            "\n"
                            "COMMIT WORK;\n"
                            "COMMIT WORK;\n"
                            "RECONNECT;\n"
                            "\n"
                            "INSERT INTO T VALUES (1);\n")
        << "an insert ends with its type's terminator; executed statements write nothing";
}

TEST(dbcSQL_ExecScript, MSSQLBatchesEndWithGO)
{
    TSQLExec exec;
    exec.DatabaseType = dbMSSQL;
    exec.Add(QStringLiteral("CREATE TABLE T (ID INT)"), stStatement, QStringLiteral("T"), dboTable, odbCreate);
    exec.Add(QStringLiteral("CREATE PROCEDURE P AS\r\nRETURN"), stProcedure, QStringLiteral("P"), dboProcedure,
             odbCreate);
    // The commit keeps its semicolon and gets neither a GO nor an empty line after it, so the
    // expected text does not end in \n.
    exec.Add_Commit();
    exec.AddReConnect();
    EXPECT_EQ(WrittenScript(exec), "CREATE TABLE T (ID INT)\n"
                            "GO\n"
                            "\n"
                            "CREATE PROCEDURE P AS\n"
                            "RETURN\n"
                            "GO\n"
                            "\n"
                            "COMMIT WORK;")
        << "no SET TERM outside Firebird; no reconnection either";
}

TEST(dbcSQL_ExecScript, ReconnectionAsConnectWhenAsked)
{
    TSQLExec exec;
    exec.DatabaseType = dbInterBase;
    exec.ConnectionOptions()->DatabaseName = QStringLiteral("/d/p.fdb");
    exec.ConnectionOptions()->UserName = QStringLiteral("SYSDBA");
    // With UseRECONNECT off, AddReConnect builds a full CONNECT from the connection options
    // instead, so the options must be filled in before the call.
    exec.IBServerOptions()->IBCompareOptions()->UseRECONNECT = false;
    exec.AddReConnect();
    ASSERT_EQ(exec.GetStatementsCount(), 1);
    EXPECT_EQ(exec.GetStatement(0)->StatType, stConnect);
    // No password was set, and the statement has no PASSWORD clause rather than an empty one.
    EXPECT_EQ(exec.GetStatement(0)->Lines.join(u' ').toStdString(), "CONNECT '/d/p.fdb' USER 'SYSDBA'");
    // Besides the statements, Clear wipes the connection options, so a caller that reuses the
    // executor has to set them again.
    exec.Clear();
    EXPECT_EQ(exec.GetStatementsCount(), 0);
    EXPECT_TRUE(exec.ConnectionOptions()->DatabaseName.isEmpty()) << "Clear clears the options";
}

// Runs scripts on an embedded database through the chain exec, binding, ib. Log lines and errors
// go into two lists, so a test can check both their text and their order.
class dbcSQL_ExecRun : public NoMessageBox
{
protected:
    void SetUp() override
    {
        NoMessageBox::SetUp();
        db.Configure(ib);
        binding.SetDatabase(&ib);
        // The prefix tells messages raised by the binding from those of the executor, as both end
        // up in the same list.
        binding.OnErrorMessage = [this](QObject *, const QString &t) { errors << QStringLiteral("binding: ") + t; };
        exec.setObjectName(QStringLiteral("Exec"));
        exec.DatabaseType = dbInterBase;
        exec.SetConnection(&binding);
        exec.OnLogNextLine = [this](QObject *, const QString &t) { log << t; };
        exec.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
    }
    TStatement *Statement(const QString &text, const QString &name, TDbOperation op = odbCreate)
    {
        return exec.Add(text, stStatement, name, dboTable, op);
    }
    // Reads by file name and not through the executor's binding, so the tests see what the script
    // has really committed.
    qint64 Count(const QString &sql) { return TestSupport::Value(db.file, sql).toLongLong(); }
    bool TableExists(const char *name)
    {
        // Firebird stores unquoted names in upper case, so the name must be passed in upper case
        // to match.
        return Count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'")
                         .arg(QLatin1String(name)))
               == 1;
    }

    // The order matters: binding holds a pointer to ib, and exec one to binding. Members are
    // destroyed in reverse, so each of them goes before the object it points to.
    EmbeddedDatabase db;
    TIBCConnection ib;
    TDBCConnectionIBDAC binding;
    TSQLExec exec;
    QStringList log;
    QStringList errors;
};

TEST_F(dbcSQL_ExecRun, EmptyScriptNeedsNoConnection)
{
    // A separate executor without a connection; the fixture's own exec already has one.
    TSQLExec none;
    QStringList lines;
    none.OnLogNextLine = [&](QObject *, const QString &t) { lines << t; };
    // An empty script counts as success and is answered before the connection is looked at.
    EXPECT_TRUE(none.ExecuteScript());
    EXPECT_EQ(lines.join(u'|').toStdString(), "Update script is empty.");

    none.setObjectName(QStringLiteral("Upd"));
    none.OnErrorMessage = [&](QObject *, const QString &t) { lines << t; };
    none.Add(QStringLiteral("CREATE TABLE T (ID INTEGER)"), stStatement, QStringLiteral("T"), dboTable, odbCreate);
    // One statement is enough to make the connection necessary. The failure is counted in
    // ErrorCount, and the message carries the object name, Upd.
    EXPECT_FALSE(none.ExecuteScript());
    EXPECT_EQ(lines.last().toStdString(), "TSQLExec(Upd): Connection property not assigned.");
    EXPECT_EQ(none.ErrorCount, 1);
}

TEST_F(dbcSQL_ExecRun, RunsEveryStatementAndLogsEach)
{
    exec.Add(QStringLiteral("SET SQL DIALECT 3"), stSqlDialect, QStringLiteral("3"), dboUnknown, odbUnknown);
    exec.AddComment(QStringLiteral("/* tables */"));
    Statement(QStringLiteral("CREATE TABLE T (ID INTEGER)"), QStringLiteral("T"));
    exec.Add(QStringLiteral("CREATE PROCEDURE P RETURNS (N INTEGER) AS\r\nBEGIN\r\n  N = 1;\r\n  SUSPEND;\r\nEND"),
             stProcedure, QStringLiteral("P"), dboProcedure, odbCreate);
    // The insert has no log line of its own on the first run, and neither do the dialect and the
    // comment. No commit is added to the script either: the executor commits the open rows itself.
    exec.Add(QStringLiteral("INSERT INTO T VALUES (1)"), stInsert, QStringLiteral("T"), dboTable, odbInsert);
    // Text outside ASCII checks that the description keeps its characters on the way to the engine
    // and back.
    exec.Add(QStringLiteral("COMMENT ON TABLE T IS '商品'"), stDescription, QStringLiteral("T"), dboTable,
             odbDescription);
    EXPECT_TRUE(exec.ExecuteScript());
    // The heading <Update Description> is logged before the description statement, ahead of that
    // statement's own line.
    EXPECT_EQ(log.join(u'|').toStdString(), "Updating target database...|"
                                            "< Exec SQL >: T: create|"
                                            "< Exec SQL >: P: create|"
                                            "<Update Description>|"
                                            "< Exec SQL >: T: description|"
                                            "< Script executed succesfully! >");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T")), 1) << "the insert is committed";
    EXPECT_EQ(TestSupport::Value(db.file, QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS "
                                                         "WHERE RDB$RELATION_NAME = 'T'"))
                  .toString()
                  .toStdString(),
              "商品");
    EXPECT_FALSE(binding.GetConnected()) << "the connection is left as it was found";

    // Run again: everything ran, so everything is skipped.
    log.clear();
    // The Executed flags survive from the first run. Without them the second CREATE TABLE T would
    // fail, as the table is already there.
    EXPECT_TRUE(exec.ExecuteScript());
    // Skipped statements are all logged, even the kinds that are silent when they run. One without
    // an operation shows its name alone, so the dialect appears as 3.
    EXPECT_EQ(log.join(u'|').toStdString(), "Updating target database...|"
                                            "< Skipping statement >: 3|"
                                            "< Skipping statement >: /*  */|"
                                            "< Skipping statement >: T: create|"
                                            "< Skipping statement >: P: create|"
                                            "< Skipping statement >: T: insert|"
                                            "< Skipping statement >: T: description|"
                                            "< Script executed succesfully! >");
}

TEST_F(dbcSQL_ExecRun, WithoutBreakOnErrorTheRestStillRuns)
{
    Statement(QStringLiteral("CREATE TABLE A (ID INTEGER)"), QStringLiteral("A"));
    // The same table again, so the engine refuses it. Its neighbours are valid and show what
    // happens before and after a failure.
    Statement(QStringLiteral("CREATE TABLE A (ID INTEGER)"), QStringLiteral("A"));
    Statement(QStringLiteral("CREATE TABLE B (ID INTEGER)"), QStringLiteral("B"));
    EXPECT_FALSE(exec.ExecuteScript());
    EXPECT_TRUE(TableExists("B"));
    EXPECT_EQ(exec.ErrorCount, 1);
    ASSERT_EQ(errors.size(), 1);
    // The message is kept with the statement that caused it as well as reported, so a caller can
    // later find out which one failed.
    EXPECT_EQ(exec.GetStatement(1)->ErrorText, errors[0]);
    EXPECT_FALSE(exec.GetStatement(1)->Executed);
    EXPECT_TRUE(exec.GetStatement(2)->Executed);
    EXPECT_EQ(log.last().toStdString(), "< Script executed: 1 errors... >");
}

TEST_F(dbcSQL_ExecRun, BreakOnErrorStopsAfterTheFirstFailure)
{
    exec.BreakOnError = true;
    Statement(QStringLiteral("CREATE TABLE A (ID INTEGER)"), QStringLiteral("A"));
    Statement(QStringLiteral("CREATE TABLE A (ID INTEGER)"), QStringLiteral("A"));
    Statement(QStringLiteral("CREATE TABLE B (ID INTEGER)"), QStringLiteral("B"));
    EXPECT_FALSE(exec.ExecuteScript());
    EXPECT_FALSE(TableExists("B"));
    EXPECT_TRUE(TableExists("A"));
    // A: create appears twice because the line is logged before the statement runs, so the failing
    // one is there too. B has no line: it is never reached, not skipped.
    EXPECT_EQ(log.join(u'|').toStdString(), "Updating target database...|"
                                            "< Exec SQL >: A: create|"
                                            "< Exec SQL >: A: create|"
                                            "< Break on Error! >|"
                                            "< Script executed: 1 errors... >");
}

TEST_F(dbcSQL_ExecRun, FailedInsertRollsBackTheOpenRows)
{
    // The table has to be committed apart from the rows: the rollback caused by the NULL would
    // otherwise take it away, and the insert of 3 would have no table to go to.
    Statement(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL)"), QStringLiteral("T"));
    exec.Add(QStringLiteral("INSERT INTO T VALUES (1)"), stInsert, QStringLiteral("T"), dboTable, odbInsert);
    exec.Add(QStringLiteral("INSERT INTO T VALUES (NULL)"), stInsert, QStringLiteral("T"), dboTable, odbInsert);
    exec.Add(QStringLiteral("INSERT INTO T VALUES (3)"), stInsert, QStringLiteral("T"), dboTable, odbInsert);
    EXPECT_FALSE(exec.ExecuteScript());
    // Row 1 is lost in the rollback, NULL breaks the NOT NULL rule and 3 goes in, so the sum is 3.
    // Had row 1 survived, it would be 4.
    EXPECT_EQ(Count(QStringLiteral("SELECT SUM(ID) FROM T")), 3)
        << "the failure rolled back the rows before it; the rows after it are committed at the end";
}

TEST_F(dbcSQL_ExecRun, CreateDbThatCannotBeMadeIsAFailure)
{
    exec.Add(QStringLiteral("CREATE DATABASE 'x.fdb'"), stCreateDb, QStringLiteral("x.fdb"), dboDatabase, odbCreate);
    EXPECT_FALSE(exec.ExecuteScript());
    // Two messages for one failure, the cause from the binding first and the executor's own after
    // it. The parentheses are empty because the binding was given no object name.
    EXPECT_EQ(errors.join(u'|').toStdString(),
              "binding: TDBCConnectionIBDAC (): CreateDatabase not supported.|Cann't create database.");
}

TEST_F(dbcSQL_ExecRun, ConnectAndReconnectReopenTheConnection)
{
    // The options have to name the real file: the text of the CONNECT statement says 'x', yet both
    // tables end up in db.file.
    exec.ConnectionOptions()->DatabaseName = db.file;
    exec.ConnectionOptions()->Password = QStringLiteral("s3cret");
    exec.IBServerOptions()->SetDbCharSet(QStringLiteral("GBK"));
    exec.Add(QStringLiteral("CONNECT 'x' USER 'SYSDBA' PASSWORD 's3cret'"), stConnect, db.file, dboDatabase,
             odbUnknown);
    Statement(QStringLiteral("CREATE TABLE A (ID INTEGER)"), QStringLiteral("A"));
    // The second table is created after this step, which shows that the connection is open again
    // and still leads to the same file.
    exec.Add(QStringLiteral("RECONNECT"), stReconnect, QString(), dboDatabase, odbUnknown);
    Statement(QStringLiteral("CREATE TABLE B (ID INTEGER)"), QStringLiteral("B"));
    EXPECT_TRUE(exec.ExecuteScript()) << errors.join(u'\n').toStdString();
    // The connect step logs the path and then the dialect and character set in use, GBK being the
    // value set above. The reconnect step logs one line without the path.
    EXPECT_EQ(log.join(u'|').toStdString(), "Updating target database...|"
                                            "Connect: \"" + db.file.toStdString() + "\"|"
                                            "Dialect: 3. DBCharSet: GBK.|"
                                            "< Exec SQL >: A: create|"
                                            "ReConnect...|"
                                            "< Exec SQL >: B: create|"
                                            "< Script executed succesfully! >");
    EXPECT_FALSE(log.join(u'|').contains(QStringLiteral("s3cret"))) << "the password is never logged";
    EXPECT_TRUE(TableExists("B"));
}

TEST_F(dbcSQL_ExecRun, ExecuteStatementConnectsForOneStatement)
{
    TStatement *st = Statement(QStringLiteral("CREATE TABLE A (ID INTEGER)"), QStringLiteral("A"));
    // Called on its own, without ExecuteScript: it opens the connection, commits the statement and
    // closes the connection again, so the table is visible from outside straight away.
    exec.ExecuteStatement(st);
    EXPECT_TRUE(st->Executed);
    EXPECT_TRUE(TableExists("A"));
    EXPECT_FALSE(binding.GetConnected());
}

TEST_F(dbcSQL_ExecRun, BlobSlicesFillTheirParameters)
{
    const QString blobFile = db.dir.filePath(QStringLiteral("data.blb"));
    QFile f(blobFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 13 bytes: head fills 0 to 3, BLOB! fills 4 to 8 and tail fills 9 to 12. The slices below are
    // cut from these positions.
    f.write("headBLOB!tail");
    f.close();
    // The blob file is named without a path in the script, and this setting supplies the folder in
    // which it is looked for.
    exec.ScriptFileName = db.dir.filePath(QStringLiteral("script.sql"));
    Statement(QStringLiteral("CREATE TABLE T (ID INTEGER, DATA BLOB, NOTE VARCHAR(10))"), QStringLiteral("T"));
    exec.Add(QStringLiteral("SET BLOBFILE 'data.blb'"), stSetBlobFile, QStringLiteral("data.blb"), dboUnknown,
             odbUnknown);
    // The parameter name is the slice itself: H, the offset and the length, both in hexadecimal.
    // Offset 4 and length 5 give the bytes BLOB!. NOTE does not have this form and is an ordinary
    // parameter.
    exec.Add(QStringLiteral("INSERT INTO T VALUES (1, :H00000004_00000005, :NOTE)"), stInsert, QStringLiteral("T"),
             dboTable, odbInsert);
    // A small h is accepted as well, and a slice of no bytes is valid: the insert runs without an
    // error.
    exec.Add(QStringLiteral("INSERT INTO T VALUES (2, :h00000000_00000000, NULL)"), stInsert, QStringLiteral("T"),
             dboTable, odbInsert);
    // The length is hexadecimal, so 100 means 256 bytes. Starting at 9 the slice would end at 9 +
    // 256 - 1 = 264, far beyond the last byte, 12.
    exec.Add(QStringLiteral("INSERT INTO T VALUES (3, :H00000009_00000100, NULL)"), stInsert, QStringLiteral("T"),
             dboTable, odbInsert);
    QStringList asked;
    // The handler is asked for values that the blob file cannot supply. Slices are filled without
    // it, so NOTE is the one name it gets to see.
    exec.OnGetParamValue = [&](QObject *, TDBCParam *p) {
        asked << p->Name;
        p->SetValue(QStringLiteral("asked"));
    };
    EXPECT_FALSE(exec.ExecuteScript());
    EXPECT_EQ(asked.join(u'|').toStdString(), "NOTE");
    ASSERT_EQ(errors.size(), 1) << "the slice beyond the file's end";
    EXPECT_EQ(errors[0].toStdString(), "BlobFile " + blobFile.toStdString() + " holds no bytes 9..264 for H00000009_00000100");
    // Row 1 is still there although a later insert failed. The bad slice does not roll back the
    // open rows, unlike the engine error in FailedInsertRollsBackTheOpenRows.
    EXPECT_EQ(TestSupport::Value(db.file, QStringLiteral("SELECT DATA FROM T WHERE ID = 1")).toByteArray(),
              QByteArray("BLOB!"));
    EXPECT_EQ(TestSupport::Value(db.file, QStringLiteral("SELECT NOTE FROM T WHERE ID = 1")).toString().toStdString(),
              "asked");
    EXPECT_EQ(TestSupport::Value(db.file, QStringLiteral("SELECT OCTET_LENGTH(DATA) FROM T WHERE ID = 2")).toInt(), 0);
}

TEST_F(dbcSQL_ExecRun, MissingBlobFileIsReported)
{
    // ScriptFileName is left unset, so there is no folder to search. That is reported first, then
    // the name is tried as it stands and reported as not found, which makes two messages for one
    // statement.
    exec.Add(QStringLiteral("SET BLOBFILE 'none.blb'"), stSetBlobFile, QStringLiteral("none.blb"), dboUnknown,
             odbUnknown);
    EXPECT_FALSE(exec.ExecuteScript());
    EXPECT_EQ(errors.join(u'|').toStdString(),
              "ScriptFileName not specified (for BlobFile).|BlobFile not found: none.blb");
}

// Names with a quote and a blank in them reach the engine quoted.
TEST_F(NoMessageBox, OddNamesRunThroughTheExecutor)
{
    using namespace dbcTest;
    TestSupport::TempDir dir(QStringLiteral("dbc-odd"));
    // Holds both double quotes and blanks, so it is valid in SQL only as a quoted identifier with
    // the inner quotes doubled.
    const char *table = "GOODS \"X\" LIST";
    Comparison run;
    run.master.fill = [table](FixtureBuilder &b) {
        // This column is missing from the target and has to be added, with a quote in its name and
        // another in its description. The index below uses it, so the column must exist before the
        // index is created.
        b.Table(table, {IdCol(), Col("O'NEIL NAME", iftVarchar, 20).Describe("it's")});
        b.Index("IX O'NEIL", table, {"O'NEIL NAME"});
        b.Generator("GEN \"O'X\"");
        b.Exception("E O'X", "Bill's \"odd\"");
    };
    run.target.fill = [table](FixtureBuilder &b) {
        // A column and a generator that the master does not have, so odd names are met on the
        // target side of the comparison as well.
        b.Table(table, {IdCol(), Col("OLD 'ONE'", iftInteger)});
        b.Generator("GEN OLD'");
    };
    // The database file lies in the temporary folder, so dir has to live until the run is over.
    RunOnEngine(run, {AllCmpObjects}, QDir(dir.path()).filePath(QStringLiteral("odd.fdb")));
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
}

} // namespace
