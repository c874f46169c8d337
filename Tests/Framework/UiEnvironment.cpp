// One widget application (offscreen) for the client's forms and controls,
// and the guard that fails and closes a modal window nobody answers.
#include "ModalAnswers.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Widgets, "qzFWCoreUi", QStringLiteral("业务管理系统"));

class Guard : public ::testing::Environment
{
public:
    void SetUp() override { m_guard = std::make_unique<UnaskedModalGuard>(); }
    void TearDown() override { m_guard.reset(); }

private:
    std::unique_ptr<UnaskedModalGuard> m_guard;
};

[[maybe_unused]] ::testing::Environment *const guard = ::testing::AddGlobalTestEnvironment(new Guard);

} // namespace
