// The client's login against the test server (over 127.0.0.1, on a copy of
// the demo profile) through the framework on the built qzSystem.so, and the
// profile names over the server's HTTP functions.
#include "qzLogin.h"
#include "qzModules.h"

#include "fuLogin.h"
#include "fuProfileSelect.h"
#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "Raised.h"
#include "RecordingSelectController.h"
#include "ServerEnvironment.h"
#include "SystemModuleHost.h"
#include "TcpRelay.h"
#include "TestFolders.h"
#include "TestText.h"

#include "qzActionPermit.h"
#include "qzClientCall.h"
#include "qzClientClasses.h"
#include "qzClientHooks.h"
#include "qzClientModuleManager.h"
#include "qzClientPosList.h"
#include "qzFramework.h"
#include "qzFrameworkHooks.h"
#include "qzModuleManager.h"

#include "duAssistServer.h"
#include "fServerDataModule.h"
#include "qzLibrary_Intf.h"
#include "qzUserObjects.h"
#include "qzUtils.h"

#include "DADataTable.h"
#include "TRORemoteService.h"
#include "TROSuperTcpServer.h"
#include "TRtcHttpClient.h"
#include "TRtcHttpServer.h"
#include "cxPageControl.h"

#include <QtGui/QKeyEvent>
#include <QtNetwork/QTcpServer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using TestSupport::Text;

namespace {

// The framework's event sink: what the login asked of it, in order.
class RecordingSink : public IqzClientEventSink
{
public:
    // Notes nothing, so calls holds just Start and Stop, which the tests compare as whole lists.
    void NotifyMessage(const QString &) override {}
    void Start() override { calls << QStringLiteral("Start"); }
    void Stop() override { calls << QStringLiteral("Stop"); }
    QStringList calls;
};

// A login whose permit loads fail a given number of times, counting the
// server logins it makes.
class FlakyPermitsLogin : public TqzLoginObject
{
public:
    // With failures = 2, refreshes 1 and 2 throw and the third reaches the real permit load. With
    // as many failures as the login makes tries, no load succeeds.
    explicit FlakyPermitsLogin(int failures) : m_failures(failures) {}
    int logins = 0;
    int refreshes = 0;

protected:
    // Counts and then runs the real login, so each try is also a login on the server.
    bool clientLogin(QString &errorMessage) override
    {
        ++logins;
        return TqzLoginObject::clientLogin(errorMessage);
    }
    void refreshPermits() override
    {
        // Counted before the check, so the number in the error text is that of the failing try,
        // starting at 1.
        ++refreshes;
        if (refreshes <= m_failures)
            throw EqzError(QStringLiteral("权限读取失败 %1").arg(refreshes));
        TqzLoginObject::refreshPermits();
    }

private:
    int m_failures;
};

// The client as it starts: its host and framework on qzSystem.so, and a
// configuration naming the test server and the demo profile.
class qzLogin : public ::testing::Test
{
protected:
    // gtest runs this again for each suite derived from this fixture; every run makes a new folder
    // and host, which TearDownTestSuite frees. The host has to exist before InitFramework takes
    // it, and the configuration is saved last, when it holds the port the test server really got.
    static void SetUpTestSuite()
    {
        database = ServerTest::CopyDemoProfile(QStringLiteral("Login.WDB"));
        // Two names for one database file, so a test can switch the profile without a second copy.
        ServerTest::ListProfiles({{kProfile, database}, {kBranch, database}});

        folder = FrameworkTest::NewProgramFolder();
        host = FrameworkTest::NewSystemModuleHost();
        // The hook hands out the address of a static object that all tests share; hence SetUp
        // empties its list before each one.
        FrameworkHooks().ClientMessageBroker = [] { return &sink; };
        TqzFramework::InitFramework(host);

        TqzClientConfig *config = ClientConfig();
        config->Server = QStringLiteral("127.0.0.1");
        config->Port = ServerTest::DataModule().Server().Port();
        config->ProfileName = kProfile;
        config->UserId = kAdministrator;
        config->SaveXMLConfig();
    }
    static void TearDownTestSuite() { FrameworkTest::FreeClientProgram(host, folder); }
    void SetUp() override { sink.calls.clear(); }
    // Just the flag is cleared here, with no logout call; LogOutEveryone then ends the logins on
    // the server. HasInstance keeps the clean-up from making a login object where there is none.
    void TearDown() override
    {
        if (TqzLoginObject::HasInstance())
            LoginObject()->LoggedIn = false;
        Framework()->StopTick();
        ServerTest::LogOutEveryone();
    }

