/*
 * Builds the form on which a bill is entered and keeps it in step with the bill's data. The
 * constructor makes the header layout, the detail grid and the actions before a bill type is
 * known; SetActionObject then hands the form's tables to the handler's data object, binds the
 * header edits and shows what the configuration asks for. BeforeFillBillData and AfterFillBillData
 * enclose a load and must be called as a pair; BeforeSave and AfterSave do the extra work around
 * saving. Until a handler is set, m_handler is null and the configuration and accessor getters
 * return nullptr.
 */
#include "fuBillAction.h"

#include "fuCaptionModifyer.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillGoodsList.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientHooks.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzHomeFolder.h"
#include "qzGridUtils.h"
#include "qzLocalCache.h"
#include "qzModuleManager.h"
#include "Actions/qzGridColumnController.h"
#include "qzServiceProxy.h"
#include "qzPaymentBox.h"
#include "qzROMapping.h"
#include "qzSpinEdit.h"
#include "ybKeyValueEdit.h"

#include "qzExceptions.h"

#include "cxDBEditBinding.h"
#include "cxDropDownEdit.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

Q_LOGGING_CATEGORY(lcBillForm, "qz.client.billform")

namespace {

const QString kBillPrefix = QStringLiteral("cvBillDetail");

} // namespace

TqzBillActionForm::TqzBillActionForm(QWidget *parent) : TqzActionForm(parent)
{
    setObjectName(QStringLiteral("fmBillAction"));
    setWindowTitle(QStringLiteral("单据窗体"));
    buildHeader();
    buildGrid();
    buildActions();
}

TqzBillActionForm::~TqzBillActionForm()
{
    // Both callbacks capture this, so they are taken off before anything is torn down; a field
    // change after that point would otherwise call into a partly destroyed form.
    // ClearUnitsProperties then deletes the property objects the form owns.
    cdsBillDetail.SetOnFieldChange(nullptr);
    cdsBill.SetOnFieldChange(nullptr);
    ClearUnitsProperties();
}

// Gives the text, colour and image index that BillStatusChanged puts on the label and the action.
// bsAudited, for example, gives a blue (已审核) with image 210. A value that matches no case leaves
// the switch and gets an empty text, black and -1.
TqzBillActionForm::StatusLook TqzBillActionForm::LookOfStatus(TqzBillStatus status)
{
    switch (status) {
    case bsNormal:
        return {QStringLiteral("(未审核)"), Qt::black, 33};
    case bsAudited:
        return {QStringLiteral("(已审核)"), Qt::blue, 210};
    case bsRedWord:
        return {QStringLiteral("(已红冲)"), Qt::red, 307};
    case bsDiscarded:
        return {QStringLiteral("(已作废)"), Qt::darkGreen, 199};
    case bsHangup:
        return {QStringLiteral("(挂单)"), Qt::darkGreen, -1};
    case bsCanNotNew:
        return {QStringLiteral("(不能开单或无[新单]权限，当前单据不允许编辑)"), Qt::red, 198};
    }
    return {QString(), Qt::black, -1};
}

// The type code is compared without regard to case: "sale" gives 收款日期, while "Purchase", an
// unknown code or an empty one gives 付款日期.
QString TqzBillActionForm::HopeDateCaption(const QString &billTypeCode)
{
    auto is = [&billTypeCode](const char *code) {
        return billTypeCode.compare(QLatin1StringView(code), Qt::CaseInsensitive) == 0;
    };
    if (is("Sale") || is("SaleAndReturn") || is("PurchaseReturn"))
        return QStringLiteral("收款日期");
    return QStringLiteral("付款日期");
}

// Derived from HopeDateCaption so that date and amount agree on the direction of the money:
// "PurchaseReturn" gives 收款日期 there and 收款金额 here. The text compared must stay identical to the
// one returned there, or each type falls to 付款金额.
QString TqzBillActionForm::CurMoneyCaption(const QString &billTypeCode)
{
    return HopeDateCaption(billTypeCode) == QStringLiteral("收款日期") ? QStringLiteral("收款金额")
                                                                      : QStringLiteral("付款金额");
}

// A fixed list of type ids decides: 1670 gives true, 1672 is not listed and gives false. A further
// type that must not be copied has to be added here.
bool TqzBillActionForm::IsCopyForbidden(qint64 billTypeId)
{
    for (qint64 id : {1667, 1670, 1671, 1677, 1678, 1690, 1691})
        if (billTypeId == id)
            return true;
    return false;
}

TqzBillActionHandler *TqzBillActionForm::Handler() const
{
    return m_handler;
}

// Besides adding the item, this records which item holds the control, and FindLayoutItem answers
// from that record. An item without a control, such as lcBillPrintCount, is not recorded and can
// only be found by name through LayoutItem.
TdxLayoutItem *TqzBillActionForm::addItem(TdxLayoutGroup *group, const char *name, const QString &caption,
                                          QWidget *control)
{
    TdxLayoutItem *item = group->AddItem(QString::fromLatin1(name), caption, control);
    if (control)
        m_items.insert(control, item);
    return item;
}

// The match is exact and case-sensitive, and an unknown name gives nullptr. SetActionObject and
// others use the result without a test, so an item renamed in buildHeader must be renamed in those
// calls too.
TdxLayoutItem *TqzBillActionForm::LayoutItem(const QString &name) const
{
    for (TdxLayoutItem *item : lcBill->Items())
        if (item->objectName() == name)
            return item;
    return nullptr;
}

// Finds groups at any depth below lcBill, since findChild searches recursively; the nested groups
// of buildHeader need no path.
TdxLayoutGroup *TqzBillActionForm::LayoutGroup(const QString &name) const
{
    return lcBill->findChild<TdxLayoutGroup *>(name);
}

