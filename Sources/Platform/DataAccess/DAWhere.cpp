/*
 * Gathers the conditions of a query as a flat list of pieces and turns them into SQL text with
 * bound parameters when Render runs. Column names, operators, IN lists and client texts are
 * checked as they are added, so Render joins the pieces without checking them again. Brackets are
 * pieces too, and m_depth counts those still open, which must be zero before Render. The XML form
 * is read as a stream into a separate clause through the same AddCondition and bracket calls, and
 * its pieces are taken over once the whole document has been accepted. Input that is refused
 * raises an exception.
 */
#include "DAWhere.h"

#include "DAError.h"
#include "DASqlText_p.h"
#include "DATypes.h"
#include "DAXml_p.h"
#include "XmlLimitedReader.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <utility>
#include <vector>

namespace {

// The engine takes at most 1500 values in one IN list; longer lists become
// several lists joined with OR.
constexpr int kInListChunk = 1500;
// The values of one IN condition that a text or a where clause of a client
// gives: each is a parameter of the statement, and the engine takes no
// statement of millions of them; they are refused before they are read.
constexpr qsizetype kMaxInValues = 100000;

[[noreturn]] void refuseInValues()
{
    throw EDAException(QStringLiteral("一个IN条件最多只能有%1个值！").arg(kMaxInValues));
}

// CheckConditionText looks for these outside brackets, so "ID_ IN (SELECT ID_ FROM T)" passes
// while "QTY > 0 ORDER BY ID_" is refused. The words are compared with the upper-case form of the
// scan, so new entries must be in upper case.
const QSet<QString> &topLevelRefused()
{
    // Words that end a condition and go on with another part of a statement.
    static const QSet<QString> words{
        QStringLiteral("SELECT"), QStringLiteral("FROM"),   QStringLiteral("WHERE"),  QStringLiteral("GROUP"),
        QStringLiteral("HAVING"), QStringLiteral("ORDER"),  QStringLiteral("UNION"),  QStringLiteral("ROWS"),
        QStringLiteral("PLAN"),   QStringLiteral("FOR"),    QStringLiteral("INTO"),   QStringLiteral("RETURNING"),
        QStringLiteral("FETCH"),  QStringLiteral("OFFSET"), QStringLiteral("JOIN"),
    };
    return words;
}

// Looked up at any bracket depth, unlike the list above, so putting such a word in a subquery does
// not let it through. Entries must be in upper case here too.
const QSet<QString> &refusedAnywhere()
{
    // Words of statements that are not queries: no condition holds them.
    static const QSet<QString> words{
        QStringLiteral("INSERT"),   QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),   QStringLiteral("MERGE"),
        QStringLiteral("EXECUTE"),  QStringLiteral("DROP"),     QStringLiteral("ALTER"),    QStringLiteral("CREATE"),
        QStringLiteral("RECREATE"), QStringLiteral("GRANT"),    QStringLiteral("REVOKE"),   QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("DECLARE"), QStringLiteral("SET"),
    };
    return words;
}

[[noreturn]] void refuse(EDARequestRefused::Reason reason, const QString &what, const QString &text)
{
    throw EDARequestRefused(reason, {text}, QStringLiteral("Invalid %1: %2").arg(what, text));
}

