// How failed logins slow the next ones down, on a clock the test moves:
// per account and per peer address (where one account's guesses count no
// further than its own limit), the waits that double up to their
// most, what a success clears, the peer an account has logged in from
// before (kept across a restart) and the server's own machine, the window,
// and attempts under way, which take turns instead of being refused.

#include "qzLoginThrottle.h"

#include "TestFolders.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

namespace {

// One attempt: at a time, from a peer, for an account; the wait Begin
// answers, and (when it may go on) how it ends: F a wrong password, U an
// unknown user, S a success, N dropped unchecked, P left under way until
// the case ends.
struct Step
{
    qint64 at;
    const char *peer, *account;
    qint64 wait;
    char outcome;
};

struct Case
{
    const char *what;
    std::vector<Step> steps;
};

std::vector<Step> fiveFailures(qint64 at, const char *account, bool fromOnePeer, char outcome = 'F')
{
    static const char *const peers[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"};
    std::vector<Step> steps;
    for (const char *peer : peers)
        steps.push_back({at, fromOnePeer ? "10.0.0.9" : peer, account, 0, outcome});
    return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Failures from one peer at the accounts "1" to "count", perAccount each.
std::vector<Step> spreadFailures(qint64 at, const char *peer, int count, int perAccount)
{
    static std::deque<std::string> names;
    std::vector<Step> steps;
    for (int account = 1; account <= count; ++account) {
        names.push_back(std::to_string(account));
        for (int i = 0; i < perAccount; ++i)
            steps.push_back({at, peer, names.back().c_str(), 0, 'F'});
    }
    return steps;
}

// Fifty wrong passwords for an account from one peer, each after the wait
// the one before it brought (never longer than the most a wait takes).
std::vector<Step> fiftyGuesses(const char *peer, const char *account)
{
    std::vector<Step> steps;
    for (int i = 0; i < 50; ++i)
        steps.push_back({i * 30000, peer, account, 0, 'F'});
    return steps;
}

} // namespace

TEST(LoginThrottle, WaitsFollowTheFailuresOfEachAccountAndPeer)
{
    const Case cases[] = {
        {"an account's waits double up to their most",
         fiveFailures(0, "0", false) + std::vector<Step>{
             {0, "10.1.0.1", "0", 1000, ' '},     {999, "10.1.0.1", "0", 1, ' '},
             {1000, "10.1.0.1", "0", 0, 'F'},     {1000, "10.1.0.2", "0", 2000, ' '},
             {3000, "10.1.0.2", "0", 0, 'F'},     {3000, "10.1.0.3", "0", 4000, ' '},
             {7000, "10.1.0.3", "0", 0, 'F'},     {7000, "10.1.0.4", "0", 8000, ' '},
             {15000, "10.1.0.4", "0", 0, 'F'},    {15000, "10.1.0.5", "0", 16000, ' '},
             {31000, "10.1.0.5", "0", 0, 'F'},    {31000, "10.1.0.6", "0", 30000, ' '},
             {61000, "10.1.0.6", "0", 0, 'F'},    {61000, "10.1.0.7", "0", 30000, ' '},
             // Another account is not held back.
             {61000, "10.1.0.7", "10101", 0, 'N'},
         }},
        {"a peer's failures at twenty accounts hold it back at another",
         spreadFailures(0, "10.0.0.9", 20, 1) + std::vector<Step>{{0, "10.0.0.9", "21", 1000, ' '},
                                                                 {0, "10.0.0.8", "21", 0, 'N'}}},
        {"a peer's failures at one account count for the peer no further than the account's limit",
         spreadFailures(0, "10.0.0.9", 3, 5)
             + std::vector<Step>{{1000, "10.0.0.9", "1", 0, 'F'},
                                 {3000, "10.0.0.9", "1", 0, 'F'},
                                 {3000, "10.0.0.9", "4", 0, 'F'},
                                 {3000, "10.0.0.9", "5", 0, 'F'},
                                 {3000, "10.0.0.9", "6", 0, 'F'},
                                 {3000, "10.0.0.9", "7", 0, 'F'},
                                 {3000, "10.0.0.9", "8", 0, 'F'},
                                 {3000, "10.0.0.9", "9", 1000, ' '}}},
        {"fifty guesses at one account from a peer hold back no other account there",
         fiftyGuesses("10.0.0.9", "10101") + std::vector<Step>{{1470000, "10.0.0.9", "10101", 30000, ' '},
                                                              {1470000, "10.0.0.9", "0", 0, 'S'},
                                                              {1470000, "10.0.0.9", "10102", 0, 'F'}}},
        {"unknown users count as wrong passwords do, so that the waits tell nobody who exists",
         fiveFailures(0, "99999", true, 'U') + std::vector<Step>{{0, "10.0.0.9", "99999", 1000, ' '},
                                                                 {0, "10.0.0.8", "99999", 1000, ' '},
                                                                 {0, "10.0.0.9", "99998", 0, 'N'},
                                                                 {0, "10.0.0.8", "99998", 0, 'N'}}},
        {"the server's own machine is not held back by guesses elsewhere",
         fiveFailures(0, "0", false) + std::vector<Step>{{0, "10.0.0.6", "0", 1000, ' '},
                                                         {0, "127.0.0.1", "0", 0, 'S'},
                                                         {0, "::1", "0", 0, 'N'}}},
        {"a success clears the account's failures, not the peer's",
         spreadFailures(0, "10.0.0.9", 4, 4)
             + std::vector<Step>{{0, "10.0.0.9", "0", 0, 'F'},
                                 {0, "10.0.0.9", "0", 0, 'F'},
                                 {0, "10.0.0.9", "0", 0, 'F'},
                                 {0, "10.0.0.9", "0", 0, 'S'},
                                 {0, "10.0.0.9", "0", 0, 'F'},
                                 {0, "10.0.0.9", "0", 1000, ' '},
                                 {0, "10.0.0.8", "0", 0, 'N'}}},
        {"others' guesses at an account do not hold back a peer it logged in from",
         std::vector<Step>{{0, "10.0.0.7", "0", 0, 'S'}} + fiveFailures(0, "0", false)
             + std::vector<Step>{{0, "10.0.0.6", "0", 1000, ' '},
                                 {0, "10.0.0.7", "0", 0, 'F'},
                                 {0, "10.0.0.7", "0", 0, 'S'}}},
        {"failures older than the window are forgotten",
         fiveFailures(0, "0", true) + std::vector<Step>{{500, "10.0.0.9", "0", 500, ' '},
                                                        {900000, "10.0.0.9", "0", 0, 'F'},
                                                        {900000, "10.0.0.9", "0", 0, 'N'}}},
        {"attempts under way count: past the limit one waits for its turn, here in vain",
         fiveFailures(0, "0", true, 'P') + std::vector<Step>{{0, "10.0.0.9", "0", 1000, ' '},
                                                             {0, "10.0.0.8", "0", 1000, ' '}}},
        {"attempts dropped unchecked count for nothing",
         fiveFailures(0, "0", true, 'N') + fiveFailures(0, "0", true, 'N')
             + std::vector<Step>{{0, "10.0.0.9", "0", 0, 'N'}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qint64 now = 0;
        TqzLoginThrottle throttle([&now] { return now; });
        // Attempts left under way never end here: a turn is not waited
        // for long.
        TqzLoginThrottle::Settings settings;
        settings.TurnWait = 50;
        throttle.SetSettings(settings);
        std::deque<TqzLoginThrottle::Attempt> underWay;
        int index = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(index++);
            now = s.at;
            TqzLoginThrottle::Attempt attempt = throttle.Begin(QString::fromLatin1(s.peer), QString::fromLatin1(s.account));
            EXPECT_EQ(attempt.WaitMs(), s.wait);
            switch (s.outcome) {
            case 'F':
            case 'U': attempt.Failed(); break;
            case 'S': attempt.Succeeded(); break;
            case 'P': underWay.push_back(std::move(attempt)); break;
            default: break;
            }
        }
    }
}

TEST(LoginThrottle, SettingsThatCannotCountTakeTheirDefaults)
{
    TqzLoginThrottle throttle;
    throttle.SetSettings({0, -1, 0, 0});
    const TqzLoginThrottle::Settings defaults;
    EXPECT_EQ(throttle.CurrentSettings().FailureLimit, defaults.FailureLimit);
    EXPECT_EQ(throttle.CurrentSettings().FailureWindow, defaults.FailureWindow);
    EXPECT_EQ(throttle.CurrentSettings().FirstWait, defaults.FirstWait);
    EXPECT_EQ(throttle.CurrentSettings().MaxWait, defaults.MaxWait);
    throttle.SetSettings({2, 60, 500, 100});
    EXPECT_EQ(throttle.CurrentSettings().MaxWait, 500) << "the most a wait takes is at least the first";
    EXPECT_EQ(TqzLoginThrottle::AccountOf(QStringLiteral("演示账套"), 0),
              TqzLoginThrottle::AccountOf(QStringLiteral("演示账套"), 0));
    EXPECT_NE(TqzLoginThrottle::AccountOf(QStringLiteral("演示账套"), 0),
              TqzLoginThrottle::AccountOf(QStringLiteral("分店账套"), 0));
}

// Thirty right passwords from one address at once (a shop's clients after
// the server's restart) all go on: no more than the limit are checked at a
// time for one account, the others wait for their turn instead of being
// refused.
TEST(LoginThrottle, RightPasswordsAtOnceAllGoOnTakingTurns)
{
    TqzLoginThrottle throttle;
    std::atomic<int> running{0}, most{0}, refused{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 30; ++i)
        clients.emplace_back([&, i] {
            TqzLoginThrottle::Attempt attempt =
                throttle.Begin(QStringLiteral("10.0.0.9"), QString::number(i % 3));
            if (attempt.WaitMs() > 0) {
                ++refused;
                return;
            }
            const int now = ++running;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);)
                ;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --running;
            attempt.Succeeded();
        });
    for (std::thread &client : clients)
        client.join();
    EXPECT_EQ(refused, 0);
    EXPECT_LE(most, 3 * TqzLoginThrottle::Settings().FailureLimit);
    EXPECT_GE(most, 2) << "attempts still run side by side";
}

// The peers an account logged in from are kept in the file: after a
// restart, guesses from elsewhere hold back neither the administrator's
// machine nor (never kept, always known) the server's own.
TEST(LoginThrottle, PeersAnAccountLoggedInFromAreKeptAcrossARestart)
{
    const TestSupport::TempDir config{QStringLiteral("config")};
    const QString file = QDir(config.path()).filePath(QStringLiteral("LoginPeers.xml"));
    const QString account = TqzLoginThrottle::AccountOf(QStringLiteral("演示账套"), 0);
    {
        TqzLoginThrottle before;
        before.SetTrustFile(file);
        before.Begin(QStringLiteral("192.168.1.20"), account).Succeeded();
        before.Begin(QStringLiteral("127.0.0.1"), account).Succeeded();
    }
    qint64 now = 0;
    TqzLoginThrottle after([&now] { return now; });
    after.SetTrustFile(file);
    for (int i = 0; i < 5; ++i)
        after.Begin(QStringLiteral("10.9.9.%1").arg(i), account).Failed();
    EXPECT_EQ(after.Begin(QStringLiteral("10.9.9.9"), account).WaitMs(), 1000);
    EXPECT_EQ(after.Begin(QStringLiteral("192.168.1.20"), account).WaitMs(), 0);
    EXPECT_EQ(after.Begin(QStringLiteral("127.0.0.1"), account).WaitMs(), 0);
    const QString text = QString::fromUtf8(TestSupport::ReadFile(file));
    EXPECT_TRUE(text.contains(QStringLiteral("192.168.1.20"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1"))) << "the server's own machine needs no keeping";
}
