/*
 * Holds one till sale in memory and turns it into delta streams for the retail service. Lines get
 * their prices from the service through price(), and a change of card or storehouse prices them
 * again unless a price was given by hand. Settle and HangUp take the same path: keepTerminal, a
 * bill code, deltas() to build the bill's four tables, SaveRetailBill, then Clear. PickUp loads a
 * hung-up bill into the same members and remembers its id and code, so that the next save edits
 * that bill instead of making a new one. Clear runs only after SaveRetailBill has returned, so an
 * exception on the way leaves the sale as entered.
 */
#include "qzRetailSale.h"

#include "qzFramework.h"
#include "qzNumericUtiles.h"

#include "qzExceptions.h"
#include "qzLibrary_Intf.h"

#include "DADataStreamer.h"
#include "DADataTable.h"

#include <cmath>

namespace {

constexpr qint64 kRetailType = 1670;
constexpr qint64 kRetailReturnType = 1671;
// The BILLSTATUS of a parked sale. deltas() also goes by it to write no money received and no
// change.
constexpr int kHungUp = 3;

// The dataset of that name (any case) of the stream into the table, named
// as the service takes its delta.
void readTable(const ROBinary &stream, const QString &name, TDADataTable &table)
{
    TDADataStreamer reader;
    reader.Initialize(stream.Bytes());
    for (const QString &found : reader.DatasetNames())
        if (found.compare(name, Qt::CaseInsensitive) == 0) {
            reader.ReadDataset(found, table);
            table.SetLogicalName(name);
            // Changes must be logged before the caller edits the table, because deltas() sends
            // only what GetDelta() holds.
            table.SetLogChanges(true);
            return;
        }
    // A dataset missing from the stream is an error, unlike one without rows, which the callers
    // test for with IsEmpty.
    throw EqzError(QStringLiteral("零售单数据不完整：缺少%1！").arg(name));
}

// Writes into the current record, so it belongs between Append or Edit and Post.
void set(TDADataTable &table, const char *field, const QVariant &value)
{
    table.FieldByName(QLatin1String(field)).SetValue(value);
}

// Deletes row by row, so that each removal of a stored row is logged and reaches the service with
// the delta.
void deleteAll(TDADataTable &table)
{
    table.First();
    while (!table.IsEmpty())
        table.Delete();
}

double currency(ROCurrency value)
{
    return value.toDouble();
}

} // namespace

// Rounded per line, so that the total is the sum of the line amounts as written to the bill. Two
// lines of 0.333 at 9.99 are 3.33 each and 6.66 together, where the unrounded sum would give 6.65.
double TqzRetailLine::Money() const
{
    return TqzRetailSale::Cents(Qty * Price);
}

TqzRetailSale::TqzRetailSale(std::shared_ptr<IqzRetailService> service, const TqzRetailPlace &place)
    : m_service(std::move(service)), m_place(place)
{
}

TqzRetailSale::~TqzRetailSale() = default;

double TqzRetailSale::Cents(double money)
{
    // Half away from zero on the decimal text: 1.005 is 1.01.
    return TqzNumericUtiles::RoundEx(money, 2);
}

// The storehouse is part of the price query, so another one means asking again for each line not
// priced by hand.
void TqzRetailSale::SetStoreHouse(qint64 storeHouseId)
{
    if (storeHouseId == m_place.StoreHouseId)
        return;
    m_place.StoreHouseId = storeHouseId;
    for (TqzRetailLine &line : m_lines)
        if (line.Kind != TqzRetailPriceKind::ByHand)
            price(line);
}

// The mode holds for the whole bill: deltas() takes the bill type and the INOUT sign of every line
// from it, so it cannot change under lines already entered. Setting the mode it already has is
// allowed.
void TqzRetailSale::SetReturn(bool on)
{
    if (on != m_isReturn && !m_lines.isEmpty())
        throw EqzError(QStringLiteral("请先结束当前单据，再切换销售与退货！"));
    m_isReturn = on;
}