    static void UsePassword(TqzLoginObject &login, const QString &password)
    {
        login.GetLoginInfo()->UserId = kAdministrator;
        login.GetLoginInfo()->Password = password;
    }

    static inline const QString kProfile = QStringLiteral("演示账套");
    static constexpr qint64 kPos = 10401;
    static inline const QString kBranch = QStringLiteral("Branch Shop");
    static inline QString database;
    static inline TestSupport::TempDir *folder = nullptr;
    static inline TqzClientModuleManager *host = nullptr;
    static inline RecordingSink sink;
};

TEST_F(qzLogin, AtStartTheHelperReadsTheLastLoginAndFetchesTheServersLists)
{
    TqzLoginHelper &helper = *LoginObject()->Helper();
    EXPECT_EQ(helper.LastLoginInfo.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(helper.LoginInfo.ProfileName, kProfile);
    EXPECT_TRUE(helper.ServerReachable);
    EXPECT_TRUE(helper.LoginParamsValid);
    EXPECT_TRUE(helper.CanLogin());
    EXPECT_TRUE(helper.ProfileNames().contains(kProfile));
    EXPECT_TRUE(helper.ProfileExists(QStringLiteral("BRANCH shop"))) << "letter case ignored";
    EXPECT_FALSE(helper.ProfileExists(QStringLiteral("没有的账套")));

    EXPECT_EQ(helper.GetUserNameById(kAdministrator), Text("超级用户"));
    EXPECT_EQ(helper.GetUserCodeById(kAdministrator), QStringLiteral("admin"));
    EXPECT_EQ(helper.GetUserNameById(kClerk), Text("张三"));
    // An unknown id gives an empty name and no error.
    EXPECT_EQ(helper.GetUserNameById(424242), QString());
    ASSERT_NE(helper.GetUserObject(kClerk), nullptr);
    EXPECT_TRUE(helper.GetUserObject(kClerk)->Password().isEmpty()) << "passwords stay on the server";
}

TEST_F(qzLogin, AWrongPasswordIsRefusedWithTheServersReason)
{
    TqzLoginObject &login = *LoginObject();
    // Settings kept in the database cannot be read before a login; the call raises this text
    // instead of giving defaults.
    EXPECT_EQ(TestSupport::Raised([] { ClientConfig()->LoadDBConfig(); }), Text("尚未登录系统，无法读取系统配置"));
    UsePassword(login, QStringLiteral("88888"));
    QString reason;
    EXPECT_FALSE(login.TryLogin(reason));
    EXPECT_EQ(reason, Text("登录密码不正确！"));
    EXPECT_FALSE(login.LoggedIn);
    // A refused login must stop before the steps that follow a successful one: the sink is not
    // started and the tick does not run.
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(Framework()->ChannelTimer().isActive());
}

TEST_F(qzLogin, TheAdministratorLogsInWithTheProfilesSettingsPermitsSinkAndTick)
{
    TqzLoginObject &login = *LoginObject();
    UsePassword(login, kAdministratorPassword);
    // Set to an id that is not the administrator's, so that the one found below must come from
    // this login.
    PermitController()->InitUser(-1);
    QString reason;
    ASSERT_TRUE(login.TryLogin(reason)) << reason.toStdString();
    EXPECT_TRUE(login.LoggedIn);
    EXPECT_EQ(login.GetLoginInfo()->UserName, Text("超级用户"));
    EXPECT_EQ(login.GetLoginInfo()->UserCode, QStringLiteral("admin"));
    EXPECT_EQ(PermitController()->UserId(), kAdministrator);
    EXPECT_EQ(sink.calls, QStringList{QStringLiteral("Start")}) << "a first login only starts the sink";
    EXPECT_TRUE(Framework()->ChannelTimer().isActive());

    // The profile's settings come from the server at each login.
    TqzClientConfig *config = ClientConfig();
    // "0.000" is saved in the profile, then "0" is set in memory alone. After the next login the
    // value must be "0.000" again, which shows that it was read anew and not kept.
    config->QtyFormat = QStringLiteral("0.000");
    config->SaveDBConfig();
    config->QtyFormat = QStringLiteral("0");
    sink.calls.clear();
    ASSERT_TRUE(login.TryLogin(reason)) << reason.toStdString();
    EXPECT_EQ(config->QtyFormat, QStringLiteral("0.000"));
    EXPECT_EQ(sink.calls, (QStringList{QStringLiteral("Stop"), QStringLiteral("Start")}))
        << "a second login stops the sink before starting it again";
    EXPECT_EQ(config->ShopId, 2);
}

TEST_F(qzLogin, PermitsThatFailTwiceCostTwoMoreLogins)
{
    // An object of its own beside the process's login object. TearDown resets the latter; this one
    // goes with the test.
    FlakyPermitsLogin login(2);
    UsePassword(login, kAdministratorPassword);
    QString reason;
    // The profile's settings ask the process's login object.
    LoginObject()->LoggedIn = true;
    ASSERT_TRUE(login.TryLogin(reason)) << reason.toStdString();
    // One first login and two repeats: a failed permit load repeats the server login too, not the
    // load alone, so both counters end at 3.
    EXPECT_EQ(login.logins, 3);
    EXPECT_EQ(login.refreshes, 3);
    EXPECT_TRUE(login.LoggedIn);
}

TEST_F(qzLogin, PermitsThatFailFourTimesEndTheLoginOnTheServer)
{
    FlakyPermitsLogin login(4);
    UsePassword(login, kAdministratorPassword);
    LoginObject()->LoggedIn = true;
    QString reason;
    // The fourth failure uses up the tries. It leaves TryLogin as an exception, not as false with
    // a reason, and the number in its text shows that the last error is passed on, not the first.
    EXPECT_EQ(TestSupport::Raised([&] { login.TryLogin(reason); }), Text("权限读取失败 4"));
    EXPECT_EQ(login.logins, 4);
    EXPECT_FALSE(login.LoggedIn);
    // No Start was noted, so the permits are loaded before the sink is started. With the order
    // turned round, a failed login would leave a running sink behind.
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(qzLogin, LogoutEndsTheLoginAndTheSinkWhetherOrNotTheServerIsReached)
{
    TqzLoginObject &login = *LoginObject();
    UsePassword(login, kAdministratorPassword);
    QString reason;
    // Each pass logs in anew, which needs the server; that is why Connected is set back to true at
    // the end of the pass. The second pass changes the flag alone, while the test server goes on
    // running.
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "offline");
        ASSERT_TRUE(login.TryLogin(reason)) << reason.toStdString();
        sink.calls.clear();
        Framework()->Connected = connected;
        login.Logout();
        EXPECT_FALSE(login.LoggedIn);
        EXPECT_EQ(sink.calls, QStringList{QStringLiteral("Stop")});
        EXPECT_FALSE(Framework()->ChannelTimer().isActive());
        Framework()->Connected = true;
    }
}

TEST_F(qzLogin, AProfileOfAnotherVersionIsRefusedWithTheThreeVersions)
{
    const QString version = TqzSysUtils::GetApplicationVersion();
    ServerTest::SetProfileVersion(database, QStringLiteral("0.9.0.1"));
    // The profiles are listed anew after each change of the version; without this step the check
    // could still see the earlier one.
    ServerTest::ListProfiles({{kProfile, database}, {kBranch, database}});
    {
        // Supplies the answer for the one box expected, which would otherwise wait for a user;
        // texts keeps what the box said. The other tests that expect a modal window use the same
        // form.
        ModalAnswers answers({ModalAnswers::Button(0)});
        EXPECT_THROW(LoginObject()->CheckVersions(kProfile), EqzAbort);
        // The box shows the text's lines.
        const QString pad(17, QLatin1Char(' '));
        EXPECT_EQ(answers.texts, QStringList{Text("系统版本号不一致，不能登录！\n\n客户端版本：%1%2\n服务器版本：%1%2\n"
                                                  "账套版本：  0.9.0.1%2\n")
                                                 .arg(version, pad)});
    }
    // The profile's version is the one this build's template gives.
    ServerTest::SetProfileVersion(database, version);
    ServerTest::ListProfiles({{kProfile, database}, {kBranch, database}});
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        // Refused although the profile now has the application's own version, so this step relies
        // on the template giving a different one.
        EXPECT_THROW(LoginObject()->CheckVersions(kProfile), EqzAbort);
    }
    // Besides the check that follows, this leaves the shared database in a state that later logins
    // accept.
    ServerTest::SetProfileVersion(database, TqzSysUtils::GetTemplateVersion());
    ServerTest::ListProfiles({{kProfile, database}, {kBranch, database}});
    EXPECT_NO_THROW(LoginObject()->CheckVersions(kProfile));
}

