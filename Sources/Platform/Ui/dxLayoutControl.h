#pragma once
// The kit's layout control: groups of captioned items, each holding one
// control, stacked in a form.
//
//     TdxLayoutControl layout(form);
//     TdxLayoutItem *item = layout.Root()->AddItem("liName", "名称", edit);

#include "cxLookAndFeels.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QBoxLayout;
class QLabel;

class TdxLayoutLookAndFeel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    TcxLookAndFeelKind Kind = lfOffice11;
    bool NativeStyle = false;
};

class TdxLayoutItem : public QWidget
{
    Q_OBJECT
public:
    TdxLayoutItem(QWidget *parent, const QString &name, const QString &caption, QWidget *control);
    QString Caption() const;
    void SetCaption(const QString &caption);
    QWidget *Control() const { return m_control; }

private:
    QLabel *m_caption;
    QPointer<QWidget> m_control;
};

class TdxLayoutGroup : public QWidget
{
    Q_OBJECT
public:
    TdxLayoutGroup(QWidget *parent, const QString &name, Qt::Orientation orientation = Qt::Vertical);
    TdxLayoutItem *AddItem(const QString &name, const QString &caption, QWidget *control);
    TdxLayoutGroup *AddGroup(const QString &name, Qt::Orientation orientation = Qt::Vertical, int stretch = 0);
    // A control placed without caption, right-aligned in a horizontal group.
    void AddControl(QWidget *control, Qt::Alignment alignment = Qt::Alignment());

private:
    QBoxLayout *m_layout;
};

class TdxLayoutControl : public QWidget
{
    Q_OBJECT
public:
    explicit TdxLayoutControl(QWidget *parent = nullptr);
    TdxLayoutGroup *Root() const { return m_root; }
    // The look of the layout (not owned; nullptr: the default).
    QPointer<TdxLayoutLookAndFeel> LayoutLookAndFeel;

private:
    TdxLayoutGroup *m_root;
};
