/*
 * Reads the metadata of a connected Firebird database from its system tables and builds the object
 * model from it. ExtractDatabase checks the connection, copies its options into the model and lets
 * ExtractDb probe what the catalogue offers before it runs one step per kind of object. The flags
 * in m_caps decide which columns the queries may name, so the probe has to come first. A reading
 * step turns rows into objects and files them in Side(); later steps look up what earlier ones
 * filed. The last step parses the collected bodies and links dependencies.
 */
#include "dbcIBDatabaseExtract.h"

#include "dbcCompObj.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Exc.h"
#include "dbcComp_Fnc.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcConnectedExtract.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcIbExParser.h"
#include "dbcMsg.h"
#include "qzExceptions.h"

namespace {

// Catalogue names are blank-padded CHAR values.
QString Str(TDBCQuery &q, const char *Name)
{
    // A column the query did not select throws, so a misspelt name shows at once instead of
    // reading as empty. A null gives an empty string, and padding goes: 'EMPLOYEE   ' becomes
    // 'EMPLOYEE', which lets names from different tables compare equal.
    TDBCField *f = q.FieldByName(QLatin1String(Name));
    if (!f)
        throw EqzError(QStringLiteral("Field '%1' not found").arg(QLatin1String(Name)));
    return f->IsNull() ? QString() : f->AsString().trimmed();
}

// A text as stored (messages, descriptions).
QString Raw(TDBCQuery &q, const char *Name)
{
    // Differs from Str in the missing trim: blanks and line breaks at either end of a text are
    // kept. Callers that want them gone trim the result themselves.
    TDBCField *f = q.FieldByName(QLatin1String(Name));
    if (!f)
        throw EqzError(QStringLiteral("Field '%1' not found").arg(QLatin1String(Name)));
    return f->IsNull() ? QString() : f->AsString();
}

// Tells a null apart from the 0 or empty string that Int, Str and Raw make of it. The column
// defaults and array dimensions of ExtractTbl depend on that difference.
bool IsNull(TDBCQuery &q, const char *Name)
{
    TDBCField *f = q.FieldByName(QLatin1String(Name));
    if (!f)
        throw EqzError(QStringLiteral("Field '%1' not found").arg(QLatin1String(Name)));
    return f->IsNull();
}

// A null reads as 0, which many callers count on: catalogue flags are often null where they are
// not set, so a test such as "null flag == 0" covers both cases.
int Int(TDBCQuery &q, const char *Name)
{
    TDBCField *f = q.FieldByName(QLatin1String(Name));
    if (!f)
        throw EqzError(QStringLiteral("Field '%1' not found").arg(QLatin1String(Name)));
    return f->IsNull() ? 0 : f->AsInteger();
}

// Keeps a null as an invalid QVariant, whose isNull() is true. DecodeNumericType takes its
// precision and scale in this form.
QVariant Var(TDBCQuery &q, const char *Name)
{
    TDBCField *f = q.FieldByName(QLatin1String(Name));
    if (!f)
        throw EqzError(QStringLiteral("Field '%1' not found").arg(QLatin1String(Name)));
    return f->IsNull() ? QVariant() : f->AsVariant();
}

// Replaces the statement and leaves the query open on its first row, so the loops below can test
// GetEof() straight away and call Next() only after a row was used.
void Run(TDBCQuery &q, const QString &Sql)
{
    q.Close();
    q.GetSQL()->clear();
    q.GetSQL()->append(Sql);
    q.Open();
}

// Opens q again with one parameter bound by name: names that hold a quote
// stay values and never become text of the statement.
void RunWith(TDBCQuery &q, const QString &Sql, const char *Param, const QVariant &Value)
{
    q.Close();
    // The text is replaced only when it differs. Inside a loop over tables or procedures the same
    // statement is then merely closed, given a new value and opened again. Run and RunWith append
    // a statement as one line, so the join returns exactly that line.
    if (q.GetSQL()->join(u' ') != Sql) {
        q.GetSQL()->clear();
        q.GetSQL()->append(Sql);
    }
    // Param is the name without its colon: "NAME" binds the :NAME of the statement.
    TDBCParam *p = q.ParamByName(QLatin1String(Param));
    if (!p)
        throw EqzError(QStringLiteral("Parameter '%1' not found").arg(QLatin1String(Param)));
    p->SetValue(Value);
    q.Open();
}

// Ends a step's use of a query: the cursor is closed and the text emptied, so the same query
// object can take an unrelated statement next, as ExtractDBInfo does.
void Done(TDBCQuery &q)
{
    q.Close();
    q.GetSQL()->clear();
}

// Sources arrive with the engine's line breaks; the model keeps CR LF.
QString CrLf(QString Text)
{
    // Existing pairs are reduced to a bare LF first. Otherwise the second replacement would turn
    // their LF into another CR LF and leave CR CR LF. "a\r\nb\nc" becomes "a\nb\nc" and then
    // "a\r\nb\r\nc".
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(u'\n', QStringLiteral("\r\n"));
    return Text;
}

// "DEFAULT 0" and "= 0" both hold the value 0.
QString CleanDefault(const QString &Source)
{
    // The prefix is compared without regard to case and the rest is trimmed again: " default  0 "
    // becomes "default  0", then " 0", then "0". A source with neither prefix comes back trimmed
    // only, and an empty one stays empty.
    QString s = Source.trimmed();
    if (s.left(8).compare(QStringLiteral("DEFAULT "), Qt::CaseInsensitive) == 0)
        s = s.mid(8);
    if (s.startsWith(QStringLiteral("= ")))
        s = s.mid(2);
    return s.trimmed();
}

// Keys and checks of the engine's own tables stay out.
QString UserRelation(const QString &Column)
{
    // The text begins with AND, so it must follow a condition in a WHERE clause. Column is pasted
    // in as SQL and has to be a column expression of the outer query, such as C.RDB$RELATION_NAME,
    // never a value.
    return QStringLiteral(" AND EXISTS (SELECT 1 FROM RDB$RELATIONS UR WHERE UR.RDB$RELATION_NAME = %1 AND "
                          "COALESCE(UR.RDB$SYSTEM_FLAG, 0) = 0) ")
        .arg(Column);
}

// For these types the length is meant in characters, while the catalogue's field length counts
// bytes. The callers use this test to decide when a length needs converting or replacing.
bool IsTextType(TDBFieldType Type)
{
    return Type == iftChar || Type == iftVarchar || Type == iftCstring;
}

// The sub-selects that name a row's character set and collation.
QString CharsetNames(const QString &CharsetId, const QString &CollationId)
{
    // Sub-selects are used instead of joins so that a field without a character set keeps its row
    // and merely gets nulls. The collation is looked up by both ids, because its number is unique
    // only within a character set. %1 occurs twice and arg() fills both places.
    return QStringLiteral("(SELECT CS.RDB$CHARACTER_SET_NAME FROM RDB$CHARACTER_SETS CS WHERE CS.RDB$CHARACTER_SET_ID = "
                          "%1) RDB$CHARACTER_SET_NAME, (SELECT CO.RDB$COLLATION_NAME FROM RDB$COLLATIONS CO WHERE "
                          "CO.RDB$CHARACTER_SET_ID = %1 AND CO.RDB$COLLATION_ID = %2) RDB$COLLATION_NAME")
        .arg(CharsetId, CollationId);
}

// Maps the one-letter codes of RDB$USER_PRIVILEGES. A letter not listed gives the empty set; that
// includes the M which ExtractGnt reads for role membership, so such a grant is known by its
// object type and not by its privileges.
TGrantPrivilegeSet PrivilegeOf(const QString &Letter)
{
    if (Letter == u"S")
        return {gntSelect};
    if (Letter == u"I")
        return {gntInsert};
    if (Letter == u"U")
        return {gntUpdate};
    if (Letter == u"D")
        return {gntDelete};
    if (Letter == u"R")
        return {gntReferences};
    if (Letter == u"X")
        return {gntExecute};
    if (Letter == u"G")
        return {gntUsage};
    return {};
}

// Whatever is not one of the three named rules, an empty string included, counts as no action.
TUDAction RuleOf(const QString &Rule)
{
    if (Rule == u"CASCADE")
        return udaCascade;
    if (Rule == u"SET DEFAULT")
        return udaDefault;
    if (Rule == u"SET NULL")
        return udaNull;
    return udaNoAction;
}

// A key the engine named itself ("INTEG_12") is written without a name:
// the generated name goes to SysName. Its index is worth a USING INDEX
// clause when it is a user's index of another name, or descending.
void KeyNameAndIndex(TCtrData *Ctr, const QString &Name, const QString &Index, int IndexType)
{
    // The name is settled before the index, because the index test compares with ObjName. Key PK_T
    // on an ascending index PK_T needs no clause; on an index IX_T, or on a descending PK_T, the
    // index is recorded. INTEG_12 on RDB$PRIMARY3 gets neither a name nor an index, while INTEG_12
    // on IX_T keeps the index because its ObjName is empty by then.
    if (Name.startsWith(QStringLiteral("INTEG_"))) {
        Ctr->SysName = Name;
        Ctr->ObjName.clear();
    } else {
        Ctr->SetObjName(Name);
    }
    if (!Index.startsWith(QStringLiteral("RDB$")) && (Index != Ctr->ObjName || IndexType != 0)) {
        Ctr->IndexName = Index;
        Ctr->DescIndex = IndexType != 0;
    }
}

} // namespace

TIBDBExtract::TIBDBExtract(QObject *Owner) : TCustomExtract(Owner)
{
    // 16 is the number of steps in the table of ExtractDb, and it also stands in the progress
    // calls there and in ExtractDatabase. Adding a step means changing them all.
    ProgressMax = 16;
    ProgressPos = 0;
    DatabaseType = dbInterBase;
}

TIBDBExtract::~TIBDBExtract() = default;

// The model being filled. The cast is unchecked: DBStructure() must be set and must be a
// TDBStructure before a step calls this.
TObjs *TIBDBExtract::Side() const
{
    return static_cast<TDBStructure *>(DBStructure())->GetMetadata();
}

// The query is created without an owner, so the returned unique_ptr alone frees it. The steps take
// one query for each nesting level, since a query holds a single cursor and reopening it for the
// columns would lose the row of the outer loop.
std::unique_ptr<TDBCQuery> TIBDBExtract::NewQuery() const
{
    std::unique_ptr<TDBCQuery> q(m_connection->CreateQuery(nullptr));
    if (!q)
        throw EqzError(QStringLiteral("TIBDBExtract: the connection makes no queries."));
    return q;
}

// The filter is dropped only when compare options exist and have IgnoreZAZObjects off; with no
// options at all the ZAZ$ objects stay out. The text starts with AND and so follows an existing
// condition. Its last % is followed by a quote and not a digit, so arg() leaves it to LIKE as the
// wildcard.
QString TIBDBExtract::ZazFilter(const QString &Column) const
{
    const TIBCompareOptions *o = Side()->IBServerOptions.IBCompareOptions();
    if (o && !o->IgnoreZAZObjects)
        return QString();
    return QStringLiteral(" AND %1 NOT LIKE 'ZAZ$%' ").arg(Column);
}

void TIBDBExtract::AddToLog(const QString &Text)
{
    if (OnLogNextLine)
        OnLogNextLine(this, Text);
}

// The log line is built in a statement of its own, because Obj is empty once it has been moved
// into the other overload.
bool TIBDBExtract::FileObject(std::unique_ptr<TDbObj> Obj)
{
    const QString line = QStringLiteral("---") + Obj->ObjName;
    return FileObject(std::move(Obj), line);
}

