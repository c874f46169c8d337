/*
 * Evaluates a textual row filter in memory. The text is cut into tokens, a recursive descent
 * parser turns these into a tree of nodes with field names already resolved to indexes, and
 * Matches walks that tree for one row, fetching field values through a callback. Syntax errors and
 * unknown fields raise EDAException during construction. Conditions are two-valued: a comparison
 * that meets a null is simply false, apart from the tests against a literal null.
 */
#include "DAFilterExpression.h"

#include "DAError.h"
#include "DAField.h"
#include "DATypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <optional>
#include <vector>

namespace {

enum class FilterTok { End, Name, Field, Number, Text, LParen, RParen, Op };

struct FilterToken
{
    FilterTok kind = FilterTok::End;
    QString text; // the name, the field's name, the number's or text's characters, the operator
    // Counted from 0; error messages add 1.
    int pos = 0;
};

bool isFilterNameChar(QChar c)
{
    // The dot is part of a name, so a qualified name stays one token. A digit may continue a name
    // but not start it, because the tokenizer tries numbers first.
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.';
}

std::vector<FilterToken> tokenizeFilter(const QString &s)
{
    std::vector<FilterToken> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto fail = [&](const QString &what, qsizetype at) {
        throw EDAException(QStringLiteral("Filter '%1': %2 at position %3").arg(s, what).arg(at + 1));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        FilterToken t;
        t.pos = int(i);
        if (c == u'(' || c == u')') {
            t.kind = c == u'(' ? FilterTok::LParen : FilterTok::RParen;
            ++i;
        } else if (c == u'\'') {
            t.kind = FilterTok::Text;
            ++i;
            for (;;) {
                if (i >= n)
                    fail(QStringLiteral("unterminated text"), t.pos);
                if (s[i] == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        t.text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += s[i++];
            }
        } else if (c == u'[') {
            t.kind = FilterTok::Field;
            // The name runs to the first closing bracket, so it may contain spaces or be a
            // reserved word, but not a closing bracket.
            const qsizetype close = s.indexOf(u']', i + 1);
            if (close < 0)
                fail(QStringLiteral("unterminated field name"), i);
            t.text = s.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit()) ||
                   (c == u'-' && i + 1 < n && (s[i + 1].isDigit() || s[i + 1] == u'.') &&
                    (out.empty() || out.back().kind == FilterTok::Op || out.back().kind == FilterTok::LParen ||
                     (out.back().kind == FilterTok::Name &&
                      out.back().text.compare(QLatin1StringView("like"), Qt::CaseInsensitive) == 0)))) {
            // A minus belongs to the number only where an operand can start: at the beginning,
            // after an operator, an opening parenthesis or "like". So "a = -5" reads -5, while the
            // minus in "a -5" ends up in the operator branch and raises.
            t.kind = FilterTok::Number;
            qsizetype j = i + 1;
            // Accepts several points here; text such as 1.2.3 is rejected when the parser converts
            // it.
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                // The exponent is taken only when a digit follows: 1e5 is one token, but 1e
                // becomes the number 1 and the name e.
                if (k < n && s[k].isDigit()) {
                    j = k;
                    while (j < n && s[j].isDigit())
                        ++j;
                }
            }
            t.text = s.mid(i, j - i);
            i = j;
        } else if (isFilterNameChar(c)) {
            t.kind = FilterTok::Name;
            qsizetype j = i;
            while (j < n && isFilterNameChar(s[j]))
                ++j;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            t.kind = FilterTok::Op;
            // Tried before the single characters, otherwise "<=" would be read as "<" followed by
            // "=".
            static const char *const two[] = {"<>", "!=", "<=", ">="};
            bool found = false;
            for (const char *op : two) {
                if (s.mid(i, 2) == QLatin1StringView(op)) {
                    t.text = QString::fromLatin1(op);
                    i += 2;
                    found = true;
                    break;
                }
            }
            if (!found) {
                if (c != u'=' && c != u'<' && c != u'>')
                    fail(QStringLiteral("unexpected '%1'").arg(c), i);
                t.text = c;
                ++i;
            }
        }
        out.push_back(std::move(t));
    }
    // The closing End token lets the parser peek without a bounds check and gives errors at the
    // end of the text a position.
    FilterToken end;
    end.pos = int(n);
    out.push_back(end);
    return out;
}

