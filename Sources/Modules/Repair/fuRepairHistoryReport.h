#pragma once
// The repair history ("维修记录查询") of a customer, goods and serial
// number (the profile's P_REPORT_REPAIRHISTORY): every task taken in, with
// its fees.

#include "fuRepairReport.h"

class TybBaseInfoEdit;

class TfmRepairHistoryReport : public TfmRepairReport
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairHistoryReport(QWidget *parent = nullptr);

    TybBaseInfoEdit *edGoods;
    TybBaseInfoEdit *edPartner;

    void BindParams() override;
    QWidget *GetFirstFocusControl() override;
};

class TqzRepairHistoryReportAction : public TqzRepairReportAction
{
    Q_OBJECT
public:
    using TqzRepairReportAction::TqzRepairReportAction;
    static void RegisterSelf(const TqzActionClass &cls);
    // The fees "StyleMoney".
    void InitControlsEditingStyle() override;
};
