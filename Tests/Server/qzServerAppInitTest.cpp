// The start-up of the server program: the repair of the demo profile's
// entry, the command line, the single-instance guard, and the program
// itself started twice as a service.

#include "ServerEnvironment.h"
#include "TestFolders.h"
#include "TestRemoting.h"

#include "qzHomeFolder.h"
#include "qzLibrary_Intf.h"
#include "qzServerAppInit.h"
#include "qzToolObject.h"
#include "qzXml.h"

#include "DAConnectionString.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

QString profilesFile()
{
    return QDir(ServerTest::Home()).filePath(QStringLiteral("Config/Profiles.xml"));
}

void writeProfiles(const QByteArray &bytes)
{
    QFile file(profilesFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readProfiles()
{
    QFile file(profilesFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray definition(const QString &name, const QString &connectionString)
{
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
    const QDomElement root = qzXml::XmlFromBytes(bytes).documentElement().firstChildElement(u"Definitions"_qs);
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out.append({e.firstChildElement(u"Name"_qs).text(), e.firstChildElement(u"ConnectionString"_qs).text()});
    return out;
}

class DemoProfileRepair : public ::testing::Test
{
protected:
    void TearDown() override { QFile::remove(profilesFile()); }
};

TEST_F(DemoProfileRepair, LeavesOneDemoEntryLastAndTheOthersAsTheyWere)
{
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
    EXPECT_EQ(demo.Database(), QDir(ServerTest::Home()).filePath(QStringLiteral("Data/Demo.WDB")));
    EXPECT_EQ(demo.UserID(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(demo.Password(), TqzToolObject::AdminPassword());
    EXPECT_EQ(demo.Value(QStringLiteral("Charset")), QStringLiteral("GB_2312"));

    // The other entries keep their elements.
    const QDomElement second =
        qzXml::XmlFromBytes(bytes).documentElement().firstChildElement().firstChildElement().nextSiblingElement();
    EXPECT_EQ(second.firstChildElement(u"Description"_qs).text(), QStringLiteral("d"));
    EXPECT_EQ(second.firstChildElement(u"ConnectionType"_qs).text(), QStringLiteral("Firebird"));

    // A second start changes nothing more.
    qzServerAppInit::RepairDemoProfile();
    EXPECT_EQ(readProfiles(), bytes);
}

TEST_F(DemoProfileRepair, LeavesFilesWithoutDefinitionsAlone)
{
    qzServerAppInit::RepairDemoProfile();
    EXPECT_FALSE(QFile::exists(profilesFile())) << "a missing file is not made";

    const QByteArray other = "<?xml version=\"1.0\"?><ConnectionManager><Other/></ConnectionManager>";
    writeProfiles(other);
    qzServerAppInit::RepairDemoProfile();
    EXPECT_EQ(readProfiles(), other);
}

TEST(ServerCommandLine, OnlyAFirstLowerCaseUUpgrades)
{
    using namespace qzServerAppInit;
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
    const QString name = QStringLiteral("qzServerTest.%1.Mutex").arg(QUuid::createUuid().toString(QUuid::Id128));
    auto first = std::make_unique<TqzSingleInstance>(name);
    ASSERT_TRUE(first->Acquire());
    QSignalSpy shown(first.get(), &TqzSingleInstance::ShowRequested);

    TqzSingleInstance second(name);
    EXPECT_FALSE(second.Acquire());
    bool answered = false;
    std::thread asking([&] { answered = second.RequestShow(); });
    shown.wait(5000);
    asking.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(shown.size(), 1);

    // Once the first has gone, the next start is the first.
    first.reset();
    TqzSingleInstance third(name);
    EXPECT_TRUE(third.Acquire());
    EXPECT_FALSE(TqzSingleInstance(name + QStringLiteral(".none")).RequestShow(500));
}

// --- the program --------------------------------------------------------------

// qzServer in a home folder of its own, with its lock and socket in a
// folder of its own (TMPDIR), listening on a port of the system's choice.
class ServerProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(temp.isValid());
        QDir(home.path()).mkpath(QStringLiteral("Config"));
        QFile config(QDir(home.path()).filePath(QStringLiteral("Config/qzServer.xml")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<qzServer>\r\n"
                     "  <ServerPort>0</ServerPort>\r\n  <AutoBackup>False</AutoBackup>\r\n</qzServer>\r\n");
        QFile profiles(QDir(home.path()).filePath(QStringLiteral("Config/Profiles.xml")));
        ASSERT_TRUE(profiles.open(QIODevice::WriteOnly));
        profiles.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConnectionManager><Definitions/></ConnectionManager>\n");
    }
    std::unique_ptr<QProcess> start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temp.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(environment);
        process->setProgram(TestSupport::BinFile(QStringLiteral("qzServer")));
        process->setArguments(QStringList{QStringLiteral("--home"), home.path()} + arguments);
        process->start();
        return process;
    }
    // The port a line "<what> port N" of the program's output names.
    // 0 when the port was not free (and then a failure if required).
    int port(QProcess &process, const QString &what, bool required = true)
    {
        const QRegularExpression line(what + QStringLiteral(" port (\\d+)(.*)\n"));
        for (int i = 0; i < 100; ++i) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(output));
            if (m.hasMatch())
                return m.captured(2).isEmpty() ? m.captured(1).toInt() : 0;
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        if (required)
            ADD_FAILURE() << "no " << what.toStdString() << " port in: " << output.toStdString()
                          << process.readAllStandardError().toStdString();
        return 0;
    }

    QByteArray output;

    TestSupport::TempDir home{QStringLiteral("program")};
    TestSupport::TempDir temp{QStringLiteral("lock")};
};

TEST_F(ServerProgram, ServesAsAServiceAndStopsCleanlyOnInterrupt)
{
    auto server = start({QStringLiteral("--service")});
    const int tcp = port(*server, QStringLiteral("TCP"));
    ASSERT_GT(tcp, 0);

    const auto channel = TestSupport::LocalChannel(quint16(tcp));
    const QDateTime now = CoqzService::Create(std::make_shared<TROBinMessage>(), channel)->GetServerTime().toDateTime();
    EXPECT_LE(qAbs(now.secsTo(QDateTime::currentDateTime())), 2);

    // A second start finds the first and ends at once.
    // The HTTP server answers the profiles of the repaired list, when its
    // port is free on this machine.
    if (const int http = port(*server, QStringLiteral("HTTP"), false)) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"),
                                            QStringLiteral("http://127.0.0.1:%1/RODL/GetProfileNames").arg(http)});
        ASSERT_TRUE(curl.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(curl.readAllStandardOutput()), QStringLiteral("演示账套"));
    }

    auto second = start({QStringLiteral("--service")});
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(server->state(), QProcess::Running);

    ::kill(pid_t(server->processId()), SIGINT);
    ASSERT_TRUE(server->waitForFinished(10000));
    EXPECT_EQ(server->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server->exitCode(), 0);
    EXPECT_TRUE((output + server->readAllStandardOutput()).contains("qzServer stopped"));
}

TEST_F(ServerProgram, UpgradeOfAnUpToDateDemoProfileEndsAtOnce)
{
    TestSupport::CopyDemoProfile(home.filePath(QStringLiteral("Data/Demo.WDB")));
    TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("Template/Template.wdb")),
                          home.filePath(QStringLiteral("Template/Template.wdb")));
    auto server = start({QStringLiteral("/u")});
    ASSERT_TRUE(server->waitForFinished(30000)) << server->readAllStandardError().toStdString();
    EXPECT_EQ(server->exitCode(), 0) << server->readAllStandardError().toStdString();
}

} // namespace
