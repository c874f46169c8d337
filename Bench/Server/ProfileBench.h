#pragma once
// What the benchmarks that work on a profile of their own through the
// embedded engine share: the size they grow it to, the run around their
// set-up, and a repetition stopped by what went wrong in the books.

#include "IBCEngine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

// The movements to grow the profile to: QZ_BENCH_MOVEMENTS, a million when
// it is not set.
inline int BenchMovements()
{
    return qEnvironmentVariableIsSet("QZ_BENCH_MOVEMENTS") ? qEnvironmentVariable("QZ_BENCH_MOVEMENTS").toInt()
                                                           : 1000000;
}

// Runs the program's benchmarks after setUp, which answers what went wrong
// (the benchmarks then skip themselves and the program fails), and
// tearDown after them.
inline int RunProfileBenchmarks(int argc, char **argv, const std::function<QString()> &setUp,
                                const std::function<void()> &tearDown, QString &error)
{
    TIBCEngine::Guard engine;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    error = setUp();
    if (!error.isEmpty())
        std::fprintf(stderr, "%s\n", error.toStdString().c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tearDown();
    return error.isEmpty() ? 0 : 1;
}

// Stops the benchmark with the problems, if any; true when it stopped.
inline bool SkipOnProblems(benchmark::State &state, const QStringList &problems)
{
    if (problems.isEmpty())
        return false;
    state.SkipWithError(problems.join(QLatin1Char('\n')).toStdString().c_str());
    return true;
}
