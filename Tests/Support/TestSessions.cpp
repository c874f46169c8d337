/*
 * Puts a client into the logged-in state without a login call: finds or creates its session, fills
 * in the user's values, then adds it to the shared session list.
 */
#include "TestSessions.h"

#include "qzSessions.h"

#include "TROInMemorySessionManager.h"

namespace TestSupport {

std::shared_ptr<TROSession> LogInSession(TROInMemorySessionManager &sessions, const QUuid &clientId, qint64 userId,
                                         const QString &profile, const QString &userName, const QString &address)
{
    auto session = sessions.FindOrCreateSession(clientId);
    session->SetValue(QStringLiteral("ClientAddress"), address);
    session->SetValue(QStringLiteral("ConnectionName"), profile);
    session->SetValue(QStringLiteral("UserID"), QString::number(userId));
    // Padded with zeros to at least four digits: 7 becomes "0007", while 12345 stays whole.
    session->SetValue(QStringLiteral("UserCode"), QStringLiteral("%1").arg(userId, 4, 10, QLatin1Char('0')));
    session->SetValue(QStringLiteral("UserName"), userName);
    SessionObjectList().AddSession(session);
    return session;
}

} // namespace TestSupport
