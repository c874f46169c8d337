/*
 * Builds the bill form in its constructor, header first, then the second grid level, then the
 * goods panel, and afterwards reacts to data and user events. Most header editors are bound to
 * cdsBill and follow its current row, while the task's code is put in by LoadRepairGoodsInfo.
 * Choosing the parts tab fills cdsMaterials by the task id in the bill row. A changed line passes
 * through DetailFieldChanged, which keeps the sales amount in step with the return mode, and then
 * UpdateActions, which sets what may take the focus. Loading parts or history needs cdsBill open
 * with a row.
 */
#include "fuRepairOver.h"

#include "qzRepairGoodsPanel.h"
#include "qzRepairMoney.h"
#include "qzRepairOverAction.h"
#include "qzRepairTypes.h"

#include "Actions/qzBillActionExport.h"
#include "qzDisabledControls.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzGridUtils.h"
#include "qzSpinEdit.h"
#include "ybKeyValueEdit.h"

#include "qzExceptions.h"

#include "DARemoteDataAdapter.h"
#include "TRODynamicRequest.h"
#include "cxDBEditBinding.h"
#include "cxDropDownEdit.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>

namespace {

// Sets the flag on the properties and on the inner Qt editor, so neither layer is left accepting
// input. The inner editor must already exist, as its pointer is used unchecked.
void setReadOnly(TcxCustomEdit *edit)
{
    edit->Properties()->ReadOnly = true;
    edit->InnerEdit()->setReadOnly(true);
}

// Field names are read as Latin-1 and captions as UTF-8, so a field name must stay plain ASCII
// while a caption may hold Chinese text.
struct MaterialColumn
{
    const char *field;
    const char *caption;
};

// The order here is the order in which the columns are created. GOODSCODE, QTY and totalmoney must
// stay in the table: buildMaterials looks them up for the footers and uses the result unchecked.
const MaterialColumn kMaterialColumns[] = {
    {"GOODSCODE", "商品编码"}, {"BARCODE", "条形码"},   {"GOODSNAME", "商品名称"}, {"brand", "品牌"},
    {"UNIT", "单位"},          {"SPECIAL", "规格"},     {"SEQUENCECODE", "序列号"}, {"PRICE", "单价"},
    {"BATCHCODE", "批号"},     {"AREA", "产地"},        {"MADEDATE", "生产日期"},  {"QTY", "数量"},
    {"totalmoney", "金额"},    {"REMARK", "备 注"},     {"REMARK1", "备注一"},     {"REMARK2", "备注二"},
    {"REMARK3", "备注三"},     {"REMARK4", "备注四"},
};

} // namespace

TfmRepairOver::TfmRepairOver(QWidget *parent) : TqzBillActionForm(parent)
{
    setObjectName(QStringLiteral("fmRepairOver"));
    setWindowTitle(QStringLiteral("维修取件单"));
    buildHeader();
    buildMaterials();
    RepairGoods = new TqzRepairGoodsPanel(this, layout());
    // Connected only now because the page control belongs to the panel just made. With the form as
    // context object, Qt drops the connection when the form is destroyed.
    connect(RepairGoods->pgRepairGoodsInfo, &QTabWidget::currentChanged, this,
            [this] { RunEventHandler([this] { RefreshHistory(); }); });
}

