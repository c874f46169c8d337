// Ten clients saving partners at once over 127.0.0.1 on one profile, as a
// shop's users entering their partners before the business opens: each
// saves new partners with their opening amounts and changes the ones it
// saved before. No save may fail on another one, and every save a client
// saw acknowledged must be in the database, the opening accounts holding
// the sum of every partner's opening amounts.
//
// The run lasts QZ_CONCURRENT_SAVE_SECONDS seconds (3 when unset).
//
// A save that meets a row another transaction holds is repeated once that
// one has committed, as a whole, and the client hears only how it ended.

#include "BaseInfoPartiesFixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <atomic>
#include <map>
#include <thread>

using namespace PartiesTest;

namespace {

constexpr int kClients = 10;
constexpr qint64 kShop = 2;

int runSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("QZ_CONCURRENT_SAVE_SECONDS");
    return seconds > 0 ? seconds : 3;
}

// What a client saw acknowledged: each partner it saved with its last name
// and opening amounts.
struct Saved
{
    QString name;
    double iniRecieve = 0, iniPay = 0;
};

struct Outcome
{
    int acknowledged = 0;
    QStringList failures;
    std::map<qint64, Saved> partners;
};

// A new partner with its financial row of the shop, or a change of both.
ROBinary partnerSave(qint64 id, const Saved &now, const Saved *before)
{
    TDADelta partner = NewDelta(QStringLiteral("Partner"), {kName, kCode});
    TDADelta financial = NewDelta(QStringLiteral("PartnerFinacial"), {kShopId, kPartnerId, kIniRecieve, kIniPay});
    const qint64 financialId = id + 1;
    if (!before) {
        partner.AddInsert({{QStringLiteral("ID_"), id},
                           {QStringLiteral("NAME_"), now.name},
                           {QStringLiteral("CODE_"), QStringLiteral("C%1").arg(id)}});
        financial.AddInsert({{QStringLiteral("ID_"), financialId},
                             {QStringLiteral("SHOP_ID"), kShop},
                             {QStringLiteral("PARTNER_ID"), id},
                             {QStringLiteral("INIRECIEVE"), now.iniRecieve},
                             {QStringLiteral("INIPAY"), now.iniPay}});
    } else {
        partner.AddUpdate({{QStringLiteral("ID_"), id}, {QStringLiteral("NAME_"), before->name}},
                          {{QStringLiteral("ID_"), id}, {QStringLiteral("NAME_"), now.name}});
        financial.AddUpdate({{QStringLiteral("ID_"), financialId},
                             {QStringLiteral("INIRECIEVE"), before->iniRecieve},
                             {QStringLiteral("INIPAY"), before->iniPay}},
                            {{QStringLiteral("ID_"), financialId},
                             {QStringLiteral("INIRECIEVE"), now.iniRecieve},
                             {QStringLiteral("INIPAY"), now.iniPay}});
    }
    return Deltas({partner, financial});
}

class ConcurrentSaves : public Profile
{
};

