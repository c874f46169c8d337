#pragma once
// The form of the repair-stock transfer bill: the store house to move into
// ("转入仓库") in the header, and per line the goods, quantity, price
// ("单价") and the read-only subtotal ("小计"), kept up to date as
// quantity or price change.

#include "fuRepairStockBill.h"

class TfmRepairConvert : public TfmRepairStockBill
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmRepairConvert(QWidget *parent = nullptr);

    QWidget *GetFirstFocusControl() override;
    void InitDetailColumns() override;
    // The store-house edit is one of the exported header controls.
    void InitExportHeaderControls(TqzBillDataExchange *dataExchange) override;
    // The subtotal follows quantity and price.
    void DetailFieldChanged(TDADataTable &table, TDAField &field) override;
};
