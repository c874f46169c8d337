/*
 * Adapts the shared repair stock bill to moving goods into another store house. Each override runs
 * the base version first and then adjusts its result: captions, visible columns, the exported
 * header controls and the line sum.
 */
#include "fuRepairConvert.h"

#include "qzRepairConvertAction.h"

#include "Actions/qzBillActionExport.h"
#include "ybKeyValueEdit.h"

#include "cxGrid.h"
#include "dxLayoutControl.h"

TfmRepairConvert::TfmRepairConvert(QWidget *parent) : TfmRepairStockBill(parent)
{
    setObjectName(QStringLiteral("fmRepairConvert"));
    setWindowTitle(QStringLiteral("维修品转库单"));
    if (TdxLayoutItem *store = LayoutItem(QStringLiteral("StorehouseItem")))
        store->SetCaption(QStringLiteral("转入仓库"));
}

QWidget *TfmRepairConvert::GetFirstFocusControl()
{
    return edStoreHouse;
}

void TfmRepairConvert::InitDetailColumns()
{
    TfmRepairStockBill::InitDetailColumns();
    HideColumns({"cvBillDetailDiscRate", "cvBillDetailTAXRATE"});
    // These columns stay visible but are skipped when moving between cells. A name without a
    // column is passed over.
    for (const char *name : {"cvBillDetailPRICE2", "cvBillDetailTOTALMONEY2"})
        if (TcxGridDBColumn *column = GetGridColumnByName(QLatin1String(name)))
            column->Focusing = false;
    if (TcxGridDBColumn *price = GetGridColumnByName(QStringLiteral("cvBillDetailPRICE"))) {
        price->SetCaption(QStringLiteral("单价"));
        price->SetVisible(true);
    }
    if (TcxGridDBColumn *sum = GetGridColumnByName(QStringLiteral("cvBillDetailDetailSum"))) {
        sum->SetCaption(QStringLiteral("小计"));
        sum->SetVisible(true);
        // The sum follows from quantity and price through DetailFieldChanged, so the cursor does
        // not stop on it.
        sum->Focusing = false;
    }
}

void TfmRepairConvert::InitExportHeaderControls(TqzBillDataExchange *dataExchange)
{
    TfmRepairStockBill::InitExportHeaderControls(dataExchange);
    if (dataExchange)
        dataExchange->AddControls({edStoreHouse});
}

void TfmRepairConvert::DetailFieldChanged(TDADataTable &table, TDAField &field)
{
    TfmRepairStockBill::DetailFieldChanged(table, field);
    const QString name = field.Name();
    // Only a change of quantity or price recalculates the line, and a change of the sum itself
    // does not start another round. Field names are compared without regard to case.
    if (name.compare(QStringLiteral("QTY"), Qt::CaseInsensitive) == 0 ||
        name.compare(QStringLiteral("Price"), Qt::CaseInsensitive) == 0)
        TqzRepairConvertBillDataObject::UpdateLineSum(table);
}
