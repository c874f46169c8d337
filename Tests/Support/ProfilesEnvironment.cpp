/*
 * Registers a gtest environment that builds one process-wide state (application, temporary home,
 * connection manager) and starts the server framework on it. Registration only stores the kind and
 * name; the state pointer stays null until gtest runs the environment's SetUp, so Home, HomeFile
 * and Connections must not be called earlier, for instance from static initializers. The fixture
 * then resets the shared profile list, folders and settings before each test, because the
 * framework itself is started just once.
 */
#include "ProfilesEnvironment.h"

#include "TestHome.h"

#include "DAConnectionManager.h"
#include "duAssistServer.h"
#include "qzProfileManager.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace ProfilesTest {

namespace {

struct State
{
    State(TestSupport::ApplicationKind kind, const char *programName) : app(kind, programName) {}

    // Members are built in declaration order, so the application exists before the home folder and
    // the connection manager.
    TestSupport::Application app;
    TestSupport::TempHome home{QStringLiteral("profiles")};
    TDAConnectionManager connections;
};

State *state = nullptr;

class Environment : public ::testing::Environment
{
public:
    Environment(TestSupport::ApplicationKind kind, const char *programName) : m_kind(kind), m_programName(programName)
    {
    }

    void SetUp() override
    {
        state = new State(m_kind, m_programName);
        CopyFile(BinFile(QStringLiteral("Template/Profile.Wbk")), HomeFile(QStringLiteral("Template/Profile.Wbk")));
        CopyFile(BinFile(QStringLiteral("Template/Template.wdb")), HomeFile(QStringLiteral("Template/Template.wdb")));
        // Has to precede InitFramework, which starts the HTTP server on this port.
        TdmAssistServer::SetDefaultPort(0);
        ServerFramework().InitFramework(nullptr, nullptr, nullptr, nullptr, &state->connections);
    }
    // The framework's singletons live on, and so does what they point to.
    void TearDown() override { state->home.remove(); }

private:
    TestSupport::ApplicationKind m_kind;
    // Only the pointer is kept until SetUp, so the caller's string must live that long; a literal
    // does.
    const char *m_programName;
};

} // namespace

bool UseProfilesEnvironment(TestSupport::ApplicationKind kind, const char *programName)
{
    ::testing::AddGlobalTestEnvironment(new Environment(kind, programName));
    return true;
}

QString Home() { return state->home.path(); }
QString HomeFile(const QString &relative) { return QDir(Home()).filePath(relative); }
TDAConnectionManager &Connections() { return state->connections; }
IqzProfileList &List() { return *ServerObject().GetProfileList(); }
TqzProfileManager &Manager() { return dynamic_cast<TqzProfileManager &>(*ServerObject().GetProfileManager()); }

QString CutCopy(const QString &fileName, const QString &copyName, double fraction)
{
    // The length is rounded down: 1001 bytes at 0.5 leave 500.
    const QByteArray bytes = ReadFile(fileName);
    return WriteFile(QFileInfo(fileName).absolutePath() + u'/' + copyName,
                     bytes.left(qsizetype(bytes.size() * fraction)));
}

SetAside::SetAside(const QString &fileName) : m_fileName(fileName), m_away(fileName + QStringLiteral(".away"))
{
    // QFile::rename does not overwrite, so a leftover from an aborted run would make it fail.
    QFile::remove(m_away);
    if (!QFile::rename(m_fileName, m_away))
        throw std::runtime_error("cannot set aside " + fileName.toStdString());
}

SetAside::~SetAside()
{
    // The scope's own file must go first, or the rename back would fail.
    QFile::remove(m_fileName);
    QFile::rename(m_away, m_fileName);
}

void ProfilesFixture::SetUp()
{
    for (const TqzProfilePtr &profile : List().GetInternalProfileList())
        List().RemoveProfile(profile->Name());
    List().Save();
    for (const char *folder : {"Data", "Backups", "Chosen"})
        QDir(HomeFile(QString::fromLatin1(folder))).removeRecursively();
    TqzServerObject &server = ServerObject();
    server.LoadDefault();
    server.SetBackupPath(HomeFile(QStringLiteral("Backups")));
    server.SaveConfig();
    m_programBox = TqzProfileManager::SetInformationBox([this](const QString &text, const QString &caption) {
        EXPECT_EQ(caption, QStringLiteral("提示"));
        notices << text;
    });
}

void ProfilesFixture::TearDown()
{
    // The test's box captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    TqzProfileManager::SetInformationBox(std::move(m_programBox));
    Manager().SetClock([] { return QDateTime::currentDateTime(); });
}

} // namespace ProfilesTest
