// The sale at the till as the server makes it. What a point of sale sends
// to SaveRetailBill is read as the cashier's edit of the bill: its deltas
// are laid over the bill's stored rows (a new bill has none), and from the
// rows that come out the server takes only what a cashier decides: sale or
// return, the store house, the card, the goods with their quantities and
// the price each is sold at, the money given up, the payments by type, the
// money handed over, a remark, and whether the sale is hung up at its
// terminal. Everything else it works out itself and writes on its own
// connection, never the client's rows as they came:
//
// The cashier's values are the head's BILLTYPE_ID (1670 or 1671),
// SRCSTOREHOUSE_ID, POSID, CARD_ID, BILLSTATUS, GIVEUPMONEY, CODE_ and
// REMARK, each line's GOODS_ID, QTY, DISCPRICE (the price sold at; the
// rules' price without one), GOODSINPUT, POSINDEX and REMARK, each
// payment's PAYMENTTYPE_ID and MONEY, and the retail payment's RECEIVED.
//
// - the terminal is one the caller has registered (RegisterPos), the
//   cashier (maker and operator) is the caller, the shop the session's,
//   the date the server's clock;
// - each line's price comes from the price rules (P_GETRETAILPRICEINFO:
//   the retail price, the member price or the card's discount for a valid
//   card, a retail promotion), its money from the quantity and the price,
//   the bill's money from the lines less the money given up;
// - a price other than the rules' needs "零售价格修改", money given up
//   "允许零售折让" and at most "零售最高折让金额", a return "允许零售退货"
//   (USERPERMIT, read here; the administrator holds them all, without a
//   limit); a sale takes only quantities above zero, a return takes goods
//   back whatever sign its quantities carry;
// - the status is a draft (0) or hung up (3); posted and red-worded come
//   only from posting and the red word, whatever the client's text says;
// - a bill that is stored already is a retail bill of the caller's that is
//   still a draft or hung up.
// Figures the client sends with its edit (a line's money, the bill's) must
// agree with the server's to the cent: a till that counts otherwise is told
// so instead of being corrected behind its back.

#include "qzRetailService_Impl.h"

#include "qzBillRows.h"
#include "qzDecimal.h"
#include "qzExceptions.h"
#include "qzServerOnlinePos.h"
#include "qzSessions.h"

#include "DADelta.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

#include <QtCore/QScopeGuard>

#include <cmath>
#include <optional>

