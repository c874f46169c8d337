// The bill handler's lines against the stock on the server: another batch
// for a line, a line's batch cleared, cost prices and stock quantities
// refreshed, one store house for all lines, and all lines priced again for
// a new partner.

#include "qzBillAction.h"

#include "qzBillConfig.h"
#include "qzBillDataObject.h"
#include "qzBillGoodsList.h"
#include "qzBillValidator.h"

#include "Selectors/qzGoodsBatchSelector.h"
#include "qzClientDBUtils.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzProgressBar.h"

#include "DADataTable.h"
#include "cxGrid.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopeGuard>

namespace {

// The date that stands for none: the server's stock operations read any
// day before 1900-01-02 as today's stock.
QDateTime emptyDate()
{
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

// The limit itself counts as none: 1900-01-01 at midnight gives null, one minute later is kept as
// a date.
QVariant dateOrNull(const QDateTime &date)
{
    return date.isValid() && date > emptyDate() ? QVariant(date) : QVariant();
}

// Called first by the cost and stock refreshes, so that they throw before a line is changed.
void requireGoodsBill(const TqzBillConfiguration &config)
{
    if (!config.IsGoodsBill)
        throw EqzError(QStringLiteral("Assertion failed: 只有商品单据才有库存和成本！"));
}

} // namespace

QDateTime TqzBillActionHandler::GetStockCheckDate()
{
    // Only a stock count looks at the stock of a given day, its HopeDate. Other bills, and a count
    // without that date, get the empty date and thus today's stock.
    if (IsBillType(QStringLiteral("StockCheck"))) {
        const TDAField *hope = GetBillDataSet()->FindField(QStringLiteral("HopeDate"));
        if (hope && !hope->IsNull())
            return hope->AsDateTime();
    }
    return emptyDate();
}

qint64 TqzBillActionHandler::GetSourceStorehouseId()
{
    TDADataTable *bill = GetBillDataSet();
    // -1 stands for a bill table that is missing or not open.
    return bill && bill->Active() ? idOf(bill->FieldByName(QStringLiteral("SRCSTOREHOUSE_ID"))) : -1;
}

qint64 TqzBillActionHandler::GetDestStorehouseId()
{
    TDADataTable *bill = GetBillDataSet();
    return bill && bill->Active() ? idOf(bill->FieldByName(QStringLiteral("DESTSTOREHOUSE_ID"))) : -1;
}

// Goods leave from the source store house of a transfer, a split and (for
// the batch choice) a repair conversion.
qint64 TqzBillActionHandler::lineStoreHouseId(bool withRepairConvert)
{
    // A "MoveGoods" line gives its SrcStorehouse_Id, a "Sale" line its DestStorehouse_Id.
    // "RepairConvert" gives the source when ReSelectBatch asks (true) and the destination when
    // refreshLineCost asks (false).
    QStringList fromSource{QStringLiteral("MoveGoods"), QStringLiteral("Split")};
    if (withRepairConvert)
        fromSource << QStringLiteral("RepairConvert");
    TDADataTable *lines = GetDetailDataSet();
    return idOf(lines->FieldByName(BillConfig->IsBillType(fromSource) ? QStringLiteral("SrcStorehouse_Id")
                                                                            : QStringLiteral("DestStorehouse_Id")));
}

// Leaves the line in edit mode and does not post it, so the caller can go on filling it.
void TqzBillActionHandler::ClearBatchInfo()
{
    TDADataTable *lines = GetDetailDataSet();
    if (!TqzClientDBUtils::DataSetInEdit(*lines)) {
        // An empty table has no line to edit, so one is added to take the values.
        if (lines->IsEmpty())
            lines->Append();
        else
            lines->Edit();
    }
    // Ids are cleared to 0 and texts to empty, but dates to null, since a date field has no such
    // neutral value.
    BillDataObject->SetDetailValueBatch({{QStringLiteral("batch_id"), 0},
                                         {QStringLiteral("BATCH_CODE"), QString()},
                                         {QStringLiteral("AREA"), QString()},
                                         {QStringLiteral("FactoryId"), 0},
                                         {QStringLiteral("MADE_DATE"), QVariant()},
                                         {QStringLiteral("OVER_DATE"), QVariant()}});
}

// Lets the user pick another batch for the current line. It returns quietly where a batch does not
// apply or nothing is picked, and throws only when the line should have goods but the goods list
// has none current.
void TqzBillActionHandler::ReSelectBatch()
{
    TDADataTable *lines = GetDetailDataSet();
    if (lines->IsEmpty())
        return;
    // In a bill that is not a goods bill a line can still carry goods; only lines without them are
    // passed over.
    if (!BillConfig->IsGoodsBill && idOf(lines->FieldByName(QStringLiteral("BaseGoodsId"))) <= 0)
        return;
    // 3 marks goods costed by hand, the kind whose cost comes from the batch. For other goods
    // there is no batch to choose here.
    if (lines->FieldByName(QStringLiteral("CostEcc")).AsInteger() != 3)
        return;
    // Read before the line is changed, both to hand the selector the present batch and to tell
    // below whether the batch really changed.
    const qint64 current = idOf(lines->FieldByName(QStringLiteral("batch_id")));
    TqzGoodsInfo *goods = GoodsList ? GoodsList->CurGoodsInfo() : nullptr;
    if (!goods)
        throw EqzError(QStringLiteral("当前明细没有商品！"));
    const std::unique_ptr<TqzGoodsBatchSelector> selector =
        CreateGoodsBatchSelector(lineStoreHouseId(true), goods, GetStockCheckDate(), false, current,
                                 BillConfig->IsBillType(QStringList{QStringLiteral("Sale"), QStringLiteral("Retail")}));
    if (!selector->Execute() || selector->BatchInfo->GetItemCount() == 0)
        return;
    // Only the first chosen batch is used, as there is one line to fill. The reference points into
    // the selector's data, so the selector has to live until the end.
    const TqzGoodsBatchItem &batch = *selector->BatchInfo->GetItem(0);
    editLine(*lines);
    // The serial numbers were picked for the old batch, so they are cleared and the quantity goes
    // back to 0 with them. Picking the same batch again keeps both.
    if (batch.BatchId != current && GetSequenceSupported() && goods->SequenceManage) {
        ClearSequenceCode(idOf(lines->FieldByName(QStringLiteral("id_"))));
        lines->FieldByName(QStringLiteral("qty")).SetValue(0);
    }
    BillDataObject->SetDetailValueBatch({{QStringLiteral("FactoryId"), batch.FactoryId},
                                         {QStringLiteral("AREA"), batch.Area},
                                         {QStringLiteral("batch_id"), batch.BatchId},
                                         {QStringLiteral("BATCH_CODE"), batch.BatchCode},
                                         {QStringLiteral("MADE_DATE"), dateOrNull(batch.MadeDate)},
                                         {QStringLiteral("OVER_DATE"), dateOrNull(batch.OverDate)}});
    // Cost and stock come straight from the chosen batch, without asking the server again.
    if (BillConfig->CostFromStock) {
        BillDataObject->SetDetailValueBatch({{QStringLiteral("costprice"), batch.CostPrice},
                                             {QStringLiteral("Qty2"), batch.Qty},
                                             {QStringLiteral("HelpQty2"), batch.HelpQty}});
        AfterRefreshGoodsCostPrice();
    }
    // Must come after the batch is written, because refreshLineStock reads batch_id from the line
    // to ask for the stock.
    if (BillConfig->ShowStockQty)
        RefreshStockQty(selector->StoreHouseId, true);
    // The stock refresh posts the line itself, so a post is due only if the line is still in edit
    // mode.
    if (TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Post();
}

// --- cost and stock -----------------------------------------------------------

void TqzBillActionHandler::RefreshGoodsCostPrice(bool allLines)
{
    requireGoodsBill(*BillConfig);
    // While goods are being selected the call does nothing.
    if (GoodsSelecting)
        return;
    TDADataTable *lines = GetDetailDataSet();
    // Remembered before blank rows are deleted and the loop moves the cursor, so that the user
    // gets back to the same line at the end.
    const qint64 currentId = lines->IsEmpty() ? 0 : idOf(lines->FieldByName(QStringLiteral("id_")));
    if (!allLines) {
        if (!lines->IsEmpty())
            refreshLineCost();
        return;
    }
    lines->DisableControls();
    // Ends both the silence of the controls and the progress bar, also when a line's refresh
    // throws halfway.
    const auto enable = qScopeGuard([&] {
        lines->EnableControls();
        ProgressBarObject()->Stop();
    });
    // Lines without content are removed first. That may empty the table, hence the check that
    // follows.
    DeleteBlankRow();
    if (lines->IsEmpty())
        return;
    TqzProgressBar *bar = ProgressBarObject();
    bar->SetTitle(QStringLiteral("正在刷新成本价, 请稍候..."));
    int withGoods = 0;
    for (lines->First(); !lines->Eof(); lines->Next())
        withGoods += lines->FieldByName(QStringLiteral("Goods_Id")).IsNull() ? 0 : 1;
    bar->SetMax(withGoods);
    for (lines->First(); !lines->Eof(); lines->Next()) {
        refreshLineCost();
        bar->StepIt();
        // Each line asks the base info module for its stock, so events are handled in between to
        // keep the window painting. Other handlers can therefore run between two lines.
        QCoreApplication::processEvents();
    }
    if (currentId > 0)
        lines->Locate(QStringLiteral("Id_"), {currentId});
}

// Goods costed by hand keep the cost of their batch, and a stock count
// or an overflow keeps the cost the user entered unless the goods are
// costed at the moving average.
void TqzBillActionHandler::refreshLineCost()
{
    TDADataTable *lines = GetDetailDataSet();
    if (lines->FieldByName(QStringLiteral("Goods_Id")).IsNull())
        return;
    const int costEcc = lines->FieldByName(QStringLiteral("CostEcc")).AsInteger();
    // With CostEcc 3 the cost is never written. In a stock count, 1 keeps the user's cost and 2
    // takes the stock's; in a sale both 1 and 2 take the stock's.
    const bool writeCost =
        costEcc != 3 &&
        !(BillConfig->IsBillType(QStringList{QStringLiteral("OverFlow"), QStringLiteral("StockCheck")}) && costEcc != 2);
    IqzClientBaseInfo *baseInfo = Framework()->GetBaseInfoInterface();
    if (!baseInfo)
        throw EqzError(QStringLiteral("没有基本信息模块！"));
    // The stock is fetched before the line is put into edit mode, so a failing call leaves the
    // line unchanged.
    const std::unique_ptr<TqzGoodsStockInfo> stock = baseInfo->GetGoodsStockInfo(
        idOf(lines->FieldByName(QStringLiteral("goods_Id"))), lineStoreHouseId(false), GetStockCheckDate(),
        idOf(lines->FieldByName(QStringLiteral("batch_id"))), lines->FieldByName(QStringLiteral("qty")).AsFloat());
    editLine(*lines);
    if (stock) {
        if (writeCost)
            lines->FieldByName(QStringLiteral("costprice")).SetValue(stock->CostPrice.toDouble());
        // The stock quantities are refreshed even where the cost is kept.
        lines->FieldByName(QStringLiteral("Qty2")).SetValue(stock->Qty);
        lines->FieldByName(QStringLiteral("HelpQty2")).SetValue(stock->HelpQty);
    } else {
        // No stock record counts as no stock: the quantity becomes 0, and so does the cost where
        // it may be written.
        if (writeCost)
            lines->FieldByName(QStringLiteral("costprice")).SetValue(0.0);
        lines->FieldByName(QStringLiteral("Qty2")).SetValue(0.0);
    }
    // Called while the line is still in edit mode, so that a bill type can adjust fields before
    // the post.
    AfterRefreshGoodsCostPrice();
    lines->Post();
    lines->Edit();
}

void TqzBillActionHandler::RefreshStockQty(qint64 storeHouseId, bool currentOnly)
{
    requireGoodsBill(*BillConfig);
    TDADataTable *lines = GetDetailDataSet();
    if (currentOnly) {
        // A line just appended may not count as a record yet, so an empty table is still refreshed
        // if it is being edited.
        if (!lines->IsEmpty() || TqzClientDBUtils::DataSetInEdit(*lines))
            refreshLineStock(idOf(lines->FieldByName(QStringLiteral("BaseGoodsId"))), storeHouseId);
        return;
    }
    lines->DisableControls();
    const auto enable = qScopeGuard([&] { lines->EnableControls(); });
    DeleteBlankRow();
    if (lines->IsEmpty())
        return;
    // Read after the blank rows are gone, so the id belongs to a line that still exists and Locate
    // can find it.
    const qint64 currentId = idOf(lines->FieldByName(QStringLiteral("Id_")));
    for (lines->First(); !lines->Eof(); lines->Next())
        refreshLineStock(idOf(lines->FieldByName(QStringLiteral("BaseGoodsId"))), storeHouseId);
    if (currentId > 0)
        lines->Locate(QStringLiteral("Id_"), {currentId});
}

// Works on the current line and, unlike refreshLineCost, never touches the cost price. The line is
// posted at the end and not put back into edit mode.
void TqzBillActionHandler::refreshLineStock(qint64 goodsId, qint64 storeHouseId)
{
    // Without goods or a store house there is nothing to ask for, and the line keeps its figures.
    if (goodsId == 0 || storeHouseId == 0)
        return;
    TDADataTable *lines = GetDetailDataSet();
    IqzClientBaseInfo *baseInfo = Framework()->GetBaseInfoInterface();
    if (!baseInfo)
        throw EqzError(QStringLiteral("没有基本信息模块！"));
    const std::unique_ptr<TqzGoodsStockInfo> stock = baseInfo->GetGoodsStockInfo(
        goodsId, storeHouseId, GetStockCheckDate(), idOf(lines->FieldByName(QStringLiteral("batch_id"))), 0);
    editLine(*lines);
    lines->FieldByName(QStringLiteral("Qty2")).SetValue(stock ? stock->Qty : 0.0);
    lines->FieldByName(QStringLiteral("HelpQty2")).SetValue(stock ? stock->HelpQty : 0.0);
    lines->Post();
}

// --- all lines at once --------------------------------------------------------

void TqzBillActionHandler::RefreshDetailStoreHouse(qint64 storeHouseId, const QString &fieldName)
{
    // While the bill is being filled, the lines bring their own store houses, and a change of the
    // header's must not overwrite them.
    if (Filling)
        return;
    // An empty field name means the destination store house.
    const QString field = fieldName.isEmpty() ? QStringLiteral("DestStoreHouse_id") : fieldName;
    const bool dest = field.compare(QStringLiteral("DestStoreHouse_id"), Qt::CaseInsensitive) == 0;
    // A reference, so that the assignment further down updates the member that belongs to the
    // chosen field.
    qint64 &last = dest ? LastDestStoreHouseId : LastSrcStoreHouseId;
    TDADataTable *lines = GetDetailDataSet();
    // A store house that was already applied to the lines is not applied twice.
    if (storeHouseId == last || lines->IsEmpty())
        return;
    IqzBillForm *form = GetFormIntf();
    TcxGridDBColumn *column = form ? form->GetGridColumnByName(QStringLiteral("cvBilldetailDestStoreHouse")) : nullptr;
    // With the column hidden the user cannot see store houses that differ from line to line, so
    // the change is made without asking.
    const bool hidden = !column || !column->Visible();
    bool written = false;
    if (hidden || TqzClientUtils::ChoiceYesNo(QStringLiteral("是否批量修改单据明细中的仓库？"), QStringLiteral("提示"))) {
        const qint64 currentId = idOf(lines->FieldByName(QStringLiteral("Id_")));
        TcxGridDBTableView *view = form ? form->GetDetailView() : nullptr;
        lines->DisableControls();
        if (view)
            view->BeginUpdate();
        // The cursor returns to the user's line while the controls are still off, so the jump is
        // not shown.
        const auto restore = qScopeGuard([&] {
            if (currentId > 0)
                lines->Locate(QStringLiteral("Id_"), {currentId});
            if (view)
                view->EndUpdate();
            lines->EnableControls();
        });
        // A pending edit is closed before the cursor leaves the line.
        if (TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Post();
        for (lines->First(); !lines->Eof(); lines->Next()) {
            lines->Edit();
            lines->FieldByName(field).SetValue(storeHouseId);
            lines->Post();
        }
        // Noted only after all lines are written. If the user declines or a post throws, the same
        // store house can be applied again later.
        last = storeHouseId;
        written = true;
    }
    // Runs after the guard has brought the cursor back, so it is the user's line that returns to
    // edit mode.
    if (written)
        editLine(*lines);
    // The cost follows the store house the goods leave.
    if (BillConfig->CostFromStock && fieldName != QStringLiteral("DestStoreHouse_Id"))
        RefreshGoodsCostPrice(true);
}

void TqzBillActionHandler::RefreshDetailPriceAndDiscount(qint64 partnerId)
{
    TDADataTable *lines = GetDetailDataSet();
    if (lines->IsEmpty() ||
        !TqzClientUtils::ChoiceYesNo(QStringLiteral("是否刷新明细中的价格和折扣信息？"), QStringLiteral("提示")))
        return;
    if (partnerId == LastPricePartnerId || lines->IsEmpty())
        return;
    // Remembered so that a second call for the same partner leaves the lines alone.
    LastPricePartnerId = partnerId;
    // The sale info held for the goods belongs to the former partner; without this the lines would
    // be priced from it again.
    if (GoodsList)
        GoodsList->ClearGoodsSaleInfo();
    const qint64 currentId = idOf(lines->FieldByName(QStringLiteral("Id_")));
    IqzBillForm *form = GetFormIntf();
    TcxGridDBTableView *view = form ? form->GetDetailView() : nullptr;
    lines->DisableControls();
    if (view)
        view->BeginUpdate();
    TqzProgressBar *bar = ProgressBarObject();
    // Runs on an exception too, with the cursor put back before the controls and the grid show the
    // lines again.
    const auto restore = qScopeGuard([&] {
        bar->Stop();
        if (currentId > 0)
            lines->Locate(QStringLiteral("Id_"), {currentId});
        lines->EnableControls();
        if (view)
            view->EndUpdate();
    });
    bar->SetTitle(QStringLiteral("正在刷新价格和折扣信息..."));
    bar->SetMax(lines->RecordCount());
    if (TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Post();
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const qint64 goodsId = idOf(lines->FieldByName(QStringLiteral("Goods_Id")));
        // A line without goods has nothing to price, and a handler without a validator cannot
        // price one; the bar still moves on for them.
        if (goodsId > 0 && Validator) {
            // The goods are validated on the line again, which fetches price and discount anew.
            // This may leave the line in edit mode, so it is posted before the move to the next.
            Validator->ValidateDetailGoods(goodsId);
            if (TqzClientDBUtils::DataSetInEdit(*lines))
                lines->Post();
        }
        bar->StepIt();
    }
}
