#pragma once
// A plain TCP echo on 127.0.0.1, the yardstick of a remote call's round
// trip in benchmarks: each connection gets a thread that sends back every
// block it reads, never changing threads, so that what a call costs above
// it is what the remoting layer costs.

#include <QtCore/QString>

#include <vector>

namespace TestSupport {

// The bytes a request without parameters takes on the wire, frame header
// included: the block an echo of that call sends.
int RequestFrameSize(const QString &library, const QString &service, const QString &operation);

class TcpEcho
{
public:
    // Echoes blocks of `block` bytes; listens at a port of the system's
    // choice. Its threads live as long as the process.
    explicit TcpEcho(int block);

    quint16 Port() const { return fPort; }
    int Block() const { return fBlock; }
    // A socket connected to the echo, without Nagle's delay; the caller
    // closes it.
    int Connect() const;
    // Sends one block and reads it back; false when the echo went away.
    bool RoundTrip(int socket, std::vector<char> &buffer) const;

private:
    int fListener = -1;
    quint16 fPort = 0;
    int fBlock;
};

} // namespace TestSupport