void TfmRepairOver::buildHeader()
{
    TdxLayoutGroup *header = LayoutGroup(QStringLiteral("BillHeaderGroup"));
    TdxLayoutGroup *task = header->AddGroup(QStringLiteral("RepairGroup"), Qt::Horizontal);
    edRefBillCode = new TcxCustomEdit(this);
    edRefBillCode->setObjectName(QStringLiteral("edRefBillCode"));
    setReadOnly(edRefBillCode);
    task->AddItem(QStringLiteral("RefBillCodeItem"), QStringLiteral("接件单号"), edRefBillCode);
    ckShowRepairGoodsInfo = new QCheckBox(QStringLiteral("显示待修商品信息"), this);
    ckShowRepairGoodsInfo->setObjectName(QStringLiteral("ckShowRepairGoodsInfo"));
    ckShowRepairGoodsInfo->setChecked(true);
    task->AddItem(QStringLiteral("ShowRepairGoodsItem"), QString(), ckShowRepairGoodsInfo)->SetCaptionVisible(false);

    TdxLayoutGroup *customer = header->AddGroup(QStringLiteral("CustomerGroup"), Qt::Horizontal);
    customer->SetCaption(QStringLiteral("客户信息"));
    // Each tuple makes one read-only editor bound to its field of cdsBill. The layout item's name
    // comes from the editor's: edLinkMan, for instance, sits in edLinkManItem and shows LINKMAN.
    for (const auto &[name, field, caption] :
         {std::tuple{"edLinkMan", "LINKMAN", "联系人"}, {"edLinkTel", "LINKTEL", "联系电话"},
          {"edLinkAddr", "LINKADDR", "联系地址"}}) {
        auto *edit = new TcxCustomEdit(this);
        edit->setObjectName(QLatin1String(name));
        setReadOnly(edit);
        customer->AddItem(QLatin1String(name) + QStringLiteral("Item"), QString::fromUtf8(caption), edit);
        new TcxDBEditBinding(edit, &cdsBill, QLatin1String(field));
    }

    TdxLayoutGroup *fees = header->AddGroup(QStringLiteral("RepairFeeGroup"), Qt::Horizontal);
    fees->SetCaption(QStringLiteral("维修费用和折扣"));
    auto *types = new TcxImageComboBoxProperties(this);
    FillRepairTypes(types);
    edRepairType = new TcxImageComboBox(this, types);
    edRepairType->setObjectName(QStringLiteral("edRepairType"));
    setReadOnly(edRepairType);
    // Read-only alone still leaves a control that can take the focus; a disabled one gets neither
    // keyboard nor mouse input.
    edRepairType->setEnabled(false);
    fees->AddItem(QStringLiteral("RepairTypeItem"), QStringLiteral("维修方式"), edRepairType);
    // Makes one read-only amount editor with the module's money format and adds it to the fee
    // group. The cast to the base type lets the result go into the TcxCustomEdit members, and the
    // format is skipped if the properties are not those of a spin edit.
    auto money = [this, fees](const char *name, const char *item, const QString &caption) {
        auto *edit = new TqzSpinEdit(this);
        edit->setObjectName(QLatin1String(name));
        if (auto *spin = qobject_cast<TcxSpinEditProperties *>(edit->Properties()))
            spin->DisplayFormat = qzRepairMoney::DisplayFormat();
        setReadOnly(edit);
        fees->AddItem(QLatin1String(item), caption, edit);
        return static_cast<TcxCustomEdit *>(edit);
    };
    edFee1 = money("edFee1", "Fee1Item", QStringLiteral("配件费用"));
    edFee2 = money("edFee2", "Fee2Item", QStringLiteral("维修费用"));
    edStoredMoney = money("edStoredMoney", "StoredMoneyItem", QStringLiteral("预收款"));
    // The bindings come after the editors because each takes the finished control. The displayed
    // values therefore come from the bill row, and nothing here adds up the fees.
    new TcxDBEditBinding(edRepairType, &cdsBill, QStringLiteral("RepairType"));
    new TcxDBEditBinding(edFee1, &cdsBill, QStringLiteral("TOTALMONEY1"));
    new TcxDBEditBinding(edFee2, &cdsBill, QStringLiteral("HandleFee"));
    new TcxDBEditBinding(edStoredMoney, &cdsBill, QStringLiteral("StoredMoney"));

    // These items come from the base form's layout and are used unchecked, so the base must have
    // made all three before this method runs.
    LayoutItem(QStringLiteral("TotalMoneyItem"))->SetCaption(QStringLiteral("应收金额"));
    LayoutItem(QStringLiteral("CurMoneyItem"))->SetCaption(QStringLiteral("收款金额"));
    LayoutItem(QStringLiteral("StorehouseItem"))->setVisible(false);
    for (TcxCustomEdit *edit : {edTotalMoney, edCurMoney})
        if (auto *spin = qobject_cast<TcxSpinEditProperties *>(edit->Properties()))
            spin->DisplayFormat = qzRepairMoney::DisplayFormat();
    // The amount received may be negative: an advance above the fees is
    // paid back.
    if (auto *spin = qobject_cast<TcxSpinEditProperties *>(edCurMoney->Properties())) {
        // With fees of 80 and an advance of 100, for example, 20 goes back and the amount is -20,
        // which a minimum of zero would refuse. Fifteen nines lie below 2^53, so a double holds
        // both bounds exactly.
        spin->MinValue = -999999999999999.0;
        spin->MaxValue = 999999999999999.0;
    }
    edPartner->setEnabled(false);
    // The clicked signal comes from the user's action and not from setChecked. Code that changes
    // the box itself must also call ckShowRepairGoodsInfoClick, or the panel keeps its old state.
    connect(ckShowRepairGoodsInfo, &QCheckBox::clicked, this, [this] { ckShowRepairGoodsInfoClick(); });
}

