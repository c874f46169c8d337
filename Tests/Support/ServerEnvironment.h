#pragma once
// The server program as the tests run it, once per test program: a
// temporary home folder, the application (offscreen), and the server data
// module with its TCP server on 127.0.0.1 (a port of the system's choice)
// and a session manager whose clock only the tests move (ServerProgram).
// Its services are the program's, registered when the library loaded. No
// modal window may open unasked meanwhile (UnaskedModalGuard), and nothing
// reaches out to the internet.
//
// A test program takes it from one of its sources (a later call, from a
// file of a program that already has it, changes nothing):
//     [[maybe_unused]] const bool server = ServerTest::UseServerEnvironment("qzServerTest");

#include "TROSuperTcpChannel.h"
#include "WindowMessages.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUuid>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include <memory>

class TROSession;
class TServerDataModule;

namespace ServerTest {

bool UseServerEnvironment(const char *programName);

// The demo profile's name, under which the tests list a copy of the build's
// Data/Demo.WDB.
inline const QString kDemoProfile = QStringLiteral("演示账套");

TServerDataModule &DataModule();
QString Home();

// The session manager's clock.
void AdvanceClock(qint64 milliseconds);

// A channel to the server.
std::shared_ptr<TROSuperTcpChannel> NewChannel(const QUuid &clientId = QUuid::createUuid());

// A remoting session with the values the login stores, and its session
// object, as a login makes them.
std::shared_ptr<TROSession> LogIn(const QUuid &clientId, qint64 userId, const QString &profile,
                                  const QString &userName, const QString &address = QStringLiteral("127.0.0.1"));
// The ids below the demo profile's generator (which starts at 1000000),
// 1 to FixedIdsLast, that the tests give the rows they make and read back:
// the server issues them to the client's session through its GetStepId, as
// a client takes the ids of its new rows, the generator of the profile in
// databaseFile moved down for the call and back after it. Only while no
// other call of the profile draws an id (a test's setup).
inline constexpr qint64 FixedIdsLast = 999999;
void IssueFixedIds(const QUuid &clientId, const QString &databaseFile);
// Every session gone, and every failed login forgotten, as at the server's
// start.
void LogOutEveryone();

// Copies the demo profile of the build to Data/<fileName> under the home
// folder; answers the file.
QString CopyDemoProfile(const QString &fileName);

// Lists the profiles (name, database file) in "Config/Profiles.xml" and
// loads the server's profile list from it.
void ListProfiles(const QList<std::pair<QString, QString>> &profiles);
// Stores a profile version in a database.
void SetProfileVersion(const QString &databaseFile, const QString &version);
// Runs one statement on a database file with the administrator's login.
void ExecSQL(const QString &databaseFile, const QString &sql);
// The first column of the first row of a query so run; invalid without a row.
QVariant Value(const QString &databaseFile, const QString &sql);

// Stands in for the server window: records the messages posted to it.
class WindowRecorder : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (const TWindowMessageEvent *m = TWindowMessageEvent::From(e)) {
            messages << m->Msg();
            return true;
        }
        return QObject::event(e);
    }
    QList<quint32> messages;
};

// Runs the event loop for a moment, so that posted messages arrive.
void ProcessEvents();

// A test that starts and ends without sessions, the window recorder
// standing in for the server window meanwhile.
class WindowedTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    WindowRecorder window;
};

} // namespace ServerTest
