/*
 * Starts, finds and closes the client's named actions, whose forms run in the tabs of one page
 * control. ExecuteAction, ExecuteWithParams and OpenBill look up the descriptor, check the rights
 * and then either reuse the running handler or create one. A new handler is the creating method's
 * to destroy until RegisterActionRuntime hands it to the descriptor; discardHandler covers the
 * ways out before that. CloseAction and CloseAll end running actions through the descriptor's
 * Stop. The window list follows the tabs, leaving out the first one.
 */
#include "qzActionController.h"

#include "qzActionPermit.h"
#include "qzActions.h"
#include "Actions/qzBillActionBase.h"
#include "Actions/qzBillIntf.h"
#include "qzClientClasses.h"
#include "qzClientModuleManager.h"
#include "qzClientUtils.h"
#include "qzExceptions.h"
#include "qzFormAction.h"
#include "qzFramework.h"
#include "qzParams.h"
#include "qzROMapping.h"

#include "ExceptionText.h"
#include "cxEdit.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtGui/QAction>

namespace {

TqzActionController *processController = nullptr;

// The retail bill types (sale and return), opened in the action "零售单".
constexpr qint64 kRetailBill = 1670;
constexpr qint64 kRetailReturn = 1671;

// An administrator passes before the permit object is asked for; everyone else needs its right to
// run the action.
bool mayDo(TqzActionDescriptor &descriptor)
{
    return PermitController()->GetIsAdmin() || descriptor.GetPermitObject()->HasPermit(ptDo);
}

// Locks the bar manager's updates for the scope (no manager: nothing).
class BarUpdateLock
{
public:
    explicit BarUpdateLock(TdxBarManager *bars) : m_bars(bars)
    {
        if (m_bars)
            TqzClientUtils::LockBarUpdate(m_bars);
    }
    ~BarUpdateLock()
    {
        if (m_bars)
            TqzClientUtils::UnlockBarUpdate(m_bars);
    }
    // A copy would unlock the same manager a second time for one lock.
    BarUpdateLock(const BarUpdateLock &) = delete;
    BarUpdateLock &operator=(const BarUpdateLock &) = delete;

private:
    TdxBarManager *m_bars;
};

// Destroys a handler that is not to run on, unless its descriptor records
// it as the running one; a tab it opened goes with it.
void discardHandler(TqzActionHandler *handler)
{
    // Fetched first, because the handler cannot be asked once it is deleted.
    TqzActionDescriptor *descriptor = handler->Properties();
    if (descriptor && descriptor->ActionHandler == handler)
        return;
    delete handler;
    // If the descriptor has another handler running, the form and tab are that one's and must
    // stay. Deleting a null tab does nothing, so an action that never opened one passes through as
    // well.
    if (descriptor && !descriptor->GetIsRunning()) {
        descriptor->Form = nullptr;
        delete descriptor->TabSheet.data();
        descriptor->TabSheet = nullptr;
    }
}

} // namespace

TqzActionController::TqzActionController(TqzClientModuleManager *owner) : m_owner(owner) {}

// A refusal already told the user; any other failure goes where the kit
// sends failures of events.
void TqzActionController::ExecuteFromEvent(const QString &name)
{
    // Meant for calls from Qt events, where an exception must not escape into the event loop.
    try {
        ActionController()->ExecuteAction(name);
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        cxHandleEventException(failure);
    }
}

TqzActionController::~TqzActionController() = default;

TqzActionHandler *TqzActionController::CreateActionHandler(const QString &name)
{
    const TqzActionClass *cls = ActionRepository()->GetActionClass(name);
    if (!cls)
        return nullptr;
    // The class's hook runs before its handler is created. The new handler belongs to the caller,
    // who has to register or discard it.
    if (cls->BeforeExecute)
        cls->BeforeExecute();
    return cls->Create();
}

bool TqzActionController::CanExecute(const QString &name)
{
    return ActionRepository()->GetActionClass(name) != nullptr;
}

