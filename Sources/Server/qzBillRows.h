#pragma once
// The rows of a bill as its save touches them: the tables that hold them,
// the column of each that names the bill, and the checks every save of a
// bill makes under the save lock (the bill service's and the retail
// service's alike).

#include <QtCore/QString>

#include <memory>
#include <vector>

class TDADelta;
class TIBCConnection;

// A table of a bill's rows, the save's dataset name of it and the column
// that names the bill of a row (ID_ for the bill itself).
struct TqzBillRowTable
{
    const char *dataset;
    const char *table;
    const char *owner;
};

// "Bill", "BillDetail", "BillPayment", "RetailPayment", "BillExtra",
// "SequenceDetail", in the order a save applies them.
const std::vector<TqzBillRowTable> &BillRowTables();
// By dataset name or table name, without regard to case; nullptr for none.
const TqzBillRowTable *FindBillRowTableOfDataset(const QString &dataset);
const TqzBillRowTable *FindBillRowTableOfTable(const QString &table);

// Raises "当前单据已被…审核(红冲)，不能再进行保存操作！" for a bill that is posted or
// red-worded (orders 106 and 108 stay editable); nothing for an editable
// bill or one that does not exist yet.
void RefuseBillNotEditable(TIBCConnection &connection, qint64 billId);
// Whether the bill is a posted order (106, 108), which a save still
// changes while the client user's own statements may not; read in the
// connection's transaction.
bool IsPostedOrder(TIBCConnection &connection, qint64 billId);
// Raises "单据数据中有不属于此单据的记录（…），不能保存！" unless every row of
// the deltas of the bill's tables belongs to the bill: an insert names it,
// a change does not move a row to another bill, and a changed or deleted
// row, found by its key, is the bill's. Deltas of other datasets pass.
void RefuseRowsOfOtherBills(TIBCConnection &connection, qint64 billId,
                            const std::vector<std::unique_ptr<TDADelta>> &deltas);
