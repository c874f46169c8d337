// The executors and script extractors of the other database systems: a
// script of each system's corpus loads with the system's parser, logs the
// system's closing line, is written back with the system's terminators,
// and the system's script extractor reads the same model from it as the
// parser does. The Oracle executor's own statement run and connect are
// played on a replaying connection.

#include "ASAModelDump.h"
#include "DB2ModelDump.h"
#include "MSSQLModelDump.h"
#include "ReplayConnection.h"
#include "TestFolders.h"

#include "dbcASAParser.h"
#include "dbcASAScriptExtract.h"
#include "dbcASASQLExec.h"
#include "dbcASEParser.h"
#include "dbcASEScriptExtract.h"
#include "dbcASESQLExec.h"
#include "dbcCompObj.h"
#include "dbcDB2Parser.h"
#include "dbcDB2ScriptExtract.h"
#include "dbcDB2SQLExec.h"
#include "dbcDBStructure.h"
#include "dbcMSSQLExec.h"
#include "dbcMSSQLParser.h"
#include "dbcMSSQLScriptExtract.h"
#include "dbcMySQLExec.h"
#include "dbcMySQLParser.h"
#include "dbcMySQLScriptExtract.h"
#include "dbcOracleParser.h"
#include "dbcOracleScriptExtract.h"
#include "dbcOracleSQLExec.h"
#include "dbcPGScriptExtract.h"
#include "dbcPGSQLExec.h"
#include "dbcPGSQLParser.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <functional>
#include <memory>

