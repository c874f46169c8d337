#include "dbcViewQuery.h"

#include "dbcSqlSymbols.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <vector>

// Its own namespace: the library is compiled in batches of units.
namespace {
namespace viewquery {

using Token = TSqlSymbol;
using Tokens = std::vector<Token>;

bool IsName(const Token &T)
{
    return T.kind == Token::Word || T.kind == Token::QuotedName;
}

bool IsOp(const Token &T, const char *Op)
{
    return T.kind == Token::Op && T.text == QLatin1String(Op);
}

bool IsWord(const Token &T, const char *Word)
{
    return T.kind == Token::Word && T.text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
}

// A name as the server takes it, in upper case where it is the name an
// unquoted one folds to, else in its quotes as written (CaseInsensitive:
// every name in upper case).
QString NameKey(const Token &T, TNameFolding Folding)
{
    return T.kind == Token::Word ? T.text.toUpper() : QuotedNameForm(SqlSymbolValue(T), Folding);
}

QString SchemaKey(const QString &Schema, TNameFolding Folding)
{
    return QuotedNameForm(Schema, Folding);
}

// The symbols of a range as a form: names by their key, the rest in upper
// case, one blank apart.
QString SymbolsForm(const Tokens &T, size_t From, size_t To, TNameFolding Folding)
{
    QStringList parts;
    for (size_t i = From; i < To; ++i)
        parts << (T[i].kind == Token::String ? T[i].text
                  : IsName(T[i])             ? NameKey(T[i], Folding)
                                             : T[i].text.toUpper());
    return parts.join(u' ');
}

// The ranges of [From, To) between the commas outside parentheses.
std::vector<std::pair<size_t, size_t>> Items(const Tokens &T, size_t From, size_t To)
{
    std::vector<std::pair<size_t, size_t>> items;
    int depth = 0;
    size_t start = From;
    for (size_t i = From; i < To; ++i) {
        if (IsOp(T[i], "(") || IsOp(T[i], "["))
            ++depth;
        else if (IsOp(T[i], ")") || IsOp(T[i], "]"))
            --depth;
        else if (depth == 0 && IsOp(T[i], ",")) {
            items.emplace_back(start, i);
            start = i + 1;
        }
    }
    if (start < To)
        items.emplace_back(start, To);
    return items;
}

class SelectForm
{
public:
    SelectForm(const Tokens &T, const QString &Schema, TNameFolding Folding)
        : m_t(T), m_schema(Schema), m_folding(Folding)
    {
    }

