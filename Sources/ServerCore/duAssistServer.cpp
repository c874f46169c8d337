#include "duAssistServer.h"

#include "ExceptionText.h"
#include "FailureLog.h"
#include "qzClientErrors.h"
#include "qzProfileIntf.h"
#include "qzServerCoreLib_Intf.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"
#include "qzUtils.h"

#include "TRtcHttpServer.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

#include <atomic>

namespace {

Q_LOGGING_CATEGORY(lcAssist, "qz.server.calls")

const QString kModulePath = QStringLiteral("/RODL");

// -1 while no test has set a port: the setting counts.
std::atomic<int> portOverride{-1};

struct Definition
{
    QMutex lock;
    QByteArray document;
    bool set = false;
};

Definition &serverDefinition()
{
    static Definition definition;
    return definition;
}

// Made by InitFramework with the framework's other parts.
const bool registered = [] {
    TqzServerFramework::RegisterModule(QStringLiteral("TdmAssistServer"),
                                       [] { return std::make_unique<TdmAssistServer>(); });
    return true;
}();

} // namespace

TdmAssistServer::TdmAssistServer(QObject *parent) : QObject(parent), m_httpServer(std::make_unique<TRtcHttpServer>())
{
    m_httpServer->SetServerPort(DefaultPort());
    m_httpServer->SetBodyTimeout(ServerObject().HTTPBodyTimeout() * 1000);
    // The log keeps what a function raised; its caller reads it without
    // the server's paths and the engine's wording.
    m_httpServer->SetErrorText([](const std::exception &failure, const QString &peer) {
        FailureLog::Write(lcAssist(), peer, QStringLiteral("failed HTTP functions"),
                          QStringLiteral("HTTP function from %1 failed: %2").arg(peer, ExceptionText(failure)));
        return qzClientErrors::ClientErrorText(failure);
    });
    m_httpServer->RegisterFunction(kModulePath, QStringLiteral("GetServerRODL"),
                                   [](const QVariantMap &) { return QVariant(GetServerRODL()); });
    m_httpServer->RegisterFunction(kModulePath, QStringLiteral("GetProfileNames"),
                                   [](const QVariantMap &) { return QVariant(GetProfileNames()); });
    m_httpServer->RegisterFunction(kModulePath, QStringLiteral("GetServerInfo"),
                                   [](const QVariantMap &) { return QVariant(); });
    if (!m_httpServer->isListening())
        m_httpServer->Listen();
}

TdmAssistServer::~TdmAssistServer()
{
    m_httpServer->StopListen();
}

QByteArray TdmAssistServer::GetServerRODL()
{
    Definition &definition = serverDefinition();
    QMutexLocker locker(&definition.lock);
    return definition.set ? definition.document : qzServerCoreLib::Definition();
}

// The list is read as it is at the call (under its lock), so a reload on
// the main thread meanwhile does not disturb it.
QString TdmAssistServer::GetProfileNames()
{
    QStringList names;
    for (const TqzProfilePtr &profile : ServerObject().GetProfileList()->GetInternalProfileList()) {
        const QString name = profile->Name();
        if (name.compare(kDefaultProfileName, Qt::CaseInsensitive) != 0)
            names << name;
    }
    return CreateStringFromStringList(names, u',');
}

void TdmAssistServer::SetDefaultPort(quint16 port)
{
    portOverride = port;
}

// The settings are read here, inside InitFramework, after the framework has
// its components; the server's data module has checked the ports before.
quint16 TdmAssistServer::DefaultPort()
{
    const int port = portOverride;
    return quint16(port >= 0 ? port : ServerObject().HTTPPort());
}

void TdmAssistServer::SetServerRODL(const QByteArray &document)
{
    Definition &definition = serverDefinition();
    QMutexLocker locker(&definition.lock);
    definition.document = document;
    definition.set = true;
}