namespace {

QString DialectCorpusFile(const QString &Name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/")) + Name;
}

// Splits at line feeds alone, so a carriage return in the file would stay at the end of its line.
// The open is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value; a file that fails to open gives one empty line.
QStringList DialectCorpusLines(const QString &Name)
{
    QFile f(DialectCorpusFile(Name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(Name);
    return QString::fromUtf8(f.readAll()).split(u'\n');
}

// One row of the table that drives the tests over all dialects: how to make the system's executor,
// extractor and parser, and what its corpus script is expected to give.
struct Dialect
{
    const char *name;
    const char *script;
    TDatabaseType type;
    // Factories instead of objects, since the table is shared and each test needs an executor,
    // extractor or parser without any state from an earlier one.
    std::function<std::unique_ptr<TSQLExec>()> executor;
    std::function<std::unique_ptr<TCustomScriptExtract>()> extractor;
    std::function<std::unique_ptr<TCustomSQLParser>(TObjs *)> parser;
    int statements;
    // The closing log line. Where it holds %1, the number of statements is filled in, so the MS
    // SQL row expects "Script loaded: 10 statements".
    const char *loaded;
    // Written back, the script holds these lines.
    QStringList written;
    // The model as text, for the dialects whose model the common dump does
    // not show whole.
    QStringList (*dump)(TObjs &) = nullptr;
};

// Uses the row's own dump where it has one and the common dump otherwise; both models of a
// comparison have to go through the same one.
QStringList DumpDialectModel(const Dialect &d, TObjs &Model)
{
    return d.dump ? d.dump(Model) : dbcTest::DumpModel(Model);
}

const std::vector<Dialect> &Dialects()
{
    // Built at the first call and then shared by the tests. A new dialect needs just a row here to
    // be covered by each test that walks the table.
    static const std::vector<Dialect> rows = {
        {"MS SQL", "mssql/routines.sql", dbMSSQL, [] { return std::unique_ptr<TSQLExec>(new TMSSQLExec); },
         [] { return std::unique_ptr<TCustomScriptExtract>(new TMSSQLScriptExtract); },
         [](TObjs *m) { return std::unique_ptr<TCustomSQLParser>(new TMSSQLParser(m)); }, 10,
         "Script loaded: %1 statements", {QStringLiteral("GO")}},
        {"Oracle", "oracle/routines.sql", dbOracle, [] { return std::unique_ptr<TSQLExec>(new TOracleSQLExec); },
         [] { return std::unique_ptr<TCustomScriptExtract>(new TOracleScriptExtract); },
         [](TObjs *m) { return std::unique_ptr<TCustomSQLParser>(new TOracleParser(m)); }, 4,
         "Script loaded: %1 statements", {QStringLiteral("/")}},
        {"PostgreSQL", "pgsql/desired.sql", dbPostgreSQL, [] { return std::unique_ptr<TSQLExec>(new TPGSQLExec); },
         [] { return std::unique_ptr<TCustomScriptExtract>(new TPGScriptExtract); },
         [](TObjs *m) { return std::unique_ptr<TCustomSQLParser>(new TPGSQLParser(m)); }, 18, "Script loaded.", {}},
        {"MySQL", "mysql/desired.sql", dbMySQL, [] { return std::unique_ptr<TSQLExec>(new TMySQLExec); },
         [] { return std::unique_ptr<TCustomScriptExtract>(new TMySQLScriptExtract); },
         [](TObjs *m) { return std::unique_ptr<TCustomSQLParser>(new TMySQLParser(m)); }, 4, "Script loaded.", {}},
        {"ASE", "ase/routines.sql", dbSybaseASE, [] { return std::unique_ptr<TSQLExec>(new TASESQLExec); },
         [] { return std::unique_ptr<TCustomScriptExtract>(new TASEScriptExtract); },
         [](TObjs *m) { return std::unique_ptr<TCustomSQLParser>(new TASEParser(m)); }, 14, "Script loaded.",
         {QStringLiteral("go")}},
        {"SQL Anywhere", "asa/routines.sql", dbSybaseASA, [] { return std::unique_ptr<TSQLExec>(new TASASQLExec); },
         [] { return std::unique_ptr<TCustomScriptExtract>(new TASAScriptExtract); },
         [](TObjs *m) { return std::unique_ptr<TCustomSQLParser>(new TASAParser(m)); }, 16,
         "Script loaded: %1 statements", {QStringLiteral("go")}, dbcTest::AsaDumpModel},
        // The DB2 parser fills the model only: a loaded script has no
        // statement.
        {"DB2", "db2/tables.sql", dbDB2, [] { return std::unique_ptr<TSQLExec>(new TDB2SQLExec); },
         [] { return std::unique_ptr<TCustomScriptExtract>(new TDB2ScriptExtract); },
         [](TObjs *m) { return std::unique_ptr<TCustomSQLParser>(new TDB2Parser(m)); }, 0, "Script loaded.", {},
         dbcTest::DB2DumpModel},
    };
    return rows;
}

TEST(DialectSQLExec, CorpusScriptLoadsAndIsWrittenBackInItsDialect)
{
    for (const Dialect &d : Dialects()) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<TSQLExec> exec = d.executor();
        // The type is expected from the constructor alone, before anything is loaded or set.
        EXPECT_EQ(exec->DatabaseType, d.type);
        QStringList log;
        QStringList errors;
        // Set before loading, because the lines checked below are written while the script loads.
        exec->OnLogNextLine = [&](QObject *, const QString &t) { log << t; };
        exec->OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
        exec->LoadFromFile(DialectCorpusFile(QLatin1String(d.script)));
        EXPECT_EQ(exec->GetStatementsCount(), d.statements);
        // Stops the test here on a short log: front and back need an entry, and with two entries
        // the opening and the closing line cannot be the same one.
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log.front(), QStringLiteral("Loading script..."));
        const QString loaded = QString::fromLatin1(d.loaded);
        // The count is filled in just where the text has a place for it; QString::arg on a text
        // without a place marker would print a warning.
        EXPECT_EQ(log.back(), loaded.contains(u'%') ? loaded.arg(exec->GetStatementsCount()) : loaded);

        QStringList lines;
        exec->GetScript(lines, false);
        const QString text = lines.join(u'\n');
        // SET TERM belongs to InterBase and Firebird scripts, and none of these systems would
        // understand it.
        EXPECT_FALSE(text.contains(QLatin1String("SET TERM"))) << qPrintable(text);
        // Compares whole lines, so GO or a slash has to stand on a line of its own. A row with an
        // empty list makes no such demand.
        for (const QString &line : d.written)
            EXPECT_TRUE(lines.contains(line)) << qPrintable(line) << "\n" << qPrintable(text);
        // A terminator taken for a statement, or a statement that lost its text, would show up
        // here as a blank one.
        for (int i = 0; i < exec->GetStatementsCount(); ++i)
            EXPECT_FALSE(exec->GetStatement(i)->Lines.join(QString()).trimmed().isEmpty()) << i;
    }
}

TEST(DialectSQLExec, ScriptExtractorReadsWhatTheParserReads)
{
    for (const Dialect &d : Dialects()) {
        SCOPED_TRACE(d.name);
        // Two ways to the same model: here the parser fills it directly, below the extractor does
        // so from the file. The direct one is the yardstick.
        TObjs direct;
        direct.SetDatabaseType(d.type);
        std::unique_ptr<TCustomSQLParser> parser = d.parser(&direct);
        // Messages are swallowed because a corpus script may hold something the parser reports;
        // what counts is the number of errors, compared further down.
        parser->OnErrorMessage = [](QObject *, const QString &) {};
        parser->ParseScript(DialectCorpusLines(QLatin1String(d.script)), &direct);
        // Dependencies are linked in a step of their own after the whole script is read. The
        // extractor has to have done the same by the time it returns, or the links compared at the
        // end would differ.
        parser->Link_Depend();

        std::unique_ptr<TCustomScriptExtract> extract = d.extractor();
        EXPECT_EQ(extract->DatabaseType, d.type);
        TDBStructure side;
        QStringList errors;
        extract->OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
        // The extractor needs its destination and its file before ExtractDatabase is called.
        extract->SetDBStructure(&side);
        extract->SetScriptFileName(DialectCorpusFile(QLatin1String(d.script)));
        // This does not demand success, but agreement: the extractor returns true exactly when the
        // parser counted no error in the same script.
        EXPECT_EQ(extract->ExtractDatabase(), parser->MsgManager().GetErrCount() == 0);
        const QStringList want = DumpDialectModel(d, direct);
        // Keeps two empty models from passing as equal.
        EXPECT_FALSE(want.isEmpty());
        EXPECT_EQ(DumpDialectModel(d, *side.GetMetadata()), want);
        // Links are compared apart from the objects, so a wrong dependency shows even where the
        // objects themselves agree.
        EXPECT_EQ(dbcTest::DumpLinks(*side.GetMetadata()), dbcTest::DumpLinks(direct));
    }
}

// The Oracle executor runs each statement with its own text, PL/SQL blocks
// with single line feeds and nothing after them; CONNECT user/password
// reconnects as that user; a CREATE DATABASE the server refuses fails like
// any statement and the run goes on.
TEST(DialectSQLExec, OracleRunsItsStatementsConnectsAndReportsAFailedCreate)
{
    // The replayed case knows a single query, CREATE DATABASE, and answers it with an error.
    dbcTest::ReplayConnection connection(
        dbcTest::ReplayCase::Parse(QStringLiteral("@query\nCREATE DATABASE shop\n@error ORA-01501: CREATE DATABASE failed\n")),
        dbOracle);
    // Lets the other statements through although the case holds no answer for them.
    connection.Lenient = true;
    TOracleSQLExec exec;
    exec.SetConnection(&connection);
    QStringList errors;
    exec.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    exec.LoadScript(QStringLiteral("CONNECT scott/tiger@shop;\r\n"
                                   "CREATE TABLE GOODS (ID NUMBER(10) NOT NULL, TITLE VARCHAR2(30));\r\n"
                                   "CREATE OR REPLACE PROCEDURE TOUCH AS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n/\r\n")
                        .split(QStringLiteral("\r\n")));
    // Three statements: the connect, the table and the procedure. The slash ends the PL/SQL block
    // and is not counted.
    ASSERT_EQ(exec.GetStatementsCount(), 3) << qPrintable(exec.MsgManager().ErrSummary());
    EXPECT_EQ(exec.GetStatement(0)->StatType, stConnect);
    // Loading already puts the user into the executor's options, in upper case, as Oracle treats
    // an unquoted name.
    EXPECT_EQ(exec.ConnectionOptions()->UserName, QStringLiteral("SCOTT"));
    // Two statements are added by hand after the loaded three, at index 3 and 4: one that fails
    // and one that shows the run going on.
    exec.Add(QStringLiteral("CREATE DATABASE shop"), stCreateDb, QStringLiteral("shop"), dboDatabase, odbCreate);
    exec.Add(QStringLiteral("CREATE INDEX GOODS_TITLE ON GOODS (TITLE)"), stStatement, QStringLiteral("GOODS_TITLE"),
             dboIndex, odbCreate);

    EXPECT_FALSE(exec.ExecuteScript());
    EXPECT_EQ(errors, QStringList{QStringLiteral("ORA-01501: CREATE DATABASE failed")});
    EXPECT_EQ(exec.ErrorCount, 1);
    EXPECT_EQ(connection.ConnectionOptions()->UserName, QStringLiteral("SCOTT"));
    // Everything after the first slash is taken as the password, with its case kept, so tiger@shop
    // stays whole; the user name alone is changed to upper case.
    EXPECT_EQ(connection.ConnectionOptions()->Password, QStringLiteral("tiger@shop"));
    // CONNECT is missing from the list because it acts on the connection and is not sent as SQL.
    // The table's closing semicolon is gone, while the block keeps the one after END, which is
    // part of PL/SQL.
    EXPECT_EQ(connection.Asked(),
              (QStringList{QStringLiteral("CREATE TABLE GOODS (ID NUMBER(10) NOT NULL, TITLE VARCHAR2(30))"),
                           QStringLiteral("CREATE OR REPLACE PROCEDURE TOUCH AS\nBEGIN\n  NULL;\nEND;"),
                           QStringLiteral("CREATE DATABASE shop"), QStringLiteral("CREATE INDEX GOODS_TITLE ON GOODS (TITLE)")}));
    EXPECT_TRUE(connection.GetConnected());
    // The failed create stays marked as not executed, and the index after it is.
    EXPECT_FALSE(exec.GetStatement(3)->Executed);
    EXPECT_TRUE(exec.GetStatement(4)->Executed);
}

// Whatever the dialect, a run leaves the connection connected, also one
// that was closed before it.
TEST(DialectSQLExec, ARunLeavesTheConnectionConnected)
{
    for (const Dialect &d : Dialects()) {
        SCOPED_TRACE(d.name);
        // An empty case: there is no recorded answer, so the run relies on the lenient mode set
        // next.
        dbcTest::ReplayConnection connection({}, d.type);
        connection.Lenient = true;
        std::unique_ptr<TSQLExec> exec = d.executor();
        exec->SetConnection(&connection);
        // Added directly instead of loaded, which gives DB2 a statement to run too, although its
        // parser makes none from a script.
        exec->Add(QStringLiteral("CREATE TABLE t (a INT)"), stStatement, QStringLiteral("t"), dboTable, odbCreate);
        // The starting point has to be a closed connection, or the check after the run would prove
        // nothing.
        ASSERT_FALSE(connection.GetConnected());
        EXPECT_TRUE(exec->ExecuteScript());
        EXPECT_TRUE(connection.GetConnected());
        // A PostgreSQL script runs in a transaction of its own; the
        // replayed connection commits each statement itself.
        if (d.type == dbPostgreSQL)
            EXPECT_EQ(connection.Asked(), (QStringList{QStringLiteral("BEGIN"), QStringLiteral("CREATE TABLE t (a INT)"),
                                                       QStringLiteral("COMMIT")}));
        else
            EXPECT_EQ(connection.Asked(), QStringList{QStringLiteral("CREATE TABLE t (a INT)")});
    }
}

// A DB2 script loads into no statement, so running it has nothing to do
// and says so; the connection is not touched.
TEST(DialectSQLExec, ALoadedDB2ScriptRunsAsAnEmptyScript)
{
    dbcTest::ReplayConnection connection({}, dbDB2);
    // A statement sent by mistake would be let through and then show up in the list checked at the
    // end.
    connection.Lenient = true;
    TDB2SQLExec exec;
    exec.SetConnection(&connection);
    QStringList log;
    QStringList errors;
    exec.OnLogNextLine = [&](QObject *, const QString &t) { log << t; };
    exec.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    exec.LoadFromFile(DialectCorpusFile(QStringLiteral("db2/constraints.sql")));
    EXPECT_EQ(exec.GetStatementsCount(), 0);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    // Drops the lines from loading, so that the message looked for next can come from the run
    // alone.
    log.clear();
    exec.ExecuteScript();
    EXPECT_TRUE(log.contains(QStringLiteral("Update script is empty."))) << qPrintable(log.join(u'\n'));
    // Nothing was sent, not even a statement to open or close a transaction.
    EXPECT_TRUE(connection.Asked().isEmpty());
}

} // namespace
