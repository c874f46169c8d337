/*
 * Reads a DB2 database's structure from its SYSCAT views into the side being compared.
 * ExtractDatabase sets up the run and calls back ExtractDB, which goes through the kinds of
 * objects in a fixed order. Each reader walks its list with the shared m_query, takes columns
 * through a second query of its own where it needs them, and puts finished objects into the side
 * with Store. Texts of views and triggers are only kept at that point; ParseBodies parses them
 * once all lists are read and then links the dependencies.
 */
#include "dbcDB2DatabaseExtract.h"

#include "dbcCatalogueRow.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnectedExtract.h"
#include "dbcDB2Parser.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "dbcMsgMngr.h"

#include <QtCore/QHash>

using namespace dbcCatalogueRow;

namespace {

// Runs Sql on Query again with these parameter values.
void Reopen(TDBCQuery *Query, const QStringList &Sql, std::initializer_list<std::pair<const char *, QString>> Params)
{
    // One query object serves a whole list of tables or keys, so the previous result is closed
    // before the text is replaced. The values are set after the new text, because the parameters
    // are looked up by the names in it.
    Query->Close();
    *Query->GetSQL() = Sql;
    for (const auto &[name, value] : Params)
        Query->ParamByName(QLatin1String(name))->SetValue(value);
    Query->Open();
}

// Y, N or anything else: 1, 0 or unset (-1).
int YesNo(const QString &Value)
{
    if (Value == u"Y")
        return 1;
    if (Value == u"N")
        return 0;
    // Null, blank or unexpected values stay apart from a plain N, so "not known" is not compared
    // as "no".
    return -1;
}

} // namespace

TDB2DBExtract::TDB2DBExtract(QObject *Owner) : TCatalogueExtract(Owner)
{
    // The stages in ExtractDB use positions 1 to 13; the last step, after the bodies are parsed,
    // goes straight to this maximum.
    ProgressMax = 16;
    ProgressPos = 0;
    DatabaseType = dbDB2;
}

TDB2DBExtract::~TDB2DBExtract() = default;

// Gives a condition in parentheses that leaves out the system's schemas, so callers can join it
// with "and" on either side. Column is put into the SQL as it is and has to carry the alias used
// in the caller's query, as in o.tabschema.
QString TDB2DBExtract::SchemaFilter(const QString &Column)
{
    return QStringLiteral(" (") + Column + QStringLiteral(" not like 'SYSCAT%' and ") + QStringLiteral(" ") + Column
           + QStringLiteral(" not in ('QSYS2', 'SYSFUN', 'SYSIBM',") + QStringLiteral(" 'SYSPROC', 'SYSSTAT', 'SYSTOOLS', 'SYSTEM', 'SQLJ'))");
}

// Splits the signed column list of an index into names and sort orders, 0 for ascending and 2 for
// descending. "+ID-NAME" gives (ID, 0) and (NAME, 2): the first name runs from 1 up to the minus
// at 3, and the second from 4 to the end. A text that is empty or does not begin with a sign gives
// an empty list.
std::vector<std::pair<QString, int>> TDB2DBExtract::IndexColumns(const QString &ColNames)
{
    std::vector<std::pair<QString, int>> columns;
    qsizetype i = 0;
    while (i < ColNames.size() && (ColNames.at(i) == u'+' || ColNames.at(i) == u'-')) {
        const int order = ColNames.at(i) == u'-' ? 2 : 0;
        qsizetype end = i + 1;
        while (end < ColNames.size() && ColNames.at(end) != u'+' && ColNames.at(end) != u'-')
            ++end;
        columns.emplace_back(ColNames.mid(i + 1, end - i - 1), order);
        // The inner loop stops only at a sign or at the end, so the outer condition holds for each
        // further column and fails after the last.
        i = end;
    }
    return columns;
}

bool TDB2DBExtract::ExtractDatabase()
{
    // The object list handed to the callback is not used, as the readers ask GetObjs() for the
    // side themselves.
    return dbcConnectedExtract::ExtractDatabase(*this, m_connection, QStringLiteral("TDB2DBExtract"), dbDB2, m_query,
                                                [this](TObjs *) { ExtractDB(); });
}

