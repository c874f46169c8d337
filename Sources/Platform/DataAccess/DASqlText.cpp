/*
 * Reads SQL text just far enough to judge names and to add a condition to a statement, without a
 * full parser. ScanText steps over literals, quoted names and comments with
 * IBCSqlText::SkipNonCode and records the words left over with their bracket depth. ClausePos
 * picks a clause word outside brackets from that list, and PlaceCondition cuts the statement at
 * the positions it returns. FindMarker skips in the same way, so a marker inside a literal stays
 * plain text. Nothing found is kept between calls: each one scans the text it is given anew.
 */
#include "DASqlText_p.h"

#include "DAError.h"
#include "IBCSqlText.h"

#include <QtCore/QRegularExpression>

namespace DASqlText {

namespace {

bool isIdentStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isIdentChar(QChar c) { return isIdentStart(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$'; }

bool isQuotedIdentifier(const QString &s)
{
    // The shortest form accepted is one character between two quotes, so an empty quoted name
    // fails here.
    if (s.size() < 3 || s.front() != u'"' || s.back() != u'"')
        return false;
    // Inside, a quote only as a doubled pair.
    for (int i = 1; i < s.size() - 1; ++i) {
        if (s[i] == u'"') {
            // Both quotes of a pair must stand before the closing one. In "a"" the second quote
            // would have to pair with the closing quote, so the name is refused.
            if (i + 1 >= s.size() - 1 || s[i + 1] != u'"')
                return false;
            ++i;
        }
    }
    // The limit counts the text as written, so a doubled quote uses up two of the 63 characters.
    return s.size() - 2 <= 63;
}

bool isPart(const QString &s) { return IsPlainIdentifier(s) || isQuotedIdentifier(s); }

} // namespace

bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 63 || !isIdentStart(name[0]))
        return false;
    for (QChar c : name) {
        if (!isIdentChar(c))
            return false;
    }
    return true;
}

// For example, goods gives GOODS, while "Go""ods" gives Go"ods with its case kept.
QString NormalizeIdentifier(const QString &name)
{
    const QString t = name.trimmed();
    if (IsPlainIdentifier(t))
        return t.toUpper();
    if (isQuotedIdentifier(t))
        return t.mid(1, t.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    throw EDAException(QStringLiteral("'%1' is not a valid name").arg(name));
}

QString QuoteIdentifier(const QString &storedName)
{
    // Always in quotes: a bare name the engine takes for a word of its own
    // ("VALUE", and whatever a later version reserves) never reaches it.
    QString s = storedName;
    return QLatin1Char('"') + s.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool IsIdentifierPath(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A dot inside a quoted part does not split.
    int dot = -1;
    // A doubled quote flips this twice and so leaves it as it was, which is why pairs need no case
    // of their own.
    bool quoted = false;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == u'"')
            quoted = !quoted;
        else if (t[i] == u'.' && !quoted) {
            if (dot >= 0)
                return false;
            dot = i;
        }
    }
    if (dot < 0)
        return isPart(t);
    // The parts are not trimmed, so "B . NAME_" fails. A dot at either end leaves an empty part,
    // which fails too.
    return isPart(t.left(dot)) && isPart(t.mid(dot + 1));
}

Scan ScanText(const QString &sql)
{
    Scan scan;
    int depth = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const int skip = IBCSqlText::SkipNonCode(sql, i);
        if (skip > 0) {
            const QString seg = sql.mid(i, skip);
            if (seg.startsWith(u'-') || seg.startsWith(u'/')) {
                scan.Comment = true;
                if (seg.startsWith(u'/') && !seg.endsWith(QStringLiteral("*/")))
                    scan.Unclosed = true;
            } else {
                const QChar close = seg.startsWith(u'"') ? u'"' : u'\'';
                const int opening = seg.startsWith(u'q') || seg.startsWith(u'Q') ? 2 : 1;
                // A lone quote at the end of the text is both first and last character of its
                // segment; the length test keeps it from counting as its own closing quote.
                if (skip <= opening || seg.back() != close)
                    scan.Unclosed = true;
            }
            i += skip;
            continue;
        }
        const QChar c = sql[i];
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // Noted at once, because ")(" is back at depth 0 by the end and the final check would
            // not see it.
            if (--depth < 0)
                scan.Unbalanced = true;
        } else if (c == u';') {
            scan.Semicolon = true;
        } else if (c == u':' || c == u'?') {
            scan.Parameter = true;
        } else if (isIdentStart(c) || c == u'_') {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            scan.Words << Word{i, j - i, depth, sql.mid(i, j - i).toUpper()};
            i = j;
            continue;
        } else if (c.isDigit()) {
            // A number, with its exponent or a following name part, is no word.
            int j = i + 1;
            while (j < n && (isIdentChar(sql[j]) || sql[j] == u'.'))
                ++j;
            i = j;
            continue;
        }
        ++i;
    }
    if (depth != 0)
        scan.Unbalanced = true;
    return scan;
}

