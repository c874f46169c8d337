#pragma once
// The client started and logged in on a copy of the demo profile that the
// test seeded first, for the home page's tests:
//   - purchase drafts (41): 2; sale drafts (109): 3;
//   - stock limits in 主仓库 (10301): cola (10701, 240 in stock) above 200,
//     water (10711) below 500: two goods outside their limits;
//   - a purchase of noodles (10721) two days ago, posted, bringing a batch
//     past its last day, one made 200 days ago (180 days' keeping: past
//     too) and one 10 days from its last day (15 days' warning): expired 2,
//     near expiry 1;
//   - a posted sale of 10 cola at 5.00 today (cost 1.60: profit 34.00) and
//     one of 2 at 5.00 yesterday.
// The settings switch every warning on. The typed proxies go through a
// channel that counts (and may fail) the calls; actions named by the
// processors' details are registered in the test and record their
// parameters.

#include "ClientProgram.h"
#include "UDevExpressToChinese.h"

#include "TestDatabase.h"

#include "qzActionManager.h"
#include "qzActions.h"
#include "qzServiceProxy.h"

#include <functional>

namespace HomePageTest {

inline constexpr qint64 kMainStore = 10301;

// Counts the calls it passes on; `before` runs first with the call's
// number (from 1) and may raise to fail it.
class CountingChannel : public TROTransportChannel
{
public:
    explicit CountingChannel(std::shared_ptr<TROTransportChannel> inner) : m_inner(std::move(inner)) {}
    void Dispatch(TROBinMessage &message) override
    {
        ++calls;
        if (before)
            before(calls);
        m_inner->Dispatch(message);
    }
    int calls = 0;
    std::function<void(int)> before;

private:
    std::shared_ptr<TROTransportChannel> m_inner;
};

// The last parameters a recording action ran with, by action name.
inline QMap<QString, QVariantMap> &Recorded()
{
    static QMap<QString, QVariantMap> recorded;
    return recorded;
}

inline void SeedProfile(const QString &file)
{
    TestSupport::Database db(file);
    const QDateTime now = QDateTime::currentDateTime();
    const auto daysAgo = [](int days) { return QDateTime(QDate::currentDate().addDays(-days), QTime(10, 0)); };
    qint64 id = 95000;
    const auto draft = [&](qint64 type) {
        db.Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS) "
                               "VALUES (?, ?, ?, ?, 2, 0)"),
                {++id, QStringLiteral("D%1").arg(id), now, type});
    };
    draft(41);
    draft(41);
    draft(109);
    draft(109);
    draft(109);

    db.Exec(QStringLiteral("INSERT INTO STOCKLIMIT (GOODS_ID, STOREHOUSE_ID, UPLIMIT, DOWNLIMIT) "
                           "VALUES (10701, 10301, 200, 0)"));
    db.Exec(QStringLiteral("INSERT INTO STOCKLIMIT (GOODS_ID, STOREHOUSE_ID, UPLIMIT, DOWNLIMIT) "
                           "VALUES (10711, 10301, 0, 500)"));

    const auto post = [&](qint64 bill) {
        const QString refusal =
            db.Value(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(?, 0, '', 0, 1)"), {bill}).toString();
        if (!refusal.isEmpty())
            ADD_FAILURE() << refusal.toStdString();
    };
    db.Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                           "TOTALMONEY, DESTSTOREHOUSE_ID, OPERATOR_ID) VALUES (95100, 'B95100', ?, 41, 2, 0, 10801, 0, "
                           "10301, 10101)"),
            {daysAgo(2)});
    const struct
    {
        const char *code;
        QVariant made, over;
    } batches[] = {
        {"B-PAST", QVariant(), daysAgo(1)},
        {"B-NEAR", QVariant(), daysAgo(-10)},
        {"B-FAR", QVariant(), daysAgo(-100)},
        {"B-MADE", daysAgo(200), QVariant()},
    };
    qint64 line = 95100;
    for (const auto &b : batches) {
        ++line;
        db.Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                               "DISCRATE, DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX, BATCH_CODE, "
                               "MADE_DATE, OVER_DATE) VALUES (?, 95100, 10721, 10721, 1, 5, 0, 100, 0, 0, 1, 10301, ?, "
                               "?, ?, ?)"),
                {line, line, QString::fromLatin1(b.code), b.made, b.over});
    }
    post(95100);

    const auto sale = [&](qint64 bill, const QDateTime &date, double qty) {
        db.Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                               "PARTNER_ID, TOTALMONEY, DESTSTOREHOUSE_ID, OPERATOR_ID) VALUES (?, ?, ?, 109, 2, 0, "
                               "10803, ?, 10301, 10101)"),
                {bill, QStringLiteral("B%1").arg(bill), date, qty * 5});
        db.Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                               "DISCRATE, DISCPRICE, TOTALMONEY, TAX, INOUT, DESTSTOREHOUSE_ID, POSINDEX) VALUES (?, ?, "
                               "10701, 10701, 1, ?, 5, 100, 5, ?, 0, -1, 10301, 1)"),
                {bill + 1, bill, qty, qty * 5});
        post(bill);
    };
    // Today's sale at this moment (a minute back at midnight's edge would
    // be yesterday's), and yesterday's.
    sale(95200, now, 10);
    sale(95210, daysAgo(1), 2);
}

// The settings of ClientTest::WriteClientSettings with every warning and
// group of the tip panel on.
inline void WriteWarningSettings(int port, const QString &rememberedPassword = QString())
{
    ClientTest::WriteClientSettings(port, rememberedPassword);
    TqzClientConfig *config = ClientConfig();
    config->LoadXMLConfig(true);
    config->ShowTipPannel = true;
    config->ShowTipGroup = config->ShowWarnGroup = config->ShowYesterdayGroup = config->ShowChartGroup = true;
    config->TipInOutBill = config->TipAccount = config->VIPBirthPrompt = true;
    config->CanStockWarn = config->CanOverLimitDayWarn = config->CanPartnerAccountWarn = true;
    config->CanCompanyAccountWarn = config->CanCompleteLimitWarn = config->CanGoodsOverDateWarn = true;
    config->SaveXMLConfig();
    TqzClientConfig::DestroyInstance();
}

// The program started on a seeded copy, the counting channel in place.
class HomePageFixture : public ::testing::Test
{
protected:
    static void StartClient(const QString &databaseName)
    {
        database = ServerTest::CopyDemoProfile(databaseName);
        SeedProfile(database);
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
        folder = ClientTest::NewProgramFolder().release();
        WriteWarningSettings(ClientTest::ServerPort());
        FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); };
        // As the program's Run does first: the kit's texts in Chinese.
        UDevExpressToChinese::SetChineseTexts();
        {
            ModalAnswers answers(
                ClientTest::StartAnswers(QDir(folder->path()), ClientTest::LogInAsAdministrator()));
            ASSERT_TRUE(qzClientAppInit::StartUp());
        }
        window = qzClientAppInit::MainWindow();
        channel = std::make_shared<CountingChannel>(ServiceProxy().Channel());
        ServiceProxy().SetChannel(channel);
    }
    static void StopClient()
    {
        channel.reset();
        ClientTest::EndProgram();
        delete std::exchange(folder, nullptr);
    }
    void TearDown() override
    {
        channel->before = nullptr;
        channel->calls = 0;
    }

    static inline QString database;
    static inline TestSupport::TempDir *folder = nullptr;
    static inline TfmMain *window = nullptr;
    static inline std::shared_ptr<CountingChannel> channel;
};

} // namespace HomePageTest