// The terminals the server knows at the login replace the client's list;
// a list text that cannot be read keeps the one there is.
TEST_F(qzLogin, TheLoginLoadsTheServersOnlineTerminals)
{
    // A second client with a random id of its own. It registers its terminal over its own channel
    // before the administrator logs in, so the server already knows the terminal when the list is
    // fetched.
    const QUuid cashier = QUuid::createUuid();
    ServerTest::LogIn(cashier, kClerk, kProfile, Text("张三"));
    CoqzRetailService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(cashier))->RegisterPos(kPos);

    TqzClientPosList &terminals = *ClientPosList();
    {
        // The server does not know terminal 999. Had the login merged the lists, the count below
        // would be 2; a replacement gives 1.
        auto stale = std::make_unique<TqzOnlinePos>();
        stale->SetPosId(999);
        terminals.AddPos(stale);
    }
    TqzLoginObject &login = *LoginObject();
    UsePassword(login, kAdministratorPassword);
    QString reason;
    ASSERT_TRUE(login.TryLogin(reason)) << reason.toStdString();
    EXPECT_EQ(terminals.Count(), 1);
    EXPECT_EQ(terminals.FindPos(999), nullptr) << "what the notices added before the login goes";
    ASSERT_NE(terminals.FindPos(kPos), nullptr);
    EXPECT_EQ(terminals.FindPos(kPos)->UserName(), Text("张三"));
    EXPECT_EQ(terminals.FindPos(kPos)->UserId(), kClerk);

    // Three ways to be unreadable: elements left open, an id that is no number, and no text at
    // all. The count must stay 1 each time, so the old entries may go only once the new text has
    // been read through.
    for (const QString &bad : {QStringLiteral("<PosList><TqzOnlinePos><PosId>7</PosId>"),
                               QStringLiteral("<PosList><TqzOnlinePos><PosId>seven</PosId></TqzOnlinePos></PosList>"),
                               QString()}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(terminals.TakeXML(bad));
        EXPECT_EQ(terminals.Count(), 1);
        EXPECT_NE(terminals.FindPos(kPos), nullptr);
    }
    // The list outlives the test, so the terminals are taken out for those that follow.
    terminals.Clear();
}