bool filterIsNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    // A Boolean counts as a number, 1 or 0, so it can be compared with numeric values.
    case QMetaType::Bool:
        return true;
    default:
        return v.canConvert<TIBCDecimal>() && v.userType() == qMetaTypeId<TIBCDecimal>();
    }
}

bool filterIsWhole(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        if (v.userType() == qMetaTypeId<TIBCDecimal>()) {
            const TIBCDecimal d = v.value<TIBCDecimal>();
            // A decimal is whole when its digits after the point are all zero: 500 with scale 2
            // (5.00) leaves no remainder by 100, 525 (5.25) does.
            qint64 unit = 1;
            for (int i = 0; i < d.Scale; ++i)
                unit *= 10;
            return d.Value % unit == 0;
        }
        return false;
    }
}

qint64 filterWholeOf(const QVariant &v)
{
    // Expects a value that filterIsWhole accepted, so rescaling to 0 digits drops only zeros.
    if (v.userType() == qMetaTypeId<TIBCDecimal>())
        return v.value<TIBCDecimal>().Rescaled(0).Value;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toLongLong();
}

long double filterRealOf(const QVariant &v)
{
    if (v.userType() == qMetaTypeId<TIBCDecimal>()) {
        const TIBCDecimal d = v.value<TIBCDecimal>();
        // Divides once per digit of scale: 1234 with scale 2 becomes 12.34.
        long double r = (long double)d.Value;
        for (int i = 0; i < d.Scale; ++i)
            r /= 10;
        return r;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return (long double)v.toDouble();
}

bool filterIsDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

std::optional<QDateTime> filterDateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // A plain date counts as the start of its day, so it equals a date and time only at that
    // moment.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        // The first format that fits the whole trimmed text wins. Text that fits none gives no
        // date, and filterCompare then compares as text.
        for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                   "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "yyyy/MM/dd"}) {
            const QDateTime d = QDateTime::fromString(t, QLatin1StringView(format));
            if (d.isValid())
                return d;
        }
    }
    return std::nullopt;
}

std::optional<QVariant> filterNumberOfText(const QString &t)
{
    bool ok = false;
    // Whole numbers are tried first to keep all their digits; fractions, exponents and numbers too
    // large for 64 bits fall through to double.
    const qlonglong whole = t.trimmed().toLongLong(&ok);
    if (ok)
        return QVariant(whole);
    const double real = t.trimmed().toDouble(&ok);
    if (ok)
        return QVariant(real);
    return std::nullopt;
}

template <class T>
int filterOrder(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Negative, zero or positive; nothing when either side is null.
std::optional<int> filterCompare(QVariant a, QVariant b, Qt::CaseSensitivity cs)
{
    if (TDAValue::IsNull(a) || TDAValue::IsNull(b))
        return std::nullopt;
    // Dates come before numbers and text: one date is enough for the other side to be read as a
    // date as well.
    if (filterIsDate(a) || filterIsDate(b)) {
        const auto da = filterDateOf(a), db = filterDateOf(b);
        if (da && db)
            return filterOrder(da->toMSecsSinceEpoch(), db->toMSecsSinceEpoch());
        return QString::compare(a.toString(), b.toString(), cs);
    }
    // Text facing a number is read as a number where possible: 10 against '9' is greater, although
    // as text '10' sorts before '9'. Text that is no number leaves both sides to the text
    // comparison at the end. Two texts are not converted.
    if (filterIsNumeric(a) && b.typeId() == QMetaType::QString) {
        if (const auto n = filterNumberOfText(b.toString()))
            b = *n;
    } else if (filterIsNumeric(b) && a.typeId() == QMetaType::QString) {
        if (const auto n = filterNumberOfText(a.toString()))
            a = *n;
    }
    if (filterIsNumeric(a) && filterIsNumeric(b)) {
        // Whole values are compared as 64-bit integers, because a double cannot tell
        // 9007199254740993 from 9007199254740992.
        if (filterIsWhole(a) && filterIsWhole(b))
            return filterOrder(filterWholeOf(a), filterWholeOf(b));
        return filterOrder(filterRealOf(a), filterRealOf(b));
    }
    return QString::compare(TDAValue::ToString(a), TDAValue::ToString(b), cs);
}

QRegularExpression filterLikePattern(const QString &pattern, Qt::CaseSensitivity cs)
{
    // Anchored at both ends because like has to cover the whole value; the pattern A_1% becomes
    // \AA.1.*\z. Characters other than % and _ are escaped and match themselves, and the filter
    // syntax has no escape for those two.
    QString rx = QStringLiteral("\\A");
    for (const QChar c : pattern) {
        if (c == u'%')
            rx += QStringLiteral(".*");
        else if (c == u'_')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(c));
    }
    rx += QStringLiteral("\\z");
    // Without this option the dot stops at a line break, and % would not span texts of several
    // lines.
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (cs == Qt::CaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(rx, options);
}

} // namespace

