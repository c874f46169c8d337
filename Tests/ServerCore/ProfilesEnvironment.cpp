/*
 * Prepares a temporary home folder and the framework for the profile manager's tests, without a
 * server or sessions, and supplies the file and database helpers those tests use. A global
 * environment creates the shared State once, fills in the templates and initialises the framework.
 * ProfilesFixture then brings profiles, folders and settings back to a known start before each
 * test. The path helpers and accessors read State, so they need the environment's SetUp to have
 * run.
 */
#include "ProfilesEnvironment.h"

#include "DAConnectionManager.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "duAssistServer.h"
#include "qzHomeFolder.h"
#include "qzProfileManager.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#ifdef QZ_TEST_WIDGETS
#include <QtWidgets/QApplication>
#endif

namespace ProfilesTest {

namespace {

// The order matters: Qt's application object keeps a reference to argc and uses argv for as long
// as it lives, so both are members declared ahead of app.
struct State
{
    int argc = 1;
    // A writable array, since argv takes char pointers that are not const; argv ends with the
    // usual null.
    char name[24] = "qzProfileManagerTest";
    char *argv[2] = {name, nullptr};
#ifdef QZ_TEST_WIDGETS
    QApplication app{argc, argv}; // the dialogs' tests
#else
    QCoreApplication app{argc, argv};
#endif
    // Qt replaces the XXXXXX with characters that make the folder unique, so parallel runs don't
    // share a home.
    QTemporaryDir home{qEnvironmentVariable("QZ_TEST_TMP", QDir::tempPath()) + QStringLiteral("/profiles-XXXXXX")};
    TDAConnectionManager connections;
};

State *state = nullptr;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QTemporaryDir doesn't create missing parents, so the base folder must exist before State
        // is constructed.
        QDir().mkpath(qEnvironmentVariable("QZ_TEST_TMP", QDir::tempPath()));
        state = new State;
        // A fatal failure here leaves SetUp, and gtest then runs none of the tests.
        ASSERT_TRUE(state->home.isValid());
        SetHomeFolder(state->home.path());
        CopyFile(BinFile(QStringLiteral("Template/Profile.Wbk")), HomeFile(QStringLiteral("Template/Profile.Wbk")));
        CopyFile(BinFile(QStringLiteral("Template/Template.wdb")), HomeFile(QStringLiteral("Template/Template.wdb")));
        TdmAssistServer::SetDefaultPort(0);
        // These tests have no remoting: of the components, just the connection manager is given.
        ServerFramework().InitFramework(nullptr, nullptr, nullptr, nullptr, &state->connections);
    }
    // The framework's singletons live on, and so does what they point to.
    void TearDown() override { state->home.remove(); }
};

[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new Environment);

std::unique_ptr<TIBCConnection> connect(const QString &databaseFile)
{
    auto connection = std::make_unique<TIBCConnection>();
    connection->SetDatabase(databaseFile);
    connection->SetUsername(QStringLiteral("SYSDBA"));
    connection->Connect();
    return connection;
}

} // namespace

QString Home() { return state->home.path(); }
// An absolute argument comes back unchanged, as QDir::filePath does not prefix it.
QString HomeFile(const QString &relative) { return QDir(Home()).filePath(relative); }
QString BinFile(const QString &relative) { return QDir(QStringLiteral(QZ_BIN_DIR)).filePath(relative); }
TDAConnectionManager &Connections() { return state->connections; }
IqzProfileList &List() { return *ServerObject().GetProfileList(); }
// Throws std::bad_cast if the server object holds another kind of profile manager.
TqzProfileManager &Manager() { return dynamic_cast<TqzProfileManager &>(*ServerObject().GetProfileManager()); }

void CopyFile(const QString &source, const QString &destination)
{
    QDir().mkpath(QFileInfo(destination).absolutePath());
    // QFile::copy refuses to overwrite, so an older file goes first. Source and destination must
    // therefore differ.
    QFile::remove(destination);
    if (!QFile::copy(source, destination))
        throw std::runtime_error("cannot copy " + source.toStdString());
    // The copy takes over the source's permissions; a read-only source would otherwise leave a
    // file the tests can't change.
    QFile(destination).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void Execute(const QString &databaseFile, const QString &sql)
{
    // The connection object lasts just to the end of this statement.
    connect(databaseFile)->ExecSQL(sql);
}

QVariant Value(const QString &databaseFile, const QString &sql)
{
    // Answers the first column of the first row, or an invalid QVariant if there is no row. The
    // query is declared after the connection it uses, so it is destroyed before it.
    auto connection = connect(databaseFile);
    TIBCQuery query(*connection);
    query.SetSQL(sql);
    query.Open();
    return query.Eof() ? QVariant() : query.Field(0).Value();
}

QByteArray ReadFile(const QString &fileName)
{
    QFile file(fileName);
    // A file that can't be opened gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString WriteFile(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    // Opening for writing truncates an existing file; a short write throws as well.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + fileName.toStdString());
    return fileName;
}

QString CutCopy(const QString &fileName, const QString &copyName, double fraction)
{
    // Makes a truncated file beside the original. The length is rounded down: 0.5 of 1001 bytes
    // keeps 500.
    const QByteArray bytes = ReadFile(fileName);
    return WriteFile(QFileInfo(fileName).absolutePath() + u'/' + copyName,
                     bytes.left(qsizetype(bytes.size() * fraction)));
}

SetAside::SetAside(const QString &fileName) : m_fileName(fileName), m_away(fileName + QStringLiteral(".away"))
{
    // A leftover from an earlier run would make the rename fail. If the rename does fail, the
    // constructor throws and the destructor never runs.
    QFile::remove(m_away);
    if (!QFile::rename(m_fileName, m_away))
        throw std::runtime_error("cannot set aside " + fileName.toStdString());
}

SetAside::~SetAside()
{
    // Whatever the test put in the file's place is removed, because rename does not replace an
    // existing file.
    QFile::remove(m_fileName);
    QFile::rename(m_away, m_fileName);
}

void ProfilesFixture::SetUp()
{
    // The list is returned by value, so removing profiles inside the loop does not disturb the
    // iteration.
    for (const TqzProfilePtr &profile : List().GetInternalProfileList())
        List().RemoveProfile(profile->Name());
    List().Save();
    for (const char *folder : {"Data", "Backups", "Chosen"})
        QDir(HomeFile(QString::fromLatin1(folder))).removeRecursively();
    TqzServerObject &server = ServerObject();
    server.LoadDefault();
    // Set after LoadDefault, so the defaults can't replace it, and before SaveConfig, so it is
    // saved. The folder itself was just deleted and is not created here.
    server.SetBackupPath(HomeFile(QStringLiteral("Backups")));
    server.SaveConfig();
    // Notices are collected for the test to examine instead of being shown, and each caption is
    // checked on the way.
    TqzProfileManager::SetInformationBox([this](const QString &text, const QString &caption) {
        EXPECT_EQ(caption, QStringLiteral("提示"));
        notices << text;
    });
}

void ProfilesFixture::TearDown()
{
    // The handler captured this fixture, which is destroyed after the test, while the manager
    // lives on; the clock a test may have set is replaced for the same reason.
    TqzProfileManager::SetInformationBox(nullptr);
    Manager().SetClock([] { return QDateTime::currentDateTime(); });
}

} // namespace ProfilesTest
