// The client program qzClient: qzClientAppInit.h tells what it does at
// start.

#include "qzClientAppInit.h"

int main(int argc, char **argv)
{
    return qzClientAppInit::Run(argc, argv);
}
