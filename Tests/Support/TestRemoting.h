#pragma once
// Both ends of a remote call over 127.0.0.1: a server listening at a port
// of the system's choice (so that parallel test runs never collide), and a
// client's channel to it.

#include "TROSuperTcpChannel.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QUuid>

#include <memory>

class TROSuperTcpServer;

namespace TestSupport {

// Sets the server to 127.0.0.1, a port of the system's choice, and starts it.
void ListenLocally(TROSuperTcpServer &server);
// A channel of the client to the server at that port of 127.0.0.1.
std::shared_ptr<TROSuperTcpChannel> LocalChannel(quint16 port, const QUuid &clientId = QUuid::createUuid());
// A port of 127.0.0.1 that nothing listens on now, for a program that must
// be told its port beforehand; 0 when none could be had.
int FreeLocalPort();
// A plain TCP connection to that port of 127.0.0.1, for bytes a test writes
// itself: the socket, or -1 when the connection was refused (the caller
// closes it).
int LocalSocket(quint16 port);
// Sends all the bytes, waiting while the peer reads; false once the
// connection fails (no signal is raised for a connection the peer closed).
bool SendAll(int socket, QByteArrayView bytes);
// Sends the bytes one at a time, intervalMs apart, as a slow peer does,
// until the peer answers or hangs up; what it answered (empty when it
// hung up or the bytes ran out first). firstByte, when given, is started
// as the first byte goes.
QByteArray SendByteByByte(int socket, QByteArrayView bytes, int intervalMs, QElapsedTimer *firstByte = nullptr);

} // namespace TestSupport
