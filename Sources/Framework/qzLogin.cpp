/*
 * Logs the client in to one profile of a server, silently or through a dialog, and logs it out
 * again. The parameters live in one context owned by the helper. The helper points the channel at
 * their server and fetches profile names first, then users, because the user list is asked for by
 * profile. TryLogin runs in a fixed order: version check, login call, settings, permits, event
 * sink, tick, terminals. One process-wide login object also answers the framework's hooks. The
 * profile selector works on a copy of the context, which Setup takes over only when its dialog is
 * accepted.
 */
#include "qzLogin.h"

#include "Selectors/qzSelectorInterfaces.h"

#include "TestConnect.h"
#include "fuLogin.h"
#include "fuProfileSelect.h"
#include "qzActionHistory.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientCall.h"
#include "qzClientPosList.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzFrameworkHooks.h"
#include "qzLocalCache.h"

#include "qzExceptions.h"
#include "qzUserObjects.h"
#include "qzUtils.h"

#include "ExceptionText.h"
#include "RtcCallData.h"
#include "TRtcHttpClient.h"
#include "dxBar.h"
#include "TROSuperTcpChannel.h"
#include "qzServerCoreLib_Types.h"

#include <QtCore/QLoggingCategory>
#include <QtWidgets/QLineEdit>

namespace {

Q_LOGGING_CATEGORY(lcLogin, "qz.client.login")

TqzLoginObject *theLoginObject = nullptr;

// How often the permits are asked for before the login gives up.
constexpr int kPermitAttempts = 4;

// Needs a framework that has a service, as the pointer is dereferenced at once. Callers use the
// reference within the same expression and do not keep it.
IqzFrameworkService &frameworkService()
{
    return *Framework()->GetFrameworkService();
}

} // namespace

// ---- TqzLoginHelper -------------------------------------------------------

TqzLoginHelper::TqzLoginHelper(TqzLoginObject *loginObject)
    : m_loginObject(loginObject), m_users(std::make_unique<TqzUserObjectList>())
{
    // Runs inside the login object's constructor, so nothing here may ask the login object for its
    // context: its m_helper is not set until this constructor returns.
    LoadLastInfo();
    if (HasLoginInfo() && CanConnect(LoginInfo.Server, LoginInfo.Port)) {
        ServerReachable = true;
        ServerChanged();
    } else {
        // Both flags feed CanLogin. An incomplete last login, say one with port 0, ends here
        // without a connection attempt, because HasLoginInfo is tested first.
        ServerReachable = false;
        LoginParamsValid = false;
    }
}

TqzLoginHelper::~TqzLoginHelper() = default;

bool TqzLoginHelper::HasLoginInfo() const
{
    return !LoginInfo.Server.isEmpty() && LoginInfo.Port > 0 && !LoginInfo.ProfileName.isEmpty();
}

bool TqzLoginHelper::CanConnect(const QString &server, int port)
{
    return TestConnect(server, QString::number(port), 2);
}

bool TqzLoginHelper::GetReLogin() const
{
    return m_loginObject->ReLogin;
}

// Only user id, profile, server and port come from the configuration. The whole context is then
// copied, so a password or user code held in LoginInfo is replaced by what LastLoginInfo has.
void TqzLoginHelper::LoadLastInfo()
{
    TqzClientConfig *config = ClientConfig();
    config->LoadXMLConfig(true);
    LastLoginInfo.UserId = config->UserId;
    LastLoginInfo.ProfileName = config->ProfileName;
    LastLoginInfo.Server = config->Server;
    LastLoginInfo.Port = config->Port;
    LoginInfo = LastLoginInfo;
}

// The password is not among the fields handed to the configuration.
void TqzLoginHelper::SaveLoginInfo()
{
    TqzClientConfig *config = ClientConfig();
    config->UserId = LoginInfo.UserId;
    config->UserName = LoginInfo.UserName;
    config->ProfileName = LoginInfo.ProfileName;
    config->Port = LoginInfo.Port;
    config->Server = LoginInfo.Server;
    config->SaveXMLConfig();
}

void TqzLoginHelper::SaveContext()
{
    // A full copy, password and user included, so that a cancelled dialog can log the earlier user
    // in again without asking.
    SavedLoginInfo = LoginInfo;
}

void TqzLoginHelper::RestoreContext()
{
    LoginInfo = SavedLoginInfo;
    // With incomplete parameters the context is still put back, but the channel and the
    // configuration keep their present server.
    if (!HasLoginInfo())
        return;
    m_loginObject->SetConnectionParams(&LoginInfo);
    ClientConfig()->Server = LoginInfo.Server;
    ClientConfig()->Port = LoginInfo.Port;
}

