// The bill handler's goods lines: the goods selector's preparation, a line
// filled from a chosen goods item (batch, prices, discount, units, retail
// price), the choice of a sale price by priority, and adding and deleting
// lines.

#include "qzBillAction.h"

#include "qzBillConfig.h"
#include "qzBillDataObject.h"
#include "qzBillGoodsList.h"
#include "qzBillSequenceSupport.h"
#include "qzBillValidator.h"
#include "qzDataTableWrapper.h"

#include "Selectors/qzGoodsBatchSelector.h"
#include "Selectors/qzGoodsSelector.h"
#include "qzActionController.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzNumericUtiles.h"
#include "qzParams.h"
#include "qzROMapping.h"

#include "qzDecimal.h"
#include "qzExceptions.h"

#include "DADataTable.h"

#include <QtCore/QScopeGuard>

#include <algorithm>

namespace {

// Bill types that fillPrices prices from the goods' recent cost price or tracked values. A type in
// neither this list nor kSaleSide gets no price from there.
const QStringList kPurchaseSide{QStringLiteral("PURCHASEORDER"), QStringLiteral("PURCHASE"),
                                QStringLiteral("PURCHASERETURN"), QStringLiteral("ANGENCYIN"),
                                QStringLiteral("ANGENCYINRETURN")};
// Bill types whose price and discount fillPrices leaves to fillSalePrice, which chooses among the
// three price sources by priority.
const QStringList kSaleSide{QStringLiteral("SALEORDER"),      QStringLiteral("SALE"),
                            QStringLiteral("SALERETURN"),     QStringLiteral("SALEANDRETURN"),
                            QStringLiteral("ANGENCYOUT"),     QStringLiteral("ANGENCYOUTRETURN")};

// Callers multiply and divide in TqzDecimal and go back to double once, through RoundedDouble(10),
// so that no intermediate result is rounded as a double.
TqzDecimal exact(double value)
{
    return TqzDecimal::FromDouble(value);
}

} // namespace

// A null id reads as 0, so callers test for "none" with one comparison and need no null check of
// their own.
qint64 TqzBillActionHandler::idOf(const TDAField &field)
{
    return field.IsNull() ? 0 : field.AsLargeInt();
}

// Makes the current line writable. A line already being edited or inserted is left as it is, with
// its pending values; an empty table has no line to edit, so one is appended.
void TqzBillActionHandler::editLine(TDADataTable &lines)
{
    if (!TqzClientDBUtils::DataSetInEdit(lines)) {
        if (lines.IsEmpty())
            lines.Append();
        else
            lines.Edit();
    }
}

// --- the price choice -------------------------------------------------------

TPriceAndDiscount::TPriceAndDiscount(const QVariant &price, const QVariant &discount, int priority,
                                     bool isPromotionPrice, bool isPromotionDiscount)
    : Price(price), Discount(discount), Priority(priority), IsPromotionPrice(isPromotionPrice),
      IsPromotionDiscount(isPromotionDiscount)
{
}

// Price and discount are chosen separately, each from the lowest priority number that has a value,
// so they may come from different sources. With (no price, 0.9, priority 1) and (10, 0.8, priority
// 2) the result is price 10 with PricePriority 2 and discount 0.9 with DiscountPriority 1.
TqzChosenPriceAndDiscount ChoosePriceAndDiscount(const std::vector<TPriceAndDiscount> &candidates)
{
    // Pointers into the caller's vector: sorting moves no candidate, and none of the pointers
    // leaves this function.
    std::vector<const TPriceAndDiscount *> sorted;
    for (const TPriceAndDiscount &candidate : candidates)
        sorted.push_back(&candidate);
    // A stable sort: two sources of one priority are taken in the order
    // given, so that the same goods are always priced alike.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TPriceAndDiscount *a, const TPriceAndDiscount *b) { return a->Priority < b->Priority; });
    // Whatever no candidate supplies keeps the default of TqzChosenPriceAndDiscount.
    TqzChosenPriceAndDiscount chosen;
    // Only a null price is passed over. A price of 0 is a value and wins over later sources.
    const auto price = std::find_if(sorted.begin(), sorted.end(), [](auto *c) { return !c->Price.isNull(); });
    if (price != sorted.end()) {
        chosen.Price = (*price)->Price.toDouble();
        chosen.IsPromotionPrice = (*price)->IsPromotionPrice;
        chosen.PricePriority = (*price)->Priority;
    }
    const auto discount = std::find_if(sorted.begin(), sorted.end(), [](auto *c) { return !c->Discount.isNull(); });
    if (discount != sorted.end()) {
        chosen.Discount = (*discount)->Discount.toDouble();
        chosen.IsPromotionDiscount = (*discount)->IsPromotionDiscount;
        chosen.DiscountPriority = (*discount)->Priority;
    }
    return chosen;
}

