/*
 * Builds the PostgreSQL DDL of operators and operator classes and the keys that tell one from
 * another. Def() writes the CREATE text from the fields that were read; an operator class joins
 * the texts of its operator and function entries, which reach back through OpClass for the schema.
 * The steps at the end pass the object kind to the shared create, recreate and drop routines.
 */
#include "dbcComp_Opr.h"

#include "dbcRecreateSteps.h"
#include "dbcTypes.h"

namespace {

// PostgreSQL wants the word NONE where an operator has no operand on one side; an empty type would
// leave a gap in the pair.
QString OrNone(const QString &Type)
{
    return Type.isEmpty() ? QStringLiteral("NONE") : Type;
}

} // namespace

// --- TOprData ----------------------------------------------------------------

TOprData::TOprData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocOperator;
}

QString TOprData::ParamDef() const
{
    return u'(' + OrNone(LeftArg) + QStringLiteral(", ") + OrNone(RightArg) + u')';
}

// The operand types belong to the key because a symbol can be overloaded: "public.- (integer,
// integer)" and "public.- (NONE, integer)" are two operators.
QString TOprData::ObjKeyDef() const
{
    return Schema + u'.' + ObjName + u' ' + ParamDef();
}

QString TOprData::Def() const
{
    QString text = QStringLiteral("CREATE OPERATOR ") + QuoteIdent(Schema) + u'.' + ObjName + u'(' + CRLF +
                   QStringLiteral("PROCEDURE = ") + QuoteIdent(ProcName);
    // An option brings its own comma and line break, so an empty one leaves no trace and the last
    // one no trailing comma. This relies on PROCEDURE being written first.
    const auto option = [&](const char *Word, const QString &Value) {
        if (!Value.isEmpty())
            text += u',' + CRLF + QLatin1String(Word) + Value;
    };
    option("LEFTARG = ", LeftArg);
    option("RIGHTARG = ", RightArg);
    option("COMMUTATOR = ", Commutator);
    option("NEGATOR = ", Negator);
    option("RESTRICT = ", RestrictProc);
    option("JOIN = ", JoinProc);
    if (Hashes)
        text += u',' + CRLF + QStringLiteral("HASHES");
    if (Merges)
        text += u',' + CRLF + QStringLiteral("MERGES");
    option("SORT1 = ", Sort1);
    option("SORT2 = ", Sort2);
    option("LTCMP = ", LtCmp);
    option("GTCMP = ", GtCmp);
    return text + u')';
}

QString TOprData::DropDef() const
{
    return QStringLiteral("DROP OPERATOR ") + QuoteIdent(Schema) + u'.' + ObjName + ParamDef();
}

// --- entries -------------------------------------------------------------------

QString TOpcOprData::ParamDef() const
{
    // With just one type known the pair is still written in full, as in " (NONE, integer)".
    if (LeftType.isEmpty() && RightType.isEmpty())
        return QString();
    return QStringLiteral(" (") + OrNone(LeftType) + QStringLiteral(", ") + OrNone(RightType) + u')';
}

QString TOpcOprData::Def() const
{
    return QStringLiteral("OPERATOR ") + QString::number(StrategyNumber) + u' ' + OperatorName + ParamDef();
}

QString TOpcOprData::ObjKeyDef() const
{
    return OpClass->Schema + u'.' + OperatorName + ParamDef();
}

QString TOpcFncData::ParamDef() const
{
    return u'(' + ArgTypes.join(QStringLiteral(", ")) + u')';
}

QString TOpcFncData::Def() const
{
    return QStringLiteral("FUNCTION ") + QString::number(SupportNumber) + u' ' + OpClass->QuoteIdent(FunctionName) +
           ParamDef();
}

QString TOpcFncData::ObjKeyDef() const
{
    return OpClass->Schema + u'.' + FunctionName + ParamDef();
}

// --- TOpcData -----------------------------------------------------------------

TOpcData::TOpcData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocOperatorClass;
}

TOpcData::~TOpcData() = default;

TOpcOprData *TOpcData::AddOperator()
{
    Operators.push_back(std::make_unique<TOpcOprData>(this));
    // The class owns the entry. The pointer stays valid while more entries are added, as a growing
    // vector moves the unique_ptrs and not the entries.
    return Operators.back().get();
}

TOpcFncData *TOpcData::AddFunction()
{
    Functions.push_back(std::make_unique<TOpcFncData>(this));
    return Functions.back().get();
}

// The access method is part of the key, since PostgreSQL allows the same class name once per index
// method.
QString TOpcData::ObjKeyDef() const
{
    return ObjName + u'(' + AccessMethod + u')';
}

QString TOpcData::Def() const
{
    QStringList entries;
    for (const auto &o : Operators)
        entries << o->Def();
    for (const auto &f : Functions)
        entries << f->Def();
    if (!StorageType.isEmpty())
        entries << QStringLiteral("STORAGE ") + StorageType;
    return QStringLiteral("CREATE OPERATOR CLASS ") + QuoteIdent(Schema) + u'.' + QuoteIdent(ObjName) +
           (IsDefault ? QStringLiteral(" DEFAULT") : QString()) + QStringLiteral(" FOR TYPE ") + QuoteIdent(TypeName) +
           QStringLiteral(" USING ") + AccessMethod + QStringLiteral(" AS") + CRLF +
           entries.join(u',' + CRLF);
}

QString TOpcData::DropDef() const
{
    return QStringLiteral("DROP OPERATOR CLASS ") + QuoteIdent(Schema) + u'.' + QuoteIdent(ObjName) +
           QStringLiteral(" USING ") + AccessMethod;
}

// --- steps ----------------------------------------------------------------------

namespace dbcOperators {

// Neither class builds an ALTER text, so a difference goes to RecreateChanged. A class names
// operators, so these have to exist before it is created.
void GenScriptOprCreate(TCustomDBComparer *Comparer) { dbcRecreateSteps::CreateMissing(Comparer, okOperators); }
void GenScriptOprAlter(TCustomDBComparer *Comparer) { dbcRecreateSteps::RecreateChanged(Comparer, okOperators); }
void GenScriptOprDrop(TCustomDBComparer *Comparer) { dbcRecreateSteps::DropMissing(Comparer, okOperators); }
void GenScriptOpcCreate(TCustomDBComparer *Comparer) { dbcRecreateSteps::CreateMissing(Comparer, okOperatorClasses); }
void GenScriptOpcAlter(TCustomDBComparer *Comparer) { dbcRecreateSteps::RecreateChanged(Comparer, okOperatorClasses); }
void GenScriptOpcDrop(TCustomDBComparer *Comparer) { dbcRecreateSteps::DropMissing(Comparer, okOperatorClasses); }

} // namespace dbcOperators
