// Loads the embedded Firebird engine and prints its version: the check that
// stands for the server's test of the database service. With a host name as
// the argument it asks that server's service manager instead.

#include "IBCConnection.h"
#include "IBCEngine.h"
#include "IBCError.h"

#include <cstdio>

int main(int argc, char **argv)
{
    TIBCEngine::Guard engine;
    const QString host = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try {
        const QString version = TIBCConnection::EngineVersion(host);
        std::printf("Firebird engine %s: %s\n", host.isEmpty() ? "(embedded)" : qPrintable(host),
                    qPrintable(version));
        return 0;
    } catch (const EIBCError &e) {
        std::fprintf(stderr, "The Firebird engine could not be loaded: %s\n", qPrintable(e.Message()));
        return 1;
    }
}
