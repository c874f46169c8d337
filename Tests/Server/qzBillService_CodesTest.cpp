// Bill codes over 127.0.0.1 on copies of the demo profile: the code rule of
// the bill's type with its counter, the counter starting again each day,
// the server lock of bill codes, and many sessions taking codes while
// another transaction that took one stays open.

#include "BillFixture.h"

#include "RemoteRefusal.h"
#include "qzServerLocks.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include <atomic>
#include <thread>

namespace {

// Each test has its own copy of the profile, but ServerLocks() belongs to the whole process, so a
// test that takes the code lock must give it back before it ends.
class qzBillServiceCodes : public BillFixture
{
protected:
    // Changes only four fields of the type's rule; its prefix, first delimiter and digit count
    // stay as the profile has them. curNumber is the last number given, not the next one, and an
    // invalid QVariant as lastTaken stores NULL.
    void SetRule(qint64 typeId, const QString &delimiter2, int resetMode, int curNumber, const QVariant &lastTaken)
    {
        db->Exec(QStringLiteral("UPDATE BILLTYPE SET DELIMITER2 = ?, RESETMODE = ?, CURNUMBER = ?, "
                                "LASTGETNUMBERDATETIME = ? WHERE ID_ = ?"),
                 {delimiter2, resetMode, curNumber, lastTaken, typeId});
    }
};

TEST_F(qzBillServiceCodes, ThePartsExampleGivesItsCode)
{
    // Prefix XS, delimiter 1 "-", yyyymmdd, no delimiter 2, four digits:
    // the number 7 on a bill of 3 December 2012.
    SetRule(kSale, QStringLiteral("无"), 0, 6, QVariant());
    // The bill is dated 2012, so the date part of the code has to come from the bill and not from
    // the clock. With reset mode 0 the counter goes on from 6 to 7.
    Bill(41001, kSale, 0, QDateTime(QDate(2012, 12, 3), QTime(15, 30)));
    EXPECT_EQ(LogIn()->GetBillCode(41001), QStringLiteral("XS-201212030007"));
}

TEST_F(qzBillServiceCodes, TheTemplatesRuleCountsPerDayAndStartsAgainTheNextDay)
{
    // One reading of the clock serves both the bills' dates and the expected codes, so the two
    // cannot fall on different days.
    const QDateTime now = QDateTime::currentDateTime();
    const QString today = now.date().toString(QStringLiteral("yyyyMMdd"));
    Bill(41001, kSale, 0, now);
    Bill(41002, kSale, 0, now);
    Bill(41003, kPurchase, 0, now);
    const auto bills = LogIn(kClerk, QStringLiteral("张三"));
    EXPECT_EQ(bills->GetBillCode(41001), QStringLiteral("XS-%1-0001").arg(today));
    EXPECT_EQ(bills->GetBillCode(41002), QStringLiteral("XS-%1-0002").arg(today));
    EXPECT_EQ(bills->GetBillCode(41003), QStringLiteral("JH-%1-0001").arg(today)); // its own counter

    // Two sales have been numbered by now. Moving the last taking back a day makes the next number
    // 1 again instead of 3.
    db->Exec(QStringLiteral("UPDATE BILLTYPE SET LASTGETNUMBERDATETIME = DATEADD(DAY, -1, CURRENT_TIMESTAMP) "
                            "WHERE ID_ = ?"),
             {kSale});
    EXPECT_EQ(bills->GetBillCode(41001), QStringLiteral("XS-%1-0001").arg(today));

    // A code another bill already has is replaced.
    db->Exec(QStringLiteral("UPDATE BILL SET CODE_ = ? WHERE ID_ = 41003"), {QStringLiteral("XS-%1-0002").arg(today)});
    // After the restart the counter stands at 1, so this bill draws 2 and meets the code just
    // given to 41003. The clash is settled by a suffix, not by drawing 3, and it counts although
    // 41003 is a purchase bill.
    EXPECT_EQ(bills->GetBillCode(41002), QStringLiteral("XS-%1-0002-2").arg(today));
}

TEST_F(qzBillServiceCodes, FailuresAreReworded)
{
    const auto bills = LogIn();
    // No bill 49999 was inserted. The client gets one text that opens with the general failure and
    // also holds the cause.
    const QString missing = RemoteRefusal([&] { bills->GetBillCode(49999); });
    EXPECT_TRUE(missing.startsWith(QStringLiteral("获取单据编号发生错误!"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("单据不存在，不能取得单据编号！"))) << missing.toStdString();
}

TEST_F(qzBillServiceCodes, AHeldCodeLockAnswersItsOwnMessage)
{
    Bill(41001, kSale, 0);
    const auto bills = LogIn();
    ServerLocks().Lock(sltBillCode, QString(), 5000);
    // The guard unlocks even if an exception leaves the test early; a lock left behind would make
    // later tests fail.
    const auto release = qScopeGuard([] { ServerLocks().Unlock(sltBillCode); });
    // The whole text is compared: a busy lock is answered without the general prefix that other
    // failures of GetBillCode carry.
    EXPECT_EQ(RemoteRefusal([&] { bills->GetBillCode(41001); }),
              QStringLiteral("获取单据编号失败，系统忙，可能其它用户正在进行操作，请稍后再试！"));
}

TEST_F(qzBillServiceCodes, EightSessionsTakeFourHundredCodesBesideAnOpenTransactionThatTookOne)
{
    constexpr int kSessions = 8;
    constexpr int kCodesEach = 50;
    const QDateTime now = QDateTime::currentDateTime();
    // Makes 401 bills: 42000 to 42399 for the sessions and 42400 for the open transaction, so no
    // two takers share a bill.
    for (int i = 0; i < kSessions * kCodesEach + 1; ++i)
        Bill(42000 + i, kSale, 0, now);

    // Another connection takes a code for its bill and keeps its transaction
    // open, as a save that has not committed yet.
    TestSupport::Database other(file);
    TIBCConnection &open = other.Connection();
    open.StartTransaction();
    TIBCQuery take(open);
    take.SetSQL(QStringLiteral("EXECUTE PROCEDURE P_GETBILLCODEINFO(42400)"));
    take.ExecSQL();
    // Kept for the end of the test, where the code built from this number must not be among those
    // the sessions got.
    const int otherNumber = take.FieldByName(QStringLiteral("ABILLCODENUMBER")).AsInteger();
    TIBCQuery assign(open);
    assign.SetSQL(QStringLiteral("UPDATE BILL SET CODE_ = 'OPEN' WHERE ID_ = 42400"));
    assign.ExecSQL();

    std::vector<std::shared_ptr<IqzBillService>> sessions;
    for (int s = 0; s < kSessions; ++s)
        sessions.push_back(LogIn(kClerk, QStringLiteral("张三")));
    // Sized before the threads start. Thread s writes only to element s, so the lists need no
    // mutex; growing the vectors later would break that.
    std::vector<QStringList> codes(kSessions);
    std::vector<QStringList> failures(kSessions);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int s = 0; s < kSessions; ++s) {
        // s is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, s] {
            // Holds the threads back until all of them exist, so that their calls really overlap.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kCodesEach; ++i) {
                try {
                    codes[size_t(s)] << sessions[size_t(s)]->GetBillCode(42000 + s * kCodesEach + i);
                } catch (const std::exception &e) {
                    // An exception leaving a thread function would end the process, so its text is
                    // stored and checked after the join.
                    failures[size_t(s)] << QString::fromUtf8(e.what());
                }
            }
        });
    }
    go = true;
    for (std::thread &t : threads)
        t.join();
    // Only after the join: the transaction has to stay open while the sessions draw their codes,
    // or the test would not show that they get past it.
    open.Rollback();

    QSet<QString> distinct;
    for (int s = 0; s < kSessions; ++s) {
        EXPECT_TRUE(failures[size_t(s)].isEmpty()) << failures[size_t(s)].join(u'\n').toStdString();
        for (const QString &code : codes[size_t(s)])
            distinct.insert(code);
    }
    // A code given twice, or one that never came, leaves fewer than 400 in the set.
    EXPECT_EQ(distinct.size(), kSessions * kCodesEach);
    // None of them is the number the open transaction took.
    const QString taken = QStringLiteral("XS-%1-%2")
                              .arg(now.date().toString(QStringLiteral("yyyyMMdd")))
                              .arg(otherNumber, 4, 10, QLatin1Char('0'));
    EXPECT_FALSE(distinct.contains(taken)) << taken.toStdString();
}

