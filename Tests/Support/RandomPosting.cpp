#include "RandomPosting.h"

#include "TestDatabase.h"

#include "IBCConnection.h"

#include <QtCore/QMap>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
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

// Money to the cent as the engine rounds a double: halves away from zero.
double modelCents(double money)
{
    return money >= 0 ? std::floor(money * 100 + 0.5) / 100 : -std::floor(-money * 100 + 0.5) / 100;
}

// Money as a NUMERIC(18, 4) of the procedures and the stock hold it.
double modelNumeric4(double money)
{
    return money >= 0 ? std::floor(money * 10000 + 0.5) / 10000 : -std::floor(-money * 10000 + 0.5) / 10000;
}

// A layer's place in the order goods leave it: its day (-1 for opening
// stock, the oldest) and the order layers were made in.
using LayerKey = std::pair<int, long>;

struct ModelLayer {
    double qty = 0, money = 0;
};

struct Holding {
    double qty = 0, money = 0, price = 0;
    std::map<LayerKey, ModelLayer> layers; // those holding goods
    double layeredQty = 0, layeredMoney = 0;

    void add(double q, double m)
    {
        qty += q;
        money = modelNumeric4(money + m);
        if (qty > kModelEps)
            price = money / qty;
    }
    void layerAdd(const LayerKey &key, double q, double m)
    {
        ModelLayer &l = layers[key];
        l.qty += q;
        l.money = modelNumeric4(l.money + m);
        layeredQty += q;
        layeredMoney += m;
        if (l.qty <= kModelEps)
            layers.erase(key);
    }
};

// Goods taken out: the layer they left (none: at the average or beyond the
// stock), their quantity and money.
struct Part {
    bool layered = false;
    LayerKey key;
    double qty = 0, money = 0;
};

enum class Kind { In, Out, Move, Copy };

// One line of a bill, the model's unit of work.
struct ModelLine {
    Kind kind = Kind::In;
    int day = 0;
    long seq = 0; // the order of posting, lines of a bill in turn
    qint64 billId = 0;
    qint64 goods = 0;
    qint64 store = 0, to = 0;
    double qty = 0, money = 0; // money: of goods coming in
    int source = -1;           // a copy's source line
    double cost = 0;           // computed: of goods going out
    std::vector<Part> parts;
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
    int lastTransferDay = 0;
    int bills = 0;
    qint64 movements = 0;
    // The bills posted: first line and kind, for red words and cost checks.
    struct BillInfo {
        qint64 id = 0;
        int firstLine = 0, lineCount = 0;
        Kind kind = Kind::In;
        int day = 0;
    };
    std::vector<BillInfo> posted;

    // The lines dated from frozenDay on, in date order; those before it
    // never change again and are in the frozen stock.
    std::vector<int> active;

    bool before(int a, int b) const
    {
        return std::make_pair(lines[a].day, lines[a].seq) < std::make_pair(lines[b].day, lines[b].seq);
    }

