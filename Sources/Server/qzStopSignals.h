#pragma once
// The signals a service manager sends the server program, handled from the
// first instruction of main to the end of the process:
//
// - SIGTERM and SIGINT ask the program to stop: the signal is written to
//   the log (stdout) with the process that sent it, StopRequested()
//   becomes true and the action given to OnStop runs, once. The start
//   looks at StopRequested() between its steps and ends in order with 0;
//   the running program's action ends its event loop. A further stop
//   signal is only logged.
// - SIGHUP is logged and changes nothing: the server keeps no log file of
//   its own to reopen (its log is stdout and stderr).
//
//     int main(int argc, char **argv)
//     {
//         qzStopSignals::Guard stopSignals;   // the first statement
//         ...
//         qzStopSignals::OnStop([] { /* end the event loop */ });
//     }
//
// The three signals are blocked in every thread of the process (threads
// inherit the mask of the thread that starts them, and every thread is
// started after the guard) and read by a thread of this unit. No handler
// of a library - the database engine installs its own for SIGINT and
// SIGTERM, which shuts the engine down under the program - ever sees
// them, no system call is interrupted by them, and none is lost between
// two steps of the start.

#include <functional>

namespace qzStopSignals {

// Blocks the signals and starts reading them; from its end on, the signals
// are read no more (they stay blocked until the process ends).
class Guard
{
public:
    Guard();
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

// Whether SIGTERM or SIGINT came.
bool StopRequested();
// The name of the stop signal that came ("SIGTERM", "SIGINT"); empty
// before.
const char *StopSignalName();
// The action of the stop: runs on the thread that reads the signals when
// the stop comes, or at once on the caller's thread when it came already.
// Replaces the earlier action, which runs no more once this returns; an
// empty one does nothing. An action must be short and must not call
// OnStop.
void OnStop(std::function<void()> action);

} // namespace qzStopSignals
