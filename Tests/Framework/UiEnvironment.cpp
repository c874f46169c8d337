// One widget application (offscreen) for the client's forms and controls,
// and the guard that fails and closes a modal window nobody answers.
#include "ModalAnswers.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Widgets, "qzFWCoreUi", QStringLiteral("业务管理系统"));

[[maybe_unused]] const bool guard = UseUnaskedModalGuard();

} // namespace
