// The bill action's reference bills: a bill chosen in the bill module
// replaces the lines of the bill on screen, its header values and lines
// copied step by step (each step virtual, so that a bill type copies more
// or less).

#include "qzBillAction.h"

#include "qzBillConfig.h"
#include "qzBillDataObject.h"
#include "qzBillGoodsList.h"
#include "qzBillRecalc.h"
#include "qzBillSequenceSupport.h"
#include "qzRefBillClasses.h"

#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzNumericUtiles.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzProgressBar.h"

#include "DADataTable.h"
#include "cxGrid.h"

#include <QtCore/QScopeGuard>

namespace {

// The kind codes are matched without regard to case, so "saleprice" and "SalePrice" name the same
// kind.
bool isRefKind(const QString &kind, const char *code)
{
    return kind.compare(QLatin1StringView(code), Qt::CaseInsensitive) == 0;
}

// Price bills give prices; the bill's own recalculation makes the amounts.
bool isRefPriceKind(const QString &kind)
{
    return isRefKind(kind, "PurchasePrice") || isRefKind(kind, "SalePrice");
}

// An id of 0 or below becomes an empty value, so the field is written as null and not as 0.
QVariant refIdOrNull(qint64 value)
{
    return value > 0 ? QVariant(value) : QVariant();
}

// 1899-12-30 is the zero day of OLE dates, so that day, at whatever time, and all days before it
// count as no date and are written as null. The first day kept is 1899-12-31.
QVariant refDateOrNull(const QDateTime &date)
{
    return date.isValid() && date.date() > QDate(1899, 12, 30) ? QVariant(date) : QVariant();
}

// Edit, post, edit: the line's before-post rules run.
void repostLine(TDADataTable &lines)
{
    // Edit is called only when the line is not being edited yet. The line ends in edit mode again,
    // so callers can go on setting fields.
    if (!TqzClientDBUtils::DataSetInEdit(lines))
        lines.Edit();
    lines.Post();
    lines.Edit();
}

} // namespace

