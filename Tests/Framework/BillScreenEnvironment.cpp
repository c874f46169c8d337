// The server program once for the bill-screen tests: every file of the
// program shares it, each test on a copy of the demo profile of its own.
#include "ServerEnvironment.h"

namespace {

[[maybe_unused]] const bool billScreenServer = ServerTest::UseServerEnvironment("qzBillScreenTest");

} // namespace
