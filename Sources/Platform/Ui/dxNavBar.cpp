/*
 * Stacks checkable header buttons from the top down and reports a click on one as a single signal
 * carrying its group.
 */
#include "dxNavBar.h"

#include <QtWidgets/QVBoxLayout>

TdxNavBar::TdxNavBar(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
}

TdxNavBarGroup *TdxNavBar::AddGroup(const QString &name, const QString &caption)
{
    auto *group = new TdxNavBarGroup(this);
    group->setObjectName(name);
    group->setText(caption);
    group->setCheckable(true);
    group->setAutoExclusive(true);
    group->setToolButtonStyle(Qt::ToolButtonTextOnly);
    group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group->setMinimumHeight(28);
    // The constructor's stretch stays last: with two groups the count is 3, so a third goes in at
    // index 2.
    m_layout->insertWidget(m_layout->count() - 1, group);
    m_groups << group;
    connect(group, &QToolButton::clicked, this, [this, group] {
        // Set before the signal, so that a slot calling ActiveGroup() gets the new group.
        m_active = group;
        emit GroupClicked(group);
    });
    return group;
}
