#pragma once
// The sale at the till, apart from its window: the goods lines with the
// prices the retail service answers for them (retail, member, the card's
// discount, promotion), the VIP card, the money given up, and what the
// till writes through the retail service: a sale (or a return) saved and
// posted in one call, a sale hung up at the terminal (BILLSTATUS 3) and
// one picked up again. Amounts are kept to the cent.
//
//     TqzRetailSale sale(service, {posId, storeHouseId, shopId, userId});
//     sale.Add(goods, 1);                 // priced by GetRetailPriceInfo
//     sale.SetCard(card);                 // the lines priced again
//     const TqzRetailReceipt done = sale.Settle({{cashId, 20}}, 20);

#include "ROTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class IqzRetailService;
class TDADataTable;

// Which of the prices a line is sold at (the retail service's price type).
enum class TqzRetailPriceKind { Retail = 0, Member = 1, CardDiscount = 2, Promotion = 3, ByHand = 9 };

struct TqzRetailLine
{
    qint64 GoodsId = 0;
    qint64 BaseGoodsId = 0;
    double Rate = 1;
    QString Code, BarCode, Name, Unit;
    double Qty = 1;
    double RetailPrice = 0;
    double MemberPrice = 0;
    double PromotionPrice = 0;
    double DiscountRate = 100;
    TqzRetailPriceKind Kind = TqzRetailPriceKind::Retail;
    // What one unit is sold at.
    double Price = 0;

    double Money() const;
};

// A VIP card as the till shows it; Id -1 for none.
struct TqzRetailCard
{
    qint64 Id = -1;
    QString Code, Name;
    double Score = 0;
    double Balance = 0;
    bool IsValid() const { return Id > 0; }
};

struct TqzRetailPayment
{
    qint64 TypeId = 0;
    double Money = 0;
    // Paid in cash: the change is given from it.
    bool Cash = false;
};

// Where the till sells and who sells.
struct TqzRetailPlace
{
    qint64 PosId = 0;
    qint64 StoreHouseId = 0;
    qint64 ShopId = 0;
    qint64 UserId = 0;
};

// What a settled sale came to.
struct TqzRetailReceipt
{
    qint64 BillId = 0;
    QString Code;
    double Due = 0;
    double Received = 0;
    double Change = 0;
};

// A hung-up sale of the terminal that may be picked up.
struct TqzHungUpBill
{
    qint64 BillId = 0;
    QString Code;
    QDateTime Date;
    double Money = 0;
    int Lines = 0;
};

class TqzRetailSale
{
public:
    TqzRetailSale(std::shared_ptr<IqzRetailService> service, const TqzRetailPlace &place);
    ~TqzRetailSale();

    const TqzRetailPlace &Place() const { return m_place; }
    void SetStoreHouse(qint64 storeHouseId);

    // A return takes goods back (RETAILRETURN): only while no line is
    // entered.
    bool IsReturn() const { return m_isReturn; }
    void SetReturn(bool on);

    const QList<TqzRetailLine> &Lines() const { return m_lines; }
    bool IsEmpty() const { return m_lines.isEmpty(); }
    // The goods once more: a line of the same goods sold at its own price
    // takes the quantity; otherwise a new line priced by the service.
    // Answers the line's index.
    int Add(TqzRetailLine goods, double qty);
    void SetQty(int index, double qty);
    // The price by hand (the user's permit is the caller's to check).
    void SetPrice(int index, double price);
    void Remove(int index);

    const TqzRetailCard &Card() const { return m_card; }
    // The card for the sale (its password checked by the caller through
    // the service); every line is priced again for it.
    void SetCard(const TqzRetailCard &card);
    void ClearCard();

    // Money given up off the total (rounded to the cent).
    double GiveUp() const { return m_giveUp; }
    void SetGiveUp(double money);

    // The lines' money, and what is due after the money given up.
    double Total() const;
    double Due() const;
    double Qty() const;

    // Saves and posts the sale (or return) with its payments, which must
    // come to what is due; received is what the customer handed over
    // (the change is the rest). The sale starts afresh afterwards.
    TqzRetailReceipt Settle(const QList<TqzRetailPayment> &payments, double received);
    // Parks the sale at the terminal (a bill of status 3) and starts
    // afresh; answers the bill's id.
    qint64 HangUp();
    // Today's hung-up sales of the user at this terminal.
    QList<TqzHungUpBill> HungUpBills();
    // Takes a hung-up sale back into the till, replacing what it holds;
    // it is written over when settled or hung up again.
    void PickUp(qint64 billId);
    // Deletes the terminal's hung-up sales.
    void ClearHungUp();
    // Empties the till (a picked-up bill stays hung up).
    void Clear();

    // The card of that code valid today, with its score and balance;
    // Id -1 when there is none.
    TqzRetailCard FindCard(const QString &code);
    bool CheckPassword(qint64 cardId, const QString &password);
    // The score and balance of the card now.
    void RefreshCard();

    std::shared_ptr<IqzRetailService> Service() const { return m_service; }
    static double Cents(double money);

private:
    void price(TqzRetailLine &line);
    // The terminal registered again when no session holds it (after the
    // till's session was logged in anew).
    void keepTerminal();
    // The bill's tables, new or the picked-up bill's, filled with the sale
    // and written as one delta stream.
    ROBinary deltas(qint64 &billId, int status, const QString &code, const QList<TqzRetailPayment> &payments,
                    double received);

    std::shared_ptr<IqzRetailService> m_service;
    TqzRetailPlace m_place;
    bool m_isReturn = false;
    QList<TqzRetailLine> m_lines;
    TqzRetailCard m_card;
    double m_giveUp = 0;
    qint64 m_pickedBillId = -1;
    // The code the picked-up sale was given when it was hung up.
    QString m_pickedCode;
};
