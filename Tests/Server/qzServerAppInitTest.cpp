// The start-up of the server program: the repair of the demo profile's
// entry, the command line and the single-instance guard
// (qzServerProgramTest.cpp runs the program itself).

#include "ServerEnvironment.h"
#include "TestFolders.h"

#include "qzHomeFolder.h"
#include "qzServerAppInit.h"
#include "qzToolObject.h"
#include "qzXml.h"

#include "DAConnectionString.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Tests the server's start-up helpers by their effects: the profile list on disk before and after
// the repair, the answers to argument lists, and which of several instances gets the lock. The
// repair tests share the test home's profile list and demo database, so their fixture puts both
// back after each test. They write a list, run the repair and compare the bytes or the parsed
// entries. The instance tests use temporary folders and names of their own instead, so they touch
// nothing in that home.
QString profilesFile()
{
    return QDir(ServerTest::Home()).filePath(QStringLiteral("Config/Profiles.xml"));
}

void writeProfiles(const QByteArray &bytes)
{
    // Truncating matters because tests write several lists in turn, and a shorter one must not
    // keep the tail of the one before.
    QFile file(profilesFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readProfiles()
{
    QFile file(profilesFile());
    // A file that cannot be opened reads as empty, the same as an empty file, so a test for a
    // missing file has to ask for its existence.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray definition(const QString &name, const QString &connectionString)
{
    // Both texts go into the XML unescaped, so they must hold no markup characters such as & or <.
    // The two-argument arg() fills both places in one pass, so a %1 or %2 inside a name would stay
    // as it is.
    return QStringLiteral("<Definition><Name>%1</Name><ConnectionString>%2</ConnectionString>"
                          "<Default>False</Default><Description>d</Description><ConnectionType>Firebird</ConnectionType>"
                          "</Definition>")
        .arg(name, connectionString)
        .toUtf8();
}

// (name, connection string) of every definition, in order.
QList<std::pair<QString, QString>> definitions(const QByteArray &bytes)
{
    QList<std::pair<QString, QString>> out;
    // A missing Definitions element gives a null element, whose first child is null as well, so
    // the loop does not run and the list is empty.
    const QDomElement root = qzXml::XmlFromBytes(bytes).documentElement().firstChildElement(u"Definitions"_qs);
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out.append({e.firstChildElement(u"Name"_qs).text(), e.firstChildElement(u"ConnectionString"_qs).text()});
    return out;
}

QString demoFile()
{
    return QDir(ServerTest::Home()).filePath(QStringLiteral("Data/Demo.WDB"));
}

// The demo database is there unless a test takes it away. A copy that
// another suite of the program made (and may still have open) is only ever
// renamed.
class DemoProfileRepair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembers whose file it is: one made here may be deleted, while one found here belongs
        // to others and has to survive the test.
        m_made = !QFile::exists(demoFile());
        if (m_made)
            TestSupport::WriteFile(demoFile(), "the demo database");
    }
    void TearDown() override
    {
        // Each test starts without a profile list because the one before removed it here; the test
        // of a missing file depends on that.
        QFile::remove(profilesFile());
        if (m_made)
            QFile::remove(demoFile());
        else if (QFile::exists(aside()))
            QFile::rename(aside(), demoFile());
    }
    // To be called after SetUp, which decides between deleting and renaming. TearDown undoes the
    // renaming, even when an assertion ended the test early.
    void TakeTheDemoDatabaseAway()
    {
        if (m_made)
            QFile::remove(demoFile());
        else
            QFile::rename(demoFile(), aside());
    }

private:
    static QString aside() { return demoFile() + QStringLiteral(".aside"); }
    bool m_made = false;
};

TEST_F(DemoProfileRepair, LeavesOneDemoEntryLastAndTheOthersAsTheyWere)
{
    // Two demo entries, first and last, stand around two others. Both give way to one new entry at
    // the end, so four definitions become three: nolvo, 账套二, 演示账套.
    writeProfiles("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConnectionManager><Definitions>" +
                  definition(QStringLiteral("演示账套"), QStringLiteral("IBDAC?Database=/old/Demo.WDB")) +
                  definition(QStringLiteral("nolvo"), QStringLiteral("IBO?Database=/dev/Nolvo.wdb")) +
                  definition(QStringLiteral("账套二"), QStringLiteral("IBDAC?Database=/srv/b.wdb")) +
                  definition(QStringLiteral("演示账套"), QStringLiteral("IBDAC?Database=/older/Demo.WDB")) +
                  "</Definitions></ConnectionManager>");
    qzServerAppInit::RepairDemoProfile();

    const QByteArray bytes = readProfiles();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.left(60).toStdString();
    const auto found = definitions(bytes);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0], std::make_pair(QStringLiteral("nolvo"), QStringLiteral("IBO?Database=/dev/Nolvo.wdb")));
    EXPECT_EQ(found[1].first, QStringLiteral("账套二"));
    EXPECT_EQ(found[2].first, QStringLiteral("演示账套"));
    const TDAConnectionString demo(found[2].second);
    EXPECT_EQ(demo.DriverName(), QStringLiteral("IBDAC"));
    // The path is now the file in this home, not /old or /older from the entries that were
    // replaced.
    EXPECT_EQ(demo.Database(), QDir(ServerTest::Home()).filePath(QStringLiteral("Data/Demo.WDB")));
    EXPECT_EQ(demo.UserID(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(demo.Password(), TqzToolObject::AdminPassword());
    EXPECT_EQ(demo.Value(QStringLiteral("Charset")), QStringLiteral("GB_2312"));

    // The other entries keep their elements.
    const QDomElement second =
        qzXml::XmlFromBytes(bytes).documentElement().firstChildElement().firstChildElement().nextSiblingElement();
    // Reached by position: the root, its Definitions, the first definition (nolvo) and then its
    // sibling 账套二.
    EXPECT_EQ(second.firstChildElement(u"Description"_qs).text(), QStringLiteral("d"));
    EXPECT_EQ(second.firstChildElement(u"ConnectionType"_qs).text(), QStringLiteral("Firebird"));

    // A second start changes nothing more.
    qzServerAppInit::RepairDemoProfile();
    // Compares bytes, not entries, so a repair that only reordered or reformatted the list would
    // fail here too.
    EXPECT_EQ(readProfiles(), bytes);
}

// Without the demo database no demo profile is added, and a demo profile
// that was moved to a Firebird server stays there.
TEST_F(DemoProfileRepair, LeavesTheListAloneWithoutTheDemoDatabaseOrWithTheDemoOnAServer)
{
    // The server is named in front of the path here, as host/port:path; the next list names it in
    // a Server value of its own. Both forms have to be recognised as a server.
    const QByteArray onServer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConnectionManager><Definitions>" +
                                definition(QStringLiteral("账套二"), QStringLiteral("IBDAC?Database=/srv/b.wdb")) +
                                definition(QStringLiteral("演示账套"),
                                           QStringLiteral("IBDAC?Database=db.example/3051:/srv/qz/Demo.WDB")) +
                                "</Definitions></ConnectionManager>";
    const QByteArray apart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConnectionManager><Definitions>" +
                             definition(QStringLiteral("演示账套"),
                                        QStringLiteral("IBDAC?Server=db.example;Database=/srv/qz/Demo.WDB")) +
                             "</Definitions></ConnectionManager>";
    const QByteArray local = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConnectionManager><Definitions>" +
                             definition(QStringLiteral("账套二"), QStringLiteral("IBDAC?Database=/srv/b.wdb")) +
                             "</Definitions></ConnectionManager>";
    // The demo database is still there in this round, so only the server in the entry keeps the
    // repair from pointing it at the local file.
    for (const QByteArray &list : {onServer, apart}) {
        writeProfiles(list);
        qzServerAppInit::RepairDemoProfile();
        EXPECT_EQ(readProfiles(), list);
    }
    TakeTheDemoDatabaseAway();
    // Now the file is gone: the list without a demo entry must not gain one, and the entry on a
    // server must not be dropped for want of a local file.
    for (const QByteArray &list : {onServer, local}) {
        writeProfiles(list);
        qzServerAppInit::RepairDemoProfile();
        EXPECT_EQ(readProfiles(), list);
    }
}

TEST_F(DemoProfileRepair, LeavesFilesWithoutDefinitionsAlone)
{
    qzServerAppInit::RepairDemoProfile();
    EXPECT_FALSE(QFile::exists(profilesFile())) << "a missing file is not made";

    // Here the demo database exists and an entry could be added, but there is no Definitions
    // element to hold it.
    const QByteArray other = "<?xml version=\"1.0\"?><ConnectionManager><Other/></ConnectionManager>";
    writeProfiles(other);
    qzServerAppInit::RepairDemoProfile();
    EXPECT_EQ(readProfiles(), other);
}

TEST(ServerCommandLine, OnlyAFirstLowerCaseUUpgrades)
{
    using namespace qzServerAppInit;
    // The lists begin with the first real argument, without the program's name. The upgrade switch
    // counts only in that place and in lower case, whereas --service is also found in second
    // place.
    EXPECT_TRUE(IsUpgradeRequest({QStringLiteral("/u")}));
    EXPECT_TRUE(IsUpgradeRequest({QStringLiteral("/u"), QStringLiteral("x")}));
    EXPECT_FALSE(IsUpgradeRequest({QStringLiteral("/U")}));
    EXPECT_FALSE(IsUpgradeRequest({QStringLiteral("x"), QStringLiteral("/u")}));
    EXPECT_FALSE(IsUpgradeRequest({}));
    EXPECT_TRUE(IsServiceRequest({QStringLiteral("/u"), QStringLiteral("--service")}));
    EXPECT_FALSE(IsServiceRequest({QStringLiteral("/u")}));
}

TEST(SingleInstance, SecondInstanceAsksTheFirstToShowItself)
{
    // A fresh name for each run keeps test programs running at the same time from taking each
    // other for the first instance.
    const QString name = QStringLiteral("qzServerTest.%1.Mutex").arg(QUuid::createUuid().toString(QUuid::Id128));
    const TestSupport::TempDir home{QStringLiteral("home")};
    const QString lock = QDir(home.path()).filePath(qzServerAppInit::LockFileName);
    // Held by pointer so that the test can end this instance midway and see what it leaves behind.
    auto first = std::make_unique<TqzSingleInstance>(name, lock);
    ASSERT_TRUE(first->Acquire());
    QSignalSpy shown(first.get(), &TqzSingleInstance::ShowRequested);

    TqzSingleInstance second(name, lock);
    EXPECT_FALSE(second.Acquire());
    // An empty problem tells "another instance holds it" from a lock that could not be taken for
    // some other reason.
    EXPECT_TRUE(second.Problem().isEmpty()) << second.Problem().toStdString();
    // Both instances live in this test program, so the holder's process id is our own.
    EXPECT_EQ(second.HolderPid(), QCoreApplication::applicationPid());
    bool answered = false;
    // Asked from a second thread because this one has to run its event loop, in shown.wait, for
    // the first instance to take the request. The join comes before answered is read, so the two
    // threads do not race for it.
    std::thread asking([&] { answered = second.RequestShow(); });
    shown.wait(5000);
    asking.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(shown.size(), 1);

    // Once the first has gone, the next start is the first.
    first.reset();
    EXPECT_FALSE(QFile::exists(lock)) << "the lock file goes with the instance";
    TqzSingleInstance third(name, lock);
    EXPECT_TRUE(third.Acquire());
    // With no instance under that name the request has to come back false.
    EXPECT_FALSE(TqzSingleInstance(name + QStringLiteral(".none"), lock + QStringLiteral(".none")).RequestShow(500));
}

TEST(SingleInstance, EachHomeFolderHasAnInstanceOfItsOwn)
{
    using qzServerAppInit::InstanceName;
    // Two folders that exist at the same time, so their paths are sure to differ.
    const TestSupport::TempDir first{QStringLiteral("home")}, second{QStringLiteral("home")};
    const QString name = InstanceName(first.path());
    EXPECT_TRUE(name.startsWith(QStringLiteral("ruZedivUzuvir.Mutex."))) << name.toStdString();
    // One folder however it is spelt.
    EXPECT_EQ(InstanceName(first.path() + QStringLiteral("/")), name);
    // Goes up to the parent and back into the same folder, so the name has to come from the
    // resolved path and not from the text given.
    EXPECT_EQ(InstanceName(first.path() + QStringLiteral("/../") + QFileInfo(first.path()).fileName()), name);
    EXPECT_NE(InstanceName(second.path()), name);

    TqzSingleInstance one(name, QDir(first.path()).filePath(qzServerAppInit::LockFileName)),
        other(InstanceName(second.path()), QDir(second.path()).filePath(qzServerAppInit::LockFileName));
    // Both are held at once, each with its own name and a lock file in its own folder, so servers
    // on different homes can run side by side.
    EXPECT_TRUE(one.Acquire());
    EXPECT_TRUE(other.Acquire());
}

} // namespace
