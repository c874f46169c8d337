#include "dbcCompColumn.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Tbl.h"
#include "dbcCompObj.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <vector>

namespace dbcColumns {

namespace {

using TypeSet = std::initializer_list<TDBFieldType>;

bool In(TDBFieldType t, TypeSet set)
{
    return std::find(set.begin(), set.end(), t) != set.end();
}

// --- Firebird types ---------------------------------------------------------

bool IsIbString(TDBFieldType t)
{
    return t == iftChar || t == iftVarchar || t == iftCstring;
}

bool IsIbDouble(TDBFieldType t)
{
    return t == iftDoublePrecision || t == iftDouble;
}

// Bytes of the integer an exact number is stored in; 0 for other types. A
// NUMERIC keeps the type it was read with; one written by hand is stored by
// its precision, a DECIMAL never in fewer than four bytes.
int ExactBytes(const TFldData &f)
{
    switch (f.FieldType) {
    case iftSmallInt: return 2;
    case iftInteger: return 4;
    case iftBigInt: return 8;
    case iftNumeric:
    case iftDecimal:
        switch (f.StorageType) {
        case iftSmallInt: return 2;
        case iftInteger: return 4;
        case iftBigInt: return 8;
        case iftUnknown: break;
        default: return 0;
        }
        if (f.Precision <= 4)
            return f.FieldType == iftNumeric ? 2 : 4;
        return f.Precision <= 9 ? 4 : 8;
    default: return 0;
    }
}

// The shortest text column the engine converts a value of f's type into
// in place; 0 when it converts none.
int MinTextLength(const TFldData &f)
{
    if (IsIbString(f.FieldType))
        return f.Length;
    if (const int bytes = ExactBytes(f)) {
        const int digits = bytes == 2 ? 5 : bytes == 4 ? 10 : 19;
        return digits + 1 + (f.Scale > 0 ? 1 : 0);
    }
    switch (f.FieldType) {
    case iftFloat: return 15;
    case iftDoublePrecision:
    case iftDouble: return 24;
    case iftDate: return 10;
    case iftTime: return 13;
    case iftTimeStamp: return 25;
    default: return 0;
    }
}

// Firebird 3 decides a type change by the base types alone; these rules
// are the ones its ALTER ... TYPE accepts.
int IbTypeChange(const TFldData &n, const TFldData &o)
{
    if (n.FieldType == iftBlob || o.FieldType == iftBlob)
        return -1;
    if (IsIbString(n.FieldType)) {
        const int need = MinTextLength(o);
        return need > 0 && n.Length >= need ? 1 : -1;
    }
    if (IsIbString(o.FieldType))
        return -1;
    if (const int oldBytes = ExactBytes(o)) {
        if (const int newBytes = ExactBytes(n)) {
            if (newBytes < oldBytes)
                return -1;
            // A declared NUMERIC keeps its scale within the same storage.
            const bool declared = o.FieldType == iftNumeric || o.FieldType == iftDecimal;
            return newBytes == oldBytes && declared && n.Scale > o.Scale ? -1 : 1;
        }
        if (n.FieldType == iftFloat)
            return oldBytes == 2 ? 1 : -1;
        if (IsIbDouble(n.FieldType))
            return oldBytes <= 4 ? 1 : -1;
        return -1;
    }
    switch (o.FieldType) {
    case iftFloat: return IsIbDouble(n.FieldType) ? 1 : -1;
    case iftDate: return n.FieldType == iftTimeStamp ? 1 : -1;
    case iftTimeStamp: return n.FieldType == iftDate || n.FieldType == iftTime ? 1 : -1;
    default: return -1;
    }
}

bool IsTextBlob(const TFldData &f)
{
    return f.FieldType == iftBlob && f.SubType == 1;
}

QString DatabaseCharSet(const TFldData &f)
{
    const QString cs = f.Objs ? f.Objs->IBServerOptions.DBCharSet() : QString();
    return cs.isEmpty() ? QStringLiteral("NONE") : cs;
}

// --- columns computed from a column whose type changes ----------------------

// The expression of a computed or generated column; empty for any other.
QString ComputedExpression(const TFldData &f)
{
    return f.Computed() ? f.Body : f.GeneratedExpr;
}

// Whether Expression names the column Name: as a word, or quoted.
bool ExpressionUses(const QString &Expression, const QString &Name)
{
    const QString name = QRegularExpression::escape(Name);
    const QRegularExpression word(
        QStringLiteral("(?<![\\w$#@\"`\\[])(?:\"%1\"|`%1`|\\[%1\\]|%1(?![\"`\\]]))(?![\\w$#@])").arg(name),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return word.match(Expression).hasMatch();
}

struct ColumnStep
{
    TCustomDBComparer *comparer;
    TCustomSQLExec *exec;
    TTblData *table;
    TFldData *n;
    TFldData *o;

    QString Q(const QString &name) const { return comparer->QuoteIdent(name); }
    QString AlterColumn() const
    {
        return QStringLiteral("ALTER TABLE ") + Q(table->ObjName) + QStringLiteral(" ALTER COLUMN ") + Q(n->ObjName);
    }
    TStatement *Add(const QString &text, TDbOperation op = odbAlter) const
    {
        return exec->Add(text, stStatement, n->ObjName, dboField, op, table->ObjName);
    }
    QString Where() const { return QStringLiteral(" /") + table->ObjName + u'(' + n->ObjName + QStringLiteral(")/"); }
};

// The engines change no column's type while a computed or generated
// column is computed from it (PostgreSQL; SQL Server 5074, Oracle
// ORA-54031): those columns, as the script has left the table, are dropped
// first; the master's are answered, to be made again once the type has
// changed (RemakeComputed).
std::vector<TFldData *> DropComputedFrom(const ColumnStep &s)
{
    std::vector<TFldData *> remake;
    const auto from = [&](const TFldData &f) {
        return &f != s.n && &f != s.o && !ComputedExpression(f).isEmpty() &&
               ExpressionUses(ComputedExpression(f), s.n->ObjName);
    };
    if (auto *table = dynamic_cast<TTblData *>(s.o->Owner))
        for (const auto &f : table->Fields) {
            if (!from(*f) || !f->GetObjCreated())
                continue;
            f->DropDependDef();
            if (TFldData *m = s.table->Fields.Find(f->ObjName)) {
                m->SetObjCreated(false);
                remake.push_back(m);
            }
        }
    // Made anew (or added) by the script before.
    for (const auto &m : s.table->Fields)
        if (from(*m) && m->GetObjCreated() && std::find(remake.begin(), remake.end(), m.get()) == remake.end()) {
            m->DropDependDef();
            m->SetObjCreated(false);
            remake.push_back(m.get());
        }
    return remake;
}

void RemakeComputed(const std::vector<TFldData *> &Columns)
{
    for (TFldData *m : Columns)
        m->CreateDependDef();
}

// What the Firebird step reports back to the loop.
struct IbStepResult
{
    // A computed column re-created, a length or nullability changed.
    bool separating = false;
    // The column was copied: its description went with the old one.
    bool copied = false;
};

// A column that left its domain no longer holds the domain up: dropping
// the domain later takes nothing of the column's down.
void ReleaseDomain(TFldData *Column)
{
    if (Column->Domain.isEmpty())
        return;
    auto release = [](TDependList &links, auto match) {
        for (auto &link : links)
            if (link->DependObj && match(link.get()))
                link->Active = false;
    };
    for (auto &link : Column->DependsOn) {
        TDbObj *domain = link->DependObj;
        if (!domain || domain->ObjCode != ocDomain || domain->ObjName != Column->Domain)
            continue;
        link->Active = false;
        release(domain->UsedBy, [Column](TDependObj *back) {
            return back->DependObj == Column || (back->DependObj == Column->Owner && back->FieldName == Column->ObjName);
        });
    }
}

IbStepResult IbColumnStep(const ColumnStep &s)
{
    IbStepResult result;
    TFldData *n = s.n;
    TFldData *o = s.o;
    const TIBCompareOptions *options = s.comparer->IBServerOptions.IBCompareOptions();

    // A computed column holds no data: a changed one is dropped and added
    // again, which also covers a column that becomes or stops being one.
    if (n->Computed() || o->Computed()) {
        if (n->Body == o->Body)
            return result;
        s.exec->AddComment(n->GenComment(QStringLiteral("Alter Field (Computed)...")));
        result.separating = true;
        o->DropDependDef();
        n->SetObjCreated(false);
        n->CreateDependDef();
        s.table->SetViewsReCreateFlag();
        return result;
    }

    QString oldDefault = o->GetDefValue();
    bool oldNullable = o->Nullable;

    const bool charsets = options->FldCharsetCompare && n->FieldType != iftDomain && o->FieldType != iftDomain;
    const bool charSetDiff = charsets && (IsIbString(n->FieldType) || IsTextBlob(*n)) && n->CharSet != o->CharSet;
    const bool collationDiff = charsets && IsIbString(n->FieldType) && n->Collation != o->Collation;
    const bool typeDiff = n->FieldTypeDef() != o->FieldTypeDef();
    if (typeDiff || charSetDiff || collationDiff) {
        // A column moved between a domain and its own type of the same
        // kind still changes.
        int allow = typeDiff ? IBAllowDataTypeAlter(*n, *o) : 1;
        if (allow == 0)
            allow = 1;
        if (charSetDiff && IsTextBlob(*n))
            allow = -1;
        // ALTER ... TYPE names no collation.
        if (collationDiff)
            allow = -1;
        const bool withCharSet = charSetDiff || collationDiff;
        QString from = o->FieldTypeDef();
        QString to = n->FieldTypeDef();
        if (withCharSet) {
            from = IBAlterTypeText(*o, true);
            to = IBAlterTypeText(*n, true);
        }
        if (collationDiff)
            for (auto [text, f] : {std::pair<QString *, const TFldData *>{&from, o}, {&to, n}})
                if (!f->Collation.isEmpty())
                    *text += QStringLiteral(" COLLATE ") + f->Collation;
        const QString note = QStringLiteral("DataType conversion: ") + from + QStringLiteral(" -> ") + to + s.Where();
        if (allow > 0) {
            if (IsIbString(n->FieldType) && n->FieldType == o->FieldType && n->Length != o->Length) {
                s.exec->AddComment(n->GenComment(QStringLiteral("Alter Field (Length): from %1 to %2...")
                                                     .arg(o->Length)
                                                     .arg(n->Length)));
                result.separating = true;
            }
            s.Add(s.AlterColumn() + QStringLiteral(" TYPE ") + IBAlterTypeText(*n, charSetDiff));
            s.comparer->ConversionNotes << note;
            ReleaseDomain(o);
            s.table->SetViewsReCreateFlag();
        } else if (allow < 0 && !options->AllowDataTypeConversion) {
            // Left out, the column would stay different while the upgrade
            // reports success: the comparison fails instead.
            s.comparer->DoCompareError(QStringLiteral("Column %1.%2 cannot be changed from %3 to %4 in place; "
                                                      "it needs AllowDataTypeConversion.")
                                           .arg(s.table->ObjName, n->ObjName, from, to));
        } else if (allow < 0) {
            s.exec->AddComment(n->GenComment(QStringLiteral("Alter Field (copy): ") + s.table->ObjName + u'(' +
                                             n->ObjName + QStringLiteral("): ") + from + QStringLiteral(" -> ") + to));
            QString typeText = IBAlterTypeText(*n, withCharSet);
            if (collationDiff && !n->Collation.isEmpty())
                typeText += QStringLiteral(" COLLATE ") + n->Collation;
            IBCopyColumn(s.comparer, o, typeText, IBAlterTypeText(*n, withCharSet));
            s.comparer->ConversionNotes << QStringLiteral("DataType conversion (copy): ") + from + QStringLiteral(" -> ") +
                                               to + s.Where();
            ReleaseDomain(o);
            s.table->SetViewsReCreateFlag();
            result.separating = true;
            result.copied = true;
            oldDefault.clear();
            oldNullable = true;
        }
    }

    if (n->FieldType == iftUnknown && o->FieldType == iftUnknown && n->Domain != o->Domain)
        s.comparer->ConversionNotes << QStringLiteral("-- Table: ") + s.table->ObjName + QStringLiteral(" Field: ") +
                                           n->ObjName + QStringLiteral(" [Domain-defined Field's difference]");

    const QString def = n->GetDefValue();
    if (def != oldDefault)
        s.Add(s.AlterColumn() + (def.isEmpty() ? QStringLiteral(" DROP DEFAULT") : QStringLiteral(" SET DEFAULT ") + def));

    if (n->Nullable != oldNullable) {
        s.exec->AddComment(n->GenComment(QStringLiteral("Alter Field (Null / Not Null)...")));
        result.separating = true;
        if (n->Nullable) {
            s.Add(s.AlterColumn() + QStringLiteral(" DROP NOT NULL"));
        } else {
            // The engine refuses NOT NULL while rows hold NULL: with a
            // default those rows take it; without one the refusal stands and
            // ends the upgrade.
            QString fill = def;
            if (fill.isEmpty())
                if (const TFldData *type = DomainTypeOf(*n))
                    fill = type->GetDefValue();
            if (!fill.isEmpty() && fill.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0)
                s.Add(QStringLiteral("UPDATE ") + s.Q(s.table->ObjName) + QStringLiteral(" SET ") + s.Q(n->ObjName) +
                          QStringLiteral(" = ") + fill + QStringLiteral(" WHERE ") + s.Q(n->ObjName) +
                          QStringLiteral(" IS NULL"),
                      odbUpdate);
            s.Add(s.AlterColumn() + QStringLiteral(" SET NOT NULL"));
        }
    }
    return result;
}

// --- the other dialects -------------------------------------------------------

void AsaColumnStep(const ColumnStep &s)
{
    TFldData *n = s.n;
    TFldData *o = s.o;
    QString table = s.Q(s.table->ObjName);
    if (!s.table->OwnerName.isEmpty())
        table = s.Q(s.table->OwnerName) + u'.' + table;
    const QString modify = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" MODIFY ") + s.Q(n->ObjName);
    const QString alter = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER ") + s.Q(n->ObjName);
    if (n->FieldTypeDef() != o->FieldTypeDef())
        s.Add(modify + u' ' + n->FieldTypeDef());
    if (n->Nullable != o->Nullable)
        s.Add(modify + (n->Nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL")));
    // The check kept with the column: replaced, or taken away by CHECK NULL.
    if (n->Check.trimmed() != o->Check.trimmed())
        s.Add(modify + QStringLiteral(" CHECK ") + (n->Check.isEmpty() ? QStringLiteral("NULL") : n->Check.trimmed()));
    const QString def = n->GetDefValue();
    if (def != o->GetDefValue()) {
        if (def.isEmpty())
            s.Add(alter + QStringLiteral(" DROP DEFAULT"));
        else
            s.Add(modify + QStringLiteral(" DEFAULT ") + def);
    }
}

void MySQLColumnStep(const ColumnStep &s)
{
    if (s.n->TypeDef() == s.o->TypeDef())
        return;
    // MariaDB makes no plain column generated, and no virtual one plain, in
    // place ("not yet supported for generated columns"): such a column is
    // dropped and added again in its place (its values are computed, or
    // were). A stored one becomes plain by MODIFY and keeps its values.
    const bool generated = !s.n->GeneratedExpr.isEmpty();
    const bool wasGenerated = !s.o->GeneratedExpr.isEmpty();
    if ((generated && !wasGenerated) || (wasGenerated && !generated && s.o->GeneratedKind != u'S')) {
        s.o->DropDependDef();
        s.n->SetObjCreated(false);
        s.n->CreateDependDef();
        s.table->SetViewsReCreateFlag();
        return;
    }
    s.Add(QStringLiteral("ALTER TABLE ") + s.Q(s.table->ObjName) + QStringLiteral(" MODIFY COLUMN ") + s.Q(s.n->ObjName) +
          u' ' + s.n->TypeDef());
    s.comparer->ConversionNotes << QStringLiteral("Modify column: ") + s.table->ObjName + u'(' + s.n->ObjName +
                                       QStringLiteral(")/");
}

// The columns out of place after the new ones were added, each after the
// one before it (ADD ... AFTER), are moved after their new predecessor, in
// the master's order; the columns to be dropped are left where they are.
// A column moves with its present definition: its own step changes it.
// Names are quoted, as a lower-case or reserved name (a table `order`)
// needs.
void MySQLColumnOrder(TCustomDBComparer *Comparer, TTblData *Table, TTblData *Other)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    QStringList order;
    for (const auto &o : Other->Fields)
        if (Table->Fields.Find(o->ObjName))
            order << o->ObjName;
    const auto at = [&order](const QString &Name) {
        for (qsizetype i = 0; i < order.size(); ++i)
            if (order.at(i).compare(Name, Qt::CaseInsensitive) == 0)
                return i;
        return qsizetype(-1);
    };
    for (int i = 0; i < Table->Fields.Count(); ++i) {
        const QString name = Table->Fields.At(i)->ObjName;
        if (at(name) < 0)
            order.insert(i == 0 ? 0 : at(Table->Fields.At(i - 1)->ObjName) + 1, name);
    }
    for (int i = 0; i < Table->Fields.Count() && i < order.size(); ++i) {
        const TFldData *f = Table->Fields.At(i);
        if (order.at(i).compare(f->ObjName, Qt::CaseInsensitive) == 0)
            continue;
        const TFldData *present = Other->Fields.Find(f->ObjName);
        const QString place = i > 0 ? QStringLiteral(" AFTER ") + Table->QuoteIdent(Table->Fields.At(i - 1)->ObjName)
                                    : QStringLiteral(" FIRST");
        exec->Add(QStringLiteral("ALTER TABLE ") + Table->QuoteIdent(Table->ObjName) + QStringLiteral(" MODIFY COLUMN ") +
                      Table->QuoteIdent(f->ObjName) + u' ' + (present ? present : f)->TypeDef() + place,
                  stStatement, f->ObjName, dboField, odbAlter, Table->ObjName);
        order.removeAt(at(f->ObjName));
        order.insert(i, f->ObjName);
    }
}

bool IsOracleLob(TDBFieldType t)
{
    return t == iftClob || t == iftNClob || t == iftBlob;
}

// Oracle MODIFYs no column into a large object or out of one, but LONG
// into CLOB and LONG RAW into BLOB (ORA-22858).
bool OracleNeedsCopy(const TFldData &n, const TFldData &o)
{
    if (IsOracleLob(n.FieldType) == IsOracleLob(o.FieldType))
        return false;
    return !((o.FieldType == iftLong && n.FieldType == iftClob) || (o.FieldType == iftLongRaw && n.FieldType == iftBlob));
}

// The column is copied into a new one of its new type, which takes its
// name once the old one is dropped: its values are kept (converted), and
// it becomes the table's last column, as Oracle adds columns.
void OracleCopyColumn(const ColumnStep &s, const QString &Table)
{
    TFldData *n = s.n;
    TFldData *o = s.o;
    QString temp = QStringLiteral("DBC$") + n->ObjName;
    temp.truncate(30);
    const QString qt = s.Q(temp);
    const QString qc = s.Q(n->ObjName);
    s.exec->AddComment(n->GenComment(QStringLiteral("Alter Field (copy): ") + s.table->ObjName + u'(' + n->ObjName +
                                     QStringLiteral("): ") + o->OracleDataType() + QStringLiteral(" -> ") +
                                     n->OracleDataType()));
    s.Add(QStringLiteral("ALTER TABLE ") + Table + QStringLiteral(" ADD (") + qt + u' ' + n->OracleDataType() + u')');
    s.Add(QStringLiteral("UPDATE ") + Table + QStringLiteral(" SET ") + qt + QStringLiteral(" = ") + qc, odbUpdate);
    o->DoBeforeDrop();
    s.Add(QStringLiteral("ALTER TABLE ") + Table + QStringLiteral(" DROP (") + qc + u')');
    s.Add(QStringLiteral("ALTER TABLE ") + Table + QStringLiteral(" RENAME COLUMN ") + qt + QStringLiteral(" TO ") + qc);
    s.comparer->ConversionNotes << QStringLiteral("DataType conversion (copy): ") + o->OracleDataType() +
                                       QStringLiteral(" -> ") + n->OracleDataType() + s.Where();
}

void OracleColumnStep(const ColumnStep &s)
{
    TFldData *n = s.n;
    TFldData *o = s.o;
    // A virtual column holds no data of its own: one whose expression or
    // type changed, or that becomes or stops being virtual, is dropped and
    // added again.
    if ((n->IsOracleVirtual() || o->IsOracleVirtual()) &&
        (n->IsOracleVirtual() != o->IsOracleVirtual() || n->GeneratedExpr != o->GeneratedExpr ||
         n->OracleDataType() != o->OracleDataType())) {
        o->DropDependDef();
        n->SetObjCreated(false);
        n->CreateDependDef();
        s.table->SetViewsReCreateFlag();
        return;
    }
    // The names as every other statement of the script writes them.
    const QString table = n->Owner ? n->Owner->GetObjFullName() : s.Q(n->TableName);
    const QString head = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" MODIFY(") + s.Q(n->ObjName);
    // The old column's default and nullability, unless a copy left them.
    QString oldDefault = o->GetDefValue();
    bool oldNullable = o->Nullable;
    if (n->OracleDataType() != o->OracleDataType()) {
        const std::vector<TFldData *> computed = DropComputedFrom(s);
        if (OracleNeedsCopy(*n, *o)) {
            OracleCopyColumn(s, table);
            oldDefault.clear();
            oldNullable = true;
        } else {
            s.Add(head + u' ' + n->OracleDataType() + u')');
        }
        RemakeComputed(computed);
        s.table->SetViewsReCreateFlag();
    }
    // An identity column changes its kind and options in place, or stops
    // being one; an existing column cannot become one.
    const QString identity = n->OracleIdentityDef(false);
    if (identity != o->OracleIdentityDef(false)) {
        if (!o->OracleIdentityDef(false).isEmpty() && identity.isEmpty())
            s.Add(head + QStringLiteral(" DROP IDENTITY)"));
        else if (!o->OracleIdentityDef(false).isEmpty())
            s.Add(head + identity + u')');
        else
            s.comparer->DoCompareError(QStringLiteral("Column %1.%2 cannot become an identity column in place.")
                                           .arg(s.table->ObjName, n->ObjName));
    }
    // A removed default is written as DEFAULT NULL, which Oracle takes as
    // no default.
    const QString def = n->GetDefValue();
    if (def != oldDefault && !n->IsOracleVirtual() && identity.isEmpty())
        s.Add(head + QStringLiteral(" DEFAULT ") + (def.isEmpty() ? QStringLiteral("NULL") : def) + u')');
    if (n->Nullable != oldNullable)
        s.Add(head + (n->Nullable ? QStringLiteral(" NULL)") : QStringLiteral(" NOT NULL)")));
}

// The server takes the two columns' types for one: a user type is named in
// any case where the server finds names so.
bool SameFieldType(const TFldData &n, const TFldData &o)
{
    if (n.FieldType == iftDomain && o.FieldType == iftDomain && n.TypeOf == o.TypeOf && n.ParamRef == o.ParamRef)
        return n.SameName(n.Domain, o.Domain);
    return n.FieldTypeDef() == o.FieldTypeDef();
}

// An identity's seed and increment, "(1,1)", or "none".
QString MSSQLIdentityText(const TFldData &f)
{
    return f.Identity ? QStringLiteral("(%1,%2)").arg(f.IdentitySeed).arg(f.IdentityIncrement) : QStringLiteral("none");
}

void MSSQLColumnStep(const ColumnStep &s)
{
    TFldData *n = s.n;
    TFldData *o = s.o;
    // SQL Server changes no identity in place: the comparison says so
    // instead of leaving it as it is without a word.
    if (n->Identity != o->Identity ||
        (n->Identity && (n->IdentitySeed != o->IdentitySeed || n->IdentityIncrement != o->IdentityIncrement)))
        s.comparer->DoCompareError(QStringLiteral("Column %1.%2 cannot change its identity from %3 to %4 in place.")
                                       .arg(s.table->ObjName, n->ObjName, MSSQLIdentityText(*o), MSSQLIdentityText(*n)));
    // SQL Server changes no column's type while a default is bound to it:
    // what depends on the column (its default constraint among it) goes
    // first, the type changes, and the new default follows. A removed
    // default is a default constraint of the target: the constraint steps
    // drop it.
    const QString def = n->GetDefValue();
    const bool defaultChanges = def != o->GetDefValue() && !def.isEmpty();
    if (!SameFieldType(*n, *o) || n->Collation != o->Collation || n->Nullable != o->Nullable) {
        o->DoBeforeDrop();
        const QString table = n->Owner ? n->Owner->GetObjFullName() : n->TableName;
        if (n->Computed() || o->Computed()) {
            o->DropDependDef();
            n->SetObjCreated(false);
            n->CreateDependDef();
            s.table->SetViewsReCreateFlag();
        } else {
            QString text = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + s.Q(n->ObjName) +
                           u' ' + n->FieldTypeDef();
            if (!n->Collation.isEmpty())
                text += QStringLiteral(" COLLATE ") + n->Collation;
            text += n->Nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
            if (MSSQLColumnConversionAllowed(*n, *o)) {
                const std::vector<TFldData *> computed = DropComputedFrom(s);
                s.Add(text);
                RemakeComputed(computed);
                s.table->SetViewsReCreateFlag();
            } else {
                s.exec->AddComment(QStringLiteral("/* Datatype conversion is not allowed: ") + o->FieldTypeDef() +
                                   QStringLiteral(" -> ") + n->FieldTypeDef() + CRLF + text + QStringLiteral(" */"));
            }
        }
    }
    // A default constraint of a column made NOT NULL, once its type is
    // what the constraint is bound to.
    if (!n->Nullable && o->Nullable)
        for (size_t i = 0; i < n->UsedBy.size(); ++i) {
            auto c = dynamic_cast<TCtrData *>(n->UsedBy[i]->DependObj);
            if (c && c->CtType == ctDefault && !c->GetObjCreated())
                c->CreateDependDef();
        }
    if (defaultChanges) {
        o->DoBeforeDrop();
        s.Add(QStringLiteral("ALTER TABLE ") + s.Q(s.table->ObjName) + QStringLiteral(" ADD DEFAULT ") + def +
              QStringLiteral(" FOR ") + s.Q(n->ObjName));
        s.table->SetViewsReCreateFlag();
    }
    if (n->RowGuidCol != o->RowGuidCol) {
        s.Add(QStringLiteral("ALTER TABLE ") + s.Q(s.table->ObjName) + QStringLiteral(" ALTER COLUMN ") + s.Q(n->ObjName) +
              (n->RowGuidCol ? QStringLiteral(" ADD ROWGUIDCOL") : QStringLiteral(" DROP ROWGUIDCOL")));
        s.table->SetViewsReCreateFlag();
    }
}

// The type a PostgreSQL column has in ALTER ... TYPE: a serial as the
// integer it is.
QString PGSerialBase(const TFldData &f)
{
    if (f.FieldType == iftSerial)
        return QStringLiteral("integer");
    if (f.FieldType == iftBigSerial)
        return QStringLiteral("bigint");
    return f.FieldTypeDef();
}

// Whether PostgreSQL changes a column from O's type to N's only with a
// USING cast: its ALTER ... TYPE casts by itself only where an implicit or
// assignment cast exists (a size change, numbers among themselves, any
// type to text, dates and time stamps among themselves); text to a number,
// a date, a boolean or an enum, or a number to a boolean, it refuses. A
// generated column takes no USING.
bool PGNeedsUsing(const TFldData &n, const TFldData &o)
{
    if (!n.GeneratedExpr.isEmpty() || !o.GeneratedExpr.isEmpty())
        return false;
    if (n.FieldType == o.FieldType && n.Domain == o.Domain && n.ArrayBounds.size() == o.ArrayBounds.size())
        return false;
    if (n.ArrayBounds.size() != o.ArrayBounds.size())
        return true;
    const auto number = [](TDBFieldType t) {
        return In(t, {iftSmallInt, iftInteger, iftBigInt, iftSerial, iftBigSerial, iftNumeric, iftDecimal, iftReal,
                      iftFloat, iftDoublePrecision, iftDouble});
    };
    const auto dateTime = [](TDBFieldType t) { return In(t, {iftDate, iftTimeStamp, iftTimeStampTZ}); };
    if (number(n.FieldType) && number(o.FieldType))
        return false;
    if (In(n.FieldType, {iftVarchar, iftChar, iftText}))
        return false;
    return !(dateTime(n.FieldType) && dateTime(o.FieldType));
}

void PGSQLColumnStep(const ColumnStep &s)
{
    TFldData *n = s.n;
    TFldData *o = s.o;
    const QString head = QStringLiteral("ALTER TABLE ") + s.table->GetObjFullName() + QStringLiteral(" ALTER COLUMN ") +
                         s.Q(n->ObjName);
    // A generated column's expression cannot change in place: the column
    // is made anew (its values are computed, none is lost). One that stops
    // being generated keeps its values.
    if (n->GeneratedExpr != o->GeneratedExpr) {
        if (n->GeneratedExpr.isEmpty()) {
            o->DoBeforeDrop();
            s.Add(head + QStringLiteral(" DROP EXPRESSION"));
        } else {
            o->DoBeforeDrop();
            o->DropDependDef();
            n->SetObjCreated(false);
            n->CreateDependDef();
            s.table->SetViewsReCreateFlag();
            return;
        }
    }
    // A default the new type would not take by itself goes before the
    // type changes and comes back after it (the defaults step below).
    bool oldDefaultGone = false;
    if (n->FieldTypeDef() != o->FieldTypeDef()) {
        o->DoBeforeDrop();
        // A serial is an integer drawing from the sequence it owns: the
        // type changes alone, the sequence stays as it is.
        if (PGSerialBase(*n) != PGSerialBase(*o)) {
            const bool cast = PGNeedsUsing(*n, *o);
            if (cast && !o->IsPGGenerated() && !o->GetDefValue().isEmpty() && o->FieldType != iftSerial &&
                o->FieldType != iftBigSerial) {
                s.Add(head + QStringLiteral(" DROP DEFAULT"));
                oldDefaultGone = true;
            }
            const std::vector<TFldData *> computed = DropComputedFrom(s);
            s.Add(head + QStringLiteral(" TYPE ") + PGSerialBase(*n) +
                  (cast ? QStringLiteral(" USING ") + s.Q(n->ObjName) + QStringLiteral("::") + PGSerialBase(*n)
                        : QString()));
            RemakeComputed(computed);
        }
        if (n->FieldType == iftSerial || n->FieldType == iftBigSerial) {
            if (o->FieldType != iftSerial && o->FieldType != iftBigSerial)
                s.comparer->DoCompareError(QStringLiteral("Column %1.%2 cannot become a serial column in place; "
                                                          "give it an identity or a sequence default instead.")
                                               .arg(s.table->ObjName, n->ObjName));
        }
    }
    const auto identity = [&] {
        if (n->Identity == o->Identity && (!n->Identity || n->PGSQLGeneratedDef() == o->PGSQLGeneratedDef()))
            return;
        o->DoBeforeDrop();
        if (!n->Identity) {
            s.Add(head + QStringLiteral(" DROP IDENTITY"));
        } else if (!o->Identity) {
            s.Add(head + QStringLiteral(" ADD") + n->PGSQLGeneratedDef());
        } else {
            QStringList changes;
            if (n->GeneratedKind != o->GeneratedKind)
                changes << (n->GeneratedKind == u'D' ? QStringLiteral("GENERATED BY DEFAULT")
                                                     : QStringLiteral("GENERATED ALWAYS"));
            // The sequence's options change in place, the rows stay.
            if (n->IdentityGenerator && o->IdentityGenerator) {
                changes << PGSequenceChanges(*o->IdentityGenerator, *n->IdentityGenerator);
                const QString sequence = QStringLiteral("pg_catalog.pg_get_serial_sequence(%1, %2)::regclass")
                                             .arg(ScriptQuotedStr(s.table->GetObjFullName(), dbPostgreSQL),
                                                  ScriptQuotedStr(n->ObjName, dbPostgreSQL));
                if (const QString move = PGSequenceIntoRange(sequence, *o->IdentityGenerator, *n->IdentityGenerator);
                    !move.isEmpty())
                    s.Add(move, odbUpdate);
            }
            if (!changes.isEmpty())
                s.Add(head + QStringLiteral(" SET ") + changes.join(QStringLiteral(" SET ")));
        }
    };
    const auto nullability = [&] {
        if (n->Nullable == o->Nullable)
            return;
        o->DoBeforeDrop();
        s.Add(head + (n->Nullable ? QStringLiteral(" DROP NOT NULL") : QStringLiteral(" SET NOT NULL")));
    };
    const auto defaults = [&] {
        const bool wasSerial = o->FieldType == iftSerial || o->FieldType == iftBigSerial;
        if (wasSerial && n->FieldType != iftSerial && n->FieldType != iftBigSerial) {
            // The column stops drawing from its sequence, which goes with it.
            s.Add(head + QStringLiteral(" DROP DEFAULT"));
            if (o->IdentityGenerator)
                s.Add(QStringLiteral("DROP SEQUENCE IF EXISTS ") + o->IdentityGenerator->GetObjFullName(), odbDrop);
        }
        const QString def = n->IsPGGenerated() ? QString() : n->GetDefValue();
        const QString oldDef = o->IsPGGenerated() || oldDefaultGone ? QString() : o->GetDefValue();
        if (def != oldDef) {
            o->DoBeforeDrop();
            s.Add(head + (def.isEmpty() ? QStringLiteral(" DROP DEFAULT") : QStringLiteral(" SET DEFAULT ") + def));
        }
    };
    // An identity column is NOT NULL and has no default: nullability and
    // default change before a column becomes one, and after it stops
    // being one.
    if (n->Identity) {
        nullability();
        defaults();
        identity();
    } else {
        identity();
        nullability();
        defaults();
    }
}

void ASEColumnStep(const ColumnStep &s)
{
    // A type, length or nullability change: ASE modifies the column in
    // place, copying its rows.
    if (!SameFieldType(*s.n, *s.o) || !s.n->SameName(s.n->Domain, s.o->Domain) || s.n->Nullable != s.o->Nullable) {
        QString type = s.n->ASETypeDef();
        // The default goes by REPLACE below, not with the type.
        if (const QString def = s.n->GetDefValue(); !def.isEmpty())
            type.replace(QStringLiteral(" DEFAULT ") + def, QString());
        s.o->DoBeforeDrop();
        s.Add(QStringLiteral("ALTER TABLE ") + s.Q(s.table->ObjName) + QStringLiteral(" MODIFY ") + s.Q(s.n->ObjName) +
              u' ' + type);
        s.table->SetViewsReCreateFlag();
    }
    const QString def = s.n->GetDefValue();
    if (def == s.o->GetDefValue())
        return;
    s.Add(QStringLiteral("ALTER TABLE ") + s.Q(s.table->ObjName) + QStringLiteral(" REPLACE ") + s.Q(s.n->ObjName) +
          QStringLiteral(" DEFAULT ") + (def.isEmpty() ? QStringLiteral("NULL") : def));
}

// DB2 changes a column's type, default and nullability in place; a
// nullability change leaves the table waiting for a reorganisation, which
// follows it. An identity or generated column cannot change so.
void DB2ColumnStep(const ColumnStep &s)
{
    TFldData *n = s.n;
    TFldData *o = s.o;
    const QString table = s.table->GetObjFullName();
    const QString head = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + s.Q(n->ObjName);
    if (n->Identity != o->Identity || n->GeneratedExpr != o->GeneratedExpr || n->GeneratedKind != o->GeneratedKind) {
        s.comparer->DoCompareError(QStringLiteral("Column %1.%2 cannot change its identity or generation in place.")
                                       .arg(s.table->ObjName, n->ObjName));
        return;
    }
    if (n->FieldTypeDef() != o->FieldTypeDef()) {
        o->DoBeforeDrop();
        s.Add(head + QStringLiteral(" SET DATA TYPE ") + n->FieldTypeDef());
        s.table->SetViewsReCreateFlag();
    }
    const QString def = n->GetDefValue();
    if (def != o->GetDefValue())
        s.Add(head + (def.isEmpty() ? QStringLiteral(" DROP DEFAULT") : QStringLiteral(" SET DEFAULT ") + def));
    if (n->Nullable != o->Nullable) {
        o->DoBeforeDrop();
        s.Add(head + (n->Nullable ? QStringLiteral(" DROP NOT NULL") : QStringLiteral(" SET NOT NULL")));
        s.Add(QStringLiteral("CALL SYSPROC.ADMIN_CMD('REORG TABLE ") + table + QStringLiteral("')"));
    }
}

// --- MS SQL conversions -------------------------------------------------------


} // namespace

int IBAllowDataTypeAlter(const TFldData &NewField, const TFldData &OldField)
{
    const TFldData *n = &NewField;
    const TFldData *o = &OldField;
    for (const TFldData **f : {&n, &o}) {
        if ((*f)->FieldType != iftDomain)
            continue;
        const TFldData *type = DomainTypeOf(**f);
        if (!type)
            return 1;
        *f = type;
    }
    int answer;
    if (n->FieldType == o->FieldType && n->StorageType == o->StorageType && n->FieldTypeDef() == o->FieldTypeDef())
        answer = 0;
    else
        answer = IbTypeChange(*n, *o);
    return n->ArrayBoundsDiff(*o) ? -1 : answer;
}

QString IBAlterTypeText(const TFldData &Field, bool WithCharSet)
{
    QString text = Field.FieldTypeDef();
    if (WithCharSet && (IsIbString(Field.FieldType) || IsTextBlob(Field)))
        text += QStringLiteral(" CHARACTER SET ") + (Field.CharSet.isEmpty() ? DatabaseCharSet(Field) : Field.CharSet);
    return text;
}

QString IBCopyColumn(TCustomDBComparer *Comparer, TFldData *Old, const QString &TypeText, const QString &CastType)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    auto table = dynamic_cast<TTblData *>(Old->Owner);
    const QString t = Old->TableName;
    const QString c = Old->ObjName;
    // A name the table does not use yet holds the copy for a moment.
    QString temp = QStringLiteral("IBCTEMP");
    for (int i = 1; table && table->Fields.Find(temp); ++i)
        temp = QStringLiteral("IBCTEMP%1").arg(i);
    const QString qt = Comparer->QuoteIdent(t);
    const QString qc = Comparer->QuoteIdent(c);
    const QString qtemp = Comparer->QuoteIdent(temp);
    const int position = table ? table->Fields.IndexOf(c) + 1 : Old->Position + 1;
    auto add = [&](const QString &text, TDbOperation op) { exec->Add(text, stStatement, c, dboField, op, t); };
    add(QStringLiteral("ALTER TABLE ") + qt + QStringLiteral(" ADD ") + qtemp + u' ' + TypeText, odbAlter);
    const QString update = QStringLiteral("UPDATE ") + qt + QStringLiteral(" SET ") + qtemp + QStringLiteral(" = CAST(") +
                           qc + QStringLiteral(" AS ") + CastType + u')';
    add(update, odbUpdate);
    Old->DoBeforeDrop();
    add(QStringLiteral("ALTER TABLE ") + qt + QStringLiteral(" DROP ") + qc, odbAlter);
    add(QStringLiteral("ALTER TABLE ") + qt + QStringLiteral(" ALTER ") + qtemp + QStringLiteral(" TO ") + qc, odbAlter);
    add(QStringLiteral("ALTER TABLE ") + qt + QStringLiteral(" ALTER ") + qc + QStringLiteral(" POSITION ") +
            QString::number(position),
        odbAlter);
    return update;
}

