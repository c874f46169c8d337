// One clerk's calls side by side: the server program as a child process on
// a copy of the demo profile, reached over TCP as a client with several
// windows reaches it, each window's calls on a connection of its own under
// the session's client id. Every operation that works through the session
// (the session ids of temporary rows, the permitted lists read at the first
// call, the editing mark, reports, saves and reads) is called on many
// connections of one session at once, beside other sessions of the same
// user: no call fails, each answers for itself, and the server lives on.

#include "BillDeltas.h"
#include "LoginSupport.h"
#include "ServerProcess.h"
#include "TestApplication.h"
#include "TestRemoting.h"
#include "TestStreams.h"

#include "qzLibrary_Intf.h"
#include "qzTypes.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

[[maybe_unused]] static const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "qzSideBySideCallsTest");

namespace sidebyside {

namespace {

const QString kDemoProfile = QStringLiteral("演示账套");
constexpr qint64 kCola = 10701;     // 1箱=24瓶
constexpr qint64 kCustomer = 10803; // 东方便利店
constexpr qint64 kSale = 109;

// The server on a home of its own, listening.
struct Running
{
    Running() : server(home), tcp(server.Port(QStringLiteral("TCP"))) {}
    ~Running()
    {
        if (server.Running()) {
            EXPECT_TRUE(server.Stop(SIGTERM));
            EXPECT_TRUE(server.EndedWithZero()) << server.Errors().toStdString();
        }
    }
    // A new session of the clerk: its client id, logged in.
    QUuid ClerkSession() const
    {
        const QUuid client = QUuid::createUuid();
        QString refusal;
        EXPECT_TRUE(ClientLogin(TestSupport::LocalChannel(quint16(tcp), client), QString::number(kClerk),
                                kClerkPassword, kDemoProfile, &refusal))
            << refusal.toStdString();
        return client;
    }

    TestSupport::ServerHome home;
    TestSupport::ServerProcess server;
    const int tcp;
};

// One window of a client: a connection of its own under the session's
// client id, with the proxies of the services it calls.
struct Window
{
    Window(int port, const QUuid &client) : channel(TestSupport::LocalChannel(quint16(port), client))
    {
        const auto message = [] { return std::make_shared<TROBinMessage>(); };
        bills = CoqzBillService::Create(message(), channel);
        queries = CoqzQueryService::Create(message(), channel);
        system = CoqzSystemService::Create(message(), channel);
        base = CoqzBaseInfoService::Create(message(), channel);
    }

