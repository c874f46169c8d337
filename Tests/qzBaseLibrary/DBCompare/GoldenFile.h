#pragma once
// Helpers of the script parsers' corpus tests: comparing a text with its
// golden file (rewritten instead when QZ_UPDATE_GOLDEN is set), and running
// a parse that must end within a time limit.

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

namespace dbcTest {

// Expects Actual to equal the golden File; with QZ_UPDATE_GOLDEN set the
// file is written with Actual instead.
inline void ExpectGolden(const QString &Actual, const QString &File)
{
    if (qEnvironmentVariableIsSet("QZ_UPDATE_GOLDEN")) {
        QFile f(File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << File.toStdString();
        f.write(Actual.toUtf8());
        return;
    }
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << File.toStdString();
    EXPECT_EQ(Actual.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
}

// Runs Parse on a thread of its own; a parse that does not end within the
// limit fails the program, as nothing can stop it.
template <typename F>
void ExpectParseEnds(F Parse, const std::string &What)
{
    auto done = std::async(std::launch::async, Parse);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
        ADD_FAILURE() << "the parser does not end: " << What;
        std::fflush(stdout);
        std::_Exit(1);
    }
    done.get();
}

} // namespace dbcTest
