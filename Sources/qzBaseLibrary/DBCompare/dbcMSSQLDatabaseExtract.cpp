/*
 * Reads the schema of a SQL Server database from its catalogue into the model of one side of a
 * comparison. ExtractDatabase passes ExtractDB on as the work to do; that reads the header first
 * and then runs a fixed table of stages, gated by the object kinds asked for. A stage picks its
 * query for one of two catalogues, the sys views when Is2005 holds and sysobjects with its
 * relatives otherwise, and turns the rows into model objects. The stages share m_query, so work
 * inside a row loop uses a query of its own. Later stages build on earlier ones, and body parsing
 * comes last.
 */
#include "dbcMSSQLDatabaseExtract.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Def.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Rul.h"
#include "dbcComp_Sch.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCatalogueRow.h"
#include "dbcConnectedExtract.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMSSQLParser.h"
#include "dbcMsg.h"
#include "dbcMsgMngr.h"
#include "dbcParser.h"

#include <QtCore/QRegularExpression>

namespace {

// The two creation-setting columns of an object id column.
QStringList CreationFlags(const QString &IdColumn, bool MoreColumns)
{
    // Each entry is one line of a select list. With MoreColumns the second line ends in a comma,
    // so that another column can follow; without it the caller goes on with "from". The aliases QI
    // and AN are what the row loops read.
    return {QStringLiteral("objectproperty(%1, 'ExecIsQuotedIdentOn') QI,").arg(IdColumn),
            QStringLiteral("objectproperty(%1, 'ExecIsAnsiNullsOn') AN").arg(IdColumn) +
                (MoreColumns ? QStringLiteral(",") : QString())};
}

// Condition that drops objects shipped with the server. objectproperty answers null for an id it
// cannot resolve, and isnull turns that into 1, so such rows are dropped together with the shipped
// ones. The text starts with "and", so the query must already have its where clause.
QString NotShipped(const QString &IdColumn)
{
    return QStringLiteral("and isnull(objectproperty(%1, 'ISMSShipped'), 1) <> 1").arg(IdColumn);
}

// The sub-select of a 2005 main query that brings one extended property.
QStringList PropertyColumn(const char *Property, const QString &Levels)
{
    // The first line stops after the schema argument, and Levels closes the call and names the
    // column, so the two lines must stay next to each other. The surrounding query has to provide
    // the schema under the alias s.
    return {QStringLiteral("(select value from [fn_listextendedproperty] ('%1', 'SCHEMA', s.name,")
                .arg(QLatin1String(Property)),
            Levels};
}

// Fills the level 1 pair of the property call: the kind as a literal and the name as a column of
// the outer query, for example TYPE and t.name. The two nulls leave level 2 open. The text ends in
// a comma, so another column has to follow.
QStringList DescriptionColumn(const QString &Kind, const QString &NameColumn)
{
    return PropertyColumn("MS_Description",
                          QStringLiteral(" '%1', %2, null, null)) as description,").arg(Kind, NameColumn));
}

// Same shape as DescriptionColumn, for the property that SQL Server's tools put on their own
// objects, such as the diagram table; the table and procedure stages skip objects that carry it.
// The alias is a parameter because those two stages read the column under different spellings.
QStringList MsToolsColumn(const QString &Kind, const QString &NameColumn, const char *Alias)
{
    return PropertyColumn("microsoft_database_tools_support",
                          QStringLiteral(" '%1', %2, null, null)) as %3,").arg(Kind, NameColumn, QLatin1String(Alias)));
}

} // namespace

using namespace dbcCatalogueRow;

TMSSQLDBExtract::TMSSQLDBExtract(QObject *Owner) : TCatalogueExtract(Owner)
{
    // The positions in the stage table of ExtractDB run up to this maximum.
    ProgressMax = 16;
    ProgressPos = 0;
    DatabaseType = dbMSSQL;
}

TMSSQLDBExtract::~TMSSQLDBExtract() = default;

int TMSSQLDBExtract::GetSQLServerVersion() const
{
    // Without a model to ask, the 2000 catalogue is assumed, so Is2005 answers false.
    return GetObjs() ? int(GetObjs()->MSSQLServerOptions.SQLServerVersion) : int(st_MSSQL2000);
}

int TMSSQLDBExtract::GetCmptLevel() const
{
    // ExtractHeader stores the level, so the answer is of use only once the header has been read.
    // Without a model it is 0, which is below the 90 that the inline property columns ask for.
    return GetObjs() ? GetObjs()->MSSQLServerOptions.DatabaseOptions()->CompatibilityLevel : 0;
}

bool TMSSQLDBExtract::Is2005() const
{
    // Decides between the two catalogues. The version comes from the options of the model, which
    // this class reads but does not set; what the connected server says of itself is kept apart in
    // m_productMajor, and ExtractIdx needs both.
    return GetSQLServerVersion() == st_MSSQL2005;
}

bool TMSSQLDBExtract::ExtractDatabase()
{
    // m_connection and m_query go to the helper by name here, and ExtractDB and its stages use
    // both without testing them. They must therefore run from inside this callback and not be
    // called on a fresh object.
    return dbcConnectedExtract::ExtractDatabase(*this, m_connection, QStringLiteral("TMSSQLDBExtract"), dbMSSQL, m_query,
                                                [this](TObjs *) { ExtractDB(); }, QStringLiteral("Starting"));
}

void TMSSQLDBExtract::ExtractDB()
{
    // Has to come first: the stages read the compatibility level, the collation and the product
    // version that it stores.
    ExtractHeader();
    const TCmpObjSetType objects = GetCompareObjects();
    // Text is the progress caption, Gated tells whether Kind must be among the requested kinds,
    // Run lists the steps in the order they are called, and Position is passed to Step when the
    // stage is through. For the two stages that are not gated Kind has no meaning, and coDomain
    // merely fills the place.
    struct Stage
    {
        const char *Text;
        bool Gated;
        TCmpObjType Kind;
        std::vector<void (TMSSQLDBExtract::*)()> Run;
        int Position;
    };
    // The order matters. Types come before tables because ColumnType may ask the model for a
    // domain; tables and views come before triggers, which look up their owner there; tables also
    // come before the checks stage, which marks columns with bound defaults and rules.
    // Dependencies come last because they join objects that are already stored. That last stage
    // runs even for a narrow choice of kinds and works with whatever the lists hold.
    const Stage stages[] = {
        {"Schemas", false, coDomain, {&TMSSQLDBExtract::ExtractSch}, 0},
        {"Types", true, coDomain,
         {&TMSSQLDBExtract::ExtractRul, &TMSSQLDBExtract::ExtractDef, &TMSSQLDBExtract::ExtractTyp}, 2},
        {"Tables", true, coTable, {&TMSSQLDBExtract::ExtractTbl}, 3},
        {"Views", true, coView, {&TMSSQLDBExtract::ExtractViw}, 4},
        {"Procedures", true, coProcedure, {&TMSSQLDBExtract::ExtractPrc}, 5},
        {"Triggers", true, coTrigger, {&TMSSQLDBExtract::ExtractTrg}, 6},
        {"Indexes", true, coIndex, {&TMSSQLDBExtract::ExtractIdx}, 7},
        {"Primary keys", true, coPrimaryKey, {&TMSSQLDBExtract::Extract_PK}, 8},
        {"Unique's", true, coUnique, {&TMSSQLDBExtract::ExtractUnq}, 9},
        {"Foreign keys", true, coForeignKey, {&TMSSQLDBExtract::Extract_FK}, 10},
        {"Checks", true, coCheck, {&TMSSQLDBExtract::ExtractChk, &TMSSQLDBExtract::ExtractCdf}, 11},
        {"Roles", true, coRole, {&TMSSQLDBExtract::ExtractRol}, 12},
        {"Grants", true, coGrant, {&TMSSQLDBExtract::ExtractGnt}, 13},
        {"Dependencies", false, coDomain,
         {&TMSSQLDBExtract::ExtractDependencies, &TMSSQLDBExtract::ParsingBodies}, 16},
    };
    for (size_t i = 0; i < std::size(stages); ++i) {
        const Stage &s = stages[i];
        DoProgressUpdateEx(false, QLatin1String(s.Text), ProgressPos, 16);
        if (!s.Gated || objects.contains(s.Kind))
            for (auto run : s.Run)
                (this->*run)();
        // This index and the range tested below are places in the array above, so both have to be
        // adjusted when a stage is inserted or moved.
        if (i == 1) {
            // Rules, defaults and types count as two steps.
            Step(1);
            if (TerminateRunning)
                return;
        }
        Step(s.Position);
        // A stop request is honoured after the stages from Types (1) to Grants (12), not after
        // Schemas or Dependencies. Returning here leaves the model partly filled and the
        // "Finished" message unsent.
        if (i >= 1 && i <= 12 && TerminateRunning)
            return;
    }
    ProgressPos = 16;
    DoProgressUpdateEx(false, QStringLiteral("Finished"), 16, 16);
    DoProgressUpdate(16, 16);
}

// --- database header -----------------------------------------------------------

void TMSSQLDBExtract::ExtractHeader()
{
    // Copies the connection's data into the side and then fills the server and database options
    // from five queries. They share m_query, so each is ended with Done before the next is opened.
    // The options are filled through pointers into the side, and the stages read them there.
    TObjs *side = GetObjs();
    const TConnectionOptions *o = m_connection->ConnectionOptions();
    side->ConnectionOptions.DatabaseName = o->DatabaseName;
    side->ConnectionOptions.HostName = o->HostName;
    side->ConnectionOptions.Port = o->Port;
    side->ConnectionOptions.UserName = o->UserName;
    side->ConnectionOptions.Password = o->Password;
    const QString database = side->ConnectionOptions.DatabaseName;
    TMSSQLServerOptions &server = side->MSSQLServerOptions;
    TMSSQLDatabaseOptions *options = server.DatabaseOptions();

    // The view can have a row for each schema of the database; the first one is read, and no row
    // at all leaves the character set empty.
    Open({QStringLiteral("select DEFAULT_CHARACTER_SET_NAME"), QStringLiteral("from INFORMATION_SCHEMA.SCHEMATA"),
          QStringLiteral("where CATALOG_NAME = ") + SQLString(database)});
    server.DBCharSet = m_query->GetEof() ? QString() : Str(m_query.get(), "DEFAULT_CHARACTER_SET_NAME").toUpper();
    Done();

    // One column of the select built below: the name DATABASEPROPERTYEX knows, the type it is cast
    // to and the alias it is read under. The cast is needed because the function returns a
    // sql_variant.
    struct Property
    {
        const char *Name;
        const char *Type;
        const char *Alias;
    };
    static const Property properties[] = {{"Collation", "nvarchar(128)", "Collation"},
                                          {"IsAnsiNullDefault", "Integer", "AnsiNullDefault"},
                                          {"IsAnsiNullsEnabled", "Integer", "AnsiNullsEnabled"},
                                          {"IsQuotedIdentifiersEnabled", "Integer", "QuotedIdentifiersEnabled"},
                                          {"IsRecursiveTriggersEnabled", "Integer", "RecursiveTriggersEnabled"},
                                          {"Version", "Integer", "Version"}};
    QStringList lines{QStringLiteral("SELECT")};
    // The last line must not end in a comma, and it is recognised by comparing addresses. This
    // works only while p is a reference; a copy would have an address of its own. The four values
    // go in through one arg call, so a database name that happens to contain %2 is not substituted
    // a second time.
    for (const Property &p : properties)
        lines << QStringLiteral("Cast(DATABASEPROPERTYEX(%1, '%2') as %3) %4")
                         .arg(SQLString(database), QLatin1String(p.Name), QLatin1String(p.Type), QLatin1String(p.Alias)) +
                     (&p == &properties[std::size(properties) - 1] ? QString() : QStringLiteral(","));
    Open(lines);
    if (!m_query->GetEof()) {
        // ExtractTyp compares the collation of each user type with this value and leaves equal
        // ones out, so it has to be known before the stages run.
        server.Collation = Str(m_query.get(), "Collation").toUpper();
        options->Collation = server.Collation;
        options->AnsiNullDefault = Bool(m_query.get(), "AnsiNullDefault");
        options->AnsiNullsEnabled = Bool(m_query.get(), "AnsiNullsEnabled");
        options->QuotedIdentifierEnabled = Bool(m_query.get(), "QuotedIdentifiersEnabled");
        options->RecursiveTriggersEnabled = Bool(m_query.get(), "RecursiveTriggersEnabled");
        options->Version = Int(m_query.get(), "Version");
    }
    Done();

    // This query names a parameter, so parameter checking must be on before the text is set, or
    // ParamByName would have nothing to find.
    m_query->SetParamCheck(true);
    *m_query->GetSQL() = QStringList{QStringLiteral("select cmptlevel from master.dbo.sysdatabases where name = :NAME")};
    m_query->ParamByName(QStringLiteral("NAME"))->SetValue(database);
    m_query->Open();
    // A null level is stored as 0, while a missing row leaves the option as it was. Levels below
    // 90 make the stages ask for descriptions object by object.
    if (!m_query->GetEof() && m_query->Field(0))
        options->CompatibilityLevel = m_query->Field(0)->IsNull() ? 0 : m_query->Field(0)->AsInteger();
    Done();

    Open({QStringLiteral("master.dbo.xp_msver ") + SQLString(QStringLiteral("ProductName"))});
    const QString product = m_query->GetEof() ? QString() : Str(m_query.get(), "CHARACTER_VALUE");
    Done();
    Open({QStringLiteral("Select ServerProperty('Edition') Edition, ServerProperty('ProductLevel') ProductLevel, "
                         "ServerProperty('ProductVersion') ProductVersion")});
    const QString version = Str(m_query.get(), "ProductVersion");
    // Takes the part before the first dot: 10.50.1600.1 gives 10, and text that is no number gives
    // 0. ExtractIdx compares the result with 10 before it asks for filtered indexes.
    m_productMajor = version.section(u'.', 0, 0).toInt();
    QString line = product + QStringLiteral(" [") + Str(m_query.get(), "Edition") + QStringLiteral("] v.") + version;
    const QString level = Str(m_query.get(), "ProductLevel");
    // The service level is put in parentheses only when the server names one, so the line can read
    // "... v.10.50.1600.1 (SP1), CompatibilityLevel = 100" or go without the middle part.
    if (!level.isEmpty())
        line += QStringLiteral(" (") + level + u')';
    line += QStringLiteral(", CompatibilityLevel = ") + QString::number(options->CompatibilityLevel);
    Done();
    AddToLog(line);
}

