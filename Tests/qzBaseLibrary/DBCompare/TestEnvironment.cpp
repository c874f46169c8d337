// One core application for the whole test program: ProcessMessages runs its
// event loop.
#include "TestApplication.h"

namespace {

[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "DBCompareTest");

} // namespace
