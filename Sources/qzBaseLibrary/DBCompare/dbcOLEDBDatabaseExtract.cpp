/*
 * Reads a database's schema through an ADO connection's schema rowsets and files tables, views,
 * constraints and indexes as objects on one side of the comparison. ExtractDatabase checks the
 * connection, prepares the side and runs ExtractDB, which calls the steps in a fixed order. Tables
 * come first, because constraint, foreign key and index rows are dropped when their table is not
 * on the side. Later steps complete objects filed by earlier ones: constraints are filed without
 * columns, then the foreign key, check and index steps look them up and add to them. With ADOXPath
 * set, only the header is filled and an error reported.
 */
#include "dbcOLEDBDatabaseExtract.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcConnectedExtract.h"
#include "dbcConnection_ADO.h"
#include "dbcDBEngine.h"
#include "dbcDBStructure.h"
#include "dbcMsg.h"
#include "qzExceptions.h"

#include "ADODataSet.h"

namespace {

// Reads a flag that may arrive as text or as a real boolean. Text counts as true only for "1" or
// "true" in any case, so "no" gives false here, where QVariant's own toBool would give true. A
// null value gives false.
bool RowBool(const QVariant &V)
{
    if (V.metaType().id() == QMetaType::QString)
        return V.toString() == QLatin1String("1") || V.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return V.toBool();
}

// Line breaks as CR LF, the text trimmed.
QString CrLfTrimmed(const QString &S)
{
    QString text = S;
    // Existing CR LF pairs are first reduced to LF; otherwise the next replacement would turn them
    // into CR CR LF. So "a", CR LF, "b", LF, "c" ends with CR LF at both breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text.trimmed();
}

// Files a constraint. Some servers give every primary key one name
// (MariaDB's "PRIMARY"); a second key of that name, on another table, is
// filed without a name (its key then names its table) and keeps the
// server's name as its system name, rather than being lost.
void FileConstraint(TObjs *Side, std::unique_ptr<TCtrData> Ctr)
{
    // The pointer is released only after the side has accepted the constraint. A refused one is
    // still owned here, so it can be renamed below and offered again.
    if (Side->AddObj(Ctr.get(), false)) {
        Ctr.release();
        return;
    }
    Ctr->SysName = Ctr->ObjName;
    Ctr->ObjName.clear();
    Side->AddObj(Ctr.release(), true);
}

} // namespace

TOLEDBExtract::TOLEDBExtract(QObject *Owner) : TCustomExtract(Owner)
{
    DatabaseType = dbCustomOLEDB;
    ProgressMax = 16;
    ProgressPos = 0;
}

TOLEDBExtract::~TOLEDBExtract() = default;

// The side that every step writes to. The cast is unchecked and the result is used directly, so a
// TDBStructure must be attached before this is called; ExtractHeader tests for that first.
TObjs *TOLEDBExtract::Side() const
{
    return static_cast<TDBStructure *>(DBStructure())->GetMetadata();
}

void TOLEDBExtract::AddToLog(const QString &Text)
{
    if (OnLogNextLine)
        OnLogNextLine(this, Text);
}

// Maps a DATA_TYPE code of the columns rowset to a field type. MaxLength matters for code 130
// alone: 0 gives iftNText, while 50, or the -1 that ExtractFld passes for a null length, gives
// iftNVarChar. A code not listed gives iftUnknown, which the caller has to handle.
TDBFieldType TOLEDBExtract::RowsetFieldType(int AdoType, int MaxLength)
{
    switch (AdoType) {
    case 2: return iftSmallInt;
    case 3: return iftInteger;
    case 4: return iftFloat;
    case 5: return iftDouble;
    case 6: return iftMoney;
    case 7: return iftDate;
    case 11: return iftBit;
    case 14: return iftDecimal;
    case 17: return iftSmallInt;
    case 72: return iftGuid;
    case 128: return iftVarBinary;
    case 129: return iftVarchar;
    case 130: return MaxLength == 0 ? iftNText : iftNVarChar;
    case 131: return iftNumeric;
    case 133: return iftDate;
    case 134: return iftTime;
    case 135: return iftTimeStamp;
    default: return iftUnknown;
    }
}