int FindMarker(const QString &sql, const QString &marker)
{
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const int skip = IBCSqlText::SkipNonCode(sql, i);
        if (skip > 0) {
            i += skip;
            continue;
        }
        if (QStringView(sql).mid(i).startsWith(marker, Qt::CaseInsensitive))
            return i;
        ++i;
    }
    return -1;
}

QStringList SplitNames(const QString &text)
{
    QStringList names;
    for (const QString &n : text.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        if (!n.trimmed().isEmpty())
            names << n.trimmed();
    }
    return names;
}

// The word that comes first in the statement wins, whatever the order of the list. The depth test
// keeps the WHERE or ORDER of a subselect from being taken for the statement's own.
int ClausePos(const QString &sql, std::initializer_list<const char *> words, int from)
{
    for (const Word &w : ScanText(sql).Words) {
        if (w.Depth != 0 || w.Pos < from)
            continue;
        for (const char *word : words) {
            if (w.Upper == QLatin1String(word))
                return w.Pos;
        }
    }
    return -1;
}

QString PlaceCondition(const QString &sql, const QString &condition, const QString &statementName)
{
    static const QString marker = QStringLiteral("{Where}");
    if (FindMarker(sql, marker) >= 0) {
        QString out = sql;
        // Each search starts again from the beginning, so the condition must not itself hold the
        // marker outside literals. It goes in as given, with no brackets added.
        for (int at = FindMarker(out, marker); at >= 0; at = FindMarker(out, marker))
            out.replace(at, int(marker.size()), condition.isEmpty() ? QStringLiteral("1 = 1") : condition);
        return out;
    }
    if (condition.isEmpty())
        return sql;
    // The code below works with one WHERE. With a UNION it would put everything from the first
    // WHERE on, later SELECTs included, inside the brackets.
    if (ClausePos(sql, {"UNION"}) >= 0)
        throw EDARequestRefused(
            EDARequestRefused::Reason::UnionCondition, {statementName},
            QStringLiteral("Dataset '%1': a statement with UNION takes conditions only at {Where}").arg(statementName));
    const int where = ClausePos(sql, {"WHERE"});
    const int end = ClausePos(sql, {"GROUP", "HAVING", "PLAN", "ORDER", "ROWS", "OFFSET", "FETCH", "FOR", "RETURNING"},
                              std::max(where, 0));
    const int stop = end < 0 ? int(sql.size()) : end;
    const QString rest = end < 0 ? QString() : QLatin1Char(' ') + sql.mid(end);
    if (where < 0)
        return sql.left(stop).trimmed() + QStringLiteral(" WHERE ") + condition + rest;
    const QString existing = sql.mid(where + 5, stop - where - 5).trimmed();
    // The brackets keep an OR in the statement from escaping the new condition: "WHERE A = 1 OR B
    // = 2 ORDER BY C" with "D = 3" becomes "WHERE (A = 1 OR B = 2) AND D = 3 ORDER BY C".
    return sql.left(where) + QStringLiteral("WHERE (") + existing + QStringLiteral(") AND ") + condition + rest;
}

} // namespace DASqlText
