/*
 * Recomputes the amounts of a bill line after one of them was edited, in decimals instead of
 * doubles. ReCalc takes the changed field, picks a handler by the field's name, then checks the
 * minimum sale price and posts the line. Edits of price, quantity or a rate run forward through
 * recalcFromPrice, while edits of the discounted price, the taxed price or the total also work
 * back to the discount rate. A refusal shows a tip and leaves by Abort(), so the steps after it do
 * not run. Disabled stops ReCalc wholly, KeepPrices only for the price, quantity and rate fields.
 */
#include "qzBillRecalc.h"

#include "qzBillActionBase.h"
#include "qzBillConfig.h"
#include "qzBillGoodsList.h"

#include "qzActionPermit.h"
#include "qzClientUtils.h"
#include "qzROMapping.h"

#include "qzDecimal.h"
#include "qzExceptions.h"

#include "DADataTable.h"

#include <QtCore/QScopeGuard>

namespace {

using RecalcRounding = TqzDecimal::Rounding;

const QString kRecalcQty = QStringLiteral("Qty");
const QString kRecalcPrice = QStringLiteral("Price");
const QString kRecalcDiscRate = QStringLiteral("DiscRate");
const QString kRecalcDiscPrice = QStringLiteral("DiscPrice");
const QString kRecalcTaxRate = QStringLiteral("TaxRate");
const QString kRecalcTaxPrice = QStringLiteral("TaxPrice");
const QString kRecalcTax = QStringLiteral("Tax");
const QString kRecalcTotalMoney = QStringLiteral("TotalMoney");

// The decimal a value stands for: a currency or decimal field exactly, a
// floating-point recalcNumber as its 15-digit text reads (RoundEx's reading).
TqzDecimal recalcDecimalOf(const QVariant &value)
{
    // An empty field counts as zero in every calculation below.
    if (TDAValue::IsNull(value))
        return TqzDecimal();
    // A Value of 12345 with a Scale of 4 is 1.2345; no double comes in between.
    if (value.userType() == qMetaTypeId<TIBCDecimal>()) {
        const TIBCDecimal d = value.value<TIBCDecimal>();
        return TqzDecimal::FromScaled(d.Value, d.Scale);
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return TqzDecimal::FromScaled(TDAValue::ToLargeInt(value), 0);
    default:
        // A double such as 0.30000000000000004 reads as 0.3, so binary noise cannot tip a later
        // rounding at a half.
        return TqzDecimal::FromDouble15(TDAValue::ToFloat(value));
    }
}

TqzDecimal recalcRead(TDADataTable &table, const QString &field)
{
    return recalcDecimalOf(table.FieldByName(field).Value());
}

// RoundEx's rule.
TqzDecimal roundEx(const TqzDecimal &value, int digits)
{
    return value.Round(digits, RecalcRounding::HalfAwayFromZero);
}

TqzDecimal recalcNumber(qint64 n)
{
    return TqzDecimal::FromScaled(n, 0);
}

// The field takes the value in its own type: a currency field its four
// decimals (halves away from zero), a floating-point field the nearest
// double.
void recalcWrite(TDADataTable &table, const QString &field, const TqzDecimal &value)
{
    // The rounding happens on the way into the field, so a value read back can differ from the one
    // computed: 1.23455 is kept as 1.2346 in a currency field and 2.5 as 3 in an integer field.
    TDAField &f = table.FieldByName(field);
    switch (f.DataType()) {
    case TDADataType::Currency:
        f.SetValue(QVariant::fromValue(TIBCDecimal{value.Rounded(4, RecalcRounding::HalfAwayFromZero), 4}));
        break;
    case TDADataType::Decimal:
        f.SetValue(QVariant::fromValue(TIBCDecimal{value.Rounded(f.Scale(), RecalcRounding::HalfAwayFromZero), f.Scale()}));
        break;
    default:
        if (TDAIsIntegerType(f.DataType()))
            f.SetValue(value.Rounded(0, RecalcRounding::HalfAwayFromZero));
        else
            f.SetValue(value.RoundedDouble(12, RecalcRounding::HalfAwayFromZero));
    }
}

void recalcEnsureEditing(TDADataTable &table)
{
    // The public handlers can be called while the line is not being edited. A line being inserted
    // keeps that state.
    if (table.State() != TDADatasetState::Edit && table.State() != TDADatasetState::Insert)
        table.Edit();
}

// What a price, quantity or rate edit writes, in this order.
struct RecalcLineValues
{
    TqzDecimal price, discRate, discPrice, taxRate, taxPrice, tax, totalMoney;
};

void recalcWriteLine(TDADataTable &table, const RecalcLineValues &v, bool withPrice = true)
{
    recalcEnsureEditing(table);
    if (withPrice)
        recalcWrite(table, kRecalcPrice, v.price);
    recalcWrite(table, kRecalcDiscRate, v.discRate);
    recalcWrite(table, kRecalcDiscPrice, v.discPrice);
    recalcWrite(table, kRecalcTaxRate, v.taxRate);
    recalcWrite(table, kRecalcTaxPrice, v.taxPrice);
    recalcWrite(table, kRecalcTax, v.tax);
    recalcWrite(table, kRecalcTotalMoney, v.totalMoney);
}

} // namespace