namespace {
namespace retailsale {

constexpr int kDraft = 0;
constexpr int kHungUp = 3;

// A row as the bill's tables hold it, by column name in upper case.
using Row = QVariantMap;

// The bill's rows in the tables a retail save writes, by table name.
struct BillRows
{
    bool stored = false;
    std::optional<Row> head;
    QMap<QString, QList<Row>> rows;
};

// The child tables of a bill a retail save rewrites, with the column that
// names the bill.
struct ChildTable
{
    const char *table;
    const char *owner;
};
const ChildTable kChildren[] = {{"BILLDETAIL", "BILL_ID"},
                                {"BILLPAYMENT", "BILL_ID"},
                                {"RETAILPAYMENT", "BILL_ID"},
                                {"SEQUENCEDETAIL", "BILLID"},
                                {"BILLEXTRA", "BILL_ID"}};

Row readRow(TIBCQuery &query)
{
    Row row;
    for (int i = 0; i < query.FieldCount(); ++i)
        row.insert(query.Field(i).FieldName().toUpper(), query.Field(i).Value());
    return row;
}

BillRows storedRows(TIBCConnection &connection, qint64 billId)
{
    BillRows bill;
    TIBCQuery head(connection);
    head.SetSQL(QStringLiteral("SELECT * FROM BILL WHERE ID_ = :ID"));
    head.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    head.Open();
    if (!head.Eof()) {
        bill.stored = true;
        bill.head = readRow(head);
    }
    head.Close();
    if (!bill.stored)
        return bill;
    for (const ChildTable &child : kChildren) {
        TIBCQuery rows(connection);
        rows.SetSQL(QStringLiteral("SELECT * FROM %1 WHERE %2 = :ID ORDER BY ID_")
                        .arg(QLatin1String(child.table), QLatin1String(child.owner)));
        rows.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
        QList<Row> &list = bill.rows[QLatin1String(child.table)];
        for (rows.Open(); !rows.Eof(); rows.Next())
            list << readRow(rows);
    }
    return bill;
}

[[noreturn]] void refuseRow(const TDADelta &delta, const QVariant &id)
{
    throw EqzError(QStringLiteral("单据数据中有不属于此单据的记录（%1 %2），不能保存！").arg(delta.LogicalName(), id.toString()));
}

QVariant idOfRow(const Row &row)
{
    return row.value(QStringLiteral("ID_"));
}

bool sameId(const QVariant &a, const QVariant &b)
{
    return !a.isNull() && !b.isNull() && a.toLongLong() == b.toLongLong();
}

// The deltas laid over the rows: an insert adds a row, an update changes
// the fields whose value it changes, a delete takes the row away.
void merge(BillRows &bill, const std::vector<std::unique_ptr<TDADelta>> &deltas)
{
    for (const std::unique_ptr<TDADelta> &delta : deltas) {
        const TqzBillRowTable *table = FindBillRowTableOfDataset(delta->LogicalName());
        if (!table)
            continue;
        const QString name = QLatin1String(table->table);
        const bool isHead = name == QLatin1String("BILL");
        QList<Row> &list = bill.rows[name];
        for (int i = 0; i < delta->Count(); ++i) {
            const TDADeltaChange &change = delta->Change(i);
            if (change.ChangeType == TDAChangeType::Insert) {
                Row row;
                for (int f = 0; f < delta->Fields().size(); ++f)
                    row.insert(delta->Fields()[f].Name.toUpper(), change.NewValues.value(f));
                if (isHead) {
                    if (bill.head)
                        throw EqzError(QStringLiteral("零售单已经存在，不能再新增！"));
                    bill.head = row;
                } else {
                    list << row;
                }
                continue;
            }
            const QVariant key = delta->OldValue(i, QStringLiteral("ID_"));
            Row *found = nullptr;
            qsizetype at = -1;
            if (isHead) {
                if (bill.head && sameId(idOfRow(*bill.head), key))
                    found = &*bill.head;
            } else {
                for (qsizetype r = 0; r < list.size() && !found; ++r)
                    if (sameId(idOfRow(list[r]), key)) {
                        found = &list[r];
                        at = r;
                    }
            }
            if (change.ChangeType == TDAChangeType::Delete) {
                if (isHead && found)
                    throw EqzError(QStringLiteral("零售单不能在保存中删除，请用清除挂单！"));
                if (at >= 0)
                    list.removeAt(at);
                continue;
            }
            if (!found)
                refuseRow(*delta, key);
            for (int f = 0; f < delta->Fields().size(); ++f) {
                const QVariant before = change.OldValues.value(f);
                const QVariant after = change.NewValues.value(f);
                if (before.isNull() != after.isNull() || before != after)
                    found->insert(delta->Fields()[f].Name.toUpper(), after);
            }
        }
    }
}

// --- the client's values --------------------------------------------------------------

// A number the client sent, as a number or as its text; null when it sent
// none. Anything else is refused with what it was to be.
std::optional<double> numberOf(const QVariant &value, const QString &what)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    double number = 0;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        number = text.toDouble(&ok);
    } else {
        number = value.toDouble(&ok);
    }
    if (!ok || !std::isfinite(number))
        throw EqzError(QStringLiteral("零售单的%1“%2”不是有效的数字！").arg(what, value.toString()));
    return number;
}

// An id the client sent; null for none (or 0 and below where none is
// meant).
std::optional<qint64> idOf(const QVariant &value, const QString &what)
{
    const std::optional<double> number = numberOf(value, what);
    if (!number)
        return std::nullopt;
    if (*number != std::floor(*number) || std::abs(*number) > 9.0e18)
        throw EqzError(QStringLiteral("零售单的%1“%2”无效！").arg(what, value.toString()));
    return qint64(*number);
}

double cents(double money)
{
    // As the till rounds: half away from zero, on the number's text.
    return TqzDecimal::FromDouble15(money).RoundedDouble(2, TqzDecimal::Rounding::HalfAwayFromZero);
}

double fourPlaces(double price)
{
    return TqzDecimal::FromDouble15(price).RoundedDouble(4, TqzDecimal::Rounding::HalfAwayFromZero);
}

QString moneyText(double money)
{
    return QString::number(money, 'f', 2);
}

// --- the cashier's permits ----------------------------------------------------------------

struct RetailPermits
{
    bool priceByHand = false;
    bool giveUp = false;
    double mostGivenUp = 0; // for the administrator: no limit
    bool returns = false;
    bool administrator = false;
};

RetailPermits permitsOf(TIBCConnection &connection, qint64 userId)
{
    RetailPermits permits;
    if (userId == 0) {
        permits.administrator = permits.priceByHand = permits.giveUp = permits.returns = true;
        return permits;
    }
    TIBCQuery values(connection);
    values.SetSQL(QStringLiteral("SELECT NAME_, \"VALUE\" FROM USERPERMIT WHERE USERID = :USERID AND NAME_ IN "
                                 "('零售价格修改', '允许零售折让', '零售最高折让金额', '允许零售退货')"));
    values.ParamByName(QStringLiteral("USERID")).SetAsLargeInt(userId);
    for (values.Open(); !values.Eof(); values.Next()) {
        const QString name = values.Field(0).AsTrimmedString();
        const QString value = values.Field(1).AsTrimmedString();
        // A Boolean permit is granted by the text "1" alone, as the client
        // reads it.
        if (name == QStringLiteral("零售价格修改"))
            permits.priceByHand = value == QLatin1String("1");
        else if (name == QStringLiteral("允许零售折让"))
            permits.giveUp = value == QLatin1String("1");
        else if (name == QStringLiteral("允许零售退货"))
            permits.returns = value == QLatin1String("1");
        else {
            bool ok = false;
            const double most = value.toDouble(&ok);
            permits.mostGivenUp = ok && std::isfinite(most) && most > 0 ? cents(most) : 0;
        }
    }
    return permits;
}