// Asks the service for all prices of the goods at this storehouse, with card id -1 when there is
// no card, keeps them on the line and then sells at the one the answered kind names. It overwrites
// Price and Kind, so callers that must keep a price by hand skip such lines.
void TqzRetailSale::price(TqzRetailLine &line)
{
    ROCurrency retail, member, promotion;
    double rate = 100;
    qint32 kind = 0;
    m_service->GetRetailPriceInfo(m_place.StoreHouseId, line.GoodsId, m_card.IsValid() ? m_card.Id : -1, retail,
                                  member, promotion, rate, kind);
    line.RetailPrice = currency(retail);
    line.MemberPrice = currency(member);
    line.PromotionPrice = currency(promotion);
    line.DiscountRate = rate;
    // The numbers are those of TqzRetailPriceKind; an unknown one falls back to the retail price.
    switch (kind) {
    case 1:
        line.Kind = TqzRetailPriceKind::Member;
        line.Price = line.MemberPrice;
        break;
    case 2:
        line.Kind = TqzRetailPriceKind::CardDiscount;
        // The rate is a percentage and the price is kept to four decimals: 9.99 at 85 is 84915
        // after the multiplications and 8.4915 after the division. Rounding to the cent waits
        // until Money().
        line.Price = std::round(line.RetailPrice * rate * 100.0) / 10000.0;
        break;
    case 3:
        line.Kind = TqzRetailPriceKind::Promotion;
        line.Price = line.PromotionPrice;
        break;
    default:
        line.Kind = TqzRetailPriceKind::Retail;
        line.Price = line.RetailPrice;
        break;
    }
}

int TqzRetailSale::Add(TqzRetailLine goods, double qty)
{
    if (qty <= 0)
        throw EqzError(QStringLiteral("数量必须大于零！"));
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].GoodsId == goods.GoodsId && m_lines[i].Kind != TqzRetailPriceKind::ByHand) {
            // Only the quantity grows. The price stands, since the price query does not take a
            // quantity.
            m_lines[i].Qty += qty;
            return i;
        }
    goods.Qty = qty;
    // Priced before it joins the list, so that a failing service call leaves the sale unchanged.
    price(goods);
    m_lines << goods;
    return int(m_lines.size()) - 1;
}

// An index outside the list is ignored, while a quantity of zero or less raises; taking a line out
// is left to Remove.
void TqzRetailSale::SetQty(int index, double qty)
{
    if (index < 0 || index >= m_lines.size())
        return;
    if (qty <= 0)
        throw EqzError(QStringLiteral("数量必须大于零！"));
    m_lines[index].Qty = qty;
}

void TqzRetailSale::SetPrice(int index, double price)
{
    if (index < 0 || index >= m_lines.size())
        return;
    if (price < 0)
        throw EqzError(QStringLiteral("价格不能小于零！"));
    // Kept to four decimals like a card discount price; zero is allowed. ByHand then shields the
    // line from repricing and keeps Add from merging more of the same goods into it.
    m_lines[index].Price = std::round(price * 10000.0) / 10000.0;
    m_lines[index].Kind = TqzRetailPriceKind::ByHand;
}

void TqzRetailSale::Remove(int index)
{
    if (index >= 0 && index < m_lines.size())
        m_lines.removeAt(index);
    // With no lines left there is no total to take money off, and the amount must not pass to the
    // next goods entered.
    if (m_lines.isEmpty())
        m_giveUp = 0;
}

void TqzRetailSale::SetCard(const TqzRetailCard &card)
{
    m_card = card;
    for (TqzRetailLine &line : m_lines)
        if (line.Kind != TqzRetailPriceKind::ByHand)
            price(line);
}

// An empty card has id -1, so this prices the lines again as for a customer without a card.
void TqzRetailSale::ClearCard()
{
    SetCard(TqzRetailCard());
}

void TqzRetailSale::SetGiveUp(double money)
{
    // Rounded before the checks, so that they judge the amount that is kept: 10.004 off a total of
    // 10.00 becomes 10.00 and passes, leaving nothing due.
    money = Cents(money);
    if (money < 0)
        throw EqzError(QStringLiteral("折让金额不能小于零！"));
    if (money > Total())
        throw EqzError(QStringLiteral("折让金额不能大于商品金额！"));
    m_giveUp = money;
}

double TqzRetailSale::Total() const
{
    double total = 0;
    for (const TqzRetailLine &line : m_lines)
        total += line.Money();
    // The lines are already in cents; rounding again removes the binary error that adding doubles
    // brings in, as in 0.1 + 0.2.
    return Cents(total);
}

