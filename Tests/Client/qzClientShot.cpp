// Photographs the client program on the X server of $DISPLAY: the splash,
// then the main window after the silent login with the settings of the
// home folder given, at 1280 × 800; with an action's name, the window
// again once the action ran and each further text was typed where the
// focus is, followed by Enter (a scanner's bar codes at the till).
//     qzClientShot <home> <splash.png> <main.png> [<action> <action.png> [<typed> ...]]
#include "UDevExpressToChinese.h"
#include "fMain.h"
#include "fuSplash.h"
#include "qzClientAppInit.h"

#include "qzActionController.h"
#include "qzClientMessageBroker.h"
#include "GuardedApplication.h"
#include "qzFrameworkHooks.h"
#include "qzHomeFolder.h"
#include "qzUtils.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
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

// The text typed into the window's focused widget, then Enter.
void type(QWidget *window, const QString &text)
{
    const auto send = [window](int key, const QString &chars) {
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window->focusWidget();
        if (!focus)
            return;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, chars);
        QCoreApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, chars);
        QCoreApplication::sendEvent(focus, &release);
    };
    for (const QChar c : text)
        send(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_unknown, QString(c));
    send(Qt::Key_Return, QStringLiteral("\r"));
    settle();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc < 6) {
        std::fprintf(stderr, "usage: qzClientShot <home> <splash.png> <main.png> [<action> <action.png> [<typed> ...]]\n");
        return 2;
    }
    UDevExpressToChinese::SetChineseTexts();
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
        if (argc >= 6) {
            bool ran = false;
            try {
                ran = ActionController()->ExecuteAction(QString::fromLocal8Bit(argv[4]));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
            settle();
            window->activateWindow();
            settle();
            for (int i = 6; i < argc; ++i)
                type(window, QString::fromLocal8Bit(argv[i]));
            if (!ran || !window->grab().save(QString::fromLocal8Bit(argv[5])))
                code = 1;
        }
    }
    qzClientAppInit::Shutdown();
    return code;
}
