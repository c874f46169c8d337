#pragma once
// Keeps a client benchmark from hanging: a modal window that nobody
// answers, or a step that never comes back, ends the run with a message
// instead.
//
// - Modal windows are answered with ModalAnswers, as in the tests; while no
//   answers are awaited, an UnaskedModalGuard closes any modal window. What
//   those helpers report as a test failure ends the benchmark here, with
//   the window's class, title and text, and exit status 1.
// - A Deadline names the step under way (set-up, a benchmark); a step that
//   is not over within its time ends the run with its name and exit status
//   2, from a thread of its own, so a call that never returns is caught too.

#include "ClerkClient.h"
#include "ModalAnswers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace BenchGuard {

// Any failure that the modal-window helpers report ends the run.
class ExitOnFailure : public ::testing::EmptyTestEventListener
{
public:
    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (!result.failed())
            return;
        std::fprintf(stderr, "benchmark stopped: %s\n", result.message());
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
};

// The run's guard: modal windows answered or closed loudly, and a time
// limit on the step under way.
class Guard
{
public:
    Guard()
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ExitOnFailure);
        m_watch = std::thread([this] { watch(); });
    }
    ~Guard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_watch.join();
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

    // The step under way and how long it may take; an empty name: none.
    void Step(const std::string &name, std::chrono::seconds limit)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_step = name;
            m_until = std::chrono::steady_clock::now() + limit;
        }
        m_changed.notify_all();
    }
    void Done() { Step(std::string(), std::chrono::seconds(0)); }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (m_step.empty()) {
                m_changed.wait(lock);
                continue;
            }
            if (m_changed.wait_until(lock, m_until) == std::cv_status::timeout && !m_step.empty() &&
                std::chrono::steady_clock::now() >= m_until) {
                std::fprintf(stderr, "benchmark stopped: \"%s\" did not finish in time\n", m_step.c_str());
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(2);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_step;
    std::chrono::steady_clock::time_point m_until;
    bool m_stop = false;
    std::thread m_watch;
};

} // namespace BenchGuard

// Runs the benchmarks with the client made after the application, under a
// guard: the set-up within setUpLimit, the benchmarks together within
// runLimit, and no modal window left unanswered.
template <class Client>
int RunGuardedClientBenchmarks(int argc, char **argv, std::unique_ptr<Client> &client,
                               std::chrono::seconds setUpLimit, std::chrono::seconds runLimit)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchGuard::Guard guard;
    TIBCEngine::Guard engine;
    QApplication app(argc, argv);
    UnaskedModalGuard unasked;
    guard.Step("set-up", setUpLimit);
    client = std::make_unique<Client>();
    guard.Done();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    guard.Step("the benchmarks", runLimit);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    guard.Step("the client's end", setUpLimit);
    client.reset();
    guard.Done();
    return 0;
}
