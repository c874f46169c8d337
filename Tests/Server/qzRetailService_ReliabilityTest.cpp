// Terminals selling at once, each sale saved with its posting, beside
// clients saving and posting bills: afterwards every retail code is
// different and the books hold (stock equal to the opening stock and its
// movements for every goods, nothing of a call that failed). The run is
// short by default; QZ_RETAIL_RELIABILITY_TERMINALS and
// QZ_RETAIL_RELIABILITY_SECONDS make it the full one (20 terminals, 60 s).

#include "BillWorkload.h"
#include "RetailFixture.h"

#include <iostream>

namespace {

// Runs retail terminals and bill clients on threads of their own against one database until a
// shared stop flag is set. Each terminal repeats the same three calls (new bill, code, save), and
// the threads gather their results in shared counters and lists. Once they have joined, the test
// compares those figures with what the database holds. The POS rows must exist before the
// terminals' services are made, and the generator is read before the first sale so that the run's
// own bills can be told from older ones.
class qzRetailServiceReliability : public RetailFixture
{
};

constexpr qint64 kFirstTerminal = 20001;

// One terminal's loop: a code, then the sale saved with its posting.
void sell(IqzRetailService &retail, int terminal, const std::atomic<bool> &stop, BillWorkload::Counts &counts,
          std::atomic<int> &sold)
{
    // Matches the POS row that the test inserts for this terminal: terminal 3 sells as 20004.
    const qint64 pos = kFirstTerminal + terminal;
    // Two sales are made even if stop is already set, which the lower bound on sold relies on.
    // After that the flag is looked at between sales, so a sale under way is finished.
    for (qint64 n = 0; n < 2 || !stop; ++n) {
        TestSupport::RetailBill sale{0};
        sale.posId = pos;
        sale.lines = {{n % 2 ? 10701 : 10711, 1, 3.0}, {10721, 2, 4.5}};
        try {
            retail.NewRetailBill(sale.id, nullptr);
            // The code has to be in the sale before its deltas are built from it, and the same
            // code goes to SaveRetailBill.
            sale.code = retail.GetRetailBillCode(QString(), pos, false);
            retail.SaveRetailBill(sale.id, TestSupport::NewRetailDeltas(sale), true, sale.code, 0);
            ++sold;
        } catch (const EROServerException &e) {
            if (BillWorkload::isLockText(e.Message()))
                ++counts.lockTimeOuts;
            else
                ++counts.refused;
            // The lists are shared by the threads, so they are appended to under the mutex. The id
            // is kept for the check of the books, and refusal texts stop at five to keep the
            // output readable.
            QMutexLocker locker(&counts.mutex);
            counts.unsaved << sale.id;
            if (!BillWorkload::isLockText(e.Message()) && counts.failures.size() < 5)
                counts.failures << e.Message();
        } catch (const std::exception &e) {
            // Nothing may escape from the thread's function, because an exception leaving it would
            // end the whole test program.
            ++counts.failed;
            QMutexLocker locker(&counts.mutex);
            counts.failures << QString::fromUtf8(e.what());
        }
    }
}

TEST_F(qzRetailServiceReliability, TerminalsSellingBesideBillClientsLeaveUniqueCodesAndConsistentStock)
{
    const int terminals = BillWorkload::Setting("QZ_RETAIL_RELIABILITY_TERMINALS", 4);
    const int seconds = BillWorkload::Setting("QZ_RETAIL_RELIABILITY_SECONDS", 3);
    const int billClients = 5;
    for (int t = 0; t < terminals; ++t)
        db->Exec(QStringLiteral("INSERT INTO POS (ID_, NAME_, CODE_, SHOP_ID) VALUES (?, ?, ?, 2)"),
                 {kFirstTerminal + t, QStringLiteral("收银台T%1").arg(t), QStringLiteral("T%1").arg(t)});
    std::vector<std::shared_ptr<IqzRetailService>> retail;
    for (int t = 0; t < terminals; ++t)
        retail.push_back(Retail(0, QStringLiteral("超级用户"), kFirstTerminal + t));
    // A step of 0 reads the generator without moving it, so bills made from here on have ids above
    // firstId.
    const qint64 firstId = Value(QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, 0) FROM RDB$DATABASE")).toLongLong();
    std::vector<BillWorkload::Client> bills;
    for (int c = 0; c < billClients; ++c) {
        const auto client = LogIn();
        bills.push_back({client, SystemOf(*client)});
    }

    BillWorkload::Counts counts;
    std::atomic<int> sold{0};
    std::atomic<bool> stop{false};
    QElapsedTimer timer;
    timer.start();
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < terminals; ++t)
            threads.emplace_back([&, t] { sell(*retail[size_t(t)], t, stop, counts, sold); });
        for (int c = 0; c < billClients; ++c)
            threads.emplace_back([&, c] { BillWorkload::Run(bills[size_t(c)], stop, counts); });
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // Must come before the block ends: the jthreads join in their destructors there, and
        // without the flag their loops would not finish.
        stop = true;
    }
    const double elapsed = double(timer.elapsed()) / 1000;
    std::cout << "[ figures  ] " << terminals << " terminals and " << billClients << " bill clients, " << elapsed
              << " s: sold " << sold << " (" << double(sold) / elapsed << " a second), bills posted "
              << counts.posted << ", lock time-outs " << counts.lockTimeOuts << ", refused " << counts.refused
              << std::endl;

    EXPECT_EQ(counts.failed, 0) << counts.failures.join(u'\n').toStdString();
    EXPECT_EQ(counts.refused, 0) << counts.failures.join(u'\n').toStdString();
    // With the default 4 terminals at least 8 sales are expected.
    EXPECT_GE(sold, 2 * terminals);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ > ? AND BILLTYPE_ID = 1670 AND BILLSTATUS = 1"),
                    {firstId}),
              sold);
    // Looks at retail bills of any age, so a new code that repeats an older one counts too.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM (SELECT CODE_ FROM BILL WHERE BILLTYPE_ID = 1670 "
                                   "GROUP BY CODE_ HAVING COUNT(*) > 1)")),
              0);
    BillWorkload::ExpectConsistentBooks(*db, counts, firstId + 1);
}

} // namespace
