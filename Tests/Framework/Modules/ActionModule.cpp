// A client module with two actions, as a plug-in has them: its controller
// registers them when the host asks and unregisters them before the module
// goes. Built twice, each library with its own module name, kind and ids:
//   QZ_ACTION_MODULE_NAME  the module's name
//   QZ_ACTION_MODULE_KIND  its TqzModuleType
//   QZ_ACTION_BASE_ID      the first action's id; the second has the next
// The actions are named "<module name>.打开" and "<module name>.单据".
#include "HYModuleExports.h"
#include "qzClientModuleController.h"

namespace {

const QString kModuleName = QStringLiteral(QZ_ACTION_MODULE_NAME);

class TOpenAction : public TqzNonFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(QZ_ACTION_BASE_ID, kModuleName + QStringLiteral(".打开"), cls, nullptr,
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
                QZ_ACTION_BASE_ID + 1, kModuleName + QStringLiteral(".单据"), cls, nullptr, atSaleBill)) {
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
    TqzModuleType GetModuleType() override { return TqzModuleType(QZ_ACTION_MODULE_KIND); }
    void RegisterModuleActions() override
    {
        TqzClientModuleController::RegisterModuleActions();
        RegisterActions({&ActionClassOf<TOpenAction>(), &ActionClassOf<TBillAction>()});
    }
};

} // namespace

HY_MODULE_EXPORTS(TActionModuleController)

#include "ActionModule.moc"
