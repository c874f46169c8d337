#include "FirebirdFixture.h"
#include "FirebirdTools.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCServices.h"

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
