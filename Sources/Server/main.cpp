// The application server qzServer: qzServerAppInit.h tells what it does at
// start.

#include "qzServerAppInit.h"
#include "qzStopSignals.h"

#include "IBCEngine.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    // First of all: a stop signal at any moment from here on is the
    // program's to handle (qzStopSignals.h).
    const qzStopSignals::Guard stopSignals;
    // Without TZ glibc reads the zone file again for every local time it
    // converts, which halves the speed of reading dates from the database.
    // Set before anything makes a QDateTime.
    if (!std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 1);
    // Once the server has stopped, whatever is still attached closes and
    // the database engine shuts down, before any static destructor runs.
    TIBCEngine::Guard engine;
    return qzServerAppInit::Run(argc, argv);
}
