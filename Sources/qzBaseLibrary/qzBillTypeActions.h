#pragma once
// The client's actions that enter bills, by the bill type each one enters:
// the action's id, by which the users' permits are kept (PERMIT.ACTIONID),
// its registered name, and the bill type code its descriptor carries (the
// profile's BILLTYPE.CODE_, compared without regard to case). The client's
// bill modules register their actions with these ids and codes, and the
// server holds a user's saves, discards, postings, red words and copies of
// a bill to the permits of the action of its type: one table for both.
//
// The till (零售单) enters the retail sales and their returns; it is a
// window of its own, not a bill form.

#include <QtCore/QString>

#include <span>

struct TqzBillTypeAction
{
    qint64 ActionId;
    const char *Name;         // the action's registered name
    const char *BillTypeCode; // as the action's descriptor carries it
};

namespace qzBillTypeActions {
// The bill module.
inline constexpr TqzBillTypeAction Purchase{10201, "采购入库单", "Purchase"};
inline constexpr TqzBillTypeAction Sale{10202, "销售出库单", "Sale"};
inline constexpr TqzBillTypeAction PurchaseReturn{10203, "采购退货单", "PurchaseReturn"};
inline constexpr TqzBillTypeAction SaleReturn{10204, "销售退货单", "SaleReturn"};
inline constexpr TqzBillTypeAction PurchaseOrder{10205, "采购订单", "PurchaseOrder"};
inline constexpr TqzBillTypeAction SaleOrder{10206, "销售订单", "SaleOrder"};
inline constexpr TqzBillTypeAction SendIn{10207, "其它入库单", "SendIn"};
inline constexpr TqzBillTypeAction SendOut{10208, "其它出库单", "SendOut"};
inline constexpr TqzBillTypeAction Overflow{10209, "报溢单", "OverFlow"};
inline constexpr TqzBillTypeAction Loss{10210, "报损单", "Loss"};
inline constexpr TqzBillTypeAction ProduceIn{10211, "成品入库单", "ProduceIn"};
inline constexpr TqzBillTypeAction ProduceOut{10212, "生产领料单", "ProduceOut"};
inline constexpr TqzBillTypeAction ProduceOutReturn{10213, "生产退料单", "ProduceOutReturn"};
inline constexpr TqzBillTypeAction MoveGoods{10214, "调拨单", "MoveGoods"};
inline constexpr TqzBillTypeAction StockCheck{10215, "盘点单", "StockCheck"};
inline constexpr TqzBillTypeAction Receive{10221, "收款单", "Receive"};
inline constexpr TqzBillTypeAction Pay{10222, "付款单", "Pay"};
// The till: its sales and its returns.
inline constexpr TqzBillTypeAction Retail{10401, "零售单", "Retail"};
inline constexpr TqzBillTypeAction RetailReturn{10401, "零售单", "RetailReturn"};
// The repair module.
inline constexpr TqzBillTypeAction RepairIn{0x6FA169E6016D5078, "维修接件单", "RepairIn"};
inline constexpr TqzBillTypeAction DoRepair{0x1E3E455E016A5078, "维修单", "DoRepair"};
inline constexpr TqzBillTypeAction RepairOver{0x490BEC5101705078, "维修取件单", "RepairOver"};
inline constexpr TqzBillTypeAction RepairConvert{0x477A0CBC01705078, "维修品转库单", "RepairConvert"};
inline constexpr TqzBillTypeAction RepairLoss{0x5C854004017A5078, "维修品报损单", "RepairLoss"};
inline constexpr TqzBillTypeAction RepairOverflow{0x5C5F96C0017A5078, "维修品报溢单", "RepairOverflow"};
// The serial-number module.
inline constexpr TqzBillTypeAction SequenceChange{0x06BECC4E00D3BFFC, "序列号调整单", "SequenceChange"};
} // namespace qzBillTypeActions

// Every row above, in that order.
std::span<const TqzBillTypeAction *const> BillTypeActions();
// The action that enters bills of the type code; nullptr for a type no
// client action enters.
const TqzBillTypeAction *FindBillTypeAction(const QString &billTypeCode);
