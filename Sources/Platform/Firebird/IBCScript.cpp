/*
 * Runs an SQL script of many statements against one connection. Statements() joins the lines, cuts
 * the text at the current terminator and obeys SET TERM itself, so Execute() gets only the
 * remaining statements with their starting lines. Execute() carries out transaction control, SET
 * options, CREATE DATABASE and CONNECT on its own and passes the rest to a TIBCQuery in one of two
 * transactions. Errors, character set and dialect gather in the private state, which a run clears
 * first and the caller reads afterwards.
 */
#include "IBCScript.h"

#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCSqlText.h"
#include "IBCTransaction.h"

#include <QtCore/QRegularExpression>

namespace {

// Tokens of CREATE DATABASE and CONNECT: quoted strings keep their text
// (without quotes), words are upper-cased, "=" is dropped.
QStringList tokens(const QString &text)
{
    QStringList out;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == QLatin1Char('=')) {
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // The length covers both quotes, hence len - 2. A doubled quote inside stands for one:
            // 'a''b' yields a'b.
            const int len = IBCSqlText::SkipNonCode(text, i);
            out << text.mid(i + 1, len - 2).replace(QString(2, c), QString(c));
            i += len;
        } else {
            // A word also ends at "=", so PAGE_SIZE=4096 and PAGE_SIZE = 4096 both give the two
            // tokens PAGE_SIZE and 4096.
            int j = i;
            while (j < n && !text.at(j).isSpace() && text.at(j) != QLatin1Char('='))
                ++j;
            out << text.mid(i, j - i).toUpper();
            i = j;
        }
    }
    return out;
}

// The token after the first one equal to key; empty when key is absent or comes last, which the
// caller takes as "not given".
QString valueAfter(const QStringList &t, const QString &key)
{
    const int i = int(t.indexOf(key));
    return i >= 0 && i + 1 < t.size() ? t.at(i + 1) : QString();
}

// The pattern is case-sensitive and anchored, so the text must come upper-cased and without
// leading blanks.
bool isDdl(const QString &upper)
{
    static const QRegularExpression re(QStringLiteral(
        "^(CREATE|ALTER|DROP|RECREATE|DECLARE|COMMENT|GRANT|REVOKE|SET\\s+GENERATOR|SET\\s+STATISTICS)\\b"));
    return re.match(upper).hasMatch();
}

} // namespace

struct TIBCScript::Private
{
    TIBCConnection *connection = nullptr;
    QStringList sql;
    QString terminator = QStringLiteral(";");
    bool breakOnError = true;
    std::function<void(const TIBCScriptError &)> onError;
    QList<TIBCScriptError> errors;
    QString charSet;
    int dialect = 3;
};

TIBCScript::TIBCScript(TIBCConnection &connection, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->connection = &connection;
}

TIBCScript::~TIBCScript() = default;

QStringList &TIBCScript::SQL() { return d->sql; }
void TIBCScript::SetSQL(const QString &text) { d->sql = text.split(QLatin1Char('\n')); }
QString TIBCScript::Terminator() const { return d->terminator; }

void TIBCScript::SetTerminator(const QString &terminator)
{
    // An empty terminator would match at every position without moving pos, and Statements() would
    // loop forever.
    if (terminator.trimmed().isEmpty())
        throw EIBCError(QStringLiteral("The terminator must not be empty"));
    d->terminator = terminator.trimmed();
}

bool TIBCScript::BreakOnError() const { return d->breakOnError; }
void TIBCScript::SetBreakOnError(bool breakOnError) { d->breakOnError = breakOnError; }
void TIBCScript::SetOnError(std::function<void(const TIBCScriptError &)> onError) { d->onError = std::move(onError); }
const QList<TIBCScriptError> &TIBCScript::Errors() const { return d->errors; }
QString TIBCScript::CharSet() const { return d->charSet; }
int TIBCScript::SQLDialect() const { return d->dialect; }

