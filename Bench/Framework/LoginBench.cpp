// What the client's login costs on a profile of 10,000 goods and 2,000
// partners, beside its yardstick in the same run, over 127.0.0.1 to the
// server program's data module, through the built qzSystem.so:
//
// - LoginObject()->TryLogin() then TqzClientObject::InitSysData(), as the
//   login dialog runs them: the version check, ClientLogin, the profile's
//   settings, the permits, the event sink, the terminal list, every lookup
//   list and the search caches;
// - the yardstick: the two calls that carry the data, made alone on a
//   channel of their own: ClientLogin and one GetLookups of the same lists,
//   read into tables.
//
// A relay in front of the server counts the bytes each way.

#include "ByteCountingRelay.h"
#include "ClerkClient.h"

#include "DemoProfileRows.h"
#include "TestStreams.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzClientClasses.h"
#include "qzLogin.h"

#include "DADataTable.h"
#include "cxPageControl.h"
#include "dxBar.h"

namespace {

constexpr int kGoods = 10000;
constexpr int kPartners = 2000;
const QString kProfile = QStringLiteral("性能账套");

// The lists the system module loads after a login, in one GetLookups.
const QStringList &lookupNames()
{
    static const QStringList names = {
        QStringLiteral("BILLTYPE"), QStringLiteral("DEPARTMENT"), QStringLiteral("EMPLOYEES"),
        QStringLiteral("ACCOUNT"), QStringLiteral("PARTNER"), QStringLiteral("POS"), QStringLiteral("SHOP"),
        QStringLiteral("STOREHOUSE"), QStringLiteral("PAYMENTTYPE"), QStringLiteral("GOODSCLASS"),
        QStringLiteral("PARTNERCLASS"), QStringLiteral("STOREHOUSECLASS"), QStringLiteral("MaterialFlowCompany"),
        QStringLiteral("FACTORY"), QStringLiteral("FACTORYCLASS"), QStringLiteral("REPAIRFAULTCLASS"),
        QStringLiteral("VIPCARDCLASS"), QStringLiteral("BASEINFOEXPPROPERTIES"), QStringLiteral("PRICENAMES"),
        QStringLiteral("DISCNAMES")};
    return names;
}

// The server with the grown profile, a relay in front of it, and a client
// on the relay logged in once as the clerk (张三).
struct Client
{
    TestSupport::TempHome home{QStringLiteral("bench"), {QStringLiteral("Data"), QStringLiteral("Config")}};
    TestSupport::TempDir program{QStringLiteral("program")};
    std::unique_ptr<TestSupport::ServerProgram> server;
    std::unique_ptr<ByteCountingRelay> relay;
    TdxBarManager barManager;
    TcxPageControl pages;
    TqzClientModuleManager host;

    Client()
    {
        const QString database = TestSupport::CopyDemoProfile(home.File(QStringLiteral("Data/Bench.WDB")));
        TestSupport::AddHardwareGoods(database, kGoods, 200000);
        TestSupport::AddPartners(database, kPartners);
        server = std::make_unique<TestSupport::ServerProgram>();
        server->ListProfiles({{kProfile, database}});
        relay = std::make_unique<ByteCountingRelay>(server->Port());

        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzSystem.so")),
                              program.filePath(QStringLiteral("qzSystem.so")));
        GlobClientAppPath = program.path() + QLatin1Char('/');
        pages.addTab(new QWidget, QStringLiteral("首页"));
        host.BarManager = &barManager;
        host.PageControl = &pages;
        auto channel = server->NewChannel();
        channel->SetPort(relay->Port());
        host.SetChannel(channel);
        host.OnGetROService = [this](const QString &name, std::shared_ptr<TRORemoteService> &service) {
            service = host.GetSystemIntf()->GetROService(name);
        };
        TqzFramework::InitFramework(&host);

        TqzClientConfig *config = ClientConfig();
        config->Server = QStringLiteral("127.0.0.1");
        config->Port = relay->Port();
        config->ProfileName = kProfile;
        config->UserId = kClerk;
        config->SaveXMLConfig();
        LoginInfo()->Password = kClerkPassword;
        logIn();
    }
    ~Client()
    {
        TqzLoginObject::FreeInstance();
        TqzFramework::DestroyInstance();
    }

    void logIn()
    {
        QString reason;
        if (!LoginObject()->TryLogin(reason))
            qFatal("the login was refused: %s", qPrintable(reason));
        TqzClientObject::InitSysData();
    }
};

// Made in main after the application, and gone before it.
std::unique_ptr<Client> theClient;

void countBytes(benchmark::State &state, qint64 toServer, qint64 toClient)
{
    const ByteCountingRelay &relay = *theClient->relay;
    const double iterations = double(state.iterations());
    state.counters["bytes_to_server"] = double(relay.ToServer() - toServer) / iterations;
    state.counters["bytes_to_client"] = double(relay.ToClient() - toClient) / iterations;
}

void BM_TryLoginAndInitSysData(benchmark::State &state)
{
    Client &client = *theClient;
    const qint64 toServer = client.relay->ToServer(), toClient = client.relay->ToClient();
    for (auto _ : state)
        client.logIn();
    countBytes(state, toServer, toClient);
    TDADataTable *partners = Framework()->GetLookupInterface()->GetPartnerTable();
    state.counters["partners"] = partners ? partners->RecordCount() : 0;
}
BENCHMARK(BM_TryLoginAndInitSysData)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: ClientLogin and the lists in one GetLookups on a channel
// of its own through the same relay, the stream read into tables.
void BM_ClientLoginAndGetLookupsAlone(benchmark::State &state)
{
    Client &client = *theClient;
    auto channel = client.server->NewChannel();
    channel->SetPort(client.relay->Port());
    auto lookups = CoqzLookupService::Create(std::make_shared<TROBinMessage>(), channel);
    StringArray names;
    for (const QString &name : lookupNames())
        names.Add(name);
    const qint64 toServer = client.relay->ToServer(), toClient = client.relay->ToClient();
    qint64 rows = 0;
    for (auto _ : state) {
        QString error;
        if (!ClientLogin(channel, QString::number(kClerk), kClerkPassword, kProfile, &error)) {
            state.SkipWithError("the login was refused");
            return;
        }
        rows = TestSupport::ReadAllRows(lookups->GetLookups(&names, nullptr));
    }
    countBytes(state, toServer, toClient);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ClientLoginAndGetLookupsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
