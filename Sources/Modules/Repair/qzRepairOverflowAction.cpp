/*
 * Configures the surplus bill on top of the shared repair-stock bill. It sets the serial-number
 * mode, names the data object, whose line direction is 1, and the validator, and supplies the tips
 * for the shared CheckBill.
 */
#include "qzRepairOverflowAction.h"

#include "fuRepairOverflow.h"
#include "hcqzRepairController.h"

#include "Actions/qzBillConfig.h"
#include "qzFramework.h"
#include "qzModuleManager.h"

void TqzRepairOverflowAction::RegisterSelf(const TqzActionClass &cls)
{
    RegisterRepairBillAction(cls, qzRepairIds::RepairOverflow, QStringLiteral("维修品报溢单"),
                             &TfmRepairOverflow::staticMetaObject, QStringLiteral("RepairOverflow"));
}

void TqzRepairOverflowAction::InitConfig()
{
    TqzRepairStockBillAction::InitConfig();
    // The mode is changed just when the module manager exists and reports the module as loaded;
    // otherwise the base's setting remains.
    if (ModuleManager() && ModuleManager()->SequenceLoaded())
        BillConfig->SequenceSupportType = stInput;
}

// Data object and validator are assigned after the base call so that they replace its choices. The
// poster is not touched here.
void TqzRepairOverflowAction::InitClasses()
{
    TqzRepairStockBillAction::InitClasses();
    DataObjectClass = HelperClassOf<TqzBillDataObject, TqzRepairOverflowBillDataObject>();
    ValidatorClass = HelperClassOf<TqzBillValidator, TqzRepairOverflowBillValidator>();
}

QString TqzRepairOverflowBillValidator::StoreHouseTip() const
{
    return QStringLiteral("请选择报溢仓库！");
}

// Shown by the shared CheckBill when the bill has no lines.
QString TqzRepairOverflowBillValidator::NoLinesTip() const
{
    return QStringLiteral("此报溢单没有录入商品信息，请先录入商品信息再保存！ ");
}
