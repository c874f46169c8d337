// The server program for the bill printing tests (its environment makes the
// widget application), and the guard that fails and closes a modal window
// nobody answers.
#include "ModalAnswers.h"
#include "ServerEnvironment.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const bool serverEnvironment = ServerTest::UseServerEnvironment("qzBillPrinterTest");

[[maybe_unused]] const bool guard = UseUnaskedModalGuard();

} // namespace
