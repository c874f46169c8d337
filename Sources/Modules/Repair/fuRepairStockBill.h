#pragma once
// The form the repair module's stock bills share: no partner, money or
// header splitter; the remarks, the four extended properties and the
// multi-unit columns shown; the cost price never editable. The loss and
// overflow forms also hide the header's store-house group (their store
// house is always the repair stock) and show no price or subtotal.

#include "fuBillAction.h"

class TfmRepairStockBill : public TqzBillActionForm
{
    Q_OBJECT
public:
    explicit TfmRepairStockBill(QWidget *parent = nullptr);

    void AddRefBillButtons() override {}
    void InitDetailColumns() override;

protected:
    // The store-house item's caption, the item hidden with its group.
    void HideStoreHouse(const QString &caption);
    // The columns hidden.
    void HideColumns(std::initializer_list<const char *> names);
};
