// Many clients saving and posting bills at once for a while, then the
// books checked: against the server of the test program, and against the
// program qzServer killed in the middle of the work and started again. The
// runs are short by default (a few clients for a few seconds);
// QZ_BILL_RELIABILITY_CLIENTS and QZ_BILL_RELIABILITY_SECONDS make them the
// full ones (50 clients, 60 s).

#include "BillWorkload.h"
#include "FirebirdTools.h"
#include "LoginSupport.h"
#include "ServerProcess.h"
#include "TestRemoting.h"
#include "qzServerLocks.h"

#include <array>
#include <csignal>

#include <iostream>

namespace {

class qzBillServiceReliability : public BillFixture
{
};

void report(const char *what, int clients, double seconds, const BillWorkload::Counts &counts)
{
    std::cout << "[ figures  ] " << what << ": " << clients << " clients, " << seconds << " s: saved "
              << counts.saved << ", posted " << counts.posted << " (" << double(counts.posted) / seconds
              << " a second), red-worded " << counts.redWorded << ", lock time-outs " << counts.lockTimeOuts
              << ", refused " << counts.refused << std::endl;
}

// How long the server held each lock the bills pass one at a time.
std::array<TqzServerLocks::Usage, 3> heldTimes()
{
    return {ServerLocks().HeldTime(sltPreparePostBill), ServerLocks().HeldTime(sltPostBill),
            ServerLocks().HeldTime(sltBillCode)};
}

void reportHeld(const std::array<TqzServerLocks::Usage, 3> &before, const std::array<TqzServerLocks::Usage, 3> &after)
{
    const char *names[] = {"checks", "posting", "codes"};
    std::cout << "[ figures  ] held per piece of work (ms):";
    for (size_t i = 0; i < after.size(); ++i) {
        const qint64 holds = after[i].holds - before[i].holds;
        std::cout << ' ' << names[i] << ' ' << (holds > 0 ? (after[i].heldMs - before[i].heldMs) / double(holds) : 0.0)
                  << " (" << holds << " times)";
    }
    std::cout << std::endl;
}

// The clients' loops on threads of their own, each with the service that
// client() gives it on its thread, for the time given; then `interrupt`
// (if any) runs while they still call, and they are stopped.
void runClients(int clients, const std::function<BillWorkload::Client(int)> &client, int seconds, BillWorkload::Counts &counts, bool tolerateGoing,
                const std::function<void()> &interrupt = {})
{
    std::atomic<bool> stop{false};
    std::vector<std::jthread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            try {
                BillWorkload::Run(client(i), stop, counts, tolerateGoing);
            } catch (const std::exception &e) {
                ++counts.failed;
                QMutexLocker locker(&counts.mutex);
                counts.failures << QString::fromUtf8(e.what());
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    if (interrupt)
        interrupt();
    stop = true;
}

TEST_F(qzBillServiceReliability, ClientsSavingAndPostingAtOnceLeaveConsistentBooks)
{
    const int clients = BillWorkload::Setting("QZ_BILL_RELIABILITY_CLIENTS", 6);
    const int seconds = BillWorkload::Setting("QZ_BILL_RELIABILITY_SECONDS", 3);
    std::vector<BillWorkload::Client> services;
    for (int i = 0; i < clients; ++i) {
        const auto bills = LogIn();
        services.push_back({bills, SystemOf(*bills)});
    }

    BillWorkload::Counts counts;
    const qint64 firstId = BillWorkload::FirstId(*db);
    QElapsedTimer timer;
    timer.start();
    const auto heldBefore = heldTimes();
    runClients(clients, [&](int i) { return services[size_t(i)]; }, seconds, counts, false);
    report("in the test's server", clients, double(timer.elapsed()) / 1000, counts);
    reportHeld(heldBefore, heldTimes());

    EXPECT_EQ(counts.failed, 0) << counts.failures.join(u'\n').toStdString();
    EXPECT_EQ(counts.refused, 0) << counts.failures.join(u'\n').toStdString();
    EXPECT_GT(counts.posted, clients);
    EXPECT_GT(counts.redWorded, 0);
    BillWorkload::ExpectConsistentBooks(*db, counts, firstId);
}

// qzServer killed with SIGKILL while the clients save and post, then
// started again on the same home for another round: whatever the kill cut
// off is gone whole, and the books hold.
TEST(qzBillServiceCrash, KilledInTheMiddleAndStartedAgainTheBooksHold)
{
    const int clients = BillWorkload::Setting("QZ_BILL_RELIABILITY_CLIENTS", 4);
    const int seconds = BillWorkload::Setting("QZ_BILL_RELIABILITY_SECONDS", 3);
    TestSupport::ServerHome home;
    BillWorkload::Counts counts;
    // Each client logs in on its own thread just before it starts (a
    // session that waits without a call expires), one at a time (the
    // server limits connections that have not logged in yet).
    const auto logIn = [&](int port) {
        return [port](int) {
            static QMutex oneAtATime;
            QMutexLocker locker(&oneAtATime);
            const auto channel = TestSupport::LocalChannel(quint16(port));
            LogInAs(channel, kAdministrator, kAdministratorPassword, QStringLiteral("演示账套"));
            return BillWorkload::Client{CoqzBillService::Create(std::make_shared<TROBinMessage>(), channel),
                                        CoqzSystemService::Create(std::make_shared<TROBinMessage>(), channel)};
        };
    };

    const qint64 firstId = [&] {
        TestSupport::Database db(home.file(QStringLiteral("Data/Demo.WDB")));
        return BillWorkload::FirstId(db);
    }();
    int postedBeforeKill = 0;
    int refusedBeforeKill = 0;
    {
        TestSupport::ServerProcess server(home);
        const int tcp = server.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << server.Output().toStdString();
        runClients(clients, logIn(tcp), seconds, counts, true, [&] {
            // Killed once bills were posted, while the clients still call.
            for (int i = 0; i < 600 && counts.posted < clients; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            postedBeforeKill = counts.posted;
            refusedBeforeKill = counts.refused;
            server.Kill();
        });
        EXPECT_FALSE(server.Running());
    }
    report("before the kill", clients, seconds, counts);
    EXPECT_GT(postedBeforeKill, 0);
    EXPECT_EQ(refusedBeforeKill, 0) << counts.failures.join(u'\n').toStdString();
    // What the calls cut off by the kill answered is no refusal.
    const int refusedAtTheKill = counts.refused;
    {
        TestSupport::ServerProcess server(home);
        const int tcp = server.Port(QStringLiteral("TCP"));
        ASSERT_GT(tcp, 0) << server.Output().toStdString() << server.Errors().toStdString();
        runClients(clients, logIn(tcp), seconds, counts, false);
        // Every client's pooled connection is closed on the way out.
        ASSERT_TRUE(server.Stop(SIGTERM, 60000));
        EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
    }
    report("in all", clients, 2 * seconds, counts);
    EXPECT_GT(counts.posted, postedBeforeKill);
    EXPECT_EQ(counts.failed, 0) << counts.failures.join(u'\n').toStdString();
    EXPECT_EQ(counts.refused, refusedAtTheKill) << counts.failures.join(u'\n').toStdString();

    FirebirdTools::ExpectValidDatabaseAfterKill(home.file(QStringLiteral("Data/Demo.WDB")));
    TestSupport::Database db(home.file(QStringLiteral("Data/Demo.WDB")));
    BillWorkload::ExpectConsistentBooks(db, counts, firstId);
}

} // namespace
