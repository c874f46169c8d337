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

// A table of a FROM clause: the name or alias that qualifies its columns
// (as written and as a key) and its columns, where they are known.
struct FromTable
{
    QString qualifierText;
    QString qualifier;
    bool known = false;
    QStringList columns;
};

// Words of an expression that are no column's name.
bool IsExpressionWord(const Token &T)
{
    static const QSet<QString> words{
        QStringLiteral("AND"),     QStringLiteral("OR"),      QStringLiteral("NOT"),     QStringLiteral("IS"),
        QStringLiteral("NULL"),    QStringLiteral("IN"),      QStringLiteral("LIKE"),    QStringLiteral("ILIKE"),
        QStringLiteral("BETWEEN"), QStringLiteral("CASE"),    QStringLiteral("WHEN"),    QStringLiteral("THEN"),
        QStringLiteral("ELSE"),    QStringLiteral("END"),     QStringLiteral("EXISTS"),  QStringLiteral("ANY"),
        QStringLiteral("ALL"),     QStringLiteral("SOME"),    QStringLiteral("TRUE"),    QStringLiteral("FALSE"),
        QStringLiteral("UNKNOWN"), QStringLiteral("DISTINCT"), QStringLiteral("AS"),     QStringLiteral("ASC"),
        QStringLiteral("DESC"),    QStringLiteral("ESCAPE"),  QStringLiteral("COLLATE"), QStringLiteral("INTERVAL"),
        QStringLiteral("SIMILAR"), QStringLiteral("TO"),      QStringLiteral("FROM"),    QStringLiteral("FOR"),
        QStringLiteral("NULLS"),   QStringLiteral("FIRST"),   QStringLiteral("LAST"),    QStringLiteral("DIV"),
        QStringLiteral("MOD"),     QStringLiteral("XOR"),     QStringLiteral("REGEXP"),  QStringLiteral("RLIKE"),
        QStringLiteral("BINARY"),  QStringLiteral("OVER"),    QStringLiteral("PARTITION"), QStringLiteral("BY"),
        QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_TIME"), QStringLiteral("CURRENT_TIMESTAMP"),
        QStringLiteral("CURRENT_USER"), QStringLiteral("LOCALTIME"), QStringLiteral("LOCALTIMESTAMP")};
    return T.kind == Token::Word && words.contains(T.text.toUpper());
}

class SelectForm
{
public:
    SelectForm(const Tokens &T, const QString &Schema, TNameFolding Folding, const TViewColumnsLookup &Columns,
               const QStringList &Names, bool KeepAliases)
        : m_t(T), m_schema(Schema), m_folding(Folding), m_lookup(Columns), m_names(Names), m_keepAliases(KeepAliases)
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
        // FROM first: its one table qualifies names that need not be, the
        // columns of several qualify the names that need it; unless a query
        // within names tables of its own (an unqualified name there may be
        // one of them).
        bool nested = false;
        for (size_t i = From + 1; i < To; ++i)
            nested = nested || IsWord(m_t[i], "SELECT");
        for (size_t n = 0; n < starts.size(); ++n)
            if (starts[n].first == QLatin1String("FROM"))
                m_from = FromForm(starts[n].second + 1, end(n));
        if (nested) {
            m_qualifiers.clear();
            m_qualify = false;
        }
        // The conditions of the joins once the qualifiers are known.
        for (size_t k = 0; k < m_onRanges.size(); ++k)
            m_from.replace(OnMark(k), QStringLiteral("ON ") + Expression(m_onRanges[k].first, m_onRanges[k].second));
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
                std::vector<Item> items;
                for (auto [a, b] : Items(m_t, from, to))
                    SelectItems(a, b, items);
                QStringList forms;
                for (size_t k = 0; k < items.size(); ++k) {
                    QString alias = !m_keepAliases      ? QString()
                                    : k < size_t(m_names.size()) ? QuotedNameForm(m_names[qsizetype(k)], m_folding)
                                                                 : items[k].alias;
                    if (alias == items[k].implied || alias == QLatin1String("?COLUMN?") ||
                        alias == QLatin1String("\"?column?\""))
                        alias.clear();
                    forms << (alias.isEmpty() ? items[k].form : items[k].form + QStringLiteral(" AS ") + alias);
                }
                out << head + u' ' + forms.join(QStringLiteral(", "));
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
    // An item of the select list: its expression's form, the alias written
    // and the name the server gives the column without one.
    struct Item
    {
        QString form;
        QString alias;
        QString implied;
    };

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

