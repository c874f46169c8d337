// What a user's permits allow of the bills a call writes: the permits of the
// client action that enters bills of the type (new, edit, delete), the
// bills of other users, and the limits the bill form holds sales to.
//
// The deltas' bills are read as they were stored before the deltas are
// applied, and looked at again after, in the same transaction: what the
// deltas did to each bill (made it, changed it, deleted it) decides the
// permit, whichever path carried them (SaveBillData, SaveDiscardedBillData,
// UpdateData). The rules are the profile's guards' (qzGuardedActions.h),
// which hold a client's own statements to the same ones.

#include "qzBillService_Impl.h"

#include "qzBillRows.h"

#include "qzGuardedActions.h"

#include "DADelta.h"
#include "DASchema.h"
#include "IBCQuery.h"

#include <algorithm>
#include <utility>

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

void TqzBillService::RequireSaleLimits(qint64 billId, qint64 userId)
{
    RequireBillSaleLimits(Connection(), userId, billId, SessionShopId());
}
