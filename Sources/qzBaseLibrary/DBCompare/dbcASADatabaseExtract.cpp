/*
 * Reads the schema of a Sybase ASA database from its catalogue tables and stores it as objects on
 * the side that GetObjs() gives, ready to be compared. ExtractDatabase() passes ExtractDB() to the
 * shared connected extraction, and ExtractDB() runs the stages in a fixed order, since tables look
 * up the domains read before them and the bodies are parsed when the objects are in place. A stage
 * typically opens m_query, builds one object per row and offers it to the side. Lists inside an
 * object need queries of their own, because m_query still stands on the outer row.
 * TerminateRunning is checked between stages, and inside the longer loops for tables and views.
 * Roles and privileges have separate entry points that ExtractDB() does not call.
 */
#include "dbcASADatabaseExtract.h"

#include "dbcASAParser.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Def.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Exc.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Pbl.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Rul.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnectedExtract.h"
#include "dbcCustomObjs.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "qzExceptions.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <functional>
#include <utility>

namespace dbcASAExtract {

// A condition to be put behind "where" or "and". It relies on the statement naming SYSUSERPERM
// with the alias u, so a query using it must keep that alias. DBA and PUBLIC are not in the list;
// a query that wants them out has to say so itself.
const QString SystemUsers = QStringLiteral("u.user_name not in ('sys', 'dbo', 'rs_systabgroup', 'sa_debug')");

// A missing column and a null both give the empty string, so callers need no null check before
// they compare or trim. Where null has to be told from an empty value, AsaFieldNull() is asked
// first.
QString AsaField(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Null and missing columns give 0, so 0 cannot be told from "no value" here; the callers that test
// for non-zero treat both alike.
int AsaFieldInt(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    return f && !f->IsNull() ? int(f->AsLargeInt()) : 0;
}

bool AsaFieldNull(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    return !f || f->IsNull();
}

// Line ends CR LF whatever the catalogue gave.
QString AsaLines(const QString &Text)
{
    // Two passes are needed: replacing LF at once would turn an existing CR LF into CR CR LF. With
    // the first pass, "a CR LF b LF c" has plain LF throughout before each becomes CR LF.
    return QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', CRLF);
}

// A key name the server made up (ASA...) goes to the system name.
bool AsaGeneratedName(const QString &Name)
{
    // Only the first three letters count, and they are compared with regard to case. The
    // constraint stages use the answer to choose between SysName and ObjName.
    return Name.startsWith(QLatin1String("ASA"));
}

// Accepts whatever form the field's value arrives in: a date and time, a date, a time or a text. A
// bare date is taken at midnight and a bare time on 1 January 2000; the callers format just the
// date or the time part of the result. Null gives an invalid value, while a text that fits no form
// raises an error.
QDateTime AsaDateTime(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    if (!f || f->IsNull())
        return QDateTime();
    const QVariant v = f->AsVariant();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(2000, 1, 1), v.toTime());
    // Each further form is tried only while the result is still invalid, from the fullest to the
    // shortest. "08:30:00" fails as a date and time and as a date, and ends as 2000-01-01
    // 08:30:00.
    const QString text = v.toString().trimmed();
    QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!at.isValid() && QDate::fromString(text, Qt::ISODate).isValid())
        at = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    if (!at.isValid() && QTime::fromString(text, Qt::ISODate).isValid())
        at = QDateTime(QDate(2000, 1, 1), QTime::fromString(text, Qt::ISODate));
    if (!at.isValid())
        throw EqzError(QStringLiteral("'") + text + QStringLiteral("' is not a valid date and time"));
    return at;
}

// A day set the catalogue keeps as a decimal number; anything but digits
// is a conversion error that ends the extraction.
quint32 AsaDaySet(const QString &Text)
{
    // Without this test the loop would not run for an empty text and the answer would be a
    // valid-looking 0.
    if (Text.isEmpty())
        throw EqzError(QStringLiteral("'' is not a valid integer value"));
    quint64 value = 0;
    for (QChar c : Text) {
        if (c < u'0' || c > u'9')
            throw EqzError(QStringLiteral("'") + Text + QStringLiteral("' is not a valid integer value"));
        value = value * 10 + quint64(c.unicode() - '0');
        // Tested after every digit, so the 64-bit value cannot overflow however long the text is.
        // 4294967295 is accepted; 4294967296 is refused at its last digit.
        if (value > 0xFFFFFFFFull)
            throw EqzError(QStringLiteral("'") + Text + QStringLiteral("' is not a valid integer value"));
    }
    return quint32(value);
}

// Grantee and object names are upper-cased unless written in quotes.
QString AsaGrantName(const QString &Name)
{
    // Only the opening quote is looked at: abc becomes ABC, while "Abc" in quotes keeps its
    // letters and its quotes.
    return Name.startsWith(u'"') ? Name : Name.toUpper();
}

} // namespace dbcASAExtract

using namespace dbcASAExtract;

TASADBExtract::TASADBExtract(QObject *Owner) : TCatalogueExtract(Owner)
{
    // The highest position ExtractDB() reports. The stages count up to 13, and the last step,
    // after the bodies are parsed, jumps to this value.
    ProgressMax = 16;
    ProgressPos = 0;
    DatabaseType = dbSybaseASA;
}

TASADBExtract::~TASADBExtract() = default;

// Decides between two ways of reading keys, checks and indexes: true only for exactly st_ASA9,
// where SYSCONSTRAINT is queried, and false for every other version and without a connection. The
// stages that ask must build statements and read fields by the same answer, since the two
// statements do not select the same columns.
bool TASADBExtract::ConstraintCatalog() const
{
    return m_connection && m_connection->ASAServerOptions()->SQLServerVersion == st_ASA9;
}

bool TASADBExtract::ExtractDatabase()
{
    // The lambda ignores the side it is handed, because the stages fetch it themselves through
    // GetObjs().
    return dbcConnectedExtract::ExtractDatabase(*this, m_connection, QStringLiteral("TASADBExtract"), dbSybaseASA, m_query,
                                                [this](TObjs *) { ExtractDB(); });
}

void TASADBExtract::ExtractDB()
{
    ExtractHeader();
    const TCmpObjSetType objects = GetCompareObjects();
    // One row of the plan below. Kind decides whether Run is called, Also is a second stage riding
    // on the same kind, and Position is the progress value, reported even when the kind was not
    // asked for so that the bar does not stand still.
    struct Stage
    {
        TCmpObjType Kind;
        void (TASADBExtract::*Run)();
        void (TASADBExtract::*Also)();
        int Position;
    };
    // Rules and defaults ride on domains, publications on tables.
    static const Stage stages[] = {
        {coTable, &TASADBExtract::ExtractTbl, &TASADBExtract::ExtractPbl, 3},
        {coView, &TASADBExtract::ExtractViw, nullptr, 4},
        {coProcedure, &TASADBExtract::ExtractPrc, nullptr, 5},
        {coTrigger, &TASADBExtract::ExtractTrg, nullptr, 6},
        {coIndex, &TASADBExtract::ExtractIdx, nullptr, 7},
        {coPrimaryKey, &TASADBExtract::Extract_PK, nullptr, 8},
        {coUnique, &TASADBExtract::ExtractUnq, nullptr, 9},
        {coForeignKey, &TASADBExtract::Extract_FK, nullptr, 10},
        {coCheck, &TASADBExtract::ExtractChk, nullptr, 11}};
    // These come before the tables because a column's user type is resolved by looking the domain
    // up on the side. When domains are not asked for, that lookup finds nothing and the columns
    // keep their base types.
    if (objects.contains(coDomain)) {
        ExtractRul();
        ExtractDef();
        ExtractTyp();
    }
    // No reading belongs to these positions; they move the progress and give a stop request a
    // place to take effect before the tables start.
    for (int p : {1, 2}) {
        Step(p);
        if (TerminateRunning)
            return;
    }
    for (const Stage &s : stages) {
        if (objects.contains(s.Kind)) {
            (this->*s.Run)();
            // A stop during the tables skips the publications, but the step below is still
            // reported before the method returns.
            if (s.Also && !TerminateRunning)
                (this->*s.Also)();
        }
        Step(s.Position);
        if (TerminateRunning)
            return;
    }
    // Events have no kind of their own in the compare set: always read.
    ExtractEvt();
    for (int p : {12, 13}) {
        Step(p);
        if (TerminateRunning)
            return;
    }
    // The closing steps come last because parsing and linking work on objects the stages have
    // stored. A stop earlier returns before this point, which leaves the objects read so far
    // unparsed and unlinked.
    ExtractDependencies();
    ExtractNotRead();
    ParseBodies();
    Step(ProgressMax);
}

