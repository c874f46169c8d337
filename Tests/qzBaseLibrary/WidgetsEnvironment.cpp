// One widget application (offscreen) for the whole test program of the
// library's desktop parts.
#include "TestApplication.h"

namespace {

[[maybe_unused]] const bool application = TestSupport::UseApplication(
    TestSupport::ApplicationKind::Widgets, "qzBaseLibraryWidgets", QStringLiteral("业务管理系统"));

} // namespace
