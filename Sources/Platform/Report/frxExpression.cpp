/*
 * Turns the text of a report expression into a tree of nodes and computes its value against a
 * context that supplies fields, names, aggregates and functions. Parser reads the text once, left
 * to right, by recursive descent and builds the tree; TfrxExpression keeps its root, and
 * evaluate() walks it recursively. frxExpandText runs both steps for each bracketed part of a text
 * and joins the results with the plain text between them. Failures leave as EfrxError; those
 * raised during evaluation carry an empty expression text, which frxExpandText fills in.
 */
#include "frxExpression.h"

#include "DATypes.h"
#include "frxClass.h"

#include <vector>

TfrxExpressionContext::~TfrxExpressionContext() = default;

enum class TfrxExprKind { Literal, Field, Name, Negate, Binary, Call };

// Which members count depends on Kind. Args holds one operand for Negate, two for Binary (left,
// then right) and the arguments in written order for Call. A new node is a Literal until its maker
// sets another kind.
struct TfrxExprNode
{
    TfrxExprKind Kind = TfrxExprKind::Literal;
    QVariant Value;        // literal
    QString Name;          // field's dataset, name, function
    QString Field;         // field
    QChar Operator;        // binary
    std::vector<std::shared_ptr<TfrxExprNode>> Args;
};

namespace {

using Node = std::shared_ptr<TfrxExprNode>;

// Both texts go into one arg() call, so a "%2" inside the expression itself is not taken for a
// placeholder. Being noreturn, it may end a branch of a function that has to return a value.
[[noreturn]] void fail(const QString &text, const QString &reason)
{
    throw EfrxError(QStringLiteral("表达式“%1”有误：%2").arg(text, reason));
}

// Everything from 0x2E80 up counts as a letter, so Chinese names need no quotes. That range also
// takes in full-width punctuation and surrogate halves.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c.unicode() >= 0x2E80;
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || c.isDigit();
}

