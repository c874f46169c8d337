#include "LoginService_Impl.h"

#include "qzLibrary_LoginService_Invk.h"
#include "qzLoginThrottle.h"
#include "qzPasswordHash.h"
#include "qzProfileRecovery.h"
#include "qzServerMessageBroker.h"
#include "qzServerObject.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"

#include "qzClientErrors.h"
#include "qzExceptions.h"
#include "qzUtils.h"

#include "DAConnectionManager.h"
#include "DATypes.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

#include "WindowMessages.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

namespace {

Q_LOGGING_CATEGORY(lcLogin, "qz.server.login")

const std::unique_ptr<TROClassFactory> kLoginServiceFactory = qzServiceRegistration::PerCallService<TLoginService>(
    QStringLiteral("LoginService"), TLoginService_Invoker::ServiceInfo(), false);

// The user id a client sends, as an integer. Only a plain decimal number is
// one: the session object reads the stored id again, and a text that two
// readers could take for two different ids ("0x10", " 7") must not pass.
qint64 userIdOf(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]{1,19}$"));
    bool ok = false;
    const qint64 id = number.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw EqzError(qzClientErrors::InvalidValueText(text, TDADataType::LargeInt));
    return id;
}

struct UserRow
{
    QString code, name, password;
    int canLogin = 0;
};

// The user's row in the profile's user table, read on a pooled connection
// of the profile; nothing when there is none.
std::optional<UserRow> readUser(const QString &profile, qint64 userId)
{
    const std::shared_ptr<TIBCConnection> connection = ServerObject().ConnectionManager()->AcquireConnection(profile);
    TIBCQuery query(*connection);
    // The hash lives apart from the employee (no row: no password yet, no login).
    query.SetSQL(QStringLiteral("select e.id_, e.code_, e.name_, p.passwd, e.CanLogin from employees e "
                                "left join employeepasswd p on p.employee_id = e.id_ where e.id_ = :ID"));
    query.ParamByName(QStringLiteral("ID")).SetAsLargeInt(userId);
    std::optional<UserRow> row;
    query.Open();
    if (!query.Eof()) {
        row = UserRow{query.FieldByName(QStringLiteral("CODE_")).AsString(),
                      query.FieldByName(QStringLiteral("NAME_")).AsString(),
                      query.FieldByName(QStringLiteral("PASSWD")).AsString(),
                      query.FieldByName(QStringLiteral("CANLOGIN")).AsInteger()};
    }
    query.Close();
    if (connection->InTransaction())
        connection->Commit();
    return row;
}

// The users of the profile who may log in with the empty password (an
// older program let a user without a password in so, and the upgrade kept
// it): "name（code）" each.
QStringList usersWithoutPassword(const QString &profile)
{
    const std::shared_ptr<TIBCConnection> connection = ServerObject().ConnectionManager()->AcquireConnection(profile);
    TIBCQuery query(*connection);
    query.SetSQL(QStringLiteral("select e.id_, e.code_, e.name_, p.passwd from employees e "
                                "join employeepasswd p on p.employee_id = e.id_ where e.CanLogin <> 0 order by e.id_"));
    QStringList users;
    for (query.Open(); !query.Eof(); query.Next())
        if (TqzPasswordHash::Matches(QString(), query.FieldByName(QStringLiteral("PASSWD")).AsString())) {
            const QString code = query.FieldByName(QStringLiteral("CODE_")).AsTrimmedString();
            users << QStringLiteral("%1（%2）").arg(query.FieldByName(QStringLiteral("NAME_")).AsTrimmedString(),
                                                   code.isEmpty() ? query.FieldByName(QStringLiteral("ID_")).AsString()
                                                                  : code);
        }
    query.Close();
    if (connection->InTransaction())
        connection->Commit();
    return users;
}

// A stored password no one has: a login of a user who does not exist
// checks against it, so that it takes as long as a wrong password.
const QString &noOnesPassword()
{
    static const QString stored = TqzPasswordHash::StoredForm(QUuid::createUuid().toString());
    return stored;
}

} // namespace

TLoginService::TLoginService() = default;

void TLoginService::Logout()
{
    LoginServiceLogout();
}

bool TLoginService::Login(const QString &aUserID, const QString &aPassword, const QString &aConnectionName,
                          std::unique_ptr<UserInfo> &aUserInfo)
{
    return LoginServiceLogin(aUserID, aPassword, aConnectionName, aUserInfo);
}

bool TLoginService::ClientLogin(const QString &AUserId, const QString &APassword, const QString &AConnectionName,
                                QString &AErrorMessage)
{
    std::unique_ptr<UserInfo> info;
    const bool loggedIn = LoginServiceLogin(AUserId, APassword, AConnectionName, info);
    if (!loggedIn && info && info->Attributes && info->Attributes->Count() > 0)
        AErrorMessage = info->Attributes->Items(0).toString();
    return loggedIn;
}

bool TLoginService::IsUserLogin(qint64 AUserId)
{
    return SessionObjectList().GetSessionObject(AUserId) != nullptr;
}

