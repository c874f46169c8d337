// The server program for the printing tests (its environment makes the
// widget application), and the guard that fails and closes a modal window
// nobody answers.
#include "ModalAnswers.h"
#include "ServerEnvironment.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const bool serverEnvironment = ServerTest::UseServerEnvironment("qzPrinterTest");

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