void TDB2DBExtract::ExtractDB()
{
    ExtractHeader();
    const TCmpObjSetType objects = GetCompareObjects();
    // One step of the run: the kind that must be asked for, the reader for it, and the progress
    // positions passed afterwards. A null Run marks a row that only moves the progress.
    struct Stage
    {
        TCmpObjType Kind;
        void (TDB2DBExtract::*Run)();
        std::vector<int> Positions;
    };
    const Stage stages[] = {
        {coTable, nullptr, {1, 2}},
        {coTable, &TDB2DBExtract::ExtractTbl, {3}},
        {coView, &TDB2DBExtract::ExtractViw, {4}},
        // Routines are named, not read (ExtractNotRead).
        {coProcedure, nullptr, {5}},
        {coTrigger, &TDB2DBExtract::ExtractTrg, {6}},
        {coIndex, &TDB2DBExtract::ExtractIdx, {7}},
        {coPrimaryKey, &TDB2DBExtract::Extract_PK, {8}},
        {coUnique, &TDB2DBExtract::ExtractUnq, {9}},
        {coForeignKey, &TDB2DBExtract::Extract_FK, {10}},
        // Check constraints are not read from the catalogue.
        {coCheck, nullptr, {11}},
        {coRole, &TDB2DBExtract::ExtractRolUsr, {12, 13}},
    };
    for (const Stage &s : stages) {
        // A kind that was not asked for is skipped, but its positions are still passed below, so
        // the progress runs the same way whatever was chosen.
        if (s.Run && objects.contains(s.Kind))
            (this->*s.Run)();
        for (int position : s.Positions) {
            Step(position);
            // A stop leaves here before the bodies are parsed and linked, so the side then holds
            // what was read so far, without dependencies.
            if (TerminateRunning)
                return;
        }
    }
    ExtractNotRead();
    ParseBodies();
    Step(ProgressMax);
}

