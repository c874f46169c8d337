// The client's data module: its channel's failure texts and the module
// progress on the splash.
#include "duMain.h"
#include "fuSplash.h"

#include "TestFolders.h"
#include "TestText.h"

#include "qzClientModuleManager.h"
#include "qzUtils.h"

#include "HYModule.h"
#include "ROTypes.h"
#include "TROBinMessage.h"
#include "TROSuperTcpChannel.h"
#include "qzLibrary_Intf.h"

#include <QtNetwork/QTcpServer>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using TestSupport::Text;

TEST(duMain, TheChannelsTimeOutsBecomeHints)
{
    // Both hints begin with a blank, which is part of the expected text; the comparisons below are
    // exact.
    const QString slowServer = Text(" 执行超时,请检查服务器状态和网络是否稳定，或者在【系统配置】->【高级】中调整“超时设置”！");
    const QString noConnection = Text(" 连接超时,请检查网络是否稳定！");
    // The pairs mark how strictly a failure is matched. The long text must agree in case, since
    // with a small "t" it passes through unchanged, while "Timeout" is matched in any case but
    // only as the whole text: one trailing blank and it is left alone.
    const struct
    {
        const char *failure;
        QString shown;
    } cases[] = {
        {"Timeout waiting for response", slowServer},
        {"timeout waiting for response", QStringLiteral("timeout waiting for response")},
        {"Timeout", noConnection},
        {"TIMEOUT", noConnection},
        {"Timeout ", QStringLiteral("Timeout ")},
        {"Connection refused", QStringLiteral("Connection refused")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure);
        // Each case is run twice, once through the function that maps the text and once through
        // the channel's handler, which must replace the message inside the exception it is given.
        EXPECT_EQ(TdmMain::ChannelFailureText(QString::fromLatin1(c.failure)), c.shown);
        EROException error(QString::fromLatin1(c.failure));
        TdmMain::ROChannelFailure(error);
        EXPECT_EQ(error.Message(), c.shown);
    }
}

TEST(duMain, AServerThatNeverGreetsFailsTheCallWithTheConnectionHint)
{
    // Listening is enough for the system to complete the TCP connection, but nothing is ever sent
    // back. The call thus gets past connecting and fails while waiting, and the short timeouts
    // keep that wait brief.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TdmMain dataModule;
    dataModule.ROChannel->SetHost(QStringLiteral("127.0.0.1"));
    dataModule.ROChannel->SetPort(silent.serverPort());
    dataModule.ROChannel->SetConnectTimeout(300);
    dataModule.ROChannel->SetRequestTimeout(300);
    QString shown;
    // If the call did not throw, the text would stay empty and the comparison after the block
    // would fail, so no separate check for the exception is needed.
    try {
        CoLoginService::Create(dataModule.ROMessage, dataModule.ROChannel)->IsUserLogin(0);
    } catch (const EROException &e) {
        shown = e.Message();
    }
    EXPECT_EQ(shown, Text(" 连接超时,请检查网络是否稳定！"));
}

// A server that is not running is told in the client's words, whatever
// the machine's locale (C here, whose system texts are English).
TEST(duMain, AStoppedServerIsToldInChinese)
{
    // Listening on port 0 lets the system pick a free port. Closing the server again leaves a port
    // number on which nobody listens, so the connection is refused at once.
    QTcpServer stopped;
    ASSERT_TRUE(stopped.listen(QHostAddress::LocalHost, 0));
    const quint16 port = stopped.serverPort();
    stopped.close();
    TdmMain dataModule;
    dataModule.ROChannel->SetHost(QStringLiteral("127.0.0.1"));
    dataModule.ROChannel->SetPort(port);
    QString shown;
    try {
        CoLoginService::Create(dataModule.ROMessage, dataModule.ROChannel)->IsUserLogin(0);
    } catch (const EROException &e) {
        shown = e.Message();
    }
    EXPECT_EQ(shown, Text("无法连接服务器 127.0.0.1:%1：连接被拒绝").arg(port));
}

TEST(duMain, ModuleLoadsShowOnTheSplashOnlyWhileItExists)
{
    TdmMain dataModule;
    const QString system = TestSupport::BinFile(QStringLiteral("qzSystem.so"));

    // The splash pointer is a guarded one: deleting the object sets it to null, as checked below,
    // and the module handlers can tell from it whether there is a splash to write to.
    fmSplash = new TfmSplash();
    THYModule *module = dataModule.pcmmMain->LoadModule(system);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(fmSplash->lbStatus->text(), Text("模块 qzSystem.Library载入完成"));
    // Starts as false so that the handler's own assignment can be seen; with true the check would
    // pass even if the handler did nothing.
    bool allow = false;
    dataModule.pcmmMainBeforeLoadModule(QStringLiteral("qzQueries.so"), allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(fmSplash->lbStatus->text(), Text("正在载入 qzQueries.so..."));
    EXPECT_EQ(fmSplash->lbVersionStr->text(), Text("专业版"));
    delete fmSplash.data();
    EXPECT_EQ(fmSplash, nullptr);

    // Without a splash: nothing changes, the flag stays as it came.
    dataModule.pcmmMain->UnloadModule(module);
    // The module was unloaded just before, so this is a full load again, now with no splash to
    // report to. It must succeed without touching the deleted labels.
    EXPECT_NE(dataModule.pcmmMain->LoadModule(system), nullptr);
    allow = false;
    dataModule.pcmmMainBeforeLoadModule(QStringLiteral("qzQueries.so"), allow);
    EXPECT_FALSE(allow);
}
