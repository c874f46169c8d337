/*
 * Checks a bill before it is saved and settles what happens when goods are put on a line.
 * CheckBill tests the header first, then walks the lines, calling the serial processor for each,
 * and last compares sums and duplicates over the whole bill; it stops at the first failure, with
 * false telling the caller not to save. The line checks work on the current row of the detail
 * table, so its cursor is the shared state and methods that move it must put it where the caller
 * expects. Choosing goods goes through CheckSelectedGoods, which may merge the new line into an
 * existing one.
 */
#include "qzBillValidator.h"

#include "qzBillAction.h"
#include "qzBillConfig.h"
#include "qzBillDataObject.h"
#include "qzBillGoodsList.h"
#include "qzBillSequenceSupport.h"

#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzDisabledControls.h"
#include "qzFramework.h"
#include "qzFrameworkIntf.h"
#include "qzROMapping.h"

#include "qzDecimal.h"
#include "qzExceptions.h"

#include "DADataTable.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtGui/QAction>

#include <optional>

namespace {

// These types are exempt from the period's start date in CheckBill.
const QStringList kInitialStockTypes{QStringLiteral("IniGoodsStock"), QStringLiteral("IniAngencyIn"),
                                     QStringLiteral("IniAngencyOut")};

// Drops the time of day. In this format text order is date order: "2024-03-09" sorts before
// "2024-03-10".
QString dayText(const QDateTime &time)
{
    return time.date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TqzBillValidator::TqzBillValidator(TqzBillActionHandler *actionHandler) : TqzBillHelperObject(actionHandler) {}

// The cast holds because the constructor accepts nothing but a TqzBillActionHandler.
TqzBillActionHandler *TqzBillValidator::handler() const
{
    return static_cast<TqzBillActionHandler *>(ActionHandler());
}

QString TqzBillValidator::layoutCaption(const QString &controlName) const
{
    QWidget *form = GetActionForm();
    if (!form)
        return QString();
    // A form without such a layout item raises; the tip then just lacks the caption, and the check
    // still gives its result.
    try {
        return TqzClientUtils::FindLayOutItem(form, controlName)->Caption();
    } catch (const EqzError &) {
        return QString();
    }
}

void TqzBillValidator::focusControl(const QString &name) const
{
    if (IqzBillForm *form = GetFormIntf())
        form->SetControlFocus(name);
}

bool TqzBillValidator::CheckBill()
{
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    TqzBillConfiguration *config = GetBillConfig();
    // Posts a pending header edit first, so that the tests below read posted values.
    if (TqzClientDBUtils::DataSetInEdit(*bill))
        bill->Post();
    if (bill->FieldByName(QStringLiteral("BillMaker_id")).IsNull()) {
        ShowTip(QStringLiteral("请选择制单人！"));
        focusControl(QStringLiteral("edBillMaker"));
        return false;
    }
    if (bill->FieldByName(QStringLiteral("Operator_id")).IsNull()) {
        ShowTip(QStringLiteral("请选择%1！").arg(layoutCaption(QStringLiteral("edOperator"))));
        focusControl(QStringLiteral("edOperator"));
        return false;
    }
    const QDateTime billDate = bill->FieldByName(QStringLiteral("BillDate")).AsDateTime();
    const QDateTime begin = ClientConfig()->PeromidBeginDate;
    // Without a valid period start there is no lower limit.
    if (!config->IsBillType(kInitialStockTypes) && begin.isValid() && billDate < begin) {
        ShowTip(QStringLiteral("制单日期不能小于本期开始日期:\r“%1”!").arg(dayText(begin)));
        return false;
    }
    // Compared as days, not times: a hope date of May 2, 08:00 passes on a bill made on May 2,
    // 10:00.
    if (config->UseHopeDate && !bill->FieldByName(QStringLiteral("HopeDate")).IsNull() &&
        dayText(bill->FieldByName(QStringLiteral("HopeDate")).AsDateTime()) < dayText(billDate)) {
        if (config->IsBillType(QStringList{QStringLiteral("Purchase"), QStringLiteral("SaleReturn")}))
            ShowTip(QStringLiteral("付款日期不能小于制单日期"));
        else if (config->IsBillType(QStringList{QStringLiteral("Sale"), QStringLiteral("PurchaseReturn")}))
            ShowTip(QStringLiteral("收款日期不能小于制单日期"));
        focusControl(QStringLiteral("edHopeDate"));
        return false;
    }
    // What follows concerns goods lines, so other bills are finished after the header checks.
    if (!config->IsGoodsBill)
        return true;

    // On these types a line may have a zero, negative or empty quantity.
    const bool anyQty = config->IsBillType(
        QStringList{QStringLiteral("StockCheck"), QStringLiteral("IniGoodsStock"), QStringLiteral("SequenceChange")});
    TqzDecimal freight; // the lines' freights as currency, four decimals each
    // Null when the bill has no serial support; both the line check and the duplicate check are
    // then left out.
    TqzBillSequenceProcessor *serials = handler()->GetSequenceSupported() ? handler()->SequenceProcessor() : nullptr;
    // The grid follows the walk once, at its end or before a line is
    // shown to the user, not at every line.
    std::optional<TqzDisabledControls> walking(lines);
    lines->First();
    // Next stands only at the end of the body, so each path that goes on must either reach it or
    // have deleted the row.
    while (!lines->Eof()) {
        if (lines->FieldByName(QStringLiteral("GOODS_ID")).IsNull()) {
            // The grid must follow again before the tip or question, so that the user sees which
            // line is meant.
            walking.reset();
            // A sole line without goods is not offered for deletion, as the bill would be left
            // without lines.
            if (!config->AllowEmptyDetail && lines->RecordCount() == 1) {
                ShowTip(QStringLiteral("请选择商品!"));
                FocusField(QStringLiteral("GOODS_ID"));
                return false;
            }
            if (!AskWithCancel(QStringLiteral("单据明细中存在没有选择商品的行，是否删除此行信息？"))) {
                FocusField(QStringLiteral("GOODS_ID"));
                return false;
            }
            lines->Delete();
            if (lines->IsEmpty()) {
                // Reached when the deleted line was the last one left; a bill that must have lines
                // is then refused.
                if (!config->AllowEmptyDetail)
                    return false;
                break;
            }
            walking.emplace(lines);
            // No Next here: after Delete the cursor is already on the following row, and moving on
            // would skip it unchecked.
            continue;
        }
        if (!anyQty) {
            const TDAField &qty = lines->FieldByName(QStringLiteral("QTY"));
            // A null quantity is refused in the same way as zero.
            if (qty.IsNull() || qty.AsFloat() <= 0) {
                walking.reset();
                TcxGridDBColumn *column = GetFormIntf() ? GetFormIntf()->GetGridColumn(QStringLiteral("qty")) : nullptr;
                ShowTip((column ? column->Caption() : QStringLiteral("数量")) + QStringLiteral("必须大于0,请重新输入！"));
                FocusField(QStringLiteral("qty"));
                return false;
            }
        }
        if (config->MultiStoreHouse && !ValidatMultiStoreHouse())
            return false;
        // Without recalculation the line total follows the shown subtotal;
        // a line whose subtotal nobody computed keeps its own total.
        if (!lines->ReadOnly() && !config->AutoReCalc) {
            if (const TDAField *sum = lines->FindField(QStringLiteral("DetailSum")); sum && !sum->IsNull()) {
                // Read before Edit, so the total takes the subtotal as it was before the line
                // entered edit state.
                const double value = sum->AsFloat();
                lines->Edit();
                lines->FieldByName(QStringLiteral("TOTALMONEY")).SetValue(value);
                lines->Post();
            }
        }
        if (serials) {
            // The processor's tip is shown already: a failing count only
            // stops the save, with the quantity focused.
            try {
                // Tests the current line only, so it has to run inside the walk; lines without
                // serial-managed goods return at once.
                serials->CheckSequenceBeforeSave();
            } catch (const std::exception &) {
                walking.reset();
                FocusField(QStringLiteral("qty"));
                return false;
            }
        }
        // The currency value comes as a whole number of ten-thousandths, 12.5 as 125000, so the
        // sum has no rounding error. Null freights are left out and count as zero.
        if (const TDAField *line = lines->FindField(QStringLiteral("totalmoney3")); line && !line->IsNull())
            freight = freight + TqzDecimal::FromScaled(line->AsCurrency(), 4);
        lines->Next();
    }
    walking.reset();
    // Needs all lines' serial rows together, so it comes after the walk. It shows its own tip.
    if (serials && serials->CheckDuplicated())
        return false;
    if (config->HasFreight) {
        // The match must be exact: for a freight of 100, shares of 33.33, 33.33 and 33.34 pass,
        // while three times 33.33 gives 99.99 and is refused.
        if (TqzDecimal::FromScaled(bill->FieldByName(QStringLiteral("TotalMoney1")).AsCurrency(), 4).Compare(freight) != 0) {
            ShowTip(QStringLiteral("运费分摊不正确，请检查!"));
            return false;
        }
        // A carrier is demanded only when there is freight to pay.
        if (freight.Sign() > 0 && bill->FieldByName(QStringLiteral("Vendor_Id")).IsNull()) {
            ShowTip(QStringLiteral("请选择运输单位!"));
            focusControl(QStringLiteral("edOtherFeePartner"));
            return false;
        }
    }
    return true;
}

bool TqzBillValidator::ValidatMultiStoreHouse()
{
    const TDAField &store = GetDetailDataSet()->FieldByName(QStringLiteral("DestStorehouse_Id"));
    // An id of 0 means no store house, just as null does.
    if (!store.IsNull() && store.AsLargeInt() != 0)
        return true;
    ShowTip(QStringLiteral("请选择%1！").arg(layoutCaption(QStringLiteral("edStoreHouse"))));
    // Goes to the line's cell if that column is shown, otherwise to the store house control on the
    // form.
    if (IsFieldVisible(QStringLiteral("DestStoreHouse_Id")))
        FocusField(QStringLiteral("DestStoreHouse_Id"));
    else
        focusControl(QStringLiteral("edStoreHouse"));
    return false;
}

// Returns whether the caller may go on, not whether something was saved: true also stands for
// "nothing to save" and for "do not save".
bool TqzBillValidator::CheckToSave()
{
    IqzBillForm *form = GetFormIntf();
    auto *save = form ? qobject_cast<QAction *>(form->GetFormComponent(QStringLiteral("actSave"))) : nullptr;
    if (!save)
        return false;
    // Actions have no update event here: a form that keeps their state by
    // hand offers "UpdateActions", which runs first.
    QWidget *widget = GetActionForm();
    // The method is looked up first because it is optional; invoking one the form lacks would only
    // log a warning.
    if (widget && widget->metaObject()->indexOfMethod("UpdateActions()") >= 0)
        QMetaObject::invokeMethod(widget, "UpdateActions");
    // The enabled state of the save action serves as the sign of unsaved changes, which is why it
    // is brought up to date first.
    if (!save->isEnabled())
        return true;
    switch (Choice(QStringLiteral("单据内容已经改变，是否保存？"), QStringLiteral("提示"))) {
    case pdrYes:
        // An exception from saving passes through to the caller, so true is not returned then.
        handler()->SaveBill();
        return true;
    case pdrNo:
        return true;
    // Cancel or a closed question keeps the user on the bill.
    default:
        return false;
    }
}

bool TqzBillValidator::CheckSelectedGoods(TqzGoodsInfo *goodsInfo)
{
    TqzBillConfiguration *config = GetBillConfig();
    if (config->ShowStockQty && goodsInfo) {
        TDADataTable *lines = GetDetailDataSet();
        if (!TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Edit();
        // Stock is converted by the unit rate: a StockQty of 5 with a UnitRate of 12 shows as 60.
        lines->FieldByName(QStringLiteral("qty2")).SetValue(goodsInfo->StockQty * goodsInfo->UnitRate);
        lines->FieldByName(QStringLiteral("HelpQty2")).SetValue(goodsInfo->StockHelpQty);
    }
    // Bills that allow the same goods on several lines skip the duplicate search.
    if (config->GetCanMultiInfo())
        return true;
    // CheckDuplicatedLine uses the goods without a null test, so the silent abort has to come
    // first.
    if (!goodsInfo)
        Abort();
    return CheckDuplicatedLine(goodsInfo);
}

bool TqzBillValidator::CheckDuplicatedLine(TqzGoodsInfo *goodsInfo)
{
    TDADataTable *lines = GetDetailDataSet();
    // Remembered before the search moves the cursor; the id is the way back to the new line.
    const QVariant id = lines->FieldByName(QStringLiteral("id_")).Value();
    const QVariant inOut = lines->FieldByName(QStringLiteral("INOUT")).Value();
    lines->DisableControls();
    // Turns the controls on again on each way out, including an exception from the serial dialog.
    struct Enable
    {
        TDADataTable *t;
        ~Enable() { t->EnableControls(); }
    } enable{lines};
    lines->First();
    bool found = false;
    // Goods with a batch match on goods and batch, others on goods and direction. Without a batch,
    // an incoming line (INOUT 1) is searched only when CostEcc is 2; otherwise found stays false
    // and the line is kept as a separate one.
    if (goodsInfo->BatchId > 0)
        found = lines->Locate(QStringLiteral("BaseGoodsid;batch_Id"), {goodsInfo->BaseGoodsId, goodsInfo->BatchId});
    else if (goodsInfo->CostEcc == 2 || inOut.toInt() != 1)
        found = lines->Locate(QStringLiteral("BaseGoodsId;InOut"), {goodsInfo->BaseGoodsId, inOut});
    // The search can hit the new line itself, which is no duplicate.
    if (found && lines->FieldByName(QStringLiteral("id_")).Value() != id) {
        // Kept because finding and deleting the new line below moves the cursor away from the
        // duplicate.
        const TDABookmark duplicate = lines->GetBookmark();
        if (!goodsInfo->SequenceManage) {
            lines->Edit();
            // Choosing the goods again counts as one more piece: a line with 3 becomes 4.
            lines->FieldByName(QStringLiteral("Qty")).SetValue(lines->FieldByName(QStringLiteral("Qty")).AsFloat() + 1);
            lines->Post();
            // The quantity of serial-managed goods must equal their serial rows, so it is not
            // raised by one; the dialog adds numbers and sets it. The cursor is on the existing
            // line here, so the dialog works for that one.
            lines->Edit();
        } else if (TqzBillSequenceProcessor *serials = handler()->SequenceProcessor()) {
            // More serial numbers go onto the line that has the goods.
            TqzBillGoodsList *goods = handler()->GoodsList;
            serials->GoodsInfo = goods ? goods->CurGoodsInfo() : nullptr;
            serials->BatchId = lines->FieldByName(QStringLiteral("batch_id")).AsLargeInt();
            serials->Execute();
        }
        // The new line goes, as its goods are now on the other one, which becomes the current
        // line. The false result tells the caller not to fill the line.
        if (lines->Locate(QStringLiteral("id_"), {id}))
            lines->Delete();
        lines->GotoBookmark(duplicate);
        return false;
    }
    // No duplicate: back to the line the search started from, which the caller goes on filling.
    lines->Locate(QStringLiteral("id_"), {id});
    return true;
}

void TqzBillValidator::ValidateDetailGoods(qint64 goodsId)
{
    if (goodsId <= 0)
        throw EqzError(QStringLiteral("没有选择商品!"));
    TqzBillConfiguration *config = GetBillConfig();
    // Direction for the price lookup: 1 on purchase bills, -1 on sale bills, 0 otherwise. The
    // retail condition below overrides all three with -1.
    int inOut = config->IsActionType(atPurchaseBill) ? 1 : config->IsActionType(atSaleBill) ? -1 : 0;
    if (config->NeedRetailInfo && config->GetOtherPriceInfo)
        inOut = -1;
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    IqzClientBaseInfo *baseInfo = Framework()->GetBaseInfoInterface();
    if (!baseInfo)
        throw EqzError(QStringLiteral("没有基本信息模块！"));
    // The list call takes ids wrapped in tildes, so goods 42 are asked for as "~42~". One id is
    // asked for, hence item 0 below.
    const std::unique_ptr<TqzGoodsArray> list = baseInfo->GetGoodsInfoList(
        QStringLiteral("~%1~").arg(goodsId), bill->FieldByName(QStringLiteral("Partner_Id")).AsLargeInt(),
        lines->FieldByName(QStringLiteral("DestStorehouse_id")).AsLargeInt(),
        bill->FieldByName(QStringLiteral("BillDate")).AsDateTime(), handler()->GetStockCheckDate(),
        ClientConfig()->ShopId, inOut, config->GetRecentPrice, config->GetTrackInfo, config->GetOtherPriceInfo,
        config->GetPromotionInfo, config->GetNeedFillMultiInfo(), lines->FieldByName(QStringLiteral("Qty")).AsFloat());
    // Goods deleted on the server since the line took them: the line stays
    // as it is and the user learns which goods are gone.
    if (!list || list->GetCount() == 0) {
        ShowTip(QStringLiteral("没有找到商品！商品编号：%1").arg(goodsId));
        return;
    }
    TqzGoodsInfo *goods = list->GetItem(0);
    // The line's batch is carried over, so that filling the line from the fresh goods data keeps
    // it.
    goods->BatchId = lines->FieldByName(QStringLiteral("batch_id")).AsLargeInt();
    if (config->CostFromStock) {
        if (!TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Edit();
        const double rate = lines->FieldByName(QStringLiteral("GOODSRATE")).AsFloat();
        // Converts the cost from the line's old unit rate to the new one, with four decimals: 2.5
        // at rate 1 becomes 30 at rate 12, and 10 at rate 3 becomes 3.3333 at rate 1. A rate of 0
        // gives cost 0 instead of a division by zero.
        const double cost = rate != 0 ? std::round(lines->FieldByName(QStringLiteral("costprice")).AsFloat() *
                                                   goods->UnitRate / rate * 10000) /
                                            10000
                                      : 0;
        lines->FieldByName(QStringLiteral("costprice")).SetValue(cost);
        // Only MoveGoods bills use the cost as price; on the others that take their cost from
        // stock the price is reset to 0.
        lines->FieldByName(QStringLiteral("price")).SetValue(config->IsBillType(QStringLiteral("MoveGoods")) ? cost : 0.0);
        if (config->IsBillType(QStringLiteral("StockCheck"))) {
            lines->FieldByName(QStringLiteral("qty2")).SetValue(goods->StockQty);
            // Counted less stock: a count of 8 against a stock of 10 gives -2.
            lines->FieldByName(QStringLiteral("qty3")).SetValue(lines->FieldByName(QStringLiteral("qty")).AsFloat() -
                                                                 goods->StockQty);
        }
    }
    // Runs last, after the cost fields are set, and receives the goods with the batch already in
    // place.
    handler()->AfterGoodsSelected(goods);
}

bool TqzBillValidator::CheckZero(const QString &fieldName, bool allowZero)
{
    // With the price check switched off in the client settings, any value passes.
    if (!ClientConfig()->CheckPrice)
        return true;
    // Negative values fail along with zero, and then get the same message.
    if (GetDetailDataSet()->FieldByName(fieldName).AsFloat() > 0)
        return true;
    IqzBillForm *form = GetFormIntf();
    TcxGridDBColumn *column = form ? form->GetGridColumn(fieldName) : nullptr;
    const QString caption = column ? column->Caption() : fieldName;
    TqzGoodsInfo *goods = ActionHandler()->GoodsList ? ActionHandler()->GoodsList->CurGoodsInfo() : nullptr;
    const QString name = goods ? goods->name : QString();
    // Focused before the message, so that the user sees the cell in question and is already in it
    // afterwards.
    FocusField(fieldName);
    // A zero that is allowed still needs the user's consent; the answer becomes the result.
    if (allowZero)
        return AskWithCancel(QStringLiteral("[%1] 的%2为“0”, 是否继续？").arg(name, caption));
    ShowTip(QStringLiteral("[%1] 的%2必须“ > 0”!").arg(name, caption));
    return false;
}
