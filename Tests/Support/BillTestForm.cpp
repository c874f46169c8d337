/*
 * A small bill form for tests: header edits, a payment box, a grid of lines and two actions, with
 * the form's side of the work with a bill action handler. The constructor builds the controls
 * without a handler; SetActionObject then gives the form's own data tables to the handler's data
 * object. Once these are filled, AfterFillBillData binds the grid and refreshes the controls.
 * Several callbacks also count their calls in dynamic properties, which a test can read from
 * outside.
 */
#include "BillTestForm.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillActionBase.h"
#include "Actions/qzBillActionExport.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillRecalc.h"
#include "Actions/qzBillDataObject.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"
#include "qzClientIntf.h"
#include "qzFramework.h"
#include "qzROMapping.h"
#include "qzPaymentBox.h"
#include "qzSpinEdit.h"

#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <vector>

TfmTestBill::TfmTestBill(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *header = new TdxLayoutGroup(this, QStringLiteral("lgHeader"), Qt::Horizontal);
    // The header edits; "DataField" names the bill field each shows (the
    // exchange workbooks read it), 说明 shows none.
    struct HeaderEdit
    {
        // The texts are UTF-8, hence fromUtf8 for the captions. A null field means that the edit
        // gets no DataField property.
        const char *name, *caption, *field;
    };
    for (const HeaderEdit &e : {HeaderEdit{"edCode", "单据编号：", "Code_"}, HeaderEdit{"edBillDate", "日期:", "BillDate"},
                                HeaderEdit{"edPartner", "往来单位", "Partner_Id"}, HeaderEdit{"edNote", "说明", nullptr},
                                HeaderEdit{"edBillMaker", "制单人", "BillMaker_Id"},
                                HeaderEdit{"edOperator", "经办人", "Operator_Id"},
                                HeaderEdit{"edStoreHouse", "仓库", "DestStorehouse_Id"},
                                HeaderEdit{"edHopeDate", "收付款日期", "HopeDate"},
                                HeaderEdit{"edOtherFeePartner", "运输单位", nullptr},
                                HeaderEdit{"edDiscRate", "整单折扣", "DiscRate"}, HeaderEdit{"edRemark", "备注", "Remark"},
                                HeaderEdit{"edTotalMoney", "合计金额", "TotalMoney"}}) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(e.name));
        if (e.field)
            edit->setProperty("DataField", QString::fromLatin1(e.field));
        // Only the prefix changes: mid(2) cuts "ed" from edCode, and the item is called liCode.
        header->AddItem(QStringLiteral("li") + QString::fromLatin1(e.name).mid(2), QString::fromUtf8(e.caption), edit);
        m_headerEdits.append(edit);
    }
    m_payment = new TqzPaymentBox(this);
    m_payment->setObjectName(QStringLiteral("edPayment"));
    m_payment->setMinimumWidth(240);
    // The box gets the addresses of the form's own sources here; its list of payment types follows
    // in SetActionObject.
    m_payment->DataSource = &m_paymentSource;
    m_payment->BillDataSource = &m_billSource;
    m_payment->FieldName = QStringLiteral("CurMoney");
    // The framework is asked when the box needs an id, not while the form is built, so it has to
    // exist only by then.
    m_payment->OnGetNewId = [](qint64 &id) { id = Framework()->GetId(); };
    header->AddItem(QStringLiteral("liPayment"), QStringLiteral("支付方式"), m_payment);
    // This edit is not in m_headerEdits, so InitExportHeaderControls adds it in a step of its own.
    m_curMoney = new TqzSpinEdit(this);
    m_curMoney->setObjectName(QStringLiteral("edCurMoney"));
    m_curMoney->setProperty("DataField", QStringLiteral("CurMoney"));
    header->AddItem(QStringLiteral("liCurMoney"), QStringLiteral("实付金额"), m_curMoney);
    m_payment->SetFastEdit(m_curMoney);
    // The bill's printed count.
    auto *printCount = new TdxLayoutGroup(this, QStringLiteral("lgPrintCount"), Qt::Horizontal);
    printCount->AddItem(QStringLiteral("lcBillPrintCount"), QStringLiteral("0"), new QLineEdit(this));
    layout->addWidget(header);
    layout->addWidget(printCount);
    m_attachments = new TdxLayoutGroup(this, QStringLiteral("lgAttachment"));
    m_attachments->setVisible(false);
    layout->addWidget(m_attachments);
    m_grid = new TcxGrid(this);
    m_grid->setObjectName(QStringLiteral("BillDetailGrid"));
    // The view has no data table yet; AfterFillBillData takes that as the sign that the columns
    // are still to be completed.
    m_view = m_grid->CreateView();
    m_view->setObjectName(QStringLiteral("cvBillDetail"));
    // The goods' name, calculated by the handler's data object; the
    // server's fields join it at each fill.
    TDAFieldDef goodsName(QStringLiteral("GOODSNAME"), TDADataType::String, 100);
    goodsName.Calculated = true;
    // From here on the table has one field, which AfterFillBillData tells apart from a table the
    // server has filled.
    m_lines.AddField(goodsName);
    // The designed columns; the lines' other fields follow at the first
    // fill.
    for (const auto &[field, caption] : {std::pair{"GOODS_ID", "商品"}, std::pair{"QTY", "数量"},
                                         std::pair{"PRICE", "单价"}, std::pair{"TOTALMONEY", "金额"}})
        m_view->CreateColumn(QString::fromLatin1(field), QString::fromUtf8(caption))
            ->setObjectName(QStringLiteral("cvBillDetail") + QString::fromLatin1(field));
    layout->addWidget(m_grid, 1);

    m_newBill = new QAction(QStringLiteral("新单"), this);
    m_newBill->setObjectName(QStringLiteral("actNewBill"));
    // The handler is looked up at each trigger, so a handler set later is found, and without one
    // the action does nothing.
    connect(m_newBill, &QAction::triggered, this, [this] {
        if (auto *bill = qobject_cast<IqzBillActionHandler *>(m_handler.data()))
            bill->NewBill();
    });
    m_save = new QAction(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("actSave"));
    m_save->setEnabled(false);
    connect(m_save, &QAction::triggered, this, [this] {
        if (auto *bill = qobject_cast<IqzBillActionHandler *>(m_handler.data()))
            bill->SaveBill();
    });
}