// --- before and after the goods selector ------------------------------------

void TqzBillActionHandler::DoBeforeGoodsSelect(QObject *)
{
    // These settings stay on the selector after this method; DoAfterGoodsSelected switches
    // OnlyBaseGoods off again once goods are chosen.
    qzGoodsSelector::TqzGoodsSelector *selector = qzGoodsSelector::GoodsSelector();
    TqzClientConfig *config = ClientConfig();
    selector->OnlyBaseGoods = true;
    selector->MultiSelect = true;
    // The store house is looked up only when stock is displayed. The -1000 passed otherwise
    // differs from the 0 that GetGoodsSelectorStoreHouseId returns when neither line nor bill
    // names one.
    selector->StoreHouseId = config->DisplayStock ? GetGoodsSelectorStoreHouseId() : -1000;
    TDADataTable *bill = GetBillDataSet();
    if (BillConfig->IsAngencyBill) {
        selector->AgencyPartnerId = idOf(bill->FieldByName(QStringLiteral("Partner_Id")));
        selector->AgencyType = BillConfig->AngencyType;
    }
    // With price or discount tracking on, a purchase or sale bill needs its partner before goods
    // are chosen. A null Partner_Id counts as 0 here, and the abort follows the tip.
    if ((config->CanPriceTrack || config->CanDiscountTrack) &&
        BillConfig->IsActionType({atPurchaseBill, atSaleBill}) &&
        idOf(bill->FieldByName(QStringLiteral("Partner_Id"))) == 0) {
        ShowTip(QStringLiteral("价格或折扣跟踪模式下请先选择往来单位！"));
        Abort();
    }
}

// The current line's store house goes before the bill's; 0 means that neither has a positive id.
qint64 TqzBillActionHandler::GetGoodsSelectorStoreHouseId()
{
    TDADataTable *lines = GetDetailDataSet();
    // The edit state is tested too, so that a line still being inserted can supply its store
    // house.
    if (!lines->IsEmpty() || TqzClientDBUtils::DataSetInEdit(*lines)) {
        const qint64 line = idOf(lines->FieldByName(QStringLiteral("DestStorehouse_Id")));
        if (line > 0)
            return line;
    }
    const qint64 bill = idOf(GetBillDataSet()->FieldByName(QStringLiteral("DestStorehouse_Id")));
    return bill > 0 ? bill : 0;
}

// --- a goods item onto the current line -------------------------------------

bool TqzBillActionHandler::needsBatch(const TqzGoodsInfo &goods)
{
    TDADataTable *lines = GetDetailDataSet();
    // A stock count wants a batch for all goods except those with CostEcc 2. Every other bill type
    // wants one only for CostEcc 3, and then only under the conditions below.
    if (IsBillType(QStringLiteral("StockCheck")))
        return goods.CostEcc != 2;
    if (goods.CostEcc != 3)
        return false;
    const TDAField *inOut = lines->FindField(QStringLiteral("INOUT"));
    // A missing or null INOUT does not count as -1; the bill type alone then decides. A CostEcc 3
    // line with INOUT 1 needs no batch on a purchase but does on a sale order.
    return (inOut && !inOut->IsNull() && inOut->AsInteger() == -1) ||
           BillConfig->IsBillType(QStringList{QStringLiteral("MoveGoods"), QStringLiteral("CostChange"),
                                              QStringLiteral("SaleOrder")});
}

