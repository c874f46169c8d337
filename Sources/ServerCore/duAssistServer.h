#pragma once
// The auxiliary HTTP server: before a client has logged in it asks here,
// without a session, for the server's profile names and its service
// definition. The framework makes it in InitFramework (registered as
// "TdmAssistServer") and it listens from then on, on the port of the
// server's settings (TqzServerObject::HTTPPort, 7332 unless
// "Config/qzServer.xml" says otherwise); it keeps trying while the port is
// taken. A request's body must be whole within the settings'
// HTTPBodyTimeout (60 s) of its first byte.
//
// Module "/RODL", functions (docs/remoting.md has the wire form):
//   GetServerRODL    bytes: the service definition document the server
//                    serves (SetServerRODL; the server-core library's until
//                    the server program gives its main library's)
//   GetProfileNames  text: the profile names in list order without "Nolvo",
//                    comma-delimited, a name with a blank, a control
//                    character, a comma or a double quote in double quotes
//                    (inner quotes doubled); empty without profiles
//   GetServerInfo    no value

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class TRtcHttpServer;

class TdmAssistServer : public QObject
{
    Q_OBJECT
public:
    explicit TdmAssistServer(QObject *parent = nullptr); // starts listening
    ~TdmAssistServer() override;                         // stops listening

    TRtcHttpServer &HttpServer() const { return *m_httpServer; }

    // The answers of the three functions.
    static QByteArray GetServerRODL();
    static QString GetProfileNames();

    // For tests: the port servers made after the call listen on, in place
    // of the setting (0 lets the system choose).
    static void SetDefaultPort(quint16 port);
    // The port a server made now listens on.
    static quint16 DefaultPort();
    // The definition document GetServerRODL answers.
    static void SetServerRODL(const QByteArray &document);

private:
    std::unique_ptr<TRtcHttpServer> m_httpServer;
};
