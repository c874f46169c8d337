// A client module with two actions, as a plug-in has them: its controller
// registers them when the host asks and unregisters them before the module
// goes. Linked into two libraries, each with its own module name, kind and
// first action id (ModuleSettings.cpp). The actions are named
// "<module name>.打开" and "<module name>.单据".
#include "HYModuleExports.h"
#include "ModuleSettings.h"
#include "qzClientModuleController.h"

namespace {

const QString kModuleName = QString::fromUtf8(qzModuleName);

class TOpenAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(qzModuleBaseId, kModuleName + QStringLiteral(".打开"), cls, nullptr,
                                           atSystem);
    }
};

class TBillAction : public TqzActionHandler
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        if (TqzActionDescriptor *descriptor = ActionRepository()->RegisterAction(
                qzModuleBaseId + 1, kModuleName + QStringLiteral(".单据"), cls, nullptr, atSaleBill)) {
            descriptor->BillTypeCode = kModuleName;
            descriptor->HasGoodsDetail = true;
        }
    }
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor)
    {
        descriptor.AddPermitTypes({ptDo, ptNew, ptEdit}, true);
    }
};

class TActionModuleController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TActionModuleController() : TqzClientModuleController(kModuleName) {}
    TqzModuleType GetModuleType() override { return TqzModuleType(qzModuleKind); }
    void RegisterModuleActions() override
    {
        TqzClientModuleController::RegisterModuleActions();
        RegisterActions({&ActionClassOf<TOpenAction>(), &ActionClassOf<TBillAction>()});
    }
};

} // namespace

HY_MODULE_EXPORTS(TActionModuleController)

#include "ActionModule.moc"
