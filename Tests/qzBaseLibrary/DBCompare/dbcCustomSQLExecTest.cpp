/*
 * Checks the list that holds the statements of an SQL script, without opening a database
 * connection. Add splits a text into lines, picks a terminator and lets two handlers supply the
 * statement object or refuse it; the list then owns what it keeps. LoadFromFile reads and decodes
 * a file, or takes the lines from a handler, and passes them to the virtual LoadScript, where
 * RecordingExec catches them. Errors are counted and go to a handler or, without one, to a
 * show-message procedure shared by the whole program, which a test has to put back after replacing
 * it.
 */
#include "dbcCustomSQLExec.h"

#include "AnsiCodePage.h"
#include "FixtureBuilder.h"
#include "Raised.h"
#include "TestFolders.h"
#include "dbcMsg.h"
#include "ShownMessages.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

namespace {

using TestSupport::Text;

// A list that keeps what LoadScript was given, and every error reported.
class RecordingExec : public TCustomSQLExec
{
public:
    RecordingExec()
    {
        // With a handler in place errors land in this list and are not shown as messages.
        OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
    }
    void LoadScript(const QStringList &Lines) override
    {
        loaded << Lines;
        // Counted apart from the lines, because a call with an empty list would leave no trace in
        // loaded.
        ++loads;
    }
    QStringList loaded;
    int loads = 0;
    QStringList errors;
};

TEST(dbcCustomSQLExecTest, AddSkipsEmptyTextsButNotComments)
{
    TCustomSQLExec exec;
    // Null is a normal result of Add and has to be checked by callers before they use the
    // statement.
    EXPECT_EQ(exec.Add(QString(), stStatement, Text("T"), dboTable, odbCreate), nullptr);
    EXPECT_EQ(exec.GetStatementsCount(), 0);
    // An empty comment is kept as an entry of its own, with neither lines nor a terminator.
    TStatement *comment = exec.Add(QString(), stComment, Text("/*  */"), dboUnknown, odbComment);
    ASSERT_NE(comment, nullptr);
    EXPECT_TRUE(comment->Lines.isEmpty());
    EXPECT_TRUE(comment->Terminator.isEmpty());
    EXPECT_EQ(comment->Exec, &exec);
    EXPECT_EQ(exec.GetStatementsCount(), 1);
}

TEST(dbcCustomSQLExecTest, TerminatorByDialectOrAsGiven)
{
    // An empty term lets the dialect decide, while a given one is used unchanged, line break
    // included. The batch words stand on a line of their own, so their terminators begin with a
    // line break.
    const struct {
        TDatabaseType type;
        const char *term;
        const char *expected;
    } cases[] = {
        {dbInterBase, "", ";\r\n"},
        {dbMSSQL, "", "\r\nGO\r\n"},
        {dbSybaseASE, "", "\r\ngo\r\n"},
        {dbAbstract, "", ";\r\n"},
        {dbInterBase, "^\r\n", "^\r\n"},
    };
    for (const auto &c : cases) {
        TCustomSQLExec exec;
        exec.DatabaseType = c.type;
        TStatement *s = exec.Add(Text("CREATE TABLE T (A INTEGER)"), stStatement, Text("T"), dboTable, odbCreate,
                                 QString(), Text(c.term));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Terminator, Text(c.expected)) << c.type;
    }
}

TEST(dbcCustomSQLExecTest, AddFillsTheStatement)
{
    TCustomSQLExec exec;
    TStatement *s = exec.Add(Text("ALTER TABLE T\r\nADD B INTEGER\nADD C INTEGER\r"), stStatement, Text("B"),
                             dboField, odbAlter, Text("T"));
    ASSERT_NE(s, nullptr);
    // CR LF, a lone LF and a lone CR each end a line. The CR at the very end does not add an empty
    // fourth line.
    EXPECT_EQ(s->Lines, (QStringList{Text("ALTER TABLE T"), Text("ADD B INTEGER"), Text("ADD C INTEGER")}));
    EXPECT_EQ(s->LineCount, 3);
    EXPECT_EQ(s->StatType, stStatement);
    EXPECT_EQ(s->ObjName, Text("B"));
    EXPECT_EQ(s->OwnName, Text("T"));
    EXPECT_EQ(s->ObjType, dboField);
    EXPECT_EQ(s->Operation, odbAlter);
    EXPECT_FALSE(s->Executed);
}

