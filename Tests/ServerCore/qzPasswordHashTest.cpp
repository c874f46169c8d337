// The check of a password against its stored form, and the login's check
// that remembers a password once it matched: what it spares is measured in
// the checking thread's processor time, which other work on the machine
// does not stretch.

#include "qzPasswordHash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double passwordThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The check's answer and the processor time it took in this thread.
template <class Check>
std::pair<bool, double> timedCheck(Check check)
{
    const double before = passwordThreadCpu();
    const bool answer = check();
    return {answer, passwordThreadCpu() - before};
}

TEST(PasswordHash, ARememberedPasswordSkipsTheDerivationAndAnyOtherPasswordIsDerivedInFull)
{
    const QString stored = TqzPasswordHash::StoredForm(QStringLiteral("张三的密码"));
    const auto [first, derivation] = timedCheck([&] { return TqzPasswordHash::MatchesRemembered(QStringLiteral("张三的密码"), stored); });
    EXPECT_TRUE(first);
    ASSERT_GT(derivation, 0.0);

    const auto [again, remembered] = timedCheck([&] { return TqzPasswordHash::MatchesRemembered(QStringLiteral("张三的密码"), stored); });
    EXPECT_TRUE(again);
    EXPECT_LT(remembered, derivation / 10) << "seconds; the first check took " << derivation;

    // Wrong passwords, one differing in case only, cost a full derivation
    // each and match nothing, before and after the right one.
    for (const QString &wrong : {QStringLiteral("张三的密码 "), QStringLiteral("abc"), QString()}) {
        const QString other = TqzPasswordHash::StoredForm(QStringLiteral("Abc"));
        const auto [matches, cost] = timedCheck([&] { return TqzPasswordHash::MatchesRemembered(wrong, stored); });
        EXPECT_FALSE(matches) << wrong.toStdString();
        EXPECT_GT(cost, derivation / 3) << wrong.toStdString();
        EXPECT_FALSE(TqzPasswordHash::MatchesRemembered(wrong, other)) << wrong.toStdString();
    }
    EXPECT_TRUE(TqzPasswordHash::MatchesRemembered(QStringLiteral("张三的密码"), stored));

    // The password set again has a stored form of its own (a new salt): the
    // remembered one does not stand for it.
    const QString setAgain = TqzPasswordHash::StoredForm(QStringLiteral("张三的密码"));
    const auto [matchesNew, costNew] = timedCheck([&] { return TqzPasswordHash::MatchesRemembered(QStringLiteral("张三的密码"), setAgain); });
    EXPECT_TRUE(matchesNew);
    EXPECT_GT(costNew, derivation / 3);

    // Nothing stored, or not in the stored form, matches nothing.
    for (const QString &bad : {QString(), QStringLiteral("张三的密码"), QStringLiteral("pbkdf2$0$00$00")})
        EXPECT_FALSE(TqzPasswordHash::MatchesRemembered(QStringLiteral("张三的密码"), bad)) << bad.toStdString();
}

// Logins of one user at once: the password is derived once, not by each.
TEST(PasswordHash, ChecksOfOneStoredFormAtOnceDeriveItOnce)
{
    const QString stored = TqzPasswordHash::StoredForm(QStringLiteral("123456"));
    const QString alone = TqzPasswordHash::StoredForm(QStringLiteral("123456"));
    const auto [matches, derivation] = timedCheck([&] { return TqzPasswordHash::Matches(QStringLiteral("123456"), alone); });
    ASSERT_TRUE(matches);

    constexpr int kThreads = 8;
    std::atomic<int> ready{0}, matched{0};
    std::atomic<double> cpu{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            ++ready;
            while (ready < kThreads)
                std::this_thread::yield();
            const auto [ok, cost] = timedCheck([&] { return TqzPasswordHash::MatchesRemembered(QStringLiteral("123456"), stored); });
            matched += ok;
            cpu = cpu + cost;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(matched, kThreads);
    EXPECT_LT(cpu, 2.5 * derivation) << "seconds for " << kThreads << " checks; one derivation took " << derivation;
}

} // namespace
