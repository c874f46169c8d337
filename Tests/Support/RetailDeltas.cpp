/*
 * Builds the inserts that make up one new retail bill or return: its head, its lines, a payment
 * and a retail payment. The money is worked out once from the lines, less what is given up, and
 * the rows share those results. Ids are handed out in one run from the bill's own, and the other
 * rows point back to the head through it. The stream form packs the same list.
 */
#include "RetailDeltas.h"

#include "TestStreams.h"

namespace TestSupport {

// The lines' money before anything given up, unrounded: 2 at 10 and 1 at 5.5 make 25.5. A bill
// without lines gives 0.
double RetailMoney(const RetailBill &bill)
{
    double money = 0;
    for (const RetailLine &l : bill.lines)
        money += l.qty * l.price;
    return money;
}

ROBinary NewRetailDeltas(const RetailBill &bill)
{
    return DeltaStream(NewRetailDeltaList(bill));
}

// Takes the bill's id and the ones right after it, lines + 3 in all, which the caller must keep
// free. Bill 1000 with two lines uses 1000 for the head, 1001 and 1002 for the lines, 1003 for the
// payment and 1004 for the retail payment.
QList<TDADelta> NewRetailDeltaList(const RetailBill &bill)
{
    using F = TDAFieldDef;
    using T = TDADataType;
    // The inserts further down give a value under the same name for every field declared in these
    // four deltas, so a field added or renamed here has to be changed there too.
    TDADelta head(QStringLiteral("Bill"),
                  {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("CODE_"), T::String, 200),
                   F(QStringLiteral("BILLDATE"), T::DateTime), F(QStringLiteral("BILLTYPE_ID"), T::LargeInt),
                   F(QStringLiteral("SRCSHOP_ID"), T::LargeInt), F(QStringLiteral("SRCSTOREHOUSE_ID"), T::LargeInt),
                   F(QStringLiteral("DESTSTOREHOUSE_ID"), T::LargeInt), F(QStringLiteral("POSID"), T::LargeInt),
                   F(QStringLiteral("CARD_ID"), T::LargeInt), F(QStringLiteral("BILLSTATUS"), T::SmallInt),
                   F(QStringLiteral("BILLMAKER_ID"), T::LargeInt), F(QStringLiteral("OPERATOR_ID"), T::LargeInt),
                   F(QStringLiteral("TOTALMONEY"), T::Float), F(QStringLiteral("GIVEUPMONEY"), T::Float)});
    TDADelta lines(QStringLiteral("BillDetail"),
                   {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILL_ID"), T::LargeInt),
                    F(QStringLiteral("GOODS_ID"), T::LargeInt), F(QStringLiteral("BASEGOODSID"), T::LargeInt),
                    F(QStringLiteral("GOODSRATE"), T::Float), F(QStringLiteral("QTY"), T::Float),
                    F(QStringLiteral("PRICE"), T::Float), F(QStringLiteral("DISCRATE"), T::Float),
                    F(QStringLiteral("DISCPRICE"), T::Float), F(QStringLiteral("TOTALMONEY"), T::Float),
                    F(QStringLiteral("INOUT"), T::SmallInt), F(QStringLiteral("SRCSTOREHOUSE_ID"), T::LargeInt),
                    F(QStringLiteral("DESTSTOREHOUSE_ID"), T::LargeInt), F(QStringLiteral("POSINDEX"), T::Float)});
    TDADelta payment(QStringLiteral("BillPayment"),
                     {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILL_ID"), T::LargeInt),
                      F(QStringLiteral("PAYMENTTYPE_ID"), T::LargeInt), F(QStringLiteral("MONEY"), T::Float)});
    TDADelta retailPayment(QStringLiteral("RETAILPAYMENT"),
                           {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILL_ID"), T::LargeInt),
                            F(QStringLiteral("TOTALMONEY"), T::Float), F(QStringLiteral("ACTUALRECEIVE"), T::Float),
                            F(QStringLiteral("RECEIVED"), T::Float), F(QStringLiteral("CHANGE"), T::Float),
                            F(QStringLiteral("CASHRECEIVED"), T::Float)});

    const double money = RetailMoney(bill);
    const double due = money - bill.givenUp;
    // A negative paid amount stands for payment in full. With lines of 25.5 and 0.5 given up, -1
    // becomes 25, while 20 stays 20 and 0 means nothing was paid.
    const double paid = bill.paid < 0 ? due : bill.paid;
    // The total on the head is what is due, after the money given up. An empty code goes in as a
    // null value, not as an empty text.
    head.AddInsert({{"ID_", bill.id}, {"CODE_", bill.code.isEmpty() ? QVariant() : QVariant(bill.code)},
                    {"BILLDATE", bill.date}, {"BILLTYPE_ID", bill.isReturn ? 1671 : 1670}, {"SRCSHOP_ID", 2},
                    {"SRCSTOREHOUSE_ID", bill.store}, {"DESTSTOREHOUSE_ID", bill.store}, {"POSID", bill.posId},
                    {"CARD_ID", bill.cardId}, {"BILLSTATUS", bill.status}, {"BILLMAKER_ID", bill.maker},
                    {"OPERATOR_ID", bill.maker}, {"TOTALMONEY", due}, {"GIVEUPMONEY", bill.givenUp}});
    qint64 next = bill.id + 1;
    for (int i = 0; i < bill.lines.size(); ++i) {
        const RetailLine &l = bill.lines[i];
        // The quantity goes in as given; the direction is carried by INOUT alone, 1 for a return
        // and -1 for a sale. Rate 100 and a discounted price equal to the price mean no discount,
        // and money given up on the head is not spread over the lines, so their totals add up to
        // RetailMoney.
        lines.AddInsert({{"ID_", next++}, {"BILL_ID", bill.id}, {"GOODS_ID", l.goods}, {"BASEGOODSID", l.goods},
                         {"GOODSRATE", 1}, {"QTY", l.qty}, {"PRICE", l.price}, {"DISCRATE", 100},
                         {"DISCPRICE", l.price}, {"TOTALMONEY", l.qty * l.price},
                         {"INOUT", bill.isReturn ? 1 : -1}, {"SRCSTOREHOUSE_ID", bill.store},
                         {"DESTSTOREHOUSE_ID", bill.store}, {"POSINDEX", i + 1}});
    }
    payment.AddInsert({{"ID_", next++}, {"BILL_ID", bill.id}, {"PAYMENTTYPE_ID", bill.paymentType}, {"MONEY", paid}});
    // Unlike on the head, TOTALMONEY here is the money before the giving up: in the example above
    // 25.5, with 25 in ACTUALRECEIVE.
    retailPayment.AddInsert({{"ID_", next++}, {"BILL_ID", bill.id}, {"TOTALMONEY", money}, {"ACTUALRECEIVE", due},
                             {"RECEIVED", paid}, {"CHANGE", 0}, {"CASHRECEIVED", paid}});
    return {head, lines, payment, retailPayment};
}

} // namespace TestSupport