// --- the sale the server writes -------------------------------------------------------------

struct SaleLine
{
    qint64 goods = 0;
    qint64 baseGoods = 0;
    double rate = 1;
    QString name;
    QVariant input;
    QVariant remark;
    double qty = 0;
    double retailPrice = 0;
    double price = 0;
    double money = 0;
    bool promotion = false;
};

struct SalePayment
{
    qint64 type = 0;
    double money = 0;
    bool cash = false;
};

struct Sale
{
    qint64 id = 0;
    qint64 type = 0;
    bool isReturn = false;
    int status = kDraft;
    QVariant code;
    qint64 pos = 0;
    qint64 shop = 0;
    qint64 store = 0;
    QVariant card;
    QVariant remark;
    QList<SaleLine> lines;
    double total = 0;
    double givenUp = 0;
    double due = 0;
    QList<SalePayment> payments;
    double paid = 0;
    double received = 0;
    double change = 0;
    double cashReceived = 0;
};

// The status the client asks for: 0 (or none) a draft, 3 hung up, as a
// number or its text; every other value is refused.
int statusOf(const QVariant &value)
{
    std::optional<double> status;
    try {
        status = numberOf(value, QStringLiteral("状态"));
    } catch (const EqzError &) {
        status = -1;
    }
    if (!status || *status == kDraft)
        return kDraft;
    if (*status == kHungUp)
        return kHungUp;
    throw EqzError(QStringLiteral("零售单只能保存为草稿或挂单；单据的审核和红冲只能通过审核操作完成，不能由保存写入单据状态！"));
}

// The first value of a statement of the server's with the one parameter
// :ID; null when it answers no row.
QVariant firstValue(TIBCConnection &connection, const QString &sql, const QVariant &id)
{
    TIBCQuery query(connection);
    query.SetSQL(sql);
    query.ParamByName(QStringLiteral("ID")).SetValue(id);
    query.Open();
    return query.Eof() ? QVariant() : query.Field(0).Value();
}

QString typeCodeOf(TIBCConnection &connection, const QVariant &typeId)
{
    return firstValue(connection, QStringLiteral("SELECT UPPER(TRIM(CODE_)) FROM BILLTYPE WHERE ID_ = :ID"), typeId)
        .toString();
}

bool isRetailType(const QString &code)
{
    return code == QLatin1String("RETAIL") || code == QLatin1String("RETAILRETURN");
}

// The sale the server makes of a bill's rows: who sells where, and every
// figure, worked out here (the file's head says how).
class SaleMaker
{
public:
    SaleMaker(TIBCConnection &connection, TqzSessionObject &session, TqzServerOnlinePosList *terminals)
        : m_connection(connection), m_user(session.UserId()), m_shop(session.GetShopId()), m_terminals(terminals),
          m_permits(permitsOf(connection, m_user))
    {
    }

