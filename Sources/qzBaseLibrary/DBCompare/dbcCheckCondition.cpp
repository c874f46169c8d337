/*
 * Turns a check condition into one comparable text, so that different spellings of a test can come
 * out alike. CheckConditionForm splits the text into symbols, Reader builds a tree of Nodes from
 * them, and Print writes the tree back with its own parentheses. The rewriting happens while the
 * tree is built: casts are dropped, BETWEEN becomes two comparisons and = ANY over a written-out
 * array becomes IN. A condition Reader cannot follow falls back to its symbols joined by blanks,
 * or to its upper-cased text when even the symbols cannot be read.
 */
#include "dbcCheckCondition.h"

#include "dbcSqlSymbols.h"
#include "dbcTypes.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <vector>

namespace {

// --- symbols ------------------------------------------------------------------

struct Symbol
{
    enum Kind { Word, QuotedName, String, Number, Op, End };
    Kind kind = End;
    // A word or name in upper case, a string without its quotes, a number
    // as written, an operator.
    QString text;
};

// Words are put in upper case here, so keywords and plain names compare without regard to case,
// while strings keep theirs. Returns false with Out untouched when the text cannot be split.
bool Symbols(const QString &Text, TNameFolding Folding, std::vector<Symbol> &Out)
{
    std::vector<TSqlSymbol> read;
    if (!ReadSqlSymbols(Text, read))
        return false;
    for (const TSqlSymbol &r : read) {
        Symbol s;
        switch (r.kind) {
        case TSqlSymbol::Word:
            s.kind = Symbol::Word;
            s.text = r.text.toUpper();
            break;
        case TSqlSymbol::QuotedName:
            s.kind = Symbol::QuotedName;
            // The kind stays QuotedName, so a column named "and" is not taken for the operator.
            s.text = QuotedNameForm(SqlSymbolValue(r), Folding);
            break;
        case TSqlSymbol::String:
            s.kind = Symbol::String;
            s.text = SqlSymbolValue(r);
            break;
        case TSqlSymbol::Number:
            s.kind = Symbol::Number;
            s.text = r.text;
            break;
        case TSqlSymbol::Op:
            s.kind = Symbol::Op;
            s.text = r.text;
            break;
        }
        Out.push_back(s);
    }
    // The closing End mark also keeps the list from being empty, which Reader::At relies on.
    Out.push_back(Symbol{});
    return true;
}

// --- expressions --------------------------------------------------------------

struct Node
{
    // Empty for a leaf (a name, a literal); otherwise the operation.
    QString op;
    // The text of a leaf; for a CALL, the function's name.
    QString leaf;
    // The operands in order; for IN the first is the tested value and the others are the list.
    std::vector<Node> kids;
    // Marks a number literal, so that Unary can put a sign into it; the string mark below lets
    // Uncast take the quotes off.
    bool number = false;
    bool string = false;
};

Node Leaf(const QString &Text)
{
    Node n;
    n.leaf = Text;
    return n;
}

Node Operation(const QString &Op, std::vector<Node> Kids)
{
    Node n;
    n.op = Op;
    // A chain of AND (OR) is one operation whatever its grouping.
    if (Op == QLatin1String("AND") || Op == QLatin1String("OR")) {
        // The kids were built through here themselves and are flat already, so lifting one level
        // is enough: (a AND b) AND (c AND d) gives one AND with four kids.
        for (Node &k : Kids) {
            if (k.op == Op) {
                for (Node &g : k.kids)
                    n.kids.push_back(std::move(g));
            } else {
                n.kids.push_back(std::move(k));
            }
        }
    } else {
        n.kids = std::move(Kids);
    }
    return n;
}

// Parentheses come from the tree and not from the source, so a + b * 2 and a + (b * 2) both print
// as (A + (B * 2)).
QString Print(const Node &N)
{
    if (N.op.isEmpty())
        return N.leaf;
    QStringList kids;
    for (const Node &k : N.kids)
        kids << Print(k);
    if (N.op == QLatin1String("AND") || N.op == QLatin1String("OR"))
        return u'(' + kids.join(u' ' + N.op + u' ') + u')';
    if (N.op == QLatin1String("NOT"))
        return QStringLiteral("(NOT ") + kids.value(0) + u')';
    if (N.op == QLatin1String("NEG"))
        return QStringLiteral("(-") + kids.value(0) + u')';
    if (N.op == QLatin1String("CALL"))
        return N.leaf + u'(' + kids.join(QStringLiteral(", ")) + u')';
    if (N.op == QLatin1String("ARRAY"))
        return QStringLiteral("ARRAY[") + kids.join(QStringLiteral(", ")) + u']';
    if (N.op == QLatin1String("IN") || N.op == QLatin1String("NOT IN")) {
        // The tested value is always the first kid, so there is one to remove even when reading
        // the list went wrong.
        const QString first = kids.value(0);
        kids.removeFirst();
        return u'(' + first + u' ' + N.op + QStringLiteral(" (") + kids.join(QStringLiteral(", ")) + QStringLiteral("))");
    }
    // A single operand at this point belongs to a postfix test, as in (A IS NULL).
    if (N.kids.size() == 1)
        return u'(' + kids.value(0) + u' ' + N.op + u')';
    return u'(' + kids.value(0) + u' ' + N.op + u' ' + kids.value(1) + u')';
}

// Recursive descent with one method for each level of precedence, from Or, the loosest, down to
// Primary. Every level asks the next tighter one for its operands and leaves the position after
// what it read. An error sets m_bad, which is never cleared; the operator and list loops stop on
// it, and Read then answers false.
class Reader
{
public:
    explicit Reader(std::vector<Symbol> Symbols) : m_s(std::move(Symbols)) {}

