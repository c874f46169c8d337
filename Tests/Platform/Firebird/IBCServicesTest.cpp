#include "FirebirdFixture.h"
#include "FirebirdServer.h"
#include "FirebirdTools.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCServices.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>

namespace {

void fill(TIBCConnection &c)
{
    TIBCQuery q(c);
    q.SetSQL(QStringLiteral("INSERT INTO GOODS (NAME_, MEMO, PICTURE) VALUES (:N, :M, :P)"));
    for (int i = 0; i < 50; ++i) {
        q.ParamByName(QStringLiteral("N")).SetAsString(QStringLiteral("镕%1").arg(i));
        q.ParamByName(QStringLiteral("M")).SetAsMemo(QString(1000, QChar(0x9555)));
        q.ParamByName(QStringLiteral("P")).SetAsBlob(QByteArray(5000, char(i)));
        q.ExecSQL();
    }
}

// Rows, a name and the page size of a database, read through the layer.
struct Content
{
    int rows = 0;
    QString name;
    int pageSize = 0;
    QByteArray picture;
};

Content read(const QString &file)
{
    TIBCConnection c;
    c.SetDatabase(file);
    c.SetUsername(QStringLiteral("SYSDBA"));
    c.Connect();
    TIBCQuery q(c);
    q.SetSQL(QStringLiteral("SELECT (SELECT COUNT(*) FROM GOODS), G.NAME_, M.MON$PAGE_SIZE, G.PICTURE "
                            "FROM GOODS G CROSS JOIN MON$DATABASE M WHERE G.ID_ = 7"));
    q.Open();
    return Content{q.Field(0).AsInteger(), q.Field(1).AsString(), q.Field(2).AsInteger(), q.Field(3).AsBytes()};
}

class ServicesTest : public FirebirdTest
{
protected:
    // The goods database with rows, backed up through the service manager.
    QString filledBackup();
};

} // namespace

QString ServicesTest::filledBackup()
{
    {
        auto c = goodsDatabase();
        fill(*c);
    }
    const QString backup = path(QStringLiteral("test.fbk"));
    TIBCBackupService b;
    b.SetDatabase(path(QStringLiteral("test.fdb")));
    b.SetBackupFile(backup);
    b.SetUsername(QStringLiteral("SYSDBA"));
    b.Execute();
    return backup;
}

TEST_F(ServicesTest, BackupAndRestoreThroughTheServiceManager)
{
    const QString backup = filledBackup();
    ASSERT_TRUE(QFile::exists(backup));

    QStringList lines;
    TIBCRestoreService r;
    r.SetDatabase(path(QStringLiteral("restored.fdb")));
    r.SetBackupFile(backup);
    r.SetUsername(QStringLiteral("SYSDBA"));
    r.SetPageSize(8192);
    r.SetVerbose(true);
    r.SetOnLine([&](const QString &line) { lines << line; });
    r.Execute();
    EXPECT_GT(lines.size(), 10);
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("GOODS")));
    Content restored = read(path(QStringLiteral("restored.fdb")));
    EXPECT_EQ(restored.rows, 50);
    EXPECT_EQ(restored.name, QStringLiteral("镕6"));
    EXPECT_EQ(restored.pageSize, 8192);
    EXPECT_EQ(restored.picture, QByteArray(5000, char(6)));

    // Creating over an existing file fails; replacing it works.
    r.SetVerbose(false);
    r.SetPageSize(16384);
    EXPECT_THROW(r.Execute(), EIBCError);
    r.SetReplace(true);
    r.Execute();
    EXPECT_EQ(read(path(QStringLiteral("restored.fdb"))).pageSize, 16384);

    // gbak reads our backup ...
    FirebirdTools::Restore(backup, path(QStringLiteral("bygbak.fdb")));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(read(path(QStringLiteral("bygbak.fdb"))).name, QStringLiteral("镕6"));

    // ... and we restore gbak's.
    const QString gbakBackup = path(QStringLiteral("gbak.fbk"));
    FirebirdTools::Backup(path(QStringLiteral("bygbak.fdb")), gbakBackup);
    if (HasFatalFailure())
        return;
    TIBCRestoreService fromGbak;
    fromGbak.SetDatabase(path(QStringLiteral("fromgbak.fdb")));
    fromGbak.SetBackupFile(gbakBackup);
    fromGbak.Execute();
    EXPECT_EQ(read(path(QStringLiteral("fromgbak.fdb"))).rows, 50);
}

