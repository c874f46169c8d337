/*
 * Defines twelve action classes that differ only in the constant they are built on, and hands them
 * out as one list. A constant holds a kind's function id, caption, action type and permits; a
 * class passes it to TqzPermitOnlyAction as a template argument; BaseInfoPermitActions returns the
 * class descriptions for registration. A new kind needs all three steps, since a class left out of
 * the list is not handed to the controller. The classes use Q_OBJECT in a source file, which is
 * why the generated moc file is included at the end.
 */
#include "qzBaseInfoPermitActions.h"

#include "qzPermitOnlyAction.h"

namespace {

// The kinds, with the permits the server checks of each: new, edit and
// delete of a kind of base information; the edit permit alone of the
// prices and of the openings.
constexpr TqzPermitOnlyKind kFactory{qzBaseInfoIds::Factory, "厂商信息", atBaseInfo, {ptNew, ptEdit, ptDelete}};
// These are constexpr because a template argument has to be known at compile time.
constexpr TqzPermitOnlyKind kMaterialFlowCompany{qzBaseInfoIds::MaterialFlowCompany, "物流公司信息", atBaseInfo,
                                                 {ptNew, ptEdit, ptDelete}};
constexpr TqzPermitOnlyKind kPaymentType{qzBaseInfoIds::PaymentType, "付款方式", atBaseInfo, {ptNew, ptEdit, ptDelete}};
constexpr TqzPermitOnlyKind kVipCardClass{qzBaseInfoIds::VipCardClass, "会员卡类型", atBaseInfo,
                                          {ptNew, ptEdit, ptDelete}};
constexpr TqzPermitOnlyKind kShop{qzBaseInfoIds::Shop, "门店信息", atBaseInfo, {ptNew, ptEdit, ptDelete}};
constexpr TqzPermitOnlyKind kCompany{qzBaseInfoIds::Company, "公司信息", atBaseInfo, {ptNew, ptEdit, ptDelete}};
constexpr TqzPermitOnlyKind kArea{qzBaseInfoIds::Area, "地区信息", atBaseInfo, {ptNew, ptEdit, ptDelete}};
constexpr TqzPermitOnlyKind kBarCodeType{qzBaseInfoIds::BarCodeType, "条码类型", atBaseInfo, {ptNew, ptEdit, ptDelete}};
constexpr TqzPermitOnlyKind kFactoryClass{qzBaseInfoIds::FactoryClass, "厂商类别", atBaseInfo, {ptNew, ptEdit, ptDelete}};
// With an action type of its own and just the edit permit, this kind offers no new or delete
// right.
constexpr TqzPermitOnlyKind kPriceManager{qzBaseInfoIds::PriceManager, "价格管理", atPriceManager, {ptEdit}};
// Both openings share the action type atIniAccount; their function ids, 10307 and 10310, tell them
// apart.
constexpr TqzPermitOnlyKind kIniAccount{qzBaseInfoIds::IniAccount, "科目期初余额", atIniAccount, {ptEdit}};
constexpr TqzPermitOnlyKind kIniPartnerAccount{qzBaseInfoIds::IniPartnerAccount, "往来单位期初", atIniAccount, {ptEdit}};

// Each kind gets a plain class because moc does not support Q_OBJECT in a class template. The body
// adds nothing but the base's constructors, inherited through the using line.
class TFactoryPermitAction : public TqzPermitOnlyAction<kFactory>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TMaterialFlowCompanyPermitAction : public TqzPermitOnlyAction<kMaterialFlowCompany>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TPaymentTypePermitAction : public TqzPermitOnlyAction<kPaymentType>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TVipCardClassPermitAction : public TqzPermitOnlyAction<kVipCardClass>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TShopPermitAction : public TqzPermitOnlyAction<kShop>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TCompanyPermitAction : public TqzPermitOnlyAction<kCompany>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TAreaPermitAction : public TqzPermitOnlyAction<kArea>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TBarCodeTypePermitAction : public TqzPermitOnlyAction<kBarCodeType>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TFactoryClassPermitAction : public TqzPermitOnlyAction<kFactoryClass>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TPriceManagerPermitAction : public TqzPermitOnlyAction<kPriceManager>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TIniAccountPermitAction : public TqzPermitOnlyAction<kIniAccount>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

class TIniPartnerAccountPermitAction : public TqzPermitOnlyAction<kIniPartnerAccount>
{
    Q_OBJECT
public:
    using TqzPermitOnlyAction::TqzPermitOnlyAction;
};

} // namespace

// The classes sit in an unnamed namespace and cannot be named elsewhere, so this list is how they
// reach the controller. It holds pointers to the objects ActionClassOf returns, not copies.
QList<const TqzActionClass *> BaseInfoPermitActions()
{
    return {&ActionClassOf<TFactoryPermitAction>(),      &ActionClassOf<TMaterialFlowCompanyPermitAction>(),
            &ActionClassOf<TPaymentTypePermitAction>(),  &ActionClassOf<TVipCardClassPermitAction>(),
            &ActionClassOf<TShopPermitAction>(),         &ActionClassOf<TCompanyPermitAction>(),
            &ActionClassOf<TAreaPermitAction>(),         &ActionClassOf<TBarCodeTypePermitAction>(),
            &ActionClassOf<TFactoryClassPermitAction>(), &ActionClassOf<TPriceManagerPermitAction>(),
            &ActionClassOf<TIniAccountPermitAction>(),   &ActionClassOf<TIniPartnerAccountPermitAction>()};
}

#include "qzBaseInfoPermitActions.moc"
