#pragma once
// The client framework's one process-wide object, made by the client
// program on its module host: the channel and message, each remote service
// by name, the interfaces of the outside modules, the connection state and
// the keep-alive tick, silent re-login, edit styles and module loading.
//
//     TqzFramework::InitFramework(&host);   // loads qzSystem.so, inits the channel
//     Framework()->MainWindowHandle = mainWindow;
//     Framework()->AppInit();

#include "qzClientIntf.h"
#include "qzFrameworkIntf.h"

#include "WindowMessages.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUuid>

#include <memory>

class IqzBaseInfoLookupEx;
class IqzBillSupport;
class TDARemoteDataAdapter;
class TqzClientModuleManager;
class TqzEditStyleController;
class TqzModuleManager;

// Window messages the framework posts to the main window.
enum : quint32 {
    WM_QZ_CONNECTION = 1127, // wParam 1 connected, 0 disconnected
    WM_QZ_QUERYTIME = 1131,  // wParam whole seconds, lParam hundredths
    WM_QZ_QUERYSTART = 1132,
    WM_QZ_BUILDMENU = 1133,
    WM_QZ_STATUSBAR = 1137,
    WM_QZ_LOGINSTEP = 1138, // to the login dialog
};

class TqzFramework : public QObject
{
    Q_OBJECT
public:
    // Makes the framework on the host and runs AppInit. The host's channel
    // must be set already.
    static TqzFramework *InitFramework(TqzClientModuleManager *moduleManager);
    // Makes the framework on the host without AppInit, for a host that
    // loads its modules itself; answers the framework there is already.
    static TqzFramework *AttachFramework(TqzClientModuleManager *moduleManager);
    // The framework, or nullptr before InitFramework.
    static TqzFramework *CreateInstance();
    // Frees the framework: the tick stops and every cached pointer goes
    // before the host unloads anything.
    static void DestroyInstance();

    explicit TqzFramework(TqzClientModuleManager *moduleManager);
    ~TqzFramework() override;

    // Loads the system module once (from the program folder), then asks it
    // to prepare the channel, and takes the client message broker as event
    // sink. Raises "系统模块没有载入，系统不能运行！" when no module offers
    // the system interface.
    void AppInit();
    void AppFree() {}

    IqzClientHost *GetAppHost() const;
    TqzClientModuleManager *ModuleHost() const { return m_host; }
    TdxBarManager *GetBarManager() const;
    TcxPageControl *GetPageControl() const;
    std::shared_ptr<TROSuperTcpChannel> GetChannel() const;
    std::shared_ptr<TROBinMessage> GetMessage() const;
    // The remote service of that name, from the host (nullptr when none).
    std::shared_ptr<TRORemoteService> GetROService(const QString &serviceName) const;
    std::shared_ptr<TRORemoteService> GetROBaseInfoService() const;
    std::shared_ptr<TRORemoteService> GetROBillService() const;
    std::shared_ptr<TRORemoteService> GetROFinanceService() const;
    std::shared_ptr<TRORemoteService> GetROGoodsService() const;
    std::shared_ptr<TRORemoteService> GetROLoginService() const;
    std::shared_ptr<TRORemoteService> GetROLookupService() const;
    std::shared_ptr<TRORemoteService> GetROMainService() const;
    std::shared_ptr<TRORemoteService> GetROMessageService() const;
    std::shared_ptr<TRORemoteService> GetROPromotionSerivce() const;
    std::shared_ptr<TRORemoteService> GetROQueryService() const;
    std::shared_ptr<TRORemoteService> GetRORetailService() const;
    std::shared_ptr<TRORemoteService> GetROSystemService() const;
    // The channel's client id; raises "客户端没有登录，没有ClientId!"
    // without a channel.
    QUuid GetClientId() const;

    // The outside modules' interfaces. The system and bill interfaces come
    // from the host, which caches them until the module goes; the framework service and the
    // base-information interface are the system module object's (raising
    // when it lacks them); the optional ones answer nullptr when missing.
    IqzClientSystem *GetSystemInterface();
    IqzBillSupport *GetBillSupportInterface();
    IqzFrameworkService *GetFrameworkService();
    IqzClientBaseInfo *GetBaseInfoInterface();
    // The system module's base-information lists (raising when it lacks them).
    IqzBaseInfoLookupEx *GetLookupInterface();
    IqzClientBillPrint *GetBillPrintInterface() const;
    IqzClientQuery *GetQueryInterface() const;
    IqzPromotion *GetPromotionInterface() const;
    IqzGoodsUtils *GetGoodsUtilsInterface() const;
    IqzClientLogin *GetLoginInterface() const;
    IqzClientEventSink *EventSink() const { return m_eventSink; }

    qint64 GetId();
    qint64 GetStepId(int step);

    // The channel's events and the tick.
    void OnChannelConnected();
    void OnChannelDisconnected();
    void OnChannelTimerTick();
    void OnLoginNeeded(bool &retry);
    void EnableRelogin();
    void DisableRelogin();
    void StartTick();
    void StopTick();
    QTimer &ChannelTimer() { return m_timer; }

    // Returns when the client is online; otherwise asks whether to connect,
    // tries, and ends the operation silently (EqzAbort) when it stays
    // offline.
    void CheckConnection();
    // Probes the server's port for at most 2 seconds, then logs in again
    // silently; true when the login succeeded.
    bool TestConnection();

    // Posts to MainWindowHandle; nothing while there is no main window.
    void PostMainWindowMesssage(quint32 msg, qintptr wParam, qintptr lParam);
    // Posts 1131 with the whole seconds and the hundredths.
    void ShowQueryTime(double seconds);

    // Forwarded to the edit-style controller.
    TcxEditRepositorySpinItem *GetEditStyle(const QString &styleName) const;
    TcxEditRepositorySpinItem *GetMoneyEditStyle(const QString &styleName) const;
    TcxStyle *GetColorStyle(const QString &styleName) const;

    // Writes the parameters of the adapter's data call to the log,
    // "***" for a password.
    void LogDataAdapterParams(TDARemoteDataAdapter &adapter) const;

    TqzModuleManager *GetModuleManager() const { return m_moduleManager.get(); }
    TqzEditStyleController *GetEditStyleController() const { return m_editStyles.get(); }

    // The system module's main object; nullptr until AppInit loaded it.
    QPointer<QObject> SystemModuleObject;
    // Empty while there is no main window (or login dialog); posting to a
    // window that is gone does nothing.
    HWND MainWindowHandle;
    HWND LoginWindowHandle;
    bool Connected = false;
    // Cleared by the client program before its first login and set once it
    // succeeded; for the modules to read.
    bool AppStarted = false;

private:
    void onMainThread(void (TqzFramework::*step)());

    TqzClientModuleManager *m_host;
    IqzClientEventSink *m_eventSink = nullptr;
    QTimer m_timer;
    std::unique_ptr<TqzModuleManager> m_moduleManager;
    std::unique_ptr<TqzEditStyleController> m_editStyles;
};

TqzFramework *Framework();
TqzModuleManager *ModuleManager();
TqzEditStyleController *EditStyleController();
