#pragma once
// The goods bills this module offers on the shared bill form: purchase
// ("采购单", id 10201, bill type "Purchase") and sale ("销售单", id 10202,
// bill type "Sale"). Both have payments and a due date, recalculate their
// lines as they are edited, and save as header total the exact sum of the
// lines' totals.

#include "Actions/qzBillAction.h"

namespace qzBillActionIds {
inline constexpr qint64 Purchase = 10201; // "采购单"
inline constexpr qint64 Sale = 10202;     // "销售单"
} // namespace qzBillActionIds

class TqzGoodsBillAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    void InitConfig() override;
    // Lines come in (purchase, 1) or go out (sale, -1) as they are made.
    void InitClasses() override;
    // TOTALMONEY := the sum of the lines' TOTALMONEY, added as exact
    // decimals of four places (the currency the fields keep).
    void BeforeSave() override;

protected:
    static void Register(const TqzActionClass &cls, qint64 id, const QString &name, const QString &billTypeCode,
                         TqzActionType type);
};

class TqzPurchaseBillAction : public TqzGoodsBillAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
};

class TqzSaleBillAction : public TqzGoodsBillAction
{
    Q_OBJECT
public:
    static void RegisterSelf(const TqzActionClass &cls);
};
