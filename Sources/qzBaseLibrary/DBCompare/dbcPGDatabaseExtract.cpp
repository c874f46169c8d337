/*
 * Reads the structure of a PostgreSQL database from its system catalogue into the objects of one
 * comparison side. ExtractDatabase sets up the query and runs ExtractDB, which first probes what
 * the server's catalogue offers; the flags and OIDs found there shape the SQL of the later steps.
 * Tables are read before views and sequences, because view dependencies and serial columns are
 * worked out against them. The steps share m_query for their outer loops and use queries of their
 * own for nested reads. Triggers are parsed and dependencies linked near the end, when the objects
 * are in place.
 */
#include "dbcPGDatabaseExtract.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Opr.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Sch.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnectedExtract.h"
#include "dbcCustomObjs.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "dbcPGSQLParser.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace {

// Begins with a blank and names no column, so that NotSystem can put it straight after whichever
// column holds the schema's name.
const QString kSystemSchemas =
    QStringLiteral(" not in ('information_schema', 'pg_catalog', 'pg_toast', 'pg_temp_1')");

// Builds the condition that keeps user schemas: the fixed names first, then the numbered temporary
// schemas by pattern. The backslashes make the underscores literal, since a bare underscore in
// LIKE matches a single character of whatever kind. pg_temp_3, for example, passes the fixed list
// and fails the first pattern, while public passes the whole condition. The parts are joined with
// "and", so a caller may append further "and" conditions, but an "or" must bring its own
// parentheses.
QString NotSystem(const QString &Column)
{
    return Column + kSystemSchemas + QStringLiteral(" and ") + Column + QStringLiteral(" not like 'pg\\_temp\\_%' and ") +
           Column + QStringLiteral(" not like 'pg\\_toast\\_temp\\_%'");
}

QString Crlf(const QString &Text)
{
    // Existing pairs are first reduced to a bare line feed. Without that step a text that already
    // has CR LF would get a second carriage return on each such line, and the same source read
    // from two servers would compare as different.
    return QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', CRLF);
}

// A column that the query lacks and a null value both count as false, so callers can test optional
// catalogue columns without checking first.
bool AsBool(TDBCField *Field)
{
    if (!Field || Field->IsNull())
        return false;
    // Drivers hand a boolean over in different spellings, so the text is compared in lower case
    // against "true", "t" and "1"; whatever else comes, "f" or "0" for instance, is false.
    const QString s = Field->AsString().toLower();
    return s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("1");
}

// A column that the query does not have gives an empty text instead of a failure. The steps rely
// on this where a column is selected only on some servers.
QString Str(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    return f ? f->AsString() : QString();
}

// Null and a missing column both become 0. Callers use that as "none": a varchar without a length
// gets length 0, and a return type of 0 means that there is none.
qint64 Int(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Reads a flag by column name with the rules of AsBool, so a column left out of the query reads as
// false.
bool Bool(TDBCQuery *Query, const char *Name)
{
    return AsBool(Query->FieldByName(QLatin1String(Name)));
}

// The first blank-separated item of Text, which loses it.
QString TakeItem(QString &Text)
{
    // With "23 25 16" the item is "23" and "25 16" stays behind; with "16" alone the item is "16"
    // and Text ends up empty. On an empty Text the item is empty too, which lets ExtractParams go
    // on taking names and modes when there are fewer of them than types. Two blanks in a row would
    // give an empty item between them.
    const qsizetype blank = Text.indexOf(u' ');
    QString item = blank < 0 ? Text : Text.left(blank);
    Text = blank < 0 ? QString() : Text.mid(blank + 1);
    return item;
}

// The items of a comma-separated list, commas within parentheses and
// quotes left alone.
QStringList SplitTopLevel(const QString &Text)
{
    QStringList items;
    // An empty list has no items. Without this test the final append below would return one empty
    // item, and ExtractPrc would take it for the default of a function's last parameter.
    if (Text.trimmed().isEmpty())
        return items;
    QString item;
    int depth = 0;
    // A null character means "outside quotes"; otherwise it holds the quote that has to close the
    // text. A double quote within single quotes is therefore plain text, and the other way round.
    QChar quote;
    for (const QChar c : Text) {
        // Within quotes nothing but the matching quote counts. A doubled quote, as in 'it''s',
        // closes the text and opens it again at once, which leaves the result right without a case
        // of its own.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u']') {
            --depth;
        } else if (c == u',' && depth == 0) {
            // Only a comma at depth 0 outside quotes splits. From "'a,b'::text, f(1, 2)" come the
            // items "'a,b'::text" and " f(1, 2)"; the blank after the comma stays on the second
            // one, so the caller trims it.
            items << item;
            item.clear();
            continue;
        }
        item += c;
    }
    // The last item has no comma after it and is added here.
    items << item;
    return items;
}

// "CHECK ((b > 0))" as pg_get_constraintdef writes it: the condition in
// its own parentheses, as consrc held it.
QString CheckBody(const QString &Definition)
{
    // Traced with "CHECK ((b > 0)) NOT VALID": the keyword goes first and leaves "((b > 0)) NOT
    // VALID", the ten characters of " NOT VALID" go next, and the outer pair last, which gives "(b
    // > 0)". Validity is lost here on purpose of the caller's own field: ExtractConstraints reads
    // it from a separate column.
    QString body = Definition.trimmed();
    if (body.startsWith(QLatin1String("CHECK ")))
        body = body.mid(6).trimmed();
    if (body.endsWith(QLatin1String(" NOT VALID")))
        body.chop(10);
    // One pair of enclosing parentheses off, when they enclose the whole.
    if (body.startsWith(u'(') && body.endsWith(u')')) {
        // Counts the nesting to learn whether the first parenthesis closes at the very end. In
        // "(a) or (b)" the depth returns to 0 after "(a)" with text still to come, so the two
        // outer characters are no pair and must stay.
        int depth = 0;
        bool whole = true;
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body.at(i) == u'(')
                ++depth;
            else if (body.at(i) == u')' && --depth == 0 && i + 1 < body.size())
                whole = false;
        }
        // The pair is dropped only when another parenthesis follows directly inside it. "((b >
        // 0))" becomes "(b > 0)", but "(b > 0)" stays as it is, so the condition keeps one pair
        // around it.
        const QString inner = body.mid(1, body.size() - 2).trimmed();
        if (whole && inner.startsWith(u'('))
            body = inner;
    }
    return body;
}

// Whether a default is nextval('sequence'::regclass) of that sequence,
// schema-qualified or not, quoted or not.
bool IsNextvalOf(const QString &Default, const QString &Sequence)
{
    // The empty check matters because a default that draws from no sequence could yield an empty
    // name as well, and two empty names would then count as a match.
    return !Sequence.isEmpty() && PGNextvalSequence(Default) == Sequence;
}

} // namespace

TPGDBExtract::TPGDBExtract(QObject *Owner) : TCatalogueExtract(Owner)
{
    // The scale for the Step calls in ExtractDB: the stages report positions up to 13, and the
    // closing call jumps to this maximum.
    ProgressMax = 16;
    ProgressPos = 0;
    DatabaseType = dbPostgreSQL;
}

TPGDBExtract::~TPGDBExtract() = default;

bool TPGDBExtract::ExtractDatabase()
{
    // The shared routine gets the connection and m_query to work with, and the reading itself as a
    // callback, so ExtractDB can count on both being there.
    return dbcConnectedExtract::ExtractDatabase(*this, m_connection, QStringLiteral("TPGDBExtract"), dbPostgreSQL, m_query,
                                                [this](TObjs *) {
                                                    // The cache is keyed by type OID, and an OID has a
                                                    // meaning only within one database. Entries kept
                                                    // from an earlier run could give parameters the
                                                    // types of another database.
                                                    m_types.clear();
                                                    ExtractDB();
                                                });
}

// Runs one statement on the given query, or on the extractor's own m_query when none is given. A
// step that is still walking through m_query must pass another query here, or it would lose the
// rows it has yet to read.
void TPGDBExtract::Open(const QString &Sql, TDBCQuery *Query)
{
    // Casts (::text) and other colons are no parameters.
    Use(Query)->SetParamCheck(false);
    TCatalogueExtract::Open(QStringList{Sql}, Query);
}

// Runs the steps in the order their results need. The probe has to come first, since the later SQL
// is put together from its flags and OIDs. Schemas are read whatever kinds are being compared; the
// other objects depend on the chosen set.
void TPGDBExtract::ExtractDB()
{
    ExtractHeader();
    ExtractSch();
    const TCmpObjSetType objects = GetCompareObjects();
    // The kind for domains also covers conversions, types, operators and operator classes, which
    // have no kind of their own to be tested here.
    if (objects.contains(coDomain)) {
        ExtractCnv();
        ExtractDmn();
        ExtractTyp();
        ExtractOpr();
        ExtractOpc();
    }
    Step(1);
    // After a stop the method returns with the objects read so far still on the side; bodies are
    // then not parsed, dependencies not linked and the list of unread objects not made.
    if (TerminateRunning)
        return;
    Step(2);
    if (TerminateRunning)
        return;
    // Ties a kind to the method that reads it and to the progress position reported after it, so
    // that adding a stage takes one row. The methods must share one signature, without parameters,
    // to fit in the table.
    struct Stage
    {
        TCmpObjType Kind;
        void (TPGDBExtract::*Run)();
        int Position;
    };
    // The order is part of the logic. Views come after tables because ExtractViw ends by looking
    // up the relations each view reads, and the constraints follow the tables they belong to.
    static const Stage stages[] = {{coTable, &TPGDBExtract::ExtractTbl, 3},
                                   {coView, &TPGDBExtract::ExtractViw, 4},
                                   {coProcedure, &TPGDBExtract::ExtractPrc, 5},
                                   {coTrigger, &TPGDBExtract::ExtractTrg, 6},
                                   {coIndex, &TPGDBExtract::ExtractIdx, 7},
                                   {coPrimaryKey, &TPGDBExtract::Extract_PK, 8},
                                   {coUnique, &TPGDBExtract::ExtractUnq, 9},
                                   {coForeignKey, &TPGDBExtract::Extract_FK, 10},
                                   {coCheck, &TPGDBExtract::ExtractChk, 11}};
    for (const Stage &s : stages) {
        // A kind left out skips its reading, but its position is still reported below, so progress
        // moves through the same steps whatever was chosen.
        if (objects.contains(s.Kind))
            (this->*s.Run)();
        Step(s.Position);
        if (TerminateRunning)
            return;
    }
    // Sequences after the tables: those serial columns own are the
    // columns' own.
    if (objects.contains(coGenerator))
        ExtractGnr();
    // These two positions have no stage of their own; they bring progress past the sequences and
    // give two more chances to stop before the parsing.
    for (int p : {12, 13}) {
        Step(p);
        if (TerminateRunning)
            return;
    }
    // Parsing comes after the last stage that adds objects, because linking dependencies can only
    // find what is already on the side.
    ParseBodies();
    ExtractNotRead();
    Step(ProgressMax);
}

