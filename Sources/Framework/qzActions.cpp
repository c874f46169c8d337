#include "qzActions.h"

#include "qzActionHistory.h"
#include "qzActionManager.h"
#include "qzActionPermit.h"
#include "qzClientModuleManager.h"
#include "qzExceptions.h"
#include "qzFramework.h"
#include "qzParams.h"

#include "HYModule.h"

#include <QtWidgets/QTabWidget>

#include <algorithm>

namespace {

// The process's repository, once made; kept until the process ends.
TqzActionManager *processRepository = nullptr;

} // namespace

void TqzActionPemitTypes::AddType(TqzPermitType type)
{
    if (!Contains(type))
        m_types.push_back(type);
}

void TqzActionPemitTypes::AddTypes(const std::vector<TqzPermitType> &types, bool clearFirst)
{
    if (clearFirst)
        m_types.clear();
    for (TqzPermitType type : types)
        AddType(type);
}

void TqzActionPemitTypes::RemoveType(TqzPermitType type)
{
    std::erase(m_types, type);
}

int TqzActionPemitTypes::FindType(TqzPermitType type) const
{
    const auto found = std::find(m_types.begin(), m_types.end(), type);
    return found == m_types.end() ? -1 : int(found - m_types.begin());
}

TqzActionDescriptor::TqzActionDescriptor() = default;
TqzActionDescriptor::~TqzActionDescriptor() = default;

void TqzActionDescriptor::AddPermitTypes(const std::vector<TqzPermitType> &types, bool clearFirst)
{
    PermitTypes.AddTypes(types, clearFirst);
}

TqzActionPermit *TqzActionDescriptor::GetPermitObject()
{
    PermitObject = PermitController()->GetActionPermit(Id);
    return PermitObject.get();
}

void TqzActionDescriptor::SetModule(THYModule *module)
{
    if (module == Module)
        return;
    Module = module;
    ModuleController = module ? module->Controller() : nullptr;
    ModuleFileName = module ? module->FileName() : QString();
    ModuleName = ModuleController ? ModuleController->ModuleName() : QString();
}

bool TqzActionDescriptor::Stop(bool check)
{
    if (check && ActionHandler && !ActionHandler->CanExit())
        return false;
    if (Form)
        Form->close();
    // The handler's destructor may reach back to this descriptor (a form
    // action's form asks for its action): the field is cleared first.
    delete std::exchange(ActionHandler, nullptr);
    Form = nullptr;
    if (QWidget *tab = TabSheet.data()) {
        // Action tabs never stand at index 0, the host's own first page, so
        // the page to the left always exists.
        QTabWidget *pages = nullptr;
        for (QWidget *w = tab->parentWidget(); w && !pages; w = w->parentWidget())
            pages = qobject_cast<QTabWidget *>(w);
        const int index = pages ? pages->indexOf(tab) : -1;
        TabSheet = nullptr;
        delete tab;
        if (pages && index > 0)
            pages->setCurrentIndex(index - 1);
    }
    return true;
}

TqzActionHandler::TqzActionHandler(QObject *owner) : QObject(owner), m_params(std::make_unique<TqzParams>()) {}

TqzActionHandler::~TqzActionHandler() = default;

TqzActionDescriptor *TqzActionHandler::Properties()
{
    if (!m_properties && Class)
        m_properties = ActionRepository()->GetActionProperties(*Class);
    return m_properties;
}

QString TqzActionHandler::GetActionName()
{
    return Properties()->Name;
}

qint64 TqzActionHandler::GetActionId()
{
    return Properties()->Id;
}

bool TqzActionHandler::Execute()
{
    if (AddToHistoryAfterExecute() && ActionHistory)
        ActionHistory->PushActionName(GetActionName(), true);
    return true;
}

void TqzActionHandler::AssignParams(const TqzParams &params)
{
    *m_params = params;
}

bool TqzActionHandler::ExecuteWithParams(const TqzParams &params)
{
    AssignParams(params);
    return Execute();
}

bool TqzActionHandler::HasPermit(TqzPermitType kind)
{
    return GetPermitObject()->HasPermit(kind);
}

bool TqzActionHandler::HasPermits(const std::vector<TqzPermitType> &kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [this](TqzPermitType kind) { return HasPermit(kind); });
}

TqzActionPermit *TqzActionHandler::GetPermitObject()
{
    return Properties()->GetPermitObject();
}

// The client frees its framework before the host unloads the modules, and
// each module's actions must still go before its library does: taking a
// registration away needs only the repository that holds it, not the host.
void TqzActionHandler::UnRegisterSelf(const TqzActionClass &cls)
{
    if (processRepository)
        processRepository->UnRegisterAction(cls);
}

// The repository keeps the module that registered last as the module of
// every action registered after it; once that module's library is gone the
// pointer would dangle.
void ForgetRegisteringModule(const THYModuleController *controller)
{
    if (!processRepository)
        return;
    if (THYModule *current = processRepository->GetCurrentModule(); current && current->Controller() == controller)
        processRepository->SetCurrentModule(nullptr);
}

void TqzActionHandler::RegisterPermitTypes(TqzActionDescriptor &descriptor)
{
    descriptor.AddPermitTypes({ptDo}, true);
}

void TqzActionHandler::UpdateActionUIStatus(const TqzActionClass &cls, bool &enabled, bool &visible,
                                            bool &needBusinessOpened)
{
    bool allowed = PermitController()->GetIsAdmin();
    if (!allowed)
        if (TqzActionDescriptor *descriptor = ActionRepository()->GetActionProperties(cls))
            allowed = descriptor->GetPermitObject()->HasPermit(ptDo);
    enabled = allowed;
    visible = allowed;
    needBusinessOpened = false;
}

void TqzActionHandler::BeforeExecute()
{
    if (TqzFramework *framework = Framework())
        framework->CheckConnection();
}

TqzActionDescriptor *TqzActionFactory::GetActionProperties() const
{
    if (!m_descriptor)
        throw EqzError(QStringLiteral("功能已注销"));
    return m_descriptor;
}

// The repository lives until the process ends; modules register into it
// while the host loads them, so there is none before the host is known.
IqzActionRepository *ActionRepository()
{
    TqzFramework *framework = Framework();
    if (!framework || !framework->ModuleHost())
        throw EqzError(QStringLiteral("未指定ModuleManager!"));
    if (!processRepository)
        processRepository = new TqzActionManager(framework->ModuleHost());
    return processRepository;
}
