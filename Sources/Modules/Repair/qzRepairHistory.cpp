/*
 * Builds a read-only grid of past repairs and fills it on request from a server procedure. The
 * constructor lays out the columns from one static table and binds the view to cdsHistory, so a
 * later fill needs no further grid work. Refresh closes the old rows first, then sends partner,
 * goods, serial number and shop as parameters and fills the same table. The footer counts the rows
 * and sums the fee columns, which MoneyColumns also hands to the forms' actions for styling.
 */
#include "qzRepairHistory.h"

#include "qzRepairTypes.h"
#include "qzRepairWarranty.h"

#include "Actions/qzQueryClasses.h"
#include "qzClientClasses.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzDisabledControls.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "DARemoteDataAdapter.h"
#include "TRODynamicRequest.h"
#include "qzServerCoreLib_Types.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QVBoxLayout>

namespace {

// One row of the column table: the field bound to, its UTF-8 caption, and whether the column
// starts out visible.
struct HistoryColumn
{
    const char *field;
    const char *caption;
    bool visible;
};

// The columns as the forms show them; the extended properties and the
// multi-unit texts are there for the column settings only.
const HistoryColumn kColumns[] = {
    {"REPAIRINDATE", "接件日期", true},   {"REPAIROVERDATE", "取件日期", true}, {"GOODSCODE", "商品编码", true},
    {"GOODSNAME", "商品名称", true},      {"BARCODE", "条码", true},            {"SPECIAL", "规格", true},
    {"UNIT", "单位", true},               {"SEQUENCECODE", "序列号", true},     {"WARRANTTYPE", "保修情况", true},
    {"REPAIRMAN", "维修员", true},        {"ERRORDESC", "故障描述", true},      {"REPAIRTYPE", "维修方式", true},
    {"FEE1", "配件费用", true},           {"FEE2", "维修费用", true},           {"TOTALMONEY", "费用总计", true},
    {"REPAIRREMARK", "维修备注", true},   {"P6", "扩展属性一", false},          {"P7", "扩展属性二", false},
    {"P8", "扩展属性三", false},          {"P9", "扩展属性四", false},          {"MULTIUNITDESCRIPT", "多单位", false},
    {"MULTIUNITQTY", "多单位数量", false},
};

} // namespace

// The steps depend on each other: the view must exist before its columns, and the columns before
// the lookups by field name further down. Those lookups use their result unchecked, so
// WARRANTTYPE, REPAIRTYPE, REPAIRINDATE and the three fee fields must stay in kColumns.
TqzRepairHistory::TqzRepairHistory(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RepairHistory"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    gdQuery = new TcxGrid(this);
    gdQuery->setObjectName(QStringLiteral("gdQuery"));
    cvQuery = gdQuery->CreateView();
    cvQuery->setObjectName(QStringLiteral("cvQuery"));
    cvQuery->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cvQuery->SetDataTable(&cdsHistory);
    for (const HistoryColumn &design : kColumns) {
        TcxGridDBColumn *column = cvQuery->CreateColumn(QLatin1String(design.field), QString::fromUtf8(design.caption));
        // Gives each column a predictable name, for example cvQueryFEE1 for the field FEE1.
        column->setObjectName(QStringLiteral("cvQuery") + QLatin1String(design.field));
        column->SetVisible(design.visible);
    }
    // The warranty and repair type fields get image combo properties, filled before they are
    // attached, so that the cells show an entry in place of the stored code.
    auto *warranty = new TcxImageComboBoxProperties(cvQuery);
    FillWarrantTypes(warranty);
    cvQuery->GetColumnByFieldName(QStringLiteral("WARRANTTYPE"))->SetProperties(warranty);
    auto *types = new TcxImageComboBoxProperties(cvQuery);
    FillRepairTypes(types);
    cvQuery->GetColumnByFieldName(QStringLiteral("REPAIRTYPE"))->SetProperties(types);
    cvQuery->SetShowFooter(true);
    TcxGridDBColumn *first = cvQuery->GetColumnByFieldName(QStringLiteral("REPAIRINDATE"));
    first->FooterKind = TcxSummaryKind::Count;
    first->FooterFormat = QStringLiteral("共计:0条明细");
    for (TcxGridDBColumn *money : MoneyColumns())
        money->FooterKind = TcxSummaryKind::Sum;
    layout->addWidget(gdQuery);
}

// Looks the columns up afresh on each call and expects all three to exist; callers use the
// pointers without a null test.
QList<TcxGridDBColumn *> TqzRepairHistory::MoneyColumns() const
{
    return {cvQuery->GetColumnByFieldName(QStringLiteral("FEE1")), cvQuery->GetColumnByFieldName(QStringLiteral("FEE2")),
            cvQuery->GetColumnByFieldName(QStringLiteral("TOTALMONEY"))};
}

void TqzRepairHistory::Close()
{
    cdsHistory.Close();
}

// The serial number is the user's text: it travels as a parameter of the
// procedure, never inside a select.
void TqzRepairHistory::Refresh(const QVariant &partnerId, const QVariant &goodsId, const QString &sequenceCode)
{
    // Closed before anything can return or throw, so the rows of an earlier customer don't stay on
    // screen beside a new one.
    Close();
    // A text that is no number also converts to 0 and counts as no partner.
    if (partnerId.isNull() || partnerId.toLongLong() == 0)
        return;
    IqzClientQuery *query = Framework() ? Framework()->GetQueryInterface() : nullptr;
    TDARemoteDataAdapter *adapter = query ? query->GetQueryDataAdapter() : nullptr;
    // Thrown before BeginWait, so there is no wait state to undo on this path.
    if (!adapter)
        throw EqzError(QStringLiteral("系统模块没有提供查询功能！"));
    BeginWait();
    // The guard runs EndWait on leaving the function, also when Fill throws. The object declared
    // after it is destroyed first, so the table is released before the wait ends.
    const auto done = qScopeGuard([] { EndWait(); });
    TqzDisabledControls quiet(&cdsHistory);
    TqzQueryParamObject params;
    params.AddParamMap(QStringLiteral("APARTNERID"), pcEqual, QVariant(partnerId.toLongLong()));
    // An omitted parameter means no narrowing. With partner 12, goods 0 and an empty serial
    // number, just APARTNERID = 12 and the shop are sent.
    if (!goodsId.isNull() && goodsId.toLongLong() != 0)
        params.AddParamMap(QStringLiteral("AGOODSID"), pcEqual, QVariant(goodsId.toLongLong()));
    if (!sequenceCode.isEmpty())
        params.AddParamMap(QStringLiteral("ASEQUENCECODE"), pcEqual, QVariant(sequenceCode));
    // Added without a condition and taken from the client's configuration, so a caller cannot
    // choose another shop.
    params.AddParamMap(QStringLiteral("ASHOPID"), pcEqual, QVariant(ClientConfig()->ShopId));
    TRODynamicRequest &request = adapter->GetDataCall();
    request.SetMethodName(QStringLiteral("ExecuteQueryBySP"));
    // The request carries the table's own logical name, so renaming cdsHistory changes what is
    // asked of the server.
    request.ParamByName(u"ADataSetName").SetValue(cdsHistory.LogicalName());
    // The unique_ptr takes over the array that BuildParamList returns and passes its ownership on
    // to the request.
    request.ParamByName(u"AParamList").SetAsArray(std::unique_ptr<TROArray>(params.BuildParamList()));
    adapter->Fill({&cdsHistory}, true);
}