TfmTestBill::~TfmTestBill() = default;

// A property not set yet reads as 0, so the first call stores 1.
void TfmTestBill::count(const char *name)
{
    setProperty(name, property(name).toInt() + 1);
}

void TfmTestBill::UpdateActions()
{
    auto *bill = qobject_cast<IqzBillActionHandler *>(m_handler.data());
    // A non-null bill comes from m_handler itself, so the status is read only when there is a
    // handler. Saving needs both the normal status and a change.
    m_save->setEnabled(bill && m_handler->BillStatus == bsNormal && bill->Modified());
}

TqzActionHandler *TfmTestBill::GetActionObject()
{
    return m_handler;
}

// Null, or an action that is not a TqzBillActionBase, leaves the form without a handler. The data
// object receives addresses of members of this form, so it must not use these tables after the
// form is gone.
void TfmTestBill::SetActionObject(TqzActionHandler *action)
{
    m_handler = qobject_cast<TqzBillActionBase *>(action);
    if (!m_handler || !m_handler->BillDataObject)
        return;
    TqzBillDataObject *data = m_handler->BillDataObject;
    data->SetBillDataSet(&m_bill);
    data->SetDetailDataSet(&m_lines);
    data->SetBillExtraDataSet(&m_extra);
    data->SetPaymentDataSet(&m_payments);
    // Bills without sequence support get no serial number tables at all.
    if (m_handler->BillConfig && m_handler->BillConfig->SequenceSupportType != stNone) {
        data->SetSequenceDetailDataSet(&m_serials);
        data->SetSequenceDetailDataSource(&m_serialSource);
    }
    if (IqzBaseInfoLookupEx *lookups = Framework() ? Framework()->GetLookupInterface() : nullptr)
        m_payment->ListSource = lookups->GetPaymentTypeSource();
    // Comes last, when the data object has all its tables.
    data->InitDataTableEvents();
}