bool TqzActionController::ExecuteAction(const QString &name)
{
    if (!CanExecute(name)) {
        ShowTip(QStringLiteral("功能<%1>不存在！").arg(name));
        Abort();
    }
    // The lookup result is dereferenced without a test, so the CanExecute check has to come first.
    TqzActionDescriptor &descriptor = *ActionRepository()->GetActionProperties(name);
    if (!mayDo(descriptor)) {
        ShowTip(QStringLiteral("您无权限执行此功能，请与管理员联系！"));
        Abort();
    }
    // An action already running is just brought to the front; the state checks below apply to new
    // starts only.
    if (CheckRunning(name))
        return true;
    const TqzActionClass &cls = *descriptor.ActionClass;
    // These values stand when the class has no status hook. The tests below go from the most
    // specific reason to the least, so a user who must open the books first is told that and not
    // that a right is missing.
    bool enabled = true, visible = true, needBusinessOpened = false;
    if (cls.UpdateActionUIStatus)
        cls.UpdateActionUIStatus(cls, enabled, visible, needBusinessOpened);
    if (needBusinessOpened) {
        ShowTip(QStringLiteral("请在开账以后执行此功能，请在系统管理菜单里执行开账操作！"));
        Abort();
    }
    if (!visible) {
        ShowTip(QStringLiteral("您无权限执行此功能，请与管理员联系！"));
        Abort();
    }
    if (!enabled) {
        ShowTip(QStringLiteral("您目前不能执行此功能！") + name);
        Abort();
    }
    TqzActionHandler *handler = CreateActionHandler(name);
    if (!handler)
        return true;
    bool result = false;
    try {
        result = handler->Execute();
    } catch (const EqzAbort &) {
        // The action told the user already.
        discardHandler(handler);
        Abort();
    } catch (const std::exception &failure) {
        // The failed handler and any tab it opened are gone before the tip appears.
        discardHandler(handler);
        ShowTip(QStringLiteral("运行功能失败！") + ExceptionText(failure));
        Abort();
    }
    // Dialog and formless actions are done once Execute returns; a form
    // action runs on in its tab unless it declined to start.
    if (cls.Dialog || cls.NonForm || !result)
        discardHandler(handler);
    else
        RegisterActionRuntime(handler);
    return result;
}

// Unlike ExecuteAction, this also hands the parameters to an action that is already running, and
// it does not ask the status hook.
bool TqzActionController::ExecuteWithParams(const QString &name, const TqzParams &params)
{
    if (!CanExecute(name)) {
        ShowTip(QStringLiteral("功能<%1>不存在！").arg(name));
        Abort();
    }
    TqzActionDescriptor &descriptor = *ActionRepository()->GetActionProperties(name);
    const TqzActionClass &cls = *descriptor.ActionClass;
    TqzActionHandler *handler = nullptr;
    // Also switches to the action's tab when it is running. Dialog actions never count as running
    // here, so each call gets a new handler.
    const bool running = CheckRunning(name);
    if (running) {
        handler = descriptor.ActionHandler;
    } else {
        if (!mayDo(descriptor)) {
            ShowTip(QStringLiteral("您无权执行此功能！<") + name + u'>');
            Abort();
        }
        handler = CreateActionHandler(name);
        if (!handler)
            throw EqzError(QStringLiteral("创建Action失败，Action名称是：%1").arg(name));
    }
    try {
        const bool result = handler->ExecuteWithParams(params);
        // Only a handler created in this call is registered or discarded. One that was already
        // running stays with its descriptor whatever the result.
        if (!running) {
            if (result && !cls.Dialog && !cls.NonForm)
                RegisterActionRuntime(handler);
            else
                discardHandler(handler);
        }
        return result;
    } catch (const EqzAbort &) {
        // A refusal by the action ends in the false result below, as a failure does, while the
        // missing right above leaves by Abort, being outside this try.
        if (!running)
            discardHandler(handler);
    } catch (const std::exception &failure) {
        ShowTip(QStringLiteral("运行功能<") + name + QStringLiteral(">失败！") + ExceptionText(failure));
        if (!running)
            discardHandler(handler);
    }
    return false;
}