// Steps depend on their order: the channel must point at the new server before the lists are asked
// for, and the user list needs the profile names. With server, port or profile not set it returns
// at once and leaves the flags as they are.
void TqzLoginHelper::ServerChanged()
{
    if (!HasLoginInfo())
        return;
    if (!CanConnect(LoginInfo.Server, LoginInfo.Port)) {
        ShowTip(QStringLiteral("不能连接到服务器：%1,请检查服务器地址是否正确").arg(LoginInfo.Server));
        LoginParamsValid = false;
        return;
    }
    // The helper's own context: the login object may still be making it.
    m_loginObject->SetConnectionParams(&LoginInfo);
    if (const auto channel = Framework()->GetChannel()) {
        try {
            channel->SetActive(true);
        } catch (const std::exception &e) {
            // The lists below fail too and say so.
            qCInfo(lcLogin) << "connecting to" << LoginInfo.Server << ExceptionText(e);
        }
    }
    // Changes only the configuration object in memory; SaveLoginInfo is what saves it. This
    // happens even when activating the channel failed above.
    ClientConfig()->Server = LoginInfo.Server;
    ClientConfig()->Port = LoginInfo.Port;
    // The && matters: without profile names there is no point in asking for users. RefreshUserList
    // also returns false for a profile the server does not list, so LoginParamsValid becomes false
    // for it.
    if (RefreshProfiles() && RefreshUserList()) {
        ServerReachable = true;
        LoginParamsValid = ProfileExists(LoginInfo.ProfileName);
    } else {
        LoginParamsValid = false;
    }
}

void TqzLoginHelper::ChangeServer(const QString &server, int port, const QString &profileName)
{
    LoginInfo.Server = server;
    LoginInfo.Port = port;
    LoginInfo.ProfileName = profileName;
    ServerChanged();
}

bool TqzLoginHelper::RefreshProfiles()
{
    // Cleared before asking, so after a failed call the list is empty rather than holding the
    // names of an earlier server. An empty list in turn makes ProfileExists ask again.
    m_profileNames.clear();
    return GetProfileList(m_profileNames);
}

bool TqzLoginHelper::GetProfileList(QStringList &list)
{
    try {
        // Taken into a local first: if the call throws, the caller's list has not been touched.
        const QStringList names = frameworkService().GetConnections();
        list = names;
        return true;
    } catch (const EqzAbort &) {
        // An abort is passed on rather than turned into a tip and a false result, so it ends the
        // caller's work too.
        throw;
    } catch (const std::exception &e) {
        ShowTip(QStringLiteral("不能取得远程服务：%1.%2").arg(LoginInfo.Server, QStringLiteral("qzService")) +
                ExceptionText(e));
        return false;
    }
}

bool TqzLoginHelper::ProfileExists(const QString &profileName)
{
    if (m_profileNames.isEmpty())
        RefreshProfiles();
    return m_profileNames.contains(profileName, Qt::CaseInsensitive);
}

bool TqzLoginHelper::RefreshUserList()
{
    if (!HasLoginInfo()) {
        ShowTip(QStringLiteral("没有账套登录信息，不能获取用户列表！"));
        return false;
    }
    try {
        // A profile that is not listed gives false without a tip from here.
        if (!ProfileExists(LoginInfo.ProfileName))
            return false;
        // The server call is evaluated before FromXML starts, so when it throws the users held so
        // far stay.
        m_users->FromXML(frameworkService().GetUserInfosAsXML(LoginInfo.ProfileName));
        return true;
    } catch (const EqzAbort &) {
        throw;
    } catch (const std::exception &e) {
        qCInfo(lcLogin) << "user list:" << ExceptionText(e);
        ShowTip(QStringLiteral("获取用户列表失败，可能的原因有：1.连接参数和账套设置不正确\r"
                               "  2.服务器账套状态不正确，请点击[账套选择]重新设置"));
        return false;
    }
}

TqzUserObject *TqzLoginHelper::GetUserObject(qint64 userId) const
{
    // A linear search. Items that are not TqzUserObject are skipped by the cast, and the first
    // match wins.
    for (int i = 0; i < m_users->GetCount(); ++i)
        if (auto *user = qobject_cast<TqzUserObject *>(m_users->GetItem(i)); user && user->ObjectId() == userId)
            return user;
    return nullptr;
}

QString TqzLoginHelper::GetUserCodeById(qint64 userId) const
{
    const TqzUserObject *user = GetUserObject(userId);
    return user ? user->ObjectCode() : QString();
}