const TqzDecimal &TqzBillRecalc::Limit()
{
    static const TqzDecimal limit = recalcNumber(99999999999LL);
    return limit;
}

TqzBillRecalc::TqzBillRecalc(TqzBillActionBase *actionHandler) : TqzBillHelperObject(actionHandler) {}

namespace {

// A line total above the limit: the edit goes, the line keeps its values.
void recalcCheckLimit(const TqzDecimal &total, TDADataTable &table)
{
    // A total of exactly 99999999999 still passes. Cancel drops the whole pending edit, and Abort
    // keeps the caller from writing its results afterwards.
    if (total > TqzBillRecalc::Limit()) {
        TqzClientUtils::ShowTip(QStringLiteral("小计金额超出系统允许范围!"));
        table.Cancel();
        Abort();
    }
}

} // namespace

// The prices divide by 100 + the tax rate: a rate of -100 or below has no
// meaning and is refused, the field given back its value.
namespace {

void recalcCheckTaxRate(const TqzDecimal &taxRate, TDADataTable &table, const QString &restoreField)
{
    // A rate of -99.5 passes and leaves a divisor of 0.5; at -100 the divisor would be 0.
    if (taxRate > recalcNumber(-100))
        return;
    TqzClientUtils::ShowTip(QStringLiteral("税率必须大于-100！"));
    // restoreField is the field whose edit led here, which need not be the tax rate. Only that
    // field goes back; other pending changes of the line stay, unlike in recalcCheckLimit.
    if (!restoreField.isEmpty() && (table.State() == TDADatasetState::Edit || table.State() == TDADatasetState::Insert)) {
        TDAField &f = table.FieldByName(restoreField);
        f.SetValue(f.OldValue());
    }
    Abort();
}

} // namespace

// clang-format off
void TqzBillRecalc::QtyChanged(double value, TDADataTable &table) { DoQtyChanged(TqzDecimal::FromDouble15(value), table); }
// These entries calculate directly: unlike ReCalc they do not round the value to four decimals,
// check the minimum sale price or post the line.
void TqzBillRecalc::PriceChanged(double value, TDADataTable &table) { DoPriceChanged(TqzDecimal::FromDouble15(value), table); }
void TqzBillRecalc::DiscRateChanged(double value, TDADataTable &table) { DoDiscRateChanged(TqzDecimal::FromDouble15(value), table); }
void TqzBillRecalc::DiscPriceChanged(double value, TDADataTable &table) { DoDiscPriceChanged(TqzDecimal::FromDouble15(value), table); }
void TqzBillRecalc::TaxRateChanged(double value, TDADataTable &table) { DoTaxRateChanged(TqzDecimal::FromDouble15(value), table); }
void TqzBillRecalc::TaxPriceChanged(double value, TDADataTable &table) { DoTaxPriceChanged(TqzDecimal::FromDouble15(value), table); }
void TqzBillRecalc::TotalMoneyChanged(double value, TDADataTable &table) { DoTotalMoneyChanged(TqzDecimal::FromDouble15(value), table); }
// clang-format on

// A rate column that the grid hides counts as its neutral value: a
// discount of 100 %, a tax of 0 %.
TqzDecimal TqzBillRecalc::shownRate(TDADataTable &table, const QString &field, qint64 hidden) const
{
    // A shown column that is empty reads as 0, not as the neutral value, so an empty discount rate
    // gives a discounted price of 0.
    return IsFieldVisible(field) ? recalcRead(table, field) : recalcNumber(hidden);
}