bool MSSQLColumnConversionAllowed(const TFldData &NewField, const TFldData &OldField)
{
    const TDBFieldType n = NewField.FieldType;
    const TDBFieldType o = OldField.FieldType;
    if (n == o)
        return true;
    // The dates and times of SQL Server 2008 convert among themselves and
    // to and from text.
    static const TypeSet dateTimes = {iftDate, iftTime, iftSmallDateTime, iftDateTime, iftDateTime2, iftDateTimeOffset};
    static const TypeSet texts = {iftVarchar, iftChar, iftNChar, iftNVarChar};
    if (In(n, {iftDate, iftTime, iftDateTime2, iftDateTimeOffset}) || In(o, {iftDate, iftTime, iftDateTime2, iftDateTimeOffset}))
        return (In(n, dateTimes) || In(n, texts) || n == iftSqlVariant) && (In(o, dateTimes) || In(o, texts));
    if (n >= iftCursor)
        return false;
    static const TypeSet fromText = {iftInteger, iftBigInt, iftFloat, iftTinyInt, iftReal, iftVarchar, iftChar,
                                     iftSmallDateTime, iftNumeric, iftDecimal, iftText, iftNChar, iftNVarChar,
                                     iftNText, iftSmallInt, iftDateTime, iftBit, iftImage, iftUniqueIdent,
                                     iftSqlVariant};
    static const TypeSet fromNText = {iftInteger, iftBigInt, iftFloat, iftTinyInt, iftReal, iftVarchar, iftChar,
                                      iftSmallDateTime, iftNumeric, iftDecimal, iftText, iftNChar, iftNVarChar,
                                      iftNText, iftSmallInt, iftDateTime, iftBit, iftUniqueIdent, iftSqlVariant};
    switch (o) {
    case iftInteger:
    case iftBigInt:
    case iftTinyInt:
    case iftNumeric:
    case iftDecimal:
    case iftSmallInt:
    case iftBit:
        return In(n, {iftInteger, iftBigInt, iftFloat, iftTinyInt, iftReal, iftVarchar, iftChar, iftTimeStamp,
                      iftSmallDateTime, iftBinary, iftNumeric, iftDecimal, iftNChar, iftNVarChar, iftSmallInt,
                      iftDateTime, iftBit, iftMoney, iftSmallMoney, iftVarBinary, iftSqlVariant});
    case iftFloat:
    case iftReal:
        return In(n, {iftInteger, iftBigInt, iftFloat, iftTinyInt, iftReal, iftVarchar, iftChar, iftSmallDateTime,
                      iftBinary, iftNumeric, iftDecimal, iftNChar, iftNVarChar, iftSmallInt, iftDateTime, iftBit,
                      iftMoney, iftSmallMoney, iftVarBinary, iftSqlVariant});
    case iftMoney:
    case iftSmallMoney:
        return In(n, {iftInteger, iftBigInt, iftFloat, iftTinyInt, iftReal, iftTimeStamp, iftSmallDateTime, iftBinary,
                      iftNumeric, iftDecimal, iftSmallInt, iftDateTime, iftBit, iftMoney, iftSmallMoney, iftVarBinary,
                      iftSqlVariant});
    case iftVarchar:
    case iftChar: return In(n, fromText);
    case iftNChar:
    case iftNVarChar: return In(n, fromNText);
    case iftText: return In(n, {iftVarchar, iftChar, iftNText});
    case iftNText: return In(n, {iftText, iftNChar, iftNVarChar});
    case iftSmallDateTime:
    case iftDateTime:
        return In(n, {iftVarchar, iftChar, iftSmallDateTime, iftNChar, iftNVarChar, iftDateTime, iftSqlVariant});
    case iftTimeStamp:
        return In(n, {iftInteger, iftBigInt, iftTinyInt, iftVarchar, iftChar, iftTimeStamp, iftSmallDateTime, iftBinary,
                      iftNumeric, iftDecimal, iftSmallInt, iftDateTime, iftBit, iftMoney, iftSmallMoney, iftVarBinary,
                      iftImage});
    case iftBinary:
    case iftVarBinary:
        return In(n, {iftInteger, iftBigInt, iftTinyInt, iftVarchar, iftChar, iftTimeStamp, iftSmallDateTime, iftBinary,
                      iftNumeric, iftDecimal, iftNChar, iftNVarChar, iftSmallInt, iftDateTime, iftBit, iftMoney,
                      iftSmallMoney, iftVarBinary, iftImage, iftUniqueIdent, iftSqlVariant});
    case iftImage: return In(n, {iftTimeStamp, iftBinary, iftVarBinary});
    case iftUniqueIdent:
        return In(n, {iftVarchar, iftChar, iftBinary, iftNChar, iftNVarChar, iftVarBinary, iftSqlVariant});
    default: return false;
    }
}

