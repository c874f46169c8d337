// One application (offscreen) for the whole test program: the clipboard,
// blocking network fetches and the widgets of the XML storage need it.
#include "TestApplication.h"

namespace {

[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Widgets, "qzBaseLibrary");

} // namespace