// The objects of kinds not read, each from its catalogue table where the
// server has it.
void TASADBExtract::ExtractNotRead()
{
    // Builds a statement for a catalogue table whose rows have an owner. The rows come out as
    // owner.name, and the extra condition can use the alias o for the table. For SYSSEQUENCE the
    // select list becomes u.user_name || '.' || o.sequence_name, with the owner joined over
    // o.owner.
    const auto owned = [](const char *Table, const char *Name, const char *Owner, const char *Where = nullptr) {
        return QStringList{QStringLiteral("select u.user_name || '.' || o.%1").arg(QLatin1String(Name)),
                           QStringLiteral("from SYS.%1 o").arg(QLatin1String(Table)),
                           QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = o.%1").arg(QLatin1String(Owner)),
                           QStringLiteral("where ") + SystemUsers + (Where ? QStringLiteral(" and ") + QLatin1String(Where)
                                                                             : QString())};
    };
    // The counterpart for tables whose rows have no owner: the plain name, no join and no filter
    // on system users. The where line is added only when a condition is given, as an empty one
    // would break the statement.
    const auto named = [](const char *Table, const char *Name, const char *Where = nullptr) {
        QStringList lines{QStringLiteral("select o.%1").arg(QLatin1String(Name)),
                          QStringLiteral("from SYS.%1 o").arg(QLatin1String(Table))};
        if (Where)
            lines << QStringLiteral("where ") + QLatin1String(Where);
        return lines;
    };
    NameNotRead(owned("SYSSEQUENCE", "sequence_name", "owner"), QStringLiteral("sequence"));
    NameNotRead(owned("SYSTABLE", "table_name", "creator", "o.table_type = 'MAT VIEW'"), QStringLiteral("materialized view"));
    // Proxy tables (CREATE EXISTING TABLE ... AT, CREATE TABLE ... AT) stand
    // for a remote table: not read as tables of this database.
    NameNotRead(owned("SYSTABLE", "table_name", "creator", "o.remote_location is not null"), QStringLiteral("proxy table"));
    NameNotRead(owned("SYSTEXTCONFIG", "text_config_name", "creator"), QStringLiteral("text configuration"));
    NameNotRead(named("SYSWEBSERVICE", "service_name"), QStringLiteral("web service"));
    NameNotRead(named("SYSSERVER", "srvname"), QStringLiteral("remote server"));
    // The row itself has no name of its own, only a user id, so the user's name is selected
    // instead and neither helper fits.
    NameNotRead({QStringLiteral("select u.user_name"), QStringLiteral("from SYS.SYSEXTERNLOGIN o"),
                 QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = o.user_id"), QStringLiteral("where ") + SystemUsers},
                QStringLiteral("external login"));
    NameNotRead(named("SYSUSERMESSAGE", "error"), QStringLiteral("message"));
    // The built-in spaces are left out. lower() makes the comparison independent of how the server
    // spells them, so the names in the list must stay in lower case.
    NameNotRead(named("SYSFILE", "dbspace_name",
                      "lower(o.dbspace_name) not in ('system', 'temporary', 'temp', 'translog')"),
                QStringLiteral("dbspace"));
    NameNotRead(named("SYSLOGINPOLICY", "login_policy_name", "o.login_policy_name <> 'root'"),
                QStringLiteral("login policy"));
    NameNotRead(named("SYSCERTIFICATE", "cert_name"), QStringLiteral("certificate"));
    NameNotRead(named("SYSLDAPSERVER", "ldsrv_name"), QStringLiteral("LDAP server"));
    // Adds to the same list as the calls above, so it has to run before ReportNotRead().
    NameGrants();
    ReportNotRead();
}

// Lists users, group memberships and privileges as plain texts in NotReadObjects; no comparable
// objects are made from them. Five queries run one after another, each turned into entries by its
// own row function, and the rights of an object's owner on the object itself are left out.
void TASADBExtract::NameGrants()
{
    QStringList &names = GetObjs()->NotReadObjects;
    const auto add = [&names](const QString &Kind, const QString &Name) {
        // The kind and the name form one text, such as "user sales", and that whole text is what
        // is checked for duplicates. Rows that differ only in columns the statements do not select
        // therefore give one entry.
        const QString what = Kind + u' ' + Name;
        if (!names.contains(what))
            names << what;
    };
    // Each query on its own: a server without one of these tables names
    // the rest.
    const auto rows = [this](const QStringList &Lines, const std::function<void(TDBCQuery *)> &Row) {
        TDBCQuery *q = Use(nullptr);
        // Errors are swallowed for the query and for the row function alike; entries added before
        // the error stay. Done() stands behind the catch so that it also runs after a failure,
        // before the next statement is opened.
        try {
            Open(Lines);
            for (; !q->GetEof(); q->Next())
                Row(q);
        } catch (const std::exception &) {
        }
        Done();
    };
    // Differs from SystemUsers in also naming DBA and PUBLIC. It is applied to group and member
    // alike, so a membership is listed only when neither of the two is built in.
    const QString builtIn = QStringLiteral("('sys', 'dbo', 'rs_systabgroup', 'sa_debug', 'DBA', 'PUBLIC')");
    rows({QStringLiteral("select u.user_name, u.resourceauth, u.dbaauth, u.remotedbaauth, u.user_group"),
          QStringLiteral("from SYS.SYSUSERPERM u"),
          QStringLiteral("where ") + SystemUsers + QStringLiteral(" and u.user_name not in ('DBA', 'PUBLIC')"),
          QStringLiteral("order by u.user_name")},
         [&](TDBCQuery *q) {
             const QString user = AsaField(q, "USER_NAME");
             add(QStringLiteral("user"), user);
             // Pairs each flag column with the authority it stands for. A user with Y in
             // RESOURCEAUTH and DBAAUTH gives three entries in all: the user, the RESOURCE grant
             // and the DBA grant.
             const std::pair<const char *, const char *> authorities[] = {
                 {"RESOURCEAUTH", "RESOURCE"}, {"DBAAUTH", "DBA"}, {"REMOTEDBAAUTH", "REMOTE DBA"}, {"USER_GROUP", "GROUP"}};
             for (const auto &[field, authority] : authorities)
                 if (AsaField(q, field) == QLatin1String("Y"))
                     add(QStringLiteral("grant"), ASAGrantName(QLatin1String(authority), QString(), QString(), user));
         });
    // SYSUSERPERM is joined twice, as g for the group and as m for the member, because SYSGROUP
    // holds nothing but the two ids.
    rows({QStringLiteral("select g.user_name group_name, m.user_name member_name"), QStringLiteral("from SYS.SYSGROUP s"),
          QStringLiteral("join SYS.SYSUSERPERM g on g.user_id = s.group_id"),
          QStringLiteral("join SYS.SYSUSERPERM m on m.user_id = s.group_member"),
          QStringLiteral("where g.user_name not in ") + builtIn + QStringLiteral(" and m.user_name not in ") + builtIn},
         [&](TDBCQuery *q) {
             // The group is made part of the privilege text, and the column and object arguments
             // stay empty, since a membership concerns no object.
             add(QStringLiteral("grant"), ASAGrantName(QStringLiteral("MEMBERSHIP IN GROUP ") + AsaField(q, "GROUP_NAME"),
                                                       QString(), QString(), AsaField(q, "MEMBER_NAME")));
         });
    // Privileges on tables and views: Y granted, G with grant option.
    rows({QStringLiteral("select u.user_name, t.table_name, g.user_name grantee, p.selectauth, p.insertauth,"),
          QStringLiteral("p.deleteauth, p.updateauth, p.alterauth, p.referenceauth"), QStringLiteral("from SYS.SYSTABLEPERM p"),
          QStringLiteral("join SYS.SYSTABLE t on t.table_id = p.stable_id"),
          QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
          QStringLiteral("join SYS.SYSUSERPERM g on g.user_id = p.grantee"),
          QStringLiteral("where ") + SystemUsers + QStringLiteral(" and p.grantee <> t.creator")},
         [&](TDBCQuery *q) {
             // One catalogue row carries six flags and so can give up to six entries; the object's
             // name is built once for all of them. G in SELECTAUTH and Y in INSERTAUTH give two
             // grants, the first with the grant option. Any other flag value gives none.
             const QString object = ASAObjFullName(AsaField(q, "USER_NAME"), AsaField(q, "TABLE_NAME"));
             const std::pair<const char *, const char *> privileges[] = {
                 {"ALTERAUTH", "ALTER"},   {"DELETEAUTH", "DELETE"},   {"INSERTAUTH", "INSERT"},
                 {"REFERENCEAUTH", "REFERENCES"}, {"SELECTAUTH", "SELECT"}, {"UPDATEAUTH", "UPDATE"}};
             for (const auto &[field, privilege] : privileges) {
                 const QString auth = AsaField(q, field);
                 if (auth == QLatin1String("Y") || auth == QLatin1String("G"))
                     add(QStringLiteral("grant"), ASAGrantName(QLatin1String(privilege), QString(), object,
                                                               AsaField(q, "GRANTEE"), auth == QLatin1String("G")));
             }
         });
    // Privileges on columns: S select, U update, R references.
    rows({QStringLiteral("select u.user_name, t.table_name, c.column_name, g.user_name grantee, p.privilege_type,"),
          QStringLiteral("p.is_grantable"), QStringLiteral("from SYS.SYSCOLPERM p"),
          QStringLiteral("join SYS.SYSTABLE t on t.table_id = p.table_id"),
          QStringLiteral("join SYS.SYSCOLUMN c on c.table_id = p.table_id and c.column_id = p.column_id"),
          QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
          QStringLiteral("join SYS.SYSUSERPERM g on g.user_id = p.grantee"),
          QStringLiteral("where ") + SystemUsers + QStringLiteral(" and p.grantee <> t.creator")},
         [&](TDBCQuery *q) {
             const QString type = AsaField(q, "PRIVILEGE_TYPE");
             // A letter outside the three known ones is passed on as it is, so the privilege is
             // still listed rather than lost.
             const QString privilege = type == QLatin1String("S")   ? QStringLiteral("SELECT")
                                       : type == QLatin1String("U") ? QStringLiteral("UPDATE")
                                       : type == QLatin1String("R") ? QStringLiteral("REFERENCES")
                                                                    : type;
             add(QStringLiteral("grant"),
                 ASAGrantName(privilege, AsaField(q, "COLUMN_NAME"),
                              ASAObjFullName(AsaField(q, "USER_NAME"), AsaField(q, "TABLE_NAME")), AsaField(q, "GRANTEE"),
                              AsaField(q, "IS_GRANTABLE") == QLatin1String("Y")));
         });
    // The condition on r.creator drops the owner's own right to run the procedure. No grant option
    // is read for procedures, so the last argument of ASAGrantName() is left to its default.
    rows({QStringLiteral("select u.user_name, r.proc_name, g.user_name grantee"), QStringLiteral("from SYS.SYSPROCPERM p"),
          QStringLiteral("join SYS.SYSPROCEDURE r on r.proc_id = p.proc_id"),
          QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = r.creator"),
          QStringLiteral("join SYS.SYSUSERPERM g on g.user_id = p.grantee"),
          QStringLiteral("where ") + SystemUsers + QStringLiteral(" and p.grantee <> r.creator")},
         [&](TDBCQuery *q) {
             add(QStringLiteral("grant"),
                 ASAGrantName(QStringLiteral("EXECUTE"), QString(),
                              ASAObjFullName(AsaField(q, "USER_NAME"), AsaField(q, "PROC_NAME")), AsaField(q, "GRANTEE")));
         });
}

// Fills the side's connection details and the three database options before the stages start. It
// reads m_connection without a check, so it may run only with a connection in place.
void TASADBExtract::ExtractHeader()
{
    TObjs *side = GetObjs();
    const TConnectionOptions *o = m_connection->ConnectionOptions();
    side->ConnectionOptions.DatabaseName = o->DatabaseName;
    side->ConnectionOptions.HostName = o->HostName;
    side->ConnectionOptions.Port = o->Port;
    side->ConnectionOptions.UserName = o->UserName;
    side->ConnectionOptions.Password = o->Password;
    // The options are read for the user PUBLIC, each by its own subquery, so that one row carries
    // them all. A setting that is not stored gives null in its column without losing the row.
    Open({QStringLiteral("SELECT"), QStringLiteral("(select o1.setting from sysoption o1"),
          QStringLiteral("where o1.user_id = U.user_id and o1.\"option\" = 'Quoted_identifier') QI,"),
          QStringLiteral("(select o2.setting from sysoption o2"),
          QStringLiteral("where o2.user_id=U.user_id and o2.\"option\" = 'Ansinull') AN,"),
          QStringLiteral("(select default_collation from SYSINFO) DC"),
          QStringLiteral("from SYSUSERPERM U where U.user_name = 'PUBLIC'")});
    // Without a row the options keep the values they had. A null setting reads as an empty text
    // and so counts as off, because only ON in any letter case turns an option on.
    if (!m_query->GetEof()) {
        TASADatabaseOptions *options = side->ASAServerOptions.DatabaseOptions();
        options->QuotedIdentifier = AsaField(m_query.get(), "QI").trimmed().toUpper() == QLatin1String("ON");
        options->AnsiNulls = AsaField(m_query.get(), "AN").trimmed().toUpper() == QLatin1String("ON");
        options->DefaultCollation = AsaField(m_query.get(), "DC").trimmed();
    }
    Done();
}

// Translates a catalogue type into the field's type, size and nullability, for table columns and
// for the base type of a user type alike. The callers pass the catalogue's width both as length
// and as precision; which of them is stored depends on the type found.
void TASADBExtract::ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale,
                               int Nullable)
{
    // Built on the first call and shared by all later ones. The keys are in lower case and the
    // lookup regards case, so a name spelled otherwise is not found here and goes on to the domain
    // lookup.
    static const QHash<QString, TDBFieldType> types = {
        {QStringLiteral("bigint"), iftBigInt},       {QStringLiteral("binary"), iftBinary},
        {QStringLiteral("bit"), iftBit},             {QStringLiteral("char"), iftChar},
        {QStringLiteral("datetime"), iftDateTime},   {QStringLiteral("decimal"), iftDecimal},
        {QStringLiteral("double"), iftDouble},       {QStringLiteral("float"), iftFloat},
        {QStringLiteral("image"), iftImage},         {QStringLiteral("int"), iftInteger},
        {QStringLiteral("integer"), iftInteger},     {QStringLiteral("money"), iftMoney},
        {QStringLiteral("nchar"), iftNChar},         {QStringLiteral("ntext"), iftNText},
        {QStringLiteral("numeric"), iftNumeric},     {QStringLiteral("nvarchar"), iftNVarChar},
        {QStringLiteral("real"), iftReal},           {QStringLiteral("smalldatetime"), iftSmallDateTime},
        {QStringLiteral("smallint"), iftSmallInt},   {QStringLiteral("smallmoney"), iftSmallMoney},
        {QStringLiteral("sql_variant"), iftSqlVariant}, {QStringLiteral("sysname"), iftSysName},
        {QStringLiteral("text"), iftText},           {QStringLiteral("time"), iftTime},
        {QStringLiteral("timestamp"), iftTimeStamp}, {QStringLiteral("tinyint"), iftTinyInt},
        {QStringLiteral("uniqueidentifier"), iftUniqueIdent}, {QStringLiteral("varbinary"), iftVarBinary},
        {QStringLiteral("varchar"), iftVarchar},     {QStringLiteral("date"), iftDate},
        {QStringLiteral("long binary"), iftLongBinary}, {QStringLiteral("long varchar"), iftLongVarchar}};
    const auto known = types.constFind(TypeName);
    if (known != types.constEnd()) {
        Fld->FieldType = *known;
    } else if (GetObjs()->GetDomain(TypeName)) {
        // A name that is no built-in type may be a user type already stored on the side. The field
        // then refers to it by name and takes no size, since the switch below has no case for
        // domains.
        Fld->FieldType = iftDomain;
        Fld->Domain = TypeName;
    } else {
        // The error is reported and reading goes on; the field keeps the type it had before the
        // call.
        DoErrorMessage(QStringLiteral("Unknown datatype: ") + TypeName);
    }
    // Only types that are declared with a size take one. A width given for an integer is ignored,
    // so Length stays as it was and does not turn up in the type's text. For nchar and nvarchar
    // the width is halved: 40 becomes 20.
    switch (Fld->FieldType) {
    case iftVarchar:
    case iftChar:
    case iftBinary:
    case iftVarBinary: Fld->Length = Length; break;
    case iftNChar:
    case iftNVarChar: Fld->Length = Length / 2; break;
    // For these two the width serves as the precision: width 10 and scale 2 give numeric(10, 2).
    case iftNumeric:
    case iftDecimal:
        Fld->Precision = Precision;
        Fld->Scale = Scale;
        break;
    default: break;
    }
    Fld->Nullable = Nullable == 1;
}

