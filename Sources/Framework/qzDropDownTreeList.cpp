/*
 * Gives a pop-up edit a tree list that lives with the edit's properties. The properties make the
 * tree when constructed, and TreeList makes it again if it has gone. Each time the pop-up is about
 * to show, the edit opens the tree's dataset if it is closed and then refreshes the tree.
 */
#include "qzDropDownTreeList.h"

#include "DAAbstractDataset.h"
#include "cxTreeList.h"

TqzDropDownTreeEditProperties::TqzDropDownTreeEditProperties(QObject *owner) : TcxPopupEditProperties(owner)
{
    ImmediateDropDown = true;
    ImmediatePopup = true;
    CreateTreeControl();
}

TqzDropDownTreeEditProperties::~TqzDropDownTreeEditProperties()
{
    delete m_tree;
}

TcxDBTreeList *TqzDropDownTreeEditProperties::TreeList()
{
    CreateTreeControl();
    return m_tree;
}

// The tree belongs to the properties; it sits beside the edit owning them
// until the pop-up takes it.
void TqzDropDownTreeEditProperties::CreateTreeControl()
{
    // The QPointer turns null when a parent widget destroys the tree first; a new one is then made
    // here, and the destructor deletes nothing.
    if (m_tree)
        return;
    auto *edit = qobject_cast<QWidget *>(parent());
    m_tree = new TcxDBTreeList(edit ? edit->parentWidget() : nullptr);
    m_tree->setObjectName(QStringLiteral("InnerTreeList"));
    m_tree->hide();
    PopupControl = m_tree;
}

TqzDropDownTreeEdit::TqzDropDownTreeEdit(QWidget *parent) : TcxPopupEdit(parent, new TqzDropDownTreeEditProperties())
{
}

TqzDropDownTreeEditProperties *TqzDropDownTreeEdit::Properties() const
{
    return static_cast<TqzDropDownTreeEditProperties *>(TcxCustomEdit::Properties());
}

void TqzDropDownTreeEdit::PopupWindowShowing()
{
    TcxDBTreeList *tree = Properties()->TreeList();
    if (tree->DataSet && !tree->DataSet->Active())
        tree->DataSet->Open();
    tree->Refresh();
}