double TqzRetailSale::Due() const
{
    return Cents(Total() - m_giveUp);
}

double TqzRetailSale::Qty() const
{
    double qty = 0;
    for (const TqzRetailLine &line : m_lines)
        qty += line.Qty;
    return qty;
}

// Sets billId for the caller in both cases: to the picked-up bill's id, or to the one
// NewRetailBill answers. The tables are read from the service first, so that the rows added here
// fit its fields.
ROBinary TqzRetailSale::deltas(qint64 &billId, int status, const QString &code,
                               const QList<TqzRetailPayment> &payments, double received)
{
    TDADataTable bill, lines, paid, retail;
    if (m_pickedBillId > 0) {
        billId = m_pickedBillId;
        const ROBinary stream = m_service->GetRetailBill(billId, nullptr);
        readTable(stream, QStringLiteral("Bill"), bill);
        readTable(stream, QStringLiteral("BillDetail"), lines);
        readTable(stream, QStringLiteral("RETAILPAYMENT"), retail);
        readTable(stream, QStringLiteral("BillPayment"), paid);
        // PickUp checked this too, but the bill may have been settled or deleted elsewhere while
        // it lay in the till.
        if (bill.IsEmpty() || bill.FieldByName(QStringLiteral("BILLSTATUS")).AsInteger() != kHungUp)
            throw EqzError(QStringLiteral("挂单已被处理或删除，不能再保存！"));
        bill.First();
        bill.Edit();
        // The bill's row is edited and keeps its id, while its lines and payments are not matched
        // one by one: the old rows go and the current ones are added under new ids.
        deleteAll(lines);
        deleteAll(retail);
        deleteAll(paid);
    } else {
        const ROBinary stream = m_service->NewRetailBill(billId, nullptr);
        readTable(stream, QStringLiteral("Bill"), bill);
        readTable(stream, QStringLiteral("BillDetail"), lines);
        readTable(stream, QStringLiteral("BillPayment"), paid);
        readTable(stream, QStringLiteral("RETAILPAYMENT"), retail);
        bill.Append();
        set(bill, "ID_", billId);
    }
    const qint64 type = m_isReturn ? kRetailReturnType : kRetailType;
    const QDateTime now = QDateTime::currentDateTime();
    const double due = Due();
    set(bill, "CODE_", code.isEmpty() ? QVariant() : QVariant(code));
    set(bill, "BILLDATE", now);
    set(bill, "BILLTYPE_ID", type);
    set(bill, "SRCSHOP_ID", m_place.ShopId);
    set(bill, "DESTSHOP_ID", m_place.ShopId);
    set(bill, "SRCSTOREHOUSE_ID", m_place.StoreHouseId);
    set(bill, "DESTSTOREHOUSE_ID", m_place.StoreHouseId);
    set(bill, "POSID", m_place.PosId);
    set(bill, "CARD_ID", m_card.IsValid() ? QVariant(m_card.Id) : QVariant());
    set(bill, "BILLSTATUS", status);
    set(bill, "BILLMAKER_ID", m_place.UserId);
    set(bill, "OPERATOR_ID", m_place.UserId);
    set(bill, "DISCRATE", 100);
    set(bill, "TOTALMONEY", due);
    set(bill, "GIVEUPMONEY", m_giveUp);
    bill.Post();

    int position = 0;
    for (const TqzRetailLine &line : m_lines) {
        // PRICE and RETAILPRICE both take the retail price; what was really charged is in
        // DISCPRICE. DISCRATE is worked back from the two as a percentage with two decimals: 7.99
        // on 12.00 gives 66.58. A retail price of zero cannot be divided by and counts as 100.
        // Goods without a base unit are their own base, and INOUT is -1 for goods going out and 1
        // for goods coming back.
        lines.Append();
        set(lines, "ID_", Framework()->GetId());
        set(lines, "BILL_ID", billId);
        set(lines, "BILLTYPE_ID", type);
        set(lines, "GOODS_ID", line.GoodsId);
        set(lines, "BASEGOODSID", line.BaseGoodsId > 0 ? line.BaseGoodsId : line.GoodsId);
        set(lines, "GOODSRATE", line.Rate > 0 ? line.Rate : 1.0);
        set(lines, "GOODSINPUT", line.BarCode.isEmpty() ? line.Code : line.BarCode);
        set(lines, "QTY", line.Qty);
        set(lines, "PRICE", line.RetailPrice);
        set(lines, "RETAILPRICE", line.RetailPrice);
        set(lines, "RETAILSUM", Cents(line.Qty * line.RetailPrice));
        set(lines, "DISCRATE", line.RetailPrice > 0 ? std::round(line.Price / line.RetailPrice * 10000.0) / 100.0 : 100.0);
        set(lines, "DISCPRICE", line.Price);
        set(lines, "TOTALMONEY", line.Money());
        set(lines, "INOUT", m_isReturn ? 1 : -1);
        set(lines, "SRCSTOREHOUSE_ID", m_place.StoreHouseId);
        set(lines, "DESTSTOREHOUSE_ID", m_place.StoreHouseId);
        set(lines, "ISPROMOTIONPRICE", line.Kind == TqzRetailPriceKind::Promotion ? 1 : 0);
        set(lines, "POSINDEX", ++position);
        lines.Post();
    }

    double paidMoney = 0;
    double cash = 0;
    for (const TqzRetailPayment &payment : payments) {
        // A payment type left at zero gets no row.
        if (qFuzzyIsNull(payment.Money))
            continue;
        paid.Append();
        set(paid, "ID_", Framework()->GetId());
        set(paid, "BILL_ID", billId);
        set(paid, "PAYMENTTYPE_ID", payment.TypeId);
        set(paid, "MONEY", Cents(payment.Money));
        paid.Post();
        paidMoney += Cents(payment.Money);
        if (payment.Cash)
            cash += Cents(payment.Money);
    }
    // The payments add up to what is due, so whatever was handed over beyond them is change, and
    // it came in as cash. For 18.60 due, paid 10.00 by card and 8.60 in cash with 20.00 received,
    // the change is 1.40 and CASHRECEIVED is 8.60 + 1.40 = 10.00.
    const double change = status == kHungUp ? 0 : Cents(received - paidMoney);
    retail.Append();
    set(retail, "ID_", Framework()->GetId());
    set(retail, "BILL_ID", billId);
    set(retail, "TOTALMONEY", Total());
    set(retail, "ACTUALRECEIVE", due);
    set(retail, "RECEIVED", status == kHungUp ? 0.0 : Cents(received));
    set(retail, "CHANGE", change);
    set(retail, "CASHRECEIVED", status == kHungUp ? 0.0 : Cents(cash + change));
    set(retail, "GIVEUPMONEY", m_giveUp);
    set(retail, "FRACTIONTYPE", 0);
    set(retail, "FRACTIONRANGE", 0);
    set(retail, "FRACTION", 0);
    retail.Post();

    QByteArray bytes;
    TDADataStreamer writer;
    writer.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
    // All four deltas travel in one stream, so that a single SaveRetailBill call carries the whole
    // sale.
    writer.WriteDelta(bill.GetDelta());
    writer.WriteDelta(lines.GetDelta());
    writer.WriteDelta(paid.GetDelta());
    writer.WriteDelta(retail.GetDelta());
    // Completes the stream in bytes, so it has to come before they are handed on.
    writer.Finalize();
    return ROBinary(bytes);
}

