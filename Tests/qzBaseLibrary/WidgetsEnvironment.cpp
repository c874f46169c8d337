// One widget application (offscreen) for the whole test program of the
// library's desktop parts.
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

class WidgetsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setApplicationDisplayName(QStringLiteral("业务管理系统"));
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[24] = "qzBaseLibraryWidgets";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

} // namespace
