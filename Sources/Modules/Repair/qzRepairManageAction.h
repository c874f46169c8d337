#pragma once
// The repair management tab ("维修管理"): the query action behind
// TfmRepairManage. Its rows come from the profile's P_REPORT_REPAIRMANAGE
// through the query service's stored-procedure query.

#include "Actions/qzQueryActions.h"

class TqzRepairManageAction : public TqzQueryActionHandler
{
    Q_OBJECT
public:
    using TqzQueryActionHandler::TqzQueryActionHandler;

    static void RegisterSelf(const TqzActionClass &cls);
    void OnInit() override;
    // The four money columns in the money style.
    void InitControlsEditingStyle() override;
    // Without the serial-number module the serial number is neither shown
    // nor asked.
    void BeforeCreateGridColumnController() override;
};
