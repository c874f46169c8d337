// The auxiliary HTTP server as a client and curl reach it: on 127.0.0.1,
// on the port the framework's server listens on.

#include "ProfilesEnvironment.h"

#include "TRtcHttpServer.h"
#include "duAssistServer.h"
#include "qzServerCoreLib_Intf.h"
#include "qzServerFramework.h"
#include "qzUtils.h"

#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

using namespace ProfilesTest;

namespace {

// Asks the auxiliary HTTP server for functions under "/RODL" over the loopback address and checks
// the status, headers and body that come back. Get looks the port up through Port on each request,
// then fills a Reply from curl's output or, without curl, from Qt Network, in the same form either
// way. The fixture ends a test before its body when no port is found. The served definition
// belongs to the server class, not to a test, so the test that replaces it also puts it back.
struct Reply
{
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

// 0 stands for a module that is not found or is of another class; SetUp turns it into a failure.
quint16 Port()
{
    auto *server = qobject_cast<TdmAssistServer *>(ServerFramework().Module(QStringLiteral("TdmAssistServer")));
    return server ? server->HttpServer().ListeningPort() : 0;
}

// A GET of a function of "/RODL" through the curl program, or through Qt
// Network where curl is missing.
Reply Get(const QString &function, bool compressed = false)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/RODL/%2").arg(Port()).arg(function);
    Reply reply;
    if (!QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        // "-D -" sends the headers to standard output ahead of the body, so one read yields both,
        // and "-s" keeps the progress meter quiet.
        QStringList args{QStringLiteral("-s"), QStringLiteral("-D"), QStringLiteral("-"), url};
        if (compressed)
            args.prepend(QStringLiteral("--compressed"));
        QProcess curl;
        curl.start(QStringLiteral("curl"), args);
        // gtest's ASSERT macros need a void function, so a timeout is only recorded here and
        // parsing goes on.
        EXPECT_TRUE(curl.waitForFinished(30000));
        const QByteArray out = curl.readAllStandardOutput();
        // The first blank line ends the headers; the four bytes of "\r\n\r\n" belong to neither
        // part.
        const qsizetype split = out.indexOf("\r\n\r\n");
        reply.headers = out.left(split);
        reply.body = out.mid(split + 4);
        // "HTTP/1.1 404 Not Found" split at spaces has "404" at index 1; with no output value(1)
        // is empty and the status becomes 0.
        reply.status = reply.headers.split(' ').value(1).toInt();
        return reply;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Qt Network asks for compression by itself unless this header is set, so a plain answer must
    // be requested.
    if (!compressed)
        request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *answer = manager.get(request);
    // get returns at once; the local loop holds the function until the reply has finished.
    QEventLoop loop;
    QObject::connect(answer, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply.status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &[name, value] : answer->rawHeaderPairs())
        reply.headers += name + ": " + value + "\r\n";
    reply.body = answer->readAll();
    answer->deleteLater();
    return reply;
}

class AssistServer : public ProfilesFixture
{
protected:
    void SetUp() override
    {
        ProfilesFixture::SetUp();
        ASSERT_NE(Port(), 0) << "the framework's HTTP server does not listen";
    }
    // The file name comes from the length of the profile name: "nolvo" gets Data/5.WDB. Only the
    // entry is made, no file. The call inside is qualified because this member hides the free
    // function List.
    static void List(const QStringList &names)
    {
        for (const QString &name : names)
            ProfilesTest::List().AddProfile(std::make_shared<TqzProfile>(
                name, HomeFile(QStringLiteral("Data/%1.WDB").arg(name.size())), QStringLiteral("SYSDBA"), QString()));
    }
};

} // namespace

TEST_F(AssistServer, ProfileNamesLeaveTheDefaultConnectionOutAndQuoteWhatNeedsIt)
{
    const Reply none = Get(QStringLiteral("GetProfileNames"));
    EXPECT_EQ(none.status, 200);
    EXPECT_TRUE(none.body.isEmpty());

    // Four names go in and three come out, without "nolvo". The space in the third and the comma
    // in the fourth call for quotes, and quotes inside a name are doubled.
    List({QStringLiteral("nolvo"), QStringLiteral("演示账套"), QStringLiteral("分店 账套"),
          QStringLiteral("总部,\"旗舰\"店")});
    const Reply reply = Get(QStringLiteral("GetProfileNames"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.headers.contains("text/plain; charset=utf-8")) << reply.headers.toStdString();
    EXPECT_EQ(QString::fromUtf8(reply.body), QStringLiteral("演示账套,\"分店 账套\",\"总部,\"\"旗舰\"\"店\""));
    // What the client makes of it.
    EXPECT_EQ(CreateStringListFromString(QString::fromUtf8(reply.body), u','),
              (QStringList{QStringLiteral("演示账套"), QStringLiteral("分店 账套"), QStringLiteral("总部,\"旗舰\"店")}));
}

TEST_F(AssistServer, TheServiceDefinitionAndTheServerInfo)
{
    const QByteArray definition = qzServerCoreLib::Definition();
    ASSERT_GE(definition.size(), 4096);
    const Reply plain = Get(QStringLiteral("GetServerRODL"));
    EXPECT_EQ(plain.status, 200);
    EXPECT_TRUE(plain.headers.contains("application/octet-stream")) << plain.headers.toStdString();
    EXPECT_EQ(plain.body, definition);
    // With --compressed curl unpacks the body itself, so only the header shows the packing and the
    // body still equals the definition.
    const Reply packed = Get(QStringLiteral("GetServerRODL"), true);
    EXPECT_TRUE(packed.headers.toLower().contains("content-encoding: deflate")) << packed.headers.toStdString();
    EXPECT_EQ(packed.body, definition);

    // The server program hands in the definition of the library it serves.
    TdmAssistServer::SetServerRODL("<Library Name=\"qzLibrary\"/>");
    EXPECT_EQ(Get(QStringLiteral("GetServerRODL")).body, QByteArray("<Library Name=\"qzLibrary\"/>"));
    // The setter is static, so the short definition would otherwise stay for later tests.
    TdmAssistServer::SetServerRODL(definition);

    const Reply info = Get(QStringLiteral("GetServerInfo"));
    EXPECT_EQ(info.status, 204);
    EXPECT_TRUE(info.body.isEmpty());
}

TEST_F(AssistServer, AnUnknownFunctionIsAnsweredWithAnErrorAndTheServerServesOn)
{
    // The 404 names the full path asked for; the request after it shows that the server still
    // answers.
    const Reply unknown = Get(QStringLiteral("GetSecrets"));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(QString::fromUtf8(unknown.body), QStringLiteral("服务器上没有远程函数 /RODL/GetSecrets"));
    List({QStringLiteral("演示账套")});
    EXPECT_EQ(QString::fromUtf8(Get(QStringLiteral("GetProfileNames")).body), QStringLiteral("演示账套"));
}
