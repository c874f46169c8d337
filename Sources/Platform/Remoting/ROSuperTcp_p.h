#pragma once
// The conversation on a super-TCP connection, shared by the server and the
// channel (docs/remoting.md, "Connections"):
//
//   client: hello, 8 bytes: "QZSC", version 1, three zero bytes
//   server: the same 8 bytes, or a refusal text (UTF-8) and the connection
//           closes
//   then, any number of times:
//   client: request id (32 bits) + a request message
//   server: the same id + the response or exception message
//
// Integers are little-endian. A client may send several requests before the
// answers come; answers carry the id of their request and may come in any
// order.

#include "TROBinMessage.h"

namespace ROSuperTcp {

constexpr char Hello[8] = {'Q', 'Z', 'S', 'C', 1, 0, 0, 0};
constexpr int HelloSize = 8;
constexpr int IdSize = 4;
// A frame's first bytes: the request id and the message header.
constexpr int PrefixSize = IdSize + TROBinMessage::HeaderSize;
// The longest refusal text a client reads.
constexpr int MaxRefusalSize = 1024;

// The operation of a poll for the events queued for the caller's session.
// '@' cannot begin an operation of a library definition.
inline constexpr char GetEventsOperation[] = "@GetEvents";
// At most this many bytes of events go in one answer to a poll; the answer
// says when more are waiting.
constexpr qint64 MaxEventBytesPerPoll = 4 * 1024 * 1024;

} // namespace ROSuperTcp