    QString Of(size_t From, size_t To)
    {
        while (To - From >= 2 && IsOp(m_t[From], "(") && IsOp(m_t[To - 1], ")") && Closes(From, To - 1)) {
            ++From;
            --To;
        }
        if (From >= To || !IsWord(m_t[From], "SELECT"))
            return SymbolsForm(m_t, From, To, m_folding);
        // The clauses, by the keywords that begin them outside parentheses.
        static const char *const kClauses[] = {"FROM", "WHERE", "GROUP", "HAVING", "WINDOW",
                                               "ORDER", "LIMIT", "OFFSET", "FETCH", "FOR"};
        std::vector<std::pair<QString, size_t>> starts{{QStringLiteral("SELECT"), From}};
        int depth = 0;
        for (size_t i = From + 1; i < To; ++i) {
            if (IsOp(m_t[i], "(") || IsOp(m_t[i], "["))
                ++depth;
            else if (IsOp(m_t[i], ")") || IsOp(m_t[i], "]"))
                --depth;
            else if (depth == 0 && m_t[i].kind == Token::Word)
                for (const char *k : kClauses)
                    if (IsWord(m_t[i], k)) {
                        starts.emplace_back(m_t[i].text.toUpper(), i);
                        break;
                    }
        }
        auto end = [&](size_t n) { return n + 1 < starts.size() ? starts[n + 1].second : To; };
        // FROM first: its one table qualifies names that need not be,
        // unless a query within names tables of its own (an unqualified
        // name there may be one of them).
        bool nested = false;
        for (size_t i = From + 1; i < To; ++i)
            nested = nested || IsWord(m_t[i], "SELECT");
        for (size_t n = 0; n < starts.size(); ++n)
            if (starts[n].first == QLatin1String("FROM"))
                m_from = FromForm(starts[n].second + 1, end(n));
        if (nested)
            m_qualifiers.clear();
        QStringList out;
        for (size_t n = 0; n < starts.size(); ++n) {
            const QString &clause = starts[n].first;
            size_t from = starts[n].second + 1;
            const size_t to = end(n);
            if (clause == QLatin1String("SELECT")) {
                QString head = QStringLiteral("SELECT");
                if (from < to && (IsWord(m_t[from], "DISTINCT") || IsWord(m_t[from], "ALL"))) {
                    if (IsWord(m_t[from], "DISTINCT"))
                        head += QStringLiteral(" DISTINCT");
                    ++from;
                }
                QStringList items;
                for (auto [a, b] : Items(m_t, from, to))
                    items << SelectItem(a, b);
                out << head + u' ' + items.join(QStringLiteral(", "));
            } else if (clause == QLatin1String("FROM")) {
                out << QStringLiteral("FROM ") + m_from;
            } else if (clause == QLatin1String("WHERE") || clause == QLatin1String("HAVING")) {
                out << clause + u' ' + Expression(from, to);
            } else if ((clause == QLatin1String("GROUP") || clause == QLatin1String("ORDER")) && from < to &&
                       IsWord(m_t[from], "BY")) {
                QStringList items;
                for (auto [a, b] : Items(m_t, from + 1, to)) {
                    QString order;
                    if (clause == QLatin1String("ORDER") && b > a + 1 &&
                        (IsWord(m_t[b - 1], "ASC") || IsWord(m_t[b - 1], "DESC"))) {
                        if (IsWord(m_t[b - 1], "DESC"))
                            order = QStringLiteral(" DESC");
                        --b;
                    }
                    items << Expression(a, b) + order;
                }
                out << clause + QStringLiteral(" BY ") + items.join(QStringLiteral(", "));
            } else {
                out << SymbolsForm(m_t, starts[n].second, to, m_folding);
            }
        }
        return out.join(u' ');
    }

private:
    // Whether the parenthesis at Open closes at Close.
    bool Closes(size_t Open, size_t Close) const
    {
        int depth = 0;
        for (size_t i = Open; i <= Close; ++i) {
            if (IsOp(m_t[i], "("))
                ++depth;
            else if (IsOp(m_t[i], ")") && --depth == 0)
                return i == Close;
        }
        return false;
    }

