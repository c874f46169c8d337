// Long random sequences of purchases, sales, sale returns, overflows,
// losses, transfers, red words and back-dated bills over goods of the cost
// methods that take goods by layers and at the average (first in first
// out, last in first out, moving average) in two store houses, checked
// against a small model of the cost methods written here, and for the
// books' invariants. The generator is seeded; a failure names its seed and
// bill: QZ_POSTING_SEED repeats a seed, QZ_POSTING_BILLS sets how many
// bills (10,000 by default).
//
// The model computes each goods and store house from its movements in
// date order, as the books must stand whatever order the bills were posted
// in: every bill has a day of its own, a back-dated bill a day between two
// recent ones (transfers are never back-dated, bills before them are); a
// red word is made of the latest bill only, a sale or a loss, whose copy
// then undoes it at its own costs. Goods taken beyond the stock leave at
// the latest cost price; goods coming into a negative stock fill it first.

#include "PostingFixture.h"

#include <map>
#include <random>

namespace {

constexpr double kEps = 0.0000001;

// Money to the cent as the engine rounds a double: halves away from zero.
double cents(double money)
{
    return money >= 0 ? std::floor(money * 100 + 0.5) / 100 : -std::floor(-money * 100 + 0.5) / 100;
}

// Money as a NUMERIC(18, 4) of the procedures holds it.
double numeric4(double money)
{
    return money >= 0 ? std::floor(money * 10000 + 0.5) / 10000 : -std::floor(-money * 10000 + 0.5) / 10000;
}

// A layer's place in the order goods leave it: its day (-1 for opening
// stock, which is the oldest) and the order layers were made in.
using LayerKey = std::pair<int, long>;

struct Layer {
    double qty = 0, money = 0;
};

struct Holding {
    double qty = 0, money = 0, price = 0;
    std::map<LayerKey, Layer> layers; // those holding goods
    double layeredQty = 0, layeredMoney = 0;

    void add(double q, double m)
    {
        qty += q;
        money = numeric4(money + m);
        if (qty > kEps)
            price = money / qty;
    }
    void layerAdd(const LayerKey &key, double q, double m)
    {
        Layer &l = layers[key];
        l.qty += q;
        l.money = numeric4(l.money + m);
        layeredQty += q;
        layeredMoney += m;
        if (l.qty <= kEps)
            layers.erase(key);
    }
};

// One part of goods taken out: the layer it left (none: at the average or
// beyond the stock), its quantity and money.
struct Part {
    bool layered = false;
    LayerKey key;
    double qty = 0, money = 0;
};

enum class Kind { In, Out, Move, Copy };

struct ModelBill {
    Kind kind = Kind::In;
    int day = 0;
    long seq = 0;
    qint64 id = 0;
    qint64 goods = 0;
    qint64 store = 0, to = 0;
    double qty = 0, money = 0; // money: of goods coming in
    int source = -1;           // a copy's source
    // Computed: the cost of goods going out and what they took.
    double cost = 0;
    std::vector<Part> parts;
};

using Key = std::pair<qint64, qint64>; // goods, store house

class CostModel
{
public:
    std::map<qint64, int> method;
    std::map<Key, Holding> stock;
    std::vector<ModelBill> bills;

    // Bills dated before `frozenDay` never change again: they are computed
    // once into `stock`; the others are computed again each time from it.
    std::map<Key, Holding> run(int frozenDay)
    {
        if (frozenDay > m_frozenDay) {
            for (int i : ordered(m_frozenDay, frozenDay))
                apply(stock, bills[i]);
            m_frozenDay = frozenDay;
        }
        std::map<Key, Holding> now = stock;
        const long counter = m_counter;
        for (int i : ordered(m_frozenDay, INT_MAX))
            apply(now, bills[i]);
        m_counter = counter;
        return now;
    }

private:
    int m_frozenDay = 0;
    long m_counter = 0;

