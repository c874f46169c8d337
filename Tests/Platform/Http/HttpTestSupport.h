#pragma once
// A plain synchronous HTTP request through Qt Network, for tests of the
// HTTP remote functions. Setting Accept-Encoding ourselves keeps Qt from
// inflating the answer, so the raw body is what the test sees.

#include <QtCore/QByteArray>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <utility>
#include <vector>

namespace HttpTest {

struct Reply
{
    int status = 0;
    QByteArray contentType;
    QByteArray contentEncoding;
    QByteArray body;
};

inline Reply Request(const QByteArray &method, const QString &url, const QByteArray &body = QByteArray(),
                     const std::vector<std::pair<QByteArray, QByteArray>> &headers = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept-Encoding", "identity");
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.contentEncoding = reply->rawHeader("Content-Encoding");
    answer.body = reply->readAll();
    reply->deleteLater();
    return answer;
}

} // namespace HttpTest