TqzRetailReceipt TqzRetailSale::Settle(const QList<TqzRetailPayment> &payments, double received)
{
    if (m_lines.isEmpty())
        throw EqzError(QStringLiteral("没有商品，不能收款！"));
    const double due = Due();
    double paid = 0;
    for (const TqzRetailPayment &payment : payments)
        paid += Cents(payment.Money);
    // The tolerance is far below a cent and forgives only binary error; a payment one cent off is
    // refused.
    if (std::abs(Cents(paid) - due) > 0.001)
        throw EqzError(QStringLiteral("收款金额%1与应收金额%2不符！")
                           .arg(QString::number(paid, 'f', 2), QString::number(due, 'f', 2)));
    if (Cents(received) + 0.001 < due)
        throw EqzError(QStringLiteral("实收金额不足！"));
    // Comes after the checks, so that a refused payment neither touches the terminal nor asks for
    // a bill code.
    keepTerminal();
    // A sale picked up keeps the code it was hung up with.
    const QString code = m_pickedBillId > 0 && !m_isReturn && !m_pickedCode.isEmpty()
                             ? m_pickedCode
                             : m_service->GetRetailBillCode(QString(), m_place.PosId, m_isReturn);
    qint64 billId = 0;
    const ROBinary stream = deltas(billId, 0, code, payments, received);
    // The flag true posts the bill with the save; HangUp passes false.
    m_service->SaveRetailBill(billId, stream, true, code, m_place.UserId);
    TqzRetailReceipt receipt{billId, code, due, Cents(received), Cents(received - due)};
    Clear();
    return receipt;
}

