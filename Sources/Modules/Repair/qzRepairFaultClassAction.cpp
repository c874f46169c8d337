/*
 * Sets up the general class form for repair faults, registering it under its fixed id and drawing
 * the parent classes from a shared lookup source, or from none when the framework has no lookups.
 */
#include "qzRepairFaultClassAction.h"

#include "hcqzRepairController.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionManager.h"
#include "qzFramework.h"

void TqzRepairFaultClassAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzRepairIds::RepairFaultClass, QStringLiteral("维修故障类别"), cls,
                                       &TfmBaseInfoClass::staticMetaObject, atRepair);
}

TDADataSource *TqzRepairFaultClassAction::GetParentLookupSource()
{
    IqzBaseInfoLookupEx *lookups = Framework()->GetLookupInterface();
    return lookups ? lookups->GetSourceByName(QStringLiteral("ds_REPAIRFAULTCLASS")) : nullptr;
}
