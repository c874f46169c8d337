#pragma once
// What the repair stock holds ("维修品库存查询"), per goods and serial
// number (the profile's P_REPORT_REPAIRSTOCK), for a goods and a serial
// number when given.

#include "fuRepairReport.h"

class TybBaseInfoEdit;

class TfmRepairStockReport : public TfmRepairReport
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairStockReport(QWidget *parent = nullptr);

    TybBaseInfoEdit *edGoods;

    void BindParams() override;
    QWidget *GetFirstFocusControl() override;
};

class TqzRepairStockReportAction : public TqzRepairReportAction
{
    Q_OBJECT
public:
    using TqzRepairReportAction::TqzRepairReportAction;
    static void RegisterSelf(const TqzActionClass &cls);
    // Quantities "StyleQty".
    void InitControlsEditingStyle() override;
};
