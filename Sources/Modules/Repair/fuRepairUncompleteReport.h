#pragma once
// The repair tasks overdue or close to their completion limit
// ("维修时限报警", the profile's P_REPORT_REPAIRUNCOMPLETEWARN): the
// limit and warning days set when the task was dispatched. Opened with
// parameters (the home page's warning does, with "RunQuery"), the tab runs
// its query at once.

#include "fuRepairReport.h"

class TfmRepairUncompleteReport : public TfmRepairReport
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairUncompleteReport(QWidget *parent = nullptr);
};

class TqzRepairUncompleteReportAction : public TqzRepairReportAction
{
    Q_OBJECT
public:
    using TqzRepairReportAction::TqzRepairReportAction;
    static void RegisterSelf(const TqzActionClass &cls);
    // The tab opened with its own copy of the parameters, then the query
    // run; the copy is cleared afterwards, also when the query fails (the
    // caller's list is the caller's).
    bool ExecuteWithParams(const TqzParams &params) override;
};