// The login dialog over the process's login object. The program folder
// holds no module beyond qzSystem.so: the first load after a login tells
// each missing one, once per process, which happens here beforehand.
class qzLoginDialog : public qzLogin
{
protected:
    void SetUp() override
    {
        qzLogin::SetUp();
        static bool refused = false;
        // std::exchange gives back the old value, false on the first call, and leaves true behind.
        // The block therefore runs once, in whichever dialog test comes first.
        if (!std::exchange(refused, true)) {
            // Every catalogue module but qzSystem.so is missing.
            ModalAnswers answers(
                QList<ModalAnswers::Answer>(qzModuleCatalog()->GetModuleCount() - 1, ModalAnswers::Button(0)));
            ModuleManager()->LoadModules();
        }
        TqzClientConfig *config = ClientConfig();
        // The dialog opens with what the configuration holds, so this is reset and written to the
        // file: no remembered password, the administrator as the last user. A test that ticked the
        // box would otherwise fill the password box of the next one.
        config->StorePassword = false;
        config->Password.clear();
        config->UserId = kAdministrator;
        config->SaveXMLConfig();
        LoginObject()->GetLoginInfo()->UserId = kAdministrator;
    }

    // Turns steps into the answer for a modal login dialog. If the dialog is still open after
    // them, say because a login was refused, it is rejected, so that Login() returns instead of
    // waiting forever. The steps are captured by copy because the answer runs after this function
    // has returned.
    static ModalAnswers::Answer OnDialog(std::function<void(TfmLogin &)> steps)
    {
        return [steps](QWidget *w) {
            auto *dialog = qobject_cast<TfmLogin *>(w);
            ASSERT_NE(dialog, nullptr) << "not the login dialog";
            steps(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        };
    }
    static void PressEscape(QWidget &w)
    {
        // sendEvent delivers the key before it returns, so the dialog has handled it by the time
        // OnDialog looks whether it is still visible.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &escape);
    }
};

// A select controller that notes how many partners the lookups held when
// it was asked to fill its caches.
class FindCacheRecorder : public TestSupport::RecordingSelectController
{
public:
    FindCacheRecorder() : RecordingSelectController({}) {}
    void InitFindCache() override
    {
        TDADataTable *partners = Framework()->GetLookupInterface()->GetPartnerTable();
        partnersAtInitFindCache = partners ? partners->RecordCount() : -1;
    }
    // -1 stands for "not asked" and also for a missing partner table; no real count can equal it.
    int partnersAtInitFindCache = -1;
};

TEST_F(qzLoginDialog, RefusesAWrongPasswordAtThePasswordBoxThenLogsIn)
{
    TqzLoginObject &login = *LoginObject();
    // This object and pages below live on the test's stack but are handed to longer-lived ones.
    // Both have to be taken out again before the test ends, or pointers to destroyed objects would
    // stay behind.
    FindCacheRecorder selectController;
    SetSelectController(&selectController);
    TcxPageControl pages;
    pages.addTab(new QWidget, Text("首页"));
    host->PageControl = &pages;
    TfmLogin dialog;
    EXPECT_EQ(Framework()->LoginWindowHandle.data(), &dialog);
    dialog.SetLoginObject(&login);
    // Shown and not executed, so the test goes on after this line and clicks the buttons itself.
    // ModalAnswers is needed just for the message boxes that the clicks open.
    dialog.show();
    EXPECT_EQ(dialog.StatusText->text(), Text("当前服务器：127.0.0.1  当前账套：演示账套"));
    QStringList users;
    for (int i = 0; i < dialog.cbUserList->count(); ++i)
        users << dialog.cbUserList->itemText(i);
    EXPECT_TRUE(users.contains(Text("超级用户")));
    EXPECT_TRUE(users.contains(Text("张三")));
    EXPECT_EQ(dialog.cbUserList->currentData().toLongLong(), kAdministrator) << "the last user";

    // Kept to bring the chosen user back after -1 has emptied the choice.
    const int admin = dialog.cbUserList->currentIndex();
    dialog.cbUserList->setCurrentIndex(-1);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        dialog.btnLogin->click();
        EXPECT_EQ(answers.texts, QStringList{Text("请选择登录系统的用户名！")});
    }
    dialog.cbUserList->setCurrentIndex(admin);
    dialog.edPassword->setText(QStringLiteral("88888"));
    // The focus is moved away first; finding it on the password box afterwards then shows that the
    // refusal put it there.
    dialog.cbUserList->setFocus();
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        dialog.btnLogin->click();
        EXPECT_EQ(answers.texts, QStringList{Text("登录失败！登录密码不正确！")});
    }
    EXPECT_EQ(dialog.focusWidget(), dialog.edPassword);
    EXPECT_TRUE(dialog.btnLogin->isEnabled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(login.LoggedIn);

    // Logged in: the profile's settings, the permits, the tick, the sink;
    // the password remembered as typed.
    dialog.edPassword->setText(kAdministratorPassword);
    dialog.ckStorePassWord->setChecked(true);
    dialog.btnLogin->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(login.LoggedIn);
    EXPECT_EQ(PermitController()->UserId(), kAdministrator);
    EXPECT_TRUE(Framework()->ChannelTimer().isActive());
    EXPECT_EQ(sink.calls, QStringList{QStringLiteral("Start")});
    EXPECT_FALSE(dialog.pbLogin->isVisible());
    // The base information: the lookups, then the select controller's caches.
    TDADataTable *partners = Framework()->GetLookupInterface()->GetTableByName(QStringLiteral("tbl_PARTNER"));
    ASSERT_NE(partners, nullptr);
    EXPECT_GT(partners->RecordCount(), 0);
    // Equal counts show the order: the lookups were filled before InitFindCache ran. The other way
    // round, the recorder would have noted -1 or a different count.
    EXPECT_EQ(selectController.partnersAtInitFindCache, partners->RecordCount());
    EXPECT_FALSE(pages.tabIcon(0).isNull()) << "the home page's image";
    EXPECT_FALSE(ClientHooks().SmallImages.isEmpty());
    host->PageControl = nullptr;
    SetSelectController(nullptr);
    EXPECT_TRUE(ClientConfig()->StorePassword);
    EXPECT_EQ(ClientConfig()->Password, kAdministratorPassword);
}

