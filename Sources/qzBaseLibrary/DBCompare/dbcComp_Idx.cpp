/*
 * Builds the CREATE INDEX and DROP INDEX texts of each dialect and writes the index steps of the
 * upgrade script. The drop step removes target indexes the master lacks, the create step makes the
 * missing ones, and the alter step replaces those whose definition differs or switches them on and
 * off. The steps share the created marks, the RefObj links between master and target, and the list
 * of statements already written. The alter step reads that list, so the create step has to run
 * before it.
 */
#include "dbcComp_Idx.h"

#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

TIdxData::TIdxData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocIndex;
}

TFldData *TIdxData::AddFld(const QString &Name, bool Descending)
{
    // The column takes TblName as it stands at this call, so the table's name has to be set before
    // columns are added. SortOrder is 2 for descending and 1 for ascending.
    TFldData *f = Flds.AddNew(this, Name);
    f->TableName = TblName;
    f->SortOrder = Descending ? 2 : 1;
    return f;
}

TFldData *TIdxData::AddIncludeCol(const QString &Name)
{
    TFldData *f = IncludeCols.AddNew(this, Name);
    f->TableName = TblName;
    return f;
}

void TIdxData::ClearFlds()
{
    Flds.Clear();
    IncludeCols.Clear();
}

QString TIdxData::GetFlds() const
{
    QStringList names;
    const bool pg = GetDatabaseType() == dbPostgreSQL;
    for (const auto &f : Flds) {
        QString seg = QuoteIdent(f->ObjName);
        // PostgreSQL fixes the order of these parts: collation, operator class, direction, then
        // the place of nulls. A column may come out as name COLLATE "C" text_pattern_ops DESC
        // NULLS LAST. NullsOrder other than 1 and 2 leaves the place to the server.
        if (pg && !f->Collation.isEmpty())
            seg += QStringLiteral(" COLLATE ") + QuoteIdent(f->Collation);
        if (pg && !f->OpClass.isEmpty())
            seg += u' ' + f->OpClass;
        // Firebird orders the whole index, not each column: the order is
        // in the index's head (Def).
        if (f->SortOrder == 2 && GetDatabaseType() != dbInterBase)
            seg += QStringLiteral(" DESC");
        if (pg && f->NullsOrder == 1)
            seg += QStringLiteral(" NULLS FIRST");
        else if (pg && f->NullsOrder == 2)
            seg += QStringLiteral(" NULLS LAST");
        if (GetDatabaseType() == dbMySQL && f->Length > 0)
            seg += u'(' + QString::number(f->Length) + u')';
        names << seg;
    }
    return names.join(QStringLiteral(", "));
}

QString TIdxData::GetIncludeCols() const
{
    // Included columns are stored but not sorted on, so they have neither direction nor collation
    // here.
    QStringList names;
    for (const auto &f : IncludeCols)
        names << QuoteIdent(f->ObjName);
    return names.join(QStringLiteral(", "));
}