// A separate table from RowsetFieldType, because the same code can map differently: 129 is iftChar
// here but iftVarchar there, and 11 is iftBoolean here but iftBit there. Don't merge the two.
TDBFieldType TOLEDBExtract::ADOXFieldType(int AdoType)
{
    switch (AdoType) {
    case 2: return iftSmallInt;
    case 3: return iftInteger;
    case 4: return iftReal;
    case 5: return iftDouble;
    case 6: return iftMoney;
    case 7: return iftDate;
    case 11: return iftBoolean;
    case 14: return iftDecimal;
    case 16: return iftTinyInt;
    case 72: return iftGuid;
    case 128: return iftBinary;
    case 129: return iftChar;
    case 130: return iftNChar;
    case 131: return iftNumeric;
    case 133: return iftDate;
    case 134: return iftTime;
    case 135: return iftTimeStamp;
    case 200: return iftVarchar;
    case 201: return iftLongVarchar;
    case 202:
    case 203: return iftNVarChar;
    case 205: return iftVarBinary;
    default: return iftUnknown;
    }
}

// Returns false before anything is read when the connection is not ready or is not of type cnADO.
// After that the result is whatever ReadAttached answers for the callback; a missing ADO
// connection is reported as an error message inside it, not thrown.
bool TOLEDBExtract::ExtractDatabase()
{
    TCustomExtract::ExtractDatabase();
    ProgressMax = 16;
    ProgressPos = 0;
    DoProgressUpdate(0, 16);
    if (!dbcConnectedExtract::CheckReady(*this, m_connection, QLatin1String(ClassName())))
        return false;
    if (m_connection->ConnectionType() != cnADO) {
        DoErrorMessage(QStringLiteral("Connection.ConnectionType must be: cnADO."));
        return false;
    }
    TObjs *side = dbcConnectedExtract::PrepareSide(*this, m_connection, DatabaseType);
    // The query lives only for the duration of the read: it is made after the side is prepared and
    // dropped once ReadAttached has returned.
    m_query.reset(m_connection->CreateQuery(nullptr));
    const bool result = dbcConnectedExtract::ReadAttached(*this, m_connection, side, [this](const auto &RequireConnected) {
        dbcMsg::ProcessMessages();
        m_adoConnection = ADOConnectionOf(m_connection.data());
        if (m_adoConnection)
            RequireConnected();
        if (!m_adoConnection)
            DoErrorMessage(QStringLiteral("ADOConnection not assigned."));
        else if (ADOXPath)
            ExtractADOX_DB();
        else
            ExtractDB();
    });
    m_query.reset();
    return result;
}

void TOLEDBExtract::ExtractADOX_DB()
{
    ExtractHeader();
    DoErrorMessage(QLatin1String(ClassName())
                   + QStringLiteral(": the ADOX catalog (Windows COM) is not available here; "
                                    "switch ADOXPath off to read the schema rowsets."));
}

// Fills DataSet with one schema rowset. Without an ADO connection it throws instead of leaving an
// empty set, so a caller cannot mistake that state for a database without objects.
void TOLEDBExtract::OpenSchema(TSchemaInfo Kind, TADODataSet &DataSet)
{
    if (!m_adoConnection)
        throw EqzError(QStringLiteral("ADOConnection not assigned."));
    m_adoConnection->OpenSchema(Kind, DataSet);
}

// Copies the connection's database, host, port and login onto the side, so the side carries the
// details of the database it was read from. Does nothing when the connection or the structure is
// missing.
void TOLEDBExtract::ExtractHeader()
{
    if (!m_connection || !DBStructure())
        return;
    const TConnectionOptions *o = m_connection->ConnectionOptions();
    TConnectionOptions &to = Side()->ConnectionOptions;
    to.DatabaseName = o->DatabaseName;
    to.HostName = o->HostName;
    to.Port = o->Port;
    to.UserName = o->UserName;
    to.Password = o->Password;
}

