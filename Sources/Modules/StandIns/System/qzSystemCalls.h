#pragma once
// The system functions' calls of the server: each runs under the wait
// cursor, and a refusal is shown in the server's words with the function's
// window kept.

#include <functional>

// Runs the call; its failure is shown as a tip. True when it ran.
bool RunShownCall(const std::function<void()> &call);
