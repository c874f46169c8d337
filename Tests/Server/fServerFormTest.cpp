// The server window offscreen, over the test program's data module: the
// profile grid of real profiles, the connection page following the
// sessions, closing and exiting, the window messages and the actions'
// refusals.

#include "FirebirdServer.h"
#include "ModalAnswers.h"
#include "RemoteRefusal.h"
#include "ServerEnvironment.h"
#include "TestFolders.h"

#include "fServerDataModule.h"
#include "fServerForm.h"
#include "fuProfileDialogs.h"
#include "qzLibrary_Intf.h"
#include "qzServerAppInit.h"

#include "MessageDlg.h"
#include "TrayBarIcon.h"
#include "qzProfileIntf.h"
#include "qzServerObject.h"
#include "qzSessions.h"
#include "qzUtils.h"

#include "TROBinMessage.h"
#include "TROSuperTcpChannel.h"
#include "WindowMessages.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Counts the calls of Terminate in place of running the base's version, so that a test can call
// Exit, go on afterwards and tell a real exit (1) from a window that was merely hidden (0).
class TestForm : public TServerForm
{
public:
    using TServerForm::TServerForm;
    int terminated = 0;

protected:
    void Terminate() override { ++terminated; }
};

// QTableWidget keeps no item for a cell that was not filled, and item() then answers nullptr. Such
// a cell reads here as an empty text, so a check of a missing cell fails as a comparison instead
// of crashing the test.
QString cellText(QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Gives each test a window of its own over the data module, session list and profile list that the
// whole test program shares. Whatever a test changes in those outlives its window, which is why
// both ends of a test log everyone out and the start writes the profile list anew.
class ServerForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Logins left by an earlier test would count in the connection page and make a profile
        // look in use, so they go before the window is built.
        ServerTest::LogOutEveryone();
        demo = ServerTest::CopyDemoProfile(QStringLiteral("FormDemo.WDB"));
        older = ServerTest::CopyDemoProfile(QStringLiteral("FormOld.WDB"));
        // A version below the template's makes this copy the one profile that shows as needing an
        // upgrade.
        ServerTest::SetProfileVersion(older, QStringLiteral("0.9.0.0"));
        // Four profiles are listed but the grid shows three, since Nolvo is left out. The grid
        // rows are therefore 0 for the demo profile, 1 for the one whose file is missing and 2 for
        // the old one; the tests select rows by these numbers, so a change of order here changes
        // what they act on.
        ServerTest::ListProfiles({{QStringLiteral("演示账套"), demo},
                      {QStringLiteral("Nolvo"), QDir(ServerTest::Home()).filePath(QStringLiteral("Data/Nolvo.wdb"))},
                      {QStringLiteral("缺失账套"), QDir(ServerTest::Home()).filePath(QStringLiteral("Data/None.WDB"))},
                      {QStringLiteral("旧账套"), older}});
        form = std::make_unique<TestForm>(ServerTest::DataModule());
        ServerTest::ProcessEvents();
    }
    void TearDown() override
    {
        // The window goes before the logout, so that the sessions ending here have no window of
        // this test left to update.
        form.reset();
        ServerTest::LogOutEveryone();
    }

    QString demo, older;
    std::unique_ptr<TestForm> form;
};

TEST_F(ServerForm, CreationListensAndStartsInTheTray)
{
    // Creating the window also registers it as the target of the server's window messages; the
    // later tests post to this handle and expect this form to react.
    EXPECT_EQ(ServerObject().ServerWindowHandle(), form.get());
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Brimna--专业版服务器(%1)").arg(TqzSysUtils::GetApplicationVersion()));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(ServerTest::DataModule().Server().Active());
    EXPECT_EQ(form->StatusPanel(0)->text(),
              QStringLiteral("服务器已启动，正在监听端口：%1").arg(ServerTest::DataModule().Server().Port()));
    // The SQL and log pages stay hidden, the logging flag off.
    EXPECT_FALSE(form->PageControl()->isTabVisible(form->PageControl()->indexOf(form->tsSQL())));
    // isTabVisible answers for the tab itself, so the check holds although the window as a whole
    // is not shown yet.
    EXPECT_FALSE(form->PageControl()->isTabVisible(form->PageControl()->indexOf(form->tsLog())));
    EXPECT_FALSE(ServerObject().LogIt());
    EXPECT_FALSE(form->miSaveSQL()->isVisible());
    // The grid fills when the window is first shown.
    EXPECT_EQ(form->sgProfiles()->rowCount(), 0);
}

