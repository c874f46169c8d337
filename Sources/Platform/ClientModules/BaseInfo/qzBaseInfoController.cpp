/*
 * Registers the four base-information lists as actions of the client. Each small action class ties
 * one list form to an id and a caption, and its static RegisterSelf hands them to registerList.
 * RegisterModuleActions passes the four action classes to the controller base, and the export
 * macro at the end makes the controller reachable from the module's library.
 */
#include "qzBaseInfoController.h"

#include "qzBaseInfoListForm.h"

#include "HYModuleExports.h"
#include "qzActionManager.h"
#include "qzFormAction.h"

namespace {

// One action per list; each shows its list in a tab of its own.
template <class Form>
void registerList(const TqzActionClass &cls, qint64 id, const char *name)
{
    // The form travels as a meta-object, not as an instance; its Q_INVOKABLE constructor is what
    // lets Qt build one from that.
    ActionRepository()->RegisterAction(id, QString::fromUtf8(name), cls, &Form::staticMetaObject, atBaseInfo);
}

// Q_OBJECT inside a .cpp file needs the .moc include at the end.
class TGoodsListAction : public TqzFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        registerList<TfmGoodsList>(cls, qzBaseInfoIds::Goods, "商品信息");
    }
};

class TStoreHouseListAction : public TqzFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        registerList<TfmStoreHouseList>(cls, qzBaseInfoIds::StoreHouse, "仓库信息");
    }
};

class TEmployeeListAction : public TqzFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        registerList<TfmEmployeeList>(cls, qzBaseInfoIds::Employees, "职员信息");
    }
};

class TPartnerListAction : public TqzFormAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls)
    {
        registerList<TfmPartnerList>(cls, qzBaseInfoIds::Partner, "往来单位");
    }
};

} // namespace

TqzBaseInfoController::TqzBaseInfoController() : TqzClientModuleController(QStringLiteral("qzBaseInfo.Library"))
{
}

void TqzBaseInfoController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    RegisterActions({&ActionClassOf<TGoodsListAction>(), &ActionClassOf<TStoreHouseListAction>(),
                     &ActionClassOf<TEmployeeListAction>(), &ActionClassOf<TPartnerListAction>()});
}

HY_MODULE_EXPORTS(TqzBaseInfoController)

#include "qzBaseInfoController.moc"
