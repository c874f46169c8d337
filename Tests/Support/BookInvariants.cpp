#include "BookInvariants.h"

#include "TestDatabase.h"

#include "IBCConnection.h"

#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include <tuple>

namespace TestSupport {

namespace {

// A cent's tolerance for money, less for quantities.
constexpr double kMoney = 0.005;
constexpr double kQty = 0.000001;

// The rows of a query whose last column is off by more than the
// tolerance, each as "what: where = value".
void addProblems(QStringList &problems, TIBCConnection &connection, const QString &what, const QString &sql,
                 double tolerance)
{
    for (const QVariantList &row : RowsOf(connection, sql)) {
        const double off = row.last().toDouble();
        if (std::abs(off) <= tolerance)
            continue;
        QStringList where;
        for (int i = 0; i + 1 < row.size(); ++i)
            where << row.at(i).toString();
        problems << QStringLiteral("%1: %2 off by %3").arg(what, where.join(QLatin1Char('/'))).arg(off, 0, 'f', 6);
    }
}

} // namespace

QStringList BookProblems(TIBCConnection &connection)
{
    QStringList problems;
    addProblems(problems, connection, QStringLiteral("credence of bill (debit less credit)"),
                QStringLiteral("select b.code_, sum(coalesce(c.debit, 0) - coalesce(c.credit, 0)) from credence c "
                               "join bill b on b.id_ = c.bill_id group by b.code_"),
                kMoney);
    addProblems(problems, connection, QStringLiteral("all credences (debit less credit)"),
                QStringLiteral("select 'all', coalesce(sum(coalesce(debit, 0) - coalesce(credit, 0)), 0) "
                               "from credence"),
                kMoney);
    // Stock = opening stock + movements, in quantity and money.
    const QString movements =
        QStringLiteral("(select sum(io.%1) from stockio io where io.goods_id = s.goodsid "
                       "and io.storehouse_id = s.storehouse_id)");
    addProblems(problems, connection, QStringLiteral("stock quantity less opening and movements"),
                QStringLiteral("select s.goodsid, s.storehouse_id, coalesce(s.qty, 0) - coalesce(s.iniqty, 0) - "
                               "coalesce(%1, 0) from stock s")
                    .arg(movements.arg(QStringLiteral("qty"))),
                kQty);
    addProblems(problems, connection, QStringLiteral("stock money less opening and movements"),
                QStringLiteral("select s.goodsid, s.storehouse_id, coalesce(s.costsum, 0) - "
                               "coalesce(s.inicostsum, 0) - coalesce(%1, 0) from stock s")
                    .arg(movements.arg(QStringLiteral("costsum"))),
                kMoney);
    // The layers hold the stock while it is above zero, nothing otherwise.
    // Opening stock (at most the stock row's INIQTY) may still lie outside
    // the layers until goods first leave, when it becomes the oldest,
    // undated layer; from then on the layers hold all of it.
    const QString layers = QStringLiteral("coalesce((select sum(b.%1) from stock_batch b where b.goodsid = s.goodsid "
                                          "and b.storehouse_id = s.storehouse_id and b.holdsgoods = 1), 0)");
    const QString opened = QStringLiteral("exists (select 1 from stock_batch b where b.goodsid = s.goodsid "
                                          "and b.storehouse_id = s.storehouse_id and b.buydate is null)");
    const QString qtyGap = QStringLiteral("(maxvalue(coalesce(s.qty, 0), 0) - %1)").arg(layers.arg(QStringLiteral("qty")));
    addProblems(problems, connection, QStringLiteral("stock quantity less its layers"),
                QStringLiteral("select s.goodsid, s.storehouse_id, iif(%2 or %1 < -0.000001 "
                               "or %1 > coalesce(s.iniqty, 0) + 0.000001, %1, 0) from stock s")
                    .arg(qtyGap, opened),
                kQty);
    addProblems(problems, connection, QStringLiteral("stock money less its layers"),
                QStringLiteral("select s.goodsid, s.storehouse_id, iif(%2 or abs(%1) <= 0.000001, "
                               "iif(coalesce(s.qty, 0) > 0.000001, coalesce(s.costsum, 0), 0) - %3, 0) from stock s")
                    .arg(qtyGap, opened, layers.arg(QStringLiteral("costsum"))),
                kMoney);
    // The stock row's count of its layers' goods is theirs (kept as they
    // are written, set afresh after a recompute).
    addProblems(problems, connection, QStringLiteral("stock's layer count less its layers"),
                QStringLiteral("select s.goodsid, s.storehouse_id, coalesce(s.layerqty, 0) - %1 from stock s")
                    .arg(layers.arg(QStringLiteral("qty"))),
                kQty);
    addProblems(problems, connection, QStringLiteral("layer below zero"),
                QStringLiteral("select b.id_, b.goodsid, b.storehouse_id, b.qty from stock_batch b where b.qty < 0"),
                kQty);
    // Goods are worth nothing below zero, whatever the cost method.
    addProblems(problems, connection, QStringLiteral("layer holding goods at a money below zero"),
                QStringLiteral("select b.id_, b.goodsid, b.storehouse_id, b.costsum from stock_batch b "
                               "where b.qty > 0 and b.costsum < 0"),
                kMoney);
    addProblems(problems, connection, QStringLiteral("layer's quantity less its movements"),
                QStringLiteral("select b.id_, b.goodsid, b.storehouse_id, coalesce(b.qty, 0) - coalesce(b.iniqty, 0) - "
                               "coalesce((select sum(io.qty) from stockio io where io.batch_id = b.id_), 0) "
                               "from stock_batch b where coalesce(b.iniqty, 0) = 0 and b.buydate is not null "
                               "and (select coalesce(costecc, 2) from goods g where g.id_ = b.goodsid) in (0, 1, 3)"),
                kQty);
    // The stock account holds the stock's money (the repair stock, -1,
    // holds the customers' goods at no cost).
    addProblems(problems, connection, QStringLiteral("account 1243 less the stock's money"),
                QStringLiteral("select a.shop_id, coalesce(a.inidebit, 0) - coalesce(a.inicredit, 0) + "
                               "coalesce(a.debit, 0) - coalesce(a.credit, 0) - coalesce((select sum(s.costsum) "
                               "from stock s join storehouse h on h.id_ = s.storehouse_id "
                               "where h.shop_id = a.shop_id), 0) from account a where a.code_ = '1243'"),
                kMoney);
    // An account's amounts of the open period are its credences': of the
    // bills after the latest month closing, every bill when there is none
    // (random bills may be dated centuries back).
    for (const char *side : {"debit", "credit"})
        addProblems(problems, connection, QStringLiteral("account %1 less its credences").arg(QLatin1String(side)),
                    QStringLiteral("select a.code_, a.shop_id, coalesce(a.%1, 0) - coalesce((select sum(c.%1) "
                                   "from credence c left join bill b on b.id_ = c.bill_id where c.account_id = a.id_ "
                                   "and (b.id_ is null or cast(b.billdate as date) > coalesce((select "
                                   "cast(max(h.enddate) as date) from monthbalancehistory h where h.shopid = a.shop_id "
                                   "and h.motion = 0 and not exists (select 1 from monthbalancehistory u where "
                                   "u.motion = 1 and u.unbalanceid = h.id_)), date '0001-01-01'))), 0) from account a "
                                   "where not exists (select 1 from account x where x.parent_id = a.id_ "
                                   "and x.id_ <> a.id_)")
                        .arg(QLatin1String(side)),
                    kMoney);
    // Each partner's receivable and payable are its credences' on 1131
    // and 2121.
    for (const auto &[what, amount, rows] : {std::tuple{"receivable", "recieve", "partnerrecieve"},
                                             std::tuple{"payable", "pay", "partnerpay"}})
        addProblems(problems, connection, QStringLiteral("partner's %1 less its credences").arg(QLatin1String(what)),
                    QStringLiteral("select f.partner_id, f.shop_id, coalesce(f.%1, 0) - coalesce((select "
                                   "sum(c.%2) from credence c where c.partner_id = f.partner_id "
                                   "and c.shop_id = f.shop_id), 0) from partnerfinacial f")
                        .arg(QLatin1String(amount), QLatin1String(rows)),
                    kMoney);
    // Each movement carries its bill's and line's facts as they stand (the
    // back-dated recompute reads them there instead of the bill and line).
    addProblems(problems, connection, QStringLiteral("movement whose bill or line facts differ from its bill's"),
                QStringLiteral(
                    "select io.id_, b.code_, 1 from stockio io left join bill b on b.id_ = io.bill_id "
                    "left join billtype t on t.id_ = b.billtype_id left join billdetail d on d.id_ = io.billdetail_id "
                    "where io.redsource is distinct from b.special_id "
                    "or io.typecode is distinct from upper(trim(t.code_)) "
                    "or io.shop_id is distinct from coalesce(b.srcshop_id, t.shop_id) "
                    "or io.movefrom is distinct from coalesce(d.srcstorehouse_id, b.srcstorehouse_id) "
                    "or io.moveto is distinct from coalesce(d.deststorehouse_id, b.deststorehouse_id) "
                    "or io.linegoods is distinct from d.basegoodsid or io.lineqty is distinct from d.qty "
                    "or io.lineecc is distinct from d.costecc or io.redline is distinct from d.oldid "
                    "or io.lineorder is distinct from iif(coalesce(b.special_id, 0) > 0 and b.special_id <> io.bill_id, "
                    "-d.posindex, d.posindex) "
                    "or io.linekey is distinct from iif(coalesce(b.special_id, 0) > 0 and b.special_id <> io.bill_id, "
                    "-coalesce(d.oldid, io.billdetail_id), io.billdetail_id)"),
                0);
    return problems;
}

void ExpectSoundBooks(TIBCConnection &connection)
{
    try {
        const QStringList problems = BookProblems(connection);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the books could not be checked: " << e.what();
    }
}

} // namespace TestSupport