void TfmTestBill::InitExportHeaderControls(TqzBillDataExchange *dataExchange)
{
    // The caption of the layout item becomes the header's name for the exchange; an edit outside
    // the layout is skipped.
    for (QWidget *edit : m_headerEdits)
        if (TdxLayoutItem *item = FindLayoutItem(edit))
            dataExchange->AddHeader(item->Caption(), edit);
    if (TdxLayoutItem *item = FindLayoutItem(m_curMoney))
        dataExchange->AddHeader(item->Caption(), m_curMoney);
}

// Adds a line for each known id in the text, in the text's order and with repeats: "12;~15;12"
// gives lines for 12, 15 and 12 from two fetched infos. The ~ marks are removed before the ids are
// read, and unknown ids are passed over.
void TfmTestBill::AddDetailGoods(const QString &goodsIdText, int)
{
    auto *handler = qobject_cast<TqzBillActionHandler *>(m_handler.data());
    if (!handler || goodsIdText.isEmpty())
        return;
    TDADataTable *bill = handler->GetBillDataSet();
    TDADataTable *lines = handler->GetDetailDataSet();
    // Purchases and other bills that take goods in count +1, the rest -1.
    const int inOut = handler->BillConfig->IsBillType(QStringList{QStringLiteral("Sale"), QStringLiteral("Retail"),
                                                                   QStringLiteral("PurchaseBack")})
                          ? -1
                          : 1;
    TqzBillConfiguration *c = handler->BillConfig;
    // byId and found hold bare pointers taken from this array, so it has to live to the end of the
    // method.
    const std::unique_ptr<TqzGoodsArray> goods = Framework()->GetBaseInfoInterface()->GetGoodsInfoList(
        goodsIdText, bill->FieldByName(QStringLiteral("Partner_Id")).AsLargeInt(),
        bill->FieldByName(QStringLiteral("DestStorehouse_Id")).AsLargeInt(),
        bill->FieldByName(QStringLiteral("BillDate")).AsDateTime(), handler->GetStockCheckDate(), ClientConfig()->ShopId,
        inOut, c->GetRecentPrice, c->GetTrackInfo, c->GetOtherPriceInfo, c->GetPromotionInfo,
        c->GetNeedFillMultiInfo(), 1);
    // The list holds each goods once; the text may name one several times.
    QHash<qint64, TqzGoodsInfo *> byId;
    // A null answer leaves byId empty, and the method ends at the check of found.
    for (int i = 0; goods && i < goods->GetCount(); ++i)
        byId.insert(goods->GetItem(i)->id, goods->GetItem(i));
    std::vector<TqzGoodsInfo *> found;
    for (const QString &part : goodsIdText.split(u';', Qt::SkipEmptyParts))
        if (TqzGoodsInfo *info = byId.value(QString(part).remove(u'~').toLongLong()))
            found.push_back(info);
    // Leaves before any ids are reserved, as a block of none would make no sense.
    if (found.empty())
        return;
    // One request reserves the ids of all lines: the block's last id is
    // answered.
    qint64 nextId = Framework()->GetStepId(int(found.size())) - qint64(found.size()) + 1;
    // For three goods and the answer 503, nextId starts at 503 - 3 + 1 = 501, and the lines get
    // 501, 502 and 503.
    for (TqzGoodsInfo *info : found) {
        // A line still being edited is posted first, so that Append starts from a settled table.
        if (TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Post();
        lines->Append();
        // The id and the direction are in the row before the handler fills in the goods.
        handler->BillDataObject->SetDetailValueBatch({{QStringLiteral("id_"), nextId++}, {QStringLiteral("INOUT"), inOut}});
        handler->AddDetailGoods(info);
        // The handler may leave the row without goods; then there is no total to work out.
        if (!lines->FieldByName(QStringLiteral("Goods_Id")).IsNull())
            handler->Recalc->CalcTotalMoney(*lines);
        // Checked again, because the calls above may already have posted the row.
        if (TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Post();
    }
}

// Searches the items at every depth of the form; a control that was not put into a layout gives
// null.
TdxLayoutItem *TfmTestBill::FindLayoutItem(QWidget *control)
{
    for (TdxLayoutItem *item : findChildren<TdxLayoutItem *>())
        if (item->Control() == control)
            return item;
    return nullptr;
}

QWidget *TfmTestBill::GetFormControl(const QString &name)
{
    return findChild<QWidget *>(name);
}

QObject *TfmTestBill::GetFormComponent(const QString &name)
{
    return findChild<QObject *>(name);
}

QAction *TfmTestBill::FindAction(const QString &name)
{
    return findChild<QAction *>(name);
}

void TfmTestBill::SetControlFocus(const QString &name)
{
    // An unknown name moves no focus but is still recorded below. The property also answers when
    // the window is not active and the control cannot really take the focus.
    if (QWidget *control = GetFormControl(name))
        control->setFocus();
    setProperty("qzFocused", name);
}

TcxGridDBColumn *TfmTestBill::GetGridColumn(const QString &fieldName)
{
    return m_view->GetColumnByFieldName(fieldName);
}

TcxGridDBColumn *TfmTestBill::GetGridColumnByCaption(const QString &caption)
{
    for (int i = 0; i < m_view->ColumnCount(); ++i)
        if (m_view->Column(i)->Caption() == caption)
            return m_view->Column(i);
    return nullptr;
}

// Case does not matter here: cvbilldetailqty finds cvBillDetailQTY. The search by caption above
// wants an exact match.
TcxGridDBColumn *TfmTestBill::GetGridColumnByName(const QString &name)
{
    for (int i = 0; i < m_view->ColumnCount(); ++i)
        if (m_view->Column(i)->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return m_view->Column(i);
    return nullptr;
}

// A field without a column counts as not visible.
bool TfmTestBill::IsFieldVisible(const QString &fieldName)
{
    TcxGridDBColumn *column = GetGridColumn(fieldName);
    return column && column->Visible();
}

void TfmTestBill::BillStatusChanged()
{
    count("qzStatusChanged");
    UpdateActions();
}

void TfmTestBill::UpdateDetailInfo()
{
    count("qzDetailInfoUpdated");
}

// The lines' fields come with the first bill the server answers (before
// it, they hold only the calculated goods name): each without a designed
// column gets one captioned by its name.
void TfmTestBill::AfterFillBillData()
{
    // Runs once: after SetDataTable the view has a table, so later fills keep the columns as they
    // are.
    if (!m_view->DataTable() && m_lines.FieldCount() > 1) {
        m_view->SetDataTable(&m_lines);
        for (int i = 0; i < m_lines.FieldCount(); ++i) {
            const QString field = m_lines.Field(i).Name();
            // The four designed columns keep their captions; GOODSNAME, which has none, gets its
            // column here.
            if (!m_view->GetColumnByFieldName(field))
                m_view->CreateColumn(field, field)->setObjectName(QStringLiteral("cvBillDetail") + field);
        }
    }
    m_payment->RefreshDisplayText();
    m_payment->RefreshHintText();
    // FindField is asked before FieldByName, so a bill without this field, like an empty one,
    // leaves the edit as it was.
    if (m_bill.Active() && !m_bill.IsEmpty() && m_bill.FindField(QStringLiteral("CurMoney")))
        m_curMoney->SetEditValue(m_bill.FieldByName(QStringLiteral("CurMoney")).Value());
    UpdateActions();
}

void TfmTestBill::AfterNewBill()
{
    count("qzAfterNewBill");
}

void TfmTestBill::AfterSave()
{
    count("qzAfterSave");
    // Saving can change both the status and Modified(), so the save action is worked out again.
    UpdateActions();
}
