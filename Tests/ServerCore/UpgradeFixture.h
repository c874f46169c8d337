#pragma once
// What the profile upgrade's tests share: copies of the build's demo profile
// made older by the committed script, checksums of files and of rows, and a
// fixture that puts the home folder's template and script files back after
// each test.

#include "ProfilesEnvironment.h"

#include "FirebirdTools.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "qzServerObject.h"
#include "TestFolders.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>

#include <algorithm>

namespace UpgradeTest {

using namespace ProfilesTest;

inline const QString kVersionSql = QStringLiteral("select CURVALUE from SYSCONFIG where NAME_ = 'ProfileVersion'");

inline QString Version(const QString &file)
{
    return Value(file, kVersionSql).toString();
}

inline QByteArray Checksum(const QString &file)
{
    return QCryptographicHash::hash(ReadFile(file), QCryptographicHash::Sha256);
}

// The demo profile in the shape an older program left it: made once per
// program by running the committed script on a copy of the demo profile,
// then copied for every caller.
inline QString OlderDemo(const QString &fileName)
{
    static TestSupport::TempDir made(QStringLiteral("older-demo"));
    static const QString older = [] {
        const QString file = QDir(made.path()).filePath(QStringLiteral("Older.WDB"));
        CopyFile(BinFile(QStringLiteral("Data/Demo.WDB")), file);
        FirebirdTools::Isql(file, ReadFile(TestSupport::SourceFile(QStringLiteral("Tests/ServerCore/OlderDemoProfile.sql"))));
        return file;
    }();
    const QString file = HomeFile(QStringLiteral("Data/") + fileName);
    QDir().mkpath(QFileInfo(file).absolutePath());
    CopyFile(older, file);
    return file;
}

// Columns of each table of a database.
inline QMap<QString, QStringList> Columns(const QString &file)
{
    QMap<QString, QStringList> columns;
    TestSupport::Database db(file);
    TIBCQuery q(db.Connection());
    q.SetSQL(QStringLiteral("select trim(f.rdb$relation_name), trim(f.rdb$field_name) from rdb$relation_fields f"
                            " join rdb$relations r on r.rdb$relation_name = f.rdb$relation_name"
                            " where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null"
                            " order by 1, f.rdb$field_position"));
    for (q.Open(); !q.Eof(); q.Next())
        columns[q.Field(0).AsString()] << q.Field(1).AsString();
    return columns;
}

// Per table shared by both: the row count and a checksum of the shared
// columns' values, independent of the rows' order.
inline QMap<QString, QString> RowSums(const QString &file, const QMap<QString, QStringList> &shared)
{
    QMap<QString, QString> sums;
    TestSupport::Database db(file);
    for (auto it = shared.cbegin(); it != shared.cend(); ++it) {
        QStringList quoted;
        for (const QString &c : it.value())
            quoted << u'"' + c + u'"';
        TIBCQuery q(db.Connection());
        // The version row is the one the upgrade changes.
        q.SetSQL(QStringLiteral("select %1 from \"%2\"").arg(quoted.join(u','), it.key())
                 + (it.key() == QLatin1String("SYSCONFIG") ? QStringLiteral(" where NAME_ <> 'ProfileVersion'") : QString()));
        QList<QByteArray> rows;
        for (q.Open(); !q.Eof(); q.Next()) {
            QByteArray row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row += (q.Field(i).IsNull() ? QByteArray("<null>") : q.Field(i).AsBytes()) + '\x1f';
            rows << QCryptographicHash::hash(row, QCryptographicHash::Sha1);
        }
        std::sort(rows.begin(), rows.end());
        sums[it.key()] = QString::number(rows.size()) + u' ' +
                         QString::fromLatin1(QCryptographicHash::hash(rows.join(), QCryptographicHash::Sha1).toHex());
    }
    return sums;
}

inline QMap<QString, QStringList> SharedColumns(const QString &older, const QString &templ)
{
    const QMap<QString, QStringList> a = Columns(older);
    const QMap<QString, QStringList> b = Columns(templ);
    QMap<QString, QStringList> shared;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        // The procedure sources are hidden there after an upgrade, and the
        // captions are the template's.
        if (!b.contains(it.key()) || it.key() == QLatin1String("PROCEDURES_SOURCE")
            || it.key() == QLatin1String("REPORT_ALIASES"))
            continue;
        for (const QString &c : it.value())
            if (b[it.key()].contains(c))
                shared[it.key()] << c;
    }
    return shared;
}

// The captions of printed fields, one line per row in the order of ID_.
inline QStringList Captions(const QString &file)
{
    return TestSupport::Lines(file, QStringLiteral("select ID_, TABLENAME, FIELDNAME, CAPTION, ISVISIBLE from REPORT_ALIASES "
                                                   "order by ID_"));
}

// Who may do what (every grant but the owner's) and the triggers, one line
// each, in a fixed order.
inline QStringList Rights(const QString &file)
{
    return TestSupport::Lines(file, QStringLiteral("select trim(rdb$user), rdb$user_type, trim(rdb$relation_name), "
                                                   "trim(rdb$privilege), coalesce(trim(rdb$field_name), ''), "
                                                   "coalesce(rdb$grant_option, 0) "
                                                   "from rdb$user_privileges where rdb$user <> 'SYSDBA' "
                                                   "order by 1, 2, 3, 4, 5"))
        + TestSupport::Lines(file, QStringLiteral("select trim(rdb$trigger_name), trim(rdb$relation_name), rdb$trigger_type, "
                                                  "rdb$trigger_inactive from rdb$triggers "
                                                  "where coalesce(rdb$system_flag, 0) = 0 order by 1"));
}

inline qint64 Count(const QString &file, const QString &sql)
{
    return Value(file, sql).toLongLong();
}

class Upgrade : public ProfilesFixture
{
protected:
    void SetUp() override
    {
        ProfilesFixture::SetUp();
        templateFile = HomeFile(QStringLiteral("Template/Template.wdb"));
        // Each test may change the template and the script files; the
        // environment's template is back afterwards.
        shipped = HomeFile(QStringLiteral("Template.shipped"));
        CopyFile(templateFile, shipped);
        for (const char *script : {"ClearDuplicateBillCode.sql", "aliases.sql", "postingrules.sql"})
            CopyFile(BinFile(QStringLiteral("Template/") + QLatin1String(script)),
                     HomeFile(QStringLiteral("Template/") + QLatin1String(script)));
        ServerObject().SetSaveUpgradeSQL(false);
    }
    void TearDown() override
    {
        ServerObject().SetSaveUpgradeSQL(false);
        for (const char *file : {"Template/beforeupgrade.sql", "Template/ClearDuplicateBillCode.sql",
                                 "Template/aliases.sql", "Template/postingrules.sql", "upgrade.sql", "upgradeFk.sql"})
            QFile::remove(HomeFile(QLatin1String(file)));
        QFile::remove(templateFile);
        QFile::rename(shipped, templateFile);
        ProfilesFixture::TearDown();
    }

    QString templateFile, shipped;
};

} // namespace UpgradeTest
