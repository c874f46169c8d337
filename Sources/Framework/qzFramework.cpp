/*
 * Holds the one global TqzFramework and ties the module host, the channel and the outside modules
 * together. AttachFramework makes the object, and AppInit then loads the system module, has it
 * prepare the channel and takes the event sink. Most getters either forward to the host or cast
 * SystemModuleObject to the wanted interface. Connection events are moved to the framework's own
 * thread, where they change Connected and notify the main window. The handlers installed by the
 * constructor hold a pointer to the framework, so the destructor has to take them back.
 */
#include "qzFramework.h"

#include "Actions/qzBillIntf.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "TestConnect.h"
#include "qzClientModuleManager.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFrameworkHooks.h"
#include "qzModuleManager.h"
#include "qzRemoteServiceProvider.h"

#include "qzExceptions.h"
#include "qzModules.h"
#include "qzProgressBar.h"
#include "qzUtils.h"

#include "DARemoteDataAdapter.h"
#include "ExceptionText.h"
#include "TRORemoteService.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>

#include <cmath>

namespace {

// Stands in for the logging client of the framework.
Q_LOGGING_CATEGORY(lcClient, "qz.client")

TqzFramework *theFramework = nullptr;

const QString kSystemModuleName = QStringLiteral("qzSystem.Library");

// The platform's answer to an interface cast that fails.
template <class I>
I *castOrRaise(QObject *object)
{
    // qobject_cast answers nullptr for a null object too, so a system module that is not loaded
    // raises the same error as one lacking the interface.
    if (I *found = qobject_cast<I *>(object))
        return found;
    throw EqzError(QStringLiteral("Interface not supported"));
}

bool isSecret(const QString &name)
{
    return name.contains(QLatin1StringView("password"), Qt::CaseInsensitive)
        || name.contains(QLatin1StringView("passwd"), Qt::CaseInsensitive);
}

} // namespace

TqzFramework *TqzFramework::InitFramework(TqzClientModuleManager *moduleManager)
{
    // AppInit runs on every call, even when the framework exists already; the module is then not
    // loaded twice, but InitChannel is called again.
    AttachFramework(moduleManager)->AppInit();
    return theFramework;
}

TqzFramework *TqzFramework::AttachFramework(TqzClientModuleManager *moduleManager)
{
    // Once a framework exists, the module manager passed in is ignored.
    if (!theFramework)
        theFramework = new TqzFramework(moduleManager);
    return theFramework;
}

TqzFramework *TqzFramework::CreateInstance()
{
    return theFramework;
}

void TqzFramework::DestroyInstance()
{
    // The global is cleared before the destructor runs, so Framework() already answers nullptr
    // during the teardown.
    delete std::exchange(theFramework, nullptr);
}

// The channel's events reach the framework through handlers set here; the
// remote services by name come from the host from now on.
TqzFramework::TqzFramework(TqzClientModuleManager *moduleManager) : m_host(moduleManager)
{
    if (const auto channel = GetChannel()) {
        channel->SetOnDisconnected([this](TROSuperTcpChannel &) { onMainThread(&TqzFramework::OnChannelDisconnected); });
        channel->SetOnConnected([this](TROSuperTcpChannel &) { onMainThread(&TqzFramework::OnChannelConnected); });
        EnableRelogin();
    }
    // Only sets the period, 3000 ms; ticking begins with StartTick.
    m_timer.setInterval(3000);
    connect(&m_timer, &QTimer::timeout, this, &TqzFramework::OnChannelTimerTick);
    // AttachFramework assigns the global after this constructor returns, so Framework() still
    // answers nullptr here. Both helpers are therefore given this, and their constructors must not
    // rely on the global.
    m_moduleManager = std::make_unique<TqzModuleManager>(this, m_host);
    m_editStyles = std::make_unique<TqzEditStyleController>(this);
    SetRemoteServiceProvider([this](const QString &name) { return GetROService(name); });
}

// In this order: no more ticks, no more channel events into a framework
// that goes, and no pointer into a module kept; the host unloads the
// modules afterwards.
TqzFramework::~TqzFramework()
{
    StopTick();
    if (const auto channel = GetChannel()) {
        channel->SetOnConnected(nullptr);
        channel->SetOnDisconnected(nullptr);
        channel->SetOnLoginNeeded(nullptr);
    }
    // The provider's lambda holds this, like the channel handlers above.
    SetRemoteServiceProvider(nullptr);
    m_eventSink = nullptr;
    SystemModuleObject = nullptr;
}

