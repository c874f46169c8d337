// Every test of this program runs against one server program in the
// process (ServerEnvironment); each suite gives itself a profile of its own.

#include "ServerEnvironment.h"

[[maybe_unused]] const bool serverEnvironment = ServerTest::UseServerEnvironment("qzServerTest");
