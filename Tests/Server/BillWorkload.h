#pragma once
// Many clients saving and posting bills at once, as the bill form does it
// (save with a code, check, post, now and then red word), and the books
// they must leave behind: stock equal to the opening stock plus the
// movements, every bill a draft without movements or posted with them,
// codes all different, and nothing of a call that timed out on a lock.
//
// The bills are purchases and sales of 可乐 in 主仓库 of the demo profile,
// ten ids a bill (the bill and its lines) that the server gives the
// client's session (GetStepId), as the bill form takes them; a red word's
// copy takes one too (GetId). The books are checked over the bills whose
// ids came after the generator's value before the run (FirstId).

#include "BillFixture.h"
#include "TestDatabase.h"

#include "qzLibrary_Intf.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace BillWorkload {

// The first id the server gives after now: that of the run's first bill.
inline qint64 FirstId(TestSupport::Database &db)
{
    return db.Value(QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, 0) + 1 FROM RDB$DATABASE")).toLongLong();
}

// What the clients did, counted over all of them.
struct Counts
{
    std::atomic<int> saved{0}, posted{0}, redWorded{0}, refused{0}, lockTimeOuts{0}, failed{0};
    // Bills whose save never came through, and those a post did not reach.
    QMutex mutex;
    QList<qint64> unsaved, unposted;
    QStringList failures;
};

inline bool isLockText(const QString &text)
{
    return text.contains(QStringLiteral("请稍后再试"));
}

// A client's bill service and the system service of the same session.
struct Client
{
    std::shared_ptr<IqzBillService> bills;
    std::shared_ptr<IqzSystemService> system;
};

// One client's loop: until `stop`, bill after bill. A call that fails
// because the server went away ends the loop when `tolerateGoing` is set.
inline void Run(const Client &session, const std::atomic<bool> &stop, Counts &counts, bool tolerateGoing = false)
{
    IqzBillService &bills = *session.bills;
    // Every client makes at least a purchase and a sale with its red word.
    for (qint64 n = 0; n < 2 || !stop; ++n) {
        qint64 id = 0;
        const bool sale = n % 2 == 1;
        const QList<BillFixture::LineSpec> lines = {{10701, sale ? 3.0 : 5.0, sale ? 3.0 : 1.9, sale ? -1 : 1},
                                                    {10701, 1, sale ? 3.1 : 2.0, sale ? -1 : 1}};
        int step = 0;
        try {
            id = session.system->GetStepId(10) - 9;
            bills.SaveBillData(id, BillFixture::NewBillDeltas(id, sale ? 109 : 41, QDateTime::currentDateTime(),
                                                              sale ? 10803 : 10801, lines),
                               true);
            ++counts.saved;
            step = 1;
            bills.PreparePostBill(id, false, sale ? QStringLiteral("SALE") : QStringLiteral("PURCHASE"), true, false,
                                  false, true);
            auto info = BillFixture::PostInfo(id);
            info->IgnorOverCredit = true;
            bills.PostBill(info.get());
            ++counts.posted;
            step = 2;
            if (sale && n % 5 == 1) {
                const auto red = BillFixture::PostInfo(id, 0, true, session.system->GetId());
                bills.PostBill(red.get());
                ++counts.redWorded;
            }
        } catch (const EROServerException &e) {
            if (isLockText(e.Message()))
                ++counts.lockTimeOuts;
            else
                ++counts.refused;
            QMutexLocker locker(&counts.mutex);
            if (step == 0)
                counts.unsaved << id;
            else if (step == 1)
                counts.unposted << id;
            if (!isLockText(e.Message()) && counts.failures.size() < 5)
                counts.failures << e.Message();
        } catch (const std::exception &e) {
            if (tolerateGoing)
                return;
            ++counts.failed;
            QMutexLocker locker(&counts.mutex);
            if (counts.failures.size() < 5)
                counts.failures << QString::fromUtf8(e.what());
        }
    }
}

// The books after the run, checked on a connection of the test's own.
inline void ExpectConsistentBooks(TestSupport::Database &db, const Counts &counts, qint64 firstId)
{
    // Stock is the opening stock and its movements.
    const qint64 off = db.Count(QStringLiteral(
        "SELECT COUNT(*) FROM STOCK S WHERE ABS(S.QTY - COALESCE(S.INIQTY, 0) - COALESCE((SELECT SUM(IO.QTY) "
        "FROM STOCKIO IO WHERE IO.GOODS_ID = S.GOODSID AND IO.STOREHOUSE_ID = S.STOREHOUSE_ID), 0)) > 0.000001 "
        "OR ABS(S.COSTSUM - COALESCE(S.INICOSTSUM, 0) - COALESCE((SELECT SUM(IO.COSTSUM) FROM STOCKIO IO "
        "WHERE IO.GOODS_ID = S.GOODSID AND IO.STOREHOUSE_ID = S.STOREHOUSE_ID), 0)) > 0.001"));
    EXPECT_EQ(off, 0) << "stock rows that differ from their opening stock and movements";
    // A draft has no movements or credences; a posted bill (a red word's
    // copy too, whose id the server gave) all of its lines'.
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL B WHERE B.ID_ >= ? AND B.BILLSTATUS = 0 AND "
                                      "(EXISTS (SELECT 1 FROM STOCKIO IO WHERE IO.BILL_ID = B.ID_) OR "
                                      "EXISTS (SELECT 1 FROM CREDENCE C WHERE C.BILL_ID = B.ID_))"),
                       {firstId}),
              0);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL B WHERE (B.ID_ >= ? OR B.SPECIAL_ID >= ?) "
                                      "AND B.BILLSTATUS IN (1, 2) AND "
                                      "ABS(COALESCE((SELECT SUM(ABS(IO.QTY)) FROM STOCKIO IO WHERE IO.BILL_ID = B.ID_), 0) "
                                      "- (SELECT SUM(ABS(D.QTY)) FROM BILLDETAIL D WHERE D.BILL_ID = B.ID_)) > 0.000001"),
                       {firstId, firstId}),
              0)
        << "posted bills whose movements are not their lines";
    // Every red word has exactly one copy, every copy a red-worded source.
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL B WHERE B.ID_ >= ? AND B.BILLSTATUS = 2 AND "
                                      "(SELECT COUNT(*) FROM BILL C WHERE C.SPECIAL_ID = B.ID_) <> 1"),
                       {firstId}),
              0);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL C JOIN BILL B ON B.ID_ = C.SPECIAL_ID "
                                      "WHERE B.ID_ >= ? AND B.BILLSTATUS <> 2"),
                       {firstId}),
              0);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM (SELECT CODE_ FROM BILL WHERE CODE_ IS NOT NULL "
                                      "GROUP BY CODE_ HAVING COUNT(*) > 1)")),
              0)
        << "codes given twice";
    // The credences of every posted bill balance.
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM (SELECT BILL_ID FROM CREDENCE WHERE BILL_ID >= ? OR "
                                      "BILL_ID IN (SELECT ID_ FROM BILL WHERE SPECIAL_ID >= ?) "
                                      "GROUP BY BILL_ID HAVING ABS(SUM(DEBIT) - SUM(CREDIT)) > 0.001)"),
                       {firstId, firstId}),
              0);
    // A save that timed out left no bill; a post that did not come through
    // left a draft.
    for (const qint64 id : counts.unsaved)
        EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ?"), {id}), 0) << id;
    for (const qint64 id : counts.unposted)
        EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM STOCKIO WHERE BILL_ID = ?"), {id}), 0) << id;
}

// Reads a whole number from the environment, or the fallback.
inline int Setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace BillWorkload
