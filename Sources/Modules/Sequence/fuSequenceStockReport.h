#pragma once
// The serial numbers in stock ("序列号库存查询") of a goods and a store
// house (the profile's P_R_SEQUENCESTOCK). "序列号跟踪" (or a double click)
// opens the track query for the focused row's number, goods and store house.

#include "fuQueryAction.h"

#include "Actions/qzQueryActions.h"

class TybBaseInfoEdit;

class TfmSequenceStockReport : public TfmQueryAction
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmSequenceStockReport(QWidget *parent = nullptr);

    TybBaseInfoEdit *edGoods;
    TybBaseInfoEdit *edStoreHouse;

    // The track query of the focused row.
    void TrackFocusedRow();

    void BindParams() override;
    QWidget *GetFirstFocusControl() override;
    void InitToolBar() override;
    void ShowBill() override { TrackFocusedRow(); }
    void UpdateActions() override;
};

class TqzSequenceStockReportAction : public TqzQueryActionHandler
{
    Q_OBJECT
public:
    using TqzQueryActionHandler::TqzQueryActionHandler;
    static void RegisterSelf(const TqzActionClass &cls);
    void OnInit() override;
};