TEST_F(qzBillServiceCodes, SavesAndOtherTakersDrawEveryNumberOnceWithoutGaps)
{
    // Saves that fill in their codes and codes drawn for existing bills,
    // side by side from several sessions: every number is given once, in
    // turn, and each saved bill keeps the code its save answered.
    constexpr int kSessions = 6;
    constexpr int kRounds = 10;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < kSessions * kRounds; ++i)
        Bill(43000 + i, kSale, 0, now);
    std::vector<std::shared_ptr<IqzBillService>> sessions;
    for (int s = 0; s < kSessions; ++s)
        sessions.push_back(LogIn(kClerk, QStringLiteral("张三")));
    std::vector<QStringList> codes(kSessions), failures(kSessions);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int s = 0; s < kSessions; ++s) {
        threads.emplace_back([&, s] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                try {
                    // Saved bills get ids ten apart, from 44000 to 44590, clear of the existing
                    // bills 43000 to 43059. Session 2 in round 3 saves 44000 + 23 * 10 = 44230.
                    const qint64 saved = 44000 + (s * kRounds + i) * 10;
                    codes[size_t(s)] << sessions[size_t(s)]->SaveBillData(
                        saved, NewBillDeltas(saved, kSale, now, kCustomer, {{kCola, 1, 3.0, -1}}, kClerk), true);
                    // Each round takes one code by a save and one by a direct call, so both ways
                    // compete for the same counter.
                    codes[size_t(s)] << sessions[size_t(s)]->GetBillCode(43000 + s * kRounds + i);
                } catch (const std::exception &e) {
                    failures[size_t(s)] << QString::fromUtf8(e.what());
                }
            }
        });
    }
    go = true;
    for (std::thread &t : threads)
        t.join();

    QSet<QString> distinct;
    for (int s = 0; s < kSessions; ++s) {
        EXPECT_TRUE(failures[size_t(s)].isEmpty()) << failures[size_t(s)].join(u'\n').toStdString();
        for (const QString &code : codes[size_t(s)])
            distinct.insert(code);
    }
    // 6 sessions * 10 rounds * 2 codes = 120 numbers.
    constexpr int kTaken = kSessions * kRounds * 2;
    const QString prefix = QStringLiteral("XS-%1-").arg(now.date().toString(QStringLiteral("yyyyMMdd")));
    QSet<QString> expected;
    for (int n = 1; n <= kTaken; ++n)
        expected.insert(prefix + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')));
    // Comparing with the full set 0001 to 0120 is stricter than counting: a gap, a repeated number
    // or a code with a clash suffix fails here.
    EXPECT_EQ(distinct, expected);
    // The counter ends at the last code handed out, so no number was drawn without reaching a
    // caller.
    EXPECT_EQ(Value(QStringLiteral("SELECT CURNUMBER FROM BILLTYPE WHERE ID_ = %1").arg(kSale)).toInt(), kTaken);
    // The saved bills hold the codes their saves answered.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT CODE_) FROM BILL WHERE ID_ >= 44000 AND CODE_ STARTING WITH '%1'")
                        .arg(prefix)),
              kSessions * kRounds);
}