TEST(dbcCustomSQLExecTest, AVetoOnEveryDropKeepsTheOthersInOrder)
{
    TCustomSQLExec exec;
    // The handler answers through its reference argument. A refused statement makes Add return
    // null and leaves no gap in the list.
    exec.OnStatementAdd = [](TStatement *st, bool &accept) { accept = st->Operation != odbDrop; };
    const struct {
        const char *name;
        TDbOperation op;
    } statements[] = {{"A", odbCreate}, {"B", odbDrop}, {"C", odbAlter}, {"D", odbDrop}, {"E", odbCreate}};
    for (const auto &s : statements) {
        TStatement *added = exec.Add(Text("X"), stStatement, Text(s.name), dboTable, s.op);
        EXPECT_EQ(added == nullptr, s.op == odbDrop) << s.name;
    }
    ASSERT_EQ(exec.GetStatementsCount(), 3);
    EXPECT_EQ(exec.GetStatement(0)->ObjName, Text("A"));
    EXPECT_EQ(exec.GetStatement(1)->ObjName, Text("C"));
    EXPECT_EQ(exec.GetStatement(2)->ObjName, Text("E"));
    // A statement counts as its lines plus one: three statements of one line each give 3 * (1 + 1)
    // = 6.
    EXPECT_EQ(exec.RunningLineCount(), 6);
}

class OwnStatement : public TStatement
{
public:
    using TStatement::TStatement;
    // Shared by all objects of the class, so the test sets it to zero before it starts counting.
    static inline int destroyed = 0;
    ~OwnStatement() override { ++destroyed; }
};

TEST(dbcCustomSQLExecTest, AStatementFromTheCreateHandlerIsFilledAndListedLikeABuiltInOne)
{
    OwnStatement::destroyed = 0;
    {
        TCustomSQLExec exec;
        exec.DatabaseType = dbInterBase;
        OwnStatement *supplied = nullptr;
        // The handler is called with a null statement and puts its own object there. Add fills
        // that object and the list takes it over, so the test does not delete it.
        exec.OnStatementCreate = [&](QObject *sender, TStatement *&statement) {
            EXPECT_EQ(sender, &exec);
            EXPECT_EQ(statement, nullptr);
            statement = supplied = new OwnStatement(&exec);
        };
        TStatement *s = exec.Add(Text("DROP TABLE T"), stStatement, Text("T"), dboTable, odbDrop);
        EXPECT_EQ(s, supplied);
        EXPECT_EQ(s->Lines, QStringList{Text("DROP TABLE T")});
        EXPECT_EQ(s->Terminator, Text(";\r\n"));
        EXPECT_EQ(exec.IndexOf(s), 0);

        // A vetoed one is freed at once.
        exec.OnStatementAdd = [](TStatement *, bool &accept) { accept = false; };
        // The create handler runs again and makes a second object, which the veto destroys. From
        // here on supplied points to that freed object, while s is still valid.
        EXPECT_EQ(exec.Add(Text("X"), stStatement, Text("X"), dboTable, odbDrop), nullptr);
        EXPECT_EQ(OwnStatement::destroyed, 1);
    }
    // The statement kept in the list is freed together with it, which brings the count from 1 to
    // 2.
    EXPECT_EQ(OwnStatement::destroyed, 2);
}

TEST(dbcCustomSQLExecTest, DeleteSetAndSelect)
{
    TCustomSQLExec exec;
    for (const char *name : {"A", "B", "C"})
        exec.Add(Text("X"), stStatement, Text(name), dboTable, odbCreate);
    // Later entries move down: A, B, C becomes B, C, so index 2 is out of range from now on.
    exec.Delete(0);
    ASSERT_EQ(exec.GetStatementsCount(), 2);
    EXPECT_EQ(exec.GetStatement(0)->ObjName, Text("B"));
    EXPECT_EQ(TestSupport::Raised([&] { exec.Delete(2); }), Text("List index out of bounds (2)"));
    EXPECT_EQ(TestSupport::Raised([&] { exec.GetStatement(-1); }), Text("List index out of bounds (-1)"));

    // Takes the place of C. Ownership passes to the list with SetStatement.
    auto *replacement = new TStatement(&exec);
    replacement->ObjName = Text("R");
    exec.SetStatement(1, replacement);
    EXPECT_EQ(exec.GetStatement(1)->ObjName, Text("R"));
    EXPECT_EQ(exec.IndexOf(replacement), 1);
    // Naming the list in the constructor does not enter the statement in it, so IndexOf gives -1.
    TStatement other(&exec);
    EXPECT_EQ(exec.IndexOf(&other), -1);
    // A null entry is refused with an error; the wording is left open here.
    EXPECT_FALSE(TestSupport::Raised([&] { exec.SetStatement(0, nullptr); }).isEmpty());

    exec.SelectAll(true);
    EXPECT_TRUE(exec.GetStatement(0)->Selected && exec.GetStatement(1)->Selected);
    exec.SelectAll(false);
    EXPECT_FALSE(exec.GetStatement(0)->Selected || exec.GetStatement(1)->Selected);
}