// --- extended properties and source texts -------------------------------------------

QString TMSSQLDBExtract::ExtendedProperty(const QString &Property, const QStringList &Levels)
{
    // The function takes the property name and six levels, so Levels must hold six entries. An
    // empty one becomes the keyword null: for a table the list is SCHEMA, its name, TABLE, its
    // name and two empty texts, which end up as null, null.
    QStringList texts;
    for (const QString &l : Levels)
        texts << (l.isEmpty() ? QStringLiteral("null") : SQLString(l));
    // A query of its own, because the callers are in the middle of reading rows from m_query.
    std::unique_ptr<TDBCQuery> q(m_connection->CreateQuery(nullptr));
    // The text holds "::", which is no parameter.
    q->SetParamCheck(false);
    *q->GetSQL() = QStringList{QStringLiteral("select value from ::fn_listextendedproperty(") + SQLString(Property) +
                               QStringLiteral(", ") + texts.join(QStringLiteral(", ")) + u')'};
    q->Open();
    QString value;
    // A property that is not there and one with a null value both answer an empty text, so callers
    // cannot tell the two apart.
    if (!q->GetEof() && q->Field(0) && !q->Field(0)->IsNull())
        value = q->Field(0)->AsString();
    q->Close();
    return value;
}

QString TMSSQLDBExtract::ExtractDescription(const QString &Level0Type, const QString &Level0Name,
                                            const QString &Level1Type, const QString &Level1Name,
                                            const QString &Level2Type, const QString &Level2Name)
{
    // Costs a query for each object. The stages call it in the 2005 family when the compatibility
    // level is below 90; from 90 on they take the description from a column of their main query
    // instead.
    return ExtendedProperty(QStringLiteral("MS_Description"),
                            {Level0Type, Level0Name, Level1Type, Level1Name, Level2Type, Level2Name});
}

bool TMSSQLDBExtract::HasMsTools(const QString &Level0Type, const QString &Level0Name, const QString &Level1Type,
                                 const QString &Level1Name, const QString &Level2Type, const QString &Level2Name)
{
    const QString v = ExtendedProperty(QStringLiteral("microsoft_database_tools_support"),
                                       {Level0Type, Level0Name, Level1Type, Level1Name, Level2Type, Level2Name})
                          .trimmed();
    // The value arrives as text, so a bit may read as 1 or as True. Empty, 0 and "false" in any
    // case count as not marked; whatever else is there counts as marked.
    return !v.isEmpty() && v != QLatin1String("0") && v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// Reads the source text of Obj from syscomments, where one text can be spread over several rows.
// The text of a column is filed under the id of its table, with the column's id as number, and
// goes to Body; for other objects it goes through SetSourceText into ObjText. ObjId, and for a
// column Owner too, must be set before the call. The query is local, so row loops over m_query can
// call this freely.
void TMSSQLDBExtract::ObjHelpText(TDbObj *Obj)
{
    if (!Obj)
        return;
    auto *column = dynamic_cast<TFldData *>(Obj);
    QStringList lines{QStringLiteral("Select c.id, c.colid, c.text"), QStringLiteral("from syscomments c")};
    if (column) {
        // A column without an owner asks for id 0 instead of following a null pointer.
        lines << QStringLiteral("where c.id = ") + QString::number(column->Owner ? column->Owner->ObjId : 0)
              << QStringLiteral("and c.number = ") + QString::number(column->ObjId);
    } else {
        lines << QStringLiteral("where c.id = ") + QString::number(Obj->ObjId);
    }
    lines << QStringLiteral("order by c.colid");
    std::unique_ptr<TDBCQuery> q(m_connection->CreateQuery(nullptr));
    q->SetParamCheck(false);
    *q->GetSQL() = lines;
    q->Open();
    QString text;
    // The pieces are joined in colid order without a separator, because a row may end in the
    // middle of a word. Line ends and outer blanks are dealt with only afterwards, on the whole
    // text.
    for (; !q->GetEof(); q->Next())
        text += Str(q.get(), "text");
    q->Close();
    text = Crlf(text).trimmed();
    if (column)
        column->Body = text;
    else
        SetSourceText(Obj, text);
}

// --- types ----------------------------------------------------------------------------

void TMSSQLDBExtract::ColumnType(TFldData *Fld, const QString &TypeName, int Length, int Precision, int Scale,
                                 int Nullable)
{
    // The lookup is case-sensitive and the keys are in lower case, as the catalogue spells its
    // built-in types.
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
        {QStringLiteral("xml"), iftXml},             {QStringLiteral("time"), iftTime},
        {QStringLiteral("datetime2"), iftDateTime2}, {QStringLiteral("datetimeoffset"), iftDateTimeOffset},
        {QStringLiteral("date"), iftDate}};
    const auto known = types.find(TypeName);
    if (known != types.end()) {
        Fld->FieldType = *known;
    } else if (GetObjs()->GetDomain(TypeName)) {
        // The name is no built-in type. It is taken as a user type only if the model already holds
        // a domain of that name, so the types must have been read before. Otherwise FieldType
        // keeps the value it had, and the switch below acts on that.
        Fld->FieldType = iftDomain;
        Fld->Domain = TypeName;
    }
    switch (Fld->FieldType) {
    // For these types the catalogue's byte count is also the declared length, so it is taken as it
    // comes, including the -1 that stands for max.
    case iftVarchar:
    case iftChar:
    case iftBinary:
    case iftVarBinary: Fld->Length = Length; break;
    // The catalogue counts bytes and a national character takes two of them: nvarchar(50) arrives
    // as 100 and is stored as 50. The -1 for max has to be kept apart, because -1 / 2 is 0 in C++
    // and the column would lose its length.
    case iftNChar:
    case iftNVarChar: Fld->Length = Length == -1 ? -1 : Length / 2; break;
    case iftFloat:
    case iftNumeric:
    case iftDecimal:
        Fld->Precision = Precision;
        Fld->Scale = Scale;
        break;
    // The catalogue keeps the digits of a second's fraction as the scale.
    case iftTime:
    case iftDateTime2:
    case iftDateTimeOffset: Fld->Precision = Scale; break;
    default: break;
    }
    Fld->Nullable = Nullable != 0;
}

void TMSSQLDBExtract::ExtractSch()
{
    // The schemas have a catalogue view of their own only in the 2005 family, and their
    // description is read by an inline call that is used from level 90 on. In other cases no
    // schema objects are stored, while the later stages still give their objects a schema name.
    if (!Is2005() || GetCmptLevel() < 90)
        return;
    QStringList lines{QStringLiteral("select s.name, s.schema_id, s.principal_id,")};
    lines << PropertyColumn("MS_Description", QStringLiteral(" null, null, null, null)) as description,"))
          << QStringLiteral("p.name pname") << QStringLiteral("from sys.schemas s")
          << QStringLiteral("left join sys.database_principals p on p.principal_id = s.principal_id");
    Open(lines);
    static const QStringList builtIn = {QStringLiteral("dbo"), QStringLiteral("guest"),
                                        QStringLiteral("information_schema"), QStringLiteral("sys")};
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *sch = new TSchData(GetObjs());
        const QString name = Str(m_query.get(), "name");
        sch->SetObjName(name);
        sch->ObjId = Int(m_query.get(), "schema_id");
        sch->OwnerName = Str(m_query.get(), "pname");
        sch->SetDescription(Str(m_query.get(), "description"));
        // A filled SysName marks the schema as the system's own. That holds for schemas owned by a
        // fixed database role, whose principal ids start at 16384 (db_owner), and for the four
        // built-in names. The name is compared in lower case, so INFORMATION_SCHEMA is found as
        // well.
        if (Int(m_query.get(), "principal_id") >= 16384 || builtIn.contains(name.toLower()))
            sch->SysName = sch->ObjName;
        Store(GetObjs(), sch);
        dbcMsg::ProcessMessages();
    }
    Done();
}

// Rules and defaults: the bound objects of sp_bindrule and sp_bindefault,
// read from sysobjects in both families.
static QStringList BoundObjectQuery(bool Defaults)
{
    QStringList lines{QStringLiteral("select o.id, o.name, u.name as sch_name,")};
    lines << CreationFlags(QStringLiteral("o.id"), false) << QStringLiteral("from dbo.sysobjects o")
          << QStringLiteral("left join dbo.sysusers u on u.uid = o.uid");
    // Type D covers default constraints as well as the objects of CREATE DEFAULT. The constraints
    // are listed in sysconstraints, so leaving out those ids keeps the stand-alone defaults;
    // ExtractCdf reads the others.
    if (Defaults)
        lines << QStringLiteral("where (o.xtype = 'D')")
              << QStringLiteral("and o.id not in (select c.constid from sysconstraints c)");
    else
        lines << QStringLiteral("where o.xtype = 'R'");
    lines << QStringLiteral("order by o.name");
    return lines;
}