void TqzActionController::OpenBill(qint64 billId)
{
    std::unique_ptr<TqzBillInfo> info = Framework()->GetBillSupportInterface()->GetBillInfo(billId);
    // A bill that is not there is told as such before any action is
    // looked for: its empty type code would match no bill action.
    if (!info || info->BillId <= 0) {
        ShowTip(QStringLiteral("您指定的单据不存在，不能打开！可能已被删除！"));
        return;
    }
    const bool retail = info->BillTypeId == kRetailBill || info->BillTypeId == kRetailReturn;
    IqzActionRepository *repository = ActionRepository();
    TqzActionDescriptor *descriptor = retail ? repository->GetActionProperties(QStringLiteral("零售单"))
                                             : repository->GetActionPropertiesByBillTypeCode(info->BillTypeCode);
    if (!descriptor || !descriptor->ActionClass)
        return;
    // Bills of these three types can be opened before the books are; the others have to wait.
    if (!StringInList(info->BillTypeCode,
                      {QStringLiteral("IniGoodsStock"), QStringLiteral("IniAngencyIn"), QStringLiteral("IniAngencyOut")}) &&
        !TqzClientConfig::GetInstance()->BusinessOpened) {
        ShowTip(QStringLiteral("系统尚未开账，不能打开原始单据!"));
        return;
    }
    const bool admin = PermitController()->GetIsAdmin();
    if (!mayDo(*descriptor)) {
        ShowTip(QStringLiteral("您无权执行此功能！<") + descriptor->Name + u'>');
        return;
    }
    // May be null. A user who is no administrator then has neither of the two special rights
    // tested below.
    TqzUserPermit *userPermit = UserPermit();
    if (info->BillTypeId == kRetailReturn && !(admin || (userPermit && userPermit->GetCanDoRetailReturn()))) {
        ShowTip(QStringLiteral("您无权使用零售退货功能！"));
        return;
    }
    // The maker of a bill can open it without the right to view other people's bills.
    if (!admin && info->BillMakerId != PermitController()->UserId() &&
        !(userPermit && userPermit->GetViewOtherBill())) {
        ShowTip(QStringLiteral("您无权查看其它人的单据！"));
        return;
    }

    TqzActionHandler *handler = descriptor->ActionHandler;
    if (handler) {
        SwitchToAction(descriptor->Name);
    } else {
        handler = descriptor->ActionClass->Create();
        // Set before Execute, because the bill to show is loaded afterwards by the OpenBill call
        // further down.
        if (auto *bill = dynamic_cast<TqzBillActionBase *>(handler))
            bill->AutoNewBill = false;
        try {
            // A false result counts as a refusal: the Abort lands in the handler just below, which
            // discards the action and throws on.
            if (!handler->Execute())
                Abort();
            RegisterActionRuntime(handler);
        } catch (const EqzAbort &) {
            discardHandler(handler);
            throw;
        } catch (const std::exception &failure) {
            QString message;
            ProcessServerError(ExceptionText(failure), message);
            ShowTip(QStringLiteral("打开单据失败！") + message);
            discardHandler(handler);
            Abort();
        }
    }

    // The action is registered by now, so a failure from here on leaves its tab open and the
    // handler is not discarded.
    try {
        if (retail) {
            TqzParams params;
            params.AddParam(QStringLiteral("BillId"), billId);
            // Turns the server's error text into a readable message first; the outer handler then
            // shows it in a single tip.
            try {
                handler->ExecuteWithParams(params);
            } catch (const EqzAbort &) {
                throw;
            } catch (const std::exception &failure) {
                QString message;
                ProcessServerError(ExceptionText(failure), message);
                throw EqzError(message);
            }
        } else if (auto *bill = dynamic_cast<TqzBillActionBase *>(handler)) {
            bill->OpenBill(billId, true);
        }
    } catch (const EqzAbort &) {
        throw;
    } catch (const std::exception &failure) {
        ShowTip(QStringLiteral("打开单据失败！") + ExceptionText(failure));
        Abort();
    }
}

