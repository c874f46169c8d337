/*
 * Sets up the loss bill on top of TfmRepairStockBill by hiding the store house and the price
 * columns, and gives the operator edit the first focus.
 */
#include "fuRepairLoss.h"

#include "ybKeyValueEdit.h"

TfmRepairLoss::TfmRepairLoss(QWidget *parent) : TfmRepairStockBill(parent)
{
    setObjectName(QStringLiteral("fmRepairLoss"));
    setWindowTitle(QStringLiteral("报损单"));
    HideStoreHouse(QStringLiteral("报损仓库："));
}

QWidget *TfmRepairLoss::GetFirstFocusControl()
{
    return edOperator;
}

void TfmRepairLoss::InitDetailColumns()
{
    TfmRepairStockBill::InitDetailColumns();
    HideColumns({"cvBillDetailPRICE", "cvBillDetailDiscRate", "cvBillDetailTAXRATE", "cvBillDetailDetailSum"});
}
