// The server program once for the framework's tests against it: every file
// of the program shares it, each test or suite on a copy of the demo profile
// of its own.
#include "ServerEnvironment.h"

namespace {

[[maybe_unused]] const bool frameworkServer = ServerTest::UseServerEnvironment("qzFrameworkRemoteTest");

} // namespace