    Sale Make(qint64 billId, const BillRows &bill, bool posting, const QString &billCode) const
    {
        Sale sale;
        sale.id = billId;
        sale.shop = m_shop;
        head(*bill.head, posting, billCode, sale);
        lines(bill.rows.value(QStringLiteral("BILLDETAIL")), sale);
        if (sale.lines.isEmpty() && (posting || sale.status == kHungUp))
            throw EqzError(posting ? QStringLiteral("零售单没有商品，不能收款！") : QStringLiteral("没有商品，不能挂单！"));
        money(*bill.head, sale);
        // Nothing is paid on a sale hung up at its terminal.
        if (sale.status != kHungUp)
            payments(bill, sale);
        return sale;
    }

private:
    void head(const Row &row, bool posting, const QString &billCode, Sale &sale) const
    {
        sale.status = statusOf(row.value(QStringLiteral("BILLSTATUS")));
        if (posting && sale.status == kHungUp)
            throw EqzError(QStringLiteral("挂单不能审核，请先取单！"));
        for (const char *column : {"BILLMAKER_ID", "OPERATOR_ID"}) {
            const std::optional<qint64> who = idOf(row.value(QLatin1String(column)), QStringLiteral("收银员"));
            if (who && *who != m_user)
                throw EqzError(QStringLiteral("零售单的收银员只能是当前登录的操作员！"));
        }

        const std::optional<qint64> type = idOf(row.value(QStringLiteral("BILLTYPE_ID")), QStringLiteral("单据类型"));
        const QString code = type ? typeCodeOf(m_connection, *type) : QString();
        if (!isRetailType(code))
            throw EqzError(QStringLiteral("零售单的单据类型只能是零售单或零售退货单！"));
        sale.type = *type;
        sale.isReturn = code == QLatin1String("RETAILRETURN");
        if (sale.isReturn && !m_permits.returns)
            throw EqzError(QStringLiteral("您没有“允许零售退货”的权限，不能保存零售退货单！"));
        if (sale.isReturn && sale.status == kHungUp)
            throw EqzError(QStringLiteral("退货单不能挂单！"));

        sale.pos = terminal(row.value(QStringLiteral("POSID")));
        sale.store = storeHouse(row.value(QStringLiteral("SRCSTOREHOUSE_ID")));
        sale.card = card(row.value(QStringLiteral("CARD_ID")));
        sale.code = posting && !billCode.isEmpty() ? QVariant(billCode) : row.value(QStringLiteral("CODE_"));
        if (sale.code.toString().trimmed().isEmpty())
            sale.code = QVariant();
        // A code names one bill.
        if (!sale.code.isNull()) {
            TIBCQuery used(m_connection);
            used.SetSQL(QStringLiteral("SELECT FIRST 1 1 FROM BILL WHERE CODE_ = :CODE AND ID_ <> :ID"));
            used.ParamByName(QStringLiteral("CODE")).SetAsString(sale.code.toString());
            used.ParamByName(QStringLiteral("ID")).SetAsLargeInt(sale.id);
            used.Open();
            if (!used.Eof())
                throw EqzError(QStringLiteral("单号“%1”已被其他单据使用，请重新取得零售单号！").arg(sale.code.toString()));
        }
        sale.remark = row.value(QStringLiteral("REMARK"));
    }

    // A terminal the caller works at (RegisterPos).
    qint64 terminal(const QVariant &value) const
    {
        const std::optional<qint64> pos = idOf(value, QStringLiteral("收银台"));
        if (!pos)
            throw EqzError(QStringLiteral("零售单没有指定收银台！"));
        TqzRetailService::RequireOwnTerminal(m_connection, m_terminals, m_user, *pos);
        return *pos;
    }

    // The store house the goods leave (or come back to): in use, of the
    // shop.
    qint64 storeHouse(const QVariant &value) const
    {
        const std::optional<qint64> store = idOf(value, QStringLiteral("仓库"));
        if (!store || firstValue(m_connection,
                                 QStringLiteral("SELECT 1 FROM STOREHOUSE WHERE ID_ = :ID AND ID_ > 0 AND "
                                                "COALESCE(STOPED, 0) = 0 AND (SHOP_ID IS NULL OR SHOP_ID = %1)")
                                     .arg(m_shop),
                                 *store)
                              .isNull())
            throw EqzError(QStringLiteral("零售单的仓库不存在、已停用或不属于本门店！"));
        return *store;
    }

    // The card, valid today; none for no card.
    QVariant card(const QVariant &value) const
    {
        const std::optional<qint64> card = idOf(value, QStringLiteral("会员卡"));
        if (!card || *card <= 0)
            return QVariant();
        if (firstValue(m_connection,
                       QStringLiteral("SELECT 1 FROM VIPCARD WHERE ID_ = :ID AND (VALIDITYDATE IS NULL OR "
                                      "CAST(VALIDITYDATE AS DATE) >= CURRENT_DATE)"),
                       *card)
                .isNull())
            throw EqzError(QStringLiteral("零售单的会员卡不存在或已过期！"));
        return *card;
    }

