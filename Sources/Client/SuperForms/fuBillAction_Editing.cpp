// The bill form while the user edits: rounding and recalculation of
// changed fields, goods chosen by code or through the selector, units per
// goods, the discount limits, the header's partner and store house, and
// the grid's entry and exit.
#include "fuBillAction.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "Actions/qzBillRecalc.h"
#include "Actions/qzBillValidator.h"
#include "BaseInfoObjects/fuStorePlaceManage.h"
#include "Selectors/qzGoodsSelector.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzGridUtils.h"
#include "qzNumericUtiles.h"
#include "qzProgressBar.h"
#include "qzROMapping.h"
#include "qzServiceProxy.h"
#include "ybKeyValueEdit.h"

#include "qzExceptions.h"

#include "cxDropDownEdit.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names)
        if (name.compare(QLatin1StringView(candidate), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The value re-set to the precision of a display format.
// The value as the field reads it: a currency or decimal field holds its
// value in a type of its own, which QVariant cannot turn into a double.
QVariant rounded(const QString &format, double value)
{
    return TqzNumericUtiles::FormatFloatEx(format, value).toDouble();
}

} // namespace

// A field of the bill table: its money fields keep the money format.
void TqzBillActionForm::billFieldChange(TDADataTable &, TDAField &field)
{
    if (m_fieldChanging || field.IsNull())
        return;
    m_fieldChanging = true;
    const auto restore = qScopeGuard([this] { m_fieldChanging = false; });
    roundField(field, true);
    if (field.Name().compare(QStringLiteral("BillDate"), Qt::CaseInsensitive) == 0)
        SetHopeDateFromPartner();
}

void TqzBillActionForm::roundField(TDAField &field, bool billTable)
{
    const TDADataType type = field.DataType();
    if (field.IsNull() ||
        !(type == TDADataType::Float || type == TDADataType::Currency || type == TDADataType::Decimal))
        return;
    TqzClientConfig *config = ClientConfig();
    const QString name = field.Name();
    QString format;
    if (billTable) {
        if (isOneOf(name, {"TotalMoney", "TotalMoney2", "TotalMoney3", "RetailSum", "GiveupMoney", "CurMoney",
                           "MaterialFlowMoney", "Tax"}))
            format = config->MoneyFormat;
    } else if (isOneOf(name, {"TaxPrice", "DiscPrice", "CostPrice", "CostPrice2", "CostPrice3", "Price", "Price2",
                              "Price3", "RetailPrice"})) {
        format = config->PriceFormat;
    } else if (isOneOf(name, {"Qty", "Qty2", "Qty3", "HelpQty", "HelpQty2", "HelpQty3"})) {
        format = config->QtyFormat;
    } else if (isOneOf(name, {"TotalMoney", "TotalMoney2", "Tax", "DetailSum", "RetailSum"})) {
        format = config->MoneyFormat;
    }
    if (format.isEmpty())
        return;
    const QVariant value = rounded(format, field.AsFloat());
    if (value.toDouble() != field.AsFloat())
        field.SetValue(value);
}

// A line field changed: quantities bring their dependent values, made
// dates their expiry; the field is rounded, the line recalculated and every
// field of the line rounded, with the change events off meanwhile.
void TqzBillActionForm::detailFieldChange(TDADataTable &table, TDAField &field)
{
    TqzBillActionHandler *h = m_handler;
    if (m_fieldChanging || !h || h->Filling || h->IsDestroying)
        return;
    m_fieldChanging = true;
    const auto restore = qScopeGuard([this] { m_fieldChanging = false; });
    TqzBillConfiguration *config = h->BillConfig;
    const QString name = field.Name();
    TqzGoodsInfo *goods = h->GoodsList ? h->GoodsList->CurGoodsInfo() : nullptr;
    if (config->IsGoodsBill && name.compare(QStringLiteral("Qty"), Qt::CaseInsensitive) == 0) {
        if (config->GetCanMultiInfo() && !h->GoodsSelecting)
            h->FillMultiInfo();
        if (config->NeedRetailInfo)
            h->FillRetailInfo(goods);
        if (goods) {
            if (TDAField *help = table.FindField(QStringLiteral("HelpQty")))
                help->SetValue(goods->HelpRate > 0 ? field.AsFloat() *
                                                         table.FieldByName(QStringLiteral("GoodsRate")).AsFloat() /
                                                         goods->HelpRate
                                                   : 0.0);
            const TDAField *costEcc = table.FindField(QStringLiteral("CostEcc"));
            if (config->CostFromStock && costEcc && costEcc->AsInteger() < 2)
                h->RefreshGoodsCostPrice(false);
        }
    }
    if (config->IsGoodsBill && name.compare(QStringLiteral("Made_Date"), Qt::CaseInsensitive) == 0) {
        if (TDAField *over = table.FindField(QStringLiteral("Over_Date"))) {
            if (goods && !field.IsNull())
                over->SetValue(field.AsDateTime().addDays(goods->GuaranteeDays));
            else
                over->Clear();
        }
    }
    // A rate the user types into the line's discount cell is held against
    // the user's lowest rate, rounded to two decimals first.
    if (name.compare(QStringLiteral("DiscRate"), Qt::CaseInsensitive) == 0 && !m_exiting && m_inGrid &&
        !h->GoodsSelecting && !field.IsNull() &&
        cvBillDetail->FocusedColumn() == GetGridColumnByName(QStringLiteral("cvBillDetailDiscRate")) &&
        !CheckDiscountRate(field.AsFloat())) {
        const QVariant before = field.OldValue();
        field.SetValue(before.isNull() ? QVariant(100.0) : before);
        cvBillDetail->setFocus();
        throw EqzAbort();
    }
    roundField(field, false);
    const TDADataType type = field.DataType();
    const bool number = type == TDADataType::Float || type == TDADataType::Currency ||
                        type == TDADataType::Decimal || type == TDADataType::SmallInt || type == TDADataType::Integer;
    if (config->AutoReCalc && h->Recalc && number) {
        cvBillDetail->BeginUpdate();
        const auto endUpdate = qScopeGuard([this] { cvBillDetail->EndUpdate(); });
        h->Recalc->ReCalc(field, table);
    }
    for (int i = 0; i < table.FieldCount(); ++i)
        roundField(table.Field(i), false);
    DetailFieldChanged(table, field);
}

// Goods into lines: the ids as the selector gives them; the goods'
// information for this bill from the server, the lines' ids reserved at
// once, each goods filling a line (the current one first when the table has
// rows).
void TqzBillActionForm::AddDetailGoods(const QString &goodsIdText, int count)
{
    TqzBillActionHandler *h = m_handler;
    if (!h || goodsIdText.isEmpty() || count <= 0)
        return;
    TqzBillConfiguration *config = h->BillConfig;
    TqzProgressBar *progress = SimpleProgressBarObject();
    cdsBillDetail.DisableControls();
    // The goods are being selected, whoever passes them: the list brought
    // each goods' units and cost, so a line's quantity asks the server for
    // neither again.
    const bool selecting = h->GoodsSelecting;
    h->GoodsSelecting = true;
    const auto restore = qScopeGuard([this, h, progress, selecting] {
        h->GoodsSelecting = selecting;
        progress->Stop();
        cdsBillDetail.EnableControls();
    });
    if (count > 1)
        progress->StartWithTitle(QStringLiteral("正在从服务器获取商品信息..."));
    auto lineValue = [this](const char *name) -> QVariant {
        const TDAField *field = cdsBillDetail.Active() && cdsBillDetail.RecNo() > 0
                                    ? cdsBillDetail.FindField(QString::fromLatin1(name))
                                    : nullptr;
        return field && !field->IsNull() ? field->Value() : QVariant();
    };
    qint64 storeHouse = lineValue("DestStoreHouse_Id").toLongLong();
    if (config->IsBillType(QStringLiteral("MoveGoods")) ||
        (config->IsBillType(QStringLiteral("Split")) && lineValue("InOut").toInt() == -1))
        storeHouse = lineValue("SrcStoreHouse_Id").toLongLong();
    if (storeHouse <= 0)
        storeHouse = h->GetDestStorehouseId();
    double qty = lineValue("Qty").isNull() ? 1.0 : lineValue("Qty").toDouble() * lineValue("GoodsRate").toDouble();
    if (config->IsBillType(QStringList{QStringLiteral("CostChange"), QStringLiteral("StockCheck")}))
        qty = 0;
    int inOut = 0;
    if (config->IsBillType(QStringList{QStringLiteral("PURCHASEORDER"), QStringLiteral("PURCHASE"),
                                       QStringLiteral("PURCHASERETURN"), QStringLiteral("ANGENCYIN"),
                                       QStringLiteral("ANGENCYINRETURN")}))
        inOut = 1;
    else if (config->IsBillType(QStringList{QStringLiteral("SALEORDER"), QStringLiteral("SALE"),
                                            QStringLiteral("SALERETURN"), QStringLiteral("SALEANDRETURN"),
                                            QStringLiteral("ANGENCYOUT"), QStringLiteral("ANGENCYOUTRETURN")}))
        inOut = -1;
    IqzClientBaseInfo *baseInfo = Framework()->GetBaseInfoInterface();
    if (!baseInfo)
        throw EqzError(QStringLiteral("没有基本信息模块！"));
    const std::unique_ptr<TqzGoodsArray> list = baseInfo->GetGoodsInfoList(
        goodsIdText, cdsBill.FieldByName(QStringLiteral("Partner_Id")).AsLargeInt(), storeHouse,
        cdsBill.FieldByName(QStringLiteral("BillDate")).AsDateTime(), h->GetStockCheckDate(), h->GetShopId(), inOut,
        config->GetRecentPrice, config->GetTrackInfo, config->GetOtherPriceInfo, config->GetPromotionInfo,
        config->GetNeedFillMultiInfo(), qty);
    const int found = list ? list->GetCount() : 0;
    if (found == 0)
        return;
    // One request reserves the ids of all lines: the block's last id is
    // answered.
    qint64 nextId = Framework()->GetStepId(found) - found + 1;
    progress->StartWithTitle(QStringLiteral("正在填充商品,请稍候..."));
    for (int i = 0; i < found; ++i) {
        auto *goods = static_cast<TqzGoodsInfo *>(list->GetItem(i));
        if (i > 0 || cdsBillDetail.IsEmpty())
            cdsBillDetail.Append();
        else if (cdsBillDetail.State() == TDADatasetState::Browse)
            cdsBillDetail.Edit();
        TDAField &id = cdsBillDetail.FieldByName(QStringLiteral("Id_"));
        if (id.IsNull())
            id.SetValue(nextId++);
        // The list's item itself: it came with the server's prices, which
        // a copy by Assign would leave behind.
        h->AddDetailGoods(goods);
        if (cdsBillDetail.State() != TDADatasetState::Browse)
            cdsBillDetail.Post();
        progress->StepIt();
    }
    UpdateDetailInfo();
}

// The goods code cell: the selector with the typed text (one match is
// taken at once), the chosen goods into lines, then a new line or the next
// cell.
void TqzBillActionForm::goodsCodeButton(TcxCustomEdit *editor, bool byEnter)
{
    TqzBillActionHandler *h = m_handler;
    if (!h || h->BillStatus != bsNormal)
        return;
    h->GoodsSelecting = true;
    const auto restore = qScopeGuard([this, h] {
        h->GoodsSelecting = false;
        TqzGridUtils::SelectGridFocusedRecord(cvBillDetail);
    });
    h->BeforeGoodsSelect(editor);
    qzGoodsSelector::TqzGoodsSelector *selector = qzGoodsSelector::TqzGoodsSelector::CreateInstance();
    const bool hasGoods = cdsBillDetail.Active() && cdsBillDetail.RecNo() > 0 &&
                          !cdsBillDetail.FieldByName(QStringLiteral("Goods_Id")).IsNull();
    const bool unchanged = editor && editor->InnerEdit() && !editor->InnerEdit()->isModified();
    if (!(byEnter && unchanged && hasGoods)) {
        selector->QueryText = byEnter && editor ? editor->Text().trimmed() : QString();
        selector->StoreHouseId = h->GetGoodsSelectorStoreHouseId();
        if (!selector->Execute())
            throw EqzAbort();
        int count = 0;
        QString ids = selector->ResultAsDelimiterText(count, true);
        if (count == 0 && selector->GoodsInfo) {
            ids = QStringLiteral("~%1~").arg(selector->GoodsInfo->id);
            count = 1;
        }
        // The editor's text goes: the goods fill the line.
        if (auto *view = cxGridViewOf(editor))
            view->setFocus();
        AddDetailGoods(ids, count);
    }
    if (!h->GoodsList || h->GoodsList->GetCount() == 0)
        return;
    if (ClientConfig()->NewRowAfterFillGoods)
        cdsBillDetail.Append();
    else if (!byEnter)
        cvBillDetail->SetFocusedColumn(GetGridColumnByName(QStringLiteral("cvBillDetailQTY")));
}

// Enter in the goods code, or in a column edited by a base-information
// edit: an unchanged value other than "" and "0" is the grid's; otherwise
// the typed text is resolved.
void TqzBillActionForm::editKeyDown(QObject *sender, int &key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    TcxGridDBColumn *column = cvBillDetail->FocusedColumn();
    if (!column)
        return;
    auto *widget = qobject_cast<QWidget *>(sender);
    TcxCustomEdit *editor = qobject_cast<TcxCustomEdit *>(widget);
    if (!editor && widget)
        editor = qobject_cast<TcxCustomEdit *>(widget->parentWidget());
    const bool goodsCode = column->objectName() == QStringLiteral("cvBillDetailGOODSCODE") ||
                           column->objectName() == QStringLiteral("cvBillDetail1GOODSCODE");
    auto *baseInfo = qobject_cast<TybBaseInfoEdit *>(editor);
    if (!editor || (!goodsCode && !baseInfo))
        return;
    const QString text = editor->Text();
    if (!editor->InnerEdit()->isModified() && !text.isEmpty() && text != QStringLiteral("0"))
        return;
    try {
        if (baseInfo) {
            baseInfo->DoButtonClick(1);
        } else {
            goodsCodeButton(editor, true);
            if (ClientConfig()->NewRowAfterFillGoods)
                key = 0;
            else
                cvBillDetail->SetFocusedColumn(GetGridColumnByName(QStringLiteral("cvBillDetailQTY")));
        }
        key = 0;
    } catch (const EqzAbort &) {
        key = 0;
    } catch (const std::exception &failure) {
        key = 0;
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
    }
}

// The unit cell lists the units of the line's base goods, made once per
// base goods from the server and kept.
void TqzBillActionForm::unitProperties(TcxGridDBColumn *, int row, TcxCustomEditProperties *&properties)
{
    TqzBillActionHandler *h = m_handler;
    if (!h || !cdsBillDetail.Active() || row < 0)
        return;
    const TDAField *base = cdsBillDetail.FindField(QStringLiteral("BaseGoodsId"));
    if (!base || base->IsNull())
        return;
    const QString key = QString::number(base->AsLargeInt());
    if (TcxImageComboBoxProperties *made = m_unitProperties.value(key)) {
        properties = made;
        return;
    }
    TqzBillConfiguration *config = h->BillConfig;
    int inOut = 0;
    if (config->IsBillType(QStringList{QStringLiteral("SendIn"), QStringLiteral("SendOut"),
                                       QStringLiteral("ProduceIn"), QStringLiteral("ProduceOut"),
                                       QStringLiteral("ProduceOutReturn"), QStringLiteral("MoveGoods")}))
        inOut = -1;
    else if (config->IsActionType(atPurchaseBill))
        inOut = 1;
    else if (config->IsActionType(atSaleBill))
        inOut = -1;
    const std::unique_ptr<GoodsInfoArray> units = ServiceProxy().GetBaseInfoService()->GetGoodsBaseInfoList(
        base->AsLargeInt(), cdsBill.FieldByName(QStringLiteral("Partner_Id")).AsLargeInt(),
        cdsBillDetail.FieldByName(QStringLiteral("DestStoreHouse_Id")).AsLargeInt(),
        RODateTime::fromDateTime(cdsBill.FieldByName(QStringLiteral("BillDate")).AsDateTime()), inOut);
    auto *items = new TcxImageComboBoxProperties();
    TqzGoodsArray goods;
    goods.FromROArray(units.get());
    for (int i = 0; i < goods.GetCount(); ++i) {
        auto *unit = static_cast<TqzGoodsInfo *>(goods.GetItem(i));
        if (!h->GoodsList->FindGoods(unit->id))
            h->GoodsList->AddGoods(*unit);
        items->Items.append({QVariant(unit->id), unit->unitname, -1});
    }
    // The unit chosen is the line's goods before UnitChanged posts the line.
    items->ImmediatePost = true;
    items->OnChange = [this](TcxCustomEdit *) { UnitChanged(); };
    m_unitProperties.insert(key, items);
    try {
        UpdateDetailInfo();
    } catch (const std::exception &) {
    }
    properties = items;
}

void TqzBillActionForm::UnitChanged()
{
    TqzBillActionHandler *h = m_handler;
    if (!h)
        return;
    if (cdsBillDetail.State() != TDADatasetState::Browse)
        cdsBillDetail.Post();
    if (h->Validator)
        h->Validator->ValidateDetailGoods(cdsBillDetail.FieldByName(QStringLiteral("Goods_Id")).AsLargeInt());
    if (h->BillConfig->ShowStockQty)
        h->RefreshStockQty(cdsBillDetail.FieldByName(QStringLiteral("DestStoreHouse_Id")).AsLargeInt(), true);
}

bool TqzBillActionForm::CheckDiscountRate(double rate)
{
    TqzBillConfiguration *config = GetBillConfig();
    TqzUserPermit *user = UserPermit();
    if (!config || !config->CheckMinDiscount || !user)
        return true;
    if (TqzNumericUtiles::RoundEx(rate, 2) >= user->MinSaleDiscount)
        return true;
    TqzClientUtils::ShowTip(QStringLiteral("已超出该操作员的最高打折权限 ％%1 !")
                                .arg(QString::number(user->MinSaleDiscount, 'f', 2)));
    return false;
}

// A whole-bill rate entered in the header goes to every line (100 when the
// edit is emptied), once the user's limit allows it.
void TqzBillActionForm::discRateEdited()
{
    if (!m_discRateArmed || !m_handler || m_handler->Filling || !cdsBillDetail.Active())
        return;
    const QVariant value = edDiscRate->EditValue();
    const double rate = value.isNull() ? 100.0 : value.toDouble();
    if (!CheckDiscountRate(rate)) {
        edDiscRate->SetEditValue(cdsBill.FieldByName(QStringLiteral("DiscRate")).Value());
        edDiscRate->setFocus();
        return;
    }
    ForEachLine([this, rate] {
        if (cdsBillDetail.FieldByName(QStringLiteral("Goods_Id")).IsNull())
            return;
        cdsBillDetail.Edit();
        cdsBillDetail.FieldByName(QStringLiteral("DiscRate")).SetValue(rate);
        cdsBillDetail.Post();
    });
}

// The partner's account beside the header, and the due date it gives.
void TqzBillActionForm::partnerChanged()
{
    TqzBillActionHandler *h = m_handler;
    if (!h || h->Filling || !cdsBill.Active() || cdsBill.IsEmpty())
        return;
    TqzBillConfiguration *config = h->BillConfig;
    const TDAField &partner = cdsBill.FieldByName(QStringLiteral("PARTNER_ID"));
    if (config->ShowPartnerAccount && !partner.IsNull()) {
        ROCurrency receive, pay, remain;
        ServiceProxy().GetBaseInfoService()->GetPartnerFinanceInfo(partner.AsLargeInt(), ClientConfig()->ShopId,
                                                                   receive, pay, remain);
        lbAccountInfo->setText(QStringLiteral("应收款：%1 应付款：%2  核销后: %3")
                                   .arg(QString::number(receive.toDouble(), 'f', 2),
                                        QString::number(pay.toDouble(), 'f', 2),
                                        QString::number(receive.toDouble() - pay.toDouble(), 'f', 2)));
        LayoutItem(QStringLiteral("PartnerAccountItem"))->setVisible(true);
    }
    SetHopeDateFromPartner();
}

// Receive types take the partner's receive limit, pay types its pay limit;
// the due date is cleared first, and never set while a bill loads.
void TqzBillActionForm::SetHopeDateFromPartner()
{
    TqzBillActionHandler *h = m_handler;
    if (!h || h->Filling || !h->BillConfig->UseHopeDate || !cdsBill.Active() || cdsBill.IsEmpty())
        return;
    TDAField *partner = cdsBill.FindField(QStringLiteral("PARTNER_ID"));
    TDAField *hope = cdsBill.FindField(QStringLiteral("HOPEDATE"));
    if (!partner || partner->IsNull() || !hope)
        return;
    const bool wasChanging = m_fieldChanging;
    m_fieldChanging = true;
    const auto restore = qScopeGuard([this, wasChanging] { m_fieldChanging = wasChanging; });
    if (cdsBill.State() == TDADatasetState::Browse)
        cdsBill.Edit();
    hope->Clear();
    IqzBaseInfoLookupEx *lookups = Framework()->GetLookupInterface();
    TDADataTable *partners = lookups ? lookups->GetTableByName(QStringLiteral("tbl_PARTNER")) : nullptr;
    TqzBillConfiguration *config = h->BillConfig;
    const char *limit = nullptr;
    if (config->IsBillType(QStringList{QStringLiteral("Sale"), QStringLiteral("SaleAndReturn"),
                                       QStringLiteral("PurchaseReturn")}))
        limit = "RecieveLimitDays";
    else if (config->IsBillType(QStringList{QStringLiteral("Purchase"), QStringLiteral("SaleReturn")}))
        limit = "PayLimitDays";
    // The look-up list not loaded yet (no rows, no fields) has no limits:
    // the due date stays empty rather than the date change failing.
    if (partners && !(partners->Active() && partners->FindField(QStringLiteral("Id_"))))
        partners = nullptr;
    if (partners && limit && partners->Locate(QStringLiteral("Id_"), {partner->AsLargeInt()})) {
        const TDAField *days = partners->FindField(QString::fromLatin1(limit));
        if (days && !days->IsNull())
            hope->SetValue(cdsBill.FieldByName(QStringLiteral("BillDate")).AsDateTime().addDays(days->AsInteger()));
    }
    cdsBill.Post();
    if (!cdsBill.ReadOnly())
        cdsBill.Edit();
}

void TqzBillActionForm::storeHouseChanged()
{
    TqzBillActionHandler *h = m_handler;
    if (!h || h->Filling || !cdsBill.Active() || cdsBill.IsEmpty() || !cdsBillDetail.Active())
        return;
    const TDAField &store = cdsBill.FieldByName(QStringLiteral("DESTSTOREHOUSE_ID"));
    if (store.IsNull()) {
        h->RefreshDetailStoreHouse(0);
        return;
    }
    h->RefreshDetailStoreHouse(store.AsLargeInt());
    if (h->BillConfig->ShowStockQty)
        h->RefreshStockQty(store.AsLargeInt(), false);
}

// Entering the grid checks the connection and gives an empty bill its
// first line (not a grid that takes no new lines, as the hand-back's);
// leaving it posts the line, or drops a line without goods.
void TqzBillActionForm::gridEnter()
{
    TqzBillActionHandler *h = m_handler;
    m_activeGrid = BillDetailGrid;
    m_activeView = cvBillDetail;
    if (!h)
        return;
    try {
        Framework()->CheckConnection();
        if (cdsBillDetail.Active() && cdsBillDetail.IsEmpty() && cvBillDetail->ShowInsertingRow &&
            h->HasPermits({ptNew, ptEdit}) && h->BillStatus == bsNormal) {
            if (!cvBillDetail->DataTable())
                cvBillDetail->SetDataTable(&cdsBillDetail);
            cdsBillDetail.Append();
            TqzGridUtils::FocusFirstColumn(cvBillDetail);
        }
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        cxHandleEventException(failure);
    }
}

void TqzBillActionForm::gridExit()
{
    TqzBillActionHandler *h = m_handler;
    if (!h || !cdsBillDetail.Active() || h->IsDestroying)
        return;
    try {
        const bool inserting = cdsBillDetail.State() == TDADatasetState::Insert;
        const bool editing = inserting || cdsBillDetail.State() == TDADatasetState::Edit;
        if (h->BillConfig->IsGoodsBill && editing &&
            cdsBillDetail.FieldByName(QStringLiteral("Goods_Id")).IsNull()) {
            cdsBillDetail.Cancel();
            return;
        }
        if (editing)
            cdsBillDetail.Post();
    } catch (const EqzAbort &) {
    } catch (const std::exception &failure) {
        cxHandleEventException(failure);
    }
    UpdateActions();
}

// With the stock shown, a quantity beyond the stock is red.
void TqzBillActionForm::customDrawCell(TcxGridDBColumn *column, int row, TcxCustomDrawCellInfo &info)
{
    TqzBillActionHandler *h = m_handler;
    if (!h || !h->BillConfig->ShowStockQty || h->BillStatus != bsNormal ||
        column->objectName() != QStringLiteral("cvBillDetailQTY"))
        return;
    const double qty = cvBillDetail->Value(row, column).toDouble() *
                       cvBillDetail->Value(row, GetGridColumnByName(QStringLiteral("cvBillDetailGOODSRATE"))).toDouble();
    const double stock =
        cvBillDetail->Value(row, GetGridColumnByName(QStringLiteral("cvBillDetailStockQty"))).toDouble();
    bool short_ = qty > stock;
    TcxGridDBColumn *stockHelp = GetGridColumnByName(QStringLiteral("cvBillDetailStockHelpQty"));
    if (stockHelp->Visible())
        short_ = short_ || cvBillDetail->Value(row, GetGridColumnByName(QStringLiteral("cvBillDetailHelpQty"))).toDouble() >
                               cvBillDetail->Value(row, stockHelp).toDouble();
    if (short_)
        info.TextColor = Qt::red;
}

bool TqzBillActionForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget *>(watched))) {
        const bool inGrid = cxGridViewOf(static_cast<QWidget *>(watched)) == cvBillDetail;
        if (inGrid != m_inGrid) {
            m_inGrid = inGrid;
            if (inGrid)
                gridEnter();
            else
                gridExit();
        }
    } else if (event->type() == QEvent::KeyPress && watched == static_cast<QObject *>(edHopeDate->InnerEdit()) &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backspace) {
        edHopeDate->SetEditValue(QVariant());
        return true;
    }
    return TqzActionForm::eventFilter(watched, event);
}

