#pragma once
// The server framework as the server program sets it up, once per test
// program: a temporary home folder, the TCP server on 127.0.0.1 (a port of
// the system's choice) with its session manager and event repository, the
// connection manager, and InitFramework. The session manager runs on a
// clock that only the tests move. Profiles are copies of the demo profile
// under the home folder's Data/, each listed as a connection of the
// connection manager.

#include "DAConnectionManager.h"
#include "TROInMemoryEventRepository.h"
#include "TROInMemorySessionManager.h"
#include "TROSuperTcpChannel.h"
#include "TROSuperTcpServer.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <memory>

namespace FrameworkTest {

TROSuperTcpServer &Server();
TROInMemorySessionManager &Sessions();
TROInMemoryEventRepository &Events();
TDAConnectionManager &Connections();
QString Home();

// The session manager's clock, in milliseconds.
qint64 Now();
void AdvanceClock(qint64 milliseconds);

// A remoting session with the values the login stores, and its session
// object.
std::shared_ptr<TROSession> LogIn(const QUuid &clientID, qint64 userId, const QString &profile,
                                  const QString &userName = QString());
// Deletes every session (through the session list, as the session timer
// does), so that a test starts without any.
void LogOutEveryone();

// A channel to the server.
std::shared_ptr<TROSuperTcpChannel> NewChannel();

// Copies the demo profile of the build to Data/<fileName> under the home
// folder and lists it as a connection named profile. Answers the file.
QString CopyDemoProfile(const QString &profile, const QString &fileName);

} // namespace FrameworkTest
