#pragma once
// A large profile for benchmarks: posted bills with their stock movements
// added to a copy of the demo profile before a server opens it, written by
// the engine in one statement (one transaction), so that a million
// movements take seconds, not the hours that posting bill by bill would.
//
// What it writes is what posting writes for stock and partners: bills in
// status 1 with lines at their cost price, one STOCKIO row per line in
// 主仓库 (10301), STOCK and PARTNERFINACIAL (RECIEVE, PAY, REMAIN) brought up
// to date. It writes no credences, accounts or stock layers (the goods are
// costed at the moving average, which needs none): AddBooksOfMovements
// adds them for what closing a month or a year reads.

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

namespace TestSupport {

struct MovementProfile
{
    // Stock movements in all; the bills have `linesPerBill` lines each.
    int movements = 1000000;
    int linesPerBill = 10;
    // The goods moved: ids firstGoodsId .. firstGoodsId + goodsCount - 1,
    // each its own base goods (AddHardwareGoods makes such goods).
    qint64 firstGoodsId = 0;
    int goodsCount = 0;
    // Bills are spread evenly over `days` days ending with lastDay, in id
    // order.
    int days = 365;
    QDate lastDay = QDate::currentDate();
    // Stock layers per goods that AddBooksOfMovements writes.
    int layersPerGoods = 4;
};

// Every fifth bill is a purchase (41) from the demo's suppliers of five
// times the quantities, every twentieth from the eighth on a sale return
// (110), the others sales (109) to the demo's customers; quantities 1 to
// 10 at cost 1.00, sale price 2.00, purchase price 1.00. Ids come from
// GEN_QUILLMERE_ID. Answers the number of bills.
int AddPostedMovements(const QString &database, const MovementProfile &profile);

// The books of the bills AddPostedMovements wrote for `profile`, as posting
// keeps them: a credence row for each posting rule of the bill's type
// (BILLPOSTRULE: total, open money, cost in and out) on the shop's
// accounts, the accounts' amounts of the period brought up to date and
// rolled up; and the stock of each goods of the profile in 主仓库 split
// into profile.layersPerGoods stock layers of whole quantities, bought on
// the last days of the profile. Bills that have credences already are left
// alone. Answers the number of credence rows written.
int AddBooksOfMovements(const QString &database, const MovementProfile &profile);

} // namespace TestSupport