    bool Read(Node &Out)
    {
        Out = Or();
        // The whole text must have been used. CASE WHEN a = 1 ... reads CASE as a name and stops
        // at WHEN, so it counts as not read.
        return !m_bad && At().kind == Symbol::End;
    }

private:
    const Symbol &At(size_t Ahead = 0) const
    {
        // Looking past the end gives the End mark, so callers can look ahead without testing the
        // bounds.
        const size_t i = m_pos + Ahead;
        return i < m_s.size() ? m_s[i] : m_s.back();
    }
    bool IsOp(const char *Op, size_t Ahead = 0) const
    {
        return At(Ahead).kind == Symbol::Op && At(Ahead).text == QLatin1String(Op);
    }
    bool IsWord(const char *Word, size_t Ahead = 0) const
    {
        return At(Ahead).kind == Symbol::Word && At(Ahead).text == QLatin1String(Word);
    }
    void Next()
    {
        // Stays on the End mark, so no loop can run off the list.
        if (m_pos + 1 < m_s.size())
            ++m_pos;
    }
    bool TakeWord(const char *Word)
    {
        if (!IsWord(Word))
            return false;
        Next();
        return true;
    }
    void Expect(const char *Op)
    {
        // On a mismatch the position stays where it is.
        if (IsOp(Op))
            Next();
        else
            m_bad = true;
    }

    Node Or()
    {
        std::vector<Node> kids{And()};
        while (!m_bad && TakeWord("OR"))
            kids.push_back(And());
        // A lone operand is passed up unchanged; a node is made only for two or more. And works
        // the same way.
        return kids.size() == 1 ? std::move(kids.front()) : Operation(QStringLiteral("OR"), std::move(kids));
    }
    Node And()
    {
        std::vector<Node> kids{Not()};
        while (!m_bad && TakeWord("AND"))
            kids.push_back(Not());
        return kids.size() == 1 ? std::move(kids.front()) : Operation(QStringLiteral("AND"), std::move(kids));
    }
    Node Not()
    {
        // NOT takes the whole predicate after it, so NOT a = b gives (NOT (A = B)).
        if (TakeWord("NOT"))
            return Operation(QStringLiteral("NOT"), {Not()});
        return Predicate();
    }

