/*
 * Shows a record's name for an id and lets the user pick another through a selector. The
 * properties turn a key into text by asking the select controller; the edits compare that text
 * with what is typed to tell a search from an unchanged record. A click takes the selector for the
 * kind, sets its goods flag for the duration of the choice, and stores the id it returns. The
 * plain edit keeps the id, and inside a grid also writes it to the focused column's field; the
 * bound edit writes to its own field and follows the table through a listener.
 */
#include "ybKeyValueEdit.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzExceptions.h"

#include "DADataTable.h"
#include "cxEditRegistry.h"
#include "cxGrid.h"

#include <QtWidgets/QLineEdit>

namespace {

// Grid columns may take the editor while this library is loaded.
const TcxEditRegistration baseInfoEditRegistration(TybBaseInfoEditProperties::staticMetaObject, "BaseInfoEdit|Base info object editor");

} // namespace

TybBaseInfoEditProperties::TybBaseInfoEditProperties(QObject *owner) : TcxLookupComboBoxProperties(owner)
{
    ReadOnly = false;
    Buttons = {TcxEditButton{TcxEditButtonKind::DropDown, true, true}};
}

QString TybBaseInfoEditProperties::GetDisplayValueFromKey(const QVariant &key, const TybBaseInfoEdit *edit) const
{
    IqzBaseInfoSelectController *controller = SelectController();
    if (!controller)
        return QString();
    // A null key and an empty string both count as no key. Zero does not: its text is "0", so the
    // controller is asked for it.
    const QString keyText = key.isNull() ? QString() : key.toString();
    if (!keyText.isEmpty()) {
        const QVariant value = controller->GetFieldValueByKey(SelectType, key, DisplayField);
        return value.isNull() ? QString() : value.toString();
    }
    if (edit && !edit->DataAware() && !edit->Focused())
        return AllText();
    return QString();
}

QString TybBaseInfoEditProperties::DisplayText(const QVariant &value) const
{
    return GetDisplayValueFromKey(value);
}

void TybBaseInfoEditProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxLookupComboBoxProperties::Assign(source);
    if (auto *other = qobject_cast<const TybBaseInfoEditProperties *>(&source)) {
        SelectType = other->SelectType;
        DisplayField = other->DisplayField;
        OnlyLeaf = other->OnlyLeaf;
        ParentCodeList = other->ParentCodeList;
        OnlyBaseGoods = other->OnlyBaseGoods;
    }
}

TcxCustomEdit *TybBaseInfoEditProperties::CreateEditor(QWidget *parent) const
{
    auto *edit = new TybBaseInfoEdit(parent);
    edit->Properties()->Assign(*this);
    return edit;
}

// The selector's flag is the edit's while it chooses, and the selector's
// own again afterwards, however the choice ends.
struct TybBaseInfoEdit::GoodsScope
{
    GoodsScope(IqzBaseInfoSelector *selector, bool onlyBaseGoods)
        : selector(selector), saved(selector->GetOnlyBaseGoods())
    {
        selector->SetOnlyBaseGoods(onlyBaseGoods);
    }
    ~GoodsScope() { selector->SetOnlyBaseGoods(saved); }
    IqzBaseInfoSelector *selector;
    bool saved;
};

TybBaseInfoEdit::TybBaseInfoEdit(QWidget *parent) : TcxLookupComboBox(parent, new TybBaseInfoEditProperties())
{
    RefreshText();
}

TybBaseInfoEditProperties *TybBaseInfoEdit::Properties() const
{
    return static_cast<TybBaseInfoEditProperties *>(TcxCustomEdit::Properties());
}

QString TybBaseInfoEdit::DisplayValue() const
{
    return Properties()->GetDisplayValueFromKey(EditValue(), this);
}

QString TybBaseInfoEdit::SearchText() const
{
    const QVariant value = EditValue();
    QString search;
    // With id 5 named "Bolt", the text "Bolt" gives an empty search, while "Bo" is searched for.
    // Without a value, whatever is shown is the search, except the placeholder, which is dropped
    // below.
    if (value.isNull() || Text() != Properties()->GetDisplayValueFromKey(value, this))
        search = Text();
    return search == TybBaseInfoEditProperties::AllText() ? QString() : search;
}

void TybBaseInfoEdit::DoButtonClick(int index)
{
    const QVariant value = EditValue();
    const qint64 currentId = !value.isNull() && value.toLongLong() > 0 ? value.toLongLong() : 0;
    TybBaseInfoEditProperties *own = Properties();
    if (own->ReadOnly)
        return;
    // A value of 0 counts as no record, so confirming its text still opens the selector.
    if (index != 0 && !value.isNull() && value.toString() != u"0"
        && Text() == own->GetDisplayValueFromKey(value, this))
        return;

    // As an in-place editor of a grid, the focused column's properties
    // decide the kind and may veto.
    TcxGridDBTableView *view = parentWidget() ? cxGridViewOf(parentWidget()) : nullptr;
    TcxGridDBColumn *column = view ? view->FocusedColumn() : nullptr;
    auto *columnProperties = column ? qobject_cast<TybBaseInfoEditProperties *>(column->Properties()) : nullptr;
    if (columnProperties && columnProperties->BeforeSelect) {
        bool canSelect = true;
        columnProperties->BeforeSelect(canSelect);
        if (!canSelect)
            Abort();
    }
    IqzBaseInfoSelectController *controller = SelectController();
    if (!controller)
        return;
    const QString search = SearchText();
    // Only the kind comes from the column. The leaf, parent code and base goods settings are read
    // from this edit, which CreateEditor fills by Assign.
    const TqzSelectType kind = columnProperties ? columnProperties->SelectType : own->SelectType;
    IqzBaseInfoSelector *selector = controller->GetSelector(kind, false);
    if (!selector)
        return;

    qint64 resultId;
    {
        GoodsScope scope(selector, own->OnlyBaseGoods);
        const bool chosen = kind == stAccount ? selector->ChildSelect(own->ParentCodeList, own->OnlyLeaf, search)
                                              : selector->Select(search, QString(), currentId);
        // Abort leaves by exception, and the scope's destructor still gives the selector its flag
        // back.
        if (!chosen)
            Abort();
        resultId = selector->GetResultId();
        if (resultId < 0)
            Abort();
        // In a grid the id goes into the row first, then into the edit. With no focused column
        // there is nowhere to store it, and the choice is dropped without an event.
        if (view) {
            if (!column)
                return;
            if (TDADataTable *table = view->DataTable(); table && table->FindField(column->FieldName)) {
                table->Edit();
                table->FieldByName(column->FieldName).SetValue(resultId);
            }
        }
        SetEditValue(resultId);
    }
    // The selector has its own flag back by now, so a handler may use it. The edit's event runs
    // before the column's; Assign copies neither, which is why the column's is called from its own
    // properties.
    if (own->AfterSelect)
        own->AfterSelect(resultId);
    if (columnProperties && columnProperties->AfterSelect)
        columnProperties->AfterSelect(resultId);
}