// Batch code and area cells offer the values known of the line's goods in
// its store house, the store-place cell the goods' places (its second
// button asks the store-place dialog); what the user chooses or types is
// written to the line at once and joins the list. Remarks open a memo, the
// dates the masked date edit.
void TqzBillActionForm::buildLineEditors()
{
    for (const bool area : {false, true}) {
        auto *batch = new TcxComboBoxProperties();
        batch->ImmediatePost = true;
        batch->OnInitPopup = [this, area](TcxCustomEdit *editor) { batchListShowing(editor, area); };
        batch->OnChange = [this, area](TcxCustomEdit *editor) { batchValueChosen(editor, area); };
        GetGridColumnByName(area ? QStringLiteral("cvBillDetailArea") : QStringLiteral("cvBillDetailBatchCode"))
            ->SetProperties(batch);
    }
    auto *place = new TcxComboBoxProperties();
    place->ImmediatePost = true;
    place->Buttons << TcxEditButton{TcxEditButtonKind::Ellipsis, true, false};
    place->OnInitPopup = [this](TcxCustomEdit *editor) { storePlaceListShowing(editor); };
    place->OnButtonClick = [this](TcxCustomEdit *editor, int) { storePlaceButton(editor); };
    place->OnChange = [this](TcxCustomEdit *editor) {
        if (TqzBillGoodsStorePlaceLookupItem *item = m_storePlaceLookups.Find(
                cdsBillDetail.FieldByName(QStringLiteral("BaseGoodsId")).AsLargeInt(), false))
            item->UpdateStorePlace(editor->EditValue().toString());
    };
    GetGridColumnByName(QStringLiteral("cvBillDetailStorePlace"))->SetProperties(place);
    for (const char *name : {"cvBillDetailRemark", "cvBillDetailRemark1", "cvBillDetailRemark2",
                             "cvBillDetailRemark3", "cvBillDetailRemark4"}) {
        auto *memo = new TcxBlobEditProperties();
        memo->BlobEditKind = TcxBlobEditProperties::bekMemo;
        memo->BlobPaintStyle = TcxBlobEditProperties::bpsText;
        GetGridColumnByName(QString::fromLatin1(name))->SetProperties(memo);
    }
    cvBillDetail->OnCellDblClick = [this](TcxGridDBTableView *) { cellDblClick(); };
}