void TqzActionController::AuditBill(qint64 billId)
{
    // Stays set while the bill opens and the audit action runs, and is cleared on both ways out,
    // so an error cannot leave it on for later work.
    m_batchAuditing = true;
    try {
        OpenBill(billId);
        // Works on the form in the current tab and does nothing if that form has no ActAudit
        // action.
        if (auto *form = qobject_cast<IqzActionForm *>(GetActiveForm()))
            if (auto *audit = qobject_cast<QAction *>(form->GetFormComponent(QStringLiteral("ActAudit"))))
                audit->trigger();
    } catch (...) {
        m_batchAuditing = false;
        throw;
    }
    m_batchAuditing = false;
}

QString TqzActionController::GetActiveActionName()
{
    TqzActionHandler *handler = FindRuningActionHandler();
    return handler ? handler->GetActionName() : QString();
}

int TqzActionController::GetActivedActionCount()
{
    int count = 0;
    for (TqzActionDescriptor *descriptor : ActionRepository()->GetFullActionList())
        count += descriptor->GetIsRunning() ? 1 : 0;
    return count;
}

TdxBarManager *TqzActionController::GetBarManager()
{
    return m_owner ? m_owner->GetBarManager() : nullptr;
}

TcxPageControl *TqzActionController::GetPageControl()
{
    TcxPageControl *pages = m_owner ? m_owner->GetPageControl() : nullptr;
    // Connects once for each page control met, however often this is called. The page control is
    // also the context object, so the connection ends with it.
    if (pages && pages != m_watchedPages) {
        m_watchedPages = pages;
        QObject::connect(pages, &QTabWidget::currentChanged, pages, [this] { OnPageControlChanged(); });
    }
    return pages;
}

void TqzActionController::SwitchToAction(const QString &name)
{
    TqzActionDescriptor *descriptor = ActionRepository()->GetActionProperties(name);
    if (!descriptor || !descriptor->TabSheet)
        return;
    if (TcxPageControl *pages = GetPageControl())
        pages->setCurrentWidget(descriptor->TabSheet);
}

TqzActionHandler *TqzActionController::FindRuningActionHandler()
{
    TcxPageControl *pages = GetPageControl();
    QWidget *page = pages ? pages->currentWidget() : nullptr;
    // The form has to be the first direct child of the tab page. With anything else there the
    // result is null and no action counts as active.
    QWidget *first = page ? page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    auto *form = qobject_cast<IqzActionForm *>(first);
    return form ? form->GetActionObject() : nullptr;
}

void TqzActionController::CloseAction(const QString &name, bool check)
{
    CloseAction(ActionRepository()->GetActionProperties(name), check);
}

void TqzActionController::CloseAction(TqzActionDescriptor *descriptor, bool check)
{
    // Stop can refuse, for instance when check is set; the window entry is then kept, since the
    // action is still there.
    if (descriptor && descriptor->Stop(check))
        RemoveActionWindowItem(descriptor->Name);
}

bool TqzActionController::CloseAll()
{
    for (TqzActionDescriptor *descriptor : ActionRepository()->GetFullActionList()) {
        // The first action that will not stop ends the loop, and those stopped before it stay
        // closed.
        if (descriptor->GetIsRunning() && !descriptor->Stop(true))
            return false;
    }
    if (m_windowList) {
        BarUpdateLock lock(GetBarManager());
        m_windowList->ClearItems();
    }
    return true;
}

void TqzActionController::SetWindowList(TdxBarListItem *windowList)
{
    if (windowList == m_windowList)
        return;
    m_windowList = windowList;
    if (windowList)
        windowList->OnClick = [this](TdxBarListItem *) { OnWindowListItemClicked(); };
}

void TqzActionController::SetUIStyle(TcxLookAndFeelKind style)
{
    // Setting the same style again does nothing; RefreshUIStyle has no such test and always
    // reaches the handlers.
    if (style == m_uiStyle)
        return;
    m_uiStyle = style;
    for (TqzActionDescriptor *descriptor : ActionRepository()->GetFullActionList())
        if (descriptor->ActionHandler)
            descriptor->ActionHandler->ChangeStyle(style);
}

