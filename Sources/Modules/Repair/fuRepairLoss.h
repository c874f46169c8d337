#pragma once
// The form of the repair-stock loss bill ("报损单"): goods and quantities
// only; the store house is the repair stock and not shown.

#include "fuRepairStockBill.h"

class TfmRepairLoss : public TfmRepairStockBill
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairLoss(QWidget *parent = nullptr);

    QWidget *GetFirstFocusControl() override;
    void InitDetailColumns() override;
};