void GenScriptColumnsAlter(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    TCustomObjs *master = Comparer->GetMObjs();
    if (!exec || !master)
        return;
    const TDatabaseType db = Comparer->DatabaseType;
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    bool separating = false;
    ForEachObjOf<TTblData>(master, okTables, [&](TTblData *table) {
        auto other = dynamic_cast<TTblData *>(table->RefObj);
        if (!other)
            return;
        if (db == dbMySQL)
            MySQLColumnOrder(Comparer, table, other);
        for (int i = 0; i < table->Fields.Count(); ++i) {
            TFldData *n = table->Fields.At(i);
            TFldData *o = other->Fields.Find(n->ObjName);
            // A column the script has already made anew is the master's.
            if (!o || (!o->GetObjCreated() && n->GetObjCreated()))
                continue;
            bool copied = false;
            if (n->Def() != o->Def()) {
                const ColumnStep step{Comparer, exec, table, n, o};
                switch (db) {
                case dbInterBase: {
                    const IbStepResult r = IbColumnStep(step);
                    separating = separating || r.separating;
                    copied = r.copied;
                    break;
                }
                case dbSybaseASA: AsaColumnStep(step); break;
                case dbMySQL: MySQLColumnStep(step); break;
                case dbOracle: OracleColumnStep(step); break;
                case dbMSSQL: MSSQLColumnStep(step); break;
                case dbPostgreSQL: PGSQLColumnStep(step); break;
                case dbSybaseASE: ASEColumnStep(step); break;
                case dbDB2: DB2ColumnStep(step); break;
                default: break;
                }
            }
            // A copied column starts without the old one's description.
            if (descriptions && (n->Description != o->Description || (copied && !n->Description.isEmpty())))
                exec->AddDescription(n);
        }
        // The computed columns a dropped column took with it come back.
        if (table->GetObjCreated())
            table->CreateDependDef();
    });
    if (separating)
        exec->AddComment(CRLF);
}