    // Reads a value and at most one test on it. Operands outside brackets are read with Sum, which
    // stops before AND and OR, so these are left for the levels above.
    Node Predicate()
    {
        Node left = Sum();
        if (m_bad)
            return left;
        if (TakeWord("IS")) {
            const bool negated = TakeWord("NOT");
            if (IsWord("NULL") || IsWord("TRUE") || IsWord("FALSE")) {
                const QString what = At().text;
                Next();
                return Operation(QStringLiteral("IS ") + (negated ? QStringLiteral("NOT ") : QString()) + what,
                                 {std::move(left)});
            }
            // Other tests, such as IS DISTINCT FROM, are not followed; the condition then takes
            // the fallback form.
            m_bad = true;
            return left;
        }
        bool negated = false;
        // NOT is taken only when one of these words follows it, hence the look one symbol ahead.
        if (IsWord("NOT") && (IsWord("IN", 1) || IsWord("LIKE", 1) || IsWord("ILIKE", 1) || IsWord("BETWEEN", 1))) {
            negated = true;
            Next();
        }
        const QString no = negated ? QStringLiteral("NOT ") : QString();
        if (TakeWord("IN")) {
            // A subquery fails here: in IN (SELECT id ...) SELECT reads as a name, and neither a
            // comma nor the closing bracket follows it.
            Expect("(");
            std::vector<Node> kids{std::move(left)};
            do
                kids.push_back(Or());
            while (!m_bad && IsOp(",") && (Next(), true));
            Expect(")");
            return Operation(no + QStringLiteral("IN"), std::move(kids));
        }
        if (IsWord("LIKE") || IsWord("ILIKE")) {
            const QString word = At().text;
            Next();
            std::vector<Node> kids{std::move(left), Sum()};
            if (TakeWord("ESCAPE"))
                kids.push_back(Sum());
            return Operation(no + word, std::move(kids));
        }
        if (TakeWord("BETWEEN")) {
            // Since Sum stops before AND, the AND between the bounds is still there for TakeWord.
            Node low = Sum();
            if (!TakeWord("AND"))
                m_bad = true;
            Node high = Sum();
            // The value goes into both comparisons, so it is copied before the first one moves it
            // away. a BETWEEN 1 AND 5 gives ((A >= 1) AND (A <= 5)), the same as the two
            // comparisons written out, and NOT BETWEEN gives ((A < 1) OR (A > 5)).
            Node copy = left;
            if (negated)
                return Operation(QStringLiteral("OR"), {Operation(QStringLiteral("<"), {std::move(left), std::move(low)}),
                                                        Operation(QStringLiteral(">"), {std::move(copy), std::move(high)})});
            return Operation(QStringLiteral("AND"), {Operation(QStringLiteral(">="), {std::move(left), std::move(low)}),
                                                     Operation(QStringLiteral("<="), {std::move(copy), std::move(high)})});
        }
        if (negated) {
            m_bad = true;
            return left;
        }
        static const QSet<QString> comparisons{QStringLiteral("="),   QStringLiteral("<>"),  QStringLiteral("!="),
                                               QStringLiteral("<"),   QStringLiteral("<="),  QStringLiteral(">"),
                                               QStringLiteral(">="),  QStringLiteral("~~"),  QStringLiteral("!~~"),
                                               QStringLiteral("~~*"), QStringLiteral("!~~*")};
        if (At().kind != Symbol::Op || !comparisons.contains(At().text))
            return left;
        // PostgreSQL's operator forms of LIKE and ILIKE become the words, so name ~~ 'a%' and name
        // LIKE 'a%' build the same node.
        QString op = At().text;
        Next();
        if (op == QLatin1String("!="))
            op = QStringLiteral("<>");
        else if (op == QLatin1String("~~"))
            op = QStringLiteral("LIKE");
        else if (op == QLatin1String("!~~"))
            op = QStringLiteral("NOT LIKE");
        else if (op == QLatin1String("~~*"))
            op = QStringLiteral("ILIKE");
        else if (op == QLatin1String("!~~*"))
            op = QStringLiteral("NOT ILIKE");
        if (IsWord("ANY") || IsWord("SOME") || IsWord("ALL")) {
            // SOME means the same as ANY, so only ALL has to be told apart.
            const bool all = IsWord("ALL");
            Next();
            Expect("(");
            Node set = Or();
            Expect(")");
            // Over a written-out array = ANY is membership and <> ALL its negation: x = ANY
            // (ARRAY[1, 2]) gives (X IN (1, 2)). Other pairs, such as <> ANY or < ALL, have no IN
            // form and keep the set as one operand.
            if (set.op == QLatin1String("ARRAY") && ((op == QLatin1String("=") && !all)
                                                     || (op == QLatin1String("<>") && all))) {
                std::vector<Node> kids{std::move(left)};
                for (Node &k : set.kids)
                    kids.push_back(std::move(k));
                return Operation(all ? QStringLiteral("NOT IN") : QStringLiteral("IN"), std::move(kids));
            }
            return Operation(op + (all ? QStringLiteral(" ALL") : QStringLiteral(" ANY")),
                             {std::move(left), std::move(set)});
        }
        return Operation(op, {std::move(left), Sum()});
    }