    // Brings the stock up to date with the lines from `first` on, just
    // added: lines after every other are applied to it as they come; a
    // line dated before others has the stock computed again from the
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
            for (size_t i = 0; i < k; ++i)
                std::vector<Part>().swap(lines[active[i]].parts);
            active.erase(active.begin(), active.begin() + long(k));
            frozenDay = day;
        }
    }

    void apply(std::map<StockKey, Holding> &stocks, ModelLine &line)
    {
        Holding &s = stocks[{line.goods, line.store}];
        switch (line.kind) {
        case Kind::In:
            receive(s, line.day, line.qty, line.money);
            break;
        case Kind::Out:
            line.parts.clear();
            line.cost = take(s, method[line.goods], line.qty, line.parts);
            break;
        case Kind::Move: {
            line.parts.clear();
            line.cost = take(s, method[line.goods], line.qty, line.parts);
            Holding &to = stocks[{line.goods, line.to}];
            for (const Part &p : line.parts)
                receive(to, p.layered && p.key.first >= 0 ? p.key.first : line.day, p.qty, p.money);
            break;
        }
        case Kind::Copy:
            // The parts come back the last first.
            for (auto it = lines[line.source].parts.rbegin(); it != lines[line.source].parts.rend(); ++it) {
                const Part &p = *it;
                if (p.layered && method[line.goods] != 2) {
                    s.layerAdd(p.key, p.qty, p.money);
                    s.add(p.qty, p.money);
                } else {
                    receive(s, line.day, p.qty, p.money);
                }
            }
            break;
        }
    }

    void receive(Holding &s, int day, double qty, double money)
    {
        double fill = 0, fillCost = 0;
        if (s.qty < -kModelEps && qty > kModelEps) {
            fill = std::min(-s.qty, qty);
            if (std::abs(fill - qty) <= kModelEps) {
                fill = qty;
                fillCost = money;
            } else {
                fillCost = modelCents(money * fill / qty);
            }
            const double hole = std::abs(fill + s.qty) <= kModelEps ? -modelNumeric4(s.money)
                                                                     : modelCents(-modelNumeric4(s.money) * fill / -s.qty);
            s.add(fill, hole);
        }
        if (qty - fill > kModelEps) {
            s.layerAdd({day, counter++}, qty - fill, money - fillCost);
            s.add(qty - fill, money - fillCost);
        }
    }

    double take(Holding &s, int m, double qty, std::vector<Part> &parts)
    {
        if (m == 2) {
            const double money = modelNumeric4(s.money);
            const double cost = s.qty > kModelEps
                                    ? (std::abs(s.qty - qty) <= kModelEps ? money : modelCents(qty * (money / s.qty)))
                                    : modelCents(qty * s.price);
            parts.push_back({false, {}, qty, cost});
            s.add(-qty, -cost);
            return cost;
        }
        // Stock no layer holds (opening stock) is the oldest layer.
        if (s.qty > kModelEps && s.qty - s.layeredQty > kModelEps) {
            const double gap = s.qty - s.layeredQty;
            const double layered = modelNumeric4(s.layeredMoney);
            const double gapMoney = s.money - layered >= 0 ? modelNumeric4(s.money - layered) : modelCents(gap * s.price);
            s.layerAdd({-1, counter++}, gap, gapMoney);
        }
        double rest = qty, cost = 0, last = s.price;
        while (rest > kModelEps && !s.layers.empty()) {
            const auto it = m == 0 ? s.layers.begin() : std::prev(s.layers.end());
            const LayerKey key = it->first;
            const ModelLayer l = it->second;
            const double t = std::min(l.qty, rest);
            const double price = l.money / l.qty;
            const double c = std::abs(l.qty - t) <= kModelEps ? l.money : modelCents(t * price);
            s.layerAdd(key, -t, -c);
            s.add(-t, -c);
            parts.push_back({true, key, t, c});
            cost += c;
            rest -= t;
            last = price;
        }
        if (rest > kModelEps) {
            const double c = modelCents(rest * last);
            s.add(-rest, -c);
            parts.push_back({false, {}, rest, c});
            cost += c;
        }
        return cost;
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
                               "srcstorehouse_id, special_id) "
                               "select ?, code_ || '-红冲', billdate, billtype_id, srcshop_id, 1, partner_id, "
                               "totalmoney, leftmoney, curmoney, costsum, deststorehouse_id, srcstorehouse_id, id_ "
                               "from bill where id_ = ?"),
                {copyId, sourceId});
    ExecOn(db,
                QStringLiteral("insert into billdetail (id_, bill_id, refbill_id, goods_id, basegoodsid, goodsrate, "
                               "qty, price, discrate, discprice, totalmoney, costprice, inout, deststorehouse_id, "
                               "srcstorehouse_id, batch_id, oldid, posindex) "
                               "select gen_id(gen_quillmere_id, 1), ?, bill_id, goods_id, basegoodsid, goodsrate, "
                               "qty, price, discrate, discprice, totalmoney, costprice, -inout, deststorehouse_id, "
                               "srcstorehouse_id, batch_id, id_, posindex from billdetail where bill_id = ?"),
                {copyId, sourceId});
}

} // namespace PostingRows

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
                m_db, QStringLiteral("select qty, costsum from stock where goodsid = ? and storehouse_id = ?"),
                {goods, store});
            Holding &h = m_model->frozen[{goods, store}];
            if (!rows.isEmpty()) {
                h.qty = rows.first().at(0).toDouble();
                h.money = rows.first().at(1).toDouble();
                h.price = h.qty > kModelEps ? h.money / h.qty : 0;
            }
        }
    }
    m_model->now = m_model->frozen;
}

