// The framework object on the built qzSystem.so, over real TCP to the test
// server on a copy of the demo profile.
#include "qzFramework.h"

#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "ServerEnvironment.h"
#include "SystemModuleHost.h"
#include "TestFolders.h"
#include "TestRemoting.h"
#include "Raised.h"
#include "TestText.h"

#include "fServerDataModule.h"
#include "qzClientModuleManager.h"
#include "qzEditStyleController.h"
#include "qzFrameworkHooks.h"
#include "qzModuleManager.h"
#include "qzServerCoreLib_Intf.h"

#include "qzExceptions.h"
#include "qzModules.h"
#include "qzUtils.h"

#include "DARemoteDataAdapter.h"
#include "TRORemoteService.h"
#include "TROSuperTcpServer.h"
#include "cxEdit.h"
#include "cxEditRepository.h"
#include "cxGrid.h"
#include "cxImageList.h"
#include "qzSpinEdit.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>

#include <gtest/gtest.h>

using TestSupport::Text;

namespace {

// Stands in for the main window: the messages posted to it, in order.
class MainWindow : public QObject
{
public:
    // Window messages are recorded and marked as handled; From() answers null for other events,
    // which take the usual way through QObject.
    bool event(QEvent *e) override
    {
        if (const TWindowMessageEvent *m = TWindowMessageEvent::From(e)) {
            messages << std::tuple(m->Msg(), m->WParam(), m->LParam());
            return true;
        }
        return QObject::event(e);
    }
    // The messages are posted, not sent, so the event loop has to run before they can be seen.
    // Taking them also empties the list: each call answers only what came since the last one.
    QList<std::tuple<quint32, qintptr, qintptr>> Take()
    {
        ServerTest::ProcessEvents();
        return std::exchange(messages, {});
    }
    QList<std::tuple<quint32, qintptr, qintptr>> messages;
};

class EventSink : public IqzClientEventSink
{
public:
    void NotifyMessage(const QString &text) override { texts << text; }
    void Start() override {}
    void Stop() override {}
    QStringList texts;
};

using Message = std::tuple<quint32, qintptr, qintptr>;
// The second value tells the direction: 1 when the channel has connected, 0 when it has
// disconnected.
const Message connected{1127, 1, 0};
const Message disconnected{1127, 0, 0};

// One framework for the program, as the client has: made on a host whose
// channel reaches the test server, in a program folder holding qzSystem.so
// and catalogue modules (qzBaseInfo.so missing, qzBillActions.so of
// another version).
class qzFramework : public ::testing::Test
{
protected:
    // Prepares files, host and hooks but not the framework, which the first test makes so that it
    // can watch the start. The later tests use that same framework and stop at their first
    // assertion without it, so the order of the tests matters.
    static void SetUpTestSuite()
    {
        ServerTest::ListProfiles({{kProfile, ServerTest::CopyDemoProfile(QStringLiteral("Framework.WDB"))}});
        folder = FrameworkTest::NewProgramFolder();
        // Only these three are copied, so qzBaseInfo.so, qzRetail.so and qzRepair.so are the
        // missing modules that the loading test expects to hear about.
        for (const char *name : {"qzBillActions.so", "qzQueries.so", "qzSequence.so"})
            TestSupport::CopyFile(QDir(TestSupport::BuildFile(QStringLiteral("testdata/clientmodules"))).filePath(QLatin1StringView(name)),
                                  folder->filePath(QLatin1StringView(name)));

        host = FrameworkTest::NewSystemModuleHost();
        FrameworkHooks().ClientMessageBroker = [] { return &sink; };
        // Looks the framework up when called, so the hook can be set before there is one. The
        // error text is dropped; the caller learns only whether the login worked.
        FrameworkHooks().TryLogin = [] {
            QString error;
            return Framework()->GetLoginInterface()->ClientLogin(QString::number(kAdministrator),
                                                                 kAdministratorPassword, kProfile, error);
        };
        // Answers a flag of the fixture and not the server's state, so a test can switch the login
        // on and off for the tick without a real one.
        FrameworkHooks().IsLoggedIn = [] { return loggedIn; };
        FrameworkHooks().UpdateUIStatus = [](const QString &name) { statusUpdates << name; };
    }
    static void TearDownTestSuite()
    {
        // The framework first: the tick stops and its pointers go before
        // the host unloads the modules.
        TqzFramework::DestroyInstance();
        // The exchange clears the shared pointer before the host is deleted, so nothing reached
        // during the deletion finds a half-destroyed host. The folder goes last, as its module
        // files are in use until then.
        delete std::exchange(host, nullptr);
        FrameworkHooks() = TqzFrameworkHooks::Defaults();
        delete std::exchange(folder, nullptr);
    }
    // Before the first test there is no framework and only a window is made. Later tests hand the
    // same window over again, since a test may have replaced or cleared the handle, and throw away
    // messages left from earlier.
    void SetUp() override
    {
        if (!Framework()) {
            window.reset(new MainWindow);
            return;
        }
        Framework()->MainWindowHandle = window.get();
        window->Take();
    }
    // Takes back what a test may have left in the shared framework: the login flag, a running
    // timer that would fire into the next test, and sessions on the server.
    void TearDown() override
    {
        loggedIn = false;
        if (Framework())
            Framework()->StopTick();
        ServerTest::LogOutEveryone();
    }