    Node Sum()
    {
        Node n = Product();
        while (!m_bad && (IsOp("+") || IsOp("-") || IsOp("||"))) {
            const QString op = At().text;
            Next();
            // Groups to the left, so a - b - c gives ((A - B) - C). A braced list is evaluated
            // from left to right, so n is moved out before Product reads on.
            n = Operation(op, {std::move(n), Product()});
        }
        return n;
    }
    Node Product()
    {
        Node n = Unary();
        while (!m_bad && (IsOp("*") || IsOp("/") || IsOp("%"))) {
            const QString op = At().text;
            Next();
            n = Operation(op, {std::move(n), Unary()});
        }
        return n;
    }
    Node Unary()
    {
        // A leading plus changes nothing and leaves no node.
        if (IsOp("+")) {
            Next();
            return Unary();
        }
        if (IsOp("-")) {
            Next();
            Node n = Unary();
            // The sign goes into the literal, so -5 and '-5'::integer both give -5. A number that
            // has a sign already, as in -(-5), gets a NEG node instead.
            if (n.number && !n.leaf.startsWith(u'-')) {
                n.leaf.prepend(u'-');
                return n;
            }
            return Operation(QStringLiteral("NEG"), {std::move(n)});
        }
        return Cast();
    }

    // The words of a type after :: or AS; answers whether it is a number.
    bool SkipType()
    {
        // These words belong to the condition again and end the type; otherwise a::text AND b
        // would lose its AND to the type name.
        static const QSet<QString> stops{QStringLiteral("AND"),  QStringLiteral("OR"),     QStringLiteral("IS"),
                                         QStringLiteral("NOT"),  QStringLiteral("IN"),     QStringLiteral("LIKE"),
                                         QStringLiteral("ILIKE"), QStringLiteral("BETWEEN"), QStringLiteral("ESCAPE")};
        // One of these among the type's words is enough, so DOUBLE PRECISION and pg_catalog.int4
        // both count as numbers.
        static const QSet<QString> numbers{
            QStringLiteral("INTEGER"), QStringLiteral("INT"),     QStringLiteral("INT2"),   QStringLiteral("INT4"),
            QStringLiteral("INT8"),    QStringLiteral("SMALLINT"), QStringLiteral("BIGINT"), QStringLiteral("NUMERIC"),
            QStringLiteral("DECIMAL"), QStringLiteral("REAL"),    QStringLiteral("FLOAT4"), QStringLiteral("FLOAT8"),
            QStringLiteral("DOUBLE"),  QStringLiteral("FLOAT")};
        bool number = false;
        bool any = false;
        while ((At().kind == Symbol::Word && !stops.contains(At().text)) || At().kind == Symbol::QuotedName) {
            number = number || numbers.contains(At().text);
            any = true;
            Next();
            // Skips the dot of a qualified type, so that the loop goes on with the part after it.
            if (IsOp(".") && (At(1).kind == Symbol::Word || At(1).kind == Symbol::QuotedName))
                Next();
        }
        if (!any)
            m_bad = true;
        // A length or precision such as (10, 2) is skipped by counting brackets; an unclosed one
        // ends at the End mark.
        if (IsOp("(")) {
            int depth = 0;
            do {
                if (IsOp("("))
                    ++depth;
                else if (IsOp(")"))
                    --depth;
                Next();
            } while (depth > 0 && At().kind != Symbol::End);
        }
        // Array marks go in pairs, as in text[][].
        while (IsOp("[") && IsOp("]", 1)) {
            Next();
            Next();
        }
        return number;
    }

    // A cast leaves its value; a quoted number cast to a number is that
    // number.
    static Node Uncast(Node N, bool ToNumber)
    {
        if (ToNumber && N.string) {
            bool ok = false;
            // The leaf still has its quotes, so its first and last characters are left out of the
            // test and of the new leaf: '12' cast to integer becomes 12, while 'abc' stays a
            // string.
            N.leaf.mid(1, N.leaf.size() - 2).toDouble(&ok);
            if (ok) {
                N.leaf = N.leaf.mid(1, N.leaf.size() - 2);
                N.string = false;
                N.number = true;
            }
        }
        return N;
    }

    Node Cast()
    {
        Node n = Primary();
        // Casts can be chained, and the string mark outlives a cast to text: '5'::text::integer
        // ends as the number 5.
        while (!m_bad && IsOp("::")) {
            Next();
            n = Uncast(std::move(n), SkipType());
        }
        return n;
    }