void TqzFramework::AppInit()
{
    const QString fileName = qzModuleCatalog()->FindModule(mtSystem)->FileName();
    // When the host has the file already, the whole block is skipped: no loading, no selector
    // registration, and SystemModuleObject stays as it is.
    if (!m_host->FindModuleByFileName(fileName)) {
        // Unmanaged: the services and styles it hands out may outlive it.
        const QDir folder(GlobClientAppPath.isEmpty() ? QStringLiteral(".") : GlobClientAppPath);
        // A file that is missing or does not load leaves no system module:
        // the user is told so below, and the loader's reason goes to the log.
        bool loaded = true;
        try {
            m_host->LoadUnmanagedModule(folder.filePath(fileName));
        } catch (const EHYModuleError &e) {
            qCWarning(lcClient).noquote() << e.message();
            loaded = false;
        }
        if (loaded) {
            if (THYModule *module = m_host->FindModuleByName(kSystemModuleName))
                SystemModuleObject = module->MainObject();
            if (FrameworkHooks().RegisterAllSelectors)
                FrameworkHooks().RegisterAllSelectors();
            qzModuleCatalog()->SetModuleLoaded(mtSystem, true);
        }
    }
    // Runs even after a failed load. GetSystemInterface then raises when no module offers the
    // interface, so the event sink below is not reached.
    GetSystemInterface()->InitChannel();
    if (!m_eventSink && FrameworkHooks().ClientMessageBroker)
        m_eventSink = FrameworkHooks().ClientMessageBroker();
}

IqzClientHost *TqzFramework::GetAppHost() const
{
    return m_host;
}

TdxBarManager *TqzFramework::GetBarManager() const
{
    return m_host->GetBarManager();
}

TcxPageControl *TqzFramework::GetPageControl() const
{
    return m_host->GetPageControl();
}

std::shared_ptr<TROSuperTcpChannel> TqzFramework::GetChannel() const
{
    return m_host->Channel();
}

std::shared_ptr<TROBinMessage> TqzFramework::GetMessage() const
{
    return m_host->Message();
}

std::shared_ptr<TRORemoteService> TqzFramework::GetROService(const QString &serviceName) const
{
    return m_host->GetROService(serviceName);
}

