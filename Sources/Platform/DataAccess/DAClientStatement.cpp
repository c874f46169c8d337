#include "DAClientStatement.h"

#include "DAError.h"
#include "IBCSqlText.h"

#include <QtCore/QStringList>

// A client's statement runs as the restricted database user, whose grants
// keep it away from what it must not reach. What grants cannot stop is
// refused here, before the engine sees the text:
//
// - EXECUTE BLOCK and EXECUTE STATEMENT: a block may run EXECUTE STATEMENT
//   ... AS USER 'SYSDBA' (any password will do for the embedded engine) or
//   ON EXTERNAL ... ROLE 'RDB$ADMIN', which opens a second attachment with
//   full rights. EXECUTE is taken only as EXECUTE PROCEDURE.
// - DDL, GRANT and REVOKE: the restricted user has no right to them, and
//   the clear text here is better than the engine's.
// - Transaction control (SET TRANSACTION, COMMIT, ROLLBACK, SAVEPOINT,
//   RELEASE): a transaction started by a statement is unknown to the
//   connection and would stay open on a pooled connection.
//
// The words that may begin a statement are listed rather than those that
// may not: whatever the engine adds later is refused until it is added
// here. CREATE, ALTER, RECREATE, DROP, DECLARE, EXECUTE, GRANT and REVOKE
// are reserved words of the engine, so as words outside literals and
// quoted names they can only be those statements, wherever they stand.
//
// The text is read as the engine reads it (string literals with doubled
// quotes, Q'x...x' literals, quoted names, "--" and "/* */" comments). A
// "--" comment ends at a line feed; one that holds a carriage return
// anywhere but before its line feed is refused as not closed, since a
// reader that ended it there would see words the engine does not.

namespace {

bool isWordStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool isWordChar(QChar c) { return isWordStart(c) || (c >= u'0' && c <= u'9') || c == u'$'; }

QChar closingOf(QChar open)
{
    switch (open.unicode()) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return open;
    }
}

// Whether a literal, quoted name or comment that the engine's reading
// skipped is closed.
bool closed(const QString &seg)
{
    if (seg.startsWith(QStringLiteral("--"))) {
        const qsizetype cr = seg.indexOf(u'\r');
        return cr < 0 || cr == seg.size() - 1;
    }
    if (seg.startsWith(QStringLiteral("/*")))
        return seg.size() >= 4 && seg.endsWith(QStringLiteral("*/"));
    if (seg.startsWith(u'q') || seg.startsWith(u'Q'))
        return seg.size() >= 5 && seg.back() == u'\'' && seg.at(seg.size() - 2) == closingOf(seg.at(2));
    const QChar quote = seg.front();
    for (int i = 1; i < seg.size(); ++i) {
        if (seg.at(i) != quote)
            continue;
        if (i + 1 < seg.size() && seg.at(i + 1) == quote) {
            ++i; // a doubled quote inside
            continue;
        }
        return i == seg.size() - 1;
    }
    return false;
}

// What a statement says, in order: words and quoted names (upper case),
// string literals (as written between their quotes) and the other signs.
struct Token
{
    enum Kind { Name, Literal, Sign } kind;
    QString text;
};

struct Reading
{
    QStringList words;          // upper case, in order
    QList<Token> tokens;
    bool unclosed = false;      // a literal, quoted name or comment left open
    bool afterSemicolon = false; // code after a ";"
};

// The text between a literal's or a quoted name's quotes.
QString unquoted(const QString &seg)
{
    if (seg.startsWith(u'q') || seg.startsWith(u'Q'))
        return seg.mid(3, seg.size() - 5);
    const QChar quote = seg.front();
    return seg.mid(1, seg.size() - 2).replace(QString(2, quote), QString(quote));
}

Reading read(const QString &sql)
{
    const QString &text = sql;
    Reading r;
    bool semicolon = false;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const int skip = IBCSqlText::SkipNonCode(text, i);
        if (skip > 0) {
            const QString seg = text.mid(i, skip);
            if (!closed(seg))
                r.unclosed = true;
            const bool comment = seg.startsWith(QStringLiteral("--")) || seg.startsWith(QStringLiteral("/*"));
            if (semicolon && !comment)
                r.afterSemicolon = true;
            if (!comment && closed(seg))
                r.tokens << (seg.startsWith(u'"') ? Token{Token::Name, unquoted(seg).toUpper()}
                                                  : Token{Token::Literal, unquoted(seg)});
            i += skip;
            continue;
        }
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u';') {
            semicolon = true;
            ++i;
            continue;
        }
        if (semicolon)
            r.afterSemicolon = true;
        if (isWordStart(c)) {
            int j = i + 1;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            r.words << text.mid(i, j - i).toUpper();
            r.tokens << Token{Token::Name, r.words.last()};
            i = j;
            continue;
        }
        if (c.isDigit()) {
            // A number, with its exponent or a following name part, is no word.
            int j = i + 1;
            while (j < n && (isWordChar(text.at(j)) || text.at(j) == u'.'))
                ++j;
            i = j;
            continue;
        }
        r.tokens << Token{Token::Sign, QString(c)};
        ++i;
    }
    return r;
}