QList<TIBCScriptStatement> TIBCScript::Statements() const
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<TIBCScriptStatement> out;
    const QString text = d->sql.join(QLatin1Char('\n'));
    const int n = int(text.size());
    QString term = d->terminator;
    int pos = 0;
    int line = 1;
    // Every move of pos goes through here, which keeps line equal to the 1-based line that pos is
    // on.
    auto advance = [&](int count) {
        for (int k = 0; k < count; ++k) {
            if (text.at(pos + k) == QLatin1Char('\n'))
                ++line;
        }
        pos += count;
    };
    while (pos < n) {
        // Blanks and comments between statements.
        if (text.at(pos).isSpace()) {
            advance(1);
            continue;
        }
        // A quote begins a statement here; SkipNonCode would pass over the whole string as it does
        // a comment.
        if (text.at(pos) != QLatin1Char('\'') && text.at(pos) != QLatin1Char('"')) {
            const int skip = IBCSqlText::SkipNonCode(text, pos);
            // A terminator that looks like the start of a comment is still taken as the
            // terminator.
            if (skip > 0 && text.mid(pos, term.size()).compare(term, Qt::CaseInsensitive) != 0) {
                advance(skip);
                continue;
            }
        }
        const int start = pos;
        const int startLine = line;
        // Stays -1 when the text ends without a terminator; the rest of the text is then the last
        // statement.
        int end = -1;
        while (pos < n) {
            // Tested before each step, while strings and comments are stepped over whole, so the
            // semicolon in 'a;b' does not end a statement.
            if (text.mid(pos, term.size()).compare(term, Qt::CaseInsensitive) == 0) {
                end = pos;
                advance(int(term.size()));
                break;
            }
            const int skip = IBCSqlText::SkipNonCode(text, pos);
            advance(skip > 0 ? skip : 1);
        }
        const QString statement = text.mid(start, (end < 0 ? n : end) - start).trimmed();
        // SET TERM is itself ended by the old terminator: "SET TERM ^ ;" arrives as "SET TERM ^",
        // and from then on ^ ends statements. It is not passed on to the caller.
        const QRegularExpressionMatch m = setTerm.match(statement);
        if (m.hasMatch()) {
            term = m.captured(1);
            continue;
        }
        // Two terminators in a row leave an empty statement, which is dropped.
        if (!statement.isEmpty())
            out.append({statement, startLine});
    }
    return out;
}

