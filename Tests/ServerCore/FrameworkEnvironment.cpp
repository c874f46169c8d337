/*
 * Sets up one server framework for the whole test program and hands it to the tests through free
 * functions. A global gtest environment builds a single State on the heap, wires its session
 * manager, event repository, server and connection manager together, then starts listening. The
 * accessors at the end dereference that State, so they work only once the environment's SetUp has
 * run. Profiles are kept nowhere but in the connection manager: the profile list given to the
 * framework translates its definitions to profiles and back.
 */
#include "FrameworkEnvironment.h"

#include "TestApplication.h"
#include "TestFolders.h"
#include "TestHome.h"
#include "TestRemoting.h"
#include "TestSessions.h"

#include "DAConnectionString.h"
#include "duAssistServer.h"
#include "qzProfileIntf.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"
#include "qzSessions.h"

#include "TROBinMessage.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <atomic>

namespace FrameworkTest {

namespace {

// Listed: the connection manager has a definition of the name (which is
// what loading Profiles.xml makes of each profile); exists: and its
// database file is there.
class ConnectionProfileList : public IqzProfileList
{
public:
    // The list holds no data of its own: each query reads the connection manager again, so a
    // definition a test adds or removes there shows at once, and Load and Save have nothing to do.
    bool GetHasProfiles() override { return Connections().ConnectionCount() > 0; }
    TqzProfiles GetInternalProfileList() override
    {
        TqzProfiles profiles;
        for (const TDAConnectionDefinition &definition : Connections().Connections())
            profiles << profileOf(definition);
        return profiles;
    }
    int GetProfileCount() override { return Connections().ConnectionCount(); }
    void Load() override {}
    void Save() override {}
    void RefreshProfileVersions(const QString &) override {}
    bool RefreshProfileVersions(bool) override { return false; }
    void AddProfile(const TqzProfilePtr &profile) override
    {
        // Only the name and the connection string are kept; whatever else the profile object
        // carries is not found again by FindProfile.
        Connections().AddConnection(TDAConnectionDefinition(profile->Name(), profile->BuildConnectionString()));
    }
    void RemoveProfile(const QString &name) override { Connections().RemoveConnection(name); }
    TqzProfilePtr FindProfile(const QString &name) override
    {
        const auto definition = Connections().FindConnection(name);
        // An unlisted name gives a null pointer, so callers must check it.
        return definition ? profileOf(*definition) : TqzProfilePtr();
    }
    bool ProfileExists(const QString &name) override
    {
        const auto definition = Connections().FindConnection(name);
        return definition && QFile::exists(TDAConnectionString(definition->ConnectionString).Database());
    }

private:
    // Builds a new profile object on each call from the parts of the connection string. Changing
    // the result leaves the definition as it was.
    static TqzProfilePtr profileOf(const TDAConnectionDefinition &definition)
    {
        const TDAConnectionString connection(definition.ConnectionString);
        return std::make_shared<TqzProfile>(definition.Name, connection.Database(), connection.UserID(),
                                            connection.Password(), connection.Server());
    }
};

// Members are built in the order written: the application comes before the objects that may need
// it, and sessions before events, which takes its address.
struct State
{
    TestSupport::Application app{TestSupport::ApplicationKind::Core, "qzServerFrameworkTest"};
    TestSupport::TempHome home{QStringLiteral("framework")};
    // Starts at 2024-03-01 09:00 UTC and stands still until AdvanceClock. Atomic, so a read on
    // another thread while a test moves it is no data race.
    std::atomic<qint64> clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch()};
    TROInMemorySessionManager sessions;
    TROInMemoryEventRepository events{&sessions};
    TDAConnectionManager connections;
    TROBinMessage message;
    TROSuperTcpServer server;
};

// Null until SetUp; static initialisers must not use the accessors.
State *state = nullptr;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // First, because the clock lambda and the profile list's methods reach their data through
        // this pointer.
        state = new State;
        state->sessions.SetClock([] { return state->clock.load(); });
        state->server.SetSessionManager(&state->sessions);
        state->server.SetEventRepository(&state->events);
        TqzServerObject::SetProfileListCreator([] { return std::make_unique<ConnectionProfileList>(); });
        TdmAssistServer::SetDefaultPort(0);
        ServerFramework().InitFramework(&state->server, &state->message, &state->sessions, &state->events,
                                        &state->connections);
        // What the server's data module does with the session manager's
        // events.
        state->sessions.SetOnBeforeDeleteSession(
            [](const QUuid &id, bool) { SessionObjectList().DeleteSession(id); });
        // Listening comes last, so no client can connect before the framework and the session
        // handler are in place.
        TestSupport::ListenLocally(state->server);
    }

    // The framework's singletons live on; the components they point to stay
    // too, so nothing is torn down here but the listening socket.
    void TearDown() override
    {
        state->server.SetActive(false);
        // State is never deleted, so no destructor would remove the temporary folder; it has to be
        // done here.
        state->home.remove();
    }
};

// The variable exists for its initialiser, which registers the environment before main runs the
// tests. gtest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

TROSuperTcpServer &Server() { return state->server; }
TROInMemorySessionManager &Sessions() { return state->sessions; }
TROInMemoryEventRepository &Events() { return state->events; }
TDAConnectionManager &Connections() { return state->connections; }
QString Home() { return state->home.path(); }

qint64 Now()
{
    // Asks the session manager rather than the clock itself, so tests see the very time that
    // sessions are measured by.
    return state->sessions.Now();
}

void AdvanceClock(qint64 milliseconds)
{
    // Adds to the present time, so calls accumulate: 60000 twice moves 09:00 to 09:02. Nothing
    // else is triggered here.
    state->clock += milliseconds;
}

std::shared_ptr<TROSession> LogIn(const QUuid &clientID, qint64 userId, const QString &profile,
                                  const QString &userName)
{
    // An empty user name is replaced by one made from the id: 7 gives 用户7.
    return TestSupport::LogInSession(state->sessions, clientID, userId, profile,
                                     userName.isEmpty() ? QStringLiteral("用户%1").arg(userId) : userName);
}

void LogOutEveryone()
{
    // The session objects go first, then the remoting sessions still held by the manager.
    SessionObjectList().ClearSessions(false);
    state->sessions.ClearSessions(false);
}

std::shared_ptr<TROSuperTcpChannel> NewChannel()
{
    return TestSupport::LocalChannel(state->server.Port());
}

QString CopyDemoProfile(const QString &profile, const QString &fileName)
{
    const QString file = TestSupport::CopyDemoProfile(state->home.File(QStringLiteral("Data/") + fileName));
    // Dropping the old definition first lets a test call this again with the same name and point
    // the profile at a new file. The file copied earlier is not deleted.
    Connections().RemoveConnection(profile);
    Connections().AddConnection(TDAConnectionDefinition(
        profile, TDAConnectionString::Build(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("plumbweed"))));
    return file;
}

} // namespace FrameworkTest
