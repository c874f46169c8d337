// Runs the tests, then closes whatever a test left attached to a database
// (the test environments keep their servers to the end) and shuts the
// database engine down, as every program that opens databases does.

#include "IBCEngine.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    TIBCEngine::Shutdown();
    return result;
}