    // The goods with their quantities, each priced by the rules unless the
    // cashier may price by hand.
    void lines(QList<Row> rows, Sale &sale) const
    {
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            const QVariant x = a.value(QStringLiteral("POSINDEX")), y = b.value(QStringLiteral("POSINDEX"));
            if (x.isNull() || y.isNull())
                return !x.isNull() && y.isNull();
            return x.toDouble() < y.toDouble();
        });
        TIBCQuery goods(m_connection);
        goods.SetSQL(QStringLiteral("SELECT TRIM(NAME_), BASEGOODSID, RATE, COALESCE(STOPED, 0), "
                                    "COALESCE(SEQUENCEMANAGE, 0) FROM GOODS WHERE ID_ = :ID"));
        TIBCQuery prices(m_connection);
        prices.SetSQL(QStringLiteral("SELECT RETAILPRICE, VIPPRICE, DISCOUNTRATE, PROMOTIONPRICE, PRICETYPE "
                                     "FROM P_GETRETAILPRICEINFO(:SHOPID, :STOREHOUSEID, :GOODSID, :CARDID)"));
        for (const Row &row : rows) {
            SaleLine line;
            const std::optional<qint64> goodsId = idOf(row.value(QStringLiteral("GOODS_ID")), QStringLiteral("商品"));
            if (goodsId) {
                goods.ParamByName(QStringLiteral("ID")).SetAsLargeInt(*goodsId);
                goods.Open();
            }
            if (!goodsId || goods.Eof())
                throw EqzError(QStringLiteral("零售单中的商品不存在（%1）！").arg(row.value(QStringLiteral("GOODS_ID")).toString()));
            line.goods = *goodsId;
            line.name = goods.Field(0).AsString();
            line.baseGoods = goods.Field(1).IsNull() ? *goodsId : goods.Field(1).AsLargeInt();
            line.rate = goods.Field(2).IsNull() || goods.Field(2).AsFloat() <= 0 ? 1.0 : goods.Field(2).AsFloat();
            const bool stopped = goods.Field(3).AsInteger() == 1, bySerial = goods.Field(4).AsInteger() == 1;
            goods.Close();
            if (stopped)
                throw EqzError(QStringLiteral("商品“%1”已停用，不能零售！").arg(line.name));
            if (bySerial)
                throw EqzError(QStringLiteral("商品“%1”按序列号管理，不能在零售中销售，请使用销售出库单！").arg(line.name));

            const std::optional<double> qty = numberOf(row.value(QStringLiteral("QTY")), QStringLiteral("数量"));
            if (!qty || *qty == 0)
                throw EqzError(QStringLiteral("商品“%1”的数量不能为零！").arg(line.name));
            if (!sale.isReturn && *qty < 0)
                throw EqzError(QStringLiteral("商品“%1”的数量必须大于零；退回商品请用零售退货（需要“允许零售退货”的权限）！")
                                   .arg(line.name));
            // Goods come back on a return whichever sign the till gives them.
            line.qty = std::abs(*qty);
            if (line.qty > 1.0e9)
                throw EqzError(QStringLiteral("商品“%1”的数量太大！").arg(line.name));

            // The price of the rules as the till is told it (GetRetailPriceInfo).
            prices.ParamByName(QStringLiteral("SHOPID")).SetAsLargeInt(sale.shop);
            prices.ParamByName(QStringLiteral("STOREHOUSEID")).SetAsLargeInt(sale.store);
            prices.ParamByName(QStringLiteral("GOODSID")).SetAsLargeInt(line.goods);
            prices.ParamByName(QStringLiteral("CARDID")).SetAsLargeInt(sale.card.isNull() ? -1 : sale.card.toLongLong());
            prices.Open();
            double rulePrice = 0;
            int kind = 0;
            if (!prices.Eof()) {
                const auto currency = [&](int i) { return double(prices.Field(i).AsCurrency()) / 10000.0; };
                line.retailPrice = currency(0);
                const double rate = TqzDecimal::FromDouble(prices.Field(2).AsFloat()).RoundedDouble(4);
                kind = prices.Field(4).AsInteger();
                rulePrice = kind == 1   ? currency(1)
                            : kind == 2 ? std::round(line.retailPrice * rate * 100.0) / 10000.0
                            : kind == 3 ? currency(3)
                                        : line.retailPrice;
            }
            prices.Close();

            const std::optional<double> sold = numberOf(row.value(QStringLiteral("DISCPRICE")), QStringLiteral("售价"));
            line.price = sold ? fourPlaces(*sold) : rulePrice;
            if (line.price < 0)
                throw EqzError(QStringLiteral("商品“%1”的售价不能小于零！").arg(line.name));
            if (std::abs(line.price - rulePrice) < 0.00005) {
                line.price = rulePrice;
                line.promotion = kind == 3;
            } else if (!m_permits.priceByHand) {
                throw EqzError(QStringLiteral("您没有“零售价格修改”的权限：商品“%1”只能按%2出售，不能按%3出售！")
                                   .arg(line.name, QString::number(rulePrice, 'f', 2), QString::number(line.price, 'f', 2)));
            }
            line.money = cents(line.qty * line.price);
            if (const std::optional<double> money = numberOf(row.value(QStringLiteral("TOTALMONEY")), QStringLiteral("金额"));
                money && std::abs(std::abs(*money) - line.money) > 0.005)
                throw EqzError(QStringLiteral("商品“%1”的金额%2与数量乘售价%3不符！")
                                   .arg(line.name, moneyText(*money), moneyText(line.money)));
            line.input = row.value(QStringLiteral("GOODSINPUT"));
            line.remark = row.value(QStringLiteral("REMARK"));
            sale.lines << line;
            sale.total += line.money;
        }
        sale.total = cents(sale.total);
    }

    // The money given up, within the cashier's permits, and what is due.
    void money(const Row &head, Sale &sale) const
    {
        if (const std::optional<double> givenUp = numberOf(head.value(QStringLiteral("GIVEUPMONEY")), QStringLiteral("折让金额")))
            sale.givenUp = cents(*givenUp);
        if (sale.givenUp < 0)
            throw EqzError(QStringLiteral("折让金额不能小于零！"));
        if (sale.givenUp > 0) {
            if (!m_permits.giveUp)
                throw EqzError(QStringLiteral("您没有“允许零售折让”的权限，不能折让！"));
            if (!m_permits.administrator && sale.givenUp > m_permits.mostGivenUp + 0.0001)
                throw EqzError(QStringLiteral("折让金额%1超过了您的零售最高折让金额%2！")
                                   .arg(moneyText(sale.givenUp), moneyText(m_permits.mostGivenUp)));
            if (sale.givenUp > sale.total + 0.0001)
                throw EqzError(QStringLiteral("折让金额不能大于商品金额！"));
        }
        sale.due = cents(sale.total - sale.givenUp);
        if (const std::optional<double> total = numberOf(head.value(QStringLiteral("TOTALMONEY")), QStringLiteral("应收金额"));
            total && std::abs(*total - sale.due) > 0.005)
            throw EqzError(QStringLiteral("零售单的应收金额%1与商品金额%2减折让%3不符！")
                               .arg(moneyText(*total), moneyText(sale.total), moneyText(sale.givenUp)));
    }

    // The payments by the profile's payment types, and what the customer
    // handed over: change is given from cash (the default type) only.
    void payments(const BillRows &bill, Sale &sale) const
    {
        TIBCQuery types(m_connection);
        types.SetSQL(QStringLiteral("SELECT COALESCE(ISDEFAULT, 0) FROM PAYMENTTYPE WHERE ID_ = :ID AND "
                                    "COALESCE(STOPED, 0) = 0 AND (SHOP_ID IS NULL OR SHOP_ID = :SHOP)"));
        double cash = 0;
        for (const Row &row : bill.rows.value(QStringLiteral("BILLPAYMENT"))) {
            SalePayment payment;
            const std::optional<double> money = numberOf(row.value(QStringLiteral("MONEY")), QStringLiteral("收款金额"));
            payment.money = money ? cents(*money) : 0;
            if (payment.money < 0)
                throw EqzError(QStringLiteral("收款金额不能小于零！"));
            if (payment.money == 0)
                continue;
            const std::optional<qint64> type = idOf(row.value(QStringLiteral("PAYMENTTYPE_ID")), QStringLiteral("收款方式"));
            if (type) {
                types.ParamByName(QStringLiteral("ID")).SetAsLargeInt(*type);
                types.ParamByName(QStringLiteral("SHOP")).SetAsLargeInt(sale.shop);
                types.Open();
            }
            if (!type || types.Eof())
                throw EqzError(QStringLiteral("零售单的收款方式不存在或已停用！"));
            payment.type = *type;
            payment.cash = types.Field(0).AsInteger() == 1;
            types.Close();
            sale.payments << payment;
            sale.paid += payment.money;
            if (payment.cash)
                cash += payment.money;
        }
        sale.paid = cents(sale.paid);
        double received = sale.paid;
        const QList<Row> retail = bill.rows.value(QStringLiteral("RETAILPAYMENT"));
        if (!retail.isEmpty())
            if (const std::optional<double> handed =
                    numberOf(retail.first().value(QStringLiteral("RECEIVED")), QStringLiteral("实收金额")))
                received = std::max(received, cents(*handed));
        sale.received = cash > 0 ? received : sale.paid;
        sale.change = cents(sale.received - sale.paid);
        sale.cashReceived = cents(cash + sale.change);
    }

    TIBCConnection &m_connection;
    qint64 m_user;
    qint64 m_shop;
    TqzServerOnlinePosList *m_terminals;
    RetailPermits m_permits;
};

