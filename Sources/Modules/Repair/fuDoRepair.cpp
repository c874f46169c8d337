/*
 * Sets up and runs the repair bill form on top of the general bill form: extra header fields bound
 * to cdsBill, a panel for the goods under repair, and bill lines with adjusted columns.
 * LoadRepairGoodsInfo fills the panel and records the bill's repair type in m_repairType. Later
 * edits of the type are measured against that record. A change to type 1 clears the lines after a
 * question, and each accepted change has the handler set the data set states before UpdateActions
 * reads them.
 */
#include "fuDoRepair.h"

#include "qzDoRepairAction.h"
#include "qzRepairGoodsPanel.h"
#include "qzRepairMoney.h"
#include "qzRepairTypes.h"
#include "qzRepairWarranty.h"

#include "Actions/qzBillActionExport.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzGridUtils.h"
#include "qzSpinEdit.h"
#include "ybKeyValueEdit.h"

#include "qzDBUtils.h"

#include "cxDBEditBinding.h"
#include "cxDropDownEdit.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

TfmDoRepair::TfmDoRepair(QWidget *parent) : TqzBillActionForm(parent)
{
    setObjectName(QStringLiteral("fmDoRepair"));
    setWindowTitle(QStringLiteral("维修单"));
    buildRepairHeader();
    RepairGoods = new TqzRepairGoodsPanel(this, layout());
    connect(RepairGoods->pgRepairGoodsInfo, &QTabWidget::currentChanged, this,
            [this] { RunEventHandler([this] { RefreshHistory(); }); });
}

void TfmDoRepair::buildRepairHeader()
{
    TdxLayoutGroup *header = LayoutGroup(QStringLiteral("BillHeaderGroup"));
    TdxLayoutGroup *repair = header->AddGroup(QStringLiteral("RepairGroup"), Qt::Horizontal);
    edRefBillCode = new TcxCustomEdit(this);
    edRefBillCode->setObjectName(QStringLiteral("edRefBillCode"));
    edRefBillCode->Properties()->ReadOnly = true;
    edRefBillCode->InnerEdit()->setReadOnly(true);
    repair->AddItem(QStringLiteral("RefBillCodeItem"), QStringLiteral("接件单号"), edRefBillCode);
    auto *types = new TcxImageComboBoxProperties(this);
    FillRepairTypes(types);
    edRepairType = new TcxImageComboBox(this, types);
    edRepairType->setObjectName(QStringLiteral("edRepairType"));
    repair->AddItem(QStringLiteral("RepairTypeItem"), QStringLiteral("维修方式"), edRepairType);
    // Both fees share one builder: money format, upper limit and layout group are the same, and
    // only the names and caption differ.
    auto fee = [this, repair](const char *name, const char *item, const QString &caption) {
        auto *edit = new TqzSpinEdit(this);
        edit->setObjectName(QLatin1String(name));
        if (auto *spin = qobject_cast<TcxSpinEditProperties *>(edit->Properties())) {
            spin->DisplayFormat = qzRepairMoney::DisplayFormat();
            spin->MaxValue = 9999999999.0;
        }
        repair->AddItem(QLatin1String(item), caption, edit);
        return static_cast<TcxCustomEdit *>(edit);
    };
    edFee1 = fee("edFee1", "Fee1Item", QStringLiteral("配件费用"));
    // The parts fee is only displayed, from TOTALMONEY1. Read-only is set on the properties and on
    // the inner line edit, as for the reference code above.
    edFee1->Properties()->ReadOnly = true;
    edFee1->InnerEdit()->setReadOnly(true);
    edFee2 = fee("edFee2", "Fee2Item", QStringLiteral("维修费用"));
    ckShowRepairGoodsInfo = new QCheckBox(QStringLiteral("显示待修商品信息"), this);
    ckShowRepairGoodsInfo->setObjectName(QStringLiteral("ckShowRepairGoodsInfo"));
    ckShowRepairGoodsInfo->setChecked(true);
    repair->AddItem(QStringLiteral("ShowRepairGoodsItem"), QString(), ckShowRepairGoodsInfo)->SetCaptionVisible(false);

    // The customer's contact travels with the bill but is not shown.
    TdxLayoutGroup *customer = header->AddGroup(QStringLiteral("CustomerGroup"), Qt::Horizontal);
    customer->SetCaption(QStringLiteral("客户信息"));
    customer->setVisible(false);
    for (const auto &[name, field, caption] :
         {std::tuple{"edLinkMan", "LINKMAN", "联系人"}, {"edLinkTel", "LINKTEL", "联系电话"},
          {"edLinkAddr", "LINKADDR", "联系地址"}}) {
        auto *edit = new TcxCustomEdit(this);
        edit->setObjectName(QLatin1String(name));
        customer->AddItem(QLatin1String(name) + QStringLiteral("Item"), QString::fromUtf8(caption), edit);
        new TcxDBEditBinding(edit, &cdsBill, QLatin1String(field));
    }
    // Bound to the bill's fields, so loading a bill can change the edits too. That is why
    // edRepairTypePropertiesChange has to tell loading from a user's choice.
    new TcxDBEditBinding(edRepairType, &cdsBill, QStringLiteral("RepairType"));
    new TcxDBEditBinding(edFee1, &cdsBill, QStringLiteral("TOTALMONEY1"));
    new TcxDBEditBinding(edFee2, &cdsBill, QStringLiteral("HandleFee"));

    LayoutItem(QStringLiteral("OperatorItem"))->SetCaption(QStringLiteral("维修员"));
    LayoutItem(QStringLiteral("StorehouseItem"))->SetCaption(QStringLiteral("出库仓库"));
    LayoutItem(QStringLiteral("TotalMoneyItem"))->SetCaption(QStringLiteral("费用总计"));
    if (auto *total = qobject_cast<TcxSpinEditProperties *>(edTotalMoney->Properties()))
        total->DisplayFormat = qzRepairMoney::DisplayFormat();
    edPartner->setEnabled(false);
    connect(edRepairType, &TcxCustomEdit::EditValueChanged, this,
            [this] { RunEventHandler([this] { edRepairTypePropertiesChange(); }); });
    connect(ckShowRepairGoodsInfo, &QCheckBox::clicked, this, [this] { ckShowRepairGoodsInfoClick(); });
}

