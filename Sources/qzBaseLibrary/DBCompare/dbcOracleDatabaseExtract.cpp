/*
 * Reads the catalogue of an Oracle database through SQL queries and fills the comparison side with
 * sequences, tables, keys, indexes and the other objects it finds. DictionaryMode chooses, stage
 * by stage, between the views of the connected user and the SYS base tables; both routes share one
 * main query, and nested lookups run on a query of their own. Several readers store only DDL or
 * source text, so a parsing pass has to follow once the stages are through, and the identity
 * columns collected with the tables are applied after that pass. An object the side refuses is
 * deleted on the spot.
 */
#include "dbcOracleDatabaseExtract.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Pkg.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnectedExtract.h"
#include "dbcCustomObjs.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "dbcOracleParser.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <vector>

namespace dbcOraExtract {

// A column missing from the result and a column holding NULL both come back as an empty string, so
// callers test for isEmpty and cannot tell the two apart. Oracle itself stores an empty VARCHAR2
// as NULL, so nothing is lost for text columns.
QString OraField(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Reads through a 64-bit value and narrows it to int. A missing column or a NULL gives 0, so a
// caller that must tell NULL from 0 needs OraField instead.
int OraFieldInt(TDBCQuery *Query, const char *Name)
{
    TDBCField *f = Query->FieldByName(QLatin1String(Name));
    return f && !f->IsNull() ? int(f->AsLargeInt()) : 0;
}

// Line ends CR LF whatever the catalogue gave.
QString OraLines(const QString &Text)
{
    // CR LF is first folded to LF, because replacing LF directly would turn an existing CR LF into
    // CR CR LF. With both steps, "a", CR LF, "b", LF, "c" ends up with CR LF in both places, and
    // running the function again on the result changes nothing.
    return QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', CRLF);
}

// A server-generated constraint name (SYS_C007) goes to the system name.
void OraCtrName(TCtrData *Ctr, const QString &Name, bool Generated)
{
    // One of the two names is set and the other keeps the value it had. The readers of the user_
    // views decide Generated from the prefix SYS_, while ExtractSysKeys takes it from a flag bit
    // of the constraint's dictionary row.
    if (Generated)
        Ctr->SysName = Name;
    else
        Ctr->ObjName = Name;
}

// One key of an index as the catalogue gives it: its column (a hidden
// SYS_NC...$ column for the key of a function-based index), its order, and
// the key's expression when it has one.
struct OraIndexKey
{
    QString Column;
    bool Descending = false;
    // Empty for a plain column; OraSetIndexKeys relies on that to tell a segment from an
    // expression.
    QString Expression;
};

// Puts the keys on the index. Oracle keeps a DESC key as an expression
// that is only the quoted column ("ORDERED"): that key is the column. A
// function-based index is written as its keys, in their order; its plain
// columns stay segments.
void OraSetIndexKeys(TIdxData *Idx, const std::vector<OraIndexKey> &Keys)
{
    // Holds the text of each key, plain or not, in index order. It is gathered from the start
    // because one expression anywhere in the list means the whole list has to be written out,
    // including the plain columns that came before it.
    QStringList texts;
    bool functionBased = false;
    for (const OraIndexKey &k : Keys) {
        QString column = k.Column;
        QString expression = k.Expression.trimmed();
        // The count of quotes keeps real expressions out. The text "ORDERED" in its quotes has two
        // and is a column, while "A"||"B" also starts and ends with a quote but has four, so it
        // stays an expression. The size test makes sure something stands between the quotes.
        if (expression.size() > 2 && expression.startsWith(u'"') && expression.endsWith(u'"') &&
            expression.count(u'"') == 2) {
            // Drops the outer quotes, so a nine-character quoted ORDERED gives the seven-character
            // name. Clearing the expression sends the key down the plain column branch below, with
            // the real column in place of the hidden one.
            column = expression.mid(1, expression.size() - 2);
            expression.clear();
        }
        const QString order = k.Descending ? QStringLiteral(" DESC") : QString();
        if (expression.isEmpty()) {
            // The direction is stored twice: as a flag on the segment and as " DESC" in the text,
            // since either form may end up describing the index.
            Idx->AddFld(column, k.Descending);
            texts << Idx->QuoteIdent(column) + order;
        } else {
            // An expression adds no segment to the index, so for a function-based index the
            // segment list is shorter than the key list and only Body holds the full definition.
            functionBased = true;
            texts << OraLines(expression) + order;
        }
    }
    // For the keys UPPER("NAME") and ORDERED descending, Body becomes (UPPER("NAME"), ORDERED
    // DESC), with the column quoted as QuoteIdent sees fit. With plain columns alone Body is left
    // untouched and the segments are the definition.
    if (functionBased)
        Idx->Body = u'(' + texts.join(QStringLiteral(", ")) + u')';
}

} // namespace dbcOraExtract

using namespace dbcOraExtract;

TOracleDBExtract::TOracleDBExtract(QObject *Owner) : TCatalogueExtract(Owner)
{
    // The stages in ExtractDB report positions 1 to 10, three further steps report 11 to 13, and
    // the end of the run jumps to this maximum. A new stage needs a position that keeps this order
    // rising.
    ProgressMax = 16;
    ProgressPos = 0;
    DatabaseType = dbOracle;
}

TOracleDBExtract::~TOracleDBExtract() = default;

bool TOracleDBExtract::ExtractDatabase()
{
    // The lambda ignores the side it is handed, because the steps below ExtractDB fetch it
    // themselves through GetObjs. They also depend on m_query, which is passed along here.
    return dbcConnectedExtract::ExtractDatabase(*this, m_connection, QStringLiteral("TOracleDBExtract"), dbOracle, m_query,
                                                [this](TObjs *) { ExtractDB(); });
}

void TOracleDBExtract::ExtractDB()
{
    // Has to come first: it sets SchemaName, which the dictionary queries use to restrict the
    // owner.
    ExtractHeader();
    const TCmpObjSetType objects = GetCompareObjects();
    // One kind of object with its two readers: Run for the views of the connected user, RunSys for
    // DictionaryMode. Position is the progress value reported when the stage is over.
    struct Stage
    {
        TCmpObjType Kind;
        void (TOracleDBExtract::*Run)();
        void (TOracleDBExtract::*RunSys)();
        int Position;
    };
    // The array order is the run order. Types come before tables, so that a type name can already
    // be looked up on the side when columns are read, and tables come before the indexes and
    // constraints that name them.
    static const Stage stages[] = {
        {coDomain, &TOracleDBExtract::ExtractTyp, &TOracleDBExtract::ExtractSysTyp, 1},
        {coGenerator, &TOracleDBExtract::ExtractSeq, &TOracleDBExtract::ExtractSysSeq, 2},
        {coTable, &TOracleDBExtract::ExtractTbl, &TOracleDBExtract::ExtractSysTbl, 3},
        {coView, &TOracleDBExtract::ExtractViw, &TOracleDBExtract::ExtractViw, 4},
        {coProcedure, &TOracleDBExtract::ExtractPrc, &TOracleDBExtract::ExtractSysPrc, 5},
        {coTrigger, &TOracleDBExtract::ExtractTrg, &TOracleDBExtract::ExtractSysTrg, 6},
        {coIndex, &TOracleDBExtract::ExtractIdx, &TOracleDBExtract::ExtractSysIdx, 7},
        {coPrimaryKey, &TOracleDBExtract::Extract_PK, &TOracleDBExtract::ExtractSys_PK, 8},
        {coUnique, &TOracleDBExtract::ExtractUnq, &TOracleDBExtract::ExtractSysUnq, 9},
        {coForeignKey, &TOracleDBExtract::Extract_FK, &TOracleDBExtract::ExtractSys_FK, 10}};
    for (const Stage &s : stages) {
        // Kinds not chosen for the comparison are skipped without a query. Identity columns depend
        // on the table stage and packages on the procedure stage, so switching off either kind
        // switches off its companion too.
        if (objects.contains(s.Kind)) {
            (this->*(DictionaryMode ? s.RunSys : s.Run))();
            if (s.Kind == coTable)
                ExtractIdentityColumns();
            // Packages go with the procedures.
            if (s.Kind == coProcedure)
                ExtractPkg();
        }
        // Reported for skipped stages as well, so the progress moves on evenly. A stop request is
        // honoured here by leaving before ParseBodies, which means objects read so far may hold
        // their text without having been parsed.
        Step(s.Position);
        if (TerminateRunning)
            return;
    }
    // No reading belongs to these positions; they advance the progress and give three more chances
    // to stop before the parsing starts.
    for (int p : {11, 12, 13}) {
        Step(p);
        if (TerminateRunning)
            return;
    }
    // The order of these two calls matters. ExtractTbl stores only the DDL of a table, so its
    // fields do not exist until the text has been parsed, and ApplyIdentityColumns skips a column
    // it cannot find.
    ParseBodies();
    ApplyIdentityColumns();
    Step(ProgressMax);
}

void TOracleDBExtract::ExtractIdentityColumns()
{
    // Emptied before the check for the view, so the early return on a server without it leaves no
    // entries of a previous run to be applied.
    m_identityColumns.clear();
    // Identity columns came with Oracle 12c, and the view that lists them.
    Open({QStringLiteral("select count(*) as N from sys.all_views"),
          QStringLiteral("where owner = 'SYS' and view_name = 'ALL_TAB_IDENTITY_COLS'")});
    // The count decides whether the view may be queried at all; naming a view that does not exist
    // would raise an error on an older server and end the run. The value is taken before Done,
    // which finishes the query so that m_query can be used again below.
    const bool listed = !m_query->GetEof() && OraFieldInt(m_query.get(), "N") > 0;
    Done();
    if (!listed)
        return;
    AddToLog(QStringLiteral("Extracting identity columns..."));
    // In DictionaryMode several schemas can be read at once, so the owner is selected and joined
    // on as well; without it, tables of the same name in two schemas would mix their columns. The
    // other branch sees one schema and needs no owner. DEFAULT_ON_NULL comes from the column view,
    // hence the join.
    if (DictionaryMode)
        Open({QStringLiteral("select i.owner, i.table_name, i.column_name, i.generation_type, i.identity_options,"),
              QStringLiteral("c.default_on_null"), QStringLiteral("from sys.all_tab_identity_cols i"),
              QStringLiteral("join sys.all_tab_columns c on c.owner = i.owner and c.table_name = i.table_name"),
              QStringLiteral("  and c.column_name = i.column_name"),
              SchemaName.isEmpty() ? QStringLiteral("where i.owner not in ('SYSTEM', 'SYS')")
                                   : QStringLiteral("where i.owner = ") + SQLString(SchemaName),
              QStringLiteral("order by i.owner, i.table_name, i.column_name")});
    else
        Open({QStringLiteral("select i.table_name, i.column_name, i.generation_type, i.identity_options,"),
              QStringLiteral("c.default_on_null"), QStringLiteral("from sys.user_tab_identity_cols i"),
              QStringLiteral("join sys.user_tab_columns c on c.table_name = i.table_name"),
              QStringLiteral("  and c.column_name = i.column_name"),
              QStringLiteral("order by i.table_name, i.column_name")});
    while (!m_query->GetEof()) {
        IdentityColumn c;
        // An empty owner tells ApplyIdentityColumns to look the table up by its bare name.
        c.Owner = DictionaryMode ? OraField(m_query.get(), "OWNER") : QString();
        c.Table = OraField(m_query.get(), "TABLE_NAME");
        c.Column = OraField(m_query.get(), "COLUMN_NAME");
        c.Generation = OraField(m_query.get(), "GENERATION_TYPE");
        c.Options = OraField(m_query.get(), "IDENTITY_OPTIONS");
        c.OnNull = OraField(m_query.get(), "DEFAULT_ON_NULL") == QLatin1String("YES");
        m_identityColumns.push_back(c);
        m_query->Next();
    }
    Done();
}

// IDENTITY_OPTIONS reads "START WITH: 1, INCREMENT BY: 1, MAX_VALUE: ...,
// MIN_VALUE: 1, CYCLE_FLAG: N, CACHE_SIZE: 20, ORDER_FLAG: N, ...".
void TOracleDBExtract::ApplyIdentityColumns()
{
    TObjs *side = GetObjs();
    for (const IdentityColumn &c : m_identityColumns) {
        // Tries the qualified name first, for instance HR.EMP, and then falls back to EMP. The
        // first lookup matters when two schemas hold a table of the same name.
        TTblData *table = side->GetTable(c.Owner.isEmpty() ? c.Table : c.Owner + u'.' + c.Table);
        if (!table && !c.Owner.isEmpty())
            table = side->GetTable(c.Table);
        // A table the side did not accept, or a column that is not among its fields, is passed
        // over silently; the rest of the list is still applied.
        TFldData *f = table ? table->Fields.Find(c.Column) : nullptr;
        if (!f)
            continue;
        f->Identity = true;
        // ALWAYS becomes A and any other text, such as BY DEFAULT, becomes D.
        f->GeneratedKind = c.Generation == QLatin1String("ALWAYS") ? u'A' : u'D';
        // ON NULL can only be written with BY DEFAULT, so the flag is dropped for an ALWAYS column
        // whatever the catalogue reported.
        f->IdentityOnNull = f->GeneratedKind == u'D' && c.OnNull;
        // An identity column shares GeneratedKind with virtual columns, which mark themselves with
        // V and carry an expression. Clearing it keeps the two forms from being mixed.
        f->GeneratedExpr.clear();
        // The dictionary keeps the sequence's nextval as the default.
        f->DefaultValue.clear();
        // Oracle makes an identity column NOT NULL implicitly, so this is set even if the column
        // was read without that constraint.
        f->Nullable = false;
        // The sequence options live in a generator object owned by the field through a shared
        // pointer. It is not added to the side, so it does not turn up among the sequences, and it
        // takes the column's name.
        auto g = std::make_shared<TGnrData>(side);
        g->ObjName = f->ObjName;
        // Stands unless the options below carry a MIN_VALUE of their own.
        g->MinValue = QStringLiteral("1");
        // The list is cut at commas and each item at its first colon. From " CACHE_SIZE: 20" the
        // key is CACHE_SIZE and the value 20, once both are trimmed. Items without a colon are
        // skipped and unknown keys fall through the chain below without effect.
        for (const QString &item : c.Options.split(u',', Qt::SkipEmptyParts)) {
            const qsizetype colon = item.indexOf(u':');
            if (colon < 0)
                continue;
            const QString key = item.left(colon).trimmed().toUpper();
            const QString value = item.mid(colon + 1).trimmed();
            // Values stay text, so long limits lose no digits. The all-nines maximum is what
            // Oracle reports for an ascending sequence with no limit given; it is turned into an
            // empty value so that it compares equal to an identity column declared without
            // MAXVALUE.
            if (key == QLatin1String("START WITH"))
                g->StartValue = value;
            else if (key == QLatin1String("INCREMENT BY"))
                g->IncrementBy = value;
            else if (key == QLatin1String("MIN_VALUE"))
                g->MinValue = value;
            else if (key == QLatin1String("MAX_VALUE"))
                g->SetMaxValue(value == QLatin1String("9999999999999999999999999999") ? QString() : value);
            else if (key == QLatin1String("CACHE_SIZE"))
                g->SetCache(value);
            else if (key == QLatin1String("CYCLE_FLAG"))
                g->Cycle = value == QLatin1String("Y");
            else if (key == QLatin1String("ORDER_FLAG"))
                g->Order = value == QLatin1String("Y");
        }
        if (g->NoCache)
            g->Cache.clear();
        f->IdentityGenerator = g;
    }
    // The entries are used up; emptying the list keeps them from being applied to another side on
    // the next run.
    m_identityColumns.clear();
}

void TOracleDBExtract::ExtractHeader()
{
    TObjs *side = GetObjs();
    const TConnectionOptions *o = m_connection->ConnectionOptions();
    side->ConnectionOptions.Assign(o);
    // A database name equal to the host name is taken as no schema given. With host DBSRV and
    // database name HR the schema is HR; with DBSRV in both places it is empty, and the dictionary
    // queries then cover all owners except SYSTEM and SYS.
    SchemaName = o->DatabaseName != o->HostName ? o->DatabaseName : QString();
    // Makes names without an owner resolve in the chosen schema for the rest of the session. The
    // statement returns no rows, so it goes through ExecSQL rather than Open, after the query has
    // been closed to take the new text.
    if (DictionaryMode && !SchemaName.isEmpty()) {
        m_query->Close();
        *m_query->GetSQL() = QStringList{QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = ") + SchemaName};
        m_query->ExecSQL();
        Done();
    }
}

// --- the user_ views -------------------------------------------------------------

void TOracleDBExtract::ExtractTyp()
{
    AddToLog(QStringLiteral("Extracting user datatypes..."));
    TObjs *side = GetObjs();
    // The whole definition arrives as one DDL text and nothing of it is taken apart here;
    // ParseBodies does that for the kind okDomains.
    Open({QStringLiteral("select type_name, dbms_metadata.get_ddl('TYPE', type_name) as ddl"),
          QStringLiteral("from sys.user_types")});
    while (!m_query->GetEof()) {
        auto type = new TDmnData(side);
        type->ObjName = OraField(m_query.get(), "TYPE_NAME");
        type->ObjText = OraField(m_query.get(), "DDL").trimmed();
        // AddObj returning false leaves the new object with the caller, which must delete it;
        // otherwise the side has it. The same rule holds for the other readers, so the object must
        // not be touched after this point.
        if (!side->AddObj(type, false))
            delete type;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractSeq()
{
    AddToLog(QStringLiteral("Extracting sequences..."));
    TObjs *side = GetObjs();
    // The limits are cast to text on the server because a sequence can reach 28 digits, more than
    // a 64-bit integer or a double can carry exactly. The casts keep their column names as
    // aliases, since the fields are looked up by name.
    Open({QStringLiteral("select s.sequence_name,"), QStringLiteral("cast(s.min_value as varchar2(100)) min_value,"),
          QStringLiteral("Cast(s.max_value as varchar2(100)) max_value,"),
          QStringLiteral("cast(s.increment_by as varchar2(100)) increment_by,"),
          QStringLiteral("cast(s.last_number as varchar2(100)) last_number,"), QStringLiteral("s.cycle_flag, s.order_flag,"),
          QStringLiteral("s.cache_size"), QStringLiteral("from sys.user_sequences s"),
          QStringLiteral("order by s.sequence_name")});
    while (!m_query->GetEof()) {
        auto g = new TGnrData(side);
        g->ObjName = OraField(m_query.get(), "SEQUENCE_NAME");
        g->MinValue = OraField(m_query.get(), "MIN_VALUE");
        // Derived from the text just read: a NULL limit in the catalogue arrives as an empty
        // string and stands for NOMINVALUE. NoMaxValue follows the same rule below, but looks at
        // the stored MaxValue after its setter has run.
        g->NoMinValue = g->MinValue.isEmpty();
        g->SetMaxValue(OraField(m_query.get(), "MAX_VALUE"));
        g->NoMaxValue = g->MaxValue.isEmpty();
        g->IncrementBy = OraField(m_query.get(), "INCREMENT_BY");
        // The sequence's high-water value stands for its start.
        g->StartValue = OraField(m_query.get(), "LAST_NUMBER");
        g->SetNoCache(false);
        g->SetCache(OraField(m_query.get(), "CACHE_SIZE"));
        // A cache size of 0 is how the catalogue shows NOCACHE. Both ways of arriving at it end in
        // the same state, an empty Cache with NoCache set, so that two uncached sequences do not
        // differ by a leftover 0.
        if (g->Cache == QLatin1String("0") || g->NoCache) {
            g->SetCache(QString());
            g->SetNoCache(true);
        }
        g->Order = OraField(m_query.get(), "ORDER_FLAG") == QLatin1String("Y");
        g->Cycle = OraField(m_query.get(), "CYCLE_FLAG") == QLatin1String("Y");
        // Copied because the object may be deleted on the next line while its name is still needed
        // for the log.
        const QString name = g->ObjName;
        if (!side->AddObj(g, false))
            delete g;
        FullLog(name);
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractTbl()
{
    AddToLog(QStringLiteral("Extracting tables..."));
    TObjs *side = GetObjs();
    // Only name, tablespace and DDL are taken here. Columns and whatever else the CREATE TABLE
    // text holds reach the object when ParseBodies handles it, so until then its field list is not
    // filled.
    Open({QStringLiteral("Select t.table_name, t.tablespace_name,"),
          QStringLiteral("dbms_metadata.get_ddl('TABLE', t.table_name) as DDL"), QStringLiteral("from sys.user_tables t")});
    while (!m_query->GetEof()) {
        auto t = new TTblData(side);
        t->ObjName = OraField(m_query.get(), "TABLE_NAME");
        t->TableSpaceName = OraField(m_query.get(), "TABLESPACE_NAME");
        t->ObjText = OraLines(OraField(m_query.get(), "DDL")).trimmed();
        // Logged before AddObj, because the object may be gone afterwards.
        FullLog(t->ObjName);
        if (!side->AddObj(t, false))
            delete t;
        dbcMsg::ProcessMessages();
        // Leaves the loop rather than the method, so that Done still finishes the query. ExtractDB
        // sees the same flag after the stage and ends the run.
        if (TerminateRunning)
            break;
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractViw()
{
    AddToLog(QStringLiteral("Extracting views..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("Select v.view_name, v.text,"), QStringLiteral("DBMS_METADATA.GET_DDL('VIEW', v.view_name) as DDL"),
          QStringLiteral("from sys.user_views v")});
    while (!m_query->GetEof()) {
        auto v = new TViwData(side);
        v->ObjName = OraField(m_query.get(), "VIEW_NAME");
        v->Body = OraField(m_query.get(), "TEXT");
        v->ObjText = OraLines(OraField(m_query.get(), "DDL")).trimmed();
        const QString name = v->ObjName;
        if (!side->AddObj(v, false))
            delete v;
        FullLog(name);
        dbcMsg::ProcessMessages();
        if (TerminateRunning)
            break;
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractPrc()
{
    AddToLog(QStringLiteral("Extracting procedures..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("Select p.object_name, p.procedure_name"), QStringLiteral("from sys.user_procedures p"),
          QStringLiteral("where p.object_name = p.procedure_name"), QStringLiteral("order by p.procedure_name")});
    // A second query is needed because m_query stays open on the list of procedures; running the
    // source text through it would lose the place in that list. It is created once and reused for
    // each procedure.
    std::unique_ptr<TDBCQuery> source(m_connection->CreateQuery(nullptr));
    while (!m_query->GetEof()) {
        auto p = new TPrcData(side);
        p->ObjName = OraField(m_query.get(), "PROCEDURE_NAME");
        Open({QStringLiteral("select name, type, line, text"), QStringLiteral("from user_source where type = 'PROCEDURE' "),
              QStringLiteral("and Name = ") + SQLString(p->ObjName), QStringLiteral("order by Line")},
             source.get());
        // The catalogue stores source as one row per line, and each row keeps its own line feed,
        // so the pieces are joined without a separator. That works only in line order, which the
        // ORDER BY ensures.
        QString text;
        while (!source->GetEof()) {
            text += OraField(source.get(), "TEXT");
            source->Next();
        }
        Done(source.get());
        p->ObjText = text;
        const QString name = p->ObjName;
        if (!side->AddObj(p, false))
            delete p;
        FullLog(name);
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractPkg()
{
    AddToLog(QStringLiteral("Extracting packages..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("Select t.object_name,"), QStringLiteral("dbms_metadata.get_ddl('PACKAGE', t.object_name) as DDL"),
          QStringLiteral("from sys.user_objects t"), QStringLiteral("where object_type = 'PACKAGE' ")});
    while (!m_query->GetEof()) {
        auto p = new TPkgData(side);
        p->ObjName = OraField(m_query.get(), "OBJECT_NAME");
        // The package header and, when there is one, the body.
        p->ObjText = OraLines(OraField(m_query.get(), "DDL"));
        FullLog(p->ObjName);
        if (!side->AddObj(p, false))
            delete p;
        dbcMsg::ProcessMessages();
        if (TerminateRunning)
            break;
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractTrg()
{
    AddToLog(QStringLiteral("Extracting triggers..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("select t.trigger_name, t.table_name, t.trigger_type,"),
          QStringLiteral("t.triggering_event, t.base_object_type, t.column_name,"),
          QStringLiteral("t.referencing_names, t.when_clause, t.status,"), QStringLiteral("t.description, t.trigger_body,"),
          QStringLiteral("DBMS_METADATA.GET_DDL('TRIGGER', t.trigger_name) as DDL"), QStringLiteral("from sys.user_triggers t"),
          QStringLiteral("order by t.trigger_name")});
    while (!m_query->GetEof()) {
        auto t = new TTrgData(side);
        t->ObjName = OraField(m_query.get(), "TRIGGER_NAME");
        t->SetOwnName(OraField(m_query.get(), "TABLE_NAME"));
        t->Body = OraLines(OraField(m_query.get(), "TRIGGER_BODY"));
        t->Description = OraLines(OraField(m_query.get(), "DESCRIPTION"));
        // Only the text DISABLED changes the flag; with any other status, or none, the trigger
        // keeps the state it was constructed with.
        if (OraField(m_query.get(), "STATUS") == QLatin1String("DISABLED"))
            t->Active = false;
        t->ObjText = OraLines(OraField(m_query.get(), "DDL")).trimmed();
        const QString name = t->ObjName;
        if (!side->AddObj(t, false))
            delete t;
        FullLog(name);
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractIdx()
{
    AddToLog(QStringLiteral("Extracting indexes..."));
    TObjs *side = GetObjs();
    // Indexes of tables only, without system-named ones and without those
    // that back a primary or unique key.
    Open({QStringLiteral("select i.index_name, i.index_type, i.table_owner, i.table_name,"),
          QStringLiteral("i.table_type, i.uniqueness, i.compression, i.tablespace_name,"), QStringLiteral("i.logging"),
          QStringLiteral("from sys.user_indexes i"),
          QStringLiteral("where i.table_type = 'TABLE' and i.index_name not like 'SYS%' "),
          QStringLiteral("and not exists (select c.constraint_name from sys.user_constraints c"),
          QStringLiteral("where c.index_name = i.index_name and c.constraint_type in ('P', 'U') )"),
          QStringLiteral("order by i.index_name")});
    // Used twice per index, first for the columns and then, if needed, for the expressions. Done
    // has to come between the two, while m_query stays on the row of the current index.
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    while (!m_query->GetEof()) {
        auto x = new TIdxData(side);
        x->ObjName = OraField(m_query.get(), "INDEX_NAME");
        x->TblName = OraField(m_query.get(), "TABLE_NAME");
        x->Unique = OraField(m_query.get(), "UNIQUENESS") == QLatin1String("UNIQUE");
        Open({QStringLiteral("select c.index_name, c.table_name, c.column_name,"), QStringLiteral("c.column_position, c.descend"),
              QStringLiteral("from sys.user_ind_columns c"), QStringLiteral("where c.index_name = ") + SQLString(x->ObjName),
              QStringLiteral("order by c.column_position")},
             columns.get());
        std::vector<OraIndexKey> keys;
        // Runs parallel to keys: the entry at one index is the catalogue position of the key at
        // the same index. It is needed only to attach the expressions below.
        std::vector<int> positions;
        while (!columns->GetEof()) {
            keys.push_back({OraField(columns.get(), "COLUMN_NAME"),
                            OraField(columns.get(), "DESCEND") == QLatin1String("DESC"), QString()});
            positions.push_back(OraFieldInt(columns.get(), "COLUMN_POSITION"));
            columns->Next();
        }
        Done(columns.get());
        // The keys of a function-based index (DESC keys among them) are
        // expressions on hidden columns.
        if (OraField(m_query.get(), "INDEX_TYPE").startsWith(QLatin1String("FUNCTION-BASED"))) {
            Open({QStringLiteral("select e.column_position, e.column_expression"),
                  QStringLiteral("from sys.user_ind_expressions e"),
                  QStringLiteral("where e.index_name = ") + SQLString(x->ObjName),
                  QStringLiteral("order by e.column_position")},
                 columns.get());
            while (!columns->GetEof()) {
                // The expression view has rows only for keys that are expressions, so they are
                // matched by position and not by row order. For an index on DEPT and UPPER(NAME)
                // the positions are 1 and 2, the single expression row says 2, and it lands in
                // keys[1]. A position without a key is ignored.
                const auto at = std::find(positions.begin(), positions.end(), OraFieldInt(columns.get(), "COLUMN_POSITION"));
                if (at != positions.end())
                    keys[size_t(at - positions.begin())].Expression = OraField(columns.get(), "COLUMN_EXPRESSION");
                columns->Next();
            }
            Done(columns.get());
        }
        OraSetIndexKeys(x, keys);
        const QString name = x->ObjName;
        if (!side->AddObj(x, false))
            delete x;
        FullLog(name);
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

// Shared by primary and unique keys, which differ in the log title, in the one-letter constraint
// type of the catalogue (P or U) and in the type given to the model. Each constraint takes one row
// of the main query plus a lookup of its columns.
void TOracleDBExtract::ExtractKeys(const char *Title, const char *Type, int KeyType)
{
    AddToLog(QLatin1String(Title));
    TObjs *side = GetObjs();
    Open({QStringLiteral("select c.constraint_name, c.table_name, c.constraint_type, c.deferrable, c.deferred"),
          QStringLiteral("from sys.user_constraints c"), QStringLiteral("where c.constraint_type = '%1' ").arg(QLatin1String(Type)),
          QStringLiteral("order by c.table_name, c.constraint_name")});
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    while (!m_query->GetEof()) {
        auto c = new TCtrData(side);
        c->SetCtType(TConstraintType(KeyType));
        const QString name = OraField(m_query.get(), "CONSTRAINT_NAME");
        // The bare name variable is kept for the column lookup below, because a generated name
        // goes to SysName and ObjName cannot be used for it.
        OraCtrName(c, name, name.startsWith(QLatin1String("SYS_")));
        c->SetTblName(OraField(m_query.get(), "TABLE_NAME"));
        // Must run while m_query still stands on this constraint's row, since the two deferral
        // columns are read from there and not passed in.
        ReadDeferral(c);
        Open({QStringLiteral("select c.column_name, c.position"), QStringLiteral("from sys.user_cons_columns c"),
              QStringLiteral("where c.constraint_name = ") + SQLString(name),
              QStringLiteral("and c.table_name = ") + SQLString(c->TblName), QStringLiteral("order by c.position")},
             columns.get());
        while (!columns->GetEof()) {
            c->Fields << OraField(columns.get(), "COLUMN_NAME");
            columns->Next();
        }
        Done(columns.get());
        // The definition is logged after the columns have been collected and before AddObj, which
        // may leave the object to be deleted.
        FullLog(c->Def());
        if (!side->AddObj(c, false))
            delete c;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

// Whether the key is checked at the end of the transaction (DEFERRABLE,
// INITIALLY DEFERRED), as the row of the query being read says.
void TOracleDBExtract::ReadDeferral(TCtrData *Ctr)
{
    Ctr->Deferrable = OraField(m_query.get(), "DEFERRABLE") == QLatin1String("DEFERRABLE");
    // INITIALLY DEFERRED has no meaning for a key that cannot be deferred, so the flag is tied to
    // Deferrable and the two can never contradict each other.
    Ctr->InitiallyDeferred = Ctr->Deferrable && OraField(m_query.get(), "DEFERRED") == QLatin1String("DEFERRED");
}

void TOracleDBExtract::Extract_PK()
{
    ExtractKeys("Extracting primary keys...", "P", ctPKey);
}

void TOracleDBExtract::ExtractUnq()
{
    ExtractKeys("Extracting unique constraints...", "U", ctUnique);
}

void TOracleDBExtract::Extract_FK()
{
    AddToLog(QStringLiteral("Extracting foreign keys..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("select c.constraint_name, c.table_name, c.constraint_type,"),
          QStringLiteral("c.delete_rule, c.r_constraint_name, c1.table_name r_table_name, c.deferrable, c.deferred"),
          QStringLiteral("from sys.user_constraints c"),
          QStringLiteral("join sys.user_constraints c1 on c1.constraint_name = c.r_constraint_name"),
          QStringLiteral("where c.constraint_type = 'R' "), QStringLiteral("order by c.table_name, c.constraint_name")});
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    while (!m_query->GetEof()) {
        auto c = new TCtrData(side);
        c->SetCtType(ctFKey);
        const QString name = OraField(m_query.get(), "CONSTRAINT_NAME");
        OraCtrName(c, name, name.startsWith(QLatin1String("SYS_")));
        c->SetTblName(OraField(m_query.get(), "TABLE_NAME"));
        c->SetRefTblName(OraField(m_query.get(), "R_TABLE_NAME"));
        ReadDeferral(c);
        const QString rule = OraField(m_query.get(), "DELETE_RULE");
        // A rule that matches none of the three texts leaves OnDelete at the value the constructor
        // gave it.
        if (rule == QLatin1String("NO ACTION"))
            c->OnDelete = udaNoAction;
        else if (rule == QLatin1String("CASCADE"))
            c->OnDelete = udaCascade;
        else if (rule == QLatin1String("SET NULL"))
            c->OnDelete = udaNull;
        // Pairs each referencing column with the referenced one at the same position. For a key
        // (A, B) that references (X, Y) the rows are A with X and B with Y, so Fields and RefFlds
        // stay equal in length and order. Joining without the position would give four rows
        // instead of two.
        Open({QStringLiteral("select c.column_name, c.position, c2.column_name r_column_name"),
              QStringLiteral("from sys.user_cons_columns c"),
              QStringLiteral("join sys.user_constraints c1 on c1.constraint_name = c.constraint_name"),
              QStringLiteral("join sys.user_cons_columns c2 on c2.constraint_name = c1.r_constraint_name"),
              QStringLiteral("                             and c2.position = c.position"),
              QStringLiteral("where c.constraint_name = ") + SQLString(name),
              QStringLiteral("and c.table_name = ") + SQLString(c->TblName), QStringLiteral("order by c.position")},
             columns.get());
        while (!columns->GetEof()) {
            c->Fields << OraField(columns.get(), "COLUMN_NAME");
            c->RefFlds << OraField(columns.get(), "R_COLUMN_NAME");
            columns->Next();
        }
        Done(columns.get());
        FullLog(c->Def());
        if (!side->AddObj(c, false))
            delete c;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractChk()
{
    AddToLog(QStringLiteral("Extracting check constraints..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("select c.constraint_name, c.table_name, c.constraint_type, c.search_condition"),
          QStringLiteral("from sys.user_constraints c"), QStringLiteral("where c.constraint_type = 'C' "),
          QStringLiteral("order by c.table_name, c.constraint_name")});
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    while (!m_query->GetEof()) {
        auto c = new TCtrData(side);
        c->SetCtType(ctCheck);
        const QString name = OraField(m_query.get(), "CONSTRAINT_NAME");
        OraCtrName(c, name, name.startsWith(QLatin1String("SYS_")));
        c->SetTblName(OraField(m_query.get(), "TABLE_NAME"));
        Open({QStringLiteral("select c.column_name, c.position"), QStringLiteral("from sys.user_cons_columns c"),
              QStringLiteral("where c.constraint_name = ") + SQLString(name),
              QStringLiteral("and c.table_name = ") + SQLString(c->TblName),
              QStringLiteral("order by c.position, c.column_name")},
             columns.get());
        while (!columns->GetEof()) {
            c->Fields << OraField(columns.get(), "COLUMN_NAME");
            columns->Next();
        }
        Done(columns.get());
        const QString condition = OraField(m_query.get(), "SEARCH_CONDITION");
        if (c->Fields.size() == 1 &&
            condition.toUpper() == (u'"' + c->Fields.first() + QStringLiteral("\" IS NOT NULL")).toUpper())
            c->SetCtType(ctNotNull);
        c->Body = u'(' + condition + u')';
        FullLog(c->Def());
        if (!side->AddObj(c, false))
            delete c;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

// --- the dictionary (SYS base tables) -------------------------------------------

QString TOracleDBExtract::OwnerCondition(const QString &Alias) const
{
    // The result starts with "and", so it can only be placed after an existing WHERE condition,
    // and Alias must be the alias of sys.user$ in that query. For the alias u and the schema HR it
    // adds a comparison of u.name with 'HR'; with no schema it shuts out the two system owners.
    if (!SchemaName.isEmpty())
        return QStringLiteral("  and %1.name = ").arg(Alias) + SQLString(SchemaName);
    return QStringLiteral("  and %1.name not in ('SYSTEM', 'SYS')").arg(Alias);
}

void TOracleDBExtract::ExtractSysTyp() {}

void TOracleDBExtract::ExtractSysPrc() {}

void TOracleDBExtract::ExtractSysSeq()
{
    AddToLog(QStringLiteral("Extracting sequences..."));
    TObjs *side = GetObjs();
    // Aliases are chosen to be read by OraField below, and the numeric flags for order and cycle
    // are decoded to Y and N, so the rest of the loop can follow ExtractSeq. The limits are turned
    // into text for the same reason as there.
    Open({QStringLiteral("select o.name seq_name, u.name owner,"),
          QStringLiteral("to_char(s.minvalue) minvalue, to_char(s.maxvalue) maxvalue,"),
          QStringLiteral("to_char(s.increment$) incrementby, to_char(s.highwater) last_number,"),
          QStringLiteral("s.cache seq_cache,"),
          QStringLiteral("decode(s.order$, 1, 'Y', 'N') seq_order, decode(s.cycle#, 1, 'Y', 'N') seq_cycle"),
          QStringLiteral("from sys.seq$ s, sys.obj$ o, sys.user$ u"),
          QStringLiteral("where u.user# = o.owner# and o.obj# = s.obj#"), OwnerCondition(QStringLiteral("u")),
          QStringLiteral("order by o.name")});
    while (!m_query->GetEof()) {
        auto g = new TGnrData(side);
        g->ObjName = OraField(m_query.get(), "SEQ_NAME");
        g->SetSchema(OraField(m_query.get(), "OWNER"));
        g->MinValue = OraField(m_query.get(), "MINVALUE");
        g->NoMinValue = g->MinValue.isEmpty();
        g->SetMaxValue(OraField(m_query.get(), "MAXVALUE"));
        g->NoMaxValue = g->MaxValue.isEmpty();
        g->IncrementBy = OraField(m_query.get(), "INCREMENTBY");
        g->StartValue = OraField(m_query.get(), "LAST_NUMBER");
        g->SetNoCache(false);
        g->SetCache(OraField(m_query.get(), "SEQ_CACHE"));
        if (g->Cache == QLatin1String("0") || g->NoCache) {
            g->SetCache(QString());
            g->SetNoCache(true);
        }
        g->Order = OraField(m_query.get(), "SEQ_ORDER") == QLatin1String("Y");
        g->Cycle = OraField(m_query.get(), "SEQ_CYCLE") == QLatin1String("Y");
        const QString name = g->ObjName;
        if (!side->AddObj(g, false))
            delete g;
        FullLog(name);
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractSysTbl()
{
    AddToLog(QStringLiteral("Extracting tables..."));
    TObjs *side = GetObjs();
    // Comments on tables and on columns share one dictionary table. A table's own comment is the
    // row without a column number, which the outer-joined test for NULL picks out; without it a
    // table would come back once more for each commented column. Tables that have no comment still
    // appear.
    Open({QStringLiteral("select u.name owner, o.name table_name, o.obj# objid, c.comment$"),
          QStringLiteral("from sys.user$ u, sys.obj$ o, sys.tab$ t, sys.com$ c"),
          QStringLiteral("where o.owner# = u.user# and t.obj# = o.obj#"),
          QStringLiteral("  and c.obj#(+) = o.obj# and c.col#(+) is null"), OwnerCondition(QStringLiteral("u")),
          QStringLiteral("order by o.name")});
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    // The column types are the dictionary's codes, decoded to the names
    // ColumnType knows.
    const QStringList columnSql = {
        QStringLiteral("select c.name column_name, c.col# column_id, ch.comment$,"),
        QStringLiteral("decode(c.type#, 1, decode(c.charsetform, 2, 'NVARCHAR2', 'VARCHAR2'),"),
        QStringLiteral("  2, decode(c.scale, null, decode(c.precision#, null, 'NUMBER', 'FLOAT'), 'NUMBER'),"),
        QStringLiteral("  8, 'LONG', 9, decode(c.charsetform, 2, 'NCHAR VARYING', 'VARCHAR'), 12, 'DATE',"),
        QStringLiteral("  23, 'RAW', 24, 'LONG RAW', 69, 'ROWID', 96, decode(c.charsetform, 2, 'NCHAR', 'CHAR'),"),
        QStringLiteral("  105, 'MLSLABEL', 112, decode(c.charsetform, 2, 'NCLOB', 'CLOB'), 113, 'BLOB',"),
        QStringLiteral("  114, 'BFILE', 115, 'CFILE', 178, 'TIME', 180, 'TIMESTAMP',"),
        QStringLiteral("  181, 'TIMESTAMP WITH TIME ZONE', 231, 'TIMESTAMP WITH LOCAL TIME ZONE',"),
        QStringLiteral("  182, 'INTERVAL YEAR TO MONTH', 183, 'INTERVAL DAY TO SECOND', 208, 'UROWID',"),
        QStringLiteral("  58, ot.name, 111, ot.name, 121, ot.name, 122, ot.name, 123, ot.name, 'UNDEFINED') data_type,"),
        QStringLiteral("decode(c.null$, 0, 'Y', 'N') nullable, c.scale data_scale, c.precision# data_precision,"),
        QStringLiteral("c.length data_length, decode(c.charsetform, 0, c.length, c.spare3) char_col_decl_length,"),
        QStringLiteral("decode(bitand(c.property, 32), 32, 'YES', 'NO') hidden_column,"),
        QStringLiteral("decode(bitand(c.property, 65536), 65536, 'YES', 'NO') virtual_column,"),
        QStringLiteral("decode(bitand(c.property, 8388608), 8388608, 'C', 'B') char_used, c.default$ data_default"),
        QStringLiteral("from sys.col$ c, sys.obj$ o, sys.hist_head$ h, sys.coltype$ ac, sys.obj$ ot,"),
        QStringLiteral("     sys.user$ ut, sys.com$ ch"),
        QStringLiteral("where o.obj# = :OBJID and o.obj# = c.obj#"),
        QStringLiteral("  and c.obj# = h.obj#(+) and c.intcol# = h.intcol#(+)"),
        QStringLiteral("  and c.obj# = ac.obj#(+) and c.intcol# = ac.intcol#(+)"),
        QStringLiteral("  and ac.toid = ot.oid$(+) and ot.type#(+) = 13 and ot.owner# = ut.user#(+)"),
        QStringLiteral("  and c.obj# = ch.obj#(+) and c.col# = ch.col#(+)"),
        QStringLiteral("order by c.col#")};
    while (!m_query->GetEof()) {
        auto t = new TTblData(side);
        t->ObjName = OraField(m_query.get(), "TABLE_NAME");
        t->SetSchema(OraField(m_query.get(), "OWNER"));
        t->Description = OraField(m_query.get(), "COMMENT$");
        // The text is set and the parameter bound anew for each table, with the object number from
        // the outer row. Binding by number avoids any question of quoting or of equal names in two
        // schemas.
        columns->Close();
        *columns->GetSQL() = columnSql;
        if (TDBCParam *id = columns->ParamByName(QStringLiteral("OBJID")))
            id->SetValue(OraFieldInt(m_query.get(), "OBJID"));
        columns->Open();
        while (!columns->GetEof()) {
            // Hidden columns are the ones Oracle adds itself, such as those behind function-based
            // indexes. They were not declared by the user and must not show up as differences
            // between two tables.
            if (OraField(columns.get(), "HIDDEN_COLUMN") == QLatin1String("NO")) {
                TFldData *f = t->AddField(OraField(columns.get(), "COLUMN_NAME"));
                f->Description = OraField(columns.get(), "COMMENT$");
                const QString type = OraField(columns.get(), "DATA_TYPE");
                // RAW is measured in bytes and takes the stored length. The other types use the
                // declared length in characters, so a VARCHAR2(20 CHAR) gives 20 even where its
                // storage takes up more bytes.
                const int length = type == QLatin1String("RAW") ? OraFieldInt(columns.get(), "DATA_LENGTH")
                                                                : OraFieldInt(columns.get(), "CHAR_COL_DECL_LENGTH");
                ColumnType(f, type, OraField(columns.get(), "NULLABLE") == QLatin1String("Y") ? 1 : 0,
                           OraFieldInt(columns.get(), "DATA_SCALE"), OraFieldInt(columns.get(), "DATA_PRECISION"), length);
                // Has to follow ColumnType, since it reads the FieldType set there. The national
                // types are left out because their length is counted in characters anyway.
                f->CharLengthSemantics = OraField(columns.get(), "CHAR_USED") == QLatin1String("C") &&
                                         (f->FieldType == iftChar || f->FieldType == iftVarChar2);
                // A virtual column's expression is kept where other columns
                // keep their default.
                const QString stored = OraLines(OraField(columns.get(), "DATA_DEFAULT")).trimmed();
                // The same dictionary column is routed by the virtual flag. With PRICE*QTY stored,
                // a virtual column gets the expression (PRICE*QTY) and no default, whereas an
                // ordinary column with 0 stored gets the default 0.
                if (OraField(columns.get(), "VIRTUAL_COLUMN") == QLatin1String("YES")) {
                    f->GeneratedKind = u'V';
                    f->GeneratedExpr = u'(' + stored + u')';
                } else {
                    f->DefaultValue = stored;
                }
            }
            columns->Next();
        }
        Done(columns.get());
        FullLog(t->ObjName);
        if (!side->AddObj(t, false))
            delete t;
        dbcMsg::ProcessMessages();
        if (TerminateRunning)
            break;
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractSysTrg()
{
    AddToLog(QStringLiteral("Extracting triggers..."));
    TObjs *side = GetObjs();
    // The base object is outer joined, so a trigger that has no matching object, as one on a
    // schema or the database, still gives a row; its table name is then empty.
    Open({QStringLiteral("select o.name trigger_name, bo.name table_name, u.name owner, t.action# trigger_body,"),
          QStringLiteral("t.type# type#, t.insert$ insert$, t.update$ update$, t.delete$ delete$,"),
          QStringLiteral("t.refnewname refnewname, t.refoldname refoldname, t.refprtname refprtname,"),
          QStringLiteral("t.whenclause whenclause"), QStringLiteral("from sys.trigger$ t, sys.obj$ o, sys.user$ u, sys.obj$ bo"),
          QStringLiteral("where t.obj# = o.obj# and o.owner# = u.user# and bo.obj#(+) = t.baseobject"),
          OwnerCondition(QStringLiteral("u")), QStringLiteral("order by o.name")});
    while (!m_query->GetEof()) {
        auto t = new TTrgData(side);
        t->ObjName = OraField(m_query.get(), "TRIGGER_NAME");
        t->SetOwnName(OraField(m_query.get(), "TABLE_NAME"));
        t->SetSchema(OraField(m_query.get(), "OWNER"));
        t->Body = OraLines(OraField(m_query.get(), "TRIGGER_BODY")).trimmed();
        const int type = OraFieldInt(m_query.get(), "TYPE#");
        // The type code carries both time and level: 0 and 1 are BEFORE, 2 and 3 are AFTER, and 4
        // is INSTEAD OF. The chain alone would file -1 under BEFORE and 5 under INSTEAD OF, so the
        // range check that follows resets such codes to unknown.
        t->TrgTime = type <= 1 ? baBefore : type <= 3 ? baAfter : baInsteadOf;
        if (type < 0 || type > 4)
            t->TrgTime = baUnknown;
        if (OraFieldInt(m_query.get(), "INSERT$") != 0)
            t->TrgEvents.include(iudInsert);
        if (OraFieldInt(m_query.get(), "UPDATE$") != 0)
            t->TrgEvents.include(iudUpdate);
        if (OraFieldInt(m_query.get(), "DELETE$") != 0)
            t->TrgEvents.include(iudDelete);
        // The odd codes of the BEFORE and AFTER pairs are the row-level ones; 0 and 2 fire once
        // per statement.
        t->ForEachRow = type == 1 || type == 3;
        // Returns nothing for the standard name, so a trigger without a REFERENCING clause and one
        // that spells out NEW AS NEW look alike. Only a real renaming, such as NEW to N, is kept.
        const auto alias = [this](const char *column, const char *standard) {
            const QString name = OraField(m_query.get(), column);
            return name == QLatin1String(standard) ? QString() : name;
        };
        t->NewAlias = alias("REFNEWNAME", "NEW");
        t->OldAlias = alias("REFOLDNAME", "OLD");
        t->ParentAlias = alias("REFPRTNAME", "PARENT");
        t->WhenCond = OraLines(OraField(m_query.get(), "WHENCLAUSE")).trimmed();
        const QString name = t->ObjName;
        if (!side->AddObj(t, false))
            delete t;
        FullLog(name);
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractSysIdx()
{
    AddToLog(QStringLiteral("Extracting indexes..."));
    TObjs *side = GetObjs();
    // The underscore is escaped so that it matches itself: SYS_IL0001 is dropped but SYSLOG_IX
    // stays, where a bare underscore would accept any character. An index enforcing a primary or
    // unique key is left out when it bears the name of that key.
    Open({QStringLiteral("select io.name index_name, iu.name index_owner, bo.name table_name,"),
          QStringLiteral("decode(bitand(i.property, 1), 1, 'UNIQUE', 'NONUNIQUE') uniqueness, i.obj# objid"),
          QStringLiteral("from sys.ind$ i, sys.obj$ io, sys.user$ iu, sys.obj$ bo, sys.user$ u"),
          QStringLiteral("where io.obj# = i.obj# and io.owner# = iu.user# and bo.obj# = i.bo# and bo.owner# = u.user#"),
          QStringLiteral("  and bo.type# = 2 and io.name not like 'SYS\\_%' escape '\\'"),
          QStringLiteral("  and not exists (select c.con# from sys.cdef$ c, sys.con$ cn"),
          QStringLiteral("                  where c.enabled = i.obj# and c.type# in (2, 3) and cn.con# = c.con#"),
          QStringLiteral("                    and cn.name = io.name)"),
          OwnerCondition(QStringLiteral("u")), QStringLiteral("order by io.name")});
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    while (!m_query->GetEof()) {
        auto x = new TIdxData(side);
        x->ObjName = OraField(m_query.get(), "INDEX_NAME");
        x->TblName = OraField(m_query.get(), "TABLE_NAME");
        x->SetSchema(OraField(m_query.get(), "INDEX_OWNER"));
        x->Unique = OraField(m_query.get(), "UNIQUENESS") == QLatin1String("UNIQUE");
        columns->Close();
        *columns->GetSQL() = QStringList{
            QStringLiteral("select c.name column_name, ic.pos# column_position,"),
            QStringLiteral("decode(bitand(c.property, 131072), 131072, 'DESC', 'ASC') descend,"),
            QStringLiteral("decode(bitand(c.property, 65536), 65536, 'YES', 'NO') virtual_column, c.default$ column_expression"),
            QStringLiteral("from sys.icol$ ic, sys.col$ c"),
            QStringLiteral("where ic.obj# = :OBJID and c.obj# = ic.bo# and c.intcol# = ic.intcol#"),
            QStringLiteral("order by ic.pos#")};
        if (TDBCParam *id = columns->ParamByName(QStringLiteral("OBJID")))
            id->SetValue(OraFieldInt(m_query.get(), "OBJID"));
        columns->Open();
        // The expression comes with the column row here, so one pass fills the keys and no
        // matching by position is needed. The expression is taken only from a virtual column,
        // because for an ordinary column the same dictionary field is its default value, which
        // would be mistaken for an index expression.
        std::vector<OraIndexKey> keys;
        while (!columns->GetEof()) {
            // The key of a function-based index is a hidden virtual column
            // whose default is the key's expression.
            const bool expression = OraField(columns.get(), "VIRTUAL_COLUMN") == QLatin1String("YES");
            keys.push_back({OraField(columns.get(), "COLUMN_NAME"),
                            OraField(columns.get(), "DESCEND") == QLatin1String("DESC"),
                            expression ? OraField(columns.get(), "COLUMN_EXPRESSION") : QString()});
            columns->Next();
        }
        Done(columns.get());
        OraSetIndexKeys(x, keys);
        const QString name = x->ObjName;
        FullLog(name);
        if (!side->AddObj(x, false))
            delete x;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

// Builds the statements for primary, unique and foreign keys from one set of pieces. ConType is
// the dictionary's code for the constraint and KeyType the model's type; the callers have to pass
// a matching pair, such as 2 with ctPKey.
void TOracleDBExtract::ExtractSysKeys(const char *Title, int ConType, int KeyType)
{
    AddToLog(QLatin1String(Title));
    TObjs *side = GetObjs();
    // Governs both statements and the reading of their results, so that the columns of the
    // referenced side are asked for and read together.
    const bool foreign = ConType == 4;
    QStringList sql = {
        QStringLiteral("select cn.name constraint_name, decode(bitand(cd.defer, 8), 8, 1, 0) generated,"),
        QStringLiteral("o.name table_name, u.name owner, cd.con# conid") +
            (foreign ? QStringLiteral(",") : QString())};
    if (foreign)
        sql << QStringLiteral("ro.name r_table_name, decode(cd.refact, 1, 'CASCADE', 2, 'SET NULL', 'NO ACTION') delete_rule");
    sql << QStringLiteral("from sys.con$ cn, sys.cdef$ cd, sys.obj$ o, sys.user$ u") +
               (foreign ? QStringLiteral(", sys.cdef$ rd, sys.obj$ ro") : QString());
    sql << QStringLiteral("where cn.con# = cd.con# and o.obj# = cd.obj# and u.user# = cn.owner#");
    sql << QStringLiteral("  and cd.type# = %1 and cd.type# not in (8, 12)").arg(ConType);
    if (foreign)
        sql << QStringLiteral("  and rd.con# = cd.rcon# and ro.obj# = rd.obj#");
    sql << OwnerCondition(QStringLiteral("u")) << QStringLiteral("order by o.name, cn.name");
    Open(sql);
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    while (!m_query->GetEof()) {
        auto c = new TCtrData(side);
        c->SetCtType(TConstraintType(KeyType));
        // Here the dictionary says itself whether the name was generated, so no guess from its
        // prefix is needed.
        OraCtrName(c, OraField(m_query.get(), "CONSTRAINT_NAME"), OraFieldInt(m_query.get(), "GENERATED") == 1);
        c->SetTblName(OraField(m_query.get(), "TABLE_NAME"));
        c->SetSchema(OraField(m_query.get(), "OWNER"));
        if (foreign) {
            c->SetRefTblName(OraField(m_query.get(), "R_TABLE_NAME"));
            const QString rule = OraField(m_query.get(), "DELETE_RULE");
            // The statement already turns codes other than 1 and 2 into NO ACTION, so OnDelete is
            // set for each foreign key.
            c->OnDelete = rule == QLatin1String("CASCADE") ? udaCascade
                          : rule == QLatin1String("SET NULL") ? udaNull
                                                              : udaNoAction;
        }
        QStringList columnSql = {
            QStringLiteral("select col.name column_name, cc.pos# position") +
                (foreign ? QStringLiteral(", rcol.name r_column_name") : QString()),
            QStringLiteral("from sys.con$ c, sys.col$ col, sys.ccol$ cc, sys.cdef$ cd, sys.obj$ o, sys.attrcol$ ac") +
                (foreign ? QStringLiteral(", sys.ccol$ rcc, sys.col$ rcol") : QString()),
            QStringLiteral("where cc.con# = c.con# and cd.con# = c.con# and o.obj# = cc.obj#"),
            QStringLiteral("  and col.obj# = cc.obj# and col.intcol# = cc.intcol#"),
            QStringLiteral("  and ac.obj#(+) = cc.obj# and ac.intcol#(+) = cc.intcol#")};
        // The referenced columns are matched by position within their key, which keeps Fields and
        // RefFlds in step for keys of several columns.
        if (foreign)
            columnSql << QStringLiteral("  and rcc.con# = cd.rcon# and rcc.pos# = cc.pos#")
                      << QStringLiteral("  and rcol.obj# = rcc.obj# and rcol.intcol# = rcc.intcol#");
        // The constraint's number goes straight into the text. It is an integer formatted here, so
        // it needs no quoting, and it identifies the constraint even when two schemas use the same
        // name.
        columnSql << QStringLiteral("  and c.con# = ") + QString::number(OraFieldInt(m_query.get(), "CONID"))
                  << QStringLiteral("order by cc.pos#");
        Open(columnSql, columns.get());
        while (!columns->GetEof()) {
            c->Fields << OraField(columns.get(), "COLUMN_NAME");
            if (foreign)
                c->RefFlds << OraField(columns.get(), "R_COLUMN_NAME");
            columns->Next();
        }
        Done(columns.get());
        FullLog(c->Def());
        if (!side->AddObj(c, false))
            delete c;
        dbcMsg::ProcessMessages();
        m_query->Next();
    }
    Done();
}

void TOracleDBExtract::ExtractSys_PK()
{
    ExtractSysKeys("Extracting primary keys...", 2, ctPKey);
}

void TOracleDBExtract::ExtractSysUnq()
{
    ExtractSysKeys("Extracting unique constraints...", 3, ctUnique);
}

void TOracleDBExtract::ExtractSys_FK()
{
    ExtractSysKeys("Extracting foreign keys...", 4, ctFKey);
}

// --- types and re-reading ----------------------------------------------------------

void TOracleDBExtract::ColumnType(TFldData *Fld, const QString &TypeName, int Nullable, int Scale, int Precision,
                                  int Length)
{
    // Names are compared exactly, including case, as the catalogue writes them. A name with
    // something added, like TIMESTAMP(3), does not match here and is left to the steps below.
    static const std::pair<const char *, TDBFieldType> kTypes[] = {
        {"DATE", iftDate},         {"NUMBER", iftNumber},       {"LONG", iftLong},           {"CHAR", iftChar},
        {"NCHAR", iftNChar},       {"VARCHAR2", iftVarChar2},   {"NVARCHAR2", iftNVarChar2}, {"BINARY_FLOAT", iftFloat},
        {"BINARY_DOUBLE", iftDouble}, {"TIMESTAMP", iftTimeStamp}, {"CLOB", iftClob},         {"NCLOB", iftNClob},
        {"BLOB", iftBlob},         {"BFILE", iftBFile},         {"FLOAT", iftFloat},         {"RAW", iftRaw},
        {"ROWID", iftRowID},       {"UROWID", iftURowID}};
    bool known = false;
    for (const auto &[name, type] : kTypes)
        if (TypeName == QLatin1String(name)) {
            Fld->FieldType = type;
            known = true;
            break;
        }
    // The catalogue names a timestamp with its fraction digits and zone
    // ("TIMESTAMP(3) WITH TIME ZONE"); six digits are the default.
    static const QRegularExpression timestamp(QStringLiteral("^TIMESTAMP(?:\\((\\d+)\\))?( WITH( LOCAL)? TIME ZONE)?$"));
    // Skipped when the table already matched, which is the case for a plain TIMESTAMP. For
    // "TIMESTAMP(3) WITH TIME ZONE" the first group is 3, the second is filled and the third is
    // empty.
    if (const QRegularExpressionMatch m = timestamp.match(TypeName); !known && m.hasMatch()) {
        Fld->FieldType = iftTimeStamp;
        const int digits = m.captured(1).isEmpty() ? 6 : m.captured(1).toInt();
        // The default of six digits is stored as 0, so TIMESTAMP(6) WITH TIME ZONE and TIMESTAMP
        // WITH TIME ZONE give the same field, while three digits are stored as 3.
        Fld->Precision = digits == 6 ? 0 : digits;
        // The second group is filled for both zone forms and the third only for LOCAL, so the two
        // flags exclude each other.
        Fld->WithTimeZone = !m.captured(2).isEmpty() && m.captured(3).isEmpty();
        Fld->WithLocalTimeZone = !m.captured(3).isEmpty();
        known = true;
    }
    // The dictionary names object, REF and collection types by their own
    // name; none of them is read in that mode, yet the column is of it.
    if (!known && (GetObjs()->GetDomain(TypeName) || (DictionaryMode && TypeName != QLatin1String("UNDEFINED")))) {
        // Outside DictionaryMode a name gets here only if the side already holds a type of that
        // name, so the types must have been read before. A name that fits none of the steps leaves
        // FieldType as it was.
        Fld->FieldType = iftDomain;
        Fld->Domain = TypeName;
    }
    // Goes by the type found above and not by the name. A VARCHAR2 takes the length, a
    // NUMBER(10,2) takes precision 10 and scale 2, and the other types ignore these arguments; for
    // a timestamp that keeps the digits set above from being overwritten.
    switch (Fld->FieldType) {
    case iftChar:
    case iftVarChar2:
    case iftNChar:
    case iftNVarChar2:
    case iftRaw: Fld->Length = Length; break;
    case iftNumber:
        Fld->Precision = Precision;
        Fld->Scale = Scale;
        break;
    default: break;
    }
    Fld->Nullable = Nullable != 0;
}

void TOracleDBExtract::ParseBodies()
{
    AddToLog(QStringLiteral("Parsing bodies..."));
    TObjs *side = GetObjs();
    TOracleParser parser(side);
    // Connected before the first object is parsed, so that errors are reported while the loop
    // runs.
    parser.OnErrorMessage = OnErrorMessage;
    // Types are parsed ahead of the tables whose columns can use them, and tables ahead of the
    // views, procedures and triggers that refer to them.
    for (TObjKindList kind : {okDomains, okTables, okViews, okProcedures, okTriggers, okPackages})
        ForEachObjOf(side, kind, [&](TDbObj *o) {
            parser.ParseObjText(o);
            dbcMsg::ProcessMessages();
        });
    AddToLog(QStringLiteral("Linking dependencies..."));
    // Runs once after the loop, since an object may depend on one that is parsed later than
    // itself.
    parser.Link_Depend();
    // The parser is local to this method and its messages would be lost with it, so they are
    // copied to the extractor's own manager as the last step.
    GetMsgManager().CopyFrom(&parser.MsgManager());
}
