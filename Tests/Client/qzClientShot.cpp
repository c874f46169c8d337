// Photographs the client program on the X server of $DISPLAY: the splash,
// then the main window after the silent login with the settings of the
// home folder given, at 1280 × 800.
//     qzClientShot <home> <splash.png> <main.png>
#include "fMain.h"
#include "fuSplash.h"
#include "qzClientAppInit.h"

#include "qzClientMessageBroker.h"
#include "GuardedApplication.h"
#include "qzFrameworkHooks.h"
#include "qzHomeFolder.h"
#include "qzUtils.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

// Lets the window be mapped and painted before it is photographed.
void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

// A message box (a module the build lacks) is noted and closed, so that
// nothing waits for a user.
void closeMessageBoxes()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            std::fprintf(stderr, "closed: %s\n", modal->windowTitle().toUtf8().constData());
            modal->close();
        }
    });
    timer->start(50);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: qzClientShot <home> <splash.png> <main.png>\n");
        return 2;
    }
    TGuardedApplication<QApplication> application(argc, argv);
    qzClientAppInit::InitLanguage();
    qzClientAppInit::InitEventFailures();
    SetHomeFolder(QString::fromLocal8Bit(argv[1]));
    GlobClientAppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); };
    closeMessageBoxes();

    qzClientAppInit::CreateSplash();
    qzClientAppInit::ShowSplash();
    settle();
    const bool splash = fmSplash->grab().save(QString::fromLocal8Bit(argv[2]));
    qzClientAppInit::FreeSplash();

    int code = splash ? 0 : 1;
    bool started = false;
    try {
        started = qzClientAppInit::StartUp(qzClientAppInit::TLoginMode::Silent);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    if (!started) {
        std::fprintf(stderr, "the login failed\n");
        code = 1;
    } else {
        TfmMain *window = qzClientAppInit::MainWindow();
        window->showNormal();
        window->resize(1280, 800);
        settle();
        if (!window->grab().save(QString::fromLocal8Bit(argv[3])))
            code = 1;
    }
    qzClientAppInit::Shutdown();
    return code;
}
