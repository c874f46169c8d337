#pragma once
// The base of every form a plug-in module shows in a tab of the main
// window: it answers the form action's questions (IqzActionForm), builds
// one tool bar per form from the form's actions and gives descendants the
// operations that put buttons, drop-down buttons and sub-menus on it, and
// fixes the keys shared by all plug-in forms: Enter moves to the next field
// outside grids, Esc closes the tab (in a grid cell's editor it drops what
// was typed there), and the actions' short cuts work anywhere in the form.
//
// The form action makes the form and hands it the action right away
// (SetActionObject); the first hand-over runs FormCreate, whose virtual
// steps descendants extend. This library is linked into each module that
// shows its forms, with hidden symbols.

#include "qzFormIntf.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <initializer_list>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class TcxCustomEdit;
class TcxDateEdit;
class TdxBar;
class TdxBarItem;
class TqzActionHandler;
class IqzClientHost;

class TqzActionForm : public QWidget, public IqzActionForm
{
    Q_OBJECT
    Q_INTERFACES(IqzBaseForm IqzActionForm)
public:
    Q_INVOKABLE explicit TqzActionForm(QWidget *parent = nullptr);
    ~TqzActionForm() override;

    // The form's actions (alActions), the grid's pop-up actions and menu.
    QList<QAction *> Actions() const { return m_actions; }
    QAction *actExit = nullptr;
    QAction *actGridColumnCustomize = nullptr;
    QAction *actQuickExport = nullptr;
    QAction *actBarCodePrintStyle = nullptr;
    QAction *actBarCodePrint = nullptr;
    QAction *actBarCodePrintView = nullptr;
    QMenu *GridPopupMenu = nullptr;
    // The dock at the top of the form that holds the tool bar.
    QWidget *bdcAction = nullptr;

    // IqzBaseForm
    TqzActionHandler *GetActionObject() override;
    void SetActionObject(TqzActionHandler *actionObject) override;
    void InitForm() override;
    TdxLayoutItem *FindLayoutItem(QWidget *control) override;

    // IqzActionForm
    TdxBarManager *GetBarManager() override;
    void SetBarManager(TdxBarManager *barManager) override;
    QWidget *GetImplObject() override;
    QWidget *GetFormControl(const QString &controlName) override;
    QObject *GetFormComponent(const QString &componentName) override;
    void CreateToolBar() override;
    void InitToolBar() override {}
    void SetControlProperties() override {}
    bool CanExit() override { return true; }
    QAction *FindAction(const QString &actionName) override;
    void SetControlFocus(const QString &controlName) override;
    TcxGrid *GetExportGrid() override { return nullptr; }
    TcxLookAndFeelKind GetUIStyle() override;

    // The form's own virtual steps.
    virtual void InitDataEditControls() {}
    virtual void InitControls() {}
    virtual void GetToolBarCaption(QString &caption);
    virtual QWidget *GetFirstFocusControl() { return nullptr; }
    virtual void SetToolBarCursor(const QCursor &cursor);
    // Every text edit of the form whose tag ("qzTag") is not 1 gets three
    // quarters of its width.
    virtual void AdjustForSmallScreen();

    // The tool bar (nullptr before CreateToolBar).
    TdxBar *ToolBar() const { return m_toolBar; }
    QToolBar *ToolBarControl() const;
    // The bar item bound to the action (nullptr when it is not on the bar).
    TdxBarItem *BarItemOf(QAction *action) const;

    // An action of the form's action list: captioned, with a short cut,
    // running the handler (after the connection check of every action but
    // actExit). Actions that are enabled by a rule set it in UpdateActions.
    QAction *NewAction(const QString &name, const QString &caption, const QKeySequence &shortcut = {},
                       std::function<void()> onExecute = nullptr);
    // The action's glyph: the image of that index of the host's small
    // images, which the action list holds; its tool-bar buttons show it.
    void SetActionImage(QAction *action, int image);
    void SetOnExecute(QAction *action, std::function<void()> onExecute);
    // Runs the action's handler: the connection checked first (not for
    // actExit), the silent abort dropped, any other failure told as a tip
    // with its text.
    void ExecuteAction(QAction *action);
    // The enabled state of every action again (a descendant's rules).
    virtual void UpdateActions() {}

protected:
    // Runs once, at the first hand-over of the action.
    virtual void FormCreate();
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Tool-bar helpers for descendants.
    TdxBarItem *AddBarButton(QAction *action, bool beginGroup);
    void AddBarButtons(std::initializer_list<QAction *> actions, bool beginGroup);
    TdxBarItem *AddDropDownButton(QAction *action, std::initializer_list<QAction *> menuActions, bool beginGroup);
    TdxBarItem *AddSubItem(const QString &caption, std::initializer_list<QAction *> actions, bool asList);
    TdxBarItem *AddPopupSubItem(const QString &caption, QAction *anchor, bool beginGroup,
                                std::initializer_list<QAction *> actions);
    // Masked date input, a today button only, no time, and the blank-mask
    // check: "    -  -  " (or a value the edit refuses) is undone silently.
    void AddDataEditControls(std::initializer_list<TcxDateEdit *> edits);
    // "ItemCount" of section "lcBill" of the ini file, less one (-1 when
    // absent).
    static int GetLayoutItemCount(const QString &iniFileName);
    void GetAppHost(IqzClientHost *&host);
    // Whether the widget is a grid, or an editor inside one.
    static bool InGrid(const QWidget *widget);
    // Runs the action's handler as a click would, when it is enabled.
    static void Run(QAction *action);

private:
    // The key of an action's short cut pressed anywhere in the form.
    bool runShortcut(QKeyEvent *event);
    // Enter and Esc, as the form previews them; true when taken.
    bool formKeyDown(QKeyEvent *event, QWidget *active);
    TdxBarItem *barItemFor(QAction *action);

    QList<QAction *> m_actions;
    QPointer<TqzActionHandler> m_actionObject;
    QPointer<TdxBarManager> m_barManager;
    TdxBar *m_toolBar = nullptr;
    QToolBar *m_toolBarControl = nullptr;
    QHash<QAction *, TdxBarItem *> m_barItems;
    QHash<QAction *, std::function<void()>> m_handlers;
    bool m_created = false;
};
