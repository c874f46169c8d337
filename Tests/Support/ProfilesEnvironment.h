#pragma once
// The server framework with the real profile list and manager, once per
// test program: a temporary home folder holding copies of the build's
// "Template/Profile.Wbk" and "Template/Template.wdb", a connection manager,
// InitFramework (which starts the auxiliary HTTP server on a port of the
// system's choice) and a Qt application for event loops (a widget
// application for the dialogs' tests).
//
// A test program takes it once, from one of its sources:
//     [[maybe_unused]] const bool profiles =
//         ProfilesTest::UseProfilesEnvironment(TestSupport::ApplicationKind::Core, "qzProfileManagerTest");

#include "TestApplication.h"
#include "TestDatabase.h"
#include "TestFolders.h"

#include "qzProfileIntf.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

#include <gtest/gtest.h>

class TDAConnectionManager;
class TqzProfileManager;

namespace ProfilesTest {

bool UseProfilesEnvironment(TestSupport::ApplicationKind kind, const char *programName);

QString Home();
QString HomeFile(const QString &relative);
using TestSupport::BinFile;
TDAConnectionManager &Connections();
IqzProfileList &List();
TqzProfileManager &Manager();

// Copies a file, writable by the owner.
using TestSupport::CopyFile;
// Runs one statement on a database file / reads the first column of the
// first row.
inline void Execute(const QString &databaseFile, const QString &sql)
{
    TestSupport::Exec(databaseFile, sql);
}
using TestSupport::Value;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
// A copy of the file cut to a fraction of its length.
QString CutCopy(const QString &fileName, const QString &copyName, double fraction);

// Moves a file out of the way for the scope; it is back at the scope's end,
// in place of whatever the scope put there.
class SetAside
{
public:
    explicit SetAside(const QString &fileName);
    ~SetAside();
    SetAside(const SetAside &) = delete;
    SetAside &operator=(const SetAside &) = delete;
    // Where the file is meanwhile.
    const QString &Away() const { return m_away; }

private:
    QString m_fileName, m_away;
};

// Every test starts with an empty profile list and "Config/Profiles.xml",
// no files under Data/, the default backup settings with an empty backup
// folder "Backups" under the home folder, and the upgrade notices collected
// instead of shown.
class ProfilesFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QStringList notices;

private:
    // The program's own notice box, back in place after the test.
    std::function<void(const QString &, const QString &)> m_programBox;
};

} // namespace ProfilesTest
