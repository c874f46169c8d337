#pragma once
// The permits of the kinds of base information whose windows this client
// does not have, registered so that the permit window ("用户权限") lists
// them and an owner can give a clerk their new, edit and delete rights:
// the server checks the same bits on every write of the kind (its
// operations, a client's deltas and statements), whichever program makes
// it. Factories ("厂商信息") and logistics companies ("物流公司信息") are
// also the functions the selection dialog's "进入编辑" names; 价格管理 is
// the right to change the goods' prices and discounts, the card classes'
// discounts and a card's class; 科目期初余额 and 往来单位期初 (期初建账) the
// right to enter the accounts' and the partners' opening amounts before
// the books are opened. Run, such a function opens nothing.

#include "qzActions.h"

#include <QtCore/QList>

namespace qzBaseInfoIds {
inline constexpr qint64 Factory = 10021;             // "厂商信息"
inline constexpr qint64 MaterialFlowCompany = 10022; // "物流公司信息"
inline constexpr qint64 PaymentType = 10023;         // "付款方式"
inline constexpr qint64 VipCardClass = 10024;        // "会员卡类型"
inline constexpr qint64 Shop = 10025;                // "门店信息"
inline constexpr qint64 Company = 10026;             // "公司信息"
inline constexpr qint64 Area = 10027;                // "地区信息"
inline constexpr qint64 BarCodeType = 10028;         // "条码类型"
inline constexpr qint64 PriceManager = 10031;        // "价格管理"
inline constexpr qint64 FactoryClass = 10032;        // "厂商类别"
inline constexpr qint64 IniAccount = 10307;          // "科目期初余额"
inline constexpr qint64 IniPartnerAccount = 10310;   // "往来单位期初"
} // namespace qzBaseInfoIds

// The permit functions, for the controller to register.
QList<const TqzActionClass *> BaseInfoPermitActions();
