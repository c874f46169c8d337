// What building the main window's menus costs the client, beside its
// yardstick in the same run, over 127.0.0.1 to the server program's data
// module on a copy of the demo profile whose clerk (张三) has 1,000 action
// permits (250 of them on the 500 registered actions):
//
// - MenuController()->BuildUI(): the menu data of 500 actions (25 menus of
//   four sub-menus of five items) fetched through the built qzSystem.so and
//   read, the menus and 20 toolbar buttons built, every item's state set,
//   beside the menu data fetched and read alone;
// - UpdateUIStatus("") on the built menus, beside the 520 permit checks it
//   makes asked of the permit controller alone.

#include "ClerkClient.h"
#include "TestDatabase.h"

#include "qzActions.h"
#include "qzClientClasses.h"
#include "qzMenuController.h"

#include "AnsiCodePage.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtWidgets/QMainWindow>
#include <QtXml/QDomDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int kActions = 500;
constexpr int kPermits = 1000;
constexpr int kButtons = 20;
constexpr qint64 kFirstId = 700000;

QString actionName(int i)
{
    return QStringLiteral("功能%1").arg(i);
}

// 25 menus, each of four sub-menus of five action items.
QString menuData()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Menus>\r\n");
    int action = 0;
    for (int menu = 0; menu < kActions / 20; ++menu) {
        xml += QStringLiteral("<Menu DisplayName=\"菜单%1\">\r\n").arg(menu);
        for (int group = 0; group < 4; ++group) {
            xml += QStringLiteral("<Group DisplayName=\"分组%1\" BeginGroup=\"%2\">\r\n").arg(group).arg(group % 2);
            for (int item = 0; item < 5; ++item, ++action)
                xml += QStringLiteral("<Item ActionName=\"%1\" DisplayName=\"%1\" NodeId=\"%2\" ImageIndex=\"%3\" "
                                      "BigImageIndex=\"%3\" BeginGroup=\"0\"/>\r\n")
                           .arg(actionName(action))
                           .arg(1000 + action)
                           .arg(action % 40);
            xml += QStringLiteral("</Group>\r\n");
        }
        xml += QStringLiteral("</Menu>\r\n");
    }
    return xml + QStringLiteral("</Menus>\r\n");
}

class TBenchAction : public TqzActionHandler
{
};

// The clerk's client with his 1,000 permits, the 500 actions registered,
// the menu data in the server's home and a main window.
struct Client
{
    QMainWindow window;
    TdxBarManager *barManager = new TdxBarManager(&window);
    TcxPageControl pages;
    ClerkClient clerk{barManager, &pages, [](ClerkClient &client, const QString &database) {
                          // Every other id from the first action's on, a
                          // quarter of them the menus' actions; one row in
                          // three grants ptDo.
                          TestSupport::Exec(database,
                                            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                                           "WHILE (I < %1) DO BEGIN "
                                                           "INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) "
                                                           "VALUES (90000000 + :I, 10101, %2 + :I * 2, MOD(:I, 3)); "
                                                           "I = I + 1; END END")
                                                .arg(kPermits)
                                                .arg(kFirstId));
                          TestSupport::WriteFile(client.home.File(QStringLiteral("Menus.dat")),
                                                 AnsiCodePage::fromUnicode(menuData()));
                      }};
    std::vector<std::unique_ptr<TqzActionClass>> classes;

    Client()
    {
        if (PermitController()->GetPermitCount() != kPermits)
            qFatal("%d permits loaded", PermitController()->GetPermitCount());
        barManager->AddBar(QStringLiteral("barMainMenu"), &window);
        TdxBar *toolBar = barManager->AddBar(QStringLiteral("barToolBar"), &window);
        for (int i = 0; i < kButtons; ++i)
            toolBar->AddItem(barManager->AddItem(QStringLiteral("tb%1").arg(i), actionName(i * 25)));
        for (int i = 0; i < kActions; ++i) {
            classes.push_back(std::make_unique<TqzActionClass>(ActionClassOf<TBenchAction>()));
            classes.back()->ClassName = QStringLiteral("TBenchAction%1").arg(i);
            ActionRepository()->RegisterAction(kFirstId + i, actionName(i), *classes.back(), nullptr, atSystem);
        }
    }
    ~Client()
    {
        for (const auto &cls : classes)
            ActionRepository()->UnRegisterAction(*cls);
    }
};

std::unique_ptr<Client> theClient;

void BM_BuildUI(benchmark::State &state)
{
    for (auto _ : state)
        MenuController()->BuildUI();
    int shown = 0;
    for (int i = 0; i < kActions; ++i)
        if (TdxBarItem *item = MenuController()->GetUIItem(*theClient->classes[size_t(i)]))
            shown += item->VisibleAlways();
    state.counters["shown"] = shown;
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_BuildUI)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MenuDataFetchedAndReadAlone(benchmark::State &state)
{
    for (auto _ : state) {
        QDomDocument document;
        if (!document.setContent(TqzClientConfig::GetInstance()->GetMenuData()))
            state.SkipWithError("the menu data does not read");
        benchmark::DoNotOptimize(document);
    }
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_MenuDataFetchedAndReadAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateUIStatus(benchmark::State &state)
{
    MenuController()->BuildUI();
    for (auto _ : state)
        MenuController()->UpdateUIStatus(QString());
    state.SetItemsProcessed(state.iterations() * (kActions + kButtons));
}
BENCHMARK(BM_UpdateUIStatus)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PermitChecksAlone(benchmark::State &state)
{
    for (auto _ : state) {
        int granted = 0;
        for (int i = 0; i < kActions + kButtons; ++i)
            granted += PermitController()->GetActionPermit(kFirstId + i % kActions)->HasPermit(ptDo);
        benchmark::DoNotOptimize(granted);
    }
    state.SetItemsProcessed(state.iterations() * (kActions + kButtons));
}
BENCHMARK(BM_PermitChecksAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
