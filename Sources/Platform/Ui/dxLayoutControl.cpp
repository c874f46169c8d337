#include "dxLayoutControl.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

TdxLayoutItem::TdxLayoutItem(QWidget *parent, const QString &name, const QString &caption, QWidget *control)
    : QWidget(parent), m_caption(new QLabel(caption, this)), m_control(control)
{
    setObjectName(name);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    m_caption->setVisible(!caption.isEmpty());
    if (control) {
        control->setParent(this);
        layout->addWidget(control, 1);
        m_caption->setBuddy(control);
    }
}

QString TdxLayoutItem::Caption() const
{
    return m_caption->text();
}

void TdxLayoutItem::SetCaption(const QString &caption)
{
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
}

TdxLayoutGroup::TdxLayoutGroup(QWidget *parent, const QString &name, Qt::Orientation orientation) : QWidget(parent)
{
    setObjectName(name);
    m_layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(4, 4, 4, 4);
}

TdxLayoutItem *TdxLayoutGroup::AddItem(const QString &name, const QString &caption, QWidget *control)
{
    auto *item = new TdxLayoutItem(this, name, caption, control);
    m_layout->addWidget(item);
    return item;
}

TdxLayoutGroup *TdxLayoutGroup::AddGroup(const QString &name, Qt::Orientation orientation, int stretch)
{
    auto *group = new TdxLayoutGroup(this, name, orientation);
    m_layout->addWidget(group, stretch);
    return group;
}

void TdxLayoutGroup::AddControl(QWidget *control, Qt::Alignment alignment)
{
    control->setParent(this);
    if (alignment & Qt::AlignRight && m_layout->count() == 0)
        m_layout->addStretch(1);
    m_layout->addWidget(control);
}

TdxLayoutControl::TdxLayoutControl(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new TdxLayoutGroup(this, QStringLiteral("Root"));
    layout->addWidget(m_root);
}