void TfmRepairOver::buildMaterials()
{
    lvBillDetail->SetCaption(QStringLiteral("代用商品"));
    // No insert row and no context menu on the lent goods; together with actNewRecord, which
    // UpdateActions disables, this keeps the user from adding lines here.
    cvBillDetail->ShowInsertingRow = false;
    cvBillDetail->setContextMenuPolicy(Qt::NoContextMenu);
    cvBillDetail1 = BillDetailGrid->CreateView();
    cvBillDetail1->setObjectName(QStringLiteral("cvBillDetail1"));
    // The parts are for viewing only: without edit triggers no cell opens an editor.
    cvBillDetail1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cvBillDetail1->SetDataTable(&cdsMaterials);
    for (const MaterialColumn &design : kMaterialColumns) {
        TcxGridDBColumn *column =
            cvBillDetail1->CreateColumn(QLatin1String(design.field), QString::fromUtf8(design.caption));
        // The name is the view's name plus the field with its case kept, such as
        // cvBillDetail1GOODSCODE or cvBillDetail1totalmoney.
        column->setObjectName(QStringLiteral("cvBillDetail1") + QLatin1String(design.field));
    }
    cvBillDetail1->SetShowFooter(true);
    TcxGridDBColumn *first = cvBillDetail1->GetColumnByFieldName(QStringLiteral("GOODSCODE"));
    first->FooterKind = TcxSummaryKind::Count;
    first->FooterFormat = QStringLiteral("共计0条明细");
    cvBillDetail1->GetColumnByFieldName(QStringLiteral("QTY"))->FooterKind = TcxSummaryKind::Sum;
    cvBillDetail1->GetColumnByFieldName(QStringLiteral("totalmoney"))->FooterKind = TcxSummaryKind::Sum;
    lvBilldetail1 = BillDetailGrid->CreateLevel(cvBillDetail1, QStringLiteral("配件/商品列表"));
    // BillDetailGridActiveTabChanged recognises the parts tab by this object name. If the two
    // strings differ, choosing the tab no longer loads anything.
    lvBilldetail1->setObjectName(QStringLiteral("lvBilldetail1"));
    BillDetailGrid->OnActiveTabChanged = [this](TcxGrid *, TcxGridLevel *level) {
        RunEventHandler([this, level] { BillDetailGridActiveTabChanged(level); });
    };
}

void TfmRepairOver::SetActionObject(TqzActionHandler *actionObject)
{
    TqzBillActionForm::SetActionObject(actionObject);
    // Done after the base call so that hiding the discount rate has the last word. A layout
    // without this item is accepted.
    if (TdxLayoutItem *rate = LayoutItem(QStringLiteral("DiscRateItem")))
        rate->setVisible(false);
}

void TfmRepairOver::InitForm()
{
    TqzBillActionForm::InitForm();
    // If another page was open, this emits currentChanged and so runs RefreshHistory, which
    // returns at once while the bill has no row.
    RepairGoods->pgRepairGoodsInfo->setCurrentIndex(0);
    actNewBill->setVisible(false);
    // Disabled as well as hidden, because a disabled action cannot be triggered by a shortcut
    // either.
    actNewBill->setEnabled(false);
    actRefBill->setVisible(false);
}