QString TqzLoginHelper::GetUserNameById(qint64 userId) const
{
    const TqzUserObject *user = GetUserObject(userId);
    return user ? user->ObjectName() : QString();
}

// ---- TqzLoginObject -------------------------------------------------------

TqzLoginObject *TqzLoginObject::GetInstance()
{
    if (!theLoginObject) {
        // The pointer is set only after the constructor has finished, which may include connecting
        // and fetching lists. During that time IsLoggedIn gives false, and the hooks below are not
        // yet set by this object.
        theLoginObject = new TqzLoginObject();
        // The framework logs in again through the process's login object
        // when the server no longer knows the client.
        TqzFrameworkHooks &hooks = FrameworkHooks();
        // The hooks capture nothing and look the object up at each call, so they serve whichever
        // instance exists then. What TryLogin raises, such as the abort for a version mismatch,
        // passes through to the framework.
        hooks.TryLogin = [] {
            QString reason;
            const bool done = theLoginObject && theLoginObject->TryLogin(reason);
            if (!done)
                qCInfo(lcLogin) << "silent login refused:" << reason;
            return done;
        };
        hooks.IsLoggedIn = [] { return IsLoggedIn(); };
        hooks.SetReLogin = [](bool value) {
            if (theLoginObject)
                theLoginObject->ReLogin = value;
        };
        hooks.ServerHost = [] { return theLoginObject ? theLoginObject->GetLoginInfo()->Server : QString(); };
        hooks.ServerPort = [] {
            return theLoginObject ? QString::number(theLoginObject->GetLoginInfo()->Port) : QString();
        };
    }
    return theLoginObject;
}

bool TqzLoginObject::HasInstance()
{
    return theLoginObject;
}

// The hooks go first, so the framework cannot reach an object that is being deleted. The pointer
// is emptied before the destructor runs, so IsLoggedIn gives false meanwhile. Calling it with no
// instance does no harm, and a later GetInstance makes a new object and sets the hooks again.
void TqzLoginObject::FreeInstance()
{
    TqzFrameworkHooks &hooks = FrameworkHooks();
    hooks.TryLogin = nullptr;
    hooks.IsLoggedIn = nullptr;
    hooks.SetReLogin = nullptr;
    hooks.ServerHost = nullptr;
    hooks.ServerPort = nullptr;
    delete std::exchange(theLoginObject, nullptr);
}

bool TqzLoginObject::IsLoggedIn()
{
    return theLoginObject && theLoginObject->LoggedIn;
}

TqzLoginObject::TqzLoginObject() : m_helper(std::make_unique<TqzLoginHelper>(this)) {}

TqzLoginObject::~TqzLoginObject() = default;

bool TqzLoginObject::Setup()
{
    TqzProfileSelector selector(this);
    if (!selector.Execute())
        return false;
    // Only these three fields are taken over; user and password stay. A port text that is not a
    // number arrives as 0, for which ServerChanged returns without connecting, and Setup still
    // gives true.
    TqzLoginContext &info = *GetLoginInfo();
    info.Server = selector.Context.Server;
    info.Port = selector.Context.Port;
    info.ProfileName = selector.Context.ProfileName;
    m_helper->ServerChanged();
    return true;
}

void TqzLoginObject::SetConnectionParams(const TqzLoginContext *context)
{
    // The fallback reads the context through m_helper, so a call made while the helper is being
    // constructed must pass its own context.
    const TqzLoginContext &c = context ? *context : *GetLoginInfo();
    if (const auto channel = Framework()->GetChannel()) {
        // The channel is closed before its address changes and is left closed; ServerChanged
        // activates it again itself.
        channel->SetActive(false);
        channel->SetHost(c.Server);
        channel->SetPort(quint16(c.Port));
    }
}

void TqzLoginObject::CheckVersions(const QString &profileName)
{
    std::unique_ptr<ServerVersionInfo> info;
    try {
        info = frameworkService().GetServerVersionInfo(profileName);
    } catch (const std::exception &e) {
        qCInfo(lcLogin) << "version service:" << ExceptionText(e);
    }
    // A failed call and an empty answer end the same way: without the server's versions no login
    // is tried.
    if (!info) {
        ShowTip(QStringLiteral("服务器与客户端版本不一致，不能登录"));
        Abort();
    }
    // The profile's version is that of the template it was made from, which
    // this build's own template must give too.
    const QString client = TqzSysUtils::GetApplicationVersion();
    // Two pairs must match: this client with the server, and this build's template with the
    // profile. For example, client 2.0a and server 2.0A pass the first test, but template 15
    // against a profile of version 14 still aborts.
    if (client.compare(info->Version, Qt::CaseInsensitive) == 0 &&
        TqzSysUtils::GetTemplateVersion().compare(info->ProfileVersion, Qt::CaseInsensitive) == 0)
        return;
    const QString pad(17, QLatin1Char(' '));
    // One arg call fills all four places in a single pass, so a percent sign inside a version text
    // is not taken for a place. %4 puts the 17 spaces after each version.
    ShowTip(QStringLiteral("系统版本号不一致，不能登录！\r\n\r\n客户端版本：%1%4\r\n服务器版本：%2%4\r\n账套版本：  %3%4\r\n")
                .arg(client, info->Version, info->ProfileVersion, pad));
    Abort();
}

