#pragma once
// The request messages that clients send through a TcpRelay, read out of
// the bytes of each connection as the server reads them: the greeting,
// then frames of a request id and a message (docs/remoting.md). For tests
// of what a client puts on the wire to the real server.
//
//     TestSupport::TcpRelay relay(server.Port());
//     TestSupport::RequestLog log(relay);
//     ... the client connects to relay.Port() and calls ...
//     for (const QByteArray &bytes : log.Requests(u"SaveBillData")) ...

#include "TcpRelay.h"

#include "ROSuperTcp_p.h"
#include "TROBinMessage.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>

namespace TestSupport {

class RequestLog
{
public:
    explicit RequestLog(TcpRelay &relay)
    {
        relay.OnToServer = [this](int connection, QByteArrayView bytes) { take(connection, bytes); };
    }

    // The messages sent so far, oldest first; with an operation name only
    // the requests of that operation.
    QList<QByteArray> Requests(QStringView operation = {}) const
    {
        const QMutexLocker lock(&m_lock);
        if (operation.isEmpty())
            return m_requests;
        QList<QByteArray> found;
        for (const QByteArray &bytes : m_requests) {
            TROBinMessage message;
            message.ReadFromStream(bytes);
            if (message.MessageName() == operation)
                found << bytes;
        }
        return found;
    }
    void Clear()
    {
        const QMutexLocker lock(&m_lock);
        m_requests.clear();
    }

private:
    void take(int connection, QByteArrayView bytes)
    {
        const QMutexLocker lock(&m_lock);
        Connection &c = m_connections[connection];
        c.pending.append(bytes);
        if (!c.greeted) {
            if (c.pending.size() < ROSuperTcp::HelloSize)
                return;
            c.pending.remove(0, ROSuperTcp::HelloSize);
            c.greeted = true;
        }
        while (c.pending.size() >= ROSuperTcp::PrefixSize) {
            const QByteArrayView header =
                QByteArrayView(c.pending).sliced(ROSuperTcp::IdSize, TROBinMessage::HeaderSize);
            const qint64 size = TROBinMessage::FrameSize(header);
            if (c.pending.size() < ROSuperTcp::IdSize + size)
                return;
            m_requests << c.pending.mid(ROSuperTcp::IdSize, size);
            c.pending.remove(0, ROSuperTcp::IdSize + size);
        }
    }

    struct Connection
    {
        bool greeted = false;
        QByteArray pending;
    };
    mutable QMutex m_lock;
    QMap<int, Connection> m_connections;
    QList<QByteArray> m_requests;
};

} // namespace TestSupport