TEST_F(ServerForm, ProfileGridShowsTheStateOfEachProfile)
{
    form->RefreshProfileGrid(QString(), true);
    QTableWidget *grid = form->sgProfiles();
    ASSERT_EQ(grid->rowCount(), 3) << "Nolvo is left out";
    const QString version = TqzSysUtils::GetTemplateVersion();
    const QStringList names = {QStringLiteral("演示账套"), QStringLiteral("缺失账套"), QStringLiteral("旧账套")};
    const QStringList versions = {version, QStringLiteral("文件不存在"), QStringLiteral("0.9.0.0")};
    const QStringList states = {QStringLiteral("正常"), QStringLiteral("文件不存在"), QStringLiteral("需要升级")};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cellText(grid, row, 0), names[row]);
        EXPECT_EQ(cellText(grid, row, 2), QStringLiteral("本机"));
        EXPECT_EQ(cellText(grid, row, 3), versions[row]);
        EXPECT_EQ(cellText(grid, row, 4), states[row]);
        // Red marks the row that needs an upgrade, and no other: the missing file in row 1 is not
        // red. An item without a colour of its own answers a default brush, which is black, so the
        // comparison works for those rows too.
        EXPECT_EQ(grid->item(row, 4)->foreground().color() == Qt::red, row == 2);
    }
    EXPECT_EQ(cellText(grid, 0, 1), demo);
}

TEST_F(ServerForm, ShowRequestOfASecondStartShowsTheWindowWithItsProfiles)
{
    // A fresh name for each run, with the lock file in a temporary folder, keeps a server or
    // another test run on the same machine from answering in place of this one.
    const QString name = QStringLiteral("qzServerFormTest.%1.Mutex").arg(QUuid::createUuid().toString(QUuid::Id128));
    const TestSupport::TempDir home{QStringLiteral("home")};
    const QString lock = QDir(home.path()).filePath(qzServerAppInit::LockFileName);
    TqzSingleInstance first(name, lock);
    ASSERT_TRUE(first.Acquire());
    qzServerAppInit::ShowServerOnRequest(first);
    bool answered = false;
    // The second start asks from another thread because this one has to process events meanwhile;
    // the window can be shown only from here.
    std::thread second([&] { answered = TqzSingleInstance(name, lock).RequestShow(); });
    // Waits at most 200 rounds of 10 ms, about two seconds, and ends as soon as the window shows.
    for (int i = 0; i < 200 && !form->isVisible(); ++i)
        ServerTest::ProcessEvents(), QThread::msleep(10);
    // The plain bool is written by the other thread, so it may be read only after the join.
    second.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(form->isVisible());
    // No refresh was asked for: the first showing of the window filled the grid.
    EXPECT_EQ(form->sgProfiles()->rowCount(), 3);
}

