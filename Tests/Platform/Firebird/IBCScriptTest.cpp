/*
 * Checks how TIBCScript splits a SQL text into statements and runs them against a Firebird
 * database. The split test needs no database, while the others execute scripts on databases under
 * the fixture's path. They verify results by querying afterwards, because what counts is which
 * rows and tables survived a commit or rollback. Failures are observed both through the OnError
 * callback and through the Errors list kept by the script.
 */
#include "FirebirdFixture.h"
#include "IBCError.h"
#include "IBCQuery.h"

#include <QtCore/QFile>

namespace {

QStringList texts(const QList<TIBCScriptStatement> &statements)
{
    QStringList out;
    for (const TIBCScriptStatement &s : statements)
        out << s.Text;
    return out;
}

} // namespace

TEST(IBCScriptSplit, TerminatorsCommentsAndLiterals)
{
    TIBCConnection c;
    TIBCScript s(c);
    // Semicolons in comments, string literals and quoted names must not split. SET TERM changes
    // the terminator to ^, so the one inside the procedure body stays in the text, and the SET
    // TERM lines themselves yield no statement.
    s.SetSQL(QStringLiteral("-- first; line\n"
                            "INSERT INTO T VALUES ('a;b', \"c;d\");\n"
                            "/* ; */ SET TERM ^ ;\n"
                            "CREATE PROCEDURE P AS BEGIN X = 1; END^\n"
                            "SET TERM ; ^\n"
                            "SELECT '^' FROM T;\n"
                            "COMMIT"));
    const QList<TIBCScriptStatement> st = s.Statements();
    EXPECT_EQ(texts(st), (QStringList{QStringLiteral("INSERT INTO T VALUES ('a;b', \"c;d\")"),
                                      QStringLiteral("CREATE PROCEDURE P AS BEGIN X = 1; END"),
                                      QStringLiteral("SELECT '^' FROM T"), QStringLiteral("COMMIT")}));
    // Line numbers count from 1 in the whole text and point at the statement, not at a comment
    // before it: the INSERT follows a comment line and reports 2.
    ASSERT_EQ(st.size(), 4);
    EXPECT_EQ(st[0].Line, 2);
    EXPECT_EQ(st[1].Line, 4);
    EXPECT_EQ(st[3].Line, 7);
}

TEST_F(FirebirdTest, ScriptCreatesTheDatabaseAndRunsDdlAndData)
{
    const QString file = path(QStringLiteral("script.fdb"));
    TIBCConnection c;
    TIBCScript s(c);
    // arg() binds tighter than +, so only the CREATE DATABASE part is scanned for %1, not the
    // schema or the data. The ROLLBACK undoes the first INSERT and, with AUTODDL off, the CREATE
    // TABLE too; the last INSERT has no COMMIT after it.
    s.SetSQL(QStringLiteral("SET SQL DIALECT 3;\nSET NAMES GBK;\n"
                            "CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'x' PAGE_SIZE = 16384 "
                            "DEFAULT CHARACTER SET GBK;\n")
                 .arg(file)
             + QString::fromUtf8(kGoodsSchema)
             + QStringLiteral("SET AUTODDL OFF;\n"
                              "INSERT INTO GOODS (NAME_, MEMO) VALUES ('镕;''一''', 'a -- b /* c */');\n"
                              "CREATE TABLE LATER (X INTEGER);\n"
                              "ROLLBACK;\n"
                              "INSERT INTO GOODS (NAME_) VALUES ('二');\n"));
    ASSERT_TRUE(s.Execute()) << s.Errors().first().Message.toStdString();
    EXPECT_EQ(s.CharSet(), QStringLiteral("GBK"));
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(c.Database(), file);

    // A second connection sees only committed work, so finding the last row here shows that the
    // script committed at its end.
    auto check = connect(QStringLiteral("script.fdb"));
    TIBCQuery q(*check);
    q.SetSQL(QStringLiteral("SELECT NAME_, MEMO FROM GOODS ORDER BY ID_"));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Field(0).AsString(), QStringLiteral("二")); // the first insert was rolled back
    q.Close();
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'LATER'"));
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 0); // DDL without AUTODDL went with the rollback
    q.Close();
    // STARTING takes the underscore literally, where LIKE would treat it as a wildcard. These
    // procedures come from the schema, which ran before AUTODDL was switched off, so the rollback
    // leaves them in place.
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME STARTING 'P_'"));
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 2);
}

TEST_F(FirebirdTest, ScriptReportsEachFailingStatement)
{
    auto c = goodsDatabase();
    const QString text = QStringLiteral("INSERT INTO GOODS (NAME_) VALUES ('a');\n"
                                        "INSERT INTO NOWHERE VALUES (1);\n"
                                        "CREATE TABLE GOODS (X INTEGER);\n"
                                        "INSERT INTO GOODS (NAME_) VALUES ('b');\n");
    struct Case
    {
        bool breakOnError;
        int errors;
        int rows;
    };
    // Stopping at the first error rolls back row 'a', giving 1 error and 0 rows. Carrying on meets
    // both failing statements and keeps 'a' and 'b', giving 2 errors and 2 rows.
    for (const Case k : {Case{true, 1, 0}, Case{false, 2, 2}}) {
        SCOPED_TRACE(k.breakOnError);
        c->ExecSQL(QStringLiteral("DELETE FROM GOODS"));
        TIBCScript s(*c);
        s.SetSQL(text);
        s.SetBreakOnError(k.breakOnError);
        QList<TIBCScriptError> reported;
        s.SetOnError([&](const TIBCScriptError &e) { reported.append(e); });
        EXPECT_FALSE(s.Execute());
        // A fatal check, since the lines below index into the list.
        ASSERT_EQ(reported.size(), k.errors);
        EXPECT_EQ(s.Errors().size(), k.errors);
        EXPECT_EQ(reported[0].Line, 2);
        EXPECT_EQ(reported[0].Statement, QStringLiteral("INSERT INTO NOWHERE VALUES (1)"));
        EXPECT_EQ(reported[0].SqlCode, -204);
        EXPECT_TRUE(reported[0].Message.contains(QStringLiteral("NOWHERE")));
        if (k.errors > 1) {
            EXPECT_EQ(reported[1].Line, 3);
            EXPECT_TRUE(reported[1].Message.contains(QStringLiteral("GOODS"))) << reported[1].Message.toStdString();
        }
        TIBCQuery q(*c);
        q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
        q.Open();
        EXPECT_EQ(q.Field(0).AsInteger(), k.rows); // a stopped script keeps nothing it had not committed
    }
}

TEST_F(FirebirdTest, ScriptConnectsOnlyAtItsStart)
{
    // Only the file test.fdb is needed; the script opens it through its own connection.
    goodsDatabase();
    TIBCConnection c;
    TIBCScript s(c);
    s.SetSQL(QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD 'pw';\n"
                            "INSERT INTO GOODS (NAME_) VALUES ('x');\n"
                            "CONNECT '%1';\n")
                 .arg(path(QStringLiteral("test.fdb"))));
    EXPECT_FALSE(s.Execute());
    ASSERT_EQ(s.Errors().size(), 1);
    EXPECT_EQ(s.Errors()[0].Line, 3);
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(c.Username(), QStringLiteral("SYSDBA"));
}