// Returns false when the user declines or no reference is chosen, with the header and lines still
// as they were, and true once the reference has been copied. The header goes first, because the
// line steps and the stock refresh fall back on what it brings.
bool TqzBillActionHandler::RefBill(const QString &refBillTypeCode)
{
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    // The question comes up only when there are lines to lose. It is asked before KeepPrices or
    // any table is touched, so a refusal has nothing to undo.
    if (lines->Active() && !lines->IsEmpty() &&
        !AskWithCancel(QStringLiteral("调用单据将会覆盖所录入的明细，是否继续？")))
        return false;
    // Prices are kept for each kind but the price bills, whose lines DoRefCopyDetailPrices hands
    // to the recalculation. The guard below sets the flag back on every way out.
    if (Recalc)
        Recalc->KeepPrices = !isRefPriceKind(refBillTypeCode);
    TqzRefBillObject refBill(refBillTypeCode);
    // The bills to choose from are the bill's partner's, once one is chosen.
    if (const TDAField *partner = bill->FindField(QStringLiteral("Partner_Id")); partner && !partner->IsNull())
        refBill.BillData->PartnerId = partner->AsLargeInt();
    // The line steps read the reference through this pointer, but it points to a local object. The
    // guard is declared after that object and so runs before its destruction, and the pointer
    // never outlives its target.
    m_refBill = &refBill;
    // Declared ahead of the guard, which captures it by reference. It stays null until the grid is
    // about to be locked, so an early return does not call EndUpdate without a BeginUpdate.
    TcxGridDBTableView *view = nullptr;
    const auto end = qScopeGuard([&] {
        m_refBill = nullptr;
        if (Recalc)
            Recalc->KeepPrices = false;
        if (view)
            view->EndUpdate();
    });
    if (!BillSupport()->RefBill(refBillTypeCode, &refBill))
        return false;

    // Guards run in reverse order: the progress bar stops and the lines' controls come back first,
    // then the grid's update lock is released.
    lines->DisableControls();
    if (IqzBillForm *form = GetFormIntf())
        if ((view = form->GetActivedGridView()))
            view->BeginUpdate();
    TqzProgressBar *progress = ProgressBarObject();
    const auto stop = qScopeGuard([&] {
        progress->Stop();
        lines->EnableControls();
    });
    // The header.
    BeforeFillBillData();
    progress->SetTitle(QStringLiteral("正在调用单据明细数据，请稍候..."));
    // One step for the header and one for each line: a reference with 5 lines gives a maximum of
    // 6.
    progress->SetMax(refBill.Details->GetCount() + 1);
    // The list is filled again line by line, through AddGoods in DoRefCopyDetailFields.
    if (GoodsList)
        GoodsList->Clear();
    // Both tables are written from here on, so read-only has to be off before the first Edit or
    // Append.
    bill->SetReadOnly(false);
    lines->SetReadOnly(false);
    if (!TqzClientDBUtils::DataSetInEdit(*bill))
        bill->Edit();
    DoRefCopyBillFields(&refBill, refBillTypeCode);
    // The old payments go together with the old amounts; the header copy has just set curmoney to
    // 0 as well.
    if (TDADataTable *payments = BillDataObject->GetPaymentDataSet(); payments && payments->Active())
        TqzClientDBUtils::ClearMemDataset(*payments);
    AfterFillBillData();
    progress->StepIt();

    // The lines.
    TqzClientDBUtils::ClearMemDataset(*lines);
    if (GetSequenceSupported()) {
        TqzBillSequenceProcessor *serials = SequenceProcessor();
        const TqzSequenceSupportType type = BillConfig->SequenceSupportType;
        // The same two types for which DoRefCopyDetailFields fills this list again, so no entry of
        // a replaced line stays behind.
        if (serials && (type == stOutPut || type == stDynamic))
            serials->ClearBillOutStockList();
        if (TDADataTable *rows = BillDataObject->GetSequenceDetailDataSet(); rows && rows->Active()) {
            // The filter comes off before the clearing, so that the table shows the serial rows of
            // all old lines and not just those the filter lets through.
            rows->SetFiltered(false);
            TqzClientDBUtils::ClearMemDataset(*rows);
        }
    }
    for (int i = 0; i < refBill.Details->GetCount(); ++i) {
        // Lines are taken over for goods bills only; for other bills the loop does no more than
        // move the progress bar.
        if (BillConfig->IsGoodsBill) {
            DoRefCopyDetailFields(refBill.Details->GetObject(i), refBillTypeCode);
            // The copy can leave the line in edit mode, since repostLine ends with Edit. It is
            // posted here before the next turn appends another line.
            if (TqzClientDBUtils::DataSetInEdit(*lines))
                lines->Post();
        }
        progress->StepIt();
    }
    FillDetailGoodsInfo(false);
    // The store house is read from the bill only now, since the header copy may have changed it.
    // RefreshStockQty throws for a bill that is not a goods bill, so ShowStockQty must be set for
    // goods bills only.
    if (BillConfig->ShowStockQty)
        RefreshStockQty(GetDestStorehouseId(), false);
    return true;
}

// Writes the header and leaves the bill in edit mode without posting it. An override that calls
// this one can therefore set more fields right after it.
void TqzBillActionHandler::DoRefCopyBillFields(TqzRefBillObject *refBill, const QString &refBillTypeCode)
{
    TDADataTable *bill = GetBillDataSet();
    if (!TqzClientDBUtils::DataSetInEdit(*bill))
        bill->Edit();
    const TqzRefBillDataObject *header = refBill->BillData.get();
    const auto set = [bill](const char *field, const QVariant &value) {
        bill->FieldByName(QString::fromLatin1(field)).SetValue(value);
    };
    // A reference already used up leaves the bill's reference as it was.
    if (!header->RefCompleted)
        set("refbill_Id", header->Id);
    // A "ProduceOut" reference does not bring its partner: the bill keeps the one it has.
    if (!isRefKind(refBillTypeCode, "ProduceOut"))
        set("partner_id", header->PartnerId);
    set("discrate", header->DiscRate);
    set("totalmoney", header->TotalMoney);
    set("curmoney", 0);
    set("giveupmoney", header->GiveupMoney);
    set("MaterialFlowMoney", header->MaterialFlowMoney);
    // The reference's carrier comes with its freight.
    if (header->MaterialFlowCompanyId > 0)
        set("materialflowcompany_id", header->MaterialFlowCompanyId);
    // A virtual step of its own, so a bill type can choose the store house differently without
    // repeating the rest of the header.
    DoRefCopyBillStorehouse(refBill->BillData.get());
    // A store house of 0 is turned into null, so the field holds either an id or nothing.
    // DoRefCopyBillStorehouse here writes ids above 0 only, so a 0 was on the bill before or comes
    // from an override.
    TDAField &store = bill->FieldByName(QStringLiteral("DESTSTOREHOUSE_ID"));
    if (!store.IsNull() && store.AsLargeInt() == 0)
        store.SetValue(QVariant());
    set("remark", header->Remark);
    set("REMARK2", header->Remark2);
    set("CUSTOMCODE", header->CustomCode);
    set("Mission", header->Mission);
}