void TOLEDBExtract::ExtractDB()
{
    ExtractHeader();
    const TCmpObjSetType objects = GetCompareObjects();
    struct Stage
    {
        bool Run;
        void (TOLEDBExtract::*Step)();
        int Position;
    };
    // The order matters: constraints need the tables, and the foreign key, check and index steps
    // search the constraints already filed. The constraint step runs if any of primary keys,
    // foreign keys or checks is wanted, since one rowset supplies them all.
    const Stage stages[] = {
        {objects.contains(coTable), &TOLEDBExtract::ExtractTbl, 1},
        {objects.contains(coView), &TOLEDBExtract::ExtractViw, 2},
        {objects.contains(coPrimaryKey) || objects.contains(coForeignKey) || objects.contains(coCheck),
         &TOLEDBExtract::ExtractCtr, 3},
        {objects.contains(coForeignKey), &TOLEDBExtract::Extract_Fk, 4},
        {objects.contains(coCheck), &TOLEDBExtract::ExtractChk, 5},
        {objects.contains(coIndex), &TOLEDBExtract::ExtractIdx, 6},
    };
    for (const Stage &s : stages) {
        if (s.Run)
            (this->*s.Step)();
        // Progress advances for skipped stages too. The stages end at 6 of 16, and the jump to 16
        // comes only after the keys are refiled.
        ProgressPos = s.Position;
        DoProgressUpdate(s.Position, ProgressMax);
        // A stop request is honoured between stages and leaves at once, so the refiling below is
        // not done and progress stays at the last stage's position.
        if (TerminateRunning)
            return;
    }
    // Keys filed before their columns were known are filed again.
    Side()->Constraints().Rekey();
    Side()->Indexes().Rekey();
    ProgressPos = 16;
    DoProgressUpdate(16, ProgressMax);
}

bool TOLEDBExtract::IsTable(const QString &Name) const
{
    return Side()->GetTable(Name) != nullptr;
}

