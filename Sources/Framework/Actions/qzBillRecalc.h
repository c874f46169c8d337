#pragma once
// Keeps the money columns of a bill line consistent when one of them is
// edited: quantity, list price, discount rate (percent), discounted price,
// tax rate (percent), tax-inclusive price, tax and line total. Each driving
// column recomputes the others; after a recalculation the goods' minimum
// sale price can be enforced (a convenience of the client: the server does
// not check it).
//
// The arithmetic is exact: every input is the decimal its 15-digit text
// says (a currency field its four decimals), products and quotients stay
// exact, prices are rounded to 4 decimals and rates to 1, halves away from
// zero, and tax and total stay exact until the currency field takes them.
// A rule that fails shows a tip and ends with the silent abort, the line as
// it was before the edit.

#include "qzBillClasses.h"
#include "qzBillIntf.h"

class TqzDecimal;

class TqzBillRecalc : public TqzBillHelperObject, public IqzBillRecalc
{
    Q_OBJECT
    Q_INTERFACES(IqzBillRecalc)
public:
    // The largest line total: 99999999999.
    static const TqzDecimal &Limit();

    explicit TqzBillRecalc(TqzBillActionBase *actionHandler);

    // While set, ReCalc and TotalMoneyChanged do nothing.
    bool Disabled = false;
    // While set, edits of the prices, quantity and rates recompute nothing
    // and the minimum price goes unchecked; totals still recompute.
    bool KeepPrices = false;

    // After a line field changed: recomputes from it, checks the minimum
    // sale price, and leaves the line posted and in edit state again.
    void ReCalc(TDAField &field, TDADataTable &dataTable) override;
    void QtyChanged(double value, TDADataTable &dataTable) override;
    void PriceChanged(double value, TDADataTable &dataTable) override;
    void DiscRateChanged(double value, TDADataTable &dataTable) override;
    void DiscPriceChanged(double value, TDADataTable &dataTable) override;
    void TaxRateChanged(double value, TDADataTable &dataTable) override;
    void TaxPriceChanged(double value, TDADataTable &dataTable) override;
    void TotalMoneyChanged(double value, TDADataTable &dataTable) override;
    // Hooks for the plug-in modules' recalculations.
    virtual void Price2Changed(double, TDADataTable &) {}
    virtual void TotalMoney3Changed(double, TDADataTable &) {}
    // The line from its stored price, quantity and rates.
    virtual void CalcTotalMoney(TDADataTable &dataTable);

protected:
    virtual void DoQtyChanged(const TqzDecimal &value, TDADataTable &dataTable);
    virtual void DoPriceChanged(const TqzDecimal &value, TDADataTable &dataTable);
    virtual void DoDiscRateChanged(const TqzDecimal &value, TDADataTable &dataTable);
    virtual void DoDiscPriceChanged(const TqzDecimal &value, TDADataTable &dataTable);
    virtual void DoTaxRateChanged(const TqzDecimal &value, TDADataTable &dataTable);
    virtual void DoTaxPriceChanged(const TqzDecimal &value, TDADataTable &dataTable);
    virtual void DoTotalMoneyChanged(const TqzDecimal &value, TDADataTable &dataTable);

private:
    TqzDecimal shownRate(TDADataTable &table, const QString &field, qint64 hidden) const;
    void recalcFromPrice(const TqzDecimal &price, const TqzDecimal &qty, const TqzDecimal &discRate,
                         const TqzDecimal &taxRate, TDADataTable &table);
    void checkMinSalePrice(TDADataTable &dataTable);
};