// Files a finished object and reports whether the extraction should stop, on which the callers
// leave their loop. Ownership leaves the unique_ptr here, so anything a caller wants from the
// object, such as its log line or progress caption, has to be taken before the call.
bool TIBDBExtract::FileObject(std::unique_ptr<TDbObj> Obj, const QString &LogLine)
{
    if (ShowFullLog)
        AddToLog(LogLine);
    Side()->AddObj(Obj.release(), true);
    dbcMsg::ProcessMessages();
    // Read after the pending messages were handled, so a stop requested in one of them takes
    // effect with this object and not one row later.
    return TerminateRunning;
}

// Counts the rows of a complete SELECT by wrapping it as a derived table, which is why its columns
// need distinct names. Without a handler for the detailed progress the query is saved and -1
// returned; the callers test for count >= 0, as 0 is a genuine result.
int TIBDBExtract::CountRows(const QString &From)
{
    if (!OnProgressUpdateEx)
        return -1;
    auto q = NewQuery();
    Run(*q, QStringLiteral("SELECT COUNT(*) CNT FROM (") + From + u')');
    const int n = Int(*q, "CNT");
    q->Close();
    return n;
}

bool TIBDBExtract::ExtractDatabase()
{
    TCustomExtract::ExtractDatabase();
    // Set again on each run and after the inherited call, so that a second extraction with the
    // same object starts its progress at 0.
    ProgressMax = 16;
    ProgressPos = 0;
    DoProgressUpdate(0, 16);
    DoProgressUpdateEx(false, QStringLiteral("Starting"), 0, 16);
    // Nothing has been written to the model up to this point, so an extraction that is not ready
    // ends here with false.
    if (!dbcConnectedExtract::CheckReady(*this, m_connection, QStringLiteral("TIBDBExtract")))
        return false;
    TObjs *side = dbcConnectedExtract::PrepareSide(*this, m_connection, dbInterBase);
    // The reading itself runs inside this callback. The header goes first because ExtractDb later
    // overwrites part of it, the character set and the SQL dialect, with what the database says of
    // itself.
    return dbcConnectedExtract::ReadAttached(*this, m_connection, side, [this](const auto &RequireConnected) {
        RequireConnected();
        ExtractHeader();
        dbcMsg::ProcessMessages();
        ExtractDb();
    });
}

// Copies into the model how the connection was set up. The values are a starting point: if the
// catalogue queries of ExtractDBInfo return no row, these stay in force.
void TIBDBExtract::ExtractHeader()
{
    TObjs *side = Side();
    side->ConnectionOptions.Assign(m_connection->ConnectionOptions());
    side->IBServerOptions.DatabaseOptions()->Assign(m_connection->IBServerOptions()->DatabaseOptions());
    side->IBServerOptions.SetDbCharSet(m_connection->IBServerOptions()->DBCharSet());
    side->IBServerOptions.SetSQLDialect(m_connection->IBServerOptions()->SQLDialect());
}

void TIBDBExtract::ExtractDb()
{
    // Fills m_caps and the ODS version. The statements of the steps and DecodeNumericType depend
    // on both, so no step may run before it.
    ExtractDBInfo();
    dbcMsg::ProcessMessages();
    if (TerminateRunning)
        return;
    // Gate is the TCmpObjType the user must have selected for the step to run, or -1 for a step
    // that runs regardless. Text is the caption shown in the progress.
    struct Step
    {
        const char *Text;
        int Gate;
        void (TIBDBExtract::*Run)();
    };
    // The order matters. Tables look up their domains, views their tables and domains, keys their
    // tables, and grants ask whether an object is a view. The bodies come last because parsing and
    // linking work on the objects that all the other steps have filed.
    static const Step kSteps[] = {
        {"Functions", coFunction, &TIBDBExtract::ExtractUdf},
        {"Domains", coDomain, &TIBDBExtract::ExtractDmn},
        {"Tables", coTable, &TIBDBExtract::ExtractTbl},
        {"Views", coView, &TIBDBExtract::ExtractViw},
        {"Generators", coGenerator, &TIBDBExtract::ExtractGnr},
        {"Procedures", coProcedure, &TIBDBExtract::ExtractPrc},
        {"Triggers", coTrigger, &TIBDBExtract::ExtractTrg},
        {"Indexes", coIndex, &TIBDBExtract::ExtractIdx},
        {"Exceptions", coException, &TIBDBExtract::ExtractExc},
        {"Unique's", coUnique, &TIBDBExtract::ExtractUnq},
        {"Primary keys", coPrimaryKey, &TIBDBExtract::Extract_Pk},
        {"Foreign keys", coForeignKey, &TIBDBExtract::Extract_Fk},
        {"Checks", coCheck, &TIBDBExtract::ExtractChk},
        {"Roles", coRole, &TIBDBExtract::ExtractRol},
        {"Grants", coGrant, &TIBDBExtract::ExtractGnt},
        {"Parsing bodies", -1, &TIBDBExtract::ParsingBodies},
    };
    const TCmpObjSetType objects = GetCompareObjects();
    ProgressPos = 0;
    for (const Step &step : kSteps) {
        // Reported before the gate is tested, and the position advances for skipped steps too. The
        // bar therefore reaches 16 of 16 however few kinds of object are selected.
        DoProgressUpdateEx(false, QLatin1String(step.Text), ProgressPos, 16);
        if (step.Gate < 0 || objects.contains(TCmpObjType(step.Gate)))
            (this->*step.Run)();
        ++ProgressPos;
        DoProgressUpdate(ProgressPos, 16);
        // A stopped run returns here and never reports "Finished".
        if (TerminateRunning)
            return;
    }
    DoProgressUpdateEx(false, QStringLiteral("Finished"), 16, 16);
}

