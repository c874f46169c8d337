// The grants of the client user QZCLIENT, read from the catalogue of every
// file the template builds (the upgrade template, a profile restored from
// the creation template, the demo profile): every table but the password
// hashes is granted, who may log in and what a user is permitted are only
// readable, and the engine enforces it for a connection as that user.

#include "ProfileFixture.h"

#include "IBCError.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace {

const QString kClient = QStringLiteral("QZCLIENT");
const QString kHashes = QStringLiteral("EMPLOYEEPASSWD");
// Only readable.
const QSet<QString> kReadOnly = {QStringLiteral("PERMIT"),      QStringLiteral("PERMIT_SHOP"),
                                 QStringLiteral("PERMIT_STOREHOUSE"), QStringLiteral("USERPERMIT"),
                                 QStringLiteral("PRICEPERMIT"), QStringLiteral("DISCPERMIT"),
                                 QStringLiteral("PROCEDURES_SOURCE")};
// The columns of EMPLOYEES that decide a login or the permits of a role.
const QSet<QString> kLoginColumns = {QStringLiteral("ID_"),    QStringLiteral("CANLOGIN"), QStringLiteral("PASSWD"),
                                     QStringLiteral("USEKEY"), QStringLiteral("KEYNO"),    QStringLiteral("ACTOR_ID")};

QStringList names(TIBCConnection &db, const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    for (const ProfileTest::Row &row : ProfileTest::Rows(db, sql, values))
        out << row.first().toString().trimmed();
    return out;
}

QSet<QString> nameSet(TIBCConnection &db, const QString &sql, const QVariantList &values)
{
    const QStringList list = names(db, sql, values);
    return QSet<QString>(list.begin(), list.end());
}

// The privileges (S, I, U, D, X, G ...) granted to a grantee on an object,
// table-wide ones only.
QSet<QString> privileges(TIBCConnection &db, const QString &grantee, const QString &object)
{
    return nameSet(db, QStringLiteral("select rdb$privilege from rdb$user_privileges where trim(rdb$user) = ? "
                                      "and trim(rdb$relation_name) = ? and rdb$field_name is null"),
                   {grantee, object});
}

QSet<QString> updatableColumns(TIBCConnection &db, const QString &table)
{
    return nameSet(db, QStringLiteral("select rdb$field_name from rdb$user_privileges where trim(rdb$user) = ? "
                                      "and trim(rdb$relation_name) = ? and rdb$privilege = 'U' "
                                      "and rdb$field_name is not null"),
                   {kClient, table});
}

void checkGrants(TIBCConnection &db)
{
    const QStringList tables = names(db, QStringLiteral(
        "select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"));
    ASSERT_GT(tables.size(), 80);
    ASSERT_TRUE(tables.contains(kHashes));
    const QSet<QString> all = {QStringLiteral("S"), QStringLiteral("I"), QStringLiteral("U"), QStringLiteral("D")};
    for (const QString &table : tables) {
        SCOPED_TRACE(table.toStdString());
        const QSet<QString> granted = privileges(db, kClient, table);
        if (table == kHashes) {
            EXPECT_TRUE(granted.isEmpty());
        } else if (table == QLatin1String("EMPLOYEES") || kReadOnly.contains(table)) {
            EXPECT_EQ(granted, QSet<QString>{QStringLiteral("S")});
        } else {
            EXPECT_EQ(granted, all) << "a table without the client user's grants";
        }
        // Nobody else may reach the hashes or the permits either.
        if (table == kHashes || kReadOnly.contains(table)) {
            EXPECT_TRUE(privileges(db, QStringLiteral("PUBLIC"), table).isEmpty());
        }
    }

    // EMPLOYEES: every column may be updated but those of the login.
    const QSet<QString> columns = nameSet(
        db, QStringLiteral("select rdb$field_name from rdb$relation_fields where rdb$relation_name = ?"),
        {QStringLiteral("EMPLOYEES")});
    EXPECT_EQ(updatableColumns(db, QStringLiteral("EMPLOYEES")), columns - kLoginColumns);
    for (const QString &table : tables) {
        if (table != QLatin1String("EMPLOYEES")) {
            EXPECT_TRUE(updatableColumns(db, table).isEmpty()) << table.toStdString();
        }
    }

    // Procedures and functions to run, generators and the exception to use.
    for (const QString &procedure : names(db, QStringLiteral("select rdb$procedure_name from rdb$procedures "
                                                             "where coalesce(rdb$system_flag, 0) = 0")))
        EXPECT_EQ(privileges(db, kClient, procedure), QSet<QString>{QStringLiteral("X")}) << procedure.toStdString();
    for (const QString &function : names(db, QStringLiteral("select rdb$function_name from rdb$functions "
                                                            "where coalesce(rdb$system_flag, 0) = 0")))
        EXPECT_EQ(privileges(db, kClient, function), QSet<QString>{QStringLiteral("X")}) << function.toStdString();
    for (const QString &generator : names(db, QStringLiteral("select rdb$generator_name from rdb$generators "
                                                             "where coalesce(rdb$system_flag, 0) = 0")))
        EXPECT_EQ(privileges(db, kClient, generator), QSet<QString>{QStringLiteral("G")}) << generator.toStdString();
    EXPECT_EQ(privileges(db, kClient, QStringLiteral("E_QZ_ERROR")), QSet<QString>{QStringLiteral("G")});

    // Nothing the client user may hand on, and nothing on the catalogue.
    EXPECT_EQ(ProfileTest::Value(db, QStringLiteral("select count(*) from rdb$user_privileges "
                                                    "where trim(rdb$user) = ? and rdb$grant_option = 1"),
                                 {kClient}).toInt(), 0);

    // No routine opens a second attachment with other rights.
    const QRegularExpression escape(QStringLiteral(R"(ON\s+EXTERNAL|AS\s+USER|\bROLE\b)"),
                                    QRegularExpression::CaseInsensitiveOption);
    for (const ProfileTest::Row &row : ProfileTest::Rows(db, QStringLiteral(
             "select rdb$procedure_name, rdb$procedure_source from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 "
             "union all select rdb$function_name, rdb$function_source from rdb$functions "
             "where coalesce(rdb$system_flag, 0) = 0 "
             "union all select rdb$trigger_name, rdb$trigger_source from rdb$triggers "
             "where coalesce(rdb$system_flag, 0) = 0")))
        EXPECT_FALSE(escape.match(row.at(1).toString()).hasMatch()) << row.at(0).toString().trimmed().toStdString();
}

} // namespace

