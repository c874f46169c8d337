/*
 * Gives a test program its single Qt application through a googletest environment. UseApplication
 * only registers the environment; the application itself is built when the test run calls SetUp
 * and destroyed in TearDown, so no test may touch Qt's application object before the run starts.
 */
#include "TestApplication.h"

#include "GuardedApplication.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace TestSupport {

Application::Application(ApplicationKind kind, const char *programName, const QString &displayName)
    : m_name(programName)
{
    // The application keeps argc by reference and argv by pointer: both are
    // members, made before it and gone after it.
    m_argv[0] = m_name.data();
    if (kind == ApplicationKind::Widgets) {
        m_app = std::make_unique<TGuardedApplication<QApplication>>(m_argc, m_argv);
        if (!displayName.isEmpty())
            QApplication::setApplicationDisplayName(displayName);
    } else {
        m_app = std::make_unique<TGuardedApplication<QCoreApplication>>(m_argc, m_argv);
    }
}

// Defaulted here because the header only forward-declares QCoreApplication, and the unique_ptr
// needs the complete type to delete it.
Application::~Application() = default;

namespace {

class ApplicationEnvironment : public ::testing::Environment
{
public:
    ApplicationEnvironment(ApplicationKind kind, const char *programName, const QString &displayName)
        : m_kind(kind), m_programName(programName), m_displayName(displayName)
    {
    }
    void SetUp() override { m_app = std::make_unique<Application>(m_kind, m_programName, m_displayName); }
    void TearDown() override { m_app.reset(); }

private:
    ApplicationKind m_kind;
    // Kept as a pointer until SetUp reads it, so the caller's text must live that long; a string
    // literal does.
    const char *m_programName;
    QString m_displayName;
    std::unique_ptr<Application> m_app;
};

} // namespace

bool UseApplication(ApplicationKind kind, const char *programName, const QString &displayName)
{
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment(kind, programName, displayName));
    return true;
}

} // namespace TestSupport
