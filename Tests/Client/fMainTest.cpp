// The main window of a client started and logged in for real: the window
// messages it handles, the look-and-feel entries, the close commands, the
// tabs' order and the log-off.
#include "ClientProgram.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionController.h"
#include "qzFramework.h"
#include "qzLogin.h"

#include "WindowMessages.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using TestSupport::Text;

[[maybe_unused]] static const bool mainWindowServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

class fMain : public ::testing::Test
{
protected:
    // The order matters: the copied database is listed and the settings with the server's port are
    // written before StartUp. The answers must exist by then too, because the login dialog is
    // modal and StartUp would otherwise wait in it for a user.
    static void SetUpTestSuite()
    {
        database = ServerTest::CopyDemoProfile(QStringLiteral("ClientMainWindow.WDB"));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
        // The suite takes over ownership from the smart pointer, because the folder has to live
        // from here until the tear-down, across all tests.
        folder = ClientTest::NewProgramFolder().release();
        ClientTest::WriteClientSettings(ClientTest::ServerPort());
        FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); };
        ModalAnswers answers(ClientTest::StartAnswers(QDir(folder->path()), ClientTest::LogInAsAdministrator()));
        ASSERT_TRUE(qzClientAppInit::StartUp());
        window = qzClientAppInit::MainWindow();
    }
    static void TearDownTestSuite()
    {
        // The program is ended first and its folder deleted after it, so nothing still running
        // loses its files. The exchange leaves a null pointer behind.
        ClientTest::EndProgram();
        delete std::exchange(folder, nullptr);
    }
    // Every test thus begins with the home page alone, which the tests on tab counts and on the
    // close commands rely on. Closing must also succeed, so an action that refuses to close fails
    // its own test.
    void TearDown() override { EXPECT_TRUE(ActionController()->CloseAll()); }

    // Posting only queues the message; running the events delivers it, so that the caller can
    // check the window straight away.
    static void Post(quint32 message, qintptr wParam = 0, qintptr lParam = 0)
    {
        PostMessage(window, message, wParam, lParam);
        ServerTest::ProcessEvents();
    }
    static void Open(const char *action) { ASSERT_TRUE(ActionController()->ExecuteAction(Text(action))); }

    static inline QString database;
    static inline TestSupport::TempDir *folder = nullptr;
    static inline TfmMain *window = nullptr;
};