bool TqzLoginObject::Login()
{
    TfmLogin dialog;
    if (ReLogin) {
        // Must come before the dialog runs, because the dialog works on this same login object and
        // can change LoginInfo.
        m_helper->SaveContext();
        // The next partner refresh after the new login reads every partner.
        if (IqzBaseInfoSelectController *controller = SelectController()) {
            if (const TqzSelectorSetup *partners = controller->FindSelectorSetup(stPartner))
                partners->Cache->ResetLastRefresh();
        }
        m_helper->RefreshUserList();
    }
    dialog.SetLoginObject(this);
    if (dialog.exec() == QDialog::Accepted) {
        // Saved before the history is renewed, because that takes its user id from the
        // configuration.
        m_helper->SaveLoginInfo();
        LoggedIn = true;
        TqzClientConfig *config = ClientConfig();
        config->LoadXMLConfig(false);
        renewActionHistory(config->UserId);
        return true;
    }
    // Cancelling a log-off dialog can therefore still return true, namely when the silent login
    // with the restored parameters succeeds. A refusal gives false and its reason is not shown
    // from here.
    if (LoggedIn && ReLogin) {
        m_helper->RestoreContext();
        QString reason;
        return TryLogin(reason);
    }
    return false;
}

// The recent actions are kept per user on the bar manager's second bar.
void TqzLoginObject::renewActionHistory(qint64 userId)
{
    // The old history goes even when there is no second bar to hold a new one. Deleting a null
    // pointer is harmless, so the first login needs no test.
    delete ActionHistory.data();
    TdxBarManager *bars = Framework()->GetBarManager();
    if (!bars || bars->Bars().size() < 2)
        return;
    ActionHistory = new TqzActionHistory(bars->Bars().at(1), userId);
}

bool TqzLoginObject::clientLogin(QString &errorMessage)
{
    const TqzLoginContext &info = *GetLoginInfo();
    return Framework()->GetLoginInterface()->ClientLogin(QString::number(info.UserId), info.Password,
                                                         info.ProfileName, errorMessage);
}

void TqzLoginObject::refreshPermits()
{
    PermitController()->Refresh();
}

// A refresh can meet a server that dropped the new login (a restart, a
// session that timed out in between): each failure but the last logs in
// again and retries. After the last one the login on the server is ended,
// so that no session stays behind that the client does not know of.
void TqzLoginObject::loadPermits(QString &errorMessage)
{
    // The permits are tied to the user before the first refresh; the retries do not repeat this.
    PermitController()->InitUser(GetLoginInfo()->UserId);
    // With kPermitAttempts at 4, a server that keeps failing sees refreshes 1, 2 and 3, each
    // followed by a new login, then refresh 4, then the logout. The loop is left only by a
    // successful refresh or by an exception.
    for (int attempt = 1;; ++attempt) {
        try {
            refreshPermits();
            return;
        } catch (const EqzAbort &) {
            // An abort is not retried, and neither the logout nor the reset of LoggedIn below is
            // done for it.
            throw;
        } catch (const std::exception &e) {
            qCWarning(lcLogin) << "permits, attempt" << attempt << ":" << ExceptionText(e);
            if (attempt == kPermitAttempts) {
                try {
                    Framework()->GetLoginInterface()->Logout();
                } catch (const std::exception &logout) {
                    qCInfo(lcLogin) << "logout after the permits failed:" << ExceptionText(logout);
                }
                LoggedIn = false;
                // Rethrows the refresh's exception: the logout's own exception was finished with
                // when its inner handler ended.
                throw;
            }
        }
        // The result is not looked at; the next refresh decides whether the permits can be read.
        clientLogin(errorMessage);
    }
}