// Splits at top-level commas, keeping quoted parts whole; an item beyond
// maxItems (when not negative) is refused before it is taken.
QStringList splitList(const QString &text, qsizetype maxItems = -1)
{
    QStringList items;
    QString current;
    QChar quote;
    for (QChar c : text) {
        // Within quotes a comma is plain text. A doubled quote, as in 'a''b', closes the quoted
        // part and opens it again at the next character, so the item stays in one piece.
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            current += c;
        } else if (c == u',') {
            // The item now ending and the one after this comma both count. With maxItems 3,
            // "1,2,3" passes; in "1,2,3,4" the third comma finds two items stored, and 2 + 1
            // reaches the limit.
            if (maxItems >= 0 && items.size() + 1 >= maxItems)
                refuseInValues();
            items << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // The last item has no comma after it and is added even when empty: "A," gives two items, the
    // second one empty, and an empty text gives one empty item.
    items << current.trimmed();
    return items;
}

// Splits at blanks, keeping quoted names whole.
QStringList splitWords(const QString &text)
{
    QStringList words;
    QString current;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        // Several blanks in a row add no empty words, so a text of blanks alone gives an empty
        // list, which CheckOrderBy relies on to find a missing item.
        if (!quoted && c.isSpace()) {
            if (!current.isEmpty())
                words << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        words << current;
    return words;
}

// Reads one item as a string when it is in single quotes, else as a 64-bit whole number, else as a
// decimal. The second argument is the whole list as it was given and serves the error message
// alone.
QVariant parseListItem(const QString &item, const QString &text)
{
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (item.size() >= 2 && item.front() == u'\'' && item.back() == u'\'') {
        const QString inner = item.mid(1, item.size() - 2);
        // Inside, a quote only as a doubled pair.
        if (QString(inner).remove(QStringLiteral("''")).contains(u'\''))
            refuse(EDARequestRefused::Reason::InList, QStringLiteral("IN list"), text);
        // 'a''b' becomes a'b. An item such as 'a' 'b' does not get here, since single quotes
        // remain inside it once the doubled pairs are taken out.
        return QString(inner).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    bool ok = false;
    const qlonglong n = item.toLongLong(&ok);
    if (ok)
        return n;
    // The scale is the count of characters after the point, so that no digit is rounded away:
    // "12.50" has 5 characters and its point at index 2, which gives 5 - 2 - 1 = 2. A whole number
    // too long for 64 bits also comes here, with scale 0. A failed conversion is reported as a
    // refusal of the whole list.
    try {
        return TDAValue::Coerce(item, TDADataType::Decimal,
                                item.contains(u'.') ? int(item.size() - item.indexOf(u'.') - 1) : 0);
    } catch (const EDAException &) {
        refuse(EDARequestRefused::Reason::InList, QStringLiteral("IN list"), text);
    }
}

// Brings the forms an IN value may take to one list: lists keep their items as they are, null
// gives an empty list, a single value that is not text becomes a list of one, and a text is
// parsed.
QVariantList inValues(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list << s;
        return list;
    }
    if (TDAValue::IsNull(value))
        return {};
    if (value.typeId() != QMetaType::QString)
        return {value};
    QString text = value.toString().trimmed();
    const DASqlText::Scan scan = DASqlText::ScanText(text);
    // A list holds just literals, so a bare word is refused along with the marks that have no
    // place in one: 'A','B' passes, while A,B does not.
    if (scan.Semicolon || scan.Comment || scan.Unclosed || scan.Unbalanced || scan.Parameter || !scan.Words.isEmpty())
        refuse(EDARequestRefused::Reason::InList, QStringLiteral("IN list"), text);
    if (text.startsWith(u'(') && text.endsWith(u')'))
        text = text.mid(1, text.size() - 2).trimmed();
    QVariantList list;
    // Both an empty text and "()" end here as an empty list, which Render writes as a condition
    // that is false for all rows.
    if (text.isEmpty())
        return list;
    for (const QString &item : splitList(text, kMaxInValues))
        list << parseListItem(item, value.toString());
    return list;
}

// The blanks are part of the result, so that callers can join both operands to it directly. In,
// IsNull and IsNotNull give a null pointer: AddFieldCondition refuses an operator by that, and
// Render handles these three before it calls this.
const char *comparison(TDAWhereOperator op)
{
    switch (op) {
    case TDAWhereOperator::Equal: return " = ";
    case TDAWhereOperator::NotEqual: return " <> ";
    case TDAWhereOperator::Greater: return " > ";
    case TDAWhereOperator::Less: return " < ";
    case TDAWhereOperator::GreaterOrEqual: return " >= ";
    case TDAWhereOperator::LessOrEqual: return " <= ";
    case TDAWhereOperator::Like: return " LIKE ";
    case TDAWhereOperator::Containing: return " CONTAINING ";
    default: return nullptr;
    }
}

} // namespace

// The one place where the client flag goes back to false. Replacing a client's order by another
// one leaves the flag set.
void TDAWhere::Clear()
{
    m_pieces.clear();
    m_depth = 0;
    m_orderBy.clear();
    m_fromClient = false;
}

// A column name cannot be a bound parameter and goes into the SQL text itself, so it has to have
// the form of an identifier path.
void TDAWhere::CheckFieldName(const QString &field)
{
    if (!DASqlText::IsIdentifierPath(field))
        refuse(EDARequestRefused::Reason::FieldName, QStringLiteral("field name"), field);
}

// Looks at the structure of the text first, then at its words. An unbalanced bracket would pair
// with those Render writes around it, and a parameter in the text would have no value among those
// Render returns.
void TDAWhere::CheckConditionText(const QString &text)
{
    const DASqlText::Scan scan = DASqlText::ScanText(text);
    if (scan.Semicolon || scan.Comment || scan.Unclosed || scan.Unbalanced || scan.Parameter)
        refuse(EDARequestRefused::Reason::Condition, QStringLiteral("condition"), text);
    for (const DASqlText::Word &w : scan.Words) {
        if (refusedAnywhere().contains(w.Upper) || (w.Depth == 0 && topLevelRefused().contains(w.Upper)))
            refuse(EDARequestRefused::Reason::Condition, QStringLiteral("condition"), text);
    }
}

void TDAWhere::CheckOrderBy(const QString &orderBy)
{
    const DASqlText::Scan scan = DASqlText::ScanText(orderBy);
    // With brackets refused, no function call or subquery can be an item, and the commas outside
    // quotes are exactly the ones that separate columns.
    if (scan.Semicolon || scan.Comment || scan.Unclosed || scan.Parameter || orderBy.contains(u'(')
        || orderBy.contains(u')') || orderBy.trimmed().isEmpty())
        refuse(EDARequestRefused::Reason::Order, QStringLiteral("order"), orderBy);
    for (const QString &item : splitList(orderBy)) {
        const QStringList words = splitWords(item);
        if (words.isEmpty())
            refuse(EDARequestRefused::Reason::Order, QStringLiteral("order"), orderBy);
        // The first word is a column number or a column name; the words after it are matched from
        // index 1 on.
        bool number = false;
        words[0].toUInt(&number);
        if (!number && !DASqlText::IsIdentifierPath(words[0]))
            refuse(EDARequestRefused::Reason::Order, QStringLiteral("order"), orderBy);
        // i moves past the words that are understood, and the item is good if none is left. "NAME_
        // DESC NULLS LAST" takes i from 1 to 2 to 4, its word count; "NAME_ DESC X" stops at 2 of
        // 3 and is refused.
        int i = 1;
        if (i < words.size()) {
            const QString w = words[i].toUpper();
            if (w == u"ASC" || w == u"ASCENDING" || w == u"DESC" || w == u"DESCENDING")
                ++i;
        }
        if (i + 1 < words.size() && words[i].toUpper() == u"NULLS"
            && (words[i + 1].toUpper() == u"FIRST" || words[i + 1].toUpper() == u"LAST"))
            i += 2;
        if (i != words.size())
            refuse(EDARequestRefused::Reason::Order, QStringLiteral("order"), orderBy);
    }
}

TDAWhere &TDAWhere::AddCondition(const QString &field, TDAWhereOperator op, const QVariant &value, TDAWhereJoin join)
{
    CheckFieldName(field);
    // An enum variable can hold a number that has no enumerator, and comparison would give Render
    // a null pointer for it. An operator added after IsNotNull needs this bound moved, here and in
    // xmlOperator.
    if (int(op) < 0 || int(op) > int(TDAWhereOperator::IsNotNull))
        throw EDAException(QStringLiteral("Unknown condition operator %1").arg(int(op)));
    Piece p{Piece::Condition, join, field.trimmed(), op, value, {}};
    if (op == TDAWhereOperator::In)
        p.value = inValues(value); // checked now, so that a bad list fails where it is given
    m_pieces << p;
    return *this;
}

// Both names end up in the SQL text, so both get the same check. The second one is kept in the
// text of the piece, as there is no value to bind.
TDAWhere &TDAWhere::AddFieldCondition(const QString &field, TDAWhereOperator op, const QString &otherField,
                                      TDAWhereJoin join)
{
    CheckFieldName(field);
    CheckFieldName(otherField);
    if (!comparison(op))
        throw EDAException(QStringLiteral("Operator %1 does not compare two fields").arg(int(op)));
    m_pieces << Piece{Piece::FieldCondition, join, field.trimmed(), op, {}, otherField.trimmed()};
    return *this;
}

// The text is not checked here and reaches the statement as written, which is why client texts
// come through AddClientCondition. Render puts it in brackets, so an OR inside it does not mix
// with the conditions beside it. A blank text adds nothing.
TDAWhere &TDAWhere::AddText(const QString &condition, TDAWhereJoin join)
{
    if (!condition.trimmed().isEmpty())
        m_pieces << Piece{Piece::Text, join, {}, TDAWhereOperator::Equal, {}, condition.trimmed()};
    return *this;
}

// The check comes before any change, so a refused text leaves the clause as it was. Render does
// not read the And stored in this piece and adds neither connective nor brackets, because the text
// brings its own.
TDAWhere &TDAWhere::AppendClientText(const QString &text)
{
    CheckConditionText(text);
    if (!text.trimmed().isEmpty()) {
        m_pieces << Piece{Piece::ClientText, TDAWhereJoin::And, {}, TDAWhereOperator::Equal, {}, text.trimmed()};
        m_fromClient = true;
    }
    return *this;
}

// Since it goes in through AddText, "QTY > 0 OR STOPED = 0" is kept together in brackets. A blank
// text does not mark the clause as a client's.
TDAWhere &TDAWhere::AddClientCondition(const QString &text)
{
    CheckConditionText(text);
    if (!text.trimmed().isEmpty()) {
        AddText(text.trimmed());
        m_fromClient = true;
    }
    return *this;
}

namespace {

// Nesting beyond this is no condition anyone writes by hand or by program.
constexpr int kMaxXmlDepth = 32;
// The elements of a document at that nesting: <Where>, the brackets, a
// <Condition> and its <Value>.
constexpr int kMaxXmlElementDepth = kMaxXmlDepth + 3;

using TDAReason = EDARequestRefused::Reason;

// The subjects carry the bare details of the refusal, such as the operator or the line and column,
// apart from the message built around them.
[[noreturn]] void refuseXml(TDAReason reason, const QStringList &subjects, const QString &message)
{
    throw EDARequestRefused(reason, subjects, QStringLiteral("Invalid where clause: %1").arg(message));
}

// Takes the code number or the name in any case: "8" and "containing" both give Containing. The
// position of a name in the array is its enum value, so the two must stay in the same order. A
// missing attribute reads as an empty text and is refused.
TDAWhereOperator xmlOperator(const QXmlStreamAttributes &attributes)
{
    static const char *const names[] = {"Equal", "NotEqual", "Greater", "Less", "GreaterOrEqual", "LessOrEqual",
                                        "Like", "In", "Containing", "IsNull", "IsNotNull"};
    const QString text = attributes.value(QLatin1StringView("Operator")).trimmed().toString();
    bool number = false;
    const int code = text.toInt(&number);
    if (number && code >= 0 && code <= int(TDAWhereOperator::IsNotNull))
        return TDAWhereOperator(code);
    for (int i = 0; i <= int(TDAWhereOperator::IsNotNull); ++i) {
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return TDAWhereOperator(i);
    }
    refuseXml(TDAReason::WhereOperator, {text}, QStringLiteral("operator '%1'").arg(text));
}

// The clause read in one pass of the limited reader, each condition added
// as its element ends: no tree of the document is built, and the bounds
// are held as the elements come.
class WhereXmlReader
{
public:
    WhereXmlReader(const QString &xml, TDAWhere &where) : m_reader(xml, kMaxXmlElementDepth), m_where(where) {}

    void Read()
    {
        for (QXmlStreamReader::TokenType token; (token = m_reader.ReadNext()) != QXmlStreamReader::Invalid;) {
            QXmlStreamReader &stream = m_reader.Stream();
            if (token == QXmlStreamReader::StartElement)
                start(stream.name(), stream.attributes());
            else if (token == QXmlStreamReader::EndElement)
                end();
            else if (token == QXmlStreamReader::Characters && m_inValue)
                m_text += stream.text();
        }
        // The loop ends on Invalid whatever the cause, so the cause is looked for here. Depth is
        // tested first, so that too deep a document is reported as a nesting refusal and not by
        // one of the more general errors below.
        if (m_reader.Depth() > kMaxXmlElementDepth)
            refuseXml(TDAReason::WhereNesting, {QString::number(kMaxXmlDepth)}, QStringLiteral("nested too deep"));
        if (!m_reader.Refusal().isEmpty())
            throw EDAException(m_reader.Refusal());
        if (m_reader.Failed())
            refuseXml(TDAReason::WhereXml,
                      {QString::number(m_reader.ErrorLine()), QString::number(m_reader.ErrorColumn())},
                      QStringLiteral("%1 (line %2, column %3)")
                          .arg(m_reader.ErrorString())
                          .arg(m_reader.ErrorLine())
                          .arg(m_reader.ErrorColumn()));
    }

private:
    // The state decides what may open here: the root first, nothing inside a value, just <Value>
    // inside a condition, and otherwise a condition or a bracket.
    void start(QStringView tag, const QXmlStreamAttributes &attributes)
    {
        // No open element that holds conditions means this is the root. Its children are joined
        // with AND.
        if (m_joins.empty()) {
            if (tag != u"Where")
                refuseXml(TDAReason::WhereRoot, {tag.toString()}, QStringLiteral("the root is <%1>").arg(tag));
            m_joins.push_back(TDAWhereJoin::And);
            return;
        }
        if (m_inValue)
            refuseElement(tag);
        if (m_inCondition) {
            if (tag != u"Value")
                refuseElement(tag);
            // Counted over the whole document and not per condition; value number 2000 is still
            // taken and the next one is refused.
            if (++m_values > TDAWhere::MaxXmlValues)
                throw EDAException(
                    QStringLiteral("一个查询条件的XML文本最多只能有%1个值！").arg(TDAWhere::MaxXmlValues));
            startValue(attributes);
            return;
        }
        if (tag != u"Condition" && tag != u"And" && tag != u"Or")
            refuseElement(tag);
        // Conditions and brackets share one count, so a document of empty brackets is bounded as
        // well.
        if (++m_conditions > TDAWhere::MaxXmlConditions)
            throw EDAException(QStringLiteral("一个查询条件的XML文本最多只能有%1个条件和括号！")
                                   .arg(TDAWhere::MaxXmlConditions));
        // The join comes from the parent, before the element puts its own on the stack: an <Or>
        // inside <Where> is itself joined with AND, and its children with OR.
        const TDAWhereJoin join = m_joins.back();
        if (tag == u"Condition") {
            m_inCondition = true;
            m_conditionJoin = join;
            m_field = attributes.value(QLatin1StringView("Field")).toString();
            m_op = xmlOperator(attributes);
            // Of the operators, just In empties the list when it takes its values, so those of the
            // condition before may still be here.
            m_list.clear();
            return;
        }
        // The stack also holds <Where>, so its size is one more than the open brackets: at 32 the
        // 32nd bracket opens, at 33 the next is refused. That bracket would be element 34, still
        // within the reader's limit of 35, so the test is needed here.
        if (int(m_joins.size()) > kMaxXmlDepth)
            refuseXml(TDAReason::WhereNesting, {QString::number(kMaxXmlDepth)}, QStringLiteral("nested too deep"));
        m_where.OpenBracket(join);
        m_joins.push_back(tag == u"And" ? TDAWhereJoin::And : TDAWhereJoin::Or);
    }

    void startValue(const QXmlStreamAttributes &attributes)
    {
        m_inValue = true;
        // The text may arrive in several pieces, which Read appends, so it has to start out empty
        // for each value.
        m_text.clear();
        m_null = false;
        if (attributes.hasAttribute(QLatin1StringView("Null"))) {
            const QString null = attributes.value(QLatin1StringView("Null")).toString();
            bool ok = true;
            m_null = DAXml::BoolText(null, &ok);
            if (!ok)
                throw EDAConversionError(null, TDADataType::Boolean,
                                         QStringLiteral("'%1' is not a valid Boolean value").arg(null));
        }
        // Without a Type attribute the value is a string. A name that is not known is refused
        // here, before any conversion is tried with it.
        m_type = TDADataType::String;
        if (attributes.hasAttribute(QLatin1StringView("Type"))) {
            const QString type = attributes.value(QLatin1StringView("Type")).trimmed().toString();
            m_type = TDADataTypeFromName(type);
            if (m_type == TDADataType::Unknown)
                refuseXml(TDAReason::WhereValueType, {type}, QStringLiteral("unknown data type '%1'").arg(type));
        }
    }

    // The innermost open thing ends first: the value, then the condition, then the bracket.
    void end()
    {
        if (m_inValue) {
            m_inValue = false;
            // A value marked as null ignores its text. The scale is the number of characters after
            // the point, so "1.25" as a Decimal keeps scale 2.
            m_list << (m_null ? QVariant()
                              : TDAValue::Coerce(m_text, m_type,
                                                 m_text.contains(u'.')
                                                     ? int(m_text.size() - m_text.indexOf(u'.') - 1)
                                                     : 0));
            return;
        }
        // The condition is added at its end tag, since its values come after the start tag.
        // AddCondition checks the field name at this point.
        if (m_inCondition) {
            m_inCondition = false;
            m_where.AddCondition(m_field, m_op, conditionValue(), m_conditionJoin);
            return;
        }
        // The last one taken off is <Where>, for which no bracket was opened here; AddXml puts one
        // around the whole document instead.
        m_joins.pop_back();
        if (!m_joins.empty())
            m_where.CloseBracket();
    }

    // The values of the condition as its operator takes them.
    QVariant conditionValue()
    {
        // In takes any number of values, also none; IsNull and IsNotNull take none; the other
        // operators take exactly one. A case that breaks out of the switch has the wrong number
        // and meets the refusal below.
        switch (m_op) {
        case TDAWhereOperator::In:
            if (m_list.size() > kMaxInValues)
                refuseInValues();
            return std::exchange(m_list, {});
        case TDAWhereOperator::IsNull:
        case TDAWhereOperator::IsNotNull:
            if (m_list.isEmpty())
                return {};
            break;
        default:
            // A value marked as null counts as one: it satisfies Equal, and it makes IsNull fail.
            if (m_list.size() == 1)
                return m_list.first();
            break;
        }
        refuseXml(TDAReason::WhereValueCount, {m_field},
                  QStringLiteral("%1 takes %2").arg(m_field, m_op == TDAWhereOperator::IsNull || m_op == TDAWhereOperator::IsNotNull
                                                                  ? QStringLiteral("no value")
                                                                  : QStringLiteral("one value")));
    }

    [[noreturn]] void refuseElement(QStringView tag)
    {
        refuseXml(TDAReason::WhereElement, {tag.toString()}, QStringLiteral("element <%1>").arg(tag));
    }

    XmlLimitedReader m_reader;
    // The separate clause made by AddXml, held by reference, so it has to outlive the reader.
    TDAWhere &m_where;
    // The join of the children of each element open that holds conditions
    // (<Where> and the brackets).
    std::vector<TDAWhereJoin> m_joins;
    // Totals for the document, not set back between elements.
    int m_conditions = 0, m_values = 0;
    // The condition being read, and its values so far.
    bool m_inCondition = false;
    // Kept from the start tag of the condition to its end tag, where AddCondition needs it
    // together with the field, operator and values.
    TDAWhereJoin m_conditionJoin = TDAWhereJoin::And;
    QString m_field;
    TDAWhereOperator m_op = TDAWhereOperator::Equal;
    QVariantList m_list;
    // The value being read.
    bool m_inValue = false, m_null = false;
    TDADataType m_type = TDADataType::String;
    QString m_text;
};

} // namespace

TDAWhere &TDAWhere::AddXml(const QString &xml)
{
    // The size first: a text of the whole message costs nothing more.
    if (xml.size() > MaxXmlLength)
        throw EDAException(QStringLiteral("一个查询条件的XML文本最多只能有%1个字符！").arg(MaxXmlLength));
    if (xml.trimmed().isEmpty())
        return *this;
    // Built aside, so that a refused document leaves this clause as it was.
    TDAWhere added;
    // The bracket keeps the document together as one condition, joined with AND to what came
    // before. For an empty <Where/> the closing call removes it again, and nothing is added.
    added.OpenBracket();
    WhereXmlReader(xml, added).Read();
    added.CloseBracket();
    // The pieces taken over have their brackets in pairs, so m_depth of this clause stays right
    // even when it has a bracket open.
    m_pieces << added.m_pieces;
    return *this;
}

// The join connects the bracket as a whole to what stands before it; the first condition inside
// gets no connective.
TDAWhere &TDAWhere::OpenBracket(TDAWhereJoin join)
{
    m_pieces << Piece{Piece::Open, join, {}, TDAWhereOperator::Equal, {}, {}};
    ++m_depth;
    return *this;
}

// Dropping an empty pair also drops its join, so no connective is left hanging. Nested empty pairs
// go one after the other, as the outer opening piece is last again once the inner one is gone.
TDAWhere &TDAWhere::CloseBracket()
{
    if (m_depth == 0)
        throw EDAException(QStringLiteral("Closing bracket without an opening one"));
    --m_depth;
    // An empty pair of brackets stands for nothing.
    if (!m_pieces.isEmpty() && m_pieces.last().kind == Piece::Open)
        m_pieces.removeLast();
    else
        m_pieces << Piece{Piece::Close, TDAWhereJoin::And, {}, TDAWhereOperator::Equal, {}, {}};
    return *this;
}

// A blank text removes the order. The check runs before the assignment, so a refused order leaves
// the former one in place.
void TDAWhere::SetOrderBy(const QString &orderBy)
{
    if (!orderBy.trimmed().isEmpty())
        CheckOrderBy(orderBy);
    m_orderBy = orderBy.trimmed();
}

void TDAWhere::SetClientOrderBy(const QString &orderBy)
{
    SetOrderBy(orderBy);
    if (!m_orderBy.isEmpty())
        m_fromClient = true;
}

// Changes nothing in the clause, so it can be called again and gives the same names. Two clauses
// used in one statement need different prefixes, because the numbers start at 1 in each call. The
// order is not part of the result; OrderBy gives it.
TDAWhere::Rendered TDAWhere::Render(const QString &paramPrefix) const
{
    if (m_depth != 0)
        throw EDAException(QStringLiteral("Unclosed bracket in a where clause"));
    Rendered r;
    QString &out = r.Condition;
    // Stores the value and returns its marker: the first is :DAWHERE_1 with the default prefix.
    // Equal values are not shared; each gets a parameter of its own.
    auto param = [&](const QVariant &v) {
        const QString name = paramPrefix + QString::number(r.Params.size() + 1);
        r.Params.emplace_back(name, v);
        return QLatin1Char(':') + name;
    };
    // True once the current bracket level holds something that the next piece must be connected
    // to.
    bool needJoin = false;
    auto join = [&](TDAWhereJoin j) {
        if (needJoin)
            out += j == TDAWhereJoin::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        needJoin = true;
    };
    for (const Piece &p : m_pieces) {
        switch (p.kind) {
        case Piece::Open:
            // The bracket's own join is written first, then the flag is cleared for its contents.
            // A, an opening bracket with AND, B, C with OR and a closing bracket give "A AND (B OR
            // C)"; the join stored with B is not used.
            join(p.join);
            needJoin = false;
            out += QLatin1Char('(');
            break;
        case Piece::Close:
            out += QLatin1Char(')');
            needJoin = true;
            break;
        case Piece::ClientText:
            // A blank parts the text from what stands before it, except at the very start or right
            // after an opening bracket.
            if (!out.isEmpty() && !out.endsWith(QLatin1Char('(')))
                out += QLatin1Char(' ');
            out += p.text;
            needJoin = true;
            break;
        case Piece::Text:
            join(p.join);
            out += QLatin1Char('(') + p.text + QLatin1Char(')');
            break;
        case Piece::FieldCondition:
            join(p.join);
            out += p.field + QLatin1String(comparison(p.op)) + p.text;
            break;
        case Piece::Condition:
            join(p.join);
            if (p.op == TDAWhereOperator::IsNull) {
                out += p.field + QStringLiteral(" IS NULL");
            } else if (p.op == TDAWhereOperator::IsNotNull) {
                out += p.field + QStringLiteral(" IS NOT NULL");
            } else if (p.op == TDAWhereOperator::In) {
                const QVariantList values = p.value.toList();
                // The connective is already written by now, so a term has to follow even for an
                // empty list.
                if (values.isEmpty()) {
                    out += QStringLiteral("(1 = 0)"); // an empty list matches nothing
                    break;
                }
                QStringList lists;
                // 3200 values give lists of 1500, 1500 and 200. More than one list is put in
                // brackets, so that their OR does not mix with an AND beside them.
                for (qsizetype i = 0; i < values.size(); i += kInListChunk) {
                    QStringList names;
                    for (qsizetype j = i; j < std::min(values.size(), i + kInListChunk); ++j)
                        names << param(values[j]);
                    lists << p.field + QStringLiteral(" IN (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
                }
                out += lists.size() == 1 ? lists.first()
                                         : QLatin1Char('(') + lists.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            } else {
                QVariant v = p.value;
                // These two operators compare text, so a number is bound as its text. Null is kept
                // apart because ToString would turn it into an empty text.
                if (p.op == TDAWhereOperator::Like || p.op == TDAWhereOperator::Containing)
                    v = TDAValue::IsNull(v) ? QVariant() : QVariant(TDAValue::ToString(v));
                out += p.field + QLatin1String(comparison(p.op)) + param(v);
            }
            break;
        }
    }
    // A condition does not begin with a connective: a client's text such as
    // "AND STOPED = 0" that comes first stands alone.
    static const QRegularExpression leading(QStringLiteral("^(AND|OR)\\b"), QRegularExpression::CaseInsensitiveOption);
    // "AND STOPED = 0" becomes "STOPED = 0". The word boundary in the pattern leaves a column such
    // as ORDER_ID whole, and trimming comes first because the pattern matches at the very start.
    out = out.trimmed();
    const QRegularExpressionMatch m = leading.match(out);
    if (m.hasMatch())
        out = out.mid(m.capturedLength()).trimmed();
    return r;
}