TEST_F(qzLoginDialog, OKSavesTheLoginWithTheRememberedPassword)
{
    TqzLoginObject &login = *LoginObject();
    {
        // Login() opens the dialog itself and returns once it has closed, so the steps must be
        // handed over beforehand.
        ModalAnswers answers({OnDialog([](TfmLogin &dialog) {
            dialog.edPassword->setText(kAdministratorPassword);
            dialog.ckStorePassWord->setChecked(true);
            dialog.btnLogin->click();
        })});
        EXPECT_TRUE(login.Login());
    }
    EXPECT_TRUE(login.LoggedIn);
    TqzClientConfig *config = ClientConfig();
    EXPECT_EQ(config->ProfileName, kProfile);
    // Cleared in memory first, so the password seen after loading must come from the file.
    config->Password.clear();
    config->LoadXMLConfig(false);
    EXPECT_EQ(config->Password, kAdministratorPassword) << "saved";

    // Unticked, the next login forgets it.
    {
        ModalAnswers answers({OnDialog([](TfmLogin &dialog) {
            // The remembered password already fills the box, so this login succeeds without
            // typing; unticking affects what is stored afterwards, not the login itself.
            EXPECT_EQ(dialog.edPassword->text(), kAdministratorPassword);
            dialog.ckStorePassWord->setChecked(false);
            dialog.btnLogin->click();
        })});
        EXPECT_TRUE(login.Login());
    }
    config->LoadXMLConfig(false);
    EXPECT_TRUE(config->Password.isEmpty());
}

