#include "RandomPosting.h"

#include "TestDatabase.h"

#include "IBCConnection.h"

#include <QtCore/QMap>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace TestSupport {

namespace {

constexpr double kModelEps = 0.0000001;
constexpr qint64 kPurchaseType = 41;
constexpr qint64 kSaleType = 109;
constexpr qint64 kSaleReturnType = 110;
constexpr qint64 kOverflowType = 1651;
constexpr qint64 kLossType = 1652;
constexpr qint64 kTransferType = 1667;
constexpr qint64 kRetailType = 1670;
constexpr qint64 kCostChangeType = 1660;

// Money as the books keep it: an exact decimal of four places, in
// ten-thousandths. Unit prices are kept to eight places, in hundred-
// millionths.
using Money = qint64;
using Price = qint64;
constexpr double kMoneyUnit = 10000;

// n x p / d rounded to a whole number, halves away from zero, exactly.
qint64 roundedQuotient(qint64 n, qint64 p, qint64 d)
{
    __int128 num = __int128(n) * p;
    __int128 den = d;
    const bool negative = (num < 0) != (den < 0);
    if (num < 0)
        num = -num;
    if (den < 0)
        den = -den;
    const __int128 q = (2 * num + den) / (2 * den);
    return qint64(negative ? -q : q);
}

// The places of ten (1 to 10000) that hold both quantities whole, as the
// procedures take quantities.
qint64 qtyScale(double a, double b)
{
    qint64 f = 1;
    while (f < 10000 && (std::abs(a * f - std::round(a * f)) > 0.000001 || std::abs(b * f - std::round(b * f)) > 0.000001))
        f *= 10;
    return f;
}

// The money of `part` of `whole` units worth `money`, to the cent.
Money moneyShare(Money money, double part, double whole)
{
    const qint64 f = qtyScale(part, whole);
    return roundedQuotient(money, std::llround(part * f), std::llround(whole * f) * 100) * 100;
}

// The money of `qty` units at `price`, to the cent.
Money moneyOf(double qty, Price price)
{
    const qint64 f = qtyScale(qty, 0);
    return roundedQuotient(price, std::llround(qty * f), f * 1000000) * 100;
}

// The unit price of `qty` units worth `money`, to eight places.
Price costPrice(Money money, double qty)
{
    const qint64 f = qtyScale(qty, 0);
    return roundedQuotient(money, f * 10000, std::llround(qty * f));
}

// A price or money of a double (a bill's line, a stock row) as the
// procedures take it.
Price priceOf(double price) { return std::llround(price * 1e8); }
Money moneyOfDouble(double money) { return std::llround(money * kMoneyUnit); }
double toDouble(Money money) { return double(money) / kMoneyUnit; }

// A layer's place in the order goods leave it: its day (-1 for opening
// stock, the oldest), the bill that made it (its order among the bills of
// that day) and the order layers were made in.
struct LayerKey {
    int day = -1;
    long bill = -1;
    long made = 0;
    bool operator<(const LayerKey &o) const
    {
        return std::tie(day, bill, made) < std::tie(o.day, o.bill, o.made);
    }
};

struct ModelLayer {
    double qty = 0;
    Money money = 0;
};

struct Holding {
    double qty = 0;
    Money money = 0;
    Price price = 0;
    std::map<LayerKey, ModelLayer> layers; // those holding goods
    double layeredQty = 0;
    Money layeredMoney = 0;

    void add(double q, Money m)
    {
        qty += q;
        money += m;
        if (qty > kModelEps)
            price = costPrice(money, qty);
    }
    void layerAdd(const LayerKey &key, double q, Money m)
    {
        ModelLayer &l = layers[key];
        l.qty += q;
        l.money += m;
        layeredQty += q;
        layeredMoney += m;
        if (l.qty <= kModelEps)
            layers.erase(key);
    }
};

// Goods taken out: the layer they left (none: at the average or beyond the
// stock), their quantity and money. Goods brought in: the layer they made
// (none: the part that filled a shortfall, its money what it took off the
// shortfall).
struct Part {
    bool layered = false;
    LayerKey key;
    double qty = 0;
    Money money = 0;
};

enum class Kind { In, Out, Move, Copy, Change };

// One line of a bill, the model's unit of work.
struct ModelLine {
    Kind kind = Kind::In;
    int day = 0;
    long seq = 0; // the order of the bills of a day and of their lines
    qint64 billId = 0;
    qint64 goods = 0;
    qint64 store = 0, to = 0;
    double qty = 0;
    Money money = 0;           // of goods coming in; a cost change's
    int source = -1;           // a copy's source line
    Money cost = 0;            // computed: of goods going out
    std::vector<Part> parts;   // computed: goods taken out
    std::vector<Part> inParts; // computed: goods brought in (a transfer's: where they arrived)

    long bill() const { return seq / 64; }
};

using StockKey = std::pair<qint64, qint64>; // goods, store house

} // namespace