TEST_F(ServerForm, ConnectionPageFollowsTheSessions)
{
    EXPECT_EQ(form->lbUserCount()->text(), QStringLiteral("0"));
    EXPECT_EQ(form->sgConnections()->rowCount(), 1) << "one empty row without sessions";
    EXPECT_TRUE(cellText(form->sgConnections(), 0, 0).isEmpty());
    EXPECT_FALSE(form->lbEngineVersion()->text().isEmpty());

    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    ServerTest::LogIn(first, 1, QStringLiteral("演示账套"), QStringLiteral("张三"), QStringLiteral("10.0.0.7"));
    // The clock is moved by hand, so no real time passes. The first login is now 3000 ms old when
    // the second is made.
    ServerTest::AdvanceClock(3000);
    ServerTest::LogIn(second, 2, QStringLiteral("旧账套"), QStringLiteral("李四"), QStringLiteral("10.0.0.8"));
    // As the login does.
    PostMessage(ServerObject().ServerWindowHandle(), WM_REFRESH_CONNECTIONS);
    // PostMessage only queues the message; the page changes when the events are processed.
    ServerTest::ProcessEvents();
    QTableWidget *grid = form->sgConnections();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(cellText(grid, 0, 0), QStringLiteral("张三"));
    EXPECT_EQ(cellText(grid, 0, 1), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(cellText(grid, 0, 2), QStringLiteral("演示账套"));
    EXPECT_EQ(cellText(grid, 1, 0), QStringLiteral("李四"));
    EXPECT_EQ(form->lbUserCount()->text(), QStringLiteral("2"));
    EXPECT_EQ(form->lbSessionCount()->text(), QStringLiteral("服务器会话对象数：2"));

    // The first stops calling: the session timer ends it and the page
    // follows.
    ServerTest::AdvanceClock(2000);
    // The first session has now been idle for 3000 + 2000 = 5000 ms, which reaches the limit, and
    // the second for 2000 ms, which does not. One row is left, and it moves up to row 0.
    ServerTest::DataModule().ClearExpiredSessions();
    ServerTest::ProcessEvents();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(cellText(grid, 0, 0), QStringLiteral("李四"));
    EXPECT_EQ(form->lbUserCount()->text(), QStringLiteral("1"));
}

TEST_F(ServerForm, CloseButtonGoesToTheTrayWithoutAsking)
{
    // A connected user is what makes Exit ask, so the login shows that closing takes another path:
    // no question, and no call of Terminate.
    ServerTest::LogIn(QUuid::createUuid(), 1, QStringLiteral("演示账套"), QStringLiteral("张三"));
    form->show();
    ModalAnswers none({});
    form->close();
    ServerTest::ProcessEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->terminated, 0);
}

TEST_F(ServerForm, ExitWithUsersConnectedAsksFirst)
{
    ServerTest::LogIn(QUuid::createUuid(), 1, QStringLiteral("演示账套"), QStringLiteral("张三"));
    ServerTest::LogIn(QUuid::createUuid(), 2, QStringLiteral("演示账套"), QStringLiteral("李四"));
    form->show();
    {
        // Button(1) declines the question here and Button(0) below accepts it. After the refusal
        // the window must be as before, still visible and not terminated.
        ModalAnswers cancel({ModalAnswers::Button(1)});
        form->Exit();
        ASSERT_EQ(cancel.texts.size(), 1);
        EXPECT_EQ(cancel.texts[0], QStringLiteral("服务器检测到有2位用户正在使用，关闭将会造成这些用户无法继续使用本系统，"
                                                  "是否强行关闭?"));
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->terminated, 0);
    ModalAnswers ok({ModalAnswers::Button(0)});
    form->Exit();
    EXPECT_EQ(form->terminated, 1);
}

TEST_F(ServerForm, PostedTextsReachTheirPages)
{
    PostSQLMonitor(QStringLiteral("  select * from GOODS  \n"));
    PostServerLog(QStringLiteral("备份完成"));
    // The message carries no address; the window takes it from this global, which must therefore
    // be set before the events are processed.
    GlobPublicIP = QStringLiteral("203.0.113.9");
    PostMessage(form.get(), WM_PUBLIC_IP);
    ServerTest::ProcessEvents();
    // The statement is trimmed at both ends and put between a line break before it and one after
    // it, while the log text arrives unchanged.
    EXPECT_EQ(form->mmSQL()->toPlainText(), QStringLiteral("\nselect * from GOODS\n"));
    EXPECT_EQ(form->mmLog()->toPlainText(), QStringLiteral("备份完成"));
    EXPECT_EQ(form->StatusPanel(1)->text(), QStringLiteral("互联网IP地址：203.0.113.9"));
}