TEST_F(qzLoginDialog, EscapeCancelsAndALogOffDialogCancelledKeepsTheEarlierLogin)
{
    TqzLoginObject &login = *LoginObject();
    {
        ModalAnswers answers({OnDialog([](TfmLogin &dialog) { PressEscape(dialog); })});
        EXPECT_FALSE(login.Login());
    }
    EXPECT_FALSE(login.LoggedIn);
    EXPECT_TRUE(sink.calls.isEmpty());

    // Logged in, the user logs off and cancels: the earlier parameters come
    // back and the login is renewed without a word.
    UsePassword(login, kAdministratorPassword);
    QString reason;
    ASSERT_TRUE(login.TryLogin(reason)) << reason.toStdString();
    // With ReLogin set, a cancelled dialog leads to a renewal of the earlier login, and Login()
    // returns true below; the first Escape above gave false.
    login.ReLogin = true;
    sink.calls.clear();
    // Another server the user chose in the dialog (a relay in front of the
    // same one, at another port), then left: the renewed login and the
    // calls after it go to the earlier server again.
    const quint16 port = ServerTest::DataModule().Server().Port();
    // A different port that leads to the same server lets the change of server be carried out and
    // undone without starting a second one.
    TestSupport::TcpRelay other(port);
    {
        ModalAnswers answers({OnDialog([&](TfmLogin &dialog) {
            // What the dialog changed in the login parameters is undone.
            LoginInfo()->Password = QStringLiteral("不是这个");
            login.Helper()->ChangeServer(QStringLiteral("127.0.0.1"), other.Port(), kProfile);
            EXPECT_EQ(Framework()->GetChannel()->Port(), other.Port());
            PressEscape(dialog);
        })});
        EXPECT_TRUE(login.Login());
    }
    EXPECT_TRUE(login.LoggedIn);
    // The wrong password put into the parameters would have made a renewal with them fail, so the
    // earlier ones must be back before the login is repeated.
    EXPECT_EQ(login.GetLoginInfo()->Password, kAdministratorPassword);
    EXPECT_EQ(login.GetLoginInfo()->Port, port);
    EXPECT_EQ(Framework()->GetChannel()->Port(), port);
    EXPECT_EQ(ClientConfig()->Port, port);
    // Stop and then Start: the renewal ran as a full login on top of the one that was still open.
    EXPECT_EQ(sink.calls, (QStringList{QStringLiteral("Stop"), QStringLiteral("Start")}));
    // The login object outlives the test; left set, the flag would change what a cancelled dialog
    // does in a later one.
    login.ReLogin = false;
}

