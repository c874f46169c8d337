#pragma once
// A profile made as the profile manager makes one: the creation template
// "Template/Profile.Wbk" of the build is restored into a temporary folder.
// The profile is restored once per test suite; every test works inside a
// transaction that is rolled back afterwards, so tests see the empty
// profile and do not see each other. DemoProfileFixture does the same on a
// copy of the build's demo profile.

#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCServices.h"
#include "TestFolders.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace ProfileTest {

using TestSupport::BinFile;

// Bill types of the template: 'SALE' (codes XS...) and 'PURCHASE' (JH...).
inline constexpr qint64 kSale = 109;
inline constexpr qint64 kPurchase = 41;

inline std::unique_ptr<QTemporaryDir> NewTempDir()
{
    return std::make_unique<TestSupport::TempDir>(QStringLiteral("profile"));
}

// Restores the creation template into a new file, as CreateProfile does.
inline void RestoreProfile(const QString &database)
{
    TIBCRestoreService restore;
    restore.SetUsername(QStringLiteral("SYSDBA"));
    restore.SetBackupFile(BinFile(QStringLiteral("Template/Profile.Wbk")));
    restore.SetDatabase(database);
    restore.SetPageSize(16384);
    restore.Execute();
}

inline std::unique_ptr<TIBCConnection> Connect(const QString &database)
{
    auto connection = std::make_unique<TIBCConnection>();
    connection->SetDatabase(database);
    connection->SetUsername(QStringLiteral("SYSDBA"));
    connection->Connect();
    return connection;
}

using Row = QVariantList;

// Runs a statement with positional values and answers every row.
inline QList<Row> Rows(TIBCConnection &connection, const QString &sql, const QVariantList &values = {})
{
    TIBCQuery query(connection);
    query.SetSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        query.Param(i).SetValue(values.at(i));
    query.Open();
    QList<Row> rows;
    for (; !query.Eof(); query.Next()) {
        Row row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row << query.Field(i).Value();
        rows << row;
    }
    query.Close();
    return rows;
}

// The first column of the first row; an invalid QVariant when there is no row.
inline QVariant Value(TIBCConnection &connection, const QString &sql, const QVariantList &values = {})
{
    const QList<Row> rows = Rows(connection, sql, values);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

inline void Exec(TIBCConnection &connection, const QString &sql, const QVariantList &values = {})
{
    TIBCQuery query(connection);
    query.SetSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        query.Param(i).SetValue(values.at(i));
    query.ExecSQL();
}

} // namespace ProfileTest

class ProfileFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = ProfileTest::NewTempDir();
        s_database = s_dir->filePath(QStringLiteral("profile.wdb"));
        ProfileTest::RestoreProfile(s_database);
        s_connection = ProfileTest::Connect(s_database);
    }

    static void TearDownTestSuite()
    {
        s_connection.reset();
        s_dir.reset();
    }

    void SetUp() override { db().StartTransaction(); }
    void TearDown() override
    {
        if (db().InTransaction())
            db().Rollback();
    }

    static TIBCConnection &db() { return *s_connection; }

    QList<ProfileTest::Row> rows(const QString &sql, const QVariantList &values = {})
    {
        return ProfileTest::Rows(db(), sql, values);
    }
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        return ProfileTest::Value(db(), sql, values);
    }
    void exec(const QString &sql, const QVariantList &values = {}) { ProfileTest::Exec(db(), sql, values); }
    // The message a statement fails with; empty when it succeeds.
    QString errorOf(const QString &sql, const QVariantList &values = {})
    {
        try {
            if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
                rows(sql, values);
            else
                exec(sql, values);
        } catch (const EIBCError &error) {
            return error.Message();
        }
        return QString();
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_database;
    static inline std::unique_ptr<TIBCConnection> s_connection;
};

class DemoProfileFixture : public ProfileFixture
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = ProfileTest::NewTempDir();
        s_database = s_dir->filePath(QStringLiteral("Demo.WDB"));
        TestSupport::CopyDemoProfile(s_database);
        s_connection = ProfileTest::Connect(s_database);
    }
};
