#pragma once
// Waiting for a child process as long as it works. A busy machine (other
// programs at a load of 20 or 45 on 8 cores) stretches a backup, a restore
// or a template build far past any figure a test could name, while a
// process that is stuck (waiting on a lock nobody gives back) uses no
// processor time and reads and writes nothing: the wait ends when the
// process ends, or when neither it nor a process below it did anything of
// the kind for the stall limit.
// CTest's time limit bounds the whole test.

#include <QtCore/QProcess>

namespace TestSupport {

// Two minutes without processor time or a byte read or written.
inline constexpr int ProcessStallLimitMs = 120000;

// True when the process ended (or never ran); false when it stopped
// working for stallMs and is still there (it is left running).
bool WaitWhileWorking(QProcess &process, int stallMs = ProcessStallLimitMs);

} // namespace TestSupport
