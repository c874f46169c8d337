#pragma once
// The Qt application of a test program: one for the whole program, made
// before the first test and gone after the last. Event loops, timers,
// sockets and the server's threads need one; widgets need a widget
// application, which runs offscreen under the tests. What an event handler
// raises goes to the application's handler of failures
// (GuardedApplication.h), as in the client program, never ends the program.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

class QCoreApplication;

namespace TestSupport {

enum class ApplicationKind { Core, Widgets };

// An application of the kind, named after the program, with the arguments
// it refers to. A widget application of a display name shows it in its
// windows' titles.
class Application
{
public:
    Application(ApplicationKind kind, const char *programName, const QString &displayName = QString());
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

private:
    QByteArray m_name;
    int m_argc = 1;
    char *m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

// Gives the test program one application of the kind for its whole run.
// Called once per program, from a namespace-scope initializer of one of its
// sources:
//     [[maybe_unused]] const bool application =
//         TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "remoting-test");
bool UseApplication(ApplicationKind kind, const char *programName, const QString &displayName = QString());

} // namespace TestSupport