TEST_F(ConcurrentSaves, TenClientsSavingPartnersAtOnceNeverFailOnEachOther)
{
    const qint64 seconds = runSeconds();
    std::vector<std::unique_ptr<Client>> clients;
    for (int c = 0; c < kClients; ++c)
    {
        clients.push_back(std::make_unique<Client>(name, 0, QStringLiteral("录入员%1").arg(c)));
        ServerTest::IssueFixedIds(clients.back()->Id(), file);
    }

    std::vector<Outcome> outcomes(kClients);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            IqzBaseInfoService &service = *clients[size_t(c)]->service;
            Outcome &outcome = outcomes[size_t(c)];
            while (!go)
                std::this_thread::yield();
            QElapsedTimer clock;
            clock.start();
            qint64 next = 100000 + qint64(c) * 80000;
            for (int round = 0; clock.elapsed() < seconds * 1000; ++round) {
                // Every third save changes a partner saved before; the
                // others add one.
                const bool change = round % 3 == 2 && !outcome.partners.empty();
                const qint64 id = change ? std::next(outcome.partners.begin(), round % outcome.partners.size())->first
                                         : (next += 2);
                const Saved *before = change ? &outcome.partners[id] : nullptr;
                const Saved now{QStringLiteral("客户%1-%2").arg(c).arg(round), double(round % 7 * 10),
                                double(round % 5)};
                try {
                    service.SavePartner(partnerSave(id, now, before));
                    ++outcome.acknowledged;
                    outcome.partners[id] = now;
                } catch (const std::exception &e) {
                    outcome.failures << QString::fromUtf8(e.what());
                }
            }
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();

    int acknowledged = 0;
    QStringList failures;
    double receivables = 0, payables = 0;
    for (const Outcome &outcome : outcomes) {
        acknowledged += outcome.acknowledged;
        failures += outcome.failures;
        for (const auto &[id, saved] : outcome.partners) {
            SCOPED_TRACE(id);
            EXPECT_EQ(Value(QStringLiteral("select name_ from partner where id_ = ?"), {id}).toString(), saved.name);
            EXPECT_DOUBLE_EQ(
                Value(QStringLiteral("select iniremain from partnerfinacial where id_ = ?"), {id + 1}).toDouble(),
                saved.iniRecieve - saved.iniPay);
            receivables += saved.iniRecieve;
            payables += saved.iniPay;
        }
    }
    std::printf("%d clients for %lld s: %d saves acknowledged, %lld failed\n", kClients, seconds, acknowledged,
                qlonglong(failures.size()));
    EXPECT_GT(acknowledged, kClients);
    EXPECT_EQ(failures.size(), 0) << failures.value(0).toStdString();
    // The opening accounts hold every partner's opening amounts (the demo's
    // partners have none).
    EXPECT_NEAR(Value(QStringLiteral("select inidebit from account where code_ = '1131' and shop_id = 2")).toDouble(),
                receivables, 0.001);
    EXPECT_NEAR(Value(QStringLiteral("select inicredit from account where code_ = '2121' and shop_id = 2")).toDouble(),
                payables, 0.001);
}

TEST_F(ConcurrentSaves, ASaveThatMeetsAnotherTransactionsRowIsRepeatedWhole)
{
    // Another program holds partner 10801's financial row of shop 2.
    TestSupport::Database other(file);
    TIBCConnection &holder = other.Connection();
    holder.StartTransaction();
    holder.ExecSQL(QStringLiteral("update partnerfinacial set maxpay = 1 where id_ = 10851"));

    // A new partner and a change of that row, in one save.
    TDADelta partner = NewDelta(QStringLiteral("Partner"), {kName, kCode});
    partner.AddInsert({{QStringLiteral("ID_"), 20701},
                       {QStringLiteral("NAME_"), QStringLiteral("东方批发")},
                       {QStringLiteral("CODE_"), QStringLiteral("K701")}});
    TDADelta financial = NewDelta(QStringLiteral("PartnerFinacial"), {kIniRecieve});
    financial.AddUpdate({{QStringLiteral("ID_"), 10851}, {QStringLiteral("INIRECIEVE"), QVariant()}},
                        {{QStringLiteral("ID_"), 10851}, {QStringLiteral("INIRECIEVE"), 50.0}});
    QString failure;
    std::thread save([&] {
        try {
            Service().SavePartner(Deltas({partner, financial}));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    });

    // Once the server's save waits for the row, the holder commits: the
    // save's transaction conflicts with it and is repeated.
    TestSupport::Database watch(file);
    QElapsedTimer waited;
    waited.start();
    while (watch.Count(QStringLiteral("select count(*) from mon$statements s join mon$attachments a "
                                      "on a.mon$attachment_id = s.mon$attachment_id "
                                      "where s.mon$state = 1 and s.mon$attachment_id <> current_connection "
                                      "and s.mon$sql_text containing 'PARTNERFINACIAL'"))
               == 0
           && waited.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_LT(waited.elapsed(), 20000) << "the save never waited for the row";
    holder.Commit();
    save.join();

    EXPECT_EQ(failure, QString());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from partner where id_ = 20701")), 1);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select inirecieve from partnerfinacial where id_ = 10851")).toDouble(), 50);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select maxpay from partnerfinacial where id_ = 10851")).toDouble(), 1)
        << "the holder's change stays";
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select iniremain from partnerfinacial where id_ = 10851")).toDouble(), 50);
    EXPECT_NEAR(Value(QStringLiteral("select inidebit from account where code_ = '1131' and shop_id = 2")).toDouble(),
                50, 0.001);
    EXPECT_EQ(clerk->NoticeTexts(), QStringList{QStringLiteral("Partner:-1")}) << "announced once, after the commit";
}

} // namespace
