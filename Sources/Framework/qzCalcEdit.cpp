/*
 * Gives the calculator edit a value range, kept in its properties object. Values set by code go
 * through SetEditValue, text through PrepareEditValue and IsEditValueValid, and both ways end in
 * Clamp. CreateEditor makes a live edit from a properties object, copying the handlers and the
 * hint with Assign and then setting the limits one by one.
 */
#include "qzCalcEdit.h"

#include "cxEditRegistry.h"

namespace {

// Grid columns may take the editor while this library is loaded.
const TcxEditRegistration calcEditRegistration(TqzCalcEditProperties::staticMetaObject, "qzCalcEdit|Calculator Editor for Nolvo");

} // namespace

TqzCalcEditProperties::TqzCalcEditProperties(QObject *owner) : TcxCalcEditProperties(owner)
{
    Buttons << TcxEditButton{TcxEditButtonKind::DropDown, false, false};
}

TqzCalcEdit *TqzCalcEditProperties::owningEdit() const
{
    // The parent is an edit only when the properties belong to one; otherwise this is nullptr and
    // a new limit is just stored.
    return qobject_cast<TqzCalcEdit *>(parent());
}

void TqzCalcEditProperties::SetMinValue(double value)
{
    if (value == m_minValue)
        return;
    m_minValue = value;
    if (TqzCalcEdit *edit = owningEdit()) {
        if (edit->EditValue().toDouble() < value)
            edit->SetEditValue(value);
        edit->RefreshText();
    }
}

void TqzCalcEditProperties::SetMaxValue(double value)
{
    if (value == m_maxValue)
        return;
    m_maxValue = value;
    if (TqzCalcEdit *edit = owningEdit()) {
        // A maximum of 0 means no upper limit, so setting 0 does not move the value.
        if (value != 0 && edit->EditValue().toDouble() > value)
            edit->SetEditValue(value);
        edit->RefreshText();
    }
}

// Null gives 0 before the limits are looked at. With limits 0 and 100, -5 gives 0, 250 gives 100
// and 42 stays; with 0 as the maximum, 250 stays.
double TqzCalcEditProperties::Clamp(const QVariant &value) const
{
    if (value.isNull())
        return 0;
    const double number = value.toDouble();
    if (number < m_minValue)
        return m_minValue;
    if (m_maxValue != 0 && number > m_maxValue)
        return m_maxValue;
    return number;
}

bool TqzCalcEditProperties::IsEditValueValid(QVariant &value) const
{
    bool valid = true;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            value = QVariant();
        } else {
            bool ok = false;
            const double number = text.toDouble(&ok);
            valid = ok;
            // Text that is no number becomes null, which Clamp turns into 0: "abc" answers false
            // and leaves 0 in value, while " 12 " answers true with 12, range permitting.
            value = ok ? QVariant(number) : QVariant();
        }
    }
    value = Clamp(value);
    return valid;
}

void TqzCalcEditProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxCalcEditProperties::Assign(source);
    if (auto *other = qobject_cast<const TqzCalcEditProperties *>(&source)) {
        OnDblClick = other->OnDblClick;
        OnButtonClick = other->OnButtonClick;
        Hint = other->Hint;
    }
}

TcxCustomEdit *TqzCalcEditProperties::CreateEditor(QWidget *parent) const
{
    auto *edit = new TqzCalcEdit(parent);
    edit->Properties()->Assign(*this);
    // Assign leaves the limits out, so they are carried over here; without this the new editor
    // would not get them.
    edit->Properties()->SetMinValue(m_minValue);
    edit->Properties()->SetMaxValue(m_maxValue);
    if (OnButtonClick)
        edit->OnButtonClick = OnButtonClick;
    return edit;
}

TqzCalcEdit::TqzCalcEdit(QWidget *parent) : TcxCalcEdit(parent, new TqzCalcEditProperties())
{
    SetEditValue(0.0);
}

TqzCalcEditProperties *TqzCalcEdit::Properties() const
{
    return static_cast<TqzCalcEditProperties *>(TcxCustomEdit::Properties());
}

void TqzCalcEdit::SetEditValue(const QVariant &value)
{
    TcxCalcEdit::SetEditValue(Properties()->Clamp(value));
}

QVariant TqzCalcEdit::PrepareEditValue(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return 0.0;
    QVariant value = text;
    Properties()->IsEditValueValid(value);
    return value;
}

void TqzCalcEdit::DoDblClick()
{
    TcxCalcEdit::DoDblClick();
    if (Properties()->OnDblClick)
        Properties()->OnDblClick(this);
}

void TqzCalcEdit::DoEnter()
{
    TcxCalcEdit::DoEnter();
    setToolTip(Properties()->Hint);
}