TEST_F(FirebirdTest, ServiceFailuresRaiseTheEngineMessage)
{
    const QString damaged = path(QStringLiteral("damaged.fbk"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    TIBCRestoreService r;
    r.SetDatabase(path(QStringLiteral("never.fdb")));
    r.SetBackupFile(damaged);
    try {
        r.Execute();
        FAIL() << "restored a damaged backup";
    } catch (const EIBCError &e) {
        EXPECT_FALSE(e.Message().isEmpty());
        EXPECT_NE(e.GdsCode(), 0);
    }

    TIBCBackupService b;
    b.SetDatabase(path(QStringLiteral("missing.fdb")));
    b.SetBackupFile(path(QStringLiteral("missing.fbk")));
    try {
        b.Execute();
        FAIL() << "backed up a missing database";
    } catch (const EIBCError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing.fdb"))) << e.Message().toStdString();
    }
}

// gbak reads a backup that ends early as a volume set, asks for the next
// volume and ends without an error status; the service still fails, also
// when nobody asked for its output.
TEST_F(ServicesTest, RestoreOfABackupThatEndsEarlyFails)
{
    QFile whole(filledBackup());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(path(QStringLiteral("cut.fbk")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() * 3 / 4));
    cut.close();

    TIBCRestoreService r;
    r.SetDatabase(path(QStringLiteral("cut.fdb")));
    r.SetBackupFile(cut.fileName());
    try {
        r.Execute();
        FAIL() << "a backup that ends early was restored";
    } catch (const EIBCError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Backup incomplete"))) << e.Message().toStdString();
    }
}

// The backup's bytes through the service manager into a device of this
// process, and back: the same backup as the engine writes to a file.
TEST_F(ServicesTest, BackupAndRestoreThroughAStream)
{
    {
        auto c = goodsDatabase();
        fill(*c);
    }
    QFile streamed(path(QStringLiteral("streamed.fbk")));
    ASSERT_TRUE(streamed.open(QIODevice::WriteOnly));
    TIBCBackupService b;
    b.SetDatabase(path(QStringLiteral("test.fdb")));
    b.SetUsername(QStringLiteral("SYSDBA"));
    b.SetVerbose(true); // not asked for: the lines would mix with the bytes
    b.SetOutputDevice(&streamed);
    b.Execute();
    streamed.close();
    EXPECT_GT(streamed.size(), 250000);

    // gbak reads it ...
    FirebirdTools::Restore(streamed.fileName(), path(QStringLiteral("bygbak.fdb")));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(read(path(QStringLiteral("bygbak.fdb"))).rows, 50);

    // ... and so does a restore that reads it from a device.
    ASSERT_TRUE(streamed.open(QIODevice::ReadOnly));
    TIBCRestoreService r;
    r.SetDatabase(path(QStringLiteral("restored.fdb")));
    r.SetUsername(QStringLiteral("SYSDBA"));
    r.SetPageSize(8192);
    r.SetInputDevice(&streamed);
    r.Execute();
    const Content restored = read(path(QStringLiteral("restored.fdb")));
    EXPECT_EQ(restored.rows, 50);
    EXPECT_EQ(restored.name, QStringLiteral("镕6"));
    EXPECT_EQ(restored.pageSize, 8192);
    EXPECT_EQ(restored.picture, QByteArray(5000, char(6)));

    // A stream that ends early is a backup that ends early.
    ASSERT_TRUE(streamed.seek(0));
    QBuffer cut;
    cut.setData(streamed.read(streamed.size() * 3 / 4));
    cut.open(QIODevice::ReadOnly);
    TIBCRestoreService fromCut;
    fromCut.SetDatabase(path(QStringLiteral("cut.fdb")));
    fromCut.SetInputDevice(&cut);
    try {
        fromCut.Execute();
        FAIL() << "a stream that ends early was restored";
    } catch (const EIBCError &e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

// A database on a Firebird server of the test's own: its backup comes into
// a file of this machine, and a restore on that server reads one from
// here; the server checks the login.
TEST_F(ServicesTest, BackupAndRestoreOfADatabaseOnAServerGoThroughItsServiceManager)
{
    TestSupport::FirebirdServer &server = TestSupport::FirebirdServer::Shared();
    if (!server.Available())
        GTEST_SKIP() << server.SkipReason().toStdString();
    ASSERT_TRUE(server.Failure().isEmpty()) << server.Failure().toStdString();
    {
        auto c = goodsDatabase();
        fill(*c);
    }
    const QString onServer = server.PutDatabase(path(QStringLiteral("test.fdb")), QStringLiteral("services.fdb"));

    QFile backup(path(QStringLiteral("fromserver.fbk")));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    TIBCBackupService b;
    b.SetDatabase(onServer);
    b.SetUsername(QStringLiteral("SYSDBA"));
    b.SetPassword(QStringLiteral("wrong"));
    b.SetOutputDevice(&backup);
    EXPECT_THROW(b.Execute(), EIBCError);
    b.SetPassword(server.AdminPassword());
    b.Execute();
    backup.close();
    FirebirdTools::Restore(backup.fileName(), path(QStringLiteral("fromserver.fdb")));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(read(path(QStringLiteral("fromserver.fdb"))).rows, 50);

    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    TIBCRestoreService r;
    r.SetDatabase(server.DatabaseName(QStringLiteral("restored.fdb")));
    r.SetUsername(QStringLiteral("SYSDBA"));
    r.SetPassword(server.AdminPassword());
    r.SetPageSize(16384);
    r.SetReplace(true);
    r.SetInputDevice(&backup);
    r.Execute();
    TIBCConnection c;
    c.SetDatabase(server.DatabaseName(QStringLiteral("restored.fdb")));
    c.SetUsername(QStringLiteral("SYSDBA"));
    c.SetPassword(server.AdminPassword());
    c.Connect();
    TIBCQuery q(c);
    q.SetSQL(QStringLiteral("SELECT COUNT(*), MAX(M.MON$PAGE_SIZE) FROM GOODS CROSS JOIN MON$DATABASE M"));
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 50);
    EXPECT_EQ(q.Field(1).AsInteger(), 16384);
}
