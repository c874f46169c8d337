#pragma once
// The serial-number track query ("序列号跟踪查询"): every bill that moved a
// serial number, of a goods and a store house, in a date range (the
// profile's P_REPORT_SEQUENCETRACK). Red-worded bills show in blue, red-word
// copies in red; "隐藏红冲单据" keeps only posted bills and transfers.

#include "fuQueryAction.h"

#include "Actions/qzQueryActions.h"

class QCheckBox;
class TcxCustomEdit;
class TybBaseInfoEdit;

class TfmSequenceTrackQuery : public TfmQueryAction
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmSequenceTrackQuery(QWidget *parent = nullptr);

    TcxCustomEdit *edSequenceCode;
    TybBaseInfoEdit *edGoods;
    TybBaseInfoEdit *edStoreHouse;
    QCheckBox *ckShowUnRedWord;

    // The filter of "隐藏红冲单据" on the result, or none.
    void ApplyRedWordFilter();

    void BindParams() override;
    QWidget *GetFirstFocusControl() override;
    // The base's first steps, then the current year.
    void InitForm() override;
    void InitToolBar() override;
};

class TqzSequenceTrackQueryAction : public TqzQueryActionHandler
{
    Q_OBJECT
public:
    using TqzQueryActionHandler::TqzQueryActionHandler;
    static void RegisterSelf(const TqzActionClass &cls);
    void OnInit() override;
    // Opens the query for parameter 0 (serial number), 1 (goods) and 2
    // (store house); 3 and 4, when both are there, are the dates, else the
    // current year. Runs it and clears the parameters.
    bool ExecuteWithParams(const TqzParams &params) override;
    void DoAfterQueryData() override;

private:
    TfmSequenceTrackQuery *form();
};
