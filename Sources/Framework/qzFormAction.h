#pragma once
// Actions that show a form: a form action shows its form inside a new tab
// of the host's page control, with its toolbar on the host's bar manager,
// and runs until the tab is closed; a dialog action shows its form modally
// and ends when the dialog closes. Both give their forms the user's look
// and the client's grid conventions, and export their main grid to a
// spreadsheet file (ExportToExcel).
//
// A form class is registered with the action (its staticMetaObject) and
// made with a Q_INVOKABLE constructor taking an optional parent:
//     Q_INVOKABLE explicit TfmSale(QWidget *parent = nullptr);
// A form action's form offers IqzActionForm, a dialog action's IqzBaseForm.

#include "qzActions.h"
#include "qzFormIntf.h"

class TcxEditRepositorySpinItem;
class TqzActionExport;
class IqzClientHost;

class TqzFormAction : public TqzActionHandler, public IqzExportSupport
{
    Q_OBJECT
    Q_INTERFACES(IqzExportSupport)
public:
    explicit TqzFormAction(QObject *owner = nullptr);
    // Destroys the form.
    ~TqzFormAction() override;

    // Shows the form in its tab, making both on the first run. Raises
    // "PageControl属性没有赋值！" without a page control and
    // "不是合法的ActionForm！" when the form does not offer IqzActionForm.
    bool Execute() override;
    void DoChangeStyle(TcxLookAndFeelKind style) override { SetUIStyle(style); }
    void RefreshUIStyle() override;
    // The inherited answer, then the form's close query and its CanExit.
    bool CanExit() override;

    // The export made by ExportToExcel (TqzActionExport); nullptr for none.
    using ExportFactory = std::function<std::unique_ptr<TqzActionExport>(TqzFormAction *)>;
    virtual ExportFactory GetExportClass();
    virtual QWidget *CreateActionForm();
    // Raises "窗体未创建！" without a form.
    virtual void InitToolBar();
    // Gives every component of the form whose tag is 0 the style; tagged
    // components (and what they hold) keep their look.
    virtual void SetUIStyle(TcxLookAndFeelKind style);
    virtual void SetControlStyle(QObject *component, TcxLookAndFeelKind style);
    virtual QWidget *GetActionForm();
    // The image of the action's tab.
    virtual int GetActionImageIndex() { return 33; }
    // The form's export grid.
    TcxGrid *GetExportGrid() override;
    virtual void DoGridCustomize() {}
    virtual void DoExportToExcel();
    virtual void InitControlsEditingStyle() {}
    // Sets the grids' row height and makes each visible sum column's footer
    // show negative totals in its own format behind a minus sign.
    void RefreshControlsEditingStyle() override;

    void GridCustomize() { DoGridCustomize(); }
    void ExportToExcel() { DoExportToExcel(); }
    void SetActionImageIndex(int index);
    // The form as IqzActionForm (nullptr when it is not one).
    IqzActionForm *GetActionFormIntf();
    // The host's edit styles of that name (nullptr when none).
    QObject *GetEditStyle(const QString &styleName);
    QObject *GetButtonEditStyle(const QString &styleName) { return GetEditStyle(styleName); }
    QObject *GetLookupEditStyle(const QString &styleName) { return GetEditStyle(styleName); }
    TcxEditRepositorySpinItem *GetSpinStyle(const QString &styleName);
    QObject *GetTextEditStyle(const QString &styleName) { return GetEditStyle(styleName); }
    // "" when the host has no such style.
    QString GetSpinDisplayFormat(const QString &styleName);

    TcxLookAndFeelKind UIStyle = lfFlat;

protected:
    // Makes the registered form class (nullptr when it is no widget).
    QWidget *NewFormInstance();
    void SetForm(QWidget *form) { m_form = form; }

private:
    QPointer<QWidget> m_form;
};

class TqzDialogFormAction : public TqzFormAction
{
    Q_OBJECT
public:
    static constexpr bool IsDialogAction = true;

    using TqzFormAction::TqzFormAction;

    // Shows the dialog modally; true when it closed with OK. A failure
    // while it shows is told as a tip and answers false; the action is
    // closed through the controller in every case.
    bool Execute() override;
    bool CanExit() override { return true; }
    // Makes the form, which must offer IqzBaseForm ("不是合法的ActionForm！"
    // otherwise), and runs its InitForm.
    QWidget *CreateActionForm() override;
};

// The edit styles of one form action, for the form's controls.
class TqzFormActionUIController
{
public:
    explicit TqzFormActionUIController(TqzFormAction *action) : m_action(action) {}
    virtual ~TqzFormActionUIController() = default;

    IqzClientHost *GetAppHost();
    QObject *GetEditStyle(const QString &name) { return m_action->GetEditStyle(name); }
    QObject *GetButtonEditStyle(const QString &name) { return m_action->GetButtonEditStyle(name); }
    QObject *GetLookupEditStyle(const QString &name) { return m_action->GetLookupEditStyle(name); }
    TcxEditRepositorySpinItem *GetSpinStyle(const QString &name) { return m_action->GetSpinStyle(name); }
    QObject *GetTextEditStyle(const QString &name) { return m_action->GetTextEditStyle(name); }
    QString GetSpinDisplayFormat(const QString &name) { return m_action->GetSpinDisplayFormat(name); }
    virtual void InitControlsEditingStyle() {}
    virtual void RefreshControlsEditingStyle() {}

private:
    TqzFormAction *m_action;
};