TEST_F(ServerForm, ActionsRefuseWhatCannotBeDone)
{
    form->RefreshProfileGrid(QString(), false);
    // A new profile whose pinyin file exists already, under another name.
    QFile(QDir(ServerTest::Home()).filePath(QStringLiteral("Data/YB.wdb"))).open(QIODevice::WriteOnly);
    {
        // The answers are used in order: the first fills in the name dialog, the second closes the
        // message box that refuses it. The texts hold the message box alone. The name 样板 gives the
        // initials YB, hence the clash with Data/YB.wdb made above.
        ModalAnswers answers({[](QWidget *w) {
                                  auto *dialog = qobject_cast<TfmInputProfile *>(w);
                                  ASSERT_TRUE(dialog);
                                  dialog->edProfileName()->setText(QStringLiteral("样板"));
                                  dialog->accept();
                              },
                              ModalAnswers::Button(0)});
        form->NewProfile();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("您输入的账套已有对应的文件存在，请重新选择一个账套名!")});
    }
    // Editing a profile in use.
    ServerTest::LogIn(QUuid::createUuid(), 1, QStringLiteral("演示账套"), QStringLiteral("张三"));
    // Row 0 is the demo profile, the one the user just logged in to.
    form->sgProfiles()->selectRow(0);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        form->EditProfile();
        EXPECT_EQ(answers.texts,
                  QStringList{QStringLiteral("有用户正连接到此账套，不能编辑！请通知相关用户退出程序，再进行编辑！")});
    }
    // The list counts Nolvo too, so four means that the refused new profile was not added.
    EXPECT_EQ(ServerObject().GetProfileList()->GetProfileCount(), 4);
}

TEST_F(ServerForm, UpgradeRefusesWhatItCannotUpgrade)
{
    form->RefreshProfileGrid(QString(), false);
    // The old profile does need an upgrade, so the missing template is the one thing in the way
    // here.
    form->sgProfiles()->selectRow(2);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        form->UpgradeProfile();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("账套模板文件不存在，不能升级！")});
    }
    QDir(ServerTest::Home()).mkpath(QStringLiteral("Template"));
    const QString templateFile = QDir(ServerTest::Home()).filePath(QStringLiteral("Template/Template.wdb"));
    TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")), templateFile);
    const struct
    {
        QString version, refusal;
    } cases[] = {
        {TqzSysUtils::GetTemplateVersion(), QStringLiteral("该账套是最新版本，无需升级!")},
        {QStringLiteral("9.0.0.0"), QStringLiteral("账套版本比服务器程序版本更新，不能升级！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        ServerTest::SetProfileVersion(older, c.version);
        // The version was written to the database behind the list's back; the list must read it
        // again, or the upgrade would judge by the earlier one.
        ServerObject().GetProfileList()->RefreshProfileVersions(QString());
        ModalAnswers answers({ModalAnswers::Button(0)});
        form->UpgradeProfile();
        EXPECT_EQ(answers.texts, QStringList{c.refusal});
    }
    // The first check of this test counts on a home without a template, so the copy is taken away
    // again for a repeated run.
    QFile::remove(templateFile);
}

// A remote database attached through the window, with the login of the
// test's own Firebird server: listed, read there, shown with its server.
TEST_F(ServerForm, AttachesAProfileOnAFirebirdServerWithThatServersLogin)
{
    TestSupport::FirebirdServer &fb = TestSupport::FirebirdServer::Shared();
    if (!fb.Available())
        GTEST_SKIP() << fb.SkipReason().toStdString();
    // A server that is not available skips the test, but one that is available and reports a
    // failure fails it.
    ASSERT_TRUE(fb.Failure().isEmpty()) << fb.Failure().toStdString();
    const QString database =
        fb.PutDatabase(TestSupport::BinFile(QStringLiteral("Data/Demo.WDB")), QStringLiteral("Attached.WDB"));
    form->RefreshProfileGrid(QString(), false);
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *dialog = qobject_cast<TfmAttachProfile *>(w);
            ASSERT_TRUE(dialog);
            dialog->edProfileName()->setText(QStringLiteral("服务器账套"));
            dialog->rbRemote()->setChecked(true);
            dialog->edServer()->setText(fb.Address());
            // The path is as the Firebird server sees it, in its own data folder; together with
            // the address it must give the full name that PutDatabase answered.
            dialog->edDBName()->setText(fb.DataFolder() + QStringLiteral("/Attached.WDB"));
            dialog->edPassword()->setText(fb.AdminPassword());
            dialog->accept();
        }});
        form->AttachProfile();
        EXPECT_EQ(answers.texts, QStringList());
    }
    const TqzProfilePtr profile = ServerObject().GetProfileList()->FindProfile(QStringLiteral("服务器账套"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->GetFullDBName(), database);
    EXPECT_TRUE(ServerObject().ProfileExists(QStringLiteral("服务器账套")));
    QTableWidget *grid = form->sgProfiles();
    // The new profile comes after the three shown before, as row 3.
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(cellText(grid, 3, 0), QStringLiteral("服务器账套"));
    EXPECT_EQ(cellText(grid, 3, 2), fb.Address());
    EXPECT_EQ(cellText(grid, 3, 3), TqzSysUtils::GetTemplateVersion());
    EXPECT_EQ(cellText(grid, 3, 4), QStringLiteral("正常"));
    // Taking the entry off and saving leaves neither the list in memory nor the stored one naming
    // a database of the test's server.
    ServerObject().GetProfileList()->RemoveProfile(QStringLiteral("服务器账套"));
    ServerObject().GetProfileList()->Save();
}