// The objects of the kinds not read, as the script reader names them: those
// of a schema by schema and name, the others by name.
void TDB2DBExtract::ExtractNotRead()
{
    // Builds a query for objects that belong to a schema. Kind is an SQL expression, either a
    // quoted literal or a case, and ends in a blank that parts it from the name: sequence SEQ1 in
    // schema APP comes back as "sequence APP.SEQ1". The rtrim keeps trailing blanks of the schema
    // from landing before the dot.
    const auto owned = [](const QString &Kind, const QString &From, const char *Schema, const char *Name,
                          const QString &Where = QString()) {
        return QStringList{QStringLiteral("select %1 || rtrim(o.%2) || '.' || o.%3").arg(Kind, QLatin1String(Schema),
                                                                                      QLatin1String(Name)),
                           QStringLiteral("from ") + From,
                           QStringLiteral("where ") + SchemaFilter(QStringLiteral("o.") + QLatin1String(Schema)) +
                               (Where.isEmpty() ? QString() : QStringLiteral(" and ") + Where)};
    };
    // Builds a query for objects without a schema. It selects the bare name, so the kind goes to
    // NameNotRead as a second argument instead of being part of the row.
    const auto named = [](const char *From, const char *Name, const char *Where = nullptr) {
        QStringList lines{QStringLiteral("select o.%1").arg(QLatin1String(Name)),
                          QStringLiteral("from syscat.") + QLatin1String(From) + QStringLiteral(" o")};
        if (Where)
            lines << QStringLiteral("where ") + QLatin1String(Where);
        return lines;
    };
    // Type S keeps out the sequences that DB2 makes for identity columns; ExtractTbl reads those
    // settings along with their column.
    NameNotRead(owned(QStringLiteral("'sequence '"), QStringLiteral("syscat.sequences o"), "seqschema", "seqname",
                      QStringLiteral("o.seqtype = 'S'")));
    // Routines of the system (built in, made with a type) are no one's.
    NameNotRead(owned(QStringLiteral("case o.routinetype when 'P' then 'procedure ' else 'function ' end"),
                      QStringLiteral("syscat.routines o"), "routineschema", "routinename",
                      QStringLiteral("o.routinetype in ('F', 'P') and o.origin not in ('B', 'S', 'T')")));
    // Metatype S marks the system's predefined types, which are not objects of the user.
    NameNotRead(owned(QStringLiteral("case o.metatype when 'T' then 'distinct type ' else 'type ' end"),
                      QStringLiteral("syscat.datatypes o"), "typeschema", "typename",
                      QStringLiteral("o.metatype <> 'S'")));
    NameNotRead(owned(QStringLiteral("'module '"), QStringLiteral("syscat.modules o"), "moduleschema", "modulename"));
    // Variables declared inside a module are left out, as the module itself is named by the query
    // before.
    NameNotRead(owned(QStringLiteral("'variable '"), QStringLiteral("syscat.variables o"), "varschema", "varname",
                      QStringLiteral("o.varmodulename is null")));
    // Public aliases live in SYSPUBLIC and are named without it.
    NameNotRead({QStringLiteral("select case when o.tabschema = 'SYSPUBLIC' then 'public alias ' || o.tabname"),
                 QStringLiteral("else case o.type when 'N' then 'nickname ' else 'alias ' end"),
                 QStringLiteral("|| rtrim(o.tabschema) || '.' || o.tabname end"), QStringLiteral("from syscat.tables o"),
                 QStringLiteral("where ") + SchemaFilter(QStringLiteral("o.tabschema")) +
                     QStringLiteral(" and o.type in ('A', 'N')")});
    NameNotRead(owned(QStringLiteral("case o.controltype when 'C' then 'mask ' else 'permission ' end"),
                      QStringLiteral("syscat.controls o"), "controlschema", "controlname"));
    NameNotRead(named("roles", "rolename", "o.rolename not like 'SYS%'"), QStringLiteral("role"));
    NameNotRead(named("servers", "servername"), QStringLiteral("server"));
    NameNotRead(named("wrappers", "wrapname"), QStringLiteral("wrapper"));
    // IBMDEFAULTBP comes with each database, so naming it would report something that nobody
    // created.
    NameNotRead(named("bufferpools", "bpname", "o.bpname <> 'IBMDEFAULTBP'"), QStringLiteral("bufferpool"));
    NameNotRead(named("eventmonitors", "evmonname", "o.evmonname <> 'DB2DETAILDEADLOCK'"),
                QStringLiteral("event monitor"));
    NameNotRead(named("securitylabelcomponents", "compname"), QStringLiteral("security label component"));
    // A label's name is qualified by its policy, since labels of different policies may share a
    // name.
    NameNotRead({QStringLiteral("select p.secpolicyname || '.' || o.seclabelname"),
                 QStringLiteral("from syscat.securitylabels o"),
                 QStringLiteral("join syscat.securitypolicies p on p.secpolicyid = o.secpolicyid")},
                QStringLiteral("security label"));
    NameNotRead(named("securitypolicies", "secpolicyname"), QStringLiteral("security policy"));
    NameNotRead(named("contexts", "contextname"), QStringLiteral("trusted context"));
    NameNotRead(named("workloads", "workloadname", "o.workloadname not like 'SYSDEFAULT%'"),
                QStringLiteral("workload"));
    ReportNotRead();
}

void TDB2DBExtract::ExtractHeader()
{
    GetObjs()->ConnectionOptions.Assign(m_connection->ConnectionOptions());
}

