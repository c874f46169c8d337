#pragma once
// The benchmarks' relay that counts the bytes each way: the test-support
// library's relay.

#include "TcpRelay.h"

using ByteCountingRelay = TestSupport::TcpRelay;
