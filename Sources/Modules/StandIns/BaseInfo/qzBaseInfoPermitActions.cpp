#include "qzBaseInfoPermitActions.h"

#include "qzActionManager.h"

namespace {

struct PermitKind
{
    qint64 id;
    const char *name;
    TqzActionType group;
    bool priceOnly; // the edit permit alone (价格管理)
};

constexpr PermitKind kFactory{qzBaseInfoIds::Factory, "厂商信息", atBaseInfo, false};
constexpr PermitKind kMaterialFlowCompany{qzBaseInfoIds::MaterialFlowCompany, "物流公司信息", atBaseInfo, false};
constexpr PermitKind kPaymentType{qzBaseInfoIds::PaymentType, "付款方式", atBaseInfo, false};
constexpr PermitKind kVipCardClass{qzBaseInfoIds::VipCardClass, "会员卡类型", atBaseInfo, false};
constexpr PermitKind kShop{qzBaseInfoIds::Shop, "门店信息", atBaseInfo, false};
constexpr PermitKind kCompany{qzBaseInfoIds::Company, "公司信息", atBaseInfo, false};
constexpr PermitKind kArea{qzBaseInfoIds::Area, "地区信息", atBaseInfo, false};
constexpr PermitKind kBarCodeType{qzBaseInfoIds::BarCodeType, "条码类型", atBaseInfo, false};
constexpr PermitKind kFactoryClass{qzBaseInfoIds::FactoryClass, "厂商类别", atBaseInfo, false};
constexpr PermitKind kPriceManager{qzBaseInfoIds::PriceManager, "价格管理", atPriceManager, true};

template <const PermitKind &Kind>
class TPermitAction : public TqzNonFormAction
{
public:
    using TqzNonFormAction::TqzNonFormAction;

    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(Kind.id, QString::fromUtf8(Kind.name), cls, nullptr, Kind.group);
    }
    // The permit window shows these columns, and no "使用": there is
    // nothing of the client to run.
    static void RegisterPermitTypes(TqzActionDescriptor &descriptor)
    {
        if (Kind.priceOnly)
            descriptor.AddPermitTypes({ptEdit}, true);
        else
            descriptor.AddPermitTypes({ptNew, ptEdit, ptDelete}, true);
    }
    static void UpdateActionUIStatus(const TqzActionClass &, bool &enabled, bool &visible, bool &needBusinessOpened)
    {
        enabled = false;
        visible = true;
        needBusinessOpened = false;
    }
    bool Execute() override { return false; }
};

class TFactoryPermitAction : public TPermitAction<kFactory>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

class TMaterialFlowCompanyPermitAction : public TPermitAction<kMaterialFlowCompany>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

class TPaymentTypePermitAction : public TPermitAction<kPaymentType>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

class TVipCardClassPermitAction : public TPermitAction<kVipCardClass>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

class TShopPermitAction : public TPermitAction<kShop>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

class TCompanyPermitAction : public TPermitAction<kCompany>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

class TAreaPermitAction : public TPermitAction<kArea>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

class TBarCodeTypePermitAction : public TPermitAction<kBarCodeType>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

class TFactoryClassPermitAction : public TPermitAction<kFactoryClass>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

class TPriceManagerPermitAction : public TPermitAction<kPriceManager>
{
    Q_OBJECT
public:
    using TPermitAction::TPermitAction;
};

} // namespace

QList<const TqzActionClass *> BaseInfoPermitActions()
{
    return {&ActionClassOf<TFactoryPermitAction>(),      &ActionClassOf<TMaterialFlowCompanyPermitAction>(),
            &ActionClassOf<TPaymentTypePermitAction>(),  &ActionClassOf<TVipCardClassPermitAction>(),
            &ActionClassOf<TShopPermitAction>(),         &ActionClassOf<TCompanyPermitAction>(),
            &ActionClassOf<TAreaPermitAction>(),         &ActionClassOf<TBarCodeTypePermitAction>(),
            &ActionClassOf<TFactoryClassPermitAction>(), &ActionClassOf<TPriceManagerPermitAction>()};
}

#include "qzBaseInfoPermitActions.moc"
