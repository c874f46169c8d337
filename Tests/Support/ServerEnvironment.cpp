/*
 * Keeps one server for the whole test program, in its own process, behind free functions.
 * UseServerEnvironment registers a googletest environment whose SetUp fills the file-wide state
 * pointer, so the helpers that go through that pointer work only once the test run has begun.
 * Channels, logins and profile lists pass on to the ServerProgram, statements and queries to
 * TestSupport. WindowedTest clears sessions and throttles before and after a test, because the
 * server and its clock carry on from one test to the next.
 */
#include "ServerEnvironment.h"

#include "ModalAnswers.h"
#include "ServerProgram.h"
#include "TestApplication.h"
#include "TestDatabase.h"
#include "TestHome.h"

#include "fServerDataModule.h"
#include "fServerForm.h"
#include "qzLibrary_Intf.h"
#include "qzLoginThrottle.h"
#include "qzServerObject.h"
#include "qzSessions.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <atomic>

namespace ServerTest {

namespace {

// The members are built in this order, the application first; the program stays null until SetUp
// makes it, when the home folder already exists.
struct State
{
    explicit State(const char *programName) : app(TestSupport::ApplicationKind::Widgets, programName) {}

    TestSupport::Application app;
    // No modal window may wait for an answer that never comes.
    UnaskedModalGuard modalGuard;
    TestSupport::TempHome home{QStringLiteral("server"), {QStringLiteral("Data"), QStringLiteral("Config")}};
    // Milliseconds since the epoch, from a fixed start; the value stands still until AdvanceClock
    // adds to it, so session expiry depends on no real time.
    std::atomic<qint64> clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch()};
    std::unique_ptr<TestSupport::ServerProgram> program;
};

// Null until SetUp and never deleted, so what it holds lasts to the end of the process.
State *state = nullptr;

class Environment : public ::testing::Environment
{
public:
    explicit Environment(const char *programName) : m_programName(programName) {}

    void SetUp() override
    {
        state = new State(m_programName);
        // Closing the last window would otherwise ask the application to quit in the middle of the
        // run.
        QApplication::setQuitOnLastWindowClosed(false);
        // Nothing of the tests reaches out to the internet.
        TServerForm::SetPublicAddressLookup(nullptr);
        state->program = std::make_unique<TestSupport::ServerProgram>();
        state->program->DataModule().SessionManager().SetClock([] { return state->clock.load(); });
        // The tests here refuse logins on purpose, many from one address;
        // how wrong passwords slow the next logins down is tested on the
        // program itself.
        ServerObject().SetLoginThrottle(1000000, TqzServerObject::DefaultLoginFailureWindow,
                                        TqzServerObject::DefaultLoginFirstWait, TqzServerObject::DefaultLoginMaxWait);
    }

    // The framework's singletons live on and point to the data module's
    // components, so the data module stays; only the listener stops.
    void TearDown() override
    {
        state->program->Stop();
        state->home.remove();
    }

private:
    // Kept as a pointer from registration until SetUp, so the text has to live that long; a
    // literal does.
    const char *m_programName;
};

} // namespace

bool UseServerEnvironment(const char *programName)
{
    // One server per program: the files of a program that each ask for it
    // share the first one.
    static const bool registered = [programName] {
        ::testing::AddGlobalTestEnvironment(new Environment(programName));
        return true;
    }();
    return registered;
}

TServerDataModule &DataModule() { return state->program->DataModule(); }
QString Home() { return state->home.path(); }

void AdvanceClock(qint64 milliseconds)
{
    state->clock += milliseconds;
}

std::shared_ptr<TROSuperTcpChannel> NewChannel(const QUuid &clientId)
{
    return state->program->NewChannel(clientId);
}

std::shared_ptr<TROSession> LogIn(const QUuid &clientId, qint64 userId, const QString &profile,
                                  const QString &userName, const QString &address)
{
    return state->program->LogIn(clientId, userId, profile, userName, address);
}

// A select of GEN_ID moves the generator by the step, and step 0 only reads it. From 1000000 the
// move by -1000000 leaves 0, GetStepId then draws 999999 ids, and the move by 1000000 - 999999 = 1
// restores 1000000. The first assertion returns before anything has moved.
void IssueFixedIds(const QUuid &clientId, const QString &databaseFile)
{
    const QString move = QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, %1) FROM RDB$DATABASE");
    const qint64 current = Value(databaseFile, move.arg(0)).toLongLong();
    ASSERT_GT(current, FixedIdsLast);
    Value(databaseFile, move.arg(-current));
    qint64 last = 0;
    try {
        last = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), NewChannel(clientId))
                   ->GetStepId(qint32(FixedIdsLast));
    } catch (...) {
        // How far a failed call got is unknown, so the generator is read again and moved by the
        // difference.
        Value(databaseFile, move.arg(current - Value(databaseFile, move.arg(0)).toLongLong()));
        throw;
    }
    Value(databaseFile, move.arg(current - last));
    ASSERT_EQ(last, FixedIdsLast);
    ASSERT_EQ(Value(databaseFile, move.arg(0)).toLongLong(), current);
}

void LogOutEveryone()
{
    SessionObjectList().ClearSessions(false);
    DataModule().SessionManager().ClearSessions(false);
    LoginThrottle().Clear();
    VipPasswordThrottle().Clear();
    ProcessEvents();
}

QString CopyDemoProfile(const QString &fileName)
{
    return TestSupport::CopyDemoProfile(state->home.File(QStringLiteral("Data/") + fileName));
}

void ListProfiles(const QList<std::pair<QString, QString>> &profiles)
{
    state->program->ListProfiles(profiles);
}

void SetProfileVersion(const QString &databaseFile, const QString &version)
{
    // An update alone: a database without a ProfileVersion row is left as it is.
    ExecSQL(databaseFile,
            QStringLiteral("update SYSCONFIG set CURVALUE = '%1' where NAME_ = 'ProfileVersion'").arg(version));
}

void ExecSQL(const QString &databaseFile, const QString &sql)
{
    TestSupport::Exec(databaseFile, sql);
}

QVariant Value(const QString &databaseFile, const QString &sql)
{
    return TestSupport::Value(databaseFile, sql);
}

void ProcessEvents()
{
    // Several passes, since handling one event can post another.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void WindowedTest::SetUp()
{
    LogOutEveryone();
    ServerObject().SetServerWindowHandle(&window);
}

void WindowedTest::TearDown()
{
    // The recorder is detached before the logout, so messages that the logout causes do not go to
    // a window about to be destroyed.
    ServerObject().SetServerWindowHandle(nullptr);
    LogOutEveryone();
}

} // namespace ServerTest