// --- Rules, defaults, user types, tables, publications --------------------------

// Rules and defaults: named objects of the compatibility view sysobjects
// of one type, without source.
template <typename T>
void TASADBExtract::ExtractSysObjects(const QString &Title, const QString &Where)
{
    // T is the class to create and Where picks the object type in sysobjects. The condition is a
    // complete where line, placed between the from and the order by lines, so it must bring its
    // own keyword.
    AddToLog(Title);
    TObjs *side = GetObjs();
    Open({QStringLiteral("select o.id, o.name"), QStringLiteral("from sysobjects o"), Where,
          QStringLiteral("order by o.name")});
    while (!m_query->GetEof()) {
        auto object = new T(side);
        object->ObjId = AsaFieldInt(m_query.get(), "ID");
        object->SetObjName(AsaField(m_query.get(), "NAME"));
        // False means the side did not take the object, so it is still owned here and must be
        // deleted; after true the side owns it. The other stages keep the same rule, also for
        // grants and roles.
        if (!side->AddObj(object, false))
            delete object;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TASADBExtract::ExtractRul()
{
    ExtractSysObjects<TRulData>(QStringLiteral("Extracting rules..."), QStringLiteral("where o.type = 'R'"));
}

void TASADBExtract::ExtractDef()
{
    ExtractSysObjects<TDefData>(QStringLiteral("Extracting defaults..."), QStringLiteral("where (o.type = 'D')"));
}

// Stores user types as domains. The base type, default and check sit in the domain's TypeColumn(),
// a field like a table column, which is why ColumnType() serves here too.
void TASADBExtract::ExtractTyp()
{
    AddToLog(QStringLiteral("Extracting user datatypes..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("select t.type_name, t.nulls nullable, u.user_name,"),
          QStringLiteral("d.domain_name, t.width length, t.width prec, t.scale,"),
          QStringLiteral("t.\"default\", t.\"check\""), QStringLiteral("from SYS.SYSUSERTYPE t"),
          QStringLiteral("join SYS.SYSDOMAIN d on d.domain_id = t.domain_id"),
          QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"), QStringLiteral("where ") + SystemUsers});
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto domain = new TDmnData(side);
        domain->SetObjName(AsaField(q, "TYPE_NAME"));
        domain->OwnerName = AsaField(q, "USER_NAME");
        TFldData *type = domain->TypeColumn();
        const QString base = AsaField(q, "DOMAIN_NAME");
        // The Y of the catalogue is turned into 1, because ColumnType() takes just 1 as nullable.
        ColumnType(type, base, AsaFieldInt(q, "LENGTH"), AsaFieldInt(q, "PREC"), AsaFieldInt(q, "SCALE"),
                   AsaField(q, "NULLABLE") == QLatin1String("Y") ? 1 : 0);
        type->DefaultValue = AsaField(q, "DEFAULT").trimmed();
        type->Check = AsaField(q, "CHECK").trimmed();
        // The length is added only when ColumnType() stored one: varchar with width 30 gives
        // VARCHAR(30), while integer gives INTEGER although the catalogue holds a width for it.
        // This line must therefore follow the call above.
        domain->BaseTypeName =
            base.toUpper() + (type->Length != 0 ? u'(' + QString::number(type->Length) + u')' : QString());
        if (!side->AddObj(domain, false))
            delete domain;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

// Reads base tables and global temporary tables with their columns. A second query runs once for
// each table, so the columns are complete before the table is offered to the side.
void TASADBExtract::ExtractTbl()
{
    AddToLog(QStringLiteral("Extracting tables..."));
    TObjs *side = GetObjs();
    // A query of its own, as m_query must keep its place on the current table. Its statement is
    // set once, and only the parameter ID changes from table to table. The aliases TYPE_NAME and
    // UTYPE_NAME keep the base type apart from the user type, which are both read below.
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    *columns->GetSQL() = QStringList{QStringLiteral("select c.column_id, c.column_name, d.domain_name TYPE_NAME,"),
                                     QStringLiteral("c.nulls NULLABLE, c.width length, c.width prec, c.scale,"),
                                     QStringLiteral("c.remarks, t.type_name UTYPE_NAME, c.\"default\" as DEFVALUE"),
                                     QStringLiteral("from SYS.SYSCOLUMN c"),
                                     QStringLiteral("left outer join SYS.SYSDOMAIN d on d.domain_id = c.domain_id"),
                                     QStringLiteral("left outer join SYS.SYSUSERTYPE t on t.type_id = c.user_type"),
                                     QStringLiteral("where c.table_id = :ID"), QStringLiteral("order by c.column_id")};
    // Tables with a remote location are left out here and named as proxy tables by
    // ExtractNotRead(); the two conditions have to stay opposites, or a table would be listed
    // twice or not at all.
    Open({QStringLiteral("select t.table_id, t.table_name, t.remarks, u.user_name,"),
          QStringLiteral("t.table_type, t.last_page"), QStringLiteral("from SYS.SYSTABLE T"),
          QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
          QStringLiteral("where t.table_type in('BASE', 'GBL TEMP') and t.remote_location is null"), QStringLiteral("and ") + SystemUsers});
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto table = new TTblData(side);
        table->SetObjName(AsaField(q, "TABLE_NAME"));
        table->OwnerName = AsaField(q, "USER_NAME");
        table->SetDescription(AsaField(q, "REMARKS"));
        // For a global temporary table last_page tells what happens to its rows on commit: any
        // value but 0 means they are deleted, 0 or null that they are kept. For base tables the
        // column is not looked at.
        if (AsaField(q, "TABLE_TYPE") == QLatin1String("GBL TEMP")) {
            table->GlobalTemporary = true;
            table->OnCommit = AsaFieldInt(q, "LAST_PAGE") != 0 ? tocDelete : tocPreserve;
        }
        // The query still has the previous table's result, so it is closed before the new id is
        // set and then opened again.
        columns->Close();
        columns->ParamByName(QStringLiteral("ID"))->SetValue(AsaFieldInt(q, "TABLE_ID"));
        columns->Open();
        while (!columns->GetEof()) {
            TDBCQuery *c = columns.get();
            TFldData *column = table->Fields.AddNew(table, AsaField(c, "COLUMN_NAME"));
            column->DefaultValue = AsaField(c, "DEFVALUE").trimmed();
            column->SetDescription(AsaField(c, "REMARKS"));
            // The base type is set first even when a user type follows, so the length, precision
            // and nullability come from the column itself.
            ColumnType(column, AsaField(c, "TYPE_NAME"), AsaFieldInt(c, "LENGTH"), AsaFieldInt(c, "PREC"),
                       AsaFieldInt(c, "SCALE"), AsaField(c, "NULLABLE") == QLatin1String("Y") ? 1 : 0);
            const QString userType = AsaField(c, "UTYPE_NAME");
            // A user type found on the side overrides the field type only. A column of a user type
            // over numeric(10, 2) ends as a domain field that still holds precision 10 and scale
            // 2. If the domain is not there, the base type stands.
            if (TDbObj *domain = userType.isEmpty() ? nullptr : side->GetDomain(userType)) {
                column->FieldType = iftDomain;
                column->Domain = domain->ObjName;
            }
            columns->Next();
        }
        columns->Close();
        if (side->AddObj(table, false))
            FullLog(table->ObjName);
        else
            delete table;
        dbcMsg::ProcessMessages();
        // A stop takes effect after the current table has been stored or deleted. break rather
        // than return lets the clean-up behind the loop run.
        if (TerminateRunning)
            break;
        m_query->Next();
    }
    columns->GetSQL()->clear();
    Done();
}

// Works on three levels with a query for each: m_query stands on the publication, articles on one
// of its tables and columns on that table's column list. Each inner query is finished with Done()
// before its outer one moves on.
void TASADBExtract::ExtractPbl()
{
    AddToLog(QStringLiteral("Extracting publications..."));
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> articles(m_connection->CreateQuery(nullptr));
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    Open({QStringLiteral("select p.publication_id, p.publication_name, u.user_name, p.remarks"),
          QStringLiteral("from SYS.SYSPUBLICATION p"), QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = p.creator"),
          QStringLiteral("where ") + SystemUsers, QStringLiteral("order by p.publication_name")});
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto publication = new TPblData(side);
        publication->OwnerName = AsaField(q, "USER_NAME");
        publication->SetObjName(AsaField(q, "PUBLICATION_NAME"));
        publication->SetDescription(AsaField(q, "REMARKS"));
        // The id is kept as text because both inner statements append it to their conditions.
        const QString id = AsaField(q, "PUBLICATION_ID");
        Open({QStringLiteral("select a.publication_id, a.table_id,"), QStringLiteral("a.where_expr, a.subscribe_by_expr, a.query,"),
              QStringLiteral("t.table_name, u.user_name"), QStringLiteral("from SYS.SYSARTICLE a"),
              QStringLiteral("join SYS.SYSTABLE t on t.table_id = a.table_id"),
              QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
              QStringLiteral("where a.publication_id = ") + id},
             articles.get());
        while (!articles->GetEof()) {
            TDBCQuery *a = articles.get();
            // The article is made by the publication and is not deleted here, so what follows only
            // fills it in.
            TPblArtData *article = publication->AddArticle(AsaField(a, "USER_NAME"), AsaField(a, "TABLE_NAME"));
            article->WhereExpr = AsaField(a, "WHERE_EXPR");
            article->SubscribeByExpr = AsaField(a, "SUBSCRIBE_BY_EXPR");
            // The join compares the table id as well as the column id, because column numbers are
            // counted per table and would otherwise match columns of other tables. An article
            // without rows here keeps an empty column list.
            Open({QStringLiteral("select c.column_id, cl.column_name"), QStringLiteral("from SYS.SYSARTICLECOL c"),
                  QStringLiteral("join SYS.SYSCOLUMN cl on cl.column_id = c.column_id and c.table_id = cl.table_id"),
                  QStringLiteral("where c.publication_id = ") + id,
                  QStringLiteral("and c.table_id = ") + AsaField(a, "TABLE_ID"), QStringLiteral("order by c.column_id")},
                 columns.get());
            while (!columns->GetEof()) {
                article->Columns << AsaField(columns.get(), "COLUMN_NAME");
                columns->Next();
            }
            Done(columns.get());
            articles->Next();
        }
        Done(articles.get());
        // Offered to the side only when all its articles and columns are in.
        if (!side->AddObj(publication, false))
            delete publication;
        m_query->Next();
    }
    Done();
}

// --- Views, procedures, triggers -----------------------------------------------

void TASADBExtract::ExtractViw()
{
    // Views are rows of SYSTABLE with the type VIEW, and their text is taken from view_def. The
    // text is only stored here; ParseBodies() parses it once all the stages are through.
    AddToLog(QStringLiteral("Extracting views..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("Select v.table_id, v.table_name, v.view_def, u.user_name, v.remarks"),
          QStringLiteral("from SYS.SYSTABLE v"), QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = v.creator"),
          QStringLiteral("where v.table_type = 'VIEW' "), QStringLiteral("and ") + SystemUsers,
          QStringLiteral("order by v.table_name")});
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto view = new TViwData(side);
        view->SetObjName(AsaField(q, "TABLE_NAME"));
        view->OwnerName = AsaField(q, "USER_NAME");
        view->ObjText = AsaField(q, "VIEW_DEF");
        view->SetDescription(AsaField(q, "REMARKS"));
        FullLog(view->ObjName);
        if (!side->AddObj(view, false))
            delete view;
        dbcMsg::ProcessMessages();
        // As with the tables, the view at hand is finished first and the loop then left, so that
        // Done() still runs.
        if (TerminateRunning)
            break;
        m_query->Next();
    }
    Done();
}

void TASADBExtract::ExtractPrc()
{
    AddToLog(QStringLiteral("Extracting procedures..."));
    TObjs *side = GetObjs();
    // Selects where the text comes from: the source column from st_ASA8 on, proc_defn below that.
    // The same flag must steer the statement and the field read in the loop, since source is not
    // selected for the lower versions.
    const bool source = side->ASAServerOptions.SQLServerVersion >= st_ASA8;
    QStringList lines{QStringLiteral("select p.proc_name, u.user_name, p.proc_defn, p.remarks")};
    if (source)
        lines << QStringLiteral(", p.source");
    // The numbers refer to the select list, so the order is by procedure name and then by owner; a
    // column put in front would change it.
    lines << QStringLiteral("from sys.sysprocedure p") << QStringLiteral("join sys.sysuserperm u on u.user_id = p.creator")
          << QStringLiteral("where ") + SystemUsers << QStringLiteral("order by 1, 2");
    Open(lines);
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto proc = new TPrcData(side);
        proc->OwnerName = AsaField(q, "USER_NAME");
        proc->SetObjName(AsaField(q, "PROC_NAME"));
        proc->SetDescription(AsaField(q, "REMARKS"));
        // With one kind of line end and no blanks around it, a procedure stored with LF gives the
        // same text as one stored with CR LF.
        proc->ObjText = AsaLines(AsaField(q, source ? "SOURCE" : "PROC_DEFN")).trimmed();
        if (side->AddObj(proc, false))
            FullLog(proc->ObjName);
        else
            delete proc;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TASADBExtract::ExtractTrg()
{
    AddToLog(QStringLiteral("Extracting triggers..."));
    TObjs *side = GetObjs();
    // The same choice as for procedures: source from st_ASA8 on, otherwise trigger_defn.
    const bool source = side->ASAServerOptions.SQLServerVersion >= st_ASA8;
    QStringList lines{QStringLiteral("select tr.trigger_id, tr.trigger_name TRG_NAME, t.table_name TBL_NAME,"),
                      QStringLiteral("tr.event, tr.trigger_time, tr.trigger_order, tr.trigger_defn,"),
                      QStringLiteral("tr.Remarks, u.user_name")};
    if (source)
        lines << QStringLiteral(", tr.source");
    // Triggers that belong to a foreign key are left out, since they carry its update and delete
    // actions and are read in Extract_FK(). The owner selected is the creator of the table, not
    // one of the trigger itself.
    lines << QStringLiteral("from SYS.SYSTRIGGER tr") << QStringLiteral("join SYS.SYSTABLE t on t.table_id = tr.table_id")
          << QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator") << QStringLiteral("where ") + SystemUsers
          << QStringLiteral("and tr.foreign_key_id is Null") << QStringLiteral("order by tr.trigger_name");
    Open(lines);
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto trigger = new TTrgData(side);
        trigger->OwnerName = AsaField(q, "USER_NAME");
        trigger->SetObjName(AsaField(q, "TRG_NAME"));
        // A trigger is tied to its table by name through this call, beside its own name and owner.
        trigger->SetOwnName(AsaField(q, "TBL_NAME"));
        trigger->SetDescription(AsaField(q, "REMARKS"));
        trigger->ObjText = AsaLines(AsaField(q, source ? "SOURCE" : "TRIGGER_DEFN")).trimmed();
        FullLog(trigger->ObjName);
        if (!side->AddObj(trigger, false))
            delete trigger;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

// --- Indexes and keys ----------------------------------------------------------

void TASADBExtract::ReadIndexColumns(TDBCQuery *Query, const QString &TableId, const QString &IndexId, TFldList *List,
                                     TDbObj *Owner, QStringList *Names)
{
    // Serves indexes and unique constraints, which want different results: List receives fields
    // with their sort order, Names just the names, and either may be null. Owner is used only
    // together with List. The query must not be the one the caller is looping over, because it is
    // opened anew here.
    Open({QStringLiteral("select ic.sequence, ic.column_id, ic.index_id,"), QStringLiteral("c.column_name, ic.\"order\""),
          QStringLiteral("from SYS.SYSIXCOL ic"), QStringLiteral("join SYS.SYSCOLUMN c on c.column_id = ic.column_id"),
          QStringLiteral("where ic.table_id = ") + TableId, QStringLiteral("and ic.index_id = ") + IndexId,
          QStringLiteral("and c.table_id = ic.table_id"), QStringLiteral("order by ic.sequence")},
         Query);
    while (!Query->GetEof()) {
        const QString name = AsaField(Query, "COLUMN_NAME");
        const QString order = AsaField(Query, "ORDER");
        // A gives 1 and D gives 2; any other value gives 0, meaning no stated order.
        const int sort = order == QLatin1String("A") ? 1 : order == QLatin1String("D") ? 2 : 0;
        if (List)
            List->AddNew(Owner, name)->SortOrder = sort;
        if (Names)
            *Names << name;
        Query->Next();
    }
    Done(Query);
}

void TASADBExtract::ExtractIdx()
{
    AddToLog(QStringLiteral("Extracting indexes..."));
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    QStringList lines{QStringLiteral("select i.index_id, i.table_id, i.index_name, "),
                      QStringLiteral("i.\"unique\", t.table_name, u.user_name, i.remarks"),
                      QStringLiteral("from SYS.SYSINDEX i"), QStringLiteral("join SYS.SYSTABLE t on t.table_id = i.table_id"),
                      QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = i.creator"), QStringLiteral("where ") + SystemUsers};
    // The index behind a unique constraint is not an index of its own for the comparison. With
    // SYSCONSTRAINT it is recognised by a constraint of type U on the same table and index id, and
    // ExtractUnq() reads it as a constraint. Otherwise the unique flag decides, and only Y and N
    // are let through.
    if (ConstraintCatalog())
        lines << QStringLiteral("and not exists") << QStringLiteral("(select c.index_id from SYS.SYSCONSTRAINT c")
              << QStringLiteral("where c.table_id = i.table_id and c.constraint_type = 'U' and c.index_id = i.index_id)");
    else
        lines << QStringLiteral("and i.\"unique\" in ('Y', 'N')");
    Open(lines);
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto index = new TIdxData(side);
        index->SetObjName(AsaField(q, "INDEX_NAME"));
        index->OwnerName = AsaField(q, "USER_NAME");
        index->TblName = AsaField(q, "TABLE_NAME");
        index->Unique = AsaField(q, "UNIQUE") == QLatin1String("Y");
        index->SetDescription(AsaField(q, "REMARKS"));
        // The fields go straight into the index, with the index as their owner, so it has to exist
        // before its columns are read.
        ReadIndexColumns(columns.get(), AsaField(q, "TABLE_ID"), AsaField(q, "INDEX_ID"), &index->Flds, index, nullptr);
        FullLog(index->ObjName);
        if (!side->AddObj(index, false))
            delete index;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TASADBExtract::Extract_PK()
{
    AddToLog(QStringLiteral("Extracting primary keys..."));
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    const bool catalog = ConstraintCatalog();
    // The first statement starts from the constraints and so has their names; the second starts
    // from the tables that have at least one column marked pkey and knows no name. Both select the
    // table id, table name and user name, on which the common part of the loop depends.
    if (catalog)
        Open({QStringLiteral("select c.constraint_id, c.constraint_name, t.table_name,"),
              QStringLiteral("c.table_id, u.user_name, a.object_id as clustered_obj_id"),
              QStringLiteral("from SYS.SYSCONSTRAINT c"), QStringLiteral("join SYS.SYSTABLE t on t.table_id = c.table_id"),
              QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
              QStringLiteral("left join SYS.SYSATTRIBUTE a on a.attribute_id = 2 and a.object_type = 'T' "),
              QStringLiteral("and a.object_id = c.table_id and sub_object_id1 is null and a.sub_object_id2 is null"),
              QStringLiteral("where c.constraint_type = 'P' "), QStringLiteral("and ") + SystemUsers});
    else
        Open({QStringLiteral("select t.table_id, t.table_name, t.remarks, u.user_name,"),
              QStringLiteral("t.table_type, t.last_page"), QStringLiteral("from SYS.SYSTABLE T"),
              QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
              QStringLiteral("where t.table_type in('BASE', 'GBL TEMP') and t.remote_location is null"), QStringLiteral("and ") + SystemUsers,
              QStringLiteral("and exists"),
              QStringLiteral("(select c.column_id from SYS.SYSCOLUMN c where c.table_id = t.table_id and c.pkey = 'Y')")});
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto key = new TCtrData(side);
        key->SetCtType(ctPKey);
        if (catalog) {
            // A name made up by the server is kept as SysName and leaves ObjName unset, so that it
            // does not pass for a name somebody chose.
            const QString name = AsaField(q, "CONSTRAINT_NAME");
            if (AsaGeneratedName(name))
                key->SysName = name;
            else
                key->SetObjName(name);
            // The left join gives an object id only when a matching attribute row exists. Null
            // reads as 0, so the key then counts as not clustered.
            key->Clustered = AsaFieldInt(q, "CLUSTERED_OBJ_ID") != 0;
        }
        key->OwnerName = AsaField(q, "USER_NAME");
        key->SetTblName(AsaField(q, "TABLE_NAME"));
        // The columns come from the pkey mark in SYSCOLUMN in both cases, ordered by column id.
        // The list thus follows the order of the columns in the table.
        Open({QStringLiteral("select c.column_id,"), QStringLiteral("c.column_name"), QStringLiteral("from SYS.SYSCOLUMN c"),
              QStringLiteral("where c.table_id = ") + AsaField(q, "TABLE_ID"), QStringLiteral("and c.pkey = 'Y' "),
              QStringLiteral("order by c.column_id")},
             columns.get());
        while (!columns->GetEof()) {
            key->Fields << AsaField(columns.get(), "COLUMN_NAME");
            columns->Next();
        }
        Done(columns.get());
        FullLog(key->Def());
        if (!side->AddObj(key, false))
            delete key;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TASADBExtract::ExtractUnq()
{
    AddToLog(QStringLiteral("Extracting unique constraints..."));
    // Without SYSCONSTRAINT there is no source for this stage. It ends before any query is opened,
    // so no Done() is due.
    if (!ConstraintCatalog())
        return;
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    Open({QStringLiteral("select c.constraint_id, c.constraint_name, t.table_name,"),
          QStringLiteral(" c.table_id, c.index_id, i.index_name, u.user_name"), QStringLiteral("from SYS.SYSCONSTRAINT c"),
          QStringLiteral("join SYS.SYSTABLE t on t.table_id = c.table_id"),
          QStringLiteral("join SYS.SYSINDEX i on i.index_id = c.index_id and i.table_id = c.table_id"),
          QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
          QStringLiteral("where c.constraint_type = 'U' "), QStringLiteral("and ") + SystemUsers});
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto key = new TCtrData(side);
        key->SetCtType(ctUnique);
        const QString name = AsaField(q, "CONSTRAINT_NAME");
        if (AsaGeneratedName(name))
            key->SysName = name;
        else
            key->SetObjName(name);
        key->OwnerName = AsaField(q, "USER_NAME");
        key->SetTblName(AsaField(q, "TABLE_NAME"));
        // Only names are wanted here, so the field list and its owner are null and the sort order
        // is dropped.
        ReadIndexColumns(columns.get(), AsaField(q, "TABLE_ID"), AsaField(q, "INDEX_ID"), nullptr, nullptr, &key->Fields);
        FullLog(key->Def());
        if (!side->AddObj(key, false))
            delete key;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TASADBExtract::Extract_FK()
{
    AddToLog(QStringLiteral("Extracting foreign keys..."));
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    const bool catalog = ConstraintCatalog();
    // These pieces are shared by the two statements below, so the fields the loop reads are named
    // alike whichever of them was opened. Both rely on the aliases fk, tu and td.
    const QString actions = QStringLiteral("fk.check_on_commit, fk.nulls, fk.remarks, fk.foreign_key_id, fk.role,");
    const QString rules = QStringLiteral("tu.referential_action u_action, td.referential_action d_action");
    // The update and delete actions of a foreign key are kept as triggers of it: event C holds the
    // update action, event D the delete action. Each is joined separately with an outer join, so a
    // key with one action, or with none, still gives its row.
    const QStringList triggers{
        QStringLiteral("left outer join SYS.SYSTRIGGER tu on tu.foreign_table_id = fk.foreign_table_id"),
        QString(27, u' ') + QStringLiteral("and tu.foreign_key_id = fk.foreign_key_id and tu.event = 'C' "),
        QStringLiteral("left outer join SYS.SYSTRIGGER td on td.foreign_table_id = fk.foreign_table_id"),
        QString(27, u' ') + QStringLiteral("and td.foreign_key_id = fk.foreign_key_id and td.event = 'D' ")};
    // Here the constraint leads to the foreign key by id and table together, because the foreign
    // key id alone does not name one key. Without the constraint table the keys are found from the
    // tables, and the constraint name is missing.
    if (catalog)
        Open(QStringList{QStringLiteral("select c.constraint_id, c.constraint_name, t.table_name, pu.user_name ref_user_name,"),
                         QStringLiteral("c.table_id, u.user_name, pt.table_name ref_table_name, pt.table_id ref_table_id,"),
                         actions, rules, QStringLiteral("from SYS.SYSCONSTRAINT c"),
                         QStringLiteral("join SYS.SYSTABLE t on t.table_id = c.table_id"),
                         QStringLiteral("join SYS.SYSFOREIGNKEY fk on fk.foreign_key_id = c.fkey_id and fk.foreign_table_id = c.table_id"),
                         QStringLiteral("join SYS.SYSTABLE pt on pt.table_id = fk.primary_table_id"),
                         QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
                         QStringLiteral("join SYS.SYSUSERPERM pu on pu.user_id = pt.creator")}
             + triggers + QStringList{QStringLiteral("where c.constraint_type = 'F' "), QStringLiteral("and ") + SystemUsers});
    else
        Open(QStringList{QStringLiteral("select t.table_name, pu.user_name ref_user_name,"),
                         QStringLiteral("t.table_id, u.user_name, pt.table_name ref_table_name, pt.table_id ref_table_id,"),
                         actions, rules, QStringLiteral("from SYS.SYSTABLE t"),
                         QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
                         QStringLiteral("join SYS.SYSFOREIGNKEY fk on fk.foreign_table_id = t.table_id"),
                         QStringLiteral("join SYS.SYSTABLE pt on pt.table_id = fk.primary_table_id"),
                         QStringLiteral("join SYS.SYSUSERPERM pu on pu.user_id = pt.creator")}
             + triggers + QStringList{QStringLiteral("WHERE ") + SystemUsers});
    // Turns the one-letter code into the action: C cascades, D sets the default, N sets null and R
    // restricts. Every other code means no action.
    const auto action = [](const QString &code) {
        if (code == QLatin1String("C"))
            return udaCascade;
        if (code == QLatin1String("D"))
            return udaDefault;
        if (code == QLatin1String("N"))
            return udaNull;
        if (code == QLatin1String("R"))
            return udaRestrict;
        return udaNoAction;
    };
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto key = new TCtrData(side);
        key->SetCtType(ctFKey);
        if (catalog) {
            const QString name = AsaField(q, "CONSTRAINT_NAME");
            if (AsaGeneratedName(name))
                key->SysName = name;
            else
                key->SetObjName(name);
        }
        key->RoleName = AsaField(q, "ROLE");
        key->OwnerName = AsaField(q, "USER_NAME");
        key->SetTblName(AsaField(q, "TABLE_NAME"));
        key->SetRefTblName(AsaField(q, "REF_TABLE_NAME"));
        key->RefOwner = AsaField(q, "REF_USER_NAME");
        // The order of these two tests matters. With role, constraint and referenced table all
        // called customer, the constraint name is cleared first and then the role, leaving both
        // empty. The other way round the role would be gone before the first test, and the
        // constraint name would stay.
        if (!key->RoleName.isEmpty() && key->RoleName == key->ObjName)
            key->ObjName.clear();
        if (!key->RoleName.isEmpty() && key->RoleName == key->RefTblName)
            key->RoleName.clear();
        key->SetDescription(AsaField(q, "REMARKS"));
        key->CheckOnCommit = AsaField(q, "CHECK_ON_COMMIT") == QLatin1String("Y");
        // Null means that no such trigger was joined. The key then keeps its initial setting,
        // whereas passing the empty text to action() would set udaNoAction explicitly.
        if (!AsaFieldNull(q, "U_ACTION"))
            key->OnUpdate = action(AsaField(q, "U_ACTION"));
        if (!AsaFieldNull(q, "D_ACTION"))
            key->OnDelete = action(AsaField(q, "D_ACTION"));
        // One row holds both columns of a pair, so the two lists filled below match place by
        // place: the first foreign column refers to the first referenced one. The order is by the
        // id of the referenced column; sorting one list later without the other would break the
        // pairs.
        Open({QStringLiteral("select pc.column_id pk_column_id,"), QStringLiteral("pc.column_name pk_column_name, "),
              QStringLiteral("fc.column_id fk_column_id, fc.column_name fk_column_name"), QStringLiteral("from SYS.SYSFKCOL f"),
              QStringLiteral("join SYS.SYSFOREIGNKEY fk on fk.foreign_key_id = f.foreign_key_id and fk.foreign_table_id = f.foreign_table_id"),
              QStringLiteral("join SYS.SYSCOLUMN fc on fc.column_id = f.foreign_column_id and fc.table_id = fk.foreign_table_id"),
              QStringLiteral("join SYS.SYSCOLUMN pc on pc.column_id = f.primary_column_id and pc.table_id = fk.primary_table_id"),
              QStringLiteral("where f.foreign_table_id = ") + AsaField(q, "TABLE_ID"),
              QStringLiteral("and f.foreign_key_id = ") + AsaField(q, "FOREIGN_KEY_ID"), QStringLiteral("order by pc.column_id")},
             columns.get());
        while (!columns->GetEof()) {
            key->Fields << AsaField(columns.get(), "FK_COLUMN_NAME");
            key->RefFlds << AsaField(columns.get(), "PK_COLUMN_NAME");
            columns->Next();
        }
        Done(columns.get());
        if (side->AddObj(key, false))
            FullLog(key->Def());
        else
            delete key;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TASADBExtract::ExtractChk()
{
    AddToLog(QStringLiteral("Extracting check constraints..."));
    TObjs *side = GetObjs();
    const bool catalog = ConstraintCatalog();
    // With SYSCONSTRAINT each check of type C or T has a row of its own, with its name and
    // definition. Otherwise the condition is taken from view_def of the table's row, which gives
    // at most one check per table and no name. The loop reads CHECK_DEFN or VIEW_DEF to match.
    if (catalog)
        Open({QStringLiteral("select c.constraint_id, c.constraint_name, t.table_name,"),
              QStringLiteral(" c.table_id, c.index_id, i.index_name, u.user_name, c.constraint_type,"),
              QStringLiteral("k.check_defn"), QStringLiteral("from SYS.SYSCONSTRAINT c"),
              QStringLiteral("join SYS.SYSTABLE t on t.table_id = c.table_id"),
              QStringLiteral("left join SYS.SYSINDEX i on i.index_id = c.index_id and i.table_id = c.table_id"),
              QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
              QStringLiteral("left join SYS.SYSCHECK k on k.check_id = c.constraint_id"),
              QStringLiteral("where c.constraint_type in ('C', 'T') "), QStringLiteral("and ") + SystemUsers});
    else
        Open({QStringLiteral("select t.table_id, t.table_name, t.remarks, u.user_name,"),
              QStringLiteral("t.table_type, t.last_page, t.view_def"), QStringLiteral("from SYS.SYSTABLE T"),
              QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = t.creator"),
              QStringLiteral("where t.table_type in('BASE', 'GBL TEMP') and t.remote_location is null"), QStringLiteral("and ") + SystemUsers,
              QStringLiteral("and t.view_def is not null")});
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        auto check = new TCtrData(side);
        check->SetCtType(ctCheck);
        QString condition;
        // The owner is the table's also for a name the server made up: the
        // key's statements name the table by it.
        check->OwnerName = AsaField(q, "USER_NAME");
        if (catalog) {
            const QString name = AsaField(q, "CONSTRAINT_NAME");
            if (AsaGeneratedName(name))
                check->SysName = name;
            else
                check->SetObjName(name);
            condition = AsaField(q, "CHECK_DEFN");
        } else {
            condition = AsaField(q, "VIEW_DEF");
        }
        check->SetTblName(AsaField(q, "TABLE_NAME"));
        condition = condition.trimmed();
        // The keyword is removed in any letter case so that both sources give the bare condition:
        // "CHECK (qty > 0)" becomes "(qty > 0)". A text without it is left as it is. The trim
        // before the test is needed, since leading blanks would hide the keyword.
        if (condition.left(5).toUpper() == QLatin1String("CHECK"))
            condition = condition.mid(5).trimmed();
        check->SetBody(condition);
        FullLog(check->Def());
        if (!side->AddObj(check, false))
            delete check;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

// --- Events ----------------------------------------------------------------------

void TASADBExtract::ExtractEvt()
{
    // Reads each event together with its schedules, for which a second query runs per event. The
    // event type is joined with an outer join, so an event without one is still read and has an
    // empty EventType.
    AddToLog(QStringLiteral("Extracting events..."));
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> schedules(m_connection->CreateQuery(nullptr));
    Open({QStringLiteral("select e.event_id, e.event_name, u.user_name, e.remarks, et.name type_name,"),
          QStringLiteral("e.event_type_id, e.location, e.action"), QStringLiteral("from SYS.SYSEVENT e"),
          QStringLiteral("join SYS.SYSUSERPERM u on u.user_id = e.creator"),
          QStringLiteral("left outer join SYS.SYSEVENTTYPE et on et.event_type_id = e.event_type_id"),
          QStringLiteral("where ") + SystemUsers, QStringLiteral("order by e.event_name")});
    while (!m_query->GetEof()) {
        TDBCQuery *q = m_query.get();
        // Held by a smart pointer because the conversions of day sets and times below can raise an
        // error, and the half-built event is then freed.
        auto event = std::make_unique<TEvtData>(side);
        event->OwnerName = AsaField(q, "USER_NAME");
        event->SetObjName(AsaField(q, "EVENT_NAME"));
        event->SetDescription(AsaField(q, "REMARKS"));
        event->EventType = AsaField(q, "TYPE_NAME");
        const QString location = AsaField(q, "LOCATION");
        // C, R and A are written out as words; any other value, null included, gives an empty
        // text.
        event->Location = location == QLatin1String("C")   ? QStringLiteral("CONSOLIDATED")
                          : location == QLatin1String("R") ? QStringLiteral("REMOTE")
                          : location == QLatin1String("A") ? QStringLiteral("ALL")
                                                           : QString();
        event->SetBody(AsaLines(AsaField(q, "ACTION").trimmed()));
        // The day sets are cast to text because AsaDaySet() accepts nothing but decimal digits.
        Open({QStringLiteral("select s.sched_name, s.event_id, s.start_time, s.stop_time, s.start_date,"),
              QStringLiteral("cast(s.days_of_week as varchar(20)) as days_of_week, cast(s.days_of_month as varchar(20)) "
                             "days_of_month, s.interval_units, s.interval_amt,"),
              QStringLiteral("s.recurring"), QStringLiteral("from SYS.SYSSCHEDULE s"),
              QStringLiteral("where s.event_id = ") + AsaField(q, "EVENT_ID")},
             schedules.get());
        while (!schedules->GetEof()) {
            TDBCQuery *s = schedules.get();
            TEvtSdlData *schedule = event->AddSchedule(AsaField(s, "SCHED_NAME"));
            const int amount = AsaFieldInt(s, "INTERVAL_AMT");
            const QString units = AsaField(s, "INTERVAL_UNITS");
            // An interval needs both its amount and its unit. 15 with NN sets EveryMinutes to 15
            // and leaves hours and seconds alone, so at most one of the three is set for a
            // schedule.
            if (amount != 0 && !units.isEmpty()) {
                if (units == QLatin1String("HH"))
                    schedule->EveryHours = amount;
                else if (units == QLatin1String("NN"))
                    schedule->EveryMinutes = amount;
                else if (units == QLatin1String("SS"))
                    schedule->EverySeconds = amount;
            }
            // The null test is needed, because AsaField() would give an empty text and AsaDaySet()
            // raises an error for that. A null leaves the set at its initial value.
            if (!AsaFieldNull(s, "DAYS_OF_WEEK"))
                schedule->DaysOfWeek = AsaDaySet(AsaField(s, "DAYS_OF_WEEK"));
            if (!AsaFieldNull(s, "DAYS_OF_MONTH"))
                schedule->DaysOfMonth = AsaDaySet(AsaField(s, "DAYS_OF_MONTH"));
            // Only the part that belongs to the column is formatted, so the day that AsaDateTime()
            // adds to a bare time does not show. Null columns are passed over, as formatting an
            // invalid value would give an empty text.
            if (!AsaFieldNull(s, "START_TIME"))
                schedule->StartTime = AsaDateTime(s, "START_TIME").toString(QStringLiteral("hh:mm:ss"));
            if (!AsaFieldNull(s, "STOP_TIME"))
                schedule->StopTime = AsaDateTime(s, "STOP_TIME").toString(QStringLiteral("hh:mm:ss"));
            if (!AsaFieldNull(s, "START_DATE"))
                schedule->StartDate = AsaDateTime(s, "START_DATE").toString(QStringLiteral("yyyy/MM/dd"));
            schedules->Next();
        }
        Done(schedules.get());
        // Ownership passes to the side only when it took the event. If it did not, the event is
        // freed at the end of this turn of the loop.
        if (side->AddObj(event.get(), false))
            event.release();
        m_query->Next();
    }
    Done();
}

void TASADBExtract::ExtractDependencies()
{
    // Only the log line belongs to this step; the links between objects are made by Link_Depend()
    // in ParseBodies().
    AddToLog(QStringLiteral("Extracting dependencies..."));
}

void TASADBExtract::ParseBodies()
{
    AddToLog(QStringLiteral("Parsing bodys..."));
    TObjs *side = GetObjs();
    // One parser serves all the bodies, so what it gathers from them is still at hand for the
    // linking at the end.
    TASAParser parser(side);
    // Hands on this extraction's own error handler, so messages from parsing reach the same
    // receiver; it must be set before the first body is parsed.
    parser.OnErrorMessage = OnErrorMessage;
    for (TObjKindList kind : {okRules, okDefaults, okViews, okProcedures, okTriggers})
        ForEachObjOf(side, kind, [&](TDbObj *o) {
            parser.ParseObjText(o);
            dbcMsg::ProcessMessages();
        });
    AddToLog(QStringLiteral("Linking dependencies..."));
    // Linking waits until every kind has been parsed, since a view parsed early may refer to a
    // procedure parsed later.
    parser.Link_Depend();
    // The parser ends with this method, so its messages are copied out while it still exists.
    GetMsgManager().CopyFrom(&parser.MsgManager());
}

// --- Roles, users and permissions (outside the extraction) -----------------------

void TASADBExtract::ExtractRol(TDBCQuery *Query)
{
    // Reads roles and then users with the same query, finishing the first result with Done()
    // before the second is opened. Both kinds go into the side's Roles(), where UserType tells
    // them apart.
    TDBCQuery *q = Use(Query);
    TObjs *side = GetObjs();
    AddToLog(QStringLiteral("Extracting roles..."));
    Open({QStringLiteral("exec sp_helprole")}, q);
    while (!q->GetEof()) {
        const QString name = AsaField(q, "ROLENAME").toUpper();
        const int id = AsaFieldInt(q, "ROLEID");
        // Leaves out the ids from 16384 to 16393 and the names DBO and PUBLIC; id 16394 would be
        // kept. The name was put in upper case above, so the comparison holds however the server
        // spells it.
        if (!(id >= 16384 && id <= 16393) && name != QLatin1String("DBO") && name != QLatin1String("PUBLIC")) {
            auto role = new TRolData(side);
            role->UserType = usrRol;
            role->SetObjName(name);
            role->AppRole = AsaFieldInt(q, "ISAPPROLE") != 0;
            if (!side->Roles().Add(name, role))
                delete role;
        }
        q->Next();
    }
    Done(q);
    AddToLog(QStringLiteral("Extracting users..."));
    Open({QStringLiteral("exec sp_helpuser")}, q);
    while (!q->GetEof()) {
        const QString name = AsaField(q, "USERNAME").toUpper();
        // Only DBO is passed over among the users; the other names are stored with their group and
        // login, all in upper case.
        if (name != QLatin1String("DBO")) {
            auto user = new TRolData(side);
            user->UserType = usrUsr;
            user->SetObjName(name);
            user->GroupName = AsaField(q, "GROUPNAME").toUpper();
            user->LoginName = AsaField(q, "LOGINNAME").toUpper();
            if (side->Roles().Add(name, user))
                FullLog(name);
            else
                delete user;
            dbcMsg::ProcessMessages();
        }
        q->Next();
    }
    Done(q);
}

void TASADBExtract::ExtractGnt(TDBCQuery *Query)
{
    // Privileges are gathered in two passes over one query: tables from the information schema,
    // then procedures and views from sysprotects. ObjectType tells them apart later: 0 for a
    // table, 1 for a view and 5 for a procedure.
    TDBCQuery *q = Use(Query);
    TObjs *side = GetObjs();
    AddToLog(QStringLiteral("Extracting privileges..."));
    Open({QStringLiteral("select P.* from INFORMATION_SCHEMA.TABLE_PRIVILEGES P"),
          QStringLiteral("join sysobjects o on o.name = P.Table_Name and o.xType = 'U'"),
          QStringLiteral("order by P.Grantee, P.Table_Name, P.Is_Grantable")},
         q);
    // Built once and looked up by the exact upper-case word, so the keys must match the spelling
    // of PRIVILEGE_TYPE.
    static const QHash<QString, TGrantPrivilege> tablePrivileges = {
        {QStringLiteral("SELECT"), gntSelect}, {QStringLiteral("INSERT"), gntInsert},
        {QStringLiteral("UPDATE"), gntUpdate}, {QStringLiteral("DELETE"), gntDelete},
        {QStringLiteral("REFERENCES"), gntReferences}, {QStringLiteral("EXECUTE"), gntExecute}};
    while (!q->GetEof()) {
        auto grant = new TGntData(side);
        grant->ObjectType = 0;
        grant->Grantee = AsaGrantName(AsaField(q, "GRANTEE"));
        grant->ObjectName = AsaGrantName(AsaField(q, "TABLE_NAME"));
        grant->GrantOption = AsaField(q, "IS_GRANTABLE") == QLatin1String("YES") ? 1 : 0;
        const QString type = AsaField(q, "PRIVILEGE_TYPE");
        const auto known = tablePrivileges.constFind(type);
        if (known == tablePrivileges.constEnd())
            DoErrorMessage(QStringLiteral("Unknown privilege on grant decode: [") + type + u']');
        grant->Privileges = TGrantPrivilegeSet{known == tablePrivileges.constEnd() ? gntSelect : *known};
        if (!side->AddGrant(grant))
            delete grant;
        dbcMsg::ProcessMessages();
        q->Next();
    }
    Done(q);
    Open({QStringLiteral("select o.id, p.action, p.protecttype,  o.xtype, o.name obj_name, u.name user_name"),
          QStringLiteral("from sysprotects p"), QStringLiteral("left outer join sysobjects  o on o.id = p.id"),
          QStringLiteral("left outer join sysusers u on u.uid = p.uid"), QStringLiteral("where o.xtype in ('P ','V ')"),
          QStringLiteral("and p.protecttype in (204, 205)"),
          QStringLiteral("and isnull(objectproperty([o].[id], 'ISMSShipped'), 1) <> 1")},
         q);
    // Translates the numeric action of sysprotects, which plays the part the privilege words have
    // in the first pass.
    static const QHash<int, TGrantPrivilege> actions = {
        {26, gntReferences},       {178, gntCreateFunction}, {193, gntSelect},          {195, gntInsert},
        {196, gntDelete},          {197, gntUpdate},         {198, gntCreateTable},     {203, gntCreateDatabase},
        {207, gntCreateView},      {222, gntCreateProcedure}, {224, gntExecute},        {228, gntBackupDatabase},
        {233, gntCreateDefault},   {235, gntBackupLog},      {236, gntCreateRule}};
    while (!q->GetEof()) {
        auto grant = new TGntData(side);
        grant->Grantee = AsaGrantName(AsaField(q, "USER_NAME"));
        grant->ObjectName = AsaGrantName(AsaField(q, "OBJ_NAME"));
        // The type code is compared with its trailing blank, as the statement selects it. Since
        // only P and V pass the condition, everything that is not P is a view.
        grant->ObjectType = AsaField(q, "XTYPE") == QLatin1String("P ") ? 5 : 1;
        // The statement lets through just 204 and 205: 204 is stored with the grant option, 205
        // without it.
        grant->GrantOption = AsaFieldInt(q, "PROTECTTYPE") == 204 ? 1 : 0;
        const int action = AsaFieldInt(q, "ACTION");
        const auto known = actions.constFind(action);
        if (known == actions.constEnd())
            DoErrorMessage(QStringLiteral("Unknown privige value on grant decode: ") + QString::number(action));
        grant->Privileges = TGrantPrivilegeSet{known == actions.constEnd() ? gntSelect : *known};
        FullLog(grant->Def());
        if (!side->AddGrant(grant))
            delete grant;
        dbcMsg::ProcessMessages();
        q->Next();
    }
    Done(q);
    // The two passes add their grants one after the other in different orders, so sorting has to
    // wait until both are complete.
    side->SortGrants();
}