void insertRow(TIBCConnection &connection, const QString &table, const Row &row)
{
    TIBCQuery insert(connection);
    const QStringList columns = row.keys();
    insert.SetSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :"))));
    for (const QString &column : columns)
        insert.ParamByName(column).SetValue(row.value(column));
    insert.ExecSQL();
}

// The sale written over what the bill had (storedHead, none for a new
// bill): the head, every column the server does not set back to null, and
// its lines, payments and retail payment anew, their ids from firstId on.
void writeSale(TIBCConnection &connection, const std::optional<Row> &storedHead, const Sale &sale, qint64 user,
               qint64 firstId)
{
    const QDateTime now = QDateTime::currentDateTime();
    const Row head = {{QStringLiteral("ID_"), sale.id},
                      {QStringLiteral("CD_"), now},
                      {QStringLiteral("MD_"), now},
                      {QStringLiteral("CODE_"), sale.code},
                      {QStringLiteral("BILLDATE"), now},
                      {QStringLiteral("BILLTYPE_ID"), sale.type},
                      {QStringLiteral("SRCSHOP_ID"), sale.shop},
                      {QStringLiteral("DESTSHOP_ID"), sale.shop},
                      {QStringLiteral("SRCSTOREHOUSE_ID"), sale.store},
                      {QStringLiteral("DESTSTOREHOUSE_ID"), sale.store},
                      {QStringLiteral("POSID"), sale.pos},
                      {QStringLiteral("CARD_ID"), sale.card},
                      {QStringLiteral("BILLMAKER_ID"), user},
                      {QStringLiteral("OPERATOR_ID"), user},
                      {QStringLiteral("BILLSTATUS"), sale.status},
                      {QStringLiteral("DISCRATE"), 100.0},
                      {QStringLiteral("TOTALMONEY"), sale.due},
                      {QStringLiteral("GIVEUPMONEY"), sale.givenUp},
                      {QStringLiteral("REMARK"), sale.remark}};
    if (!storedHead) {
        insertRow(connection, QStringLiteral("BILL"), head);
    } else {
        QStringList sets;
        for (auto i = storedHead->constBegin(); i != storedHead->constEnd(); ++i)
            if (i.key() != QLatin1String("ID_") && i.key() != QLatin1String("CD_"))
                sets << QStringLiteral("%1 = :%1").arg(i.key());
        TIBCQuery update(connection);
        update.SetSQL(QStringLiteral("UPDATE BILL SET %1 WHERE ID_ = :ID_").arg(sets.join(QStringLiteral(", "))));
        for (auto i = storedHead->constBegin(); i != storedHead->constEnd(); ++i)
            if (i.key() != QLatin1String("CD_"))
                update.ParamByName(i.key()).SetValue(head.value(i.key()));
        update.ExecSQL();
        for (const ChildTable &child : kChildren) {
            TIBCQuery remove(connection);
            remove.SetSQL(QStringLiteral("DELETE FROM %1 WHERE %2 = :ID")
                              .arg(QLatin1String(child.table), QLatin1String(child.owner)));
            remove.ParamByName(QStringLiteral("ID")).SetAsLargeInt(sale.id);
            remove.ExecSQL();
        }
    }

    // The columns every row of the bill carries.
    qint64 nextId = firstId;
    const auto rowOfBill = [&] {
        return Row{{QStringLiteral("ID_"), nextId++},
                   {QStringLiteral("CD_"), now},
                   {QStringLiteral("MD_"), now},
                   {QStringLiteral("BILL_ID"), sale.id}};
    };
    int position = 0;
    for (const SaleLine &line : sale.lines) {
        Row row = rowOfBill();
        row.insert({{QStringLiteral("BILLTYPE_ID"), sale.type},
                    {QStringLiteral("GOODS_ID"), line.goods},
                    {QStringLiteral("BASEGOODSID"), line.baseGoods},
                    {QStringLiteral("GOODSRATE"), line.rate},
                    {QStringLiteral("GOODSINPUT"), line.input.isNull() ? QVariant() : QVariant(line.input.toString().left(40))},
                    {QStringLiteral("QTY"), line.qty},
                    {QStringLiteral("PRICE"), line.retailPrice},
                    {QStringLiteral("RETAILPRICE"), line.retailPrice},
                    {QStringLiteral("RETAILSUM"), cents(line.qty * line.retailPrice)},
                    {QStringLiteral("DISCRATE"),
                     line.retailPrice > 0 ? std::round(line.price / line.retailPrice * 10000.0) / 100.0 : 100.0},
                    {QStringLiteral("DISCPRICE"), line.price},
                    {QStringLiteral("TOTALMONEY"), line.money},
                    {QStringLiteral("INOUT"), sale.isReturn ? 1 : -1},
                    {QStringLiteral("SRCSTOREHOUSE_ID"), sale.store},
                    {QStringLiteral("DESTSTOREHOUSE_ID"), sale.store},
                    {QStringLiteral("ISPROMOTIONPRICE"), line.promotion ? 1 : 0},
                    {QStringLiteral("ISPROMOTIONDISCOUNT"), 0},
                    {QStringLiteral("POSINDEX"), ++position},
                    {QStringLiteral("REMARK"), line.remark}});
        insertRow(connection, QStringLiteral("BILLDETAIL"), row);
    }
    for (const SalePayment &payment : sale.payments) {
        Row row = rowOfBill();
        row.insert({{QStringLiteral("PAYMENTTYPE_ID"), payment.type}, {QStringLiteral("MONEY"), payment.money}});
        insertRow(connection, QStringLiteral("BILLPAYMENT"), row);
    }
    Row retail = rowOfBill();
    retail.insert({{QStringLiteral("TOTALMONEY"), sale.total},
                   {QStringLiteral("ACTUALRECEIVE"), sale.due},
                   {QStringLiteral("RECEIVED"), sale.received},
                   {QStringLiteral("CHANGE"), sale.change},
                   {QStringLiteral("CASHRECEIVED"), sale.cashReceived},
                   {QStringLiteral("GIVEUPMONEY"), sale.givenUp},
                   {QStringLiteral("FRACTIONTYPE"), 0},
                   {QStringLiteral("FRACTIONRANGE"), 0},
                   {QStringLiteral("FRACTION"), 0}});
    insertRow(connection, QStringLiteral("RETAILPAYMENT"), retail);
}

} // namespace retailsale
} // namespace