void TqzActionController::RefreshUIStyle()
{
    for (TqzActionDescriptor *descriptor : ActionRepository()->GetFullActionList())
        if (descriptor->ActionHandler)
            descriptor->ActionHandler->RefreshUIStyle();
}

bool TqzActionController::ActionRegistered(const QString &name)
{
    return ActionRepository()->GetActionProperties(name) != nullptr;
}

void TqzActionController::ReloadWindowList()
{
    TcxPageControl *pages = GetPageControl();
    if (!m_windowList || !pages)
        return;
    BarUpdateLock lock(GetBarManager());
    m_windowList->ClearItems();
    // Tab 0 gets no entry, so entry i stands for tab i + 1: three tabs give two entries.
    // OnPageControlChanged counts on this shift.
    for (int i = 1; i < pages->count(); ++i)
        m_windowList->AddItem(pages->tabText(i));
}

// Not a plain test: when the answer is true, the action's tab has been brought to the front.
bool TqzActionController::CheckRunning(const QString &name)
{
    const TqzActionClass *cls = ActionRepository()->GetActionClass(name);
    if (cls && cls->Dialog)
        return false;
    if (!ActionRepository()->IsRunning(name))
        return false;
    SwitchToAction(name);
    return true;
}

void TqzActionController::RegisterActionRuntime(TqzActionHandler *handler)
{
    TqzActionDescriptor *descriptor = handler->Properties();
    // From here on the descriptor holds the handler, and discardHandler leaves it alone.
    descriptor->SetActionHandler(handler);
    // Just form actions get a window entry, as it serves to switch to their tab.
    if (dynamic_cast<TqzFormAction *>(handler) && handler->Class)
        AddActionWindowItem(*handler->Class);
}

void TqzActionController::AddActionWindowItem(const TqzActionClass &actionClass)
{
    TqzActionDescriptor *descriptor = ActionRepository()->GetActionProperties(actionClass);
    if (!m_windowList || !descriptor)
        return;
    BarUpdateLock lock(GetBarManager());
    m_windowList->AddItem(descriptor->Name);
    // The action's tab became active before its entry was there.
    OnPageControlChanged();
}

void TqzActionController::RemoveActionWindowItem(const QString &name)
{
    BarUpdateLock lock(GetBarManager());
    if (m_windowList) {
        const QStringList &items = m_windowList->Items();
        // Removes one entry at most, the last whose name matches in any letter case.
        for (int i = int(items.size()) - 1; i >= 0; --i) {
            if (items.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                m_windowList->DeleteItem(i);
                break;
            }
        }
    }
    // The closed tab may have had the focus, so it goes to the form that is active now.
    if (QWidget *form = GetActiveForm())
        form->setFocus();
}

QWidget *TqzActionController::GetActiveForm()
{
    TqzActionHandler *handler = FindRuningActionHandler();
    TqzActionDescriptor *descriptor = handler ? handler->Properties() : nullptr;
    return descriptor ? descriptor->Form.data() : nullptr;
}

void TqzActionController::OnPageControlChanged()
{
    // The first tab gives -1, as it has no entry; the second gives 0. m_watchedPages stays null
    // until GetPageControl has met a page control.
    if (m_windowList && m_watchedPages)
        m_windowList->SetItemIndex(m_watchedPages->currentIndex() - 1);
}

void TqzActionController::OnWindowListItemClicked()
{
    // The entry's text serves as the action name, so entries made from tab captions depend on the
    // caption being that name.
    if (m_windowList)
        SwitchToAction(m_windowList->CurrentText());
}

// Made on the framework's host like the repository, and kept until the
// process ends; a framework made anew on another host is followed.
TqzActionController *ActionControllerObject()
{
    TqzFramework *framework = Framework();
    // Throws instead of returning null, so callers can use the result without a test.
    if (!framework || !framework->ModuleHost())
        throw EqzError(QStringLiteral("未指定ModuleManager!"));
    if (!processController)
        processController = new TqzActionController(framework->ModuleHost());
    processController->m_owner = framework->ModuleHost();
    return processController;
}

IqzActionController *ActionController()
{
    return ActionControllerObject();
}