    static void StopServer() { ServerTest::DataModule().Server().SetActive(false); }
    // The server listens again, at a new port that the channel follows.
    static void RestartServer()
    {
        TestSupport::ListenLocally(ServerTest::DataModule().Server());
        // Has to come after the server listens, because only then is the new port known.
        host->Channel()->SetPort(ServerTest::DataModule().Server().Port());
    }

    static inline const QString kProfile = QStringLiteral("演示账套");
    static inline TestSupport::TempDir *folder = nullptr;
    static inline TqzClientModuleManager *host = nullptr;
    static inline EventSink sink;
    static inline bool loggedIn = false;
    static inline QStringList statusUpdates;
    static inline std::unique_ptr<MainWindow> window;
};

TEST_F(qzFramework, AppInitLoadsTheSystemModuleOnceAndInitsTheChannelEachTime)
{
    // Fails if any earlier test already made the framework, as the checks below are about its
    // first start.
    ASSERT_EQ(Framework(), nullptr);
    TqzFramework::InitFramework(host);
    ASSERT_NE(Framework(), nullptr);
    // A second call must answer the existing object, not make another.
    EXPECT_EQ(TqzFramework::CreateInstance(), Framework());
    EXPECT_EQ(host->ModuleCount(), 1);
    EXPECT_TRUE(Framework()->Connected);
    EXPECT_TRUE(qzModuleCatalog()->GetModuleLoaded(mtSystem));
    EXPECT_EQ(Framework()->EventSink(), &sink);

    // The client stores its main window and runs AppInit again: the channel
    // connects anew, which the window hears.
    Framework()->MainWindowHandle = window.get();
    Framework()->AppInit();
    EXPECT_EQ(host->ModuleCount(), 1);
    // The second AppInit drops the channel and connects it again, in that order, while the module
    // count stays at 1: the module is loaded once, the channel set up each time.
    EXPECT_EQ(window->Take(), (QList<Message>{disconnected, connected}));
    EXPECT_EQ(host->FindModuleByName(QStringLiteral("qzSystem.Library"))->MainObject(),
              Framework()->SystemModuleObject.data());
}

TEST_F(qzFramework, TheSystemModuleAnswersServicesStylesAndTheServersTime)
{
    ASSERT_NE(Framework(), nullptr);
    const auto general = Framework()->GetROMainService();
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->ServiceName(), QStringLiteral("qzService"));
    EXPECT_EQ(&general->Channel(), host->Channel().get());
    // Compares pointers: asking again under the same name must give the service made before, not a
    // new one.
    EXPECT_EQ(Framework()->GetROService(QStringLiteral("qzService")), general) << "one per name";
    EXPECT_NE(Framework()->GetROMessageService(), nullptr);
    // An unknown service answers null, whereas an unknown edit style below raises. Callers have to
    // check the first and may rely on the second.
    EXPECT_EQ(Framework()->GetROService(QStringLiteral("NoSuchService")), nullptr);
    EXPECT_EQ(Framework()->GetClientId(), host->Channel()->ClientID());
    EXPECT_TRUE(Framework()->GetSystemInterface()->GetServerTime().isValid());
    EXPECT_NE(Framework()->GetFrameworkService(), nullptr);
    ASSERT_NE(Framework()->GetQueryInterface(), nullptr);
    EXPECT_NE(Framework()->GetQueryInterface()->GetQueryDataAdapter(), nullptr);
    EXPECT_NE(Framework()->GetQueryInterface()->GetReport(), nullptr);
    EXPECT_NE(Framework()->GetBaseInfoInterface(), nullptr);