// Fills Fld from the current row of the columns rowset, for table and view columns alike. The
// caller sets the owner and table name and files the field afterwards.
void TOLEDBExtract::ExtractFld(TADODataSet &DataSet, TFldData *Fld)
{
    Fld->Position = DataSet.Value(QStringLiteral("ORDINAL_POSITION")).toInt();
    Fld->ObjName = DataSet.Value(QStringLiteral("COLUMN_NAME")).toString();
    const int code = DataSet.Value(QStringLiteral("DATA_TYPE")).toInt();
    const QVariant maxLength = DataSet.Value(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"));
    // A null length is passed as -1 to keep it apart from a real 0, which selects iftNText for
    // code 130. Fld->Length below makes no such distinction and becomes 0 in both cases.
    const TDBFieldType type = RowsetFieldType(code, maxLength.isNull() ? -1 : maxLength.toInt());
    // An unknown code is reported but does not drop the column: it keeps the field type it was
    // constructed with, and its other properties are still read.
    if (type == iftUnknown)
        DoErrorMessage(QStringLiteral("Unknown datatype: ") + QString::number(code));
    else
        Fld->FieldType = type;
    if (RowBool(DataSet.Value(QStringLiteral("COLUMN_HASDEFAULT"))))
        Fld->DefaultValue = DataSet.Value(QStringLiteral("COLUMN_DEFAULT")).toString();
    Fld->Nullable = RowBool(DataSet.Value(QStringLiteral("IS_NULLABLE")));
    Fld->Length = maxLength.toInt();
    Fld->StorageLength = DataSet.Value(QStringLiteral("CHARACTER_OCTET_LENGTH")).toInt();
    Fld->CharSet = DataSet.Value(QStringLiteral("CHARACTER_SET_NAME")).toString();
    Fld->Collation = DataSet.Value(QStringLiteral("COLLATION_NAME")).toString();
    // Precision has two sources: the numeric columns for numeric and decimal types, the datetime
    // column for time types. Other types keep their initial precision and scale.
    if (Fld->FieldType == iftNumeric || Fld->FieldType == iftDecimal) {
        Fld->Precision = DataSet.Value(QStringLiteral("NUMERIC_PRECISION")).toInt();
        Fld->Scale = DataSet.Value(QStringLiteral("NUMERIC_SCALE")).toInt();
    } else if (Fld->FieldType == iftTime || Fld->FieldType == iftTimeStamp || Fld->FieldType == iftDateTime) {
        Fld->Precision = DataSet.Value(QStringLiteral("DATETIME_PRECISION")).toInt();
    }
    Fld->Description = DataSet.Value(QStringLiteral("DESCRIPTION")).toString();
}

// Works in two passes: first files the tables, then reads the columns rowset once for the whole
// database and hands each row to its table. The tables and columns rowsets are opened outside any
// try block, so a provider failing there ends the step with an exception.
void TOLEDBExtract::ExtractTbl()
{
    AddToLog(QStringLiteral("Extracting tables..."));
    TObjs *side = Side();
    TADODataSet rows;
    try {
        OpenSchema(siSchemata, rows);
        for (; !rows.Eof(); rows.Next())
            AddToLog(rows.Value(0).toString());
    } catch (const std::exception &) {
        // Not every provider lists its schemata.
    }
    OpenSchema(siTables, rows);
    for (; !rows.Eof(); rows.Next()) {
        if (TerminateRunning)
            return;
        const QString type = rows.Value(QStringLiteral("TABLE_TYPE")).toString();
        // The type test keeps out views and other kinds of rows. System tables pass only with
        // AllowSystemTables on.
        if (type != QLatin1String("TABLE") && !(AllowSystemTables && type == QLatin1String("SYSTEM TABLE")))
            continue;
        auto table = std::make_unique<TTblData>(side);
        table->ObjName = rows.Value(QStringLiteral("TABLE_NAME")).toString();
        table->SetSchema(rows.Value(QStringLiteral("TABLE_SCHEMA")).toString());
        table->Description = rows.Value(QStringLiteral("DESCRIPTION")).toString();
        if (ShowFullLog)
            AddToLog(QStringLiteral("---") + table->ObjName);
        // Ownership passes to the side here, so the name is logged before the release.
        side->AddObj(table.release(), true);
        dbcMsg::ProcessMessages();
    }
    TADODataSet columns;
    OpenSchema(siColumns, columns);
    QString last;
    TTblData *table = nullptr;
    for (; !columns.Eof(); columns.Next()) {
        const QString name = columns.Value(QStringLiteral("TABLE_NAME")).toString();
        // Remembers the last table so that a run of rows with one name needs a single lookup: rows
        // A, A, B search twice. A name that was not found is searched again on each row.
        if (name != last || !table) {
            table = side->GetTable(name);
            last = name;
        }
        // Columns of views and of tables filtered out above have no table on the side and are
        // passed over.
        if (!table)
            continue;
        auto f = std::make_unique<TFldData>(side);
        f->TableName = table->ObjName;
        f->Owner = table;
        ExtractFld(columns, f.get());
        table->Fields.Add(std::move(f));
    }
}

// Files the views first, then reads the columns rowset again and keeps the rows whose TABLE_NAME
// is a view on the side. A provider that cannot list views ends the step quietly with no views.
void TOLEDBExtract::ExtractViw()
{
    AddToLog(QStringLiteral("Extracting views..."));
    TObjs *side = Side();
    TADODataSet rows;
    try {
        OpenSchema(siViews, rows);
    } catch (const std::exception &) {
        return;
    }
    for (; !rows.Eof(); rows.Next()) {
        auto view = std::make_unique<TViwData>(side);
        view->ObjName = rows.Value(QStringLiteral("TABLE_NAME")).toString();
        view->Body = CrLfTrimmed(rows.Value(QStringLiteral("VIEW_DEFINITION")).toString());
        view->Description = rows.Value(QStringLiteral("DESCRIPTION")).toString();
        if (ShowFullLog)
            AddToLog(QStringLiteral("---") + view->ObjName);
        side->AddObj(view.release(), true);
    }
    TADODataSet columns;
    OpenSchema(siColumns, columns);
    for (; !columns.Eof(); columns.Next()) {
        TViwData *view = side->GetView(columns.Value(QStringLiteral("TABLE_NAME")).toString());
        if (!view)
            continue;
        auto f = std::make_unique<TFldData>(side);
        f->TableName = view->ObjName;
        f->Owner = view;
        ExtractFld(columns, f.get());
        view->Flds.Add(std::move(f));
    }
}

// Files each constraint with its type, name and table but without columns. When the provider has
// no such rowset the step returns quietly; the foreign key and index steps then make the keys they
// need themselves.
void TOLEDBExtract::ExtractCtr()
{
    AddToLog(QStringLiteral("Extracting constraints..."));
    TObjs *side = Side();
    TADODataSet rows;
    try {
        OpenSchema(siTableConstraints, rows);
    } catch (const std::exception &) {
        return;
    }
    for (; !rows.Eof(); rows.Next()) {
        const QString table = rows.Value(QStringLiteral("TABLE_NAME")).toString();
        if (!IsTable(table))
            continue;
        auto ctr = std::make_unique<TCtrData>(side);
        const QString type = rows.Value(QStringLiteral("CONSTRAINT_TYPE")).toString();
        // Both spellings, with underscore and with blank, are accepted. An unknown type is
        // reported, yet the constraint is still filed with the type it was constructed with.
        if (type == QLatin1String("PRIMARY_KEY") || type == QLatin1String("PRIMARY KEY"))
            ctr->SetCtType(ctPKey);
        else if (type == QLatin1String("UNIQUE"))
            ctr->SetCtType(ctUnique);
        else if (type == QLatin1String("FOREIGN_KEY") || type == QLatin1String("FOREIGN KEY"))
            ctr->SetCtType(ctFKey);
        else if (type == QLatin1String("CHECK"))
            ctr->SetCtType(ctCheck);
        else
            DoErrorMessage(QStringLiteral("Unknown constraint type: ") + type);
        ctr->ObjName = rows.Value(QStringLiteral("CONSTRAINT_NAME")).toString();
        // A primary key called "PrimaryKey" is filed as unnamed.
        if (ctr->CtType == ctPKey && ctr->ObjName == QLatin1String("PrimaryKey"))
            ctr->ObjName.clear();
        AddToLog(QStringLiteral("Constraint: ") + ctr->ObjName);
        ctr->SetTblName(table);
        ctr->Description = rows.Value(QStringLiteral("DESCRIPTION")).toString();
        FileConstraint(side, std::move(ctr));
    }
    TADODataSet usage;
    try {
        OpenSchema(siConstraintColumnUsage, usage);
    } catch (const std::exception &) {
        return;
    }
    // The columns of the keys come from the index and foreign-key steps.
    for (; !usage.Eof(); usage.Next()) {
    }
}

// Each row describes one column of an index, so an index on A and B takes two rows, and columns
// are added in row order. Rows flagged as primary key go to the table's key constraint and create
// no index.
void TOLEDBExtract::ExtractIdx()
{
    AddToLog(QStringLiteral("Extracting indexes..."));
    TObjs *side = Side();
    TADODataSet rows;
    OpenSchema(siIndexes, rows);
    for (; !rows.Eof(); rows.Next()) {
        const QString table = rows.Value(QStringLiteral("TABLE_NAME")).toString();
        if (!IsTable(table))
            continue;
        const QString column = rows.Value(QStringLiteral("COLUMN_NAME")).toString();
        const QString index = rows.Value(QStringLiteral("INDEX_NAME")).toString();
        if (RowBool(rows.Value(QStringLiteral("PRIMARY_KEY")))) {
            TCtrData *key = nullptr;
            // Searches by type and table, not by name, because FileConstraint or ExtractCtr may
            // have cleared the key's name.
            ForEachObjOf<TCtrData>(side, okConstraints, [&](TCtrData *c) {
                if (!key && c->CtType == ctPKey && c->TblName == table)
                    key = c;
            });
            if (!key) {
                auto made = std::make_unique<TCtrData>(side);
                made->SetCtType(ctPKey);
                made->ObjName = index;
                made->SetTblName(table);
                made->Clustered = RowBool(rows.Value(QStringLiteral("CLUSTERED")));
                // The raw pointer is taken before the move. It remains usable because the side
                // owns the object after filing, and the columns are appended to it there.
                key = made.get();
                FileConstraint(side, std::move(made));
            }
            key->Fields << column;
            continue;
        }
        TIdxData *idx = side->GetIndex(index);
        // The uniqueness and clustering flags are taken from the first row of an index; later rows
        // only add their column.
        if (!idx) {
            auto made = std::make_unique<TIdxData>(side);
            made->ObjName = index;
            made->TblName = table;
            made->Unique = RowBool(rows.Value(QStringLiteral("UNIQUE")));
            made->Clustered = RowBool(rows.Value(QStringLiteral("CLUSTERED")));
            idx = made.get();
            side->AddObj(made.release(), true);
        }
        idx->AddFld(column);
    }
}

// Each row pairs one foreign key column with the column it refers to. A key from (A, B) to (X, Y)
// arrives as two rows, and both are appended to the same constraint, so Fields and RefFlds stay in
// step position by position.
void TOLEDBExtract::Extract_Fk()
{
    AddToLog(QStringLiteral("Extracting foreign keys..."));
    TObjs *side = Side();
    TADODataSet rows;
    try {
        OpenSchema(siForeignKeys, rows);
    } catch (const std::exception &) {
        return;
    }
    for (int i = 0; i < rows.FieldCount(); ++i)
        AddToLog(rows.FieldName(i));
    for (; !rows.Eof(); rows.Next()) {
        const QString table = rows.Value(QStringLiteral("FK_TABLE_NAME")).toString();
        if (!IsTable(table))
            continue;
        const QString name = rows.Value(QStringLiteral("FK_NAME")).toString();
        const QString refTable = rows.Value(QStringLiteral("PK_TABLE_NAME")).toString();
        TCtrData *key = nullptr;
        // Name and table must both match. The constraint is usually the one ExtractCtr filed; if
        // there is none, it is made here.
        ForEachObjOf<TCtrData>(side, okConstraints, [&](TCtrData *c) {
            if (!key && c->CtType == ctFKey && c->ObjName == name && c->TblName == table)
                key = c;
        });
        if (!key) {
            auto made = std::make_unique<TCtrData>(side);
            made->SetCtType(ctFKey);
            made->ObjName = name;
            made->SetTblName(table);
            key = made.get();
            FileConstraint(side, std::move(made));
        }
        key->SetRefTblName(refTable);
        key->Fields << rows.Value(QStringLiteral("FK_COLUMN_NAME")).toString();
        key->RefFlds << rows.Value(QStringLiteral("PK_COLUMN_NAME")).toString();
        AddToLog(key->Def());
    }
    ForEachObjOf<TCtrData>(side, okConstraints, [&](TCtrData *c) { AddToLog(c->ObjKeyDef()); });
}

// Adds description and condition text to the check constraints filed by ExtractCtr. It creates
// none itself, so a row without a matching constraint has no effect.
void TOLEDBExtract::ExtractChk()
{
    AddToLog(QStringLiteral("Extracting checks..."));
    TObjs *side = Side();
    TADODataSet rows;
    try {
        OpenSchema(siCheckConstraints, rows);
    } catch (const std::exception &) {
        return;
    }
    for (; !rows.Eof(); rows.Next()) {
        const QString name = rows.Value(QStringLiteral("CONSTRAINT_NAME")).toString();
        const QString description = rows.Value(QStringLiteral("DESCRIPTION")).toString();
        ForEachObjOf<TCtrData>(side, okConstraints, [&](TCtrData *c) {
            // The rowset's name is compared in the form table in brackets, dot, constraint: a
            // check CK_Qty on table Orders matches "[Orders].CK_Qty".
            if (c->CtType != ctCheck || u'[' + c->TblName + QStringLiteral("].") + c->ObjName != name
                || description.isEmpty())
                return;
            c->Description = description;
            QString body = CrLfTrimmed(rows.Value(QStringLiteral("CHECK_CLAUSE")).toString());
            // Puts a bare condition in parentheses: Qty > 0 becomes (Qty > 0). Text that already
            // begins with one is kept unchanged.
            if (!body.startsWith(u'('))
                body = u'(' + body + u')';
            c->Body = body;
        });
    }
}
