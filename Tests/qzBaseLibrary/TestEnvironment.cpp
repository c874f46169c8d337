// One GUI application (offscreen) for the whole test program: the clipboard
// and blocking network fetches need it.
#include "TestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

QString testTempRoot()
{
    const QString root = qEnvironmentVariable("QZ_TEST_TMP", QDir::tempPath());
    QDir().mkpath(root);
    return root;
}

namespace {

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_app = std::make_unique<QGuiApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "qzBaseLibrary";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