    // The parenthesis closing the one at Open (To where none does).
    size_t Closing(size_t Open, size_t To) const
    {
        int depth = 0;
        for (size_t i = Open; i < To; ++i) {
            if (IsOp(m_t[i], "("))
                ++depth;
            else if (IsOp(m_t[i], ")") && --depth == 0)
                return i;
        }
        return To;
    }

    bool IsJoinWord(const Token &T) const
    {
        static const char *const kWords[] = {"JOIN", "INNER", "LEFT",  "RIGHT", "FULL",  "OUTER",
                                             "CROSS", "NATURAL", "ON",  "USING", "WHERE", "GROUP",
                                             "HAVING", "ORDER", "LIMIT", "AS",    "STRAIGHT_JOIN"};
        for (const char *w : kWords)
            if (IsWord(T, w))
                return true;
        return false;
    }

    static QString OnMark(size_t N) { return QStringLiteral("\x01%1\x01").arg(N); }

    // The kind of join at At ("LEFT JOIN", "JOIN", ...), At moved past it;
    // empty where none begins there. INNER and OUTER are left out, and
    // MySQL's CROSS JOIN and STRAIGHT_JOIN, which are its inner join.
    QString JoinKind(size_t &At, size_t To) const
    {
        size_t i = At;
        QStringList words;
        if (i < To && IsWord(m_t[i], "NATURAL")) {
            words << QStringLiteral("NATURAL");
            ++i;
        }
        if (i < To && IsWord(m_t[i], "STRAIGHT_JOIN")) {
            At = i + 1;
            return QStringLiteral("JOIN");
        }
        if (i < To && (IsWord(m_t[i], "LEFT") || IsWord(m_t[i], "RIGHT") || IsWord(m_t[i], "FULL"))) {
            words << m_t[i].text.toUpper();
            ++i;
            if (i < To && IsWord(m_t[i], "OUTER"))
                ++i;
        } else if (i < To && IsWord(m_t[i], "INNER")) {
            ++i;
        } else if (i < To && IsWord(m_t[i], "CROSS")) {
            if (m_folding != TNameFolding::CaseInsensitive)
                words << QStringLiteral("CROSS");
            ++i;
        }
        if (i >= To || !IsWord(m_t[i], "JOIN"))
            return {};
        At = i + 1;
        words << QStringLiteral("JOIN");
        return words.join(u' ');
    }

    // The FROM clause: its items, comma apart, each a join tree.
    QString FromForm(size_t From, size_t To)
    {
        QStringList out;
        size_t i = From;
        bool joined = false;
        while (i < To) {
            out << JoinTree(i, To, joined);
            if (i < To && IsOp(m_t[i], ",")) {
                out.last() += u',';
                ++i;
                continue;
            }
            if (i < To) {
                m_plain = false;
                out << SymbolsForm(m_t, i, To, m_folding);
                break;
            }
        }
        if (m_tables.size() == 1 && m_plain) {
            m_qualifiers = {m_tables.front().qualifier};
            if (!m_tableKey.isEmpty())
                m_qualifiers.insert(m_tableKey);
        }
        m_qualify = m_tables.size() > 1 && m_plain;
        for (const FromTable &t : m_tables)
            m_qualify = m_qualify && t.known;
        return out.join(u' ');
    }

    // A join tree: its first operand, then each join with its operand and
    // condition. Joins associate to the left, so the parentheses of a tree
    // on the left of a join say nothing and are left out; a tree on its
    // right keeps them, for there they group otherwise.
    QString JoinTree(size_t &I, size_t To, bool &Joined)
    {
        bool inner = false;
        QString out = Operand(I, To, true, inner);
        Joined = inner;
        while (I < To) {
            size_t j = I;
            const QString kind = JoinKind(j, To);
            if (kind.isEmpty())
                break;
            I = j;
            Joined = true;
            out += u' ' + kind + u' ' + Operand(I, To, false, inner);
            if (I < To && IsWord(m_t[I], "ON")) {
                // The condition runs to the next join outside its own
                // parentheses, or to a parenthesis closing a join tree.
                size_t e = I + 1;
                int depth = 0;
                for (; e < To; ++e) {
                    if (IsOp(m_t[e], "("))
                        ++depth;
                    else if (IsOp(m_t[e], ")") && --depth < 0)
                        break;
                    else if (depth == 0 && (IsOp(m_t[e], ",") || !JoinKindAt(e, To).isEmpty()))
                        break;
                }
                out += u' ' + OnMark(m_onRanges.size());
                m_onRanges.emplace_back(I + 1, e);
                I = e;
            } else if (I < To && IsWord(m_t[I], "USING") && I + 1 < To && IsOp(m_t[I + 1], "(")) {
                const size_t c = Closing(I + 1, To);
                out += u' ' + SymbolsForm(m_t, I, std::min(c + 1, To), m_folding);
                I = std::min(c + 1, To);
            }
        }
        return out;
    }

