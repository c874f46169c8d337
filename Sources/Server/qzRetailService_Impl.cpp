// The retail service's frame and its reads: bills as the point of sale
// shows, prints and picks them up, stepping through retail bills, prices
// for a card and VIP cards. Reads open no transaction; every value they put
// into a statement is bound.

#include "qzRetailService_Impl.h"

#include "fServerDataModule.h"
#include "qzDecimal.h"
#include "qzDeltaGuard.h"
#include "qzExceptions.h"
#include "qzIdValue.h"
#include "qzLibrary_qzRetailService_Invk.h"
#include "qzLoginThrottle.h"
#include "qzPasswordHash.h"
#include "qzServerObject.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"

#include "DADataset.h"
#include "IBCQuery.h"

namespace {

// Registers the service with a pooled factory and answers the read calls of the till. Reads by
// dataset name take a statement from the schema set in the constructor, fill its parameters or
// conditions and stream the result; id steps, counts and password lookups run their own TIBCQuery
// on the session's connection. Pricing shares the procedure P_GETRETAILPRICEINFO with the save
// path, so what the till is told here must agree with what the save computes later.
// CheckVIPPassword can write: a right password may store a hash, in a transaction of its own.
const std::unique_ptr<TROClassFactory> kRetailServiceFactory = qzServiceRegistration::PooledBusinessService<TqzRetailService>(
    QStringLiteral("qzRetailService"), TqzRetailService_Invoker::ServiceInfo());

using Op = TDAWhereOperator;

// A price of the procedure as the client's Currency: rounded to four places.
ROCurrency retailCurrencyOf(const TDAField &field)
{
    // The field gives a whole number scaled by ten thousand, so it enters as a raw value: a price
    // of 12.5 arrives as 125000. The save path divides the same number by 10000.
    return ROCurrency::fromRaw(field.AsCurrency());
}

// The rate is a percentage. SaleMaker rounds it to four places in the same way before it works out
// a discounted price, so a change here must be made there too.
double rateOf(const TDAField &field)
{
    return TqzDecimal::FromDouble(field.AsFloat()).RoundedDouble(4);
}

} // namespace

TqzRetailService::TqzRetailService()
{
    SetSchema(ClassSchema<TqzRetailService>(QStringLiteral(":/qzServer/Schemas/qzRetailService.xml"),
                                            ServerDataDictionary()));
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
}

TqzRetailService::~TqzRetailService() = default;

// --- bills ---------------------------------------------------------------------------

ROBinary TqzRetailService::GetRetailBill(qint64 ABillId, const StringArray *)
{
    // The head is opened first because the card's id is known only from the bill.
    const auto bill = NewDataSet(QStringLiteral("BILL"));
    bill->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, idValue(ABillId));
    bill->Open();
    // -1 stands for no card, whether the bill is unknown or names none. The card dataset is still
    // built with it, so VIPCARD keeps its place in the stream.
    const qint64 cardId = bill->Eof() || bill->FieldByName(QStringLiteral("CARD_ID")).IsNull()
                              ? -1
                              : bill->FieldByName(QStringLiteral("CARD_ID")).AsLargeInt();
    bill->Close();

    const auto lines = NewDataSet(QStringLiteral("BILLDETAIL"));
    lines->Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, idValue(ABillId));
    const auto retailPayment = NewDataSet(QStringLiteral("RETAILPAYMENT"));
    retailPayment->Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, idValue(ABillId));
    const auto goods = NewDataSet(QStringLiteral("RetailGoods"));
    goods->ParamByName(QStringLiteral("ABILL_ID")).SetValue(idValue(ABillId));
    const auto card = NewDataSet(QStringLiteral("VIPCARD"));
    card->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, idValue(cardId));
    const auto payments = NewDataSet(QStringLiteral("BILLPAYMENT"));
    payments->Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, idValue(ABillId));
    // The list holds bare pointers; the local owners keep the datasets alive until the stream is
    // built. The order is the one the header promises.
    return StreamDataSets({bill.get(), lines.get(), retailPayment.get(), goods.get(), card.get(), payments.get()});
}