struct TDAFilterExpression::Node
{
    // And and Or use both children, Not and IsNull only the left one. For IsNull, Like and Compare
    // the children are operands, that is Field or Literal nodes, which are read with operand() and
    // not with eval().
    enum Kind { And, Or, Not, Compare, IsNull, Like, Field, Literal } kind;
    std::unique_ptr<Node> left, right;
    QString op;        // of a comparison
    int field = -1;    // of a field operand
    QVariant value;    // of a literal
    bool negated = false; // "is not null", "not like"
    std::optional<QRegularExpression> pattern; // a like with a literal pattern, read once
    Qt::CaseSensitivity cs = Qt::CaseSensitive;

    QVariant operand(const std::function<QVariant(int)> &valueOf) const
    {
        return kind == Field ? valueOf(field) : value;
    }

    bool eval(const std::function<QVariant(int)> &valueOf) const
    {
        switch (kind) {
        case And:
            // Stops at the first false side, so the fields of the right side may not be fetched at
            // all.
            return left->eval(valueOf) && right->eval(valueOf);
        case Or:
            return left->eval(valueOf) || right->eval(valueOf);
        case Not:
            // A plain negation: where a is null, "a = 5" is false and "not a = 5" is therefore
            // true.
            return !left->eval(valueOf);
        case IsNull:
            // Comparing with negated flips the result for "is not null".
            return TDAValue::IsNull(left->operand(valueOf)) != negated;
        case Like: {
            const QVariant v = left->operand(valueOf);
            const QVariant p = right->operand(valueOf);
            // Null matches no pattern, so "like" gives false and "not like" gives true.
            if (TDAValue::IsNull(v) || TDAValue::IsNull(p))
                return negated;
            // A pattern that comes from a field can differ from row to row and is translated at
            // each evaluation.
            const bool hit = (pattern ? *pattern : filterLikePattern(TDAValue::ToString(p), cs))
                                 .match(TDAValue::ToString(v))
                                 .hasMatch();
            return hit != negated;
        }
        case Compare: {
            const QVariant a = left->operand(valueOf);
            const QVariant b = right->operand(valueOf);
            // "= null" and "<> null" test for null.
            const bool nullLiteral = (left->kind == Literal && TDAValue::IsNull(a)) ||
                                     (right->kind == Literal && TDAValue::IsNull(b));
            // Applies only when null is written in the filter. Two fields that are both null go on
            // to filterCompare and do not count as equal.
            if (nullLiteral && (op == u"=" || op == u"<>" || op == u"!=")) {
                const bool bothNull = TDAValue::IsNull(a) && TDAValue::IsNull(b);
                return op == u"=" ? bothNull : !bothNull;
            }
            const std::optional<int> c = filterCompare(a, b, cs);
            // A null side fails every operator, "<>" too: a null City does not satisfy City <>
            // 'Rome'.
            if (!c)
                return false;
            if (op == u"=")
                return *c == 0;
            if (op == u"<>" || op == u"!=")
                return *c != 0;
            if (op == u"<")
                return *c < 0;
            if (op == u">")
                return *c > 0;
            if (op == u"<=")
                return *c <= 0;
            // Only ">=" is left, since the tokenizer lets no other operators through.
            return *c >= 0;
        }
        case Field:
        case Literal:
            break;
        }
        // The parser does not accept a bare operand as a condition, so this ends the switch for
        // node kinds that have no truth value.
        return false;
    }
};

