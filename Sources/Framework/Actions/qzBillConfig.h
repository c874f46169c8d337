#pragma once
// What kind of bill a bill handler edits: flags and values that the
// handler, its helper objects, the bill printer and the bill forms consult.
// The handler makes it, LoadDefaults fills what the action and the client's
// settings say, and a bill action then switches single options on.
//
// The minimum-discount and minimum-sale-price checks it turns on are
// conveniences of the client: the server does not enforce them.

#include "qzConsts.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>

class TqzBillActionBase;

class TqzBillConfiguration
{
public:
    explicit TqzBillConfiguration(TqzBillActionBase *actionHandler) : m_handler(actionHandler) {}
    virtual ~TqzBillConfiguration() = default;

    // BillTypeCode and IsGoodsBill from the handler's action descriptor,
    // CanMultiInfo from the client's setting; the rest as declared below.
    void LoadDefaults();

    QString BillTypeCode;
    bool UseHopeDate = false;
    bool HasPayment = false;
    bool HasBillDiscount = false;
    bool CheckMinDiscount = true;    // the operator's discount limit
    bool MultiStoreHouse = false;    // a store house per line
    bool CanMultiInfo = true;
    bool AutoReCalc = false;         // recalculation
    bool CheckMinSalePrice = false;
    bool UseGridColumnController = true;
    QString RefBillTypeCode;
    QString RefPriceBillTypeCode;
    bool NeedRetailInfo = false;
    bool HasBillExtra = false;       // partner print data
    bool BaseGoodsOnly = false;
    bool IsGoodsBill = false;
    bool GetRecentPrice = true;
    bool GetTrackInfo = true;
    bool GetOtherPriceInfo = true;
    bool GetPromotionInfo = true;
    double DefaultQty = 1.0;
    TqzSequenceSupportType SequenceSupportType = qzConsts::stNone;
    bool AllowEmptyDetail = false;   // saving without goods lines
    bool IsAngencyBill = false;
    qint32 AngencyType = -1;
    bool CostFromStock = false;      // cost tracking
    bool HasFreight = false;
    bool ShowStockQty = false;       // stock display
    bool SelfCalcTotal = false;      // the bill computes its own total
    bool LockUnit = false;
    bool OutGoodsDetail = false;     // outgoing goods lines
    bool DetailRequired = false;     // lines required
    bool HasMission = false;
    bool ShowPartnerAccount = false; // partner account display

    TqzBillActionBase *ActionHandler() const { return m_handler; }

    // BillTypeCode equals the code (or one of the codes), letter case
    // ignored.
    bool IsBillType(const QString &code) const;
    bool IsBillType(const QStringList &codes) const;
    // The action's type as its descriptor records it.
    bool IsActionType(TqzActionType type) const;
    bool IsActionType(std::initializer_list<TqzActionType> types) const;
    // "StockCheck" bills: the option; every other type: the client setting.
    bool GetCanMultiInfo() const;
    virtual bool GetNeedFillMultiInfo() const { return true; }
    // Bill numbers are given when posting (the client setting
    // "NewBillNumberAfterPost").
    bool GetNewBillCodeAfterPost() const;
    // A number is drawn at saving unless numbers are given when posting;
    // the initial-stock bills draw theirs at saving always.
    bool GetNewBillCodeAfterSave() const;

private:
    TqzBillActionBase *m_handler;
};
