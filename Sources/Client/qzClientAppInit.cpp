#include "qzClientAppInit.h"

#include "UDevExpressToChinese.h"
#include "duMain.h"
#include "fMain.h"
#include "fuSplash.h"

#include "qzClientClasses.h"
#include "qzClientMessageBroker.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzFrameworkHooks.h"
#include "qzLogin.h"
#include "qzModuleManager.h"
#include "qzServiceProxy.h"
#include "qzWarnAction.h"
#include "Selectors/qzBaseInfoSelector.h"

#include "ExceptionText.h"
#include "GuardedApplication.h"
#include "MessageDlg.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzModules.h"
#include "qzUtils.h"

#include <QtCore/QDir>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtCore/QTranslator>
#include <QtCore/QIdentityProxyModel>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <cstdio>

Q_LOGGING_CATEGORY(lcClientApp, "qz.client.app")

namespace qzClientAppInit {

namespace {

QPointer<TfmMain> fmMain;

void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// From here until the modules are loaded the splash is freed whatever
// happens.
struct SplashGuard
{
    ~SplashGuard() { FreeSplash(); }
};

bool silentLogin()
{
    TqzLoginObject *login = LoginObject();
    login->SetConnectionParams();
    if (ClientConfig()->StorePassword)
        login->GetLoginInfo()->Password = ClientConfig()->Password;
    QString reason;
    if (!login->TryLogin(reason)) {
        qCWarning(lcClientApp).noquote() << reason;
        return false;
    }
    TqzClientObject::InitSysData();
    return true;
}

} // namespace

TfmMain *MainWindow()
{
    return fmMain;
}

void InitAppConstants()
{
    GlobClientAppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

namespace {

// The texts Qt's Chinese translations lack (the file dialog's kinds of
// entry are asked for under a context the 6.4 files do not carry).
class TMissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const char *const texts[][2] = {{"Folder", "文件夹"}, {"File", "文件"},       {"%1 File", "%1 文件"},
                                               {"Drive", "驱动器"},  {"Alias", "替身"},      {"Shortcut", "快捷方式"}};
        for (const auto &text : texts)
            if (qstrcmp(sourceText, text[0]) == 0)
                return QString::fromUtf8(text[1]);
        return QString();
    }
};

// The file dialog's model writes its dates in the machine's locale
// (QLocale::system(), "17 Dec 2026" under C.UTF-8): through this proxy its
// date column is the client's locale's.
class TClientLocaleDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3)
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Gives each file dialog the client's dates before it is first shown,
// unless it has a proxy of its own.
class TFileDialogLocale : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched); dialog && !dialog->proxyModel())
                dialog->setProxyModel(new TClientLocaleDates(dialog));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void InitLanguage()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static QTranslator *qtTexts = nullptr;
    if (qtTexts)
        return;
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator);
        qtTexts = translator;
    } else {
        qCWarning(lcClientApp).noquote() << QStringLiteral("没有 Qt 的中文翻译（qt_zh_CN.qm）：") + folder;
        delete translator;
        qtTexts = new QTranslator(QCoreApplication::instance());
    }
    QCoreApplication::installTranslator(new TMissingQtTexts(QCoreApplication::instance()));
    QCoreApplication::instance()->installEventFilter(new TFileDialogLocale(QCoreApplication::instance()));
}

void InitEventFailures()
{
    SetApplicationTitle(TfmMain::ProductCaption);
    SetEventExceptionHandler([](const std::exception &failure) {
        if (!dynamic_cast<const EqzAbort *>(&failure))
            ShowException(failure);
    });
}

void CreateSplash()
{
    fmSplash = new TfmSplash();
}

void ShowSplash()
{
    fmSplash->show();
    fmSplash->repaint();
}

bool CreateMainForms()
{
    if (!dmMain)
        new TdmMain(qApp);
    if (!fmMain)
        fmMain = new TfmMain();
    return dmMain && fmMain;
}

