// What a user's permits allow of the bills a call writes: the permits of the
// client action that enters bills of the type (new, edit, delete), the
// bills of other users, and the limits the bill form holds sales to.
//
// The deltas' bills are read as they were stored before the deltas are
// applied, and looked at again after, in the same transaction: what the
// deltas did to each bill (made it, changed it, deleted it) decides the
// permit, whichever path carried them (SaveBillData, SaveDiscardedBillData,
// UpdateData).

#include "qzBillService_Impl.h"

#include "qzBillRows.h"

#include "qzExceptions.h"
#include "qzGuardedActions.h"

#include "DADelta.h"
#include "DASchema.h"
#include "IBCQuery.h"

#include <algorithm>
#include <utility>

namespace {

// Sale bills and repair bills, whose discounts the bill form holds to the
// user's "最低销售折扣权限" (it fills their lines at that discount at least
// and refuses a lower one typed in).
bool discountsLimited(const QString &typeCode)
{
    static const QStringList types = {QStringLiteral("SALEORDER"),  QStringLiteral("SALE"),
                                      QStringLiteral("SALERETURN"), QStringLiteral("SALEANDRETURN"),
                                      QStringLiteral("ANGENCYOUT"), QStringLiteral("ANGENCYOUTRETURN"),
                                      QStringLiteral("DOREPAIR")};
    return types.contains(typeCode.trimmed().toUpper());
}

// The repair bill's form holds its prices to the goods' minimum sale price.
bool minimumPriceLimited(const QString &typeCode)
{
    return typeCode.trimmed().compare(QLatin1String("DOREPAIR"), Qt::CaseInsensitive) == 0;
}

QString twoPlaces(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

std::optional<TqzBillService::TqzStoredBill> TqzBillService::ReadStoredBill(qint64 billId)
{
    TIBCQuery bill(Connection());
    bill.SetSQL(QStringLiteral("SELECT BILLTYPE_ID, COALESCE(BILLMAKER_ID, -1) FROM BILL WHERE ID_ = :ID"));
    bill.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    bill.Open();
    if (bill.Eof())
        return std::nullopt;
    return TqzStoredBill{bill.Field(0).IsNull() ? -1 : bill.Field(0).AsLargeInt(), bill.Field(1).AsLargeInt()};
}

QList<qint64> TqzBillService::BillsOfDeltas(const QList<TDADelta *> &deltas)
{
    QList<qint64> bills;
    const auto add = [&bills](const QVariant &bill) {
        if (!bill.isNull() && !bills.contains(bill.toLongLong()))
            bills << bill.toLongLong();
    };
    for (const TDADelta *delta : deltas) {
        const TDASchemaDataTable *definition = Schema()->FindDataset(delta->LogicalName());
        const TqzBillRowTable *d = definition ? FindBillRowTableOfTable(definition->TargetTable) : nullptr;
        if (!d)
            continue;
        const QString owner = QLatin1String(d->owner);
        TIBCQuery stored(Connection());
        stored.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE ID_ = :ID").arg(owner, QLatin1String(d->table)));
        for (int i = 0; i < delta->Count(); ++i) {
            const TDAChangeType change = delta->Change(i).ChangeType;
            if (change != TDAChangeType::Delete && delta->HasField(owner))
                add(delta->NewValue(i, owner));
            // The row as it is stored, found by its key as the change finds
            // it: an insert under a stored row's key changes that row.
            if (!delta->HasField(QStringLiteral("ID_")))
                continue;
            for (const QVariant &id : {delta->OldValue(i, QStringLiteral("ID_")), delta->NewValue(i, QStringLiteral("ID_"))}) {
                if (id.isNull())
                    continue;
                stored.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id.toLongLong());
                stored.Open();
                if (!stored.Eof())
                    add(stored.Field(0).Value());
                stored.Close();
            }
        }
    }
    return bills;
}

void TqzBillService::DoBeforeDeltasApplied(const QList<TDADelta *> &deltas)
{
    fBillsBefore.clear();
    for (const qint64 bill : BillsOfDeltas(deltas))
        fBillsBefore.insert(bill, ReadStoredBill(bill));
}

void TqzBillService::DoAfterDeltasApplied(const QList<TDADelta *> &deltas)
{
    const QHash<qint64, std::optional<TqzStoredBill>> before = std::exchange(fBillsBefore, {});
    QList<qint64> bills = before.keys();
    for (const qint64 bill : BillsOfDeltas(deltas))
        if (!bills.contains(bill))
            bills << bill;
    std::sort(bills.begin(), bills.end());

    const qint64 user = SessionUserId();
    for (const qint64 bill : bills) {
        // A bill found only now was there before as far as the deltas
        // tell: they changed it.
        const std::optional<TqzStoredBill> was = before.value(bill, ReadStoredBill(bill));
        const std::optional<TqzStoredBill> is = ReadStoredBill(bill);
        if (was) {
            // The bill form changes, discards only what the user may
            // change: his own bills, or anyone's with "修改其它人单据".
            RequireModifyBillOf(Connection(), user, was->maker);
            RequireBillTypePermit(Connection(), user, was->type, is ? ptEdit : ptDelete);
            if (is && is->type != was->type)
                RequireBillTypePermit(Connection(), user, is->type, ptNew);
        } else if (is) {
            RequireBillTypePermit(Connection(), user, is->type, ptNew);
        }
        if (is)
            RequireBillPermits(bill, user);
    }
}

QString TqzBillService::TakenOverFromReference(const QString &kept)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM BILLDETAIL R JOIN BILL RB ON RB.ID_ = R.BILL_ID "
                          "WHERE R.BILL_ID = D.REFBILL_ID AND R.BILL_ID <> D.BILL_ID AND RB.BILLSTATUS = 1 "
                          "AND (D.REFBILLDETAIL_ID IS NULL OR R.ID_ = D.REFBILLDETAIL_ID) AND R.GOODS_ID = D.GOODS_ID "
                          "AND %1)")
        .arg(kept);
}