namespace {

// One method per level of precedence, from "or" over "and" and "not" down to a single comparison.
// Each method consumes the tokens it understands and leaves m_at on the first one it does not,
// which its caller then judges.
class FilterParser
{
public:
    FilterParser(const QString &text, const TDAFieldList &fields, Qt::CaseSensitivity cs)
        : m_text(text), m_fields(fields), m_cs(cs), m_tokens(tokenizeFilter(text))
    {
    }

    std::unique_ptr<TDAFilterExpression::Node> parse()
    {
        if (peek().kind == FilterTok::End)
            fail(QStringLiteral("nothing to evaluate"));
        auto node = orExpr();
        // The whole text has to be used up: "a = 1 b" stops at b and raises.
        if (peek().kind != FilterTok::End)
            fail(QStringLiteral("unexpected '%1'").arg(describe(peek())));
        return node;
    }

private:
    using Node = TDAFilterExpression::Node;

    // In range because the End token is never consumed; the parser takes a token only after
    // checking its kind.
    const FilterToken &peek() const { return m_tokens[m_at]; }
    FilterToken take() { return m_tokens[m_at++]; }
    bool isWord(const FilterToken &t, const char *word) const
    {
        // Keywords are recognised only as bare names, so [not] remains a field and 'null' remains
        // text.
        return t.kind == FilterTok::Name && t.text.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
    }
    bool takeWord(const char *word)
    {
        if (!isWord(peek(), word))
            return false;
        ++m_at;
        return true;
    }
    static QString describe(const FilterToken &t) { return t.kind == FilterTok::End ? QStringLiteral("end") : t.text; }
    [[noreturn]] void fail(const QString &what) const
    {
        throw EDAException(QStringLiteral("Filter '%1': %2 at position %3").arg(m_text, what).arg(peek().pos + 1));
    }

    static std::unique_ptr<Node> make(Node::Kind kind)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        return n;
    }

