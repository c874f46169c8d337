/*
 * Sends a named function of one server module through the given HTTP client and keeps the answer
 * in m_result, to which Execute returns a reference.
 */
#include "qzClientCall.h"

#include "qzExceptions.h"

#include "RtcCallData.h"
#include "TRtcHttpClient.h"

TqzRtcCall::TqzRtcCall(const TRtcHttpClient &client, const QString &modulePath)
    : m_client(client), m_modulePath(modulePath)
{
}

const QVariant &TqzRtcCall::Execute(const QString &functionName)
{
    return Execute(functionName, {}, {});
}

// The platform's errors reach the user as the system's own error, with the
// server's text as it is.
const QVariant &TqzRtcCall::Execute(const QString &functionName, const QStringList &paramNames,
                                    const QVariantList &paramValues)
{
    QVariantMap params;
    // The map holds one value per name: with a name given twice, the later value is sent.
    for (qsizetype i = 0; i < paramNames.size(); ++i)
        params.insert(paramNames.at(i), i < paramValues.size() ? paramValues.at(i) : QVariant());
    // Emptied first, so that after a failed call no earlier answer remains.
    m_result.clear();
    try {
        m_result = m_client.Call(m_modulePath, functionName, params);
    } catch (const ERtcError &e) {
        throw EqzError(e.Message());
    }
    return m_result;
}

std::unique_ptr<TqzRtcCall> NewRtcCall(const TRtcHttpClient &client, const QString &modulePath)
{
    return std::make_unique<TqzRtcCall>(client, modulePath);
}
