/*
 * Builds the deltas of a new bill from plain values. BillDelta and BillLineDelta lay down the
 * field lists, and NewBillDeltas fills them with one header row and one row per line, then packs
 * both into one stream. The names used in the inserts have to match those field lists, so a new
 * field needs a change in both places.
 */
#include "BillDeltas.h"

#include "TestStreams.h"

namespace TestSupport {

TDADelta BillDelta()
{
    using F = TDAFieldDef;
    using T = TDADataType;
    return TDADelta(QStringLiteral("Bill"),
                    {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILLDATE"), T::DateTime),
                     F(QStringLiteral("BILLTYPE_ID"), T::LargeInt), F(QStringLiteral("SRCSHOP_ID"), T::LargeInt),
                     F(QStringLiteral("DESTSTOREHOUSE_ID"), T::LargeInt),
                     F(QStringLiteral("SRCSTOREHOUSE_ID"), T::LargeInt), F(QStringLiteral("PARTNER_ID"), T::LargeInt),
                     F(QStringLiteral("BILLSTATUS"), T::SmallInt), F(QStringLiteral("BILLMAKER_ID"), T::LargeInt),
                     F(QStringLiteral("TOTALMONEY"), T::Float), F(QStringLiteral("REMARK"), T::String, 400)});
}

TDADelta BillLineDelta()
{
    using F = TDAFieldDef;
    using T = TDADataType;
    return TDADelta(QStringLiteral("BillDetail"),
                    {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILL_ID"), T::LargeInt),
                     F(QStringLiteral("GOODS_ID"), T::LargeInt), F(QStringLiteral("BASEGOODSID"), T::LargeInt),
                     F(QStringLiteral("GOODSRATE"), T::Float), F(QStringLiteral("QTY"), T::Float),
                     F(QStringLiteral("PRICE"), T::Float), F(QStringLiteral("DISCRATE"), T::Float),
                     F(QStringLiteral("DISCPRICE"), T::Float), F(QStringLiteral("TOTALMONEY"), T::Float),
                     F(QStringLiteral("COSTPRICE"), T::Float), F(QStringLiteral("COSTPRICE2"), T::Float),
                     F(QStringLiteral("INOUT"), T::SmallInt),
                     F(QStringLiteral("DESTSTOREHOUSE_ID"), T::LargeInt),
                     F(QStringLiteral("SRCSTOREHOUSE_ID"), T::LargeInt), F(QStringLiteral("BATCH_ID"), T::LargeInt),
                     F(QStringLiteral("POSINDEX"), T::Float)});
}

ROBinary NewBillDeltas(qint64 id, qint64 typeId, const QDateTime &date, const QVariant &partner,
                       const QList<BillLine> &lines, qint64 maker)
{
    TDADelta header = BillDelta();
    TDADelta detail = BillLineDelta();
    double total = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const BillLine &l = lines[i];
        // The rate is a percentage: a price of 50 at a rate of 80 gives 50 * 80 / 100 = 40, and a
        // quantity of 3 adds 120 to the total.
        const double discPrice = l.price * l.discRate / 100;
        total += l.qty * discPrice;
        detail.AddInsert({{"ID_", id + 1 + i}, {"BILL_ID", id}, {"GOODS_ID", l.goods},
                          {"BASEGOODSID", l.baseGoods ? l.baseGoods : l.goods}, {"GOODSRATE", l.rate},
                          {"QTY", l.qty}, {"PRICE", l.price}, {"DISCRATE", l.discRate}, {"DISCPRICE", discPrice},
                          {"TOTALMONEY", l.qty * discPrice}, {"COSTPRICE", l.costPrice},
                          {"COSTPRICE2", l.newCostPrice}, {"INOUT", l.inOut},
                          {"DESTSTOREHOUSE_ID", l.store}, {"SRCSTOREHOUSE_ID", l.srcStore},
                          {"BATCH_ID", l.batch}, {"POSINDEX", i + 1}});
    }
    // Added after the loop because TOTALMONEY needs the finished sum. The store houses come from
    // the first line alone; without lines both are null and the total is 0.
    header.AddInsert({{"ID_", id}, {"BILLDATE", date}, {"BILLTYPE_ID", typeId}, {"SRCSHOP_ID", 2},
                      {"DESTSTOREHOUSE_ID", lines.isEmpty() ? QVariant() : QVariant(lines[0].store)},
                      {"SRCSTOREHOUSE_ID", lines.isEmpty() ? QVariant() : lines[0].srcStore},
                      {"PARTNER_ID", partner}, {"BILLSTATUS", 0}, {"BILLMAKER_ID", maker},
                      {"TOTALMONEY", total}});
    return DeltaStream({header, detail});
}

} // namespace TestSupport