qint64 TqzRetailSale::HangUp()
{
    if (m_isReturn)
        throw EqzError(QStringLiteral("退货单不能挂单！"));
    if (m_lines.isEmpty())
        throw EqzError(QStringLiteral("没有商品，不能挂单！"));
    keepTerminal();
    // Its code now, the terminal's next: the cashier finds it by it among
    // the hung-up sales, and it is posted under it.
    const QString code = m_pickedBillId > 0 && !m_pickedCode.isEmpty()
                             ? m_pickedCode
                             : m_service->GetRetailBillCode(QString(), m_place.PosId, false);
    qint64 billId = 0;
    // No payments and nothing received yet, but the card and the money given up are written with
    // the bill, and PickUp restores them from there.
    const ROBinary stream = deltas(billId, kHungUp, code, {}, 0);
    m_service->SaveRetailBill(billId, stream, false, code, m_place.UserId);
    Clear();
    return billId;
}

// The service answers the user's hung-up bills; each one is then loaded in full to learn its
// terminal, which costs one more call per bill.
QList<TqzHungUpBill> TqzRetailSale::HungUpBills()
{
    TDADataTable bills, lines;
    const ROBinary stream = m_service->GetBillToPickup(m_place.UserId, nullptr);
    readTable(stream, QStringLiteral("RetailBillToPick"), bills);
    readTable(stream, QStringLiteral("RetailDetailToPick"), lines);
    QList<TqzHungUpBill> found;
    for (bills.First(); !bills.Eof(); bills.Next()) {
        const qint64 id = bills.FieldByName(QStringLiteral("ID_")).AsLargeInt();
        // Only this terminal's: the bill names its terminal.
        TDADataTable head;
        readTable(m_service->GetRetailBill(id, nullptr), QStringLiteral("Bill"), head);
        if (head.IsEmpty() || head.FieldByName(QStringLiteral("POSID")).AsLargeInt() != m_place.PosId)
            continue;
        TqzHungUpBill bill;
        bill.BillId = id;
        bill.Code = bills.FieldByName(QStringLiteral("CODE_")).AsString();
        bill.Date = bills.FieldByName(QStringLiteral("BILLDATE")).AsDateTime();
        bill.Money = bills.FieldByName(QStringLiteral("TOTALMONEY")).AsFloat();
        // The lines of all bills share one table, so it is scanned once for each bill to count its
        // own.
        for (lines.First(); !lines.Eof(); lines.Next())
            if (lines.FieldByName(QStringLiteral("BILL_ID")).AsLargeInt() == id)
                ++bill.Lines;
        found << bill;
    }
    return found;
}

