/*
 * Runs an action by making its registered form from the descriptor's meta-object, giving it the
 * action object, and showing it in a tab or, in the dialog variant, modally. Both Execute paths
 * also style the form, refresh its grids and, when asked, add the action to the history. The steps
 * share m_form, which has to be set before the toolbar and style steps because they reach the form
 * through it; it empties itself when the form is destroyed. A tab's form stays for later runs,
 * while a dialog action is closed through the controller at the end of each run.
 */
#include "qzFormAction.h"

#include "qzActionController.h"
#include "qzActionHistory.h"
#include "qzClientHooks.h"
#include "qzClientModuleManager.h"
#include "qzClientUtils.h"
#include "qzExceptions.h"
#include "qzExportClasses.h"
#include "qzFramework.h"

#include "ExceptionText.h"
#include "cxEdit.h"
#include "cxEditRepository.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QMetaObject>
#include <QtWidgets/QDialog>
#include <QtWidgets/QVBoxLayout>

namespace {

// The display format of a column: its edit properties' when they have one.
QString columnDisplayFormat(const TcxGridDBColumn *column)
{
    if (const auto *spin = qobject_cast<const TcxSpinEditProperties *>(column->Properties()))
        return spin->DisplayFormat;
    return QString();
}

// Every object below the root, skipping those with a tag and what they
// hold: a tagged panel keeps the look of everything on it.
void untaggedComponents(QObject *root, QList<QObject *> &found)
{
    for (QObject *child : root->children()) {
        if (cxTag(child) != 0)
            continue;
        found << child;
        untaggedComponents(child, found);
    }
}

} // namespace

TqzFormAction::TqzFormAction(QObject *owner) : TqzActionHandler(owner) {}

TqzFormAction::~TqzFormAction()
{
    // The tab may already have destroyed the form as its child; the QPointer is then null and the
    // delete does nothing.
    delete m_form.data();
}

TqzFormAction::ExportFactory TqzFormAction::GetExportClass()
{
    return [](TqzFormAction *action) { return std::make_unique<TqzActionExport>(action); };
}

QWidget *TqzFormAction::NewFormInstance()
{
    const TqzActionDescriptor *descriptor = Properties();
    if (!descriptor || !descriptor->FormClass)
        return nullptr;
    // newInstance answers nullptr when no invokable constructor fits an empty argument list. An
    // object that is no widget is deleted below, since the caller never sees it.
    QObject *made = descriptor->FormClass->newInstance();
    auto *form = qobject_cast<QWidget *>(made);
    if (!form)
        delete made;
    return form;
}

QWidget *TqzFormAction::CreateActionForm()
{
    QWidget *form = NewFormInstance();
    if (!form)
        return nullptr;
    form->setWindowFlag(Qt::FramelessWindowHint);
    form->setWindowState(Qt::WindowMaximized);
    // Stored before InitToolBar runs, because that method finds the form through m_form and raises
    // when it is empty.
    m_form = form;
    if (auto *intf = qobject_cast<IqzActionForm *>(form)) {
        intf->SetActionObject(this);
        TdxBarManager *bars = ActionController()->GetBarManager();
        if (bars) {
            // The lock is released on both paths, so an exception from the form's toolbar code
            // does not leave the bars locked.
            TqzClientUtils::LockBarUpdate(bars);
            try {
                intf->SetBarManager(bars);
                InitToolBar();
            } catch (...) {
                TqzClientUtils::UnlockBarUpdate(bars);
                throw;
            }
            TqzClientUtils::UnlockBarUpdate(bars);
        }
    }
    return form;
}

void TqzFormAction::InitToolBar()
{
    IqzActionForm *intf = GetActionFormIntf();
    if (!m_form || !intf)
        throw EqzError(QStringLiteral("窗体未创建！"));
    intf->CreateToolBar();
    intf->InitToolBar();
}

