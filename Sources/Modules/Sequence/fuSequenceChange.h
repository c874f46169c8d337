#pragma once
// The form of the serial-number change bill: the store house to change in
// ("调整仓库："), and per line the goods, its stock, the old number (its
// ellipsis chooses from the numbers in stock) and the new number. No
// partner, money, serial-number or reference-bill buttons.

#include "fuBillAction.h"

class TfmSequenceChange : public TqzBillActionForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmSequenceChange(QWidget *parent = nullptr);

    QWidget *GetFirstFocusControl() override;
    void AddSequenceButtons() override {}
    void AddRefBillButtons() override {}
    void InitDetailColumns() override;

private:
    // The old number's ellipsis: the numbers of the line's goods in stock.
    void chooseOldSequence();
};