    QString JoinKindAt(size_t At, size_t To) const
    {
        size_t i = At;
        return JoinKind(i, To);
    }

    // A table, a query or a join tree in parentheses, with its alias.
    QString Operand(size_t &I, size_t To, bool Leftmost, bool &Joined)
    {
        Joined = false;
        if (I >= To)
            return {};
        const Token &t = m_t[I];
        if (IsOp(t, "(")) {
            const size_t c = Closing(I, To);
            if (I + 1 < To && (IsWord(m_t[I + 1], "SELECT") || IsWord(m_t[I + 1], "WITH"))) {
                m_plain = false;
                const QString query = ViewQueryForm(
                    [&] {
                        QStringList texts;
                        for (size_t k = I + 1; k < c; ++k)
                            texts << m_t[k].text;
                        return texts.join(u' ');
                    }(),
                    m_schema, m_folding, m_lookup);
                I = std::min(c + 1, To);
                return u'(' + query + u')' + Alias(I, To, nullptr);
            }
            size_t k = I + 1;
            bool inner = false;
            QString tree = JoinTree(k, c, inner);
            if (k < c) {
                m_plain = false;
                tree += u' ' + SymbolsForm(m_t, k, c, m_folding);
            }
            I = std::min(c + 1, To);
            Joined = inner;
            return inner && !Leftmost ? u'(' + tree + u')' : tree;
        }
        if (IsName(t)) {
            // schema.table [AS] [alias]
            size_t j = I;
            std::vector<QString> parts{NameKey(m_t[j], m_folding)};
            while (j + 2 < To && IsOp(m_t[j + 1], ".") && IsName(m_t[j + 2])) {
                j += 2;
                parts.push_back(NameKey(m_t[j], m_folding));
            }
            const Token &nameToken = m_t[j];
            ++j;
            if (j < To && IsOp(m_t[j], "(")) {
                // a function in FROM
                m_plain = false;
                const size_t c = Closing(j, To);
                QString text = SymbolsForm(m_t, I, std::min(c + 1, To), m_folding);
                I = std::min(c + 1, To);
                return text + Alias(I, To, nullptr);
            }
            if (parts.size() == 2 && parts.front() == SchemaKey(m_schema, m_folding))
                parts.erase(parts.begin());
            FromTable table;
            table.qualifier = parts.back();
            table.qualifierText = nameToken.text;
            if (m_lookup) {
                table.columns = m_lookup(nameToken.kind == Token::Word ? nameToken.text : SqlSymbolValue(nameToken));
                table.known = !table.columns.isEmpty();
            }
            m_tableKey = parts.back();
            I = j;
            QStringList written(parts.begin(), parts.end());
            const QString alias = Alias(I, To, &table);
            m_tables.push_back(table);
            return written.join(u'.') + alias;
        }
        m_plain = false;
        ++I;
        return SymbolsForm(m_t, I - 1, I, m_folding);
    }

    // [AS] alias after an operand of FROM, as " ALIAS"; the alias then
    // qualifies the table's columns.
    QString Alias(size_t &I, size_t To, FromTable *Table)
    {
        size_t j = I;
        if (j < To && IsWord(m_t[j], "AS"))
            ++j;
        if (j < To && IsName(m_t[j]) && !(m_t[j].kind == Token::Word && IsJoinWord(m_t[j]))) {
            const QString alias = NameKey(m_t[j], m_folding);
            if (Table) {
                Table->qualifier = alias;
                Table->qualifierText = m_t[j].text;
            }
            I = j + 1;
            return u' ' + alias;
        }
        return {};
    }