void TqzBillActionForm::batchListShowing(TcxCustomEdit *editor, bool area)
{
    auto *properties = qobject_cast<TcxComboBoxProperties *>(editor->Properties());
    if (!properties || !cdsBillDetail.Active() || cdsBillDetail.IsEmpty())
        return;
    TqzBillGoodsBatchLookupItem *item =
        m_batchLookups.Find(cdsBillDetail.FieldByName(QStringLiteral("BaseGoodsId")).AsLargeInt(),
                            cdsBillDetail.FieldByName(QStringLiteral("DestStoreHouse_Id")).AsLargeInt(), true);
    properties->Items = item ? (area ? item->Areas : item->BatchCodes) : QStringList();
}

void TqzBillActionForm::batchValueChosen(TcxCustomEdit *editor, bool area)
{
    TqzBillGoodsBatchLookupItem *item =
        m_batchLookups.Find(cdsBillDetail.FieldByName(QStringLiteral("BaseGoodsId")).AsLargeInt(),
                            cdsBillDetail.FieldByName(QStringLiteral("DestStoreHouse_Id")).AsLargeInt(), true);
    if (!item)
        return;
    const QString value = editor->EditValue().toString();
    area ? item->UpdateArea(value) : item->UpdateBatchCode(value);
}

void TqzBillActionForm::storePlaceListShowing(TcxCustomEdit *editor)
{
    auto *properties = qobject_cast<TcxComboBoxProperties *>(editor->Properties());
    if (!properties || !cdsBillDetail.Active() || cdsBillDetail.IsEmpty())
        return;
    TqzBillGoodsStorePlaceLookupItem *item =
        m_storePlaceLookups.Find(cdsBillDetail.FieldByName(QStringLiteral("BaseGoodsId")).AsLargeInt(), true);
    properties->Items = item ? item->StorePlaces : QStringList();
}