TEST_F(qzLogin, TheDefaultPaymentTypeIsTheDefaultOneNotStopped)
{
    TqzLoginObject &login = *LoginObject();
    UsePassword(login, kAdministratorPassword);
    QString reason;
    ASSERT_TRUE(login.TryLogin(reason)) << reason.toStdString();
    TqzClientObject::InitSysData();
    TDADataTable &types = *Framework()->GetLookupInterface()->GetTableByName(QStringLiteral("tbl_PAYMENTTYPE"));
    // Moves to the last row, so that a search which walks the table and does not return to its
    // place would be noticed.
    types.SetRecNo(types.RecordCount());
    EXPECT_EQ(ClientConfig()->GetDefaultPaymentTypeId(), 3001) << "现金";
    EXPECT_EQ(types.RecNo(), types.RecordCount()) << "the current row stays";

    // Stopped, it is no default; nor is a table without one.
    const auto setFlags = [&](qint64 id, int isDefault, int stoped) {
        for (types.First(); !types.Eof(); types.Next()) {
            if (types.FieldByName(QStringLiteral("ID_")).AsLargeInt() == id) {
                types.Edit();
                types.FieldByName(QStringLiteral("ISDEFAULT")).SetValue(isDefault);
                types.FieldByName(QStringLiteral("STOPED")).SetValue(stoped);
                types.Post();
            }
        }
    };
    // 3001 keeps its default mark but is stopped, so the search must pass over it and find 12102.
    // With that mark cleared as well, no usable default is left, and the call tells the user and
    // aborts.
    setFlags(3001, 1, 1);
    setFlags(12102, 1, 0);
    EXPECT_EQ(ClientConfig()->GetDefaultPaymentTypeId(), 12102);
    setFlags(12102, 0, 0);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        EXPECT_THROW(ClientConfig()->GetDefaultPaymentTypeId(), EqzAbort);
        EXPECT_EQ(answers.texts, QStringList{Text("请先在基本信息中配置缺省支付方式!")});
    }
    // Checked after the abort: the table's controls must be enabled again even when the search
    // ends in an exception.
    EXPECT_FALSE(types.ControlsDisabled());
    // Takes back the edits made above, so the shared lookup table does not carry the changed flags
    // into other tests.
    types.CancelUpdates();
}

// The auxiliary HTTP server of the test server's profiles, on a port of the
// system's choice.
class qzProfileSelector : public qzLogin
{
protected:
    void SetUp() override
    {
        qzLogin::SetUp();
        // This has to come before HttpPort is set below: reading the configuration afterwards
        // would overwrite the port of this test's server.
        LoginObject(); // reads the configuration once, at its making
        assist = std::make_unique<TdmAssistServer>();
        ASSERT_TRUE(assist->HttpServer().isListening());
        ClientConfig()->HttpPort = assist->HttpServer().ListeningPort();
    }
    void TearDown() override
    {
        // The configuration outlives the fixture, and the port the system chose is of no use once
        // assist is gone. The HTTP server goes first, then the base class ends the logins.
        ClientConfig()->HttpPort = 7332;
        assist.reset();
        qzLogin::TearDown();
    }
    std::unique_ptr<TdmAssistServer> assist;
};

TEST_F(qzProfileSelector, ListsTheServersProfilesOverHttp)
{
    // A comma and quotation marks inside one name: it must come back as a single entry, whatever
    // separates the names on the way.
    const QString odd = Text("分店, \"一\"号");
    ServerTest::ListProfiles({{kProfile, database}, {odd, database}});
    TqzProfileSelector selector(LoginObject());
    EXPECT_EQ(selector.Context.ProfileName, kProfile) << "a copy of the login's context";
    EXPECT_EQ(selector.GetProfileList(QStringLiteral("127.0.0.1")), (QStringList{kProfile, odd}));
    // Puts back the usual pair of profiles, which other tests of the suite expect.
    ServerTest::ListProfiles({{kProfile, database}, {kBranch, database}});
}

TEST_F(qzProfileSelector, AClosedPortOrAFailingFunctionIsTold)
{
    // Listening and closing at once yields a port number that was free a moment ago, so a
    // connection to it should be refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ClientConfig()->HttpPort = port;
    TqzProfileSelector selector(LoginObject());
    EXPECT_EQ(TestSupport::Raised([&] { selector.GetProfileList(QStringLiteral("127.0.0.1")); }),
              Text("不能连接到服务器,请检查服务器地址是否正确！"));

    // Here the server is reached and the function is what is missing. The error names path and
    // function joined by a slash.
    TRtcHttpClient client;
    client.ServerAddr = QStringLiteral("127.0.0.1");
    client.ServerPort = assist->HttpServer().ListeningPort();
    TqzRtcCall call(client, QStringLiteral("/RODL"));
    EXPECT_EQ(TestSupport::Raised([&] { call.Execute(QStringLiteral("NoSuchFunction")); }),
              Text("服务器上没有远程函数 /RODL/NoSuchFunction"));
    // The function exists but returns nothing: an invalid QVariant is then a success, not an
    // error.
    EXPECT_FALSE(call.Execute(QStringLiteral("GetServerInfo")).isValid()) << "no value";
}