// The objects of the kinds this extractor does not read, and what the
// catalogue holds of the objects it reads that it does not read itself,
// by name and with what is to be compared of them: the comparer tells the
// user, and reports sides where they differ.
void TPGDBExtract::ExtractNotRead()
{
    // The one schema condition shared by the branches below. They all have to call the schema's
    // catalogue n for it to fit.
    const QString userSchema = NotSystem(QStringLiteral("n.nspname"));
    // Builds a branch for one relation kind, named by its pg_class.relkind letter. The schema
    // condition is appended after arg has filled the places, so the percent signs of its LIKE
    // patterns stay out of the text that arg searches.
    const auto relations = [&](const char *Kind, const char *RelKind) {
        return QStringLiteral("select '%1 ' || n.nspname || '.' || c.relname as obj from pg_catalog.pg_class c "
                              "join pg_catalog.pg_namespace n on n.oid = c.relnamespace where c.relkind = '%2' and ")
                   .arg(QLatin1String(Kind), QLatin1String(RelKind)) +
               userSchema;
    };
    // Objects an extension made are the extension's.
    const auto ownObject = [&](const char *Catalogue, const QString &Oid) {
        // In pg_depend an entry of type 'e' says that the object is a member of an extension. On a
        // server without extensions the condition is empty, as there is nothing to leave out. It
        // starts with "and", so it has to follow a finished condition.
        return HasExtensions ? QStringLiteral(" and not exists (select 1 from pg_catalog.pg_depend x where x.classid = "
                                              "'pg_catalog.%1'::regclass and x.objid = %2 and x.deptype = 'e')")
                                   .arg(QLatin1String(Catalogue), Oid)
                             : QString();
    };
    // What the catalogue keeps of a table (and of its columns): name,
    // then the text compared.
    const QString ofTable = QStringLiteral(" from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                                           "on n.oid = c.relnamespace where ") + userSchema;
    // Numbers above 0 are the columns a user declared; system columns have negative ones, and a
    // dropped column leaves a row behind that is marked as such. The fragment ends in a complete
    // condition, so each branch adds its own test with "and". The type is joined because collation
    // and storage are compared with the type's own settings.
    const QString ofColumn = QStringLiteral(" from pg_catalog.pg_attribute a join pg_catalog.pg_class c on c.oid = a.attrelid "
                                            "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                                            "join pg_catalog.pg_type ty on ty.oid = a.atttypid "
                                            "where a.attnum > 0 and not a.attisdropped and c.relkind in ('r', 'p') and ") +
                             userSchema;
    // Ends in a concatenation sign, so a text expression has to come next. The branches cast their
    // values for that reason: the catalogue's one-letter columns are of the type "char", not text.
    const QString column = QStringLiteral("n.nspname || '.' || c.relname || '.' || a.attname || ': ' || ");
    // Each branch returns one text: the kind, the qualified name and, where there is more to
    // compare than the name, a colon and the value. The texts are compared as a whole, so a
    // changed value shows up as a difference just like a missing object. Settings at their default
    // are filtered out, such as a replica identity of 'd', a tablespace of 0 or a trigger state of
    // 'O'. The rule named _RETURN is left out because it is the view's own query, which ExtractViw
    // reads.
    QStringList branches{
        relations("materialized view", "m"), relations("foreign table", "f"),
        QStringLiteral("select 'rule ' || n.nspname || '.' || c.relname || '.' || r.rulename "
                       "from pg_catalog.pg_rewrite r join pg_catalog.pg_class c on c.oid = r.ev_class "
                       "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                       "where r.rulename <> '_RETURN' and ") +
            userSchema,
        // Exclusion constraints, with their definition (its WHERE too).
        QStringLiteral("select 'exclusion constraint ' || n.nspname || '.' || c.relname || '.' || k.conname || ': ' || "
                       "pg_catalog.pg_get_constraintdef(k.oid) from pg_catalog.pg_constraint k "
                       "join pg_catalog.pg_class c on c.oid = k.conrelid "
                       "join pg_catalog.pg_namespace n on n.oid = c.relnamespace where k.contype = 'x' and ") +
            userSchema,
        // Checks a child table does not inherit.
        QStringLiteral("select 'check not inherited ' || n.nspname || '.' || c.relname || '.' || k.conname "
                       "from pg_catalog.pg_constraint k join pg_catalog.pg_class c on c.oid = k.conrelid "
                       "join pg_catalog.pg_namespace n on n.oid = c.relnamespace where k.contype = 'c' and "
                       "k.connoinherit and ") +
            userSchema,
        // A column's collation other than its type's.
        QStringLiteral("select 'column collation ' || ") + column +
            QStringLiteral("coalesce((select quote_ident(cn.nspname) || '.' || quote_ident(co.collname) "
                           "from pg_catalog.pg_collation co join pg_catalog.pg_namespace cn on cn.oid = co.collnamespace "
                           "where co.oid = a.attcollation), a.attcollation::text)") +
            ofColumn + QStringLiteral(" and a.attcollation <> ty.typcollation"),
        QStringLiteral("select 'column storage ' || ") + column + QStringLiteral("a.attstorage::text") + ofColumn +
            QStringLiteral(" and a.attstorage <> ty.typstorage"),
        QStringLiteral("select 'column statistics target ' || ") + column + QStringLiteral("a.attstattarget::text") + ofColumn +
            QStringLiteral(" and a.attstattarget >= 0"),
        // Storage options, of tables and indexes.
        QStringLiteral("select 'storage options ' || n.nspname || '.' || c.relname || ': ' || "
                       "array_to_string(c.reloptions, ', ')") +
            ofTable + QStringLiteral(" and c.relkind in ('r', 'p', 'i') and c.reloptions is not null"),
        QStringLiteral("select 'tablespace ' || n.nspname || '.' || c.relname || ': ' || "
                       "(select t.spcname from pg_catalog.pg_tablespace t where t.oid = c.reltablespace)") +
            ofTable + QStringLiteral(" and c.relkind in ('r', 'p', 'i') and c.reltablespace <> 0"),
        QStringLiteral("select 'unlogged table ' || n.nspname || '.' || c.relname") + ofTable +
            QStringLiteral(" and c.relkind in ('r', 'p') and c.relpersistence = 'u'"),
        QStringLiteral("select 'replica identity ' || n.nspname || '.' || c.relname || ': ' || c.relreplident::text") +
            ofTable + QStringLiteral(" and c.relkind in ('r', 'p') and c.relreplident <> 'd'"),
        // Tables inheriting from others (partitions are read).
        QStringLiteral("select 'inheritance ' || n.nspname || '.' || c.relname || ': ' || "
                       "pg_catalog.format('%I.%I', pn.nspname, p.relname) from pg_catalog.pg_inherits i "
                       "join pg_catalog.pg_class c on c.oid = i.inhrelid "
                       "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                       "join pg_catalog.pg_class p on p.oid = i.inhparent "
                       "join pg_catalog.pg_namespace pn on pn.oid = p.relnamespace where c.relkind in ('r', 'f') and ") +
            userSchema + (HasRelIsPartition ? QStringLiteral(" and not c.relispartition") : QString()),
        // Triggers switched off or firing on replicas only.
        QStringLiteral("select 'trigger state ' || n.nspname || '.' || c.relname || '.' || g.tgname || ': ' || g.tgenabled::text "
                       "from pg_catalog.pg_trigger g join pg_catalog.pg_class c on c.oid = g.tgrelid "
                       "join pg_catalog.pg_namespace n on n.oid = c.relnamespace where g.tgenabled <> 'O' and ") +
            userSchema + (HasTgIsInternal ? QStringLiteral(" and not g.tgisinternal") : QString()),
        QStringLiteral("select 'collation ' || n.nspname || '.' || o.collname from pg_catalog.pg_collation o "
                       "join pg_catalog.pg_namespace n on n.oid = o.collnamespace where ") +
            userSchema + ownObject("pg_collation", QStringLiteral("o.oid")),
        QStringLiteral("select 'text search configuration ' || n.nspname || '.' || o.cfgname "
                       "from pg_catalog.pg_ts_config o join pg_catalog.pg_namespace n on n.oid = o.cfgnamespace where ") +
            userSchema + ownObject("pg_ts_config", QStringLiteral("o.oid")),
        QStringLiteral("select 'text search dictionary ' || n.nspname || '.' || o.dictname "
                       "from pg_catalog.pg_ts_dict o join pg_catalog.pg_namespace n on n.oid = o.dictnamespace where ") +
            userSchema + ownObject("pg_ts_dict", QStringLiteral("o.oid")),
        QStringLiteral("select 'cast ' || pg_catalog.format_type(o.castsource, null) || ' as ' || "
                       "pg_catalog.format_type(o.casttarget, null) from pg_catalog.pg_cast o where o.oid >= 16384") +
            ownObject("pg_cast", QStringLiteral("o.oid")),
        QStringLiteral("select 'foreign data wrapper ' || o.fdwname from pg_catalog.pg_foreign_data_wrapper o "
                       "where o.oid >= 16384") +
            ownObject("pg_foreign_data_wrapper", QStringLiteral("o.oid")),
        QStringLiteral("select 'foreign server ' || o.srvname from pg_catalog.pg_foreign_server o")};
    // These catalogues are asked for only where the probe found pg_extension. An object's comment
    // is dropped when an extension owns the object, in the same way as ownObject does it. For
    // relations the objsubid decides: above 0 the comment belongs to a column and is read by
    // ExtractFields, at 0 it belongs to the relation itself. An index has neither case, so its
    // comment is listed here.
    if (HasExtensions) {
        // Comments on whatever the extractor reads none of: the comments of
        // schemas, conversions, domains, operators, operator classes,
        // tables, views, sequences and columns are read with them.
        branches << QStringLiteral("select 'comment on ' || pg_catalog.pg_describe_object(d.classoid, d.objoid, d.objsubid) "
                                   "|| ': ' || d.description from pg_catalog.pg_description d where d.objoid >= 16384 "
                                   "and d.classoid not in ('pg_catalog.pg_namespace'::regclass, "
                                   "'pg_catalog.pg_conversion'::regclass, 'pg_catalog.pg_operator'::regclass, "
                                   "'pg_catalog.pg_opclass'::regclass) "
                                   "and not (d.classoid = 'pg_catalog.pg_class'::regclass and exists (select 1 from "
                                   "pg_catalog.pg_class r where r.oid = d.objoid and case when d.objsubid > 0 then "
                                   "r.relkind in ('r', 'p', 'v', 'c') else r.relkind in ('r', 'p', 'v', 'S') end)) "
                                   "and not (d.classoid = 'pg_catalog.pg_type'::regclass and exists (select 1 from "
                                   "pg_catalog.pg_type t where t.oid = d.objoid and t.typtype = 'd')) "
                                   "and not exists (select 1 from pg_catalog.pg_depend x where x.classid = d.classoid "
                                   "and x.objid = d.objoid and x.deptype = 'e')")
                 << QStringLiteral("select 'comment on database: ' || d.description from pg_catalog.pg_shdescription d "
                                   "join pg_catalog.pg_database b on b.oid = d.objoid "
                                   "where d.classoid = 'pg_catalog.pg_database'::regclass "
                                   "and b.datname = pg_catalog.current_database()");
        // plpgsql is installed in a new database by default, so listing it would add an entry to
        // practically each comparison without telling the user anything.
        branches << QStringLiteral("select 'extension ' || x.extname from pg_catalog.pg_extension x "
                                   "where x.extname <> 'plpgsql'");
    }
    // Two separate facts: the policies themselves, by table and name, and whether row security is
    // switched on for the table. A table can have policies while the switch is off, and the second
    // branch then gives no row for it.
    if (HasPolicies)
        branches << QStringLiteral("select 'policy ' || n.nspname || '.' || c.relname || '.' || p.polname "
                                   "from pg_catalog.pg_policy p join pg_catalog.pg_class c on c.oid = p.polrelid "
                                   "join pg_catalog.pg_namespace n on n.oid = c.relnamespace where ") +
                        userSchema
                 << QStringLiteral("select 'row security ' || n.nspname || '.' || c.relname || ': ' || "
                                   "case when c.relforcerowsecurity then 'forced' else 'enabled' end") +
                        ofTable + QStringLiteral(" and c.relrowsecurity");
    // Event triggers belong to the database and not to a schema, which is why this branch has no
    // schema condition.
    if (HasEventTriggers)
        branches << QStringLiteral("select 'event trigger ' || e.evtname from pg_catalog.pg_event_trigger e");
    // Lists just the two kinds that ExtractPrc leaves out under the same flag. The two conditions
    // belong together: a kind taken up there has to go from here, or it would be read and reported
    // as not read at once.
    if (HasProKind)
        branches << QStringLiteral("select case p.prokind when 'a' then 'aggregate ' else 'procedure ' end || "
                                   "n.nspname || '.' || p.proname from pg_catalog.pg_proc p "
                                   "join pg_catalog.pg_namespace n on n.oid = p.pronamespace "
                                   "where p.prokind in ('a', 'p') and ") +
                        userSchema;
    // The definition is part of the text, so statistics objects of one name that cover different
    // columns differ between the sides.
    if (HasStatisticExt)
        branches << QStringLiteral("select 'statistics ' || n.nspname || '.' || s.stxname || ': ' || "
                                   "pg_catalog.pg_get_statisticsobjdef(s.oid) from pg_catalog.pg_statistic_ext s "
                                   "join pg_catalog.pg_namespace n on n.oid = s.stxnamespace where ") +
                        userSchema;
    // Publications, too, belong to the database as a whole and are listed by name without a
    // schema.
    if (HasPublications)
        branches << QStringLiteral("select 'publication ' || o.pubname from pg_catalog.pg_publication o");
    // An empty "char" means that the column has no compression method set and follows the default,
    // so only columns with a chosen method are listed.
    if (HasAttCompression)
        branches << QStringLiteral("select 'column compression ' || ") + column + QStringLiteral("a.attcompression::text") +
                        ofColumn + QStringLiteral(" and a.attcompression <> ''::\"char\"");
    // Joining the branches with "union all" keeps this to one round trip. The column's name comes
    // from the first branch. Sorting by the text puts the entries of both databases in a
    // comparable order, whatever order the catalogue returns them in.
    Open(branches.join(QStringLiteral(" union all ")) + QStringLiteral(" order by 1"));
    TObjs *side = GetObjs();
    // The single column is read by position, because only the first branch gives it a name.
    for (; !m_query->GetEof(); m_query->Next())
        side->NotReadObjects << m_query->Field(0)->AsString();
    Done();
    // The user gets one warning with the entries separated by semicolons, and no message when the
    // list is empty.
    if (!side->NotReadObjects.isEmpty())
        GetMsgManager().AddMsg(QStringLiteral("Not read: ") + side->NotReadObjects.join(QStringLiteral("; ")), mt_Wrn);
}

// --- catalogue probe --------------------------------------------------------------

void TPGDBExtract::ExtractHeader()
{
    // The side keeps the settings it was read with, copied field by field from the connection, so
    // they stay with the objects apart from the connection itself.
    const TConnectionOptions *o = m_connection->ConnectionOptions();
    TConnectionOptions &to = GetObjs()->ConnectionOptions;
    to.DatabaseName = o->DatabaseName;
    to.HostName = o->HostName;
    to.Port = o->Port;
    to.UserName = o->UserName;
    to.Password = o->Password;

    // The catalogue tables by name, then the columns that differ between
    // versions.
    const char *const tables[] = {"pg_class", "pg_type", "pg_proc", "pg_constraint", "pg_namespace",
                                  "pg_authid", "pg_shadow", nullptr, "pg_conversion", "pg_operator",
                                  "pg_opclass", "pg_rewrite"};
    // One query answers twelve questions, each branch marked with its number in the column typ. A
    // branch whose catalogue table does not exist returns no row instead of an error, and this is
    // how the differences between servers are found without asking for a version.
    QStringList branches;
    for (int n = 1; n <= 12; ++n) {
        QString b = QStringLiteral("select cast(%1 as integer) as typ, c.oid from pg_catalog.pg_class c ").arg(n);
        // Number 8 asks for a column, proargmodes of pg_proc, and not for a table; its place in
        // the array is a null pointer that must not be read. For the others the array is read at n
        // - 1, so 1 gives pg_class and 12 gives pg_rewrite. Numbers, array and the switch below
        // have to be changed together.
        if (n == 8)
            b += QStringLiteral("join pg_catalog.pg_namespace ns on ns.oid = c.relnamespace "
                                "join pg_catalog.pg_attribute cc on cc.attrelid = c.oid "
                                "where c.relname = 'pg_proc' and cc.attname = 'proargmodes' and ns.nspname = 'pg_catalog'");
        else
            b += QStringLiteral("join pg_catalog.pg_namespace ns on ns.oid = c.relnamespace where c.relname = '") +
                 QLatin1String(tables[n - 1]) + QStringLiteral("' and ns.nspname = 'pg_catalog'");
        branches << b;
    }
    Open(branches.join(QStringLiteral(" union all ")));
    // These three may have no row on some servers, so they are reset first; otherwise a second run
    // could keep what another server had answered.
    PgAuthidOid = 0;
    HasShadow = false;
    HasArgModes = false;
    for (; !m_query->GetEof(); m_query->Next()) {
        const qint64 oid = Int(m_query.get(), "oid");
        // The numbers are those given to the branches above. The OIDs serve as class identifiers
        // in pg_description and pg_depend, where an object is named by the catalogue it lives in
        // and its OID there.
        switch (Int(m_query.get(), "typ")) {
        case 1: PgClassOid = oid; break;
        case 2: PgTypeOid = oid; break;
        case 3: PgProcOid = oid; break;
        case 4: PgConstraintOid = oid; break;
        case 5: PgNamespaceOid = oid; break;
        case 6: PgAuthidOid = oid; break;
        case 7: HasShadow = oid != 0; break;
        // The row itself is the answer here, as its OID is that of pg_proc, which number 3 has
        // stored already.
        case 8: HasArgModes = true; break;
        case 9: PgConversionOid = oid; break;
        case 10: PgOperatorOid = oid; break;
        case 11: PgOpclassOid = oid; break;
        case 12: m_rewriteOid = oid; break;
        default: break;
        }
    }
    Done();
    // Newer servers have pg_authid and keep pg_shadow as a view over it, so both can be found. The
    // role catalogue wins, and clearing the other flag leaves the owner fragments with one source.
    HasAuthid = PgAuthidOid != 0;
    if (HasAuthid)
        HasShadow = false;

    // The second probe looks for single columns, as "table.column" texts. A column in a catalogue
    // that does not exist gives no row either, so the same query also tells whether pg_policy or
    // pg_sequence is there at all. A new flag needs its pair in this list and its assignment
    // below.
    Open(QStringLiteral("select c.relname || '.' || a.attname as col from pg_catalog.pg_attribute a "
                        "join pg_catalog.pg_class c on c.oid = a.attrelid "
                        "join pg_catalog.pg_namespace ns on ns.oid = c.relnamespace "
                        "where ns.nspname = 'pg_catalog' and not a.attisdropped and (c.relname, a.attname) in ("
                        "('pg_class', 'relhasoids'), ('pg_class', 'reltriggers'), ('pg_attrdef', 'adsrc'), "
                        "('pg_constraint', 'consrc'), ('pg_opclass', 'opcamid'), ('pg_amop', 'amopclaid'), "
                        "('pg_amop', 'amopreqcheck'), ('pg_amproc', 'amprocsubtype'), ('pg_operator', 'oprlsortop'), "
                        "('pg_index', 'indoption'), ('pg_attribute', 'attidentity'), ('pg_attribute', 'attgenerated'), "
                        "('pg_sequence', 'seqstart'), ('pg_index', 'indnkeyatts'), ('pg_trigger', 'tgisinternal'), "
                        "('pg_proc', 'prokind'), ('pg_policy', 'polname'), ('pg_event_trigger', 'evtname'), "
                        "('pg_extension', 'extname'), ('pg_class', 'relispartition'), ('pg_trigger', 'tgparentid'), "
                        "('pg_constraint', 'conparentid'), ('pg_statistic_ext', 'stxname'), "
                        "('pg_publication', 'pubname'), ('pg_attribute', 'attcompression'))"));
    // Collected into a set first, because the rows come in no given order and a missing column is
    // simply a missing entry.
    QSet<QString> found;
    for (; !m_query->GetEof(); m_query->Next())
        found.insert(Str(m_query.get(), "col"));
    Done();
    // Each flag is assigned in both cases, true and false, so nothing carries over from an earlier
    // connection. The SQL built later names a column only under its flag, since one unknown column
    // would make the whole statement fail.
    HasRelHasOids = found.contains(QStringLiteral("pg_class.relhasoids"));
    HasRelTriggers = found.contains(QStringLiteral("pg_class.reltriggers"));
    HasAdSrc = found.contains(QStringLiteral("pg_attrdef.adsrc"));
    HasConSrc = found.contains(QStringLiteral("pg_constraint.consrc"));
    HasOpcAmId = found.contains(QStringLiteral("pg_opclass.opcamid"));
    HasAmOpClaId = found.contains(QStringLiteral("pg_amop.amopclaid"));
    HasAmOpReqCheck = found.contains(QStringLiteral("pg_amop.amopreqcheck"));
    HasAmProcSubtype = found.contains(QStringLiteral("pg_amproc.amprocsubtype"));
    // One column stands for the four sort and comparison operators of pg_operator: ExtractOpr uses
    // them together or not at all.
    HasSortOperators = found.contains(QStringLiteral("pg_operator.oprlsortop"));
    HasIndOption = found.contains(QStringLiteral("pg_index.indoption"));
    HasAttIdentity = found.contains(QStringLiteral("pg_attribute.attidentity"));
    HasAttGenerated = found.contains(QStringLiteral("pg_attribute.attgenerated"));
    // The flag means that pg_sequence exists. Without it, column sequences have no options to
    // read, and ExtractGnr turns to information_schema.
    HasPgSequence = found.contains(QStringLiteral("pg_sequence.seqstart"));
    HasIndNKeyAtts = found.contains(QStringLiteral("pg_index.indnkeyatts"));
    HasTgIsInternal = found.contains(QStringLiteral("pg_trigger.tgisinternal"));
    HasProKind = found.contains(QStringLiteral("pg_proc.prokind"));
    HasPolicies = found.contains(QStringLiteral("pg_policy.polname"));
    HasEventTriggers = found.contains(QStringLiteral("pg_event_trigger.evtname"));
    // ExtractConstraints uses this flag as well, for the column convalidated, which came to the
    // server with the same release as extensions.
    HasExtensions = found.contains(QStringLiteral("pg_extension.extname"));
    HasRelIsPartition = found.contains(QStringLiteral("pg_class.relispartition"));
    HasTgParentId = found.contains(QStringLiteral("pg_trigger.tgparentid"));
    HasConParentId = found.contains(QStringLiteral("pg_constraint.conparentid"));
    HasStatisticExt = found.contains(QStringLiteral("pg_statistic_ext.stxname"));
    HasPublications = found.contains(QStringLiteral("pg_publication.pubname"));
    HasAttCompression = found.contains(QStringLiteral("pg_attribute.attcompression"));
}

// --- fragments --------------------------------------------------------------------------

QString TPGDBExtract::OwnerColumn() const
{
    // Starts with a comma, so it has to follow another selected column. The older catalogue's name
    // is given the alias rolname, so OwnerName can read the result in the same way in both cases.
    // It goes with OwnerJoin: without that join, the alias a is unknown.
    if (HasAuthid)
        return QStringLiteral(", a.rolname");
    if (HasShadow)
        return QStringLiteral(", a.usename as rolname");
    return QString();
}

QString TPGDBExtract::OwnerJoin(const QString &OwnerExpr) const
{
    // A left join, so that an object whose owner is not found still comes out, with an empty
    // owner. The alias a is taken by this fragment; a query that uses a for something else, as
    // ExtractFields does for pg_attribute, cannot have it. pg_authid is matched by OID, pg_shadow
    // by its user number.
    if (HasAuthid)
        return QStringLiteral(" left join pg_catalog.pg_authid a on a.oid = ") + OwnerExpr;
    if (HasShadow)
        return QStringLiteral(" left join pg_catalog.pg_shadow a on a.usesysid = ") + OwnerExpr;
    return QString();
}

QString TPGDBExtract::OwnerName(TDBCQuery *Query) const
{
    // When neither catalogue was found the column is not in the query at all, so the name is left
    // empty without asking for it.
    return HasAuthid || HasShadow ? Str(Query, "rolname") : QString();
}

// Adds an object's comment through the alias d. The class OID has to be part of the match because
// OIDs are unique only within one catalogue, and a function may share its number with a table. A
// left join keeps the objects without a comment.
QString TPGDBExtract::DescriptionJoin(const QString &ObjOid, qint64 ClassOid, bool SubIdZero) const
{
    QString join = QStringLiteral(" left join pg_catalog.pg_description d on d.objoid = ") + ObjOid +
                   QStringLiteral(" and d.classoid = ") + QString::number(ClassOid);
    // Comments on columns share the relation's OID and differ in objsubid. Without this test a
    // table with a comment of its own and two commented columns would come out as three rows, that
    // is, as three tables.
    if (SubIdZero)
        join += QStringLiteral(" and (d.objsubid = 0 or d.objsubid is null)");
    return join;
}

// --- types of columns ----------------------------------------------------------------------

void TPGDBExtract::ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale)
{
    // Holds two families of names. Columns come from format_type, which writes "integer" or
    // "character varying"; parameters come from pg_type.typname, which has "int4" or "varchar" for
    // the same types. Both must lead to one field type, or the same type would compare as
    // different.
    static const QHash<QString, TDBFieldType> types = {
        {QStringLiteral("bigint"), iftBigInt}, {QStringLiteral("int8"), iftBigInt},
        {QStringLiteral("int"), iftInteger}, {QStringLiteral("int4"), iftInteger},
        {QStringLiteral("integer"), iftInteger}, {QStringLiteral("int2"), iftSmallInt},
        {QStringLiteral("smallint"), iftSmallInt}, {QStringLiteral("char"), iftChar},
        {QStringLiteral("bpchar"), iftChar}, {QStringLiteral("character"), iftChar},
        {QStringLiteral("varchar"), iftVarchar}, {QStringLiteral("character varying"), iftVarchar},
        {QStringLiteral("text"), iftText}, {QStringLiteral("cstring"), iftCstring},
        {QStringLiteral("decimal"), iftDecimal}, {QStringLiteral("numeric"), iftNumeric},
        {QStringLiteral("double"), iftDouble}, {QStringLiteral("float"), iftFloat},
        {QStringLiteral("float4"), iftReal}, {QStringLiteral("real"), iftReal},
        {QStringLiteral("float8"), iftDoublePrecision}, {QStringLiteral("double precision"), iftDoublePrecision},
        {QStringLiteral("bit"), iftBit}, {QStringLiteral("varbit"), iftVarBit}, {QStringLiteral("money"), iftMoney},
        {QStringLiteral("date"), iftDate}, {QStringLiteral("time"), iftTime},
        {QStringLiteral("time without time zone"), iftTime}, {QStringLiteral("time with time zone"), iftTimeTZ},
        {QStringLiteral("timestamp"), iftTimeStamp}, {QStringLiteral("timestamp without time zone"), iftTimeStamp},
        {QStringLiteral("timestamptz"), iftTimeStampTZ},
        {QStringLiteral("timestamp with time zone"), iftTimeStampTZ}, {QStringLiteral("bool"), iftBoolean},
        {QStringLiteral("boolean"), iftBoolean}, {QStringLiteral("bytea"), iftByteA},
        {QStringLiteral("blob"), iftBlob}, {QStringLiteral("clob"), iftClob}, {QStringLiteral("dbclob"), iftDbClob},
        {QStringLiteral("graphic"), iftGraphic}, {QStringLiteral("vargraphic"), iftVarGraphic},
        {QStringLiteral("oid"), iftOID}};
    QString name = TypeName;
    // "integer[]" adds one bound of 1 and 0 and goes on as "integer", so the element type is
    // looked up like a plain one. The loop would take several pairs of brackets as well.
    while (name.endsWith(QLatin1String("[]"))) {
        name.chop(2);
        Fld->ArrayBounds.emplace_back(1, 0);
    }
    const auto it = types.constFind(name);
    // A name that is not in the table is taken for a user's type and kept by name. Its quotes go
    // when they enclose the whole, so "Mood" in quotes is kept as Mood, while a qualified name
    // that starts with an unquoted schema stays as it is. Length and scale are not used in this
    // case.
    if (it == types.constEnd()) {
        Fld->FieldType = iftDomain;
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        Fld->Domain = name;
        return;
    }
    Fld->FieldType = *it;
    // Length is taken for character, binary and bit-varying types, precision and scale for the
    // exact numbers. The other types leave the passed values unused, so what the server reports
    // for them, such as a precision for an integer, does not end up in the definition.
    switch (Fld->FieldType) {
    case iftVarchar:
    case iftChar:
    case iftGraphic:
    case iftVarGraphic:
    case iftBlob:
    case iftClob:
    case iftDbClob:
    case iftVarBit: Fld->Length = Length; break;
    case iftNumeric:
    case iftDecimal:
        Fld->Precision = Precision;
        Fld->Scale = Scale;
        break;
    default: break;
    }
}

// Turns an integer or bigint field whose default starts with nextval into its serial type and
// drops that default, since serial implies it. An integer with nextval('t_id_seq'::regclass)
// becomes iftSerial without a default; one with default 0 stays as it was. The sequence itself is
// not examined here, so ExtractFields checks the ownership before it calls this.
void TPGDBExtract::CheckSerial(TFldData *Fld)
{
    if ((Fld->FieldType != iftInteger && Fld->FieldType != iftBigInt) ||
        !Fld->DefaultValue.left(7).toUpper().startsWith(QLatin1String("NEXTVAL")))
        return;
    Fld->FieldType = Fld->FieldType == iftInteger ? iftSerial : iftBigSerial;
    Fld->DefaultValue.clear();
}

// Reads the columns of one table, view or composite type into List. The owner must already have
// its name and schema, because both are copied into the fields and their sequences. Query must not
// be the one the caller is looping over, as it is reopened here and closed at the end.
void TPGDBExtract::ExtractFields(TDBCQuery *Query, qint64 RelationOid, TDbObj *Owner, TFldList &List)
{
    // Where the stored source text of a default no longer exists, the server is asked to write it
    // out from the parsed form, with the table's OID to resolve column names.
    const QString adsrc = HasAdSrc ? QStringLiteral("ad.adsrc") : QStringLiteral("pg_catalog.pg_get_expr(ad.adbin, ad.adrelid)");
    // The type is asked for without its modifier, so "character varying(20)" arrives as "character
    // varying" and can be looked up; the length, precision and scale come as numbers beside it.
    // Columns a server does not have are replaced by an empty text under the same alias, which
    // keeps the loop below free of version tests. The subqueries are limited to one row, since a
    // column may own more than one sequence and a second row would be an error.
    Open(QStringLiteral("select a.attname AS column_name, a.atttypid, a.atttypmod, "
                        "pg_catalog.format_type(a.atttypid, null) as data_type, "
                        "information_schema._pg_char_max_length(a.atttypid, a.atttypmod) as char_length, "
                        "information_schema._pg_numeric_precision(a.atttypid, a.atttypmod) as prec, "
                        "information_schema._pg_numeric_scale(a.atttypid, a.atttypmod) as scale, ") +
             adsrc +
             QStringLiteral(" as adsrc, a.attnotnull as is_notnull, d.description, ") +
             (HasAttIdentity ? QStringLiteral("a.attidentity") : QStringLiteral("''")) + QStringLiteral(" as attidentity, ") +
             (HasAttGenerated ? QStringLiteral("a.attgenerated") : QStringLiteral("''")) +
             QStringLiteral(" as attgenerated, "
                            // The sequence a column owns (a serial's) and an
                            // identity column's own, with their options.
                            "(select s.relname from pg_catalog.pg_depend dp "
                            "join pg_catalog.pg_class s on s.oid = dp.objid and s.relkind = 'S' "
                            "where dp.refobjid = a.attrelid and dp.refobjsubid = a.attnum and dp.deptype = 'a' "
                            "and dp.classid = 'pg_catalog.pg_class'::regclass limit 1) as owned_sequence, ") +
             (HasPgSequence ? QStringLiteral("(select concat_ws(' ', pg_catalog.format_type(q.seqtypid, null), q.seqstart, "
                                             "q.seqincrement, q.seqmin, q.seqmax, q.seqcache, q.seqcycle) "
                                             "from pg_catalog.pg_depend dp "
                                             "join pg_catalog.pg_sequence q on q.seqrelid = dp.objid "
                                             "where dp.refobjid = a.attrelid and dp.refobjsubid = a.attnum "
                                             "and dp.deptype in ('a', 'i') "
                                             "and dp.classid = 'pg_catalog.pg_class'::regclass limit 1)")
                            : QStringLiteral("''")) +
             QStringLiteral(" as sequence_options "
                            "from pg_catalog.pg_attribute a "
                            "join pg_catalog.pg_type t on t.oid = a.atttypid "
                            "left join pg_catalog.pg_attrdef ad on ad.adrelid = a.attrelid and ad.adnum = a.attnum "
                            "left join pg_catalog.pg_description d on d.objoid = a.attrelid and d.objsubid = a.attnum "
                            "and d.classoid = ") +
             QString::number(PgClassOid) + QStringLiteral(" where a.attrelid = ") + QString::number(RelationOid) +
             QStringLiteral(" and a.attnum >= 1 and not a.attisdropped order by a.attnum"),
         Query);
    for (; !Query->GetEof(); Query->Next()) {
        auto fld = std::make_unique<TFldData>(GetObjs());
        fld->Owner = Owner;
        fld->TableName = Owner->ObjName;
        fld->ObjName = Str(Query, "column_name");
        fld->Description = Crlf(Str(Query, "description"));
        // The catalogue stores "not null", the field stores "nullable", so the flag is turned
        // round. A missing value would read as nullable.
        fld->Nullable = !Bool(Query, "is_notnull");
        fld->DefaultValue = Str(Query, "adsrc").trimmed();
        // Both are one-letter codes and empty for an ordinary column. Trimming also levels servers
        // or drivers that return the empty value as a blank.
        const QString identity = Str(Query, "attidentity").trimmed();
        const QString generated = Str(Query, "attgenerated").trimmed();
        // Called before the default is looked at, because the serial check further down needs the
        // plain integer type to be set.
        ColumnType(fld.get(), Str(Query, "data_type"), int(Int(Query, "char_length")), int(Int(Query, "prec")),
                   int(Int(Query, "scale")));
        if (generated == QLatin1String("s")) {
            // A stored generated column: its expression is no default.
            fld->GeneratedKind = u'A';
            fld->GeneratedExpr = fld->DefaultValue;
            fld->DefaultValue.clear();
        } else if (identity == QLatin1String("a") || identity == QLatin1String("d")) {
            // The letter 'a' is GENERATED ALWAYS and 'd' is BY DEFAULT. The sequence behind it is
            // the column's own, so it is kept without a name and only its options are compared.
            fld->Identity = true;
            fld->GeneratedKind = identity == QLatin1String("a") ? u'A' : u'D';
            fld->DefaultValue.clear();
            fld->IdentityGenerator = SequenceOptions(Str(Query, "sequence_options"));
        } else {
            // Reached by ordinary columns only, neither generated nor identity.
            fld->DefaultValue = PGReplaceDefault(fld->GetDefValue());
            // Only a column that owns the sequence it draws from, made as
            // serial makes it, is a serial; any other default drawing from
            // a sequence stays a default, and the sequence one of its own.
            const QString owned = Str(Query, "owned_sequence");
            std::shared_ptr<TGnrData> sequence = SequenceOptions(Str(Query, "sequence_options"));
            // Both conditions are needed: the column owns the sequence and its default draws from
            // that same one. A column can own a sequence and have a default of 5, or draw from a
            // sequence that belongs to another table; neither is a serial.
            if (sequence && !owned.isEmpty() && IsNextvalOf(fld->DefaultValue, owned)) {
                sequence->ObjName = owned;
                sequence->Schema = Owner->Schema;
                // Name and schema are filled in just before, since the test compares the sequence
                // with the one that serial would have made for this table and column. If it fails,
                // the field keeps its default and gets no generator, and ExtractGnr lists the
                // sequence as an object.
                if (PGIsSerialSequence(*fld, Owner->ObjName, *sequence)) {
                    // Clears the default and switches the type. The generator is kept beside it,
                    // and by its name ExtractGnr later knows which sequences to leave out.
                    CheckSerial(fld.get());
                    fld->IdentityGenerator = sequence;
                }
            }
        }
        // Counted from 0 in the order read, not taken from the catalogue. After a dropped second
        // column the catalogue has numbers 1 and 3, and the fields get 0 and 1, so a table
        // compares equal to one created without that column.
        fld->Position = List.Count();
        List.Add(std::move(fld));
    }
    Query->Close();
}

// "type start increment min max cache cycle" of a sequence, as the column
// query gives it; none for an empty text.
std::shared_ptr<TGnrData> TPGDBExtract::SequenceOptions(const QString &Text)
{
    const QStringList v = Text.split(u' ', Qt::SkipEmptyParts);
    // Six values follow the type, so fewer than seven parts means no sequence or an incomplete
    // one. An ordinary column gives an empty text and ends here with a null pointer.
    if (v.size() < 7)
        return nullptr;
    auto sequence = std::make_shared<TGnrData>(GetObjs());
    // The type's name may hold blanks of its own.
    const qsizetype n = v.size();
    // The six fixed values are counted from the end, so a type name of several words stays whole.
    // With "bigint 1 1 1 9223372036854775807 1 f" there are 7 parts: the first 7 - 6 = 1 is the
    // type, the start is at index 1, the increment at 2 and the cycle flag at 6.
    sequence->DataType = PGSequenceTypeName(v.mid(0, n - 6).join(u' '));
    sequence->StartValue = v.at(n - 6);
    sequence->IncrementBy = v.at(n - 5);
    sequence->MinValue = v.at(n - 4);
    sequence->MaxValue = v.at(n - 3);
    sequence->Cache = v.at(n - 2);
    // The catalogue states a value for each of these, so the "no" forms of the options are
    // switched off explicitly.
    sequence->NoCache = false;
    sequence->NoMinValue = false;
    sequence->NoMaxValue = false;
    // The flag arrives as text, since the query joins the values into one string; the server may
    // write it short or long.
    sequence->Cycle = v.at(n - 1) == QLatin1String("t") || v.at(n - 1) == QLatin1String("true");
    return sequence;
}

// Makes a field for one type OID, used for parameters and return values. The caller owns the
// returned object. Func may be null, as for the functions of an operator class, and the field then
// has no owner.
TFldData *TPGDBExtract::ExtractParam(TDBCQuery *Query, TPrcData *Func, qint64 TypeOid)
{
    auto *fld = new TFldData(GetObjs());
    if (Func) {
        fld->Owner = Func;
        fld->TableName = Func->ObjName;
    }
    // Functions share a small number of types, so each type is looked up once per extraction and
    // then taken from the cache.
    auto cached = m_types.constFind(TypeOid);
    if (cached == m_types.constEnd()) {
        Open(QStringLiteral("select t.oid, t.typtypmod, t.typname, "
                            "pg_catalog.format_type(t.oid, null) as data_type, "
                            "information_schema._pg_char_max_length(t.oid, t.typtypmod) as char_length, "
                            "information_schema._pg_numeric_precision(t.oid, t.typtypmod) as prec, "
                            "information_schema._pg_numeric_scale(t.oid, t.typtypmod) as scale, "
                            "t.typnotnull as is_notnull, t.typdefault from pg_catalog.pg_type t where t.oid = ") +
                 QString::number(TypeOid),
             Query);
        TypeInfo info;
        // A type that is not found is cached as well, with an empty name and zeros. ColumnType
        // then treats it as an unnamed user type, and the server is not asked again.
        if (!Query->GetEof()) {
            info.Name = Str(Query, "typname");
            info.Length = int(Int(Query, "char_length"));
            info.Precision = int(Int(Query, "prec"));
            info.Scale = int(Int(Query, "scale"));
        }
        Query->Close();
        cached = m_types.insert(TypeOid, info);
    }
    // The name is pg_type.typname, "int4" and not "integer", which is why the table in ColumnType
    // lists both forms.
    ColumnType(fld, cached->Name, cached->Length, cached->Precision, cached->Scale);
    return fld;
}

void TPGDBExtract::ExtractParams(TDBCQuery *Query, TPrcData *Func, QString ArgTypes, QString ArgNames,
                                 QString ArgModes, TFldList &List)
{
    // Walks through three blank-separated lists side by side, one item from each per parameter.
    // The types decide how many parameters there are. For "23 25" with the names "a b", the first
    // round takes 23 and a, the second 25 and b, and then the types are used up. The texts are
    // passed by value because TakeItem shortens them.
    ArgTypes = ArgTypes.trimmed();
    while (!ArgTypes.isEmpty()) {
        const qint64 type = TakeItem(ArgTypes).toLongLong();
        const QString name = TakeItem(ArgNames);
        const QString mode = TakeItem(ArgModes);
        // Takes ownership at once, so the field is freed if something fails before it is added to
        // the list.
        std::unique_ptr<TFldData> p(ExtractParam(Query, Func, type));
        CheckSerial(p.get());
        p->ObjName = name;
        if (mode == QLatin1String("i"))
            p->ParamMode = ioIn;
        else if (mode == QLatin1String("o"))
            p->ParamMode = ioOut;
        else if (mode == QLatin1String("b"))
            p->ParamMode = ioInout;
        // The position is the number of fields already there, so parameters count from 0 like
        // columns do.
        p->Position = List.Count();
        List.Add(std::move(p));
    }
}

// Writes one subselect per key position, so a constraint's columns arrive in its own row instead
// of through another query for each constraint. The first one looks up a1.attname for the
// attribute number in c.conkey[1] and calls it fld1. The text starts with a comma and has to
// follow a selected column. The calls in this class pass false for ZeroBased, since conkey and
// confkey count from 1.
QString TPGDBExtract::SQLKeyFlds(const QString &RelationExpr, const QString &KeyExpr, bool ZeroBased,
                                 const QString &Prefix)
{
    QString text;
    // A position beyond the end of the array gives null, so its subselect finds no column and
    // returns null. The number of positions must agree with the loop in KeyFlds.
    for (int i = 1; i <= 16; ++i) {
        const QString a = QStringLiteral("a") + QString::number(i);
        text += CRLF + QStringLiteral(" ,(select ") + a + QStringLiteral(".attname from pg_catalog.pg_attribute ") + a +
                QStringLiteral(" where ") + a + QStringLiteral(".attrelid = ") + RelationExpr + QStringLiteral(" and ") +
                a + QStringLiteral(".attnum = ") + KeyExpr + u'[' + QString::number(ZeroBased ? i - 1 : i) +
                QStringLiteral("]) as ") + Prefix + QString::number(i);
    }
    return text;
}

// Collects the names that SQLKeyFlds selected under the same prefix, in key order. The order is
// part of a key's meaning, so it must not be sorted.
QStringList TPGDBExtract::KeyFlds(TDBCQuery *Query, const QString &Prefix)
{
    QStringList names;
    for (int i = 1; i <= 16; ++i) {
        TDBCField *f = Query->FieldByName(Prefix + QString::number(i));
        const QString name = f ? f->AsString() : QString();
        // The first empty name ends the key. For a key of two columns fld1 and fld2 are filled and
        // fld3 is null, so the list has two names.
        if (name.isEmpty())
            break;
        names << name;
    }
    return names;
}

// --- steps ----------------------------------------------------------------------------------

void TPGDBExtract::ExtractSch()
{
    TObjs *side = GetObjs();
    // The owner's column and its join are added in step with each other, so the statement fits
    // servers with either role catalogue. A schema has no parts with comments of their own, so
    // DescriptionJoin needs no test of objsubid here.
    Open(QStringLiteral("select ns.nspname, ns.nspowner, d.description") + OwnerColumn() +
         QStringLiteral(" from pg_catalog.pg_namespace ns") + OwnerJoin(QStringLiteral("ns.nspowner")) +
         DescriptionJoin(QStringLiteral("ns.oid"), PgNamespaceOid, false) + QStringLiteral(" where ") +
         NotSystem(QStringLiteral("ns.nspname")));
    for (; !m_query->GetEof(); m_query->Next()) {
        auto schema = new TSchData(side);
        schema->ObjName = Str(m_query.get(), "nspname");
        schema->Description = Crlf(Str(m_query.get(), "description"));
        schema->OwnerName = OwnerName(m_query.get());
        // AddObj takes the object over when it returns true. On false it still belongs to this
        // loop and has to be deleted; the steps below follow the same rule.
        if (!side->AddObj(schema, false))
            delete schema;
        // Lets waiting messages through between two objects, so that a long extraction can still
        // be watched and stopped.
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TPGDBExtract::ExtractCnv()
{
    AddToLog(QStringLiteral("Extracting conversions..."));
    TObjs *side = GetObjs();
    // The encodings are numbers in the catalogue and are turned into names by the server, because
    // names are what a script contains. The function is joined for its name, so a conversion
    // compares by name and not by an OID that differs between databases.
    Open(QStringLiteral("select t.conname, s.nspname, t.condefault, t.conproc, d.description, p.proname as conproname, "
                        "pg_encoding_to_char(t.conforencoding) as forencoding, "
                        "pg_encoding_to_char(t.contoencoding) as toencoding") +
         OwnerColumn() +
         QStringLiteral(" from pg_catalog.pg_conversion t "
                        "join pg_catalog.pg_namespace s on s.oid = t.connamespace "
                        "join pg_catalog.pg_proc p on p.oid = t.conproc") +
         OwnerJoin(QStringLiteral("t.conowner")) + DescriptionJoin(QStringLiteral("t.oid"), PgConversionOid, false) +
         QStringLiteral(" where ") + NotSystem(QStringLiteral("s.nspname")));
    for (; !m_query->GetEof(); m_query->Next()) {
        auto cnv = new TCnvData(side);
        cnv->ObjName = Str(m_query.get(), "conname");
        cnv->OwnerName = OwnerName(m_query.get());
        cnv->Schema = Str(m_query.get(), "nspname");
        cnv->Description = Crlf(Str(m_query.get(), "description"));
        cnv->IsDefault = Bool(m_query.get(), "condefault");
        cnv->FunctionName = Str(m_query.get(), "conproname");
        cnv->SourceEncoding = Str(m_query.get(), "forencoding");
        cnv->DestEncoding = Str(m_query.get(), "toencoding");
        if (!side->AddObj(cnv, false))
            delete cnv;
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TPGDBExtract::ExtractDmn()
{
    AddToLog(QStringLiteral("Extracting domains..."));
    TObjs *side = GetObjs();
    // A domain's checks are gathered into one text by the server, in the order of their names.
    // Without that order, two equal domains could list their checks differently and compare as
    // changed. The data type is that of the base type, while length and precision come from the
    // domain's own modifier.
    Open(QStringLiteral("select t.typname, s.nspname, t.typbasetype, t.typnotnull, t.typdefault, "
                        "(select string_agg('CONSTRAINT ' || quote_ident(k.conname) || ' ' || "
                        "pg_catalog.pg_get_constraintdef(k.oid), chr(10) order by k.conname) "
                        "from pg_catalog.pg_constraint k where k.contypid = t.oid and k.contype = 'c') as checks, "
                        "pg_catalog.format_type(t.typbasetype, null) as data_type, "
                        "information_schema._pg_char_max_length(t.typbasetype, t.typtypmod) as char_length, "
                        "information_schema._pg_numeric_precision(t.typbasetype, t.typtypmod) as prec, "
                        "information_schema._pg_numeric_scale(t.typbasetype, t.typtypmod) as scale, d.description") +
         OwnerColumn() +
         QStringLiteral(" from pg_catalog.pg_type t "
                        "join pg_catalog.pg_namespace s on s.oid = t.typnamespace "
                        "join pg_catalog.pg_type t1 on t1.oid = t.typbasetype") +
         OwnerJoin(QStringLiteral("t.typowner")) + DescriptionJoin(QStringLiteral("t.oid"), PgTypeOid, false) +
         QStringLiteral(" where t.typtype = 'd' and ") + NotSystem(QStringLiteral("s.nspname")));
    for (; !m_query->GetEof(); m_query->Next()) {
        auto domain = new TDmnData(side);
        domain->ObjName = Str(m_query.get(), "typname");
        domain->OwnerName = OwnerName(m_query.get());
        // A domain keeps its type, default and nullability in a column object, so ColumnType can
        // fill it in the same way as a table's column.
        TFldData *type = domain->TypeColumn();
        type->Nullable = !Bool(m_query.get(), "typnotnull");
        ColumnType(type, Str(m_query.get(), "data_type"), int(Int(m_query.get(), "char_length")),
                   int(Int(m_query.get(), "prec")), int(Int(m_query.get(), "scale")));
        domain->Description = Crlf(Str(m_query.get(), "description"));
        // Goes through the same rewriting as the defaults of columns and parameters, so the forms
        // agree between the object kinds.
        type->DefaultValue = PGReplaceDefault(Str(m_query.get(), "typdefault").trimmed());
        // Its checks, one "CONSTRAINT name CHECK (...)" a line.
        type->Check = Str(m_query.get(), "checks").split(u'\n', Qt::SkipEmptyParts).join(CRLF);
        FullLog(domain->ObjName);
        if (!side->AddObj(domain, false))
            delete domain;
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TPGDBExtract::ExtractTyp()
{
    AddToLog(QStringLiteral("Extracting types..."));
    TObjs *side = GetObjs();
    // Serves the nested reads of attributes and labels, while m_query stays on the current type.
    std::unique_ptr<TDBCQuery> fields(m_connection->CreateQuery(nullptr));
    // Three groups pass the condition at the end: base types that are not arrays (typelem = 0),
    // composite types created as such (relkind 'c') and enumerations. The row type that comes with
    // each table has another relkind and is left out, and so are the array types that the server
    // makes beside a new type. The functions are joined from the left, since receive, send and
    // analyze are optional.
    Open(QStringLiteral("select t.oid, t.typname, ns.nspname as schemaname, t.typrelid, t.typtype, "
                        "t.typinput, t.typoutput, t.typreceive, t.typsend, t.typanalyze, "
                        "t.typalign, t.typstorage, t.typdefault, t.typlen, t.typbyval, t.typdelim, "
                        "pi.proname as typ_input, po.proname as typ_output, pa.proname as typ_analyze, "
                        "pr.proname as typ_receive, ps.proname as typ_send") +
         OwnerColumn() +
         QStringLiteral(" from pg_catalog.pg_type t "
                        "join pg_catalog.pg_namespace ns on ns.oid = t.typnamespace "
                        "left join pg_catalog.pg_class c on c.oid = t.typrelid "
                        "left join pg_catalog.pg_proc pi on pi.oid = t.typinput "
                        "left join pg_catalog.pg_proc po on po.oid = t.typoutput "
                        "left join pg_catalog.pg_proc pr on pr.oid = t.typreceive "
                        "left join pg_catalog.pg_proc ps on ps.oid = t.typsend "
                        "left join pg_catalog.pg_proc pa on pa.oid = t.typanalyze") +
         OwnerJoin(QStringLiteral("t.typowner")) + QStringLiteral(" where ") + NotSystem(QStringLiteral("ns.nspname")) +
         QStringLiteral(" and ((t.typrelid = 0 and t.typtype = 'b' and t.typelem = 0) or (c.relkind = 'c') "
                        "or t.typtype = 'e')"));
    for (; !m_query->GetEof(); m_query->Next()) {
        auto type = new TDmnData(side);
        TPGTypeOptions *o = type->PGOptions();
        // Domains and types share one class; this flag is what tells them apart afterwards.
        o->IsType = true;
        type->ObjName = Str(m_query.get(), "typname");
        type->Schema = Str(m_query.get(), "schemaname");
        type->OwnerName = OwnerName(m_query.get());
        const QString kind = Str(m_query.get(), "typtype");
        if (kind == QLatin1String("b")) {
            // An optional function that is not there must come out as empty, whether the join
            // found nothing or the name is given as "-".
            const auto func = [this](const char *Column) {
                const QString name = Str(m_query.get(), Column);
                return name == QLatin1String("-") ? QString() : name;
            };
            o->Input = func("typ_input");
            o->Output = func("typ_output");
            o->Receive = func("typ_receive");
            o->Send = func("typ_send");
            o->Analyze = func("typ_analyze");
            const QString align = Str(m_query.get(), "typalign");
            // The letters are the catalogue's codes for the alignment of char, short, int and
            // double; a letter outside these leaves the option at its initial value.
            if (align == QLatin1String("c"))
                o->Alignment = iftChar;
            else if (align == QLatin1String("s"))
                o->Alignment = iftInt2;
            else if (align == QLatin1String("i"))
                o->Alignment = iftInt4;
            else if (align == QLatin1String("d"))
                o->Alignment = iftDouble;
            o->Default = Str(m_query.get(), "typdefault");
            // The number is taken as the catalogue has it, including negative values, which mark
            // types of variable length.
            o->InternalLength = int(Int(m_query.get(), "typlen"));
            o->PassedByValue = Bool(m_query.get(), "typbyval");
            const QString delimiter = Str(m_query.get(), "typdelim");
            // The comma is the default delimiter and stays unset, so a type that states it and one
            // that does not are the same.
            if (delimiter != QLatin1String(","))
                o->Delimiter = delimiter;
            const QString storage = Str(m_query.get(), "typstorage");
            if (storage == QLatin1String("p"))
                o->Storage = QStringLiteral("plain");
            else if (storage == QLatin1String("x"))
                o->Storage = QStringLiteral("extended");
        } else if (kind == QLatin1String("c")) {
            // A composite type has an entry in pg_class for its attributes, so they are read like
            // a table's columns, through typrelid and not through the type's own OID.
            ExtractFields(fields.get(), Int(m_query.get(), "typrelid"), type, o->CompositeAttributes);
        } else if (kind == QLatin1String("e")) {
            // The sort order is what decides how the values of an enumeration compare, and labels
            // added later can stand between older ones. Neither the name nor the OID would give
            // that order.
            Open(QStringLiteral("select e.enumlabel from pg_catalog.pg_enum e where e.enumtypid = ") +
                     QString::number(Int(m_query.get(), "oid")) + QStringLiteral(" order by e.enumsortorder"),
                 fields.get());
            for (; !fields->GetEof(); fields->Next())
                o->EnumLabels << Str(fields.get(), "enumlabel");
            fields->Close();
        }
        FullLog(type->ObjName);
        if (!side->AddObj(type, false))
            delete type;
        dbcMsg::ProcessMessages();
        // Tested after the object has been added or deleted, so a stop leaves no half-read type;
        // leaving the loop instead of returning still reaches Done.
        if (TerminateRunning)
            break;
    }
    Done();
}

void TPGDBExtract::ExtractOpr()
{
    AddToLog(QStringLiteral("Extracting operators..."));
    TObjs *side = GetObjs();
    // Where the server has no such columns, nulls are selected under the same aliases, and the
    // loop below reads them as empty names. The text of the joins must follow the same flag, since
    // the aliases o3 to o6 exist only there.
    const QString sortOps = HasSortOperators
                                ? QStringLiteral("o3.oprname as opr_lsortop, o4.oprname as opr_rsortop, "
                                                 "o5.oprname as opr_ltcmpop, o6.oprname as opr_gtcmpop")
                                : QStringLiteral("null as opr_lsortop, null as opr_rsortop, "
                                                 "null as opr_ltcmpop, null as opr_gtcmpop");
    const QString sortJoins = HasSortOperators
                                  ? QStringLiteral(" left join pg_catalog.pg_operator o3 on o3.oid = o.oprlsortop"
                                                   " left join pg_catalog.pg_operator o4 on o4.oid = o.oprrsortop"
                                                   " left join pg_catalog.pg_operator o5 on o5.oid = o.oprltcmpop"
                                                   " left join pg_catalog.pg_operator o6 on o6.oid = o.oprgtcmpop")
                                  : QString();
    // An operator refers to functions, types and other operators by OID, 0 meaning none. Left
    // joins turn them into names and let a 0 come out as null; with an inner join a prefix
    // operator, which has no left type, would vanish. The same operator name can occur for several
    // argument types.
    Open(QStringLiteral("select o.oprname, s.nspname, d.description, o.oprkind, o.oprcanhash, "
                        "o.oprleft, o.oprright, o.oprresult, o.oprcode, o.oprrest, o.oprjoin, "
                        "p1.proname as opr_code, p2.proname as opr_rest, p3.proname as opr_join, "
                        "t1.typname as opr_left, t2.typname as opr_right, t3.typname as opr_result, "
                        "o1.oprname as opr_com, o2.oprname as opr_negate, ") +
         sortOps + OwnerColumn() +
         QStringLiteral(" from pg_catalog.pg_operator o "
                        "join pg_catalog.pg_namespace s on s.oid = o.oprnamespace") +
         DescriptionJoin(QStringLiteral("o.oid"), PgOperatorOid, false) +
         QStringLiteral(" left join pg_catalog.pg_proc p1 on p1.oid = o.oprcode"
                        " left join pg_catalog.pg_proc p2 on p2.oid = o.oprrest"
                        " left join pg_catalog.pg_proc p3 on p3.oid = o.oprjoin"
                        " left join pg_catalog.pg_type t1 on t1.oid = o.oprleft"
                        " left join pg_catalog.pg_type t2 on t2.oid = o.oprright"
                        " left join pg_catalog.pg_type t3 on t3.oid = o.oprresult"
                        " left join pg_catalog.pg_operator o1 on o1.oid = o.oprcom"
                        " left join pg_catalog.pg_operator o2 on o2.oid = o.oprnegate") +
         sortJoins + OwnerJoin(QStringLiteral("o.oprowner")) + QStringLiteral(" where ") +
         NotSystem(QStringLiteral("s.nspname")));
    for (; !m_query->GetEof(); m_query->Next()) {
        auto opr = new TOprData(side);
        TDBCQuery *q = m_query.get();
        opr->ObjName = Str(q, "oprname");
        opr->OwnerName = OwnerName(q);
        opr->Schema = Str(q, "nspname");
        opr->Description = Crlf(Str(q, "description"));
        opr->LeftArg = Str(q, "opr_left");
        opr->RightArg = Str(q, "opr_right");
        opr->Commutator = Str(q, "opr_com");
        opr->Negator = Str(q, "opr_negate");
        opr->ProcName = Str(q, "opr_code");
        opr->RestrictProc = Str(q, "opr_rest");
        opr->JoinProc = Str(q, "opr_join");
        opr->Sort1 = Str(q, "opr_lsortop");
        opr->Sort2 = Str(q, "opr_rsortop");
        opr->LtCmp = Str(q, "opr_ltcmpop");
        opr->GtCmp = Str(q, "opr_gtcmpop");
        // Logged with its key and not just its name, because operators of one name differ in their
        // argument types.
        FullLog(opr->ObjKeyDef());
        if (!side->AddObj(opr, false))
            delete opr;
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TPGDBExtract::ExtractOpc()
{
    AddToLog(QStringLiteral("Extracting operator classes..."));
    TObjs *side = GetObjs();
    // Three levels are open at a time: the classes in m_query, the entries of one class here, and
    // the parameter types of one function in the query below. Sharing one of them would end the
    // loop above it.
    std::unique_ptr<TDBCQuery> entries(m_connection->CreateQuery(nullptr));
    std::unique_ptr<TDBCQuery> params(m_connection->CreateQuery(nullptr));
    // The access method's column changed its name between servers. The expression is used in the
    // select list and in the join, so both follow the flag.
    const QString method = HasOpcAmId ? QStringLiteral("o.opcamid") : QStringLiteral("o.opcmethod");
    // The family is selected only where entries are found through it; the flag that leaves it out
    // is the one that selects the other way of finding entries below.
    Open(QStringLiteral("select o.oid, o.opcname, s.nspname, d.description, ") + method +
         QStringLiteral(" as opcamid, am.amname, o.opcintype, o.opckeytype, t1.typname as opc_intype, "
                        "t2.typname as opc_keytype, o.opcdefault") +
         (HasAmOpClaId ? QString() : QStringLiteral(", o.opcfamily")) + OwnerColumn() +
         QStringLiteral(" from pg_catalog.pg_opclass o "
                        "join pg_catalog.pg_namespace s on s.oid = o.opcnamespace "
                        "join pg_catalog.pg_am am on am.oid = ") +
         method + DescriptionJoin(QStringLiteral("o.oid"), PgOpclassOid, false) +
         QStringLiteral(" left join pg_catalog.pg_type t1 on t1.oid = o.opcintype"
                        " left join pg_catalog.pg_type t2 on t2.oid = o.opckeytype") +
         OwnerJoin(QStringLiteral("o.opcowner")) + QStringLiteral(" where ") + NotSystem(QStringLiteral("s.nspname")));
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto opc = new TOpcData(side);
        opc->ObjName = Str(q, "opcname");
        opc->OwnerName = OwnerName(q);
        opc->Schema = Str(q, "nspname");
        opc->Description = Crlf(Str(q, "description"));
        opc->IsDefault = Bool(q, "opcdefault");
        opc->AccessMethod = Str(q, "amname");
        opc->TypeName = Str(q, "opc_intype");
        opc->StorageType = Str(q, "opc_keytype");
        // Before 8.3 the entries name their class; since then their family,
        // which holds the entries of the class's own type.
        const QString oid = QString::number(Int(q, "oid"));
        // A family can hold entries for several types. Comparing both sides of an entry with the
        // class's input type picks those of this class and leaves the cross-type ones to the
        // family.
        const QString intype = QString::number(Int(q, "opcintype"));
        const QString amopOf = HasAmOpClaId ? QStringLiteral("o.amopclaid = ") + oid
                                            : QStringLiteral("o.amopfamily = ") + QString::number(Int(q, "opcfamily")) +
                                                  QStringLiteral(" and o.amoplefttype = ") + intype +
                                                  QStringLiteral(" and o.amoprighttype = ") + intype;
        // Sorted by strategy number, so two equal classes list their operators alike. The recheck
        // flag is false where the catalogue has no such column.
        Open(QStringLiteral("select o.amopstrategy, o.amopopr, op.oprname, ") +
                 (HasAmOpReqCheck ? QStringLiteral("o.amopreqcheck") : QStringLiteral("false as amopreqcheck")) +
                 QStringLiteral(", t1.typname as opr_left, t2.typname as opr_right from pg_catalog.pg_amop o "
                                "left join pg_catalog.pg_operator op on op.oid = o.amopopr "
                                "left join pg_catalog.pg_type t1 on t1.oid = op.oprleft "
                                "left join pg_catalog.pg_type t2 on t2.oid = op.oprright where ") +
                 amopOf + QStringLiteral(" order by o.amopstrategy"),
             entries.get());
        for (; !entries->GetEof(); entries->Next()) {
            TOpcOprData *e = opc->AddOperator();
            e->StrategyNumber = int(Int(entries.get(), "amopstrategy"));
            e->OperatorName = Str(entries.get(), "oprname");
            e->Recheck = Bool(entries.get(), "amopreqcheck");
            e->LeftType = Str(entries.get(), "opr_left");
            e->RightType = Str(entries.get(), "opr_right");
        }
        entries->Close();
        // The support functions are found by the same rule as the operators, but the type columns
        // have other names in this catalogue.
        const QString amprocOf = HasAmOpClaId ? QStringLiteral("o.amopclaid = ") + oid
                                              : QStringLiteral("o.amprocfamily = ") +
                                                    QString::number(Int(q, "opcfamily")) +
                                                    QStringLiteral(" and o.amproclefttype = ") + intype +
                                                    QStringLiteral(" and o.amprocrighttype = ") + intype;
        // The columns a server lacks are replaced by constants or left out. The names and modes
        // are joined with blanks because ExtractParams takes its lists apart at blanks, and an OID
        // vector is written that way already.
        Open(QStringLiteral("select o.amprocnum, o.amproc, p.proname, ") +
                 (HasAmProcSubtype ? QStringLiteral("o.amprocsubtype, t1.typname as proc_subtype, ")
                                   : QStringLiteral("0 as amprocsubtype, null as proc_subtype, ")) +
                 QStringLiteral("array_to_string(p.proargnames, cast(' ' as text)) as argnames, ") +
                 (HasArgModes ? QStringLiteral("array_to_string(p.proargmodes, cast(' ' as text)) as argmodes, ")
                              : QString()) +
                 QStringLiteral("p.proargtypes as argtypes from pg_catalog.pg_amproc o "
                                "left join pg_catalog.pg_proc p on p.oid = o.amproc") +
                 (HasAmProcSubtype ? QStringLiteral(" left join pg_catalog.pg_type t1 on t1.oid = o.amprocsubtype")
                                   : QString()) +
                 QStringLiteral(" where ") + amprocOf + QStringLiteral(" order by o.amprocnum"),
             entries.get());
        for (; !entries->GetEof(); entries->Next()) {
            TOpcFncData *e = opc->AddFunction();
            e->SupportNumber = int(Int(entries.get(), "amprocnum"));
            e->FunctionName = Str(entries.get(), "proname");
            // The fields are needed just long enough to write out their types. The entry keeps the
            // texts, and the list frees the fields at the end of each round.
            TFldList args;
            ExtractParams(params.get(), nullptr, Str(entries.get(), "argtypes"), Str(entries.get(), "argnames"),
                          HasArgModes ? Str(entries.get(), "argmodes") : QString(), args);
            for (const auto &a : args)
                e->ArgTypes << a->TypeDef();
        }
        entries->Close();
        FullLog(opc->ObjKeyDef());
        if (!side->AddObj(opc, false))
            delete opc;
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TPGDBExtract::ExtractTbl()
{
    AddToLog(QStringLiteral("Extracting tables..."));
    TObjs *side = GetObjs();
    // Reads the columns of each table while m_query stays on the list of tables.
    std::unique_ptr<TDBCQuery> fields(m_connection->CreateQuery(nullptr));
    // Ordinary and partitioned tables are read together, relkind 'r' and 'p'. The values that
    // depend on the server are replaced by constants under the same alias, so the loop needs no
    // tests for them. For an ordinary table the partition columns are null, which Str turns into
    // empty texts. The comment is joined with the test for objsubid, since a table's columns can
    // have comments too.
    Open(QStringLiteral("select n.nspname AS schemaname, c.relname AS tablename, "
                        "pg_get_userbyid(c.relowner) AS tableowner, t.spcname AS \"tablespace\", "
                        "c.relhasindex AS hasindexes, c.relhasrules AS hasrules, ") +
         (HasRelTriggers ? QStringLiteral("c.reltriggers > 0") : QStringLiteral("c.relhastriggers")) +
         QStringLiteral(" AS hastriggers, c.oid, d.description, ") +
         (HasRelHasOids ? QStringLiteral("c.relhasoids") : QStringLiteral("false as relhasoids")) +
         // A partitioned table's partitioning; a partition's table and
         // bound.
         (HasRelIsPartition
              ? QStringLiteral(", case when c.relkind = 'p' then pg_catalog.pg_get_partkeydef(c.oid) end as partition_by, "
                               "case when c.relispartition then (select pc.relname from pg_catalog.pg_inherits ih "
                               "join pg_catalog.pg_class pc on pc.oid = ih.inhparent where ih.inhrelid = c.oid limit 1) "
                               "end as partition_of, "
                               "case when c.relispartition then pg_catalog.pg_get_expr(c.relpartbound, c.oid) end "
                               "as partition_bound")
              : QStringLiteral(", null as partition_by, null as partition_of, null as partition_bound")) +
         OwnerColumn() +
         QStringLiteral(" from pg_catalog.pg_class c "
                        "left join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                        "left join pg_catalog.pg_tablespace t on t.oid = c.reltablespace") +
         DescriptionJoin(QStringLiteral("c.oid"), PgClassOid, true) + OwnerJoin(QStringLiteral("c.relowner")) +
         QStringLiteral("  WHERE c.relkind in ('r', 'p') and ") + NotSystem(QStringLiteral("n.nspname")) +
         QStringLiteral(" order by n.nspname, c.relname"));
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto table = new TTblData(side);
        table->ObjName = Str(q, "tablename");
        // Without a role catalogue the name comes from pg_get_userbyid, which the query selects in
        // either case.
        table->OwnerName = HasAuthid || HasShadow ? OwnerName(q) : Str(q, "tableowner");
        table->Schema = Str(q, "schemaname");
        table->Description = Crlf(Str(q, "description"));
        table->WithOids = Bool(q, "relhasoids");
        // These have to be set before the question whether this is a partition is asked, as the
        // answer decides whether columns are read.
        table->PartitionBy = Str(q, "partition_by");
        table->PartitionOf = Str(q, "partition_of");
        table->PartitionBound = Crlf(Str(q, "partition_bound")).trimmed();
        // A partition's columns are its partitioned table's.
        if (!table->IsPartition())
            ExtractFields(fields.get(), Int(q, "oid"), table, table->Fields);
        FullLog(table->ObjName);
        if (!side->AddObj(table, false))
            delete table;
        dbcMsg::ProcessMessages();
        // A large database can have many tables with one query each, so a stop is honoured after
        // each table and not only after the whole stage.
        if (TerminateRunning)
            break;
    }
    Done();
}

void TPGDBExtract::ExtractViw()
{
    AddToLog(QStringLiteral("Extracting views..."));
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> fields(m_connection->CreateQuery(nullptr));
    // The server writes out the view's query from its stored rule, so the text has the server's
    // own layout and not the one the user typed. That makes the texts of two servers comparable.
    // The options come as one list separated by commas.
    Open(QStringLiteral("select n.nspname AS schemaname, c.relname AS tablename, "
                        "pg_get_userbyid(c.relowner) AS tableowner, t.spcname AS \"tablespace\", d.description, "
                        "c.oid, pg_catalog.pg_get_viewdef(c.oid) as view_def, "
                        "array_to_string(c.reloptions, ',') as view_options") +
         OwnerColumn() +
         QStringLiteral(" from pg_catalog.pg_class c "
                        "left join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                        "left join pg_catalog.pg_tablespace t on t.oid = c.reltablespace") +
         DescriptionJoin(QStringLiteral("c.oid"), PgClassOid, true) + OwnerJoin(QStringLiteral("c.relowner")) +
         QStringLiteral("  WHERE c.relkind = 'v' and ") + NotSystem(QStringLiteral("n.nspname")));
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto view = new TViwData(side);
        view->ObjName = Str(q, "tablename");
        view->OwnerName = HasAuthid || HasShadow ? OwnerName(q) : Str(q, "tableowner");
        view->Schema = Str(q, "schemaname");
        // The semicolon at the end belongs to the statement and not to the query. It has to go
        // before the check option can be added behind the text.
        QString body = Crlf(Str(q, "view_def")).trimmed();
        if (body.endsWith(u';'))
            body.chop(1);
        // The check option is kept among the view's options, not in its
        // query.
        for (const QString &option : Str(q, "view_options").split(u',', Qt::SkipEmptyParts))
            if (option.startsWith(QLatin1String("check_option=")))
                body += CRLF + QStringLiteral("  WITH ") + option.mid(13).toUpper() + QStringLiteral(" CHECK OPTION");
        // Taken over only now, with the check option in place. An option "check_option=local" has
        // added "  WITH LOCAL CHECK OPTION" on a line of its own: the first 13 characters are the
        // option's name and the equals sign, and the rest is its value.
        view->Body = body;
        view->Description = Crlf(Str(q, "description"));
        // A view's columns are entries of pg_attribute like a table's. They are read for their
        // types and comments.
        ExtractFields(fields.get(), Int(q, "oid"), view, view->Flds);
        FullLog(view->ObjName);
        if (!side->AddObj(view, false))
            delete view;
        dbcMsg::ProcessMessages();
        if (TerminateRunning)
            break;
    }
    Done();
    // Done after the loop, because one view may read another that comes later in the list; both
    // have to be on the side to be linked.
    ExtractViewDependencies();
}

// The tables, views and columns each view reads, from the dependencies of
// its rewrite rule: a column altered or a view dropped takes the views that
// use it along and brings them back afterwards.
void TPGDBExtract::ExtractViewDependencies()
{
    TObjs *side = GetObjs();
    // A view's dependencies hang on its rewrite rule, so the way leads from pg_depend through
    // pg_rewrite to the view. The two class OIDs from the probe keep out entries in which the same
    // number means an object of another catalogue. The rule also depends on its own view, which
    // the test for different OIDs leaves out. A dependency on a whole relation has column number
    // 0, finds no attribute and gives an empty column.
    Open(QStringLiteral("select distinct v.relname as view_name, t.relname as ref_name, a.attname as ref_column "
                        "from pg_catalog.pg_depend d "
                        "join pg_catalog.pg_rewrite r on r.oid = d.objid "
                        "join pg_catalog.pg_class v on v.oid = r.ev_class "
                        "join pg_catalog.pg_namespace n on n.oid = v.relnamespace "
                        "join pg_catalog.pg_class t on t.oid = d.refobjid "
                        "left join pg_catalog.pg_attribute a on a.attrelid = d.refobjid and a.attnum = d.refobjsubid "
                        "where d.classid = ") +
         QString::number(m_rewriteOid) +
         QStringLiteral(" and d.refclassid = ") + QString::number(PgClassOid) +
         QStringLiteral(" and v.relkind = 'v' and t.oid <> v.oid and ") + NotSystem(QStringLiteral("n.nspname")) +
         QStringLiteral(" order by 1, 2, 3"));
    for (; !m_query->GetEof(); m_query->Next()) {
        TDbObj *view = side->GetView(Str(m_query.get(), "view_name"));
        const QString refName = Str(m_query.get(), "ref_name");
        // The relation read can be a table or a view, and the catalogue row does not say which, so
        // both lists are tried.
        TDbObj *ref = side->GetTable(refName);
        if (!ref)
            ref = side->GetView(refName);
        // One of them may not be on the side, for instance when tables are not among the compared
        // kinds or when a relation of the system catalogue is read. There is nothing to link then.
        if (!view || !ref)
            continue;
        // The view itself, so that dropping the relation drops the view
        // first, and the column it reads.
        side->LinkDepend(view, ref);
        // When a column is given, the second link is made in addition to the first. A view that
        // reads two columns of a table gives two rows, and the link to the table as a whole is
        // then asked for twice.
        const QString column = Str(m_query.get(), "ref_column");
        if (!column.isEmpty())
            side->LinkDepend(view, ref, column);
    }
    Done();
}

void TPGDBExtract::ExtractPrc()
{
    AddToLog(QStringLiteral("Extracting functions..."));
    TObjs *side = GetObjs();
    // Serves the lookups of parameter and return types while m_query stays on the list of
    // functions.
    std::unique_ptr<TDBCQuery> types(m_connection->CreateQuery(nullptr));
    // The defaults of the parameters are stored as one parsed list, which the server writes out as
    // a text separated by commas. Names and modes are joined with blanks to suit ExtractParams.
    Open(QStringLiteral("select p.proname, p.prosrc, ns.nspname, l.lanname, p.provolatile, "
                        "p.proisstrict, p.pronargs, p.proretset, p.probin, p.prorettype, "
                        "pg_catalog.pg_get_expr(p.proargdefaults, 0) as argdefaults, "
                        "array_to_string(p.proargnames, cast(' ' as text)) as argnames, ") +
         (HasArgModes ? QStringLiteral("array_to_string(p.proargmodes, cast(' ' as text)) as argmodes, ") : QString()) +
         QStringLiteral("p.proargtypes as argtypes") + OwnerColumn() +
         QStringLiteral(" from pg_catalog.pg_proc p "
                        "join pg_catalog.pg_namespace ns on ns.oid = p.pronamespace "
                        "left join pg_catalog.pg_language l on l.oid = p.prolang") +
         OwnerJoin(QStringLiteral("p.proowner")) + QStringLiteral(" where ") + NotSystem(QStringLiteral("ns.nspname")) +
         // Aggregates and procedures are not functions: they are named as
         // not read.
         (HasProKind ? QStringLiteral(" and p.prokind not in ('a', 'p')") : QString()));
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        // Held by a smart pointer because much is done before the function is handed over; a
        // failure on the way then frees it.
        auto func = std::make_unique<TPrcData>(side);
        func->IsFunction = true;
        func->ObjName = Str(q, "proname");
        func->Schema = Str(q, "nspname");
        func->OwnerName = OwnerName(q);
        func->Language = Str(q, "lanname");
        func->Body = Crlf(Str(q, "prosrc"));
        func->ObjFile = Str(q, "probin");
        // For a function in a compiled library, probin names the file and prosrc holds the symbol
        // in it instead of a source text. The body is moved to the link symbol, so it is not taken
        // for code. A "-" stands for no file and is cleared.
        if (!func->ObjFile.isEmpty() && func->ObjFile != QLatin1String("-")) {
            func->LinkSymbol = func->Body;
            func->Body.clear();
        } else {
            func->ObjFile.clear();
        }
        const QString volatility = Str(q, "provolatile");
        // 'i' is IMMUTABLE and 's' is STABLE. The remaining case, volatile, is the server's
        // default and stays empty, so a script that does not mention it compares as equal.
        func->Volatility = volatility == QLatin1String("i")   ? QStringLiteral("IMMUTABLE")
                           : volatility == QLatin1String("s") ? QStringLiteral("STABLE")
                                                              : QString();
        func->Strict = Bool(q, "proisstrict");
        func->ReturnsSet = Bool(q, "proretset");
        // The function's name has to be set by now, since the parameters copy it as their table
        // name.
        ExtractParams(types.get(), func.get(), Str(q, "argtypes"), Str(q, "argnames"),
                      HasArgModes ? Str(q, "argmodes") : QString(), func->InParams);
        // The defaults of the last parameters, in their order.
        const QStringList defaults = SplitTopLevel(Str(q, "argdefaults"));
        for (qsizetype i = 0; i < defaults.size() && i < func->InParams.Count(); ++i)
            func->InParams.At(func->InParams.Count() - int(defaults.size()) + int(i))->DefaultValue =
                PGReplaceDefault(defaults.at(i).trimmed());
        // The return type becomes the single field of the out parameters, without a name. It goes
        // through ExtractParam and so uses the same cache as the parameters.
        if (const qint64 result = Int(q, "prorettype"); result != 0)
            func->OutParams.Add(std::unique_ptr<TFldData>(ExtractParam(types.get(), func.get(), result)));
        types->GetSQL()->clear();
        FullLog(func->ObjName);
        // From here on the pointer is a plain one: either the side takes it over or it is deleted
        // two lines below.
        TPrcData *raw = func.release();
        if (!side->AddObj(raw, false))
            delete raw;
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TPGDBExtract::ExtractGnr()
{
    AddToLog(QStringLiteral("Extracting sequences..."));
    TObjs *side = GetObjs();
    // Names of sequences that belong to serial columns, as "schema.name". The schema has to be
    // part of it, because two schemas can each have a sequence of the same name, one made by
    // serial and one by the user.
    QSet<QString> serials;
    ForEachObjOf<TTblData>(side, okTables, [&](TTblData *t) {
        for (const auto &f : t->Fields)
            if (f->IdentityGenerator)
                serials.insert(f->IdentityGenerator->Schema + u'.' + f->IdentityGenerator->ObjName);
    });
    // An identity column's sequence is the column's.
    const QString notIdentity = QStringLiteral(
        " and not exists (select 1 from pg_catalog.pg_depend dp where dp.objid = c.oid "
        "and dp.classid = 'pg_catalog.pg_class'::regclass and dp.deptype = 'i')");
    // The catalogue pg_sequence gives all sequences with their options in one query. The owning
    // column is found by a lateral subquery limited to one row, so a sequence comes out once, and
    // the join on true keeps sequences that belong to no column. The other branch fills the same
    // aliases from information_schema, with empty texts for what it does not offer, so one loop
    // serves both.
    if (HasPgSequence)
        Open(QStringLiteral("select c.relname, n.nspname, pg_catalog.format_type(s.seqtypid, null) as seqtype, "
                            "s.seqstart, s.seqincrement, s.seqmin, s.seqmax, s.seqcache, s.seqcycle, d.description, "
                            "o.owned_table, o.owned_column") +
             OwnerColumn() +
             QStringLiteral(" from pg_catalog.pg_class c "
                            "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                            "join pg_catalog.pg_sequence s on s.seqrelid = c.oid "
                            // The column that owns it (OWNED BY).
                            "left join lateral (select tc.relname as owned_table, ta.attname as owned_column "
                            "from pg_catalog.pg_depend dp join pg_catalog.pg_class tc on tc.oid = dp.refobjid "
                            "join pg_catalog.pg_attribute ta on ta.attrelid = dp.refobjid and ta.attnum = dp.refobjsubid "
                            "where dp.objid = c.oid and dp.classid = 'pg_catalog.pg_class'::regclass "
                            "and dp.refclassid = 'pg_catalog.pg_class'::regclass and dp.deptype = 'a' limit 1) o on true") +
             DescriptionJoin(QStringLiteral("c.oid"), PgClassOid, true) + OwnerJoin(QStringLiteral("c.relowner")) +
             QStringLiteral(" where c.relkind = 'S' and ") + NotSystem(QStringLiteral("n.nspname")) + notIdentity +
             QStringLiteral(" order by n.nspname, c.relname"));
    else
        Open(QStringLiteral("select s.sequence_name as relname, s.sequence_schema as nspname, '' as seqtype, "
                            "s.start_value as seqstart, s.increment as seqincrement, s.minimum_value as seqmin, "
                            "s.maximum_value as seqmax, '' as seqcache, s.cycle_option = 'YES' as seqcycle, "
                            "'' as description, '' as owned_table, '' as owned_column "
                            "from information_schema.sequences s where ") +
             NotSystem(QStringLiteral("s.sequence_schema")));
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        const QString name = Str(q, "relname");
        const QString schema = Str(q, "nspname");
        // Creating the serial column creates this sequence as well. Listed on its own too, it
        // would be created twice.
        if (serials.contains(schema + u'.' + name))
            continue;
        auto g = new TGnrData(side);
        g->ObjName = name;
        g->Schema = schema;
        // The second query selects no owner, so none is asked for there.
        g->OwnerName = HasPgSequence ? OwnerName(q) : QString();
        g->Description = Crlf(Str(q, "description"));
        g->DataType = Str(q, "seqtype");
        g->StartValue = Str(q, "seqstart");
        g->IncrementBy = Str(q, "seqincrement");
        g->MinValue = Str(q, "seqmin");
        g->MaxValue = Str(q, "seqmax");
        // An empty limit means that none was reported, which is not the same as a limit of 0; the
        // flag keeps the two apart.
        g->NoMinValue = g->MinValue.isEmpty();
        g->NoMaxValue = g->MaxValue.isEmpty();
        g->Cache = Str(q, "seqcache");
        g->NoCache = false;
        g->Cycle = Bool(q, "seqcycle");
        // Both stay empty for a free-standing sequence. A sequence that a column owns without
        // being its serial gets here with its owner, which the definition needs for OWNED BY.
        g->OwnedByTable = Str(q, "owned_table");
        g->OwnedByColumn = Str(q, "owned_column");
        FullLog(g->ObjName);
        if (!side->AddObj(g, false))
            delete g;
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TPGDBExtract::ExtractTrg()
{
    AddToLog(QStringLiteral("Extracting triggers..."));
    TObjs *side = GetObjs();
    // The trigger's whole definition is fetched as the server writes it and parsed later by
    // ParseBodies. The tests at the end leave out triggers that other objects bring along: those
    // made for foreign keys, which name the other table in tgconstrrelid, and, where the server
    // can tell, internal ones and copies on partitions.
    Open(QStringLiteral("select t.tgname, t.tgtype, tb.relname, pg_catalog.pg_get_triggerdef(t.oid) as trg_defn "
                        "from pg_catalog.pg_trigger t "
                        "join pg_catalog.pg_class tb on tb.oid = t.tgrelid "
                        "join pg_catalog.pg_namespace ns on ns.oid = tb.relnamespace where ") +
         NotSystem(QStringLiteral("ns.nspname")) +
         QStringLiteral(" and (t.tgconstrrelid = 0 or t.tgconstrrelid is Null)") +
         // The triggers the server makes for deferrable keys are the keys';
         // those a partition takes from its partitioned table are that
         // table's.
         (HasTgIsInternal ? QStringLiteral(" and not t.tgisinternal") : QString()) +
         (HasTgParentId ? QStringLiteral(" and t.tgparentid = 0") : QString()));
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto trg = new TTrgData(side);
        trg->ObjName = Str(q, "tgname");
        trg->SetOwnName(Str(q, "relname"));
        // The type is a set of bits: 1 for each row, 2 before, 4 insert, 8 delete, 16 update. A
        // value of 7 is 1 + 2 + 4, a row trigger before insert. A value of 29 is 16 + 8 + 4 + 1, a
        // row trigger after insert, delete or update, since bit 2 is not set.
        const qint64 type = Int(q, "tgtype");
        trg->ForEachRow = (type & 1) != 0;
        trg->ForEachStatement = (type & 1) == 0;
        trg->TrgTime = (type & 2) != 0 ? baBefore : baAfter;
        if (type & 4)
            trg->TrgEvents.include(iudInsert);
        if (type & 8)
            trg->TrgEvents.include(iudDelete);
        if (type & 16)
            trg->TrgEvents.include(iudUpdate);
        // ParseBodies reads this text once the stages are through, so it has to stay on the
        // object.
        trg->ObjText = Crlf(Str(q, "trg_defn")).trimmed();
        FullLog(trg->ObjName);
        if (!side->AddObj(trg, false))
            delete trg;
        dbcMsg::ProcessMessages();
    }
    Done();
}

// Each index as the server writes its definition, read by the script
// reader: its keys (columns, or expressions in their parentheses, as a
// script's are read), their collations, operator classes and the order of
// their nulls, the included columns and the condition. An index the
// server made on a partition for an index of its partitioned table is
// that index's.
void TPGDBExtract::ExtractIdx()
{
    AddToLog(QStringLiteral("Extracting indexes..."));
    TObjs *side = GetObjs();
    // One parser serves the whole loop. It works on the side's objects and passes its errors to
    // this extractor's handler; its own progress is switched off so as not to disturb the
    // positions that ExtractDB reports.
    TPGSQLParser parser(side);
    parser.OnErrorMessage = OnErrorMessage;
    parser.ProgressEnabled = false;
    // Indexes that stand behind a constraint are left out, as the constraint creates them: primary
    // keys by their flag, the others because a constraint of the same name exists in the same
    // schema. The left join finds that constraint, and the test for null keeps the indexes without
    // one. The argument 0 asks for the whole definition instead of one key column.
    Open(QStringLiteral("select ic.relname as index_name, tc.relname as table_name, n.nspname, "
                        "pg_catalog.pg_get_indexdef(i.indexrelid, 0, true) as index_def "
                        "from pg_catalog.pg_index i "
                        "join pg_catalog.pg_class ic on ic.oid = i.indexrelid "
                        "join pg_catalog.pg_class tc on tc.oid = i.indrelid "
                        "left join pg_catalog.pg_constraint c on c.conname = ic.relname "
                        "and c.connamespace = ic.relnamespace "
                        "join pg_catalog.pg_namespace n on n.oid = tc.relnamespace "
                        "where (not i.indisprimary) and c.conname is null and ") +
         NotSystem(QStringLiteral("n.nspname")) + (HasRelIsPartition ? QStringLiteral(" and not ic.relispartition") : QString()) +
         QStringLiteral(" and tc.relname not like 'pg\\_%' order by ic.relname"));
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto idx = new TIdxData(side);
        idx->ObjText = Crlf(Str(q, "index_def")).trimmed();
        parser.ParseObjText(idx);
        // The text was only the way to the parsed parts. It is cleared so that the index is held
        // by those parts alone.
        idx->ObjText.clear();
        // Set after parsing, so the names from the catalogue replace whatever the parser took from
        // the text, where they can be quoted or qualified.
        idx->ObjName = Str(q, "index_name");
        idx->TblName = Str(q, "table_name");
        idx->Schema = Str(q, "nspname");
        FullLog(idx->ObjName);
        if (!side->AddObj(idx, false))
            delete idx;
        dbcMsg::ProcessMessages();
    }
    Done();
    // The parser collects messages in its own manager, which ends with this method. Copying them
    // keeps what it had to say about an index.
    GetMsgManager().CopyFrom(&parser.MsgManager());
}

// Reads one kind of constraint. The four kinds share their catalogue, their key columns and most
// of their fields, so the SQL is put together from a common part and what the kind adds. Type
// comes as an int and is turned back into the enumeration at once.
void TPGDBExtract::ExtractConstraints(int Type, const char *Log)
{
    AddToLog(QLatin1String(Log));
    TObjs *side = GetObjs();
    const TConstraintType type = TConstraintType(Type);
    // The letters are the values of pg_constraint.contype. Checks are the remaining case.
    const char *code = type == ctPKey ? "p" : type == ctUnique ? "u" : type == ctFKey ? "f" : "c";
    // Servers without the column convalidated have no constraints left unvalidated, so true is the
    // right constant for them.
    QString select = QStringLiteral("select c.oid, c.conname, t1.relname, c.conrelid, n.nspname, "
                                    "c.condeferrable, c.condeferred, ") +
                     (HasExtensions ? QStringLiteral("c.convalidated") : QStringLiteral("true as convalidated")) +
                     SQLKeyFlds(QStringLiteral("c.conrelid"), QStringLiteral("c.conkey"), false, QStringLiteral("fld"));
    QString from = QStringLiteral(" from pg_catalog.pg_constraint c "
                                  "join pg_catalog.pg_class t1 on t1.oid = c.conrelid "
                                  "join pg_catalog.pg_namespace n on n.oid = t1.relnamespace");
    // A foreign key has a second table and a second list of columns. They are read like the first
    // with the prefix ffld, so the two lists cannot mix. The join is added for this kind alone,
    // because the others refer to no table and an inner join would lose them.
    if (type == ctFKey) {
        select += QStringLiteral(", t2.relname as relfname, c.confrelid, c.confupdtype, c.confdeltype, c.confmatchtype") +
                  SQLKeyFlds(QStringLiteral("c.confrelid"), QStringLiteral("c.confkey"), false, QStringLiteral("ffld"));
        from += QStringLiteral(" join pg_catalog.pg_class t2 on t2.oid = c.confrelid");
    } else if (type == ctCheck) {
        // Where the stored condition no longer exists, the full definition is fetched under the
        // same alias and cut down by CheckBody below.
        select += HasConSrc ? QStringLiteral(", c.consrc")
                            : QStringLiteral(", pg_catalog.pg_get_constraintdef(c.oid) as consrc");
    }
    // The keys a partition takes from its partitioned table, and the checks
    // it inherits, are that table's.
    Open(select + from + QStringLiteral(" where c.contype = '") + QLatin1String(code) + QStringLiteral("' and ") +
         NotSystem(QStringLiteral("n.nspname")) + (HasConParentId ? QStringLiteral(" and c.conparentid = 0") : QString()) +
         (HasRelIsPartition ? QStringLiteral(" and c.conislocal") : QString()));
    // The codes are r for restrict, c for cascade, n for set null and d for set default. The rest,
    // 'a' among them, is no action, which is also what applies when a key states nothing.
    const auto rule = [](const QString &c) {
        if (c == QLatin1String("r"))
            return udaRestrict;
        if (c == QLatin1String("c"))
            return udaCascade;
        if (c == QLatin1String("n"))
            return udaNull;
        if (c == QLatin1String("d"))
            return udaDefault;
        return udaNoAction;
    };
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto ctr = new TCtrData(side);
        ctr->SetCtType(type);
        ctr->ObjName = Str(q, "conname");
        ctr->SetTblName(Str(q, "relname"));
        ctr->Schema = Str(q, "nspname");
        // The columns come in the order of the key, which matters for the index behind it. A check
        // lists the columns it mentions.
        ctr->Fields = KeyFlds(q, QStringLiteral("fld"));
        ctr->Deferrable = Bool(q, "condeferrable");
        ctr->InitiallyDeferred = Bool(q, "condeferred");
        // Turned round, because the catalogue says what has been validated and the object says
        // what has not.
        ctr->NotValid = !Bool(q, "convalidated");
        if (type == ctFKey) {
            ctr->SetRefTblName(Str(q, "relfname"));
            // Matches Fields position by position: the first column here is the one that the first
            // column of the key refers to.
            ctr->RefFlds = KeyFlds(q, QStringLiteral("ffld"));
            ctr->OnUpdate = rule(Str(q, "confupdtype"));
            ctr->OnDelete = rule(Str(q, "confdeltype"));
            if (Str(q, "confmatchtype") == QLatin1String("u"))
                ctr->MatchAction = maSimple;
        } else if (type == ctCheck) {
            const QString source = Crlf(Str(q, "consrc")).trimmed();
            // The stored source is already the condition in its parentheses, while the definition
            // has the keyword around it. After CheckBody both have the same form, so databases on
            // servers of different age can be compared.
            ctr->Body = HasConSrc ? source : CheckBody(source);
        }
        // Comes after the name, the table and the columns have been filled in, so the check of the
        // name has the finished constraint before it.
        ctr->CheckSysName();
        FullLog(ctr->Def());
        if (!side->AddObj(ctr, false))
            delete ctr;
        dbcMsg::ProcessMessages();
    }
    Done();
}

// The four stages are thin methods so that they fit the table in ExtractDB, which takes pointers
// to methods without parameters.
void TPGDBExtract::Extract_PK() { ExtractConstraints(ctPKey, "Extracting primary keys..."); }
void TPGDBExtract::ExtractUnq() { ExtractConstraints(ctUnique, "Extracting unique constraints..."); }
void TPGDBExtract::Extract_FK() { ExtractConstraints(ctFKey, "Extracting foreign keys..."); }
void TPGDBExtract::ExtractChk() { ExtractConstraints(ctCheck, "Extracting check constraints..."); }

// Parses the trigger texts kept by ExtractTrg and then links the dependencies. One parser does
// both, and its messages are passed on at the end because the parser is gone after this method.
void TPGDBExtract::ParseBodies()
{
    AddToLog(QStringLiteral("Parsing bodys..."));
    TObjs *side = GetObjs();
    TPGSQLParser parser(side);
    parser.OnErrorMessage = OnErrorMessage;
    parser.ProgressEnabled = false;
    // Triggers are the objects parsed here. Indexes went through a parser of their own while they
    // were read, and views had their dependencies taken from the catalogue.
    ForEachObjOf<TTrgData>(side, okTriggers, [&](TTrgData *t) {
        parser.ParseObjText(t);
        dbcMsg::ProcessMessages();
    });
    AddToLog(QStringLiteral("Linking dependencies..."));
    // Has to follow the loop, since the links for triggers rest on what parsing has found in them.
    parser.Link_Depend();
    GetMsgManager().CopyFrom(&parser.MsgManager());
}