// Puts goods on the current line in one of three ways: without a batch through takeGoods, with
// PresetBatchItem when one is set, or with the batches picked in the batch selector, where each
// batch gets a line of its own.
void TqzBillActionHandler::AddDetailGoods(TqzGoodsInfo *goodsInfo)
{
    if (!goodsInfo)
        Abort();
    ClearBatchInfo();
    if (!needsBatch(*goodsInfo)) {
        takeGoods(goodsInfo);
        return;
    }
    if (PresetBatchItem) {
        applyBatch(goodsInfo, *PresetBatchItem);
        return;
    }
    TDADataTable *lines = GetDetailDataSet();
    TqzGoodsBatchSelector selector;
    selector.StockCheckDate = GetStockCheckDate();
    selector.GoodsInfo = goodsInfo;
    selector.ShowStockCheckDate = IsBillType(QStringLiteral("StockCheck"));
    selector.RefuseExpired = BillConfig->IsBillType(QStringList{QStringLiteral("Sale"), QStringLiteral("Retail")});
    selector.StoreHouseId = lineStoreHouseId(true);
    selector.CanAddBatch = IsBillType(QStringLiteral("StockCheck"));
    // Cancelling the selector still takes the goods without a batch, except in a stock count,
    // where nothing is entered.
    if (!selector.Execute()) {
        if (!IsBillType(QStringLiteral("StockCheck")))
            takeGoods(goodsInfo);
        return;
    }
    for (int i = 0; i < selector.BatchInfo->GetItemCount(); ++i) {
        // The first batch goes onto the current line and each further one onto an appended line:
        // three chosen batches fill the current line and add two. The pending line is posted
        // before the next is appended.
        if (i == 0) {
            editLine(*lines);
        } else {
            if (TqzClientDBUtils::DataSetInEdit(*lines))
                lines->Post();
            lines->Append();
            // A new line needs its own id_ before applyBatch runs, because DoAfterGoodsSelected
            // uses id_ to find the line's serial numbers.
            BillDataObject->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                                 {QStringLiteral("goods_Id"), goodsInfo->id},
                                                 {QStringLiteral("basegoodsid"), goodsInfo->BaseGoodsId}});
        }
        applyBatch(goodsInfo, *selector.BatchInfo->GetItem(i));
    }
}