void TqzRetailSale::PickUp(qint64 billId)
{
    const ROBinary stream = m_service->GetRetailBill(billId, nullptr);
    TDADataTable bill, goods, card;
    readTable(stream, QStringLiteral("Bill"), bill);
    readTable(stream, QStringLiteral("RetailGoods"), goods);
    readTable(stream, QStringLiteral("VIPCARD"), card);
    if (bill.IsEmpty() || bill.FieldByName(QStringLiteral("BILLSTATUS")).AsInteger() != kHungUp)
        throw EqzError(QStringLiteral("挂单已被处理或删除，不能取单！"));
    if (bill.FieldByName(QStringLiteral("POSID")).AsLargeInt() != m_place.PosId)
        throw EqzError(QStringLiteral("只能取本收银台的挂单！"));
    // Only after the checks, so that a bill refused leaves the current sale in the till.
    Clear();
    // The card has to be in place before the lines, because price() asks with it.
    if (!card.IsEmpty()) {
        card.First();
        m_card.Id = card.FieldByName(QStringLiteral("ID_")).AsLargeInt();
        m_card.Code = card.FieldByName(QStringLiteral("CODE_")).AsString();
        m_card.Name = card.FieldByName(QStringLiteral("NAME_")).AsString();
        m_card.Score = card.FieldByName(QStringLiteral("CURSCORE")).AsFloat();
        m_card.Balance = card.FieldByName(QStringLiteral("REMAIN")).AsFloat();
    }
    // Set directly: SetGiveUp would compare it with a total that is still zero.
    m_giveUp = bill.FieldByName(QStringLiteral("GIVEUPMONEY")).AsFloat();
    const QString code = bill.FieldByName(QStringLiteral("CODE_")).AsString();
    for (goods.First(); !goods.Eof(); goods.Next()) {
        TqzRetailLine line;
        line.GoodsId = goods.FieldByName(QStringLiteral("GOODSID")).AsLargeInt();
        line.BaseGoodsId = goods.FieldByName(QStringLiteral("BASEGOODSID")).AsLargeInt();
        line.Rate = goods.FieldByName(QStringLiteral("RATE")).AsFloat();
        line.Code = goods.FieldByName(QStringLiteral("GOODSCODE")).AsString();
        line.BarCode = goods.FieldByName(QStringLiteral("BARCODE")).AsString();
        line.Name = goods.FieldByName(QStringLiteral("GOODSNAME")).AsString();
        line.Unit = goods.FieldByName(QStringLiteral("UNIT")).AsString();
        line.Qty = goods.FieldByName(QStringLiteral("QTY")).AsFloat();
        // The prices of now; a price given by hand stays.
        price(line);
        const double sold = goods.FieldByName(QStringLiteral("DISCPRICE")).AsFloat();
        // Half of the fourth decimal separates a real difference from binary error. A line stored
        // at 8.0000 that would cost 8.4915 now stays at 8.0000 and counts as priced by hand from
        // then on.
        if (std::abs(sold - line.Price) > 0.00005) {
            line.Price = sold;
            line.Kind = TqzRetailPriceKind::ByHand;
        }
        m_lines << line;
    }
    // Set last, since Clear above resets both. From here on a save edits this bill and goes under
    // its code.
    m_pickedBillId = billId;
    m_pickedCode = code;
}

void TqzRetailSale::keepTerminal()
{
    // The server takes a sale only at a terminal its cashier holds; a
    // session logged in again has lost what the till registered. A
    // terminal someone else took meanwhile stays his: the server says so.
    QString holder;
    if (!m_service->IsPosRegistered(m_place.PosId, holder))
        m_service->RegisterPos(m_place.PosId);
}

void TqzRetailSale::ClearHungUp()
{
    m_service->ClearHangUpBill(m_place.PosId);
}

// The place and the return mode are not part of the single sale and stay as they are.
void TqzRetailSale::Clear()
{
    m_lines.clear();
    m_card = TqzRetailCard();
    m_giveUp = 0;
    m_pickedBillId = -1;
    m_pickedCode.clear();
}

// A blank code is not sent to the service. Both a blank and an unknown code answer an empty card,
// so callers test IsValid().
TqzRetailCard TqzRetailSale::FindCard(const QString &code)
{
    TqzRetailCard found;
    if (code.trimmed().isEmpty())
        return found;
    TDADataTable cards;
    readTable(m_service->GetVipDataByCode(code.trimmed()), QStringLiteral("VIPCARD"), cards);
    if (cards.IsEmpty())
        return found;
    cards.First();
    found.Id = cards.FieldByName(QStringLiteral("ID_")).AsLargeInt();
    found.Code = cards.FieldByName(QStringLiteral("CODE_")).AsString();
    found.Name = cards.FieldByName(QStringLiteral("NAME_")).AsString();
    found.Score = cards.FieldByName(QStringLiteral("CURSCORE")).AsFloat();
    found.Balance = cards.FieldByName(QStringLiteral("REMAIN")).AsFloat();
    return found;
}

bool TqzRetailSale::CheckPassword(qint64 cardId, const QString &password)
{
    return m_service->CheckVIPPassword(cardId, password);
}

void TqzRetailSale::RefreshCard()
{
    if (!m_card.IsValid())
        return;
    const TqzRetailCard now = FindCard(m_card.Code);
    // Only the same card's figures are taken over; if the code now finds none or another, the old
    // ones stay. The lines are not priced again.
    if (now.Id == m_card.Id) {
        m_card.Score = now.Score;
        m_card.Balance = now.Balance;
    }
}