// The header as designed: bill type, status and print count; dates and
// codes; store house and partner; who made it; money; remarks; the
// payment and discount group and the freight group (hidden).
void TqzBillActionForm::buildHeader()
{
    lcBill = new TdxLayoutControl(this);
    lcBill->setObjectName(QStringLiteral("lcBill"));
    layout()->addWidget(lcBill);
    TdxLayoutGroup *root = lcBill->Root();

    TdxLayoutGroup *typeGroup = root->AddGroup(QStringLiteral("BillTypeGroup"), Qt::Horizontal);
    TdxLayoutGroup *info = typeGroup->AddGroup(QStringLiteral("BillInfoGroup"), Qt::Horizontal);
    auto *typeLabel = new QLabel(this);
    typeLabel->setObjectName(QStringLiteral("lbBillType"));
    addItem(info, "BillTypeItem", QString(), typeLabel)->SetCaptionVisible(false);
    lbAuditStatus = new QLabel(this);
    lbAuditStatus->setObjectName(QStringLiteral("lbAuditStatus"));
    addItem(info, "BillStatusItem", QString(), lbAuditStatus)->SetCaptionVisible(false);
    // The print count is the item's caption ("0"), shown as "已打印 0 次".
    TdxLayoutItem *printCount = addItem(info, "lcBillPrintCount", QStringLiteral("0"), nullptr);
    if (auto *row = qobject_cast<QBoxLayout *>(printCount->layout())) {
        auto *before = new QLabel(QStringLiteral("已打印"), printCount);
        before->setObjectName(QStringLiteral("lbPrintCountBefore"));
        row->insertWidget(0, before);
        auto *after = new QLabel(QStringLiteral("次"), printCount);
        after->setObjectName(QStringLiteral("lbPrintCountAfter"));
        row->addWidget(after);
    }
    printCount->setToolTip(QStringLiteral("打印次数，点击查看打印历史"));
    TdxLayoutGroup *dateCode = info->AddGroup(QStringLiteral("DateCodeGroup"), Qt::Horizontal);
    edHopeDate = new TcxDateEdit(this);
    edHopeDate->setObjectName(QStringLiteral("edHopeDate"));
    // Items like this one start hidden and are shown once the configuration is known: UseHopeDate
    // shows this one, HasBillDiscount the discount and give-up items, HasMission the mission and
    // HasFreight the whole freight group.
    addItem(dateCode, "HopeDateItem", QStringLiteral("付款日期"), edHopeDate)->setVisible(false);
    edBillDate = new TcxDateEdit(this);
    edBillDate->setObjectName(QStringLiteral("edBillDate"));
    addItem(dateCode, "BillDateItem", QStringLiteral("制单日期"), edBillDate);
    edBillCode = new TcxCustomEdit(this);
    edBillCode->setObjectName(QStringLiteral("edBillCode"));
    // The flag is set on the properties and on the line edit as well, because the line edit is
    // what takes the typing.
    edBillCode->Properties()->ReadOnly = true;
    edBillCode->InnerEdit()->setReadOnly(true);
    addItem(dateCode, "BillCodeItem", QStringLiteral("单据编号"), edBillCode);
    edCustomCode = new TcxCustomEdit(this);
    edCustomCode->setObjectName(QStringLiteral("edCustomCode"));
    addItem(dateCode, "CustomCodeItem", QStringLiteral("自定义编号"), edCustomCode);

    TdxLayoutGroup *headerPayment = root->AddGroup(QStringLiteral("BillHeaderPaymentGroup"), Qt::Vertical);
    TdxLayoutGroup *header = headerPayment->AddGroup(QStringLiteral("BillHeaderGroup"), Qt::Vertical);
    header->SetCaption(QStringLiteral("单据表头"));
    TdxLayoutGroup *baseInfo = header->AddGroup(QStringLiteral("BillBaseInfoGroup"), Qt::Horizontal);
    TdxLayoutGroup *storePartner = baseInfo->AddGroup(QStringLiteral("StorehousePartnerGroup"), Qt::Horizontal);
    auto baseInfoEdit = [this](const char *name, TqzSelectType kind) {
        auto *edit = new TybDBBaseInfoEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->Properties()->SelectType = kind;
        return edit;
    };
    edPartner = baseInfoEdit("edPartner", stPartner);
    addItem(storePartner, "PartnerItem", QStringLiteral("往来单位"), edPartner);
    edStoreHouse = baseInfoEdit("edStoreHouse", stStoreHouse);
    addItem(storePartner, "StorehouseItem", QStringLiteral("仓库"), edStoreHouse);
    TdxLayoutGroup *users = baseInfo->AddGroup(QStringLiteral("UserGroup"), Qt::Horizontal);
    edBillMaker = baseInfoEdit("edBillMaker", stUser);
    edBillMaker->Properties()->ReadOnly = true;
    addItem(users, "BillMakerItem", QStringLiteral("制单人"), edBillMaker);
    edOperator = baseInfoEdit("edOperator", stUser);
    addItem(users, "OperatorItem", QStringLiteral("经手人"), edOperator);
    TdxLayoutGroup *money = header->AddGroup(QStringLiteral("MoneyGroup"), Qt::Horizontal);
    auto spin = [this](const char *name) {
        auto *edit = new TqzSpinEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        // The cast to the common base lets these edits share member types and helper tables with
        // the text and date edits; bindHeader lists them side by side.
        return static_cast<TcxCustomEdit *>(edit);
    };
    edTotalMoney = spin("edTotalMoney");
    edTotalMoney->Properties()->ReadOnly = true;
    edTotalMoney->InnerEdit()->setReadOnly(true);
    addItem(money, "TotalMoneyItem", QStringLiteral("成交金额"), edTotalMoney);
    edCurMoney = spin("edCurMoney");
    addItem(money, "CurMoneyItem", QStringLiteral("付款金额"), edCurMoney);
    edBillPayment = new TqzPaymentBox(this);
    edBillPayment->setObjectName(QStringLiteral("edBillPayment"));
    edBillPayment->FieldName = QStringLiteral("CURMONEY");
    edBillPayment->DataSource = &dsBillPayment;
    edBillPayment->BillDataSource = &dsBill;
    // The id is fetched when the box asks for one, not while the form is built, so the framework
    // has to exist only by then.
    edBillPayment->OnGetNewId = [](qint64 &id) { id = Framework()->GetId(); };
    // edCurMoney becomes the box's fast edit, which is why BeforeFillBillData treats the range of
    // that edit as the payment box's.
    edBillPayment->SetFastEdit(edCurMoney);
    addItem(money, "BillPaymentItem", QStringLiteral("支付方式"), edBillPayment);
    edDiscRate = spin("edDiscRate");
    addItem(money, "DiscRateItem", QStringLiteral("整单折扣(%)"), edDiscRate)->setVisible(false);
    TdxLayoutGroup *giveUp = money->AddGroup(QStringLiteral("lcGiveupMoney"), Qt::Horizontal);
    edGiveUpMoney = spin("edGiveUpMoney");
    addItem(giveUp, "GiveupItem", QStringLiteral("整单折让"), edGiveUpMoney)->setVisible(false);
    edMission = new TcxComboBox(this);
    edMission->setObjectName(QStringLiteral("edMission"));
    addItem(money, "MissionItem", QStringLiteral("工程项目"), edMission)->setVisible(false);
    lbAccountInfo = new QLabel(QStringLiteral("往来应收应付"), this);
    lbAccountInfo->setObjectName(QStringLiteral("lbAccountInfo"));
    addItem(money, "PartnerAccountItem", QString(), lbAccountInfo)->setVisible(false);
    // Money collected by the logistics company on delivery: the company and
    // the amount are edited while "物流代收" is ticked.
    TdxLayoutGroup *materialFlow = header->AddGroup(QStringLiteral("MaterialFlowGroup"), Qt::Horizontal);
    edMaterialFlowCompany = baseInfoEdit("edMaterialFlowCompany", stMaterialFlowCompany);
    addItem(materialFlow, "MaterialFlowCompanyItem", QStringLiteral("物流公司"), edMaterialFlowCompany)->setVisible(false);
    edMaterialFlowMoney = spin("edMaterialFlowMoney");
    addItem(materialFlow, "MaterialFlowMoneyItem", QStringLiteral("物流代收金额"), edMaterialFlowMoney)->setVisible(false);
    ckEnableMaterialFlow = new QCheckBox(QStringLiteral("物流代收"), this);
    ckEnableMaterialFlow->setObjectName(QStringLiteral("ckEnableMaterialFlow"));
    addItem(materialFlow, "EnableMaterialFlowItem", QString(), ckEnableMaterialFlow)->setVisible(false);
    connect(ckEnableMaterialFlow, &QCheckBox::toggled, this, [this](bool on) { EnableMaterialFlow(on); });
    // A new check box is already unticked and emits no toggled signal for that state, so the two
    // edits are disabled by hand to match it.
    EnableMaterialFlow(false);

    TdxLayoutGroup *remarks = headerPayment->AddGroup(QStringLiteral("RemarkGroup"), Qt::Horizontal);
    remarks->SetCaption(QStringLiteral("备注和说明"));
    auto blob = [this](const char *name) {
        auto *edit = new TcxBlobEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        return static_cast<TcxCustomEdit *>(edit);
    };
    edRemark = blob("edRemark");
    addItem(remarks, "RemarkItem", QStringLiteral("备注一"), edRemark);
    edRemark2 = blob("edRemark2");
    addItem(remarks, "Remark2Item", QStringLiteral("备注二"), edRemark2);

    TdxLayoutGroup *extra = headerPayment->AddGroup(QStringLiteral("BillExtraGroup"), Qt::Horizontal);
    extra->SetCaption(QStringLiteral("支付和折扣"));
    extra->setVisible(false);
    TdxLayoutGroup *fee = headerPayment->AddGroup(QStringLiteral("BillOtherFeeGroup"), Qt::Horizontal);
    fee->setVisible(false);
    edOtherFeePartner = baseInfoEdit("edOtherFeePartner", stPartner);
    addItem(fee, "FeePartnerItem", QStringLiteral("运输单位"), edOtherFeePartner);
    edTotalOtherFee = spin("edTotalOtherFee");
    addItem(fee, "TotalOtherFeeItem", QStringLiteral("运费合计"), edTotalOtherFee);

    AttachmentLayOut = new TdxLayoutControl(this);
    AttachmentLayOut->setObjectName(QStringLiteral("AttachmentLayOut"));
    // Hidden from the start; BillStatusChanged only enables or disables this layout, so a status
    // change alone does not make it appear.
    AttachmentLayOut->setVisible(false);
    m_attachmentGroup = AttachmentLayOut->Root()->AddGroup(QStringLiteral("AttachmentGroup"));
    layout()->addWidget(AttachmentLayOut);

    // Text edits of the lines' dates keep their width on small screens.
    for (TcxCustomEdit *edit : {static_cast<TcxCustomEdit *>(edHopeDate), static_cast<TcxCustomEdit *>(edBillDate)})
        edit->setProperty("qzTag", 1);
}