bool TIBCScript::Execute()
{
    d->errors.clear();
    d->charSet.clear();
    d->dialect = 3;
    const QList<TIBCScriptStatement> statements = Statements();

    TIBCConnection &connection = *d->connection;
    // Both transactions are declared before the query, so the query is destroyed while they still
    // exist.
    TIBCTransaction work(connection);   // DML and, without AUTODDL, DDL
    TIBCTransaction ddl(connection);    // DDL under AUTODDL, committed at once
    TIBCQuery query(connection);
    query.SetParamCheck(false);
    // A transaction that a statement starts has to stay open after it, until COMMIT, ROLLBACK or
    // the end of the run settles it.
    query.SetAutoCommit(false);
    bool autoDdl = true;
    bool started = false;  // a statement other than SET ... has run
    bool stopped = false;

    static const QRegularExpression reCommit(QStringLiteral("^COMMIT(\\s+WORK)?$"));
    static const QRegularExpression reRollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"));
    static const QRegularExpression reAutoDdl(QStringLiteral("^SET\\s+AUTODDL(\\s+(ON|OFF))?$"));
    static const QRegularExpression reNames(QStringLiteral("^SET\\s+NAMES\\s+(\\S+)$"));
    static const QRegularExpression reDialect(QStringLiteral("^SET\\s+SQL\\s+DIALECT\\s+(\\d+)$"));
    static const QRegularExpression reCreate(QStringLiteral("^CREATE\\s+(DATABASE|SCHEMA)\\s"));
    static const QRegularExpression reConnect(QStringLiteral("^CONNECT\\s"));

    // The error is in the list before the callback runs, so the callback already finds it in
    // Errors().
    auto report = [&](const TIBCScriptStatement &s, const EIBCError &e) {
        TIBCScriptError error{s.Text, s.Line, e.Message(), e.SqlCode(), e.GdsCode()};
        d->errors.append(error);
        if (d->onError)
            d->onError(error);
    };

    for (const TIBCScriptStatement &s : statements) {
        // Serves only to recognise the statement: it changes case and blanks inside literals too,
        // so execution and tokens() work from s.Text.
        const QString upper = s.Text.simplified().toUpper();
        try {
            QRegularExpressionMatch m;
            if (reCommit.match(upper).hasMatch()) {
                if (work.Active())
                    work.Commit();
                if (ddl.Active())
                    ddl.Commit();
                started = true;
            } else if (reRollback.match(upper).hasMatch()) {
                if (work.Active())
                    work.Rollback();
                if (ddl.Active())
                    ddl.Rollback();
                started = true;
            } else if ((m = reAutoDdl.match(upper)).hasMatch()) {
                // A bare SET AUTODDL captures nothing and therefore switches it on.
                autoDdl = m.captured(2) != u"OFF";
            } else if ((m = reNames.match(upper)).hasMatch()) {
                d->charSet = m.captured(1).remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
            } else if ((m = reDialect.match(upper)).hasMatch()) {
                d->dialect = m.captured(1).toInt();
            } else if (reCreate.match(upper).hasMatch() || reConnect.match(upper).hasMatch()) {
                const bool create = upper.startsWith(QLatin1String("CREATE"));
                // Thrown into the catch below, so it is reported like an engine error. A failed
                // CONNECT leaves started false; with BreakOnError off, another may follow it.
                if (started)
                    throw EIBCError(QStringLiteral("%1 is allowed only at the start of a script")
                                        .arg(QLatin1String(create ? "CREATE DATABASE" : "CONNECT")));
                const QStringList t = tokens(s.Text);
                if (t.size() < 3)
                    throw EIBCError(QStringLiteral("Database name expected"));
                connection.Disconnect();
                connection.SetServer(QString());
                // The name follows CREATE DATABASE as token 2, but CONNECT as token 1.
                connection.SetDatabase(t.at(create ? 2 : 1));
                const QString user = valueAfter(t, QStringLiteral("USER"));
                const QString password = valueAfter(t, QStringLiteral("PASSWORD"));
                const QString role = valueAfter(t, QStringLiteral("ROLE"));
                // What the script does not name keeps the connection's present setting.
                if (!user.isEmpty())
                    connection.SetUsername(user);
                if (!password.isEmpty())
                    connection.SetPassword(password);
                if (!role.isEmpty())
                    connection.SetRole(role);
                if (create) {
                    // Only the full sequence DEFAULT CHARACTER SET UTF8 gives UTF8; the index
                    // checks keep i - 1 and i + 2 inside the list.
                    const int i = int(t.indexOf(QStringLiteral("CHARACTER")));
                    const QString charSet = i > 0 && t.at(i - 1) == u"DEFAULT" && i + 2 < t.size()
                                                    && t.at(i + 1) == u"SET"
                                                ? t.at(i + 2)
                                                : QString();
                    // Without PAGE_SIZE the empty string converts to 0.
                    connection.CreateDatabase(valueAfter(t, QStringLiteral("PAGE_SIZE")).toInt(), charSet);
                } else {
                    connection.Connect();
                }
                started = true;
            } else {
                // Set before the statement runs, so even a failing one rules out a later CONNECT.
                started = true;
                const bool inDdl = autoDdl && isDdl(upper);
                // Separate transactions let DDL be committed while DML stays open: after INSERT,
                // CREATE TABLE, ROLLBACK the table remains and the insert is undone.
                query.SetTransaction(inDdl ? &ddl : &work);
                query.SetSQL(s.Text);
                query.ExecSQL();
                query.Close();
                if (inDdl && ddl.Active())
                    ddl.Commit();
            }
        } catch (const EIBCError &e) {
            query.Close();
            // Clears the failed DDL so that the next one starts afresh. A failure of this rollback
            // is swallowed, leaving the first error as the one reported. Earlier work in the other
            // transaction is untouched.
            if (ddl.Active()) {
                try {
                    ddl.Rollback();
                } catch (const EIBCError &) {
                }
            }
            report(s, e);
            if (d->breakOnError) {
                stopped = true;
                break;
            }
        }
    }

    // What the script did not commit itself: kept after a complete run,
    // undone after a run that stopped on an error.
    try {
        if (work.Active())
            stopped ? work.Rollback() : work.Commit();
    } catch (const EIBCError &e) {
        report(TIBCScriptStatement{QStringLiteral("COMMIT"), 0}, e);
    }
    return d->errors.isEmpty();
}
