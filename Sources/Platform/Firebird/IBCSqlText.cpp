/*
 * Turns SQL with named parameters into text with plain "?" marks, plus the tables that map each
 * mark back to its name. ParseParams walks the text once from left to right and asks SkipNonCode
 * at each position whether a literal, quoted identifier or comment starts there. Such stretches
 * are copied unchanged, so a colon or "?" inside them is never taken for a parameter. No state is
 * kept between calls.
 */
#include "IBCSqlText.h"

#include <QtCore/QHash>

namespace IBCSqlText {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

QChar closingOf(QChar open)
{
    switch (open.unicode()) {
    case '(': return QLatin1Char(')');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case '<': return QLatin1Char('>');
    default: return open;
    }
}

} // namespace

// The position must lie inside the text, since its character is read unchecked. It must also be
// where a token may begin: started inside a literal, the scan would take the closing quote for an
// opening one. For 'a''b' the doubled quote is stepped over as a pair and the result is 6.
int SkipNonCode(const QString &sql, int pos)
{
    const int n = int(sql.size());
    const QChar c = sql.at(pos);
    const QChar next = pos + 1 < n ? sql.at(pos + 1) : QChar();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        int i = pos + 1;
        while (i < n) {
            if (sql.at(i) == c) {
                if (i + 1 < n && sql.at(i + 1) == c) { // doubled quote inside
                    i += 2;
                    continue;
                }
                return i + 1 - pos;
            }
            ++i;
        }
        return n - pos;
    }
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        int i = pos + 2;
        while (i < n && sql.at(i) != QLatin1Char('\n'))
            ++i;
        // The newline is not counted, so the caller copies it as ordinary text.
        return i - pos;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        const int end = int(sql.indexOf(QStringLiteral("*/"), pos + 2));
        return end < 0 ? n - pos : end + 2 - pos;
    }
    // Q'xtextx' with a delimiter of the writer's choice; ( [ { < close with
    // their partner.
    if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && next == QLatin1Char('\'') && pos + 2 < n
        && (pos == 0 || !isNameChar(sql.at(pos - 1)))) {
        const QChar close = closingOf(sql.at(pos + 2));
        // A quote ends the literal only right after the closing delimiter: Q'{it's}' runs past the
        // inner quote and gives 9.
        for (int i = pos + 3; i + 1 < n; ++i) {
            if (sql.at(i) == close && sql.at(i + 1) == QLatin1Char('\''))
                return i + 2 - pos;
        }
        return n - pos;
    }
    return 0;
}

// For "a = :X or b = :x or c = ?" the names are "X" and an empty one, and the positions are 0, 0,
// 1.
ParsedParams ParseParams(const QString &sql)
{
    ParsedParams out;
    out.sql.reserve(sql.size());
    QHash<QString, int> indexOf;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const int skip = SkipNonCode(sql, i);
        if (skip > 0) {
            out.sql += QStringView(sql).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == QLatin1Char('?')) {
            // The empty name stays out of indexOf, so two "?" never share an entry.
            out.positions.push_back(int(out.names.size()));
            out.names << QString();
            out.sql += c;
            ++i;
            continue;
        }
        const bool colonParam = c == QLatin1Char(':') && i + 1 < n
                                && (i == 0 || (!isNameChar(sql.at(i - 1)) && sql.at(i - 1) != QLatin1Char(':')))
                                && (isNameStart(sql.at(i + 1)) || sql.at(i + 1) == QLatin1Char('"'));
        if (!colonParam) {
            out.sql += c;
            ++i;
            continue;
        }
        QString name;
        int j = i + 1;
        if (sql.at(j) == QLatin1Char('"')) {
            const int end = int(sql.indexOf(QLatin1Char('"'), j + 1));
            if (end < 0) {
                // With no closing quote only the colon is copied here; the next pass takes the
                // rest as an unclosed identifier.
                out.sql += c;
                ++i;
                continue;
            }
            name = sql.mid(j + 1, end - j - 1);
            j = end + 1;
        } else {
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            name = sql.mid(i + 1, j - i - 1);
        }
        // A name met before (without regard to case) is the same parameter.
        const QString key = name.toCaseFolded();
        int index = indexOf.value(key, -1);
        if (index < 0) {
            index = int(out.names.size());
            indexOf.insert(key, index);
            out.names << name;
        }
        // One entry is added per "?" written, repeated names included, which keeps positions in
        // step with the marks.
        out.positions.push_back(index);
        out.sql += QLatin1Char('?');
        i = j;
    }
    return out;
}

} // namespace IBCSqlText