// Sets the type of a field from its catalogue name, compared trimmed and in lower case. The
// built-in names are tried first, then the side's domains, so a built-in name wins over a domain
// called the same. The sizes are stored only where the type's row asks for them.
void TDB2DBExtract::ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale,
                               bool Nullable)
{
    struct TypeRow
    {
        const char *Name;
        TDBFieldType Type;
        // Says which sizes a type takes: None ignores them, Len stores the length as given, Half
        // stores half of it, and Prec stores precision and scale. With Half a length of 40 becomes
        // 20, counting characters of two bytes.
        enum { None, Len, Half, Prec } Sizes;
    };
    static const TypeRow types[] = {
        {"integer", iftInteger, TypeRow::None},     {"int", iftInteger, TypeRow::None},
        {"bigint", iftBigInt, TypeRow::None},      {"smallint", iftSmallInt, TypeRow::None},
        {"tinyint", iftTinyInt, TypeRow::None},    {"decimal", iftDecimal, TypeRow::Prec},
        {"numeric", iftNumeric, TypeRow::Prec},    {"float", iftFloat, TypeRow::Prec},
        {"real", iftReal, TypeRow::None},          {"double", iftDouble, TypeRow::None},
        {"char", iftChar, TypeRow::Len},           {"character", iftChar, TypeRow::Len},
        {"varchar", iftVarchar, TypeRow::Len},     {"long varchar", iftLongVarchar, TypeRow::None},
        {"nchar", iftNChar, TypeRow::Half},        {"nvarchar", iftNVarChar, TypeRow::Half},
        {"text", iftText, TypeRow::None},          {"ntext", iftNText, TypeRow::None},
        {"binary", iftBinary, TypeRow::Len},       {"varbinary", iftVarBinary, TypeRow::Len},
        {"bit", iftBit, TypeRow::None},            {"image", iftImage, TypeRow::None},
        {"blob", iftBlob, TypeRow::Len},           {"clob", iftClob, TypeRow::Len},
        {"date", iftDate, TypeRow::None},          {"time", iftTime, TypeRow::None},
        {"timestamp", iftTimeStamp, TypeRow::None}, {"datetime", iftDateTime, TypeRow::None},
        {"smalldatetime", iftSmallDateTime, TypeRow::None}, {"smallmoney", iftSmallMoney, TypeRow::None},
        {"sysname", iftSysName, TypeRow::None},
    };
    // Set before the lookup, so it holds for domains and unknown types as well.
    Fld->Nullable = Nullable;
    const QString name = TypeName.trimmed().toLower();
    for (const TypeRow &t : types) {
        if (name != QLatin1String(t.Name))
            continue;
        Fld->FieldType = t.Type;
        switch (t.Sizes) {
        case TypeRow::Len: Fld->Length = Length; break;
        case TypeRow::Half: Fld->Length = Length / 2; break;
        case TypeRow::Prec:
            Fld->Precision = Precision;
            Fld->Scale = Scale;
            break;
        case TypeRow::None: break;
        }
        return;
    }
    if (GetObjs()->GetDomain(name)) {
        Fld->FieldType = iftDomain;
        Fld->Domain = name;
        return;
    }
    // The error does not drop the field: it stays in its table, with the FieldType it had before
    // the call.
    DoErrorMessage(QStringLiteral("Unknown datatype: ") + name);
}

