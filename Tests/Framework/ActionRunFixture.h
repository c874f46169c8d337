#pragma once
// The client as the action controller and the menus see it: a main window
// with a bar manager (bars "barMainMenu" with a designed menu at position
// 0, and "barToolBar" with the window list), a page control whose first
// page is the window's own, the framework on the built qzSystem.so over
// 127.0.0.1 to the test server on a copy of the demo profile, and the
// module qzTestRun.so with its actions (9101 "测试.表单" …) and bill support.
// 张三 (10101) may run every action of the module but 9103 "测试.表单三",
// and may neither see other users' bills nor take retail returns. The
// server environment is the program's (FrameworkServerEnvironment.cpp takes it).

#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "ServerEnvironment.h"
#include "SystemModuleHost.h"
#include "TestFolders.h"
#include "TestText.h"

#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzUtils.h"

#include "TRORemoteService.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

class ActionRunFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A profile of the suite's own: the server may hold another suite's
        // database open still.
        database = ServerTest::CopyDemoProfile(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_suite()->name()) +
            QStringLiteral(".WDB"));
        for (qint64 id : {9101, 9102, 9104, 9105, 9106, 9107, 9108, 9109, 9110, 9111, 9112})
            ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) "
                                                         "VALUES (%1, 10101, %2, 1)")
                                              .arg(80000 + id)
                                              .arg(id));
        ServerTest::ExecSQL(database, TestSupport::Text("INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") "
                                                        "VALUES (89001, 10101, '查看其它人单据', '0')"));
        ServerTest::ListProfiles({{kProfile, database}});

        folder = FrameworkTest::NewProgramFolder();

        window = new QMainWindow();
        barManager = new TdxBarManager(window);
        mainMenu = barManager->AddBar(QStringLiteral("barMainMenu"), window);
        designedMenu = barManager->AddSubItem(QStringLiteral("mnuSystem"), QStringLiteral("系统"));
        designedMenu->Tag = 9;
        mainMenu->AddItem(designedMenu);
        toolBar = barManager->AddBar(QStringLiteral("barToolBar"), window);
        windowList = barManager->AddListItem(QStringLiteral("biWindowList"), QStringLiteral("窗口列表"));
        windowList->Tag = 1;
        toolBar->AddItem(windowList);
        pages = new TcxPageControl(window);
        pages->addTab(new QWidget(), QStringLiteral("首页"));
        window->setCentralWidget(pages);

        host = FrameworkTest::NewSystemModuleHost();
        host->BarManager = barManager;
        host->PageControl = pages;
        TqzFramework::InitFramework(host);
        host->LoadModule(QDir(TestSupport::BuildFile(QStringLiteral("testdata/clientmodules"))).filePath(QStringLiteral("qzTestRun.so")));
        ActionController()->SetWindowList(windowList);
    }
    static void TearDownTestSuite()
    {
        TqzFramework::DestroyInstance();
        delete std::exchange(host, nullptr);
        delete std::exchange(window, nullptr);
        delete std::exchange(folder, nullptr);
    }
    void SetUp() override
    {
        TqzClientConfig::GetInstance()->BusinessOpened = true;
        qApp->setProperty("qzLiveHandlers", 0);
    }
    void TearDown() override
    {
        for (TqzActionDescriptor *descriptor : ActionRepository()->GetFullActionList())
            if (descriptor->Form)
                descriptor->Form->setProperty("RefuseClose", false);
        EXPECT_TRUE(ActionController()->CloseAll());
        EXPECT_EQ(qApp->property("qzLiveHandlers").toInt(), 0) << "handlers left alive";
        ServerTest::LogOutEveryone();
    }

    // Logs in through the system module and loads the user's permits.
    static void LogIn(qint64 userId, const QString &password)
    {
        QString error;
        ASSERT_TRUE(Framework()->GetLoginInterface()->ClientLogin(QString::number(userId), password, kProfile, error))
            << error.toStdString();
        PermitController()->InitUser(userId);
        PermitController()->Refresh();
    }
    static void LogInAsAdministrator() { LogIn(kAdministrator, kAdministratorPassword); }
    static void LogInAsClerk() { LogIn(kClerk, kClerkPassword); }

    static TqzActionDescriptor &Descriptor(const char *name)
    {
        return *ActionRepository()->GetActionProperties(TestSupport::Text(name));
    }
    static QStringList WindowListItems() { return windowList->Items(); }
    static int Live() { return qApp->property("qzLiveHandlers").toInt(); }

    // Runs the call with the message boxes it opens answered by their first
    // button; answers their texts.
    template <class F>
    static QStringList Tips(int count, F &&call)
    {
        QList<ModalAnswers::Answer> answers;
        for (int i = 0; i < count; ++i)
            answers << ModalAnswers::Button(0);
        ModalAnswers modal(answers);
        call();
        return modal.texts;
    }

    static inline const QString kProfile = QStringLiteral("演示账套");
    static inline QString database;
    static inline TestSupport::TempDir *folder = nullptr;
    static inline QMainWindow *window = nullptr;
    static inline TdxBarManager *barManager = nullptr;
    static inline TdxBar *mainMenu = nullptr;
    static inline TdxBar *toolBar = nullptr;
    static inline TdxBarSubItem *designedMenu = nullptr;
    static inline TdxBarListItem *windowList = nullptr;
    static inline TcxPageControl *pages = nullptr;
    static inline TqzClientModuleManager *host = nullptr;
};
