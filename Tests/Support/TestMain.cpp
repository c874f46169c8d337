// Runs the tests, then closes whatever a test left attached to a database
// (the test environments keep their servers to the end) and shuts the
// database engine down, as every program that opens databases does.
//
// QZ_TEST_FILE=<file name> runs only the tests defined in that source file
// of the program: a test program of several files is registered with CTest
// once per file this way (qz_add_test ... TEST_PER_FILE), so that CTest runs
// the files side by side. A --gtest_filter given on the command line wins.
//
// The program run by hand takes the environment CTest gives it from the file
// "<program>.env" beside it (qz_add_test writes it): each variable the
// caller did not set.
//
// A test during which the process tried to connect to port 7332 or 7333
// (refused by the port guard loaded into every test process,
// Tests/Support/PortGuard.c) fails; one outside every test fails the
// program.

#include "IBCEngine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

bool EndsWithFile(const char *path, const std::string &file)
{
    const std::string p = path ? path : "";
    if (p.size() < file.size() || p.compare(p.size() - file.size(), file.size(), file) != 0)
        return false;
    return p.size() == file.size() || p[p.size() - file.size() - 1] == '/';
}

// The filter that selects the tests of one source file, or an empty string
// when the program defines no test there (a misspelt file name must not
// pass as a run of zero tests).
std::string FilterForFile(const std::string &file)
{
    std::string filter;
    const testing::UnitTest &all = *testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const testing::TestSuite &suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo &test = *suite.GetTestInfo(j);
            if (!EndsWithFile(test.file(), file))
                continue;
            if (!filter.empty())
                filter += ':';
            filter += std::string(test.test_suite_name()) + '.' + test.name();
        }
    }
    return filter;
}

// Sets each variable of the program's ".env" file that the environment
// lacks. Libraries to load first (LD_PRELOAD) work only in a new image of
// the program: it is started again with them (with the variable set, the
// new image starts no other).
void TakeTestEnvironment(char **argv)
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return;
    program[length] = '\0';
    std::ifstream file(std::string(program) + ".env");
    bool preload = false;
    for (std::string line; std::getline(file, line);) {
        const std::string::size_type equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        const std::string name = line.substr(0, equals);
        if (std::getenv(name.c_str()))
            continue;
        setenv(name.c_str(), line.substr(equals + 1).c_str(), 1);
        preload = preload || name == "LD_PRELOAD";
    }
    if (preload)
        execv(program, argv); // when it fails, the tests run without them
}

// The port guard's count of refused connections, and the last one's port;
// 0 when the guard is not loaded.
int ForbiddenConnections(int *port)
{
    using Count = int (*)(int *);
    static const auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "qzTestForbiddenConnections"));
    return count ? count(port) : 0;
}

// Fails the test during which the process connected to a server's default
// port: no test talks to a port it did not open.
class PortGuardListener : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo &) override
    {
        const int now = ForbiddenConnections(nullptr);
        m_outside += now - m_seen;
        m_seen = now;
    }
    void OnTestEnd(const testing::TestInfo &) override
    {
        int port = 0;
        const int now = ForbiddenConnections(&port);
        EXPECT_EQ(now, m_seen) << "the test connected to port " << port
                               << ", the default port of a server that may run beside the tests, "
                                  "instead of the server it was given";
        m_seen = now;
    }
    // Connections outside every test (an environment's set-up or tear-down).
    int Outside() const { return m_outside + ForbiddenConnections(nullptr) - m_seen; }

private:
    int m_seen = 0;
    int m_outside = 0;
};

} // namespace

int main(int argc, char **argv)
{
    TakeTestEnvironment(argv);
    testing::InitGoogleTest(&argc, argv);
    if (const char *file = std::getenv("QZ_TEST_FILE"); file && *file) {
        const std::string filter = FilterForFile(file);
        if (filter.empty()) {
            fprintf(stderr, "QZ_TEST_FILE: no test of this program is defined in %s\n", file);
            return 1;
        }
        if (GTEST_FLAG_GET(filter) == "*")
            GTEST_FLAG_SET(filter, filter);
    }
    auto *guard = new PortGuardListener;
    testing::UnitTest::GetInstance()->listeners().Append(guard);
    int result = RUN_ALL_TESTS();
    if (const int outside = guard->Outside(); outside > 0) {
        fprintf(stderr, "%d connection(s) to port 7332 or 7333 outside the tests\n", outside);
        result = 1;
    }
    TIBCEngine::Shutdown();
    return result;
}
