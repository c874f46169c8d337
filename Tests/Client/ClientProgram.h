#pragma once
// The client program started in the test's process as qzClient starts it:
// a program folder of the test's own holding the built modules, the client
// settings pointing to the in-process server (127.0.0.1, a copy of the demo
// profile) and the default menu data in the server's home folder. The login
// dialog is answered as a user would: 超级用户, 888888, 登录.

#include "EarlierClients.h"
#include "LoginSupport.h"
#include "ModalAnswers.h"
#include "ServerEnvironment.h"
#include "TestFolders.h"
#include "TestText.h"

#include "UDevExpressToChinese.h"
#include "duMain.h"
#include "fMain.h"
#include "qzClientAppInit.h"

#include "GuardedApplication.h"

#include "qzClientClasses.h"
#include "qzClientMessageBroker.h"
#include "qzFrameworkHooks.h"
#include "qzModules.h"
#include "Selectors/qzBaseInfoSelector.h"
#include "qzHomeFolder.h"
#include "qzUtils.h"

#include "fServerDataModule.h"
#include "fuLogin.h"

#include "TROSuperTcpServer.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>

namespace ClientTest {

// The modules the start-up loads, as built.
inline const QStringList kModules = {QStringLiteral("qzSystem.so"), QStringLiteral("qzBaseInfo.so"),
                                     QStringLiteral("qzBillActions.so"), QStringLiteral("qzQueries.so"),
                                     QStringLiteral("qzRetail.so"), QStringLiteral("qzRepair.so")};

// A program folder with the modules named (those built) and the files the
// program ships beside it, which the client takes as its own, with nothing
// left of an earlier client of the process; the default menu data in the
// server's home.
inline std::unique_ptr<TestSupport::TempDir> NewProgramFolder(const QStringList &modules = kModules)
{
    TestSupport::ForgetEarlierClients();
    auto folder = std::make_unique<TestSupport::TempDir>(QStringLiteral("client"));
    for (const QString &module : modules)
        if (QFile::exists(TestSupport::BinFile(module)))
            TestSupport::CopyFile(TestSupport::BinFile(module), folder->filePath(module));
    // The help and the lists of the bill captions the program ships beside
    // it.
    TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("HELP.html")), folder->filePath(QStringLiteral("HELP.html")));
    for (const char *list : {"BillFields.txt", "BillDetailFields.txt", "BillPartnerFields.txt", "BillExtraFields.txt"})
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Config/") + QLatin1String(list)),
                              folder->filePath(QStringLiteral("Config/") + QLatin1String(list)));
    GlobClientAppPath = folder->path() + QLatin1Char('/');
    // The login dialog gives the server 2 s to answer: a first connection
    // made here keeps a busy machine's slow first answer out of it.
    ServerTest::NewChannel()->SetActive(true);
    QFile::remove(QDir(ServerTest::Home()).filePath(QStringLiteral("Menus.dat")));
    TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Menus.dat")),
                          QDir(ServerTest::Home()).filePath(QStringLiteral("Menus.dat")));
    return folder;
}

// The client's settings: the last login was the administrator's on the demo
// profile of the server at that port, with the password remembered when
// one is given.
inline void WriteClientSettings(int port, const QString &rememberedPassword = QString())
{
    QFile::remove(TqzClientConfig::GetConfigFileName());
    TqzClientConfig::DestroyInstance();
    TqzClientConfig *config = ClientConfig();
    config->Server = QStringLiteral("127.0.0.1");
    config->Port = port;
    config->ProfileName = ServerTest::kDemoProfile;
    config->UserId = kAdministrator;
    config->StorePassword = !rememberedPassword.isEmpty();
    config->Password = rememberedPassword;
    config->SaveXMLConfig();
    TqzClientConfig::DestroyInstance();
}

inline int ServerPort()
{
    return ServerTest::DataModule().Server().Port();
}

// The login dialog's answer: the steps on the dialog, which is then left
// open for the caller's checks to see (or cancelled when it stays open).
inline ModalAnswers::Answer OnLoginDialog(std::function<void(TfmLogin &)> steps)
{
    return [steps](QWidget *w) {
        auto *dialog = qobject_cast<TfmLogin *>(w);
        if (!dialog) {
            ADD_FAILURE() << "not the login dialog: " << DialogTest::Describe(w);
            DialogTest::Dismiss(w);
            return;
        }
        steps(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    };
}

// As a user logs in: picks the user, types the password, presses 登录.
inline ModalAnswers::Answer LogInAs(const QString &user, const QString &password)
{
    return OnLoginDialog([user, password](TfmLogin &dialog) {
        const int index = dialog.cbUserList->findText(user);
        if (index < 0) {
            ADD_FAILURE() << "no " << user.toStdString() << " to choose: " << dialog.StatusText->text().toStdString();
            return;
        }
        dialog.cbUserList->setCurrentIndex(index);
        dialog.edPassword->setText(password);
        dialog.btnLogin->click();
    });
}

// As the administrator logs in: 超级用户, 888888.
inline ModalAnswers::Answer LogInAsAdministrator()
{
    return LogInAs(TestSupport::Text("超级用户"), kAdministratorPassword);
}

// The dialog closed by its close box.
inline ModalAnswers::Answer CancelLogin()
{
    return OnLoginDialog([](TfmLogin &dialog) { dialog.reject(); });
}

// Runs the event loop until the condition holds, for the time given at
// most; answers the condition.
inline bool Within(int milliseconds, const std::function<bool()> &condition)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        ServerTest::ProcessEvents();
    return condition();
}

