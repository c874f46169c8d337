#pragma once
// A connection that plays a database back from a case file instead of
// reaching a server: every statement a query opens or runs is looked up by
// its exact text (the query's lines joined with line breaks) and by the
// values of its parameters, and answers the rows recorded for it. A text
// the case does not hold is a miss: it is handed to OnMiss (a test makes it
// a failure naming the text), kept in Misses() and raised as an exception,
// so the reader stops as on a failing query. Any dialect's catalogue reader
// can be driven this way; a stored-procedure call ("exec sp_helpindex
// 'dbo.T'") is just another text whose first result set is recorded.
//
// Case file format (UTF-8, one answer per block):
//
//     # a comment (outside the SQL text of a block)
//     @query                       a block begins; every line up to the
//     select o.id, o.name          next "@..." keyword line is the SQL
//     from sys.objects o           text, taken literally (trailing blanks
//     where o.type = :T            count; empty lines at its end do not)
//     @params                      optional: one NAME=value per line; the
//     T=U                          block answers only these values
//     @rows                        optional: a header line of column
//     id|name                      names, then one line per row
//     1|Orders
//     2|A \| B\nsecond line
//     3|\N
//
//     @query
//     exec sp_helpindex 'dbo.Gone'
//     @error The object does not exist.
//                                  instead of rows: the statement fails
//                                  with the text after "@error"
//
// In the params and rows blocks values are separated by "|"; "\|" is a bar,
// "\\" a backslash, "\n" and "\r" a line feed and a carriage return, "\t" a
// tab, and "\N" alone a null. A row line ending in a single "\" goes on in
// the next line, with a line feed between the two. Values are not trimmed.
// A block without "@rows" answers no rows (a statement such as SET). The
// same text with other parameter values is a further block. Column names
// are found without regard to case.
//
//     dbcTest::ReplayConnection connection(dbcTest::ReplayCase::Load(file));
//     connection.OnMiss = [](const QString &sql) { ADD_FAILURE() << qPrintable(sql); };
//     extract.SetConnection(&connection);

#include "dbcDBEngine.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace dbcTest {

// One recorded answer: the text and parameter values it answers, and its
// rows or its failure.
struct ReplayAnswer
{
    QString Sql;
    // By upper-cased name; a null QVariant for "\N".
    QHash<QString, QVariant> Params;
    QStringList Columns;
    // One value per column; a null QVariant for "\N".
    std::vector<std::vector<QVariant>> Rows;
    // Not empty: the statement fails with this message.
    QString Error;
    // Where the block begins, for messages.
    QString Origin;
};

class ReplayCase
{
public:
    // Raises EqzError naming the file and line of a malformed block, or a
    // file that cannot be read.
    static std::shared_ptr<ReplayCase> Load(const QString &File);
    static std::shared_ptr<ReplayCase> Parse(const QString &Text, const QString &Origin = QStringLiteral("case"));

    // Adds an answer built in code (generated cases, benchmarks).
    ReplayAnswer &Add(const QString &Sql, const QStringList &Columns = {});
    // Appends the blocks of another case (a shared header, say).
    void Append(const ReplayCase &Other);

    // The answer for Sql with those parameter values; none when the case
    // has none.
    const ReplayAnswer *Find(const QString &Sql, const QHash<QString, QVariant> &Params) const;
    int Count() const { return int(m_answers.size()); }
    // The answers in the order they were read or added.
    const std::vector<std::unique_ptr<ReplayAnswer>> &Answers() const { return m_answers; }

    // The case file text of Value: the escapes of the format applied.
    static QString Escape(const QVariant &Value);

private:
    std::vector<std::unique_ptr<ReplayAnswer>> m_answers;
    QMultiHash<QString, const ReplayAnswer *> m_bySql;
};

class ReplayConnection : public TDBCCustomConnection
{
public:
    explicit ReplayConnection(std::shared_ptr<ReplayCase> Case = {}, TDatabaseType Type = dbMSSQL,
                              QObject *Owner = nullptr);
    ~ReplayConnection() override;

    const char *ClassName() const override { return "ReplayConnection"; }

    std::shared_ptr<ReplayCase> Case;
    // Called with the text (and its parameter values in a line after it)
    // of every statement the case does not answer, before the query
    // raises its failure.
    std::function<void(const QString &Sql)> OnMiss;
    // For writing a new case: a miss answers no rows instead of failing, so
    // that one run lists every statement to record in Misses().
    bool Lenient = false;

    // Every statement asked, in order (text only), and the misses.
    const QStringList &Asked() const { return m_asked; }
    const QStringList &Misses() const { return m_misses; }
    void ClearLog()
    {
        m_asked.clear();
        m_misses.clear();
    }
    // How often the connection was opened.
    int Connects() const { return m_connects; }

    TDatabaseSetType GetSupportedDatabases() const override;
    TConnectionSetType GetSupportedConnections() const override { return {cnADO}; }
    bool GetConnected() override { return m_connected; }
    void SetConnected(bool Value) override;
    TDBCQuery *CreateQuery(QObject *Owner) override;

    // The recorded answer of a query's statement; raises EqzError on a miss
    // (after OnMiss).
    const ReplayAnswer &Answer(const QString &Sql, const QHash<QString, QVariant> &Params);

private:
    bool m_connected = false;
    int m_connects = 0;
    QStringList m_asked;
    QStringList m_misses;
};

} // namespace dbcTest