bool TqzFormAction::Execute()
{
    TcxPageControl *pages = ActionController()->GetPageControl();
    if (!pages)
        throw EqzError(QStringLiteral("PageControl属性没有赋值！"));
    // Also true after a closed tab took the form with it, so the next run builds a new form and
    // tab.
    if (!m_form) {
        QWidget *form = CreateActionForm();
        if (!form || !qobject_cast<IqzActionForm *>(form)) {
            delete form;
            m_form = nullptr;
            throw EqzError(QStringLiteral("不是合法的ActionForm！"));
        }
        auto *tab = new TcxTabSheet(pages);
        tab->ImageIndex = GetActionImageIndex();
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        pages->addTab(tab, ClientHooks().SmallImages.value(tab->ImageIndex), GetActionName());
        // Qt::Widget drops the frameless window flag and makes the form a plain child of the tab.
        // setParent also hides the widget, which is why show() follows below.
        form->setParent(tab, Qt::Widget);
        layout->addWidget(form);
        pages->setCurrentWidget(tab);
        TqzActionDescriptor *descriptor = Properties();
        descriptor->Form = form;
        descriptor->TabSheet = tab;
    }
    // Done on every run, not only the first, so a look changed in the meantime reaches a form that
    // is already open.
    SetUIStyle(cxLookAndFeelKind(ClientHooks().LookAndFeel));
    m_form->show();
    m_form->update();
    RefreshControlsEditingStyle();
    if (AddToHistoryAfterExecute() && ActionHistory)
        ActionHistory->PushActionName(GetActionName(), true);
    return true;
}

void TqzFormAction::SetUIStyle(TcxLookAndFeelKind style)
{
    // Kept even without a form, so that RefreshUIStyle can apply it later.
    UIStyle = style;
    if (!GetActionForm())
        return;
    QList<QObject *> components;
    untaggedComponents(GetActionForm(), components);
    for (QObject *component : components)
        SetControlStyle(component, style);
}

void TqzFormAction::RefreshUIStyle()
{
    SetUIStyle(UIStyle);
}

void TqzFormAction::SetControlStyle(QObject *component, TcxLookAndFeelKind style)
{
    TqzClientUtils::SetControlStyle(component, style);
}

QWidget *TqzFormAction::GetActionForm()
{
    return m_form;
}

TcxGrid *TqzFormAction::GetExportGrid()
{
    IqzActionForm *intf = GetActionFormIntf();
    return intf ? intf->GetExportGrid() : nullptr;
}

void TqzFormAction::DoExportToExcel()
{
    // An empty factory and a factory answering nullptr both mean no export. The exporter lives
    // only for this call.
    if (ExportFactory factory = GetExportClass())
        if (std::unique_ptr<TqzActionExport> exporter = factory(this))
            exporter->QuickExportToExcel();
}

void TqzFormAction::RefreshControlsEditingStyle()
{
    InitControlsEditingStyle();
    if (!GetActionForm())
        return;
    for (TcxGrid *grid : GetActionForm()->findChildren<TcxGrid *>()) {
        TcxGridDBTableView *view = grid->FocusedView();
        if (!view)
            continue;
        view->BeginUpdate();
        view->SetDataRowHeight(ClientHooks().GridRowHeight);
        for (int i = 0; i < view->ColumnCount(); ++i) {
            TcxGridDBColumn *column = view->Column(i);
            if (!column->Visible() || column->FooterKind != TcxSummaryKind::Sum)
                continue;
            const QString format = columnDisplayFormat(column);
            // The part after the semicolon formats negative values: "0.00" becomes "0.00;-0.00",
            // so a total of -5 shows as -5.00. Columns without spin properties have no format here
            // and keep their footer as it is.
            if (!format.isEmpty())
                column->FooterFormat = format + QStringLiteral(";-") + format;
        }
        view->EndUpdate();
    }
}