// The warning of a module file that is missing or of another version.
inline QString ModuleWarning(const QString &fileName)
{
    return QStringLiteral("模块") + fileName + QStringLiteral("不存在或版本不正确，不能加载, 该模块的功能将无法使用！");
}

// The warnings a start-up from the folder gives, in order: those of the
// modules that must load at start, or (atLogin) of the others, which the
// login loads. The catalogue tells each problem once per process.
inline QStringList ExpectedWarnings(const QDir &folder, bool atLogin)
{
    QStringList warnings;
    TqzModuleCatalog *catalog = qzModuleCatalog();
    for (int i = 0; i < catalog->GetModuleCount(); ++i) {
        const TqzModuleDescriptor *module = catalog->GetModule(i);
        if (module->MustLoad() == atLogin || module->Refused() || module->ModuleType() == mtSystem)
            continue;
        if (!folder.exists(module->FileName()))
            warnings << ModuleWarning(module->FileName());
    }
    return warnings;
}

// The start-up's modal windows answered: a first button for each warning
// before the login dialog, the login dialog, then each warning of the
// modules the login loads (the login dialog they stand over is active again
// between them: it was answered already).
inline QList<ModalAnswers::Answer> StartAnswers(const QDir &folder, ModalAnswers::Answer login)
{
    QList<ModalAnswers::Answer> answers;
    for (qsizetype i = 0; i < ExpectedWarnings(folder, false).size(); ++i)
        answers << ModalAnswers::Button(0);
    answers << login;
    for (qsizetype i = 0; i < ExpectedWarnings(folder, true).size(); ++i)
        answers << ModalAnswers::Button(0);
    return answers;
}

// What the program's Run sets before its start-up: the kit's texts and its
// language (Qt's own windows in Chinese), the failures of event handlers
// shown to the user, the message broker and the selectors of the edits.
inline void SetProgramHooks()
{
    UDevExpressToChinese::SetChineseTexts();
    qzClientAppInit::InitLanguage();
    qzClientAppInit::InitEventFailures();
    FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); };
    FrameworkHooks().RegisterAllSelectors = [] { BaseInfoSelectController()->RegisterAllSelectors(); };
}

// The program started from its splash in the program folder (its settings
// written, its hooks set) and logged in through the login answer; its main
// window shown at 1280 × 800 and active. Nullptr when the start failed (a
// test failure tells why).
inline TfmMain *StartProgram(const QDir &folder, ModalAnswers::Answer login)
{
    WriteClientSettings(ServerPort());
    SetProgramHooks();
    {
        ModalAnswers answers(StartAnswers(folder, std::move(login)));
        if (!qzClientAppInit::StartUp()) {
            ADD_FAILURE() << "the client did not start";
            return nullptr;
        }
    }
    TfmMain *window = qzClientAppInit::MainWindow();
    window->resize(1280, 800);
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    return window;
}

// A home folder of the client program's own (with its Config folder) whose
// settings the step writes; the test's own home folder stays current.
inline std::unique_ptr<TestSupport::TempDir> ShotHome(const std::function<void()> &writeSettings)
{
    auto home = std::make_unique<TestSupport::TempDir>(QStringLiteral("shot-home"));
    QDir(home->path()).mkpath(QStringLiteral("Config"));
    const QString savedHome = HomeFolder();
    SetHomeFolder(home->path());
    writeSettings();
    SetHomeFolder(savedHome);
    return home;
}

// Runs qzClientShot with the arguments on the X display; empty when it
// photographed everything, else what went wrong.
inline QString RunClientShot(const QString &display, const QStringList &arguments)
{
    QProcess shot;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    shot.setProcessEnvironment(env);
    shot.start(TestSupport::BinFile(QStringLiteral("qzClientShot")), arguments);
    if (!shot.waitForFinished(60000)) {
        shot.kill();
        shot.waitForFinished();
        return QStringLiteral("qzClientShot did not end within a minute");
    }
    if (shot.exitStatus() != QProcess::NormalExit || shot.exitCode() != 0)
        return QStringLiteral("qzClientShot failed: ") + QString::fromUtf8(shot.readAllStandardError());
    return QString();
}

// Frees what the start-up made, as the program does at its end, and the
// sessions the server still holds.
inline void EndProgram()
{
    qzClientAppInit::Shutdown();
    SetEventExceptionHandler(nullptr);
    FrameworkHooks().ClientMessageBroker = nullptr;
    FrameworkHooks().RegisterAllSelectors = nullptr;
    ServerTest::LogOutEveryone();
}

} // namespace ClientTest
