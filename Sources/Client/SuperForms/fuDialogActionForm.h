#pragma once
// The base form of the client's modal dialogs: a header, a body and an
// OK/close footer in one layout, Enter moving from field to field, and
// prepared date edits. A dialog action shows it with itself as the action
// object; a plug-in's dialog may use it without one.
//
// The form's creation steps that call its virtual operations (InitDataEditControls,
// and without an action SetUIStyle and InitForm) run when it is first shown,
// once the derived form is complete.

#include "cxLookAndFeels.h"

#include <QtCore/QPointer>
#include <QtGui/QKeySequence>
#include <QtWidgets/QDialog>

class QAction;
class QPushButton;
class QVariant;
class TcxCustomEdit;
class TcxDateEdit;
class TdxLayoutControl;
class TdxLayoutGroup;
class TdxLayoutItem;
class TdxLayoutLookAndFeel;

class TqzDialogActionForm : public QDialog
{
    Q_OBJECT
public:
    // The action that shows the dialog (not owned; may be nullptr).
    explicit TqzDialogActionForm(QObject *actionObject = nullptr, QWidget *parent = nullptr);
    ~TqzDialogActionForm() override;

    QObject *GetActionObject() const { return m_actionObject; }
    void SetActionObject(QObject *action);
    // The form's first layout item holding the control, or nullptr.
    TdxLayoutItem *FindLayoutItem(const QWidget *control) const;
    // Date edits: date only, today's button, and a date emptied or made
    // invalid by the user returns to the date it had.
    void AddDataEditControls(const QList<TcxDateEdit *> &edits);
    // The validation handler AddDataEditControls installs.
    static void DoValidate(TcxCustomEdit *edit, QVariant &displayValue, QString &errorText, bool &error);

    virtual void InitDataEditControls() {}
    // Gives every component whose tag is 0 the client's look.
    virtual void SetUIStyle(TcxLookAndFeelKind style);
    virtual void InitForm() {}

    TdxLayoutControl *lcMain;
    TdxLayoutGroup *lcMainHeader;
    TdxLayoutGroup *lcMainBodyGroup;
    TdxLayoutGroup *lcMainFootGroup;
    TdxLayoutLookAndFeel *LayoutLookAndFeel;
    QAction *actOk;
    QAction *actExit;
    QPushButton *btnOk;
    QPushButton *btnExit;

protected:
    // An action of the form (its object name, caption and short cut), and a
    // button that triggers it, named "btn" after the action's name without
    // its "act".
    QAction *NewAction(const char *name, const QString &caption, const QKeySequence &shortcut = QKeySequence());
    static QPushButton *NewActionButton(QAction *action);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The Enter key seen before the focused control: true when taken.
    virtual bool FormKeyDown(int key);

private:
    void formCreate();

    QPointer<QObject> m_actionObject;
    bool m_created = false;
};