// The object name is the column's key for GetGridColumnByName. The field cannot serve as one,
// because many columns show different texts of the same GOODS_ID.
TcxGridDBColumn *TqzBillActionForm::addColumn(const char *name, const QString &caption, const QString &field,
                                              bool visible)
{
    TcxGridDBColumn *column = cvBillDetail->CreateColumn(field, caption);
    column->setObjectName(QString::fromLatin1(name));
    column->SetVisible(visible);
    return column;
}

void TqzBillActionForm::buildGrid()
{
    BillDetailGrid = new TcxGrid(this);
    BillDetailGrid->setObjectName(QStringLiteral("BillDetailGrid"));
    cvBillDetail = BillDetailGrid->CreateView();
    lvBillDetail = BillDetailGrid->CreateLevel(cvBillDetail);
    lvBillDetail->setObjectName(QStringLiteral("lvBillDetail"));
    cvBillDetail->setObjectName(QStringLiteral("cvBillDetail"));
    cvBillDetail->ShowInsertingRow = true;
    cvBillDetail->GoToNextCellOnEnter = true;
    cvBillDetail->SetShowFooter(true);
    cvBillDetail->SetShowIndicator(true);
    layout()->addWidget(BillDetailGrid);
    // The cast relies on the form's layout being a QVBoxLayout. The factor 1 gives the grid the
    // spare height, so that the header keeps its own size.
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(BillDetailGrid, 1);

    struct Design
    {
        const char *name;
        const char *caption;
        const char *field;
        bool visible;
    };
    // One row per column, in the order of creation. The names are looked up case-sensitively, so
    // odd spellings such as cvBilldetailDestStoreHouse must be repeated exactly. The lookups below
    // use their result unchecked: a name removed here has to leave those lists too.
    static const Design columns[] = {
        {"cvBilldetailDestStoreHouse", "仓库", "DESTSTOREHOUSE_ID", false},
        {"cvBillDetailGOODSCODE", "商品编码", "GOODSINPUT", true},
        {"cvBillDetailBARCODE", "条形码", "GOODS_ID", true},
        {"cvBillDetailGOODSNAME", "商品名称", "GOODS_ID", true},
        {"cvBillDetailGoodsBrand", "品牌", "Goods_Id", true},
        {"cvBillDetailUNIT", "单位", "GOODS_ID", true},
        {"cvBillDetailSpecial", "规格", "GOODS_ID", true},
        {"cvBillDetailBatchCode", "批号", "BATCH_CODE", true},
        {"cvBillDetailFactory", "生产厂商", "FactoryId", true},
        {"cvBillDetailArea", "产地", "AREA", true},
        {"cvBillDetailMadeDate", "生产日期", "MADE_DATE", true},
        {"cvBillDetailGUARANTEEDAYS", "保质期(天)", "GOODS_ID", true},
        {"cvBillDetailOverDate", "过期日期", "OVER_DATE", true},
        {"cvBillDetailBASEGOODSID", "", "BASEGOODSID", false},
        {"cvBillDetailGOODSRATE", "", "GOODSRATE", false},
        {"cvBillDetailStorePlace", "货位", "StorePlace", true},
        {"cvBillDetailQTY", "数量", "QTY", true},
        {"cvBillDetailCOSTPRICE", "成本价", "COSTPRICE", true},
        {"cvBillDetailPRICE", "单价", "PRICE", true},
        {"cvBillDetailDiscRate", "折扣率(%)", "DISCRATE", true},
        {"cvBillDetailDiscPrice", "折后单价", "DISCPRICE", false},
        {"cvBillDetailTAXRATE", "税率(%)", "TAXRATE", true},
        {"cvBillDetailTaxPrice", "含税单价", "TAXPRICE", false},
        {"cvBillDetailTax", "税额", "TAX", false},
        {"cvBillDetailQTY2", "", "QTY2", false},
        {"cvBillDetailQTY3", "", "QTY3", false},
        {"cvBillDetailCOSTPRICE2", "", "COSTPRICE2", false},
        {"cvBillDetailCOSTPRICE3", "", "COSTPRICE3", false},
        {"cvBillDetailPRICE2", "", "PRICE2", false},
        {"cvBillDetailPRICE3", "", "PRICE3", false},
        {"cvBillDetailTOTALMONEY", "金额", "TOTALMONEY", false},
        {"cvBillDetailTOTALMONEY2", "", "TOTALMONEY2", false},
        {"cvBillDetailTOTALMONEY3", "", "TOTALMONEY3", false},
        {"cvBillDetailRefBillId", "", "REFBILL_ID", false},
        {"cvBillDetailPartnerId", "往来单位", "PARTNER_ID", false},
        {"cvBillDetailDetailSum", "小计", "DetailSum", true},
        {"cvBillDetailGoodsId", "", "GOODS_ID", false},
        {"cvBillDetailAccountId", "科目名称", "ACCOUNT_ID", false},
        {"cvBillDetaiOldSequence", "", "", false},
        {"cvBillDetailNewSequence", "", "", false},
        {"cvBillDetailRetailPrice", "零售价", "RetailPrice", true},
        {"cvBillDetailRetailSum", "零售金额", "RetailSum", true},
        {"cvBillDetailMultiunitDescript", "多单位", "MultiUnitDescript", false},
        {"cvBillDetailMultiUnitQty", "多单位数量", "MultiUnitQty", false},
        {"cvBillDetailId", "", "id_", false},
        {"cvBillDetailHelpUnit", "辅助单位", "GOODS_ID", false},
        {"cvBillDetailHelpQty", "辅助数量", "HelpQty", false},
        {"cvBillDetailRemark", "备 注", "REMARK", false},
        {"cvBillDetailRemark1", "备注一", "Remark1", true},
        {"cvBillDetailRemark2", "备注二", "Remark2", true},
        {"cvBillDetailRemark3", "备注三", "Remark3", true},
        {"cvBillDetailRemark4", "备注四", "Remark4", true},
        {"cvBillDetailExpProperty1", "扩展属性一", "Goods_id", false},
        {"cvBillDetailExpProperty2", "扩展属性二", "Goods_id", false},
        {"cvBillDetailExpProperty3", "扩展属性三", "Goods_id", false},
        {"cvBillDetailExpProperty4", "扩展属性四", "Goods_id", false},
        {"cvBillDetailStockQty", "", "qty2", false},
        {"cvBillDetailStockHelpQty", "", "helpqty2", false},
    };
    for (const Design &design : columns)
        addColumn(design.name, QString::fromUtf8(design.caption), QString::fromLatin1(design.field), design.visible);

    // The goods code: a button edit that chooses goods.
    auto *goodsCode = new TcxButtonEditProperties();
    goodsCode->OnButtonClick = [this](TcxCustomEdit *editor, int) { goodsCodeButton(editor, false); };
    GetGridColumnByName(QStringLiteral("cvBillDetailGOODSCODE"))->SetProperties(goodsCode);
    // Goods columns show the goods' texts (image combos over the goods list).
    for (const char *name : {"cvBillDetailBARCODE", "cvBillDetailGOODSNAME", "cvBillDetailUNIT", "cvBillDetailSpecial",
                             "cvBillDetailGoodsBrand", "cvBillDetailGUARANTEEDAYS", "cvBillDetailExpProperty1",
                             "cvBillDetailExpProperty2", "cvBillDetailExpProperty3", "cvBillDetailExpProperty4",
                             "cvBillDetailHelpUnit"}) {
        TcxGridDBColumn *column = GetGridColumnByName(QString::fromLatin1(name));
        // The cell holds the goods id and shows the description found for it. The item lists are
        // empty at this point; UpdateDetailInfo fills them from the handler's goods list, so a
        // column added here needs an entry there as well.
        auto *items = new TcxImageComboBoxProperties();
        items->ShowDescriptions = true;
        // The unit is the one goods column here that stays editable; the others only display what
        // follows from the goods id.
        if (qstrcmp(name, "cvBillDetailUNIT") != 0)
            items->ReadOnly = true;
        column->SetProperties(items);
    }
    // The choices for the unit depend on the row, so the properties used while editing come from
    // unitProperties instead of the column's shared ones.
    GetGridColumnByName(QStringLiteral("cvBillDetailUNIT"))->OnGetPropertiesForEdit =
        [this](TcxGridDBColumn *column, int row, TcxCustomEditProperties *&properties) {
            unitProperties(column, row, properties);
        };
    // Footer: the sums and the count of lines.
    auto footer = [this](const char *name, TcxSummaryKind kind, const QString &format) {
        TcxGridDBColumn *column = GetGridColumnByName(QString::fromLatin1(name));
        column->FooterKind = kind;
        column->FooterFormat = format;
    };
    footer("cvBillDetailDetailSum", TcxSummaryKind::Sum, QStringLiteral("共计 ￥,0.00;￥-,0.00 "));
    footer("cvBillDetailGOODSCODE", TcxSummaryKind::Count, QStringLiteral("共计0条明细"));
    footer("cvBillDetailAccountId", TcxSummaryKind::Count, QStringLiteral("共计0条明细"));
    for (const char *name : {"cvBillDetailQTY", "cvBillDetailQTY2", "cvBillDetailQTY3", "cvBillDetailRetailSum",
                             "cvBillDetailTOTALMONEY3", "cvBillDetailHelpQty"})
        footer(name, TcxSummaryKind::Sum, QString());

    buildLineEditors();

    cvBillDetail->OnEditKeyDown = [this](QObject *sender, int &key) { editKeyDown(sender, key); };
    cvBillDetail->OnCustomDrawCell = [this](TcxGridDBTableView *, TcxGridDBColumn *column, int row,
                                            TcxCustomDrawCellInfo &info) { customDrawCell(column, row, info); };
    connect(cvBillDetail, &TcxGridDBTableView::ColumnSizeChanged, this, [this](TcxGridDBColumn *column) {
        // The handler is tested when the signal comes, because this connection is made in the
        // constructor, before a handler exists.
        if (TqzGridColumnController *controller = m_handler ? m_handler->GetGridColumnController() : nullptr) {
            // The caption is the key to the stored property. A column whose caption has no
            // property there keeps its new width on screen, but the width is not saved.
            if (TqzColumnProperty *property = controller->GetPropertyByCaption(column->Caption())) {
                property->SetWidth(column->Width());
                controller->SaveConfig();
            }
        }
    });
    connect(cvBillDetail, &TcxGridDBTableView::ColumnPosChanged, this, [this](TcxGridDBColumn *) {
        if (TqzGridColumnController *controller = m_handler ? m_handler->GetGridColumnController() : nullptr) {
            // The controller first reads the new order of the columns and then saves it; the other
            // way round the old order would be stored.
            controller->ReloadPropertyOrder();
            controller->SaveConfig();
        }
    });
    cvBillDetail->installEventFilter(this);
    cvBillDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt reports the position relative to the viewport, so the viewport does
    // the mapping; mapping from the view would shift the menu by the size of header and frame.
    connect(cvBillDetail, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { GridPopupMenu->popup(cvBillDetail->viewport()->mapToGlobal(at)); });
}