// The engine's own tables and functions (names with a "$") are the
// client's only where listed: the one-row table RDB$DATABASE and its
// columns, the row's key and version, and the context variables of the
// client's own session and transaction. The rest - the monitoring tables
// (MON$DATABASE names the database's file), the catalogue, the security
// tables, the SYSTEM context (DB_NAME, CLIENT_PROCESS ...) - is refused,
// and so is whatever a later engine adds.
using Reason = EDAStatementRefused::Reason;

// Why a statement is refused, what the reason names, and the text.
struct Refused
{
    Reason reason = Reason::Kind;
    QString subject;
    QString text; // empty: not refused
};

Refused systemNameRefusal(const Reading &r)
{
    static const QStringList allowed = {
        QStringLiteral("RDB$DATABASE"),          QStringLiteral("RDB$DESCRIPTION"),
        QStringLiteral("RDB$RELATION_ID"),       QStringLiteral("RDB$SECURITY_CLASS"),
        QStringLiteral("RDB$CHARACTER_SET_NAME"), QStringLiteral("RDB$LINGER"),
        QStringLiteral("RDB$DB_KEY"),            QStringLiteral("RDB$RECORD_VERSION"),
    };
    for (qsizetype i = 0; i < r.tokens.size(); ++i) {
        const Token &t = r.tokens.at(i);
        if (t.kind != Token::Name || !t.text.contains(u'$') || allowed.contains(t.text))
            continue;
        if (t.text == QLatin1String("RDB$GET_CONTEXT") || t.text == QLatin1String("RDB$SET_CONTEXT")) {
            const bool call = i + 2 < r.tokens.size() && r.tokens.at(i + 1).kind == Token::Sign
                              && r.tokens.at(i + 1).text == QLatin1String("(")
                              && r.tokens.at(i + 2).kind == Token::Literal;
            const QString space = call ? r.tokens.at(i + 2).text.trimmed().toUpper() : QString();
            if (space == QLatin1String("USER_SESSION") || space == QLatin1String("USER_TRANSACTION"))
                continue;
            return {Reason::Context, t.text,
                    QStringLiteral("%1 is taken only for the USER_SESSION and USER_TRANSACTION contexts").arg(t.text)};
        }
        return {Reason::EngineName, t.text,
                QStringLiteral("the engine's tables and functions (%1) are not read by clients").arg(t.text)};
    }
    return {};
}

bool isOneOf(const QString &word, std::initializer_list<const char *> list)
{
    for (const char *item : list) {
        if (word == QLatin1String(item))
            return true;
    }
    return false;
}

} // namespace

namespace {

Refused refusal(const QString &sql)
{
    const Reading r = read(sql);
    if (r.unclosed)
        return {Reason::Unclosed, QString(), QStringLiteral("a string literal, quoted name or comment is not closed")};
    // The words first: a block holds statements of its own, and it is the
    // block that is refused.
    for (int i = 0; i < r.words.size(); ++i) {
        const QString &w = r.words.at(i);
        if (w == QLatin1String("EXECUTE")) {
            const QString next = i + 1 < r.words.size() ? r.words.at(i + 1) : QString();
            if (next == QLatin1String("PROCEDURE"))
                continue;
            if (next == QLatin1String("BLOCK") || next == QLatin1String("STATEMENT"))
                return {Reason::BlockOrStatement, QStringLiteral("EXECUTE ") + next,
                        QStringLiteral("EXECUTE %1 is not run for clients").arg(next)};
            return {Reason::Execute, w, QStringLiteral("EXECUTE is taken only as EXECUTE PROCEDURE")};
        }
        if (isOneOf(w, {"GRANT", "REVOKE"}))
            return {Reason::GrantOrRevoke, w, QStringLiteral("%1 is not run for clients").arg(w)};
        if (isOneOf(w, {"CREATE", "ALTER", "RECREATE", "DROP", "DECLARE"}))
            return {Reason::Ddl, w, QStringLiteral("DDL (%1) is not run for clients").arg(w)};
    }
    if (r.afterSemicolon)
        return {Reason::Several, QString(), QStringLiteral("only one statement runs at a time")};
    if (Refused system = systemNameRefusal(r); !system.text.isEmpty())
        return system;
    if (r.words.isEmpty())
        return {Reason::Empty, QString(), QStringLiteral("the statement is empty")};
    const QString &first = r.words.first();
    if (isOneOf(first, {"SELECT", "WITH", "INSERT", "UPDATE", "DELETE", "MERGE", "EXECUTE"}))
        return {};
    const QString second = r.words.size() > 1 ? r.words.at(1) : QString();
    if (isOneOf(first, {"COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        || (first == QLatin1String("SET") && second == QLatin1String("TRANSACTION")))
        return {Reason::TransactionControl, first,
                QStringLiteral("transaction control (%1) is not run for clients").arg(first)};
    if (isOneOf(first, {"COMMENT", "SET"}))
        return {Reason::Ddl, first, QStringLiteral("DDL (%1) is not run for clients").arg(first)};
    return {Reason::Kind, first,
            QStringLiteral("only SELECT, INSERT, UPDATE, DELETE, MERGE and EXECUTE PROCEDURE are run for clients")};
}

} // namespace

QString TDAClientStatement::Refusal(const QString &sql)
{
    return refusal(sql).text;
}

void TDAClientStatement::Check(const QString &sql)
{
    const Refused refused = refusal(sql);
    if (!refused.text.isEmpty())
        throw EDAStatementRefused(refused.reason, refused.subject, QStringLiteral("Statement refused: ") + refused.text);
}