struct RandomPosting::Model {
    std::map<qint64, int> method;
    std::map<StockKey, Holding> frozen;
    std::map<StockKey, Holding> now;
    std::vector<ModelLine> lines;
    int frozenDay = 0;
    long counter = 0;
    int lastDay = 0;
    int bills = 0;
    qint64 movements = 0;
    // Set by a cost change that finds no stock, or would leave goods worth
    // less than nothing, where it counts: the bill just added is refused.
    bool refused = false;
    int refusedBills = 0;
    // The retail card's score earned by bills, and the bills' scores, before
    // the run.
    double startScore = 0;
    double startBillScores = 0;
    // The last day closed (-1: none), and the month closings that may
    // still be reopened, latest last: their history rows and days, each
    // with the day closed before it.
    int closedDay = -1;
    struct Closing {
        qint64 history = 0;
        int day = 0, before = -1;
    };
    std::vector<Closing> closings;
    // Bill slots: a bill's id is firstId + slot * (lines + 1); slots held
    // back are taken by bills posted later (drafts saved before others).
    long nextSlot = 0;
    std::vector<long> heldSlots;
    // The bills in the order they were posted: bills of one day (all
    // dated at the same time) count in that order, whatever their ids.
    long nextPosting = 0;
    // The bills posted: first line and kind, for red words and cost checks.
    struct BillInfo {
        qint64 id = 0;
        int firstLine = 0, lineCount = 0;
        Kind kind = Kind::In;
        int day = 0;
        bool redWorded = false;
        double score = 0; // a retail sale's, given to the card
    };
    std::vector<BillInfo> posted;

    // The lines dated from frozenDay on, in their order; those before it
    // never change again and are in the frozen stock.
    std::vector<int> active;

    bool before(int a, int b) const
    {
        return std::make_pair(lines[a].day, lines[a].seq) < std::make_pair(lines[b].day, lines[b].seq);
    }

    // Brings the stock up to date with the lines from `first` on, just
    // added: lines after every other are applied to it as they come; a
    // line counting before others has the stock computed again from the
    // frozen one. Lines dated before `day` are frozen.
    void settle(int first, int day)
    {
        bool forward = true;
        for (int i = first; i < int(lines.size()); ++i) {
            if (!active.empty() && before(i, active.back()))
                forward = false;
            active.insert(std::upper_bound(active.begin(), active.end(), i,
                                           [&](int a, int b) { return before(a, b); }),
                          i);
        }
        if (forward) {
            for (int i = first; i < int(lines.size()); ++i)
                apply(now, lines[i]);
        } else {
            now = frozen;
            for (int i : active)
                apply(now, lines[i]);
        }
        // Freeze what no bill can come before any more.
        if (active.size() > 2000) {
            size_t k = 0;
            while (k < active.size() && lines[active[k]].day < day)
                apply(frozen, lines[active[k++]]);
            // A copy comes with its source: the parts are no longer read.
            for (size_t i = 0; i < k; ++i) {
                std::vector<Part>().swap(lines[active[i]].parts);
                std::vector<Part>().swap(lines[active[i]].inParts);
            }
            active.erase(active.begin(), active.begin() + long(k));
            frozenDay = day;
        }
    }

    // Takes the lines from `first` on (a refused bill's) out again: the
    // stock as it stood without them.
    void withdraw(int first)
    {
        active.erase(std::remove_if(active.begin(), active.end(), [&](int i) { return i >= first; }), active.end());
        lines.resize(size_t(first));
        now = frozen;
        for (int i : active)
            apply(now, lines[i]);
        refused = false;
    }

    void apply(std::map<StockKey, Holding> &stocks, ModelLine &line)
    {
        Holding &s = stocks[{line.goods, line.store}];
        const int m = method[line.goods];
        switch (line.kind) {
        case Kind::In:
            line.inParts.clear();
            receive(s, line.day, line.bill(), line.qty, line.money, &line.inParts);
            break;
        case Kind::Out:
            line.parts.clear();
            line.cost = take(s, m, line.qty, line.parts);
            break;
        case Kind::Move: {
            line.parts.clear();
            line.inParts.clear();
            line.cost = take(s, m, line.qty, line.parts);
            Holding &to = stocks[{line.goods, line.to}];
            for (const Part &p : line.parts)
                receive(to, p.layered && p.key.day >= 0 ? p.key.day : line.day, line.bill(), p.qty, p.money,
                        &line.inParts);
            break;
        }
        case Kind::Change:
            change(s, m, line.money);
            break;
        case Kind::Copy: {
            const ModelLine &source = lines[line.source];
            // A cost change is taken back as a change of the opposite money.
            if (source.kind == Kind::Change) {
                change(s, m, -source.money);
                break;
            }
            // Goods the source brought in go out again, where they arrived.
            if (source.kind != Kind::Out)
                giveBack(stocks[{line.goods, source.kind == Kind::Move ? source.to : source.store}], m,
                         source.inParts);
            // Goods it took out come back, the last part first.
            for (auto it = source.parts.rbegin(); it != source.parts.rend(); ++it) {
                const Part &p = *it;
                if (p.layered && m != 2) {
                    receive(s, line.day, line.bill(), p.qty, p.money, nullptr, &p.key);
                } else {
                    receive(s, line.day, line.bill(), p.qty, p.money, nullptr);
                }
            }
            break;
        }
        }
    }