// Holds the text by reference, so the text must outlive the parser; TfrxExpression::Parse uses it
// as a temporary within one statement.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    Node parse()
    {
        Node node = expression();
        skipBlanks();
        // Whatever is left after a complete expression is an error. In "1e3" the number ends after
        // 1, and "e3" is reported as surplus.
        if (m_pos < m_text.size())
            fail(m_text, QStringLiteral("位置 %1 处有多余的“%2”").arg(m_pos + 1).arg(m_text.mid(m_pos)));
        return node;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    // Blanks are skipped even when the character does not match, so a failed take() may still move
    // m_pos, though never past a token.
    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect(QChar c)
    {
        if (!take(c))
            fail(m_text, QStringLiteral("位置 %1 处缺少“%2”").arg(m_pos + 1).arg(c));
    }

    // Precedence comes from the nesting: in 1+2*3 the right operand of + is a whole term, so 2*3
    // is grouped first.
    Node expression() { return operands(u'+', u'-', &Parser::term); }
    Node term() { return operands(u'*', u'/', &Parser::factor); }
    // Operands of one precedence, left to right.
    Node operands(QChar op1, QChar op2, Node (Parser::*operand)())
    {
        Node left = (this->*operand)();
        // Each new operator takes the tree built so far as its left side: 10-2-3 becomes (10-2)-3
        // and gives 5, not 11.
        for (;;) {
            skipBlanks();
            if (m_pos >= m_text.size() || (m_text[m_pos] != op1 && m_text[m_pos] != op2))
                return left;
            const QChar op = m_text[m_pos++];
            left = binary(op, left, (this->*operand)());
        }
    }
    static Node binary(QChar op, Node left, Node right)
    {
        auto node = std::make_shared<TfrxExprNode>();
        node->Kind = TfrxExprKind::Binary;
        node->Operator = op;
        node->Args = {std::move(left), std::move(right)};
        return node;
    }
    Node factor()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(m_text, QStringLiteral("意外结束"));
        const QChar c = m_text[m_pos];
        // A sign binds tighter than * and /, and signs may repeat, since the operand is again a
        // factor. Unary plus leaves no node, so +'a' stays a text, while minus makes its operand a
        // number.
        if (c == u'-' || c == u'+') {
            ++m_pos;
            Node operand = factor();
            if (c == u'+')
                return operand;
            auto node = std::make_shared<TfrxExprNode>();
            node->Kind = TfrxExprKind::Negate;
            node->Args = {std::move(operand)};
            return node;
        }
        if (c == u'(') {
            ++m_pos;
            Node inner = expression();
            expect(u')');
            return inner;
        }
        if (c.isDigit() || c == u'.')
            return number();
        if (c == u'\'')
            return literal(quoted(u'\''));
        if (c == u'<') {
            // <DataSet."Field"> or <Name>: a reference in angle brackets.
            ++m_pos;
            // Calls are not allowed here: in <Total(1)> the reference ends after Total, and the
            // missing '>' is reported.
            Node ref = reference();
            expect(u'>');
            return ref;
        }
        // A double quote opens a name that may hold blanks or signs; a single quote, handled
        // above, opens a text literal.
        if (isNameStart(c) || c == u'"')
            return reference(true);
        fail(m_text, QStringLiteral("位置 %1 处不能是“%2”").arg(m_pos + 1).arg(c));
    }
    Node number()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
            ++m_pos;
        bool ok = false;
        const double value = m_text.mid(start, m_pos - start).toDouble(&ok);
        if (!ok)
            fail(m_text, QStringLiteral("数字“%1”无效").arg(m_text.mid(start, m_pos - start)));
        return literal(value);
    }
    static Node literal(const QVariant &value)
    {
        auto node = std::make_shared<TfrxExprNode>();
        node->Value = value;
        return node;
    }
    // Expects m_pos on the opening quote and leaves it after the closing one. A doubled quote
    // stands for one: in 'it''s' the second quote is followed by another, so one is kept, both are
    // passed, and the result is it's.
    QString quoted(QChar quote)
    {
        ++m_pos;
        QString text;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(m_text, QStringLiteral("引号不配对"));
            const QChar c = m_text[m_pos++];
            if (c != quote) {
                text += c;
            } else if (m_pos < m_text.size() && m_text[m_pos] == quote) {
                text += c;
                ++m_pos;
            } else {
                return text;
            }
        }
    }
    QString name()
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == u'"')
            return quoted(u'"');
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNamePart(m_text[m_pos]))
            ++m_pos;
        if (start == m_pos)
            fail(m_text, QStringLiteral("位置 %1 处缺少名称").arg(m_pos + 1));
        return m_text.mid(start, m_pos - start);
    }
    // A name, DataSet."Field", or (when calls are allowed) a function call.
    Node reference(bool calls = false)
    {
        const QString first = name();
        auto node = std::make_shared<TfrxExprNode>();
        // The point is tried before the bracket, so a name followed by a point is a field even
        // where calls are allowed.
        if (take(u'.')) {
            node->Kind = TfrxExprKind::Field;
            node->Name = first;
            node->Field = name();
            return node;
        }
        node->Name = first;
        if (calls && take(u'(')) {
            node->Kind = TfrxExprKind::Call;
            if (!take(u')')) {
                do {
                    node->Args.push_back(expression());
                } while (take(u','));
                expect(u')');
            }
            return node;
        }
        node->Kind = TfrxExprKind::Name;
        return node;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// Letter case is ignored, so sum and SUM are the same aggregate.
bool isAggregate(const QString &name)
{
    static const QStringList names = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                      QStringLiteral("MIN"), QStringLiteral("MAX")};
    return names.contains(name.toUpper());
}

