// The grants of the client user QZCLIENT and the triggers that keep the
// books the server's, read from the catalogue of every file the template
// builds (the upgrade template, a profile restored from the creation
// template, the demo profile): every table but the password hashes and the
// attachments is granted, who may log in, what a user is permitted and what
// posting writes into the books are only readable, the procedures that
// Template/README.md lists as the server's are not the client user's and
// neither is any generator, every table only the server writes has its
// guard; and the engine enforces it for a connection as that user.

#include "ProfileFixture.h"

#include "IBCError.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QHash>
#include <QtCore/QSet>

namespace {

const QString kClient = QStringLiteral("QZCLIENT");
const QString kHashes = QStringLiteral("EMPLOYEEPASSWD");
// The VIP cards' password hashes: the server's alone, like the users'.
const QString kCardHashes = QStringLiteral("VIPCARDPASSWD");
const QString kAttachments = QStringLiteral("ATTACHMENT");
// Which user a client connection writes for, and the ids issued to its
// session: the server's to record.
const QString kClientAttachments = QStringLiteral("CLIENTATTACHMENT");
const QString kClientIssuedIds = QStringLiteral("CLIENTISSUEDID");
const QString kAttachmentList = QStringLiteral("ATTACHMENTLIST");
// Only readable.
const QSet<QString> kReadOnly = {QStringLiteral("PERMIT"),      QStringLiteral("PERMIT_SHOP"),
                                 QStringLiteral("PERMIT_STOREHOUSE"), QStringLiteral("USERPERMIT"),
                                 QStringLiteral("PRICEPERMIT"), QStringLiteral("DISCPERMIT"),
                                 QStringLiteral("PROCEDURES_SOURCE"), QStringLiteral("BILLPOSTRULE"),
                                 QStringLiteral("POS"),         QStringLiteral("PROMOTION"),
                                 QStringLiteral("PROMOTIONWITHGOODS"), QStringLiteral("PROMOTIONWITHPARTNER"),
                                 QStringLiteral("PROMOTIONWITHSTOREHOUSE")};
// The tables whose writes by a client user a trigger refuses (all of them,
// or those of posted bills, or their amounts).
const QStringList kGuardedTables = {
    QStringLiteral("BILL"),           QStringLiteral("BILLDETAIL"),          QStringLiteral("BILLPAYMENT"),
    QStringLiteral("RETAILPAYMENT"),  QStringLiteral("BILLEXTRA"),           QStringLiteral("SEQUENCEDETAIL"),
    QStringLiteral("BILLASSIGN"),     QStringLiteral("MATERIALFLOWBILLASSIGN"), QStringLiteral("STOCK"),
    QStringLiteral("STOCK_BATCH"),    QStringLiteral("STOCKIO"),             QStringLiteral("SEQUENCESTOCK"),
    QStringLiteral("ANGENCYSTOCK"),   QStringLiteral("ANGENCYSTOCKIO"),      QStringLiteral("INISTOCKFROMBILLS"),
    QStringLiteral("INIANGENCYFROMBILLS"), QStringLiteral("CREDENCE"),      QStringLiteral("ACCOUNT"),
    QStringLiteral("PARTNERFINACIAL"), QStringLiteral("MATERIALFLOWFINACIAL"), QStringLiteral("VIPCARD"),
    QStringLiteral("VIPSCOREHISTORY"), QStringLiteral("MONTHBALANCE"),      QStringLiteral("MONTHBALANCEHISTORY"),
    QStringLiteral("SYSCONFIG"),      QStringLiteral("BILLTYPE"),            QStringLiteral("BILLCODECOUNTER"),
    QStringLiteral("RETAILCODECOUNTER"), QStringLiteral("SYSLOG"),           QStringLiteral("PRINTLOG")};
// RDB$TRIGGER_TYPE of BEFORE INSERT OR UPDATE OR DELETE.
constexpr int kBeforeEveryWrite = 113;

QStringList names(TIBCConnection &db, const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    for (const ProfileTest::Row &row : ProfileTest::Rows(db, sql, values))
        out << row.first().toString().trimmed();
    return out;
}

QSet<QString> nameSet(TIBCConnection &db, const QString &sql, const QVariantList &values = {})
{
    const QStringList list = names(db, sql, values);
    return QSet<QString>(list.begin(), list.end());
}

// The table-wide privileges (S, I, U, D, X, G ...) of a database, read
// once: those granted to a grantee (a user, or a routine by its name) on an
// object.
class Grants
{
public:
    explicit Grants(TIBCConnection &db)
    {
        for (const ProfileTest::Row &row : ProfileTest::Rows(db, QStringLiteral(
                 "select trim(rdb$user), trim(rdb$relation_name), trim(rdb$privilege) from rdb$user_privileges "
                 "where rdb$field_name is null")))
            m_privileges[{row.at(0).toString(), row.at(1).toString()}] << row.at(2).toString();
    }
    QSet<QString> of(const QString &grantee, const QString &object) const
    {
        return m_privileges.value({grantee, object});
    }

private:
    QHash<std::pair<QString, QString>, QSet<QString>> m_privileges;
};

QSet<QString> updatableColumns(TIBCConnection &db, const QString &table)
{
    return nameSet(db, QStringLiteral("select rdb$field_name from rdb$user_privileges where trim(rdb$user) = ? "
                                      "and trim(rdb$relation_name) = ? and rdb$privilege = 'U' "
                                      "and rdb$field_name is not null"),
                   {kClient, table});
}

// The procedures that Template/README.md lists as not the client user's:
// the first column of the table under its heading.
QSet<QString> guardedProcedures()
{
    const QString readme = QString::fromUtf8(TestSupport::ReadFile(TestSupport::SourceFile(QStringLiteral("Template/README.md"))));
    const qsizetype start = readme.indexOf(QStringLiteral("### Procedures the client user may not run"));
    EXPECT_GE(start, 0) << "the README lists the procedures the client user may not run";
    const qsizetype end = readme.indexOf(QStringLiteral("\n#"), start + 1);
    QSet<QString> guarded;
    static const QRegularExpression row(QStringLiteral(R"(^\| ([^|]+) \|)"), QRegularExpression::MultilineOption);
    static const QRegularExpression name(QStringLiteral("`([A-Z_0-9]+)`"));
    for (auto rows = row.globalMatch(readme.mid(start, end - start)); rows.hasNext();) {
        const QString cell = rows.next().captured(1);
        for (auto names = name.globalMatch(cell); names.hasNext();)
            guarded << names.next().captured(1);
    }
    return guarded;
}

void checkGrants(TIBCConnection &db)
{
    const Grants grants(db);
    const QStringList tables = names(db, QStringLiteral(
        "select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"));
    ASSERT_GT(tables.size(), 80);
    ASSERT_TRUE(tables.contains(kHashes));
    ASSERT_TRUE(tables.contains(kCardHashes));
    const QSet<QString> all = {QStringLiteral("S"), QStringLiteral("I"), QStringLiteral("U"), QStringLiteral("D")};
    for (const QString &table : tables) {
        SCOPED_TRACE(table.toStdString());
        const QSet<QString> granted = grants.of(kClient, table);
        if (table == kHashes || table == kCardHashes || table == kAttachments || table == kClientAttachments
            || table == kClientIssuedIds) {
            EXPECT_TRUE(granted.isEmpty());
        } else if (table == QLatin1String("EMPLOYEES") || kReadOnly.contains(table)) {
            EXPECT_EQ(granted, QSet<QString>{QStringLiteral("S")});
        } else {
            EXPECT_EQ(granted, all) << "a table without the client user's grants";
        }
        // Nobody else may reach the hashes, the files or the permits either.
        if (table == kHashes || table == kCardHashes || table == kAttachments || table == kClientAttachments
            || table == kClientIssuedIds || kReadOnly.contains(table)) {
            EXPECT_TRUE(grants.of(QStringLiteral("PUBLIC"), table).isEmpty());
        }
    }
    // The one view: the attachments without their files, read only.
    EXPECT_EQ(names(db, QStringLiteral("select rdb$relation_name from rdb$relations "
                                       "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is not null")),
              QStringList{kAttachmentList});
    EXPECT_EQ(grants.of(kClient, kAttachmentList), QSet<QString>{QStringLiteral("S")});
    EXPECT_FALSE(names(db, QStringLiteral("select rdb$field_name from rdb$relation_fields where rdb$relation_name = ?"),
                       {kAttachmentList})
                     .contains(QStringLiteral("FILE_")));

    // EMPLOYEES: the employees' save of the server writes them; a client's
    // statement only the sort position of the list.
    EXPECT_EQ(updatableColumns(db, QStringLiteral("EMPLOYEES")), QSet<QString>{QStringLiteral("POSINDEX")});
    for (const QString &table : tables) {
        if (table != QLatin1String("EMPLOYEES")) {
            EXPECT_TRUE(updatableColumns(db, table).isEmpty()) << table.toStdString();
        }
    }

    // Procedures: those the README lists are the server's, every other one
    // the client user's. A procedure runs with its caller's rights and its
    // own: what it calls, the generators it draws from and the tables the
    // client user cannot reach at all are the client user's or the
    // procedure's own, so that a client's call of a server's procedure is
    // refused naming that procedure, and the server's calls go.
    const QSet<QString> guarded = guardedProcedures();
    ASSERT_TRUE(guarded.contains(QStringLiteral("P_DEALWITHVIPSCORE")));
    const QSet<QString> procedures = nameSet(
        db, QStringLiteral("select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) = 0"));
    for (const QString &procedure : guarded)
        EXPECT_TRUE(procedures.contains(procedure)) << procedure.toStdString() << " is listed but not in the profile";
    for (const QString &procedure : procedures) {
        SCOPED_TRACE(procedure.toStdString());
        if (guarded.contains(procedure)) {
            EXPECT_TRUE(grants.of(kClient, procedure).isEmpty()) << "a procedure of the server's granted";
            EXPECT_TRUE(grants.of(QStringLiteral("PUBLIC"), procedure).isEmpty());
        } else {
            EXPECT_EQ(grants.of(kClient, procedure), QSet<QString>{QStringLiteral("X")})
                << "neither granted nor listed in Template/README.md";
        }
        for (const ProfileTest::Row &dependency : ProfileTest::Rows(
                 db, QStringLiteral("select distinct trim(rdb$depended_on_name), rdb$depended_on_type from rdb$dependencies "
                                    "where rdb$dependent_name = ? and rdb$dependent_type = 5 "
                                    "and rdb$depended_on_type in (0, 5, 14)"),
                 {procedure})) {
            const QString object = dependency.at(0).toString();
            const QSet<QString> own = grants.of(procedure, object);
            switch (dependency.at(1).toInt()) {
            case 5:
                EXPECT_TRUE(grants.of(kClient, object).contains(QStringLiteral("X")) || own.contains(QStringLiteral("X")))
                    << "calls " << object.toStdString() << " without the right to";
                break;
            case 14:
                EXPECT_TRUE(own.contains(QStringLiteral("G"))) << "draws from " << object.toStdString();
                EXPECT_TRUE(guarded.contains(procedure))
                    << "a procedure of the client user's draws from " << object.toStdString();
                break;
            default:
                if (object.startsWith(QLatin1String("RDB$")) || object.startsWith(QLatin1String("MON$")))
                    break; // the catalogue is everybody's to read
                EXPECT_TRUE(!grants.of(kClient, object).isEmpty() || !own.isEmpty())
                    << "reads " << object.toStdString() << " without the right to";
            }
        }
    }
    for (const QString &function : names(db, QStringLiteral("select rdb$function_name from rdb$functions "
                                                            "where coalesce(rdb$system_flag, 0) = 0")))
        EXPECT_EQ(grants.of(kClient, function), QSet<QString>{QStringLiteral("X")}) << function.toStdString();
    // Ids come from the server.
    for (const QString &generator : names(db, QStringLiteral("select rdb$generator_name from rdb$generators "
                                                             "where coalesce(rdb$system_flag, 0) = 0"))) {
        EXPECT_TRUE(grants.of(kClient, generator).isEmpty()) << generator.toStdString();
        EXPECT_TRUE(grants.of(QStringLiteral("PUBLIC"), generator).isEmpty()) << generator.toStdString();
    }
    EXPECT_EQ(grants.of(kClient, QStringLiteral("E_QZ_ERROR")), QSet<QString>{QStringLiteral("G")});

    // Every table the server alone writes has its active guard, before every
    // write.
    for (const QString &table : kGuardedTables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(ProfileTest::Value(db, QStringLiteral("select count(*) from rdb$triggers where rdb$relation_name = ? "
                                                        "and rdb$trigger_type = ? and rdb$trigger_inactive = 0 "
                                                        "and rdb$trigger_source containing 'P_REFUSECLIENT'"),
                                     {table, kBeforeEveryWrite})
                      .toInt(),
                  1);
    }

    // Every table keyed by its id column alone that the client user may
    // insert into takes only ids issued to the session from its statements.
    const QStringList keyedById = names(db, QStringLiteral(
        "select c.rdb$relation_name from rdb$relation_constraints c "
        "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
        "where c.rdb$constraint_type = 'PRIMARY KEY' group by c.rdb$relation_name "
        "having count(*) = 1 and max(trim(s.rdb$field_name)) = 'ID_'"));
    ASSERT_TRUE(keyedById.contains(QStringLiteral("BILL")));
    for (const QString &table : keyedById) {
        if (!grants.of(kClient, table).contains(QStringLiteral("I")))
            continue;
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(ProfileTest::Value(db, QStringLiteral("select count(*) from rdb$triggers where rdb$relation_name = ? "
                                                        "and rdb$trigger_inactive = 0 "
                                                        "and rdb$trigger_source containing 'P_REQUIREISSUEDID'"),
                                     {table})
                      .toInt(),
                  1);
    }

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
        EXPECT_FALSE(escape.match(row.at(1).toString()).hasMatch())
            << row.at(0).toString().trimmed().toStdString();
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
    // run at the commit) an unsuccessful metadata update; and the guards'
    // (E_QZ_ERROR), whose text this answers.
    const auto failure = [&](const char *sql) -> QString {
        try {
            client->StartTransaction();
            const QString text = QString::fromUtf8(sql);
            if (text.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
                ProfileTest::Rows(*client, text);
            else
                ProfileTest::Exec(*client, text);
            client->Commit();
        } catch (const EIBCError &e) {
            if (client->InTransaction())
                client->Rollback();
            if (e.GdsCode() == 335544352L || e.GdsCode() == 335544351L)
                return QStringLiteral("no permission");
            return e.Message();
        }
        return QString();
    };
    const auto refused = [&](const char *sql) { return failure(sql) == QLatin1String("no permission"); };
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
    // Procedures of the server's operations, generators and the files.
    EXPECT_TRUE(refused("execute procedure p_openbusiness(2, current_timestamp)"));
    EXPECT_TRUE(refused("select * from p_profilereset(2, 0, 0, 0)"));
    EXPECT_TRUE(refused("select gen_id(gen_quillmere_id, -1000) from rdb$database"));
    EXPECT_TRUE(refused("select next value for gen_quillmere_id from rdb$database"));
    EXPECT_TRUE(refused("select file_ from attachment"));
    EXPECT_TRUE(refused("update attachment set toall = 1"));
    EXPECT_TRUE(refused("select passwd from vipcardpasswd"));
    EXPECT_TRUE(refused("delete from promotion"));
    EXPECT_TRUE(refused("update pos set name_ = 'x'"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'X'")).toInt(), 0);
    EXPECT_TRUE(Grants(db()).of(QStringLiteral("PUBLIC"), kHashes).isEmpty());
    // What only the server writes: refused with the operation to use.
    EXPECT_TRUE(failure("insert into syslog (id_, logtext) values (5, 'x')")
                    .contains(QStringLiteral("-E_QZ_ERROR\n-系统日志只能由写日志（qzSystemService.SaveSysLog）写入，"
                                             "不能通过SQL写入、修改或删除！\n")));
    EXPECT_TRUE(failure("insert into bill (id_, billtype_id, billstatus, auditor_id) values (5, 109, 1, 0)")
                    .contains(QStringLiteral("单据只能由审核（qzBillService.PostBill）成为已审核或已红冲")));
    EXPECT_TRUE(failure("update sysconfig set curvalue = '0' where name_ = 'BusinessOpened'")
                    .contains(QStringLiteral("qzSystemService.SaveDBConfig")));

    // Moving an employee in the list is an edit of 职员信息: a client
    // connection the server recorded for nobody may not; one it recorded
    // for the administrator (as it records a session's user) may.
    EXPECT_TRUE(failure("update employees set posindex = posindex where id_ = 0")
                    .contains(QStringLiteral("提示：当前用户无【修改】权限，请与管理员联系！")));
    client->StartTransaction();
    const QVariant attachment = ProfileTest::Value(*client, QStringLiteral("select current_connection from rdb$database"));
    client->Commit();
    exec(QStringLiteral("execute procedure p_setclientattachment(?, 0)"), {attachment});
    db().Commit();
    db().StartTransaction();

    // New rows take ids the server issued to the connection's session:
    // none yet, then 5 and 6.
    EXPECT_TRUE(failure("insert into bill (id_, billtype_id, billstatus) values (5, 109, 0)")
                    .contains(QStringLiteral("表“BILL”的新编号5不是服务器分配的编号！")));
    exec(QStringLiteral("insert into clientissuedid (attachment_id, firstid, lastid) values (?, 5, 6)"), {attachment});
    db().Commit();
    db().StartTransaction();
    EXPECT_TRUE(failure("insert into goods (id_, name_) values (7, 'x')")
                    .contains(QStringLiteral("表“GOODS”的新编号7不是服务器分配的编号！")));
    EXPECT_TRUE(refused("insert into clientissuedid (attachment_id, firstid, lastid) values (0, 1, 9)"));

    // What clients do goes on: drafts and their lines, the names of the
    // attachments, the client's own details, the functions.
    client->StartTransaction();
    EXPECT_NO_THROW(ProfileTest::Exec(*client, QStringLiteral("update employees set posindex = posindex where id_ = 0")));
    EXPECT_ANY_THROW(ProfileTest::Exec(*client, QStringLiteral("update employees set name_ = name_ where id_ = 0")));
    EXPECT_NO_THROW(ProfileTest::Exec(*client, QStringLiteral(
        "insert into bill (id_, billtype_id, billstatus, totalmoney) values (5, 109, 0, 10)")));
    EXPECT_NO_THROW(ProfileTest::Exec(*client, QStringLiteral(
        "insert into billdetail (id_, bill_id, qty, price) values (6, 5, 1, 10)")));
    EXPECT_NO_THROW(ProfileTest::Exec(*client, QStringLiteral("update bill set totalmoney = 12 where id_ = 5")));
    try {
        ProfileTest::Exec(*client, QStringLiteral("update bill set id_ = 1000000000000 where id_ = 5"));
        ADD_FAILURE() << "a bill renumbered to an id not issued";
    } catch (const EIBCError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("表“BILL”的新编号1000000000000不是服务器分配的编号！")));
    }
    EXPECT_NO_THROW(ProfileTest::Exec(*client, QStringLiteral("delete from billdetail where bill_id = 5")));
    EXPECT_NO_THROW(ProfileTest::Exec(*client, QStringLiteral("delete from bill where id_ = 5")));
    EXPECT_NO_THROW(ProfileTest::Rows(*client, QStringLiteral("select id_, filename, toall from attachmentlist")));
    EXPECT_EQ(ProfileTest::Value(*client, QStringLiteral("select name_ from employees where id_ = 0")).toString(),
              QStringLiteral("超级用户"));
    EXPECT_EQ(ProfileTest::Value(*client, QStringLiteral("select daysbetween(current_date, current_date + 2) "
                                                         "from rdb$database")).toInt(), 2);
    client->Rollback();
}

TEST_F(ClientGrantsTest, TheServersOwnWritesPassTheGuards)
{
    // The owner's connection (the server's) writes what the guards keep from
    // clients: a posted bill, stock, the log, a card's score.
    EXPECT_EQ(errorOf(QStringLiteral("insert into bill (id_, billtype_id, billstatus, auditor_id) values (5, 109, 1, 0)")),
              QString());
    EXPECT_EQ(errorOf(QStringLiteral("update bill set totalmoney = 3 where id_ = 5")), QString());
    EXPECT_EQ(errorOf(QStringLiteral("insert into billdetail (id_, bill_id, qty) values (6, 5, 1)")), QString());
    EXPECT_EQ(errorOf(QStringLiteral("insert into syslog (id_, logtext) values (7, 'x')")), QString());
    EXPECT_EQ(errorOf(QStringLiteral("update sysconfig set md_ = current_timestamp")), QString());
    EXPECT_EQ(errorOf(QStringLiteral("delete from bill where id_ = 5")), QString());
    EXPECT_EQ(value(QStringLiteral("select f_isclientuser() from rdb$database")).toInt(), 0);
}