void TqzBillActionForm::FormCreate()
{
    TqzActionForm::FormCreate();
    // The mission item is shown and its list loaded only for bill types that use it, which spares
    // the others the cache request. With no handler the configuration is null and this step is
    // skipped.
    if (TqzBillConfiguration *config = GetBillConfig(); config && config->HasMission) {
        LayoutItem(QStringLiteral("MissionItem"))->setVisible(true);
        LoadMissions();
    }
    // The column changes are bracketed so that the grid takes them over together instead of after
    // each single one.
    cvBillDetail->BeginUpdate();
    InitDetailColumns();
    cvBillDetail->EndUpdate();
}

void TqzBillActionForm::InitDataEditControls()
{
    AddDataEditControls({edHopeDate, edBillDate});
}

// Binds the tables to the handler's data object and applies the bill
// type's header rules.
void TqzBillActionForm::SetActionObject(TqzActionHandler *actionObject)
{
    // An action object of another class leaves m_handler null. The base class still receives it,
    // but the binding below is skipped, so the form stays unbound rather than failing.
    m_handler = qobject_cast<TqzBillActionHandler *>(actionObject);
    TqzActionForm::SetActionObject(actionObject);
    if (!m_handler || !m_handler->BillDataObject)
        return;
    TqzBillDataObject *data = m_handler->BillDataObject;
    IqzBillSupport *support = Framework() ? Framework()->GetBillSupportInterface() : nullptr;
    data->SetBillDataSet(&cdsBill);
    data->SetDetailDataSet(&cdsBillDetail);
    data->SetBillExtraDataSet(&cdsBillExtra);
    data->SetBillBatchDataSet(&cdsBillBatch);
    // Without a framework or its bill support the data object gets its tables here but no adapters
    // and no streamer.
    if (support) {
        data->SetDataAdapter(support->GetBillDataAdapter());
        data->SetDataStreamer(support->GetBillDataStreamer());
        data->SetAttachmentDataAdapter(support->GetBillAttachmentAdapter());
    }
    TqzBillConfiguration *config = GetBillConfig();
    // The payment table is handed over only for types with payments; for the others it takes no
    // part in this data object.
    if (config && config->HasPayment)
        data->SetPaymentDataSet(&cdsBillPayment);
    if (m_handler->GetSequenceSupported()) {
        data->SetSequenceDetailDataSet(&cdsSequenceDetail);
        data->SetSequenceDetailDataSource(&dsSequenceDetail);
    }
    // Comes after the tables have been handed over, so a further table belongs above this line.
    data->InitDataTableEvents();
    cdsBillDetail.SetOnFieldChange([this](TDADataTable &table, TDAField &field) { detailFieldChange(table, field); });
    cdsBill.SetOnFieldChange([this](TDADataTable &table, TDAField &field) { billFieldChange(table, field); });
    // The actions follow every change of the bill's tables.
    for (TDADataTable *table : {&cdsBill, &cdsBillDetail})
        table->AddDataListener([self = QPointer<TqzBillActionForm>(this)] {
            // The destructor does not take this listener off, so the guarded pointer stops a late
            // notification from reaching a form that is gone.
            if (self)
                self->UpdateActions();
        });

    if (auto *label = findChild<QLabel *>(QStringLiteral("lbBillType")))
        label->setText(m_handler->GetActionName());
    LayoutItem(QStringLiteral("BillPaymentItem"))->setVisible(false);
    if (config && config->HasBillDiscount) {
        LayoutItem(QStringLiteral("DiscRateItem"))->setVisible(true);
        LayoutItem(QStringLiteral("GiveupItem"))->setVisible(true);
    }
    // Money comes in on a sale and on a purchase return, goes out otherwise;
    // a form that gave the item a caption of its own keeps it.
    if (TdxLayoutItem *money = LayoutItem(QStringLiteral("CurMoneyItem"));
        config && money->Caption() == QStringLiteral("付款金额"))
        money->SetCaption(CurMoneyCaption(config->BillTypeCode));
    // Each type with UseHopeDate gets the date shown, but only the five listed ones have the
    // caption set: "Sale" gives 收款日期 and "SaleReturn" 付款日期. A type outside the list keeps the
    // caption the item already has.
    if (config && config->UseHopeDate) {
        TdxLayoutItem *hope = LayoutItem(QStringLiteral("HopeDateItem"));
        hope->setVisible(true);
        if (config->IsBillType(QStringList{QStringLiteral("Purchase"), QStringLiteral("SaleReturn"),
                                           QStringLiteral("Sale"), QStringLiteral("SaleAndReturn"),
                                           QStringLiteral("PurchaseReturn")}))
            hope->SetCaption(HopeDateCaption(config->BillTypeCode));
    }
    // TOTALMONEY3 is built as a hidden column with a blank caption; for types with freight it
    // becomes the 运费 column, and the group with the carrier and the freight total appears along
    // with it.
    if (config && config->HasFreight) {
        TcxGridDBColumn *freight = GetGridColumnByName(QStringLiteral("cvBillDetailTOTALMONEY3"));
        freight->SetVisible(true);
        freight->SetCaption(QStringLiteral("运费"));
        LayoutGroup(QStringLiteral("BillOtherFeeGroup"))->setVisible(true);
    }
    bindHeader();
}