void TqzBillActionForm::storePlaceButton(TcxCustomEdit *editor)
{
    if (!cdsBillDetail.Active() || cdsBillDetail.IsEmpty())
        return;
    const qint64 goods = cdsBillDetail.FieldByName(QStringLiteral("BaseGoodsId")).AsLargeInt();
    if (goods <= 0)
        return;
    const QString place = GetStorePlace(goods, true);
    if (place.isEmpty())
        return;
    // Through the open editor, which writes it to the line at once.
    editor->SetEditValue(place);
    if (editor->Properties()->OnChange)
        editor->Properties()->OnChange(editor);
}

// The batch columns may be focused only on a line that has its cost way,
// and edited only when, besides, the line brings goods into stock (or the
// bill is a purchase order).
bool TqzBillActionForm::batchColumnsEditable()
{
    if (!cdsBillDetail.Active() || cdsBillDetail.IsEmpty())
        return false;
    const TDAField *costEcc = cdsBillDetail.FindField(QStringLiteral("CostEcc"));
    if (!costEcc || costEcc->IsNull())
        return false;
    const TDAField *inOut = cdsBillDetail.FindField(QStringLiteral("InOut"));
    return (inOut && inOut->AsInteger() == 1) ||
           (m_handler && m_handler->BillConfig->IsBillType(QStringLiteral("PurchaseOrder")));
}