// The text serves only the error messages. Operands are evaluated left to right, and an EfrxError
// from any depth ends the whole evaluation.
QVariant evaluate(const TfrxExprNode &node, TfrxExpressionContext &context, const QString &text)
{
    switch (node.Kind) {
    case TfrxExprKind::Literal:
        return node.Value;
    case TfrxExprKind::Field: {
        QVariant value;
        QString error;
        if (!context.FieldValue(node.Name, node.Field, value, error))
            fail(text, error);
        return value;
    }
    case TfrxExprKind::Name: {
        QVariant value;
        if (!context.NameValue(node.Name, value))
            fail(text, QStringLiteral("未知的名称 %1").arg(node.Name));
        return value;
    }
    case TfrxExprKind::Negate:
        return -TDAValue::ToFloat(evaluate(*node.Args[0], context, text));
    case TfrxExprKind::Binary: {
        const QVariant a = evaluate(*node.Args[0], context, text);
        const QVariant b = evaluate(*node.Args[1], context, text);
        const QChar op = node.Operator;
        // One text operand is enough to make + join instead of add. As + groups to the left,
        // 1+2+'x' gives "3x" but 'x'+1+2 gives "x12".
        if (op == u'+' && (isText(a) || isText(b)))
            return frxValueText(a) + frxValueText(b);
        const double x = TDAValue::ToFloat(a);
        const double y = TDAValue::ToFloat(b);
        if (op == u'+')
            return x + y;
        if (op == u'-')
            return x - y;
        if (op == u'*')
            return x * y;
        // Tested after the conversion to a number, so a divisor that converts to zero is refused
        // as well.
        if (y == 0)
            fail(text, QStringLiteral("除数为零"));
        return x / y;
    }
    case TfrxExprKind::Call: {
        if (isAggregate(node.Name)) {
            // SUM(value[, band]), COUNT([band]): the band is a name, not a
            // value, so it is taken from the tree as written.
            const bool isCount = node.Name.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0;
            // The number of value arguments; one more, the band, may follow. SUM(x, MasterData1)
            // has 1 value and 2 arguments, so the last is the band; COUNT(MasterData1) has 0 and
            // 1. Without a band the name passed on is empty.
            const size_t valueArgs = isCount ? 0 : 1;
            if (node.Args.size() < valueArgs || node.Args.size() > valueArgs + 1)
                fail(text, QStringLiteral("%1 的参数个数不对").arg(node.Name));
            QString band;
            if (node.Args.size() == valueArgs + 1) {
                const TfrxExprNode &b = *node.Args.back();
                if (b.Kind != TfrxExprKind::Name)
                    fail(text, QStringLiteral("%1 的第二个参数应是数据带名称").arg(node.Name));
                band = b.Name;
            }
            const TfrxExprNode *arg = valueArgs ? node.Args[0].get() : nullptr;
            QVariant result;
            QString error;
            // Evaluates the argument afresh at each call, so the context can move to a row and
            // then ask for its value. It refers to locals of this call, so the context must not
            // keep it after Aggregate returns.
            const auto value = [&]() { return arg ? evaluate(*arg, context, text) : QVariant(); };
            if (!context.Aggregate(node.Name.toUpper(), value, arg != nullptr, band, result, error))
                fail(text, error);
            return result;
        }
        // Other functions get their arguments already evaluated, and their name as written, not in
        // upper case. Aggregate names never come this far.
        QVariantList args;
        for (const auto &arg : node.Args)
            args << evaluate(*arg, context, text);
        QVariant result;
        if (!context.CallFunction(node.Name, args, result))
            fail(text, QStringLiteral("未知的函数 %1").arg(node.Name));
        return result;
    }
    }
    return QVariant();
}

} // namespace

TfrxExpression::TfrxExpression() = default;
TfrxExpression::~TfrxExpression() = default;
// Declaring the moves leaves the class without copying. An expression that was moved from, or made
// by default, has no root, and Evaluate then returns a null value.
TfrxExpression::TfrxExpression(TfrxExpression &&) noexcept = default;
TfrxExpression &TfrxExpression::operator=(TfrxExpression &&) noexcept = default;

TfrxExpression TfrxExpression::Parse(const QString &text)
{
    TfrxExpression e;
    e.m_root = Parser(text).parse();
    return e;
}

QVariant TfrxExpression::Evaluate(TfrxExpressionContext &context) const
{
    return m_root ? evaluate(*m_root, context, QString()) : QVariant();
}

QString frxValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Fifteen significant digits hide binary rounding: 0.1+0.2 shows as 0.3 rather than
        // 0.30000000000000004.
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is taken as a plain date and left out of the text.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return TDAValue::ToString(value);
    }
}

// Text outside the brackets is copied unchanged, including a stray ']'. One failing expression
// raises EfrxError for the whole text, and *singleValue is then left as it was.
QString frxExpandText(const QString &text, TfrxExpressionContext &context, QVariant *singleValue)
{
    QString out;
    qsizetype pos = 0;
    int expressions = 0;
    QVariant last;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0) {
            out += text.mid(pos);
            break;
        }
        out += text.mid(pos, open - pos);
        // The closing bracket, skipping quoted text and nested brackets.
        qsizetype i = open + 1;
        int depth = 1;
        // Null outside quotes, otherwise the quote that is open. In [Name + ']'] the first ']'
        // lies inside quotes and is passed over, so the second one closes the expression. A
        // doubled quote closes and reopens at once, which gives the same result.
        QChar quote;
        for (; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        if (i >= text.size())
            throw EfrxError(QStringLiteral("表达式“%1”有误：缺少“]”").arg(text.mid(open)));
        const QString source = text.mid(open + 1, i - open - 1);
        try {
            last = TfrxExpression::Parse(source).Evaluate(context);
        } catch (const EfrxError &e) {
            // Name the expression as written in the report.
            QString message = e.Message();
            // Only messages with an empty expression text change; a parse error already names its
            // text and passes through as it is.
            message.replace(QStringLiteral("表达式“”"), QStringLiteral("表达式“%1”").arg(source));
            throw EfrxError(message);
        }
        out += frxValueText(last);
        ++expressions;
        pos = i + 1;
    }
    // "[Page]" hands over its typed value, while "No. [Page]" yields null here, as does a text
    // without expressions. A single expression may itself evaluate to null, so null does not tell
    // these cases apart.
    if (singleValue)
        *singleValue = (expressions == 1 && text.startsWith(u'[') && text.endsWith(u']')) ? last : QVariant();
    return out;
}
