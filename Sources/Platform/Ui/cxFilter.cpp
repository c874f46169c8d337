/*
 * Holds a tree of field conditions joined by AND or OR, tests records against it and writes it out
 * as text. A test starts in Passes, goes from the root list through nested lists down to single
 * conditions, and asks the caller's valueOf function for the field values. Apart from blanks and
 * LIKE patterns, conditions are settled by cxCompareValues, which also decides how values of
 * different types compare. The criteria's own editing methods report through OnChanged; edits made
 * directly on a list do not.
 */
#include "cxFilter.h"

#include "DATypes.h"

namespace {

// Decimal columns (NUMERIC of the database, money and positions) hold
// TIBCDecimal values; they compare as the numbers they are.
bool isDecimal(const QVariant &v)
{
    return v.typeId() == qMetaTypeId<TIBCDecimal>();
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return isDecimal(v);
    }
}

double toNumber(const QVariant &v, bool *ok = nullptr)
{
    if (isDecimal(v)) {
        if (ok)
            *ok = true;
        return TDAValue::ToFloat(v);
    }
    return v.toDouble(ok);
}

// Numbers stay bare, while dates and text are quoted with inner quotes doubled: O'Neil becomes
// 'O''Neil'.
QString valueText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (isNumber(v))
        return isDecimal(v) ? TDAValue::ToString(v) : v.toString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
    return u'\'' + text.replace(u'\'', QLatin1String("''")) + u'\'';
}

} // namespace

int cxCompareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Null sorts before every other value and equals another null, so the conversions below never
    // see one.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const bool numberA = isNumber(a), numberB = isNumber(b);
    // One numeric side is enough to try a numeric comparison: 10 against the text "9" gives 1,
    // where text order would give -1. If the other side does not read as a number, as with "abc",
    // both are compared as text at the end.
    if (numberA || numberB) {
        bool okA = numberA, okB = numberB;
        const double x = numberA ? toNumber(a) : a.toDouble(&okA);
        const double y = numberB ? toNumber(b) : b.toDouble(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    const auto isDate = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    // A plain date counts as the start of its day, so it is less than a date-time at 10:00 on the
    // same day.
    if (isDate(a) && isDate(b))
        return a.toDateTime() < b.toDateTime() ? -1 : (b.toDateTime() < a.toDateTime() ? 1 : 0);
    // The strings are read in place, without copies; the casts are valid only because both types
    // were checked first.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(*static_cast<const QString *>(a.constData()), *static_cast<const QString *>(b.constData()),
                                caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

QString cxFilterOperatorText(TcxFilterOperatorKind op)
{
    switch (op) {
    case TcxFilterOperatorKind::Equal: return QStringLiteral("=");
    case TcxFilterOperatorKind::NotEqual: return QStringLiteral("<>");
    case TcxFilterOperatorKind::Less: return QStringLiteral("<");
    case TcxFilterOperatorKind::LessEqual: return QStringLiteral("<=");
    case TcxFilterOperatorKind::Greater: return QStringLiteral(">");
    case TcxFilterOperatorKind::GreaterEqual: return QStringLiteral(">=");
    case TcxFilterOperatorKind::Like: return QStringLiteral("LIKE");
    case TcxFilterOperatorKind::NotLike: return QStringLiteral("NOT LIKE");
    }
    return QString();
}

TcxFilterCriteriaItem::TcxFilterCriteriaItem(const QString &fieldName, TcxFilterOperatorKind op, const QVariant &value)
    : FieldName(fieldName), Operator(op), Value(value)
{
}

QString TcxFilterCriteriaItem::FilterText() const
{
    return u'(' + FieldName + u' ' + cxFilterOperatorText(Operator) + u' ' + valueText(Value) + u')';
}

// A comparison with a blank field is false and its negation true; "= NULL"
// and "<> NULL" test for the blank itself.
bool TcxFilterCriteriaItem::Matches(const QVariant &fieldValue, bool caseInsensitive) const
{
    const bool blank = fieldValue.isNull();
    // A null Value is settled before the field is looked at: only the two blank tests can succeed,
    // and any other operator gives false.
    if (Value.isNull()) {
        if (Operator == TcxFilterOperatorKind::Equal)
            return blank;
        if (Operator == TcxFilterOperatorKind::NotEqual)
            return !blank;
        return false;
    }
    // Of all the operators only NOT LIKE accepts a blank field here; <> with a value rejects it.
    if (blank)
        return Operator == TcxFilterOperatorKind::NotLike;
    switch (Operator) {
    case TcxFilterOperatorKind::Equal: return cxCompareValues(fieldValue, Value, caseInsensitive) == 0;
    case TcxFilterOperatorKind::NotEqual: return cxCompareValues(fieldValue, Value, caseInsensitive) != 0;
    case TcxFilterOperatorKind::Less: return cxCompareValues(fieldValue, Value, caseInsensitive) < 0;
    case TcxFilterOperatorKind::LessEqual: return cxCompareValues(fieldValue, Value, caseInsensitive) <= 0;
    case TcxFilterOperatorKind::Greater: return cxCompareValues(fieldValue, Value, caseInsensitive) > 0;
    case TcxFilterOperatorKind::GreaterEqual: return cxCompareValues(fieldValue, Value, caseInsensitive) >= 0;
    case TcxFilterOperatorKind::Like:
    case TcxFilterOperatorKind::NotLike: {
        // The expression is kept between calls, so a pattern is not translated again for each
        // record. An empty pattern means not built yet, because anchoring leaves some text even
        // for an empty Value. A change of case sensitivity forces a rebuild.
        if (!m_like.isValid() || m_like.pattern().isEmpty() || m_likeCaseInsensitive != caseInsensitive) {
            QString pattern;
            for (const QChar c : Value.toString()) {
                if (c == u'%')
                    pattern += QLatin1String(".*");
                else if (c == u'_')
                    pattern += u'.';
                else
                    pattern += QRegularExpression::escape(QString(c));
            }
            // Anchoring makes LIKE cover the whole text: ab% matches "abc" but not "xab".
            m_like.setPattern(QRegularExpression::anchoredPattern(pattern));
            // Without the dot option, % and _ would stop at a line break in memo text.
            m_like.setPatternOptions(QRegularExpression::DotMatchesEverythingOption
                                     | (caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                        : QRegularExpression::NoPatternOption));
            m_likeCaseInsensitive = caseInsensitive;
        }
        const bool like = m_like.match(fieldValue.toString()).hasMatch();
        return Operator == TcxFilterOperatorKind::Like ? like : !like;
    }
    }
    return false;
}

// The list owns the item. The returned pointer stays good while further entries are added, since
// only the owning pointer moves, but ends when the entry is removed or the list cleared.
TcxFilterCriteriaItem *TcxFilterCriteriaItemList::AddItem(const QString &fieldName, TcxFilterOperatorKind op,
                                                           const QVariant &value)
{
    Entry e;
    e.item = std::make_unique<TcxFilterCriteriaItem>(fieldName, op, value);
    m_entries.push_back(std::move(e));
    return m_entries.back().item.get();
}

// The new list is owned like an item and starts empty; FilterText and Matches pass over it until
// it is filled.
TcxFilterCriteriaItemList *TcxFilterCriteriaItemList::AddItemList(TcxFilterBoolOperatorKind kind)
{
    Entry e;
    e.list = std::make_unique<TcxFilterCriteriaItemList>(kind);
    m_entries.push_back(std::move(e));
    return m_entries.back().list.get();
}

// Goes through nested lists too and drops those left empty, so a pointer from AddItemList may no
// longer be valid afterwards.
void TcxFilterCriteriaItemList::RemoveField(const QString &fieldName)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->list)
            it->list->RemoveField(fieldName);
        const bool gone = it->item ? it->item->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0
                                   : it->list->IsEmpty();
        // Erasing yields the next entry, so the loop steps forward only when the entry stays.
        it = gone ? m_entries.erase(it) : it + 1;
    }
}