TEST_F(fMain, ShowsTheConnectionStateAndTheQueryTimeFromItsMessages)
{
    // The first parameter carries the state: 2 is disconnected and 1 is connected. Disconnected
    // comes first so that the return from red to another colour is tested as well.
    Post(1127, 2);
    EXPECT_EQ(window->bsNetStatus->text(), Text("网络状态：已断开"));
    EXPECT_EQ(window->bsNetStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
    Post(1127, 1);
    EXPECT_EQ(window->bsNetStatus->text(), Text("网络状态：已连接"));
    EXPECT_NE(window->bsNetStatus->palette().color(QPalette::WindowText), QColor(Qt::red));

    // The parameters are whole seconds and hundredths. The hundredths are padded to two digits: 0
    // and 5 must read 0.05 and not 0.5.
    Post(1131, 2, 34);
    EXPECT_EQ(window->actQueryTicketTime->text(), Text("查询用时: 2.34 秒"));
    Post(1131, 0, 5);
    EXPECT_EQ(window->actQueryTicketTime->text(), Text("查询用时: 0.05 秒"));
    Post(1132);
    EXPECT_EQ(window->actQueryTicketTime->text(), Text("正在查询......"));
}

TEST_F(fMain, TheStyleEntriesStandForLookAndFeelKinds)
{
    // The menu's order is not the order of the kinds, so an entry must be translated both ways:
    // entry 0 is kind 2, and kind 2 leads back to entry 0. The configuration stores the kind, not
    // the entry.
    const struct
    {
        int entry;
        int kind;
        const char *tabStyle;
    } cases[] = {{0, 2, "OneNote"}, {1, 3, "Office11"}, {2, 1, "OneNote"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(TfmMain::KindOfStyleEntry(c.entry), c.kind);
        EXPECT_EQ(TfmMain::StyleEntryOfKind(c.kind), c.entry);
        window->SelectStyleEntry(c.entry);
        EXPECT_EQ(ClientConfig()->LookAndFeel, c.kind);
        EXPECT_EQ(window->pcMain->StyleName, QString::fromLatin1(c.tabStyle));
        EXPECT_EQ(window->bmMain->LookAndFeel.Kind, c.kind);
    }
    // Flat has no entry, and is applied all the same.
    EXPECT_EQ(TfmMain::StyleEntryOfKind(0), -1);
    // ApplyUIStyle takes a kind, unlike SelectStyleEntry, which takes an entry; passing 0 to the
    // latter would choose kind 2.
    window->ApplyUIStyle(0);
    EXPECT_EQ(window->bmMain->LookAndFeel.Kind, lfFlat);
    EXPECT_EQ(window->pcMain->StyleName, QStringLiteral("OneNote"));
}

TEST_F(fMain, TheCloseCommandsFollowTheOpenActions)
{
    const struct
    {
        // The rows build on each other: each pass opens one more action and closes none, so after
        // the last row both are open. Closing the others needs at least two; the other commands
        // need one.
        int open;
        bool closeThis, closeOther, closeAll;
    } cases[] = {{0, false, false, false}, {1, true, false, true}, {2, true, true, true}};
    const char *actions[] = {"仓库信息", "职员信息"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.open);
        if (c.open > 0)
            Open(actions[c.open - 1]);
        window->UpdateCloseActions();
        EXPECT_EQ(window->actCloseThis->isEnabled(), c.closeThis);
        EXPECT_EQ(window->actCloseOther->isEnabled(), c.closeOther);
        EXPECT_EQ(window->actCloseAll->isEnabled(), c.closeAll);
    }
    // "关闭其它所有窗口" keeps the active one; "关闭所有窗口" closes it too.
    window->actCloseOther->trigger();
    EXPECT_EQ(ActionController()->GetWindowList()->Items(), QStringList{Text("职员信息")});
    window->actCloseAll->trigger();
    EXPECT_TRUE(ActionController()->GetWindowList()->Items().isEmpty());
    // The home page is a tab but not an action, so it is the one that remains.
    EXPECT_EQ(window->pcMain->count(), 1);
}

TEST_F(fMain, ATabDroppedOnTheHomePageIsRefused)
{
    Open("仓库信息");
    Open("职员信息");
    // The home page is tab 0 and the actions follow in the order they were opened, with the last
    // one active at index 2.
    ASSERT_EQ(window->pcMain->count(), 3);
    EXPECT_FALSE(window->pcMainDragOver(0));
    EXPECT_TRUE(window->pcMainDragOver(1));
    window->pcMainDragDrop(0);
    EXPECT_EQ(window->pcMain->tabText(0), Text("业务向导"));
    EXPECT_EQ(window->pcMain->tabText(2), Text("职员信息"));
    // Dropping moves the active tab, so 职员信息 goes from 2 to 1 and pushes 仓库信息 to 2. The
    // controller's list of windows must take the same order, without the home page.
    window->pcMainDragDrop(1);
    EXPECT_EQ(window->pcMain->tabText(0), Text("业务向导"));
    EXPECT_EQ(window->pcMain->tabText(1), Text("职员信息"));
    EXPECT_EQ(ActionController()->GetWindowList()->Items(), QStringList({Text("职员信息"), Text("仓库信息")}));
}

TEST_F(fMain, LogOffIsRefusedWhileAnActionIsOpen)
{
    Open("仓库信息");
    // The answer has to be ready before LogOff, whose message box is modal. Comparing the whole
    // list of texts also proves that no further dialog, such as the login, came up.
    ModalAnswers answers({ModalAnswers::Button(0)});
    window->LogOff();
    EXPECT_EQ(answers.texts, QStringList{Text("注销用户前，请先关闭所有已经打开的功能！")});
    EXPECT_TRUE(LoginObject()->LoggedIn);
}

TEST_F(fMain, ALogOffDialogCancelledLogsThePreviousUserInAgain)
{
    {
        // The block ends the life of the answers once the log-off is over, so the later steps run
        // without any prepared answer.
        ModalAnswers answers({ClientTest::CancelLogin()});
        window->LogOff();
    }
    EXPECT_TRUE(LoginObject()->LoggedIn);
    EXPECT_EQ(LoginInfo()->UserId, kAdministrator);
    // The server knows the client again: a call of a logged-in session works.
    Framework()->GetLookupInterface()->LoadLookups();
    Open("往来单位");
}

} // namespace