    // The money style is the edit style of the same name.
    TcxEditRepositorySpinItem *money = Framework()->GetEditStyle(QStringLiteral("StyleMoney"));
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(Framework()->GetMoneyEditStyle(QStringLiteral("StyleMoney")), money);
    EXPECT_NE(Framework()->GetColorStyle(QStringLiteral("ColOdd")), nullptr);
    EXPECT_EQ(TestSupport::Raised([] { Framework()->GetEditStyle(QStringLiteral("NoStyle")); }),
              Text("找不到编辑样式\"NoStyle\""));
    EXPECT_GE(Framework()->GetAppHost()->GetSmallImageList()->Count(), 246);
    EXPECT_EQ(Framework()->GetAppHost()->GetLargeImageList()->Width(), 32);
}

TEST_F(qzFramework, EditStylesGoOnSpinColumnsAndEditsOnly)
{
    ASSERT_NE(Framework(), nullptr);
    TqzEditStyleController &styles = *EditStyleController();
    // Set before the style is applied, so that 0.000 on a column or edit can be traced back to
    // StylePrice.
    styles.SetStyleDisplayFormat(QStringLiteral("StylePrice"), QStringLiteral("0.000"));

    TcxGrid grid;
    TcxGridDBTableView *view = grid.CreateView();
    TcxGridDBColumn *plain = view->CreateColumn();
    // A column without properties gets spin properties from the call, already carrying the format
    // of the style.
    styles.SetColumnEditingStyle(plain, QStringLiteral("StylePrice"));
    auto *spin = qobject_cast<TcxSpinEditProperties *>(plain->Properties());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->DisplayFormat, QStringLiteral("0.000"));
    TcxGridDBColumn *own = view->CreateColumn();
    auto *ownProperties = new TqzSpinEditProperties();
    own->SetProperties(ownProperties);
    // The column has spin properties of its own, and these are kept: the pointer is the same
    // afterwards and only the display format has changed.
    styles.SetColumnEditingStyle(own, QStringLiteral("StylePrice"));
    EXPECT_EQ(own->Properties(), ownProperties);
    EXPECT_EQ(ownProperties->DisplayFormat, QStringLiteral("0.000"));
    TcxGridDBColumn *date = view->CreateColumn();
    // Named because the error text quotes the object name, as does the one for the date edit
    // below.
    date->setObjectName(QStringLiteral("colDate"));
    date->SetProperties(new TcxDateEditProperties());
    EXPECT_EQ(TestSupport::Raised([&] { styles.SetColumnEditingStyle(date, QStringLiteral("StylePrice")); }),
              Text("列\"colDate\"不是Spin型Properties"));
    // A null column is passed over without an error; an exception here would fail the test.
    styles.SetColumnEditingStyle(nullptr, QStringLiteral("StylePrice"));

    TqzSpinEdit edit;
    styles.SetControlEditingStyle(&edit, QStringLiteral("StylePrice"));
    EXPECT_EQ(edit.Properties()->DisplayFormat, QStringLiteral("0.000"));
    TcxDateEdit dateEdit;
    dateEdit.setObjectName(QStringLiteral("edDate"));
    EXPECT_EQ(TestSupport::Raised([&] { styles.SetControlEditingStyle(&dateEdit, QStringLiteral("StylePrice")); }),
              Text("控件\"edDate\"不是Spin型控件"));
}

