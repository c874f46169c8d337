#pragma once
// The ground of the screen benchmarks: the server program's data module on
// 127.0.0.1 with a copy of the demo profile that the benchmark grows, and the
// administrator's client with the built qzSystem.so and the modules the
// benchmark names, loaded after the login in a shown main window.

#include "ClerkClient.h"

#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientClasses.h"
#include "qzLogin.h"
#include "qzModuleManager.h"
#include "qzModules.h"
#include "qzServiceProxy.h"

#include "TROBinMessage.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>

struct ClientScreen
{
    TestSupport::TempHome home{QStringLiteral("bench"), {QStringLiteral("Data"), QStringLiteral("Config")}};
    TestSupport::TempDir program{QStringLiteral("program")};
    std::unique_ptr<TestSupport::ServerProgram> server;
    QMainWindow window;
    TdxBarManager *barManager = new TdxBarManager(&window);
    TcxPageControl *pages = new TcxPageControl(&window);
    TqzClientModuleManager host;

    // prepare gets the profile's database file before the server starts;
    // modules are copied into the program folder beside qzSystem.so and
    // loaded after the login, in their order.
    ClientScreen(const QString &profile, const QStringList &modules,
                 const std::function<void(const QString &database)> &prepare)
    {
        const QString database = TestSupport::CopyDemoProfile(home.File(QStringLiteral("Data/Bench.WDB")));
        prepare(database);
        server = std::make_unique<TestSupport::ServerProgram>();
        server->ListProfiles({{profile, database}});

        for (const QString &module : QStringList{QStringLiteral("qzSystem.so")} + modules)
            TestSupport::CopyFile(TestSupport::BinFile(module), program.filePath(module));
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
        // The typed proxies use the client's channel, as the program sets
        // them up.
        ServiceProxy().SetChannel(Framework()->GetChannel());
        for (const QString &module : modules)
            host.LoadModule(program.filePath(module));
    }
    // The catalogue's modules (a missing one would stop the start with a
    // warning) loaded as after the login.
    void LoadCatalogue()
    {
        TqzModuleCatalog *catalog = qzModuleCatalog();
        for (int i = 0; i < catalog->GetModuleCount(); ++i) {
            const QString file = catalog->GetModule(i)->FileName();
            if (!QFileInfo::exists(program.filePath(file)))
                TestSupport::CopyFile(TestSupport::BinFile(file), program.filePath(file));
        }
        ModuleManager()->LoadModules();
    }
    ~ClientScreen()
    {
        ActionController()->CloseAll();
        ServiceProxy().SetChannel(nullptr);
        LoginObject()->Logout();
        TqzLoginObject::FreeInstance();
        TqzFramework::DestroyInstance();
    }
};
