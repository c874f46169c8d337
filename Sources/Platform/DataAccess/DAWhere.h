#pragma once
// The dynamic where clause of a dataset: conditions that compare a column
// with a value, columns with each other, brackets, texts, and the order of
// the rows. Values never become SQL text: each one is a bound parameter.
//
//     ds.Where().AddCondition("GOODSCLASS_ID", TDAWhereOperator::Equal, classId)
//               .OpenBracket()
//               .AddCondition("NAME_", TDAWhereOperator::Containing, text)
//               .AddCondition("CODE_", TDAWhereOperator::Containing, text, TDAWhereJoin::Or)
//               .CloseBracket();
//
// A column is a name or alias.name (checked). A text condition written by
// the program itself goes in with AddText; a text that comes from a client
// goes in with AddClientCondition or AppendClientText, which take only what
// a condition can be and never a second statement, and an order from a
// client with SetClientOrderBy. A clause that holds a client's text runs
// only on a client connection (TDADataset checks).

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <utility>

// The numbers are the condition codes that clients send: keep the order.
enum class TDAWhereOperator : int {
    Equal = 0,
    NotEqual = 1,
    Greater = 2,
    Less = 3,
    GreaterOrEqual = 4,
    LessOrEqual = 5,
    Like = 6,
    In = 7,
    Containing = 8,
    IsNull = 9,
    IsNotNull = 10,
};

enum class TDAWhereJoin { And, Or };

class TDAWhere
{
public:
    bool IsEmpty() const { return m_pieces.isEmpty(); }
    // Conditions and order.
    void Clear();

    // The column compared with the value. In takes a list (QVariantList or
    // QStringList) or a text of numbers and quoted strings ("1,2,3",
    // "('A','B')"); IsNull and IsNotNull take no value.
    TDAWhere &AddCondition(const QString &field, TDAWhereOperator op, const QVariant &value = QVariant(),
                           TDAWhereJoin join = TDAWhereJoin::And);
    // Two columns compared ("ID_ = BASEGOODSID").
    TDAWhere &AddFieldCondition(const QString &field, TDAWhereOperator op, const QString &otherField,
                                TDAWhereJoin join = TDAWhereJoin::And);
    // A condition written by the program, joined like the others.
    TDAWhere &AddText(const QString &condition, TDAWhereJoin join = TDAWhereJoin::And);
    // A client's condition text, as it stands, carrying its own connective
    // ("AND STOPED = 0"); refused unless it is one condition.
    TDAWhere &AppendClientText(const QString &text);
    // A client's whole condition ("QTY > 0 AND STOPED = 0"), joined with AND
    // like AddText; refused unless it is one condition.
    TDAWhere &AddClientCondition(const QString &text);
    // Whether a client's text (condition or order) is in the clause.
    bool HasClientText() const { return m_fromClient; }
    // Conditions in the XML form a client sends (docs/dataaccess.md),
    // joined to those before with AND:
    //   <Where>
    //     <Condition Field="NAME_" Operator="Containing"><Value>螺丝</Value></Condition>
    //     <Or>
    //       <Condition Field="GOODSCLASS_ID" Operator="Equal"><Value Type="LargeInt">7</Value></Condition>
    //       <Condition Field="GOODSCLASS_ID" Operator="IsNull"/>
    //     </Or>
    //   </Where>
    // Fields are checked and values bound as AddCondition does; anything
    // else raises EDAException (EDARequestRefused, EDAConversionError). An
    // empty text adds nothing. The text is read in one pass and held to
    // its bounds before and as it is read: MaxXmlLength characters,
    // MaxXmlConditions conditions and brackets, MaxXmlValues values, and
    // brackets nested 32 deep.
    TDAWhere &AddXml(const QString &xml);
    static constexpr qsizetype MaxXmlLength = 1024 * 1024;
    static constexpr int MaxXmlConditions = 1000;
    static constexpr int MaxXmlValues = 2000;
    TDAWhere &OpenBracket(TDAWhereJoin join = TDAWhereJoin::And);
    TDAWhere &CloseBracket();

    // Columns (or column numbers), each with ASC or DESC; refused otherwise.
    // Replaces the order of the dataset's statement.
    void SetOrderBy(const QString &orderBy);
    // The same for an order a client wrote.
    void SetClientOrderBy(const QString &orderBy);
    const QString &OrderBy() const { return m_orderBy; }

    // The checks, raising EDAException.
    static void CheckFieldName(const QString &field);
    static void CheckConditionText(const QString &text);
    static void CheckOrderBy(const QString &orderBy);

    // The condition with ":<prefix><n>" in place of the values, and the
    // values to bind. Empty when there is no condition.
    struct Rendered
    {
        QString Condition;
        QList<std::pair<QString, QVariant>> Params;
    };
    Rendered Render(const QString &paramPrefix = QStringLiteral("DAWHERE_")) const;

private:
    struct Piece
    {
        enum Kind { Condition, FieldCondition, Text, ClientText, Open, Close } kind;
        TDAWhereJoin join = TDAWhereJoin::And;
        QString field;
        TDAWhereOperator op = TDAWhereOperator::Equal;
        QVariant value;
        QString text;
    };
    QList<Piece> m_pieces;
    int m_depth = 0;
    QString m_orderBy;
    bool m_fromClient = false;
};
