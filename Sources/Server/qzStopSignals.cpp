#include "qzStopSignals.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace qzStopSignals {

namespace {

// The signal a stop came with, 0 before.
std::atomic<int> stopSignal{0};
// Guards the action against the stop coming while it is set.
std::mutex actionLock;
std::function<void()> stopAction;

int signalFd = -1;
int wakeFd = -1;
// Never destroyed with the statics: a process that ends without leaving
// main (exit from elsewhere) must not find it still joinable.
std::thread *reader = nullptr;

sigset_t handledSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

const char *nameOf(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "";
    }
}

void logLine(const char *format, const char *name, unsigned pid)
{
    std::fprintf(stdout, format, name, pid);
    std::fflush(stdout);
}

void received(const signalfd_siginfo &info)
{
    const int signal = int(info.ssi_signo);
    if (signal == SIGHUP) {
        logLine("qzServer 收到 %s（来自进程 %u），不做处理，继续运行\n", nameOf(signal), info.ssi_pid);
        return;
    }
    // The mark and the action under one lock: OnStop sees either the
    // stop or gives its action to it, never neither. The action runs
    // under the lock too, so that once OnStop has replaced it the earlier
    // one runs no more (it may post to an object about to go).
    const std::lock_guard lock(actionLock);
    if (stopSignal.load() != 0) {
        logLine("qzServer 收到 %s（来自进程 %u），已在停止中\n", nameOf(signal), info.ssi_pid);
        return;
    }
    stopSignal.store(signal);
    logLine("qzServer 收到 %s（来自进程 %u），正在停止\n", nameOf(signal), info.ssi_pid);
    if (stopAction)
        stopAction();
}

void readSignals()
{
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        signalfd_siginfo info;
        while (::read(signalFd, &info, sizeof info) == ssize_t(sizeof info))
            received(info);
    }
}

} // namespace

Guard::Guard()
{
    const sigset_t set = handledSignals();
    // Before anything else: from now on the signals wait for the reader,
    // whatever the program is doing.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (signalFd < 0 || wakeFd < 0) {
        std::fprintf(stderr, "qzServer 无法接收停止信号：%s\n", std::strerror(errno));
        return;
    }
    reader = new std::thread(readSignals);
}

Guard::~Guard()
{
    if (reader) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        reader->join();
        delete std::exchange(reader, nullptr);
    }
    for (int *fd : {&signalFd, &wakeFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool StopRequested()
{
    return stopSignal.load() != 0;
}

const char *StopSignalName()
{
    return nameOf(stopSignal.load());
}

void OnStop(std::function<void()> action)
{
    {
        const std::lock_guard lock(actionLock);
        if (!StopRequested()) {
            stopAction = std::move(action);
            return;
        }
        stopAction = nullptr;
    }
    // The stop came before: the action runs now.
    if (action)
        action();
}

} // namespace qzStopSignals