void TMSSQLDBExtract::ExtractRul()
{
    AddToLog(QStringLiteral("Extracting rules..."));
    Open(BoundObjectQuery(false));
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *rul = new TRulData(GetObjs());
        rul->ObjId = Int(m_query.get(), "id");
        rul->SetObjName(Str(m_query.get(), "name"));
        rul->SetSchema(Str(m_query.get(), "sch_name"));
        rul->QuotedIdentifier = Bool(m_query.get(), "QI");
        rul->AnsiNulls = Bool(m_query.get(), "AN");
        // Looks the text up by ObjId, which is why the id is set before.
        ObjHelpText(rul);
        Store(GetObjs(), rul);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TMSSQLDBExtract::ExtractDef()
{
    AddToLog(QStringLiteral("Extracting defaults..."));
    Open(BoundObjectQuery(true));
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *def = new TDefData(GetObjs());
        def->ObjId = Int(m_query.get(), "id");
        def->SetObjName(Str(m_query.get(), "name"));
        def->SetSchema(Str(m_query.get(), "sch_name"));
        def->QuotedIdentifier = Bool(m_query.get(), "QI");
        def->AnsiNulls = Bool(m_query.get(), "AN");
        ObjHelpText(def);
        // ObjHelpText has left the CREATE DEFAULT text in ObjText; a default carries the same text
        // in Body.
        def->Body = def->ObjText;
        Store(GetObjs(), def);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TMSSQLDBExtract::ExtractTyp()
{
    TObjs *side = GetObjs();
    // In the 2000 catalogue a user type is a row whose xusertype differs from its xtype. The
    // self-join finds the row where both are equal, which is the built-in type underneath. sysname
    // also has two different numbers although it belongs to the server, so it is left out by name.
    if (!Is2005()) {
        AddToLog(QStringLiteral("Extracting user datatypes..."));
        Open({QStringLiteral("select u.name, u.xtype, u.xusertype, t.xtype type_xtype, t.name type_name,"),
              QStringLiteral("u.length, u.prec, u.scale, u.allownulls nullable, s.name as sch_name"),
              QStringLiteral("from dbo.systypes u"),
              QStringLiteral("left join dbo.systypes t on t.xtype = u.xtype and t.xtype=t.xusertype"),
              QStringLiteral("left join dbo.sysusers s on s.uid = u.uid"),
              QStringLiteral("where u.xtype <> u.xusertype and u.name <> ") + SQLString(QStringLiteral("sysname")),
              QStringLiteral("order by u.name")});
        for (; !m_query->GetEof(); m_query->Next()) {
            auto *dmn = new TDmnData(side);
            dmn->SetObjName(Str(m_query.get(), "name"));
            dmn->SetSchema(Str(m_query.get(), "sch_name"));
            const QString typeName = Str(m_query.get(), "type_name");
            // A domain describes its type through a column object, so ColumnType serves types and
            // table columns alike.
            TFldData *type = dmn->TypeColumn();
            ColumnType(type, typeName, Int(m_query.get(), "length"), Int(m_query.get(), "prec"),
                       Int(m_query.get(), "scale"), Bool(m_query.get(), "nullable"));
            // Builds the type as it would be written: varchar with length 20 gives VARCHAR(20),
            // decimal with 10 and 2 gives DECIMAL(10,2). National types use the length that
            // ColumnType has already halved, so nvarchar with 100 bytes gives NVARCHAR(50). A
            // length or precision of 0 adds nothing.
            QString base = typeName.toUpper();
            if (type->Length != 0)
                base += u'(' + QString::number(type->Length) + u')';
            if ((type->FieldType == iftNumeric || type->FieldType == iftDecimal) && type->Precision != 0)
                base += u'(' + QString::number(type->Precision) + u',' + QString::number(type->Scale) + u')';
            dmn->BaseTypeName = base;
            // Filed under the bare name, which is how columns look their
            // type up.
            if (!side->List(okDomains).Add(dmn->ObjName, dmn))
                delete dmn;
            dbcMsg::ProcessMessages();
        }
        Done();
        return;
    }

    const bool inline90 = GetCmptLevel() >= 90;
    AddToLog(QStringLiteral("Extracting types..."));
    // The second sys.types joined as st is limited to rows whose user_type_id equals the
    // system_type_id, which is the built-in type itself. Its name arrives as sys_name and goes to
    // ColumnType; t.name is the name of the user type.
    QStringList lines{QStringLiteral("select t.user_type_id, t.name, s.name as sch_name,"),
                      QStringLiteral("cast(t.is_nullable as integer) is_nullable,"),
                      QStringLiteral("st.name as sys_name, t.max_length, t.precision, t.scale,")};
    lines << DescriptionColumn(QStringLiteral("TYPE"), QStringLiteral("t.name")) << QStringLiteral("t.collation_name")
          << QStringLiteral("from sys.types t")
          << QStringLiteral("left join sys.types st on st.system_type_id = t.system_type_id")
          << QStringLiteral("and st.user_type_id = t.system_type_id")
          << QStringLiteral("left join sys.schemas s on s.schema_id = t.schema_id")
          << QStringLiteral("where t.is_user_defined = 1");
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *dmn = new TDmnData(side);
        dmn->CreateTypeSyntax = true;
        dmn->ObjId = Int(m_query.get(), "user_type_id");
        dmn->SetObjName(Str(m_query.get(), "name"));
        dmn->SetSchema(Str(m_query.get(), "sch_name"));
        TFldData *type = dmn->TypeColumn();
        ColumnType(type, Str(m_query.get(), "sys_name"), Int(m_query.get(), "max_length"),
                   Int(m_query.get(), "precision"), Int(m_query.get(), "scale"), Int(m_query.get(), "is_nullable"));
        type->Collation = Str(m_query.get(), "collation_name");
        // A collation equal to the database's is cleared, so that the type records only a
        // deviation. Case is ignored because the stored server collation was turned into upper
        // case.
        if (type->Collation.compare(side->MSSQLServerOptions.Collation, Qt::CaseInsensitive) == 0)
            type->Collation.clear();
        dmn->SetDescription(inline90 ? Str(m_query.get(), "description")
                                     : ExtractDescription(QStringLiteral("SCHEMA"), Str(m_query.get(), "sch_name"),
                                                          QStringLiteral("TYPE"), Str(m_query.get(), "name")));
        Store(side, dmn);
        dbcMsg::ProcessMessages();
    }
    Done();

    AddToLog(QStringLiteral("Extracting xml schema collections..."));
    // XML schema collections are stored as the same kind of object as the types and told apart by
    // BaseTypeName. Their text is not a catalogue column: xml_schema_namespace puts it together
    // for each row. The collection sys.sys belongs to the server and is left out.
    lines = QStringList{QStringLiteral("select c.xml_collection_id as id, c.name, s.name as sch_name,")};
    lines << DescriptionColumn(QStringLiteral("XML SCHEMA COLLECTION"), QStringLiteral("c.name"))
          << QStringLiteral("(select xml_schema_namespace(s.name,c.name)) as xml_expr")
          << QStringLiteral("from sys.xml_schema_collections c")
          << QStringLiteral("left join sys.schemas s on s.schema_id = c.schema_id")
          << QStringLiteral("where (not (c.name = 'sys' and s.name = 'sys'))");
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *dmn = new TDmnData(side);
        dmn->ObjId = Int(m_query.get(), "id");
        dmn->SetObjName(Str(m_query.get(), "name"));
        dmn->SetSchema(Str(m_query.get(), "sch_name"));
        dmn->BaseTypeName = QStringLiteral("XML SCHEMA COLLECTION");
        dmn->SetDescription(inline90 ? Str(m_query.get(), "description")
                                     : ExtractDescription(QStringLiteral("SCHEMA"), Str(m_query.get(), "sch_name"),
                                                          QStringLiteral("XML SCHEMA COLLECTION"),
                                                          Str(m_query.get(), "name")));
        dmn->SetBody(Str(m_query.get(), "xml_expr").replace(QStringLiteral("/>"), QStringLiteral(" />")));
        Store(side, dmn);
        dbcMsg::ProcessMessages();
        // Leaves the loop and not the method, so the query is still ended below.
        if (TerminateRunning)
            break;
    }
    Done();
}

// --- tables ---------------------------------------------------------------------------

void TMSSQLDBExtract::ExtractTbl()
{
    // Three queries work together: m_query walks over the tables, columns is prepared once and
    // opened again for each table, and groups fetches the filegroup. The inner two are separate
    // objects because opening them on m_query would lose the table row being read.
    TObjs *side = GetObjs();
    const bool y2005 = Is2005();
    const bool inline90 = y2005 && GetCmptLevel() >= 90;
    const bool fileGroups = !side->MSSQLServerOptions.MSSQLCompareOptions()->IgnoreFileGroup;
    AddToLog(QStringLiteral("Extracting tables..."));
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    std::unique_ptr<TDBCQuery> groups(m_connection->CreateQuery(nullptr));

    QStringList lines;
    if (y2005) {
        lines << QStringLiteral("Select o.object_id as id, o.name, s.name schemaname, o.schema_id,");
        if (inline90)
            lines << DescriptionColumn(QStringLiteral("TABLE"), QStringLiteral("o.name"))
                  << MsToolsColumn(QStringLiteral("TABLE"), QStringLiteral("o.name"), "ms_tools");
        lines << CreationFlags(QStringLiteral("o.object_id"), true)
              << QStringLiteral("objectproperty(o.object_id, 'TableHasRowGuidCol') RG") << QStringLiteral("from sys.objects o")
              << QStringLiteral("left join sys.schemas s on s.schema_id = o.schema_id")
              << QStringLiteral("where o.type = 'U '") << QStringLiteral("and o.is_ms_shipped = 0")
              << QStringLiteral("order by s.name, o.name");
    } else {
        // In the 2000 catalogue the owner of the table takes the place of the schema, so sysusers
        // delivers schemaname here. The aliases match those of the other branch, and the row loop
        // reads both results in the same way.
        lines << QStringLiteral("Select o.id, o.name, u.name as schemaname, u.uid schema_id,")
              << CreationFlags(QStringLiteral("o.id"), true)
              << QStringLiteral("objectproperty(o.id, 'TableHasRowGuidCol') RG") << QStringLiteral("from dbo.sysobjects o")
              << QStringLiteral("left join dbo.sysusers u on u.uid = o.uid") << QStringLiteral("where o.xtype = 'U '")
              << NotShipped(QStringLiteral("o.id")) << QStringLiteral("order by o.name");
    }

    QStringList columnLines;
    if (y2005) {
        columnLines << QStringLiteral("select c.column_id as colid, c.name COLUMN_NAME, t.name TYPE_NAME, ")
                    << QStringLiteral("cast(c.is_nullable as integer) NULLABLE, c.max_length as length,")
                    << QStringLiteral("c.collation_name, c.is_rowguidcol, t.system_type_id, t.user_type_id, ts.name type_schema,");
        // SNAME and TNAME exist only in this variant of the text. The binding inside the table
        // loop tests the same condition and has to stay in step with it.
        if (inline90)
            columnLines << QStringLiteral("(select value from [fn_listextendedproperty] ('MS_Description', 'SCHEMA', :SNAME,")
                        << QStringLiteral(" 'TABLE', :TNAME, 'COLUMN', c.name)) as description,");
        columnLines << QStringLiteral("cast(c.is_identity as integer) is_identity, c.is_computed,")
                    << QStringLiteral("t.precision as t_prec, t.scale as t_scale, ic.is_not_for_replication,")
                    << QStringLiteral("ic.seed_value as SEED, ic.increment_value as INCR,")
                    << QStringLiteral("c.precision cprec, c.scale cscale, c.is_xml_document,")
                    << QStringLiteral("c.xml_collection_id, x.name as xml_col_name, xs.name xml_schema,")
                    << QStringLiteral("c.is_computed, cc.definition as computed_expr, cc.is_persisted,")
                    << QStringLiteral("cc.uses_database_collation") << QStringLiteral("from sys.columns c")
                    << QStringLiteral("left join sys.types t on t.user_type_id = c.user_type_id")
                    << QStringLiteral("left join sys.schemas ts on ts.schema_id = t.schema_id")
                    << QStringLiteral("left join sys.identity_columns ic on ic.object_id = c.object_id and ic.column_id = c.column_id")
                    << QStringLiteral("left join sys.xml_schema_collections x on x.xml_collection_id = c.xml_collection_id")
                    << QStringLiteral("left join sys.schemas xs on xs.schema_id = x.schema_id")
                    << QStringLiteral("left join sys.computed_columns cc on cc.object_id = c.object_id and cc.column_id = c.column_id")
                    << QStringLiteral("where c.object_id = :ID") << QStringLiteral("order by c.column_id");
    } else {
        // The table name is needed by two functions and is bound under two names, NAME1 and NAME2.
        // There is no computed flag to select here: a column counts as computed when syscomments
        // holds a text under the table's id whose number is the column's id, which is also where
        // ObjHelpText finds the expression.
        columnLines << QStringLiteral("select c.colid, c.name COLUMN_NAME, t.name TYPE_NAME, c.isnullable NULLABLE, c.length,")
                    << QStringLiteral("collation_name = BCPCollationName(c.tdscollation, c.xtype),")
                    << QStringLiteral("c.status, c.xprec, c.xscale, t.prec, t.scale,")
                    << QStringLiteral("IDENT_SEED(:NAME1) SEED,")
                    << QStringLiteral("IDENT_INCR(:NAME2) INCR, u.name as type_schema,")
                    << QStringLiteral("c.prec cprec, c.scale cscale, t.xusertype as user_type_id, t.xtype as system_type_id,")
                    << QStringLiteral("(select cast(1 as bit) where exists(select sc.colid from dbo.syscomments sc")
                    << QStringLiteral("where sc.id = c.id and sc.colid = 1 and sc.number = c.colid)) as is_computed")
                    << QStringLiteral("from syscolumns c") << QStringLiteral("left join systypes t on t.xusertype=c.xusertype")
                    << QStringLiteral("left join dbo.sysusers u on u.uid = t.uid") << QStringLiteral("where c.id = :ID")
                    << QStringLiteral("order by c.colorder");
    }
    // Checking is switched on before the text is set so that ID and the other parameters are
    // known. The statement is prepared once, and for each table only the values change.
    columns->SetParamCheck(true);
    *columns->GetSQL() = columnLines;
    columns->Prepare();

    m_query->SetParamCheck(false);
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        // Held by a unique_ptr because a table that belongs to the tools is dropped by a plain
        // continue further down, which then frees it along with its columns. Only a table that is
        // kept is released to Store.
        auto tbl = std::make_unique<TTblData>(side);
        const QString name = Str(m_query.get(), "name");
        const QString schema = Str(m_query.get(), "schemaname");
        tbl->ObjId = Int(m_query.get(), "id");
        tbl->SetObjName(name);
        tbl->SetSchema(schema);
        tbl->QuotedIdentifier = Bool(m_query.get(), "QI");
        tbl->AnsiNulls = Bool(m_query.get(), "AN");
        const bool rowGuid = Bool(m_query.get(), "RG");
        bool msTools = false;
        if (y2005) {
            if (inline90) {
                tbl->SetDescription(Str(m_query.get(), "description"));
                msTools = Bool(m_query.get(), "ms_tools");
            } else {
                tbl->SetDescription(ExtractDescription(QStringLiteral("SCHEMA"), schema, QStringLiteral("TABLE"), name));
                msTools = HasMsTools(QStringLiteral("SCHEMA"), schema, QStringLiteral("TABLE"), name);
            }
        }
        // Asked for only when the comparison looks at filegroups, which saves a query for each
        // table otherwise.
        if (fileGroups) {
            Open({QStringLiteral("SELECT FILEGROUP_NAME( i.groupid ) AS FileGroupName,"),
                  QStringLiteral("       OBJECT_NAME( i.\"id\" ) AS TableName,"),
                  QStringLiteral("       i.\"name\" AS IndexName"), QStringLiteral("FROM sysindexes AS i"),
                  QStringLiteral("WHERE ( i.indid IN ( 0 , 1 ) Or i.indid < 255 ) And"),
                  QStringLiteral("i.id = ") + QString::number(tbl->ObjId),
                  QStringLiteral("ORDER BY FileGroupName , TableName , IndexName")},
                 groups.get());
            // The query can return a row for each index of the table. They are sorted by filegroup
            // name, and the first row decides.
            tbl->TableSpaceName = groups->GetEof() ? QString() : Str(groups.get(), "FileGroupName");
            Done(groups.get());
        }

        // The prepared query is closed before it gets new values, since it may still stand on the
        // previous table.
        columns->Close();
        columns->ParamByName(QStringLiteral("ID"))->SetValue(tbl->ObjId);
        if (y2005 && inline90) {
            columns->ParamByName(QStringLiteral("SNAME"))->SetValue(schema);
            columns->ParamByName(QStringLiteral("TNAME"))->SetValue(name);
        } else if (!y2005) {
            columns->ParamByName(QStringLiteral("NAME1"))->SetValue(name);
            columns->ParamByName(QStringLiteral("NAME2"))->SetValue(name);
        }
        columns->Open();
        for (; !columns->GetEof(); columns->Next()) {
            TDBCQuery *c = columns.get();
            auto fld = std::make_unique<TFldData>(side);
            fld->TableName = tbl->ObjName;
            // ObjHelpText builds its condition from the owner's id and the column's id, so both
            // are set here, well before it is called for a computed column.
            fld->Owner = tbl.get();
            fld->ObjId = Int(c, "colid");
            fld->SetObjName(Str(c, "COLUMN_NAME"));
            QString typeName = Str(c, "TYPE_NAME");
            // The ids of sysname differ (231 for the system type, 256 for the user type), so it
            // takes the second branch of the test below and becomes a domain reference under this
            // upper-case spelling.
            if (typeName.compare(QLatin1String("sysname"), Qt::CaseInsensitive) == 0)
                typeName = QStringLiteral("SYSNAME");
            // A built-in type has the same number in both columns and is described by ColumnType.
            // A user type carries the number of its base type in one and its own in the other; the
            // column then refers to it by name, and its length and precision stay with the domain.
            if (Int(c, "system_type_id") == Int(c, "user_type_id")) {
                ColumnType(fld.get(), typeName, Int(c, "length"), Int(c, "cprec"), Int(c, "cscale"), Int(c, "NULLABLE"));
            } else {
                fld->FieldType = iftDomain;
                fld->Domain = typeName;
                const QString typeSchema = Str(c, "type_schema");
                // A type from the sys schema leaves DomainSchema unset, so its name stands without
                // a qualifier.
                if (typeSchema.compare(QLatin1String("sys"), Qt::CaseInsensitive) != 0)
                    fld->DomainSchema = typeSchema;
                fld->Nullable = Int(c, "NULLABLE") != 0;
            }
            if (y2005) {
                fld->RowGuidCol = Bool(c, "is_rowguidcol");
                if (Int(c, "is_identity") != 0) {
                    fld->Identity = true;
                    // Seed and increment are read as text and converted to 64 bits, because an
                    // identity of type bigint can exceed an int. Text that is no whole number
                    // gives 0.
                    fld->IdentitySeed = Str(c, "SEED").toLongLong();
                    fld->IdentityIncrement = Str(c, "INCR").toLongLong();
                }
                if (Int(c, "xml_collection_id") != 0) {
                    // Builds the part that follows the type xml in a column definition: the word
                    // DOCUMENT or CONTENT and the quoted collection name, all in parentheses. The
                    // schema and its dot are left out when the join found none.
                    const QString xmlSchema = Str(c, "xml_schema");
                    fld->XmlSchemaCollection =
                        u'(' + (Bool(c, "is_xml_document") ? QStringLiteral("DOCUMENT ") : QStringLiteral("CONTENT ")) +
                        (xmlSchema.isEmpty() ? QString() : tbl->QuoteIdent(xmlSchema) + u'.') +
                        tbl->QuoteIdent(Str(c, "xml_col_name")) + u')';
                }
                if (Bool(c, "is_computed")) {
                    fld->SetBody(DelDblParents(Crlf(Str(c, "computed_expr")).trimmed()));
                    fld->Persisted = Bool(c, "is_persisted");
                }
                fld->SetDescription(inline90 ? Str(c, "description")
                                             : ExtractDescription(QStringLiteral("SCHEMA"), schema, QStringLiteral("TABLE"),
                                                                  name, QStringLiteral("COLUMN"), Str(c, "COLUMN_NAME")));
            } else {
                fld->RowGuidCol = rowGuid && fld->FieldType == iftUniqueIdent;
                // Bit 128 of the status marks an identity column: 136 & 128 is 128 and passes, 8 &
                // 128 is 0 and does not.
                if (Int(c, "status") & 128) {
                    fld->Identity = true;
                    fld->IdentitySeed = Str(c, "SEED").toLongLong();
                    fld->IdentityIncrement = Str(c, "INCR").toLongLong();
                }
                if (Bool(c, "is_computed"))
                    ObjHelpText(fld.get());
            }
            // Counts the columns added so far and therefore starts at 0 and has no gaps, unlike
            // colid, which skips the numbers of dropped columns.
            fld->Position = tbl->Fields.Count();
            tbl->Fields.Add(std::move(fld));
        }
        columns->Close();
        // Tested only after the columns have been read and their query closed, so skipping a table
        // leaves nothing open. In the 2000 family the flag is never set.
        if (msTools)
            continue;
        // Logged first, since tbl is empty once release has handed the table over.
        FullLog(tbl->GetObjFullName());
        Store(side, tbl.release());
        dbcMsg::ProcessMessages();
        if (TerminateRunning)
            break;
    }
    Done();
    Done(columns.get());
    Done(groups.get());
    // Takes back the setting made before the table query, because the later stages go on using
    // m_query.
    m_query->SetParamCheck(true);
}