bool TqzFormAction::CanExit()
{
    if (!TqzActionHandler::CanExit())
        return false;
    if (!m_form)
        return true;
    // The form's own close query: a close event it may refuse.
    QCloseEvent query;
    // sendEvent delivers the event at once and closes nothing by itself. A QCloseEvent starts out
    // accepted, so the form refuses by calling ignore().
    QCoreApplication::sendEvent(m_form.data(), &query);
    if (!query.isAccepted())
        return false;
    IqzActionForm *intf = GetActionFormIntf();
    return !intf || intf->CanExit();
}

void TqzFormAction::SetActionImageIndex(int index)
{
    if (auto *tab = qobject_cast<TcxTabSheet *>(Properties()->TabSheet.data())) {
        tab->ImageIndex = index;
        // A page's parent is the tab widget's internal stacked widget, so the tab widget itself is
        // two levels up.
        if (auto *pages = qobject_cast<QTabWidget *>(tab->parentWidget() ? tab->parentWidget()->parentWidget()
                                                                          : nullptr))
            pages->setTabIcon(pages->indexOf(tab), ClientHooks().SmallImages.value(index));
    }
}

IqzActionForm *TqzFormAction::GetActionFormIntf()
{
    return qobject_cast<IqzActionForm *>(m_form.data());
}

QObject *TqzFormAction::GetEditStyle(const QString &styleName)
{
    TqzFramework *framework = Framework();
    IqzClientHost *host = framework ? framework->GetAppHost() : nullptr;
    return host ? host->GetEditStyle(styleName) : nullptr;
}

TcxEditRepositorySpinItem *TqzFormAction::GetSpinStyle(const QString &styleName)
{
    // A style of another kind under this name also gives nullptr.
    return qobject_cast<TcxEditRepositorySpinItem *>(GetEditStyle(styleName));
}

QString TqzFormAction::GetSpinDisplayFormat(const QString &styleName)
{
    TcxEditRepositorySpinItem *style = GetSpinStyle(styleName);
    return style ? style->DisplayFormat : QString();
}

QWidget *TqzDialogFormAction::CreateActionForm()
{
    QWidget *form = NewFormInstance();
    auto *intf = qobject_cast<IqzBaseForm *>(form);
    if (!intf) {
        delete form;
        throw EqzError(QStringLiteral("不是合法的ActionForm！"));
    }
    // The action holds the form from here on, so it can still be destroyed with the action if
    // InitForm fails. InitForm comes last and can rely on the action object.
    SetForm(form);
    intf->SetActionObject(this);
    intf->InitForm();
    return form;
}

bool TqzDialogFormAction::Execute()
{
    const QString name = GetActionName();
    bool result = false;
    try {
        // A failure while making or styling the form goes to the outer handler, which closes the
        // action and rethrows. Once the form is there, an abort ends silently and a standard
        // exception becomes a tip, both answering false.
        CreateActionForm();
        SetUIStyle(cxLookAndFeelKind(ClientHooks().LookAndFeel));
        try {
            QWidget *form = GetActionForm();
            form->setWindowTitle(name);
            RefreshControlsEditingStyle();
            auto *dialog = qobject_cast<QDialog *>(form);
            // A form that is no QDialog is not run and answers false. The history entry below does
            // not depend on the result.
            result = dialog ? dialog->exec() == QDialog::Accepted : false;
            if (AddToHistoryAfterExecute() && ActionHistory)
                ActionHistory->PushActionName(name, true);
        } catch (const EqzAbort &) {
            result = false;
        } catch (const std::exception &e) {
            ShowTip(ExceptionText(e));
            result = false;
        }
    } catch (...) {
        ActionController()->CloseAction(name, true);
        throw;
    }
    // After an exception the form may still be visible, and it may also be gone already, hence the
    // test.
    if (QWidget *form = GetActionForm())
        form->close();
    ActionController()->CloseAction(name, true);
    return result;
}

IqzClientHost *TqzFormActionUIController::GetAppHost()
{
    TqzFramework *framework = Framework();
    return framework ? framework->GetAppHost() : nullptr;
}