// Header controls show and write the bill's fields.
void TqzBillActionForm::bindHeader()
{
    const std::pair<TcxCustomEdit *, const char *> bound[] = {
        {edHopeDate, "HOPEDATE"},        {edBillDate, "BILLDATE"},      {edBillCode, "CODE_"},
        {edCustomCode, "CUSTOMCODE"},    {edTotalMoney, "TOTALMONEY"},  {edCurMoney, "CURMONEY"},
        {edDiscRate, "DISCRATE"},        {edGiveUpMoney, "GiveUpMoney"}, {edRemark, "remark"},
        {edRemark2, "remark2"},          {edTotalOtherFee, "TOTALMONEY1"},
        {edMission, "Mission"},          {edMaterialFlowMoney, "MATERIALFLOWMONEY"},
    };
    // These edits show the field's own value, so a plain binding is enough. The base-information
    // edits below hold record ids and are bound through their own SetDataBinding.
    for (const auto &[edit, field] : bound)
        new TcxDBEditBinding(edit, &cdsBill, QString::fromLatin1(field));
    edPartner->SetDataBinding(&cdsBill, QStringLiteral("PARTNER_ID"));
    edStoreHouse->SetDataBinding(&cdsBill, QStringLiteral("DESTSTOREHOUSE_ID"));
    edBillMaker->SetDataBinding(&cdsBill, QStringLiteral("BILLMAKER_ID"));
    edOperator->SetDataBinding(&cdsBill, QStringLiteral("OPERATOR_ID"));
    edOtherFeePartner->SetDataBinding(&cdsBill, QStringLiteral("Vendor_ID"));
    edMaterialFlowCompany->SetDataBinding(&cdsBill, QStringLiteral("MATERIALFLOWCOMPANY_ID"));
    connect(edPartner, &TcxCustomEdit::EditValueChanged, this, [this] { partnerChanged(); });
    connect(edStoreHouse, &TcxCustomEdit::EditValueChanged, this, [this] { storeHouseChanged(); });
    // A loaded bill changes the rate edit too and so reaches discRateEdited. Entering the edit
    // sets this flag, which records that the user has been there.
    edDiscRate->OnEnter = [this](TcxCustomEdit *) { m_discRateArmed = true; };
    connect(edDiscRate, &TcxCustomEdit::EditValueChanged, this, [this] { discRateEdited(); });
    edHopeDate->InnerEdit()->installEventFilter(this);
}