    std::vector<int> ordered(int from, int to)
    {
        std::vector<int> order;
        for (size_t i = 0; i < bills.size(); ++i)
            if (bills[i].day >= from && bills[i].day < to)
                order.push_back(int(i));
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return std::make_pair(bills[a].day, bills[a].seq) < std::make_pair(bills[b].day, bills[b].seq);
        });
        return order;
    }

    void apply(std::map<Key, Holding> &stocks, ModelBill &bill)
    {
        Holding &s = stocks[{bill.goods, bill.store}];
        switch (bill.kind) {
        case Kind::In:
            receive(s, bill.day, bill.qty, bill.money);
            break;
        case Kind::Out:
            bill.parts.clear();
            bill.cost = take(s, method[bill.goods], bill.qty, bill.parts);
            break;
        case Kind::Move: {
            bill.parts.clear();
            bill.cost = take(s, method[bill.goods], bill.qty, bill.parts);
            Holding &to = stocks[{bill.goods, bill.to}];
            for (const Part &p : bill.parts)
                receive(to, p.layered && p.key.first >= 0 ? p.key.first : bill.day, p.qty, p.money);
            break;
        }
        case Kind::Copy: {
            const ModelBill &src = bills[bill.source];
            for (const Part &p : src.parts) {
                if (p.layered && method[bill.goods] != 2) {
                    s.layerAdd(p.key, p.qty, p.money);
                    s.add(p.qty, p.money);
                } else {
                    receive(s, bill.day, p.qty, p.money);
                }
            }
            break;
        }
        }
    }

    void receive(Holding &s, int day, double qty, double money)
    {
        double fill = 0, fillCost = 0;
        if (s.qty < -kEps && qty > kEps) {
            fill = std::min(-s.qty, qty);
            if (std::abs(fill - qty) <= kEps) {
                fill = qty;
                fillCost = money;
            } else {
                fillCost = cents(money * fill / qty);
            }
            const double hole =
                std::abs(fill + s.qty) <= kEps ? -numeric4(s.money) : cents(-numeric4(s.money) * fill / -s.qty);
            s.add(fill, hole);
        }
        if (qty - fill > kEps) {
            s.layerAdd({day, m_counter++}, qty - fill, money - fillCost);
            s.add(qty - fill, money - fillCost);
        }
    }

    double take(Holding &s, int m, double qty, std::vector<Part> &parts)
    {
        if (m == 2) {
            const double cost = s.qty > kEps ? (std::abs(s.qty - qty) <= kEps ? numeric4(s.money)
                                                                              : cents(qty * (numeric4(s.money) / s.qty)))
                                             : cents(qty * s.price);
            parts.push_back({false, {}, qty, cost});
            s.add(-qty, -cost);
            return cost;
        }
        // Stock no layer holds (opening stock) is the oldest layer.
        if (s.qty > kEps && s.qty - s.layeredQty > kEps) {
            const double gap = s.qty - s.layeredQty;
            const double layered = numeric4(s.layeredMoney);
            const double gapMoney = s.money - layered >= 0 ? numeric4(s.money - layered) : cents(gap * s.price);
            s.layerAdd({-1, m_counter++}, gap, gapMoney);
        }
        double rest = qty, cost = 0, last = s.price;
        while (rest > kEps && !s.layers.empty()) {
            const auto it = m == 0 ? s.layers.begin() : std::prev(s.layers.end());
            const LayerKey key = it->first;
            const Layer l = it->second;
            const double t = std::min(l.qty, rest);
            const double price = l.money / l.qty;
            const double c = std::abs(l.qty - t) <= kEps ? l.money : cents(t * price);
            s.layerAdd(key, -t, -c);
            s.add(-t, -c);
            parts.push_back({true, key, t, c});
            cost += c;
            rest -= t;
            last = price;
        }
        if (rest > kEps) {
            const double c = cents(rest * last);
            s.add(-rest, -c);
            parts.push_back({false, {}, rest, c});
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
                                                                   : 10000;
    std::cout << "random posting: seed " << seed << ", " << count << " bills (QZ_POSTING_SEED, QZ_POSTING_BILLS)"
              << std::endl;
    SCOPED_TRACE(testing::Message() << "QZ_POSTING_SEED=" << seed);
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    CostModel model;
    const qint64 goodsOf[] = {kTissue, kWater, kCola};
    const qint64 stores[] = {kMainStore, kShopStore};
    for (int g = 0; g < 3; ++g) {
        exec(QStringLiteral("update goods set costecc = ? where basegoodsid = ?"), {g, goodsOf[g]});
        model.method[goodsOf[g]] = g;
        for (qint64 store : stores) {
            const Stock s = stock(goodsOf[g], store);
            Holding &h = model.stock[{goodsOf[g], store}];
            h.qty = s.qty;
            h.money = s.cost;
            h.price = s.qty > kEps ? s.cost / s.qty : 0;
        }
    }

    // Two days per bill, the odd ones left for back-dated bills.
    const QDate first = QDate::currentDate().addDays(-2 * count - 10);
    const auto dateOf = [&](int day) { return QDateTime(first.addDays(day), QTime(10, 0)); };
    int lastDay = 0;
    int lastTransferDay = 0;
    for (int n = 0; n < count; ++n) {
        SCOPED_TRACE(testing::Message() << "bill " << n);
        ModelBill bill;
        bill.id = 1000 + n;
        bill.seq = n;
        bill.goods = goodsOf[pick(0, 2)];
        bill.store = stores[pick(0, 1)];
        const int kind = pick(0, 19);
        // Now and then back-dated, to a free day after the last transfer
        // within the last twenty bills.
        const int earliest = std::max(lastTransferDay, lastDay - 40) / 2;
        if (kind < 17 && lastDay / 2 - 1 > earliest && pick(0, 7) == 0)
            bill.day = 2 * pick(earliest, lastDay / 2 - 1) + 1;
        else
            bill.day = lastDay = lastDay + 2;
        const qint64 id = bill.id;
        const qint64 line = id * 10;
        ModelBill *latest = model.bills.empty() ? nullptr : &model.bills.back();
        if (kind == 19 && latest && latest->kind == Kind::Out && latest->day == lastDay - 2
            && bill.day == lastDay) {
            // Red word of the latest bill, a sale or a loss, at its date.
            redWordCopy(latest->id, id);
            bill.kind = Kind::Copy;
            bill.source = int(model.bills.size() - 1);
            bill.goods = latest->goods;
            bill.store = latest->store;
            bill.day = latest->day;
            lastDay -= 2;
            ASSERT_EQ(post(id, 1), QString());
        } else if (kind < 7) {
            const double qty = pick(1, 20), price = pick(50, 300) / 100.0;
            this->bill(id, kPurchase, dateOf(bill.day), kVendor, cents(qty * price), bill.store);
            this->line(line, id, bill.goods, qty, price, 1, bill.store);
            bill.kind = Kind::In;
            bill.qty = qty;
            bill.money = cents(qty * price);
            ASSERT_EQ(post(id, 0, 1), QString());
        } else if (kind < 14) {
            const bool loss = kind == 13;
            const double qty = pick(1, 15);
            this->bill(id, loss ? kLoss : kSale, dateOf(bill.day), loss ? QVariant() : QVariant(kCustomer),
                       loss ? 0 : qty * 3, bill.store);
            this->line(line, id, bill.goods, qty, loss ? 0 : 3.0, -1, bill.store);
            bill.kind = Kind::Out;
            bill.qty = qty;
            ASSERT_EQ(post(id, 0, 1), QString());
        } else if (kind < 17) {
            const double qty = pick(1, 5), price = pick(50, 300) / 100.0;
            const bool sold = kind == 14;
            this->bill(id, sold ? kSaleReturn : kOverflow, dateOf(bill.day), sold ? QVariant(kCustomer) : QVariant(),
                       sold ? qty * 3 : 0, bill.store);
            this->line(line, id, bill.goods, qty, sold ? 3.0 : 0, 1, bill.store);
            exec(QStringLiteral("update billdetail set costprice = ? where id_ = ?"), {price, line});
            bill.kind = Kind::In;
            bill.qty = qty;
            bill.money = cents(qty * price);
            ASSERT_EQ(post(id, 0, 1), QString());
        } else {
            if (bill.day != lastDay)
                bill.day = lastDay = lastDay + 2;
            bill.kind = Kind::Move;
            bill.to = bill.store == kMainStore ? kShopStore : kMainStore;
            bill.qty = pick(1, 10);
            this->bill(id, kTransfer, dateOf(bill.day), QVariant(), 0, bill.to);
            this->line(line, id, bill.goods, bill.qty, 0, 0, bill.to, QVariant(), bill.store);
            lastTransferDay = bill.day;
            ASSERT_EQ(post(id, 0, 1), QString());
        }
        model.bills.push_back(bill);
        if (qEnvironmentVariableIsSet("QZ_POSTING_TRACE"))
            std::cout << "bill " << id << " kind " << int(bill.kind) << " day " << bill.day << " goods " << bill.goods
                      << " store " << bill.store << " qty " << bill.qty << " money " << bill.money << std::endl;

        const auto expected = model.run(std::max(0, lastDay - 44));
        for (const auto &[key, s] : expected) {
            const Stock actual = stock(key.first, key.second);
            ASSERT_NEAR(actual.qty, s.qty, 1e-6) << "goods " << key.first << " in " << key.second;
            ASSERT_NEAR(actual.cost, s.money, 0.005) << "goods " << key.first << " in " << key.second;
        }
        // The costs of the recent bills going out; the books now and then
        // and at the end.
        for (size_t i = model.bills.size() > 25 ? model.bills.size() - 25 : 0; i < model.bills.size(); ++i) {
            const ModelBill &b = model.bills[i];
            if (b.kind == Kind::Out || b.kind == Kind::Move)
                ASSERT_NEAR(costOfLines(b.id), b.cost, 0.005) << "bill " << b.id;
        }
        if (n % 50 == 49 || n == count - 1) {
            const QStringList problems = TestSupport::BookProblems(db());
            ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        }
    }
}