// The prices, tax and total that follow from a price, a quantity and the
// two rates, written with them (the quantity stays as it is).
void TqzBillRecalc::recalcFromPrice(const TqzDecimal &price, const TqzDecimal &qty, const TqzDecimal &discRate,
                                    const TqzDecimal &taxRate, TDADataTable &table)
{
    const TqzDecimal hundred = recalcNumber(100);
    RecalcLineValues v;
    v.price = price;
    v.discRate = discRate;
    v.taxRate = taxRate;
    // Each unit price is rounded before it is multiplied, so the total is exactly quantity times
    // taxed price. Price 9.99, quantity 3, discount 85 and tax 13 give 8.4915 discounted, 9.595395
    // rounded to 9.5954 taxed, a tax of 1.1039 * 3 = 3.3117 and a total of 28.7862.
    v.discPrice = roundEx(price * discRate / hundred, 4);
    v.taxPrice = roundEx((hundred + taxRate) * v.discPrice / hundred, 4);
    v.tax = (v.taxPrice - v.discPrice) * qty;
    recalcCheckLimit(qty * v.taxPrice, table);
    v.totalMoney = qty * v.taxPrice;
    // The rates used are written too, so a hidden rate column is set to its neutral value by any
    // edit that comes through here.
    recalcWriteLine(table, v);
}

void TqzBillRecalc::DoPriceChanged(const TqzDecimal &x, TDADataTable &table)
{
    recalcFromPrice(x, recalcRead(table, kRecalcQty), shownRate(table, kRecalcDiscRate, 100),
                    shownRate(table, kRecalcTaxRate, 0), table);
}

void TqzBillRecalc::DoQtyChanged(const TqzDecimal &x, TDADataTable &table)
{
    // The quantity comes from the argument and is not written to the line; a caller of QtyChanged
    // has to store it itself.
    recalcFromPrice(recalcRead(table, kRecalcPrice), x, shownRate(table, kRecalcDiscRate, 100),
                    shownRate(table, kRecalcTaxRate, 0), table);
}

void TqzBillRecalc::DoDiscRateChanged(const TqzDecimal &x, TDADataTable &table)
{
    // With the column hidden the edit is undone to 100 and the prices and total stay as they are.
    if (!IsFieldVisible(kRecalcDiscRate)) {
        recalcEnsureEditing(table);
        recalcWrite(table, kRecalcDiscRate, recalcNumber(100));
        return;
    }
    recalcFromPrice(recalcRead(table, kRecalcPrice), recalcRead(table, kRecalcQty), x,
                    shownRate(table, kRecalcTaxRate, 0), table);
}

void TqzBillRecalc::DoTaxRateChanged(const TqzDecimal &x, TDADataTable &table)
{
    if (!IsFieldVisible(kRecalcTaxRate)) {
        recalcEnsureEditing(table);
        recalcWrite(table, kRecalcTaxRate, TqzDecimal());
        return;
    }
    // Checked before anything is written, so a refused rate leaves the prices as they were and
    // gets its own old value back.
    recalcCheckTaxRate(x, table, kRecalcTaxRate);
    recalcFromPrice(recalcRead(table, kRecalcPrice), recalcRead(table, kRecalcQty),
                    shownRate(table, kRecalcDiscRate, 100), x, table);
}

void TqzBillRecalc::DoDiscPriceChanged(const TqzDecimal &x, TDADataTable &table)
{
    const TqzDecimal hundred = recalcNumber(100);
    const TqzDecimal qty = recalcRead(table, kRecalcQty);
    RecalcLineValues v;
    v.price = recalcRead(table, kRecalcPrice);
    v.taxRate = shownRate(table, kRecalcTaxRate, 0);
    recalcCheckTaxRate(v.taxRate, table, kRecalcDiscPrice);
    v.discPrice = x;
    v.taxPrice = roundEx((hundred + v.taxRate) * x / hundred, 4);
    v.tax = (v.taxPrice - x) * qty;
    // A line without a price takes the discounted price as its price, which makes the rate 100.
    // Otherwise the rate is derived to one decimal: 2 on a price of 3 gives 66.7. A later quantity
    // edit starts from that rate and makes the discounted price 2.001.
    if (v.price.IsZero())
        v.price = x;
    // A price that is still 0 (a discounted price of 0 on a line without
    // price) has no discount.
    v.discRate = IsFieldVisible(kRecalcDiscRate) && !v.price.IsZero() ? roundEx(x / v.price * hundred, 1) : hundred;
    recalcCheckLimit(qty * v.taxPrice, table);
    v.totalMoney = qty * v.taxPrice;
    recalcWriteLine(table, v);
}