ROBinary TqzRetailService::GetRetailBillPrint(qint64 ABillId, const StringArray *)
{
    const auto head = NewDataSet(QStringLiteral("RETAIL_PRINT"));
    // The two print statements call their parameter ABILLID, while RetailGoods calls it ABILL_ID;
    // each name must match its statement in the schema.
    head->ParamByName(QStringLiteral("ABILLID")).SetValue(idValue(ABillId));
    const auto lines = NewDataSet(QStringLiteral("RETAILDETAIL_PRINT"));
    lines->ParamByName(QStringLiteral("ABILLID")).SetValue(idValue(ABillId));
    const auto payment = NewDataSet(QStringLiteral("RETAILPAYMENT_PRINT"));
    payment->Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, idValue(ABillId));
    return StreamDataSets({head.get(), lines.get(), payment.get()});
}

ROBinary TqzRetailService::GetRetailGoods(qint64 ABillId)
{
    return ReadDataSet(QStringLiteral("RetailGoods"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("ABILL_ID")).SetValue(idValue(ABillId));
    });
}

ROBinary TqzRetailService::GetBillGoodsForSelect(qint64 ABillId)
{
    return GetRetailGoods(ABillId);
}

ROBinary TqzRetailService::GetBillToPickup(qint64 AUserId, const StringArray *)
{
    // A hung-up sale is its cashier's to pick up.
    if (AUserId != SessionObject()->UserId())
        throw EqzError(QStringLiteral("只能取自己的挂单！"));
    const auto bills = NewDataSet(QStringLiteral("RetailBillToPick"));
    bills->ParamByName(QStringLiteral("BILLMAKER_ID")).SetValue(idValue(AUserId));
    // The lines are selected by cashier too, not by bill id, so both datasets must be given the
    // same user.
    const auto lines = NewDataSet(QStringLiteral("RetailDetailToPick"));
    lines->ParamByName(QStringLiteral("BILLMAKER_ID")).SetValue(idValue(AUserId));
    return StreamDataSets({bills.get(), lines.get()});
}

// The neighbour is found by id, not by date or code: the smallest id above the current one, or the
// largest below it. Among bills 10, 14 and 20, stepping from 14 gives 20 or 10. The current id
// need not exist itself. The pieces put into the text are fixed literals chosen by the flags; ids
// are bound.
qint64 TqzRetailService::NeighbourBillId(qint64 currentBillId, bool canViewOtherBill, bool canDoReturn, bool next)
{
    // Bills of every status count; a cashier who may not see the others'
    // bills steps through his own.
    QString sql = QStringLiteral("SELECT %1(ID_) FROM BILL WHERE ID_ %2 :ID AND BILLTYPE_ID IN "
                                 "(SELECT ID_ FROM BILLTYPE WHERE CODE_ IN ('RETAIL'%3))")
                      .arg(next ? QLatin1String("MIN") : QLatin1String("MAX"),
                           next ? QLatin1String(">") : QLatin1String("<"),
                           canDoReturn ? QLatin1String(", 'RETAILRETURN'") : QLatin1String(""));
    if (!canViewOtherBill)
        sql += QStringLiteral(" AND BILLMAKER_ID = :USERID");
    TIBCQuery query(Connection());
    query.SetSQL(sql);
    query.ParamByName(QStringLiteral("ID")).SetAsLargeInt(currentBillId);
    // This must follow the same condition that added :USERID to the text, since the statement
    // otherwise has no such parameter.
    if (!canViewOtherBill)
        query.ParamByName(QStringLiteral("USERID")).SetAsLargeInt(SessionObject()->UserId());
    query.Open();
    // MIN and MAX answer one row even when no bill matches, with null in it, so the test for an
    // empty result alone would not catch the end of the list.
    if (query.Eof() || query.Field(0).IsNull() || query.Field(0).AsLargeInt() == 0)
        return -1;
    return query.Field(0).AsLargeInt();
}

