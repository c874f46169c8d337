#pragma once
// Expressions in report texts: literals (12.5, '文本'), field references
// (单据明细."金额" and <单据明细."金额">), names (variables, Page,
// TotalPages, Line, Date, Time), + - * / and brackets, function calls, and
// the aggregates SUM, COUNT, AVG, MIN and MAX with an optional band name.
//
//     TfrxExpression e = TfrxExpression::Parse("SUM(<单据明细.\"金额\">, MasterData1)");
//     QVariant total = e.Evaluate(context);

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

struct TfrxExprNode;

// What an expression reads from the report being prepared. Each answers
// false (with the reason) for what it does not know.
class TfrxExpressionContext
{
public:
    virtual ~TfrxExpressionContext();
    virtual bool FieldValue(const QString &dataSet, const QString &field, QVariant &value, QString &error) = 0;
    virtual bool NameValue(const QString &name, QVariant &value) = 0;
    // An aggregate over the rows of a data band (the named one, or the
    // context's own); Value evaluates the argument at the current row.
    virtual bool Aggregate(const QString &function, const std::function<QVariant()> &value, bool hasValue,
                           const QString &bandName, QVariant &result, QString &error) = 0;
    virtual bool CallFunction(const QString &name, const QVariantList &args, QVariant &result) = 0;
};

class TfrxExpression
{
public:
    TfrxExpression();
    ~TfrxExpression();
    TfrxExpression(TfrxExpression &&) noexcept;
    TfrxExpression &operator=(TfrxExpression &&) noexcept;

    // EfrxError for text that is no expression.
    static TfrxExpression Parse(const QString &text);
    // EfrxError when a name, field or function is unknown.
    QVariant Evaluate(TfrxExpressionContext &context) const;

private:
    std::shared_ptr<TfrxExprNode> m_root;
};

// A value as a text shows it by default.
QString frxValueText(const QVariant &value);

// The text with every [expression] replaced by its value. When the text is
// one expression and nothing else, its value goes to *singleValue. A text
// that does not parse or evaluate raises EfrxError.
QString frxExpandText(const QString &text, TfrxExpressionContext &context, QVariant *singleValue = nullptr);