namespace rs = retailsale;

void TqzRetailService::RequireOwnTerminal(TIBCConnection &connection, TqzServerOnlinePosList *terminals, qint64 userId,
                                          qint64 posId)
{
    bool mine = false;
    if (terminals) {
        terminals->Lock();
        const auto unlock = qScopeGuard([terminals] { terminals->Unlock(); });
        const TqzOnlinePos *entry = terminals->FindPos(posId);
        mine = entry && entry->UserId() == userId;
    }
    if (!mine) {
        const QVariant name = rs::firstValue(connection, QStringLiteral("SELECT TRIM(NAME_) FROM POS WHERE ID_ = :ID"), posId);
        throw EqzError(QStringLiteral("收银台“%1”不是您登记使用的收银台，请先在收银台登记后再收银！")
                           .arg(name.isNull() ? QString::number(posId) : name.toString()));
    }
}

// The work of a save (and of a posting, which saves the stored bill again
// without an edit): in the open transaction, under the save lock.
void TqzRetailService::WriteSale(qint64 billId, const std::vector<std::unique_ptr<TDADelta>> &deltas, bool posting,
                                 const QString &billCode)
{
    TIBCConnection &connection = Connection();
    const qint64 user = SessionObject()->UserId();

    // The bill as it is, and whose it is.
    if (posting && deltas.empty()) {
        const QVariant posted = rs::firstValue(
            connection, QStringLiteral("SELECT COALESCE(TRIM(CODE_), '') FROM BILL WHERE ID_ = :ID AND BILLSTATUS IN (1, 2)"),
            billId);
        if (posted.isValid())
            throw EqzError(QStringLiteral("单据“%1”已经审核，不能重复审核！").arg(posted.toString()));
    }
    RefuseBillNotEditable(connection, billId);
    rs::BillRows bill = rs::storedRows(connection, billId);
    const std::optional<rs::Row> storedHead = bill.head;
    if (bill.stored) {
        if (!rs::isRetailType(rs::typeCodeOf(connection, bill.head->value(QStringLiteral("BILLTYPE_ID")))))
            throw EqzError(QStringLiteral("指定的单据不是零售单据，不能在零售中保存或审核！"));
        const QVariant maker = bill.head->value(QStringLiteral("BILLMAKER_ID"));
        if (maker.isNull() || maker.toLongLong() != user)
            throw EqzError(QStringLiteral("这张零售单由“%1”收银，只能由他本人保存、取单或审核！")
                               .arg(rs::firstValue(connection, QStringLiteral("SELECT TRIM(NAME_) FROM EMPLOYEES WHERE ID_ = :ID"),
                                                   maker)
                                        .toString()));
    } else {
        // An id the server has never given would later be given to
        // another row.
        TIBCQuery last(connection);
        last.SetSQL(QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, 0) FROM RDB$DATABASE"));
        last.Open();
        if (billId <= 0 || billId > last.Field(0).AsLargeInt())
            throw EqzError(QStringLiteral("零售单的编号%1不是服务器给出的，请用新建零售单取得单据编号！").arg(billId));
    }

    // The cashier's edit laid over it: its rows found by their key.
    for (const std::unique_ptr<TDADelta> &delta : deltas)
        if (!delta->IsEmpty() && !delta->HasField(QStringLiteral("ID_")))
            throw EqzError(QStringLiteral("零售单数据中的%1没有ID_字段，不能保存！").arg(delta->LogicalName()));
    ::RefuseRowsOfOtherBills(connection, billId, deltas);
    rs::merge(bill, deltas);
    if (!bill.head)
        throw EqzError(QStringLiteral("零售单数据不完整：没有单据表头！"));
    if (!rs::sameId(bill.head->value(QStringLiteral("ID_")), billId))
        throw EqzError(QStringLiteral("单据数据中有不属于此单据的记录（Bill %1），不能保存！")
                           .arg(bill.head->value(QStringLiteral("ID_")).toString()));
    // Goods kept by serial number are not sold at the till.
    if (!bill.rows.value(QStringLiteral("SEQUENCEDETAIL")).isEmpty())
        throw EqzError(QStringLiteral("零售单不登记序列号，按序列号管理的商品请使用销售出库单！"));

    // The sale the server makes of it, written in place of what was.
    const rs::Sale sale = rs::SaleMaker(connection, *SessionObject(), OnlinePosList()).Make(billId, bill, posting, billCode);
    const qint64 rows = qint64(sale.lines.size() + sale.payments.size()) + 1;
    rs::writeSale(connection, storedHead, sale, user, GetId(rows) - rows + 1);
}