void TfmDoRepair::InitDetailColumns()
{
    // The base class runs first and its column settings are then overridden. The columns named
    // here must exist already, as each is used as soon as it is looked up.
    TqzBillActionForm::InitDetailColumns();
    TcxGridDBColumn *store = GetGridColumnByName(QStringLiteral("cvBilldetailDestStoreHouse"));
    store->SetCaption(QStringLiteral("出库仓库"));
    store->SetVisible(true);
    TqzGridUtils::InitLookupColumn(store, stStoreHouse, false, QStringLiteral("NAME_"));
    TcxGridDBColumn *retail = GetGridColumnByName(QStringLiteral("cvBillDetailPRICE2"));
    retail->SetCaption(QStringLiteral("零售价"));
    retail->SetVisible(true);
    retail->Focusing = false;
    TcxGridDBColumn *total = GetGridColumnByName(QStringLiteral("cvBillDetailTOTALMONEY"));
    total->SetCaption(QStringLiteral("小计"));
    total->SetVisible(true);
    total->FooterKind = TcxSummaryKind::Sum;
    total->FooterFormat = QStringLiteral("共计 ￥,0.00;￥-,0.00 ");
    TcxGridDBColumn *estimate = GetGridColumnByName(QStringLiteral("cvBillDetailTOTALMONEY2"));
    estimate->SetCaption(QStringLiteral("预估费用"));
    estimate->SetVisible(true);
    estimate->Focusing = false;
    TcxGridDBColumn *serials = GetGridColumnByName(QStringLiteral("cvBillDetaiOldSequence"));
    serials->SetCaption(QStringLiteral("序列号"));
    for (const char *name : {"cvBillDetailCOSTPRICE", "cvBillDetailDetailSum", "cvBillDetailRetailPrice",
                             "cvBillDetailRetailSum"})
        GetGridColumnByName(QLatin1String(name))->SetVisible(false);
    GetGridColumnByName(QStringLiteral("cvBillDetailRemark"))->SetVisible(true);
    for (const char *name : {"cvBillDetailExpProperty1", "cvBillDetailExpProperty2", "cvBillDetailExpProperty3",
                             "cvBillDetailExpProperty4"})
        GetGridColumnByName(QLatin1String(name))->SetVisible(true);
}

void TfmDoRepair::InitForm()
{
    TqzBillActionForm::InitForm();
    RepairGoods->pgRepairGoodsInfo->setCurrentIndex(0);
    // Unlike the columns, an item may be absent from the layout; it is then skipped.
    for (const char *item : {"CurMoneyItem", "BillPaymentItem", "GiveupItem"})
        if (TdxLayoutItem *found = LayoutItem(QLatin1String(item)))
            found->setVisible(false);
    actNewBill->setVisible(false);
    actRefBill->setVisible(false);
}

