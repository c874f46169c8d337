#pragma once
// Sessions as a login leaves them, for tests that call business services
// without going through the login service.

#include <QtCore/QString>
#include <QtCore/QUuid>

#include <memory>

class TROInMemorySessionManager;
class TROSession;

namespace TestSupport {

// The client's remoting session with the values the login stores
// ("ClientAddress", "ConnectionName", "UserID", "UserCode" as the id in
// four digits, "UserName"), and its session object in the session list.
std::shared_ptr<TROSession> LogInSession(TROInMemorySessionManager &sessions, const QUuid &clientId, qint64 userId,
                                         const QString &profile, const QString &userName,
                                         const QString &address = QStringLiteral("127.0.0.1"));

} // namespace TestSupport
