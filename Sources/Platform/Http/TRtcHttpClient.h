#pragma once
// The calling end of the HTTP remote functions: one synchronous call of a
// named function in a module ("/RODL") of a server, in RtcCallData's wire
// form (docs/remoting.md). The caller's thread waits for the answer,
// without handling user input, for at most Timeout milliseconds.

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

class TRtcHttpClient
{
public:
    // Read at each call.
    QString ServerAddr;
    quint16 ServerPort = 80;
    int Timeout = 10000; // milliseconds

    // The function's value (an invalid QVariant for no value). Raises
    // ERtcError: the server's text for an error answer, the network's
    // reason when the server cannot be reached, and "Error waiting for a
    // response." when no answer came in time.
    QVariant Call(const QString &modulePath, const QString &functionName, const QVariantMap &params = {}) const;
};