    // The text of [From, To) without the qualifiers of the one table and
    // of the view's schema; over several tables, a column's name with the
    // qualifier of the one table that has it.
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
                if (m_qualify && !dot(i + 1) && !(i + 1 < To && IsOp(m_t[i + 1], "(")) &&
                    !(i + 1 < To && m_t[i + 1].kind == Token::String) && !IsExpressionWord(m_t[i]) &&
                    !(i > From && (IsOp(m_t[i - 1], "::") || IsWord(m_t[i - 1], "AS")))) {
                    if (const FromTable *owner = Owner(NameKey(m_t[i], m_folding))) {
                        parts << owner->qualifierText << QStringLiteral(".") << m_t[i].text;
                        continue;
                    }
                }
            }
            parts << m_t[i].text;
        }
        return parts.join(u' ');
    }

    // The one table of FROM that has a column of the key; none where none
    // or several have.
    const FromTable *Owner(const QString &Key) const
    {
        const FromTable *owner = nullptr;
        for (const FromTable &t : m_tables)
            for (const QString &c : t.columns)
                if (QuotedNameForm(c, m_folding) == Key) {
                    if (owner && owner != &t)
                        return nullptr;
                    owner = &t;
                }
        return owner;
    }

    QString Expression(size_t From, size_t To) const
    {
        return CheckConditionForm(Unqualified(From, To), m_folding);
    }

    static QString Quoted(const QString &Name)
    {
        return u'"' + QString(Name).replace(u'"', QStringLiteral("\"\"")) + u'"';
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

    // The columns * or q.* stands for, as the server spells them out, where
    // the tables' columns are known; false where they are not.
    bool Expand(size_t From, size_t To, std::vector<Item> &Out) const
    {
        const FromTable *only = nullptr;
        if (To == From + 3 && IsName(m_t[From]) && IsOp(m_t[From + 1], ".") && IsOp(m_t[From + 2], "*")) {
            const QString key = NameKey(m_t[From], m_folding);
            for (const FromTable &t : m_tables)
                if (t.qualifier == key)
                    only = &t;
            if (!only)
                return false;
        } else if (!(To == From + 1 && IsOp(m_t[From], "*"))) {
            return false;
        }
        if (m_tables.empty() || !m_plain)
            return false;
        for (const FromTable &t : m_tables)
            if ((!only || only == &t) && !t.known)
                return false;
        for (const FromTable &t : m_tables) {
            if (only && only != &t)
                continue;
            for (const QString &c : t.columns) {
                const QString text = m_tables.size() == 1 ? Quoted(c) : t.qualifierText + u'.' + Quoted(c);
                Out.push_back({CheckConditionForm(text, m_folding), QString(), QuotedNameForm(c, m_folding)});
            }
        }
        return true;
    }

    void SelectItems(size_t From, size_t To, std::vector<Item> &Out) const
    {
        if (Expand(From, To, Out))
            return;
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
        Out.push_back({Expression(From, end), alias, ImpliedName(From, end)});
    }

    const Tokens &m_t;
    QString m_schema;
    TNameFolding m_folding;
    const TViewColumnsLookup &m_lookup;
    QStringList m_names;
    bool m_keepAliases;
    QString m_from;
    // The tables of FROM; whether it holds tables only (no query, no
    // function); the name of the last table.
    std::vector<FromTable> m_tables;
    bool m_plain = true;
    QString m_tableKey;
    // Names that qualify the one table's columns; whether the columns of
    // several are qualified.
    QSet<QString> m_qualifiers;
    bool m_qualify = false;
    std::vector<std::pair<size_t, size_t>> m_onRanges;
};

} // namespace viewquery
} // namespace

QString ViewQueryForm(const QString &Query, const QString &Schema, TNameFolding Folding,
                      const TViewColumnsLookup &Columns, const QStringList &Names)
{
    namespace vq = viewquery;
    vq::Tokens tokens;
    if (!ReadSqlSymbols(Query, tokens))
        return Query.simplified();
    while (!tokens.empty() && vq::IsOp(tokens.back(), ";"))
        tokens.pop_back();
    // WITH [CASCADED | LOCAL] CHECK OPTION at the end: CASCADED where
    // neither is written, as both servers take it.
    QString check;
    const size_t n = tokens.size();
    if (n >= 4 && vq::IsWord(tokens[n - 1], "OPTION") && vq::IsWord(tokens[n - 2], "CHECK")) {
        size_t at = n - 3;
        check = QStringLiteral(" WITH CASCADED CHECK OPTION");
        if (vq::IsWord(tokens[at], "LOCAL") || vq::IsWord(tokens[at], "CASCADED")) {
            if (vq::IsWord(tokens[at], "LOCAL"))
                check = QStringLiteral(" WITH LOCAL CHECK OPTION");
            --at;
        }
        if (vq::IsWord(tokens[at], "WITH"))
            tokens.resize(at);
        else
            check.clear();
    }
    // The parts of a UNION, INTERSECT or EXCEPT, each by itself; the
    // columns are named by the first, so the aliases of the others mean
    // nothing.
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
            parts << vq::SelectForm(tokens, Schema, Folding, Columns, Names, parts.isEmpty()).Of(start, i);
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
    parts << vq::SelectForm(tokens, Schema, Folding, Columns, Names, parts.isEmpty()).Of(start, tokens.size());
    return parts.join(u' ') + check;
}

QString StatementSymbolsForm(const QString &Text, TNameFolding Folding)
{
    namespace vq = viewquery;
    vq::Tokens tokens;
    if (!ReadSqlSymbols(Text, tokens))
        return Text.simplified();
    return vq::SymbolsForm(tokens, 0, tokens.size(), Folding);
}