    // Goods coming in fill a shortfall first, the rest makes a layer (or
    // goes back into the layer `into`).
    void receive(Holding &s, int day, long bill, double qty, Money money, std::vector<Part> *made,
                 const LayerKey *into = nullptr)
    {
        double fill = 0;
        Money fillCost = 0;
        if (s.qty < -kModelEps && qty > kModelEps) {
            fill = std::min(-s.qty, qty);
            if (std::abs(fill - qty) <= kModelEps) {
                fill = qty;
                fillCost = money;
            } else {
                fillCost = moneyShare(money, fill, qty);
            }
            const Money hole = std::abs(fill + s.qty) <= kModelEps ? -s.money : moneyShare(-s.money, fill, -s.qty);
            s.add(fill, hole);
            if (made)
                made->push_back({false, {}, fill, hole});
        }
        if (qty - fill > kModelEps) {
            const LayerKey key = into ? *into : LayerKey{day, bill, counter++};
            s.layerAdd(key, qty - fill, money - fillCost);
            s.add(qty - fill, money - fillCost);
            if (made)
                made->push_back({true, key, qty - fill, money - fillCost});
        }
    }

    Money take(Holding &s, int m, double qty, std::vector<Part> &parts)
    {
        if (m == 2) {
            const Money cost = s.qty > kModelEps
                                   ? (std::abs(s.qty - qty) <= kModelEps ? s.money : moneyShare(s.money, qty, s.qty))
                                   : moneyOf(qty, s.price);
            parts.push_back({false, {}, qty, cost});
            s.add(-qty, -cost);
            return cost;
        }
        openingLayer(s);
        double rest = qty;
        Money cost = 0;
        Price last = s.price;
        while (rest > kModelEps && !s.layers.empty()) {
            const auto it = m == 0 ? s.layers.begin() : std::prev(s.layers.end());
            const LayerKey key = it->first;
            const ModelLayer l = it->second;
            const double t = std::min(l.qty, rest);
            const Price price = costPrice(l.money, l.qty);
            const Money c = std::abs(l.qty - t) <= kModelEps ? l.money : moneyShare(l.money, t, l.qty);
            s.layerAdd(key, -t, -c);
            s.add(-t, -c);
            parts.push_back({true, key, t, c});
            cost += c;
            rest -= t;
            last = price;
        }
        if (rest > kModelEps) {
            const Money c = moneyOf(rest, last);
            s.add(-rest, -c);
            parts.push_back({false, {}, rest, c});
            cost += c;
        }
        return cost;
    }

    // A cost change of the stock as it stands: at the average its money,
    // first or last in first out the layers holding goods too, oldest
    // first, each its share by quantity, the last what the others leave.
    void change(Holding &s, int m, Money amount)
    {
        if (s.qty <= kModelEps || s.money + amount < 0) {
            refused = true;
            return;
        }
        if (m != 2) {
            openingLayer(s);
            double layered = 0;
            for (const auto &layer : s.layers)
                layered += layer.second.qty;
            double passed = 0;
            Money rest = amount;
            for (auto &layer : s.layers) {
                passed += layer.second.qty;
                const Money part = passed >= layered - kModelEps ? rest : moneyShare(amount, layer.second.qty, layered);
                if (layer.second.money + part < 0) {
                    refused = true;
                    return;
                }
                layer.second.money += part;
                s.layeredMoney += part;
                rest -= part;
            }
        }
        s.add(0, amount);
    }

    // Stock no layer holds (opening stock) is the oldest layer.
    void openingLayer(Holding &s)
    {
        if (s.qty > kModelEps && s.qty - s.layeredQty > kModelEps) {
            const double gap = s.qty - s.layeredQty;
            const Money gapMoney = s.money - s.layeredMoney >= 0 ? s.money - s.layeredMoney : moneyOf(gap, s.price);
            s.layerAdd({-1, -1, counter++}, gap, gapMoney);
        }
    }

    // The red word of goods brought in: each layer they made the last
    // first, then what filled a shortfall, taken back as far as the stock
    // holds them: out of their own layer, then by the cost method, the
    // rest a shortfall at the money they came in with.
    void giveBack(Holding &s, int m, const std::vector<Part> &madeParts)
    {
        std::vector<Part> order;
        Part fill;
        for (auto it = madeParts.rbegin(); it != madeParts.rend(); ++it) {
            if (it->layered) {
                order.push_back(*it);
            } else {
                fill.qty += it->qty;
                fill.money += it->money;
            }
        }
        if (fill.qty > kModelEps)
            order.push_back(fill);
        if (m != 2)
            openingLayer(s);
        for (const Part &p : order) {
            double rest = p.qty;
            Money restMoney = p.money;
            const auto it = s.layers.find(p.key);
            if (m != 2 && p.layered && it != s.layers.end() && it->second.qty > kModelEps) {
                const ModelLayer l = it->second;
                const double t = std::min(l.qty, rest);
                const Money c = std::abs(l.qty - t) <= kModelEps ? l.money : moneyShare(l.money, t, l.qty);
                s.layerAdd(p.key, -t, -c);
                s.add(-t, -c);
                const Money share = std::abs(rest - t) <= kModelEps ? restMoney : moneyShare(restMoney, t, rest);
                rest -= t;
                restMoney -= share;
            }
            if (rest > kModelEps && s.qty > kModelEps) {
                const double t = std::min(s.qty, rest);
                const Money share = std::abs(rest - t) <= kModelEps ? restMoney : moneyShare(restMoney, t, rest);
                if (m == 2) {
                    const Money c = std::abs(s.qty - t) <= kModelEps ? s.money
                                    : s.money - share >= 0          ? share
                                                                    : moneyShare(s.money, t, s.qty);
                    s.add(-t, -c);
                } else {
                    std::vector<Part> taken;
                    take(s, m, t, taken);
                }
                rest -= t;
                restMoney -= share;
            }
            if (rest > kModelEps)
                s.add(-rest, -restMoney);
        }
    }
};

