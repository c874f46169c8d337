#pragma once
// The client's login to one profile of one application server: the login
// parameters, the server's profiles and the profile's users, the silent
// login (TryLogin) that the framework also runs when the server no longer
// knows the client, and the logout.
//
//     LoginObject()->GetLoginInfo()->Password = typed;
//     QString reason;
//     if (!LoginObject()->TryLogin(reason)) ShowTip("登录失败！" + reason);

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class TqzLoginObject;
class TqzUserObject;
class TqzUserObjectList;
class TRtcHttpClient;

// One set of login parameters.
class TqzLoginContext
{
public:
    QString ProfileName;
    qint64 UserId = 0;
    QString UserCode; // filled from the user list by the login
    QString UserName;
    QString Password; // as typed
    QString Server;
    int Port = 0;

    void AssignTo(TqzLoginContext &dest) const { dest = *this; }
    std::unique_ptr<TqzLoginContext> Clone() const { return std::make_unique<TqzLoginContext>(*this); }
    void SetProfileName(const QString &value) { ProfileName = value; }
};

// The login object's contexts and the server's lists.
class TqzLoginHelper
{
public:
    // Reads the last login from the configuration; when it names a server
    // that answers, connects there and fetches the profile and user lists.
    explicit TqzLoginHelper(TqzLoginObject *loginObject);
    ~TqzLoginHelper();
    TqzLoginHelper(const TqzLoginHelper &) = delete;
    TqzLoginHelper &operator=(const TqzLoginHelper &) = delete;

    // Server, a port above 0 and a profile are known.
    bool HasLoginInfo() const;
    // Whether a TCP connection to the server can be opened within 2 s.
    static bool CanConnect(const QString &server, int port);
    bool CanLogin() const { return ServerReachable && LoginParamsValid; }
    bool GetReLogin() const;

    // LastLoginInfo and LoginInfo from "Config/qzClient.xml" (read anew).
    void LoadLastInfo();
    // User, profile, server and port of LoginInfo into the configuration,
    // which is saved.
    void SaveLoginInfo();
    // The context kept, and put back: the channel and the configuration
    // object go back to its server and port too, so that no call of the
    // restored login reaches a server the dialog chose meanwhile.
    void SaveContext();
    void RestoreContext();
    // After server, port or profile changed: connects the channel there and
    // fetches the lists; tells the user when the server cannot be reached.
    void ServerChanged();
    void ChangeServer(const QString &server, int port, const QString &profileName);
    bool RefreshProfiles();
    // The server's profile names into list; false (list unchanged) with a
    // tip when the server cannot be asked.
    bool GetProfileList(QStringList &list);
    // Letter case ignored; fetches the names first when there are none.
    bool ProfileExists(const QString &profileName);
    bool RefreshUserList();

    // The user of that id in the user list, or nullptr.
    TqzUserObject *GetUserObject(qint64 userId) const;
    QString GetUserCodeById(qint64 userId) const;
    QString GetUserNameById(qint64 userId) const;
    TqzUserObject *GetCurrentUser() const { return GetUserObject(LoginInfo.UserId); }

    const QStringList &ProfileNames() const { return m_profileNames; }
    TqzUserObjectList &UserList() const { return *m_users; }

    TqzLoginContext LoginInfo;
    TqzLoginContext LastLoginInfo;
    TqzLoginContext SavedLoginInfo;
    bool ServerReachable = false;
    bool LoginParamsValid = false;

private:
    TqzLoginObject *m_loginObject;
    QStringList m_profileNames;
    std::unique_ptr<TqzUserObjectList> m_users;
};

class TqzLoginObject
{
public:
    // The process's login object, made on first use (which connects the
    // framework's silent re-login to it).
    static TqzLoginObject *GetInstance();
    static bool HasInstance();
    static void FreeInstance();
    // Whether the process's login object has a user logged in.
    static bool IsLoggedIn();

    // A login object of its own; only the process's one serves the
    // framework.
    TqzLoginObject();
    virtual ~TqzLoginObject();
    TqzLoginObject(const TqzLoginObject &) = delete;
    TqzLoginObject &operator=(const TqzLoginObject &) = delete;

    // The login dialog. On OK the login is saved to the configuration and
    // the recent actions are the new user's. When a log-off dialog (ReLogin)
    // is cancelled while a user is still logged in, the earlier login
    // parameters come back and the login is renewed silently.
    bool Login();
    // Logs in with LoginInfo without a dialog. False with the server's
    // reason when the server refuses the user or the password. Afterwards
    // the profile's settings and the user's permits are loaded, the event
    // sink and the keep-alive tick run, and the online terminals are
    // loaded. Raises for a version mismatch
    // (silently, after a tip) and for permits that cannot be read four
    // times, after logging out on the server.
    bool TryLogin(QString &errorMessage);
    // Ends the login on the server when it answers; in any case the client
    // counts as logged out and stops listening for its notices.
    void Logout();
    // Returns when client, server and profile have the same version
    // (letter case ignored); otherwise tells the user and aborts silently.
    void CheckVersions(const QString &profileName);
    // Lets the user choose server, port and profile (the profile-selection
    // dialog) and takes the choice into LoginInfo; true on OK.
    bool Setup();
    // The channel inactive, with the context's server and port (LoginInfo's
    // without a context).
    void SetConnectionParams(const TqzLoginContext *context = nullptr);

    TqzLoginContext *GetLoginInfo() { return &m_helper->LoginInfo; }
    bool GetLoginParamsValid() const { return m_helper->LoginParamsValid; }
    TqzLoginHelper *Helper() const { return m_helper.get(); }

    bool LoggedIn = false;
    bool ReLogin = false;

protected:
    // The login call of the system module with LoginInfo.
    virtual bool clientLogin(QString &errorMessage);
    // Loads the logged-in user's permits.
    virtual void refreshPermits();

private:
    void loadPermits(QString &errorMessage);
    void renewActionHistory(qint64 userId);

    std::unique_ptr<TqzLoginHelper> m_helper;
};

TqzLoginObject *LoginObject();
TqzLoginContext *LoginInfo();

// The profile selection: server, port and profile, the profile names asked
// of the server's HTTP functions.
class TqzProfileSelector
{
public:
    explicit TqzProfileSelector(TqzLoginObject *loginObject);
    ~TqzProfileSelector();
    TqzProfileSelector(const TqzProfileSelector &) = delete;
    TqzProfileSelector &operator=(const TqzProfileSelector &) = delete;

    // Shows the profile-selection dialog; on OK the context takes its
    // server, port and profile.
    bool Execute();
    // The profile names of the server, from its HTTP port (the setting
    // "HttpPort", 7332). Raises "不能连接到服务器,请检查服务器地址是否正确！"
    // when that port does not answer within 2 s, "Error waiting for a
    // response." when the answer takes more than 10 s, and the server's
    // text when the function fails.
    QStringList GetProfileList(const QString &server);

    TqzLoginObject *GetLoginObject() const { return m_loginObject; }
    TqzLoginContext Context;

private:
    TqzLoginObject *m_loginObject;
    std::unique_ptr<TRtcHttpClient> m_httpClient;
};