RandomPosting::~RandomPosting() = default;

int RandomPosting::Bills() const { return m_model->bills; }
qint64 RandomPosting::Movements() const { return m_model->movements; }
qint64 RandomPosting::NextId() const { return m_options.firstId + qint64(m_model->bills) * (m_options.linesPerBill + 1); }
QDateTime RandomPosting::DayBeforeAll() const { return QDateTime(m_options.firstDay, QTime(10, 0)); }

QString RandomPosting::PostNext()
{
    Model &model = *m_model;
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); };
    const auto dateOf = [&](int day) { return QDateTime(m_options.firstDay.addDays(day), QTime(10, 0)); };
    const qint64 id = NextId();
    const int n = model.bills;
    const qint64 store = pick(0, 1) ? m_options.mainStore : m_options.otherStore;
    const int roll = pick(0, 99);

    // Red word of the latest bill, a sale or a loss, at its date.
    if (roll < m_options.redWordPercent && !model.posted.empty()) {
        const Model::BillInfo latest = model.posted.back();
        if (latest.kind == Kind::Out && latest.day == model.lastDay) {
            PostingRows::RedWordCopy(m_db, latest.id, id);
            if (qEnvironmentVariableIsSet("QZ_POSTING_TRACE"))
                qInfo("bill %lld red word of %lld", id, latest.id);
            const QString refusal = PostingRows::Post(m_db, id, 1, 1);
            if (!refusal.isEmpty())
                return refusal;
            const int first = int(model.lines.size());
            for (int k = 0; k < latest.lineCount; ++k) {
                ModelLine line = model.lines[latest.firstLine + k];
                line.kind = Kind::Copy;
                line.source = latest.firstLine + k;
                // The copy gives the source's movements back the last
                // first, its last line first.
                line.seq = long(n) * 64 + (latest.lineCount - 1 - k);
                line.billId = id;
                line.parts.clear();
                model.lines.push_back(line);
            }
            model.posted.push_back({id, first, latest.lineCount, Kind::Copy, latest.day});
            ++model.bills;
            model.movements += latest.lineCount;
            model.settle(first, std::max(0, model.lastDay - 44));
            return QString();
        }
    }

    Kind kind;
    int type;
    if (roll < 40) {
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
    int day;
    const int earliest = std::max(model.lastTransferDay, model.lastDay - 40) / 2;
    if (kind != Kind::Move && model.lastDay / 2 - 1 > earliest && pick(0, 99) < m_options.backDatedPercent)
        day = 2 * pick(earliest, model.lastDay / 2 - 1) + 1;
    else
        day = model.lastDay = model.lastDay + 2;
    if (kind == Kind::Move)
        model.lastTransferDay = day;

    static const qint64 types[] = {kPurchaseType, kSaleType, kLossType, kSaleReturnType, kOverflowType, kTransferType};
    const qint64 to = store == m_options.mainStore ? m_options.otherStore : m_options.mainStore;
    const bool partnerBill = type == 0 || type == 1 || type == 3;
    const QVariant partner = type == 0 ? QVariant(m_options.vendor)
                             : partnerBill ? QVariant(m_options.customer)
                                           : QVariant();
    PostingRows::Bill(m_db, id, types[type], dateOf(day), partner, 0, kind == Kind::Move ? to : store);
    const int first = int(model.lines.size());
    double total = 0;
    for (int k = 0; k < m_options.linesPerBill; ++k) {
        ModelLine line;
        line.kind = kind;
        line.day = day;
        line.seq = long(n) * 64 + k;
        line.billId = id;
        line.goods = m_options.goods.at(pick(0, int(m_options.goods.size()) - 1));
        line.store = store;
        line.to = to;
        const qint64 lineId = id + 1 + k;
        if (kind == Kind::Move) {
            line.qty = pick(1, 10);
            PostingRows::Line(m_db, lineId, id, line.goods, line.qty, 0, 0, to, QVariant(), store, k + 1);
        } else if (kind == Kind::Out) {
            line.qty = pick(1, m_options.outQtyMax);
            const double price = type == 1 ? 3.0 : 0;
            PostingRows::Line(m_db, lineId, id, line.goods, line.qty, price, -1, store, QVariant(), QVariant(), k + 1);
            total += line.qty * price;
        } else {
            const bool bought = type == 0;
            line.qty = bought ? pick(1, 20) : pick(1, 5);
            const double cost = pick(50, 300) / 100.0;
            line.money = modelCents(line.qty * cost);
            const double price = bought ? cost : type == 3 ? 3.0 : 0;
            PostingRows::Line(m_db, lineId, id, line.goods, line.qty, price, 1, store, QVariant(), QVariant(), k + 1);
            if (!bought)
                ExecOn(m_db, QStringLiteral("update billdetail set costprice = ? where id_ = ?"), {cost, lineId});
            total += bought ? line.money : line.qty * price;
        }
        model.lines.push_back(line);
    }
    ExecOn(m_db, QStringLiteral("update bill set totalmoney = ? where id_ = ?"), {modelCents(total), id});
    const QString refusal = PostingRows::Post(m_db, id, 0, 1);
    if (!refusal.isEmpty())
        return refusal;
    if (qEnvironmentVariableIsSet("QZ_POSTING_TRACE"))
        for (int k = first; k < int(model.lines.size()); ++k)
            qInfo("bill %lld type %d day %d goods %lld store %lld qty %g money %g", id, type, day,
                  model.lines[k].goods, model.lines[k].store, model.lines[k].qty, model.lines[k].money);
    model.posted.push_back({id, first, m_options.linesPerBill, kind, day});
    ++model.bills;
    model.movements += m_options.linesPerBill * (kind == Kind::Move ? 2 : 1);
    model.settle(first, std::max(0, model.lastDay - 44));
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
        if (std::abs(a.first - s.qty) > 1e-6 || std::abs(a.second - modelNumeric4(s.money)) > 0.005)
            differences << QStringLiteral("goods %1 in %2: %3 worth %4, the model %5 worth %6")
                               .arg(key.first)
                               .arg(key.second)
                               .arg(a.first)
                               .arg(a.second, 0, 'f', 4)
                               .arg(s.qty)
                               .arg(s.money, 0, 'f', 4);
    }
    return differences;
}