class ClientGrantsTest : public ProfileFixture
{
};

TEST_F(ClientGrantsTest, EveryTemplateFileGrantsTheClientUserWhatClientsMayDo)
{
    {
        SCOPED_TRACE("a new profile");
        checkGrants(db());
    }
    for (const char *file : {"Template/Template.wdb", "Data/Demo.WDB"}) {
        SCOPED_TRACE(file);
        // A copy: the engine opens a database for one process only, and the
        // build's files stay untouched.
        const QString copy = s_dir->filePath(QFileInfo(QString::fromLatin1(file)).fileName() + QStringLiteral(".copy"));
        TestSupport::CopyFile(ProfileTest::BinFile(QString::fromLatin1(file)), copy);
        auto connection = ProfileTest::Connect(copy);
        checkGrants(*connection);
    }
}

TEST_F(ClientGrantsTest, TheEngineHoldsTheClientUserToItsGrants)
{
    auto client = std::make_unique<TIBCConnection>();
    client->SetDatabase(s_database);
    client->SetUsername(kClient);
    client->Connect();
    // The engine's refusals: no privilege, or (for DDL and grants, which
    // run at the commit) an unsuccessful metadata update.
    const auto refused = [&](const char *sql) {
        try {
            ProfileTest::Exec(*client, QString::fromUtf8(sql));
        } catch (const EIBCError &e) {
            return e.GdsCode() == 335544352L || e.GdsCode() == 335544351L;
        }
        return false;
    };
    EXPECT_TRUE(refused("select passwd from employeepasswd"));
    EXPECT_TRUE(refused("update employees set canlogin = 1 where id_ = 0"));
    EXPECT_TRUE(refused("update employees set id_ = 5 where id_ = 0"));
    EXPECT_TRUE(refused("insert into employees (id_, name_, canlogin) values (5, 'x', 1)"));
    EXPECT_TRUE(refused("delete from employees where id_ = 0"));
    EXPECT_TRUE(refused("insert into permit (id_, user_id, actionid) values (5, 0, 1)"));
    EXPECT_TRUE(refused("update userpermit set \"VALUE\" = '0'"));
    EXPECT_TRUE(refused("delete from procedures_source"));
    EXPECT_TRUE(refused("create table x (a integer)"));
    EXPECT_TRUE(refused("grant select on employeepasswd to public"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'X'")).toInt(), 0);
    EXPECT_TRUE(privileges(db(), QStringLiteral("PUBLIC"), kHashes).isEmpty());

    // What clients do goes on.
    client->StartTransaction();
    EXPECT_NO_THROW(ProfileTest::Exec(*client, QStringLiteral("update employees set name_ = name_ where id_ = 0")));
    EXPECT_NO_THROW(ProfileTest::Exec(*client, QStringLiteral("insert into syslog (id_, logtext) values (gen_id(gen_quillmere_id, 1), 'x')")));
    EXPECT_EQ(ProfileTest::Value(*client, QStringLiteral("select name_ from employees where id_ = 0")).toString(),
              QStringLiteral("超级用户"));
    EXPECT_EQ(ProfileTest::Value(*client, QStringLiteral("select daysbetween(current_date, current_date + 2) "
                                                         "from rdb$database")).toInt(), 2);
    client->Rollback();
}
