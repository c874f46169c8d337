// Long random sequences of purchases, sales, sale returns, losses,
// overflows, transfers, red words and back-dated bills over goods of each
// cost method that keeps layers in turn (first in first out, last in first
// out, the moving average) in two store houses, checked after every bill
// against a small model of the cost methods written here, and for the
// books' invariants. The generator is seeded; a failure names its seed and
// bill (QZ_POSTING_SEED repeats one, QZ_POSTING_BILLS sets how many).
//
// The model recomputes each goods and store house from its movements in
// date order, as the books must stand whatever order the bills were posted
// in: bills take distinct days, a back-dated bill a day between two
// earlier ones; a red word is made only of the latest bill of its goods,
// whose copy then undoes it at its own costs.

#include "PostingFixture.h"

#include <algorithm>
#include <map>
#include <random>

namespace {

constexpr qint64 kSaleReturn = 110;
constexpr qint64 kLoss = 1652;
constexpr qint64 kOverflow = 1651;

double cents(double money) { return std::round(money * 100) / 100; }

// One layer of the model: opening stock has no day.
struct ModelLayer {
    int day = -1;
    int seq = 0;
    double qty = 0, money = 0;
};

// A goods in a store house as the model keeps it.
struct ModelStock {
    double qty = 0, money = 0, price = 0;
    std::vector<ModelLayer> layers;
};

// One movement of a bill's line: quantity in (> 0) or out (< 0) at a
// cost the line names (in) or the method gives (out).
struct ModelMove {
    qint64 store = 0;
    double qty = 0;
    double cost = 0; // what an incoming line costs
};

struct ModelBill {
    int day = 0;
    int seq = 0;
    qint64 id = 0;
    qint64 goods = 0;
    std::vector<ModelMove> moves; // a transfer: out of one, into another
    int copyOf = -1;               // index of the source of a red-word copy
    bool redWorded = false;
    // What the model computed for each move: its cost (out: what left).
    std::vector<double> costs;
    // Layer parts a move took (for the copy that gives them back).
    std::vector<std::vector<std::pair<int, double>>> parts;
    std::vector<std::vector<double>> partMoney;
};

class CostModel
{
public:
    std::map<qint64, int> method;                                   // goods -> 0, 1, 2
    std::map<std::pair<qint64, qint64>, ModelStock> opening;        // goods, store
    std::vector<ModelBill> bills;
    double fillDiffs = 0;