TEST(dbcCustomSQLExecTest, RunningLineCountAndRunnableMark)
{
    TCustomSQLExec exec;
    exec.Add(Text("/* Tables */"), stComment, Text("/*  */"), dboUnknown, odbComment);
    exec.Add(Text("CONNECT 'a.fdb'"), stConnect, QString(), dboDatabase, odbUnknown);
    exec.Add(Text("SET NAMES GBK"), stSetNames, QString(), dboDatabase, odbSet);
    EXPECT_FALSE(exec.HasRunnableStatements());
    // Comment, connect and character set lines do not make the script runnable, yet they count for
    // progress: 3 * (1 + 1) = 6.
    EXPECT_EQ(exec.RunningLineCount(), 6);
    for (TStatType type : {stStatement, stProcedure, stTrigger, stDescription, stInsert, stUpdate, stDelete}) {
        // A new list per type, so that the mark can come from no other statement. Two lines plus
        // one give 3.
        TCustomSQLExec one;
        one.Add(Text("X\r\nY"), type, Text("N"), dboTable, odbCreate);
        EXPECT_TRUE(one.HasRunnableStatements()) << type;
        EXPECT_EQ(one.RunningLineCount(), 3);
    }
    // One runnable statement among others is enough to set the mark.
    exec.Add(Text("CREATE TABLE T (A INTEGER)"), stStatement, Text("T"), dboTable, odbCreate);
    EXPECT_TRUE(exec.HasRunnableStatements());
    // Clear resets the mark and the running count along with the list.
    exec.Clear();
    EXPECT_FALSE(exec.HasRunnableStatements());
    EXPECT_EQ(exec.RunningLineCount(), 0);
    EXPECT_EQ(exec.GetStatementsCount(), 0);
}

TEST(dbcCustomSQLExecTest, CaptionByOperation)
{
    // Creating a column alters its table, so the caption leads with the table and says alter: T
    // (C): alter. An operation without a wording of its own, such as odbSet, leaves just the name.
    // A comment shows its first line, or nothing if it has none.
    const struct {
        TDbObject kind;
        TDbOperation op;
        const char *name, *owner, *text, *caption;
    } cases[] = {
        {dboTable, odbCreate, "T", "", "", "T: create"},
        {dboTable, odbAlter, "T", "", "", "T: alter"},
        {dboView, odbDrop, "V", "", "", "V: drop"},
        {dboProcedure, odbEmpty, "P", "", "", "P: empty body"},
        {dboProcedure, odbRestore, "P", "", "", "P: restore body"},
        {dboProcedure, odbEmptyCreate, "P", "", "", "P: create empty"},
        {dboProcedure, odbEmptyDrop, "P", "", "", "P: empty before drop"},
        {dboTable, odbDescription, "T", "", "", "T: description"},
        {dboTable, odbInsert, "T", "", "", "T: insert"},
        {dboTable, odbUpdate, "T", "", "", "T: update"},
        {dboTable, odbDelete, "T", "", "", "T: delete"},
        {dboTable, odbSet, "T", "", "", "T"},
        {dboField, odbCreate, "C", "T", "", "T (C): alter"},
        {dboUnknown, odbComment, "", "", "/* Tables */\r\nmore", "/* Tables */"},
        {dboUnknown, odbComment, "", "", "", ""},
    };
    for (const auto &c : cases) {
        // The caption comes from the statement's own fields, so it works without a list behind it.
        TStatement s(nullptr);
        s.ObjType = c.kind;
        s.Operation = c.op;
        s.ObjName = Text(c.name);
        s.OwnName = Text(c.owner);
        // Splitting an empty text would give one empty line; the last case needs a statement with
        // no lines at all.
        if (*c.text)
            s.Lines = Text(c.text).split(QStringLiteral("\r\n"));
        EXPECT_EQ(s.GetCaption(), Text(c.caption)) << c.caption;
    }
}