// --- views, procedures, triggers ---------------------------------------------------------

void TMSSQLDBExtract::ExtractViw()
{
    TObjs *side = GetObjs();
    const bool y2005 = Is2005();
    const bool inline90 = y2005 && GetCmptLevel() >= 90;
    AddToLog(QStringLiteral("Extracting views..."));
    QStringList lines;
    if (y2005) {
        // The left joins keep a view in the result even when no schema or module row belongs to
        // it. The text comes whole from sys.sql_modules, so unlike in the other branch nothing has
        // to be put together from pieces.
        lines << QStringLiteral("Select o.object_id id, o.name, s.name as sch_name, m.definition,")
              << DescriptionColumn(QStringLiteral("VIEW"), QStringLiteral("o.name"))
              << CreationFlags(QStringLiteral("o.object_id"), false) << QStringLiteral("from sys.views o")
              << QStringLiteral("left join sys.schemas s on s.schema_id = o.schema_id")
              << QStringLiteral("left join sys.sql_modules m on m.object_id = o.object_id")
              << QStringLiteral("where o.is_ms_shipped = 0") << QStringLiteral("order by o.name");
    } else {
        lines << QStringLiteral("Select o.id, o.name, u.name as sch_name,") << CreationFlags(QStringLiteral("o.id"), false)
              << QStringLiteral("from dbo.sysobjects o") << QStringLiteral("left join dbo.sysusers u on u.uid = o.uid")
              << QStringLiteral("where o.xtype = 'V '") << NotShipped(QStringLiteral("[id]"))
              << QStringLiteral("order by o.name");
    }
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *viw = new TViwData(side);
        viw->ObjId = Int(m_query.get(), "id");
        viw->SetObjName(Str(m_query.get(), "name"));
        viw->SetSchema(Str(m_query.get(), "sch_name"));
        viw->QuotedIdentifier = Bool(m_query.get(), "QI");
        viw->AnsiNulls = Bool(m_query.get(), "AN");
        if (y2005) {
            viw->SetDescription(inline90 ? Str(m_query.get(), "description")
                                         : ExtractDescription(QStringLiteral("SCHEMA"), Str(m_query.get(), "sch_name"),
                                                              QStringLiteral("VIEW"), Str(m_query.get(), "name")));
            SetSourceText(viw, TrimSQLText(Str(m_query.get(), "definition")));
        } else {
            // Works in two steps: the joined rows from syscomments go into ObjText, and the
            // trimmed form of that text then replaces it, so both families end with the same
            // treatment.
            ObjHelpText(viw);
            SetSourceText(viw, TrimSQLText(viw->ObjText));
        }
        FullLog(viw->GetObjFullName());
        Store(side, viw);
        dbcMsg::ProcessMessages();
        if (TerminateRunning)
            break;
    }
    Done();
}

