// The local-SQL vocabulary, its identifier quoting and the statement
// splitter.
#include "dbcLocalSQLParser.h"

#include <gtest/gtest.h>

namespace {

// Each row runs through both the word lookup and the quoting. Code 1 is what names outside the
// vocabulary get, and the empty name gets it too.
TEST(dbcLocalSQLWords, CodesAndQuoting)
{
    struct Row
    {
        const char *name;
        int code;
        // Expected quoting, with the letter case kept. A name is quoted if it is a word of the
        // vocabulary (Date) or cannot stand bare (Order Lines, code 1). A quote inside it is
        // doubled, so say"hi becomes "say""hi". The empty name stays empty.
        const char *quoted;
    };
    const Row rows[] = {
        {"Date", 71, "\"Date\""},       // DATE is a local-SQL word, in any case
        {"CUSTOMER", 1, "CUSTOMER"},
        {"active", 30, "\"active\""},   // the table's first word
        {"IACTIVE", 1, "IACTIVE"},
        {"INACTIVE", 112, "\"INACTIVE\""},
        {"delete", 77, "\"delete\""},
        {"INT", 117, "\"INT\""},        // shares INTEGER's code
        {"INTEGER", 117, "\"INTEGER\""},
        {"Order Lines", 1, "\"Order Lines\""},
        {"say\"hi", 1, "\"say\"\"hi\""},
        {"", 1, ""},
    };
    for (const Row &row : rows) {
        const QString name = QString::fromUtf8(row.name);
        EXPECT_EQ(LocalSQLSymbolByResWord(name), row.code) << row.name;
        EXPECT_EQ(LocalSQLQuoteIdent(name).toStdString(), row.quoted) << row.name;
    }
}

struct LocalSQLReport
{
    TStatType type;
    QString name;
    QString text;
};

// Runs the script through a fresh parser and returns the statements in the order the callback
// delivers them. With errors null, messages are dropped and a caller sees only the statements.
std::vector<LocalSQLReport> ParseLocalSQL(const QString &script, QStringList *errors = nullptr)
{
    std::vector<LocalSQLReport> reports;
    TLocalSQLParser parser;
    // The lambdas capture locals by reference, which holds because the parser lives and dies
    // within this call. The TStatement reference is left as the parser passed it.
    parser.OnAddStatement = [&](QObject *, const QString &text, TStatType type, const QString &name, TDbObject,
                                TDbOperation, const QString &, TStatement *&) {
        reports.push_back({type, name, text});
    };
    parser.OnErrorMessage = [&](QObject *, const QString &text) {
        if (errors)
            *errors << text;
    };
    parser.ParseScript(script.split(QStringLiteral("\n")), nullptr);
    // Messages can arrive through the callback, the message manager or both. Texts already in the
    // list are skipped, so one reported both ways appears once.
    if (errors)
        for (int i = 0; i < parser.MsgManager().GetMsgCount(); ++i)
            if (!errors->contains(parser.MsgManager().Msg(i).Text))
                *errors << parser.MsgManager().Msg(i).Text;
    return reports;
}

TEST(dbcLocalSQLParser, ReportsEachStatementWithItsTable)
{
    const QString script = QStringLiteral(
        "UPDATE \"Order Lines\" SET QTY = 1 WHERE ID = 2;\n"
        "update CUSTOMER set NAME = 'a;b' where ID = 1;\n"
        "DELETE FROM CUSTOMER WHERE ID = 3;\n"
        ";\n"
        "insert into \"Date\" (ID) values (4);\n"
        "SET BLOBFILE 'data.LOB';\n"
        "SET DATE_FORMAT 'x';\n"
        "COMMIT;");
    QStringList errors;
    const std::vector<LocalSQLReport> reports = ParseLocalSQL(script, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The semicolon in 'a;b' does not split its statement, while the lone one yields an entry with
    // empty text. Texts lose their terminator. Table names keep their quotes, but the BLOBFILE
    // name loses its own.
    const std::vector<LocalSQLReport> expected = {
        {stUpdate, QStringLiteral("\"Order Lines\""), QStringLiteral("UPDATE \"Order Lines\" SET QTY = 1 WHERE ID = 2")},
        {stUpdate, QStringLiteral("CUSTOMER"), QStringLiteral("update CUSTOMER set NAME = 'a;b' where ID = 1")},
        {stDelete, QStringLiteral("CUSTOMER"), QStringLiteral("DELETE FROM CUSTOMER WHERE ID = 3")},
        {stStatement, QString(), QString()},
        {stInsert, QStringLiteral("\"Date\""), QStringLiteral("insert into \"Date\" (ID) values (4)")},
        {stSetBlobFile, QStringLiteral("data.LOB"), QStringLiteral("SET BLOBFILE 'data.LOB'")},
        {stStatement, QString(), QStringLiteral("SET DATE_FORMAT 'x'")},
        {stStatement, QString(), QStringLiteral("COMMIT")},
    };
    // Fatal on a mismatch, since the loop indexes reports by the size of expected.
    ASSERT_EQ(reports.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[i].type, expected[i].type) << i;
        EXPECT_EQ(reports[i].name, expected[i].name) << i;
        EXPECT_EQ(reports[i].text, expected[i].text) << i;
    }
}

TEST(dbcLocalSQLParser, StatementWithoutTerminatorIsReportedAndFlagged)
{
    QStringList errors;
    const std::vector<LocalSQLReport> reports = ParseLocalSQL(QStringLiteral("UPDATE T SET A = 1"), &errors);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, stUpdate);
    EXPECT_EQ(reports[0].name, QStringLiteral("T"));
    // Must stop the test here, because first() on an empty list is invalid.
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.first().contains(QStringLiteral("Missing: <TERM>"))) << errors.first().toStdString();
}

} // namespace