// clang-format off
std::shared_ptr<TRORemoteService> TqzFramework::GetROBaseInfoService() const { return GetROService(QStringLiteral("qzBaseInfoService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetROBillService() const { return GetROService(QStringLiteral("qzBillService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetROFinanceService() const { return GetROService(QStringLiteral("qzFinanceService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetROGoodsService() const { return GetROService(QStringLiteral("qzGoodsService")); }
// The names are literal keys and cannot be derived from the getters: this one has no "qz" prefix,
// and the main service is plain "qzService".
std::shared_ptr<TRORemoteService> TqzFramework::GetROLoginService() const { return GetROService(QStringLiteral("LoginService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetROLookupService() const { return GetROService(QStringLiteral("qzLookupService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetROMainService() const { return GetROService(QStringLiteral("qzService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetROMessageService() const { return GetROService(QStringLiteral("qzMessageService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetROPromotionSerivce() const { return GetROService(QStringLiteral("qzPromotionService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetROQueryService() const { return GetROService(QStringLiteral("qzQueryService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetRORetailService() const { return GetROService(QStringLiteral("qzRetailService")); }
std::shared_ptr<TRORemoteService> TqzFramework::GetROSystemService() const { return GetROService(QStringLiteral("qzSystemService")); }
// clang-format on

QUuid TqzFramework::GetClientId() const
{
    const auto channel = GetChannel();
    if (!channel)
        throw EqzError(QStringLiteral("客户端没有登录，没有ClientId!"));
    return channel->ClientID();
}

IqzClientSystem *TqzFramework::GetSystemInterface()
{
    return m_host->GetSystemIntf();
}

IqzBillSupport *TqzFramework::GetBillSupportInterface()
{
    return m_host->GetBillSupportIntf();
}

IqzFrameworkService *TqzFramework::GetFrameworkService()
{
    return castOrRaise<IqzFrameworkService>(SystemModuleObject);
}

IqzClientBaseInfo *TqzFramework::GetBaseInfoInterface()
{
    return castOrRaise<IqzClientBaseInfo>(SystemModuleObject);
}

IqzBaseInfoLookupEx *TqzFramework::GetLookupInterface()
{
    return castOrRaise<IqzBaseInfoLookupEx>(SystemModuleObject);
}

// clang-format off
IqzClientBillPrint *TqzFramework::GetBillPrintInterface() const { return qobject_cast<IqzClientBillPrint *>(SystemModuleObject); }
// These cast afresh on each call. SystemModuleObject is a QPointer, so they answer nullptr once
// the module's object is destroyed.
IqzClientQuery *TqzFramework::GetQueryInterface() const { return qobject_cast<IqzClientQuery *>(SystemModuleObject); }
IqzPromotion *TqzFramework::GetPromotionInterface() const { return qobject_cast<IqzPromotion *>(SystemModuleObject); }
IqzGoodsUtils *TqzFramework::GetGoodsUtilsInterface() const { return qobject_cast<IqzGoodsUtils *>(SystemModuleObject); }
IqzClientLogin *TqzFramework::GetLoginInterface() const { return qobject_cast<IqzClientLogin *>(SystemModuleObject); }
// clang-format on

qint64 TqzFramework::GetId()
{
    return GetSystemInterface()->GetId();
}

qint64 TqzFramework::GetStepId(int step)
{
    // Comes from the framework service, not from the system interface that GetId uses, and so
    // raises when the system module object lacks that service.
    return GetFrameworkService()->GetStepId(step);
}

// The channel tells its events on the thread of the call; the state they
// change (the tick, the window) belongs to the main thread.
void TqzFramework::onMainThread(void (TqzFramework::*step)())
{
    // thread() is the thread the framework lives in. A call from there runs at once; from
    // elsewhere it waits for that thread's event loop, and Qt drops it if the framework is
    // destroyed first.
    if (QThread::currentThread() == thread())
        (this->*step)();
    else
        QMetaObject::invokeMethod(this, step, Qt::QueuedConnection);
}

void TqzFramework::OnChannelConnected()
{
    // Set before the message is posted, so the window finds the new state when it handles it. The
    // tick is not started here; that takes a call of StartTick.
    Connected = true;
    PostMainWindowMesssage(WM_QZ_CONNECTION, 1, 0);
}

void TqzFramework::OnChannelDisconnected()
{
    Connected = false;
    StopTick();
    PostMainWindowMesssage(WM_QZ_CONNECTION, 0, 0);
}

// Keeps the login alive on the server; a failure here is no one's concern
// (a lost connection is told by the channel's own event).
void TqzFramework::OnChannelTimerTick()
{
    if (!FrameworkHooks().IsLoggedIn || !FrameworkHooks().IsLoggedIn())
        return;
    try {
        // The returned time is not used; the call itself is the purpose. Catching here also keeps
        // exceptions from passing through Qt's event loop, which does not support them.
        GetSystemInterface()->GetServerTime();
    } catch (const std::exception &e) {
        qCDebug(lcClient) << "keep-alive:" << ExceptionText(e);
    }
}

void TqzFramework::OnLoginNeeded(bool &retry)
{
    // Without a login hook the answer is false.
    retry = FrameworkHooks().TryLogin ? FrameworkHooks().TryLogin() : false;
}

void TqzFramework::EnableRelogin()
{
    // Called directly rather than through onMainThread: retry is a reference that must be filled
    // before the handler returns, and a queued call would come too late. The login hook therefore
    // runs on whichever thread the channel calls from.
    if (const auto channel = GetChannel())
        channel->SetOnLoginNeeded([this](TROSuperTcpChannel &, EROException &, bool &retry) { OnLoginNeeded(retry); });
}

void TqzFramework::DisableRelogin()
{
    if (const auto channel = GetChannel())
        channel->SetOnLoginNeeded(nullptr);
}

void TqzFramework::StartTick()
{
    // Starting a running timer restarts it, so the next tick is a full interval away.
    m_timer.start();
}

void TqzFramework::StopTick()
{
    m_timer.stop();
}

void TqzFramework::CheckConnection()
{
    if (Connected)
        return;
    if (TqzClientUtils::ChoiceYesNo(QStringLiteral("您目前处于离线状态，是否尝试和服务器连接？"), QStringLiteral("连接"))) {
        if (TestConnection())
            return;
        ShowTip(QStringLiteral("和服务器连接失败，不能操作当前功能，请稍后再试！"));
    } else {
        ShowTip(QStringLiteral("没有和服务器连接，不能操作当前功能！"));
    }
    // Reached when the user declines or the attempt fails. It throws, so code after
    // CheckConnection runs only with a connection or after a successful login.
    Abort();
}

// The login runs on a closed channel, so that it opens a fresh connection
// instead of finding out on the first call that the old one is gone.
bool TqzFramework::TestConnection()
{
    TqzProgressBar *progress = SimpleProgressBarObject();
    progress->StartWithTitle(QStringLiteral("正在尝试和服务器连接，请稍等..."));
    bool result = false;
    try {
        const auto channel = GetChannel();
        // The hooks win over the channel's own address; with neither, the string is empty.
        const QString host = FrameworkHooks().ServerHost ? FrameworkHooks().ServerHost()
                                                         : (channel ? channel->Host() : QString());
        const QString port = FrameworkHooks().ServerPort ? FrameworkHooks().ServerPort()
                                                         : (channel ? QString::number(channel->Port()) : QString());
        // The short probe comes first, so an unreachable server leaves the channel and the
        // re-login flag untouched.
        if (TestConnect(host, port, 2)) {
            if (channel)
                channel->SetActive(false);
            if (FrameworkHooks().SetReLogin)
                FrameworkHooks().SetReLogin(true);
            // False without a login hook. Connected is not set here; that is left to
            // OnChannelConnected.
            result = FrameworkHooks().TryLogin && FrameworkHooks().TryLogin();
        }
    } catch (const std::exception &e) {
        qCInfo(lcClient) << "reconnect:" << ExceptionText(e);
        result = false;
    }
    // Reached after a standard exception as well, since the handler above turns it into false; the
    // progress display does not stay up.
    progress->Stop();
    return result;
}

void TqzFramework::PostMainWindowMesssage(quint32 msg, qintptr wParam, qintptr lParam)
{
    if (MainWindowHandle)
        PostMessage(MainWindowHandle, msg, wParam, lParam);
}

void TqzFramework::ShowQueryTime(double seconds)
{
    // Splits the time by truncating, not rounding: 3.75 is posted as 3 and 75, and 2.999 as 2 and
    // 99.
    const double whole = std::trunc(seconds);
    PostMainWindowMesssage(WM_QZ_QUERYTIME, qintptr(whole), qintptr((seconds - whole) * 100));
}

TcxEditRepositorySpinItem *TqzFramework::GetEditStyle(const QString &styleName) const
{
    return m_editStyles->GetEditStyle(styleName);
}

TcxEditRepositorySpinItem *TqzFramework::GetMoneyEditStyle(const QString &styleName) const
{
    return m_editStyles->GetMoneyEditStyle(styleName);
}

TcxStyle *TqzFramework::GetColorStyle(const QString &styleName) const
{
    return m_editStyles->GetColorStyle(styleName);
}

void TqzFramework::LogDataAdapterParams(TDARemoteDataAdapter &adapter) const
{
    TRODynamicRequest &request = adapter.GetDataCall();
    for (int i = 0; i < request.ParamCount(); ++i) {
        const TRODynamicParam &param = request.Param(i);
        // Tested before the type, so a matching parameter's value is not written whatever its
        // type. The match ignores case and position: "OldPassword" counts.
        if (isSecret(param.Name()))
            qCInfo(lcClient).noquote() << param.Name() << "***";
        else if (param.DataType() == ROWireType::DateTime)
            qCInfo(lcClient).noquote() << param.Name() << param.Value().toDateTime();
        else
            qCInfo(lcClient).noquote() << param.Name() << param.Value();
    }
}

TqzFramework *Framework()
{
    // nullptr until AttachFramework has stored the object and again from DestroyInstance on; the
    // two functions below pass that on.
    return theFramework;
}

TqzModuleManager *ModuleManager()
{
    return theFramework ? theFramework->GetModuleManager() : nullptr;
}

TqzEditStyleController *EditStyleController()
{
    return theFramework ? theFramework->GetEditStyleController() : nullptr;
}