namespace PostingRows {

void Bill(TIBCConnection &db, qint64 id, qint64 typeId, const QDateTime &date, const QVariant &partner, double total,
          qint64 store)
{
    ExecOn(db,
                QStringLiteral("insert into bill (id_, code_, billdate, billtype_id, srcshop_id, billstatus, "
                               "partner_id, totalmoney, deststorehouse_id) values (?, ?, ?, ?, 2, 0, ?, ?, ?)"),
                {id, QStringLiteral("B%1").arg(id), date, typeId, partner, total, store});
}

void Line(TIBCConnection &db, qint64 id, qint64 billId, qint64 goods, double qty, double price, int inOut,
          qint64 store, const QVariant &batch, const QVariant &srcStore, qint64 posIndex)
{
    ExecOn(db,
                QStringLiteral("insert into billdetail (id_, bill_id, goods_id, basegoodsid, goodsrate, qty, price, "
                               "discrate, discprice, totalmoney, inout, deststorehouse_id, srcstorehouse_id, "
                               "batch_id, posindex) values (?, ?, ?, ?, 1, ?, ?, 100, ?, ?, ?, ?, ?, ?, ?)"),
                {id, billId, goods, goods, qty, price, price, qty * price, inOut, store, srcStore, batch,
                 posIndex ? posIndex : id});
}

QString Post(TIBCConnection &db, qint64 billId, int redWord, int ignoreCredit)
{
    const QList<QVariantList> answer =
        RowsOf(db, QStringLiteral("execute procedure p_auditbill_ex(?, ?, '', 0, ?)"),
                    {billId, redWord, ignoreCredit});
    return answer.isEmpty() || answer.first().isEmpty() ? QString() : answer.first().first().toString();
}

void RedWordCopy(TIBCConnection &db, qint64 sourceId, qint64 copyId)
{
    ExecOn(db, QStringLiteral("update bill set billstatus = 2 where id_ = ?"), {sourceId});
    ExecOn(db,
                QStringLiteral("insert into bill (id_, code_, billdate, billtype_id, srcshop_id, billstatus, "
                               "partner_id, totalmoney, leftmoney, curmoney, costsum, deststorehouse_id, "
                               "srcstorehouse_id, special_id, card_id, vipscore) "
                               "select ?, code_ || '-红冲', billdate, billtype_id, srcshop_id, 1, partner_id, "
                               "totalmoney, leftmoney, curmoney, costsum, deststorehouse_id, srcstorehouse_id, id_, "
                               "card_id, vipscore from bill where id_ = ?"),
                {copyId, sourceId});
    ExecOn(db,
                QStringLiteral("insert into billdetail (id_, bill_id, refbill_id, goods_id, basegoodsid, goodsrate, "
                               "qty, price, discrate, discprice, totalmoney, costprice, costprice2, inout, "
                               "deststorehouse_id, srcstorehouse_id, batch_id, oldid, posindex) "
                               "select gen_id(gen_quillmere_id, 1), ?, bill_id, goods_id, basegoodsid, goodsrate, "
                               "qty, price, discrate, discprice, totalmoney, costprice, costprice2, -inout, "
                               "deststorehouse_id, srcstorehouse_id, batch_id, id_, posindex from billdetail "
                               "where bill_id = ?"),
                {copyId, sourceId});
}

} // namespace PostingRows

void OpenPeriodOnFirstDay(TIBCConnection &db)
{
    if (!db.InTransaction())
        db.StartTransaction();
    // The period's first day is kept as days since 1858-11-17.
    ExecOn(db, QStringLiteral("update sysconfig set curvalue = '0' where shopid = 2 and name_ = 'PeromidBeginDate'"));
}

RandomPosting::RandomPosting(TIBCConnection &db, const RandomPostingOptions &options)
    : m_db(db), m_options(options), m_random(options.seed), m_model(std::make_unique<Model>())
{
    if (!m_db.InTransaction())
        m_db.StartTransaction();
    for (int g = 0; g < options.goods.size(); ++g) {
        const qint64 goods = options.goods.at(g);
        const int method = options.methods.value(g % std::max<int>(1, int(options.methods.size())), 2);
        ExecOn(m_db, QStringLiteral("update goods set costecc = ? where basegoodsid = ?"), {method, goods});
        m_model->method[goods] = method;
        for (qint64 store : {options.mainStore, options.otherStore}) {
            const QList<QVariantList> rows = RowsOf(
                m_db, QStringLiteral("select qty, costsum, costprice from stock where goodsid = ? and storehouse_id = ?"),
                {goods, store});
            Holding &h = m_model->frozen[{goods, store}];
            if (!rows.isEmpty()) {
                h.qty = rows.first().at(0).toDouble();
                h.money = moneyOfDouble(rows.first().at(1).toDouble());
                h.price = priceOf(rows.first().at(2).toDouble());
            }
        }
    }
    m_model->now = m_model->frozen;
    if (options.retailCard != 0) {
        const QList<QVariantList> card =
            RowsOf(m_db, QStringLiteral("select coalesce(deltascore, 0) from vipcard where id_ = ?"), {options.retailCard});
        m_model->startScore = card.isEmpty() ? 0 : card.first().first().toDouble();
        m_model->startBillScores =
            RowsOf(m_db, QStringLiteral("select coalesce(sum(vipscore), 0) from bill where card_id = ? "
                                        "and billstatus in (1, 2)"),
                   {options.retailCard})
                .first()
                .first()
                .toDouble();
    }
}