qint64 TqzRetailService::GetPrevBillId(qint64 ACurrentBillId, bool ACanViewOtherBill, bool ACanDoReturn)
{
    return NeighbourBillId(ACurrentBillId, ACanViewOtherBill, ACanDoReturn, false);
}

qint64 TqzRetailService::GetNextBillId(qint64 ACurrentBillId, bool ACanViewOtherBill, bool ACanDoReturn)
{
    return NeighbourBillId(ACurrentBillId, ACanViewOtherBill, ACanDoReturn, true);
}

// --- prices and VIP cards ----------------------------------------------------------------

bool TqzRetailService::GetVIPPrice(qint64 AGoodsId, qint64 AVIPId, ROCurrency &ARETAILPRICE, ROCurrency &AVIPPRICE,
                                   double &ADISCOUNTRATE)
{
    // Any shop and store house: the procedure takes null for those.
    const auto price = NewDataSet(QStringLiteral("P_GETRETAILPRICEINFO"));
    price->ParamByName(QStringLiteral("GOODSID")).SetValue(idValue(AGoodsId));
    price->ParamByName(QStringLiteral("CARDID")).SetValue(idValue(AVIPId));
    price->Open();
    if (price->Eof())
        return false;
    ARETAILPRICE = retailCurrencyOf(price->FieldByName(QStringLiteral("RETAILPRICE")));
    AVIPPRICE = retailCurrencyOf(price->FieldByName(QStringLiteral("VIPPRICE")));
    ADISCOUNTRATE = rateOf(price->FieldByName(QStringLiteral("DISCOUNTRATE")));
    return true;
}

void TqzRetailService::GetRetailPriceInfo(qint64 AStorehouseId, qint64 AGoodsId, qint64 ACardId,
                                          ROCurrency &ARetailPrice, ROCurrency &AVIPPrice,
                                          ROCurrency &APromotionPrice, double &ADiscountRate, qint32 &APriceType)
{
    const auto price = NewDataSet(QStringLiteral("P_GETRETAILPRICEINFO"));
    // The shop comes from the session, as it does in the save, so that both ask for the price with
    // the same shop.
    price->ParamByName(QStringLiteral("SHOPID")).SetValue(idValue(SessionObject()->GetShopId()));
    price->ParamByName(QStringLiteral("STOREHOUSEID")).SetValue(idValue(AStorehouseId));
    price->ParamByName(QStringLiteral("GOODSID")).SetValue(idValue(AGoodsId));
    price->ParamByName(QStringLiteral("CARDID")).SetValue(idValue(ACardId));
    price->Open();
    // Goods the profile does not price have no row: nothing to charge.
    if (price->Eof()) {
        // The save also starts from a rule price of 0 when there is no row, so any other price for
        // such goods then needs the permit to price by hand.
        ARetailPrice = AVIPPrice = APromotionPrice = ROCurrency{};
        ADiscountRate = 0;
        APriceType = 0;
        return;
    }
    ARetailPrice = retailCurrencyOf(price->FieldByName(QStringLiteral("RETAILPRICE")));
    AVIPPrice = retailCurrencyOf(price->FieldByName(QStringLiteral("VIPPRICE")));
    APromotionPrice = retailCurrencyOf(price->FieldByName(QStringLiteral("PROMOTIONPRICE")));
    ADiscountRate = rateOf(price->FieldByName(QStringLiteral("DISCOUNTRATE")));
    // The save reads this as 1 member price, 2 card discount, 3 promotion price, anything else
    // retail price. With type 2, a retail price of 10 and a rate of 88 give 8.8.
    APriceType = price->FieldByName(QStringLiteral("PRICETYPE")).AsInteger();
}

bool TqzRetailService::IsVIPUsed(qint64 AVIPCardId)
{
    TIBCQuery query(Connection());
    // No status is filtered, so a draft or a hung-up sale that names the card counts as use.
    query.SetSQL(QStringLiteral("SELECT COUNT(1) FROM BILL WHERE CARD_ID = :ID"));
    query.ParamByName(QStringLiteral("ID")).SetAsLargeInt(AVIPCardId);
    query.Open();
    return !query.Eof() && query.Field(0).AsLargeInt() > 0;
}

