/*
 * Narrows the shared stock bill form to goods and quantities by hiding the store house and, once
 * the base has set up its columns, those for price.
 */
#include "fuRepairOverflow.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "qzFramework.h"
#include "qzModuleManager.h"

#include "ybKeyValueEdit.h"

TfmRepairOverflow::TfmRepairOverflow(QWidget *parent) : TfmRepairStockBill(parent)
{
    setObjectName(QStringLiteral("fmRepairOverflow"));
    setWindowTitle(QStringLiteral("报溢单"));
    HideStoreHouse(QStringLiteral("报溢仓库："));
}

QWidget *TfmRepairOverflow::GetFirstFocusControl()
{
    return edOperator;
}

void TfmRepairOverflow::InitDetailColumns()
{
    TfmRepairStockBill::InitDetailColumns();
    HideColumns({"cvBillDetailPRICE", "cvBillDetailDiscRate", "cvBillDetailTAXRATE", "cvBillDetailDetailSum"});
}

void TfmRepairOverflow::AddSequenceButtons()
{
    TqzBillActionHandler *handler = Handler();
    // The base version is not called, so no button of its own is added; all conditions must hold
    // for this one.
    if (ModuleManager() && ModuleManager()->SequenceLoaded() && handler && handler->GetSequenceSupported())
        AddBarButton(actSequenceView, true);
}
