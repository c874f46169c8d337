#include "qzBillRows.h"

#include "qzDateTime.h"
#include "qzExceptions.h"

#include "DADelta.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

namespace {

// The orders (106 sales order, 108 purchase order) stay editable once
// posted.
bool isOrderType(qint64 type)
{
    return type == 106 || type == 108;
}

} // namespace

const std::vector<TqzBillRowTable> &BillRowTables()
{
    static const std::vector<TqzBillRowTable> tables = {
        {"Bill", "BILL", "ID_"},
        {"BillDetail", "BILLDETAIL", "BILL_ID"},
        {"BillPayment", "BILLPAYMENT", "BILL_ID"},
        {"RetailPayment", "RETAILPAYMENT", "BILL_ID"},
        {"BillExtra", "BILLEXTRA", "BILL_ID"},
        {"SequenceDetail", "SEQUENCEDETAIL", "BILLID"},
    };
    return tables;
}

const TqzBillRowTable *FindBillRowTableOfDataset(const QString &dataset)
{
    for (const TqzBillRowTable &t : BillRowTables()) {
        if (dataset.compare(QLatin1String(t.dataset), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const TqzBillRowTable *FindBillRowTableOfTable(const QString &table)
{
    for (const TqzBillRowTable &t : BillRowTables()) {
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

bool IsPostedOrder(TIBCConnection &connection, qint64 billId)
{
    TIBCQuery bill(connection);
    bill.SetSQL(QStringLiteral("SELECT BILLSTATUS, BILLTYPE_ID FROM BILL WHERE ID_ = :ID"));
    bill.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    bill.Open();
    const bool posted = !bill.Eof() && bill.Field(0).AsInteger() != 0 && bill.Field(0).AsInteger() != 3
                        && isOrderType(bill.Field(1).AsLargeInt());
    bill.Close();
    return posted;
}

void RefuseBillNotEditable(TIBCConnection &connection, qint64 billId)
{
    TIBCQuery bill(connection);
    // Before a save's lock, outside its transaction: in the connection's
    // read-only one, which costs no write of the database's header.
    if (!connection.InTransaction())
        bill.SetTransaction(&connection.ReadTransaction());
    bill.SetSQL(QStringLiteral("SELECT B.BILLSTATUS, B.BILLTYPE_ID, B.MD_, E.NAME_ FROM BILL B "
                               "LEFT JOIN EMPLOYEES E ON E.ID_ = B.AUDITOR_ID WHERE B.ID_ = :ID"));
    bill.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    bill.Open();
    if (bill.Eof())
        return;
    const qint64 type = bill.Field(1).AsLargeInt();
    const int status = bill.Field(0).AsInteger();
    // Orders stay editable once posted: what was delivered is kept on them.
    // A hung-up retail sale (3) is a draft parked at its terminal.
    if (status == 0 || status == 3 || isOrderType(type))
        return;
    throw EqzError(QStringLiteral("当前单据已被\"%1\"于\"%2\"审核(红冲)，不能再进行保存操作！")
                       .arg(bill.Field(3).AsString(),
                            FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), bill.Field(2).AsDateTime())));
}

void RefuseRowsOfOtherBills(TIBCConnection &connection, qint64 billId,
                            const std::vector<std::unique_ptr<TDADelta>> &deltas)
{
    // The rows are found by their key alone when they are applied, so a
    // row of another bill named in a delta would otherwise be changed or
    // deleted with this one.
    const auto refuse = [&](const QString &dataset, const QVariant &id) {
        throw EqzError(QStringLiteral("单据数据中有不属于此单据的记录（%1 %2），不能保存！").arg(dataset, id.toString()));
    };
    const auto isBill = [&](const QVariant &value) { return !value.isNull() && value.toLongLong() == billId; };

    for (const std::unique_ptr<TDADelta> &delta : deltas) {
        const TqzBillRowTable *d = FindBillRowTableOfDataset(delta->LogicalName());
        if (!d)
            continue;
        const QString owner = QLatin1String(d->owner);
        const bool keyIsBill = owner == QLatin1String("ID_");
        const bool ownerSent = delta->HasField(owner);
        TIBCQuery stored(connection);
        stored.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE ID_ = :ID").arg(owner, QLatin1String(d->table)));
        for (int i = 0; i < delta->Count(); ++i) {
            const TDADeltaChange &change = delta->Change(i);
            const bool inserting = change.ChangeType == TDAChangeType::Insert;
            // What the row will say: an insert must name the bill, a change
            // may not move the row to another.
            if (change.ChangeType != TDAChangeType::Delete) {
                if (!ownerSent) {
                    if (inserting)
                        refuse(delta->LogicalName(), delta->NewValue(i, QStringLiteral("ID_")));
                } else if (!isBill(delta->NewValue(i, owner))) {
                    if (inserting || !delta->NewValue(i, owner).isNull())
                        refuse(delta->LogicalName(), delta->NewValue(i, owner));
                }
            }
            if (inserting)
                continue;
            // What the row says now: the key finds it, whatever the old
            // values the client sent.
            const QVariant id = delta->OldValue(i, QStringLiteral("ID_"));
            if (id.isNull())
                refuse(delta->LogicalName(), id);
            stored.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id.toLongLong());
            stored.Open();
            const bool foreign = !stored.Eof() && !isBill(stored.Field(0).Value());
            stored.Close();
            if (foreign || (keyIsBill && id.toLongLong() != billId))
                refuse(delta->LogicalName(), id);
        }
    }
}
