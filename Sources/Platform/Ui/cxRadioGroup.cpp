/*
 * Lays radio buttons out in a row and lets a button group keep one of them checked. A button's id
 * in the group is its item index, which ties AddItem, ItemIndex, SetItemIndex and Changed
 * together.
 */
#include "cxRadioGroup.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

TcxRadioGroup::TcxRadioGroup(const QString &caption, QWidget *parent) : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(2, 0, 2, 0);
    m_layout->addWidget(new QLabel(caption, this));
    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
    // Going from item 0 to item 2 toggles both buttons; passing on the checked one alone gives a
    // single Changed(2).
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit Changed(id);
    });
}

QRadioButton *TcxRadioGroup::AddItem(const QString &caption)
{
    auto *button = new QRadioButton(caption, this);
    // The count before adding is the next free index: 0, then 1, then 2.
    m_buttons->addButton(button, int(m_buttons->buttons().size()));
    m_layout->addWidget(button);
    return button;
}

int TcxRadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

// Unchecking the last choice needs the group's exclusivity off for a
// moment: an exclusive group never leaves every choice unchecked.
void TcxRadioGroup::SetItemIndex(int index)
{
    // An index without a button, such as -1, falls through and clears the choice.
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    if (QAbstractButton *checked = m_buttons->checkedButton()) {
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
}
