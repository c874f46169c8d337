// How the client program ends when its start goes wrong: a cancelled
// login, the server down, a module missing, no system module, a home
// folder that does not exist.
#include "ClientProgram.h"

#include "Raised.h"

#include "qzFramework.h"
#include "fuSplash.h"

#include <QtCore/QProcess>
#include <QtNetwork/QTcpServer>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using TestSupport::Text;

// Kept for the effect of the call in its initialiser; nothing reads the value.
[[maybe_unused]] static const bool startFailuresServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

// One profile copy serves the whole suite, so what one test writes to it the next one sees. The
// message broker hook is set afresh before each test, and the program is ended after each, even
// when an assertion stopped the test early.
class qzClientStartFailures : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        database = ServerTest::CopyDemoProfile(QStringLiteral("ClientStartFailures.WDB"));
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    }
    void SetUp() override { FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); }; }
    void TearDown() override { ClientTest::EndProgram(); }

    static inline QString database;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort()
{
    // Port 0 lets the system pick a free port. The number is read while the probe still listens;
    // its destructor then closes the port, so a later connection finds no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST_F(qzClientStartFailures, AMissingModuleWarnsOnceAndTheStartGoesOnToTheLogin)
{
    const auto folder = ClientTest::NewProgramFolder({QStringLiteral("qzSystem.so"), QStringLiteral("qzBaseInfo.so")});
    ClientTest::WriteClientSettings(ClientTest::ServerPort());
    const QDir programFolder(folder->path());
    // With false the list holds the start-up warnings only; those of the login are left out, as
    // this login is cancelled.
    const QStringList warnings = ClientTest::ExpectedWarnings(programFolder, false);
    EXPECT_TRUE(warnings.contains(ClientTest::ModuleWarning(QStringLiteral("qzQueries.so"))));
    // One answer for each expected warning and one for the login dialog: with 3 warnings the first
    // 4 answers are kept.
    ModalAnswers answers(ClientTest::StartAnswers(programFolder, ClientTest::CancelLogin()).mid(0, warnings.size() + 1));
    EXPECT_FALSE(qzClientAppInit::StartUp());
    // Compares whole lists, so a repeated, extra or reordered warning fails as well.
    EXPECT_EQ(answers.texts, warnings);
    EXPECT_EQ(qzClientAppInit::MainWindow(), nullptr);
}

TEST_F(qzClientStartFailures, ACancelledLoginEndsWithoutTheExitQuestionWithTheSettingsWritten)
{
    const auto folder = ClientTest::NewProgramFolder();
    ClientTest::WriteClientSettings(ClientTest::ServerPort());
    // Any question beyond the dialog fails the test.
    ModalAnswers answers({ClientTest::OnLoginDialog([](TfmLogin &dialog) {
        EXPECT_EQ(fmSplash, nullptr) << "the splash is gone before the login";
        // Removed while the dialog is open, so the file found at the end can only have been
        // written after the cancel.
        QFile::remove(TqzClientConfig::GetConfigFileName());
        dialog.reject();
    })});
    EXPECT_FALSE(qzClientAppInit::StartUp());
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_EQ(qzClientAppInit::MainWindow(), nullptr);
    EXPECT_TRUE(QFile::exists(TqzClientConfig::GetConfigFileName()));
}

TEST_F(qzClientStartFailures, WithTheServerDownTheLoginDialogWarnsAndCancellingEndsTheProgram)
{
    const auto folder = ClientTest::NewProgramFolder();
    ClientTest::WriteClientSettings(ClosedPort());
    ModalAnswers answers({ClientTest::OnLoginDialog([](TfmLogin &dialog) {
        // Checked inside the answer, while the dialog is still open.
        EXPECT_EQ(dialog.StatusText->text(), Text("警告：当前账套无法登录请重新选择账套！"));
        EXPECT_TRUE(dialog.StatusText->styleSheet().contains(QStringLiteral("red")));
        dialog.reject();
    })});
    EXPECT_FALSE(qzClientAppInit::StartUp());
    EXPECT_EQ(qzClientAppInit::MainWindow(), nullptr);
}

TEST_F(qzClientStartFailures, WithoutTheSystemModuleTheStartFailsWithItsText)
{
    const auto folder = ClientTest::NewProgramFolder({QStringLiteral("qzBaseInfo.so")});
    ClientTest::WriteClientSettings(ClientTest::ServerPort());
    // Here StartUp throws instead of returning false, and the splash must be gone even so.
    EXPECT_EQ(TestSupport::Raised([] { qzClientAppInit::StartUp(); }), Text("系统模块没有载入，系统不能运行！"));
    EXPECT_EQ(fmSplash, nullptr);
}

TEST(qzClientProgram, AHomeFolderThatDoesNotExistEndsWithExitCode2)
{
    // Runs the real program as a separate process, because its exit code is what counts.
    QProcess client;
    client.start(TestSupport::BinFile(QStringLiteral("qzClient")),
                 {QStringLiteral("--home"), QDir(TestSupport::TempRoot()).filePath(QStringLiteral("no-such-folder"))});
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(client.readAllStandardError()).contains(QStringLiteral("no-such-folder")));
}
