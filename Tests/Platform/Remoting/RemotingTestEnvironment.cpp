// One Qt application for the whole test program: the event receiver's timer
// and the server's thread run Qt event loops.
#include "TestApplication.h"

namespace {

[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "remoting-test");

} // namespace