ROBinary TqzRetailService::GetVipDataByCode(const QString &ACode)
{
    return ReadDataSet(QStringLiteral("VIPCARD"), [&](TDADataset &ds) {
        // The code is passed as a value, and the added text is fixed. A card whose last day is
        // today still matches, by the database server's date.
        ds.Where()
            .AddCondition(QStringLiteral("CODE_"), Op::Equal, ACode)
            .AddText(QStringLiteral("EXTRACTDATE(VALIDITYDATE) >= CURRENT_DATE"));
    });
}

bool TqzRetailService::CheckVIPPassword(qint64 AVIPCardId, const QString &APassword)
{
    // A card's password is guessed no faster than a user's: after a few
    // wrong ones for the card, or from the till's address, the next check
    // waits (qzLoginThrottle.h).
    TqzLoginThrottle &throttle = VipPasswordThrottle();
    // The account is made from the connection name and the card id, so equal card ids under
    // different connections are told apart.
    TqzLoginThrottle::Attempt attempt = throttle.Begin(
        SessionObject()->ClientAddress(), TqzLoginThrottle::AccountOf(SessionObject()->ConnectionName(), AVIPCardId));
    // A caller who must wait is turned away before the password is looked at. The wait is rounded
    // up to whole seconds: 1500 ms is shown as 2, and 1 ms as 1, never 0.
    if (attempt.WaitMs() > 0)
        throw EqzError(VipPasswordWaitText.arg((attempt.WaitMs() + 999) / 1000));
    const bool right = vipPasswordMatches(AVIPCardId, APassword);
    if (right)
        attempt.Succeeded();
    else
        attempt.Failed();
    return right;
}

bool TqzRetailService::vipPasswordMatches(qint64 AVIPCardId, const QString &APassword)
{
    // The hash the server keeps apart from the card.
    TIBCQuery kept(Connection());
    kept.SetSQL(QStringLiteral("SELECT PASSWD FROM VIPCARDPASSWD WHERE VIPCARD_ID = :ID"));
    kept.ParamByName(QStringLiteral("ID")).SetAsLargeInt(AVIPCardId);
    kept.Open();
    // A row here settles the answer, right or wrong; the card's own column is then not consulted.
    if (!kept.Eof())
        return TqzPasswordHash::Matches(APassword, kept.Field(0).AsString());
    kept.Close();

    TIBCQuery card(Connection());
    card.SetSQL(QStringLiteral("SELECT COALESCE(PASSWD, '') FROM VIPCARD WHERE ID_ = :ID"));
    card.ParamByName(QStringLiteral("ID")).SetAsLargeInt(AVIPCardId);
    card.Open();
    // An unknown card fails even with an empty password, unlike a known card that has none.
    if (card.Eof())
        return false;
    const QString onCard = card.Field(0).AsString();
    card.Close();
    // COALESCE has made a null password empty, so both cases end here and nothing is stored for
    // them.
    if (onCard.isEmpty())
        return APassword.isEmpty();
    // The mask without a hash opens nothing.
    if (onCard == TqzDeltaGuard::VipPasswordMask)
        return false;
    // An older profile kept the password on the card, in the clear or as
    // its hash: once it is known to be right it is kept apart, as every
    // password set since is.
    const bool right = TqzPasswordHash::IsStoredForm(onCard) ? TqzPasswordHash::Matches(APassword, onCard)
                                                             : TqzPasswordHash::SameText(APassword, onCard);
    // This must come before the storing below, or a wrong guess would become the card's password.
    if (!right)
        return false;
    // A value already in stored form is moved unchanged, since hashing it again would make the
    // password fail; clear text is hashed first. Later checks then end at the first query.
    const QString hash = TqzPasswordHash::IsStoredForm(onCard) ? onCard : TqzPasswordHash::StoredForm(APassword);
    RunInTransaction([&] { TqzDeltaGuard::StoreVipPassword(Connection(), AVIPCardId, hash); });
    return true;
}
