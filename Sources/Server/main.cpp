// The application server qzServer: qzServerAppInit.h tells what it does at
// start.

#include "qzServerAppInit.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    // Without TZ glibc reads the zone file again for every local time it
    // converts, which halves the speed of reading dates from the database.
    // Set before anything makes a QDateTime.
    if (!std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 1);
    return qzServerAppInit::Run(argc, argv);
}
