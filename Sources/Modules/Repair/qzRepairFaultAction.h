#pragma once
// The list of repair faults ("维修故障"): faults by fault class, searched
// in code, name, pinyin, description and suggestion, printed under the
// style key "PRINT_RepairFault". Without any fault class the list does not
// open: the user is offered the class tab instead.

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "BaseInfoObjects/qzBaseInfoPrinter.h"

class TqzRepairFaultAction : public TqzBaseInfoAction
{
    Q_OBJECT
public:
    using TqzBaseInfoAction::TqzBaseInfoAction;

    static void RegisterSelf(const TqzActionClass &cls);
    bool Execute() override;
    void DoInitConfig(TqzBaseInfoConfig &config) override;
    // An empty result puts the focus into the search box.
    void DoQueryAny() override;
    // The list is read again after a delete.
    void DoDeleteCurrent() override;
    TqzBaseInfoPrinterClass GetPrinterClass() override;
    // The print table names the class "CLASSID": every "RepairFaultCLASS_ID"
    // (this case only) of the grid's filter becomes that.
    void BeforeApplyPrintFilter(QString &filter) override;
};

class TqzRepairFaultPrinter : public TqzBaseInfoPrinter
{
    Q_OBJECT
public:
    using TqzBaseInfoPrinter::TqzBaseInfoPrinter;
    void InitPrintProperties() override { PrintTableName = QStringLiteral("PRINT_RepairFault"); }
};
