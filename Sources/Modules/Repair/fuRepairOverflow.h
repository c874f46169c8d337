#pragma once
// The form of the repair-stock overflow bill ("报溢单"): goods and
// quantities only; the store house is the repair stock and not shown. With
// serial numbers the tool bar offers "查看序列号" alone (no fast input).

#include "fuRepairStockBill.h"

class TfmRepairOverflow : public TfmRepairStockBill
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairOverflow(QWidget *parent = nullptr);

    QWidget *GetFirstFocusControl() override;
    void InitDetailColumns() override;
    void AddSequenceButtons() override;
};
