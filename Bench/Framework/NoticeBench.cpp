// What the client's message broker costs per notice, beside its yardstick
// in the same run: 1,000 notice texts as the server sends them (base
// information changed, a goods change, a record deleted, a terminal on and
// off line, a bill notice no listener hears) handed to NotifyMessage, which
// reads each into a message object and dispatches it to the listeners (a
// select controller's caches and an online terminal list that count what is
// asked), beside the same 1,000 texts read into message objects alone.

#include "RecordingSelectController.h"

#include "qzClientMessageBroker.h"
#include "qzOnlinPosChangedListener.h"

#include "qzMessageClasses.h"
#include "qzOnlinePos.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kNotices = 1000;

// Five kinds in turn, as a busy shop's server sends them.
QStringList notices()
{
    QStringList texts;
    const QUuid sender = QUuid::createUuid();
    for (int i = 0; i < kNotices; ++i) {
        std::unique_ptr<TqzMessageObject> message;
        switch (i % 5) {
        case 0: {
            auto partner = std::make_unique<TqzBaseInfoMessageObject>();
            partner->SetBaseInfoType(bitPartner);
            partner->SetLogicalName(QStringLiteral("Partner"));
            partner->SetDeletedId(-1);
            partner->SetUpdateId(10000 + i);
            message = std::move(partner);
            break;
        }
        case 1: {
            auto goods = std::make_unique<TqzBaseInfoMessageObject>();
            goods->SetLogicalName(QStringLiteral("goods"));
            goods->SetDeletedId(-1);
            message = std::move(goods);
            break;
        }
        case 2: {
            auto deleted = std::make_unique<TqzBaseInfoMessageObject>();
            deleted->SetLogicalName(QStringLiteral("StoreHouse"));
            deleted->SetDeletedId(i);
            message = std::move(deleted);
            break;
        }
        case 3: {
            auto pos = std::make_unique<TqzPosChangedMessageObject>();
            pos->SetPosChangeType(i % 2 ? pctLeave : pctEnter);
            pos->SetPosId(i % 20);
            pos->SetUserId(7);
            pos->SetUserCode(QStringLiteral("0007"));
            pos->SetUserName(QStringLiteral("收银员"));
            message = std::move(pos);
            break;
        }
        default: {
            auto bill = std::make_unique<TqzBillMessageObject>();
            bill->SetBillId(i);
            bill->SetBillCode(QStringLiteral("XS-20121201-%1").arg(i, 4, 10, QLatin1Char('0')));
            message = std::move(bill);
            break;
        }
        }
        message->SetSender(sender);
        texts << message->ToXML();
    }
    return texts;
}

void BM_NotifyMessage(benchmark::State &state)
{
    const QStringList texts = notices();
    TestSupport::RecordingSelectController controller({{stGoods, "Goods"}, {stPartner, "Partner"},
                                                       {stStoreHouse, "StoreHouse"}});
    SetSelectController(&controller);
    TqzClientMessageBroker broker;
    TqzPosList terminals;
    TqzOnlinePosChangeListener posListener(&broker, &terminals);
    broker.RegisterListener(&posListener);
    for (auto _ : state) {
        for (const QString &text : texts)
            broker.NotifyMessage(text);
    }
    broker.UnregisterListener(&posListener);
    SetSelectController(nullptr);
    if (controller.count != qint64(state.iterations()) * (kNotices / 5) * 3)
        state.SkipWithError("the caches were not asked once per base-information notice");
    state.counters["notices"] = kNotices;
}
BENCHMARK(BM_NotifyMessage)->Unit(benchmark::kMillisecond);

void BM_ParseAlone(benchmark::State &state)
{
    const QStringList texts = notices();
    TqzMessageBroker registry;
    qint64 read = 0;
    for (auto _ : state) {
        for (const QString &text : texts) {
            std::unique_ptr<TqzMessageObject> message = registry.CreatMessageObject(text);
            benchmark::DoNotOptimize(message.get());
            ++read;
        }
    }
    state.counters["notices"] = kNotices;
    benchmark::DoNotOptimize(read);
}
BENCHMARK(BM_ParseAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
