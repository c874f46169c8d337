/*
 * Extends the stock spin edit with a double-click callback and a hint, both kept in the properties
 * object. CreateEditor makes an edit and copies the properties into it, and the edit reads them
 * from there when it is double-clicked or entered.
 */
#include "qzSpinEdit.h"

#include "cxEditRegistry.h"

namespace {

// Grid columns may take the editor while this library is loaded.
const TcxEditRegistration spinEditRegistration(TqzSpinEditProperties::staticMetaObject, "qzSpinEdit|SpinEditor with DblClick on cxGrid");

} // namespace

void TqzSpinEditProperties::Assign(const TcxCustomEditProperties &source)
{
    TcxSpinEditProperties::Assign(source);
    if (auto *other = qobject_cast<const TqzSpinEditProperties *>(&source)) {
        OnDblClick = other->OnDblClick;
        Hint = other->Hint;
    }
}

TcxCustomEdit *TqzSpinEditProperties::CreateEditor(QWidget *parent) const
{
    auto *edit = new TqzSpinEdit(parent);
    edit->Properties()->Assign(*this);
    return edit;
}

TqzSpinEdit::TqzSpinEdit(QWidget *parent) : TcxSpinEdit(parent, new TqzSpinEditProperties()) {}

TqzSpinEditProperties *TqzSpinEdit::Properties() const
{
    // The constructor passes this properties type to the base, which the static cast relies on.
    return static_cast<TqzSpinEditProperties *>(TcxCustomEdit::Properties());
}

void TqzSpinEdit::DoDblClick()
{
    TcxSpinEdit::DoDblClick();
    if (Properties()->OnDblClick)
        Properties()->OnDblClick(this);
}

void TqzSpinEdit::DoEnter()
{
    TcxSpinEdit::DoEnter();
    setToolTip(Properties()->Hint);
}
