#include "TRtcHttpClient.h"

#include "RtcCallData.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <memory>

// Each call has its own access manager: the call is rare (the login's
// profile list), and nothing of one call can then linger into the next.
// The local loop leaves out user input, so the window cannot start another
// action while it waits, but it does repaint.
QVariant TRtcHttpClient::Call(const QString &modulePath, const QString &functionName, const QVariantMap &params) const
{
    QString path = modulePath;
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(ServerAddr);
    url.setPort(ServerPort);
    url.setPath(path + functionName);

    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "deflate");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray body = RtcCallData::EncodeParams(params);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(RtcCallData::JsonType));

    // The server is asked directly, as the remoting channel reaches it.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    manager.setAutoDeleteReplies(false);
    std::unique_ptr<QNetworkReply> reply(body.isEmpty() ? manager.get(request) : manager.post(request, body));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(Timeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (timedOut && !reply->isFinished()) {
        reply->abort();
        throw ERtcError(QStringLiteral("Error waiting for a response."), 0);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw ERtcError(reply->errorString(), 0);
    QByteArray answer = reply->readAll();
    if (reply->rawHeader("Content-Encoding").trimmed().toLower() == "deflate")
        answer = RtcCallData::Inflate(answer);
    return RtcCallData::DecodeAnswer(status.toInt(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                                     answer);
}