void TMSSQLDBExtract::ExtractPrc()
{
    TObjs *side = GetObjs();
    const bool y2005 = Is2005();
    const bool inline90 = y2005 && GetCmptLevel() >= 90;
    AddToLog(QStringLiteral("Extracting procedures..."));
    QStringList lines;
    if (y2005) {
        // Writes one half of the union: the head, the property columns if they can be read inline,
        // the creation settings and the from part. Procedures and functions both go through it, so
        // their columns agree in number and order, as a union requires. A column added to one Head
        // has to be added to the other as well.
        const auto branch = [&](const QString &Head, const QString &Kind, const QStringList &From) {
            lines << Head;
            if (inline90)
                lines << DescriptionColumn(Kind, QStringLiteral("o.name"))
                      << MsToolsColumn(Kind, QStringLiteral("o.name"), "MS_Tools");
            lines << QStringLiteral("cast(m.uses_quoted_identifier as integer) QI,")
                  << QStringLiteral("cast(m.uses_ansi_nulls as integer) AN") << From;
        };
        branch(QStringLiteral("Select o.object_id as id, o.name, o.type, m.definition, s.name as sch_name,"),
               QStringLiteral("PROCEDURE"),
               {QStringLiteral("from sys.procedures o"), QStringLiteral("left join sys.schemas s on s.schema_id = o.schema_id"),
                QStringLiteral("left join sys.sql_modules m on m.object_id = o.object_id"),
                QStringLiteral("where o.is_ms_shipped = 0")});
        // The halves cannot overlap, since the second takes only the function types FN, TF and IF,
        // which sys.procedures does not list. There are no duplicates to remove.
        lines << QStringLiteral("union all");
        branch(QStringLiteral("select o.object_id as id, o.name, o.type, m.definition, s.name as sch_name,"),
               QStringLiteral("FUNCTION"),
               {QStringLiteral("from sys.objects o"), QStringLiteral("left join sys.schemas s on s.schema_id = o.schema_id"),
                QStringLiteral("join sys.sql_modules m on m.object_id = o.object_id"),
                QStringLiteral("where o.type in('FN', 'TF', 'IF')"), QStringLiteral("and o.is_ms_shipped = 0")});
    } else {
        // One list of types is enough here, because procedures and functions stand in the same
        // table. The type P is padded to two characters, as the column stores it.
        lines << QStringLiteral("Select o.id, o.name, o.xtype as type, u.name as sch_name,")
              << CreationFlags(QStringLiteral("o.id"), false) << QStringLiteral("from dbo.sysobjects o")
              << QStringLiteral("left join dbo.sysusers u on u.uid = o.uid")
              << QStringLiteral("where o.xtype in ('P ','FN', 'TF', 'IF')") << NotShipped(QStringLiteral("o.id"))
              << QStringLiteral("order by o.name");
    }
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        auto prc = std::make_unique<TPrcData>(side);
        prc->ObjId = Int(m_query.get(), "id");
        const QString name = Str(m_query.get(), "name");
        const QString schema = Str(m_query.get(), "sch_name");
        prc->SetObjName(name);
        prc->SetSchema(schema);
        const QString type = Str(m_query.get(), "type");
        // FN is a scalar function, TF a table function with a body of several statements and IF an
        // inline one. ReturnsTable is set for IF alone, whose body is a single select.
        prc->IsFunction = type == QLatin1String("FN") || type == QLatin1String("TF") || type == QLatin1String("IF");
        prc->ReturnsTable = type == QLatin1String("IF");
        prc->QuotedIdentifier = Bool(m_query.get(), "QI");
        prc->AnsiNulls = Bool(m_query.get(), "AN");
        bool msTools = false;
        if (y2005) {
            SetSourceText(prc.get(), Crlf(Str(m_query.get(), "definition")).trimmed());
            // The property function expects the kind of the object as a word, so it has to follow
            // what the type code said.
            const QString kind = prc->IsFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE");
            if (inline90) {
                prc->SetDescription(Str(m_query.get(), "description"));
                msTools = Bool(m_query.get(), "MS_Tools");
            } else {
                prc->SetDescription(ExtractDescription(QStringLiteral("SCHEMA"), schema, kind, name));
                msTools = HasMsTools(QStringLiteral("SCHEMA"), schema, kind, name);
            }
        } else {
            ObjHelpText(prc.get());
        }
        // Reached by both families: ObjText holds the text from whichever branch ran, and it is
        // brought into its final form here.
        SetSourceText(prc.get(), TrimSQLText(prc->ObjText));
        // The unique_ptr frees a procedure that belongs to the server's tools, the helpers of the
        // diagram feature for example.
        if (msTools)
            continue;
        FullLog(prc->GetObjFullName());
        Store(side, prc.release());
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TMSSQLDBExtract::ExtractTrg()
{
    TObjs *side = GetObjs();
    const bool y2005 = Is2005();
    const bool inline90 = y2005 && GetCmptLevel() >= 90;
    AddToLog(QStringLiteral("Extracting triggers..."));
    QStringList lines;
    if (y2005) {
        lines << QStringLiteral("select o.object_id id, o.name TRG_NAME, t.name TBL_NAME, o.parent_class, s.name as sch_name,");
        // A trigger on a table hangs below schema and table, while one on the database stands at
        // the top level, so the property has two possible addresses. The conditions on
        // parent_class exclude each other, which keeps the sub-select from returning more than the
        // one value it may.
        if (inline90)
            lines << QStringLiteral("(select value from [fn_listextendedproperty] ('MS_Description', 'SCHEMA', s.name,")
                  << QStringLiteral(" 'TABLE', t.name, 'TRIGGER', o.name) where o.parent_class = 1") << QStringLiteral("union")
                  << QStringLiteral("select value from [fn_listextendedproperty] ('MS_Description', 'TRIGGER', o.name,")
                  << QStringLiteral(" Null, Null, Null, Null) where o.parent_class = 0) as description,");
        lines << QStringLiteral("cast(o.is_disabled as integer) is_disabled, m.definition,")
              << QStringLiteral("cast(o.is_not_for_replication as integer) NR,")
              << QStringLiteral("cast(o.is_instead_of_trigger as integer) is_instead_of_trigger,")
              << QStringLiteral("cast(m.uses_quoted_identifier as integer) QI,")
              << QStringLiteral("cast(m.uses_ansi_nulls as integer) AN") << QStringLiteral("from sys.triggers o")
              << QStringLiteral("left join sys.objects t on t.object_id = o.parent_id")
              << QStringLiteral("left join sys.schemas s on s.schema_id = t.schema_id")
              << QStringLiteral("left join sys.sql_modules m on m.object_id = o.object_id")
              << QStringLiteral("where o.type = 'TR'") << QStringLiteral("and o.is_ms_shipped = 0")
              << QStringLiteral("order by o.name");
    } else {
        lines << QStringLiteral("select o.id, o.name TRG_NAME, t.name TBL_NAME,") << CreationFlags(QStringLiteral("o.id"), true)
              << QStringLiteral("objectproperty(o.id, 'ExecIsTriggerNotForRepl') NR") << QStringLiteral("from sysobjects o")
              << QStringLiteral("left join sysobjects t on t.id = o.parent_obj") << QStringLiteral("where o.xtype = 'TR'")
              << NotShipped(QStringLiteral("o.id")) << QStringLiteral("order by o.name");
    }
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        auto *trg = new TTrgData(side);
        trg->ObjId = Int(m_query.get(), "id");
        const QString name = Str(m_query.get(), "TRG_NAME");
        trg->SetObjName(name);
        trg->QuotedIdentifier = Bool(m_query.get(), "QI");
        trg->AnsiNulls = Bool(m_query.get(), "AN");
        trg->NotForReplication = Bool(m_query.get(), "NR");
        const QString table = Str(m_query.get(), "TBL_NAME");
        if (y2005) {
            // Class 0 is a trigger on the database itself. It has no parent object, so the joins
            // deliver neither table nor schema, and the word DATABASE serves as the owner's name.
            const bool database = Int(m_query.get(), "parent_class") == 0;
            const QString schema = Str(m_query.get(), "sch_name");
            trg->SetSchema(schema);
            trg->SetOwnName(database ? QStringLiteral("DATABASE") : table);
            // The side files tables and views under their schema.
            if (!trg->OwnObj && !database) {
                // Tables are tried before views; a view can own a trigger too, namely an INSTEAD
                // OF trigger. OwnObj stays null when neither list has the key, for instance
                // because tables were not asked for.
                const QString key = SchObjName(trg->Schema, trg->OwnName);
                trg->OwnObj = side->FindObj(okTables, key);
                if (!trg->OwnObj)
                    trg->OwnObj = side->FindObj(okViews, key);
            }
            SetSourceText(trg, Crlf(Str(m_query.get(), "definition")).trimmed());
            // There are three ways to the description: the column of the main query, the top-level
            // address TRIGGER and name for a trigger on the database, and the full address from
            // schema through table or view down to the trigger. The last needs OwnObj to choose
            // between VIEW and TABLE, so it runs after the lookup above.
            if (inline90)
                trg->SetDescription(Str(m_query.get(), "description"));
            else if (database)
                trg->SetDescription(ExtractDescription(QStringLiteral("TRIGGER"), name, QString(), QString()));
            else
                trg->SetDescription(ExtractDescription(
                    QStringLiteral("SCHEMA"), schema,
                    trg->OwnObj && trg->OwnObj->KindList() == okViews ? QStringLiteral("VIEW") : QStringLiteral("TABLE"),
                    table, QStringLiteral("TRIGGER"), name));
        } else {
            trg->SetOwnName(table);
            ObjHelpText(trg);
        }
        SetSourceText(trg, TrimSQLText(trg->ObjText));
        FullLog(trg->GetObjFullName());
        Store(side, trg);
        dbcMsg::ProcessMessages();
    }
    Done();
}

// --- dependencies and parsing -------------------------------------------------------------

TDbObj *TMSSQLDBExtract::ObjByID(int Id) const
{
    // Zero stands for an object without an id from the catalogue; ExtractDependencies leaves such
    // objects out of its table as well.
    if (Id == 0 || !GetObjs())
        return nullptr;
    // Ids are not unique across these lists: ExtractIdx gives an index only its number within the
    // table, for example. The order of the kinds therefore decides which object answers, and the
    // first match is taken.
    for (TObjKindList kind : {okRules, okDefaults, okDomains, okTables, okIndexes, okViews, okProcedures, okTriggers,
                              okConstraints}) {
        const TObjList &list = GetObjs()->List(kind);
        for (int i = 0; i < list.Count(); ++i)
            if (list.Object(i)->ObjId == Id)
                return list.Object(i);
    }
    return nullptr;
}

void TMSSQLDBExtract::ExtractDependencies()
{
    AddToLog(QStringLiteral("Extracting dependencies..."));
    Open({QStringLiteral("select d.id, d.depid, o1.xtype, o2.xtype, o1.name o1name, o2.name o2name"),
          QStringLiteral("from sysdepends d"), QStringLiteral("left join sysobjects o1 on o1.id = d.id"),
          QStringLiteral("left join sysobjects o2 on o2.id = d.depid"),
          QStringLiteral("where isnull(objectproperty(d.id, 'ISMSShipped'), 1) <> 1"),
          QStringLiteral("and isnull(objectproperty(d.depid, 'ISMSShipped'), 1) <> 1")});
    // Objects by id, built once: the catalogue has a row per referenced
    // column, and a linear scan per row would cost the whole side each time.
    QHash<int, TDbObj *> byId;
    // Goes through the kinds and their items in exactly the reverse order of ObjByID.
    // QHash::insert replaces an entry that is already there, so the last one written stays, and
    // that is the object ObjByID would have found first.
    for (TObjKindList kind : {okConstraints, okTriggers, okProcedures, okViews, okIndexes, okTables, okDomains,
                              okDefaults, okRules}) {
        const TObjList &list = GetObjs()->List(kind);
        for (int i = list.Count(); i-- > 0;)
            if (list.Object(i)->ObjId != 0)
                byId.insert(list.Object(i)->ObjId, list.Object(i));
    }
    for (; !m_query->GetEof(); m_query->Next()) {
        TDbObj *obj = byId.value(Int(m_query.get(), "id"));
        TDbObj *dep = byId.value(Int(m_query.get(), "depid"));
        // An id the model does not hold gives null, and the row is passed over. The search for an
        // existing link keeps a pair from being linked twice: a view that reads three columns of a
        // table has three rows here but gets one link.
        if (obj && dep && !obj->FindDependsOn(dep, QString()))
            GetObjs()->LinkDepend(obj, dep, QString(), 0, 0);
    }
    Done();
}

void TMSSQLDBExtract::ParsingBodies()
{
    TObjs *side = GetObjs();
    AddToLog(QStringLiteral("Parsing bodies..."));
    // One parser serves all the lists. Its links are resolved by a single call at the end, after
    // the last body has been read, because a body may name an object whose own text comes later.
    TMSSQLParser parser(side);
    parser.OnErrorMessage = [this](QObject *, const QString &Text) { AddToLog(Text); };
    parser.QuotedIdentifier = true;
    const auto parseList = [&](TObjKindList Kind) {
        const TObjList &list = side->List(Kind);
        // Keep the lists unchanged while this runs: the loop walks by index, and ProcessMessages
        // is called between two objects.
        for (int i = 0; i < list.Count(); ++i) {
            parser.ParseObjText(list.Object(i));
            dbcMsg::ProcessMessages();
        }
    };
    parseList(okRules);
    parseList(okDefaults);
    parseList(okIndexes);
    // The parser may change what a constraint's key is made of (its column
    // list); foreign keys keep theirs.
    TObjList &constraints = side->List(okConstraints);
    for (int i = 0; i < constraints.Count(); ++i) {
        auto *ctr = static_cast<TCtrData *>(constraints.Object(i));
        if (ctr->CtType == ctFKey)
            continue;
        parser.ParseObjText(ctr);
        dbcMsg::ProcessMessages();
    }
    // Done after the loop rather than inside it, so that no constraint changes its place while i
    // counts through the list.
    constraints.Rekey();
    parseList(okViews);
    parseList(okProcedures);
    parseList(okTriggers);
    AddToLog(QStringLiteral("Linking dependencies..."));
    parser.Link_Depend();
    // The parser ends with this method, so its messages are copied to the extractor's own manager
    // before they are lost.
    GetMsgManager().CopyFrom(&parser.MsgManager());
}

// --- indexes, keys and constraints ------------------------------------------------------

QString TMSSQLDBExtract::HelpIndexKeys(TDBCQuery *Query, const QString &Argument, const QString &Index)
{
    // sp_helpindex returns a row for each index of the table. The one with the wanted name is
    // found without regard to case, and its key list is returned as one text, such as "id,
    // name(-)", where the minus marks a descending column. No match gives an empty text. Query
    // must not be m_query, because the callers are reading their rows from it.
    Open({QStringLiteral("exec sp_helpindex ") + SQLString(Argument)}, Query);
    QString keys;
    for (; !Query->GetEof(); Query->Next())
        if (Str(Query, "INDEX_NAME").toUpper() == Index.toUpper()) {
            keys = Str(Query, "INDEX_KEYS");
            // The name occurs once in a table, so the rest need not be read; Done follows in
            // either case.
            break;
        }
    Done(Query);
    return keys;
}