    std::unique_ptr<Node> orExpr()
    {
        auto left = andExpr();
        // Repeated "or" nests to the left, so terms are evaluated in the order written.
        while (takeWord("or")) {
            auto n = make(Node::Or);
            n->left = std::move(left);
            n->right = andExpr();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> andExpr()
    {
        auto left = notExpr();
        // Binds tighter than "or": "a = 1 or b = 2 and c = 3" means a = 1 or (b = 2 and c = 3).
        while (takeWord("and")) {
            auto n = make(Node::And);
            n->left = std::move(left);
            n->right = notExpr();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> notExpr()
    {
        // Covers one comparison or one parenthesised group: "not a = 1 and b = 2" negates only a =
        // 1. Calling itself allows "not not".
        if (takeWord("not")) {
            auto n = make(Node::Not);
            n->left = notExpr();
            return n;
        }
        // Parentheses enclose whole conditions, not operands, so "(a) = 1" raises at the closing
        // parenthesis.
        if (peek().kind == FilterTok::LParen) {
            take();
            auto inner = orExpr();
            if (peek().kind != FilterTok::RParen)
                fail(QStringLiteral("')' expected instead of '%1'").arg(describe(peek())));
            take();
            return inner;
        }
        return comparison();
    }

    std::unique_ptr<Node> comparison()
    {
        auto left = operand();
        if (takeWord("is")) {
            auto n = make(Node::IsNull);
            n->negated = takeWord("not");
            if (!takeWord("null"))
                fail(QStringLiteral("'null' expected"));
            n->left = std::move(left);
            return n;
        }
        bool negated = false;
        // Looks at two words before taking any. The second index is valid because a name is always
        // followed by at least the End token.
        if (isWord(peek(), "not") && isWord(m_tokens[m_at + 1], "like")) {
            take();
            negated = true;
        }
        if (takeWord("like")) {
            auto n = make(Node::Like);
            n->negated = negated;
            n->cs = m_cs;
            n->left = std::move(left);
            n->right = operand();
            // A literal pattern is translated once here and reused for each row. A null literal
            // gets none, as eval answers null before it looks at the pattern.
            if (n->right->kind == Node::Literal && !TDAValue::IsNull(n->right->value))
                n->pattern = filterLikePattern(TDAValue::ToString(n->right->value), m_cs);
            return n;
        }
        if (peek().kind != FilterTok::Op)
            fail(QStringLiteral("an operator expected instead of '%1'").arg(describe(peek())));
        auto n = make(Node::Compare);
        n->op = take().text;
        n->cs = m_cs;
        n->left = std::move(left);
        n->right = operand();
        return n;
    }

    std::unique_ptr<Node> operand()
    {
        const FilterToken t = peek();
        switch (t.kind) {
        case FilterTok::Number: {
            take();
            auto n = make(Node::Literal);
            bool ok = false;
            // Whole numbers stay 64-bit integers, so their comparison is exact; 2.5 or 1e3 becomes
            // a double.
            const qlonglong whole = t.text.toLongLong(&ok);
            if (ok) {
                n->value = whole;
            } else {
                const double real = t.text.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("'%1' is not a number").arg(t.text));
                n->value = real;
            }
            return n;
        }
        case FilterTok::Text: {
            take();
            auto n = make(Node::Literal);
            n->value = t.text;
            return n;
        }
        case FilterTok::Field:
        case FilterTok::Name: {
            if (t.kind == FilterTok::Name) {
                // Bare keywords cannot name a field; in brackets, as [like], they can.
                for (const char *reserved : {"and", "or", "not", "like", "is"}) {
                    if (isWord(t, reserved))
                        fail(QStringLiteral("an operand expected instead of '%1'").arg(t.text));
                }
                if (isWord(t, "null") || isWord(t, "true") || isWord(t, "false")) {
                    take();
                    auto n = make(Node::Literal);
                    // For null the value stays an unset QVariant, which the evaluation treats as
                    // null.
                    if (!isWord(t, "null"))
                        n->value = isWord(t, "true");
                    return n;
                }
            }
            // The index is stored in place of the name, so no lookup is needed per row, but it
            // fits only as long as the fields keep their order.
            const int index = m_fields.IndexOf(t.text);
            if (index < 0)
                fail(QStringLiteral("field '%1' not found").arg(t.text));
            // Taken after the check, so that the error for an unknown field points at the field
            // itself.
            take();
            auto n = make(Node::Field);
            n->field = index;
            return n;
        }
        default:
            fail(QStringLiteral("an operand expected instead of '%1'").arg(describe(t)));
        }
    }

    // Text and field list are held by reference and must outlive the parser, which exists only
    // while the constructor below runs.
    const QString &m_text;
    const TDAFieldList &m_fields;
    Qt::CaseSensitivity m_cs;
    std::vector<FilterToken> m_tokens;
    size_t m_at = 0;
};

} // namespace

// Raises on text that does not parse, so a constructed expression has a complete tree.
TDAFilterExpression::TDAFilterExpression(const QString &text, const TDAFieldList &fields, bool caseInsensitive)
    : m_root(FilterParser(text, fields, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive).parse())
{
}

// Defined here, where Node is a complete type and the tree can be deleted.
TDAFilterExpression::~TDAFilterExpression() = default;

// The callback receives a field's index in the list given at construction and returns its value in
// the row under test. The tree is not changed, so one expression serves many rows.
bool TDAFilterExpression::Matches(const std::function<QVariant(int)> &valueOf) const
{
    return m_root->eval(valueOf);
}