void InitClientFramework()
{
    // The framework's first connection goes to the server of the settings,
    // never to a server that happens to listen on this machine.
    TqzClientConfig *config = ClientConfig();
    config->LoadXMLConfig(true);
    dmMain->ROChannel->SetHost(config->Server);
    dmMain->ROChannel->SetPort(quint16(config->Port));
    TqzFramework::InitFramework(dmMain->pcmmMain);
    BindMainWindow();
    Framework()->AppInit();
    // The typed proxies go over the framework's channel.
    ServiceProxy().SetChannel(Framework()->GetChannel());
}

void BindMainWindow()
{
    Framework()->MainWindowHandle = fmMain.data();
    fmMain->setWindowTitle(TfmMain::ProductCaption);
}

void FreeSplash()
{
    delete fmSplash.data();
    fmSplash = nullptr;
}

void InitMainWindow()
{
    fmMain->RefreshCaption();
    fmMain->BuildMenus();
    fmMain->RefreshStatusBar();
    fmMain->InitTipPanel();
    WarnController()->SetMainForm(fmMain);
    WarnController()->BindLayoutItems();
    // A warning that cannot be had is shown; the program goes on without
    // the figures that were not reached.
    try {
        WarnController()->RefreshAll();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void CloseMainWindow()
{
    if (!fmMain)
        return;
    fmMain->AskOnExit = false;
    fmMain->close();
    delete fmMain.data();
    // Asked outside any event loop, the application would refuse every
    // loop after (a dialog's too): the program simply does not enter its
    // loop then.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

bool StartUp(TLoginMode mode)
{
    CreateSplash();
    {
        SplashGuard splash;
        ShowSplash();
        if (!CreateMainForms())
            return false;
        InitClientFramework();
        fmMain->showMaximized();
        fmMain->repaint();
        ModuleManager()->LoadSysModules();
    }
    Framework()->AppStarted = false;
    if (!(mode == TLoginMode::Silent ? silentLogin() : ClientObject()->Login())) {
        CloseMainWindow();
        return false;
    }
    Framework()->AppStarted = true;
    InitMainWindow();
    return true;
}

int RunMessageLoop()
{
    if (!fmMain)
        return 0;
    QObject::connect(fmMain.data(), &TfmMain::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return QApplication::exec();
}

// The client object goes first (the login ends on the server, the
// settings stay as the window saved them), then the framework with its
// cached pointers, then the modules in reverse load order and the channel
// with the data module.
void Shutdown()
{
    FreeSplash();
    delete fmMain.data();
    TqzWarnController::DestroyInstance();
    ServiceProxy().SetChannel(nullptr);
    if (TqzLoginObject::HasInstance()) {
        if (LoginObject()->LoggedIn)
            LoginObject()->Logout();
        TqzLoginObject::FreeInstance();
    }
    TqzClientObject::FreeObject();
    // The selection dialog's views show the system module's lists.
    TqzBaseInfoSelectController::DestroyInstance();
    TqzFramework::DestroyInstance();
    TqzModuleCatalog *catalog = qzModuleCatalog();
    for (int i = 0; i < catalog->GetModuleCount(); ++i)
        catalog->GetModule(i)->SetLoaded(false);
    delete dmMain.data();
    FreeClientMessageBroker();
    TqzClientConfig::DestroyInstance();
}

int Run(int argc, char **argv)
{
    UDevExpressToChinese::SetChineseTexts();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    try {
        SetHomeFolderFromArguments(arguments);
    } catch (const std::exception &e) {
        printError(ExceptionText(e));
        return 2;
    }
    if (!QDir(HomeFolder()).exists()) {
        printError(QStringLiteral("主文件夹不存在：") + HomeFolder());
        return 2;
    }

    TGuardedApplication<QApplication> application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qzClient"));
    InitLanguage();
    InitEventFailures();
    InitAppConstants();
    FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); };
    FrameworkHooks().RegisterAllSelectors = [] { BaseInfoSelectController()->RegisterAllSelectors(); };

    int code = 0;
    try {
        if (StartUp())
            code = RunMessageLoop();
    } catch (const EqzAbort &) {
        code = 1;
    } catch (const std::exception &e) {
        FreeSplash();
        ShowException(e);
        code = 1;
    }
    Shutdown();
    return code;
}

} // namespace qzClientAppInit