void TqzBillActionForm::updateBatchColumns()
{
    TqzBillConfiguration *config = GetBillConfig();
    if (!config)
        return;
    if (config->IsGoodsBill)
        GetGridColumnByName(QStringLiteral("cvBillDetailUNIT"))->Focusing = !config->LockUnit;
    const TDAField *costEcc = cdsBillDetail.Active() && !cdsBillDetail.IsEmpty()
                                  ? cdsBillDetail.FindField(QStringLiteral("CostEcc"))
                                  : nullptr;
    const bool focusing = costEcc && !costEcc->IsNull();
    const bool editable = batchColumnsEditable();
    for (const char *name : {"cvBillDetailBatchCode", "cvBillDetailArea", "cvBillDetailFactory",
                             "cvBillDetailMadeDate", "cvBillDetailOverDate"}) {
        TcxGridDBColumn *column = GetGridColumnByName(QString::fromLatin1(name));
        column->Focusing = focusing;
        if (column->Properties())
            column->Properties()->ReadOnly = !editable;
    }
    // Goods kept with a shelf life show their batch and its dates, hidden
    // by default for the goods without one.
    const qint64 billId = m_handler ? m_handler->BillId : 0;
    if (config->IsGoodsBill && billId != 0 && billId != m_shelfLifeShownFor && linesHaveShelfLife()) {
        m_shelfLifeShownFor = billId;
        for (const char *name : {"cvBillDetailBatchCode", "cvBillDetailMadeDate", "cvBillDetailOverDate"})
            GetGridColumnByName(QString::fromLatin1(name))->SetVisible(true);
    }
}