TEST_F(qzBillServiceCodes, ASaveThatCannotHaveTheCodeLockSavesNothing)
{
    const auto bills = LogIn();
    ServerLocks().Lock(sltBillCode, QString(), 5000);
    {
        // The inner block ends the guard's life before the second save, which needs the lock free.
        const auto release = qScopeGuard([] { ServerLocks().Unlock(sltBillCode); });
        EXPECT_EQ(RemoteRefusal([&] {
                      bills->SaveBillData(45000,
                                          NewBillDeltas(45000, kSale, DaysAgo(0), kCustomer, {{kCola, 1, 3.0, -1}}),
                                          true);
                  }),
                  QStringLiteral("获取单据编号失败，系统忙，可能其它用户正在进行操作，请稍后再试！"));
    }
    // The refused save leaves no bill row behind, so the same id can be used again below.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = 45000")), 0);
    // The lock is free again and the save goes through with the next number.
    const QString code =
        bills->SaveBillData(45000, NewBillDeltas(45000, kSale, DaysAgo(0), kCustomer, {{kCola, 1, 3.0, -1}}), true);
    EXPECT_EQ(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = 45000")).toString(), code);
    // A save that succeeds must also hand the lock back, or the next taker of a code would be
    // refused.
    EXPECT_FALSE(ServerLocks().IsLocked(sltBillCode));
}

} // namespace
