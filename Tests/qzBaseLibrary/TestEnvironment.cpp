// One application (offscreen) for the whole test program: the clipboard,
// blocking network fetches and the widgets of the XML storage need it.
#include "TestSupport.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>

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
    void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "qzBaseLibrary";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
