#pragma once
// Repair tasks in a copy of the demo profile, as the take-in form leaves
// them: a take-in bill (type 1676) of a partner whose lines are the tasks,
// each with its goods, serial number, fault, estimated fee and advance, and
// the lent replacement goods with its store house. Posted by the profile's
// engine when asked. Header-only; the server's flow tests, the client's
// management tests and the management benchmark share it.

#include "TestDatabase.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

namespace RepairTasks {

inline constexpr qint64 kRepairIn = 1676;
inline constexpr qint64 kPhone = 10751;      // 智能手机
inline constexpr qint64 kLisi = 10102;       // 李四
inline constexpr qint64 kRepairStock = -1;   // 维修品仓库
inline constexpr qint64 kShop = 2;

// One task: a take-in line of one piece.
struct Task
{
    qint64 id;
    qint64 goods = kPhone;
    QString serial;
    QString fault = QStringLiteral("屏幕碎裂");
    double estimate = 300;
    double advance = 0;
    QVariant replaceGoods = {};
    QVariant replaceStore = {};
};

// A draft take-in bill with the tasks as its lines (positions in order),
// its code "WJ-<id>", advances summed into CURMONEY.
inline void AddTakeIn(TestSupport::Database &db, qint64 billId, const QDateTime &date, qint64 partner,
                      const QList<Task> &tasks, qint64 operatorId = 10101)
{
    double advances = 0;
    for (const Task &t : tasks)
        advances += t.advance;
    db.Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, "
                           "OPERATOR_ID, PARTNER_ID, CURMONEY, TOTALMONEY) VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, 0)"),
            {billId, QStringLiteral("WJ-%1").arg(billId), date, kRepairIn, kShop, operatorId, partner, advances});
    int position = 0;
    for (const Task &t : tasks) {
        db.Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, "
                               "OLDSEQUENCECODE, ERRORDESC, TOTALMONEY2, TOTALMONEY3, REPLACEGOODSID, "
                               "DESTSTOREHOUSE_ID, WARRANTTYPE, REPAIRTYPE, PRIORITY, POSINDEX) VALUES (?, ?, ?, ?, 1, 1, "
                               "1, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?)"),
                {t.id, billId, t.goods, t.goods, t.serial.isEmpty() ? QVariant() : QVariant(t.serial), t.fault,
                 t.estimate, t.advance, t.replaceGoods, t.replaceStore, ++position});
        if (!t.serial.isEmpty())
            db.Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, ISNEW) "
                                   "VALUES (?, ?, ?, ?, ?, 1)"),
                    {t.id + 500000000, t.goods, billId, t.id, t.serial});
    }
}

// Posts a bill through the profile's engine; answers its refusal, empty
// when it posted.
inline QString Post(TestSupport::Database &db, qint64 billId)
{
    return db.Value(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(?, 0, '', 0, 1)"), {billId}).toString();
}

// `count` draft take-in bills of one phone task each, dated `date`, ids
// firstId + 10 * i (bill) and + 1 (task), in one statement: a long
// management list.
inline void AddManyTakeIns(TestSupport::Database &db, qint64 firstId, int count, const QDate &date, qint64 partner)
{
    // An EXECUTE BLOCK goes to the engine as written: its values are in
    // the text.
    db.Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE B BIGINT; "
                           "BEGIN WHILE (I < %2) DO BEGIN B = %1 + 10 * I; "
                           "INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, "
                           "OPERATOR_ID, PARTNER_ID, CURMONEY, TOTALMONEY) VALUES (:B, 'WJ-' || :B, '%3', 1676, 2, 0, 0, "
                           "10101, %4, 0, 0); "
                           "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, "
                           "OLDSEQUENCECODE, ERRORDESC, TOTALMONEY2, TOTALMONEY3, WARRANTTYPE, REPAIRTYPE, PRIORITY, "
                           "POSINDEX) VALUES (:B + 1, :B, 10751, 10751, 1, 1, 1, 'SN-' || :B, '屏幕碎裂', 300, 0, 0, 0, 0, "
                           "1); I = I + 1; END END")
                .arg(firstId)
                .arg(count)
                .arg(date.toString(QStringLiteral("yyyy-MM-dd")))
                .arg(partner));
}

} // namespace RepairTasks
