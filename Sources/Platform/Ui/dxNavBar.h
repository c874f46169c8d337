#pragma once
// The kit's navigation bar: a column of captioned groups; a click on a
// group's header is reported with the group.

#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

class QVBoxLayout;

class TdxNavBarGroup : public QToolButton
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;
    QString Caption() const { return text(); }
};

class TdxNavBar : public QWidget
{
    Q_OBJECT
public:
    explicit TdxNavBar(QWidget *parent = nullptr);
    TdxNavBarGroup *AddGroup(const QString &name, const QString &caption);
    QList<TdxNavBarGroup *> Groups() const { return m_groups; }
    // The group last clicked (nullptr before any).
    TdxNavBarGroup *ActiveGroup() const { return m_active; }

signals:
    void GroupClicked(TdxNavBarGroup *group);

private:
    QVBoxLayout *m_layout;
    QList<TdxNavBarGroup *> m_groups;
    TdxNavBarGroup *m_active = nullptr;
};
