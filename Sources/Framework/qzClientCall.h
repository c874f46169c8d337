#pragma once
// One call of a remote function on the server's HTTP port, waited for
// without user input:
//
//     TRtcHttpClient client;  client.ServerAddr = server;  client.ServerPort = 7332;
//     QString names = TqzRtcCall(client, "/RODL").Execute("GetProfileNames").toString();

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include <memory>

class TRtcHttpClient;

class TqzRtcCall
{
public:
    // Calls through the client (not owned) the functions of the module
    // with that path.
    TqzRtcCall(const TRtcHttpClient &client, const QString &modulePath);

    // The function's value: a text, a list for an array, an invalid
    // QVariant for no value. Valid until the next call. Raises the server's
    // text when the function failed, and "Error waiting for a response."
    // when no answer came within the client's time limit.
    const QVariant &Execute(const QString &functionName);
    // The same with named parameters; the values are taken for as many
    // names as there are (a missing value is null).
    const QVariant &Execute(const QString &functionName, const QStringList &paramNames,
                            const QVariantList &paramValues);

private:
    const TRtcHttpClient &m_client;
    QString m_modulePath;
    QVariant m_result;
};

std::unique_ptr<TqzRtcCall> NewRtcCall(const TRtcHttpClient &client, const QString &modulePath);
