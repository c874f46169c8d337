#include "qzQueryClasses.h"

#include "qzFramework.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzServerCoreLib_Types.h"

#include "TRODynamicRequest.h"
#include "cxEdit.h"

namespace {

bool isDateEditor(const TcxCustomEdit *editor)
{
    return qobject_cast<const TcxDateEdit *>(editor) != nullptr;
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// What an editor holds: a date editor its date (null while it is empty),
// any other its edit value.
QVariant editorValue(const TcxCustomEdit *editor)
{
    if (!editor)
        return QVariant();
    if (auto *date = qobject_cast<const TcxDateEdit *>(editor)) {
        const QDate day = date->Date();
        return day.isValid() ? QVariant(day) : QVariant();
    }
    return editor->EditValue();
}

QDate dateOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return value.toDate();
}

// Text in single quotes, quotes inside doubled: the server takes the quotes
// off again before it binds the value.
QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

QString quotedDay(const QDate &day)
{
    return quoted(day.toString(QStringLiteral("yyyy-MM-dd")));
}

// The day of Delphi's date 0, sent for a begin–end item without begin.
const QDate kZeroDay(1899, 12, 30);

// A value plus one: the next day for a date, one more for a number; other
// values stay as they are.
QVariant plusOne(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate().addDays(1);
    case QMetaType::QDateTime: return value.toDateTime().addDays(1);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return value.toLongLong() + 1;
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble() + 1;
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok ? QVariant(number + 1) : value;
    }
    default: return value;
    }
}

} // namespace

bool TqzQueryParamItem::ProducesElement() const
{
    switch (GetType) {
    case pgtNormal: return Editor && !isNull(Editor->EditValue());
    case pgtBetween:
        if (!Editor2)
            return !isNull(Value2);
        return !isNull(editorValue(Editor2)) || !isNull(Value2);
    case pgtMethod: return bool(OnGetValue);
    case pgtValue: return true;
    }
    return false;
}

TqzQueryParamObject::TqzQueryParamObject() = default;

TqzQueryParamObject::~TqzQueryParamObject()
{
    Clear();
}

void TqzQueryParamObject::Clear()
{
    m_items.clear();
}

TqzQueryParamItem &TqzQueryParamObject::append(TqzParamGetType type, const QString &paramName,
                                                TqzCondition condition)
{
    auto item = std::make_unique<TqzQueryParamItem>();
    item->GetType = type;
    item->ParamName = paramName;
    item->Condition = condition;
    m_items.push_back(std::move(item));
    return *m_items.back();
}

void TqzQueryParamObject::AddParamMap(const QString &paramName, TqzCondition condition, TcxCustomEdit *editor,
                                      bool addOne)
{
    TqzQueryParamItem &item = append(pgtNormal, paramName, condition);
    item.Editor = editor;
    item.AddOne = addOne;
}

void TqzQueryParamObject::AddParamMap(const QString &paramName, TqzCondition condition, TqzGetParamValue getValue)
{
    append(pgtMethod, paramName, condition).OnGetValue = std::move(getValue);
}

void TqzQueryParamObject::AddParamMap(const QString &paramName, TqzCondition condition, const QVariant &value)
{
    append(pgtValue, paramName, condition).Value = value;
}

void TqzQueryParamObject::AddBetweenMap(const QString &paramName, TcxCustomEdit *editor1, TcxCustomEdit *editor2)
{
    TqzQueryParamItem &item = append(pgtBetween, paramName, pcBetween);
    item.Editor = editor1;
    item.Editor2 = editor2;
    if (isDateEditor(editor1) && isDateEditor(editor2)) {
        item.Value1 = editorValue(editor1);
        item.Value2 = editorValue(editor2);
    }
}

void TqzQueryParamObject::AddBetweenMap(const QString &paramName, const QDateTime &begin, const QDateTime &end)
{
    TqzQueryParamItem &item = append(pgtBetween, paramName, pcBetween);
    item.Value1 = begin.isValid() ? QVariant(begin) : QVariant();
    item.Value2 = end.isValid() ? QVariant(end) : QVariant();
}

void TqzQueryParamObject::AddTextCondition(const QString &text)
{
    append(pgtValue, QString(), pcEqual).TextCondition = text;
}

namespace {

// The begin of a begin–end item: a date as a quoted day, another editor's
// value as quoted text.
QVariant beginValue(const TqzQueryParamItem &item)
{
    if (item.Editor && isNull(item.Value1))
        return quoted(editorValue(item.Editor).toString());
    if (isNull(item.Value1))
        return quotedDay(kZeroDay);
    return quotedDay(dateOf(item.Value1));
}

// The end of a begin–end item: the day after the end date, so that the
// whole end day is inside the range. An end editor that holds no date (a
// number, a code) sends its value as it is, quoted like the begin: a day
// added to it would turn the range into one of dates.
QVariant endValue(const TqzQueryParamItem &item)
{
    if (!item.Editor2)
        return quotedDay(dateOf(item.Value2).addDays(1));
    if (!isNull(item.Value2))
        return quotedDay(dateOf(item.Value2).addDays(1));
    const QVariant value = editorValue(item.Editor2);
    if (isNull(value))
        return QVariant();
    if (!isDateEditor(item.Editor2))
        return quoted(value.toString());
    return quotedDay(dateOf(value).addDays(1));
}

} // namespace

std::unique_ptr<qzQueryParamList> TqzQueryParamObject::BuildParamList()
{
    const int count = GetParamCount();
    std::unique_ptr<qzQueryParamList> list;
    {
        TRODynamicRequest request(Framework()->GetROSystemService());
        request.SetMethodName(QStringLiteral("GetQueryParamObject"));
        request.ParamByName(u"AParamCount").SetValue(count);
        request.Execute();
        std::unique_ptr<TROArray> answer = request.Result()->TakeArray();
        list.reset(dynamic_cast<qzQueryParamList *>(answer.get()));
        if (list)
            answer.release();
    }
    if (!list)
        list = std::make_unique<qzQueryParamList>();
    while (list->Count() < count)
        list->Add();

    int k = 0;
    for (const auto &entry : m_items) {
        const TqzQueryParamItem &item = *entry;
        if (!item.ProducesElement())
            continue;
        TqzQueryParam param;
        param.ParamName = item.ParamName;
        param.Condition = qint32(item.Condition);
        switch (item.GetType) {
        case pgtNormal: {
            const QVariant value = item.Editor->EditValue();
            param.ParamValue = item.AddOne ? plusOne(value) : value;
            break;
        }
        case pgtBetween:
            param.IsBetween = true;
            param.ParamValue = beginValue(item);
            param.ParamValue_2 = endValue(item);
            break;
        case pgtMethod: param.ParamValue = item.OnGetValue(); break;
        case pgtValue:
            if (!item.TextCondition.isEmpty()) {
                param.IsTextCondition = true;
                param.ParamValue = item.TextCondition;
            } else {
                param.ParamValue = item.Value;
            }
            break;
        }
        list->SetItemRef(k, param.ToROTypes<qzQueryParam>());
        ++k;
    }
    return list;
}
