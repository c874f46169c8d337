/*
 * Runs one server inside the test process for the whole test program and gives the tests helpers
 * to reach, fill and reset it. A global test environment builds the shared state in SetUp: a Qt
 * application, a temporary home folder, a clock moved by hand and a data module listening on
 * loopback. Helpers that read this state need SetUp to have run. Tests put profile databases into
 * the home folder, open channels to the listener or write logged-in sessions directly into the
 * session manager.
 */
#include "ServerEnvironment.h"

#include "ModalAnswers.h"

#include "fServerDataModule.h"
#include "fServerForm.h"
#include "qzHomeFolder.h"
#include "qzProfileIntf.h"
#include "qzServerObject.h"
#include "qzSessions.h"
#include "qzToolObject.h"

#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

#include "duAssistServer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <atomic>

namespace ServerTest {

namespace {

struct State
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // members are declared before it and stay beside it.
    int argc = 1;
    char name[16] = "qzServerTest";
    char *argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    // No modal window may wait for an answer that never comes.
    UnaskedModalGuard modalGuard;
    QTemporaryDir home{qEnvironmentVariable("QZ_TEST_TMP", QDir::tempPath()) + QStringLiteral("/server-XXXXXX")};
    // Milliseconds since the epoch, starting at 2024-03-01 09:00 UTC, which is 1709283600000.
    std::atomic<qint64> clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch()};
    std::unique_ptr<TServerDataModule> dataModule;
};

State *state = nullptr;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QTemporaryDir does not create missing parent folders, so this has to precede the
        // construction of State.
        QDir().mkpath(qEnvironmentVariable("QZ_TEST_TMP", QDir::tempPath()));
        state = new State;
        ASSERT_TRUE(state->home.isValid());
        // Otherwise a test that closes its last window would ask the application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        SetHomeFolder(state->home.path());
        QDir(state->home.path()).mkpath(QStringLiteral("Data"));
        QDir(state->home.path()).mkpath(QStringLiteral("Config"));
        // Nothing of the tests reaches out to the internet.
        TServerForm::SetPublicAddressLookup(nullptr);
        TdmAssistServer::SetDefaultPort(0);
        state->dataModule = std::make_unique<TServerDataModule>();
        // The function reads the shared clock at each call, so AdvanceClock takes effect without
        // setting it again.
        state->dataModule->SessionManager().SetClock(
            [] { return QDateTime::fromMSecsSinceEpoch(state->clock.load(), Qt::UTC); });
        // The tests drive the session timer themselves.
        state->dataModule->ckSessionTimer().stop();
        state->dataModule->Server().SetAddress(QHostAddress::LocalHost);
        // Port 0 lets the system pick a free port, so parallel runs do not collide; NewChannel
        // asks the server for the port actually in use.
        state->dataModule->Server().SetPort(0);
        state->dataModule->Server().SetActive(true);
    }

    // The framework's singletons live on and point to the data module's
    // components, so the data module stays; only the listener stops.
    void TearDown() override
    {
        state->dataModule->Server().SetActive(false);
        // State is never deleted, so the temporary folder's destructor does not run and the
        // removal has to be explicit.
        state->home.remove();
    }
};

// Registered during static initialization, before the tests run; the test framework owns the
// object and deletes it.
[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

TServerDataModule &DataModule() { return *state->dataModule; }
QString Home() { return state->home.path(); }

void AdvanceClock(qint64 milliseconds)
{
    state->clock += milliseconds;
}

std::shared_ptr<TROSuperTcpChannel> NewChannel(const QUuid &clientId)
{
    auto channel = std::make_shared<TROSuperTcpChannel>();
    channel->SetHost(QStringLiteral("127.0.0.1"));
    channel->SetPort(state->dataModule->Server().Port());
    channel->SetClientID(clientId);
    return channel;
}

// Makes a session look logged in without a password check or a remote call. A known clientId gets
// its existing session back with the values overwritten.
std::shared_ptr<TROSession> LogIn(const QUuid &clientId, qint64 userId, const QString &profile,
                                  const QString &userName, const QString &address)
{
    auto session = state->dataModule->SessionManager().FindOrCreateSession(clientId);
    session->SetValue(QStringLiteral("ClientAddress"), address);
    session->SetValue(QStringLiteral("ConnectionName"), profile);
    session->SetValue(QStringLiteral("UserID"), QString::number(userId));
    // Pads to at least four digits: 7 becomes "0007", while 10101 stays as it is.
    session->SetValue(QStringLiteral("UserCode"), QStringLiteral("%1").arg(userId, 4, 10, QLatin1Char('0')));
    session->SetValue(QStringLiteral("UserName"), userName);
    SessionObjectList().AddSession(session);
    return session;
}

void LogOutEveryone()
{
    SessionObjectList().ClearSessions(false);
    state->dataModule->SessionManager().ClearSessions(false);
    ProcessEvents();
}

QString CopyDemoProfile(const QString &fileName)
{
    const QString file = QDir(Home()).filePath(QStringLiteral("Data/") + fileName);
    // QFile::copy refuses to overwrite, so a copy left by an earlier test must go first.
    QFile::remove(file);
    if (!QFile::copy(QDir(QStringLiteral(QZ_BIN_DIR)).filePath(QStringLiteral("Data/Demo.WDB")), file))
        throw std::runtime_error("the demo profile cannot be copied");
    // The copy takes over the source's permissions; a read-only demo file would otherwise give a
    // database that cannot be written.
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file;
}

void ListProfiles(const QList<std::pair<QString, QString>> &profiles)
{
    // Starts empty, so profiles from an earlier call are not carried over.
    TDAConnectionManager definitions;
    for (const auto &[name, file] : profiles)
        definitions.AddConnection(TDAConnectionDefinition(
            name, TDAConnectionString::Build(QString(), file, QStringLiteral("SYSDBA"), TqzToolObject::AdminPassword()),
            name == QStringLiteral("Nolvo")));
    definitions.SaveToFile(QDir(Home()).filePath(QStringLiteral("Config/Profiles.xml")));
    ServerObject().GetProfileList()->Load();
}

void SetProfileVersion(const QString &databaseFile, const QString &version)
{
    // The version goes into the SQL text as it is, so it must hold no single quote. Without a
    // ProfileVersion row the update changes nothing and reports no error.
    ExecSQL(databaseFile,
            QStringLiteral("update SYSCONFIG set CURVALUE = '%1' where NAME_ = 'ProfileVersion'").arg(version));
}

// A connection of the administrator's to a database file.
static void connectAsAdministrator(TIBCConnection &connection, const QString &databaseFile)
{
    connection.SetDatabase(databaseFile);
    connection.SetUsername(QStringLiteral("SYSDBA"));
    connection.SetPassword(TqzToolObject::AdminPassword());
    connection.Connect();
}

void ExecSQL(const QString &databaseFile, const QString &sql)
{
    TIBCConnection connection;
    connectAsAdministrator(connection, databaseFile);
    connection.ExecSQL(sql);
}

QVariant Value(const QString &databaseFile, const QString &sql)
{
    TIBCConnection connection;
    connectAsAdministrator(connection, databaseFile);
    TIBCQuery query(connection);
    query.SetSQL(sql);
    query.Open();
    // Gives the first column of the first row, or an invalid QVariant when there is no row.
    return query.Eof() ? QVariant() : query.Field(0).Value();
}

void ProcessEvents()
{
    // Handlers may post further events, hence several passes. None of them waits, so work that
    // arrives later stays pending.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace ServerTest