void TMSSQLDBExtract::ExtractIdx()
{
    TObjs *side = GetObjs();
    const bool y2005 = Is2005();
    const bool inline90 = y2005 && GetCmptLevel() >= 90;
    const bool fileGroups = !side->MSSQLServerOptions.MSSQLCompareOptions()->IgnoreFileGroup;
    // The family alone does not tell whether the columns for filtered indexes exist, because
    // servers later than 2005 are read through the same branch. Asking an older server for them
    // would fail the whole query, so the major version of the connected server is tested too.
    const bool filters = y2005 && m_productMajor >= 10;
    AddToLog(QStringLiteral("Extracting indexes..."));
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    columns->SetParamCheck(false);
    QStringList lines;
    if (y2005) {
        lines << QStringLiteral("select i.name idx_name, o.name tbl_name, s.name sch_name,")
              << QStringLiteral("i.index_id id, i.object_id, i.fill_factor as OrigFillFactor, i.type, o.type otype,")
              << CreationFlags(QStringLiteral("o.object_id"), true)
              << QStringLiteral("cast(i.is_padded as integer) IsPadIndex, cast(i.is_unique as integer) is_unique,")
              << QStringLiteral("IndexProperty(o.object_id, i.name, 'IsStatistics') IsStatistics,")
              << QStringLiteral("IndexProperty(o.object_id, i.name, 'IsAutoStatistics') IsAutoStatistics,");
        // An index can belong to a table or to a view, and the address of its property differs
        // accordingly. The type of the owner lets at most one half of the union deliver a row, so
        // the sub-select stays a single value.
        if (inline90)
            lines << QStringLiteral("(select value from [fn_listextendedproperty] ('MS_Description', 'SCHEMA', s.name,")
                  << QStringLiteral(" 'TABLE', o.name, 'INDEX', i.name) where o.type = 'U ' ") << QStringLiteral("union")
                  << QStringLiteral("select value from [fn_listextendedproperty] ('MS_Description', 'SCHEMA', s.name,")
                  << QStringLiteral(" 'VIEW', o.name, 'INDEX', i.name) where o.type = 'V ' ) as description,");
        // The comma after the last fixed column is added only if the filter columns follow. i1 and
        // x1 are filled for XML indexes alone: i1 holds the kind of a secondary index and x1 the
        // name of the primary one it is built on.
        lines << QStringLiteral("g.name FileGroupName, i1.secondary_type, i1.using_xml_index_id, x1.name idx1_name,")
              << QStringLiteral("i.ignore_dup_key, i.is_disabled, i.allow_row_locks, i.allow_page_locks, i.is_hypothetical") +
                     (filters ? QStringLiteral(",") : QString());
        // Filtered indexes came with 2008; 2005 has no such columns.
        if (filters)
            lines << QStringLiteral("i.has_filter, i.filter_definition");
        // Number 0 is the heap of a table without a clustered index and therefore no index.
        // Indexes behind primary keys and unique constraints are left out because ExtractKeys
        // reads them as constraints.
        lines << QStringLiteral("from sys.indexes i")
              << QStringLiteral("join sys.objects o on o.object_id = i.object_id and (o.type <> 'S ')")
              << QStringLiteral("left join sys.xml_indexes i1 on i1.object_id = i.object_id and i1.index_id = i.index_id")
              << QString(32, u' ') + QStringLiteral("and i.type = 3 and i1.type=3")
              << QStringLiteral("left join sys.indexes x1 on x1.object_id=i.object_id and x1.index_id = i1.using_xml_index_id")
              << QString(28, u' ') + QStringLiteral("and x1.type=3 and i1.type=3")
              << QStringLiteral("left join sys.schemas s on s.schema_id = o.schema_id")
              << QStringLiteral("left join sys.data_spaces g on g.data_space_id = i.data_space_id")
              << QStringLiteral("where i.index_id > 0")
              << QStringLiteral("and coalesce(i.is_primary_key, 0) = 0 and coalesce(i.is_unique_constraint, 0) = 0")
              << QStringLiteral("and coalesce(o.is_ms_shipped, 0) = 0") << QStringLiteral("order by o.name, i.name");
    } else {
        // The test on bit 2 of the status delivers 2 or 0, so the row loop compares is_unique with
        // zero and not with one. The numbers 0 and 255 belong to the heap and to the storage of
        // text and image columns. Indexes that share their name with a key constraint are left
        // out, since the constraint is read elsewhere.
        lines << QStringLiteral("select i.name idx_name, o.name tbl_name,  u.name sch_name,")
              << QStringLiteral("i.indid id, i.OrigFillFactor, (i.status & 2) as is_unique, o.type otype,")
              << CreationFlags(QStringLiteral("o.id"), true)
              << QStringLiteral("IndexProperty(o.id, i.name, 'IsPadIndex') IsPadIndex,")
              << QStringLiteral("IndexProperty(o.id, i.name, 'IsStatistics') IsStatistics,")
              << QStringLiteral("IndexProperty(o.id, i.name, 'IsAutoStatistics') IsAutoStatistics,")
              << QStringLiteral("g.groupname FileGroupName") << QStringLiteral("from dbo.sysindexes i")
              << QStringLiteral("join dbo.sysobjects o on o.id = i.id and (o.xtype <> 'S')")
              << QStringLiteral("left join dbo.sysusers u on u.uid = o.uid")
              << QStringLiteral("left join dbo.sysfilegroups g on g.groupid = i.groupid")
              << QStringLiteral("where i.indid > 0 and i.indid < 255 and ((i.status & 64) = 0)")
              << QStringLiteral("and not exists (select c.name from sysobjects c")
              << QStringLiteral("where c.name = i.name and c.xtype in ('PK','F', 'UQ'))") << NotShipped(QStringLiteral("o.id"))
              << QStringLiteral("order by o.name, i.name");
    }
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto *idx = new TIdxData(side);
        // The id is the number of the index within its table and not an object id of the database.
        // Number 1 is reserved for the clustered index, which is how Clustered is found below, and
        // the number is needed again to read the columns.
        idx->ObjId = Int(q, "id");
        const QString name = Str(q, "idx_name");
        const QString table = Str(q, "tbl_name");
        const QString schema = Str(q, "sch_name");
        idx->SetObjName(name);
        idx->TblName = table;
        idx->SetSchema(schema);
        idx->Clustered = idx->ObjId == 1;
        idx->FillFactor = Int(q, "OrigFillFactor");
        idx->IndexOptions.FillFactor = idx->FillFactor;
        idx->Unique = Int(q, "is_unique") != 0;
        idx->QuotedIdentifier = Bool(q, "QI");
        idx->AnsiNulls = Bool(q, "AN");
        idx->IndexOptions.PadIndex = Int(q, "IsPadIndex") != 0;
        if (y2005) {
            idx->IndexOptions.IgnoreDupKey = Bool(q, "ignore_dup_key");
            idx->IndexOptions.AllowRowLocks = Bool(q, "allow_row_locks");
            idx->IndexOptions.AllowPageLocks = Bool(q, "allow_page_locks");
            // Type 3 is an XML index. A primary one has no secondary type. A secondary one names
            // the primary index it is built on and its purpose by a letter: R, for example, leads
            // to USING XML INDEX, the quoted name and FOR PROPERTY.
            if (Int(q, "type") == 3) {
                idx->XmlIndex = true;
                idx->PrimaryXml = IsNull(q, "secondary_type");
                if (!idx->PrimaryXml) {
                    const QString secondary = Str(q, "secondary_type").trimmed().toUpper();
                    idx->XmlUsing = QStringLiteral("USING XML INDEX ") + idx->QuoteIdent(Str(q, "idx1_name")) +
                                    QStringLiteral(" FOR ");
                    if (secondary.startsWith(u'P'))
                        idx->XmlUsing += QStringLiteral("PATH");
                    else if (secondary.startsWith(u'R'))
                        idx->XmlUsing += QStringLiteral("PROPERTY");
                    else if (secondary.startsWith(u'V'))
                        idx->XmlUsing += QStringLiteral("VALUE");
                }
            }
            // The server keeps the condition as it normalised it:
            // "([Active]=(1))".
            if (filters && Int(q, "has_filter") != 0)
                idx->Where = Str(q, "filter_definition").trimmed();
            if (inline90)
                idx->SetDescription(Str(q, "description"));
            else
                idx->SetDescription(ExtractDescription(
                    QStringLiteral("SCHEMA"), schema,
                    Str(q, "otype").trimmed() == QLatin1String("V") ? QStringLiteral("VIEW") : QStringLiteral("TABLE"), table,
                    QStringLiteral("INDEX"), name));
        }
        // An XML index takes no filegroup in its definition, so none is recorded.
        if (!idx->XmlIndex && fileGroups)
            idx->FileGroup = Str(q, "FileGroupName");

        if (y2005) {
            // Sorting by the include flag first brings the key columns in their key order and then
            // the included ones, whose key ordinal is 0. The order of the AddFld calls is thus the
            // order of the key.
            Open({QStringLiteral("select ic.column_id, cast(ic.is_included_column as integer) is_included_column, "
                                 "ic.key_ordinal, oc.name"),
                  QStringLiteral("from sys.index_columns ic"),
                  QStringLiteral("join sys.columns oc on oc.object_id = ic.object_id and oc.column_id = ic.column_id"),
                  QStringLiteral("where ic.object_id = ") + QString::number(Int(q, "object_id")),
                  QStringLiteral("and ic.index_id = ") + QString::number(idx->ObjId),
                  QStringLiteral("order by ic.is_included_column, ic.key_ordinal")},
                 columns.get());
            for (; !columns->GetEof(); columns->Next()) {
                const QString column = Str(columns.get(), "name");
                if (Int(columns.get(), "is_included_column") != 0)
                    idx->AddIncludeCol(column);
                else
                    idx->AddFld(column);
            }
            Done(columns.get());
        } else {
            // Here the name is qualified and quoted before it is passed, so tables of another
            // owner and names with blanks are found. The result is one text with all key columns,
            // and it is added as a single entry.
            const QString keys = HelpIndexKeys(
                columns.get(), idx->QuoteIdent(idx->Schema) + u'.' + idx->QuoteIdent(idx->TblName), idx->ObjName);
            if (!keys.isEmpty())
                idx->AddFld(keys);
        }
        FullLog(idx->GetObjFullName());
        Store(side, idx);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TMSSQLDBExtract::ExtractKeys(bool Primary)
{
    // Reads primary keys or unique constraints. Three queries feed one loop, and of the columns
    // read there only the alias of the constraint's name differs, pk_name or uq_name. The key
    // columns come from sp_helpindex, which works because the server backs both kinds with an
    // index that bears the constraint's name.
    TObjs *side = GetObjs();
    AddToLog(Primary ? QStringLiteral("Extracting primary keys...") : QStringLiteral("Extracting unique constraints..."));
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    columns->SetParamCheck(false);
    QStringList lines;
    if (Primary && Is2005()) {
        lines << QStringLiteral("select o.object_id as id, t.name table_name, o.name pk_name,")
              << QStringLiteral("s.name as sch_name, i.fill_factor as OrigFillFactor, i.index_id as indid,")
              << CreationFlags(QStringLiteral("o.object_id"), false) << QStringLiteral("from sys.key_constraints o")
              << QStringLiteral("join sys.objects t on t.object_id = o.parent_object_id and t.type = 'U ' ")
              << QStringLiteral("join sys.indexes i on i.object_id = o.parent_object_id and i.index_id = o.unique_index_id")
              << QStringLiteral("left join sys.schemas s on s.schema_id = t.schema_id") << QStringLiteral("where o.type = 'PK'")
              << QStringLiteral("and coalesce(o.is_ms_shipped, 0) <> 1") << QStringLiteral("order by t.name, o.name");
    } else if (Primary) {
        lines << QStringLiteral("select o.id, t.name table_name, o.name pk_name, u.name sch_name,")
              << QStringLiteral("i.OrigFillFactor, i.status, i.indid,") << CreationFlags(QStringLiteral("o.id"), false)
              << QStringLiteral("from dbo.sysobjects o")
              << QStringLiteral("join dbo.sysobjects t on t.id = o.parent_obj and t.xtype in ('U ', 'V ') ")
              << QStringLiteral("left join dbo.sysusers u on u.uid = o.uid")
              << QStringLiteral("join dbo.sysindexes i on i.name = o.name") << QStringLiteral("where o.xtype = 'PK'")
              << NotShipped(QStringLiteral("t.id")) << QStringLiteral("order by t.name, o.name");
    } else {
        // Used for both families, since the 2005 catalogue still offers sysobjects and sysindexes
        // as compatibility views.
        lines << QStringLiteral("select o.id, t.name table_name, o.name uq_name, u.name sch_name,")
              << QStringLiteral("i.status, i.OrigFillFactor, i.indid,") << CreationFlags(QStringLiteral("o.id"), false)
              << QStringLiteral("from sysobjects o") << QStringLiteral("left join sysobjects t on t.id = o.parent_obj")
              << QStringLiteral("left join sysindexes i on i.name = o.name")
              << QStringLiteral("left join sysusers u on u.uid = t.uid") << QStringLiteral("where o.xtype = 'UQ'")
              << NotShipped(QStringLiteral("t.id")) << QStringLiteral("order by t.name, o.name");
    }
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto *ctr = new TCtrData(side);
        ctr->SetCtType(Primary ? ctPKey : ctUnique);
        ctr->ObjId = Int(q, "id");
        ctr->SetObjName(Str(q, Primary ? "pk_name" : "uq_name"));
        const QString table = Str(q, "table_name");
        const QString schema = Str(q, "sch_name");
        ctr->SetTblName(table);
        ctr->SetSchema(schema);
        ctr->FillFactor = Int(q, "OrigFillFactor");
        ctr->IndexOptions.FillFactor = ctr->FillFactor;
        // The index behind the constraint has number 1 exactly when it is the clustered one.
        ctr->Clustered = Int(q, "indid") == 1;
        ctr->QuotedIdentifier = Bool(q, "QI");
        ctr->AnsiNulls = Bool(q, "AN");
        QString argument;
        if (!Primary)
            argument = ctr->TblName;
        else if (Is2005())
            argument = ctr->QuoteIdent(schema) + u'.' + ctr->QuoteIdent(table);
        else
            argument = ctr->QuoteIdent(table);
        const QString keys = HelpIndexKeys(columns.get(), argument, ctr->ObjName);
        // The whole key list, such as "id, name", goes in as one entry. ParsingBodies later has
        // the parser read the constraint, which may change the column list, and then renews the
        // keys of the constraint list for that reason.
        if (!keys.isEmpty())
            ctr->Fields << keys;
        ctr->MSSQLCheckSysName();
        FullLog(ctr->Def());
        Store(side, ctr);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TMSSQLDBExtract::Extract_PK()
{
    ExtractKeys(true);
}

void TMSSQLDBExtract::ExtractUnq()
{
    ExtractKeys(false);
}

void TMSSQLDBExtract::Extract_FK()
{
    TObjs *side = GetObjs();
    const bool y2005 = Is2005();
    AddToLog(QStringLiteral("Extracting foreign keys..."));
    std::unique_ptr<TDBCQuery> columns(m_connection->CreateQuery(nullptr));
    columns->SetParamCheck(false);
    QStringList lines;
    // Templates for the select list, with the id column left open because it is called object_id
    // in one catalogue and id in the other. The last line carries no comma, which suits the first
    // query, where "from" comes next.
    const QStringList flags{QStringLiteral("objectproperty(fk.%1, 'ExecIsQuotedIdentOn') QI,"),
                            QStringLiteral("objectproperty(fk.%1, 'ExecIsAnsiNullsOn') AN,"),
                            QStringLiteral("objectproperty(fk.%1, 'CnstIsNotRepl') NR")};
    if (y2005) {
        lines << QStringLiteral("select fk.object_id id, fk.name fk_name,")
              << QStringLiteral("fk.parent_object_id, fk.referenced_object_id,")
              << QStringLiteral("ft.name ft_name, rt.name rt_name,") << QStringLiteral("fs.name fk_schema, fr.name fr_schema,")
              << QStringLiteral("fk.update_referential_action, fk.delete_referential_action,");
        for (const QString &f : flags)
            lines << f.arg(QStringLiteral("object_id"));
        lines << QStringLiteral("from sys.foreign_keys fk")
              << QStringLiteral("join sys.objects ft on ft.object_id = fk.parent_object_id and ft.type = 'U ' ")
              << QStringLiteral("join sys.objects rt on rt.object_id = fk.referenced_object_id and rt.type = 'U ' ")
              << QStringLiteral("join sys.schemas fs on fs.schema_id = ft.schema_id")
              << QStringLiteral("join sys.schemas fr on fr.schema_id = rt.schema_id")
              << QStringLiteral("where coalesce(fk.is_ms_shipped, 0) <> 1") << QStringLiteral("order by ft.name, fk.name");
    } else {
        lines << QStringLiteral("select r.constid id, fk.name fk_name, ft.name ft_name, rt.name rt_name,")
              << QStringLiteral("i.status, i.OrigFillFactor, i.indid, rc.DELETE_RULE, rc.UPDATE_RULE,");
        for (const QString &f : flags)
            lines << f.arg(QStringLiteral("id"));
        // In this branch the two schema columns still follow, so the comma missing from the last
        // template is added.
        lines.last() += u',';
        lines << QStringLiteral("fu.name as fk_schema, ru.name as fr_schema") << QStringLiteral("from sysreferences r")
              << QStringLiteral("left join sysobjects fk on fk.id = r.constid")
              << QStringLiteral("left join sysobjects ft on ft.id = r.fkeyid")
              << QStringLiteral("left join sysobjects rt on rt.id = r.rkeyid")
              << QStringLiteral("left join sysindexes i on i.name = fk.name")
              << QStringLiteral("left join dbo.sysusers fu on fu.uid = ft.uid")
              << QStringLiteral("left join dbo.sysusers ru on ru.uid = rt.uid")
              << QStringLiteral("left join INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS rc on rc.CONSTRAINT_NAME = fk.name")
              << QStringLiteral("where isnull(objectproperty(ft.id, 'ISMSShipped'), 1) <> 1")
              << QStringLiteral("order by ft.name, fk.name");
    }
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto *ctr = new TCtrData(side);
        ctr->SetCtType(ctFKey);
        ctr->ObjId = Int(q, "id");
        ctr->SetObjName(Str(q, "fk_name"));
        ctr->SetTblName(Str(q, "ft_name"));
        ctr->SetRefTblName(Str(q, "rt_name"));
        ctr->QuotedIdentifier = Bool(q, "QI");
        ctr->AnsiNulls = Bool(q, "AN");
        ctr->NotForReplication = Bool(q, "NR");
        ctr->SetSchema(Str(q, "fk_schema"));
        ctr->SetRefSchema(Str(q, "fr_schema"));
        if (y2005) {
            // Turns the numeric action code of sys.foreign_keys into the model's rule. A code
            // outside 0 to 3 leaves the rule as the new constraint had it.
            const auto action = [](int Code, TUDAction &Rule) {
                switch (Code) {
                case 0: Rule = udaNoAction; break;
                case 1: Rule = udaCascade; break;
                case 2: Rule = udaNull; break;
                case 3: Rule = udaDefault; break;
                default: break;
                }
            };
            action(Int(q, "update_referential_action"), ctr->OnUpdate);
            action(Int(q, "delete_referential_action"), ctr->OnDelete);
        } else {
            // The 2000 family takes the rules as words from INFORMATION_SCHEMA. That view is
            // joined on the left by constraint name, so a row may come without a rule; a text that
            // matches none of the words leaves the rule untouched.
            const auto action = [](const QString &Text, TUDAction &Rule) {
                if (Text == QLatin1String("NO ACTION"))
                    Rule = udaNoAction;
                else if (Text == QLatin1String("CASCADE"))
                    Rule = udaCascade;
                else if (Text == QLatin1String("SET NULL"))
                    Rule = udaNull;
            };
            action(Str(q, "UPDATE_RULE"), ctr->OnUpdate);
            action(Str(q, "DELETE_RULE"), ctr->OnDelete);
        }
        if (y2005)
            Open({QStringLiteral("select fk.constraint_column_id constid,"), QStringLiteral("fc.name fc_name, rc.name rc_name"),
                  QStringLiteral("from sys.foreign_key_columns fk"),
                  QStringLiteral("join sys.columns fc on fc.object_id = fk.parent_object_id and fc.column_id = fk.parent_column_id"),
                  QStringLiteral("join sys.columns rc on rc.object_id = fk.referenced_object_id and rc.column_id = "
                                 "fk.referenced_column_id"),
                  QStringLiteral("where fk.constraint_object_id = ") + QString::number(ctr->ObjId),
                  QStringLiteral("order by fk.constraint_column_id")},
                 columns.get());
        else
            Open({QStringLiteral("select fk.constid, fk.fkeyid, fk.rkeyid, fk.fkey, fk.rkey,"),
                  QStringLiteral("fk.keyno, fc.name fc_name, rc.name rc_name"), QStringLiteral("from sysforeignkeys fk"),
                  QStringLiteral("join syscolumns fc on fc.id = fk.fkeyid and fc.colid = fk.fkey"),
                  QStringLiteral("join syscolumns rc on rc.id = fk.rkeyid and rc.colid = fk.rkey"),
                  QStringLiteral("where fk.constid = ") + QString::number(ctr->ObjId), QStringLiteral("order by fk.keyno")},
                 columns.get());
        // Both lists grow together and in the order of the key, so equal positions belong
        // together: a key (a, b) that refers to (x, y) gives a with x and b with y. Changing the
        // sort order of the queries above or filling the lists separately would break the pairs.
        for (; !columns->GetEof(); columns->Next()) {
            ctr->Fields << Str(columns.get(), "fc_name");
            ctr->RefFlds << Str(columns.get(), "rc_name");
        }
        Done(columns.get());
        ctr->MSSQLCheckSysName();
        FullLog(ctr->Def());
        Store(side, ctr);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TMSSQLDBExtract::ExtractChk()
{
    TObjs *side = GetObjs();
    const bool y2005 = Is2005();
    AddToLog(QStringLiteral("Extracting check constraints..."));
    QStringList lines;
    if (y2005) {
        // The schema is taken from the table and not from the constraint, and the test for shipped
        // objects looks at the table as well.
        lines << QStringLiteral("select o.object_id id, t.name table_name, o.name pk_name, s.name as sch_name,")
              << CreationFlags(QStringLiteral("o.object_id"), true)
              << QStringLiteral("objectproperty(o.object_id, 'CnstIsNotRepl') NR,") << QStringLiteral("o.definition")
              << QStringLiteral("from sys.check_constraints o")
              << QStringLiteral("left join sys.objects t on t.object_id = o.parent_object_id")
              << QStringLiteral("left join sys.schemas s on s.schema_id = t.schema_id") << QStringLiteral("where o.type = 'C '")
              << NotShipped(QStringLiteral("t.object_id")) << QStringLiteral("order by t.name, o.name");
    } else {
        lines << QStringLiteral("select o.id, t.name table_name, o.name pk_name, u.name as sch_name,")
              << CreationFlags(QStringLiteral("o.id"), true) << QStringLiteral("objectproperty(o.id, 'CnstIsNotRepl') NR")
              << QStringLiteral("from dbo.sysobjects o") << QStringLiteral("left join dbo.sysobjects t on t.id = o.parent_obj")
              << QStringLiteral("left join dbo.sysusers u on u.uid = t.uid") << QStringLiteral("where o.xtype = 'C '")
              << NotShipped(QStringLiteral("t.id")) << QStringLiteral("order by t.name, o.name");
    }
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto *ctr = new TCtrData(side);
        ctr->SetCtType(ctCheck);
        ctr->ObjId = Int(q, "id");
        ctr->SetObjName(Str(q, "pk_name"));
        ctr->SetTblName(Str(q, "table_name"));
        ctr->SetSchema(Str(q, "sch_name"));
        ctr->QuotedIdentifier = Bool(q, "QI");
        ctr->AnsiNulls = Bool(q, "AN");
        ctr->NotForReplication = Bool(q, "NR");
        if (y2005) {
            ctr->SetBody(DelDblParents(Crlf(Str(q, "definition")).trimmed()));
        } else {
            // syscomments holds just the condition of a check constraint, without a CREATE
            // statement around it, so the text can serve as the body directly.
            ObjHelpText(ctr);
            ctr->SetBody(ctr->ObjText);
        }
        ctr->MSSQLCheckSysName();
        FullLog(ctr->Def());
        Store(side, ctr);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TMSSQLDBExtract::ExtractCdf()
{
    TObjs *side = GetObjs();
    const bool y2005 = Is2005();
    AddToLog(QStringLiteral("Extracting default constraints..."));
    QStringList lines;
    if (y2005) {
        // The column comes from the constraint row itself, through parent_column_id. All joins are
        // left joins, so a constraint is listed even if its table or column is not found.
        lines << QStringLiteral("select c.object_id as id, c.name ctr_name, t.name tbl_name,")
              << QStringLiteral("col.name col_name, c.definition, s.name sch_name,")
              << QStringLiteral("ObjectProperty(c.object_id, 'CnstIsNotTrusted') no_check,")
              << CreationFlags(QStringLiteral("c.object_id"), false) << QStringLiteral("from sys.default_constraints c")
              << QStringLiteral("left join sys.objects t on t.object_id = c.parent_object_id")
              << QStringLiteral("left join sys.schemas s on s.schema_id = t.schema_id")
              << QStringLiteral("left join sys.columns col on col.object_id = t.object_id and col.column_id = c.parent_column_id")
              << QStringLiteral("where coalesce(c.is_ms_shipped, 0) <> 1") << QStringLiteral("order by t.name, c.name");
    } else {
        // The low three bits of the status hold the kind of constraint, and 5 is a default: 21 & 7
        // is 5 and passes, while 20 & 7 is 4, a check, and does not.
        lines << QStringLiteral("select c.constid id, o.name ctr_name, t.name tbl_name,")
              << QStringLiteral("col.name col_name, u.name as sch_name,")
              << QStringLiteral("ObjectProperty(c.constid, 'CnstIsNotTrusted') no_check,")
              << CreationFlags(QStringLiteral("o.id"), false) << QStringLiteral("from sysconstraints c")
              << QStringLiteral("left join sysobjects o on o.id = c.constid")
              << QStringLiteral("left join sysobjects t on t.id = c.id")
              << QStringLiteral("left join syscolumns col on col.id = t.id and col.colid = c.colid")
              << QStringLiteral("left join syscomments cc on cc.id = c.constid")
              << QStringLiteral("left join dbo.sysusers u on u.uid = t.uid") << QStringLiteral("where (c.status & 7) = 5")
              << NotShipped(QStringLiteral("t.id")) << QStringLiteral("order by t.name, o.name");
    }
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        auto *ctr = new TCtrData(side);
        ctr->SetCtType(ctDefault);
        ctr->ObjId = Int(q, "id");
        ctr->SetObjName(Str(q, "ctr_name"));
        ctr->SetSchema(Str(q, "sch_name"));
        ctr->SetTblName(Str(q, "tbl_name"));
        ctr->NoCheck = Int(q, "no_check") != 0;
        const QString column = Str(q, "col_name");
        // The column is joined on the left and may be missing; an empty name is not added to the
        // list.
        if (!column.isEmpty())
            ctr->Fields << column;
        if (y2005) {
            ctr->SetBody(DelDblParents(Crlf(Str(q, "definition")).trimmed()));
        } else {
            ObjHelpText(ctr);
            ctr->SetBody(ctr->ObjText);
        }
        ctr->MSSQLCheckSysName();
        ctr->QuotedIdentifier = Bool(q, "QI");
        ctr->AnsiNulls = Bool(q, "AN");
        FullLog(ctr->Def());
        Store(side, ctr);
        dbcMsg::ProcessMessages();
    }
    Done();
    // The bound defaults and rules belong to this stage but use m_query as well, so they start
    // only after it has been ended above. They also mark columns of tables in the model, which the
    // earlier table stage has to have stored.
    ExtractBoundDefaults();
    ExtractBoundRules();
}

// The columns of the user tables bound to a default or rule (sp_bindefault,
// sp_bindrule): the select list, the joins of the bound object and (2000)
// the conditions on it around the tables, schemas and columns.
static QStringList BoundColumnsQuery(bool Y2005, const QStringList &Select, const QStringList &Joins,
                                     const QStringList &Where)
{
    // Where is used only for the 2000 catalogue. For 2005 the condition is fixed and the callers
    // put theirs into the join, so anything passed there would be ignored. In the 2000 branch
    // Where must bring its own "where", as the first line of the list.
    QStringList lines = Select;
    if (Y2005)
        lines << QStringLiteral("from sys.columns col") << QStringLiteral("join sys.objects t on t.object_id = col.object_id")
              << QStringLiteral("join sys.schemas s on s.schema_id = t.schema_id") << Joins
              << QStringLiteral("where t.type = 'U' and t.is_ms_shipped = 0");
    else
        lines << QStringLiteral("from syscolumns col") << QStringLiteral("join sysobjects t on t.id = col.id and t.xtype = 'U'")
              << Joins << QStringLiteral("left join dbo.sysusers u on u.uid = t.uid") << Where;
    return lines << QStringLiteral("order by t.name, col.name");
}

// The column of a row of a bound-columns query.
TFldData *TMSSQLDBExtract::BoundColumn(TDBCQuery *Q) const
{
    TObjs *side = GetObjs();
    const QString name = Str(Q, "tbl_name");
    // Tries the key with the schema first and the bare name second. The cast of a null pointer is
    // null again, so a failed search simply goes on. The result is null when the table is not in
    // the model, and both callers test for that.
    auto table = dynamic_cast<TTblData *>(side->FindObj(okTables, SchObjName(Str(Q, "sch_name"), name)));
    if (!table)
        table = dynamic_cast<TTblData *>(side->FindObj(okTables, name));
    return table ? table->Fields.Find(Str(Q, "col_name")) : nullptr;
}

void TMSSQLDBExtract::ExtractBoundDefaults()
{
    TObjs *side = GetObjs();
    QStringList lines;
    // A parent id of 0 sets a stand-alone default apart from a default constraint in the 2005
    // catalogue; the 2000 query excludes the ids of sysconstraints for the same purpose. There the
    // text comes from syscomments, limited to its first piece, so that a column still gives one
    // row.
    if (Is2005())
        lines = BoundColumnsQuery(true,
                                  {QStringLiteral("select t.name tbl_name, s.name sch_name, col.name col_name,"),
                                   QStringLiteral("d.name def_name, object_definition(d.object_id) definition")},
                                  {QStringLiteral("join sys.objects d on d.object_id = col.default_object_id and d.type = 'D'"),
                                   QStringLiteral("and d.parent_object_id = 0")},
                                  {});
    else
        lines = BoundColumnsQuery(
            false, {QStringLiteral("select t.name tbl_name, u.name sch_name, col.name col_name, d.name def_name, "
                                   "cc.text definition")},
            {QStringLiteral("join sysobjects d on d.id = col.cdefault and d.xtype = 'D'"),
             QStringLiteral("join syscomments cc on cc.id = d.id and cc.colid = 1")},
            {QStringLiteral("where d.id not in (select c.constid from sysconstraints c)"), NotShipped(QStringLiteral("t.id"))});
    Open(lines);
    // The value of "CREATE DEFAULT name AS value", kept in parentheses as
    // the script reader keeps a binding.
    static const QRegularExpression created(QStringLiteral("^\\s*create\\s+default\\s+\\S+\\s+as\\s+(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        // For "create default zero as 0" the match captures 0. The name must be free of blanks,
        // since it is read as one run of other characters, and the value may run over several
        // lines because the dot also matches line ends.
        const QRegularExpressionMatch m = created.match(Crlf(Str(q, "definition")));
        const QString value = m.hasMatch() ? m.captured(1).trimmed() : QString();
        // Without a readable value the row is dropped altogether: no constraint is stored and the
        // column gets no mark.
        if (value.isEmpty())
            continue;
        auto *ctr = new TCtrData(side);
        ctr->SetCtType(ctDefault);
        ctr->BoundDefault = true;
        ctr->SetSchema(Str(q, "sch_name"));
        ctr->SetTblName(Str(q, "tbl_name"));
        ctr->Fields << Str(q, "col_name");
        // A value of 0 is stored as (0), while one that already starts with a parenthesis is kept
        // as it is.
        ctr->SetBody(value.startsWith(u'(') ? value : u'(' + value + u')');
        FullLog(ctr->Def());
        Store(side, ctr);
        // The binding is recorded twice: the constraint holds the value, and the column holds the
        // name of the default. The column's mark is left out when its table was not extracted.
        if (TFldData *f = BoundColumn(q))
            f->BoundDefault = Str(q, "def_name");
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TMSSQLDBExtract::ExtractBoundRules()
{
    // The id of the bound rule stands in rule_object_id in the newer catalogue and in the column
    // named domain in the older one. Inner joins limit the result to columns that have a rule.
    const QStringList lines =
        Is2005() ? BoundColumnsQuery(true,
                                     {QStringLiteral("select t.name tbl_name, s.name sch_name, col.name col_name, "
                                                     "r.name rule_name")},
                                     {QStringLiteral("join sys.objects r on r.object_id = col.rule_object_id and "
                                                     "r.type = 'R'")},
                                     {})
                 : BoundColumnsQuery(false,
                                     {QStringLiteral("select t.name tbl_name, u.name sch_name, col.name col_name, "
                                                     "r.name rule_name")},
                                     {QStringLiteral("join sysobjects r on r.id = col.domain and r.xtype = 'R'")},
                                     {QStringLiteral("where isnull(objectproperty(t.id, 'ISMSShipped'), 1) <> 1")});
    Open(lines);
    for (; !m_query->GetEof(); m_query->Next()) {
        TDBCQuery *q = m_query.get();
        // Unlike a bound default, a rule yields no constraint object; its name on the column is
        // the whole record. A column that is not in the model is passed over. Owner can be used
        // without a test because ExtractTbl sets it on each column it adds.
        if (TFldData *f = BoundColumn(q)) {
            f->BoundRule = Str(q, "rule_name");
            FullLog(f->Owner->ObjName + u'.' + f->ObjName + QStringLiteral(" rule ") + f->BoundRule);
        }
        dbcMsg::ProcessMessages();
    }
    Done();
}

// --- roles, users, permissions --------------------------------------------------------------

void TMSSQLDBExtract::ExtractRol()
{
    TObjs *side = GetObjs();
    AddToLog(QStringLiteral("Extracting roles..."));
    Open({QStringLiteral("exec sp_helprole")});
    for (; !m_query->GetEof(); m_query->Next()) {
        const QString name = Str(m_query.get(), "RoleName");
        const int id = Int(m_query.get(), "RoleId");
        // sp_helprole also lists what each database has anyway: the fixed roles, with the ids
        // 16384 to 16393, and public. These are skipped, and the names are compared by the rules
        // of the side.
        if ((id >= 16384 && id <= 16393) || side->SameName(name, QStringLiteral("dbo")) ||
            side->SameName(name, QStringLiteral("public")))
            continue;
        auto *rol = new TRolData(side);
        rol->UserType = usrRol;
        rol->SetObjName(name);
        rol->AppRole = Int(m_query.get(), "IsAppRole") != 0;
        Store(side, rol);
        dbcMsg::ProcessMessages();
    }
    Done();

    AddToLog(QStringLiteral("Extracting users..."));
    Open({QStringLiteral("exec sp_helpuser")});
    for (; !m_query->GetEof(); m_query->Next()) {
        const QString name = Str(m_query.get(), "UserName");
        if (side->SameName(name, QStringLiteral("dbo")))
            continue;
        // Users and roles share one class and are told apart by UserType, so code that walks over
        // them has to look at it.
        auto *usr = new TRolData(side);
        usr->UserType = usrUsr;
        usr->SetObjName(name);
        usr->GroupName = Str(m_query.get(), "GroupName");
        usr->LoginName = Str(m_query.get(), "LoginName");
        FullLog(usr->ObjName);
        // A user in several roles has a row for each: the first stays.
        Store(side, usr);
        dbcMsg::ProcessMessages();
    }
    Done();
}

void TMSSQLDBExtract::ExtractGnt()
{
    TObjs *side = GetObjs();
    AddToLog(QStringLiteral("Extracting privileges..."));
    // Keys are the action codes of sysprotects. The first group of rows read below uses codes such
    // as 193 for select on an object, the second codes such as 198 for the right to create tables.
    static const QHash<int, TGrantPrivilege> actions = {
        {26, gntReferences},      {178, gntCreateFunction},  {193, gntSelect},         {195, gntInsert},
        {196, gntDelete},         {197, gntUpdate},          {198, gntCreateTable},    {203, gntCreateDatabase},
        {207, gntCreateView},     {222, gntCreateProcedure}, {224, gntExecute},        {228, gntBackupDatabase},
        {233, gntCreateDefault},  {235, gntBackupLog},       {236, gntCreateRule}};
    // Reads the rows of whichever query is open on m_query and ends it, so it has to be called
    // right after Open. OnObjects says whether the rows carry the name and type of an object; the
    // second query selects neither, and its grants go without them.
    const auto read = [&](bool OnObjects) {
        for (; !m_query->GetEof(); m_query->Next()) {
            TDBCQuery *q = m_query.get();
            // 204 grants with grant option, 205 grants; 206 denies, which
            // the model cannot hold: taken as a grant it would give the
            // right away.
            const int protect = Int(q, "protecttype");
            if (protect != 204 && protect != 205)
                continue;
            auto *gnt = new TGntData(side);
            gnt->Grantee = Str(q, "user_name");
            if (OnObjects) {
                gnt->ObjectName = Str(q, "obj_name");
                const QString type = Str(q, "xtype").trimmed();
                // The type is stored padded to two characters and is trimmed before it is
                // compared. Tables are 0, views 1 and the rest 5, and since the query admits only
                // tables, views and procedures, the rest are procedures.
                gnt->ObjectType = type == QLatin1String("U") ? 0 : type == QLatin1String("V") ? 1 : 5;
            }
            gnt->GrantOption = protect == 204 ? 1 : 0;
            const int action = Int(q, "action");
            const auto known = actions.find(action);
            if (known == actions.end())
                DoErrorMessage(QStringLiteral("Unknown privige value on grant decode: ") + QString::number(action));
            gnt->Privileges.include(known == actions.end() ? gntSelect : *known);
            FullLog(gnt->Def());
            // When AddGrant does not take the object, it still belongs to this loop and has to be
            // freed here. That is why the line for the log is written before.
            if (!side->AddGrant(gnt))
                delete gnt;
            dbcMsg::ProcessMessages();
        }
        Done();
    };
    Open({QStringLiteral("select o.id, p.action, p.protecttype,  o.xtype, o.name obj_name, u.name user_name"),
          QStringLiteral("from sysprotects p"),
          QStringLiteral("join sysobjects o on o.id = p.id and o.xtype in ('U ', 'P ','V ')"),
          QStringLiteral("left join sysusers u on u.uid = p.uid"),
          QStringLiteral("where isnull(objectproperty(o.id, 'ISMSShipped'), 1) <> 1")});
    read(true);
    // Rows without an object id hold rights on statements, such as CREATE TABLE or BACKUP
    // DATABASE. They would be lost in the first query, whose inner join asks for an object.
    Open({QStringLiteral("select p.action, p.protecttype, u.name user_name"), QStringLiteral("from sysprotects p"),
          QStringLiteral("left join sysusers u on u.uid = p.uid"), QStringLiteral("where (p.id is Null or p.id = 0)")});
    read(false);
    // Sorted once after both readings, since neither query asks the server for an order.
    side->SortGrants();
}