TEST_F(ServerForm, DeleteTakesTheProfileOffTheListAndKeepsItsFile)
{
    form->RefreshProfileGrid(QString(), false);
    form->sgProfiles()->selectRow(2);
    ModalAnswers yes({ModalAnswers::Button(0)});
    form->DeleteProfile();
    EXPECT_EQ(yes.texts, QStringList{QStringLiteral("您确认删除账套<旧账套>吗？")});
    EXPECT_FALSE(ServerObject().GetProfileList()->FindProfile(QStringLiteral("旧账套")));
    EXPECT_EQ(form->sgProfiles()->rowCount(), 2);
    EXPECT_TRUE(QFile::exists(older));
}

// A year closing holds its profile against the window: while one runs, the
// window neither backs the profile up nor restores, upgrades, edits or
// deletes it; and while the window works on the profile (here with its
// backup dialog open) no closing starts. A trigger keeps the closing busy
// for seconds.
TEST_F(ServerForm, ProfileOperationsAndTheYearClosingHoldEachOtherOff)
{
    // The loop reads the time through CAST('NOW'), which moves on while the trigger runs;
    // CURRENT_TIMESTAMP would stand still within it and the loop would not end.
    ServerTest::ExecSQL(
        demo, QStringLiteral("CREATE TRIGGER T_SLOWCLOSING FOR SYSCONFIG AFTER UPDATE AS DECLARE T TIMESTAMP; BEGIN "
                             "IF (UPPER(NEW.NAME_) = 'PEROMIDBEGINDATE') THEN BEGIN T = CAST('NOW' AS TIMESTAMP); "
                             "WHILE (DATEDIFF(MILLISECOND FROM T TO CAST('NOW' AS TIMESTAMP)) < 3000) DO T = T; END END"));
    const auto channel = ServerTest::NewChannel();
    // The login uses the channel's own client id, so that the calls made through this channel
    // belong to the session.
    ServerTest::LogIn(channel->ClientID(), 0, ServerTest::kDemoProfile, QStringLiteral("超级用户"));
    const auto system = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), channel);
    form->RefreshProfileGrid(QString(), false);
    form->sgProfiles()->selectRow(0);
    // The window's actions work on the selected row; with another profile there, they would not
    // meet the closing at all.
    ASSERT_EQ(cellText(form->sgProfiles(), 0, 0), ServerTest::kDemoProfile);

    std::atomic<bool> ended{false};
    QString closingFailure;
    std::thread closing([&] {
        // An exception that left the thread's function would end the whole test program, so its
        // text is kept and checked after the join.
        try {
            system->YearBalance(false, false, false, false);
        } catch (const std::exception &e) {
            closingFailure = QString::fromUtf8(e.what());
        }
        ended = true;
    });
    // Waits until the closing holds the profile, at most 2000 rounds of 5 ms, about ten seconds,
    // and gives up early if the closing has already ended.
    for (int i = 0; i < 2000 && !ended && !SessionObjectList().ProfileHeld(ServerTest::kDemoProfile); ++i)
        QThread::msleep(5);
    // EXPECT and not ASSERT until the join: an early return would destroy a thread that is still
    // joinable, which ends the program.
    EXPECT_TRUE(SessionObjectList().ProfileHeld(ServerTest::kDemoProfile));
    const struct
    {
        void (TServerForm::*action)();
        QString refusal;
    } actions[] = {
        {&TServerForm::BackupProfile, QStringLiteral("账套正在进行年结存，不能备份！请等年结存完成后再备份账套！")},
        {&TServerForm::RestoreProfile, QStringLiteral("账套正在进行年结存，不能恢复！请等年结存完成后再恢复账套！")},
        {&TServerForm::UpgradeProfile, QStringLiteral("账套正在进行年结存，不能升级！请等年结存完成后再升级账套！")},
        {&TServerForm::EditProfile, QStringLiteral("账套正在进行年结存，不能编辑！请等年结存完成后再编辑账套！")},
        {&TServerForm::DeleteProfile, QStringLiteral("账套正在进行年结存，不能删除！请等年结存完成后再删除账套！")},
    };
    for (const auto &a : actions) {
        SCOPED_TRACE(a.refusal.toStdString());
        // One answer and one text for each action: the refusal comes before any dialog or question
        // of the action itself, such as the confirmation of a deletion.
        ModalAnswers answers({ModalAnswers::Button(0)});
        (form.get()->*a.action)();
        EXPECT_EQ(answers.texts, QStringList{a.refusal});
    }
    // All five refusals must fit into the three seconds that the trigger adds to the closing; past
    // them the actions would really run.
    EXPECT_FALSE(ended) << "the closing ended before the window was tried";
    closing.join();
    EXPECT_EQ(closingFailure, QString());
    EXPECT_TRUE(ServerObject().GetProfileList()->FindProfile(ServerTest::kDemoProfile));
    ServerTest::ExecSQL(demo, QStringLiteral("DROP TRIGGER T_SLOWCLOSING"));

    // The backup dialog open: a closing asked for meanwhile is refused, and
    // the backup goes on to its end.
    QString refusal;
    {
        ModalAnswers answers({[&](QWidget *w) {
                                  auto *dialog = qobject_cast<TfmInputBackupFile *>(w);
                                  ASSERT_TRUE(dialog);
                                  // The call is made while BackupProfile is still waiting for its
                                  // dialog, so the window's hold on the profile is in force when
                                  // the closing asks for it.
                                  refusal = RemoteRefusal([&] { system->YearBalance(false, false, false, false); });
                                  dialog->edFileName()->clear();
                                  dialog->accept();
                              },
                              ModalAnswers::Button(0)});
        form->BackupProfile();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("账套<演示账套>备份成功完成！")});
    }
    EXPECT_EQ(refusal, QStringLiteral("服务器正在备份、恢复或维护本账套，不能进行年结存操作！请稍后再试！"));
    // Once the window's work is over, the profile can be held again.
    EXPECT_TRUE(SessionObjectList().HoldProfile(ServerTest::kDemoProfile, channel->ClientID()));
    // The list of held profiles is shared by the whole test program; a hold left here would make
    // later tests find the profile busy.
    SessionObjectList().ReleaseProfile(ServerTest::kDemoProfile);
}

} // namespace
