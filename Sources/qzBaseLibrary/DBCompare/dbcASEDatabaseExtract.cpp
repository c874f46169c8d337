/*
 * Reads the schema of a connected Adaptive Server Enterprise database from its system tables into
 * the comparison model. Each stage opens a catalogue query on the shared m_query, builds one
 * object per row (check texts may take several) and files it in the side's lists. Rules, defaults
 * and user types come before tables, because column types are looked up among the types already
 * filed. Source texts are stored raw at first; once the stages are through, dependencies are
 * linked by object id and the parser reads the texts. A stop request ends the run between stages,
 * and inside the longer table and view loops.
 */
#include "dbcASEDatabaseExtract.h"

#include "dbcASEParser.h"
#include "dbcCatalogueRow.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Def.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Rul.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnectedExtract.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "dbcMsgMngr.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

using namespace dbcCatalogueRow;

// The stages report positions 1 to 13 and ExtractDB finishes at ProgressMax, 16, so the bar moves
// to its end only after the dependencies and bodies are done.
TASEDBExtract::TASEDBExtract(QObject *Owner) : TCatalogueExtract(Owner)
{
    ProgressMax = 16;
    ProgressPos = 0;
    DatabaseType = dbSybaseASE;
}

TASEDBExtract::~TASEDBExtract() = default;

// The connection and the query are handed to the shared routine, which calls back into ExtractDB;
// the stages use both members without checks, so ExtractDB must not be called outside this path.
bool TASEDBExtract::ExtractDatabase()
{
    return dbcConnectedExtract::ExtractDatabase(*this, m_connection, QStringLiteral("TASEDBExtract"), dbSybaseASE, m_query,
                                                [this](TObjs *) { ExtractDB(); });
}

void TASEDBExtract::ExtractDB()
{
    ExtractHeader();
    const TCmpObjSetType objects = GetCompareObjects();
    struct Stage
    {
        // The kind that must be among the compared objects for the readers in Run to be called.
        // Position is reported whether or not they ran.
        TCmpObjType Kind;
        std::vector<void (TASEDBExtract::*)()> Run;
        int Position;
    };
    // The order is part of the logic. Types are filed before tables so that ColumnType can find a
    // user type by name. The second coDomain entry has no readers and just moves the progress on
    // to 2. A new stage needs its place here and a position that keeps the numbers rising.
    const Stage stages[] = {
        {coDomain, {&TASEDBExtract::ExtractRul, &TASEDBExtract::ExtractDef, &TASEDBExtract::ExtractTyp}, 1},
        {coDomain, {}, 2},
        {coTable, {&TASEDBExtract::ExtractTbl}, 3},
        {coView, {&TASEDBExtract::ExtractViw}, 4},
        {coProcedure, {&TASEDBExtract::ExtractPrc}, 5},
        {coTrigger, {&TASEDBExtract::ExtractTrg}, 6},
        {coIndex, {&TASEDBExtract::ExtractIdx}, 7},
        {coPrimaryKey, {&TASEDBExtract::Extract_PK}, 8},
        {coUnique, {&TASEDBExtract::ExtractUnq}, 9},
        {coForeignKey, {&TASEDBExtract::Extract_FK}, 10},
        {coCheck, {&TASEDBExtract::ExtractChk}, 11},
        {coRole, {&TASEDBExtract::ExtractRolUsr}, 12},
        {coGrant, {&TASEDBExtract::ExtractGnt}, 13},
    };
    for (const Stage &s : stages) {
        // A kind that is not compared costs no query, yet the step below is still reported. With
        // only tables selected, ExtractTbl is the one reader to run, while the progress still
        // walks from 1 to 13.
        if (objects.contains(s.Kind))
            for (auto run : s.Run)
                (this->*run)();
        Step(s.Position);
        // A stop is honoured after each stage, even a skipped one. Everything behind the loop is
        // then left out as well, so the model stays without dependency links and its source texts
        // unparsed.
        if (TerminateRunning)
            return;
    }
    // Links are found by object id among the objects already filed, so this has to follow the
    // stages. The bodies come last, when the parser can meet a model that holds every selected
    // kind.
    ExtractDependencies();
    ExtractNotRead();
    ParseBodies();
    Step(ProgressMax);
}

// Extended procedures, SQLJ functions, encryption keys and precomputed
// result sets are named, not read; so are the rules and defaults bound to
// user types.
void TASEDBExtract::ExtractNotRead()
{
    // Each query returns one text column that is already the full label, such as "encryption key
    // k1". The type codes are two characters wide, hence the blank in 'F '. The else branch serves
    // 'RS', the one code of the list without its own when.
    NameNotRead({QStringLiteral("select case o.type when 'XP' then 'extended procedure '"),
                 QStringLiteral("when 'F ' then 'SQLJ function ' when 'EK' then 'encryption key '"),
                 QStringLiteral("else 'precomputed result set ' end + o.name"), QStringLiteral("from sysobjects o"),
                 QStringLiteral("where o.type in ('XP', 'F ', 'EK', 'RS')")});
    // Rules and defaults bound to user types are named as sp_bindrule and
    // sp_bindefault name them (a column's rule is read with the column, its
    // bound default as its default).
    NameNotRead({QStringLiteral("select t.name + ' to ' + r.name"), QStringLiteral("from systypes t"),
                 QStringLiteral("join sysobjects r on r.id = t.domain and r.type = 'R '"),
                 QStringLiteral("where t.usertype > 100")},
                QStringLiteral("rule binding"));
    // Same shape as the rule query, through tdefault instead of domain. User types are those with
    // a usertype above 100, and a binding reads as "type to default".
    NameNotRead({QStringLiteral("select t.name + ' to ' + d.name"), QStringLiteral("from systypes t"),
                 QStringLiteral("join sysobjects d on d.id = t.tdefault and d.type = 'D '"),
                 QStringLiteral("where t.usertype > 100")},
                QStringLiteral("default binding"));
    // Comes after the three queries, so that what they named is reported together.
    ReportNotRead();
}

// --- header and types -----------------------------------------------------------