TEST_F(qzProfileSelector, TheDialogAsksForTheProfilesAsTheListDropsDown)
{
    // One entry, hence the count of 1 below.
    ClientConfig()->ServerHistory = QStringLiteral("127.0.0.1");
    TqzProfileSelector selector(LoginObject());
    TfmProfileSelect dialog;
    EXPECT_EQ(dialog.edPort->text(), QStringLiteral("7333"));
    EXPECT_EQ(dialog.edServer->count(), 1);
    dialog.SetProfileSelector(&selector);
    EXPECT_EQ(dialog.edPort->text(), QString::number(ServerTest::DataModule().Server().Port()));

    // A new server goes into the history once.
    dialog.edServer->setEditText(QStringLiteral("localhost"));
    // Opening the list twice asks the server twice. Two profiles and a single "localhost"
    // afterwards show that the second answer replaces the list and leaves the history alone.
    for (int i = 0; i < 2; ++i) {
        dialog.cbProfiles->showPopup();
        dialog.cbProfiles->hidePopup();
    }
    ASSERT_EQ(dialog.cbProfiles->count(), 2);
    EXPECT_EQ(dialog.cbProfiles->itemText(1), kBranch);
    EXPECT_EQ(dialog.cbProfiles->currentText(), kProfile) << "the chosen profile stays chosen";
    EXPECT_EQ(ClientConfig()->ServerHistory, QStringLiteral("127.0.0.1,localhost"));

    // No server, or one whose port is closed: told, and the list stays.
    dialog.edServer->setEditText(QStringLiteral("  "));
    {
        // Blanks alone count as no server: the user is told before any connection is tried.
        ModalAnswers answers({ModalAnswers::Button(0)});
        dialog.cbProfiles->showPopup();
        dialog.cbProfiles->hidePopup();
        EXPECT_EQ(answers.texts, QStringList{Text("请输入服务器域名或IP地址！")});
    }
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // HttpPort is pointed at the closed port while edPort stays as it is: the profile names come
    // over HTTP, and edPort holds the port for the login.
    ClientConfig()->HttpPort = closed.serverPort();
    closed.close();
    dialog.edServer->setEditText(QStringLiteral("127.0.0.1"));
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        dialog.cbProfiles->showPopup();
        dialog.cbProfiles->hidePopup();
        EXPECT_EQ(answers.texts, QStringList{Text("不能连接到服务器,请检查服务器地址是否正确！")});
    }
    EXPECT_EQ(dialog.cbProfiles->count(), 2);

    // A port that is no number keeps the dialog open.
    dialog.edPort->setText(QStringLiteral("73a3"));
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        // Leading digits are not enough: "73a3" must be refused as a whole and not read as 73.
        dialog.btnOk->click();
        EXPECT_EQ(answers.texts, QStringList{Text("端口号不正确！")});
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.edPort->setText(QStringLiteral("7333"));
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(qzProfileSelector, SetupTakesTheChosenProfileIntoTheLogin)
{
    TqzLoginObject &login = *LoginObject();
    {
        // The list is dropped down first because that is what loads the names; findText could
        // otherwise give -1 and no profile would be chosen.
        ModalAnswers answers({[](QWidget *w) {
            auto *dialog = qobject_cast<TfmProfileSelect *>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->cbProfiles->showPopup();
            dialog->cbProfiles->hidePopup();
            dialog->cbProfiles->setCurrentIndex(dialog->cbProfiles->findText(kBranch));
            dialog->btnOk->click();
        }});
        EXPECT_TRUE(login.Setup());
    }
    EXPECT_EQ(login.GetLoginInfo()->ProfileName, kBranch);
    EXPECT_TRUE(login.GetLoginParamsValid());
    // Brings the shared login object back to the usual profile for the tests that follow.
    login.Helper()->ChangeServer(QStringLiteral("127.0.0.1"), ServerTest::DataModule().Server().Port(), kProfile);
    EXPECT_EQ(login.GetLoginInfo()->ProfileName, kProfile);
}

TEST(qzRtcCall, AServerThatDoesNotAnswerRunsIntoTheLimit)
{
    // Listens but does not take or answer a connection. The system still completes it, so the
    // client gets as far as waiting for a response, unlike with a closed port.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TRtcHttpClient client;
    client.ServerAddr = QStringLiteral("127.0.0.1");
    client.ServerPort = silent.serverPort();
    // A small limit keeps the test short, as the call is meant to use it up entirely.
    client.Timeout = 300;
    EXPECT_EQ(TestSupport::Raised([&] { TqzRtcCall(client, QStringLiteral("/RODL")).Execute(QStringLiteral("GetProfileNames")); }),
              QStringLiteral("Error waiting for a response."));
}

} // namespace
