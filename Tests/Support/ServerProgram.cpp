/*
 * Hosts the server's data module inside the calling process. The constructor sets it listening,
 * channels then connect to its TCP port, while LogIn makes a session directly in its session
 * manager without going through a channel.
 */
#include "ServerProgram.h"

#include "TestRemoting.h"
#include "TestSessions.h"

#include "duAssistServer.h"
#include "fServerDataModule.h"
#include "qzHomeFolder.h"
#include "qzProfileIntf.h"
#include "qzServerObject.h"
#include "qzToolObject.h"

#include "DAConnectionManager.h"
#include "DAConnectionString.h"

namespace TestSupport {

ServerProgram::ServerProgram()
{
    // Port 0 leaves the choice to the system; the default is set before the data module is built.
    TdmAssistServer::SetDefaultPort(0);
    m_dataModule = std::make_unique<TServerDataModule>();
    m_dataModule->ckSessionTimer().stop();
    ListenLocally(m_dataModule->Server());
}

ServerProgram::~ServerProgram()
{
    Stop();
}

quint16 ServerProgram::Port() const
{
    return m_dataModule->Server().Port();
}

void ServerProgram::Stop()
{
    m_dataModule->Server().SetActive(false);
}

std::shared_ptr<TROSuperTcpChannel> ServerProgram::NewChannel(const QUuid &clientId) const
{
    // The port is asked anew for each channel, so the server has to be listening.
    return LocalChannel(Port(), clientId);
}

std::shared_ptr<TROSession> ServerProgram::LogIn(const QUuid &clientId, qint64 userId, const QString &profile,
                                                 const QString &userName, const QString &address)
{
    return LogInSession(m_dataModule->SessionManager(), clientId, userId, profile, userName, address);
}

void ServerProgram::ListProfiles(const QList<std::pair<QString, QString>> &profiles)
{
    // Starts empty, so the saved file holds these profiles alone.
    TDAConnectionManager definitions;
    for (const auto &[name, file] : profiles)
        definitions.AddConnection(TDAConnectionDefinition(
            name, TDAConnectionString::Build(QString(), file, QStringLiteral("SYSDBA"), TqzToolObject::AdminPassword()),
            name == TServerDataModule::DefaultConnectionName));
    // Saved first, because Load takes the list from the file and not from these definitions.
    definitions.SaveToFile(HomeFilePath(QStringLiteral("Config/Profiles.xml")));
    ServerObject().GetProfileList()->Load();
}

} // namespace TestSupport
