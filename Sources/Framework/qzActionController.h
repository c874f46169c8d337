#pragma once
// The action controller: runs actions by name, keeps one running instance
// of each form action (a second run switches to its tab), opens bills in
// their bill action, closes actions, keeps the main window's window list in
// step with the tabs and passes the look-and-feel style to running actions.
//
//     ActionController()->SetWindowList(windowListItem);
//     ActionController()->ExecuteAction("销售单");
//
// A refusal shows its tip and ends the call with the silent abort
// (EqzAbort), which the caller's event loop discards.

#include "cxLookAndFeels.h"
#include "dxBar.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

class QWidget;
class TcxPageControl;
struct TqzActionClass;
class TqzActionDescriptor;
class TqzActionHandler;
class TqzClientModuleManager;
class TqzParams;

class IqzActionController
{
public:
    virtual ~IqzActionController() = default;
    // The class's BeforeExecute, then a new instance; nullptr when the name
    // is not registered.
    virtual TqzActionHandler *CreateActionHandler(const QString &name) = 0;
    // Whether an action of that name is registered.
    virtual bool CanExecute(const QString &name) = 0;
    // Runs the action with every check.
    virtual bool ExecuteAction(const QString &name) = 0;
    // Runs the action on a copy of the parameters; the caller keeps its own.
    virtual bool ExecuteWithParams(const QString &name, const TqzParams &params) = 0;
    virtual void OpenBill(qint64 billId) = 0;
    // Opens the bill and runs the command "ActAudit" of its form.
    virtual void AuditBill(qint64 billId) = 0;
    // The action of the active tab; "" when the page holds no action form.
    virtual QString GetActiveActionName() = 0;
    // How many registered actions are running.
    virtual int GetActivedActionCount() = 0;
    virtual TdxBarManager *GetBarManager() = 0;
    // The host's page control, its page changes now reported to the
    // controller.
    virtual TcxPageControl *GetPageControl() = 0;
    virtual void SwitchToAction(const QString &name) = 0;
    // The handler of the form in the active tab, or nullptr.
    virtual TqzActionHandler *FindRuningActionHandler() = 0;
    // Stops the action (with check: unless it refuses) and takes its entry
    // off the window list.
    virtual void CloseAction(const QString &name, bool check) = 0;
    virtual void CloseAction(TqzActionDescriptor *descriptor, bool check) = 0;
    // Stops the running actions in id order; false at the first that
    // refuses (those before it stay closed).
    virtual bool CloseAll() = 0;
    virtual TdxBarListItem *GetWindowList() = 0;
    virtual bool GetIsBatchAuditing() = 0;
    virtual void SetWindowList(TdxBarListItem *windowList) = 0;
    virtual TcxLookAndFeelKind GetUIStyle() = 0;
    // Keeps the style and hands it to every running action.
    virtual void SetUIStyle(TcxLookAndFeelKind style) = 0;
    virtual void RefreshUIStyle() = 0;
    virtual bool ActionRegistered(const QString &name) = 0;
    // The window list anew from the tab captions.
    virtual void ReloadWindowList() = 0;
};

class TqzActionController : public IqzActionController
{
public:
    explicit TqzActionController(TqzClientModuleManager *owner);
    ~TqzActionController() override;

    TqzActionHandler *CreateActionHandler(const QString &name) override;
    bool CanExecute(const QString &name) override;
    bool ExecuteAction(const QString &name) override;
    bool ExecuteWithParams(const QString &name, const TqzParams &params) override;
    void OpenBill(qint64 billId) override;
    void AuditBill(qint64 billId) override;
    QString GetActiveActionName() override;
    int GetActivedActionCount() override;
    TdxBarManager *GetBarManager() override;
    TcxPageControl *GetPageControl() override;
    void SwitchToAction(const QString &name) override;
    TqzActionHandler *FindRuningActionHandler() override;
    void CloseAction(const QString &name, bool check) override;
    void CloseAction(TqzActionDescriptor *descriptor, bool check) override;
    bool CloseAll() override;
    TdxBarListItem *GetWindowList() override { return m_windowList; }
    bool GetIsBatchAuditing() override { return m_batchAuditing; }
    void SetWindowList(TdxBarListItem *windowList) override;
    TcxLookAndFeelKind GetUIStyle() override { return m_uiStyle; }
    void SetUIStyle(TcxLookAndFeelKind style) override;
    void RefreshUIStyle() override;
    bool ActionRegistered(const QString &name) override;
    void ReloadWindowList() override;

    // Runs the action for a click in the main window: a refusal ends
    // quietly, other failures go to the kit's event failure handler.
    static void ExecuteFromEvent(const QString &name);

    // Whether the action is running (a dialog action never counts); a
    // running one's tab is made active first.
    bool CheckRunning(const QString &name);
    // Records the handler as its action's running one; a form action's
    // name joins the window list.
    void RegisterActionRuntime(TqzActionHandler *handler);
    void AddActionWindowItem(const TqzActionClass &actionClass);
    // Takes the last entry of that name (letter case ignored) off the
    // window list.
    void RemoveActionWindowItem(const QString &name);
    // The form of the active tab's action, or nullptr.
    QWidget *GetActiveForm();
    void OnPageControlChanged();
    void OnWindowListItemClicked();

private:
    friend TqzActionController *ActionControllerObject();
    TqzClientModuleManager *m_owner;
    QPointer<TdxBarListItem> m_windowList;
    QPointer<TcxPageControl> m_watchedPages;
    TcxLookAndFeelKind m_uiStyle = lfFlat;
    bool m_batchAuditing = false;
};

// The process-wide controller on the framework's host, made on first use;
// raises "未指定ModuleManager!" while the framework has no host.
IqzActionController *ActionController();
// The same object, for the operations beyond the interface.
TqzActionController *ActionControllerObject();
