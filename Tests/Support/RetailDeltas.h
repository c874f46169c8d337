#pragma once
// The deltas of a retail bill as the point of sale sends them to
// SaveRetailBill: the "Bill" row, its "BillDetail" lines, one "BillPayment"
// row and the "RETAILPAYMENT" row, for tests and benchmarks of the retail
// service. The demo profile's store house 主仓库 is 10301, its cash
// payment type 3001.

#include "DADelta.h"
#include "ROTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QVariant>

namespace TestSupport {

// A line sold (or, on a return, taken back) in the goods' own unit.
struct RetailLine
{
    qint64 goods;
    double qty;
    double price;
};

struct RetailBill
{
    qint64 id;           // the lines take id + 1, id + 2 ..., the payments the ids after them
    qint64 posId = 10401;
    qint64 maker = 0;    // bill maker and operator
    QString code = {};
    QList<RetailLine> lines = {};
    QVariant cardId = {};
    int status = 0;      // 3: hung up at the terminal
    bool isReturn = false;
    QDateTime date = QDateTime::currentDateTime();
    qint64 store = 10301;
    qint64 paymentType = 3001;
    double paid = -1;    // what the customer paid; below 0: what is due
    double givenUp = 0;  // money given up off the lines' money
};

// The money of the bill: the lines' quantities times their prices.
double RetailMoney(const RetailBill &bill);
// The inserts of a new bill, paid with the payment type: "Bill",
// "BillDetail", "BillPayment" and "RETAILPAYMENT", in that order.
QList<TDADelta> NewRetailDeltaList(const RetailBill &bill);
ROBinary NewRetailDeltas(const RetailBill &bill);

} // namespace TestSupport
