#pragma once
// The bills of this module, one action per bill type of the profile, all
// on the shared bill form (TqzBillActionForm, or TfmStandInBill where the
// type needs more of the header). Each bill type is a row of one table:
// its action id and name (the bill type's name in the profile, which the
// home page and the tool bar use), its bill type code, its permit group,
// which way its lines move goods, and what its header has.
//
// Every bill recalculates its lines as they are edited and saves as its
// header total the exact sum of the lines' totals; a settlement (收款单,
// 付款单) has no lines and saves as its total the money of its payments.
//
// A stock count (盘点单) holds what was counted of each goods in its store
// house (QTY, "实盘数量") beside the books' quantity at the count's day
// (HOPEDATE, "盘点日期"; QTY2 "账面数量", QTY3 "盈亏数量" the difference):
// its lines have no direction. Posting it has the server merge it into a
// new stock check of the differences against the books as the server
// holds them (MergeStockCheckBill), which is then posted: each line the
// quantity found over (INOUT 1) or short (-1). "合并盘点单" merges several
// counts of the shop the same way, and the result is posted as any bill.

#include "Actions/qzBillAction.h"

#include "qzBillTypeActions.h"
#include "qzDecimal.h"

// The ids of the bill types' actions, which the server holds the bills to
// (qzBillTypeActions.h).
namespace qzBillActionIds {
inline constexpr qint64 Purchase = qzBillTypeActions::Purchase.ActionId;
inline constexpr qint64 Sale = qzBillTypeActions::Sale.ActionId;
inline constexpr qint64 PurchaseReturn = qzBillTypeActions::PurchaseReturn.ActionId;
inline constexpr qint64 SaleReturn = qzBillTypeActions::SaleReturn.ActionId;
inline constexpr qint64 PurchaseOrder = qzBillTypeActions::PurchaseOrder.ActionId;
inline constexpr qint64 SaleOrder = qzBillTypeActions::SaleOrder.ActionId;
inline constexpr qint64 SendIn = qzBillTypeActions::SendIn.ActionId;
inline constexpr qint64 SendOut = qzBillTypeActions::SendOut.ActionId;
inline constexpr qint64 Overflow = qzBillTypeActions::Overflow.ActionId;
inline constexpr qint64 Loss = qzBillTypeActions::Loss.ActionId;
inline constexpr qint64 ProduceIn = qzBillTypeActions::ProduceIn.ActionId;
inline constexpr qint64 ProduceOut = qzBillTypeActions::ProduceOut.ActionId;
inline constexpr qint64 ProduceOutReturn = qzBillTypeActions::ProduceOutReturn.ActionId;
inline constexpr qint64 MoveGoods = qzBillTypeActions::MoveGoods.ActionId;
inline constexpr qint64 StockCheck = qzBillTypeActions::StockCheck.ActionId;
inline constexpr qint64 Receive = qzBillTypeActions::Receive.ActionId;
inline constexpr qint64 Pay = qzBillTypeActions::Pay.ActionId;
} // namespace qzBillActionIds

// What kind of header and lines a bill type has.
enum class TqzStandInBillKind {
    Goods,     // goods lines in or out of the header's store house
    Move,      // goods lines from one store house ("调出仓库") to another
    Settlement, // no lines: money received from or paid to the partner
    Count       // goods of one store house counted against its books
};

struct TqzStandInBillType
{
    const TqzBillTypeAction *action; // its id, name (the bill type's) and code
    TqzActionType group;     // the permit group
    TqzStandInBillKind kind;
    int inOut;               // the lines' INOUT: 1 in, -1 out, 2 moved, 0 none
    bool partnerRequired;    // "请选择往来单位！" without one
    bool payments;           // money paid or received with the bill
    bool hopeDate;           // a due date ("付款日期" / "收款日期")
    const char *refBillCode; // the bill type "调单" copies from; "" none
};

// The bill types this module registers, in registration order.
const std::vector<TqzStandInBillType> &StandInBillTypes();
// The row of the type with that action id; nullptr for another id.
const TqzStandInBillType *FindStandInBillType(qint64 id);

class TqzStandInBillAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    // The row of this handler's action; nullptr before the handler knows
    // its action.
    const TqzStandInBillType *Type();

    ~TqzStandInBillAction() override;

    void InitConfig() override;
    // The header's 成交金额 follows the lines as they are kept, not only
    // at saving.
    void InitControlsEditingStyle() override;
    void InitClasses() override;
    // Goods bills: TOTALMONEY := the sum of the lines' TOTALMONEY, added as
    // exact decimals of four places. Settlements: TOTALMONEY := CURMONEY
    // (the payments' sum). Transfers: every line leaves the header's
    // source store house.
    void BeforeSave() override;
    // A transfer chooses its goods from the store house they leave.
    qint64 GetGoodsSelectorStoreHouseId() override;
    // A stock count is merged into the stock check of its differences,
    // which is posted; other bills post as they are.
    void PostBill() override;
    // Counts: merges the counts of the id list ("~1~;~2~") into a new
    // stock check of their differences at the day, shown in the form.
    void MergeCounts(const QString &idList, const QDate &day);
    // The bill holds counts (a stock count whose lines have no direction).
    bool IsCount();
    // The day a count is held against: its 盘点日期, else its bill date
    // (the books of the day it was made).
    QDate CountDay();

protected:
    static void Register(const TqzActionClass &cls, qint64 id);

private:
    // The lines' total as BeforeSave makes it; the header takes it while
    // the bill may be changed.
    TqzDecimal linesTotal();
    void showLinesTotal();
    int m_totalListener = -1;
};

// One class per bill type: an action class is registered once.
template <qint64 Id>
class TqzStandInBillActionOf : public TqzStandInBillAction
{
public:
    static void RegisterSelf(const TqzActionClass &cls) { Register(cls, Id); }
};

// The class records of every bill type, for the module controller.
std::vector<const TqzActionClass *> StandInBillActionClasses();