TEST_F(qzFramework, LoadsTheCataloguesModulesTellingEachProblemOnce)
{
    ASSERT_NE(Framework(), nullptr);
    // A missing file and one of another version give the same text, so only the file name varies.
    const auto refusal = [](const char *file) {
        return QStringLiteral("模块%1不存在或版本不正确，不能加载, 该模块的功能将无法使用！").arg(QLatin1StringView(file));
    };
    {
        // One answer for each expected box. The texts are compared in order, so this also fixes
        // the order in which the modules are tried.
        ModalAnswers answers({ModalAnswers::Button(0), ModalAnswers::Button(0), ModalAnswers::Button(0)});
        ModuleManager()->LoadSysModules();
        EXPECT_EQ(answers.texts,
                  (QStringList{refusal("qzBaseInfo.so"), refusal("qzBillActions.so"), refusal("qzRetail.so")}));
    }
    EXPECT_TRUE(ModuleManager()->ModuleLoaded(mtQuery));
    EXPECT_FALSE(ModuleManager()->ModuleLoaded(mtBaseInfo));
    // Its file is in the folder, but the serial-number module is left for LoadModules after the
    // login.
    EXPECT_FALSE(ModuleManager()->SequenceLoaded());
    const int loaded = host->ModuleCount();
    // The system module, loaded when the framework started, and the query module.
    EXPECT_EQ(loaded, 2);

    // After the login the rest: the serial-number module is new, the repair
    // module (missing here) is told once, and nothing is told again.
    statusUpdates.clear();
    {
        // Only one answer is prepared, since the three modules refused earlier must not be
        // reported again.
        ModalAnswers answers({ModalAnswers::Button(0)});
        ModuleManager()->LoadModules();
        EXPECT_EQ(answers.texts, QStringList{refusal("qzRepair.so")});
    }
    // The old count is also the index of the next module: with 2 loaded before, the new one is
    // number 3, at index 2.
    ASSERT_EQ(host->ModuleCount(), loaded + 1);
    EXPECT_TRUE(host->Module(loaded)->FileName().endsWith(QStringLiteral("/qzSequence.so")));
    EXPECT_TRUE(ModuleManager()->SequenceLoaded());
    EXPECT_FALSE(ModuleManager()->RetailLoaded());
    // One call of the status hook covers the whole load, not one for each module.
    EXPECT_EQ(statusUpdates, QStringList{QString()});
}

TEST_F(qzFramework, TheEventSinkObjectPassesMessagesToTheFramework)
{
    ASSERT_NE(Framework(), nullptr);
    // The system module hands out a plain object, and the cast asks it for the interface it
    // implements; null would mean it has none. The text then has to come out at the sink that the
    // ClientMessageBroker hook supplies.
    auto *sinkObject = dynamic_cast<ISendMessageSink *>(Framework()->GetSystemInterface()->GetEventSinkImplObject());
    ASSERT_NE(sinkObject, nullptr);
    sink.texts.clear();
    sinkObject->NotifyMessage(QStringLiteral("<MessageObjects/>"));
    EXPECT_EQ(sink.texts, QStringList{QStringLiteral("<MessageObjects/>")});
}

TEST_F(qzFramework, TheTickKeepsALoginAliveAndAStoppedServerDisconnects)
{
    ASSERT_NE(Framework(), nullptr);
    TqzFramework &framework = *Framework();
    // Three seconds, in milliseconds. The test calls the tick itself below and so never waits for
    // the timer.
    EXPECT_EQ(framework.ChannelTimer().interval(), 3000);
    ASSERT_TRUE(FrameworkHooks().TryLogin());

    // Without a login the tick calls nothing: a closed channel stays closed.
    host->Channel()->SetActive(false);
    EXPECT_EQ(window->Take(), QList<Message>{disconnected});
    framework.OnChannelTimerTick();
    EXPECT_FALSE(framework.Connected);
    // With one it asks the server's time, which connects again.
    loggedIn = true;
    // The tick does not reopen the channel by name; its request to the server does so on the way,
    // and the window hears of it once.
    framework.OnChannelTimerTick();
    EXPECT_TRUE(framework.Connected);
    EXPECT_EQ(window->Take(), QList<Message>{connected});

    // The timer has to be running first, or finding it inactive after the failed tick would prove
    // nothing.
    framework.StartTick();
    StopServer();
    framework.OnChannelTimerTick(); // fails, quietly
    EXPECT_FALSE(framework.Connected);
    EXPECT_FALSE(framework.ChannelTimer().isActive());
    EXPECT_EQ(window->Take(), QList<Message>{disconnected});
    RestartServer();
}

