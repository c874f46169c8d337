/* Loaded into every test process (LD_PRELOAD, see cmake/QzTestFirebird.cmake):
 * keeps the tests away from a server that runs on the machine beside them.
 *
 * A server of the README listens on TCP 7333 (remote calls) and HTTP 7332
 * (the profile list), the ports the client and the server use when nothing
 * else is configured. A test opens every port it talks to itself, on
 * 127.0.0.1 at a port of the system's choice, so a connection to 7332 or
 * 7333 is a fault: the code took the default server instead of the one it
 * was given, and with a server running there it would read and write that
 * server's profile. Such a connection, to any address, is refused here as
 * a closed port refuses it (ECONNREFUSED) without reaching the network,
 * told on standard error, and counted: the test main fails the test during
 * which it happened (qzTestForbiddenConnections). Every other call goes on
 * to the C library unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>

static volatile int forbidden;
static volatile int lastPort;

static int ForbiddenPort(const struct sockaddr *address, socklen_t length)
{
    unsigned port = 0;
    if (!address)
        return 0;
    if (address->sa_family == AF_INET && length >= (socklen_t)sizeof(struct sockaddr_in))
        port = ntohs(((const struct sockaddr_in *)address)->sin_port);
    else if (address->sa_family == AF_INET6 && length >= (socklen_t)sizeof(struct sockaddr_in6))
        port = ntohs(((const struct sockaddr_in6 *)address)->sin6_port);
    return port == 7332 || port == 7333 ? (int)port : 0;
}

int connect(int fd, const struct sockaddr *address, socklen_t length)
{
    static int (*next)(int, const struct sockaddr *, socklen_t);
    const int port = ForbiddenPort(address, length);
    if (port) {
        __atomic_add_fetch(&forbidden, 1, __ATOMIC_SEQ_CST);
        __atomic_store_n(&lastPort, port, __ATOMIC_SEQ_CST);
        fprintf(stderr, "qzTestPortGuard: a connection to port %d was refused: a test connects only to ports it opened\n",
                port);
        errno = ECONNREFUSED;
        return -1;
    }
    if (!next)
        next = (int (*)(int, const struct sockaddr *, socklen_t))dlsym(RTLD_NEXT, "connect");
    return next(fd, address, length);
}

/* How many connections to 7332 or 7333 were refused in this process, and
 * the port of the last one. */
int qzTestForbiddenConnections(int *port)
{
    if (port)
        *port = __atomic_load_n(&lastPort, __ATOMIC_SEQ_CST);
    return __atomic_load_n(&forbidden, __ATOMIC_SEQ_CST);
}
