#pragma once
// The promotion service: promotions with their goods (promotion prices and
// discounts), partner and store-house lists; reading, saving, deleting and
// listing them, and whether and at what price goods are on promotion, the
// last by the profile's one rule of "goods on promotion here and now"
// (Template/README.md, "Promotions").
//
// A service of logged-in sessions only (pooled, 50 instances), on a
// connection of the caller's profile. Its schema is the file
// Schemas/qzPromotionService.xml, compiled into the program.

#include "qzLibrary_qzPromotionService_Intf.h"
#include "qzSuperService.h"

class TqzPromotionService : public TqzSuperService, public IqzPromotionService
{
public:
    TqzPromotionService();
    ~TqzPromotionService() override;

    // The promotion, its goods, partners and store houses in one stream, in
    // that order (four empty datasets for an unknown id); nothing for a
    // negative id.
    ROBinary GetPromotion(qint64 APromotionId, const StringArray *aTableNameArray) override;
    ROBinary GetPromotionGoods(qint64 APromotionId) override;
    // Applies the deltas "PROMOTION", "PROMOTIONWITHPARTNER",
    // "PROMOTIONWITHSTOREHOUSE" and "PROMOTIONWITHGOODS" the stream holds,
    // in that order, in one transaction; other deltas are ignored.
    void SavePromotion(qint64 APromotionId, const ROBinary &ADataSetDeltas) override;
    // Promotions created from AStartDate to AEndDate (to the second),
    // holding the goods, store house and partner given (negative: any).
    ROBinary GetPromotions(RODateTime AStartDate, RODateTime AEndDate, qint64 AGoodsId, qint64 AStorehouseId,
                           qint64 APartnerId, qint64 AShopId) override;
    // An empty record: bills find their promotion prices with their goods
    // lines.
    std::unique_ptr<PromotionGoods> GetGoodsPromotion(RODateTime ABillDate, qint64 AGoodsId, qint64 AStorehouseId,
                                                      qint64 APartnerId, qint64 AShopId) override;
    // The promotion with its lists.
    void DeletePromotion(qint64 APromotionId) override;
    // The goods on promotion now in the shop (a goods, or all for a
    // negative or 0 id), each with its promotion price and discount.
    ROBinary QueryPromotionGoods(qint64 AGoodsId, qint64 AStorehouseId, qint64 APartnerId, qint64 AShopId,
                                 qint32 APromotionType) override;
    // True with the promotion's id and name when the goods is on promotion
    // now; false leaves both as they came.
    bool IsGoodsInPromotion(qint64 AShopId, qint64 AGoodsId, qint64 AStorehouseId, qint64 APartnerId,
                            qint32 APromotionType, qint64 &APromotionId, QString &APromotionName) override;
    // The running promotions of the kind that already hold, between the
    // dates, the goods of the id set ASessionId (PROMOTION_IDS), which is
    // removed afterwards.
    ROBinary GoodsPromotionCheck(qint64 ASessionId, qint32 APromotionType, RODateTime ABeginDate,
                                 RODateTime AEndDate) override;
};