TEST_F(qzFramework, OfflineTheUserChoosesWhetherToConnect)
{
    ASSERT_NE(Framework(), nullptr);
    TqzFramework &framework = *Framework();
    // Makes the starting state certain: the test before ended offline, with the server moved to
    // another port.
    host->Channel()->SetActive(true);
    ASSERT_TRUE(framework.Connected);
    framework.CheckConnection(); // online: nothing asked

    host->Channel()->SetActive(false);
    ASSERT_FALSE(framework.Connected);
    {
        // The first answer declines the question, the second closes the notice that follows.
        // EqzAbort then ends the operation that needed the server.
        ModalAnswers answers({ModalAnswers::Button(1), ModalAnswers::Button(0)});
        EXPECT_THROW(framework.CheckConnection(), EqzAbort);
        EXPECT_EQ(answers.texts, (QStringList{Text("您目前处于离线状态，是否尝试和服务器连接？"),
                                              Text("没有和服务器连接，不能操作当前功能！")}));
    }
    StopServer();
    {
        ModalAnswers answers({ModalAnswers::Button(0), ModalAnswers::Button(0)});
        // With the server stopped the attempt must give up quickly: question, failed connection
        // and notice together take less than two seconds.
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(framework.CheckConnection(), EqzAbort);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(answers.texts.value(1), Text("和服务器连接失败，不能操作当前功能，请稍后再试！"));
    }
    RestartServer();
    {
        // Only the question is answered. A connection that succeeds brings no second box and no
        // exception, so the caller simply goes on.
        ModalAnswers answers({ModalAnswers::Button(0)});
        framework.CheckConnection(); // probes, logs in again silently
    }
    EXPECT_TRUE(framework.Connected);
}

TEST_F(qzFramework, QueryTimeGoesToTheMainWindowWhileThereIsOne)
{
    ASSERT_NE(Framework(), nullptr);
    Framework()->ShowQueryTime(2.345);
    // The time is split into whole seconds and hundredths: 2.345 becomes 2 and 34, with the
    // remaining half hundredth dropped.
    EXPECT_EQ(window->Take(), (QList<Message>{{1131, 2, 34}}));
    {
        // Destroyed at the end of the block while the handle still points to it, so the next call
        // meets a window that is gone.
        MainWindow gone;
        Framework()->MainWindowHandle = &gone;
    }
    Framework()->ShowQueryTime(1.5); // nothing, and no crash
    Framework()->MainWindowHandle = nullptr;
    Framework()->PostMainWindowMesssage(1133, 0, 0);
    // The fixture's window was not the handle for these calls and must have received nothing, so
    // messages are dropped and not sent to an earlier window.
    EXPECT_EQ(window->Take(), QList<Message>{});
}

TEST_F(qzFramework, TheAdaptersParametersAreLoggedWithoutAPassword)
{
    ASSERT_NE(Framework(), nullptr);
    // The call is filled in by hand and never carried out; only its parameters matter, one
    // harmless and one secret.
    TDARemoteDataAdapter adapter;
    adapter.GetDataCall().SetRemoteService(Framework()->GetROLoginService());
    adapter.GetDataCall().SetMethodName(QStringLiteral("ClientLogin"));
    adapter.GetDataCall().ParamByName(u"AUserId").SetValue(QStringLiteral("10101"));
    adapter.GetDataCall().ParamByName(u"APassword").SetValue(QStringLiteral("s3cret"));
    // Static because the message handler is a plain function pointer: its lambda can capture
    // nothing and so reaches only static variables. Cleared in case the test runs more than once
    // in a program.
    static QStringList lines;
    lines.clear();
    // Info messages of this category have to be switched on, or the log could stay empty and the
    // checks for its content would fail.
    QLoggingCategory::setFilterRules(QStringLiteral("qz.client.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        lines << text;
    });
    Framework()->LogDataAdapterParams(adapter);
    // The earlier handler returns before the checks, so later output is no longer collected here.
    qInstallMessageHandler(previous);
    const QString all = lines.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("AUserId")) && all.contains(QStringLiteral("10101"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("APassword ***"))) << all.toStdString();
    // Searches all collected lines joined together, so the password would be found in whichever
    // message it appeared, not just in the one naming the parameter.
    EXPECT_FALSE(all.contains(QStringLiteral("s3cret")));
}

} // namespace