// Reshapes the columns the base has just set up, so the base call must come first. Columns are
// found by name and, apart from the return mode, used unchecked: a renamed base column would fail
// here.
void TfmRepairOver::InitDetailColumns()
{
    TqzBillActionForm::InitDetailColumns();
    TcxGridDBColumn *store = GetGridColumnByName(QStringLiteral("cvBilldetailDestStoreHouse"));
    store->SetCaption(QStringLiteral("归还仓库"));
    store->SetVisible(true);
    TqzGridUtils::InitLookupColumn(store, stStoreHouse, false, QStringLiteral("NAME_"));
    GetGridColumnByName(QStringLiteral("cvBillDetailGOODSCODE"))->Focusing = false;
    TcxGridDBColumn *serials = GetGridColumnByName(QStringLiteral("cvBillDetailNewSequence"));
    // The base column keeps its name but now shows another field, so later lookups by
    // cvBillDetailNewSequence still find it.
    serials->FieldName = QStringLiteral("NEWSEQUENCECODE");
    serials->SetCaption(QStringLiteral("序列号"));
    serials->SetVisible(true);
    serials->Focusing = false;

    TcxGridDBColumn *mode = GetGridColumnByName(QStringLiteral("cvBillDetailReturnMode"));
    // Created only when the lookup finds none, so running this method again does not add a second
    // return-mode column.
    if (!mode) {
        mode = cvBillDetail->CreateColumn(QStringLiteral("QTY2"), QStringLiteral("归还方式"));
        mode->setObjectName(QStringLiteral("cvBillDetailReturnMode"));
        auto *modes = new TcxRadioGroupProperties(mode);
        modes->Columns = 2;
        // The chosen number is stored in QTY2: 0 for a returned line, 1 for a sold one.
        // UpdateActions and DetailFieldChanged test these same numbers, so all three places must
        // change together.
        modes->Items = {{QStringLiteral("归还"), 0}, {QStringLiteral("销售"), 1}};
        mode->SetProperties(modes);
    }
    mode->SetVisible(true);

    TcxGridDBColumn *sale = GetGridColumnByName(QStringLiteral("cvBillDetailTOTALMONEY"));
    sale->SetCaption(QStringLiteral("销售金额"));
    sale->SetVisible(true);
    sale->FooterKind = TcxSummaryKind::Sum;
    sale->FooterFormat = QStringLiteral("共计 ￥,0.00;￥-,0.00 ");
    for (const auto &[name, caption] : {std::pair{"cvBillDetailTOTALMONEY2", "预估费用"}, {"cvBillDetailPRICE2", "零售价"}}) {
        TcxGridDBColumn *column = GetGridColumnByName(QLatin1String(name));
        column->SetCaption(QString::fromUtf8(caption));
        column->SetVisible(true);
        column->Focusing = false;
    }
    for (const char *name : {"cvBillDetailQTY", "cvBillDetailPRICE", "cvBillDetailDiscRate", "cvBillDetailTAXRATE",
                             "cvBillDetailCOSTPRICE", "cvBillDetailDetailSum", "cvBillDetailRetailPrice",
                             "cvBillDetailRetailSum"})
        GetGridColumnByName(QLatin1String(name))->SetVisible(false);
    for (const char *name : {"cvBillDetailRemark", "cvBillDetailExpProperty1", "cvBillDetailExpProperty2",
                             "cvBillDetailExpProperty3", "cvBillDetailExpProperty4"})
        GetGridColumnByName(QLatin1String(name))->SetVisible(true);
}

void TfmRepairOver::InitExportHeaderControls(TqzBillDataExchange *dataExchange)
{
    TqzBillActionForm::InitExportHeaderControls(dataExchange);
    // The partner follows the headers the base has added, under the caption its layout item has at
    // that moment. Without an exchange object nothing is added.
    if (dataExchange)
        dataExchange->AddHeader(LayoutItem(QStringLiteral("PartnerItem"))->Caption(), edPartner);
}

void TfmRepairOver::UpdateActions()
{
    TqzBillActionForm::UpdateActions();
    // Repeated on each update after the base call, since the base works out its action states
    // there and could enable this one again.
    actNewRecord->setEnabled(false);
    // Fields are looked up only when the table is open and has a row. Otherwise both pointers stay
    // null and the focus test below comes out false.
    const bool line = cdsBillDetail.Active() && !cdsBillDetail.IsEmpty();
    const TDAField *goods = line ? cdsBillDetail.FindField(QStringLiteral("Goods_Id")) : nullptr;
    const TDAField *mode = line ? cdsBillDetail.FindField(QStringLiteral("Qty2")) : nullptr;
    // A line with Goods_Id 57 and Qty2 1 lets the user enter the sales amount. With Qty2 0 or
    // null, or with Goods_Id null or 0, the column cannot take the focus.
    GetGridColumnByName(QStringLiteral("cvBillDetailTOTALMONEY"))->Focusing =
        goods && !goods->IsNull() && goods->AsLargeInt() > 0 && mode && !mode->IsNull() && mode->AsInteger() == 1;
    for (const char *name : {"cvBillDetailBatchCode", "cvBillDetailArea", "cvBillDetailMadeDate", "cvBillDetailOverDate"})
        GetGridColumnByName(QLatin1String(name))->Focusing = false;
}