void TASEDBExtract::ExtractHeader()
{
    // The side keeps its own copy of the connection options. The ASE options filled below belong
    // to the side, and the pointer is just borrowed.
    TObjs *side = GetObjs();
    side->ConnectionOptions.Assign(m_connection->ConnectionOptions());
    TASEDatabaseOptions *options = side->ASEServerOptions.DatabaseOptions();

    Open({QStringLiteral("select @@version")});
    // The version column has no name in the select, so it is taken by position. With no row, no
    // field or a null, ServerVersion keeps what it held.
    if (!m_query->GetEof() && m_query->Field(0) && !m_query->Field(0)->IsNull())
        options->ServerVersion = m_query->Field(0)->AsString();
    Done();

    // The name goes in as a string: a name from the settings can never
    // change the statement.
    Open({QStringLiteral("exec sp_helpdb ") + SQLString(m_connection->ConnectionOptions()->DatabaseName)});
    // Just the first row of the procedure's answer is used. The size is trimmed because it arrives
    // as padded text; without a row the four values stay untouched.
    if (!m_query->GetEof()) {
        options->Size = Str(m_query.get(), "DB_SIZE").trimmed();
        options->Status = Str(m_query.get(), "STATUS");
        options->Owner = Str(m_query.get(), "OWNER");
        options->Created = Str(m_query.get(), "CREATED");
    }
    Done();

    Open({QStringLiteral("select d.crdate, d.status, d.status2, d.status3"), QStringLiteral("from master.dbo.sysdatabases d"),
          QStringLiteral("where d.dbid = db_id()")});
    // Cleared before the row is looked at, so options of an earlier run can't survive when the
    // query returns nothing.
    options->DBOptions = {};
    if (!m_query->GetEof()) {
        // Each entry names a status column, the bit in it and the option that bit turns on. The
        // same mask means different things in different columns: 0x0400 is read only in STATUS and
        // the log service in STATUS3.
        static const struct
        {
            const char *Column;
            int Bit;
            TASEDBOption Option;
        } bits[] = {
            {"STATUS", 0x0004, asedboSelectIntoBulkCopyPllSort}, {"STATUS", 0x0008, asedboTruncLogOnChkpt},
            {"STATUS", 0x0010, asedboNoChkptOnRecovery},         {"STATUS", 0x0200, asedboDdlInTran},
            {"STATUS", 0x0400, asedboReadOnly},                  {"STATUS", 0x0800, asedboDboUseOnly},
            {"STATUS", 0x1000, asedboSingleUser},                {"STATUS", 0x2000, asedboAllowNullsByDefault},
            {"STATUS2", 0x0001, asedboAbortTranOnLogFull},       {"STATUS2", 0x0002, asedboNoFreeSpaceAcctg},
            {"STATUS2", 0x0004, asedboAutoIdentity},             {"STATUS2", 0x0008, asedboIdentityInNonUniqueIndex},
            {"STATUS2", 0x0040, asedboUniqueAutoIdentityIndex},  {"STATUS2", 0x0800, asedboDisableAliasAccess},
            {"STATUS3", 0x0400, asedboAsyncLogService},
        };
        // A bit that is not in the table is ignored. A STATUS of 0x0408, for example, matches
        // 0x0008 and 0x0400 and so includes truncate log on checkpoint and read only.
        for (const auto &b : bits)
            if (Int(m_query.get(), b.Column) & b.Bit)
                options->DBOptions.include(b.Option);
    }
    Done();
}

// Turns a catalogue type name with its sizes into the field's type. Built-in names win over user
// types; a name found in neither place leaves FieldType as it was. Both ExtractTyp, for the column
// inside a user type, and ExtractTbl use it, so a change here affects both.
void TASEDBExtract::ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale,
                               int Nullable)
{
    // Names are matched exactly as the catalogue writes them, in lower case. The unsigned integers
    // share the code of their signed partner and are told apart by the Unsigned flag alone.
    static const QHash<QString, TDBFieldType> types = {
        {QStringLiteral("bigint"), iftBigInt},       {QStringLiteral("binary"), iftBinary},
        {QStringLiteral("bit"), iftBit},             {QStringLiteral("char"), iftChar},
        {QStringLiteral("datetime"), iftDateTime},   {QStringLiteral("decimal"), iftDecimal},
        {QStringLiteral("float"), iftFloat},         {QStringLiteral("image"), iftImage},
        {QStringLiteral("int"), iftInteger},         {QStringLiteral("money"), iftMoney},
        {QStringLiteral("nchar"), iftNChar},         {QStringLiteral("ntext"), iftNText},
        {QStringLiteral("numeric"), iftNumeric},     {QStringLiteral("nvarchar"), iftNVarChar},
        {QStringLiteral("real"), iftReal},           {QStringLiteral("smalldatetime"), iftSmallDateTime},
        {QStringLiteral("smallint"), iftSmallInt},   {QStringLiteral("smallmoney"), iftSmallMoney},
        {QStringLiteral("sql_variant"), iftSqlVariant}, {QStringLiteral("sysname"), iftSysName},
        {QStringLiteral("text"), iftText},           {QStringLiteral("timestamp"), iftTimeStamp},
        {QStringLiteral("tinyint"), iftTinyInt},     {QStringLiteral("uniqueidentifier"), iftUniqueIdent},
        {QStringLiteral("varbinary"), iftVarBinary}, {QStringLiteral("varchar"), iftVarchar},
        {QStringLiteral("unichar"), iftUniChar},     {QStringLiteral("univarchar"), iftUniVarChar},
        {QStringLiteral("unitext"), iftUniText},     {QStringLiteral("ubigint"), iftBigInt},
        {QStringLiteral("uint"), iftInteger},        {QStringLiteral("usmallint"), iftSmallInt},
        {QStringLiteral("utinyint"), iftTinyInt}};
    const auto known = types.constFind(TypeName);
    if (known != types.constEnd()) {
        // For "ubigint" this gives iftBigInt with Unsigned set. "unichar", "univarchar" and
        // "unitext" also begin with "u" but are character types, so the test on "uni" keeps the
        // flag off.
        Fld->FieldType = known.value();
        // The catalogue names an unsigned integer type with a "u".
        Fld->Unsigned = TypeName.startsWith(u'u') && TypeName != QLatin1String("uniqueidentifier") &&
                        !TypeName.startsWith(QLatin1String("uni"));
    } else if (GetObjs() && GetObjs()->GetDomain(TypeName)) {
        // The type keeps its user type's name, and no length or precision is copied to the column,
        // since those are part of the type. This works just when ExtractTyp has already filed the
        // type.
        Fld->FieldType = iftDomain;
        Fld->Domain = TypeName;
    }
    // Sizes are set solely for types where they are part of the declaration. For int, datetime,
    // text and the like the catalogue's byte length is dropped, so it can't show up as a
    // difference.
    switch (Fld->FieldType) {
    case iftVarchar: case iftChar: case iftBinary: case iftVarBinary:
        // The sizes belong to the name looked up above. When that name was not a built-in one,
        // FieldType may still hold an earlier value, and the check keeps these sizes from being
        // attached to it.
        if (known != types.constEnd())
            Fld->Length = Length;
        break;
    case iftNChar: case iftNVarChar: case iftUniChar: case iftUniVarChar:
        // The catalogue counts bytes and these types are taken at two bytes per character: a
        // length of 40 becomes 20.
        if (known != types.constEnd())
            Fld->Length = Length / 2;
        break;
    case iftFloat: case iftNumeric: case iftDecimal:
        if (known != types.constEnd()) {
            Fld->Precision = Precision;
            Fld->Scale = Scale;
        }
        break;
    default:
        break;
    }
    // Any value but 0 counts as nullable. ExtractTbl passes the masked status bit, which is 0 or
    // 8, while ExtractTyp passes the allownulls column.
    Fld->Nullable = Nullable != 0;
}