RandomPosting::~RandomPosting() = default;

int RandomPosting::Bills() const { return m_model->bills; }
int RandomPosting::Refused() const { return m_model->refusedBills; }
qint64 RandomPosting::Movements() const { return m_model->movements; }
qint64 RandomPosting::NextId() const
{
    return m_options.firstId + qint64(m_model->nextSlot) * (m_options.linesPerBill + 1);
}
QDateTime RandomPosting::DayBeforeAll() const { return QDateTime(m_options.firstDay, QTime(10, 0)); }

namespace {

// Posts a bill; answers the refusal, empty when it posted, the error's
// text when the procedure raised one.
QString postOrRefusal(TIBCConnection &db, qint64 billId, int redWord)
{
    try {
        return PostingRows::Post(db, billId, redWord, 1);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

QString RandomPosting::PostNext()
{
    Model &model = *m_model;
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); };
    const auto dateOf = [&](int day) { return QDateTime(m_options.firstDay.addDays(day), QTime(10, 0)); };
    const auto idOf = [&](long slot) { return m_options.firstId + qint64(slot) * (m_options.linesPerBill + 1); };
    const auto trace = qEnvironmentVariableIsSet("QZ_POSTING_TRACE");
    // Cost changes may be refused: each bill then posts under a savepoint
    // that a refusal the model expects rolls back.
    const bool refusable = m_options.costChangePercent > 0;
    if (refusable)
        ExecOn(m_db, QStringLiteral("savepoint qz_random_bill"));
    // The bill's lines from `first` on are in the model; the engine
    // answered `refusal`. A refusal the model expects (a cost change left
    // without stock, or goods worth less than nothing) undoes the bill in
    // both; any other difference is the answer.
    const auto settled = [&](int first, const QString &refusal, qint64 id) -> std::optional<QString> {
        model.settle(first, std::max(0, model.lastDay - 44));
        if (!model.refused) {
            if (!refusal.isEmpty())
                return refusal;
            if (refusable)
                ExecOn(m_db, QStringLiteral("release savepoint qz_random_bill"));
            return std::nullopt;
        }
        if (refusal.isEmpty())
            return QStringLiteral("bill %1 posted, the model refuses it (a cost change without stock)").arg(id);
        if (!refusal.contains(QStringLiteral("没有库存")) && !refusal.contains(QStringLiteral("不能小于零")))
            return refusal;
        if (trace)
            qInfo("bill %lld refused: %s", id, qPrintable(refusal));
        ExecOn(m_db, QStringLiteral("rollback to savepoint qz_random_bill"));
        model.withdraw(first);
        ++model.refusedBills;
        return QString();
    };
    const qint64 store = pick(0, 1) ? m_options.mainStore : m_options.otherStore;
    const int roll = pick(0, 99);
    // Bills are dated from here on (back-dated bills, red words of bills),
    // never in a closed month.
    const int earliest = std::max({1, model.lastDay - 40, model.closedDay + 1});

    // Red word of a recent bill that stands, of any kind: the copy counts
    // on its source's day, after the bills of that day posted before it.
    if (roll < m_options.redWordPercent && !model.posted.empty()) {
        std::vector<int> standing;
        for (int b = int(model.posted.size()) - 1; b >= 0 && standing.size() < 50; --b) {
            const Model::BillInfo &info = model.posted[b];
            if (info.day < earliest)
                break;
            if (info.kind != Kind::Copy && !info.redWorded)
                standing.push_back(b);
        }
        if (!standing.empty()) {
            const int b = standing[pick(0, int(standing.size()) - 1)];
            const Model::BillInfo source = model.posted[b];
            const long slot = model.nextSlot++;
            const long posting = model.nextPosting++;
            const qint64 id = idOf(slot);
            PostingRows::RedWordCopy(m_db, source.id, id);
            if (trace)
                qInfo("bill %lld red word of %lld", id, source.id);
            const QString refusal = postOrRefusal(m_db, id, 1);
            const int first = int(model.lines.size());
            for (int k = 0; k < source.lineCount; ++k) {
                ModelLine line = model.lines[source.firstLine + k];
                line.kind = Kind::Copy;
                line.source = source.firstLine + k;
                // The copy undoes the source the last line first.
                line.seq = posting * 64 + (source.lineCount - 1 - k);
                line.billId = id;
                line.parts.clear();
                line.inParts.clear();
                model.lines.push_back(line);
            }
            // Refused as the model expected, or not as it expected.
            if (const auto answer = settled(first, refusal, id))
                return *answer;
            model.posted[b].redWorded = true;
            model.posted.push_back({id, first, source.lineCount, Kind::Copy, source.day, false, -source.score});
            ++model.bills;
            model.movements += source.lineCount * (source.kind == Kind::Move ? 2 : 1);
            return QString();
        }
    }

    // A cost change now and then (drawn only when asked for, so that runs
    // without them draw the bills they always drew).
    bool costChange = m_options.costChangePercent > 0 && pick(0, 99) < m_options.costChangePercent;
    // Of goods the store house holds (a change of goods it does not hold is
    // refused at once; held where the change counts is the model's part).
    std::vector<qint64> held;
    if (costChange)
        for (qint64 goods : m_options.goods)
            if (model.now[{goods, store}].qty > kModelEps)
                held.push_back(goods);
    costChange = costChange && !held.empty();
    Kind kind;
    int type;
    if (costChange) {
        kind = Kind::Change;
        type = 6;
    } else if (roll < 40) {
        kind = Kind::In;
        type = 0; // purchase
    } else if (roll < 75) {
        kind = Kind::Out;
        type = roll < 70 ? 1 : 2; // sale, loss
    } else if (roll < 88) {
        kind = Kind::In;
        type = roll < 82 ? 3 : 4; // sale return, overflow
    } else {
        kind = Kind::Move;
        type = 5;
    }
    // A sale at the till to the member's card; goods found without a cost
    // of their own, priced by the checks before posting or by posting.
    const bool retail = type == 1 && m_options.retailCard != 0 && pick(0, 3) == 0;
    const bool bare = type == 4 && m_options.bareOverflowPercent > 0 && pick(0, 99) < m_options.bareOverflowPercent;
    const bool prepared = bare && pick(0, 1) == 1;
    // Several bills a day; a back-dated bill on any day of the last weeks.
    int day;
    if (model.lastDay > earliest && pick(0, 99) < m_options.backDatedPercent)
        day = pick(earliest, model.lastDay);
    else
        day = model.lastDay =
            model.lastDay + (model.lastDay == 0 || model.lastDay <= model.closedDay || pick(0, 2) > 0 ? 1 : 0);
    // A draft saved before bills posted since gets an id before theirs (and
    // still counts after them on its day: it is posted after them).
    long slot;
    if (!model.heldSlots.empty() && pick(0, 99) < m_options.lateDraftPercent) {
        const int h = pick(0, int(model.heldSlots.size()) - 1);
        slot = model.heldSlots[h];
        model.heldSlots.erase(model.heldSlots.begin() + h);
    } else {
        if (pick(0, 99) < m_options.lateDraftPercent && model.heldSlots.size() < 20)
            model.heldSlots.push_back(model.nextSlot++);
        slot = model.nextSlot++;
    }
    const qint64 id = idOf(slot);
    const long posting = model.nextPosting++;

    static const qint64 types[] = {kPurchaseType, kSaleType,     kLossType,       kSaleReturnType,
                                   kOverflowType, kTransferType, kCostChangeType};
    const qint64 to = store == m_options.mainStore ? m_options.otherStore : m_options.mainStore;
    const bool partnerBill = type == 0 || type == 1 || type == 3;
    const QVariant partner = type == 0 ? QVariant(m_options.vendor)
                             : partnerBill ? QVariant(m_options.customer)
                                           : QVariant();
    PostingRows::Bill(m_db, id, retail ? kRetailType : types[type], dateOf(day), partner, 0,
                      kind == Kind::Move ? to : store);
    if (retail)
        ExecOn(m_db, QStringLiteral("update bill set card_id = ? where id_ = ?"), {m_options.retailCard, id});
    const int first = int(model.lines.size());
    Money total = 0;
    for (int k = 0; k < m_options.linesPerBill; ++k) {
        ModelLine line;
        line.kind = kind;
        line.day = day;
        line.seq = posting * 64 + k;
        line.billId = id;
        line.goods = kind == Kind::Change ? held.at(size_t(pick(0, int(held.size()) - 1)))
                                          : m_options.goods.at(pick(0, int(m_options.goods.size()) - 1));
        line.store = store;
        line.to = to;
        const qint64 lineId = id + 1 + k;
        if (kind == Kind::Change) {
            // From 2.00 to another price, a few cents to some tenths either
            // way (never no change: a change of nothing writes nothing).
            line.qty = pick(1, 10);
            int cents = pick(-40, 59);
            cents += cents >= 0 ? 1 : 0;
            line.money = moneyOf(line.qty, priceOf(cents / 100.0));
            PostingRows::Line(m_db, lineId, id, line.goods, line.qty, 0, 0, store, QVariant(), QVariant(), k + 1);
            ExecOn(m_db, QStringLiteral("update billdetail set costprice = 2, costprice2 = ? where id_ = ?"),
                   {(200 + cents) / 100.0, lineId});
        } else if (kind == Kind::Move) {
            line.qty = pick(1, 10);
            PostingRows::Line(m_db, lineId, id, line.goods, line.qty, 0, 0, to, QVariant(), store, k + 1);
        } else if (kind == Kind::Out) {
            line.qty = pick(1, m_options.outQtyMax);
            const double price = type == 1 ? 3.0 : 0;
            PostingRows::Line(m_db, lineId, id, line.goods, line.qty, price, -1, store, QVariant(), QVariant(), k + 1);
            total += moneyOf(line.qty, priceOf(price));
        } else {
            const bool bought = type == 0;
            line.qty = bought ? pick(1, 20) : pick(1, 5);
            const double cost = pick(50, 300) / 100.0;
            // Goods found without a cost come in at the store house's cost
            // price as it stands when the bill is posted.
            line.money = bare ? moneyOf(line.qty, model.now[{line.goods, store}].price)
                              : moneyOf(line.qty, priceOf(cost));
            const double price = bought ? cost : type == 3 ? 3.0 : 0;
            PostingRows::Line(m_db, lineId, id, line.goods, line.qty, price, 1, store, QVariant(), QVariant(), k + 1);
            if (!bought && !bare)
                ExecOn(m_db, QStringLiteral("update billdetail set costprice = ? where id_ = ?"), {cost, lineId});
            total += bought ? line.money : moneyOf(line.qty, priceOf(price));
        }
        model.lines.push_back(line);
    }
    // Money given up on the head of a purchase or a sale: the lines take it
    // in proportion to their money, the line of the most money (the last
    // of equals) the rest; goods bought cost their line's share less.
    Money givenUp = 0;
    if ((type == 0 || type == 1) && total > 0 && m_options.givenUpPercent > 0
        && pick(0, 99) < m_options.givenUpPercent) {
        givenUp = Money(pick(1, int(std::max<Money>(1, total / 1000)))) * 100;
        if (type == 0) {
            int largest = first;
            for (int k = first; k < int(model.lines.size()); ++k)
                if (model.lines[k].money >= model.lines[largest].money)
                    largest = k;
            Money left = givenUp;
            for (int k = first; k < int(model.lines.size()); ++k)
                if (k != largest) {
                    const Money share = moneyShare(givenUp, toDouble(model.lines[k].money), toDouble(total));
                    model.lines[k].money -= share;
                    left -= share;
                }
            model.lines[largest].money -= left;
        }
    }
    ExecOn(m_db, QStringLiteral("update bill set totalmoney = ?, giveupmoney = ? where id_ = ?"),
           {toDouble(total - givenUp), toDouble(givenUp), id});
    if (prepared)
        for (int k = 0; k < m_options.linesPerBill; ++k) {
            const ModelLine &line = model.lines[first + k];
            const QList<QVariantList> answer = RowsOf(
                m_db, QStringLiteral("select arrortext from p_writecost(?, ?, ?, ?, ?, null)"),
                {id + 1 + k, line.goods, line.qty, store, model.method[line.goods]});
            if (!answer.isEmpty() && !answer.first().first().toString().isEmpty())
                return answer.first().first().toString();
        }
    const QString refusal = postOrRefusal(m_db, id, 0);
    double score = 0;
    if (retail && refusal.isEmpty()) {
        // What the till does after posting a retail sale.
        ExecOn(m_db, QStringLiteral("execute procedure p_retail_vipscore(?, 0)"), {id});
        score = RowsOf(m_db, QStringLiteral("select coalesce(vipscore, 0) from bill where id_ = ?"), {id})
                    .first()
                    .first()
                    .toDouble();
    }
    if (trace)
        for (int k = first; k < int(model.lines.size()); ++k)
            qInfo("bill %lld type %d day %d goods %lld store %lld qty %g money %g", id, type, day,
                  model.lines[k].goods, model.lines[k].store, model.lines[k].qty, toDouble(model.lines[k].money));
    if (const auto answer = settled(first, refusal, id))
        return *answer;
    model.posted.push_back({id, first, m_options.linesPerBill, kind, day, false, score});
    ++model.bills;
    model.movements += m_options.linesPerBill * (kind == Kind::Move ? 2 : 1);
    return QString();
}

QString RandomPosting::CloseMonth()
{
    Model &model = *m_model;
    // A few days before the latest bill, after the last day closed.
    const int day = model.lastDay - 1 - std::uniform_int_distribution<int>(0, 4)(m_random);
    if (day <= model.closedDay || day < 1)
        return QString();
    try {
        ExecOn(m_db, QStringLiteral("execute procedure p_monthbalance(?, 2, ?, null)"),
               {QDateTime(m_options.firstDay.addDays(day), QTime(10, 0)), QStringLiteral("月结%1").arg(day)});
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    const qint64 history =
        RowsOf(m_db, QStringLiteral("select max(id_) from monthbalancehistory where motion = 0")).first().first().toLongLong();
    model.closings.push_back({history, day, model.closedDay});
    model.closedDay = day;
    return QString();
}

QString RandomPosting::ReopenMonth()
{
    Model &model = *m_model;
    if (model.closings.empty())
        return QString();
    const Model::Closing latest = model.closings.back();
    try {
        ExecOn(m_db, QStringLiteral("execute procedure p_unmonthbalance(?, 2)"), {latest.history});
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    model.closings.pop_back();
    model.closedDay = latest.before;
    return QString();
}

QString RandomPosting::CloseYear()
{
    Model &model = *m_model;
    const QList<QVariantList> answer =
        RowsOf(m_db, QStringLiteral("select errortext from p_yearbalance(0, 0, 0, 0, 2)"));
    if (!answer.isEmpty() && !answer.first().first().toString().isEmpty())
        return answer.first().first().toString();
    // The month closings made before stay closed.
    if (!model.closings.empty()) {
        ExecOn(m_db, QStringLiteral("savepoint qz_reopen_closed_year"));
        bool reopened = true;
        try {
            ExecOn(m_db, QStringLiteral("execute procedure p_unmonthbalance(?, 2)"), {model.closings.back().history});
        } catch (const std::exception &) {
            reopened = false;
        }
        ExecOn(m_db, QStringLiteral("rollback to savepoint qz_reopen_closed_year"));
        if (reopened)
            return QStringLiteral("the month closing %1 was reopened after the year closing")
                .arg(model.closings.back().history);
    }
    model.closings.clear();
    // The next year begins the day after the latest bill (the procedure
    // begins it today; the run's days lie in the past).
    model.closedDay = model.lastDay;
    ExecOn(m_db, QStringLiteral("update sysconfig set curvalue = ? where shopid = 2 and name_ = 'PeromidBeginDate'"),
           {QString::number(QDate(1858, 11, 17).daysTo(m_options.firstDay.addDays(model.closedDay + 1)))});
    // The year's bills are gone: the stock as it stands is the model's
    // opening, and the card's score so far its start.
    model.frozen = model.now;
    model.active.clear();
    model.posted.clear();
    if (m_options.retailCard != 0) {
        model.startScore =
            RowsOf(m_db, QStringLiteral("select coalesce(deltascore, 0) from vipcard where id_ = ?"), {m_options.retailCard})
                .first()
                .first()
                .toDouble();
        model.startBillScores = RowsOf(m_db,
                                       QStringLiteral("select coalesce(sum(vipscore), 0) from bill where card_id = ? "
                                                      "and billstatus in (1, 2)"),
                                       {m_options.retailCard})
                                    .first()
                                    .first()
                                    .toDouble();
    }
    return QString();
}

QStringList RandomPosting::StockDifferences()
{
    QMap<StockKey, QPair<double, double>> actual;
    for (const QVariantList &row :
         RowsOf(m_db, QStringLiteral("select goodsid, storehouse_id, qty, costsum from stock "
                                          "where storehouse_id in (?, ?)"),
                     {m_options.mainStore, m_options.otherStore}))
        actual.insert({row.at(0).toLongLong(), row.at(1).toLongLong()}, {row.at(2).toDouble(), row.at(3).toDouble()});
    QStringList differences;
    for (const auto &[key, s] : m_model->now) {
        const auto a = actual.value(key);
        if (std::abs(a.first - s.qty) > 1e-6 || moneyOfDouble(a.second) != s.money)
            differences << QStringLiteral("goods %1 in %2: %3 worth %4, the model %5 worth %6")
                               .arg(key.first)
                               .arg(key.second)
                               .arg(a.first)
                               .arg(a.second, 0, 'f', 4)
                               .arg(s.qty)
                               .arg(toDouble(s.money), 0, 'f', 4);
    }
    return differences;
}

QStringList RandomPosting::ScoreDifferences()
{
    QStringList differences;
    if (m_options.retailCard == 0)
        return differences;
    double standing = 0;
    for (const Model::BillInfo &bill : m_model->posted)
        if (bill.kind != Kind::Copy && !bill.redWorded)
            standing += bill.score;
    const QVariantList card = RowsOf(m_db,
                                     QStringLiteral("select coalesce(deltascore, 0), coalesce(curscore, 0) - "
                                                    "coalesce(iniscore, 0) - coalesce(deltascore, 0) - "
                                                    "coalesce(modifiedscore, 0) from vipcard where id_ = ?"),
                                     {m_options.retailCard})
                                  .first();
    const double bills = RowsOf(m_db,
                                QStringLiteral("select coalesce(sum(vipscore), 0) from bill where card_id = ? "
                                               "and billstatus in (1, 2)"),
                                {m_options.retailCard})
                             .first()
                             .first()
                             .toDouble();
    if (std::abs(card.at(0).toDouble() - m_model->startScore - standing) > 1e-6)
        differences << QStringLiteral("the card earned %1 by bills, its standing retail sales %2")
                           .arg(card.at(0).toDouble() - m_model->startScore)
                           .arg(standing);
    if (std::abs(bills - m_model->startBillScores - standing) > 1e-6)
        differences << QStringLiteral("the bills of the card carry %1 points, its standing retail sales %2")
                           .arg(bills - m_model->startBillScores)
                           .arg(standing);
    if (std::abs(card.at(1).toDouble()) > 1e-6)
        differences << QStringLiteral("the card's score is not its opening, earned and changed score");
    return differences;
}

QStringList RandomPosting::CostDifferences(int bills)
{
    const Model &model = *m_model;
    QStringList differences;
    const int from = std::max(0, int(model.posted.size()) - bills);
    if (from >= int(model.posted.size()))
        return differences;
    qint64 low = LLONG_MAX, high = LLONG_MIN;
    for (int b = from; b < int(model.posted.size()); ++b) {
        low = std::min(low, model.posted.at(b).id);
        high = std::max(high, model.posted.at(b).id);
    }
    QMap<qint64, double> actual;
    for (const QVariantList &row :
         RowsOf(m_db, QStringLiteral("select bill_id, sum(qty * costprice) from billdetail "
                                          "where bill_id between ? and ? group by bill_id"),
                     {low, high}))
        actual.insert(row.at(0).toLongLong(), row.at(1).toDouble());
    for (int b = from; b < int(model.posted.size()); ++b) {
        const Model::BillInfo &bill = model.posted.at(b);
        if (bill.kind != Kind::Out && bill.kind != Kind::Move)
            continue;
        Money cost = 0;
        for (int k = 0; k < bill.lineCount; ++k)
            cost += model.lines.at(bill.firstLine + k).cost;
        if (moneyOfDouble(actual.value(bill.id)) != cost)
            differences << QStringLiteral("bill %1: its lines cost %2, the model %3")
                               .arg(bill.id)
                               .arg(actual.value(bill.id), 0, 'f', 4)
                               .arg(toDouble(cost), 0, 'f', 4);
    }
    return differences;
}

} // namespace TestSupport