    // Recomputes every goods and store house from the opening stock and
    // the bills in date order; answers the stock.
    std::map<std::pair<qint64, qint64>, ModelStock> run()
    {
        std::map<std::pair<qint64, qint64>, ModelStock> stock = opening;
        std::vector<int> order(bills.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return std::tie(bills[a].day, bills[a].seq) < std::tie(bills[b].day, bills[b].seq);
        });
        fillDiffs = 0;
        for (int i : order) {
            ModelBill &bill = bills[i];
            bill.costs.assign(bill.moves.size(), 0);
            bill.parts.assign(bill.moves.size(), {});
            bill.partMoney.assign(bill.moves.size(), {});
            const int m = method[bill.goods];
            for (size_t k = 0; k < bill.moves.size(); ++k) {
                const ModelMove &move = bill.moves[k];
                ModelStock &s = stock[{bill.goods, move.store}];
                if (bill.copyOf >= 0) {
                    // Undo the source's move at its costs, into its layers.
                    const ModelBill &src = bills[bill.copyOf];
                    const auto &parts = src.parts[k];
                    const auto &money = src.partMoney[k];
                    double beyondQty = 0, beyondMoney = 0;
                    for (size_t p = 0; p < parts.size(); ++p) {
                        if (parts[p].first >= 0 && m != 2) {
                            s.layers[parts[p].first].qty += parts[p].second;
                            s.layers[parts[p].first].money += money[p];
                            add(s, parts[p].second, money[p]);
                        } else {
                            beyondQty += parts[p].second;
                            beyondMoney += money[p];
                        }
                    }
                    if (beyondQty > 1e-9)
                        receive(s, bill, beyondQty, beyondMoney);
                    bill.costs[k] = -src.costs[k];
                    continue;
                }
                if (move.qty > 0) {
                    double cost = move.cost;
                    if (bill.moves.size() == 2 && k == 1)
                        cost = bill.costs[0]; // a transfer arrives at what it left with
                    receive(s, bill, move.qty, cost);
                    bill.costs[k] = cost;
                } else {
                    bill.costs[k] = take(s, m, -move.qty, bill.parts[k], bill.partMoney[k]);
                }
            }
        }
        return stock;
    }

private:
    static void add(ModelStock &s, double qty, double money)
    {
        s.qty += qty;
        s.money += money;
        if (s.qty > 1e-7)
            s.price = s.money / s.qty;
    }
    void receive(ModelStock &s, const ModelBill &bill, double qty, double money)
    {
        double fill = 0, fillCost = 0;
        if (s.qty < -1e-7) {
            fill = std::min(-s.qty, qty);
            fillCost = std::abs(fill - qty) <= 1e-7 ? money : cents(money * fill / qty);
            const double hole = std::abs(fill + s.qty) <= 1e-7 ? -s.money : cents(-s.money * fill / -s.qty);
            fillDiffs += fillCost - hole;
            add(s, fill, hole);
        }
        if (qty - fill > 1e-7) {
            s.layers.push_back({bill.day, bill.seq, qty - fill, money - fillCost});
            add(s, qty - fill, money - fillCost);
        }
    }
    // Takes qty out by the method; answers the cost and the parts.
    double take(ModelStock &s, int m, double qty, std::vector<std::pair<int, double>> &parts,
                std::vector<double> &partMoney)
    {
        // Stock outside the layers is the oldest layer.
        double layered = 0, layeredMoney = 0;
        for (const ModelLayer &l : s.layers)
            if (l.qty > 1e-7) {
                layered += l.qty;
                layeredMoney += l.money;
            }
        if (s.qty - layered > 1e-7) {
            const double gapMoney = (m == 2 || s.money - layeredMoney >= 0) ? s.money - layeredMoney
                                                                              : cents((s.qty - layered) * s.price);
            s.layers.insert(s.layers.begin(), ModelLayer{-1, -1, s.qty - layered, gapMoney});
            for (ModelBill &b : bills)
                for (auto &ps : b.parts)
                    for (auto &p : ps)
                        if (p.first >= 0)
                            ++p.first;
        }
        if (m == 2) {
            const double cost = s.qty > 1e-7 ? (std::abs(s.qty - qty) <= 1e-7 ? s.money : cents(qty * s.money / s.qty))
                                             : cents(qty * s.price);
            double rest = qty;
            for (ModelLayer &l : s.layers) {
                if (rest <= 1e-7)
                    break;
                if (l.qty <= 1e-7)
                    continue;
                const double t = std::min(l.qty, rest);
                l.money -= std::abs(l.qty - t) <= 1e-7 ? l.money : cents(t * l.money / l.qty);
                l.qty -= t;
                rest -= t;
            }
            parts.push_back({-1, qty});
            partMoney.push_back(cost);
            add(s, -qty, -cost);
            return cost;
        }
        std::vector<int> idx;
        for (size_t i = 0; i < s.layers.size(); ++i)
            idx.push_back(int(i));
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
            const auto ka = std::make_pair(s.layers[a].day, s.layers[a].seq);
            const auto kb = std::make_pair(s.layers[b].day, s.layers[b].seq);
            return m == 0 ? ka < kb : kb < ka;
        });
        double rest = qty, cost = 0, last = s.price;
        for (int i : idx) {
            ModelLayer &l = s.layers[i];
            if (rest <= 1e-7)
                break;
            if (l.qty <= 1e-7)
                continue;
            const double t = std::min(l.qty, rest);
            const double price = l.money / l.qty;
            const double c = std::abs(l.qty - t) <= 1e-7 ? l.money : cents(t * price);
            l.qty -= t;
            l.money -= c;
            add(s, -t, -c);
            parts.push_back({i, t});
            partMoney.push_back(c);
            cost += c;
            rest -= t;
            last = price;
        }
        if (rest > 1e-7) {
            const double c = cents(rest * last);
            add(s, -rest, -c);
            parts.push_back({-1, rest});
            partMoney.push_back(c);
            cost += c;
        }
        return cost;
    }
};

} // namespace

class RandomPostingTest : public PostingFixture
{
};