void TqzBillRecalc::DoTaxPriceChanged(const TqzDecimal &x, TDADataTable &table)
{
    const TqzDecimal hundred = recalcNumber(100);
    const TqzDecimal qty = recalcRead(table, kRecalcQty);
    RecalcLineValues v;
    v.price = recalcRead(table, kRecalcPrice);
    v.taxRate = recalcRead(table, kRecalcTaxRate);
    recalcCheckTaxRate(v.taxRate, table, kRecalcTaxPrice);
    v.taxPrice = x;
    // Takes the tax back out of the price: 11.3 at 13 % gives 100 * 11.3 / 113 = 10. With a price
    // of 12.5 the discount rate below becomes 80.
    v.discPrice = roundEx(hundred * x / (hundred + v.taxRate), 4);
    v.tax = (x - v.discPrice) * qty;
    // Without a price there is nothing to divide by, and without a shown discount the rate has to
    // be 100. Setting the price to the discounted price keeps price times rate equal to it in both
    // cases.
    if (v.price.IsZero() || !IsFieldVisible(kRecalcDiscRate)) {
        v.price = v.discPrice;
        v.discRate = hundred;
    } else {
        v.discRate = roundEx(hundred * v.discPrice / v.price, 1);
    }
    recalcCheckLimit(x * qty, table);
    v.totalMoney = qty * x;
    recalcWriteLine(table, v);
}

void TqzBillRecalc::DoTotalMoneyChanged(const TqzDecimal &x, TDADataTable &table)
{
    const TqzDecimal hundred = recalcNumber(100);
    // Returns without a message, so ReCalc goes on to its price check and posts the total as
    // typed.
    if (Disabled || table.FieldByName(QStringLiteral("Goods_Id")).AsLargeInt() == 0)
        return;
    const TqzDecimal qty = recalcRead(table, kRecalcQty);
    // Both unit prices are found by dividing by the quantity. The old total is put back and the
    // user is sent to the quantity; editing is ensured first because the field is written here.
    if (qty.IsZero()) {
        TqzClientUtils::ShowTip(QStringLiteral("请先录入数量！"));
        FocusField(kRecalcQty);
        recalcEnsureEditing(table);
        TDAField &total = table.FieldByName(kRecalcTotalMoney);
        total.SetValue(total.OldValue());
        Abort();
    }
    // A total typed by hand meets the same limit as one computed.
    recalcCheckLimit(x, table);
    RecalcLineValues v;
    v.price = recalcRead(table, kRecalcPrice);
    v.taxPrice = roundEx(x / qty, 4);
    v.taxRate = shownRate(table, kRecalcTaxRate, 0);
    recalcCheckTaxRate(v.taxRate, table, kRecalcTotalMoney);
    // Derived from the total itself, not from the rounded taxed price, so the roundings do not add
    // up. A total of 100 for 3 pieces at 13 % gives 33.3333 taxed, 10000 / 339 = 29.4985
    // discounted and a tax of 3.8348 * 3 = 11.5044.
    v.discPrice = roundEx(x * hundred / ((hundred + v.taxRate) * qty), 4);
    if (!IsFieldVisible(kRecalcDiscRate) || v.price.IsZero()) {
        v.discRate = hundred;
        v.price = v.discPrice;
    } else {
        v.discRate = roundEx(v.discPrice / v.price * hundred, 1);
    }
    v.tax = (v.taxPrice - v.discPrice) * qty;
    // The typed total is kept although quantity times unit price may miss it slightly: 3 * 33.3333
    // is 99.9999, and 100 is stored.
    v.totalMoney = x;
    recalcWriteLine(table, v);
}

void TqzBillRecalc::CalcTotalMoney(TDADataTable &table)
{
    recalcEnsureEditing(table);
    // Both rates are percentages, hence the 10000: 10 * 2 * (13 + 100) * 85 / 10000 = 19.21.
    const TqzDecimal total = recalcRead(table, kRecalcPrice) * recalcRead(table, kRecalcQty) * (recalcRead(table, kRecalcTaxRate) + recalcNumber(100)) *
                             recalcRead(table, kRecalcDiscRate) / recalcNumber(10000);
    recalcWrite(table, kRecalcTotalMoney, total);
    // A zero total ends here with the prices untouched. This also keeps a zero quantity from
    // reaching the tip in DoTotalMoneyChanged.
    if (total.IsZero())
        return;
    // DoTotalMoneyChanged does nothing while Disabled is set, so it is cleared for this call. The
    // scope guard puts it back even when the call leaves by Abort().
    const bool wasDisabled = Disabled;
    Disabled = false;
    const auto restore = qScopeGuard([this, wasDisabled] { Disabled = wasDisabled; });
    // The total is read back from the field, so the unit prices follow from the amount as stored,
    // after its rounding.
    DoTotalMoneyChanged(recalcRead(table, kRecalcTotalMoney), table);
}