void TqzBillActionForm::InitDetailColumns()
{
    // Without a configuration the bill counts as one without goods, and the goods columns are
    // hidden.
    TqzBillConfiguration *config = GetBillConfig();
    const bool goods = config && config->IsGoodsBill;
    for (const char *name : {"cvBillDetailGoodsBrand", "cvBillDetailStorePlace", "cvBillDetailBatchCode",
                             "cvBillDetailArea", "cvBillDetailMadeDate", "cvBillDetailGUARANTEEDAYS",
                             "cvBillDetailOverDate", "cvBillDetailRetailPrice", "cvBillDetailRetailSum"})
        GetGridColumnByName(QString::fromLatin1(name))->SetVisible(goods);
    // These stay hidden even on goods bills; cvBillDetailFactory is created visible, so it has to
    // be switched off here.
    for (const char *name : {"cvBillDetailFactory", "cvBillDetailHelpUnit", "cvBillDetailHelpQty"})
        GetGridColumnByName(QString::fromLatin1(name))->SetVisible(false);
    for (const char *name : {"cvBillDetailBatchCode", "cvBillDetailArea", "cvBillDetailMadeDate",
                             "cvBillDetailGUARANTEEDAYS", "cvBillDetailOverDate"})
        GetGridColumnByName(QString::fromLatin1(name))->Tag = 1;
    TqzGridUtils::InitLookupColumn(GetGridColumnByName(QStringLiteral("cvBillDetailFactory")), stFactory, false,
                                     QStringLiteral("NAME_"));
    for (const char *name : {"cvBillDetailMadeDate", "cvBillDetailOverDate"}) {
        auto *dates = new TcxDateEditProperties();
        // The columns hold plain days: the editor offers the today button alone and no time of
        // day.
        dates->TodayButtonOnly = true;
        dates->ShowTime = false;
        GetGridColumnByName(QString::fromLatin1(name))->SetProperties(dates);
    }
}

void TqzBillActionForm::InitLookups()
{
    // Without a framework or look-ups the method leaves quietly, and the payment box keeps the
    // list source it had.
    IqzBaseInfoLookupEx *lookups = Framework() ? Framework()->GetLookupInterface() : nullptr;
    if (!lookups)
        return;
    edBillPayment->ListSource = lookups->GetPaymentTypeSource();
}

QWidget *TqzBillActionForm::GetFirstFocusControl()
{
    return edPartner;
}

// Every header item's caption may be renamed by a click; the layout
// stored for the action is restored.
void TqzBillActionForm::InitForm()
{
    for (TdxLayoutItem *item : LayoutGroup(QStringLiteral("BillHeaderPaymentGroup"))->AllItems()) {
        // InitForm can run more than once on the same form. The mark on the item keeps the
        // connection single; without it one click would open the caption dialog once for each run.
        if (item->property("qzCaptionClick").toBool())
            continue;
        item->setProperty("qzCaptionClick", true);
        connect(item, &TdxLayoutItem::CaptionClicked, this, [this, item] {
            QString caption = item->Caption();
            // The dialog changes the local copy, so a refused dialog leaves both the item and the
            // stored layout as they were.
            if (TfmCaptionModifyer::Execute(this, caption)) {
                item->SetCaption(caption);
                SaveLayout();
            }
        });
    }
    if (QWidget *first = GetFirstFocusControl())
        first->setFocus();
    InitLookups();
    m_exiting = false;
    for (QAction *action : {actRefBill, actRefPriceBill, actPrint, actPreview, actDesign, actPrintHistory,
                            actHistoryPrice})
        action->setVisible(true);
    if (TdxLayoutItem *count = LayoutItem(QStringLiteral("lcBillPrintCount")))
        count->setVisible(true);
    actQuickExport->setVisible(true);
    // The stored layout is read once in the form's life. A later InitForm keeps the arrangement on
    // screen instead of putting the file's back over it.
    if (!property("qzLayoutLoaded").toBool()) {
        setProperty("qzLayoutLoaded", true);
        LoadLayout();
    }
    UpdateActions();
}

QString TqzBillActionForm::LayoutFileName() const
{
    const QString folder = HomeFilePath(QStringLiteral("Config/LayoutConfig"));
    QDir().mkpath(folder);
    // The action's name makes the file, so each bill type keeps a layout of its own. With no
    // handler the object name stands in, which the constructor sets to fmBillAction and which
    // gives fmBillAction.ini.
    const QString name = m_handler ? m_handler->GetActionName() : objectName();
    return QDir(folder).filePath(name + QStringLiteral(".ini"));
}

void TqzBillActionForm::LoadLayout()
{
    lcBill->RestoreFromIniFile(LayoutFileName(), QStringLiteral("lcBill"));
}

void TqzBillActionForm::SaveLayout()
{
    lcBill->StoreToIniFile(LayoutFileName(), QStringLiteral("lcBill"));
}

TdxLayoutItem *TqzBillActionForm::FindLayoutItem(QWidget *control)
{
    // Unlike LayoutItem this never returns nullptr: a control that addItem did not record, or a
    // null control, ends in an EqzError, so callers may use the result directly.
    if (TdxLayoutItem *item = m_items.value(control))
        return item;
    throw EqzError(QStringLiteral("找不到控件%1对应的LayoutItem！").arg(control ? control->objectName() : QString()));
}

// The bill's export and import are not offered by this client: its
// header controls are named to nobody.
void TqzBillActionForm::InitExportHeaderControls(TqzBillDataExchange *)
{
}

// Null until a handler is set, so callers test the result before they read from it.
TqzBillConfiguration *TqzBillActionForm::GetBillConfig()
{
    return m_handler ? m_handler->BillConfig : nullptr;
}

TqzBillDataSetAccessor *TqzBillActionForm::GetBillAccessor()
{
    return m_handler ? m_handler->GetBillAccessor() : nullptr;
}

TqzDetailDataSetAccessor *TqzBillActionForm::GetDetailAccessor()
{
    return m_handler ? m_handler->GetDetailAccessor() : nullptr;
}

TcxGridDBColumn *TqzBillActionForm::GetGridColumn(const QString &fieldName)
{
    // Meant for fields shown by one column. For a shared field such as GOODS_ID the field name
    // does not say which column is wanted; GetGridColumnByName does.
    return cvBillDetail->GetColumnByFieldName(fieldName);
}

TcxGridDBColumn *TqzBillActionForm::GetGridColumnByCaption(const QString &caption)
{
    // The first column with the caption wins, without regard to case. Captions change at run time,
    // as with 运费 in SetActionObject, so a search can find a column later that it did not find
    // before.
    for (int i = 0; i < cvBillDetail->ColumnCount(); ++i)
        if (cvBillDetail->Column(i)->Caption().compare(caption, Qt::CaseInsensitive) == 0)
            return cvBillDetail->Column(i);
    return nullptr;
}

TcxGridDBColumn *TqzBillActionForm::GetGridColumnByName(const QString &name)
{
    for (int i = 0; i < cvBillDetail->ColumnCount(); ++i)
        if (cvBillDetail->Column(i)->objectName() == name)
            return cvBillDetail->Column(i);
    return nullptr;
}

TcxGrid *TqzBillActionForm::GetActivedGrid()
{
    // As long as no other grid has been made active, the detail grid is the answer;
    // GetActivedGridView falls back in the same way.
    return m_activeGrid ? m_activeGrid : BillDetailGrid;
}