// Reads an object's source from syscomments and stores it as its source text, with line breaks
// made uniform. ObjId must be set before the call, as it is the sole key of the query. An object
// without rows gets an empty text.
void TASEDBExtract::ObjHelpText(TDbObj *Obj)
{
    if (!Obj)
        return;
    // A query of its own, because the callers are in the middle of walking m_query; reusing that
    // one would lose their place.
    std::unique_ptr<TDBCQuery> q(m_connection->CreateQuery(nullptr));
    Open({QStringLiteral("Select c.id, c.colid, c.text"), QStringLiteral("from syscomments c"),
          QStringLiteral("where c.id = ") + QString::number(Obj->ObjId), QStringLiteral("order by c.colid")},
         q.get());
    QString text;
    // The server cuts long sources into pieces of fixed size, and a cut can fall inside a word.
    // The pieces are therefore joined in colid order with nothing between them, and trimming waits
    // until the text is whole.
    for (; !q->GetEof(); q->Next())
        text += Str(q.get(), "TEXT");
    Done(q.get());
    SetSourceText(Obj, Crlf(text).trimmed());
}

void TASEDBExtract::ExtractRul()
{
    AddToLog(QStringLiteral("Extracting rules..."));
    TObjs *side = GetObjs();
    // Check constraints carry the same object type 'R ' as rules. The outer join keeps the objects
    // that have no row in sysconstraints, which leaves the rules made by create rule; ExtractChk
    // reads the others.
    Open({QStringLiteral("select o.id, o.name"), QStringLiteral("from dbo.sysobjects o"),
          QStringLiteral("left join sysconstraints c on c.constrid = o.id"),
          QStringLiteral("where o.type = 'R ' and c.constrid is null")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *rul = new TRulData(side);
        rul->ObjId = Int(m_query.get(), "ID");
        rul->ObjName = Str(m_query.get(), "NAME");
        ObjHelpText(rul);
        FullLog(rul->ObjName);
        // Store takes the object over, so it is not to be deleted here. It comes after the name
        // and text are set, since the object is filed with them.
        Store(side, rul);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TASEDBExtract::ExtractDef()
{
    AddToLog(QStringLiteral("Extracting defaults..."));
    TObjs *side = GetObjs();
    // Defaults written inside a column definition are also objects of type 'D'. They are left out
    // when listed as constraints or when the name ends in the object's own id: id 1234567 with a
    // name such as "t_qty_1234567" is skipped. ExtractTbl reads those with their column.
    Open({QStringLiteral("select o.id, o.name"), QStringLiteral("from sysobjects o"),
          QStringLiteral("where (o.type = 'D')"), QStringLiteral("and o.id not in (select c.constrid from sysconstraints c)"),
          QStringLiteral("and o.name not like ('%' || Convert(varchar(20), o.id))")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *def = new TDefData(side);
        def->ObjId = Int(m_query.get(), "ID");
        def->ObjName = Str(m_query.get(), "NAME");
        ObjHelpText(def);
        // The body starts as the complete create default statement; ParseBodies goes over the same
        // text later.
        def->Body = def->SourceDefinition;
        FullLog(def->ObjName);
        Store(side, def);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TASEDBExtract::ExtractTyp()
{
    AddToLog(QStringLiteral("Extracting user datatypes..."));
    TObjs *side = GetObjs();
    // systypes is joined with itself: u is the user type, t the system type with the same storage
    // type and the same variable flag. Several system types can share one storage type, varchar,
    // nvarchar and sysname for instance, so the extra names are excluded to keep one row per user
    // type.
    Open({QStringLiteral("select u.name, t.name type_name,"), QStringLiteral("u.length, u.prec, u.scale, u.allownulls nullable"),
          QStringLiteral("from dbo.systypes u, dbo.systypes t"),
          QStringLiteral("where t.type = u.type and u.usertype > 100 and t.usertype < 100 and"),
          QStringLiteral("t.variable = u.variable and"), QStringLiteral("t.name not in ('sysname', 'intn', 'nvarchar', 'nchar')"),
          QStringLiteral("order by u.name")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *dmn = new TDmnData(side);
        dmn->ObjName = Str(m_query.get(), "NAME");
        const QString typeName = Str(m_query.get(), "TYPE_NAME");
        // The user type holds an inner column, and ColumnType fills that one as it would a table
        // column.
        TFldData *col = dmn->TypeColumn();
        ColumnType(col, typeName, Int(m_query.get(), "LENGTH"), Int(m_query.get(), "PREC"), Int(m_query.get(), "SCALE"),
                   Int(m_query.get(), "NULLABLE"));
        // Builds the type as one would write it: a varchar of 30 gives "VARCHAR(30)", a numeric of
        // 10 and 2 gives "NUMERIC(10,2)", an int stays "INT". The length is taken from the column,
        // so for the two-byte types it is already in characters.
        dmn->BaseTypeName = typeName.toUpper();
        if (col->Length > 0)
            dmn->BaseTypeName += u'(' + QString::number(col->Length) + u')';
        else if ((col->FieldType == iftNumeric || col->FieldType == iftDecimal) && col->Precision > 0)
            dmn->BaseTypeName += u'(' + QString::number(col->Precision) + u',' + QString::number(col->Scale) + u')';
        FullLog(dmn->ObjName);
        // Types go straight into the domain list by name. Add refuses a name that is taken, and
        // the rejected object then still belongs to this loop.
        if (!side->List(okDomains).Add(dmn->ObjName, dmn))
            delete dmn;
        dbcMsg::ProcessMessages();
    }
    Done();
}

// --- tables, views, routines ------------------------------------------------------

void TASEDBExtract::ExtractTbl()
{
    AddToLog(QStringLiteral("Extracting tables..."));
    TObjs *side = GetObjs();
    // The column query is set up once with an :ID parameter and opened again for each table. It
    // has to be separate from m_query, which still stands on the table row.
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    *columns->GetSQL() = QStringList{
        QStringLiteral("select c.colid, c.name COLUMN_NAME, t.name TYPE_NAME, Nulls = convert(int, (c.status & 8)),"),
        QStringLiteral("c.length, c.cdefault, def_text = cc.text,"), QStringLiteral("c.status, t.prec, t.scale,"),
        QStringLiteral("c.prec cprec, c.scale cscale, r.name rule_name"), QStringLiteral("from syscolumns c"),
        QStringLiteral("left join systypes t on t.usertype=c.usertype"),
        QStringLiteral("left join sysobjects d on d.id = c.cdefault"), QStringLiteral("left join syscomments cc on cc.id = d.id"),
        // The rule bound to the column (sp_bindrule); a column's check
        // constraint is kept in the same column.
        QStringLiteral("left join sysobjects r on r.id = c.domain and r.type = 'R '"),
        QStringLiteral("and r.id not in (select k.constrid from sysconstraints k)"),
        QStringLiteral("where c.id = :ID"), QStringLiteral("order by c.colid")};
    Open({QStringLiteral("Select o.id, o.name, u.name uname, o.sysstat2"), QStringLiteral("from dbo.sysobjects o, dbo.sysusers u"),
          QStringLiteral("where o.type = 'U ' and u.uid = o.uid"), QStringLiteral("order by o.name, u.name")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto tbl = std::make_unique<TTblData>(side);
        tbl->ObjName = Str(m_query.get(), "NAME");
        tbl->OwnerName = Str(m_query.get(), "UNAME");
        tbl->ObjId = Int(m_query.get(), "ID");
        // The locking scheme's bit of sysstat2.
        const int status2 = Int(m_query.get(), "SYSSTAT2");
        // The bits are tested from the highest down and the first one set decides, so 0x4000 gives
        // "datapages". With none of the three set the scheme stays empty.
        tbl->LockScheme = status2 & 0x8000   ? QStringLiteral("datarows")
                          : status2 & 0x4000 ? QStringLiteral("datapages")
                          : status2 & 0x2000 ? QStringLiteral("allpages")
                                             : QString();
        // The query is closed before the parameter changes, so that opening it runs the select
        // again for the new table.
        columns->Close();
        columns->ParamByName(QStringLiteral("ID"))->SetValue(tbl->ObjId);
        columns->Open();
        for (; !columns->GetEof(); columns->Next()) {
            TDBCQuery *c = columns.get();
            auto fld = std::make_unique<TFldData>(side);
            fld->TableName = tbl->ObjName;
            // A plain back pointer. It stays valid when the table is released to Store further
            // down, because the object itself does not move.
            fld->Owner = tbl.get();
            fld->ObjName = Str(c, "COLUMN_NAME");
            // Precision and scale come from the column (CPREC, CSCALE); the select also returns
            // those of the type, and the aliases keep the two pairs apart. NULLS is the status
            // masked with 8.
            ColumnType(fld.get(), Str(c, "TYPE_NAME"), Int(c, "LENGTH"), Int(c, "CPREC"), Int(c, "CSCALE"), Int(c, "NULLS"));
            // A column default ("DEFAULT 0") and a bound one ("create
            // default d_zero as 0") give their value.
            static const QRegularExpression bound(QStringLiteral("^\\s*create\\s+default\\s+\\S+\\s+as\\s+(.*)$"),
                                                  QRegularExpression::CaseInsensitiveOption |
                                                      QRegularExpression::DotMatchesEverythingOption);
            // The text comes from syscomments for either sort of default. One that neither starts
            // with DEFAULT nor matches the create statement is kept as it stands, and a column
            // without a default leaves DefaultValue alone.
            QString def = Str(c, "DEF_TEXT");
            if (!def.isEmpty()) {
                // Seven is the length of the word DEFAULT, so "DEFAULT 0" leaves "0". The
                // expression for bound defaults lets the dot match line breaks, so a value that
                // runs over several lines is kept whole.
                if (def.trimmed().toUpper().startsWith(QLatin1String("DEFAULT")))
                    def = def.trimmed().mid(7).trimmed();
                else if (const QRegularExpressionMatch m = bound.match(def); m.hasMatch())
                    def = m.captured(1).trimmed();
                fld->DefaultValue = def;
            }
            fld->BoundRule = Str(c, "RULE_NAME");
            // ASE counts an identity column from 1 by 1.
            if (Int(c, "STATUS") & 0x80) {
                // Has to follow ColumnType, which has already set Nullable from the status; an
                // identity column is made not nullable here whatever that gave.
                fld->Identity = true;
                fld->IdentitySeed = 1;
                fld->IdentityIncrement = 1;
                fld->Nullable = false;
            }
            // The count before adding gives positions from 0: the first column gets 0, the second
            // 1. They follow the colid order of the query, not the colid itself, which may have
            // gaps after a dropped column.
            fld->Position = tbl->Fields.Count();
            tbl->Fields.Add(std::move(fld));
        }
        columns->Close();
        FullLog(tbl->ObjName);
        // Filed after its columns are complete, and release hands the ownership to Store.
        Store(side, tbl.release());
        dbcMsg::ProcessMessages();
        // The stop is tested after the table is filed, so the model holds whole tables only. The
        // loop is left with break rather than return so that Done still runs.
        if (TerminateRunning)
            break;
    }
    Done();
}

void TASEDBExtract::ExtractViw()
{
    AddToLog(QStringLiteral("Extracting views..."));
    TObjs *side = GetObjs();
    Open({QStringLiteral("Select o.id, o.name"), QStringLiteral("from sysobjects o"), QStringLiteral("where o.type = 'V '"),
          QStringLiteral("order by o.name")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *viw = new TViwData(side);
        viw->ObjId = Int(m_query.get(), "ID");
        viw->ObjName = Str(m_query.get(), "NAME");
        // Just the create view statement is fetched here; ParseBodies has the parser read it when
        // the other objects are in place.
        ObjHelpText(viw);
        FullLog(viw->ObjName);
        Store(side, viw);
        dbcMsg::ProcessMessages();
        if (TerminateRunning)
            break;
    }
    Done();
}

void TASEDBExtract::ExtractPrc()
{
    AddToLog(QStringLiteral("Extracting procedures..."));
    TObjs *side = GetObjs();
    // Procedures and SQL functions are read together and filed as one kind of object, with
    // IsFunction telling them apart. The 'P ' carries a blank because the type column is two
    // characters wide.
    Open({QStringLiteral("Select o.id, o.name, o.type"), QStringLiteral("from sysobjects o"),
          QStringLiteral("where o.type in ('P ','FN','SF')"), QStringLiteral("order by o.name")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *prc = new TPrcData(side);
        prc->ObjId = Int(m_query.get(), "ID");
        prc->ObjName = Str(m_query.get(), "NAME");
        // A SQL function is 'SF' (and 'FN' on servers that share SQL
        // Server's codes).
        const QString type = Str(m_query.get(), "TYPE");
        prc->IsFunction = type == QLatin1String("FN") || type == QLatin1String("SF");
        ObjHelpText(prc);
        FullLog(prc->ObjName);
        Store(side, prc);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TASEDBExtract::ExtractTrg()
{
    AddToLog(QStringLiteral("Extracting triggers..."));
    TObjs *side = GetObjs();
    // The query gives name and owner and no more. The table and the events of the trigger stand in
    // its source text, which ParseBodies reads afterwards.
    Open({QStringLiteral("select o.id, o.name TRG_NAME, u.name USR_NAME"), QStringLiteral("from dbo.sysobjects o, dbo.sysusers u"),
          QStringLiteral("where o.type = 'TR' and u.uid = o.uid"), QStringLiteral("order by o.name")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *trg = new TTrgData(side);
        trg->ObjId = Int(m_query.get(), "ID");
        trg->ObjName = Str(m_query.get(), "TRG_NAME");
        trg->OwnerName = Str(m_query.get(), "USR_NAME");
        ObjHelpText(trg);
        FullLog(trg->ObjName);
        Store(side, trg);
        dbcMsg::ProcessMessages();
    }
    Done();
}

// --- indexes and constraints -------------------------------------------------------

QStringList TASEDBExtract::IndexQuery(const QStringList &Filter) const
{
    // An index has its key columns spread over numbered result columns: for n = 2 the lines are
    // "c2 = index_col(o.name, i.indid, 2)," and "o2 = index_colorder(o.name, i.indid, 2),". Every
    // line may end in a comma because i.indid and i.status follow them.
    QStringList lines{QStringLiteral("select i.name idx_name, o.name tbl_name, i.status2, i.keys1,")};
    for (int n = 1; n <= 16; ++n)
        lines << QStringLiteral("c%1 = index_col(o.name, i.indid, %1),").arg(n);
    for (int n = 1; n <= 16; ++n)
        lines << QStringLiteral("o%1 = index_colorder(o.name, i.indid, %1),").arg(n);
    lines << QStringLiteral("i.indid, i.status") << QStringLiteral(" from dbo.sysindexes i")
          << QStringLiteral("join dbo.sysobjects o on o.id = i.id and (o.type = 'U ')");
    return lines + Filter;
}

// Files the rows of an open IndexQuery and then closes it, so the callers just open. A negative
// KeyType makes plain indexes; any other value is taken as the constraint type, which is why
// callers pass -1, ctPKey or ctUnique.
void TASEDBExtract::ReadIndexRows(int KeyType)
{
    TObjs *side = GetObjs();
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        // Walks the sixteen possible key columns of the current row in key order and hands each
        // one that exists to Take, with 2 for descending and 0 for ascending. Empty places are
        // passed over: an index on (a, b desc) calls Take with a, 0 and b, 2.
        const auto eachColumn = [&](const std::function<void(const QString &, int)> &Take) {
            for (int n = 1; n <= 16; ++n) {
                const QString name = Str(q, QStringLiteral("C%1").arg(n).toLatin1().constData());
                if (name.isEmpty())
                    continue;
                const bool desc = Str(q, QStringLiteral("O%1").arg(n).toLatin1().constData()) == QLatin1String("DESC");
                // As the catalogue keeps it, as its column is read: the
                // server tells names apart by case unless its sort order
                // says otherwise.
                Take(name, desc ? 2 : 0);
            }
        };
        if (KeyType < 0) {
            auto *idx = new TIdxData(side);
            idx->ObjName = Str(q, "IDX_NAME");
            idx->TblName = Str(q, "TBL_NAME");
            idx->Clustered = Int(q, "INDID") == 1;
            // Bit 0x2 of status marks a unique index. It is a different column from status2, where
            // the same bit means that the index serves a constraint.
            idx->Unique = (Int(q, "STATUS") & 0x2) != 0;
            eachColumn([&](const QString &name, int order) {
                // The order is written for descending columns only; an ascending one keeps the
                // value a new column starts with.
                TFldData *seg = idx->Flds.AddNew(idx, name);
                if (order)
                    seg->SortOrder = order;
            });
            FullLog(idx->ObjName);
            Store(side, idx);
        } else {
            // The server carries a key constraint as an index, so the index name serves as the
            // constraint's name. The sort order is ignored and the columns are kept as plain
            // names.
            auto *ctr = new TCtrData(side);
            ctr->SetCtType(TConstraintType(KeyType));
            ctr->ObjName = Str(q, "IDX_NAME");
            ctr->SetTblName(Str(q, "TBL_NAME"));
            ctr->Clustered = Int(q, "INDID") == 1;
            eachColumn([&](const QString &name, int) { ctr->Fields << name; });
            // Runs once name, table and columns are set, and before the constraint is logged and
            // filed. The foreign keys and checks below keep the same order.
            ctr->ASECheckSysName();
            FullLog(ctr->Def());
            Store(side, ctr);
        }
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TASEDBExtract::ExtractIdx()
{
    AddToLog(QStringLiteral("Extracting indexes..."));
    // Index id 0 stands for the table's own data and 255 for its text and image pages, so both
    // ends are cut off. The two low bits of status2 mark indexes that serve a constraint; these
    // are left to the next two readers.
    Open(IndexQuery({QStringLiteral("where i.indid > 0 and i.indid < 255 and ((i.status2 & 0x03) = 0)")}));
    ReadIndexRows(-1);
}

void TASEDBExtract::Extract_PK()
{
    AddToLog(QStringLiteral("Extracting primary keys..."));
    // Bit 0x2 of status2 says that a key constraint made the index, and 2048 in status that it is
    // the primary key. ExtractUnq asks for the same first bit with 2048 clear, so no index is read
    // as both.
    Open(IndexQuery({QStringLiteral("where i.indid > 0 and i.indid < 255"),
                     QStringLiteral("and (i.status2 & 0x2 = 0x02) and i.status & 2048 = 2048")}));
    ReadIndexRows(ctPKey);
}

void TASEDBExtract::ExtractUnq()
{
    AddToLog(QStringLiteral("Extracting unique constraints..."));
    Open(IndexQuery({QStringLiteral("where i.indid > 0 and i.indid < 255"),
                     QStringLiteral("and (i.status2 & 0x2 = 0x02) and i.status & 2048 = 0")}));
    ReadIndexRows(ctUnique);
}

void TASEDBExtract::Extract_FK()
{
    AddToLog(QStringLiteral("Extracting foreign keys..."));
    TObjs *side = GetObjs();
    // sysreferences keeps a foreign key in one row with up to sixteen column ids for each side.
    // col_name turns them into the names f1 to f16 and r1 to r16. The last r line must end without
    // a comma, as the from clause follows.
    QStringList lines{QStringLiteral("select id = r.constrid, r.indexid, fkname = o1.name,"),
                      QStringLiteral("tblname = t1.name, reftblname = t2.name,")};
    for (int n = 1; n <= 16; ++n)
        lines << QStringLiteral("f%1 = col_name(r.tableid, r.fokey%1),").arg(n);
    for (int n = 1; n <= 16; ++n)
        lines << QStringLiteral("r%1 = col_name(r.reftabid, r.refkey%1)").arg(n) + (n < 16 ? QStringLiteral(",") : QString());
    lines << QStringLiteral("from sysreferences r") << QStringLiteral("join sysobjects o1 on o1.id = r.constrid")
          << QStringLiteral("join sysobjects t1 on t1.id = r.tableid and t1.type = 'U ' ")
          << QStringLiteral("join sysobjects t2 on t2.id = r.reftabid");
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto *ctr = new TCtrData(side);
        ctr->SetCtType(ctFKey);
        ctr->ObjId = Int(q, "ID");
        ctr->ObjName = Str(q, "FKNAME");
        ctr->SetTblName(Str(q, "TBLNAME"));
        ctr->SetRefTblName(Str(q, "REFTBLNAME"));
        for (int n = 1; n <= 16; ++n) {
            // Unused places come back empty and are skipped. Both lists are filled in key order,
            // so the column at an index of Fields refers to the one at the same index of RefFlds.
            const QString f = Str(q, QStringLiteral("F%1").arg(n).toLatin1().constData());
            if (!f.isEmpty())
                ctr->Fields << f;
            const QString r = Str(q, QStringLiteral("R%1").arg(n).toLatin1().constData());
            if (!r.isEmpty())
                ctr->RefFlds << r;
        }
        ctr->ASECheckSysName();
        FullLog(ctr->Def());
        Store(side, ctr);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TASEDBExtract::ExtractChk()
{
    AddToLog(QStringLiteral("Extracting check constraints..."));
    TObjs *side = GetObjs();
    // The type 'R ' is shared with rules; the inner join to sysconstraints and the 0x80 status bit
    // narrow it to check constraints, and t.type to those of user tables.
    Open({QStringLiteral("select o.id, cname = o.name, tname = t.name, cc.text"), QStringLiteral("from sysobjects o"),
          QStringLiteral("join sysconstraints c on c.constrid = o.id"), QStringLiteral("join sysobjects t on t.id = c.tableid"),
          QStringLiteral("join syscomments cc on cc.id = o.id"),
          QStringLiteral("where o.type = 'R ' and t.type = 'U ' and ((c.status & 0x80) <> 0)")});
    // A long check text comes in several rows of one constraint: they are
    // joined in the order they come (the catalogue's row order).
    TCtrData *last = nullptr;
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        const int id = Int(q, "ID");
        // The constraint is held back while rows with its id keep coming. For ids 7, 7, 9 the
        // first row creates 7, the second adds its text, the third files 7 and starts 9, and 9 is
        // filed after the loop.
        if (last && last->ObjId == id) {
            SetSourceText(last, last->SourceDefinition + Crlf(Str(q, "TEXT")));
            continue;
        }
        auto *ctr = new TCtrData(side);
        ctr->SetCtType(ctCheck);
        ctr->ObjId = id;
        ctr->ObjName = Str(q, "CNAME");
        ctr->SetTblName(Str(q, "TNAME"));
        SetSourceText(ctr, Crlf(Str(q, "TEXT")));
        ctr->ASECheckSysName();
        if (last) {
            FullLog(last->Def());
            Store(side, last);
        }
        last = ctr;
        dbcMsg::ProcessMessages();
    }
    // No further row arrives to push out the last constraint, so it is filed here. With an empty
    // result there is none.
    if (last) {
        FullLog(last->Def());
        Store(side, last);
    }
    Done();
}

// --- security ---------------------------------------------------------------------------

void TASEDBExtract::ExtractRolUsr()
{
    TObjs *side = GetObjs();
    AddToLog(QStringLiteral("Extracting roles..."));
    // The first half finds the roles known to this database, the second those held by logins that
    // have a user in it. Ids below 32 belong to the server's own roles. The rows also differ by
    // suid, so a role can appear several times under one name.
    Open({QStringLiteral("select u.name, r.id srid, u.suid, sr.password"), QStringLiteral("from sysusers u"),
          QStringLiteral("join sysroles r on r.lrid = u.uid"), QStringLiteral("join master.dbo.syssrvroles sr on sr.srid = r.id"),
          QStringLiteral("where sr.srid >= 32 and u.uid = u.gid"), QStringLiteral("union"),
          QStringLiteral("select r.name, lr.srid, lr.suid, r.password"), QStringLiteral("from master.dbo.sysloginroles lr"),
          QStringLiteral("join master.dbo.syssrvroles r on r.srid = lr.srid"),
          QStringLiteral("join master.dbo.syslogins l on l.suid = lr.suid"), QStringLiteral("join sysusers u on u.suid = lr.suid"),
          QStringLiteral("where lr.srid >= 32")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *rol = new TRolData(side);
        rol->UserType = usrRol;
        rol->ObjName = Str(m_query.get(), "NAME");
        FullLog(rol->ObjName);
        Store(side, rol);
        dbcMsg::ProcessMessages();
    }
    Done();

    AddToLog(QStringLiteral("Extracting logins/users..."));
    // The *= is the server's older outer join: a user without a matching login or group still
    // gives a row. The uid range leaves out public and dbo at the low end, and groups and roles
    // above 16383.
    Open({QStringLiteral("SELECT sl.name lname, su.name uname, sg.name gname"),
          QStringLiteral("FROM sysusers su, sysusers sg, master.dbo.syslogins sl"),
          QStringLiteral("WHERE su.uid  <= 16383 AND su.uid   > 1"), QStringLiteral("AND su.suid *= sl.suid AND su.gid  *= sg.uid")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *login = new TRolData(side);
        login->UserType = usrLgn;
        login->ObjName = Str(m_query.get(), "LNAME");
        FullLog(login->ObjName);
        // Several users of one login: the login is filed once.
        Store(side, login);
        // The user refers to its login and its group by name, not by pointer, so it does not
        // matter which object of a shared login was kept.
        auto *user = new TRolData(side);
        user->UserType = usrUsr;
        user->ObjName = Str(m_query.get(), "UNAME");
        user->GroupName = Str(m_query.get(), "GNAME");
        user->LoginName = Str(m_query.get(), "LNAME");
        FullLog(user->ObjName);
        Store(side, user);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TASEDBExtract::ExtractGnt()
{
    TObjs *side = GetObjs();
    AddToLog(QStringLiteral("Extracting privileges..."));
    // Each grant below goes through here, which makes this the one place that settles who owns it:
    // the model when AddGrant returns the same object, otherwise this function. The grant must not
    // be touched after the call.
    const auto file = [&](TGntData *gnt) {
        FullLog(gnt->Def());
        // A grant merged into one filed before is freed.
        if (side->AddGrant(gnt) != gnt)
            delete gnt;
    };
    // First the role memberships. Each is filed as a grant whose object is the role and whose
    // grantee is the database user of the login that holds it.
    Open({QStringLiteral("select lr.srid, lr.suid, r.name rname, l.name lname, u.name uname"),
          QStringLiteral("from master.dbo.sysloginroles lr"), QStringLiteral("join master.dbo.syssrvroles r on r.srid = lr.srid"),
          QStringLiteral("join master.dbo.syslogins l on l.suid = lr.suid"), QStringLiteral("join sysusers u on u.suid = lr.suid"),
          QStringLiteral("where lr.srid >= 32")});
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *gnt = new TGntData(side);
        gnt->Grantee = Str(m_query.get(), "UNAME");
        gnt->ObjectName = Str(m_query.get(), "RNAME");
        // The numbers are those passed to read below: 13 stands for a role and 8 for a user.
        gnt->ObjectType = 13;
        gnt->GranteeType = 8;
        file(gnt);
        dbcMsg::ProcessMessages();
    }
    Done();

    // Action codes of sysprotects with the privilege each stands for. A code that is not listed
    // here is reported through DoErrorMessage together with its number.
    static const QHash<int, TGrantPrivilege> actions = {
        {151, gntReferences},      {193, gntSelect},         {195, gntInsert},         {196, gntDelete},
        {197, gntUpdate},          {198, gntCreateTable},    {203, gntCreateDatabase}, {207, gntCreateView},
        {222, gntCreateProcedure}, {224, gntExecute},        {228, gntDumpDatabase},   {233, gntCreateDefault},
        {235, gntDumpTransaction}, {236, gntCreateRule},     {282, gntDeleteStatistics}, {320, gntTruncateTable},
        {326, gntUpdateStatistics}};
    // Files the rows of the open query and closes it. Both privilege queries must therefore return
    // the same names: UNAME, ONAME, OTYPE, ACTION and PROTECTTYPE.
    const auto read = [&](int GranteeType) {
        for (; !m_query->GetEof(); m_query->Next()) {
            TDBCQuery *q = m_query.get();
            // protecttype 0 grants with grant option, 1 grants, 2 revokes:
            // a revoke filed as a grant would give the right away.
            const int protect = Int(q, "PROTECTTYPE");
            if (protect == 2)
                continue;
            auto *gnt = new TGntData(side);
            gnt->Grantee = Str(q, "UNAME");
            gnt->GranteeType = GranteeType;
            gnt->ObjectName = Str(q, "ONAME");
            const QString type = Str(q, "OTYPE");
            // The codes are compared with their padding blank, so "P" alone would not match. A
            // right without an object, such as create table (198), finds no row in the outer join
            // to sysobjects and ends as -1.
            gnt->ObjectType = type == QLatin1String("P ") ? 5
                              : type == QLatin1String("U ") ? 0
                              : type == QLatin1String("V ") ? 1
                              : type == QLatin1String("TR") ? 2
                                                             : -1;
            // Revokes are gone by now, which leaves 0 and 1: protecttype 0 sets the option, 1 does
            // not.
            gnt->GrantOption = protect == 0 ? 1 : 0;
            const int action = Int(q, "ACTION");
            const auto known = actions.constFind(action);
            if (known == actions.constEnd())
                DoErrorMessage(QStringLiteral("Unknown privige value on grant decode: ") + QString::number(action));
            gnt->Privileges.include(known == actions.constEnd() ? gntSelect : known.value());
            // Each row brings a single action, so select and insert for one user on one table
            // arrive as two grants, which AddGrant may join.
            file(gnt);
            dbcMsg::ProcessMessages();
        }
        Done();
    };
    // Rights given to roles. sysroles links the role to its entry in sysusers, and the entries of
    // groups and roles are those whose uid equals their gid.
    Open({QStringLiteral("select p.id, p.uid, u.gid, r.id srid, p.action, p.protecttype, p.columns, p.grantor,"),
          QStringLiteral("u.name uname, o.name oname, o.type otype, ug.name ugname"), QStringLiteral("from sysprotects p"),
          QStringLiteral("join sysusers u on u.uid = p.uid"), QStringLiteral("join sysroles r on r.lrid = u.uid and r.id >= 32"),
          QStringLiteral("left join sysobjects o on o.id = p.id"), QStringLiteral("left join sysusers ug on ug.uid = p.grantor"),
          QStringLiteral("where u.uid = u.gid")});
    read(13);
    // Rights given to users, within the same uid range as in ExtractRolUsr. The inner join to
    // syslogins leaves out users that have no login on the server.
    Open({QStringLiteral("select p.id, p.uid, u.suid, u.name uname, p.action, p.protecttype,"),
          QStringLiteral("p.grantor, ug.name ugname, o.name oname, o.type otype"), QStringLiteral("from dbo.sysprotects p"),
          QStringLiteral("join dbo.sysusers u on u.uid = p.uid"), QStringLiteral("join master.dbo.syslogins sl on sl.suid = u.suid"),
          QStringLiteral("left join dbo.sysusers ug on ug.uid = p.grantor"), QStringLiteral("left join dbo.sysobjects o on o.id = p.id"),
          QStringLiteral("where u.uid > 1 and u.uid <= 16383")});
    read(8);
    // Sorted once, after the memberships and both privilege queries are in.
    side->SortGrants();
}

// --- dependencies and texts -------------------------------------------------------------

TDbObj *TASEDBExtract::ObjByID(int Id) const
{
    if (Id == 0 || !GetObjs())
        return nullptr;
    for (TObjKindList kind : {okRules, okDefaults, okDomains, okTables, okIndexes, okViews, okProcedures, okTriggers,
                              okConstraints}) {
        const TObjList &list = GetObjs()->List(kind);
        for (int i = 0; i < list.Count(); ++i)
            if (list.Object(i)->ObjId == Id)
                return list.Object(i);
    }
    return nullptr;
}

void TASEDBExtract::ExtractDependencies()
{
    AddToLog(QStringLiteral("Extracting dependencies..."));
    // Just tables, views, triggers and procedures are considered, on both ends of the link: d.id
    // is the object that depends, d.depid the one it uses.
    Open({QStringLiteral("select d.id, d.depid, o1.type, o2.type, o1.name o1name, o2.name o2name"), QStringLiteral("from sysdepends d"),
          QStringLiteral("join sysobjects o1 on o1.id = d.id and o1.type in('U ', 'V ','TR', 'P ')"),
          QStringLiteral("join sysobjects o2 on o2.id = d.depid and o2.type in('U ', 'V ','TR', 'P ')")});
    for (; !m_query->GetEof(); m_query->Next()) {
        TDbObj *obj = ObjByID(Int(m_query.get(), "ID"));
        TDbObj *dep = ObjByID(Int(m_query.get(), "DEPID"));
        // Either end may be missing when its kind was not selected, and such a row is passed over.
        // sysdepends can list one pair several times, so an existing link is looked for before a
        // new one is made.
        if (obj && dep && !obj->FindDependsOn(dep, QString()))
            GetObjs()->LinkDepend(obj, dep, QString(), 0, 0);
    }
    Done();
}

// Has the ASE parser read the stored source texts again, which fills in what the catalogue queries
// did not give. It needs the filled lists, as the parser works on the same model.
void TASEDBExtract::ParseBodies()
{
    TObjs *side = GetObjs();
    AddToLog(QStringLiteral("Parsing bodies..."));
    TASEParser parser(side);
    // Errors found in a body reach the same handler as those of the extraction.
    parser.OnErrorMessage = OnErrorMessage;
    const auto parseList = [&](TObjKindList Kind) {
        const TObjList &list = side->List(Kind);
        // The count is asked for on each pass, so an object that parsing adds to the end of the
        // list would be visited too.
        for (int i = 0; i < list.Count(); ++i) {
            parser.ParseObjText(list.Object(i));
            dbcMsg::ProcessMessages();
        }
    };
    parseList(okRules);
    parseList(okDefaults);
    parseList(okIndexes);
    // Reading a constraint again may change what its key is made of.
    parseList(okConstraints);
    // Done when the whole list has been read, as changing the keys during a walk by index could
    // skip or repeat a constraint.
    side->List(okConstraints).Rekey();
    parseList(okViews);
    parseList(okProcedures);
    parseList(okTriggers);
    AddToLog(QStringLiteral("Linking dependencies..."));
    // Runs after the last list, so that a body can be linked to an object whose own text was read
    // later.
    parser.Link_Depend();
    // The parser is a local object, so its messages are copied out before it goes.
    GetMsgManager().CopyFrom(&parser.MsgManager());
}
