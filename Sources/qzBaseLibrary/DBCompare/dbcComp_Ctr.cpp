/*
 * Turns a table constraint into the SQL that adds, validates or drops it in each supported
 * dialect, and queues those statements for a comparison script. ConstraintDef builds the bare
 * clause, Def puts it into an ALTER TABLE, and DropDef picks the way back from whatever name is
 * known. The name checks move a server-made name from ObjName to SysName, so they need the type,
 * table and columns set first; creation then omits the name while dropping can still use it.
 * GenScriptCtrCreate walks the master's constraints and GenScriptCtrDrop the target's, and both
 * leave alone a pair that only needs validating.
 */
#include "dbcComp_Ctr.h"

#include "dbcCompObj.h"
#include "dbcComp_Tbl.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

namespace {

// Gives an empty string for udaNoAction, so ConstraintDef tests for that value first; otherwise a
// bare "ON UPDATE" or "ON DELETE" would end up in the clause.
QString ActionWord(TUDAction a)
{
    switch (a) {
    case udaRestrict: return QStringLiteral("RESTRICT");
    case udaCascade: return QStringLiteral("CASCADE");
    case udaDefault: return QStringLiteral("SET DEFAULT");
    case udaNull: return QStringLiteral("SET NULL");
    default: return QString();
    }
}

bool IsUpperHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Each name is quoted by the object's own dialect before joining, so a comma inside a name cannot
// be taken for a separator. An empty list gives an empty string, without parentheses, which the
// callers add.
QString QuotedNames(const TDbObj &Obj, const QStringList &Names)
{
    QStringList quoted;
    for (const QString &n : Names)
        quoted << Obj.QuoteIdent(n);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

TCtrData::TCtrData(TCustomObjs *Objs) : TDbObj(Objs)
{
    SetCtType(ctFKey);
    // Must follow SetCtType, which has just set ocFKey: a new constraint counts as a foreign key
    // by CtType but carries the general code until SetCtType is called again.
    ObjCode = ocConstraint;
}

void TCtrData::SetTblName(const QString &Value)
{
    TblName = Value;
}

void TCtrData::SetRefTblName(const QString &Value)
{
    RefTblName = Value;
}

void TCtrData::SetRefSchema(const QString &Value)
{
    RefSchema = Value;
}

// Keeps ObjCode in step with CtType, which a direct write to CtType would not do. A type without a
// case here, such as ctNotNull, keeps the ObjCode it had before.
void TCtrData::SetCtType(TConstraintType Type)
{
    CtType = Type;
    switch (Type) {
    case ctPKey: ObjCode = ocPKey; break;
    case ctFKey: ObjCode = ocFKey; break;
    case ctUnique: ObjCode = ocUnique; break;
    case ctCheck: ObjCode = ocCheck; break;
    case ctDefault: ObjCode = ocCtrDefault; break;
    case ctReferences: ObjCode = ocReferences; break;
    default: break;
    }
}

QString TCtrData::GetFields() const
{
    return QuotedNames(*this, Fields);
}

QString TCtrData::GetRefFlds() const
{
    return QuotedNames(*this, RefFlds);
}

// Keys the server names itself end in "__" and eight upper-case hex digits
// of the object id, after a prefix of the constraint's kind.
bool TCtrData::MSSQLCheckSysName()
{
    // A match moves the name to SysName and empties ObjName; a miss changes neither. Example:
    // "PK__Orders__3214EC07" on a primary key has the right prefix, and its last ten characters
    // "__3214EC07" are two underscores and eight hex digits.
    QString prefix;
    switch (CtType) {
    case ctPKey: prefix = QStringLiteral("PK__"); break;
    case ctUnique: prefix = QStringLiteral("UQ__"); break;
    case ctFKey: prefix = QStringLiteral("FK__"); break;
    case ctDefault: prefix = QStringLiteral("DF__"); break;
    default: return false;
    }
    // Fourteen is the four characters of the prefix plus the ten of the tail, so the two can never
    // overlap and tail[2] to tail[9] exist in the loop below.
    if (ObjName.size() < 14 || !ObjName.startsWith(prefix))
        return false;
    const QString tail = ObjName.right(10);
    if (!tail.startsWith(QStringLiteral("__")))
        return false;
    for (int i = 2; i < 10; ++i)
        if (!IsUpperHex(tail[i]))
            return false;
    SysName = ObjName;
    ObjName.clear();
    return true;
}

bool TCtrData::ASECheckSysName()
{
    return MSSQLCheckSysName();
}

// Tests only the length of 18 and the start "SQL", not the characters between. Unlike the MS SQL
// check it changes nothing; CheckSysName moves the name.
bool TCtrData::DB2CheckSysName() const
{
    return ObjName.size() == 18 && ObjName.startsWith(QStringLiteral("SQL"));
}

// PostgreSQL names an unnamed key "<table>_pkey", a foreign key
// "<table>_<columns>_fkey" and a check "<table>_check".
bool TCtrData::PGCheckSysName() const
{
    // For a foreign key of table t on columns a and b this grows to "t_a_b_" and, with the suffix
    // below, to "t_a_b_fkey". The order of Fields therefore counts. The second candidate, b, holds
    // the table name alone.
    QString a = TblName + u'_';
    if (CtType == ctFKey)
        for (const QString &f : Fields)
            a += f + u'_';
    QString b = TblName + u'_';
    switch (CtType) {
    case ctPKey:
        a += QStringLiteral("pkey");
        b += QStringLiteral("pkey");
        break;
    case ctFKey: a += QStringLiteral("fkey"); break;
    case ctCheck:
        a += QStringLiteral("check");
        b += QStringLiteral("check");
        break;
    default: break;
    }
    if (ObjName == a)
        return true;
    if ((CtType == ctPKey || CtType == ctUnique || CtType == ctCheck) && ObjName == b)
        return true;
    // Since PostgreSQL 9 a unique key is named after its columns
    // (t_a_b_key), a check on one column after that column (t_b_check), and
    // a name already taken gets a number (t_a_key1).
    QString server;
    // From here on, server is the stem the name must begin with. A unique key of t on a and b
    // gives "t_a_b_key"; a check on two columns falls back to "t_check". Kinds without a stem are
    // never taken for server-named at this point.
    switch (CtType) {
    case ctPKey: server = TblName + QStringLiteral("_pkey"); break;
    case ctFKey: server = a; break;
    case ctUnique: server = TblName + u'_' + Fields.join(u'_') + QStringLiteral("_key"); break;
    case ctCheck:
        server = Fields.size() == 1 ? TblName + u'_' + Fields.front() + QStringLiteral("_check")
                                    : TblName + QStringLiteral("_check");
        break;
    default: return false;
    }
    if (!ObjName.startsWith(server))
        return false;
    // Only digits may follow the stem: "t_a_key1" passes and "t_a_key_old" does not. When nothing
    // follows, the loop does not run and the exact stem passes too.
    for (qsizetype i = server.size(); i < ObjName.size(); ++i)
        if (!ObjName.at(i).isDigit())
            return false;
    return true;
}

// Moves the name for PostgreSQL and DB2 only; the MS SQL and ASE checks move it themselves and are
// not reached from here. Calling it again does no harm, since an empty ObjName matches no pattern
// and SysName stays as it is.
void TCtrData::CheckSysName()
{
    bool generated = false;
    switch (GetDatabaseType()) {
    case dbPostgreSQL: generated = PGCheckSysName(); break;
    case dbDB2: generated = DB2CheckSysName(); break;
    default: break;
    }
    if (generated) {
        SysName = ObjName;
        ObjName.clear();
    }
}

// Sybase ASA is always qualified by the owner, the schema dialects only when Schema is set, and
// the rest (Firebird, MySQL, ASE) use the bare table name. Create, validate and drop statements
// share this text, so they address the same table.
QString TCtrData::TableDef() const
{
    switch (GetDatabaseType()) {
    case dbSybaseASA: return QuoteIdent(OwnerName) + u'.' + QuoteIdent(TblName);
    case dbOracle:
    case dbMSSQL:
    case dbPostgreSQL:
    case dbDB2:
        if (!Schema.isEmpty())
            return QuoteIdent(Schema) + u'.' + QuoteIdent(TblName);
        return QuoteIdent(TblName);
    default: return QuoteIdent(TblName);
    }
}

// The tail that names the key's index. MySQL gets none because ConstraintDef writes the index name
// of a unique key before its columns. Outside Firebird IndexName is added as it stands, unquoted.
QString TCtrData::UsingIndexDef() const
{
    if (IndexName.isEmpty())
        return QString();
    switch (GetDatabaseType()) {
    case dbInterBase:
        return CRLF + (DescIndex ? QStringLiteral("USING DESC INDEX ") : QStringLiteral("USING INDEX ")) +
               QuoteIdent(IndexName);
    case dbMySQL: return QString();
    default: return u' ' + IndexName;
    }
}

// Builds the clause without ALTER TABLE, in the order name, kind with its columns, deferral, table
// space, NOT VALID. Inline matters only for a default of SQL Server or ASE, where it can leave out
// the FOR part.
QString TCtrData::ConstraintDef(bool Inline) const
{
    const TDatabaseType db = GetDatabaseType();
    QString text;
    // ASE's default of a column has no constraint name.
    if (!ObjName.isEmpty() && !(db == dbSybaseASE && CtType == ctDefault))
        text += QStringLiteral("CONSTRAINT ") + QuoteIdent(ObjName) + u' ';
    switch (CtType) {
    case ctFKey: {
        text += QStringLiteral("FOREIGN KEY ");
        // ASA takes the role name of a foreign key between FOREIGN KEY and the columns; DropDef
        // later finds the key by the same role.
        if (db == dbSybaseASA && !RoleName.isEmpty())
            text += QuoteIdent(RoleName) + u' ';
        text += u'(' + GetFields() + QStringLiteral(") REFERENCES ");
        switch (db) {
        case dbSybaseASA: text += QuoteIdent(RefOwner) + u'.' + QuoteIdent(RefTblName); break;
        case dbMSSQL:
        case dbDB2:
            if (!RefSchema.isEmpty())
                text += QuoteIdent(RefSchema) + u'.';
            text += QuoteIdent(RefTblName);
            break;
        case dbPostgreSQL:
        case dbOracle:
            if (!Schema.isEmpty())
                text += QuoteIdent(Schema) + u'.';
            text += QuoteIdent(RefTblName);
            break;
        default: text += QuoteIdent(RefTblName); break;
        }
        if (!RefFlds.isEmpty())
            text += QStringLiteral(" (") + GetRefFlds() + u')';
        // Databases of on-disk structure 8 and before (InterBase 5 and
        // older) know no referential actions.
        const int ods = Objs ? Objs->ODSMajorVersionOfTarget() : 0;
        // A version of 0, which a constraint without Objs gets, does not count as old, so the
        // actions are written. Version 8 leaves them out and version 10 keeps them.
        if (!(db == dbInterBase && ods >= 1 && ods <= 8)) {
            if (OnUpdate != udaNoAction)
                text += QStringLiteral(" ON UPDATE ") + ActionWord(OnUpdate);
            if (OnDelete != udaNoAction)
                text += QStringLiteral(" ON DELETE ") + ActionWord(OnDelete);
        }
        if (NotForReplication)
            text += QStringLiteral(" NOT FOR REPLICATION");
        text += UsingIndexDef();
        if (CheckOnCommit)
            text += QStringLiteral(" CHECK ON COMMIT");
        break;
    }
    case ctCheck:
        text += QStringLiteral("CHECK");
        if (NotForReplication)
            text += QStringLiteral(" NOT FOR REPLICATION");
        // Body follows with no blank between, so it has to bring its own parentheses: "(A > 0)"
        // gives "CHECK(A > 0)".
        text += Body;
        break;
    case ctPKey:
        text += QStringLiteral("PRIMARY KEY ");
        if (db == dbSybaseASA && Clustered)
            text += QStringLiteral("CLUSTERED ");
        // SQL Server and ASE make a key's index clustered unless told.
        if ((db == dbMSSQL || db == dbSybaseASE) && !Clustered)
            text += QStringLiteral("NONCLUSTERED ");
        text += u'(' + GetFields() + u')' + UsingIndexDef();
        break;
    case ctUnique:
        text += QStringLiteral("UNIQUE ");
        // The reverse of the primary key case: these servers make a unique key's index
        // nonclustered unless told, so here only CLUSTERED needs writing.
        if ((db == dbMSSQL || db == dbSybaseASE) && Clustered)
            text += QStringLiteral("CLUSTERED ");
        if (db == dbMySQL && !IndexName.isEmpty())
            text += IndexName + u' ';
        text += u'(' + GetFields() + u')' + UsingIndexDef();
        break;
    case ctReferences:
        text += QStringLiteral("REFERENCES ") + QuoteIdent(RefTblName);
        if (!RefFlds.isEmpty())
            text += u'(' + GetRefFlds() + u')';
        break;
    default: break;
    }
    if (Deferrable)
        text += CRLF + (InitiallyDeferred ? QStringLiteral("DEFERRABLE INITIALLY DEFERRED")
                                          : QStringLiteral("DEFERRABLE INITIALLY IMMEDIATE"));
    // The switch above writes nothing for a default, so its text is made here. A column's own
    // definition already says which column is meant; a separate ALTER TABLE does not and needs
    // FOR, as in DEFAULT 0 FOR Qty. More than one field brings FOR even when Inline is set.
    if ((db == dbMSSQL || db == dbSybaseASE) && CtType == ctDefault) {
        text += QStringLiteral("DEFAULT ") + Body;
        if (!Fields.isEmpty() && (!Inline || Fields.size() > 1))
            text += QStringLiteral(" FOR ") + GetFields();
    }
    const QString space = TableSpace.Def();
    if (!space.isEmpty())
        text += CRLF + space;
    // Has to stay the last piece of the text: OnlyValidates appends the same words to the master's
    // definition and compares the whole strings.
    if (NotValid && db == dbPostgreSQL)
        text += QStringLiteral(" NOT VALID");
    return text;
}

// Oracle sets NOT NULL by changing the column, not by adding a constraint, so only the first field
// is used. The text starts with a blank because Def puts it straight after the table: " MODIFY
// (QTY CONSTRAINT NN_QTY NOT NULL)", names quoted by the dialect.
QString TCtrData::OracleNotNullDef() const
{
    if (Fields.isEmpty())
        return QString();
    QString text = QStringLiteral(" MODIFY (") + QuoteIdent(Fields.first());
    if (!ObjName.isEmpty())
        text += QStringLiteral(" CONSTRAINT ") + QuoteIdent(ObjName);
    return text + QStringLiteral(" NOT NULL)");
}

// Falls back from the user's name to the server's name, and for a constraint with neither to its
// whole statement, so that the caption still tells which one is meant.
QString TCtrData::GetCaption() const
{
    if (!ObjName.isEmpty())
        return ObjName;
    return SysName.isEmpty() ? Def() : SysName;
}

QString TCtrData::Def() const
{
    QString text = QStringLiteral("ALTER TABLE ") + TableDef();
    if (GetDatabaseType() == dbOracle && CtType == ctNotNull)
        return text + OracleNotNullDef();
    // ASE sets a column's default by REPLACE; it has no ADD DEFAULT.
    if (GetDatabaseType() == dbSybaseASE && CtType == ctDefault && !Fields.isEmpty())
        return text + ASEReplaceDefault(Body);
    // Inline is false, so a default names its column by FOR.
    return text + QStringLiteral(" ADD ") + ConstraintDef(false);
}

QString TCtrData::ValidateDef() const
{
    return QStringLiteral("ALTER TABLE ") + TableDef() + QStringLiteral(" VALIDATE CONSTRAINT ") + QuoteIdent(ObjName);
}

// Takes the first field without a test, so the caller must make sure Fields is not empty; Def and
// DropDef both do. DropDef passes NULL as the value to take a default away.
QString TCtrData::ASEReplaceDefault(const QString &Value) const
{
    return QStringLiteral(" REPLACE ") + QuoteIdent(Fields.first()) + QStringLiteral(" DEFAULT ") + Value;
}

// Firebird names every constraint it keeps (INTEG_nn for an unnamed one),
// so a key is dropped by that name; the catalogue rows must not be deleted
// by hand (Firebird 3 refuses it, and the key's index would stay).
QString TCtrData::DropDef() const
{
    // The cases run from the most special to the most general, and the first that fits returns.
    // Bound defaults and ASE defaults come before the drop by name, because DROP CONSTRAINT would
    // not remove them even if a name were known.
    const TDatabaseType db = GetDatabaseType();
    const QString T = TableDef();
    if (db == dbMySQL) {
        QString text = QStringLiteral("ALTER TABLE ") + T + QStringLiteral(" DROP ");
        switch (CtType) {
        case ctPKey: return text + QStringLiteral("PRIMARY KEY");
        case ctUnique:
            // An unnamed unique key is found by its index name, and only without that does the
            // bare word UNIQUE remain.
            if (!ObjName.isEmpty())
                return text + QStringLiteral("CONSTRAINT ") + QuoteIdent(ObjName);
            if (!IndexName.isEmpty())
                return text + QStringLiteral("KEY ") + QuoteIdent(IndexName);
            return text + QStringLiteral("UNIQUE");
        case ctFKey: return text + QStringLiteral("FOREIGN KEY ") + QuoteIdent(ObjName);
        default: return text + QStringLiteral("CONSTRAINT ") + QuoteIdent(ObjName);
        }
    }
    // A default object bound to the column is unbound.
    if ((db == dbMSSQL || db == dbSybaseASE) && CtType == ctDefault && BoundDefault && !Fields.isEmpty()) {
        // The column goes into a string argument, so its parts are joined without identifier
        // quotes and only single quotes are doubled: 'dbo.Orders.Qty'.
        const QString column = (Schema.isEmpty() ? QString() : Schema + u'.') + TblName + u'.' + Fields.first();
        return QStringLiteral("EXEC sp_unbindefault '") + QString(column).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    // An ASE column loses its own default when it is replaced by none.
    if (db == dbSybaseASE && CtType == ctDefault && !Fields.isEmpty())
        return QStringLiteral("ALTER TABLE ") + T + ASEReplaceDefault(QStringLiteral("NULL"));
    // The server's own name serves here although the create text leaves it out; this is why the
    // name checks keep it in SysName instead of discarding it.
    const QString name = ObjName.isEmpty() ? SysName : ObjName;
    if (!name.isEmpty())
        return QStringLiteral("ALTER TABLE ") + T + QStringLiteral(" DROP CONSTRAINT ") + QuoteIdent(name);
    // SQL Server names a default written without a name itself: the name
    // is looked up by the column, so that the column can change its type.
    if (db == dbMSSQL && CtType == ctDefault && Fields.size() == 1) {
        // The table's quoted name as a string literal, for OBJECT_ID. The same name is used again
        // below inside the EXEC string, where its single quotes have to be doubled by hand.
        const QString table = ScriptQuotedStr(T, dbMSSQL);
        // The name is known only when the script runs, so the ALTER TABLE is put together there
        // and QUOTENAME quotes the name found. If the column has no default, @name stays NULL and
        // nothing is executed.
        return QStringLiteral("DECLARE @name sysname") + CRLF +
               QStringLiteral("SELECT @name = name FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID(N") +
               table + QStringLiteral(") AND parent_column_id = COLUMNPROPERTY(OBJECT_ID(N") + table +
               QStringLiteral("), N") + ScriptQuotedStr(Fields.first(), dbMSSQL) + QStringLiteral(", 'ColumnId')") + CRLF +
               QStringLiteral("IF @name IS NOT NULL EXEC(N'ALTER TABLE ") + QString(T).replace(u'\'', QStringLiteral("''")) +
               QStringLiteral(" DROP CONSTRAINT ' + QUOTENAME(@name))");
    }
    // Reached only by constraints with neither name. ASA can drop these by kind, and a foreign key
    // by its role, which is the referenced table's name when no role was given.
    if (db == dbSybaseASA) {
        switch (CtType) {
        case ctPKey: return QStringLiteral("ALTER TABLE ") + T + QStringLiteral(" DROP PRIMARY KEY");
        case ctUnique: return QStringLiteral("ALTER TABLE ") + T + QStringLiteral(" DROP UNIQUE(") + GetFields() + u')';
        case ctFKey:
            return QStringLiteral("ALTER TABLE ") + T + QStringLiteral(" DROP FOREIGN KEY ") +
                   QuoteIdent(RoleName.isEmpty() ? RefTblName : RoleName);
        case ctCheck: return QStringLiteral("ALTER TABLE ") + T + QStringLiteral(" DROP CHECK");
        default: break;
        }
    }
    // No drop statement can be formed, so the definition goes out as a comment: the script still
    // runs and shows which constraint was left in place.
    return QStringLiteral("/* drop constraint: ") + Def() + QStringLiteral(" */") + CRLF;
}

// An unnamed key has no name to file it under; its text written in dialect
// 1 (no quoted names) is the same on both sides.
QString TCtrData::ObjKeyDef() const
{
    if (!ObjName.isEmpty())
        return TDbObj::ObjKeyDef();
    return GetDatabaseType() == dbInterBase ? DefWithUnquotedNames() : Def();
}

TDbObject TCtrData::StatementObjType() const
{
    // Kinds without a case, among them ctNotNull and ctReferences, are reported as dboUnknown.
    switch (CtType) {
    case ctPKey: return dboPKey;
    case ctUnique: return dboUnique;
    case ctFKey: return dboFKey;
    case ctCheck: return dboCheck;
    case ctDefault: return dboCtrDefault;
    default: return dboUnknown;
    }
}

// A constraint needs only its table and columns; what else it refers to
// (the referenced key) the step order creates before it.
void TCtrData::DoBeforeCreate()
{
    for (size_t i = 0; i < DependsOn.size(); ++i) {
        TDbObj *o = DependsOn[i]->DependObj;
        if (!o)
            continue;
        // A column counts only when its Owner is a table; a field with another owner, or with
        // none, is passed over because the cast then gives null.
        if (dynamic_cast<TTblData *>(o)) {
            o->CreateDependDef();
        } else if (auto col = dynamic_cast<TFldData *>(o); col && dynamic_cast<TTblData *>(col->Owner)) {
            o->CreateDependDef();
        }
    }
}

// Firebird drops a key only when no other statement of the attachment still
// uses its index; a fresh connection before the drop releases them.
void TCtrData::DoBeforeDrop()
{
    // Only primary and unique keys can be referenced by a foreign key, so the other kinds need no
    // preparation.
    if (CtType != ctPKey && CtType != ctUnique)
        return;
    if (GetDatabaseType() == dbInterBase)
        if (TCustomSQLExec *exec = GetSQLExec())
            exec->AddReConnect();
    // The server refuses to drop a key while a foreign key still references it, so the foreign
    // keys among its users go first.
    for (size_t i = 0; i < UsedBy.size(); ++i)
        if (auto fk = dynamic_cast<TCtrData *>(UsedBy[i]->DependObj); fk && fk->CtType == ctFKey)
            fk->DropDependDef();
}

// --- constraint steps -----------------------------------------------------

bool DropTableConstraint(TCustomObjs *Objs, const QString &Table, const std::function<bool(TCtrData &)> &Which)
{
    // Changes only the model and writes no statement. The search runs from the end of the list, so
    // the last constraint of the table that Which accepts is the one removed.
    TObjList &list = Objs->List(okConstraints);
    for (int i = list.Count() - 1; i >= 0; --i) {
        auto c = dynamic_cast<TCtrData *>(list.Object(i));
        if (!c || !Objs->SameName(c->TblName, Table) || !Which(*c))
            continue;
        // The order matters: the dependencies and the list entry are taken away while the object
        // still exists, so neither is left pointing at freed memory.
        Objs->RemoveDepend(c);
        list.Remove(i);
        delete c;
        // Stops after one removal; a caller that wants every match gone has to call again until
        // the result is false.
        return true;
    }
    return false;
}

namespace {

// PostgreSQL: a constraint that differs from the master's only in that
// the target's was added NOT VALID is validated in place, its rows kept
// checked from then on.
bool OnlyValidates(const TCtrData &Target, const TCtrData &Master)
{
    // Holds when the target reads "... ADD CHECK(a > 0) NOT VALID" and the master the same without
    // the last words. Any other difference, even in the name, makes it false and the constraint is
    // handled as changed.
    return Target.GetDatabaseType() == dbPostgreSQL && Target.NotValid && !Master.NotValid &&
           Master.Def() + QStringLiteral(" NOT VALID") == Target.Def();
}

} // namespace

namespace dbcConstraints {

void GenScriptCtrCreate(TCustomDBComparer *Comparer, TConstraintTypeSet Types)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    TObjs *master = Comparer->GetMObjs();
    TObjs *target = Comparer->GetTObjs();
    // The target may be missing, which is why the passes below test it before reading its database
    // type.
    if (!exec || !master)
        return;
    const TCmpObjSetType &co = Comparer->CompareObjects;
    struct Pass
    {
        bool run;
        TConstraintTypeSet types;
        const char *header;
        bool reconnect;
    };
    // The order is part of the result: primary and unique keys come before the foreign keys that
    // reference them. Each set is cut down to the kinds the caller asked for in Types. Not null
    // and default occur in two passes; the later one takes only what is not yet created.
    const Pass passes[] = {
        {co.contains(coCheck), Types * TConstraintTypeSet{ctNotNull}, "/* Create check(not null)... */", false},
        {co.contains(coCheck) && target && target->DatabaseType == dbMSSQL,
         Types * TConstraintTypeSet{ctDefault}, "/* Create Default... */", false},
        {co.contains(coPrimaryKey), Types * TConstraintTypeSet{ctPKey}, "/* Create Primary Key... */", false},
        {co.contains(coUnique), Types * TConstraintTypeSet{ctUnique}, "/* Create Unique... */", false},
        // Firebird takes a new foreign key only on a fresh connection after
        // the keys it references were made.
        {co.contains(coForeignKey), Types * TConstraintTypeSet{ctFKey}, "/* Create Foreign Key... */", true},
        {co.contains(coCheck), Types * TConstraintTypeSet{ctCheck, ctNotNull}, "/* Create Check... */", false},
        {co.contains(coCheck), Types * TConstraintTypeSet{ctDefault}, "/* Create Default... */", false},
    };
    const TObjList &list = master->Constraints();
    bool lastCreated = false;
    for (const Pass &pass : passes) {
        if (!pass.run)
            continue;
        bool any = false;
        for (int i = 0; i < list.Count(); ++i) {
            auto c = static_cast<TCtrData *>(list.Object(i));
            if (!pass.types.contains(c->CtType) || c->GetObjCreated())
                continue;
            // The heading and the reconnect are written at the first constraint found, so a pass
            // with nothing to create leaves no trace in the script and does not drop the
            // connection.
            if (!any) {
                exec->AddComment(QLatin1String(pass.header));
                if (pass.reconnect)
                    exec->AddReConnect();
            }
            any = true;
            c->CreateDependDef();
        }
        lastCreated = any;
    }
    // Index 6 is the last pass, the defaults, and has to follow when the table above changes. If
    // that pass ran, lastCreated holds its result, so the blank line comes only after defaults
    // were really written.
    if (lastCreated && passes[6].run)
        exec->AddComment(CRLF);
    // Handles the pairs GenScriptCtrDrop left standing because only NOT VALID separates them. Both
    // sides must already count as created, so a constraint still to be made is not validated.
    for (int i = 0; i < list.Count(); ++i) {
        auto c = static_cast<TCtrData *>(list.Object(i));
        auto other = dynamic_cast<TCtrData *>(c->RefObj);
        if (!Types.contains(c->CtType) || !c->GetObjCreated() || !other || !other->GetObjCreated() ||
            !OnlyValidates(*other, *c))
            continue;
        exec->Add(c->ValidateDef(), stStatement, c->ObjName, c->StatementObjType(), odbAlter);
        // Brings the target's model in line with the script: OnlyValidates is false for this pair
        // from now on, and a second run does not validate it again.
        other->NotValid = false;
    }
}

void GenScriptCtrDrop(TCustomDBComparer *Comparer)
{
    const TCmpObjSetType &co = Comparer->CompareObjects;
    if (!co.contains(coPrimaryKey) && !co.contains(coForeignKey) && !co.contains(coUnique) && !co.contains(coCheck) &&
        !co.contains(coCtrDefault))
        return;
    TObjs *target = Comparer->GetTObjs();
    if (!target)
        return;
    const TObjList &list = target->Constraints();
    for (int i = list.Count() - 1; i >= 0; --i) {
        auto c = static_cast<TCtrData *>(list.Object(i));
        // Lets through the kinds chosen for comparison; continue here goes on with the next
        // constraint of the loop, not just out of the switch. Check, default and not null all hang
        // on coCheck, as in the create passes.
        switch (c->CtType) {
        case ctPKey:
            if (!co.contains(coPrimaryKey))
                continue;
            break;
        case ctUnique:
            if (!co.contains(coUnique))
                continue;
            break;
        case ctFKey:
            if (!co.contains(coForeignKey))
                continue;
            break;
        case ctCheck:
        case ctDefault:
        case ctNotNull:
            if (!co.contains(coCheck))
                continue;
            break;
        default: break;
        }
        // Stays when the master's counterpart has the same definition, or when validating is
        // enough, which GenScriptCtrCreate does in place. The cast relies on RefObj of a
        // constraint being a constraint as well.
        if (c->RefObj && (c->RefObj->SameDef(*c) || OnlyValidates(*c, *static_cast<TCtrData *>(c->RefObj))))
            continue;
        if (!c->GetObjCreated())
            continue;
        // Without either name DropDef could give Firebird only a comment, so the constraint is
        // reported as an error with its table and definition, and the loop goes on.
        if (c->GetDatabaseType() == dbInterBase && c->ObjName.isEmpty() && c->SysName.isEmpty()) {
            Comparer->DoCompareError(
                QStringLiteral("Constraint of table %1 has no name: it cannot be dropped (%2)").arg(c->TblName, c->Def()));
            continue;
        }
        c->DropDependDef();
    }
}

} // namespace dbcConstraints
