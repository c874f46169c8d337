#pragma once
// The ground of the bill-screen benchmarks: the server program's data
// module on 127.0.0.1 with a copy of the demo profile that the benchmark
// grows, and the administrator's client with the built qzSystem.so,
// qzBillActions.so and the test bill module qzTestBills.so, one bill
// screen open in a shown main window.

#include "ClerkClient.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillRecalc.h"
#include "qzClientDBUtils.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientClasses.h"
#include "qzLogin.h"
#include "qzModuleManager.h"
#include "qzModules.h"
#include "qzServiceProxy.h"

#include "DADataTable.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QMainWindow>

#include <functional>

struct BillScreen
{
    TestSupport::TempHome home{QStringLiteral("bench"), {QStringLiteral("Data"), QStringLiteral("Config")}};
    TestSupport::TempDir program{QStringLiteral("program")};
    std::unique_ptr<TestSupport::ServerProgram> server;
    QMainWindow window;
    TdxBarManager *barManager = new TdxBarManager(&window);
    TcxPageControl *pages = new TcxPageControl(&window);
    TqzClientModuleManager host;
    TqzBillActionHandler *handler = nullptr;

    // prepare gets the profile's database file before the server starts;
    // action names the bill screen opened (its handler in handler). With
    // catalogue, every module of the client's catalogue is in the program
    // folder and loaded after the login, as the client program does, before
    // the screen opens.
    BillScreen(const QString &profile, const QString &action, const std::function<void(const QString &database)> &prepare,
               bool catalogue = false)
    {
        const QString database = TestSupport::CopyDemoProfile(home.File(QStringLiteral("Data/Bench.WDB")));
        prepare(database);
        server = std::make_unique<TestSupport::ServerProgram>();
        server->ListProfiles({{profile, database}});

        for (const char *module : {"qzSystem.so", "qzBillActions.so", "qzTestBills.so"})
            TestSupport::CopyFile(TestSupport::BinFile(QString::fromLatin1(module)),
                                  program.filePath(QString::fromLatin1(module)));
        GlobClientAppPath = program.path() + QLatin1Char('/');
        pages->addTab(new QWidget, QStringLiteral("首页"));
        window.setCentralWidget(pages);
        window.resize(1200, 800);
        window.show();
        host.BarManager = barManager;
        host.PageControl = pages;
        host.SetMessage(std::make_shared<TROBinMessage>());
        host.SetChannel(server->NewChannel());
        host.OnGetROService = [this](const QString &name, std::shared_ptr<TRORemoteService> &service) {
            service = host.GetSystemIntf()->GetROService(name);
        };
        TqzFramework::InitFramework(&host);

        TqzClientConfig *config = ClientConfig();
        config->Server = QStringLiteral("127.0.0.1");
        config->Port = server->Port();
        config->ProfileName = profile;
        config->UserId = kAdministrator;
        LoginInfo()->UserId = kAdministrator;
        LoginInfo()->Password = kAdministratorPassword;
        QString reason;
        if (!LoginObject()->TryLogin(reason))
            qFatal("the login was refused: %s", qPrintable(reason));
        PermitController()->InitUser(kAdministrator);
        PermitController()->Refresh();
        for (const char *module : {"qzBillActions.so", "qzTestBills.so"})
            host.LoadModule(program.filePath(QString::fromLatin1(module)));
        if (catalogue)
            LoadCatalogue();

        if (!ActionController()->ExecuteAction(action))
            qFatal("the %s screen did not open", qPrintable(action));
        handler = qobject_cast<TqzBillActionHandler *>(ActionRepository()->GetActionHandler(action));
        if (!handler)
            qFatal("no %s handler", qPrintable(action));
    }
    // The catalogue's modules (a missing one would stop the start with a
    // warning) loaded as after the login; the typed proxies use the client's
    // channel, as the program sets them up.
    void LoadCatalogue()
    {
        TqzModuleCatalog *catalog = qzModuleCatalog();
        for (int i = 0; i < catalog->GetModuleCount(); ++i) {
            const QString file = catalog->GetModule(i)->FileName();
            if (!QFileInfo::exists(program.filePath(file)))
                TestSupport::CopyFile(TestSupport::BinFile(file), program.filePath(file));
        }
        ServiceProxy().SetChannel(Framework()->GetChannel());
        ModuleManager()->LoadModules();
    }
    // The changes of the bill on screen dropped, as after a save.
    void DropChanges()
    {
        for (TDADataTable *table : handler->GetBillDataSetsNotNil())
            if (table->State() == TDADatasetState::Edit || table->State() == TDADatasetState::Insert)
                table->Post();
        TqzClientDBUtils::ClearDeltas(handler->GetBillDataSetsNotNil());
        handler->NewBillPending = false;
    }
    // Lines of an incoming bill on screen, goods firstGoods + i on line i,
    // written as the bill form writes them.
    void AddPurchaseLines(int count, qint64 firstGoods)
    {
        TqzBillDataObject *data = handler->BillDataObject;
        TDADataTable *lines = handler->GetDetailDataSet();
        for (int i = 0; i < count; ++i) {
            lines->Append();
            data->SetDetailValueBatch({{QStringLiteral("id_"), Framework()->GetId()},
                                       {QStringLiteral("Goods_Id"), firstGoods + i},
                                       {QStringLiteral("BaseGoodsId"), firstGoods + i},
                                       {QStringLiteral("GoodsRate"), 1},
                                       {QStringLiteral("INOUT"), 1},
                                       {QStringLiteral("Qty"), 1 + i % 7},
                                       {QStringLiteral("Price"), 0.5 + i % 13}});
            handler->Recalc->CalcTotalMoney(*lines);
            lines->Post();
        }
    }
    ~BillScreen()
    {
        ActionController()->CloseAll();
        LoginObject()->Logout();
        TqzLoginObject::FreeInstance();
        TqzFramework::DestroyInstance();
    }
};