void TDB2DBExtract::ExtractTbl()
{
    AddToLog(QStringLiteral("Extracting tables..."));
    TObjs *side = GetObjs();
    // A second query is needed because m_query is still standing on the current row of the table
    // list.
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    // The left join keeps columns that have no identity attributes; an inner join would lose them.
    // The order by colno matters, as the fields are added in the order of the rows.
    const QStringList columnSql{
        QStringLiteral("select c.colno, c.colname, c.typename, c.nulls, c.length,"),
        QStringLiteral("c.scale, c.default, c.logged, c.compact, c.identity, c.generated, c.text,"),
        QStringLiteral("a.seqid, a.start, a.increment, a.minvalue, a.maxvalue, a.cycle, a.cache"),
        QStringLiteral("from syscat.columns c"),
        QStringLiteral("left join syscat.colidentattributes a on a.tabschema = c.tabschema"),
        QStringLiteral("and a.tabname = c.tabname and a.colname = c.colname"),
        QStringLiteral("where c.tabschema = :SCH and c.tabname = :TBL"),
        QStringLiteral("order by c.colno")};
    // Type T limits the list to ordinary tables; views have the same catalogue view as their
    // source and are read by ExtractViw.
    Open({QStringLiteral("select o.tabschema, o.tabname"), QStringLiteral(" from syscat.tables o"),
          QStringLiteral(" where ") + SchemaFilter(QStringLiteral("o.tabschema")), QStringLiteral("and o.type = 'T' ")});
    TDBCQuery *q = m_query.get();
    while (!q->GetEof()) {
        auto *table = new TTblData(side);
        table->ObjName = Str(q, "TABNAME");
        table->Schema = Str(q, "TABSCHEMA");
        Reopen(columns.get(), columnSql, {{"SCH", table->Schema}, {"TBL", table->ObjName}});
        while (!columns->GetEof()) {
            TDBCQuery *c = columns.get();
            TFldData *fld = table->AddField(Str(c, "COLNAME"));
            fld->Logged = YesNo(Str(c, "LOGGED"));
            fld->Compact = YesNo(Str(c, "COMPACT"));
            fld->DefaultValue = Str(c, "DEFAULT");
            // LENGTH is passed twice because the catalogue keeps the precision of a decimal there:
            // a DECIMAL(9,2) column has LENGTH 9 and SCALE 2, which become Precision 9 and Scale
            // 2.
            ColumnType(fld, Str(c, "TYPENAME"), Int(c, "LENGTH"), Int(c, "LENGTH"), Int(c, "SCALE"),
                       Str(c, "NULLS") == u"Y");
            fld->Identity = Str(c, "IDENTITY") == u"Y";
            const QString generated = Str(c, "GENERATED");
            // GENERATED is blank for an ordinary column, so both an empty value and a blank one
            // mean that nothing is generated.
            if (!generated.isEmpty() && generated.at(0) != u' ') {
                fld->GeneratedKind = generated.at(0);
                if (fld->Identity) {
                    // The generator takes the column's name and is kept only with the field; it is
                    // not stored in the side as an object of its own.
                    auto generator = std::make_shared<TGnrData>(side);
                    generator->ObjName = fld->ObjName;
                    generator->StartValue = Str(c, "START");
                    generator->IncrementBy = Str(c, "INCREMENT");
                    generator->MinValue = Str(c, "MINVALUE");
                    generator->SetMaxValue(Str(c, "MAXVALUE"));
                    generator->SetCache(Str(c, "CACHE"));
                    generator->Cycle = Str(c, "CYCLE") == u"Y";
                    fld->IdentityGenerator = generator;
                } else {
                    QString text = Str(c, "TEXT");
                    // The catalogue's text begins with the keyword, which is not part of the
                    // expression: "AS (A + B)" loses two characters and, once trimmed, is kept as
                    // "(A + B)".
                    if (text.startsWith(QStringLiteral("AS")))
                        text.remove(0, 2);
                    fld->GeneratedExpr = text.trimmed();
                }
            }
            columns->Next();
        }
        columns->Close();
        FullLog(table->ObjName);
        // The table is stored only after all its columns have been added, so the side does not
        // receive a half-filled one.
        Store(side, table);
        dbcMsg::ProcessMessages();
        q->Next();
        // Leaves only the loop, so that Done() and the clearing of the column query still run
        // after a stop.
        if (TerminateRunning)
            break;
    }
    Done();
    columns->GetSQL()->clear();
}

