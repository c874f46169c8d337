#pragma once
// The deltas of a new bill as the bill form sends them to SaveBillData:
// the "Bill" row and its "BillDetail" lines, for tests and benchmarks of
// the bill service. Store house 10301 is 主仓库 of the demo profile.

#include "DADelta.h"
#include "ROTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QVariant>

namespace TestSupport {

// A line in the goods' own unit; inOut 1 in, -1 out. The discounted price
// is the price times the discount rate.
struct BillLine
{
    qint64 goods;
    double qty;
    double price;
    int inOut;
    QVariant batch = {};
    double discRate = 100;
    qint64 store = 10301;
    QVariant srcStore = {};
    qint64 baseGoods = 0; // the goods itself when 0
    double rate = 1;
    // The line's cost price, and a cost change's new one (COSTPRICE2).
    double costPrice = 0;
    double newCostPrice = 0;
};

// The empty deltas "Bill" and "BillDetail" with the fields the form sends.
TDADelta BillDelta();
TDADelta BillLineDelta();
// The deltas of a new draft with its lines (ids id + 1, id + 2 ...) in the
// store house of its first line, its money the lines' money.
ROBinary NewBillDeltas(qint64 id, qint64 typeId, const QDateTime &date, const QVariant &partner,
                       const QList<BillLine> &lines, qint64 maker = 0);

} // namespace TestSupport
