#pragma once
// The server program as tests and benchmarks run it: its data module (with
// the program's services, registered when its library loaded) listening on
// 127.0.0.1 at a port of the system's choice, under the home folder already
// set (TempHome). The auxiliary HTTP server takes a port of the system's
// choice too, and the session timer is stopped: the caller decides when
// sessions expire. One per process, since the framework is initialised
// once.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <memory>
#include <utility>

class TROSession;
class TROSuperTcpChannel;
class TServerDataModule;

namespace TestSupport {

class ServerProgram
{
public:
    ServerProgram();
    // Stops listening, then lets the data module go.
    ~ServerProgram();
    ServerProgram(const ServerProgram &) = delete;
    ServerProgram &operator=(const ServerProgram &) = delete;

    TServerDataModule &DataModule() { return *m_dataModule; }
    quint16 Port() const;
    // Stops listening; the data module stays.
    void Stop();

    // A channel of the client to the server.
    std::shared_ptr<TROSuperTcpChannel> NewChannel(const QUuid &clientId = QUuid::createUuid()) const;
    // The client's session as a login leaves it (LogInSession).
    std::shared_ptr<TROSession> LogIn(const QUuid &clientId, qint64 userId, const QString &profile,
                                      const QString &userName, const QString &address = QStringLiteral("127.0.0.1"));
    // Lists the profiles (name, database file) in the home folder's
    // "Config/Profiles.xml", "Nolvo" as the default connection, and loads
    // the server's profile list from it.
    void ListProfiles(const QList<std::pair<QString, QString>> &profiles);

private:
    std::unique_ptr<TServerDataModule> m_dataModule;
};

} // namespace TestSupport
