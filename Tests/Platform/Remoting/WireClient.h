#pragma once
// A client that speaks the connection's bytes itself over a blocking
// socket: for tests that send what the channel never would (requests at a
// size limit, many requests at once, a greeting that trickles in).

#include "ROSuperTcp_p.h"
#include "TROBinMessage.h"
#include "TestRemoting.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QtEndian>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <utility>

class WireClient
{
public:
    explicit WireClient(quint16 port) : fFd(TestSupport::LocalSocket(port)), fConnected(fFd >= 0)
    {
        const int one = 1;
        if (fConnected)
            ::setsockopt(fFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~WireClient()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    WireClient(const WireClient &) = delete;
    WireClient &operator=(const WireClient &) = delete;

    bool Connected() const { return fConnected; }

    bool Send(const QByteArray &bytes) { return TestSupport::SendAll(fFd, bytes); }
    bool Greet() { return Send(QByteArray(ROSuperTcp::Hello, ROSuperTcp::HelloSize)) && Read(8) == Hello(); }

    // n bytes, or fewer when the connection ends or the time is up.
    QByteArray Read(qsizetype n, int ms = 10000)
    {
        QByteArray got;
        QDeadlineTimer deadline(ms);
        while (got.size() < n) {
            pollfd p{fFd, POLLIN, 0};
            if (::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0))) <= 0)
                break;
            char buffer[65536];
            const ssize_t r = ::recv(fFd, buffer, size_t(qMin<qsizetype>(n - got.size(), sizeof buffer)), 0);
            if (r <= 0)
                break;
            got.append(buffer, r);
        }
        return got;
    }
    // Whether the server closed the connection within the time.
    bool Closed(int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            pollfd p{fFd, POLLIN, 0};
            if (::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0))) <= 0)
                return false;
            char buffer[4096];
            const ssize_t r = ::recv(fFd, buffer, sizeof buffer, 0);
            if (r <= 0)
                return true;
        }
    }
    // One answer frame: its request id and message; id 0 and an empty
    // message when none came whole.
    std::pair<quint32, QByteArray> Answer(int ms = 10000)
    {
        const QByteArray prefix = Read(ROSuperTcp::PrefixSize, ms);
        if (prefix.size() != ROSuperTcp::PrefixSize)
            return {};
        const qint64 size = TROBinMessage::FrameSize(QByteArrayView(prefix).sliced(ROSuperTcp::IdSize));
        const QByteArray rest = Read(size - TROBinMessage::HeaderSize, ms);
        return {qFromLittleEndian<quint32>(prefix.constData()), prefix.sliced(ROSuperTcp::IdSize) + rest};
    }

    static QByteArray Hello() { return QByteArray(ROSuperTcp::Hello, ROSuperTcp::HelloSize); }
    static QByteArray Frame(quint32 id, const QByteArray &message)
    {
        QByteArray out(ROSuperTcp::IdSize, Qt::Uninitialized);
        qToLittleEndian<quint32>(id, out.data());
        return out + message;
    }

private:
    int fFd = -1;
    bool fConnected = false;
};

// A request of the test library's TestService from the client.
inline QByteArray TestRequest(const QUuid &client, const QString &operation,
                              const std::function<void(TROBinMessage &)> &write = {}, int compressAbove = -1)
{
    TROBinMessage m;
    m.SetClientID(client);
    if (compressAbove >= 0)
        m.SetCompressionThreshold(compressAbove);
    else
        m.SetUseCompression(false);
    m.InitializeRequestMessage(QStringLiteral("RemotingTestLib"), QStringLiteral("TestService"), operation);
    if (write)
        write(m);
    return m.Finalize();
}

// The remote exception an answer carries, class and text; empty when it
// carries none.
inline std::pair<QString, QString> RemoteError(const QByteArray &message)
{
    try {
        TROBinMessage m;
        m.ReadFromStream(message);
    } catch (const EROServerException &e) {
        return {e.ClassName(), e.Message()};
    }
    return {};
}