void TybBaseInfoEdit::ResetContents()
{
    if (Text().isEmpty() && !EditValue().isNull())
        SetEditValue(QVariant());
}

QWidget *TybBaseInfoEdit::GetParentForm() const
{
    return window();
}

void TybBaseInfoEdit::DoDblClick()
{
    TcxLookupComboBox::DoDblClick();
    DoButtonClick(0);
}

// The text of an empty edit depends on the focus ("<全 部>" only without).
void TybBaseInfoEdit::DoEnter()
{
    TcxLookupComboBox::DoEnter();
    if (Text() == TybBaseInfoEditProperties::AllText())
        RefreshText();
}

void TybBaseInfoEdit::DoKeyUp(int key)
{
    ResetContents();
}

TybDBBaseInfoEdit::TybDBBaseInfoEdit(QWidget *parent) : TybBaseInfoEdit(parent)
{
    // While the base constructor runs, DataAware() still answers false, because a virtual call
    // there does not reach this class. The text is rebuilt here with the override in force.
    RefreshText();
}

TybDBBaseInfoEdit::~TybDBBaseInfoEdit()
{
    if (m_table && m_listener)
        m_table->RemoveDataListener(m_listener);
}

void TybDBBaseInfoEdit::SetDataBinding(TDADataTable *table, const QString &fieldName)
{
    if (m_table && m_listener)
        m_table->RemoveDataListener(m_listener);
    m_table = table;
    m_field = fieldName;
    // The second callback forgets the table and the listener, so that after it neither the
    // destructor nor readField touches the table.
    m_listener = m_table ? m_table->AddDataListener([this] { readField(); },
                                                     [this] {
                                                         m_table = nullptr;
                                                         m_listener = 0;
                                                     })
                         : 0;
    readField();
}

void TybDBBaseInfoEdit::readField()
{
    TDAField *field = m_table && m_table->Active() ? m_table->FindField(m_field) : nullptr;
    const QVariant value = field && m_table->RecNo() > 0 ? field->Value() : QVariant();
    // Null is compared separately, because equality alone may not tell a null from an empty or
    // zero value.
    if (value != EditValue() || value.isNull() != EditValue().isNull())
        SetEditValue(value);
}

void TybDBBaseInfoEdit::DoButtonClick(int index)
{
    const QVariant value = EditValue();
    const qint64 currentId = !value.isNull() && value.toLongLong() > 0 ? value.toLongLong() : 0;
    TybBaseInfoEditProperties *own = Properties();
    if (own->ReadOnly || !m_table || !m_table->Active())
        return;
    // Unlike in the plain edit, 0 is no exception here: unchanged text opens nothing for it
    // either.
    if (index != 0 && !value.isNull() && Text() == own->GetDisplayValueFromKey(value, this))
        return;
    IqzBaseInfoSelectController *controller = SelectController();
    if (!controller || BindingReadOnly || !m_table->FindField(m_field))
        return;
    const QString search = SearchText();
    IqzBaseInfoSelector *selector = controller->GetSelector(own->SelectType, false);
    if (!selector)
        return;
    // Stays -1 when the choice is cancelled, so cancelling and a negative id meet in one Abort
    // before the table is touched.
    qint64 resultId = -1;
    {
        GoodsScope scope(selector, own->OnlyBaseGoods);
        const bool chosen = own->SelectType == stAccount
                                ? selector->ChildSelect(own->ParentCodeList, own->OnlyLeaf, search)
                                : selector->Select(search, QString(), currentId);
        if (chosen)
            resultId = selector->GetResultId();
    }
    if (resultId < 0)
        Abort();
    m_table->Edit();
    m_table->FieldByName(m_field).SetValue(resultId);
    SetEditValue(resultId);
    if (own->AfterSelect)
        own->AfterSelect(resultId);
}

void TybDBBaseInfoEdit::ResetContents()
{
    // Clears the field, not the edit value, and only when there is something to clear, so that a
    // key press in an empty edit does not put the table into edit mode.
    if (!m_table || !m_table->Active() || m_table->IsEmpty() || !Text().isEmpty())
        return;
    TDAField *field = m_table->FindField(m_field);
    if (!field || field->IsNull())
        return;
    m_table->Edit();
    field->Clear();
}
