#pragma once
// The tab of the repair-fault classes ("维修故障类别"): the general class
// form over the class table "REPAIRFAULTCLASS".

#include "fuBaseInfoClass.h"

class TqzRepairFaultClassAction : public TqzBaseInfoClassFormAction
{
    Q_OBJECT
public:
    using TqzBaseInfoClassFormAction::TqzBaseInfoClassFormAction;

    static void RegisterSelf(const TqzActionClass &cls);
    TqzBaseInfoType BaseInfoType() override { return bitRepairFaultClass; }
    TDADataSource *GetParentLookupSource() override;
    void GetClassTableName(QString &name) override { name = QStringLiteral("REPAIRFAULTCLASS"); }
};
