/*
 * Builds and runs the form of a repair take-in bill on top of TqzBillActionForm. The constructor
 * adds the contact edits, the line columns and the history panel; InitDetailColumns later finds
 * those columns by name. From then on events drive it: a changed line field asks the server for
 * purchase and warranty data and then rates the warranty, a posted or deleted line refreshes the
 * head's advance, and a chosen partner fills the contact and reloads the history.
 * DetailFieldChanged and takeLinesAdvance share m_changing, so that a write made by one does not
 * set off the other or itself again.
 */
#include "fuRepairIn.h"

#include "fuRepairFaultSelect.h"
#include "qzRepairHistory.h"
#include "qzRepairMoney.h"
#include "qzRepairTypes.h"
#include "qzRepairWarranty.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillActionExport.h"
#include "qzClientClock.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzGridUtils.h"
#include "qzServiceProxy.h"
#include "ybKeyValueEdit.h"

#include "qzServerCoreLib_Types.h"

#include "qzExceptions.h"

#include "cxDBEditBinding.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

namespace {

// One extra line column; name is the object name by which other methods look it up.
struct RepairColumn
{
    const char *name;
    const char *caption;
    const char *field;
};

// The take-in's own line columns, after the goods columns.
const RepairColumn kRepairColumns[] = {
    {"cvBillDetailOldSequenceCode", "序列号", "OldSequenceCode"},
    {"cvBillDetailErrorDesc", "故障描述", "ErrorDesc"},
    {"cvBillDetailSuggest", "处理建议", "Suggest"},
    {"cvBillDetailRepairType", "建议维修方式", "RepairType"},
    {"cvBillDetailTmpFee", "预估费用", "TotalMoney2"},
    {"cvBillDetailAdvance", "预收款", "TotalMoney3"},
    {"cvBillDetailReplaceGoods", "代用商品", "ReplaceGoodsId"},
    {"cvBillDetailColumn14", "代用商品序列号", "NewSequenceCode"},
    {"cvBillDetailInvoice", "发票编号", "Invoice"},
    {"cvBillDetailBuyDate", "购买日期", "BuyDate"},
    {"cvBillDetailWarranty", "保修期(天)", "warranty"},
    {"cvBillDetailWarrantType", "保修情况", "warranttype"},
    {"cvBillDetailRepairMan", "维修员", "repairMan_Id"},
    {"cvBillDetailPriority", "紧急度", "Priority"},
};

// Compares without regard to case, because field names are spelled differently across this code:
// "OldSequenceCode" and "OLDSEQUENCECODE" must count as the same field.
bool isField(const TDAField &field, const char *name)
{
    return field.Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

TcxImageComboBoxProperties *comboOf(QObject *owner, void (*fill)(TcxImageComboBoxProperties *))
{
    auto *items = new TcxImageComboBoxProperties(owner);
    items->ShowDescriptions = true;
    fill(items);
    return items;
}

} // namespace

TfmRepairIn::TfmRepairIn(QWidget *parent) : TqzBillActionForm(parent)
{
    setObjectName(QStringLiteral("fmRepairIn"));
    setWindowTitle(QStringLiteral("维修接件单"));

    // The customer's contact and the history switch in the header.
    TdxLayoutGroup *customer =
        LayoutGroup(QStringLiteral("BillHeaderGroup"))->AddGroup(QStringLiteral("CustomerGroup"), Qt::Horizontal);
    customer->SetCaption(QStringLiteral("客户信息"));
    auto text = [this, customer](const char *name, const char *item, const QString &caption) {
        auto *edit = new TcxCustomEdit(this);
        edit->setObjectName(QLatin1String(name));
        customer->AddItem(QLatin1String(item), caption, edit);
        return edit;
    };
    edLinkMan = text("edLinkMan", "LinkManItem", QStringLiteral("联系人"));
    edLinkTel = text("edLinkTel", "LinkTelItem", QStringLiteral("联系电话"));
    edLinkAddr = text("edLinkAddr", "LinkAddrItem", QStringLiteral("联系地址"));
    ckShowHistory = new QCheckBox(QStringLiteral("显示维修记录"), this);
    ckShowHistory->setObjectName(QStringLiteral("ckShowHistory"));
    ckShowHistory->setChecked(true);
    customer->AddItem(QStringLiteral("ShowHistoryItem"), QString(), ckShowHistory)->SetCaptionVisible(false);
    for (const auto &[edit, field] : {std::pair{edLinkMan, "LinkMan"}, {edLinkTel, "LinkTel"}, {edLinkAddr, "LinkAddr"}})
        new TcxDBEditBinding(edit, &cdsBill, QLatin1String(field));
    LayoutItem(QStringLiteral("CurMoneyItem"))->SetCaption(QStringLiteral("预收金额"));
    LayoutItem(QStringLiteral("OperatorItem"))->SetCaption(QStringLiteral("接件人"));

    buildRepairColumns();

    gbHistory = new QGroupBox(QStringLiteral("历史维修记录"), this);
    gbHistory->setObjectName(QStringLiteral("gbHistory"));
    auto *box = new QVBoxLayout(gbHistory);
    box->setContentsMargins(2, 2, 2, 2);
    History = new TqzRepairHistory(gbHistory);
    box->addWidget(History);
    layout()->addWidget(gbHistory);

    m_linesListener = cdsBillDetail.AddDataListener([this] { takeLinesAdvance(); });

    connect(ckShowHistory, &QCheckBox::clicked, this, [this] { RunEventHandler([this] { ckShowHistoryClick(); }); });
    connect(edPartner, &TcxCustomEdit::EditValueChanged, this,
            [this] { RunEventHandler([this] { PartnerSelected(); }); });
}

TfmRepairIn::~TfmRepairIn()
{
    // The listener holds this form's pointer, while cdsBillDetail belongs to the base part, which
    // outlives this body. Left registered, it could call takeLinesAdvance on a half-destroyed
    // form.
    cdsBillDetail.RemoveDataListener(m_linesListener);
}

// The advance received (预收金额) is the lines' advances together: once a
// line is posted or deleted, the head follows while the bill may still be
// edited.
void TfmRepairIn::takeLinesAdvance()
{
    // Only the Browse state passes, so a line still being edited or inserted does not start the
    // sum until it is posted. m_changing stops calls that come from writes made in
    // DetailFieldChanged or below.
    TqzBillActionHandler *h = Handler();
    if (m_changing || !h || h->Filling || h->BillStatus != bsNormal || cdsBillDetail.ReadOnly() ||
        cdsBillDetail.State() != TDADatasetState::Browse || !cdsBill.Active() || cdsBill.IsEmpty())
        return;
    const TDAField *advance = cdsBillDetail.FindField(QStringLiteral("TotalMoney3"));
    TDAField *head = cdsBill.FindField(QStringLiteral("CURMONEY"));
    if (!advance || !head)
        return;
    const int column = cdsBillDetail.Fields().IndexOf(advance->Name());
    // Adds whole scaled numbers instead of doubles, so the comparison with the head is exact. With
    // doubles, 0.1 + 0.2 would not equal 0.3 and the head would be rewritten for nothing.
    qint64 sum = 0;
    for (int row = 0; row < cdsBillDetail.RecordCount(); ++row)
        sum += qzRepairMoney::Scaled(cdsBillDetail.RowValues(row).value(column).toDouble());
    if (qzRepairMoney::Of(*head) == sum)
        return;
    m_changing = true;
    // Resets the flag on each way out, an exception from Edit or SetValue included; a flag left
    // true would switch off the sums and the line lookups for good.
    const auto done = qScopeGuard([this] { m_changing = false; });
    if (!TqzClientDBUtils::DataSetInEdit(cdsBill))
        cdsBill.Edit();
    head->SetValue(qzRepairMoney::Value(sum));
}

void TfmRepairIn::buildRepairColumns()
{
    // Right after the goods columns.
    int at = GetGridColumnByName(QStringLiteral("cvBillDetailSpecial"))->Index();
    // The index starts at cvBillDetailSpecial and is raised before use, so the columns follow that
    // one in table order. If it stands at 5, the fourteen columns take 6 to 19.
    for (const RepairColumn &design : kRepairColumns) {
        TcxGridDBColumn *column = cvBillDetail->CreateColumn(QLatin1String(design.field), QString::fromUtf8(design.caption));
        column->setObjectName(QLatin1String(design.name));
        column->SetIndex(++at);
    }
    // The fault: typed, or copied from a known fault by the button.
    auto *fault = new TcxButtonEditProperties(cvBillDetail);
    fault->OnButtonClick = [this](TcxCustomEdit *, int) { RunEventHandler([this] { chooseFault(); }); };
    fault->setObjectName(QStringLiteral("选择已定义维修故障"));
    GetGridColumnByName(QStringLiteral("cvBillDetailErrorDesc"))->SetProperties(fault);
    GetGridColumnByName(QStringLiteral("cvBillDetailRepairType"))->SetProperties(comboOf(cvBillDetail, FillRepairTypes));
    GetGridColumnByName(QStringLiteral("cvBillDetailWarrantType"))->SetProperties(comboOf(cvBillDetail, FillWarrantTypes));
    GetGridColumnByName(QStringLiteral("cvBillDetailPriority"))->SetProperties(comboOf(cvBillDetail, FillPriorities));
    auto *dates = new TcxDateEditProperties(cvBillDetail);
    dates->ShowTime = false;
    GetGridColumnByName(QStringLiteral("cvBillDetailBuyDate"))->SetProperties(dates);
    GetGridColumnByName(QStringLiteral("cvBillDetailWarranty"))->Focusing = false;
    GetGridColumnByName(QStringLiteral("cvBillDetailAdvance"))->FooterKind = TcxSummaryKind::Sum;
}

void TfmRepairIn::InitDetailColumns()
{
    // The base sets up the columns first; the changes below come after it so that its settings do
    // not override them.
    TqzBillActionForm::InitDetailColumns();
    // Nothing of prices or places: the items are the customer's.
    for (const char *name : {"cvBillDetailQTY", "cvBillDetailPRICE", "cvBillDetailDiscRate", "cvBillDetailTAXRATE",
                             "cvBillDetailCOSTPRICE", "cvBillDetailGUARANTEEDAYS", "cvBillDetailDetailSum",
                             "cvBillDetailRetailPrice", "cvBillDetailRetailSum", "cvBillDetailStorePlace"})
        GetGridColumnByName(QLatin1String(name))->SetVisible(false);
    GetGridColumnByName(QStringLiteral("cvBillDetailRemark"))->SetVisible(true);
    for (const char *name : {"cvBillDetailExpProperty1", "cvBillDetailExpProperty2", "cvBillDetailExpProperty3",
                             "cvBillDetailExpProperty4"})
        GetGridColumnByName(QLatin1String(name))->SetVisible(true);
    // The replacement: its store house, goods and batch.
    TcxGridDBColumn *store = GetGridColumnByName(QStringLiteral("cvBilldetailDestStoreHouse"));
    store->SetCaption(QStringLiteral("代用品仓库"));
    store->SetVisible(true);
    TqzGridUtils::InitLookupColumn(store, stStoreHouse, false, QStringLiteral("NAME_"));
    TqzGridUtils::InitLookupColumn(GetGridColumnByName(QStringLiteral("cvBillDetailReplaceGoods")), stGoods, false,
                                     QStringLiteral("NAME_"));
    TqzGridUtils::InitLookupColumn(GetGridColumnByName(QStringLiteral("cvBillDetailRepairMan")), stUser, false,
                                     QStringLiteral("NAME_"));
    const std::pair<const char *, const char *> batch[] = {{"cvBillDetailBatchCode", "代用品批号"},
                                                           {"cvBillDetailArea", "代用品产地"},
                                                           {"cvBillDetailMadeDate", "代用品生产日期"},
                                                           {"cvBillDetailOverDate", "代用品过期日期"}};
    for (const auto &[name, caption] : batch) {
        TcxGridDBColumn *column = GetGridColumnByName(QLatin1String(name));
        column->SetCaption(QString::fromUtf8(caption));
        column->Focusing = false;
    }
}

void TfmRepairIn::InitForm()
{
    TqzBillActionForm::InitForm();
    LayoutItem(QStringLiteral("StorehouseItem"))->setVisible(false);
    LayoutItem(QStringLiteral("TotalMoneyItem"))->setVisible(false);
    LayoutGroup(QStringLiteral("lcGiveupMoney"))->setVisible(false);
    actSequenceView->setVisible(false);
    actRefBill->setVisible(false);
}

void TfmRepairIn::InitExportHeaderControls(TqzBillDataExchange *dataExchange)
{
    TqzBillActionForm::InitExportHeaderControls(dataExchange);
    if (dataExchange)
        dataExchange->AddHeader(LayoutItem(QStringLiteral("PartnerItem"))->Caption(), edPartner);
}

// Opens the known faults for the current line. The dialog gets cdsBillDetail itself as its target,
// so the result of exec is not needed here.
void TfmRepairIn::chooseFault()
{
    TqzBillActionHandler *h = Handler();
    if (!h || cdsBillDetail.ReadOnly())
        return;
    // An empty table is refused only in the Browse state, so a first line still being inserted can
    // already take a fault.
    if (cdsBillDetail.IsEmpty() && cdsBillDetail.State() == TDADatasetState::Browse)
        throw EqzError(QStringLiteral("请先选择商品！"));
    PostPendingEdit();
    TfmRepairFaultSelect select(this);
    select.SetTargetTable(&cdsBillDetail);
    select.exec();
}

// What the server knows of the item: the purchase (from the sale of the
// serial number) and the goods' warranty days.
void TfmRepairIn::readRepairInfo(TDADataTable &table, const QString &sequenceCode, bool keepPurchase)
{
    // keepPurchase decides what is written. With true, the purchase date, invoice and warranty are
    // replaced by what the server found for the serial number; with false, used for newly chosen
    // goods, only the warranty days and state are set. Without goods nothing is asked or written.
    const TDAField &goods = table.FieldByName(QStringLiteral("Goods_Id"));
    if (goods.IsNull())
        return;
    const auto info = ServiceProxy().GetBillService()->GetGoodsRepairInfo(goods.AsLargeInt(), sequenceCode);
    if (!keepPurchase) {
        table.FieldByName(QStringLiteral("warranty")).SetValue(info->AWarranty);
        table.FieldByName(QStringLiteral("warrantType")).SetValue(1);
        return;
    }
    // Cleared first because the values below are set only when the server has them; otherwise the
    // data of the previous serial number would stay in the line.
    table.FieldByName(QStringLiteral("BuyDate")).Clear();
    table.FieldByName(QStringLiteral("INVOICE")).Clear();
    table.FieldByName(QStringLiteral("warranty")).Clear();
    // 1 is the out-of-warranty state and the starting point; updateWarrantType turns it to 0 when
    // date and days allow it.
    table.FieldByName(QStringLiteral("warrantType")).SetValue(1);
    const QDateTime bought = info->ABuyDate.toDateTime();
    // 1899-12-30 is day zero of OLE-style date numbers, so a valid date must also lie after it to
    // count as a purchase.
    if (bought.isValid() && bought.date() > QDate(1899, 12, 30))
        table.FieldByName(QStringLiteral("BuyDate")).SetValue(bought);
    if (!info->AInvoice.isEmpty())
        table.FieldByName(QStringLiteral("INVOICE")).SetValue(info->AInvoice);
    if (info->AWarranty > 0)
        table.FieldByName(QStringLiteral("warranty")).SetValue(info->AWarranty);
}

// Within the warranty while the whole days since the purchase do not
// exceed the warranty days.
void TfmRepairIn::updateWarrantType(TDADataTable &table)
{
    const TDAField &bought = table.FieldByName(QStringLiteral("BuyDate"));
    const TDAField &warranty = table.FieldByName(QStringLiteral("warranty"));
    // Without a purchase date or positive warranty days nothing can be worked out, and the state
    // stays as it is. After readRepairInfo has set it, that means 1.
    if (bought.IsNull() || warranty.IsNull() || warranty.AsInteger() <= 0 || !bought.AsDateTime().isValid())
        return;
    // Only the dates count, not the time of day. Bought on 1 March with today 31 March gives 30
    // days: with 30 warranty days the state is 0, with 29 it is 1.
    const qint64 days = qAbs(bought.AsDateTime().date().daysTo(qzClientToday()));
    const int state = days <= warranty.AsInteger() ? 0 : 1;
    TDAField &type = table.FieldByName(QStringLiteral("warrantType"));
    if (type.IsNull() || type.AsInteger() != state)
        type.SetValue(state);
}

// Each change passes through the base first, even a nested one; only the rest is held back by
// m_changing. The order matters: purchase data is read before updateWarrantType rates it.
void TfmRepairIn::DetailFieldChanged(TDADataTable &table, TDAField &field)
{
    TqzBillActionForm::DetailFieldChanged(table, field);
    TqzBillActionHandler *h = Handler();
    if (m_changing || !h || h->Filling)
        return;
    m_changing = true;
    const auto done = qScopeGuard([this] { m_changing = false; });
    // New goods make the old serial number, date and invoice meaningless. For chosen goods
    // readRepairInfo then sets state 1, which stays because updateWarrantType needs a BuyDate.
    if (isField(field, "Goods_Id")) {
        for (const char *name : {"OLDSEQUENCECODE", "BuyDate", "INVOICE"})
            table.FieldByName(QLatin1String(name)).Clear();
        readRepairInfo(table, QString(), false);
    } else if (isField(field, "ReplaceGoodsId")) {
        table.FieldByName(QStringLiteral("NEWSEQUENCECODE")).Clear();
    } else if (isField(field, "OldSequenceCode")) {
        readRepairInfo(table, field.AsString().trimmed(), true);
    }
    // Runs after a change of any field, so a purchase date typed by hand is rated as well.
    updateWarrantType(table);
}

// Does nothing while the handler fills the form, so the contact stored in an opened bill is not
// overwritten by the partner's present one.
void TfmRepairIn::PartnerSelected()
{
    TqzBillActionHandler *h = Handler();
    if (!h || h->Filling || !cdsBill.Active() || cdsBill.IsEmpty())
        return;
    const TDAField &partnerId = cdsBill.FieldByName(QStringLiteral("PARTNER_ID"));
    if (partnerId.IsNull()) {
        RefreshHistory();
        return;
    }
    TDADataTable partner;
    OpenBySelect(partner, QStringLiteral("select * from partner where id_=%1").arg(partnerId.AsLargeInt()));
    if (!partner.IsEmpty() && !cdsBill.ReadOnly()) {
        // The list alternates field name and value. LinkTel is filled from the partner's
        // MOBILPHONE.
        TqzClientDBUtils::SetDataSetValuesBatch(
            cdsBill, {QStringLiteral("LinkMan"), partner.FieldByName(QStringLiteral("LinkMan")).Value(),
                      QStringLiteral("LinkTel"), partner.FieldByName(QStringLiteral("MOBILPHONE")).Value(),
                      QStringLiteral("LinkAddr"), partner.FieldByName(QStringLiteral("Address")).Value()});
        gbHistory->setTitle(
            QStringLiteral("[%1]的历史维修记录").arg(partner.FieldByName(QStringLiteral("Name_")).AsString()));
    }
    RefreshHistory();
}

void TfmRepairIn::RefreshHistory()
{
    // Closed first, so that an early return below does not leave another partner's records in the
    // panel.
    History->Close();
    if (!ckShowHistory->isChecked() || !cdsBill.Active() || cdsBill.IsEmpty())
        return;
    History->Refresh(cdsBill.FieldByName(QStringLiteral("PARTNER_ID")).Value());
}

void TfmRepairIn::ckShowHistoryClick()
{
    const bool shown = ckShowHistory->isChecked();
    gbHistory->setVisible(shown);
    RefreshHistory();
}

QWidget *TfmRepairIn::GetFirstFocusControl()
{
    return edPartner;
}