void TqzBillRecalc::ReCalc(TDAField &field, TDADataTable &table)
{
    if ((ActionHandler() && ActionHandler()->IsDestroying) || Disabled)
        return;
    const QString name = field.Name();
    // The value is taken before a handler rewrites the line's fields. 1.23456 goes on as 1.2346.
    const TqzDecimal value = roundEx(recalcDecimalOf(field.Value()), 4); // as a currency
    auto is = [&name](const QString &other) { return name.compare(other, Qt::CaseInsensitive) == 0; };
    // With KeepPrices set, the six price, quantity and rate fields match no branch and end in the
    // final return, without check or post. An edited total is still worked through.
    if (!KeepPrices && is(kRecalcPrice))
        DoPriceChanged(value, table);
    else if (!KeepPrices && is(kRecalcQty))
        DoQtyChanged(value, table);
    else if (!KeepPrices && is(kRecalcDiscRate))
        DoDiscRateChanged(value, table);
    else if (!KeepPrices && is(kRecalcTaxRate))
        DoTaxRateChanged(value, table);
    else if (!KeepPrices && is(kRecalcTaxPrice))
        DoTaxPriceChanged(value, table);
    else if (!KeepPrices && is(kRecalcDiscPrice))
        DoDiscPriceChanged(value, table);
    else if (is(kRecalcTotalMoney))
        DoTotalMoneyChanged(value, table);
    else if (is(QStringLiteral("TotalMoney3")))
        TotalMoney3Changed(value.RoundedDouble(4), table);
    else if (is(QStringLiteral("Price2")))
        Price2Changed(value.RoundedDouble(4), table);
    else
        return;

    // The check must come before Post, since it can still cancel the edit. Afterwards the line is
    // opened again, so the user stays in editing on a line whose values are posted.
    checkMinSalePrice(table);
    if (table.State() == TDADatasetState::Edit || table.State() == TDADatasetState::Insert)
        table.Post();
    table.Edit();
}

void TqzBillRecalc::checkMinSalePrice(TDADataTable &table)
{
    if (!GetBillConfig()->CheckMinSalePrice || table.FieldByName(QStringLiteral("Goods_Id")).IsNull())
        return;
    const TqzDecimal price = recalcRead(table, kRecalcPrice);
    // A price of 0 passes unchecked, as do users with the permit. Goods that the goods list does
    // not hold are not checked either.
    if (price.IsZero() || UserPermit()->GetCanBelowMinSalePrice() || KeepPrices)
        return;
    TqzBillGoodsList *goodsList = ActionHandler() ? ActionHandler()->GoodsList : nullptr;
    const TqzGoodsInfo *goods =
        goodsList ? goodsList->FindGoods(table.FieldByName(QStringLiteral("Goods_Id")).AsLargeInt()) : nullptr;
    if (!goods)
        return;
    const TqzDecimal minPrice = TqzDecimal::FromDouble15(goods->MinPrice);
    QString message;
    // The first price that falls short picks the message; a price equal to the minimum passes.
    // With a minimum of 9, a price of 10 at 85 % passes the first test and fails the second with
    // 8.5.
    if (minPrice > price)
        message = QStringLiteral("销售单价不能低于此商品的最低售价");
    else if (minPrice > recalcRead(table, kRecalcDiscPrice))
        message = QStringLiteral("折后单价不能低于此商品的最低售价");
    else if (recalcRead(table, kRecalcTaxPrice) < minPrice)
        message = QStringLiteral("含税单价不能低于此商品的最低售价");
    else
        return;
    // Only the text is rounded to two decimals; the comparison used the full value.
    const QString minText =
        QString::number(minPrice.RoundedDouble(2, RecalcRounding::HalfAwayFromZero), 'f', 2);
    TqzClientUtils::ShowTip(message + QStringLiteral("\"%1\"").arg(minText));
    FocusField(kRecalcPrice);
    // Cancel also takes back what the handler has just written. Edit reopens the line for a new
    // entry, and Abort keeps ReCalc from posting it.
    table.Cancel();
    table.Edit();
    Abort();
}