    bool IsJoinWord(const Token &T) const
    {
        static const char *const kWords[] = {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL",
                                             "ON", "USING", "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "AS"};
        for (const char *w : kWords)
            if (IsWord(T, w))
                return true;
        return false;
    }

    // The tables of the FROM clause with their aliases, joins and their
    // conditions; the qualifiers of a single table noted.
    QString FromForm(size_t From, size_t To)
    {
        QStringList out;
        int tables = 0;
        bool plain = true;
        size_t i = From;
        while (i < To) {
            const Token &t = m_t[i];
            if (IsOp(t, "(") || IsOp(t, ")")) {
                if (IsOp(t, "(") && i + 1 < To && IsWord(m_t[i + 1], "SELECT"))
                    plain = false;
                ++i;
                continue;
            }
            if (IsOp(t, ",")) {
                out << QStringLiteral(",");
                ++i;
                continue;
            }
            if (IsWord(t, "INNER") || IsWord(t, "OUTER")) {
                ++i;
                continue;
            }
            if (IsWord(t, "ON")) {
                // The condition runs to the next join outside its own
                // parentheses, or to a parenthesis closing a join tree.
                size_t j = i + 1;
                int depth = 0;
                for (; j < To; ++j) {
                    if (IsOp(m_t[j], "("))
                        ++depth;
                    else if (IsOp(m_t[j], ")") && --depth < 0)
                        break;
                    else if (depth == 0 && (IsOp(m_t[j], ",") || IsWord(m_t[j], "JOIN") || IsWord(m_t[j], "INNER") ||
                                            IsWord(m_t[j], "LEFT") || IsWord(m_t[j], "RIGHT") ||
                                            IsWord(m_t[j], "FULL") || IsWord(m_t[j], "CROSS") ||
                                            IsWord(m_t[j], "NATURAL")))
                        break;
                }
                m_onRanges.emplace_back(out.size(), std::make_pair(i + 1, j));
                out << QString();
                i = j;
                continue;
            }
            if (IsName(t) && IsJoinWord(t) && t.kind == Token::Word) {
                out << t.text.toUpper();
                ++i;
                continue;
            }
            if (IsName(t)) {
                // schema.table [AS] [alias]
                size_t j = i;
                std::vector<QString> parts{NameKey(m_t[j], m_folding)};
                while (j + 2 < To && IsOp(m_t[j + 1], ".") && IsName(m_t[j + 2])) {
                    j += 2;
                    parts.push_back(NameKey(m_t[j], m_folding));
                }
                ++j;
                if (parts.size() == 2 && parts.front() == SchemaKey(m_schema, m_folding))
                    parts.erase(parts.begin());
                QString alias;
                if (j < To && IsWord(m_t[j], "AS"))
                    ++j;
                if (j < To && IsName(m_t[j]) && !(m_t[j].kind == Token::Word && IsJoinWord(m_t[j]))) {
                    alias = NameKey(m_t[j], m_folding);
                    ++j;
                }
                if (j < To && IsOp(m_t[j], "("))
                    plain = false; // a function in FROM
                ++tables;
                m_qualifiers = {parts.back()};
                if (!alias.isEmpty())
                    m_qualifiers.insert(alias);
                QStringList written(parts.begin(), parts.end());
                out << written.join(u'.') + (alias.isEmpty() ? QString() : u' ' + alias);
                i = j;
                continue;
            }
            out << SymbolsForm(m_t, i, i + 1, m_folding);
            ++i;
        }
        if (tables != 1 || !plain)
            m_qualifiers.clear();
        // The conditions once the qualifiers are known.
        for (const auto &[at, range] : m_onRanges)
            out[qsizetype(at)] = QStringLiteral("ON ") + Expression(range.first, range.second);
        return out.join(u' ');
    }

    // The text of [From, To) without the qualifiers of the one table and
    // of the view's schema.
    QString Unqualified(size_t From, size_t To) const
    {
        const auto name = [&](size_t k) { return k < To && IsName(m_t[k]); };
        const auto dot = [&](size_t k) { return k < To && IsOp(m_t[k], "."); };
        const QString schema = SchemaKey(m_schema, m_folding);
        QStringList parts;
        for (size_t i = From; i < To; ++i) {
            if (name(i) && (i == From || !IsOp(m_t[i - 1], "."))) {
                // schema.table.column or table.column
                size_t q = i;
                if (dot(i + 1) && name(i + 2) && dot(i + 3) && NameKey(m_t[i], m_folding) == schema)
                    q = i + 2;
                if (dot(q + 1) && (name(q + 2) || (q + 2 < To && IsOp(m_t[q + 2], "*"))) && !dot(q + 3) &&
                    m_qualifiers.contains(NameKey(m_t[q], m_folding))) {
                    i = q + 1;
                    continue;
                }
            }
            parts << m_t[i].text;
        }
        return parts.join(u' ');
    }

    QString Expression(size_t From, size_t To) const
    {
        return CheckConditionForm(Unqualified(From, To), m_folding);
    }

    // The name the server gives a column of the select list without an
    // alias: a column's own name, a function's name (PostgreSQL); empty for
    // others.
    QString ImpliedName(size_t From, size_t To) const
    {
        if (From >= To)
            return {};
        size_t i = From;
        while (i + 2 < To && IsName(m_t[i]) && IsOp(m_t[i + 1], "."))
            i += 2;
        if (i + 1 == To && IsName(m_t[i]))
            return NameKey(m_t[i], m_folding);
        // PostgreSQL names a function's column after the function (MySQL
        // after the whole call's text).
        if (m_folding == TNameFolding::Lower && From + 2 < To && IsName(m_t[From]) && IsOp(m_t[From + 1], "(") &&
            IsOp(m_t[To - 1], ")") && Closes(From + 1, To - 1))
            return NameKey(m_t[From], m_folding);
        return {};
    }

    QString SelectItem(size_t From, size_t To) const
    {
        size_t end = To;
        QString alias;
        if (To - From >= 3 && IsWord(m_t[To - 2], "AS") && IsName(m_t[To - 1])) {
            alias = NameKey(m_t[To - 1], m_folding);
            end = To - 2;
        } else if (To - From >= 2 && IsName(m_t[To - 1]) && !IsOp(m_t[To - 2], ".") &&
                   (IsName(m_t[To - 2]) || IsOp(m_t[To - 2], ")") || m_t[To - 2].kind == Token::String ||
                    m_t[To - 2].kind == Token::Number)) {
            static const QSet<QString> words{QStringLiteral("NULL"), QStringLiteral("TRUE"), QStringLiteral("FALSE"),
                                             QStringLiteral("END"), QStringLiteral("UNKNOWN")};
            if (m_t[To - 1].kind == Token::QuotedName || !words.contains(m_t[To - 1].text.toUpper())) {
                alias = NameKey(m_t[To - 1], m_folding);
                end = To - 1;
            }
        }
        if (alias == ImpliedName(From, end) || alias == QLatin1String("?COLUMN?"))
            alias.clear();
        const QString form = Expression(From, end);
        return alias.isEmpty() ? form : form + QStringLiteral(" AS ") + alias;
    }

    const Tokens &m_t;
    QString m_schema;
    TNameFolding m_folding;
    QString m_from;
    QSet<QString> m_qualifiers;
    std::vector<std::pair<int, std::pair<size_t, size_t>>> m_onRanges;
};

} // namespace viewquery
} // namespace

QString ViewQueryForm(const QString &Query, const QString &Schema, TNameFolding Folding)
{
    namespace vq = viewquery;
    vq::Tokens tokens;
    if (!ReadSqlSymbols(Query, tokens))
        return Query.simplified();
    while (!tokens.empty() && vq::IsOp(tokens.back(), ";"))
        tokens.pop_back();
    // The parts of a UNION, INTERSECT or EXCEPT, each by itself.
    QStringList parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (vq::IsOp(tokens[i], "("))
            ++depth;
        else if (vq::IsOp(tokens[i], ")"))
            --depth;
        else if (depth == 0 && (vq::IsWord(tokens[i], "UNION") || vq::IsWord(tokens[i], "INTERSECT") ||
                                vq::IsWord(tokens[i], "EXCEPT"))) {
            parts << vq::SelectForm(tokens, Schema, Folding).Of(start, i);
            QString op = tokens[i].text.toUpper();
            start = i + 1;
            if (start < tokens.size() && (vq::IsWord(tokens[start], "ALL") || vq::IsWord(tokens[start], "DISTINCT"))) {
                if (vq::IsWord(tokens[start], "ALL"))
                    op += QStringLiteral(" ALL");
                ++start;
            }
            parts << op;
        }
    }
    parts << vq::SelectForm(tokens, Schema, Folding).Of(start, tokens.size());
    return parts.join(u' ');
}

QString StatementSymbolsForm(const QString &Text, TNameFolding Folding)
{
    namespace vq = viewquery;
    vq::Tokens tokens;
    if (!ReadSqlSymbols(Text, tokens))
        return Text.simplified();
    return vq::SymbolsForm(tokens, 0, tokens.size(), Folding);
}
