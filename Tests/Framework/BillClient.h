#pragma once
// The client program of the bill tests as after its login dialog: a program
// folder of its own holding qzSystem.so and the bill modules, a main window
// with its bar manager and a page control showing the home page, the
// framework on a module host, logged in as the user to the server program of
// the test (through a relay that keeps the requests as they went, unless the
// test talks to the server directly), and the bill modules loaded.

#include "RequestLog.h"
#include "ServerEnvironment.h"
#include "SystemModuleHost.h"
#include "TcpRelay.h"
#include "TestFolders.h"

#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzLogin.h"

#include "fServerDataModule.h"

#include "TROBinMessage.h"
#include "TROSuperTcpServer.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace FrameworkTest {

class BillClient
{
protected:
    // Starts the client and logs the user in; the files named beside the
    // modules are copied into the program folder too. A failed login fails
    // the test and leaves the modules unloaded.
    void StartBillClient(qint64 user, const QString &password, bool throughRelay = true,
                         std::initializer_list<const char *> extraFiles = {})
    {
        folder = NewProgramFolder();
        for (const char *module : kModules)
            TestSupport::CopyFile(TestSupport::BinFile(QString::fromLatin1(module)),
                                  folder->filePath(QString::fromLatin1(module)));
        for (const char *file : extraFiles)
            TestSupport::CopyFile(TestSupport::BinFile(QString::fromLatin1(file)),
                                  folder->filePath(QString::fromLatin1(file)));
        window = new QMainWindow();
        bars = new TdxBarManager(window);
        pages = new TcxPageControl(window);
        pages->addTab(new QWidget(), QStringLiteral("首页"));
        window->setCentralWidget(pages);
        host = NewSystemModuleHost();
        host->SetMessage(std::make_shared<TROBinMessage>());
        host->BarManager = bars;
        host->PageControl = pages;
        TqzFramework::InitFramework(host);
        quint16 port = ServerTest::DataModule().Server().Port();
        if (throughRelay) {
            relay = std::make_unique<TestSupport::TcpRelay>(port);
            requests = std::make_unique<TestSupport::RequestLog>(*relay);
            port = relay->Port();
            host->Channel()->SetPort(port);
        }
        TqzClientConfig *config = ClientConfig();
        config->Server = QStringLiteral("127.0.0.1");
        config->Port = port;
        config->ProfileName = ServerTest::kDemoProfile;
        config->UserId = user;
        // Written, as the client's login dialog leaves them: the login
        // object reads the file when it is made.
        config->SaveXMLConfig();
        LoginObject()->GetLoginInfo()->UserId = user;
        LoginObject()->GetLoginInfo()->Password = password;
        QString reason;
        ASSERT_TRUE(LoginObject()->TryLogin(reason)) << reason.toStdString();
        PermitController()->InitUser(user);
        PermitController()->Refresh();
        config->NewBillAfterPost = false;
        config->NewBillNumberAfterPost = false;
        for (const char *module : kModules)
            host->LoadModule(folder->filePath(QString::fromLatin1(module)));
    }
    // Logs out and frees the client in the order the client program does;
    // the bills on screen are closed first by closeBills.
    template <class F>
    void StopBillClient(F &&closeBills)
    {
        if (!host)
            return;
        closeBills();
        if (TqzLoginObject::HasInstance())
            LoginObject()->Logout();
        FreeClientProgram(host, folder);
        delete std::exchange(window, nullptr);
        requests.reset();
        relay.reset();
        ServerTest::LogOutEveryone();
    }

    // What the profile holds of a goods in a store house (quantity, cost
    // sum), and a partner's account column ("PAY", "RECIEVE") in the shop.
    static std::pair<double, double> StockOf(const QString &database, qint64 goods, qint64 storeHouse)
    {
        const QString where = QStringLiteral(" FROM STOCK WHERE GOODSID = %1 AND STOREHOUSE_ID = %2").arg(goods).arg(storeHouse);
        return {ServerTest::Value(database, QStringLiteral("SELECT COALESCE(SUM(QTY), 0)") + where).toDouble(),
                ServerTest::Value(database, QStringLiteral("SELECT COALESCE(SUM(COSTSUM), 0)") + where).toDouble()};
    }
    static double PartnerAccount(const QString &database, qint64 partner, const char *column)
    {
        return ServerTest::Value(database, QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM PARTNERFINACIAL "
                                                          "WHERE PARTNER_ID = %2 AND SHOP_ID = 2")
                                               .arg(QLatin1StringView(column))
                                               .arg(partner))
            .toDouble();
    }

    TestSupport::TempDir *folder = nullptr;
    QMainWindow *window = nullptr;
    TdxBarManager *bars = nullptr;
    TcxPageControl *pages = nullptr;
    TqzClientModuleManager *host = nullptr;
    std::unique_ptr<TestSupport::TcpRelay> relay;
    std::unique_ptr<TestSupport::RequestLog> requests;

private:
    static constexpr const char *kModules[] = {"qzBillActions.so", "qzTestBills.so"};
};

} // namespace FrameworkTest
