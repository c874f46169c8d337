#pragma once
// The client actions whose permits open the server's profile-wide and
// destructive operations to users other than the administrator. A user may
// run such an operation when a row of his in PERMIT (USER_ID = the user,
// ACTIONID = the action's id) has the bit of the action's permit kind in
// PERMITFLAGS (bit k for the TqzPermitType of ordinal k, as the client's
// permits read them); the administrator (user 0) always may. The server
// reads the permit table itself: what a client shows or enables decides
// nothing. docs/serverframework.md ("Who may") lists the operations of
// each action.

#include "qzBillTypeActions.h"
#include "qzConsts.h"

#include <QtCore/QString>

class TIBCConnection;

struct TqzGuardedAction
{
    qint64 ActionId;
    const char *Name; // the action's registered name
    TqzPermitType Kind;
    // The text of a refusal where the client's window has its own for the
    // same action; nullptr: the server's ("您没有…权限").
    const char *ClientRefusal = nullptr;
};

// What the edit window of a base-information record says when it opens
// the record read-only for a user without its edit permit.
inline constexpr const char *kNoEditPermitText = "提示：当前用户无【修改】权限，请与管理员联系！";

namespace qzGuardedActions {
// Opening the books, and the opening stock's bills (qzBillService).
inline constexpr TqzGuardedAction OpenBusiness{10301, "开账", ptDo};
inline constexpr TqzGuardedAction MonthBalance{10302, "月结存", ptDo};
inline constexpr TqzGuardedAction UnMonthBalance{10303, "反月结存", ptDo};
inline constexpr TqzGuardedAction YearBalance{10304, "年结存", ptDo};
inline constexpr TqzGuardedAction ProfileReset{10305, "系统重建", ptDo};
inline constexpr TqzGuardedAction SystemConfig{10306, "系统配置", ptEdit};
inline constexpr TqzGuardedAction IniAccount{10307, "科目期初余额", ptEdit};
inline constexpr TqzGuardedAction MenuSetup{10308, "菜单设置", ptDo};
inline constexpr TqzGuardedAction DeletePromotion{10309, "促销管理", ptDelete};
inline constexpr TqzGuardedAction SavePromotion{10309, "促销管理", ptEdit};
inline constexpr TqzGuardedAction IniPartnerAccount{10310, "往来单位期初", ptEdit};
// The employee list of the base-information module: the employees' rows
// are written by the server's employee save alone.
inline constexpr TqzGuardedAction NewEmployee{10003, "职员信息", ptNew};
inline constexpr TqzGuardedAction EditEmployee{10003, "职员信息", ptEdit, kNoEditPermitText};
inline constexpr TqzGuardedAction DeleteEmployee{10003, "职员信息", ptDelete};
// The orders of the bill module: stopping one (StopOrderBill) changes it.
inline constexpr TqzGuardedAction EditPurchaseOrder{qzBillTypeActions::PurchaseOrder.ActionId,
                                                    qzBillTypeActions::PurchaseOrder.Name, ptEdit};
inline constexpr TqzGuardedAction EditSaleOrder{qzBillTypeActions::SaleOrder.ActionId, qzBillTypeActions::SaleOrder.Name,
                                                ptEdit};
// The till: selling (saving and posting its sales and returns).
inline constexpr TqzGuardedAction Sell{qzBillTypeActions::Retail.ActionId, qzBillTypeActions::Retail.Name, ptDo};
// Base information. The new, edit and delete permits of each kind's window
// are checked by the profile's guard triggers on every write a client
// makes (its deltas, its statements, and the operations that write for it
// with its rights, TqzClientRights): 10001 商品信息, 10002 仓库信息, 10004
// 往来单位, 10011 商品类别, 10012 仓库类别, 10013 部门信息, 10014 往来单位类别,
// the repair module's 维修故障 and 维修故障类别, and for the kinds this
// client shows in no window of its own (its base-information module
// registers them for the permit window alone), 10021 厂商信息, 10022
// 物流公司信息, 10023 付款方式, 10024 会员卡类型, 10025 门店信息, 10026 公司信息,
// 10027 地区信息, 10028 条码类型, 10032 厂商类别; what the till's price rests
// on (goods' prices and discounts, a card class's discounts, a card's
// class), 10031 价格管理 (修改). The goods an imported document makes:
inline constexpr TqzGuardedAction NewGoods{10001, "商品信息", ptNew};
} // namespace qzGuardedActions

