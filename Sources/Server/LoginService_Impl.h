#pragma once
// The login service: opens and closes a user's session on one profile. The
// multi-database login of the data-access layer (Login with the profile's
// name, Logout) and the client's own login (ClientLogin); IsUserLogin tells
// whether a user has a session.
//
// A successful login stores in the remoting session what every other
// service relies on ("ClientAddress", "ConnectionName", "UserID",
// "UserCode", "UserName") and adds the session to the session object list,
// which every business call takes its profile and user from. A refused
// one stores nothing: it deletes a session that has not logged in, and
// leaves one that has as it was. The password is checked here, against the
// salted hash the profile stores; failed logins make further attempts wait
// (qzLoginThrottle.h). The service opens the sessions the others
// serve, so it needs none itself; a new instance for every call.

#include "TROService.h"
#include "qzLibrary_LoginService_Intf.h"

class TLoginService : public TROService, public ILoginService
{
public:
    // The refusals, answered as the reason of a false result.
    static inline const QString ProfileNotFoundText = QStringLiteral("指定名称的账套不存在，不能登录！%1");
    // A user who does not exist, one who may not log in and a wrong
    // password are answered alike (the log tells them apart).
    static inline const QString LoginRefusedText = QStringLiteral("登录密码不正确！");
    // An attempt within the wait after too many failures (qzLoginThrottle.h),
    // with the seconds left.
    static inline const QString TooManyFailuresText = QStringLiteral("登录失败的次数太多，请%1秒后再试！");
    // A login to a profile older than the program: its name, its version
    // and the program's.
    static inline const QString ProfileNotUpgradedText =
        QStringLiteral("账套“%1”的版本（%2）低于程序的版本（%3），需要先升级才能登录！"
                       "请系统管理员在服务器上升级账套（qzServer /u 或服务器窗口中的升级账套）。");
    // Told the administrator at his login while users may log in with the
    // empty password: their names and codes.
    static inline const QString UsersWithoutPasswordText =
        QStringLiteral("以下用户还没有设置密码，任何人都能用空密码以他们的身份登录，请尽快为他们设置密码：%1");
    static constexpr qint64 kAdministratorId = 0;
    // A login to a profile that a year closing holds.
    static inline const QString ProfileHeldText = QStringLiteral("账套正在进行年结存，请稍后再登录！");

    TLoginService();

    // Deletes the caller's session (and with it its session object).
    void Logout() override;
    // The login of the data-access layer: true on success, with the
    // session's GUID and the user id in aUserInfo; false with the reason as
    // the first of its Attributes.
    bool Login(const QString &aUserID, const QString &aPassword, const QString &aConnectionName,
               std::unique_ptr<UserInfo> &aUserInfo) override;
    // The client's login; false with the reason in AErrorMessage (unchanged
    // on success). A user id that is no integer, and a database that
    // cannot be read, raise.
    bool ClientLogin(const QString &AUserId, const QString &APassword, const QString &AConnectionName,
                     QString &AErrorMessage) override;
    // Whether some session, on any profile, is that user's.
    bool IsUserLogin(qint64 AUserId) override;

protected:
    // The login event: checks the profile, the user and the password, and on
    // success fills the user information and the session values (the
    // client's address among them) and adds the session object. Makes the
    // user information when there is none.
    virtual bool LoginServiceLogin(const QString &userId, const QString &password, const QString &connectionName,
                                   std::unique_ptr<UserInfo> &userInfo);
    // The logout event.
    virtual void LoginServiceLogout();
};