void TqzBillService::RequireSaleLimits(qint64 billId, qint64 userId)
{
    if (userId == 0)
        return;
    const QString typeCode = ReadBillTypeCodeOfBill(billId);
    const bool discounts = discountsLimited(typeCode);
    const bool minimumPrices = minimumPriceLimited(typeCode) && !HasNamedPermit(Connection(), userId, qzNamedPermits::BelowMinSalePrice);
    if (!discounts && !minimumPrices)
        return;

    // A discount or price that came with a posted bill the bill or line
    // refers to (an order called up, a sale taken back) is that bill's, as
    // the bill form copies it unchecked.
    if (discounts) {
        const double minimum = MinSaleDiscountOf(Connection(), userId);
        TIBCQuery below(Connection());
        below.SetSQL(QStringLiteral(
            "SELECT 1 FROM BILL B WHERE B.ID_ = :ID AND ROUND(COALESCE(B.DISCRATE, 100), 2) < :MINIMUM "
            "AND NOT EXISTS (SELECT 1 FROM BILL R WHERE R.ID_ = B.REFBILL_ID AND R.ID_ <> B.ID_ AND R.BILLSTATUS = 1 "
            "AND COALESCE(R.DISCRATE, 100) <= COALESCE(B.DISCRATE, 100) + 0.005) "
            "UNION ALL "
            "SELECT 1 FROM BILLDETAIL D WHERE D.BILL_ID = :ID AND D.GOODS_ID IS NOT NULL "
            "AND ROUND(COALESCE(D.DISCRATE, 100), 2) < :MINIMUM "
            "AND NOT ") + TakenOverFromReference(QStringLiteral("COALESCE(R.DISCRATE, 100) <= COALESCE(D.DISCRATE, 100) + 0.005")));
        below.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
        below.ParamByName(QStringLiteral("MINIMUM")).SetAsFloat(minimum);
        below.Open();
        if (!below.Eof())
            throw EqzError(QStringLiteral("已超出该操作员的最高打折权限 ％%1 !").arg(twoPlaces(minimum)));
    }

    if (minimumPrices) {
        // The first of the line's prices that is below the minimum, in the
        // order the bill form looks at them.
        TIBCQuery lines(Connection());
        lines.SetSQL(QStringLiteral(
            "SELECT P.PRICE, D.PRICE, D.DISCPRICE, D.TAXPRICE FROM BILLDETAIL D "
            "JOIN GOODSPRICES P ON P.GOODSID = D.GOODS_ID AND P.PRICEID = 7 AND P.SHOPID = :SHOP "
            "WHERE D.BILL_ID = :ID AND COALESCE(D.PRICE, 0) <> 0 AND P.PRICE > 0 "
            "AND (P.PRICE > D.PRICE OR P.PRICE > D.DISCPRICE OR D.TAXPRICE < P.PRICE) "
            "AND NOT ") + TakenOverFromReference(QStringLiteral("R.PRICE = D.PRICE")) + QStringLiteral(" ORDER BY D.POSINDEX, D.ID_"));
        lines.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
        lines.ParamByName(QStringLiteral("SHOP")).SetAsLargeInt(SessionShopId());
        lines.Open();
        if (!lines.Eof()) {
            const double minimum = lines.Field(0).AsFloat();
            QString text = QStringLiteral("含税单价不能低于此商品的最低售价");
            if (minimum > lines.Field(1).AsFloat())
                text = QStringLiteral("销售单价不能低于此商品的最低售价");
            else if (!lines.Field(2).IsNull() && minimum > lines.Field(2).AsFloat())
                text = QStringLiteral("折后单价不能低于此商品的最低售价");
            throw EqzError(text + QStringLiteral("\"%1\"").arg(twoPlaces(minimum)));
        }
    }
}