void TDB2DBExtract::ExtractViw()
{
    AddToLog(QStringLiteral("Extracting views..."));
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    const QStringList columnSql{QStringLiteral("select c.colno, c.colname, c.typename, c.nulls, c.length,"),
                                QStringLiteral("c.scale, c.default"), QStringLiteral("from syscat.columns c"),
                                QStringLiteral("where c.tabschema = :SCH and c.tabname = :TBL"),
                                QStringLiteral("order by c.colno")};
    // The join brings in the defining text and the function path, which syscat.tables does not
    // hold. Both catalogue views list the view by schema and name, so both take part in the match.
    Open({QStringLiteral("select o.tabschema, o.tabname, v.text, v.func_path"), QStringLiteral(" from syscat.tables o"),
          QStringLiteral(" join syscat.views v on v.viewschema = o.tabschema and v.viewname = o.tabname"),
          QStringLiteral(" where ") + SchemaFilter(QStringLiteral("o.tabschema")), QStringLiteral("and o.type = 'V'  ")});
    TDBCQuery *q = m_query.get();
    while (!q->GetEof()) {
        auto *view = new TViwData(side);
        view->ObjName = Str(q, "TABNAME");
        view->Schema = Str(q, "TABSCHEMA");
        // Only the text is kept here; ParseBodies parses it later, when the tables and the other
        // lists are in the side.
        SetSourceText(view, Str(q, "TEXT").trimmed());
        view->FuncPath = Str(q, "FUNC_PATH").trimmed();
        Reopen(columns.get(), columnSql, {{"SCH", view->Schema}, {"TBL", view->ObjName}});
        while (!columns->GetEof()) {
            // A view's fields get a name and no type, unlike those of a table, which go through
            // ColumnType.
            view->AddField(Str(columns.get(), "COLNAME"));
            columns->Next();
        }
        columns->Close();
        FullLog(view->ObjName);
        Store(side, view);
        dbcMsg::ProcessMessages();
        q->Next();
        if (TerminateRunning)
            break;
    }
    Done();
    columns->GetSQL()->clear();
}

