/*
 * Configures the write-off bill on top of the shared repair-stock bill, which does the line and
 * header work. This part sets the serial-number mode, names the helper classes and supplies the
 * two tips that the shared CheckBill shows.
 */
#include "qzRepairLossAction.h"

#include "fuRepairLoss.h"
#include "hcqzRepairController.h"

#include "Actions/qzBillConfig.h"
#include "qzFramework.h"
#include "qzModuleManager.h"

void TqzRepairLossAction::RegisterSelf(const TqzActionClass &cls)
{
    RegisterRepairBillAction(cls, qzRepairIds::RepairLoss, QStringLiteral("维修品报损单"),
                             &TfmRepairLoss::staticMetaObject, QStringLiteral("RepairLoss"));
}

void TqzRepairLossAction::InitConfig()
{
    TqzRepairStockBillAction::InitConfig();
    // Without the module, or without a module manager, the mode set by the base configuration
    // stays.
    if (ModuleManager() && ModuleManager()->SequenceLoaded())
        BillConfig->SequenceSupportType = stOutPut;
}

// Replaces the base's choices after it has run. The poster is replaced as well, since its
// CostInput override takes effect through this class.
void TqzRepairLossAction::InitClasses()
{
    TqzRepairStockBillAction::InitClasses();
    DataObjectClass = HelperClassOf<TqzBillDataObject, TqzRepairLossBillDataObject>();
    ValidatorClass = HelperClassOf<TqzBillValidator, TqzRepairLossBillValidator>();
    PosterClass = HelperClassOf<TqzBillPoster, TqzRepairLossBillPoster>();
}

QString TqzRepairLossBillValidator::StoreHouseTip() const
{
    return QStringLiteral("请选择报损仓库！");
}

QString TqzRepairLossBillValidator::NoLinesTip() const
{
    return QStringLiteral("此报损单没有录入商品信息，请先录入商品信息再保存！ ");
}