TcxGridDBTableView *TqzBillActionForm::GetActivedGridView()
{
    return m_activeView ? m_activeView : cvBillDetail;
}

bool TqzBillActionForm::IsFieldVisible(const QString &fieldName)
{
    // A field without a column counts as not visible, so callers need not ask first whether the
    // column exists.
    TcxGridDBColumn *column = GetGridColumn(fieldName);
    return column && column->Visible();
}

void TqzBillActionForm::BillStatusChanged()
{
    if (!m_handler)
        return;
    const TqzBillStatus status = m_handler->BillStatus;
    // Cells can be selected on a new bill or on an unaudited one the user may edit, and in both
    // cases only while the detail table is writable. A new bill without ptEdit passes; an audited
    // one fails even with ptEdit.
    cvBillDetail->CellSelect = (isNewBill() || (status == bsNormal && m_handler->HasPermit(ptEdit))) &&
                               !cdsBillDetail.ReadOnly();
    const StatusLook look = LookOfStatus(status);
    lbAuditStatus->setText(look.text);
    QPalette palette = lbAuditStatus->palette();
    palette.setColor(QPalette::WindowText, look.color);
    lbAuditStatus->setPalette(palette);
    m_handler->SetActionImageIndex(look.image);
    // Only a discarded bill locks its attachments; on an audited or red-word bill they stay
    // enabled although the lines do not.
    AttachmentLayOut->setEnabled(status != bsDiscarded);
    UpdateActions();
}

// One image-combo item per goods of the handler's goods list, for each
// goods column: value the goods id, description the column's text.
void TqzBillActionForm::UpdateDetailInfo()
{
    TqzBillConfiguration *config = GetBillConfig();
    if (!config || !config->IsGoodsBill || !m_handler || !m_handler->GoodsList)
        return;
    cvBillDetail->BeginUpdate();
    // Each pair names a column and the function that takes its text from the goods; the lambdas
    // capture nothing, so plain function pointers hold them. Days of 0 or less give an empty text
    // instead of a "0".
    const std::pair<const char *, QString (*)(const TqzGoodsInfo &)> texts[] = {
        {"cvBillDetailBARCODE", [](const TqzGoodsInfo &g) { return g.barcode; }},
        {"cvBillDetailGOODSNAME", [](const TqzGoodsInfo &g) { return g.name; }},
        {"cvBillDetailSpecial", [](const TqzGoodsInfo &g) { return g.Special; }},
        {"cvBillDetailUNIT", [](const TqzGoodsInfo &g) { return g.unitname; }},
        {"cvBillDetailGoodsBrand", [](const TqzGoodsInfo &g) { return g.Brand; }},
        {"cvBillDetailGUARANTEEDAYS",
         [](const TqzGoodsInfo &g) { return g.GuaranteeDays > 0 ? QString::number(g.GuaranteeDays) : QString(); }},
        {"cvBillDetailExpProperty1", [](const TqzGoodsInfo &g) { return g.ExpProperty1; }},
        {"cvBillDetailExpProperty2", [](const TqzGoodsInfo &g) { return g.ExpProperty2; }},
        {"cvBillDetailExpProperty3", [](const TqzGoodsInfo &g) { return g.ExpProperty3; }},
        {"cvBillDetailExpProperty4", [](const TqzGoodsInfo &g) { return g.ExpProperty4; }},
        {"cvBillDetailHelpUnit", [](const TqzGoodsInfo &g) { return g.HelpUnit; }},
    };
    TqzBillGoodsList *goods = m_handler->GoodsList;
    for (const auto &[name, text] : texts) {
        // A column that was given other editor properties in the meantime is passed over, since
        // only image combos have an item list.
        auto *items = qobject_cast<TcxImageComboBoxProperties *>(
            GetGridColumnByName(QString::fromLatin1(name))->Properties());
        if (!items)
            continue;
        // The list is rebuilt from nothing each time, so goods that left the list vanish and
        // repeated calls add no duplicates.
        items->Items.clear();
        for (int i = 0; i < goods->GetCount(); ++i)
            if (TqzGoodsInfo *info = goods->GetGoods(i))
                items->Items.append({QVariant(info->id), text(*info), -1});
    }
    cvBillDetail->EndUpdate();
    cvBillDetail->Invalidate();
}

void TqzBillActionForm::ClearUnitsProperties()
{
    // The list owns these objects. It is emptied right after the deletion, so a second call finds
    // nothing to delete; an editor must not still be using one of them.
    qDeleteAll(m_unitProperties);
    m_unitProperties.clear();
}

// Ranges of the payment box's fast edit and of the discount rate are
// lifted while values load.
void TqzBillActionForm::BeforeFillBillData()
{
    // Opens the update that AfterFillBillData closes, so each call needs its counterpart, also
    // when the load in between fails.
    cvBillDetail->BeginUpdate();
    auto *fast = qobject_cast<TcxSpinEditProperties *>(edCurMoney->Properties());
    auto *disc = qobject_cast<TcxSpinEditProperties *>(edDiscRate->Properties());
    // The limits are kept before both are set to 0, which stands for no limit. A second call
    // without AfterFillBillData in between would keep 0 and 0 and lose the real range.
    if (fast) {
        m_fastMax = fast->MaxValue;
        m_fastMin = fast->MinValue;
        fast->MaxValue = fast->MinValue = 0;
    }
    if (disc) {
        m_discMax = disc->MaxValue;
        m_discMin = disc->MinValue;
        disc->MaxValue = disc->MinValue = 0;
    }
}

void TqzBillActionForm::AfterFillBillData()
{
    auto *fast = qobject_cast<TcxSpinEditProperties *>(edCurMoney->Properties());
    auto *disc = qobject_cast<TcxSpinEditProperties *>(edDiscRate->Properties());
    // The range returns only after the values are in, so a stored amount outside it is not altered
    // by the loading. An invalid m_fastMax means that nothing was kept, and the present limits
    // stay.
    if (fast && m_fastMax.isValid()) {
        fast->MaxValue = m_fastMax.toDouble();
        fast->MinValue = m_fastMin.toDouble();
    }
    if (disc && m_discMax.isValid()) {
        disc->MaxValue = m_discMax.toDouble();
        disc->MinValue = m_discMin.toDouble();
    }
    // With no payment rows there is nothing to sum up in the box, so its text and hint are left
    // alone.
    if (cdsBillPayment.Active() && !cdsBillPayment.IsEmpty()) {
        edBillPayment->RefreshDisplayText();
        edBillPayment->RefreshHintText();
    }
    // The lines' fields come with the first bill the server answers.
    if (!cvBillDetail->DataTable() && cdsBillDetail.FieldCount() > 0)
        cvBillDetail->SetDataTable(&cdsBillDetail);
    // Closes the update begun in BeforeFillBillData, after the table has been attached, so the
    // grid shows the finished lines in one go.
    cvBillDetail->EndUpdate();
    LayoutItem(QStringLiteral("PartnerAccountItem"))->setVisible(false);
    // The tick follows the data. Through the toggled signal a change of the tick also enables or
    // disables the company and amount edits; an unchanged tick leaves them as they are.
    ckEnableMaterialFlow->setChecked(HasMaterialFlow());
    UpdateActions();
}