bool TqzBillActionForm::linesHaveShelfLife()
{
    TqzBillActionHandler *h = m_handler;
    const int field = cdsBillDetail.Active() ? cdsBillDetail.Fields().IndexOf(QStringLiteral("GOODS_ID")) : -1;
    if (!h || !h->GoodsList || field < 0)
        return false;
    for (int row = 0; row < cdsBillDetail.RecordCount(); ++row) {
        const QVariant goodsId = cdsBillDetail.RowValues(row).value(field);
        const TqzGoodsInfo *goods = goodsId.isNull() ? nullptr : h->GoodsList->FindGoods(goodsId.toLongLong());
        if (goods && goods->GuaranteeDays > 0)
            return true;
    }
    return false;
}

// A double click on a batch cell that cannot be edited chooses the line's
// batch again.
void TqzBillActionForm::cellDblClick()
{
    TqzBillActionHandler *h = m_handler;
    TcxGridDBColumn *column = cvBillDetail->FocusedColumn();
    if (!h || !column || h->BillStatus != bsNormal)
        return;
    static const QStringList batchColumns{QStringLiteral("cvBillDetailBatchCode"), QStringLiteral("cvBillDetailArea"),
                                          QStringLiteral("cvBillDetailFactory"), QStringLiteral("cvBillDetailMadeDate"),
                                          QStringLiteral("cvBillDetailOverDate")};
    if (!batchColumns.contains(column->objectName()) || batchColumnsEditable())
        return;
    if (h->BillConfig->IsBillType(QStringList{QStringLiteral("StockCheck"), QStringLiteral("AngencyInConfirm"),
                                              QStringLiteral("AngencyOutConfirm")}))
        return;
    h->ReSelectBatch();
}