    std::shared_ptr<TROSuperTcpChannel> channel;
    std::shared_ptr<IqzBillService> bills;
    std::shared_ptr<IqzQueryService> queries;
    std::shared_ptr<IqzSystemService> system;
    std::shared_ptr<IqzBaseInfoService> base;
};

// The failures of many threads, the first few kept with their text.
class Failures
{
public:
    void Add(const QString &what)
    {
        const std::lock_guard lock(m_lock);
        if (m_texts.size() < 20)
            m_texts << what;
        ++m_count;
    }
    int Count() const
    {
        const std::lock_guard lock(m_lock);
        return m_count;
    }
    std::string Texts() const
    {
        const std::lock_guard lock(m_lock);
        return m_texts.join(u'\n').toStdString();
    }

private:
    mutable std::mutex m_lock;
    QStringList m_texts;
    int m_count = 0;
};

// Runs the call, and on failure keeps the text under the operation's name;
// answers whether the call was served.
bool Try(Failures &failures, const char *operation, const std::function<void()> &call)
{
    try {
        call();
        return true;
    } catch (const std::exception &e) {
        failures.Add(QStringLiteral("%1: %2").arg(QLatin1String(operation), QString::fromUtf8(e.what())));
        return false;
    }
}

// The multi-unit quantity of 可乐 of this window and round, and the text
// the answer must carry: a session id shared with another call, or
// temporary rows read from another call, shows as another text.
double ColaQuantity(int window, int round)
{
    return 24.0 * (1 + window % 40) + 1 + round % 23;
}
QString ColaQuantityText(int window, int round)
{
    return QStringLiteral("%1箱%2瓶").arg(1 + window % 40).arg(1 + round % 23);
}

// A report as the query window asks for it, and the number of its rows.
qint64 Report(IqzQueryService &queries, const QString &name, const QList<std::pair<QString, QVariant>> &params)
{
    qzQueryParamList list;
    for (const auto &[paramName, value] : params) {
        qzQueryParam *param = list.Add();
        param->ParamName = paramName;
        param->ParamValue = value;
    }
    return TestSupport::ReadAllRows(queries.ExecuteQueryBySP(name, &list));
}

struct Operation
{
    const char *name;
    std::function<void(Window &, int window, int round)> call;
};

// Every operation that works through the caller's session: those that draw
// a session id for temporary rows (the multi-unit text, the goods of the
// price manager, the expiry warning, the reports), the editing mark, a
// bill's draft saved (in a store house of the clerk's permitted ones) and
// read back.
std::vector<Operation> SessionOperations(Failures &failures)
{
    const auto expect = [&failures](bool holds, const QString &what) {
        if (!holds)
            failures.Add(what);
    };
    return {
        {"GetMultiInfo",
         [=](Window &w, int window, int round) {
             const auto units = w.bills->GetMultiInfo(kCola, ColaQuantity(window, round));
             expect(units && units->MultiUnitDescript == QStringLiteral("1箱=24瓶")
                        && units->MultiUnitQty == ColaQuantityText(window, round),
                    QStringLiteral("GetMultiInfo answered %1 for %2")
                        .arg(units ? units->MultiUnitQty : QStringLiteral("nothing"), ColaQuantityText(window, round)));
         }},
        {"CheckGoodsOverDateWarn", [](Window &w, int, int) { w.queries->CheckGoodsOverDateWarn(0); }},
        {"GetGoodsForPriceManager",
         [=](Window &w, int, int) {
             expect(TestSupport::ReadAllRows(w.system->GetGoodsForPriceManager(0, QString(), false, false)) > 0,
                    QStringLiteral("GetGoodsForPriceManager answered no goods"));
         }},
        {"ExecuteQueryBySP P_REPORT_STOCK",
         [=](Window &w, int, int) {
             expect(Report(*w.queries, QStringLiteral("P_REPORT_STOCK"),
                           {{QStringLiteral("ASTOREHOUSE_ID"), QVariant::fromValue<qlonglong>(0)},
                            {QStringLiteral("LINEMODE"), 1}})
                        > 0,
                    QStringLiteral("the stock report had no rows"));
         }},
        {"ExecuteQueryBySP P_REPORT_SALE_GOODS",
         [](Window &w, int, int) {
             const auto day = [](int days) {
                 return QVariant::fromValue(
                     RODateTime::fromDateTime(QDateTime(QDate::currentDate().addDays(days), QTime(0, 0))));
             };
             Report(*w.queries, QStringLiteral("P_REPORT_SALE_GOODS"),
                    {{QStringLiteral("ABEGINDATE"), day(-30)}, {QStringLiteral("AENDDATE"), day(1)}});
         }},
        {"LockBaseInfoEditing",
         [](Window &w, int window, int) {
             QString holder;
             w.base->LockBaseInfoEditing(int(bitGoods), kCola + window % 2, holder);
             w.base->UnlockBaseInfoEditing();
         }},
        {"SaveBillData",
         [=](Window &w, int window, int round) {
             const qint64 id = w.system->GetStepId(2) - 1; // the bill and its line
             const QDateTime today(QDate::currentDate(), QTime(10, 0));
             const QString code = w.bills->SaveBillData(
                 id, TestSupport::NewBillDeltas(id, kSale, today, kCustomer, {{kCola, 1.0 + round % 5, 3.0, -1}}, kClerk),
                 true);
             const auto info = w.bills->GetBillInfo(id);
             expect(info && info->BillId == id && info->BillCode == code,
                    QStringLiteral("the draft %1 of window %2 read back as %3")
                        .arg(id)
                        .arg(window)
                        .arg(info ? info->BillId : 0));
         }},
    };
}

} // namespace

// A fresh session's first calls arrive together (a client opening several
// windows at once): each reads the session's permitted lists on its own
// connection, and every one is served.
TEST(SideBySideCalls, FirstCallsOfAFreshSessionAtOnceAreAllServed)
{
    Running program;
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    constexpr int kSessions = 12, kWindows = 8;
    Failures failures;
    for (int s = 0; s < kSessions; ++s) {
        const QUuid client = program.ClerkSession();
        std::vector<std::unique_ptr<Window>> windows;
        for (int w = 0; w < kWindows; ++w)
            windows.push_back(std::make_unique<Window>(program.tcp, client));
        std::barrier together(kWindows);
        std::vector<std::thread> calls;
        for (int w = 0; w < kWindows; ++w)
            calls.emplace_back([&, w] {
                together.arrive_and_wait();
                Try(failures, "first GetMultiInfo", [&] {
                    const auto units = windows[w]->bills->GetMultiInfo(kCola, ColaQuantity(w, s));
                    if (!units || units->MultiUnitQty != ColaQuantityText(w, s))
                        failures.Add(QStringLiteral("first GetMultiInfo answered another quantity"));
                });
            });
        for (std::thread &t : calls)
            t.join();
    }
    EXPECT_EQ(failures.Count(), 0) << failures.Texts();
    EXPECT_TRUE(program.server.Running()) << program.server.Errors().toStdString();
}

// Sixteen windows of one session, and four sessions of the same clerk with
// four windows each beside them, call every operation that works through
// the session for a minute: no call fails and every answer is the caller's.
TEST(SideBySideCalls, ManyWindowsOfOneSessionAndOfSeveralCallForAMinute)
{
    Running program;
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    std::vector<QUuid> sessions(16, program.ClerkSession()); // one session, 16 windows
    for (int s = 0; s < 4; ++s)
        sessions.insert(sessions.end(), 4, program.ClerkSession()); // 4 sessions, 4 windows each
    std::vector<std::unique_ptr<Window>> windows;
    for (const QUuid &client : sessions)
        windows.push_back(std::make_unique<Window>(program.tcp, client));

    Failures failures;
    const std::vector<Operation> operations = SessionOperations(failures);
    std::vector<std::atomic<int>> served(operations.size());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::barrier together(int(windows.size()));
    std::vector<std::thread> callers;
    for (int w = 0; w < int(windows.size()); ++w)
        callers.emplace_back([&, w] {
            together.arrive_and_wait();
            // Each window starts at another operation, so that every
            // operation runs beside every other. A window stops at its first
            // failure (a server that died fails every call after it).
            for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
                const std::size_t op = std::size_t(w + round) % operations.size();
                if (!Try(failures, operations[op].name, [&] { operations[op].call(*windows[w], w, round); }))
                    break;
                ++served[op];
            }
        });
    for (std::thread &t : callers)
        t.join();

    EXPECT_EQ(failures.Count(), 0) << failures.Texts();
    for (std::size_t op = 0; op < operations.size(); ++op) {
        EXPECT_GT(served[op].load(), 0) << operations[op].name;
        RecordProperty(operations[op].name, served[op].load());
    }
    ASSERT_TRUE(program.server.Running()) << program.server.Errors().toStdString();
    // The server serves on: a new session's call is answered.
    Window after(program.tcp, program.ClerkSession());
    EXPECT_EQ(after.bills->GetMultiInfo(kCola, 50)->MultiUnitQty, QStringLiteral("2箱2瓶"));
}

} // namespace sidebyside