void TfmDoRepair::InitExportHeaderControls(TqzBillDataExchange *dataExchange)
{
    TqzBillActionForm::InitExportHeaderControls(dataExchange);
    if (dataExchange)
        dataExchange->AddHeader(LayoutItem(QStringLiteral("PartnerItem"))->Caption(), edPartner);
}

void TfmDoRepair::UpdateActions()
{
    TqzBillActionForm::UpdateActions();
    TqzBillActionHandler *h = Handler();
    // Either permission is enough, but the bill must be in normal status and its list writable.
    // With the list read-only for "送修" both actions go off, which is why the type change runs
    // SetDataSetStatus before this method.
    const bool editable = h && (h->HasPermit(ptNew) || h->HasPermit(ptEdit)) && h->BillStatus == bsNormal &&
                          !cdsBillDetail.ReadOnly();
    actNewRecord->setEnabled(editable);
    actDeleteRecord->setEnabled(editable && cdsBillDetail.Active() && !cdsBillDetail.IsEmpty());
}

QVariant TfmDoRepair::LoadRepairGoodsInfo(qint64 billId)
{
    // Load must come first so that the reference code belongs to this bill. m_repairType then
    // starts from the stored type, so edRepairTypePropertiesChange sees no change until another
    // one is picked.
    const QVariant goods = RepairGoods->Load(billId);
    edRefBillCode->SetEditValue(RepairGoods->Value("RefBillCode"));
    m_repairType = billRepairType();
    return goods;
}

void TfmDoRepair::RefreshHistory()
{
    auto *h = qobject_cast<TqzDoRepairAction *>(Handler());
    // The item's id comes from the repair handler, so with another handler, or without an open
    // bill, no history is fetched.
    if (!h || !cdsBill.Active() || cdsBill.IsEmpty())
        return;
    RepairGoods->RefreshHistory(cdsBill.FieldByName(QStringLiteral("PARTNER_ID")).Value(), h->RepairGoodsId);
}

QVariant TfmDoRepair::billRepairType()
{
    if (!cdsBill.Active() || cdsBill.IsEmpty())
        return QVariant();
    return cdsBill.FieldByName(QStringLiteral("RepairType")).Value();
}

// "送修" sends the item out: the bill has no parts of its own, so its lines
// go (after a question when there are any) and the list stays read-only.
void TfmDoRepair::edRepairTypePropertiesChange()
{
    TqzBillActionHandler *h = Handler();
    // Ignored while the handler fills the bill, while an earlier change is still being worked
    // through, and without an open bill.
    if (!h || h->Filling || m_typeChanging || !cdsBill.Active() || cdsBill.IsEmpty())
        return;
    const QVariant chosen = edRepairType->EditValue();
    if (chosen == m_repairType)
        return;
    m_typeChanging = true;
    // Resets the flag on every way out, including the early returns and an exception. Without the
    // flag, putting the old type back into the edit below could enter this method again.
    const auto done = qScopeGuard([this] { m_typeChanging = false; });
    // Type 1 is "送修". Another choice, or none, is just remembered: going from 1 to 2 touches no
    // lines, but the data set states are set again and the actions follow.
    if (chosen.isNull() || chosen.toInt() != 1) {
        m_repairType = chosen;
        h->SetDataSetStatus();
        UpdateActions();
        return;
    }
    if (cdsBillDetail.Active() && !cdsBillDetail.IsEmpty()) {
        if (!TqzClientUtils::ChoiceYesNo(QStringLiteral("选择【送修】将会清空单据明细，是否继续?"), h->GetActionName())) {
            // On a refusal m_repairType still holds the old type, as it is assigned only once a
            // change is accepted. It goes back into the record and into the edit, so that both
            // agree again.
            TqzClientDBUtils::SetDataSetValuesBatch(cdsBill, {QStringLiteral("RepairType"), m_repairType});
            cdsBill.Post();
            edRepairType->SetEditValue(m_repairType);
            return;
        }
        // The list may be locked at this point, so it is opened for the clearing. SetDataSetStatus
        // below runs after the new type is recorded and settles the state.
        cdsBillDetail.SetReadOnly(false);
        TqzDBUtils::ClearRows(cdsBillDetail);
    }
    m_repairType = chosen;
    h->SetDataSetStatus();
    UpdateActions();
}

// Connected to clicked, which fires for the user's clicks but not for setChecked, so checking the
// box from code does not reach the panel.
void TfmDoRepair::ckShowRepairGoodsInfoClick()
{
    // The lines take the room the panel leaves.
    RepairGoods->SetShown(ckShowRepairGoodsInfo->isChecked());
}

QWidget *TfmDoRepair::GetFirstFocusControl()
{
    return edFee1;
}