void TqzBillActionForm::AfterNewBill()
{
    // A new bill needs no restored ranges or payment texts, only the parts that depend on its own
    // row: the balance label, the delivery tick and the actions.
    LayoutItem(QStringLiteral("PartnerAccountItem"))->setVisible(false);
    ckEnableMaterialFlow->setChecked(HasMaterialFlow());
    UpdateActions();
}

bool TqzBillActionForm::HasMaterialFlow()
{
    if (!cdsBill.Active() || cdsBill.IsEmpty())
        return false;
    const TDAField *company = cdsBill.FindField(QStringLiteral("MATERIALFLOWCOMPANY_ID"));
    const TDAField *money = cdsBill.FindField(QStringLiteral("MATERIALFLOWMONEY"));
    // Either value is enough: no company but an amount of 50 gives true, company 0 with amount 0
    // gives false. A missing or null company counts as none, and so does a missing amount field.
    return (company && !company->IsNull() && company->AsLargeInt() != 0) || (money && money->AsCurrency() != 0);
}

void TqzBillActionForm::EnableMaterialFlow(bool enabled)
{
    edMaterialFlowCompany->setEnabled(enabled);
    edMaterialFlowMoney->setEnabled(enabled);
}

// The list of missions the users entered so far; a list the server could
// not give stays empty until the next bill form asks again.
void TqzBillActionForm::LoadMissions()
{
    auto *properties = qobject_cast<TcxComboBoxProperties *>(edMission->Properties());
    if (!properties)
        return;
    try {
        // A cache that is absent or of another class gives a null cast, and the drop-down keeps
        // the items it has.
        if (auto *missions = dynamic_cast<TqzLocalMissionCache *>(
                LocalCacheManager()->GetCache(TqzLocalMissionCache::CacheName)))
            properties->Items = missions->Texts();
    } catch (const std::exception &failure) {
        // The failure goes to the log and no further, so the form still opens; the mission can be
        // typed in without the list.
        qCWarning(lcBillForm) << "missions:" << QString::fromUtf8(failure.what());
    }
}

// The partner's balances go with the bill as its extra row.
void TqzBillActionForm::BeforeSave()
{
    // The row is written once: if one is already there, a further save keeps the balances recorded
    // first. Active is tested before the field is read, since a closed table has no row to read
    // from.
    if (!cdsBill.Active() || cdsBill.FieldByName(QStringLiteral("PARTNER_ID")).IsNull() || !cdsBillExtra.Active() ||
        !cdsBillExtra.IsEmpty())
        return;
    const qint64 partner = cdsBill.FieldByName(QStringLiteral("PARTNER_ID")).AsLargeInt();
    ROCurrency receive, pay, remain;
    // The balances are fetched before the row is appended. An exception from the service leaves
    // this method at once, and no half-filled row stays behind in the table.
    ServiceProxy().GetBaseInfoService()->GetPartnerFinanceInfo(partner, ClientConfig()->ShopId, receive, pay, remain);

    // Read once so that cd_ and md_ carry the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    cdsBillExtra.Append();
    auto set = [this](const char *name, const QVariant &value) {
        // A field the table does not have is skipped, so a differing set of columns does not stop
        // the save.
        if (TDAField *field = cdsBillExtra.FindField(QString::fromLatin1(name)))
            field->SetValue(value);
    };
    set("id_", Framework()->GetId());
    set("cd_", now);
    set("md_", now);
    set("bill_id", m_handler ? m_handler->BillId : 0);
    set("CURRENTPAY", pay.toDouble());
    set("CURRENTRECEIVE", receive.toDouble());
    set("CURRENTREMAIN", remain.toDouble());
    cdsBillExtra.Post();
}

void TqzBillActionForm::AfterSave()
{
    TqzBillConfiguration *config = GetBillConfig();
    if (config && config->HasMission) {
        // Surrounding blanks are cut off before the test, so " A " is remembered as "A" and an
        // entry of blanks alone is not remembered at all.
        const QString mission = edMission->Text().trimmed();
        if (!mission.isEmpty()) {
            if (auto *missions = dynamic_cast<TqzLocalMissionCache *>(
                    LocalCacheManager()->FindCache(TqzLocalMissionCache::CacheName)))
                missions->AddMission(mission);
            // The drop-down was filled from the cache earlier and does not follow it by itself, so
            // it is read again to offer the new mission at once.
            LoadMissions();
        }
    }
    UpdateActions();
}

// The store-house lists of other bill modules keep their place; the
// repair module's bills add their own buttons.
void TqzBillActionForm::InitToolBar()
{
    // The order of these calls is the order on the bar. Some of the steps add nothing for certain
    // bill types, for instance the sequence buttons on a bill without goods.
    AddNavigationButtons();
    AddBillButtons();
    AddRefBillButtons();
    AddPrintButtons();
    AddExchangeButtons();
    AddSequenceButtons();
    AddCustomButtons();
    AddBarButton(actGridColumnCustomize, true);
    AddBarButton(actAttachment, true);
    AddBarButton(actCopy, true);
    AddBarButton(actExit, true);
}

void TqzBillActionForm::AddNavigationButtons()
{
    AddBarButtons({actNewBill, actPrevBill, actNextBill}, false);
}

void TqzBillActionForm::AddBillButtons()
{
    AddBarButtons({actSave, actAudit, actRedWord, actDiscard}, true);
}

void TqzBillActionForm::AddRefBillButtons()
{
    AddSubItem(QStringLiteral("调单"), {actRefPriceBill, actRefBill}, false);
}

void TqzBillActionForm::AddPrintButtons()
{
    // actPrint serves twice: as the button itself and as the first entry of its menu.
    AddDropDownButton(actPrint, {actPrint, actPreview, actDesign, actQuickExport, actPrintHistory}, true);
    TqzBillConfiguration *config = GetBillConfig();
    // Labels are printed for goods, so other bills do not get this submenu. It refers to
    // actPrintHistory, an entry of the drop-down made just above.
    if (config && config->IsGoodsBill)
        AddPopupSubItem(QStringLiteral("条码标签打印"), actPrintHistory, false,
                        {actBarCodePrintView, actBarCodePrintStyle, actBarCodePrint});
}

void TqzBillActionForm::AddExchangeButtons()
{
    TqzBillConfiguration *config = GetBillConfig();
    if (config && config->IsGoodsBill)
        AddSubItem(QStringLiteral("导入导出"), {actExportBill, actImportBill}, false);
}

void TqzBillActionForm::AddSequenceButtons()
{
    TqzBillConfiguration *config = GetBillConfig();
    // The pointer tests stand before the calls that use them, so a missing module manager or
    // handler simply means no buttons. GetSequenceSupported also decides in SetActionObject
    // whether the sequence table is handed over, and the two places must agree.
    if (ModuleManager() && ModuleManager()->SequenceLoaded() && m_handler && m_handler->GetSequenceSupported() && config &&
        config->IsGoodsBill)
        AddDropDownButton(actSequenceView, {actSequenceView, actSequenceFastInput}, false);
}