QStringList RandomPosting::CostDifferences(int bills)
{
    const Model &model = *m_model;
    QStringList differences;
    const int from = std::max(0, int(model.posted.size()) - bills);
    if (from >= int(model.posted.size()))
        return differences;
    QMap<qint64, double> actual;
    for (const QVariantList &row :
         RowsOf(m_db, QStringLiteral("select bill_id, sum(qty * costprice) from billdetail "
                                          "where bill_id between ? and ? group by bill_id"),
                     {model.posted.at(from).id, model.posted.back().id}))
        actual.insert(row.at(0).toLongLong(), row.at(1).toDouble());
    for (int b = from; b < int(model.posted.size()); ++b) {
        const Model::BillInfo &bill = model.posted.at(b);
        if (bill.kind != Kind::Out && bill.kind != Kind::Move)
            continue;
        double cost = 0;
        for (int k = 0; k < bill.lineCount; ++k)
            cost += model.lines.at(bill.firstLine + k).cost;
        if (std::abs(actual.value(bill.id) - cost) > 0.005 * bill.lineCount)
            differences << QStringLiteral("bill %1: its lines cost %2, the model %3")
                               .arg(bill.id)
                               .arg(actual.value(bill.id), 0, 'f', 4)
                               .arg(cost, 0, 'f', 4);
    }
    return differences;
}

} // namespace TestSupport