// Takes the goods if the validator accepts them or there is none. goods_Id is written last, so
// code run by AfterGoodsSelected must rely on its argument: the line may still show the previous
// goods.
void TqzBillActionHandler::takeGoods(TqzGoodsInfo *goods)
{
    TDADataTable *lines = GetDetailDataSet();
    if (!Validator || Validator->CheckSelectedGoods(goods)) {
        AfterGoodsSelected(goods);
        if (GoodsList)
            GoodsList->AddGoods(*goods);
        editLine(*lines);
        lines->FieldByName(QStringLiteral("goods_Id")).SetValue(goods->id);
        return;
    }
    // Refused goods discard the pending changes, and a line being inserted goes with them. If a
    // line remains, it is opened again for editing.
    if (TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Cancel();
    if (!lines->IsEmpty())
        lines->Edit();
}

// A batch's stock price is its cost in the goods' own unit: the batch
// keeps base units.
void TqzBillActionHandler::applyBatch(TqzGoodsInfo *goods, const TqzGoodsBatchItem &batch)
{
    // The batch values are written into the caller's goods object, and before the check, so that
    // the validator sees them; the next batch overwrites them. A base unit cost of 2.5 with
    // UnitRate 12 gives a StockPrice of 30, while StockQty takes the batch quantity unconverted.
    goods->BatchId = batch.BatchId;
    goods->StockPrice = (exact(batch.CostPrice) * exact(goods->UnitRate)).RoundedDouble(10);
    goods->StockQty = batch.Qty;
    // A refused batch leaves the line as it stands; unlike takeGoods, this path cancels no edit.
    if (Validator && !Validator->CheckSelectedGoods(goods))
        return;
    AfterGoodsSelected(goods);
    TDADataTable *lines = GetDetailDataSet();
    editLine(*lines);
    // Written after the selection step, so that the batch's AREA and FactoryId replace the goods'
    // own, which DoAfterGoodsSelected puts on the line. An invalid date becomes null in the field.
    if (goods->CostEcc != 2) {
        const auto dateOrNull = [](const QDateTime &date) { return date.isValid() ? QVariant(date) : QVariant(); };
        BillDataObject->SetDetailValueBatch({{QStringLiteral("batch_id"), batch.BatchId},
                                             {QStringLiteral("BATCH_CODE"), batch.BatchCode},
                                             {QStringLiteral("AREA"), batch.Area},
                                             {QStringLiteral("FactoryId"), batch.FactoryId},
                                             {QStringLiteral("MADE_DATE"), dateOrNull(batch.MadeDate)},
                                             {QStringLiteral("OVER_DATE"), dateOrNull(batch.OverDate)}});
    }
    if (GoodsList)
        GoodsList->AddGoods(*goods);
    lines->FieldByName(QStringLiteral("goods_Id")).SetValue(goods->id);
}

// Fills the line from the goods in a fixed order: identity and batch, then prices, then the
// default quantity, then the unit and retail texts, and last serial numbers or help units. Later
// steps read fields that earlier ones wrote.
void TqzBillActionHandler::DoAfterGoodsSelected(TqzGoodsInfo *goodsInfo)
{
    if (!goodsInfo)
        Abort();
    qzGoodsSelector::GoodsSelector()->OnlyBaseGoods = false;
    TDADataTable *lines = GetDetailDataSet();
    editLine(*lines);
    // Checked before any field is written, as the line's BaseGoodsId must be a real id.
    if (goodsInfo->BaseGoodsId <= 0)
        throw EqzError(QStringLiteral("商品“%1”没有基本单位商品！").arg(goodsInfo->id));
    // The promotion marks are cleared before fillPrices, which only ever sets them to 1; otherwise
    // a line changed to other goods would keep the old mark. RefBill_Id goes back to 0 for the
    // same reason.
    BillDataObject->SetDetailValueBatch({{QStringLiteral("BaseGoodsId"), goodsInfo->BaseGoodsId},
                                         {QStringLiteral("GoodsRate"), goodsInfo->UnitRate},
                                         {QStringLiteral("RefBill_Id"), 0},
                                         {QStringLiteral("IsPromotionPrice"), 0},
                                         {QStringLiteral("IsPromotionDiscount"), 0},
                                         {QStringLiteral("CostEcc"), goodsInfo->CostEcc},
                                         {QStringLiteral("Batch_Id"), goodsInfo->BatchId},
                                         {QStringLiteral("AREA"), goodsInfo->ProductArea},
                                         {QStringLiteral("FactoryId"), goodsInfo->FactoryId}});
    // Only some bill types keep the store place on their lines.
    if (TDAField *place = lines->FindField(QStringLiteral("StorePlace")))
        place->SetValue(goodsInfo->StorePlace);
    // The moving average keeps no batch on the line.
    if (goodsInfo->CostEcc == 2)
        BillDataObject->SetDetailValueBatch({{QStringLiteral("batch_id"), 0},
                                             {QStringLiteral("BATCH_CODE"), QString()},
                                             {QStringLiteral("Made_Date"), QVariant()},
                                             {QStringLiteral("Over_Date"), QVariant()}});
    fillPrices(*goodsInfo);
    if (BillConfig->IsGoodsBill) {
        TDAField &qty = lines->FieldByName(QStringLiteral("qty"));
        // A quantity already entered is kept: 5 stays 5, while null or 0 becomes DefaultQty. Goods
        // with SequenceManage get no default on a bill that supports serial numbers.
        if ((qty.IsNull() || qty.AsFloat() == 0) && (!GetSequenceSupported() || !goodsInfo->SequenceManage))
            qty.SetValue(BillConfig->DefaultQty);
        BillDataObject->SetDetailValueBatch({{QStringLiteral("taxrate"), ClientConfig()->DefaultTaxRate},
                                             {QStringLiteral("code_"), BillCode},
                                             {QStringLiteral("GOODSINPUT"), goodsInfo->code}});
    }
    if (BillConfig->GetNeedFillMultiInfo())
        FillMultiInfo(goodsInfo);
    // Must follow the quantity and GoodsRate, because FillRetailInfo reads both from the line.
    if (BillConfig->NeedRetailInfo)
        FillRetailInfo(goodsInfo);
    if (GetSequenceSupported()) {
        // Serial numbers entered for the line's previous goods go before the new goods can collect
        // theirs.
        ClearSequenceCode(idOf(lines->FieldByName(QStringLiteral("id_"))));
        // The serial numbers of the goods are the serial-number
        // processor's: the quantity follows them.
        if (goodsInfo->SequenceManage) {
            if (TqzBillSequenceProcessor *serials = SequenceProcessor()) {
                serials->BatchId = goodsInfo->BatchId;
                // The list's copy outlives the selector's item.
                TqzGoodsInfo *listed = GoodsList ? GoodsList->FindGoods(goodsInfo->id) : nullptr;
                serials->GoodsInfo = listed ? listed : goodsInfo;
                serials->Execute();
            }
            // Leaves before the help units even when there is no processor, since the quantity of
            // such goods is not settled here.
            return;
        }
    }
    // Help units: rate × quantity ÷ help rate, exactly.
    const double qty = lines->FieldByName(QStringLiteral("qty")).AsFloat();
    // Stays 0 for goods without a help rate, which also avoids dividing by zero. GoodsRate 12,
    // quantity 5 and HelpRate 20 give 60 / 20 = 3.
    double helpQty = 0;
    if (goodsInfo->HelpRate > 0)
        helpQty = (exact(lines->FieldByName(QStringLiteral("GoodsRate")).AsFloat()) * exact(qty) /
                   exact(goodsInfo->HelpRate))
                      .RoundedDouble(10);
    lines->FieldByName(QStringLiteral("HelpQty")).SetValue(helpQty);
}

// Does nothing for other action types, so their price and discount fields keep what they hold.
void TqzBillActionHandler::fillPrices(TqzGoodsInfo &goods)
{
    if (!BillConfig->IsActionType({atPurchaseBill, atSaleBill, atAngencyBill}))
        return;
    TDADataTable *lines = GetDetailDataSet();
    if (BillConfig->IsBillType(kPurchaseSide)) {
        TqzClientConfig *config = ClientConfig();
        const bool returning = IsBillType(QStringLiteral("PURCHASERETURN"));
        // The recent cost price, rounded to 4 places, is the fallback. A tracked price replaces it
        // when tracking is on and the bill is not a PURCHASERETURN.
        QVariant price = TqzNumericUtiles::RoundEx(goods.RecentCostPrice, 4);
        if (config->CanPriceTrack && !returning && !goods.TrackedPrice.isNull())
            price = goods.TrackedPrice.toDouble();
        lines->FieldByName(QStringLiteral("price")).SetValue(price);
        // Without a usable tracked discount, discrate is not touched.
        if (config->CanDiscountTrack && !returning && !goods.TrackedDiscount.isNull())
            lines->FieldByName(QStringLiteral("discrate")).SetValue(goods.TrackedDiscount.toDouble());
    } else if (BillConfig->IsBillType(kSaleSide)) {
        fillSalePrice(goods);
    }
}

// The minimum sale discount is the user's permit, a convenience of the
// client: the server does not check it.
void TqzBillActionHandler::fillSalePrice(TqzGoodsInfo &goods)
{
    TqzClientConfig *config = ClientConfig();
    // Previous, promotion and tracked values compete by the priorities in the client
    // configuration. Only the promotion source carries the marks that later set the ISPROMOTION
    // fields.
    const TqzChosenPriceAndDiscount chosen = ChoosePriceAndDiscount({
        TPriceAndDiscount(goods.PrePrice, goods.PreDiscount, config->PrePricePriority, false, false),
        TPriceAndDiscount(goods.PromotionPrice, goods.PromotionDiscount, config->PromotionPricePriority, true, true),
        TPriceAndDiscount(goods.TrackedPrice, goods.TrackedDiscount, config->TracePricePriority, false, false),
    });
    // The list is told which priority won for price and for discount, as the line itself does not
    // store it.
    if (GoodsList)
        GoodsList->AddGoodsSaleInfo(goods, chosen.PricePriority, chosen.DiscountPriority);
    TDADataTable *lines = GetDetailDataSet();
    lines->FieldByName(QStringLiteral("price")).SetValue(chosen.Price);
    if (chosen.IsPromotionPrice)
        lines->FieldByName(QStringLiteral("ISPROMOTIONPRICE")).SetValue(1);
    const TqzUserPermit *permit = PermitController() ? PermitController()->UserPermit() : nullptr;
    // Without a permit the minimum is 0, so only a negative discount would be raised.
    const double minimum = permit ? permit->MinSaleDiscount : 0;
    // A discount below the minimum is replaced by it and gets no promotion mark, since it is no
    // longer the promotion's: with a minimum of 0.8, a chosen 0.75 becomes 0.8. The price and its
    // mark are not affected.
    if (chosen.Discount < minimum) {
        lines->FieldByName(QStringLiteral("discrate")).SetValue(minimum);
    } else {
        lines->FieldByName(QStringLiteral("discrate")).SetValue(chosen.Discount);
        if (chosen.IsPromotionDiscount)
            lines->FieldByName(QStringLiteral("ISPROMOTIONDISCOUNT")).SetValue(1);
    }
}

// --- unit and retail texts --------------------------------------------------

void TqzBillActionHandler::FillMultiInfo(TqzGoodsInfo *goodsInfo)
{
    // Takes the texts ready-made from the goods. The overload without an argument works them out
    // from the line instead.
    if (!goodsInfo)
        return;
    BillDataObject->SetDetailValueBatch({{QStringLiteral("MULTIUNITDESCRIPT"), goodsInfo->MULTIUNITDESCRIPT},
                                         {QStringLiteral("MULTIUNITQTY"), goodsInfo->MULTIUNITQTY}});
}

// Asks for the unit texts anew from the line's goods_Id and present quantity, so they match a
// quantity that differs from the one the goods were chosen with.
void TqzBillActionHandler::FillMultiInfo()
{
    TDADataTable *lines = GetDetailDataSet();
    const std::unique_ptr<TqzMultiUnitInfo> info = BillSupport()->GetMultiInfo(
        idOf(lines->FieldByName(QStringLiteral("goods_Id"))), lines->FieldByName(QStringLiteral("qty")).AsFloat());
    editLine(*lines);
    lines->FieldByName(QStringLiteral("MULTIUNITDESCRIPT")).SetValue(info->MultiUnitDescript);
    lines->FieldByName(QStringLiteral("MULTIUNITQTY")).SetValue(info->MultiUnitQty);
}

// Through the line wrapper, as bill types of the plug-in modules reach it;
// the sum is the exact product of price and quantity. A line without its
// quantity yet (goods kept by serial number, counted by their numbers)
// shows the price, its sum 0 until the quantity comes.
void TqzBillActionHandler::FillRetailInfo(TqzGoodsInfo *goodsInfo)
{
    QVariant master, line;
    CreateBillVariant(master, line);
    const auto isNull = [&](const char *name) {
        return VarWrapperCall(line, QStringLiteral("FieldIsNull"), {QString::fromLatin1(name)}).toBool();
    };
    // A line without base goods or rate holds no complete goods yet and is left untouched.
    if (isNull("BaseGoodsId") || isNull("GoodsRate"))
        return;
    // The goods' retail price comes first, then the one already on the line, then 0. Called with
    // null, the method therefore keeps the price and only renews the sum: 3.5 at quantity 4 gives
    // 14.
    double price = 0;
    if (goodsInfo)
        price = goodsInfo->RetailPrice;
    else if (!isNull("RetailPrice"))
        price = VarWrapperGet(line, QStringLiteral("RetailPrice")).toDouble();
    // Edit is called only when needed, so a line already being edited or inserted stays in its
    // state.
    if (!TqzClientDBUtils::DataSetInEdit(*GetDetailDataSet()))
        VarWrapperCall(line, QStringLiteral("Edit"));
    VarWrapperSet(line, QStringLiteral("RetailPrice"), price);
    const double qty = VarWrapperGet(line, QStringLiteral("Qty")).toDouble();
    VarWrapperSet(line, QStringLiteral("RetailSum"), (exact(price) * exact(qty)).RoundedDouble(10));
}

void TqzBillActionHandler::CreateBillVariant(QVariant &master, QVariant &lines)
{
    master = VarWrapperCreate(GetBillDataSet());
    lines = VarWrapperCreate(GetDetailDataSet());
}

// --- lines ------------------------------------------------------------------

void TqzBillActionHandler::DoBeforeDetailInsert(TDADataTable *table)
{
    // Lines can be added only while the bill is in the normal state; the abort stops the insert.
    if (BillStatus != bsNormal)
        Abort();
    // On a goods bill no new line starts while the current one has no goods, which keeps blank
    // lines from piling up. The first line passes because RecordCount is 0.
    if (BillConfig->IsGoodsBill && table && table->RecordCount() > 0 &&
        table->FieldByName(QStringLiteral("Goods_Id")).IsNull())
        Abort();
}

void TqzBillActionHandler::AddDetail()
{
    GetDetailDataSet()->Append();
}

// Removes the lines without goods. Pending input is settled first, so that the loop does not move
// off a line still being edited.
void TqzBillActionHandler::DeleteBlankRow()
{
    TDADataTable *lines = GetDetailDataSet();
    // A blank line being inserted goes without being posted first.
    if (lines->State() == TDADatasetState::Insert && lines->FieldByName(QStringLiteral("Goods_Id")).IsNull())
        lines->Cancel();
    else if (TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Post();
    lines->First();
    // After a delete the loop must not step on, or it would miss the second of two blank lines in
    // a row. IsEmpty ends it when the last remaining line has been deleted.
    while (!lines->IsEmpty() && !lines->Eof()) {
        if (lines->FieldByName(QStringLiteral("Goods_Id")).IsNull())
            lines->Delete(); // the next line becomes current
        else
            lines->Next();
    }
}

void TqzBillActionHandler::DeleteCurrentRecord()
{
    Framework()->CheckConnection();
    TDADataTable *lines = GetDetailDataSet();
    if (!HasPermit(ptEdit) || lines->IsEmpty())
        return;
    const TDAField &maker = GetBillDataSet()->FieldByName(QStringLiteral("BillMaker_Id"));
    const TqzUserPermit *permit = PermitController() ? PermitController()->UserPermit() : nullptr;
    // Stops without a message when the bill was made by another user and the permit does not allow
    // changing others' bills. A null maker or a missing permit object does not stop it here.
    if (!maker.IsNull() && maker.AsLargeInt() != LoginInfo()->UserId && permit && !permit->GetModifyOtherBill())
        return;
    // Answering no aborts instead of returning, so the caller's remaining steps are skipped too.
    if (!TqzClientUtils::ChoiceYesNo(QStringLiteral("是否确定删除当前明细信息?"), QStringLiteral("确认")))
        Abort();
    if (GetSequenceSupported()) {
        // Serial rows refer to their line by this id; a null or zero id has none to clear.
        const qint64 id = idOf(lines->FieldByName(QStringLiteral("Id_")));
        if (id > 0)
            ClearSequenceCode(id);
    }
}

void TqzBillActionHandler::ClearSequenceCode(qint64 lineId)
{
    TDADataTable *serials = BillDataObject->GetSequenceDetailDataSet();
    if (!serials || !serials->Active())
        return;
    serials->DisableControls();
    // Turns the controls on again however the method is left, even when a delete throws.
    const auto enable = qScopeGuard([serials] { serials->EnableControls(); });
    // A filter could hide rows of this line from the loop, so it is switched off before the
    // search.
    serials->SetFiltered(false);
    serials->First();
    // Goes on only past rows of other lines, since a delete already makes the next row current.
    while (!serials->Eof()) {
        if (idOf(serials->FieldByName(QStringLiteral("BillDetailId"))) == lineId)
            serials->Delete();
        else
            serials->Next();
    }
}

// A handler without a BillConfig counts as not supporting serial numbers.
bool TqzBillActionHandler::GetSequenceSupported() const
{
    return BillConfig && BillConfig->SequenceSupportType != qzConsts::stNone;
}

// Gives null when no processor is set or the object is of another class, so callers test the
// result.
TqzBillSequenceProcessor *TqzBillActionHandler::SequenceProcessor() const
{
    return qobject_cast<TqzBillSequenceProcessor *>(m_sequenceProcessor.get());
}

void TqzBillActionHandler::ShowHistoryPrice()
{
    // The bill type picks the purchase or the sale history query; for other types the method
    // returns without doing anything.
    QString action;
    if (BillConfig->IsBillType(
            QStringList{QStringLiteral("PurchaseOrder"), QStringLiteral("Purchase"), QStringLiteral("PurchaseReturn")}))
        action = QStringLiteral("采购历史价格查询");
    else if (BillConfig->IsBillType(QStringList{QStringLiteral("SaleOrder"), QStringLiteral("Sale"),
                                                QStringLiteral("SaleReturn"), QStringLiteral("SaleAndReturn")}))
        action = QStringLiteral("销售历史价格查询");
    else
        return;
    TDADataTable *lines = GetDetailDataSet();
    TqzParams params;
    // p1 is the current line's goods, null when there are no lines, and p2 the bill's partner.
    // Either may be null when the query is started.
    params.AddParam(QStringLiteral("p1"),
                    lines->IsEmpty() ? QVariant() : lines->FieldByName(QStringLiteral("Goods_Id")).Value());
    params.AddParam(QStringLiteral("p2"), GetBillDataSet()->FieldByName(QStringLiteral("Partner_Id")).Value());
    ActionController()->ExecuteWithParams(action, params);
}
