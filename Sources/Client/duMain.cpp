/*
 * Builds the client's connection and its module host, wires them together and publishes the object
 * in dmMain. The message, the channel and the event receiver are made first because the host is
 * given all three before Loaded() is called. After that the object works through callbacks: the
 * host reports module loading and asks for services, and the channel reports failures. The
 * destructor takes the host down while the channel is still there.
 */
#include "duMain.h"

#include "fuSplash.h"

#include "qzClientClasses.h"
#include "qzClientModuleManager.h"

#include "HYModule.h"
#include "ROTypes.h"
#include "TROBinMessage.h"
#include "TROEventReceiver.h"
#include "TROSuperTcpChannel.h"
#include "TRORemoteService.h"

#include <QtWidgets/QLabel>

QPointer<TdmMain> dmMain;

const QStringList TdmMain::ModuleList = {QStringLiteral("qzBaseInfo.so"), QStringLiteral("qzBillActions.so"),
                                         QStringLiteral("qzQueries.so"), QStringLiteral("qzRetail.so")};

TdmMain::TdmMain(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmMain"));
    ROMessage = std::make_shared<TROBinMessage>();

    // The request time-out was fifteen million milliseconds, which freezes
    // the window for hours on a server that hangs; it is a setting now.
    ROChannel = std::make_shared<TROSuperTcpChannel>();
    ROChannel->SetUseCompression(true);
    ROChannel->SetHost(QStringLiteral("localhost"));
    ROChannel->SetRequestTimeout(ClientConfig()->RequestTimeout);
    ROChannel->SetConnectTimeout(ConnectTimeout);
    ROChannel->SetMaxPackageSize(MaxPackageSize);
    ROChannel->SetOnFailure([](TROSuperTcpChannel &, EROException &error) { ROChannelFailure(error); });

    EventReceiver = new TROEventReceiver(this);
    EventReceiver->setObjectName(QStringLiteral("EventReceiver"));
    EventReceiver->SetInterval(EventPollInterval);
    EventReceiver->SetServiceName(QStringLiteral("qzBaseInfoService"));

    pcmmMain = new TqzClientModuleManager(this);
    pcmmMain->setObjectName(QStringLiteral("pcmmMain"));
    pcmmMain->ModuleList = ModuleList;
    // Must be off before Loaded() below, so that the listed modules are not loaded at that point.
    pcmmMain->AutoLoad = false;
    pcmmMain->SetMessage(ROMessage);
    pcmmMain->SetChannel(ROChannel);
    pcmmMain->EventReceiver = EventReceiver;
    pcmmMain->Loaded();
    // A direct connection runs the slot inside the emit, so the host can read the allow flag as
    // soon as the emit returns.
    connect(pcmmMain, &THYModuleManager::BeforeLoadModule, this, &TdmMain::pcmmMainBeforeLoadModule,
            Qt::DirectConnection);
    connect(pcmmMain, &THYModuleManager::AfterLoadModule, this, &TdmMain::pcmmMainAfterLoadModule,
            Qt::DirectConnection);
    pcmmMain->OnGetROService = [this](const QString &name, std::shared_ptr<TRORemoteService> &service) {
        pcmmMainGetROService(name, service);
    };
    // Set last, when all parts are wired. As a QPointer it turns null by itself once the object is
    // destroyed.
    dmMain = this;
}

TdmMain::~TdmMain()
{
    // Deleted by hand: left to the QObject base, the host would go only after the members, the
    // channel among them, were released. The failure handler is then cleared before the channel
    // closes.
    delete pcmmMain;
    ROChannel->SetOnFailure(nullptr);
    ROChannel->SetActive(false);
}

void TdmMain::pcmmMainBeforeLoadModule(const QString &fileName, bool &allow)
{
    if (!fmSplash)
        return;
    fmSplash->lbStatus->setText(QStringLiteral("正在载入 ") + fileName + QStringLiteral("..."));
    // Paints at once, since the event loop does not run while a module loads.
    fmSplash->lbStatus->repaint();
    allow = true;
}

void TdmMain::pcmmMainAfterLoadModule(THYModule *module)
{
    if (!fmSplash || !module)
        return;
    fmSplash->lbStatus->setText(QStringLiteral("模块 ") + module->ModuleName() + QStringLiteral("载入完成"));
    fmSplash->lbStatus->repaint();
}

// The system module alone decides which service answers a name; nothing is
// checked here.
void TdmMain::pcmmMainGetROService(const QString &serviceName, std::shared_ptr<TRORemoteService> &service)
{
    service = pcmmMain->GetSystemIntf()->GetROService(serviceName);
}

void TdmMain::ROChannelFailure(EROException &error)
{
    // The error is passed by reference, so a changed text travels on with it; any other failure
    // keeps its own message.
    const QString text = ChannelFailureText(error.Message());
    if (text != error.Message())
        error.SetMessage(text);
}

// The first comparison counts letter case, the second does not, as the
// channel's texts were compared; both hints begin with a blank.
QString TdmMain::ChannelFailureText(const QString &text)
{
    // "TIMEOUT" matches the second test only. The first hint cannot match the second test as well,
    // and a text that fits neither comes back unchanged.
    QString result = text;
    if (result == QStringLiteral("Timeout waiting for response"))
        result = QStringLiteral(" 执行超时,请检查服务器状态和网络是否稳定，或者在【系统配置】->【高级】中调整“超时设置”！");
    if (result.compare(QStringLiteral("Timeout"), Qt::CaseInsensitive) == 0)
        result = QStringLiteral(" 连接超时,请检查网络是否稳定！");
    return result;
}