bool TLoginService::LoginServiceLogin(const QString &userId, const QString &password, const QString &connectionName,
                                      std::unique_ptr<UserInfo> &userInfo)
{
    if (!userInfo)
        userInfo = std::make_unique<UserInfo>();
    const std::shared_ptr<TROSession> &session = Call().Session;
    // A login that fails changes nothing of a session that is logged in
    // already: its profile, user and values stay, and its client works on.
    // A session that has not logged in goes.
    const auto endUnlessLoggedIn = [&] {
        if (!SessionObjectList().GetSessionObject(*session))
            DestroySession();
    };
    const auto refuse = [&](const QString &reason) {
        if (!userInfo->Attributes)
            userInfo->Attributes = std::make_unique<VariantArray>();
        userInfo->Attributes->Add(reason);
        endUnlessLoggedIn();
        return false;
    };

    if (!ServerObject().ProfileExists(connectionName))
        return refuse(ProfileNotFoundText.arg(connectionName));
    // A replacement of the database that the server did not finish (a year
    // closing, a restore, an upgrade) leaves a database that only its copy
    // or backup can be trusted over; start-up puts that back, and while
    // that has not succeeded nobody works on the profile.
    if (!SessionObjectList().ProfileHeld(connectionName))
        if (const TqzProfilePtr profile = ServerObject().GetProfileList()->FindProfile(connectionName))
            if (const QString refusal = TqzProfileRecovery::Refusal(*profile); !refusal.isEmpty())
                return refuse(refusal);
    // A profile not yet brought up to the program's version lacks what the
    // program reads: it is named, not answered with the engine's error.
    if (const TqzProfilePtr profile = ServerObject().GetProfileList()->FindProfile(connectionName)) {
        const QString version = profile->ProfileVersion();
        const QString current = TqzSysUtils::GetTemplateVersion();
        if (!version.isEmpty() && version != kFileNotFoundVersion && current.compare(version, Qt::CaseInsensitive) > 0)
            return refuse(ProfileNotUpgradedText.arg(connectionName, version, current));
    }

    qint64 id = 0;
    std::optional<UserRow> user;
    TqzLoginThrottle::Attempt attempt;
    try {
        id = userIdOf(userId);
        // Guessing is slowed down: after too many failures for the user or
        // from the peer, the attempt is refused unchecked until its wait is
        // over.
        TqzLoginThrottle &throttle = LoginThrottle();
        attempt = throttle.Begin(ClientAddress(), TqzLoginThrottle::AccountOf(connectionName, id));
        if (attempt.WaitMs() > 0)
            return refuse(TooManyFailuresText.arg((attempt.WaitMs() + 999) / 1000));
        user = readUser(connectionName, id);
    } catch (...) {
        // A login that could not be checked leaves no new session behind
        // either; the error itself goes to the client.
        endUnlessLoggedIn();
        throw;
    }
    // Every failure answers the same text, after the same work: which
    // users exist, and which may log in, is nobody's to learn by trying.
    // The log keeps the cause.
    const bool rightPassword = TqzPasswordHash::Matches(password, user ? user->password : noOnesPassword());
    if (!user || user->canLogin == 0 || !rightPassword) {
        attempt.Failed();
        qCInfo(lcLogin).noquote() << QStringLiteral("Login of user %1 to %2 from %3 refused: %4")
                                         .arg(userId, connectionName, ClientAddress(),
                                              !user                    ? QStringLiteral("no such user")
                                              : user->canLogin == 0    ? QStringLiteral("the user may not log in")
                                                                       : QStringLiteral("wrong password"));
        return refuse(LoginRefusedText);
    }
    attempt.Succeeded();

    userInfo->SessionID = SessionGUIDText(ClientID());
    userInfo->UserID = userId;
    // Logins that succeed under one id at once take turns here: the session
    // object is made from the values one login stored, never from a mix of
    // two (one's user in the other's profile).
    static QMutex storing;
    const QMutexLocker turn(&storing);
    // A session that was logged in as another user or into another profile
    // loses that login: its session object would go on answering for the
    // earlier user.
    if (const auto earlier = SessionObjectList().GetSessionObject(*session);
        earlier && (earlier->UserId() != id
                    || earlier->ConnectionName().compare(connectionName, Qt::CaseInsensitive) != 0))
        SessionObjectList().DeleteSession(*session);
    // The values are stored only now that the login has succeeded.
    if (!ClientAddress().isEmpty())
        session->SetValue(QStringLiteral("ClientAddress"), ClientAddress());
    // The id as the session object reads it back, in its plain form.
    session->SetValue(QStringLiteral("UserID"), QString::number(id));
    session->SetValue(QStringLiteral("ConnectionName"), connectionName);
    session->SetValue(QStringLiteral("UserCode"), user->code);
    session->SetValue(QStringLiteral("UserName"), user->name);
    // A year closing holds its profile: nobody joins until it has ended.
    if (!SessionObjectList().AddSession(session))
        return refuse(ProfileHeldText);
    PostMessage(ServerObject().ServerWindowHandle(), WM_REFRESH_CONNECTIONS, 0, 0);
    // The administrator hears of the users anyone may log in as, at each
    // of his logins, until each has a password.
    if (id == kAdministratorId) {
        try {
            if (const QStringList users = usersWithoutPassword(connectionName); !users.isEmpty())
                ServerMessageBroker().SendMessage(ClientID(), {id},
                                                  UsersWithoutPasswordText.arg(users.join(QStringLiteral("、"))));
        } catch (const std::exception &e) {
            qCWarning(lcLogin).noquote() << QStringLiteral("Users without a password in %1 not told: %2")
                                                .arg(connectionName, QString::fromUtf8(e.what()));
        }
    }
    return true;
}

void TLoginService::LoginServiceLogout()
{
    DestroySession();
    // Sessions of other clients whose time is up go as well.
    if (SessionManager())
        SessionManager()->ClearSessions(true);
    PostMessage(ServerObject().ServerWindowHandle(), WM_REFRESH_CONNECTIONS, 0, 0);
}