    Node Primary()
    {
        const Symbol s = At();
        switch (s.kind) {
        case Symbol::Number: {
            Next();
            Node n = Leaf(s.text);
            n.number = true;
            return n;
        }
        case Symbol::String: {
            Next();
            // Stored with its quotes, so that 'A' does not print like a column A.
            Node n = Leaf(ScriptQuotedStr(s.text, dbInterBase));
            n.string = true;
            return n;
        }
        case Symbol::Op:
            // Brackets leave no node of their own. The inner node keeps its marks, so
            // ('0')::numeric still becomes 0.
            if (s.text == QLatin1String("(")) {
                Next();
                Node n = Or();
                Expect(")");
                return n;
            }
            m_bad = true;
            return Node{};
        case Symbol::End: m_bad = true; return Node{};
        case Symbol::Word:
            // ARRAY is the constructor only before "[", and CAST below only before "("; anywhere
            // else they are read as names.
            if (s.text == QLatin1String("ARRAY") && IsOp("[", 1)) {
                Next();
                Next();
                std::vector<Node> kids;
                if (!IsOp("]"))
                    do
                        kids.push_back(Or());
                    while (!m_bad && IsOp(",") && (Next(), true));
                Expect("]");
                return Operation(QStringLiteral("ARRAY"), std::move(kids));
            }
            if (s.text == QLatin1String("CAST") && IsOp("(", 1)) {
                Next();
                Next();
                Node n = Or();
                if (!TakeWord("AS"))
                    m_bad = true;
                const bool number = SkipType();
                Expect(")");
                return Uncast(std::move(n), number);
            }
            break;
        case Symbol::QuotedName: break;
        }
        Next();
        QString name = s.text;
        // A qualified name becomes one leaf, t.a giving T.A; the dot is taken only when a name
        // follows it.
        while (IsOp(".") && (At(1).kind == Symbol::Word || At(1).kind == Symbol::QuotedName)) {
            name += u'.' + At(1).text;
            Next();
            Next();
        }
        if (!IsOp("("))
            return Leaf(name);
        Next();
        std::vector<Node> args;
        if (IsOp("*")) {
            Next();
            args.push_back(Leaf(QStringLiteral("*")));
        } else if (!IsOp(")")) {
            do
                args.push_back(Or());
            while (!m_bad && IsOp(",") && (Next(), true));
        }
        Expect(")");
        // count(0) (MariaDB's spelling) counts every row, as count(*) does.
        if (name == QLatin1String("COUNT") && args.size() == 1 && args.front().number)
            args.front() = Leaf(QStringLiteral("*"));
        Node call = Operation(QStringLiteral("CALL"), std::move(args));
        // Operation fills only the operation and its operands; Print expects the function's name
        // in the leaf.
        call.leaf = name;
        return call;
    }

    std::vector<Symbol> m_s;
    size_t m_pos = 0;
    bool m_bad = false;
};

} // namespace

QString CheckConditionForm(const QString &Condition, TNameFolding Folding)
{
    std::vector<Symbol> symbols;
    // Text that cannot be split only has its blanks collapsed and its letters put in upper case.
    if (!Symbols(Condition, Folding, symbols))
        return Condition.simplified().toUpper();
    Node tree;
    // Reader works on a copy, so the symbols are still there for the word list below when the
    // reading fails.
    if (Reader(symbols).Read(tree))
        return Print(tree);
    QStringList words;
    // Here the grouping, casts and operators stay as written, so only differences in blanks and in
    // the case of words disappear.
    for (const Symbol &s : symbols)
        if (s.kind != Symbol::End)
            words << (s.kind == Symbol::String ? ScriptQuotedStr(s.text, dbInterBase) : s.text);
    return words.join(u' ');
}

// A name that folding would leave as it is gets the form of an unquoted word, in upper case; any
// other keeps its quotes and case. Under Lower, price gives PRICE and Price gives "Price"; under
// Upper, PRICE gives PRICE and price gives "price". With CaseInsensitive all three give PRICE.
QString QuotedNameForm(const QString &Name, TNameFolding Folding)
{
    switch (Folding) {
    case TNameFolding::Lower:
        if (Name != Name.toLower())
            return u'"' + Name + u'"';
        break;
    case TNameFolding::Upper:
        if (Name != Name.toUpper())
            return u'"' + Name + u'"';
        break;
    case TNameFolding::CaseInsensitive: break;
    }
    return Name.toUpper();
}