void TIBDBExtract::ExtractDBInfo()
{
    // Starts from flags that are all at their defaults. The loop below only ever sets flags to
    // true, so without this reset the findings of a previous database would carry over to the
    // next.
    m_caps = Capabilities();
    TObjs *side = Side();
    auto q = NewQuery();
    // One row per catalogue column (or table) that exists: older engines
    // lack some, and each step asks only for what is there.
    static const struct
    {
        // Code comes back as TYP and selects the case in the loop below, so the two lists must
        // agree. A null Field asks for the table itself and not for one of its columns.
        int Code;
        const char *Relation;
        const char *Field;
    } kProbes[] = {
        {2, "RDB$FIELDS", "RDB$FIELD_PRECISION"},
        {6, "RDB$RELATIONS", "RDB$RELATION_TYPE"},
        {7, "RDB$GENERATORS", "RDB$DESCRIPTION"},
        {8, "RDB$ROLES", "RDB$DESCRIPTION"},
        {9, "RDB$ROLES", "RDB$SYSTEM_FLAG"},
        {10, "RDB$ROLES", nullptr},
        {11, "RDB$REF_CONSTRAINTS", "RDB$UPDATE_RULE"},
        {12, "RDB$REF_CONSTRAINTS", "RDB$DELETE_RULE"},
        {14, "RDB$PROCEDURE_PARAMETERS", "RDB$PARAMETER_MECHANISM"},
        {13, "RDB$FUNCTION_ARGUMENTS", "RDB$FIELD_PRECISION"},
        {15, "RDB$FUNCTIONS", "RDB$LEGACY_FLAG"},
        {16, "RDB$PACKAGES", nullptr},
    };
    // All probes travel in one UNION. The first branch has code 1, brings the database's character
    // set and names the result columns TYP, VAL1 and VAL2. The casts give every branch the same
    // column types.
    QString sql = QStringLiteral(
        "SELECT CAST(1 AS INTEGER) TYP, CAST(D.RDB$CHARACTER_SET_NAME AS VARCHAR(64)) VAL1, "
        "CAST(C.RDB$DEFAULT_COLLATE_NAME AS VARCHAR(64)) VAL2 FROM RDB$DATABASE D LEFT JOIN RDB$CHARACTER_SETS C "
        "ON (D.RDB$CHARACTER_SET_NAME = C.RDB$CHARACTER_SET_NAME)");
    for (const auto &p : kProbes) {
        // The first arg() puts the number into %1 and the second fills what is left. {2,
        // "RDB$FIELDS", "RDB$FIELD_PRECISION"} becomes a branch that returns a row with TYP 2 if
        // RDB$RELATION_FIELDS lists that column, and no row if it does not.
        if (p.Field)
            sql += QStringLiteral(" UNION SELECT CAST(%1 AS INTEGER), CAST(RDB$RELATION_NAME AS VARCHAR(64)), "
                                  "CAST(RDB$FIELD_NAME AS VARCHAR(64)) FROM RDB$RELATION_FIELDS WHERE "
                                  "RDB$RELATION_NAME = '%2' AND RDB$FIELD_NAME = '%3'")
                       .arg(p.Code)
                       .arg(QLatin1String(p.Relation), QLatin1String(p.Field));
        else
            sql += QStringLiteral(" UNION SELECT CAST(%1 AS INTEGER), CAST(RDB$RELATION_NAME AS VARCHAR(64)), "
                                  "CAST('' AS VARCHAR(64)) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%2'")
                       .arg(p.Code)
                       .arg(QLatin1String(p.Relation));
    }
    // A column that is missing sends no row, so its flag simply stays as it was reset. The order
    // of the rows does not matter.
    for (Run(*q, sql); !q->GetEof(); q->Next()) {
        switch (Int(*q, "TYP")) {
        // Replaces the character set copied from the connection: the model describes the database,
        // not the client that reads it.
        case 1: side->IBServerOptions.SetDbCharSet(Str(*q, "VAL1")); break;
        case 2: m_caps.FieldPrecision = true; break;
        case 6: m_caps.RelationType = true; break;
        case 7: m_caps.GeneratorDescription = true; break;
        case 8: m_caps.RoleDescription = true; break;
        case 9: m_caps.RoleSystemFlag = true; break;
        case 10: m_caps.RolesTable = true; break;
        case 11: m_caps.UpdateRule = true; break;
        case 12: m_caps.DeleteRule = true; break;
        case 13: m_caps.FunctionArgumentPrecision = true; break;
        case 14: m_caps.ParameterMechanism = true; break;
        case 15: m_caps.LegacyFlag = true; break;
        case 16: m_caps.Packages = true; break;
        default: break;
        }
    }
    Done(*q);
    // The engine's facts about the database: the ODS decides how scaled
    // BIGINTs read, and the header comment of an exported script shows it.
    Run(*q, QStringLiteral("SELECT MON$ODS_MAJOR ODS_MAJOR, MON$ODS_MINOR ODS_MINOR, MON$PAGE_SIZE PAGE_SIZE, "
                           "MON$SQL_DIALECT SQL_DIALECT, MON$FORCED_WRITES FORCED_WRITES, MON$SWEEP_INTERVAL "
                           "SWEEP_INTERVAL, MON$READ_ONLY READ_ONLY, MON$PAGE_BUFFERS PAGE_BUFFERS FROM MON$DATABASE"));
    // The version numbers stored here answer ODS_GE10() in DecodeNumericType later, so this has to
    // happen before any field is decoded. With no row the options keep what ExtractHeader copied.
    if (!q->GetEof()) {
        TIBDatabaseOptions *o = side->IBServerOptions.DatabaseOptions();
        o->ODSMajorVersion = Int(*q, "ODS_MAJOR");
        o->ODSMinorVersion = Int(*q, "ODS_MINOR");
        o->PageSize = Int(*q, "PAGE_SIZE");
        o->SQLDialect = Int(*q, "SQL_DIALECT");
        o->ForcedWrites = Int(*q, "FORCED_WRITES") != 0;
        o->SweepInterval = Int(*q, "SWEEP_INTERVAL");
        o->ReadOnly = Int(*q, "READ_ONLY") != 0;
        o->CachePages = Int(*q, "PAGE_BUFFERS");
        // The dialect is kept in two places, in the database options and in the server options.
        // Both are set so that they agree, and the one copied from the connection gives way.
        side->IBServerOptions.SetSQLDialect(o->SQLDialect);
    }
    Done(*q);
    // Packaged routines are read by none of the steps: a database with
    // packages would be compared as if it had none of them.
    if (m_caps.Packages) {
        // The names are gathered first so that one message lists all packages. The extraction then
        // goes on without them.
        QStringList names;
        for (Run(*q, QStringLiteral("SELECT RDB$PACKAGE_NAME FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                    "ORDER BY RDB$PACKAGE_NAME"));
             !q->GetEof(); q->Next())
            names << Str(*q, "RDB$PACKAGE_NAME");
        Done(*q);
        if (!names.isEmpty())
            DoErrorMessage(QStringLiteral("Packages are not supported: ") + names.join(QStringLiteral(", ")));
    }
}

// Turns the storage type of the catalogue into the declared one. An integer column of type 8 with
// sub type 1, precision 9 and scale -2 becomes NUMERIC with Precision 9 and Scale 2, the old type
// moving to StorageType. Fld->FieldType must therefore be set before the call. HasPrecision says
// whether the catalogue has a precision column at all, which is not the same as a null in it.
void TIBDBExtract::DecodeNumericType(int FieldType, int SubType, const QVariant &Precision, const QVariant &Scale,
                                     TFldData *Fld, bool HasPrecision) const
{
    const TObjs *side = DBStructure() ? Side() : nullptr;
    // Type 16 takes part in the precision decoding only if ODS_GE10() agrees. With no structure
    // assigned there is nobody to ask, and it is treated as if it did.
    const bool bigintScaled = FieldType == 16 && (!side || side->IBServerOptions.ODS_GE10());
    const bool scaled = FieldType == 7 || FieldType == 8 || FieldType == 27 || bigintScaled;
    const int precision = Precision.isNull() ? 0 : Precision.toInt();
    const int scale = Scale.isNull() ? 0 : Scale.toInt();
    // The largest precision given to each storage type. It limits a stored precision, and stands
    // in for it where none is known; a code not listed keeps the fallback.
    const auto cap = [FieldType](int fallback) {
        switch (FieldType) {
        case 7: return 4;
        case 8: return 9;
        case 16: return 18;
        case 27: return 15;
        default: return fallback;
        }
    };
    bool decoded = false;
    if (HasPrecision) {
        Fld->Precision = precision;
        // A precision of 0 means the field was not declared with one, so it stays with its plain
        // type here. A type 7 field with stored precision 5 would be limited to 4.
        if (scaled && precision > 0) {
            const int capped = std::min(precision, cap(precision));
            Fld->StorageType = Fld->FieldType;
            if (SubType == 1 || SubType == 2) {
                Fld->FieldType = SubType == 1 ? iftNumeric : iftDecimal;
                Fld->Precision = capped;
                Fld->Scale = -scale;
                // Set only when the sub type names NUMERIC or DECIMAL. It keeps the block below
                // from overwriting the declared precision with the largest one.
                decoded = true;
            }
        }
    } else {
        Fld->Precision = 0;
    }
    // For fields that are scaled but were not decoded above, for lack of a precision or of a sub
    // type. Type 8 with scale -2 and sub type 0 becomes NUMERIC with Precision 9 and Scale 2. With
    // another sub type only precision and scale are set. The catalogue stores the scale as a
    // negative number, hence the sign change.
    if (!decoded && scale < 0) {
        Fld->Precision = cap(Fld->Precision);
        Fld->Scale = -scale;
        if (SubType == 0) {
            Fld->StorageType = Fld->FieldType;
            Fld->FieldType = iftNumeric;
        }
    }
}

// --- functions --------------------------------------------------------------

void TIBDBExtract::ExtractUdf()
{
    AddToLog(QStringLiteral("Extracting functions..."));
    TObjs *side = Side();
    auto q = NewQuery();
    // A second cursor for the arguments, reopened for each function while q stays on its row.
    auto args = NewQuery();
    // Only external functions here: Firebird 3 keeps its PSQL functions in
    // the same table (legacy flag 0), read with the procedures.
    const QString legacy = m_caps.LegacyFlag ? QStringLiteral(" AND RDB$LEGACY_FLAG = 1 AND RDB$PACKAGE_NAME IS NULL")
                                             : QString();
    // Built from pieces because naming a column the catalogue lacks would make the whole statement
    // fail. RDB$FIELD_PRECISION and RDB$PACKAGE_NAME are mentioned only where the probes allow it.
    const QString argsSql =
        QStringLiteral("SELECT A.RDB$FIELD_TYPE, A.RDB$FIELD_LENGTH, A.RDB$FIELD_SCALE, A.RDB$FIELD_SUB_TYPE, "
                       "A.RDB$CHARACTER_SET_ID, A.RDB$MECHANISM, A.RDB$ARGUMENT_POSITION, ") +
        (m_caps.FunctionArgumentPrecision ? QStringLiteral("A.RDB$FIELD_PRECISION, ") : QString()) +
        QStringLiteral("(SELECT C.RDB$CHARACTER_SET_NAME FROM RDB$CHARACTER_SETS C WHERE C.RDB$CHARACTER_SET_ID = "
                       "A.RDB$CHARACTER_SET_ID) RDB$CHARACTER_SET_NAME, (SELECT C.RDB$BYTES_PER_CHARACTER FROM "
                       "RDB$CHARACTER_SETS C WHERE C.RDB$CHARACTER_SET_ID = A.RDB$CHARACTER_SET_ID) "
                       "RDB$BYTES_PER_CHARACTER FROM RDB$FUNCTION_ARGUMENTS A WHERE A.RDB$FUNCTION_NAME = :NAME ") +
        (m_caps.LegacyFlag ? QStringLiteral("AND A.RDB$PACKAGE_NAME IS NULL ") : QString()) +
        QStringLiteral("ORDER BY A.RDB$ARGUMENT_POSITION");
    // Fills a field from the current row of args. It serves the result and the parameters alike,
    // and reads the precision only under the same flag that put the column into the statement.
    const auto decode = [&](TFldData *f) {
        const int code = Int(*args, "RDB$FIELD_TYPE");
        f->NativeType = code;
        f->FieldType = f->FldTypeFromIbType(code);
        f->Length = Int(*args, "RDB$FIELD_LENGTH");
        // The length of an argument is stored in bytes: 80 bytes at 4 bytes per character make 20
        // characters. A missing character set reads as 0 bytes per character, which max() raises
        // to 1 so that nothing is divided by zero.
        if (IsTextType(f->FieldType))
            f->Length /= std::max(1, Int(*args, "RDB$BYTES_PER_CHARACTER"));
        DecodeNumericType(code, Int(*args, "RDB$FIELD_SUB_TYPE"),
                          m_caps.FunctionArgumentPrecision ? Var(*args, "RDB$FIELD_PRECISION") : QVariant(),
                          Var(*args, "RDB$FIELD_SCALE"), f, m_caps.FunctionArgumentPrecision);
        f->SubType = Int(*args, "RDB$FIELD_SUB_TYPE");
        f->GetCharsetCollation(Int(*args, "RDB$CHARACTER_SET_ID"), Str(*args, "RDB$CHARACTER_SET_NAME"), QString(), 0);
    };
    for (Run(*q, QStringLiteral("SELECT * FROM RDB$FUNCTIONS WHERE (RDB$SYSTEM_FLAG <> 1 OR RDB$SYSTEM_FLAG IS NULL)") +
                     legacy + QStringLiteral(" ORDER BY RDB$FUNCTION_NAME"));
         !q->GetEof(); q->Next()) {
        auto udf = std::make_unique<TUdfData>(side);
        udf->SetObjName(Str(*q, "RDB$FUNCTION_NAME"));
        udf->EntryPoint = Str(*q, "RDB$ENTRYPOINT");
        udf->ModuleName = Str(*q, "RDB$MODULE_NAME");
        udf->Description = Raw(*q, "RDB$DESCRIPTION");
        const int returnArg = Int(*q, "RDB$RETURN_ARGUMENT");
        // ResultFld is a member of the function object, so this back reference lives exactly as
        // long as what it points to.
        udf->ResultFld.Owner = udf.get();
        udf->ResultFld.TableName = udf->ObjName;
        for (RunWith(*args, argsSql, "NAME", udf->ObjName); !args->GetEof(); args->Next()) {
            const int position = Int(*args, "RDB$ARGUMENT_POSITION");
            const int mechanism = Int(*args, "RDB$MECHANISM");
            // The return argument names the position that holds the result. If it is 0, the row at
            // position 0 describes the result alone. If it is 2, the row at position 2 fills
            // ResultFld with ParamRef 2 and, not being 0, is added as a parameter below as well.
            if (position == returnArg) {
                TFldData *r = &udf->ResultFld;
                decode(r);
                // The mechanism is the way a value is handed over: -1 marks a result the engine
                // has to free, 0 one passed by value and 2 one passed by descriptor.
                if (mechanism == -1)
                    udf->FreeIt = true;
                r->ByValue = mechanism == 0;
                r->ByDescriptor = mechanism == 2;
                if (returnArg != 0)
                    r->ParamRef = returnArg;
            }
            if (position != 0) {
                TFldData *a = udf->AddParam();
                decode(a);
                a->ByDescriptor = mechanism == 2;
            }
        }
        args->Close();
        // Leaves the loop and not the method, so that Done still closes the query. The other steps
        // end the same way.
        if (FileObject(std::move(udf)))
            break;
    }
    Done(*q);
}

// --- domains, tables, views, generators -------------------------------------

void TIBDBExtract::ExtractDmn()
{
    AddToLog(QStringLiteral("Extracting domains..."));
    TObjs *side = Side();
    auto q = NewQuery();
    // Fields named RDB$ and a number are those the engine creates for columns declared without a
    // domain. They are left out here, and ExtractTbl folds their type into the column itself.
    for (Run(*q, QStringLiteral("SELECT F.*, ") +
                     CharsetNames(QStringLiteral("F.RDB$CHARACTER_SET_ID"), QStringLiteral("F.RDB$COLLATION_ID")) +
                     QStringLiteral(" FROM RDB$FIELDS F WHERE (F.RDB$SYSTEM_FLAG <> 1 OR F.RDB$SYSTEM_FLAG IS NULL) "
                                    "AND (F.RDB$FIELD_NAME NOT LIKE 'RDB$%') ORDER BY F.RDB$FIELD_NAME"));
         !q->GetEof(); q->Next()) {
        auto dmn = std::make_unique<TDmnData>(side);
        dmn->SetObjCreated(true);
        dmn->SetObjName(Str(*q, "RDB$FIELD_NAME"));
        // A domain keeps its type in a column object, so domains and table columns are decoded and
        // compared through the same TFldData members.
        TFldData *t = dmn->TypeColumn();
        t->SysName = dmn->ObjName;
        const int code = Int(*q, "RDB$FIELD_TYPE");
        t->NativeType = code;
        t->TableName = dmn->ObjName;
        t->FieldType = t->FldTypeFromIbType(code);
        t->DefaultValue = CleanDefault(Raw(*q, "RDB$DEFAULT_SOURCE"));
        // StorageLength counts bytes and Length characters: VARCHAR(20) in UTF8 has 80 and 20.
        // Where the catalogue gives no character length, Int reads 0 and the text length falls
        // back to the bytes.
        t->StorageLength = Int(*q, "RDB$FIELD_LENGTH");
        t->Length = Int(*q, "RDB$CHARACTER_LENGTH");
        if (IsTextType(t->FieldType) && t->Length == 0)
            t->Length = t->StorageLength;
        t->Body = Raw(*q, "RDB$COMPUTED_SOURCE").trimmed();
        // The flag is 1 for NOT NULL and null or 0 otherwise, and Int makes both of the latter 0.
        t->Nullable = Int(*q, "RDB$NULL_FLAG") == 0;
        DecodeNumericType(code, Int(*q, "RDB$FIELD_SUB_TYPE"),
                          m_caps.FieldPrecision ? Var(*q, "RDB$FIELD_PRECISION") : QVariant(), Var(*q, "RDB$FIELD_SCALE"),
                          t, m_caps.FieldPrecision);
        t->SubType = Int(*q, "RDB$FIELD_SUB_TYPE");
        t->SegmentSize = Int(*q, "RDB$SEGMENT_LENGTH");
        t->GetCharsetCollation(Int(*q, "RDB$CHARACTER_SET_ID"), Str(*q, "RDB$CHARACTER_SET_NAME"),
                               Str(*q, "RDB$COLLATION_NAME"), Int(*q, "RDB$COLLATION_ID"));
        // The keywords are peeled off one after the other, since the first may or may not be
        // there. "CONSTRAINT CHECK (VALUE > 0)" and "check (VALUE > 0)" both leave "(VALUE > 0)";
        // the parentheses remain part of the text.
        QString check = Raw(*q, "RDB$VALIDATION_SOURCE").trimmed();
        if (check.left(10).compare(QStringLiteral("CONSTRAINT"), Qt::CaseInsensitive) == 0)
            check = check.mid(10).trimmed();
        if (check.left(5).compare(QStringLiteral("CHECK"), Qt::CaseInsensitive) == 0)
            check = check.mid(5).trimmed();
        t->Check = check;
        dmn->Description = Raw(*q, "RDB$DESCRIPTION");
        if (FileObject(std::move(dmn)))
            break;
    }
    Done(*q);
}

void TIBDBExtract::ExtractTbl()
{
    AddToLog(QStringLiteral("Extracting tables..."));
    TObjs *side = Side();
    auto q = NewQuery();
    auto cols = NewQuery();
    auto dims = NewQuery();
    // Shared by the count and the reading query, so the total shown in the progress is taken over
    // the same set of tables that the loop walks. Views are relations too and are told apart by
    // their RDB$VIEW_BLR.
    const QString from = QStringLiteral(" FROM RDB$RELATIONS WHERE (RDB$SYSTEM_FLAG <> 1 OR RDB$SYSTEM_FLAG IS NULL) "
                                        "AND RDB$VIEW_BLR IS NULL ") +
                         ZazFilter(QStringLiteral("RDB$RELATION_NAME"));
    const int count = CountRows(QStringLiteral("SELECT RDB$RELATION_NAME") + from);
    if (count >= 0)
        DoProgressUpdateEx(true, QStringLiteral("Tables"), 0, count);
    // A column's type is not in its own row: RDB$FIELD_SOURCE leads to the row of RDB$FIELDS that
    // has it, be it a domain or a generated field. Names that occur on both sides get an F_ alias.
    // A collation given on the column takes precedence over that of the field, hence the COALESCE.
    const QString colSql =
        QStringLiteral("SELECT R.RDB$FIELD_NAME, R.RDB$FIELD_POSITION, R.RDB$DEFAULT_VALUE, R.RDB$DEFAULT_SOURCE, "
                       "R.RDB$NULL_FLAG, COALESCE(R.RDB$COLLATION_ID, F.RDB$COLLATION_ID) RDB$COLLATION_ID, "
                       "F.RDB$CHARACTER_SET_ID F_CHARACTER_SET_ID, R.RDB$DESCRIPTION, F.RDB$FIELD_NAME F_FLD_NAME, "
                       "F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH F_FLD_LENGTH, F.RDB$CHARACTER_LENGTH F_CHR_LENGTH, "
                       "F.RDB$FIELD_SUB_TYPE F_FLD_SUB_TYPE, F.RDB$SEGMENT_LENGTH F_SEGMENT_LENGTH, "
                       "F.RDB$VALIDATION_SOURCE F_VALIDATION_SOURCE, F.RDB$DEFAULT_VALUE F_DEFAULT_VALUE, "
                       "F.RDB$DEFAULT_SOURCE F_DEFAULT_SOURCE, F.RDB$COMPUTED_SOURCE, ") +
        (m_caps.FieldPrecision ? QStringLiteral("F.RDB$FIELD_PRECISION, ") : QString()) +
        QStringLiteral("F.RDB$FIELD_SCALE F_FIELD_SCALE, F.RDB$DIMENSIONS, ") +
        CharsetNames(QStringLiteral("F.RDB$CHARACTER_SET_ID"),
                     QStringLiteral("COALESCE(R.RDB$COLLATION_ID, F.RDB$COLLATION_ID)")) +
        QStringLiteral(" FROM RDB$RELATION_FIELDS R, RDB$FIELDS F WHERE R.RDB$RELATION_NAME = :NAME AND "
                       "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE ORDER BY R.RDB$FIELD_POSITION, R.RDB$FIELD_NAME");
    const QString dimSql = QStringLiteral("SELECT DM.* FROM RDB$FIELD_DIMENSIONS DM WHERE DM.RDB$FIELD_NAME = "
                                          ":FIELD_NAME ORDER BY DM.RDB$DIMENSION");
    int done = 0;
    for (Run(*q, QStringLiteral("SELECT RDB$RELATION_NAME, RDB$DESCRIPTION, RDB$EXTERNAL_FILE, ") +
                     (m_caps.RelationType ? QStringLiteral("RDB$RELATION_TYPE, ") : QString()) +
                     QStringLiteral("RDB$SYSTEM_FLAG, RDB$VIEW_BLR") + from +
                     QStringLiteral(" ORDER BY RDB$RELATION_NAME"));
         !q->GetEof(); q->Next()) {
        auto owned = std::make_unique<TTblData>(side);
        // Kept because owned gives the table up when it is filed, while its columns are still to
        // be read and added.
        TTblData *tbl = owned.get();
        tbl->SetObjName(Str(*q, "RDB$RELATION_NAME"));
        const QString description = Raw(*q, "RDB$DESCRIPTION");
        if (!description.isEmpty())
            tbl->Description = description;
        tbl->ExternalFile = Str(*q, "RDB$EXTERNAL_FILE");
        // Firebird 3 numbers the relation's kind: 4 and 5 are global
        // temporary tables that keep or drop their rows at commit.
        if (m_caps.RelationType) {
            const int type = Int(*q, "RDB$RELATION_TYPE");
            if (type == 4 || type == 5) {
                tbl->GlobalTemporary = true;
                tbl->OnCommit = type == 4 ? tocPreserve : tocDelete;
            }
        }
        // The table is filed before its columns. If the model refuses it, the table still belongs
        // to this method, which deletes it and goes on with the next one; done is not advanced for
        // it.
        if (!side->AddObj(owned.release(), false)) {
            delete tbl;
            continue;
        }
        if (count >= 0)
            DoProgressUpdateEx(true, tbl->ObjName, done, count);
        ++done;
        int index = 0;
        for (RunWith(*cols, colSql, "NAME", tbl->ObjName); !cols->GetEof(); cols->Next()) {
            auto f = std::make_unique<TFldData>(side);
            f->SetObjName(Str(*cols, "RDB$FIELD_NAME"));
            f->SysName = Str(*cols, "F_FLD_NAME");
            f->TableName = tbl->ObjName;
            f->Owner = tbl;
            // StoredPosition is the catalogue's number and Position a count without gaps. Columns
            // stored at 0, 2 and 5, as dropping columns can leave them, get positions 0, 1 and 2.
            f->StoredPosition = Int(*cols, "RDB$FIELD_POSITION");
            f->Position = index++;
            const int code = Int(*cols, "RDB$FIELD_TYPE");
            f->NativeType = code;
            f->FieldType = f->FldTypeFromIbType(code);
            f->Description = Raw(*cols, "RDB$DESCRIPTION");
            // RDB$DEFAULT_VALUE decides whether the column has a default of its own; without one
            // the default of the field behind it is used. For a column on a domain this is the
            // inherited value, which is compared and taken out again below.
            f->DefaultValue = IsNull(*cols, "RDB$DEFAULT_VALUE") ? CleanDefault(Raw(*cols, "F_DEFAULT_SOURCE"))
                                                                 : CleanDefault(Raw(*cols, "RDB$DEFAULT_SOURCE"));
            f->Nullable = Int(*cols, "RDB$NULL_FLAG") == 0;
            // Decoded from the type behind the column before a domain is considered. A column on a
            // domain thus still carries the precision and scale, even though its FieldType is
            // replaced further down.
            DecodeNumericType(code, Int(*cols, "F_FLD_SUB_TYPE"),
                              m_caps.FieldPrecision ? Var(*cols, "RDB$FIELD_PRECISION") : QVariant(),
                              Var(*cols, "F_FIELD_SCALE"), f.get(), m_caps.FieldPrecision);
            f->Check = Raw(*cols, "F_VALIDATION_SOURCE").trimmed();
            f->Body = Raw(*cols, "RDB$COMPUTED_SOURCE").trimmed();
            f->SubType = Int(*cols, "F_FLD_SUB_TYPE");
            f->SegmentSize = Int(*cols, "F_SEGMENT_LENGTH");
            f->GetCharsetCollation(Int(*cols, "F_CHARACTER_SET_ID"), Str(*cols, "RDB$CHARACTER_SET_NAME"),
                                   Str(*cols, "RDB$COLLATION_NAME"), Int(*cols, "RDB$COLLATION_ID"));
            f->StorageLength = Int(*cols, "F_FLD_LENGTH");
            f->Length = Int(*cols, "F_CHR_LENGTH");
            // As with domains, a text field without a character length takes its length in bytes.
            if (IsTextType(f->FieldType) && f->Length == 0)
                f->Length = f->StorageLength;
            // Cuts the five letters of CHECK: "CHECK (VALUE > 0)" leaves "(VALUE > 0)". A shorter
            // text, the empty one above all, is left alone.
            if (f->Check.size() > 5)
                f->Check = f->Check.mid(5).trimmed();
            // A source whose name does not begin with RDB$ is a domain of the user's. Such a
            // column is written by the domain's name, so what the domain already says must not be
            // repeated on the column.
            if (!f->SysName.startsWith(QStringLiteral("RDB$"))) {
                f->Domain = f->SysName;
                // Domains are filed by an earlier step. One the model does not have is reported,
                // and the column keeps its domain name and its default.
                const TDbObj *dmn = side->GetDomain(f->Domain);
                if (!dmn)
                    DoErrorMessage(QStringLiteral("Domain: ") + f->Domain + QStringLiteral(" not found for: ") +
                                   tbl->ObjName + u'(' + f->ObjName + QStringLiteral(")."));
                else if (f->GetDefValue() == static_cast<const TDmnData *>(dmn)->TypeColumn()->GetDefValue())
                    f->DefaultValue.clear();
                // Both lines apply whether or not the domain was found. The check belongs to the
                // domain and would otherwise appear a second time on the column.
                f->FieldType = iftDomain;
                f->Check.clear();
            }
            // Null for anything but an array. Each dimension adds one pair in order, so INTEGER
            // [1:5, 0:9] gives (1, 5) and (0, 9). SysName is the field's name in RDB$FIELDS and so
            // finds the bounds of columns with and without a domain.
            if (!IsNull(*cols, "RDB$DIMENSIONS")) {
                f->ArrayBounds.clear();
                for (RunWith(*dims, dimSql, "FIELD_NAME", f->SysName); !dims->GetEof(); dims->Next())
                    f->ArrayBounds.emplace_back(Int(*dims, "RDB$LOWER_BOUND"), Int(*dims, "RDB$UPPER_BOUND"));
                dims->Close();
            }
            tbl->Fields.Add(std::move(f));
        }
        cols->Close();
        if (ShowFullLog)
            AddToLog(QStringLiteral("---") + tbl->ObjName);
        dbcMsg::ProcessMessages();
        // Tested once per table and after its columns, so a stopped run does not leave a table in
        // the model with part of its columns.
        if (TerminateRunning)
            break;
    }
    Done(*q);
}

void TIBDBExtract::ExtractViw()
{
    AddToLog(QStringLiteral("Extracting views..."));
    TObjs *side = Side();
    auto q = NewQuery();
    auto cols = NewQuery();
    auto source = NewQuery();
    const QString colSql = QStringLiteral("SELECT R.RDB$FIELD_NAME, R.RDB$FIELD_POSITION, R.RDB$FIELD_SOURCE, "
                                          "R.RDB$DESCRIPTION FROM RDB$RELATION_FIELDS R WHERE R.RDB$RELATION_NAME = "
                                          ":NAME ORDER BY R.RDB$FIELD_POSITION, R.RDB$FIELD_NAME");
    // Asks which relation columns share a given field. The answer may hold rows of tables and of
    // views, which is why the loop below checks each relation.
    const QString sourceSql = QStringLiteral("SELECT RDB$RELATION_NAME, RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                                             "WHERE RDB$FIELD_SOURCE = :FIELD_SOURCE");
    for (Run(*q, QStringLiteral("SELECT R.RDB$RELATION_NAME, R.RDB$VIEW_SOURCE, R.RDB$DESCRIPTION FROM RDB$RELATIONS R "
                                "WHERE (R.RDB$SYSTEM_FLAG <> 1 OR R.RDB$SYSTEM_FLAG IS NULL) AND NOT R.RDB$VIEW_BLR "
                                "IS NULL ") +
                     ZazFilter(QStringLiteral("R.RDB$RELATION_NAME")) +
                     QStringLiteral(" ORDER BY R.RDB$RELATION_NAME"));
         !q->GetEof(); q->Next()) {
        auto view = std::make_unique<TViwData>(side);
        view->SetObjName(Str(*q, "RDB$RELATION_NAME"));
        view->Description = Raw(*q, "RDB$DESCRIPTION");
        QString body = CrLf(Raw(*q, "RDB$VIEW_SOURCE").trimmed());
        // The engine keeps "WITH CHECK OPTION" as written up to "CHECK".
        if (body.right(10).toUpper() == QStringLiteral("WITH CHECK"))
            body = body.left(body.size() - 10) + QStringLiteral("WITH CHECK OPTION");
        // The body is complete at this point: trimmed, with CR LF breaks, and with the check
        // option written out so that it can stand in a script. ParsingBodies reads it later.
        view->Body = body;
        for (RunWith(*cols, colSql, "NAME", view->ObjName); !cols->GetEof(); cols->Next()) {
            TFldData *f = view->AddField(Str(*cols, "RDB$FIELD_NAME"));
            f->Description = Raw(*cols, "RDB$DESCRIPTION");
            const QString fieldSource = Str(*cols, "RDB$FIELD_SOURCE");
            // A generated field name leads back to the table column it was made for, while another
            // name is looked up as a domain. Either way the view gets a link to what its column
            // rests on.
            if (fieldSource.contains(QStringLiteral("RDB$"))) {
                // The view column shares its field with the table column it
                // shows; the view's own row answers too and is passed over.
                for (RunWith(*source, sourceSql, "FIELD_SOURCE", fieldSource); !source->GetEof(); source->Next()) {
                    // GetTable finds tables only, so rows of views, this one included, give null
                    // and the search moves on.
                    if (TTblData *t = side->GetTable(Str(*source, "RDB$RELATION_NAME"))) {
                        side->LinkDepend(view.get(), t, Str(*source, "RDB$FIELD_NAME"), -1, -1);
                        // One table column is enough. The break leaves the cursor open, and the
                        // Close after the loop takes care of that.
                        break;
                    }
                }
                source->Close();
            } else if (TDbObj *dmn = side->GetDomain(fieldSource)) {
                // A domain that is not in the model yields no link and, unlike in ExtractTbl, no
                // message.
                side->LinkDepend(view.get(), dmn);
            }
        }
        cols->Close();
        if (FileObject(std::move(view)))
            break;
    }
    Done(*q);
}

void TIBDBExtract::ExtractGnr()
{
    AddToLog(QStringLiteral("Extracting generators..."));
    TObjs *side = Side();
    auto q = NewQuery();
    // Identity columns own generators of a system flag of their own.
    const QString from =
        QStringLiteral(" FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ") +
        ZazFilter(QStringLiteral("RDB$GENERATOR_NAME"));
    // The count costs a query of its own and is made only when someone listens to the detailed
    // progress; see CountRows for the -1.
    const int count = CountRows(QStringLiteral("SELECT RDB$GENERATOR_NAME") + from);
    if (count >= 0)
        DoProgressUpdateEx(true, QStringLiteral("Generators"), 0, count);
    int done = 0;
    // All columns are selected because RDB$DESCRIPTION may not exist. It is then read by name only
    // if the probe found it, as Raw throws for an absent column. The generators' current values
    // are not read.
    for (Run(*q, QStringLiteral("SELECT *") + from + QStringLiteral(" ORDER BY RDB$GENERATOR_NAME")); !q->GetEof();
         q->Next()) {
        auto gen = std::make_unique<TGnrData>(side);
        gen->SetObjName(Str(*q, "RDB$GENERATOR_NAME"));
        if (m_caps.GeneratorDescription)
            gen->Description = Raw(*q, "RDB$DESCRIPTION");
        // The caption is taken here, before FileObject moves the generator away.
        if (count >= 0)
            DoProgressUpdateEx(true, gen->ObjName, done++, count);
        if (FileObject(std::move(gen)))
            break;
    }
    Done(*q);
}

// --- procedures and PSQL functions ------------------------------------------

void TIBDBExtract::ReadParameter(TDBCQuery &q, TFldData *Fld, const QString &Owner)
{
    // Reads by alias and not by catalogue name, so the same code serves procedure parameters and
    // function arguments. A statement used with it must supply the P_ and F_ columns, the
    // character set columns and, where m_caps.FieldPrecision is set, F_FLD_PRECISION.
    Fld->TableName = Owner;
    Fld->Description = Raw(q, "RDB$DESCRIPTION");
    const int code = Int(q, "F_FLD_TYPE");
    Fld->NativeType = code;
    Fld->FieldType = Fld->FldTypeFromIbType(code);
    Fld->StorageLength = Int(q, "F_FLD_LENGTH");
    Fld->Length = Int(q, "F_CHR_LENGTH");
    if (IsTextType(Fld->FieldType) && Fld->Length == 0)
        Fld->Length = Fld->StorageLength;
    Fld->SubType = Int(q, "F_FLD_SUB_TYPE");
    Fld->SegmentSize = Int(q, "F_SEGMENT_LENGTH");
    // Parameter defaults are stored with their introduction, "= 5" or "DEFAULT 5"; both become
    // "5".
    Fld->DefaultValue = CleanDefault(Raw(q, "P_DEFAULT_SOURCE"));
    Fld->Nullable = Int(q, "P_NULL_FLAG") == 0;
    const QString source = Str(q, "P_FIELD_SOURCE");
    if (!source.startsWith(QStringLiteral("RDB$"))) {
        Fld->FieldType = iftDomain;
        Fld->Domain = source;
    }
    DecodeNumericType(code, Fld->SubType, m_caps.FieldPrecision ? Var(q, "F_FLD_PRECISION") : QVariant(),
                      Var(q, "F_FLD_SCALE"), Fld, m_caps.FieldPrecision);
    Fld->GetCharsetCollation(Int(q, "RDB$CHARACTER_SET_ID"), Str(q, "RDB$CHARACTER_SET_NAME"), QString(), 0);
    // Parameters keep their character set but no collation.
    Fld->Collation.clear();
    Fld->CollationId = 0;
    // The flag is tested first, because ExtractPrc selects P_MECHANISM only when it is set and Int
    // would throw without the column. A value other than 0 marks a parameter declared with TYPE
    // OF, which takes the domain's type without its rules.
    if (m_caps.ParameterMechanism && Int(q, "P_MECHANISM") != 0)
        Fld->TypeOf = true;
}

namespace {

// The type columns of a parameter's field, aliased for ReadParameter.
const char *const kParamTypeColumns =
    "F.RDB$FIELD_TYPE F_FLD_TYPE, F.RDB$FIELD_LENGTH F_FLD_LENGTH, F.RDB$CHARACTER_LENGTH F_CHR_LENGTH, "
    "F.RDB$FIELD_SUB_TYPE F_FLD_SUB_TYPE, F.RDB$SEGMENT_LENGTH F_SEGMENT_LENGTH, F.RDB$FIELD_SCALE F_FLD_SCALE, "
    "F.RDB$CHARACTER_SET_ID, (SELECT C.RDB$CHARACTER_SET_NAME FROM RDB$CHARACTER_SETS C WHERE "
    "C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID) RDB$CHARACTER_SET_NAME";

} // namespace

void TIBDBExtract::ExtractPrc()
{
    AddToLog(QStringLiteral("Extracting procedures..."));
    TObjs *side = Side();
    auto q = NewQuery();
    auto params = NewQuery();
    // Goes into both statements. A packaged procedure may bear the same name as a free one, and
    // without the condition its parameters would be mixed into those of the other.
    const QString package = m_caps.Packages ? QStringLiteral(" AND P.RDB$PACKAGE_NAME IS NULL") : QString();
    // Sorted by type and then by number, so the inputs (type 0) arrive before the outputs and each
    // group is in declared order. AddParam is called in just this order.
    const QString paramSql =
        QStringLiteral("SELECT P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, P.RDB$DESCRIPTION, P.RDB$FIELD_SOURCE "
                       "P_FIELD_SOURCE, P.RDB$DEFAULT_SOURCE P_DEFAULT_SOURCE, P.RDB$NULL_FLAG P_NULL_FLAG, ") +
        (m_caps.ParameterMechanism ? QStringLiteral("P.RDB$PARAMETER_MECHANISM P_MECHANISM, ") : QString()) +
        (m_caps.FieldPrecision ? QStringLiteral("F.RDB$FIELD_PRECISION F_FLD_PRECISION, ") : QString()) +
        QLatin1String(kParamTypeColumns) +
        QStringLiteral(" FROM RDB$PROCEDURE_PARAMETERS P, RDB$FIELDS F WHERE P.RDB$PROCEDURE_NAME = :NAME AND "
                       "F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE") +
        package + QStringLiteral(" ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER");
    for (Run(*q, QStringLiteral("SELECT P.RDB$PROCEDURE_NAME, P.RDB$PROCEDURE_SOURCE, P.RDB$DESCRIPTION FROM "
                                "RDB$PROCEDURES P WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0") +
                     package + ZazFilter(QStringLiteral("P.RDB$PROCEDURE_NAME")) +
                     QStringLiteral(" ORDER BY P.RDB$PROCEDURE_NAME"));
         !q->GetEof(); q->Next()) {
        auto prc = std::make_unique<TPrcData>(side);
        prc->SetObjName(Str(*q, "RDB$PROCEDURE_NAME"));
        prc->Description = Raw(*q, "RDB$DESCRIPTION");
        // Kept twice: ExtractedBody exactly as stored, and Body with CR LF breaks and without
        // blank ends, which is the text that ParsingBodies works on.
        prc->ExtractedBody = Raw(*q, "RDB$PROCEDURE_SOURCE");
        prc->Body = CrLf(prc->ExtractedBody).trimmed();
        for (RunWith(*params, paramSql, "NAME", prc->ObjName); !params->GetEof(); params->Next()) {
            TFldData *p = prc->AddParam(Str(*params, "RDB$PARAMETER_NAME"),
                                        Int(*params, "RDB$PARAMETER_TYPE") == 0 ? ioIn : ioOut);
            ReadParameter(*params, p, prc->ObjName);
        }
        params->Close();
        if (FileObject(std::move(prc)))
            break;
    }
    Done(*q);
    // The legacy flag came with the functions written in PSQL, so it tells whether there can be
    // any. They belong to this step and are read only if procedures are selected.
    if (m_caps.LegacyFlag)
        ReadPsqlFunctions();
}

// Firebird 3's functions written in PSQL: named arguments, the result at
// position 0, the source in RDB$FUNCTION_SOURCE. The model keeps them with
// the procedures.
void TIBDBExtract::ReadPsqlFunctions()
{
    TObjs *side = Side();
    auto q = NewQuery();
    auto args = NewQuery();
    // RDB$ARGUMENT_NAME is given the alias RDB$PARAMETER_NAME, and the other columns take the
    // names ReadParameter expects. P_MECHANISM needs no flag here, since this runs only on
    // catalogues that have the legacy flag.
    const QString argSql =
        QStringLiteral("SELECT A.RDB$ARGUMENT_NAME RDB$PARAMETER_NAME, A.RDB$ARGUMENT_POSITION, A.RDB$DESCRIPTION, "
                       "A.RDB$FIELD_SOURCE P_FIELD_SOURCE, A.RDB$DEFAULT_SOURCE P_DEFAULT_SOURCE, A.RDB$NULL_FLAG "
                       "P_NULL_FLAG, A.RDB$ARGUMENT_MECHANISM P_MECHANISM, ") +
        (m_caps.FieldPrecision ? QStringLiteral("F.RDB$FIELD_PRECISION F_FLD_PRECISION, ") : QString()) +
        QLatin1String(kParamTypeColumns) +
        QStringLiteral(" FROM RDB$FUNCTION_ARGUMENTS A JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = A.RDB$FIELD_SOURCE "
                       "WHERE A.RDB$FUNCTION_NAME = :NAME AND A.RDB$PACKAGE_NAME IS NULL ORDER BY "
                       "A.RDB$ARGUMENT_POSITION");
    // The counterpart of the filter in ExtractUdf: flag 1 is read there and flag 0 or null here,
    // so a function ends up in one of the two steps and not in both.
    for (Run(*q, QStringLiteral("SELECT RDB$FUNCTION_NAME, RDB$FUNCTION_SOURCE, RDB$DESCRIPTION, RDB$RETURN_ARGUMENT "
                                "FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
                                "COALESCE(RDB$LEGACY_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL") +
                     ZazFilter(QStringLiteral("RDB$FUNCTION_NAME")) + QStringLiteral(" ORDER BY RDB$FUNCTION_NAME"));
         !q->GetEof(); q->Next()) {
        auto fn = std::make_unique<TPrcData>(side);
        fn->SetObjName(Str(*q, "RDB$FUNCTION_NAME"));
        // Tells the function from a procedure in the model, as both are TPrcData.
        fn->IsFunction = true;
        fn->Description = Raw(*q, "RDB$DESCRIPTION");
        fn->ExtractedBody = Raw(*q, "RDB$FUNCTION_SOURCE");
        fn->Body = CrLf(fn->ExtractedBody).trimmed();
        const int returnArg = Int(*q, "RDB$RETURN_ARGUMENT");
        for (RunWith(*args, argSql, "NAME", fn->ObjName); !args->GetEof(); args->Next()) {
            // With return argument 0, the row at position 0 becomes an unnamed output and
            // positions 1, 2 and so on become the named inputs. Sorting by position puts the
            // result in front.
            const bool result = Int(*args, "RDB$ARGUMENT_POSITION") == returnArg;
            TFldData *p = fn->AddParam(result ? QString() : Str(*args, "RDB$PARAMETER_NAME"), result ? ioOut : ioIn);
            ReadParameter(*args, p, fn->ObjName);
        }
        args->Close();
        if (FileObject(std::move(fn)))
            break;
    }
    Done(*q);
}

// --- triggers, indexes, exceptions ------------------------------------------

void TIBDBExtract::ExtractTrg()
{
    AddToLog(QStringLiteral("Extracting triggers..."));
    TObjs *side = Side();
    auto q = NewQuery();
    // Left out: triggers of system tables, the triggers of check
    // constraints, the generated check-option triggers of views, and
    // database triggers (no relation).
    const QString from =
        QStringLiteral(" FROM RDB$TRIGGERS T JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = T.RDB$RELATION_NAME "
                       "WHERE (R.RDB$SYSTEM_FLAG <> 1 OR R.RDB$SYSTEM_FLAG IS NULL) AND COALESCE(T.RDB$SYSTEM_FLAG, 0) "
                       "= 0 AND NOT EXISTS (SELECT * FROM RDB$CHECK_CONSTRAINTS CHK WHERE T.RDB$TRIGGER_NAME = "
                       "CHK.RDB$TRIGGER_NAME) AND NOT (R.RDB$VIEW_BLR IS NOT NULL AND T.RDB$TRIGGER_NAME LIKE "
                       "'CHECK_%' AND T.RDB$TRIGGER_SOURCE IS NULL) ") +
        ZazFilter(QStringLiteral("T.RDB$TRIGGER_NAME"));
    // Counts with the same joins and filters as the reading query, so that total and loop cover
    // the same triggers.
    const int count = CountRows(QStringLiteral("SELECT T.RDB$TRIGGER_NAME") + from);
    if (count >= 0)
        DoProgressUpdateEx(true, QStringLiteral("Triggers"), 0, count);
    int done = 0;
    for (Run(*q, QStringLiteral("SELECT T.RDB$TRIGGER_NAME, T.RDB$RELATION_NAME, T.RDB$TRIGGER_SOURCE, "
                                "T.RDB$DESCRIPTION, T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_SEQUENCE, "
                                "T.RDB$TRIGGER_INACTIVE, T.RDB$SYSTEM_FLAG") +
                     from + QStringLiteral(" ORDER BY T.RDB$TRIGGER_NAME"));
         !q->GetEof(); q->Next()) {
        auto trg = std::make_unique<TTrgData>(side);
        trg->SetObjName(Str(*q, "RDB$TRIGGER_NAME"));
        // The table or view the trigger belongs to. The inner join has already ensured that it
        // exists and is not a system relation.
        trg->SetOwnName(Str(*q, "RDB$RELATION_NAME"));
        trg->Position = Int(*q, "RDB$TRIGGER_SEQUENCE");
        // SourceBody stays as the engine stored it; Body is the trimmed copy with CR LF breaks
        // that ParsingBodies reads.
        trg->SourceBody = Raw(*q, "RDB$TRIGGER_SOURCE");
        trg->Body = CrLf(trg->SourceBody.trimmed());
        // The catalogue stores the opposite, an inactive flag, in which null and 0 both mean
        // active. ExtractIdx reverses the flag of an index in the same way.
        trg->Active = Int(*q, "RDB$TRIGGER_INACTIVE") == 0;
        trg->Description = Raw(*q, "RDB$DESCRIPTION");
        trg->TrgType = Int(*q, "RDB$TRIGGER_TYPE");
        // Timing and events of every type a table trigger can have, the
        // multi-event ones (17 is BEFORE INSERT OR UPDATE) included, as the
        // script reader decodes them.
        for (const TTrgType &t : TrgTypes)
            if (t.Code == trg->TrgType) {
                // A type code that the table does not list leaves time and events as the
                // constructor set them, and only TrgType tells what was stored.
                trg->TrgTime = t.Time;
                trg->TrgEvents = t.Events;
            }
        if (count >= 0)
            DoProgressUpdateEx(true, trg->ObjName, done++, count);
        if (FileObject(std::move(trg)))
            break;
    }
    Done(*q);
}

void TIBDBExtract::ExtractIdx()
{
    AddToLog(QStringLiteral("Extracting indices..."));
    TObjs *side = Side();
    auto q = NewQuery();
    auto segs = NewQuery();
    const QString segSql = QStringLiteral("SELECT * FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :RDB$INDEX_NAME "
                                          "ORDER BY RDB$FIELD_POSITION");
    // Indexes that serve a constraint are excluded: their columns and names come with the keys,
    // and they would otherwise turn up a second time as indexes in their own right. All columns
    // are taken, as the loop reads most of what describes an index.
    for (Run(*q, QStringLiteral("SELECT I.* FROM RDB$INDICES I WHERE NOT EXISTS (SELECT RC.RDB$CONSTRAINT_NAME FROM "
                                "RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME) AND "
                                "I.RDB$INDEX_NAME NOT LIKE 'RDB$%' AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ") +
                     ZazFilter(QStringLiteral("I.RDB$INDEX_NAME")) + QStringLiteral(" ORDER BY I.RDB$INDEX_NAME"));
         !q->GetEof(); q->Next()) {
        auto idx = std::make_unique<TIdxData>(side);
        idx->SetObjName(Str(*q, "RDB$INDEX_NAME"));
        idx->Unique = Int(*q, "RDB$UNIQUE_FLAG") != 0;
        idx->TblName = Str(*q, "RDB$RELATION_NAME");
        idx->Description = Raw(*q, "RDB$DESCRIPTION");
        idx->Active = Int(*q, "RDB$INDEX_INACTIVE") == 0;
        idx->Descending = Int(*q, "RDB$INDEX_TYPE") == 1;
        // Set for an index on an expression and empty for one on columns. ParsingBodies uses that
        // to choose which indexes to parse.
        idx->Body = Raw(*q, "RDB$EXPRESSION_SOURCE").trimmed();
        idx->SegmentCount = Int(*q, "RDB$SEGMENT_COUNT");
        // Needed after the release below, because the columns are added to an index that the model
        // already has.
        TIdxData *filed = idx.get();
        if (ShowFullLog)
            AddToLog(QStringLiteral("---") + filed->ObjName);
        dbcMsg::ProcessMessages();
        // An index the model refuses is passed over, and its segments are not read.
        if (!side->AddObj(idx.release(), true))
            continue;
        // The direction is stored once for the whole index, so each of its columns is given the
        // same. A descending index on A and B gets both of them as descending.
        if (filed->SegmentCount > 0) {
            for (RunWith(*segs, segSql, "RDB$INDEX_NAME", filed->ObjName); !segs->GetEof(); segs->Next())
                filed->AddFld(Str(*segs, "RDB$FIELD_NAME"), filed->Descending);
            segs->Close();
        }
        if (TerminateRunning)
            break;
    }
    Done(*q);
}

void TIBDBExtract::ExtractExc()
{
    AddToLog(QStringLiteral("Extracting exceptions..."));
    TObjs *side = Side();
    auto q = NewQuery();
    // The connection reads text as UTF8 whatever the database's character
    // set: the messages arrive as written, with no reconnection.
    for (Run(*q, QStringLiteral("SELECT * FROM RDB$EXCEPTIONS WHERE (RDB$SYSTEM_FLAG = 0 OR RDB$SYSTEM_FLAG IS NULL) "
                                "ORDER BY RDB$EXCEPTION_NAME"));
         !q->GetEof(); q->Next()) {
        // The message below is read with Raw and not Str, because blanks at its ends are part of
        // what the user wrote.
        auto exc = std::make_unique<TExcData>(side);
        exc->SetObjName(Str(*q, "RDB$EXCEPTION_NAME"));
        exc->Message = Raw(*q, "RDB$MESSAGE");
        exc->Description = Raw(*q, "RDB$DESCRIPTION");
        if (FileObject(std::move(exc)))
            break;
    }
    Done(*q);
}

// --- keys and checks --------------------------------------------------------

void TIBDBExtract::Extract_Pk()
{
    AddToLog(QStringLiteral("Extracting primary keys..."));
    TObjs *side = Side();
    auto q = NewQuery();
    auto segs = NewQuery();
    const QString segSql = QStringLiteral("SELECT * FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :INDEX ORDER BY "
                                          "RDB$FIELD_POSITION");
    // The LEFT JOIN keeps a key for which no index row is found; its index type is then null and
    // reads as 0, which means ascending. Both the constraint's and the table's name go through the
    // ZAZ$ filter.
    const QString from = QStringLiteral(" FROM RDB$RELATION_CONSTRAINTS C LEFT JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = "
                                        "C.RDB$INDEX_NAME WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ") +
                         UserRelation(QStringLiteral("C.RDB$RELATION_NAME")) +
                         ZazFilter(QStringLiteral("C.RDB$CONSTRAINT_NAME")) +
                         ZazFilter(QStringLiteral("C.RDB$RELATION_NAME"));
    const int count = CountRows(QStringLiteral("SELECT C.RDB$CONSTRAINT_NAME") + from);
    if (count >= 0)
        DoProgressUpdateEx(true, QStringLiteral("Primary keys"), 0, count);
    int done = 0;
    for (Run(*q, QStringLiteral("SELECT C.*, I.RDB$INDEX_TYPE") + from + QStringLiteral(" ORDER BY C.RDB$RELATION_NAME"));
         !q->GetEof(); q->Next()) {
        auto ctr = std::make_unique<TCtrData>(side);
        ctr->SetCtType(ctPKey);
        ctr->SetTblName(Str(*q, "RDB$RELATION_NAME"));
        // Null when the table is not in the model, for instance because tables are not selected.
        // The key is still read, only without its links.
        TTblData *tbl = side->GetTable(ctr->TblName);
        if (tbl)
            side->LinkDepend(ctr.get(), tbl, QString(), -1, -1);
        // Used twice, to decide on a USING INDEX clause and to find the key's columns, which the
        // catalogue keeps as segments of this index.
        const QString index = Str(*q, "RDB$INDEX_NAME");
        KeyNameAndIndex(ctr.get(), Str(*q, "RDB$CONSTRAINT_NAME"), index, Int(*q, "RDB$INDEX_TYPE"));
        // The segments come by position, so Fields has the columns in the order of the key. With a
        // table at hand, each column is linked in addition to the table as a whole.
        for (RunWith(*segs, segSql, "INDEX", index); !segs->GetEof(); segs->Next()) {
            const QString field = Str(*segs, "RDB$FIELD_NAME");
            ctr->Fields << field;
            if (tbl)
                side->LinkDepend(ctr.get(), tbl, field, -1, -1);
        }
        segs->Close();
        if (count >= 0)
            DoProgressUpdateEx(true, ctr->GetCaption(), done++, count);
        // Built after the columns were added, since Def() describes the finished key, and before
        // the move, after which ctr is empty.
        const QString line = QStringLiteral("---") + ctr->Def();
        if (FileObject(std::move(ctr), line))
            break;
    }
    Done(*q);
}

void TIBDBExtract::ExtractUnq()
{
    AddToLog(QStringLiteral("Extracting unique constraints..."));
    TObjs *side = Side();
    auto q = NewQuery();
    auto segs = NewQuery();
    const QString segSql = QStringLiteral("SELECT * FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :INDEX ORDER BY "
                                          "RDB$FIELD_POSITION");
    // Joined like the primary keys, so a constraint without an index row is kept. The ZAZ$ filter
    // looks at the constraint's name alone.
    for (Run(*q, QStringLiteral("SELECT C.RDB$CONSTRAINT_NAME, C.RDB$RELATION_NAME, C.RDB$INDEX_NAME, "
                                "I.RDB$INDEX_TYPE FROM RDB$RELATION_CONSTRAINTS C LEFT JOIN RDB$INDICES I ON "
                                "I.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$CONSTRAINT_TYPE = 'UNIQUE' ") +
                     UserRelation(QStringLiteral("C.RDB$RELATION_NAME")) +
                     ZazFilter(QStringLiteral("C.RDB$CONSTRAINT_NAME")) +
                     QStringLiteral(" ORDER BY C.RDB$CONSTRAINT_NAME"));
         !q->GetEof(); q->Next()) {
        auto ctr = std::make_unique<TCtrData>(side);
        ctr->SetCtType(ctUnique);
        ctr->SetTblName(Str(*q, "RDB$RELATION_NAME"));
        const QString index = Str(*q, "RDB$INDEX_NAME");
        // A constraint the engine named goes without a name, and the index is remembered only
        // where it says more than the constraint itself.
        KeyNameAndIndex(ctr.get(), Str(*q, "RDB$CONSTRAINT_NAME"), index, Int(*q, "RDB$INDEX_TYPE"));
        for (RunWith(*segs, segSql, "INDEX", index); !segs->GetEof(); segs->Next())
            ctr->Fields << Str(*segs, "RDB$FIELD_NAME");
        segs->Close();
        // The log shows the definition alone, which needs Fields to be complete and ctr not yet
        // moved.
        const QString line = ctr->Def();
        if (FileObject(std::move(ctr), line))
            break;
    }
    Done(*q);
}

QString TIBDBExtract::SQL_ExtractFrk() const
{
    // C is the constraint, I1 its own index and I2 the index that I1.RDB$FOREIGN_KEY names,
    // through which the referenced table is found. A rule column is named only if the probe found
    // it. Extract_Fk cuts the text at its last ORDER BY in order to count, so that clause has to
    // stay at the end.
    return QStringLiteral("SELECT C.RDB$CONSTRAINT_NAME, C.RDB$CONSTRAINT_TYPE, C.RDB$RELATION_NAME FK_RELATION_NAME, "
                          "C.RDB$INDEX_NAME FK_INDEX_NAME, ") +
           (m_caps.UpdateRule ? QStringLiteral("R.RDB$UPDATE_RULE, ") : QString()) +
           (m_caps.DeleteRule ? QStringLiteral("R.RDB$DELETE_RULE, ") : QString()) +
           QStringLiteral("I2.RDB$RELATION_NAME PK_RELATION_NAME, I2.RDB$INDEX_NAME PK_INDEX_NAME, I1.RDB$INDEX_TYPE "
                          "FK_INDEX_TYPE, I2.RDB$INDEX_TYPE PK_INDEX_TYPE FROM RDB$RELATION_CONSTRAINTS C, "
                          "RDB$REF_CONSTRAINTS R, RDB$INDICES I1, RDB$INDICES I2 WHERE C.RDB$CONSTRAINT_TYPE = "
                          "'FOREIGN KEY' AND I1.RDB$INDEX_NAME = C.RDB$INDEX_NAME AND I2.RDB$INDEX_NAME = "
                          "I1.RDB$FOREIGN_KEY AND R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME ") +
           UserRelation(QStringLiteral("C.RDB$RELATION_NAME")) +
           ZazFilter(QStringLiteral("C.RDB$CONSTRAINT_NAME")) +
           QStringLiteral("ORDER BY C.RDB$RELATION_NAME, C.RDB$CONSTRAINT_NAME ");
}

void TIBDBExtract::Extract_Fk()
{
    AddToLog(QStringLiteral("Extracting foreign keys..."));
    TObjs *side = Side();
    auto q = NewQuery();
    auto local = NewQuery();
    auto referenced = NewQuery();
    const QString localSql = QStringLiteral("SELECT * FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :INDEX_NAME ORDER "
                                            "BY RDB$FIELD_POSITION");
    // Starts from the key's own index and steps over to the referenced one, so both segment
    // queries can be bound to the same index name.
    const QString refSql = QStringLiteral("SELECT S.RDB$FIELD_NAME FROM RDB$INDICES I1, RDB$INDICES I2, "
                                          "RDB$INDEX_SEGMENTS S WHERE I1.RDB$INDEX_NAME = :INDEX_NAME AND "
                                          "I2.RDB$INDEX_NAME = I1.RDB$FOREIGN_KEY AND S.RDB$INDEX_NAME = "
                                          "I2.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION");
    const QString sql = SQL_ExtractFrk();
    // Everything from the final ORDER BY on is dropped, as sorting has no use in a count. The
    // remaining columns all have distinct names, which the derived table of CountRows needs.
    const int count = CountRows(sql.left(sql.lastIndexOf(QStringLiteral("ORDER BY"))));
    if (count >= 0)
        DoProgressUpdateEx(true, QStringLiteral("Foreign keys"), 0, count);
    int done = 0;
    for (Run(*q, sql); !q->GetEof(); q->Next()) {
        auto ctr = std::make_unique<TCtrData>(side);
        ctr->SetCtType(ctFKey);
        ctr->SetTblName(Str(*q, "FK_RELATION_NAME"));
        ctr->SetRefTblName(Str(*q, "PK_RELATION_NAME"));
        // Either may be null when its table is not in the model, and the links to it are then left
        // out. For a key that refers to its own table both are the same object.
        TTblData *tbl = side->GetTable(ctr->TblName);
        TTblData *ref = side->GetTable(ctr->RefTblName);
        if (tbl)
            side->LinkDepend(ctr.get(), tbl, QString(), -1, -1);
        if (ref)
            side->LinkDepend(ctr.get(), ref, QString(), -1, -1);
        const QString index = Str(*q, "FK_INDEX_NAME");
        KeyNameAndIndex(ctr.get(), Str(*q, "RDB$CONSTRAINT_NAME"), index, Int(*q, "FK_INDEX_TYPE"));
        for (RunWith(*local, localSql, "INDEX_NAME", index); !local->GetEof(); local->Next()) {
            const QString field = Str(*local, "RDB$FIELD_NAME");
            ctr->Fields << field;
            if (tbl)
                side->LinkDepend(ctr.get(), tbl, field, -1, -1);
        }
        local->Close();
        // Fields and RefFlds are parallel lists: both queries sort by segment position, so entry n
        // of one refers to entry n of the other. A key (A, B) that references (X, Y) gives A, B
        // and X, Y.
        for (RunWith(*referenced, refSql, "INDEX_NAME", index); !referenced->GetEof(); referenced->Next()) {
            const QString field = Str(*referenced, "RDB$FIELD_NAME");
            ctr->RefFlds << field;
            if (ref)
                side->LinkDepend(ctr.get(), ref, field, -1, -1);
        }
        referenced->Close();
        // Without the column in the catalogue the action is not touched and stays as the
        // constructor set it. Reading it regardless would throw, since SQL_ExtractFrk did not
        // select it.
        if (m_caps.UpdateRule)
            ctr->OnUpdate = RuleOf(Str(*q, "RDB$UPDATE_RULE"));
        if (m_caps.DeleteRule)
            ctr->OnDelete = RuleOf(Str(*q, "RDB$DELETE_RULE"));
        if (count >= 0)
            DoProgressUpdateEx(true, ctr->GetCaption(), done++, count);
        const QString line = QStringLiteral("---") + ctr->Def();
        if (FileObject(std::move(ctr), line))
            break;
    }
    Done(*q);
}

void TIBDBExtract::ExtractChk()
{
    AddToLog(QStringLiteral("Extracting check constraints..."));
    TObjs *side = Side();
    auto q = NewQuery();
    // Each check has a before-insert and a before-update trigger with the
    // same source: it is read once, from the first.
    for (Run(*q, QStringLiteral("SELECT C.RDB$CONSTRAINT_NAME, C.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE, "
                                "T.RDB$RELATION_NAME FROM RDB$CHECK_CONSTRAINTS C, RDB$TRIGGERS T WHERE "
                                "T.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME AND T.RDB$TRIGGER_TYPE = 1 AND "
                                "T.RDB$TRIGGER_NAME LIKE 'CHECK_%' ") +
                     UserRelation(QStringLiteral("T.RDB$RELATION_NAME")) +
                     ZazFilter(QStringLiteral("C.RDB$CONSTRAINT_NAME")) + ZazFilter(QStringLiteral("T.RDB$RELATION_NAME")) +
                     QStringLiteral(" ORDER BY C.RDB$CONSTRAINT_NAME"));
         !q->GetEof(); q->Next()) {
        auto ctr = std::make_unique<TCtrData>(side);
        ctr->SetCtType(ctCheck);
        ctr->SetTblName(Str(*q, "RDB$RELATION_NAME"));
        // The trigger's source begins with the word CHECK, whose five letters are cut: "CHECK (A >
        // 0)" gives " (A > 0)" and, trimmed, "(A > 0)". Trimming comes before the cut, so that
        // leading blanks are not counted among the five.
        ctr->Body = CrLf(Raw(*q, "RDB$TRIGGER_SOURCE").trimmed().mid(5)).trimmed();
        // A check has no index. The made-up name RDB$ fails the first part of the index test, so
        // the call does no more than settle the constraint's name: INTEG_5 goes to SysName and
        // another one to ObjName.
        KeyNameAndIndex(ctr.get(), Str(*q, "RDB$CONSTRAINT_NAME"), QStringLiteral("RDB$"), 0);
        const QString line = ctr->Def();
        if (FileObject(std::move(ctr), line))
            break;
    }
    Done(*q);
}

// --- roles and grants -------------------------------------------------------

void TIBDBExtract::ExtractRol()
{
    // A catalogue without the table would reject the query, so the step ends before it asks.
    if (!m_caps.RolesTable)
        return;
    AddToLog(QStringLiteral("Extracting roles..."));
    TObjs *side = Side();
    auto q = NewQuery();
    // RDB$ADMIN is the engine's (system flag 1).
    for (Run(*q, QStringLiteral("SELECT R.* FROM RDB$ROLES R ") +
                     (m_caps.RoleSystemFlag ? QStringLiteral("WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ") : QString()) +
                     QStringLiteral("ORDER BY R.RDB$ROLE_NAME"));
         !q->GetEof(); q->Next()) {
        // Owner and name are taken for each role. Who is a member of it is stored with the
        // privileges, and ExtractGnt reads that.
        auto rol = std::make_unique<TRolData>(side);
        rol->SetObjName(Str(*q, "RDB$ROLE_NAME"));
        rol->Owner = Str(*q, "RDB$OWNER_NAME");
        if (m_caps.RoleDescription)
            rol->Description = Raw(*q, "RDB$DESCRIPTION");
        const QString line = QStringLiteral("--- ") + rol->ObjName;
        if (FileObject(std::move(rol), line))
            break;
    }
    Done(*q);
}

void TIBDBExtract::ExtractGnt()
{
    AddToLog(QStringLiteral("Extracting grants..."));
    TObjs *side = Side();
    auto q = NewQuery();
    // Each branch of the UNION begins with these same nine columns. SRT is a constant 0 in all of
    // them, so as the first sort key it does not change the order.
    const QString columns = QStringLiteral(
        "SELECT PRV.RDB$USER, PRV.RDB$GRANTOR, PRV.RDB$PRIVILEGE, PRV.RDB$GRANT_OPTION, PRV.RDB$RELATION_NAME, "
        "PRV.RDB$FIELD_NAME, PRV.RDB$USER_TYPE, PRV.RDB$OBJECT_TYPE, CAST(0 AS INTEGER) SRT");
    // An object's name is in RDB$RELATION_NAME whatever its kind, so the same filter fits each
    // branch.
    const QString zaz = ZazFilter(QStringLiteral("PRV.RDB$RELATION_NAME"));
    // The engine grants PUBLIC its own tables and the owner everything on
    // what he made: only what a script granted on user objects is read.
    const QString sql =
        columns +
        QStringLiteral(" FROM RDB$USER_PRIVILEGES PRV WHERE PRV.RDB$OBJECT_TYPE = 13 AND PRV.RDB$USER_TYPE = 8 AND "
                       "PRV.RDB$PRIVILEGE = 'M' ") +
        zaz + QStringLiteral(" UNION ") + columns +
        QStringLiteral(" FROM RDB$USER_PRIVILEGES PRV, RDB$RELATIONS REL WHERE PRV.RDB$RELATION_NAME = "
                       "REL.RDB$RELATION_NAME AND PRV.RDB$OBJECT_TYPE IN (0, 1) AND PRV.RDB$PRIVILEGE <> 'M' AND "
                       "REL.RDB$OWNER_NAME <> PRV.RDB$USER AND COALESCE(REL.RDB$SYSTEM_FLAG, 0) = 0 AND "
                       "REL.RDB$SECURITY_CLASS STARTING WITH 'SQL$' ") +
        zaz + QStringLiteral(" UNION ") + columns +
        QStringLiteral(" FROM RDB$USER_PRIVILEGES PRV, RDB$PROCEDURES PRC WHERE PRV.RDB$OBJECT_TYPE = 5 AND "
                       "PRV.RDB$RELATION_NAME = PRC.RDB$PROCEDURE_NAME AND PRV.RDB$PRIVILEGE = 'X' AND "
                       "PRC.RDB$OWNER_NAME <> PRV.RDB$USER AND COALESCE(PRC.RDB$SYSTEM_FLAG, 0) = 0 ") +
        zaz +
        // Firebird 3 also keeps who may run a PSQL function and who may use a
        // generator or an exception.
        (m_caps.LegacyFlag
             ? QStringLiteral(" UNION ") + columns +
                   QStringLiteral(" FROM RDB$USER_PRIVILEGES PRV, RDB$FUNCTIONS FN WHERE PRV.RDB$OBJECT_TYPE = 15 "
                                  "AND PRV.RDB$RELATION_NAME = FN.RDB$FUNCTION_NAME AND FN.RDB$PACKAGE_NAME IS NULL "
                                  "AND PRV.RDB$PRIVILEGE = 'X' AND FN.RDB$OWNER_NAME <> PRV.RDB$USER AND "
                                  "COALESCE(FN.RDB$SYSTEM_FLAG, 0) = 0 ") +
                   zaz + QStringLiteral(" UNION ") + columns +
                   QStringLiteral(" FROM RDB$USER_PRIVILEGES PRV, RDB$GENERATORS GEN WHERE PRV.RDB$OBJECT_TYPE = 14 "
                                  "AND PRV.RDB$RELATION_NAME = GEN.RDB$GENERATOR_NAME AND PRV.RDB$PRIVILEGE = 'G' "
                                  "AND GEN.RDB$OWNER_NAME <> PRV.RDB$USER AND COALESCE(GEN.RDB$SYSTEM_FLAG, 0) = 0 ") +
                   zaz + QStringLiteral(" UNION ") + columns +
                   QStringLiteral(" FROM RDB$USER_PRIVILEGES PRV, RDB$EXCEPTIONS EXC WHERE PRV.RDB$OBJECT_TYPE = 7 "
                                  "AND PRV.RDB$RELATION_NAME = EXC.RDB$EXCEPTION_NAME AND PRV.RDB$PRIVILEGE = 'G' "
                                  "AND EXC.RDB$OWNER_NAME <> PRV.RDB$USER AND COALESCE(EXC.RDB$SYSTEM_FLAG, 0) = 0 ") +
                   zaz
             : QString()) +
        QStringLiteral(" ORDER BY 9, 1, 5, 6, 4");
    // The grant being put together. The catalogue has a row for each privilege and each column,
    // and rows are merged for as long as they fit. This works because the ORDER BY, by user,
    // object, field and option, brings the rows of one user and object together.
    std::unique_ptr<TGntData> current;
    // Files the grant collected so far, if there is one. release() hands it over as a bare
    // pointer, so a grant without a grantee, or one that the model refuses, has to be deleted
    // here.
    const auto finish = [&] {
        if (!current)
            return;
        TGntData *grant = current.release();
        if (grant->Grantee.isEmpty() || !side->AddGrant(grant))
            delete grant;
    };
    for (Run(*q, sql); !q->GetEof(); q->Next()) {
        const QString user = Str(*q, "RDB$USER");
        const QString object = Str(*q, "RDB$RELATION_NAME");
        const QString field = Str(*q, "RDB$FIELD_NAME");
        // Firebird 3 writes 2 for a role's WITH ADMIN OPTION, 1 for WITH
        // GRANT OPTION; the model keeps either as 1.
        const int option = Int(*q, "RDB$GRANT_OPTION") != 0 ? 1 : 0;
        // Empty for role membership, where ObjectName is the role and the object type 13 says what
        // the row means.
        const TGrantPrivilegeSet privileges = PrivilegeOf(Str(*q, "RDB$PRIVILEGE"));
        const bool same = current && current->Grantee == user && current->ObjectName == object &&
                          current->GrantOption == option;
        if (same && field.isEmpty() && current->Columns.isEmpty()) {
            current->Privileges = current->Privileges + privileges;
        } else if (same && !field.isEmpty() && privileges == current->Privileges) {
            // Columns add up only under the same privilege: UPDATE on A and UPDATE on B give one
            // grant with columns A, B. The same column can come twice, for example from two
            // grantors, and is listed once.
            if (!current->Columns.contains(field))
                current->Columns << field;
        } else {
            // The row does not fit, so the grant in progress is complete and a new one starts from
            // this row.
            finish();
            current = std::make_unique<TGntData>(side);
            current->Grantee = user;
            current->ObjectName = object;
            current->GranteeType = Int(*q, "RDB$USER_TYPE");
            current->ObjectType = Int(*q, "RDB$OBJECT_TYPE");
            // The catalogue files views as relations (0); a script says
            // which it is.
            if (current->ObjectType == 0 && side->GetView(object))
                current->ObjectType = 1;
            current->GrantOption = option;
            if (!field.isEmpty())
                current->Columns << field;
            current->Privileges = privileges;
        }
        dbcMsg::ProcessMessages();
        if (TerminateRunning)
            break;
    }
    // Inside the loop a grant is filed when a row that does not fit arrives. The last one has no
    // such row and is filed here, also after a stop.
    finish();
    Done(*q);
    side->SortGrants();
}

// --- bodies ------------------------------------------------------------------

void TIBDBExtract::ParsingBodies()
{
    AddToLog(QStringLiteral("Parsing bodies..."));
    TObjs *side = Side();
    // Works on the very model the steps have filled, so the names in a body are looked up among
    // the extracted objects. The options it is given next include the SQL dialect read from the
    // database.
    TIbExParser parser(side);
    parser.IBServerOptions()->Assign(&side->IBServerOptions);
    parser.OnErrorMessage = OnErrorMessage;
    // The parser's own progress is turned off, since this whole pass counts as a single step of
    // ExtractDb.
    parser.ProgressEnabled = false;
    ForEachObjOf(side, okProcedures, [&](TDbObj *o) { parser.ParseObjBody(o); });
    ForEachObjOf(side, okTriggers, [&](TDbObj *o) { parser.ParseObjBody(o); });
    ForEachObjOf(side, okViews, [&](TDbObj *o) { parser.ParseObjBody(o); });
    // An index on columns has no body, and only those on an expression are parsed.
    ForEachObjOf(side, okIndexes, [&](TDbObj *o) {
        if (!o->Body.isEmpty())
            parser.ParseObjBody(o);
    });
    // Computed columns are the ones with a body. They belong to their table and not to the model's
    // lists, so they are reached through it.
    ForEachObjOf<TTblData>(side, okTables, [&](TTblData *t) {
        for (const auto &f : t->Fields)
            if (!f->Body.isEmpty())
                parser.ParseObjBody(f.get());
    });
    // Keys are constraints as well but have no text to parse, so the type is tested along with the
    // body.
    ForEachObjOf<TCtrData>(side, okConstraints, [&](TCtrData *c) {
        if (c->CtType == ctCheck && !c->Body.isEmpty())
            parser.ParseObjBody(c);
    });
    AddToLog(QStringLiteral("Linking dependencies..."));
    // Runs once all bodies are parsed, because an object may use another that is parsed after it,
    // such as a procedure that calls a later one.
    parser.Link_Depend();
    // The parser and its messages end with this method, so they are copied into the extractor's
    // own list.
    GetMsgManager().CopyFrom(&parser.MsgManager());
}
