// The project's template database converted for PostgreSQL and MariaDB:
// compared with an empty database of each system, its script runs on the
// live server without an error, and the database it made, read back and
// compared with the converted template again, needs nothing more: neither
// the server's own spellings (check conditions, MariaDB's defaults and
// unique keys) nor the indexes MariaDB makes for foreign keys count as
// differences, and a descending index reads back descending.

#include "CatalogueRead.h"
#include "LiveServer.h"
#include "LiveSide.h"
#include "TestFolders.h"

#include "dbcDBComparer.h"
#include "dbcMySQLDatabaseExtract.h"
#include "dbcMySQLExec.h"
#include "dbcPGDatabaseExtract.h"
#include "dbcPGSQLExec.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace {

using dbcTest::LiveServer;

// The template copied where this test alone uses it.
QString TemplateCopy(const TestSupport::TempDir &Dir)
{
    const QString copy = QDir(Dir.path()).filePath(QStringLiteral("Template.wdb"));
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(TestSupport::BuildFile(QStringLiteral("bin/Template/Template.wdb")), copy));
    return copy;
}

// The converted template compared with the live database Database: the
// script (empty when nothing is to run); Errors gets what the readers and
// the comparer reported.
template <class TExtract, class TExec>
QString CompareTemplateWith(const QString &Template, LiveServer &Server, const char *Provider, TDatabaseType Type,
                            const QString &Database, bool Run, QStringList &Errors)
{
    dbcTest::DatabaseSide master(Template);
    dbcTest::LiveSide<TExtract> target(Server, QLatin1String(Provider), Type, Database);
    master.extract.OnErrorMessage = [&](QObject *, const QString &t) { Errors << t; };
    TExec exec;
    exec.SetConnection(&target.connection);
    exec.OnErrorMessage = [&](QObject *, const QString &t) { Errors << QStringLiteral("run: ") + t; };
    TDBComparer comparer;
    comparer.OnErrorMessage = [&](QObject *, const QString &t) { Errors << t; };
    comparer.SetDBMaster(&master.side);
    comparer.SetDBTarget(&target.side);
    comparer.SetExtractorMaster(&master.extract);
    comparer.SetExtractorTarget(&target.extract);
    comparer.SetSQLExec(&exec);
    if (!comparer.ExtractDatabases()) {
        Errors << target.errors;
        return QString();
    }
    comparer.CompareDatabases();
    QStringList lines;
    exec.GetScript(lines, false);
    const QString script = exec.HasRunnableStatements() ? lines.join(u'\n') : QString();
    if (Run && !exec.ExecuteScript())
        Errors << QStringLiteral("the script did not run");
    if (target.connection.GetConnected())
        target.connection.SetConnected(false);
    Errors << target.errors;
    return script;
}

template <class TExtract, class TExec>
void ConvertTemplate(LiveServer::Kind Kind, const char *Provider, TDatabaseType Type)
{
    LiveServer &server = LiveServer::Shared(Kind);
    REQUIRE_LIVE_SERVER(server);
    TestSupport::TempDir dir(QStringLiteral("dbc-convert"));
    const QString templ = TemplateCopy(dir);
    const QString db = server.CreateDatabase(QStringLiteral("template"));
    ASSERT_FALSE(db.isEmpty());
    // The template keeps its texts in GBK; so does the database made for it
    // (a MariaDB row of its widest table fits in two bytes a character).
    if (Kind == LiveServer::MariaDB)
        ASSERT_TRUE(server.Execute(QString(), QStringLiteral("ALTER DATABASE `%1` CHARACTER SET gbk").arg(db)));

    QStringList errors;
    const QString first = CompareTemplateWith<TExtract, TExec>(templ, server, Provider, Type, db, true, errors);
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    ASSERT_FALSE(first.isEmpty());

    // Read back, the database is the converted template: nothing is left
    // to run.
    const QString again = CompareTemplateWith<TExtract, TExec>(templ, server, Provider, Type, db, false, errors);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    EXPECT_TRUE(again.isEmpty()) << qPrintable(again);
}

TEST(ModelConversionLive, TemplateForPostgreSQL)
{
    ConvertTemplate<TPGDBExtract, TPGSQLExec>(LiveServer::PostgreSQL, "PostgreSQL", dbPostgreSQL);
}

TEST(ModelConversionLive, TemplateForMariaDB)
{
    ConvertTemplate<TMySQLDBExtract, TMySQLExec>(LiveServer::MariaDB, "MySQLProv", dbMySQL);
}

} // namespace