TEST(dbcCustomSQLExecTest, LoadFromFileReadsUtf8OrGbk)
{
    TestSupport::TempDir dir(QStringLiteral("dbc-load"));
    // This file begins with a UTF-8 byte order mark, which must not turn up in the first line. It
    // uses CR LF, whereas the second file has no mark and uses LF.
    const QString utf8 = TestSupport::WriteFile(QDir(dir.path()).filePath(QStringLiteral("u.sql")),
                                                Text("\xEF\xBB\xBF/* 表 */\r\nCREATE TABLE T;\r\n").toUtf8());
    const QString gbk = TestSupport::WriteFile(QDir(dir.path()).filePath(QStringLiteral("g.sql")),
                                               AnsiCodePage::fromUnicode(Text("/* 商品 */\nSELECT 1;")));
    RecordingExec exec;
    exec.LoadFromFile(utf8);
    EXPECT_EQ(exec.ScriptFileName, utf8);
    EXPECT_EQ(exec.loaded, (QStringList{Text("/* 表 */"), Text("CREATE TABLE T;")}));
    // The recorder appends, so the lines of the first file have to go before the second load.
    exec.loaded.clear();
    exec.LoadFromFile(gbk);
    EXPECT_EQ(exec.loaded, (QStringList{Text("/* 商品 */"), Text("SELECT 1;")}));
    EXPECT_EQ(exec.ErrorCount, 0);
    EXPECT_TRUE(exec.errors.isEmpty());
}

TEST(dbcCustomSQLExecTest, MissingAndUnreadableFilesEachCountOneError)
{
    TestSupport::TempDir dir(QStringLiteral("dbc-load"));
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("missing.sql"));
    RecordingExec exec;
    // A file name and a statement are put in beforehand to show what a failed load changes: the
    // name is emptied, the statement stays.
    exec.ScriptFileName = Text("before.sql");
    exec.Add(Text("X"), stStatement, Text("X"), dboTable, odbCreate);
    exec.LoadFromFile(missing);
    EXPECT_EQ(exec.errors, QStringList{Text("File not found: ") + missing});
    EXPECT_EQ(exec.ErrorCount, 1);
    EXPECT_TRUE(exec.ScriptFileName.isEmpty());

    // A folder exists but cannot be read as a file.
    exec.LoadFromFile(dir.path());
    ASSERT_EQ(exec.errors.size(), 2);
    // Just the beginning is compared; the detail after the opening bracket is left open.
    EXPECT_TRUE(exec.errors.at(1).startsWith(Text("Cannot read file: ") + dir.path() + Text(" ("))) << exec.errors.at(1).toStdString();
    EXPECT_EQ(exec.ErrorCount, 2);
    // Neither failure got as far as LoadScript, so the old contents were not touched.
    EXPECT_EQ(exec.loads, 0);
    EXPECT_EQ(exec.GetStatementsCount(), 1);
}

TEST(dbcCustomSQLExecTest, LoadScriptHandlerSuppliesTheLines)
{
    RecordingExec exec;
    // With this handler set no file has to exist: the lines it adds are what LoadScript receives.
    exec.OnLoadScript = [&](QObject *sender, const QString &fileName, QStringList &script, bool &loaded) {
        EXPECT_EQ(sender, &exec);
        EXPECT_EQ(fileName, Text("virtual.sql"));
        script << Text("SELECT 1;");
        // Even with loaded set to false the lines are used and no error is counted.
        loaded = false;
    };
    exec.LoadFromFile(Text("virtual.sql"));
    EXPECT_EQ(exec.ScriptFileName, Text("virtual.sql"));
    EXPECT_EQ(exec.loaded, QStringList{Text("SELECT 1;")});
    EXPECT_EQ(exec.ErrorCount, 0);

    // A null stream is accepted and still leads to a second LoadScript call. The handler stays set
    // and would fail the test if it were given another file name.
    exec.LoadFromStream(nullptr);
    EXPECT_EQ(exec.loads, 2);
}

using dbcTest::Collect;
using dbcTest::gShown;