// Whether the user holds the action's permit, read on the connection (in
// its transaction when one is open). Nobody (a user below 0) holds any.
//
// The rules of this header are the profile's (99_ClientGuards.sql:
// F_HASACTIONPERMIT, F_HASNAMEDPERMIT, P_REQUIRESTOREHOUSE,
// P_CHECKBILLSTOREHOUSES, F_MAYHANDLEBILLOF, P_REQUIREBILLTYPEPERMIT with
// P_BILLTYPEACTION, P_REQUIREMODIFYBILLOF, P_CHECKBILLSALELIMITS): the
// functions below ask them on the connection, and the guard triggers hold
// a client's own statements to the same ones. A refusal is raised as
// EqzError with the profile's text.
bool HasActionPermit(TIBCConnection &connection, qint64 userId, const TqzGuardedAction &action);
// Raises the action's client text, or else "您没有“<action>”的“<kind>”权限，
// 请与系统管理员联系！", unless the user holds the permit.
void RequireActionPermit(TIBCConnection &connection, qint64 userId, const TqzGuardedAction &action);

// --- the bills' side: named permits, store houses, other people's bills ---------

// A named permit of the user (USERPERMIT: NAME_, "VALUE"), as the client
// reads it: granted by the text "1", denied by any other, and Default
// when the user has no row for it; the administrator holds every one.
struct TqzNamedPermit
{
    const char *Name;
    bool Default;
};

namespace qzNamedPermits {
inline constexpr TqzNamedPermit ViewOtherBill{"查看其它人单据", true};
inline constexpr TqzNamedPermit ModifyOtherBill{"修改其它人单据", true};
inline constexpr TqzNamedPermit ModifyPurchasePrice{"可修改采购单价", true};
inline constexpr TqzNamedPermit ModifySalePrice{"可修改销售单价", true};
inline constexpr TqzNamedPermit BelowMinSalePrice{"允许低于最低售价", false};
} // namespace qzNamedPermits

bool HasNamedPermit(TIBCConnection &connection, qint64 userId, const TqzNamedPermit &permit);

// With the profile's setting "StorehouseControl" on, a user other than the
// administrator uses only the store houses of his rows in
// PERMIT_STOREHOUSE; ids of 0 and below are no store house the user
// chooses (none, or the system's own). Raises "您没有使用仓库“<name>”的权限，
// 请与系统管理员联系！" for the first store house of the bill (its head's
// and its lines') the user may not use; the profile's P_CHECKBILLSTOREHOUSES
// decides, as its guards do for the rows a client writes.
void RequireBillStoreHouses(TIBCConnection &connection, qint64 userId, qint64 billId);

// Whether the user may see (viewing) or change the bill made by its maker:
// the administrator and the maker always, anybody else with the named
// permit "查看其它人单据" (or "修改其它人单据").
bool MayHandleBillOf(TIBCConnection &connection, qint64 userId, qint64 makerId, bool viewing);

// --- the bills' action permits -------------------------------------------------

// Raises unless the user holds the permit kind of the client action that
// enters bills of the type (qzBillTypeActions.h), as the bill form asks it
// before the same step: ptNew to save a new bill or copy one, ptEdit to
// save a stored one, ptDelete to discard it, ptAudit to post it, ptRed to
// red-word it. The text is RequireActionPermit's; a bill type that no
// client action enters is the administrator's alone, named in the text by
// the type's name.
void RequireBillTypePermit(TIBCConnection &connection, qint64 userId, qint64 billTypeId, TqzPermitType kind);
// Raises "您无权修改其它人的单据！" unless the user may change the bill made by
// its maker (MayHandleBillOf): the bill form's rule before a save, a
// discard, a posting and a red word of a bill.
void RequireModifyBillOf(TIBCConnection &connection, qint64 userId, qint64 makerId);
// Raises unless the bill keeps to the limits the bill form holds the
// user's sales and repairs to: no discount below his "最低销售折扣权限" on
// sale and repair bills ("已超出该操作员的最高打折权限 ％<rate> !"), and,
// without "允许低于最低售价", no repair line's price below the goods' minimum
// sale price of the shop ("销售单价不能低于此商品的最低售价\"<price>\"" and the
// like). What the bill took over from the posted bill it refers to stays
// allowed.
void RequireBillSaleLimits(TIBCConnection &connection, qint64 userId, qint64 billId, qint64 shopId);