bool TqzLoginObject::TryLogin(QString &errorMessage)
{
    TqzFramework *framework = Framework();
    framework->DisableRelogin();
    // The destructor allows re-login again on each way out: the refusal, success, and the
    // exceptions from the version check or the permits. While it is disabled, a failing call in
    // here does not start another TryLogin from within this one.
    struct Reattach {
        TqzFramework *framework;
        ~Reattach() { framework->EnableRelogin(); }
    } reattach{framework};

    // Kept before LoggedIn is set below, as it decides whether the event sink must be stopped
    // first.
    const bool wasLoggedIn = LoggedIn;
    TqzLoginContext &info = *GetLoginInfo();
    // Stands before the login call, so a version mismatch leaves no session on the server.
    CheckVersions(info.ProfileName);
    if (!clientLogin(errorMessage))
        return false;
    LoggedIn = true;
    // Taken from the user list fetched earlier. An id not in that list gives empty texts, and the
    // login still goes on.
    info.UserName = m_helper->GetUserNameById(info.UserId);
    info.UserCode = m_helper->GetUserCodeById(info.UserId);

    ClientConfig()->LoadDBConfig();
    loadPermits(errorMessage);
    if (IqzClientEventSink *sink = framework->EventSink()) {
        // On a renewed login the sink still runs for the earlier one, so it is stopped before it
        // starts again.
        if (wasLoggedIn)
            sink->Stop();
        sink->Start();
    }
    framework->StartTick();
    ClientPosList()->InitRegisteredPosList();
    return true;
}

// The client counts as logged out whatever the server says: a server that
// does not answer keeps the session until its own time-out, and the client
// must not go on listening for notices of a login it gave up.
void TqzLoginObject::Logout()
{
    TqzFramework *framework = Framework();
    // The tick stops and the units are emptied even when no user is logged in, since both stand
    // before that test. FindCache makes no cache, so nothing is read from the server just to be
    // emptied.
    framework->StopTick();
    // The next login starts with no units, which may be another profile's.
    if (TqzLocalCache *units = LocalCacheManager()->FindCache(TqzLocalGoodsUnitCache::CacheName))
        units->Clear();
    if (!LoggedIn)
        return;
    if (IqzClientEventSink *sink = framework->EventSink())
        sink->Stop();
    // Without a connection there is no server to tell, so only the client's own state changes.
    if (!framework->Connected) {
        LoggedIn = false;
        return;
    }
    const auto channel = framework->GetChannel();
    // The short connection test spares the user waiting on a logout call to a server that is gone.
    // A logout that fails is logged, and the flag below is reset all the same.
    if (channel && TestConnect(channel->Host(), QString::number(channel->Port()), 2)) {
        try {
            framework->GetLoginInterface()->Logout();
        } catch (const std::exception &e) {
            qCInfo(lcLogin) << "logout:" << ExceptionText(e);
        }
    }
    LoggedIn = false;
}

TqzLoginObject *LoginObject()
{
    return TqzLoginObject::GetInstance();
}

TqzLoginContext *LoginInfo()
{
    return LoginObject()->GetLoginInfo();
}

// ---- TqzProfileSelector ---------------------------------------------------

TqzProfileSelector::TqzProfileSelector(TqzLoginObject *loginObject)
    : Context(*loginObject->GetLoginInfo()), m_loginObject(loginObject),
      m_httpClient(std::make_unique<TRtcHttpClient>())
{
}

TqzProfileSelector::~TqzProfileSelector() = default;

// Context changes only on OK. A port that is not a number becomes 0.
bool TqzProfileSelector::Execute()
{
    TfmProfileSelect dialog;
    dialog.SetProfileSelector(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Context.Server = dialog.edServer->currentText().trimmed();
    Context.Port = dialog.edPort->text().trimmed().toInt();
    Context.ProfileName = dialog.cbProfiles->currentText();
    return true;
}

QStringList TqzProfileSelector::GetProfileList(const QString &server)
{
    // The names are asked over HTTP at the configured HttpPort, not at Context.Port, which is the
    // port of the login channel.
    const int httpPort = ClientConfig()->HttpPort;
    m_httpClient->ServerAddr = server;
    m_httpClient->ServerPort = quint16(httpPort);
    if (!TestConnect(server, QString::number(httpPort), 2))
        throw EqzError(QStringLiteral("不能连接到服务器,请检查服务器地址是否正确！"));
    const QVariant names = TqzRtcCall(*m_httpClient, QStringLiteral("/RODL")).Execute(QStringLiteral("GetProfileNames"));
    // The answer is one text with the names separated by commas, so "A,B" gives two profiles.
    return CreateStringListFromString(names.toString(), QLatin1Char(','));
}