TEST(dbcCustomSQLExecTest, ErrorsWithoutAHandlerGoToShowMessageAndAreCounted)
{
    // The list of shown messages is shared between tests, so leftovers have to be cleared first.
    gShown.clear();
    const dbcMsg::TShowMessageProc before = dbcMsg::SetShowMessageProc(&Collect);
    TCustomSQLExec exec;
    QStringList log;
    exec.OnLogNextLine = [&](QObject *, const QString &text) { log << text; };
    exec.DoMsgErr(Text("broken"), nullptr);
    exec.DoMsgWrn(Text("odd"), nullptr);
    // Put back before the checks, so that tests run later get the procedure they expect.
    dbcMsg::SetShowMessageProc(before);
    // Just the error is shown. The warning goes to the log with a prefix and does not raise
    // ErrorCount, though the message manager counts both.
    EXPECT_EQ(gShown, QStringList{Text("broken")});
    EXPECT_EQ(exec.ErrorCount, 1);
    EXPECT_EQ(log, QStringList{Text("Warning: odd")});
    EXPECT_EQ(exec.MsgManager().GetErrCount(), 1);
    EXPECT_EQ(exec.MsgManager().GetWrnCount(), 1);
    // Running the empty script succeeds and starts by forgetting earlier errors, so ErrorCount is
    // 0 again.
    EXPECT_TRUE(exec.ExecuteScript());
    EXPECT_EQ(exec.ErrorCount, 0);
}

TEST(dbcCustomSQLExecTest, EventsReachTheirHandlers)
{
    TCustomSQLExec exec;
    QList<int> seen;
    // The three handlers write to one list in forms that cannot be confused: 3 before, -3 after,
    // and progress 2 of 5 as 2 * 100 + 5 = 205.
    exec.OnBeforeStatementExecute = [&](QObject *, int i) { seen << i; };
    exec.OnAfterStatementExecute = [&](QObject *, int i) { seen << -i; };
    exec.OnProgressUpdate = [&](QObject *, int v, int m) { seen << v * 100 + m; };
    exec.DoBeforeStatementExecute(3);
    exec.DoAfterStatementExecute(3);
    exec.DoProgressUpdate(2, 5);
    EXPECT_EQ(seen, (QList<int>{3, -3, 205}));
    // No handlers: nothing happens.
    TCustomSQLExec quiet;
    quiet.DoBeforeStatementExecute(0);
    quiet.DoLogNextLine(Text("x"));
    quiet.DoProgressUpdate(1, 1);
}

// A description names its object's kind; a column's statement carries its
// table, a parameter's its procedure.
TEST(dbcCustomSQLExecTest, AddDescriptionByKindWithTheOwner)
{
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    // This mode makes the description a COMMENT ON statement, the form checked at the end.
    side.IBServerOptions.IBCompareOptions()->UpdateDescriptionMode = udComment;
    FixtureBuilder fb(side);
    TTblData *goods = fb.Table("GOODS", {Col("NAME", iftVarchar, 40)});
    TPrcData *proc = fb.Procedure("P_PRICE", {Col("GOODSID", iftBigInt)}, {Col("PRICE", iftDouble)}, "BEGIN END");
    TCustomSQLExec exec;
    exec.DatabaseType = dbInterBase;

    const struct {
        TDbObj *obj;
        TDbObject kind;
        const char *owner;
    } cases[] = {
        {goods, dboTable, ""},
        {goods->Fields.At(0), dboField, "GOODS"},
        {proc, dboProcedure, ""},
        {proc->InParams.At(0), dboParam, "P_PRICE"},
        {proc->OutParams.At(0), dboParam, "P_PRICE"},
    };
    for (const auto &c : cases) {
        // The text has to be set on the object first, since AddDescription takes it from there.
        c.obj->SetDescription(Text("价格"));
        TStatement *st = exec.AddDescription(c.obj);
        ASSERT_NE(st, nullptr) << c.obj->ObjName.toStdString();
        EXPECT_EQ(st->ObjType, c.kind);
        EXPECT_EQ(st->OwnName, Text(c.owner));
        EXPECT_EQ(st->ObjName, c.obj->ObjName);
        EXPECT_EQ(st->StatType, stDescription);
        EXPECT_EQ(st->Operation, odbDescription);
        EXPECT_EQ(st->Description, Text("价格"));
        EXPECT_EQ(st->Terminator, Text(";\r\n"));
    }
    // Entries follow the order of the cases, so index 3 is the input parameter GOODSID. The
    // statement has two lines, with the quoted text on the second.
    EXPECT_EQ(exec.GetStatement(3)->Lines.join(u'\n'), Text("COMMENT ON PARAMETER P_PRICE.GOODSID IS\n'价格'"));
    // The table still has its description; taking coDescription out of the compared kinds is what
    // makes AddDescription return null.
    side.CompareObjects = AllCmpObjects - TCmpObjSetType{coDescription};
    EXPECT_EQ(exec.AddDescription(goods), nullptr);
}

} // namespace
