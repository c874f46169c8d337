// What the home page's first refresh costs with every warning on (the 18
// typed calls of the figures, a new id and the chart's rows: 20 calls one
// after the other), over 127.0.0.1 to the server program's data module on a
// copy of the demo profile, through the built qzSystem.so, beside its
// yardstick in the same run:
//
// - WarnController()->RefreshAll() on a new controller bound to a main
//   window, as after the login: the processors made, each asking the server
//   and writing its item, the chart's rows loaded and drawn;
// - the yardstick: the same 20 calls made alone through the same proxies.
//
// Each runs on loopback and through a relay that holds every request back
// by 20 ms, as a slow network would.

#include "ByteCountingRelay.h"
#include "ClerkClient.h"

#include "fMain.h"
#include "qzWarnAction.h"

#include "qzClientClasses.h"
#include "qzFrameworkIntf.h"
#include "qzServiceProxy.h"

#include "TROSuperTcpChannel.h"
#include "dxLayoutControl.h"

#include <QtCore/QDate>

namespace {

struct HomePageClient
{
    ClerkClient clerk{nullptr, nullptr, [](ClerkClient &, const QString &) {}};
    std::unique_ptr<ByteCountingRelay> relay;
    std::unique_ptr<TfmMain> window;

    HomePageClient()
    {
        relay = std::make_unique<ByteCountingRelay>(clerk.server->Port());
        ServiceProxy().SetChannel(Framework()->GetChannel());
        TqzClientConfig *config = ClientConfig();
        config->ShowTipPannel = config->ShowTipGroup = config->ShowWarnGroup = true;
        config->ShowYesterdayGroup = config->ShowChartGroup = true;
        config->TipInOutBill = config->CanStockWarn = config->CanOverLimitDayWarn = true;
        config->CanPartnerAccountWarn = config->CanCompanyAccountWarn = config->CanGoodsOverDateWarn = true;
        window = std::make_unique<TfmMain>();
        window->InitTipPanel();
    }
    ~HomePageClient()
    {
        TqzWarnController::DestroyInstance();
        window.reset();
        ServiceProxy().SetChannel(nullptr);
    }

    // The channel reaches the server directly or through the relay; the
    // session stays, being the client's.
    void Route(bool throughRelay)
    {
        const auto channel = Framework()->GetChannel();
        channel->SetActive(false);
        channel->SetPort(throughRelay ? relay->Port() : clerk.server->Port());
        channel->SetActive(true);
        relay->DelayToServerMs = throughRelay ? 20 : 0;
    }
};

std::unique_ptr<HomePageClient> theClient;

void firstRefresh(benchmark::State &state, bool throughRelay)
{
    theClient->Route(throughRelay);
    for (auto _ : state) {
        TqzWarnController::DestroyInstance();
        WarnController()->SetMainForm(theClient->window.get());
        WarnController()->BindLayoutItems();
        WarnController()->RefreshAll();
    }
    state.counters["purchase_drafts"] = theClient->window->lcTipPurchase->Caption().toDouble();
}

// The yardstick: the calls of the refresh in its order, nothing written.
void callsAlone(benchmark::State &state, bool throughRelay)
{
    theClient->Route(throughRelay);
    const qint64 shop = ClientConfig()->ShopId;
    qint64 rows = 0;
    for (auto _ : state) {
        const auto query = ServiceProxy().GetQueryService();
        qint32 count = 0;
        qint64 storeHouse = 0;
        query->CheckStockWarn(shop, count, storeHouse);
        query->CheckPartnerAccountWarn(shop);
        query->CheckOverLimitDayWarn(shop);
        query->CheckCompanyAccountWarn();
        query->CheckGoodsOverDateWarn(0);
        query->CheckGoodsOverDateWarn(1);
        for (int tip = 0; tip < 12; ++tip)
            query->GetTipBillCount(tip);
        const QString sql = TqzChartProcessor::ChartSQL(shop, Framework()->GetId(), QDate::currentDate());
        rows += Framework()->GetFrameworkService()->GetDataSet(sql).toByteArray().size();
    }
    benchmark::DoNotOptimize(rows);
}

void BM_FirstRefreshAll_Loopback(benchmark::State &state)
{
    firstRefresh(state, false);
}
BENCHMARK(BM_FirstRefreshAll_Loopback)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SameCallsAlone_Loopback(benchmark::State &state)
{
    callsAlone(state, false);
}
BENCHMARK(BM_SameCallsAlone_Loopback)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstRefreshAll_Relay20ms(benchmark::State &state)
{
    firstRefresh(state, true);
}
BENCHMARK(BM_FirstRefreshAll_Relay20ms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SameCallsAlone_Relay20ms(benchmark::State &state)
{
    callsAlone(state, true);
}
BENCHMARK(BM_SameCallsAlone_Relay20ms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