void TcxFilterCriteriaItemList::Clear()
{
    m_entries.clear();
}

// Items bring their own brackets and nested lists get a pair here, as in (A = 1) AND ((B = 2) OR
// (C = 3)).
QString TcxFilterCriteriaItemList::FilterText() const
{
    QStringList terms;
    for (const Entry &e : m_entries) {
        if (e.item)
            terms << e.item->FilterText();
        else if (!e.list->IsEmpty())
            terms << u'(' + e.list->FilterText() + u')';
    }
    return terms.join(BoolOperatorKind == TcxFilterBoolOperatorKind::And ? QLatin1String(" AND ")
                                                                         : QLatin1String(" OR "));
}

bool TcxFilterCriteriaItemList::Matches(const std::function<QVariant(const QString &)> &valueOf,
                                        bool caseInsensitive) const
{
    // This is both the result that ends the loop early and the one then returned: true for OR,
    // false for AND.
    const bool any = BoolOperatorKind == TcxFilterBoolOperatorKind::Or;
    bool seen = false;
    for (const Entry &e : m_entries) {
        // An empty list says nothing about the record; counted as a match, it would make a whole
        // OR list true.
        if (e.list && e.list->IsEmpty())
            continue;
        seen = true;
        const bool match = e.item ? e.item->Matches(valueOf(e.item->FieldName), caseInsensitive)
                                  : e.list->Matches(valueOf, caseInsensitive);
        if (match == any)
            return any;
    }
    // No term decided the result: AND has then met no failure and passes, while OR fails unless it
    // had no terms at all.
    return !any || !seen;
}

bool TcxDataFilterCriteria::Passes(const std::function<QVariant(const QString &)> &valueOf) const
{
    return !Active || Root.IsEmpty() || Root.Matches(valueOf, CaseInsensitive);
}

void TcxDataFilterCriteria::SetFieldCondition(const QString &fieldName, TcxFilterOperatorKind op, const QVariant &value)
{
    // Earlier conditions on the field go first, at any depth, so the new one replaces them. It
    // joins the root list under that list's own operator, and the filter is switched on before
    // listeners are told.
    Root.RemoveField(fieldName);
    Root.AddItem(fieldName, op, value);
    Active = true;
    Changed();
}

void TcxDataFilterCriteria::RemoveFieldConditions(const QString &fieldName)
{
    Root.RemoveField(fieldName);
    // Listeners are told even when no condition was removed, and Active keeps its setting.
    Changed();
}

void TcxDataFilterCriteria::Clear()
{
    // Active is left as it was; an empty root lets every record pass either way.
    Root.Clear();
    Changed();
}

void TcxDataFilterCriteria::Changed()
{
    if (OnChanged)
        OnChanged();
}