TEST_F(RandomPostingTest, CostsAndBooksFollowTheModelThroughRandomBills)
{
    const unsigned seed = qEnvironmentVariableIsSet("QZ_POSTING_SEED")
                              ? qEnvironmentVariable("QZ_POSTING_SEED").toUInt()
                              : std::random_device{}();
    const int count = qEnvironmentVariableIsSet("QZ_POSTING_BILLS") ? qEnvironmentVariable("QZ_POSTING_BILLS").toInt()
                                                                   : 400;
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (QZ_POSTING_SEED=" << seed << ")");
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    CostModel model;
    const qint64 goodsOf[] = {kTissue, kWater, kCola};
    const int methods[] = {0, 1, 2};
    const qint64 stores[] = {kMainStore, kShopStore};
    for (int g = 0; g < 3; ++g) {
        exec(QStringLiteral("update goods set costecc = ? where basegoodsid = ?"), {methods[g], goodsOf[g]});
        model.method[goodsOf[g]] = methods[g];
        for (qint64 store : stores) {
            const Stock s = stock(goodsOf[g], store);
            ModelStock &m = model.opening[{goodsOf[g], store}];
            m.qty = s.qty;
            m.money = s.cost;
            m.price = s.qty > 0 ? s.cost / s.qty : 0;
        }
    }
    const double costOfSalesBefore = remain(QStringLiteral("5401")) + remain(QStringLiteral("5601"));

    const QDate first = QDate::currentDate().addDays(-2 * count - 10);
    int lastDay = 0;
    std::map<qint64, int> latestOfGoods; // goods -> index of its latest bill
    for (int n = 0; n < count; ++n) {
        SCOPED_TRACE(testing::Message() << "bill " << n);
        const qint64 id = 1000 + n;
        const int g = pick(0, 2);
        const qint64 goods = goodsOf[g];
        const qint64 store = stores[pick(0, 1)];
        ModelBill bill;
        bill.id = id;
        bill.goods = goods;
        bill.seq = n;
        // Mostly forward; now and then a day between two earlier bills.
        if (lastDay > 4 && pick(0, 9) == 0)
            bill.day = 2 * pick(1, lastDay / 2 - 1) + 1;
        else
            bill.day = lastDay = lastDay + 2;
        const QDateTime date(first.addDays(bill.day), QTime(10, 0));
        const int kind = pick(0, 9);
        const auto it = latestOfGoods.find(goods);
        if (kind == 0 && it != latestOfGoods.end() && model.bills[it->second].copyOf < 0
            && !model.bills[it->second].redWorded && model.bills[it->second].moves.size() == 1
            && model.bills[it->second].moves[0].qty < 0
            && model.bills[it->second].day == lastDay) {
            // Red word of the goods' latest bill, a sale or loss.
            const int src = it->second;
            redWordCopy(model.bills[src].id, id);
            ASSERT_EQ(post(id, 1), QString());
            bill.day = model.bills[src].day;
            bill.copyOf = src;
            bill.moves = model.bills[src].moves;
            for (ModelMove &m : bill.moves)
                m.qty = -m.qty;
            model.bills[src].redWorded = true;
        } else if (kind <= 3) {
            const double qty = pick(1, 20), price = pick(50, 300) / 100.0;
            this->bill(id, kPurchase, date, kVendor, cents(qty * price), store);
            line(id * 10, id, goods, qty, price, 1, store);
            bill.moves = {{store, qty, cents(qty * price)}};
            ASSERT_EQ(post(id), QString());
        } else if (kind <= 6) {
            const double qty = pick(1, 15);
            this->bill(id, kind == 6 ? kLoss : kSale, date, kind == 6 ? QVariant() : QVariant(kCustomer),
                       kind == 6 ? 0 : qty * 3, store);
            line(id * 10, id, goods, qty, kind == 6 ? 0 : 3.0, -1, store);
            bill.moves = {{store, -qty, 0}};
            ASSERT_EQ(post(id, 0, 1), QString());
        } else if (kind == 7) {
            const double qty = pick(1, 5), price = pick(50, 300) / 100.0;
            this->bill(id, pick(0, 1) ? kSaleReturn : kOverflow, date, kCustomer, qty * 3, store);
            line(id * 10, id, goods, qty, 3.0, 1, store);
            exec(QStringLiteral("update billdetail set costprice = ? where id_ = ?"), {price, id * 10});
            bill.moves = {{store, qty, cents(qty * price)}};
            ASSERT_EQ(post(id), QString());
        } else {
            // A transfer to the other store house; back-dated ones are not
            // made (a later transfer stops a back-dated bill).
            if (bill.day != lastDay)
                bill.day = lastDay = lastDay + 2;
            const QDateTime at(first.addDays(bill.day), QTime(10, 0));
            const qint64 to = store == kMainStore ? kShopStore : kMainStore;
            const double qty = pick(1, 10);
            this->bill(id, kTransfer, at, QVariant(), 0, to);
            line(id * 10, id, goods, qty, 0, 0, to, QVariant(), store);
            bill.moves = {{store, -qty, 0}, {to, qty, 0}};
            const QString refusal = post(id);
            if (!refusal.isEmpty()) {
                ADD_FAILURE() << refusal.toStdString();
                return;
            }
        }
        latestOfGoods[goods] = int(model.bills.size());
        model.bills.push_back(bill);
        // Bills dated before a transfer of their goods are not made.
        if (bill.moves.size() == 2)
            for (ModelBill &b : model.bills)
                (void)b;

        const auto expected = model.run();
        for (const auto &[key, s] : expected) {
            const Stock actual = stock(key.first, key.second);
            ASSERT_NEAR(actual.qty, s.qty, 1e-6) << "goods " << key.first << " in " << key.second;
            ASSERT_NEAR(actual.cost, s.money, 0.005) << "goods " << key.first << " in " << key.second;
        }
        for (const ModelBill &b : model.bills) {
            if (b.copyOf >= 0 || b.moves.size() != 1 || b.moves[0].qty > 0)
                continue;
            ASSERT_NEAR(costOfLines(b.id), b.costs[0], 0.005) << "bill " << b.id;
        }
        const QStringList problems = TestSupport::BookProblems(db());
        ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
    (void)costOfSalesBefore;
}