// --- MS SQL re-creation for column order ------------------------------------

namespace {

void MsCopyRows(TCustomSQLExec *Exec, TTblData *Table, const QString &From, const QString &To)
{
    QStringList columns;
    for (const auto &f : Table->Fields)
        if (!f->Computed())
            columns << Table->QuoteIdent(f->ObjName);
    const QString list = columns.join(QStringLiteral(", "));
    const bool identity = Table->HasIdentity();
    if (identity)
        Exec->Add(QStringLiteral("SET IDENTITY_INSERT ") + To + QStringLiteral(" ON"), stStatement, To, dboTable,
                  odbUnknown);
    Exec->Add(QStringLiteral("insert into ") + To + u'(' + list + u')' + CRLF + QStringLiteral("select ") + list +
                  QStringLiteral(" from ") + From,
              stInsert, To, dboTable, odbInsert);
    if (identity)
        Exec->Add(QStringLiteral("SET IDENTITY_INSERT ") + To + QStringLiteral(" OFF"), stStatement, To, dboTable,
                  odbUnknown);
}

} // namespace

void MSSQLUpdateColumnPositionRecreateTable(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    TCustomObjs *master = Comparer->GetMObjs();
    if (!exec || !master || Comparer->DatabaseType != dbMSSQL)
        return;
    std::vector<TTblData *> marked;
    ForEachObjOf<TTblData>(master, okTables, [&](TTblData *t) {
        if (t->UpdFldPos && !t->NoDDL)
            marked.push_back(t);
    });
    if (marked.empty())
        return;
    // Every dependant of the tables in the database goes before any table
    // is re-created.
    for (TTblData *t : marked)
        if (t->RefObj)
            t->RefObj->DoBeforeDrop();
    for (TTblData *t : marked) {
        const QString full = t->GetObjFullName();
        const QString name = t->ObjName;
        Comparer->DoLogNextLine(QStringLiteral("ReCreate table (upd. column position): ") + full);
        t->ObjName = QStringLiteral("dbc$") + name;
        const QString temp = t->GetObjFullName();
        exec->Add(t->CreateDef(), stStatement, temp, dboTable, odbCreate);
        t->ObjName = name;
        MsCopyRows(exec, t, full, temp);
        // The target table is dropped here itself: the common drop never
        // drops a table the master also has, and copying back into the old
        // table would double its rows.
        if (auto target = dynamic_cast<TTblData *>(t->RefObj)) {
            target->DoBeforeDrop();
            exec->Add(target->DropDef(), stStatement, target->ObjName, dboTable, odbDrop);
            for (const auto &f : target->Fields)
                f->ObjCreated = false;
            target->SetObjCreated(false);
            target->DoAfterDrop();
            t->CreateDependDef();
        }
        MsCopyRows(exec, t, temp, full);
        t->ObjName = QStringLiteral("dbc$") + name;
        exec->Add(t->DropDef(), stStatement, temp, dboTable, odbDrop);
        t->ObjName = name;
        t->SetUpdFldPos(false);
    }
    // This step runs after the steps that create indexes, keys, views,
    // triggers and restore procedure bodies: what the re-creation took down
    // comes back here.
    dbcIndexes::GenScriptIdxCreate(Comparer);
    dbcConstraints::GenScriptCtrCreate(Comparer, TConstraintTypeSet{ctPKey, ctUnique, ctFKey, ctCheck, ctKey, ctNotNull,
                                                                    ctReferences, ctDefault});
    dbcViews::GenScriptViewCreate(Comparer);
    dbcTriggers::GenScriptTrigCreate(master, Comparer->GetTObjs(), exec, Comparer->CompareObjects);
    dbcProcedures::GenScriptProcAlter(Comparer);
}

} // namespace dbcColumns