void TfmRepairOver::DetailFieldChanged(TDADataTable &table, TDAField &field)
{
    TqzBillActionForm::DetailFieldChanged(table, field);
    const TDAField *mode = table.FindField(QStringLiteral("QTY2"));
    TDAField *sale = table.FindField(QStringLiteral("totalmoney"));
    // A null mode counts as returned. A returned line with an amount of 35 is set to 0, and a null
    // amount becomes 0 too. An amount already 0 is not written again, so if the write brings
    // another change notice, the second pass stops here.
    if (mode && sale && (mode->IsNull() || mode->AsInteger() == 0) && (sale->IsNull() || sale->AsFloat() != 0))
        sale->SetValue(0.0);
    // A changed return mode also changes whether the sales amount may take the focus, so the
    // states are worked out again at once.
    UpdateActions();
}

QVariant TfmRepairOver::LoadRepairGoodsInfo(qint64 billId)
{
    const QVariant goods = RepairGoods->Load(billId);
    // Read after Load, because the code belongs to the row that call fetches. This editor has no
    // binding to cdsBill, so it changes only when set.
    edRefBillCode->SetEditValue(RepairGoods->Value("RefBillCode"));
    return goods;
}

void TfmRepairOver::RefreshHistory()
{
    auto *h = qobject_cast<TqzRepairOverAction *>(Handler());
    // The goods id is kept by the handler and the partner by the bill row, so both must be there.
    // A handler of another type gives a null cast and leaves the history as it is.
    if (!h || !cdsBill.Active() || cdsBill.IsEmpty())
        return;
    RepairGoods->RefreshHistory(cdsBill.FieldByName(QStringLiteral("PARTNER_ID")).Value(), h->RepairGoodsId);
}

// The parts come from the bill service's own call for the task: the rows
// of the profile's P_GETMATERIALS.
void TfmRepairOver::LoadMaterials()
{
    if (!cdsBill.Active() || cdsBill.IsEmpty())
        return;
    const TDAField &task = cdsBill.FieldByName(QStringLiteral("RefOrderBill_Id"));
    // A null reference and a stored 0 are treated alike: the bill has no task and the server is
    // not asked.
    const qint64 taskId = task.IsNull() ? 0 : task.AsLargeInt();
    if (taskId == 0)
        return;
    cvBillDetail1->BeginUpdate();
    // The guard pairs BeginUpdate with EndUpdate on each way out, an exception from the server
    // call included. Locals are destroyed in reverse order, so quiet goes before the guard and the
    // view is released last.
    const auto done = qScopeGuard([this] { cvBillDetail1->EndUpdate(); });
    TqzDisabledControls quiet(&cdsMaterials);
    // Closed before the fill so that rows of an earlier task do not stay beside the new ones.
    cdsMaterials.Close();
    TDARemoteDataAdapter adapter(Framework()->GetROBillService());
    TRODynamicRequest &request = adapter.GetDataCall();
    request.SetMethodName(QStringLiteral("GetMaterialsData"));
    // The value is the bill's RefOrderBill_Id, sent under the parameter name the service method
    // uses.
    request.ParamByName(u"ARepairInBillDetailId").SetValue(QVariant(taskId));
    adapter.Fill({&cdsMaterials}, true);
}

void TfmRepairOver::BillDetailGridActiveTabChanged(TcxGridLevel *level)
{
    // Runs at each change to the parts tab, so the list is read again every time it is chosen. A
    // null level or another tab is ignored.
    if (level && level->objectName() == QStringLiteral("lvBilldetail1"))
        LoadMaterials();
}

void TfmRepairOver::ckShowRepairGoodsInfoClick()
{
    RepairGoods->SetShown(ckShowRepairGoodsInfo->isChecked());
}

QWidget *TfmRepairOver::GetFirstFocusControl()
{
    // Of the header amounts this form sets up, the received one is left open to input, so entry
    // starts there.
    return edCurMoney;
}