QString TIdxData::Def() const
{
    const TDatabaseType db = GetDatabaseType();
    QString text = QStringLiteral("CREATE ");
    // These words have to stand between CREATE and INDEX, and their order is part of the syntax:
    // SQL Server takes CREATE UNIQUE CLUSTERED INDEX and CREATE PRIMARY XML INDEX.
    if (Unique)
        text += QStringLiteral("UNIQUE ");
    if (db == dbSybaseASE && Clustered)
        text += QStringLiteral("CLUSTERED ");
    if (db == dbMSSQL) {
        if (Clustered)
            text += QStringLiteral("CLUSTERED ");
        if (PrimaryXml)
            text += QStringLiteral("PRIMARY ");
        if (XmlIndex)
            text += QStringLiteral("XML ");
    }
    if (FullText)
        text += QStringLiteral("FULLTEXT ");
    if (Spatial)
        text += QStringLiteral("SPATIAL ");
    if (Descending)
        text += db == dbInterBase ? QStringLiteral("DESCENDING ") : QStringLiteral("DESC ");
    const QString name = QuoteIdent(ObjName);
    const QString table = QuoteIdent(TblName);
    switch (db) {
    case dbMSSQL:
        text += QStringLiteral("INDEX ") + name + QStringLiteral(" ON ");
        if (!Schema.isEmpty())
            text += QuoteIdent(Schema) + u'.';
        text += table;
        break;
    case dbSybaseASA:
        text += QStringLiteral("INDEX ") + name + QStringLiteral(" ON ") + QuoteIdent(OwnerName) + u'.' + table;
        break;
    case dbPostgreSQL:
        // A table without a schema is found on the search path.
        text += QStringLiteral("INDEX ") + name + QStringLiteral(" ON ")
                + (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') + table;
        if (!Method.isEmpty())
            text += QStringLiteral(" USING ") + Method;
        break;
    // DB2: the index and its table in the index's schema, whichever the
    // session's current schema is.
    case dbDB2:
        if (!Schema.isEmpty()) {
            text += QStringLiteral("INDEX ") + QuoteIdent(Schema) + u'.' + name + QStringLiteral(" ON ") +
                    QuoteIdent(Schema) + u'.' + table;
            break;
        }
        text += QStringLiteral("INDEX ") + name + QStringLiteral(" ON ") + table;
        break;
    case dbOracle:
        // The text stops after the index's name here; the ON CLUSTER part is added below in place
        // of a table and its keys.
        if (!ClusterName.isEmpty()) {
            text += QStringLiteral("INDEX ") + (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') + name;
            break;
        }
        if (!Schema.isEmpty()) {
            text += QStringLiteral("INDEX ") + QuoteIdent(Schema) + u'.' + name + QStringLiteral(" ON ") +
                    QuoteIdent(Schema) + u'.' + table;
            break;
        }
        // Without cluster and schema Oracle uses the same plain form as the remaining dialects.
        [[fallthrough]];
    default: text += QStringLiteral("INDEX ") + name + QStringLiteral(" ON ") + table; break;
    }
    // An expression index keeps its expression with its own parentheses;
    // an Oracle cluster index has no keys of its own.
    if (db == dbOracle && !ClusterName.isEmpty())
        text += QStringLiteral(" ON CLUSTER ") + QuoteDottedIdent(ClusterName);
    else if (Body.isEmpty())
        text += u'(' + GetFlds() + u')';
    else if (db == dbOracle || db == dbPostgreSQL)
        text += Body;
    else
        text += QStringLiteral(" COMPUTED BY") + Body;
    // The clauses from here on follow the keys in the order the servers expect: INCLUDE, then
    // NULLS NOT DISTINCT, then WHERE. A PostgreSQL index may end in (a) INCLUDE (b) NULLS NOT
    // DISTINCT WHERE a > 0.
    if (IncludeCols.Count() > 0)
        text += CRLF + QStringLiteral("  INCLUDE (") + GetIncludeCols() + u')';
    if (NullsNotDistinct && db == dbPostgreSQL)
        text += QStringLiteral(" NULLS NOT DISTINCT");
    if (!Where.isEmpty() && (db == dbPostgreSQL || db == dbMSSQL))
        text += QStringLiteral(" WHERE ") + Where;
    if (db == dbMSSQL) {
        if (!XmlUsing.isEmpty())
            text += CRLF + QStringLiteral("   ") + XmlUsing;
        // The filegroup has to come after the WHERE clause in SQL Server.
        if (!FileGroup.isEmpty())
            text += CRLF + QStringLiteral("ON ") + QuoteIdent(FileGroup);
    }
    if (db == dbOracle) {
        if (!IndexType.isEmpty())
            text += CRLF + QStringLiteral("   INDEXTYPE IS ") + IndexType;
        if (!Parameters.isEmpty())
            text += CRLF + QStringLiteral("   PARAMETERS ") + Parameters;
        if (Compress)
            text += CRLF + QStringLiteral("COMPRESS");
        if (NoCompress)
            text += CRLF + QStringLiteral("NOCOMPRESS");
        if (NoLogging)
            text += CRLF + QStringLiteral("NOLOGGING");
        if (!TableSpaceName.isEmpty())
            text += CRLF + QStringLiteral("TABLESPACE ") + TableSpaceName;
    }
    // Asked for in all dialects; an empty text adds no line.
    const QString space = TableSpace.Def();
    if (!space.isEmpty())
        text += CRLF + space;
    if (db == dbDB2 && AllowReverseScans)
        text += CRLF + QStringLiteral("  ALLOW REVERSE SCANS");
    return text;
}

QString TIdxData::DropDef() const
{
    const QString name = QuoteIdent(ObjName);
    const QString table = QuoteIdent(TblName);
    // The form follows from where a dialect keeps index names. Where they are unique within a
    // table, as in SQL Server and MySQL, the table has to be named; PostgreSQL keeps them in the
    // schema, so the table is left out.
    switch (GetDatabaseType()) {
    case dbMSSQL:
        return QStringLiteral("DROP INDEX ") + (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') + table +
               u'.' + name;
    case dbSybaseASE: return QStringLiteral("DROP INDEX ") + table + u'.' + name;
    case dbSybaseASA: return QStringLiteral("DROP INDEX ") + QuoteIdent(OwnerName) + u'.' + table + u'.' + name;
    case dbMySQL: return QStringLiteral("DROP INDEX ") + name + QStringLiteral(" ON ") + table;
    case dbPostgreSQL:
        return QStringLiteral("DROP INDEX ") + (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') + name;
    // DB2 finds an index without its schema in the session's current
    // schema, whichever that is.
    case dbDB2:
        return QStringLiteral("DROP INDEX ") + (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') + name;
    default: return TDbObj::DropDef();
    }
}

// Firebird drops an index only when no other statement of the attachment
// still uses it; a fresh connection before the drop releases them.
void TIdxData::DoBeforeDrop()
{
    // The inherited steps go first, so that the reconnect comes after them and closer to the drop.
    TDbObj::DoBeforeDrop();
    if (GetDatabaseType() == dbInterBase)
        if (TCustomSQLExec *exec = GetSQLExec())
            exec->AddReConnect();
}

// --- index steps ----------------------------------------------------------

namespace dbcIndexes {

void GenScriptIdxDrop(TCustomDBComparer *Comparer)
{
    TScriptGroup group(Comparer->GetSQLExec(), QStringLiteral("/* Drop Index... */"));
    ForEachObjOf<TIdxData>(Comparer->GetTObjs(), okIndexes, [&](TIdxData *x) {
        // An index with a counterpart is left to the alter step. One no longer marked as created
        // is already gone from the script's point of view, and a second drop would fail.
        if (x->NoDDL || x->RefObj || !x->GetObjCreated())
            return;
        group.Begin();
        x->DropDependDef();
    });
    group.End();
}

void GenScriptIdxCreate(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    TScriptGroup group(exec, QStringLiteral("/* Create index... */"));
    ForEachObjOf<TIdxData>(Comparer->GetMObjs(), okIndexes, [&](TIdxData *x) {
        // A counterpart alone is no reason to skip: when a change to a column has dropped the
        // index, its created mark is cleared and it is made again here.
        if (x->NoDDL || (x->RefObj && x->GetObjCreated()))
            return;
        group.Begin();
        x->CreateDependDef();
        // CREATE INDEX makes an active index, so the inactive state of the master needs a
        // statement of its own afterwards.
        if (!x->Active)
            exec->Add(QStringLiteral("ALTER INDEX ") + Comparer->QuoteIdent(x->ObjName) + QStringLiteral(" INACTIVE"),
                      stStatement, x->ObjName, dboIndex, odbAlter);
        if (descriptions && !x->Description.isEmpty())
            exec->AddDescription(x);
    });
    group.End();
}

namespace {

// An index the script has already made anew as the master has it (the
// change of a column it is on dropped it, and the create step made it
// again): no second drop and create.
bool MadeAnew(TCustomSQLExec *Exec, const TIdxData &Index)
{
    // Goes through the statements written so far and finds the index by its name, so it can answer
    // only for steps that have already run.
    for (int i = 0; i < Exec->GetStatementsCount(); ++i) {
        const TStatement *s = Exec->GetStatement(i);
        if (s->ObjType == dboIndex && s->Operation == odbCreate && s->ObjName == Index.ObjName)
            return true;
    }
    return false;
}

} // namespace

void GenScriptIdxAlter(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    TScriptGroup group(exec, QStringLiteral("/* Alter index (Drop, Create)... */"));
    ForEachObjOf<TIdxData>(Comparer->GetMObjs(), okIndexes, [&](TIdxData *x) {
        auto other = static_cast<TIdxData *>(x->RefObj);
        if (x->NoDDL || !other)
            return;
        if (!x->SameDef(*other)) {
            // Leaving here also skips the description below, which the create step has written
            // along with the index when there is one.
            if (MadeAnew(exec, *x))
                return;
            group.Begin();
            // The target's index goes first, as both have the same name and the create would
            // otherwise collide with it.
            other->DropDependDef();
            x->CreateDependDef();
        } else if (x->Active != other->Active) {
            // The definitions are equal, so switching the index is enough and no drop is needed.
            group.Begin();
            exec->Add(QStringLiteral("ALTER INDEX ") + x->GetObjFullName() +
                          (x->Active ? QStringLiteral(" ACTIVE") : QStringLiteral(" INACTIVE")),
                      stStatement, x->ObjName, dboIndex, odbAlter);
            // Keeps the target's model in step with the script, so that a later comparison does
            // not find the difference again.
            other->Active = x->Active;
        }
        // Unlike in the create step, an empty description counts too, as it has to replace the one
        // in the target.
        if (descriptions && x->Description != other->Description)
            exec->AddDescription(x);
    });
    group.End();
}

} // namespace dbcIndexes