void TqzBillActionHandler::DoRefCopyBillStorehouse(TqzRefBillDataObject *refBillData)
{
    // A reference without a store house leaves the one already on the bill.
    if (refBillData->DestStorehouseId > 0)
        GetBillDataSet()->FieldByName(QStringLiteral("DestStorehouse_Id")).SetValue(refBillData->DestStorehouseId);
}

// Adds one line in a fixed order: goods, plain fields, prices, store house, id, serial numbers.
// Each stage relies on those before it, and the line may still be in edit mode at the end, so the
// caller posts it.
void TqzBillActionHandler::DoRefCopyDetailFields(TqzRefBillDetailDataObject *refLine, const QString &refBillTypeCode)
{
    TDADataTable *lines = GetDetailDataSet();
    lines->DisableControls();
    const auto enable = qScopeGuard([lines] { lines->EnableControls(); });
    const auto set = [lines](const char *field, const QVariant &value) {
        lines->FieldByName(QString::fromLatin1(field)).SetValue(value);
    };
    const auto isNull = [lines](const char *field) { return lines->FieldByName(QString::fromLatin1(field)).IsNull(); };
    // Without a goods list there is no goods info, and GoodsInput is then written as an empty
    // text.
    const TqzGoodsInfo *goods = GoodsList ? GoodsList->AddGoods(refLine->GoodsId) : nullptr;
    lines->Append();
    set("GOODS_ID", refLine->GoodsId);
    // Posted with nothing but the goods, so that the line's own rules fill it first. The values
    // set afterwards then replace what those rules gave; the other way round the rules could
    // overwrite the reference's values.
    lines->Post();
    lines->Edit();
    // A price the line's rules refuse leaves the one the goods gave.
    try {
        set("PRICE", refLine->Price);
    } catch (const EqzAbort &) {
    } catch (const std::exception &) {
    }
    set("GoodsInput", goods ? goods->code : QString());
    set("RefBill_Id", m_refBill ? m_refBill->GetRefBillId() : 0);
    set("RefBillDetail_Id", refLine->Id);
    set("BASEGOODSID", refLine->BaseGoodsId);
    set("GoodsRate", refLine->GoodsRate);
    set("MultiUnitDescript", refLine->MultiUnitDescript);
    set("MultiUnitQty", refLine->MultiUnitQty);
    set("IsPromotionPrice", refLine->IsPromotionPrice);
    set("IsPromotionDiscount", refLine->IsPromotionDiscount);
    set("Remark", refLine->Remark);
    set("Remark1", refLine->Remark1);
    set("Remark2", refLine->Remark2);
    set("Remark3", refLine->Remark3);
    set("Remark4", refLine->Remark4);
    set("CostEcc", refLine->CostEcc);
    set("Batch_Id", refIdOrNull(refLine->BatchId));
    set("Made_Date", refDateOrNull(refLine->MadeDate));
    set("Over_Date", refDateOrNull(refLine->OverDate));
    set("FACTORYID", refLine->FactoryId);
    set("Area", refLine->Area);
    set("Batch_Code", refLine->BatchCode);
    // A line that has no id yet is posted once more, now with its fields filled in, and stays in
    // edit mode for the price step.
    if (isNull("Id_"))
        repostLine(*lines);
    DoRefCopyDetailPrices(refLine, refBillTypeCode);
    // Must follow the prices, because DoRefCopyDetailPrices also writes the store house, even a 0.
    // With 0 on the line and 7 on the reference's header, the field first becomes 0 and then 7
    // here.
    DoRefCopyDetailStorehouse(refLine);
    if (isNull("Id_"))
        repostLine(*lines);
    // Neither amount may stay null. What the copy and the line's rules left open becomes 0.
    for (const char *field : {"TotalMoney", "Tax"})
        if (isNull(field)) {
            // Recalculation is off while the 0 is written and posted, so that it does not set off
            // new amounts for the line. The guard sits inside the loop and turns it on again
            // before the next field, also when the post throws.
            if (Recalc)
                Recalc->Disabled = true;
            const auto enableRecalc = qScopeGuard([this] {
                if (Recalc)
                    Recalc->Disabled = false;
            });
            if (!TqzClientDBUtils::DataSetInEdit(*lines))
                lines->Edit();
            set(field, 0);
            repostLine(*lines);
        }
    // Lines of goods bills get their id here.
    if (isNull("Id_")) {
        // The last resort, when none of the posts above has given the line an id. The serial
        // numbers below are tied to this id, so it must exist by then.
        if (!TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Edit();
        set("Id_", Framework()->GetId());
        repostLine(*lines);
    }
    if (GetSequenceSupported()) {
        const qint64 lineId = lines->FieldByName(QStringLiteral("Id_")).AsLargeInt();
        const TqzSequenceSupportType type = BillConfig->SequenceSupportType;
        if (TqzBillSequenceProcessor *serials = SequenceProcessor(); serials && (type == stOutPut || type == stDynamic))
            // A line without a store house (none or 0) has chosen in none.
            serials->AddOutStockList(lineId, refLine->DestStorehouseId > 0 ? refLine->DestStorehouseId : -1);
        // The first id is the new line's, the second the reference line's, under which the server
        // holds the serial numbers to copy.
        DoRefCopySequenceDetail(lineId, refLine->Id);
    }
}

// Sets the quantity before the money, because the total of a partly used line is worked out from
// the quantity in the table.
void TqzBillActionHandler::DoRefCopyDetailPrices(TqzRefBillDetailDataObject *refLine, const QString &refBillTypeCode)
{
    TDADataTable *lines = GetDetailDataSet();
    if (!TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Edit();
    const auto set = [lines](const char *field, const QVariant &value) {
        lines->FieldByName(QString::fromLatin1(field)).SetValue(value);
    };
    // What of the reference line is not taken over yet.
    double qty = refLine->Qty;
    // With Qty 10 and Qty2 4 the line gets 6; with 10 and 10 it gets 1, not 0. With Qty2 above
    // Qty, or a completed reference, the full Qty is taken.
    if (!(m_refBill && m_refBill->GetRefCompleted()) && refLine->Qty >= refLine->Qty2)
        qty = refLine->Qty == refLine->Qty2 ? 1 : refLine->Qty - refLine->Qty2;
    set("qty", qty);
    set("costprice", refLine->CostPrice);
    // A rate of 0 is a real tax rate and is copied; a negative one leaves the line's own.
    if (refLine->TaxRate >= 0)
        set("taxrate", refLine->TaxRate);
    // From here on a 0 counts as not given, so the value the line already has is kept.
    if (refLine->DiscRate > 0)
        set("discrate", refLine->DiscRate);
    if (refLine->TaxPrice > 0)
        set("TAXPRICE", refLine->TaxPrice);
    if (refLine->Price2 > 0)
        set("price2", refLine->Price2);
    if (refLine->TotalMoney2 > 0)
        set("totalmoney2", refLine->TotalMoney2);
    if (refLine->RetailPrice > 0)
        set("RetailPrice", refLine->RetailPrice);
    if (refLine->RetailSum > 0)
        set("RetailSum", refLine->RetailSum);
    if (!isRefPriceKind(refBillTypeCode)) {
        // An untouched reference line hands over its total as it stands. A price of 0 is written
        // out, so that a price from the goods does not remain. Otherwise the total is made anew:
        // with 6 of 10 left at a tax price of 11.3 it is 67.8.
        if (refLine->Qty2 == 0 && refLine->Price != 0)
            set("TotalMoney", refLine->TotalMoney);
        else if (refLine->Price == 0)
            set("Price", 0);
        else
            set("TotalMoney", TqzNumericUtiles::RoundEx(lines->FieldByName(QStringLiteral("Qty")).AsFloat() *
                                                            refLine->TaxPrice,
                                                        4));
    }
    // Here 0 is written too; only a negative id is skipped. DoRefCopyDetailStorehouse then
    // replaces the 0 if the reference's header has a store house.
    if (refLine->DestStorehouseId >= 0) {
        if (!TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Edit();
        set("DESTSTOREHOUSE_ID", refLine->DestStorehouseId);
    }
    // A price bill gives prices only: the bill's recalculation makes the
    // line's amounts from them, as it does for a price the user types.
    if (isRefPriceKind(refBillTypeCode) && Recalc && !Recalc->Disabled) {
        Recalc->ReCalc(lines->FieldByName(QStringLiteral("PRICE")), *lines);
        // The recalculation may have ended edit mode, so it is entered again for whatever the
        // caller sets next.
        if (!TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Edit();
    }
}

// The line's own store house wins, then that of the reference's header. If neither is above 0 the
// field is left alone.
void TqzBillActionHandler::DoRefCopyDetailStorehouse(TqzRefBillDetailDataObject *refLine)
{
    qint64 store = refLine->DestStorehouseId;
    if (store <= 0 && m_refBill)
        store = m_refBill->BillData->DestStorehouseId;
    if (store <= 0)
        return;
    TDADataTable *lines = GetDetailDataSet();
    if (!TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Edit();
    lines->FieldByName(QStringLiteral("DESTSTOREHOUSE_ID")).SetValue(store);
}

// By field name: the server's rows need not list the columns in the
// table's order.
void TqzBillActionHandler::DoRefCopySequenceDetail(qint64 newDetailId, qint64 refDetailId)
{
    TDADataTable fetched;
    OpenBySelect(fetched, QStringLiteral("select * from SequenceDetail where BillDetailId=%1").arg(refDetailId));
    TDADataTable *serials = BillDataObject->GetSequenceDetailDataSet();
    // Nothing to do for a bill without a serial table or a reference line without serial numbers;
    // no ids are drawn then.
    if (!serials || fetched.IsEmpty())
        return;
    // The copied rows are posted without the table's before-post handler, and with the filter off,
    // so that a row just added is not hidden by it.
    serials->SetBeforePost(nullptr);
    serials->SetFiltered(false);
    const int count = fetched.RecordCount();
    // The ids are reserved in one call, whose result is taken as the last of the block: for 3 rows
    // and a result of 103 the rows get 101, 102 and 103.
    qint64 id = Framework()->GetStepId(count) - count + 1;
    for (int i = 0; i < count; ++i) {
        const QList<QVariant> &row = fetched.RowValues(i);
        const QDateTime now = QDateTime::currentDateTime();
        serials->Append();
        // Columns the bill's table does not have are skipped, and so are calculated ones, which
        // are not stored.
        for (int f = 0; f < fetched.FieldCount(); ++f)
            if (TDAField *field = serials->FindField(fetched.Field(f).Name()); field && !field->Calculated())
                field->SetValue(row.value(f));
        // These fields must be set after the copy loop, which has just brought in the reference's
        // own ids and dates. Otherwise the rows would still belong to the reference bill.
        serials->FieldByName(QStringLiteral("Id_")).SetValue(id++);
        serials->FieldByName(QStringLiteral("cd_")).SetValue(now);
        serials->FieldByName(QStringLiteral("md_")).SetValue(now);
        serials->FieldByName(QStringLiteral("BillId")).SetValue(BillId);
        serials->FieldByName(QStringLiteral("BillDetailId")).SetValue(newDetailId);
        serials->FieldByName(QStringLiteral("IsNew")).SetValue(0);
        serials->Post();
    }
}