void TDB2DBExtract::ExtractTrg()
{
    AddToLog(QStringLiteral("Extracting triggers..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("select o.trigschema, o.trigname, o.tabschema, o.tabname, o.text,"),
          QStringLiteral("o.trigtime, o.trigevent, o.remarks"), QStringLiteral("from syscat.triggers o"),
          QStringLiteral("where ") + SchemaFilter(QStringLiteral("o.trigschema"))});
    // This loop does not look at TerminateRunning, so a stop takes effect in ExtractDB once the
    // whole list has been read. The loops over indexes and keys behave the same way.
    for (TDBCQuery *q = m_query.get(); !q->GetEof(); q->Next()) {
        auto *trigger = new TTrgData(side);
        trigger->ObjName = Str(q, "TRIGNAME");
        // The trigger's owner is its table, while Schema below is the trigger's own schema, which
        // may differ from that of the table.
        trigger->SetOwnName(Str(q, "TABNAME"));
        trigger->Schema = Str(q, "TRIGSCHEMA");
        SetSourceText(trigger, Str(q, "TEXT"));
        trigger->Description = Str(q, "REMARKS");
        FullLog(trigger->ObjName);
        Store(side, trigger);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TDB2DBExtract::ExtractIdx()
{
    AddToLog(QStringLiteral("Extracting indexes..."));
    TObjs *side = GetObjs();
    // The left join with the "is null" test drops each index that has the name of a constraint on
    // the same table. Those indexes back a primary or unique key, which ExtractKeys reads, and
    // would otherwise show up twice.
    Open({QStringLiteral("select i.indschema, i.indname, i.tabschema, i.tabname, i.colnames,"),
          QStringLiteral("i.colcount, i.unique_colcount, i.remarks, i.reverse_scans"), QStringLiteral("from syscat.indexes i"),
          QStringLiteral("left join syscat.tabconst c on c.constname = i.indname"),
          QStringLiteral("and c.tabschema = i.tabschema and c.tabname = i.tabname"),
          QStringLiteral("where ") + SchemaFilter(QStringLiteral("i.indschema")), QStringLiteral(" and c.constname is null")});
    for (TDBCQuery *q = m_query.get(); !q->GetEof(); q->Next()) {
        auto *index = new TIdxData(side);
        index->ObjName = Str(q, "INDNAME");
        index->TblName = Str(q, "TABNAME");
        index->Schema = Str(q, "INDSCHEMA");
        // Compares the number of columns with the number that make up the unique key: 2 and 2 give
        // a unique index, while 2 and -1, the value DB2 keeps for an index without a unique key,
        // do not.
        index->Unique = Int(q, "COLCOUNT") == Int(q, "UNIQUE_COLCOUNT");
        index->AllowReverseScans = Str(q, "REVERSE_SCANS") == u"Y";
        index->Description = Str(q, "REMARKS");
        // "+" before an ascending column, "-" before a descending one.
        for (const auto &[name, order] : IndexColumns(Str(q, "COLNAMES"))) {
            // Segments are added in the order of COLNAMES, which is the order of the columns in
            // the index.
            TFldData *segment = index->Flds.AddNew(index, name);
            segment->SortOrder = order;
        }
        FullLog(index->ObjName);
        Store(side, index);
        dbcMsg::ProcessMessages();
    }
    Done();
}

// Reads primary keys and unique constraints alike. Type goes straight into the SQL and also picks
// the kind of constraint: P gives a primary key, and anything else counts as unique, so callers
// pass only P or U.
void TDB2DBExtract::ExtractKeys(const QString &Type)
{
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    // Schema and table are part of the condition because DB2 requires constraint names to be
    // unique only within a table. The order by colseq keeps the columns of the key in their
    // declared order.
    const QStringList columnSql{QStringLiteral("select c.colname, c.colseq"), QStringLiteral("from syscat.keycoluse c"),
                                QStringLiteral("where c.constname = :CON and c.tabschema = :SCH and c.tabname = :TBL"),
                                QStringLiteral("order by c.colseq")};
    Open({QStringLiteral("select o.constname, o.tabschema, o.tabname,"), QStringLiteral("o.remarks"),
          QStringLiteral("from syscat.tabconst o"), QStringLiteral("where o.type = '") + Type + QStringLiteral("' "),
          QStringLiteral("and ") + SchemaFilter(QStringLiteral("o.tabschema"))});
    for (TDBCQuery *q = m_query.get(); !q->GetEof(); q->Next()) {
        auto *ctr = new TCtrData(side);
        ctr->SetCtType(Type == u"P" ? ctPKey : ctUnique);
        ctr->ObjName = Str(q, "CONSTNAME");
        ctr->SetTblName(Str(q, "TABNAME"));
        ctr->Schema = Str(q, "TABSCHEMA");
        ctr->Description = Str(q, "REMARKS");
        Reopen(columns.get(), columnSql, {{"CON", ctr->ObjName}, {"SCH", ctr->Schema}, {"TBL", ctr->TblName}});
        for (; !columns->GetEof(); columns->Next())
            ctr->Fields << Str(columns.get(), "COLNAME");
        columns->Close();
        ctr->CheckSysName();
        // The definition is logged only now, since the type, table and fields of the constraint
        // have to be filled in first.
        FullLog(ctr->Def());
        Store(side, ctr);
        dbcMsg::ProcessMessages();
    }
    Done();
    columns->GetSQL()->clear();
}

void TDB2DBExtract::Extract_PK()
{
    AddToLog(QStringLiteral("Extracting primary keys..."));
    ExtractKeys(QStringLiteral("P"));
}

void TDB2DBExtract::ExtractUnq()
{
    AddToLog(QStringLiteral("Extracting unique constraints..."));
    ExtractKeys(QStringLiteral("U"));
}

void TDB2DBExtract::Extract_FK()
{
    AddToLog(QStringLiteral("Extracting foreign keys..."));
    TObjs *side = GetObjs();
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    // Pairs the columns of both keys by their position. For a key (A, B) that refers to (X, Y),
    // the rows are A with X and B with Y. Without the test on colseq each column would be paired
    // with every column of the other key.
    const QStringList columnSql{
        QStringLiteral("select c1.colname col1, c2.colname col2, c1.colseq"), QStringLiteral("from syscat.references r"),
        QStringLiteral("join syscat.tabconst p on p.constname = r.refkeyname and p.tabschema = r.reftabschema"),
        QStringLiteral("and p.tabname = r.reftabname"),
        QStringLiteral("join syscat.keycoluse c1 on c1.constname = r.constname and c1.tabschema = r.tabschema"),
        QStringLiteral("and c1.tabname = r.tabname"),
        QStringLiteral("join syscat.keycoluse c2 on c2.constname = r.refkeyname and c2.tabschema = r.reftabschema"),
        QStringLiteral("and c2.tabname = r.reftabname and c2.colseq = c1.colseq"),
        QStringLiteral("where r.constname = :CON and r.tabname = :TBL and r.tabschema = :SCH"),
        QStringLiteral("order by c1.colseq")};
    Open({QStringLiteral("select r.constname, r.tabschema, r.tabname,"),
          QStringLiteral("r.refkeyname, r.reftabschema, r.reftabname,"), QStringLiteral("r.deleterule, r.updaterule"),
          QStringLiteral("from syscat.references r"), QStringLiteral("where ") + SchemaFilter(QStringLiteral("r.tabschema"))});
    // Updates know only two rules, while deletes may also cascade or set null, hence the two
    // tables.
    static const QHash<QString, TUDAction> updateRules{{QStringLiteral("A"), udaNoAction}, {QStringLiteral("R"), udaRestrict}};
    static const QHash<QString, TUDAction> deleteRules{{QStringLiteral("A"), udaNoAction},
                                                       {QStringLiteral("R"), udaRestrict},
                                                       {QStringLiteral("C"), udaCascade},
                                                       {QStringLiteral("N"), udaNull}};
    for (TDBCQuery *q = m_query.get(); !q->GetEof(); q->Next()) {
        auto *ctr = new TCtrData(side);
        ctr->SetCtType(ctFKey);
        ctr->ObjName = Str(q, "CONSTNAME");
        ctr->SetTblName(Str(q, "TABNAME"));
        ctr->Schema = Str(q, "TABSCHEMA");
        ctr->SetRefTblName(Str(q, "REFTABNAME"));
        ctr->SetRefSchema(Str(q, "REFTABSCHEMA"));
        // A code that is not in the table leaves the action as the constraint was created with;
        // nothing is reported.
        if (auto rule = updateRules.constFind(Str(q, "UPDATERULE")); rule != updateRules.cend())
            ctr->OnUpdate = *rule;
        if (auto rule = deleteRules.constFind(Str(q, "DELETERULE")); rule != deleteRules.cend())
            ctr->OnDelete = *rule;
        Reopen(columns.get(), columnSql, {{"CON", ctr->ObjName}, {"TBL", ctr->TblName}, {"SCH", ctr->Schema}});
        for (; !columns->GetEof(); columns->Next()) {
            // Both lists grow together, so the same index in Fields and RefFlds names a pair of
            // columns.
            ctr->Fields << Str(columns.get(), "COL1");
            ctr->RefFlds << Str(columns.get(), "COL2");
        }
        columns->Close();
        ctr->CheckSysName();
        FullLog(ctr->Def());
        Store(side, ctr);
        dbcMsg::ProcessMessages();
    }
    Done();
    columns->GetSQL()->clear();
}

// Second pass over the stored objects: hands each one to a single DB2 parser, so that what the
// catalogue gives only as text is read the way a script is. It needs the side filled by the
// readers and runs last for that reason.
void TDB2DBExtract::ParseBodies()
{
    TObjs *side = GetObjs();
    AddToLog(QStringLiteral("Parsing bodies..."));
    TDB2Parser parser(side);
    // The progress of this run is counted by the steps in ExtractDB, so the parser's own is
    // switched off.
    parser.ProgressEnabled = false;
    parser.OnErrorMessage = OnErrorMessage;
    const auto parseList = [&](TObjKindList Kind) {
        const TObjList &list = side->List(Kind);
        for (int i = 0; i < list.Count(); ++i) {
            parser.ParseObjText(list.Object(i));
            dbcMsg::ProcessMessages();
        }
    };
    parseList(okIndexes);
    parseList(okConstraints);
    // The rekeying waits until all constraints are parsed and is done before the views and
    // triggers are.
    side->List(okConstraints).Rekey();
    parseList(okViews);
    parseList(okProcedures);
    parseList(okTriggers);
    // Reading a text sets the current schema to its object's; the script
    // written later must not take it as already set.
    side->CurrentSchema.clear();
    AddToLog(QStringLiteral("Linking dependencies..."));
    // Linking comes after the last list, since an object may depend on one of another kind. Unlike
    // in the script extractor, parse errors do not hold it back.
    parser.Link_Depend();
    // The parser is local and its messages go with it, so they are copied last, when those from
    // linking are among them.
    GetMsgManager().CopyFrom(&parser.MsgManager());
}
