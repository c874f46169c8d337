/*
 * Models table columns and tables and turns their differences into script statements. A column
 * renders itself through TypeDef, which picks the dialect's writer; FieldTypeDef is a shorter form
 * that the comparison and the InterBase writer use. CompareTables must run first, because it sets
 * the ExistsInTarget, ObjCreated and IsEqual marks that the create, alter and drop steps read.
 * Creating and dropping go through CreateDependDef and DropDependDef, with hooks that see to
 * dependent objects first. Added, dropped or moved columns raise UpdFldPos, which the position
 * step consumes.
 */
#include "dbcComp_Tbl.h"

#include "dbcComp_Gnr.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcCompColumn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Trg.h"
#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomExtract.h"
#include "dbcDBStructure.h"
#include "dbcCustomSQLExec.h"
#include "dbcMsg.h"
#include "dbcComp_Viw.h"
#include "dbcCustomObjs.h"

#include <QtCore/QMetaEnum>

// Gives the type word without length, precision or scale, which the callers append. Names that
// cannot be formed from the enumerator are listed in the switch; a domain yields an empty string
// because its own name is written instead. The time zone types give plain TIME and TIMESTAMP, and
// the zone words are added later, for example by PGSQLTypeDef.
QString FieldTypeName(TDBFieldType Type)
{
    switch (Type) {
    case iftDomain: return QString();
    case iftUnknown: return QStringLiteral("? DataType");
    case iftDoublePrecision: return QStringLiteral("DOUBLE PRECISION");
    case iftLongRaw: return QStringLiteral("LONG RAW");
    case iftLongVarchar: return QStringLiteral("LONG VARCHAR");
    case iftTimeTZ: return QStringLiteral("TIME");
    case iftTimeStampTZ: return QStringLiteral("TIMESTAMP");
    case iftLongBinary: return QStringLiteral("LONG BINARY");
    case iftNationalChar: return QStringLiteral("NATIONAL CHAR");
    case iftUniqueIdent: return QStringLiteral("UNIQUEIDENTIFIER");
    case iftSqlVariant: return QStringLiteral("SQL_VARIANT");
    case iftCursorVarying: return QStringLiteral("CURSOR VARYING");
    case iftIntervalYearToMonth: return QStringLiteral("INTERVAL YEAR TO MONTH");
    case iftIntervalDayToSecond: return QStringLiteral("INTERVAL DAY TO SECOND");
    default: break;
    }
    // The other names are the member names without "ift": upper-cased,
    // except the spatial types, which keep their mixed case.
    const QString name = QString::fromLatin1(QMetaEnum::fromType<TDBFieldType>().valueToKey(Type)).mid(3);
    // The range test relies on the spatial enumerators standing next to each other; another type
    // inserted between the two ends would lose its upper case.
    if (Type >= iftGeometry && Type <= iftMultiPolygon)
        return name;
    return name.toUpper();
}

// Tries the names FieldTypeName gives in the order of the enum, so of two types that share a word
// the one with the lower value wins: TIME, for one, is the word of both iftTime and iftTimeTZ.
// Values from iftUnknown up to, but not including, iftDomain are tried, and a name that matches
// none gives iftUnknown. The caller has to cut off a length first, as VARCHAR(10) matches nothing.
TDBFieldType FieldTypeByName(const QString &Name)
{
    const QString upper = Name.toUpper();
    for (int t = iftUnknown; t < iftDomain; ++t)
        if (FieldTypeName(TDBFieldType(t)) == upper)
            return TDBFieldType(t);
    return iftUnknown;
}

// --- TFldList -------------------------------------------------------------

TFldData *TFldList::Add(std::unique_ptr<TFldData> Field)
{
    // The list takes over the field and hands back a plain pointer. That pointer outlives later
    // additions, because a growing list moves its smart pointers and not the fields themselves.
    m_fields.push_back(std::move(Field));
    return m_fields.back().get();
}

// Builds a column that belongs to Owner, which must not be null since its Objs and name are read.
// Position is taken before the append, so it counts from 0: the third column gets Position 2.
TFldData *TFldList::AddNew(TDbObj *Owner, const QString &Name)
{
    auto field = std::make_unique<TFldData>(Owner->Objs);
    field->SetObjName(Name);
    field->TableName = Owner->ObjName;
    field->Owner = Owner;
    field->Position = Count();
    return Add(std::move(field));
}

// Returns the first match or -1. CaseSensitive decides whether Id and ID are one column; TTblData
// sets it from the name rule of its side, and Find, which turns -1 into a null pointer, follows
// the same rule.
int TFldList::IndexOf(const QString &Name) const
{
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->ObjName.compare(Name, cs) == 0)
            return int(i);
    return -1;
}

TFldData *TFldList::Find(const QString &Name) const
{
    const int i = IndexOf(Name);
    return i < 0 ? nullptr : At(i);
}

// --- TFldData -------------------------------------------------------------

namespace {

QString InParens(int Value)
{
    return u'(' + QString::number(Value) + u')';
}

// "(p,s)" when both are set, "(p)" for the precision alone, else nothing.
QString PrecisionScale(int Precision, int Scale)
{
    // A scale that is zero or negative is not written: 10 and 2 give (10,2), while 10 and 0 give
    // (10). OracleDataType writes its scales itself, since a negative one has a meaning there.
    if (Precision > 0 && Scale > 0)
        return u'(' + QString::number(Precision) + u',' + QString::number(Scale) + u')';
    if (Precision > 0)
        return InParens(Precision);
    return QString();
}

// dbAbstract follows the same rules as InterBase wherever FieldTypeDef asks this.
bool IsFirebird(TDatabaseType db)
{
    return db == dbInterBase || db == dbAbstract;
}

// Decides in GetCharsetCollation which columns carry a character set and collation of their own;
// text blobs are added there separately.
bool IsCharType(TDBFieldType t)
{
    return t == iftVarchar || t == iftChar || t == iftNChar || t == iftCstring;
}

// The character and binary types whose length MS SQL and ASE write.
bool HasMSSQLLength(TDBFieldType t)
{
    switch (t) {
    case iftVarchar:
    case iftChar:
    case iftBinary:
    case iftNChar:
    case iftNVarChar:
    case iftUniChar:
    case iftUniVarChar:
    case iftVarBinary: return true;
    default: return false;
    }
}

QString LengthOrMax(int Length)
{
    // A length of -1 stands for MAX, so VARCHAR with -1 becomes VARCHAR(MAX). With 0 nothing is
    // written, which leaves the size to the server.
    if (Length == -1)
        return QStringLiteral("(MAX)");
    return Length > 0 ? InParens(Length) : QString();
}

// A default written in single quotes, as MySQL quotes literals.
QString MySQLDefault(const QString &Value)
{
    // Undoes the doubled quotes first and lets ScriptQuotedStr quote the plain text anew: 'it''s'
    // becomes it's and is then written by MySQL's rules. A value without quotes around it, such as
    // 0 or CURRENT_TIMESTAMP, passes unchanged, because quoting would turn an expression into
    // text. The size test keeps a lone quote from counting as both the opening and the closing
    // one.
    if (Value.size() >= 2 && Value.startsWith(u'\'') && Value.endsWith(u'\'')) {
        QString inner = Value.mid(1, Value.size() - 2);
        inner.replace(QStringLiteral("''"), QStringLiteral("'"));
        return ScriptQuotedStr(inner, dbMySQL);
    }
    return Value;
}

// ASE's unsigned integer types as it writes them.
QString ASEUnsignedName(TDBFieldType t)
{
    // An unsigned iftInteger gives UNSIGNED INT rather than UNSIGNED INTEGER, while iftBigInt
    // gives UNSIGNED BIGINT.
    return QStringLiteral("UNSIGNED ") + (t == iftInteger ? QStringLiteral("INT") : FieldTypeName(t));
}

// MS SQL Server's TIME, DATETIME2 and DATETIMEOFFSET: their digits of a
// second's fraction, "(7)" unless written otherwise.
QString MSSQLFraction(const TFldData &f)
{
    // The number is written even when it is 0, since DATETIME2(0) keeps whole seconds whereas
    // DATETIME2 alone means seven digits. For other types, and on other servers, the result is
    // empty, so callers can append it without asking first.
    if (f.GetDatabaseType() != dbMSSQL || (f.FieldType != iftTime && f.FieldType != iftDateTime2 &&
                                           f.FieldType != iftDateTimeOffset))
        return QString();
    return InParens(f.Precision);
}

// MS SQL's and ASE's type name with its length, or precision and scale;
// ASE's unsigned integers with their word.
QString SizedTypeName(const TFldData &f)
{
    // Shared by MSSQLTypeDef and ASETypeDef for the plain types. Length and precision exclude each
    // other: VARCHAR with length 20 gives VARCHAR(20), DECIMAL with 10 and 2 gives DECIMAL(10,2).
    QString text = f.Unsigned && f.GetDatabaseType() == dbSybaseASE ? ASEUnsignedName(f.FieldType)
                                                                    : FieldTypeName(f.FieldType);
    if (HasMSSQLLength(f.FieldType))
        text += LengthOrMax(f.Length);
    else if (f.FieldType == iftFloat || f.FieldType == iftNumeric || f.FieldType == iftDecimal)
        text += PrecisionScale(f.Precision, f.Scale);
    return text + MSSQLFraction(f);
}

// " = default" for a parameter, " DEFAULT default" for the rest; empty
// without a default.
QString DefaultClause(const TFldData &f)
{
    // Emptiness is tested on the stored value, but the text is taken through GetDefValue, so a
    // default kept in double quotes comes out in single ones.
    if (f.DefaultValue.isEmpty())
        return QString();
    return (f.IsParam() ? QStringLiteral(" = ") : QStringLiteral(" DEFAULT ")) + f.GetDefValue();
}

} // namespace

TFldData::TFldData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocField;
}

// A parameter is recognised by its owner being a procedure; a null owner gives false. The writers
// use this to choose between = and DEFAULT and to leave out clauses that only a table column may
// have.
bool TFldData::IsParam() const
{
    return dynamic_cast<const TPrcData *>(Owner) != nullptr;
}

// Copies the content of another column but neither its Owner nor its TableName, so this column
// stays in the object it belongs to. The default arrives already converted by GetDefValue, so the
// copy's DefaultValue may differ in quoting from the source's.
void TFldData::Assign(const TFldData &Other)
{
    SetObjName(Other.ObjName);
    AssignDataType(Other);
    Nullable = Other.Nullable;
    Position = Other.Position;
    DefaultValue = Other.GetDefValue();
    ExistsInTarget = Other.ExistsInTarget;
    IsEqual = Other.IsEqual;
    Check = Other.Check;
    Description = Other.Description;
    ParamMode = Other.ParamMode;
    ByValue = Other.ByValue;
    ByDescriptor = Other.ByDescriptor;
    ParamRef = Other.ParamRef;
    SortOrder = Other.SortOrder;
}

// Body is copied along with the type, because for a computed column the expression takes the
// type's place in the definition.
void TFldData::AssignDataType(const TFldData &Other)
{
    FieldType = Other.FieldType;
    StorageLength = Other.StorageLength;
    Length = Other.Length;
    NativeType = Other.NativeType;
    Precision = Other.Precision;
    Scale = Other.Scale;
    Domain = Other.Domain;
    CharSet = Other.CharSet;
    CharSetId = Other.CharSetId;
    Body = Other.Body;
    Collation = Other.Collation;
    CollationId = Other.CollationId;
    SubType = Other.SubType;
    SegmentSize = Other.SegmentSize;
    TypeOf = Other.TypeOf;
    CharLengthSemantics = Other.CharLengthSemantics;
    WithTimeZone = Other.WithTimeZone;
    WithLocalTimeZone = Other.WithLocalTimeZone;
}

bool TFldData::ArrayBoundsDiff(const TFldData &Other) const
{
    return ArrayBounds != Other.ArrayBounds;
}

// Translates the type code that InterBase and Firebird keep in their catalogue. TableName and
// ObjName should be set before the call, as the error text for an unknown code names the column
// with them.
TDBFieldType TFldData::FldTypeFromIbType(int Code)
{
    switch (Code) {
    case 7: return iftSmallInt;
    case 8: return iftInteger;
    case 9: return iftQuad;
    case 10: return iftFloat;
    case 12: return iftDate;
    case 13: return iftTime;
    case 14: return iftChar;
    case 16: return iftBigInt;
    // 17 is how InterBase stored BOOLEAN, 23 how Firebird 3 stores it.
    case 17:
    case 23: return iftBoolean;
    case 27: return iftDoublePrecision;
    // In dialect 1 a DATE holds the time as well, so this code becomes iftDate there. Dialect 3 is
    // also assumed when there is no Objs to ask.
    case 35: return (!Objs || Objs->IBServerOptions.SQLDialect() == 3) ? iftTimeStamp : iftDate;
    case 37: return iftVarchar;
    case 40: return iftCstring;
    case 261: return iftBlob;
    default: break;
    }
    // A type the model does not know would reach the script as a type name
    // no server accepts: the column is an extraction error instead.
    if (Objs)
        Objs->ErrMsg(QStringLiteral("Unknown data type %1 of column %2.%3").arg(Code).arg(TableName, ObjName));
    return iftUnknown;
}

// Keeps a character set and collation only where they say more than the defaults do, so an empty
// field means the default. In a UTF8 database, a UTF8 column with collation UTF8 ends with both
// empty, while one with collation UNICODE_CI keeps the collation. FieldType, SubType and whatever
// Computed looks at must be filled in before the call.
void TFldData::GetCharsetCollation(int CharSetNo, const QString &CharSetName, const QString &CollationName,
                                   int CollationNo)
{
    const bool textBlob = FieldType == iftBlob && SubType == 1;
    if (IsCharType(FieldType) || textBlob) {
        CharSetId = CharSetNo;
        CharSet = CharSetName;
        Collation = CollationName;
        CollationId = CollationNo;
        // The default collation of a character set bears the set's own name, so an equal name says
        // nothing new. This test has to come before the next one, which may clear CharSet and
        // leave nothing to compare with.
        if (Collation == CharSet) {
            Collation.clear();
            CollationId = 0;
        }
        const QString dbCharSet = Objs ? Objs->IBServerOptions.DBCharSet() : QString();
        // NONE matches an empty database character set, since both mean that no set was chosen.
        if (CharSet == dbCharSet || (CharSet == QLatin1String("NONE") && dbCharSet.isEmpty())) {
            CharSet.clear();
            CharSetId = 0;
        }
    } else {
        Collation.clear();
        CollationId = 0;
    }
    // A computed column takes these from its expression, and its definition has no place for
    // either clause.
    if (Computed()) {
        CharSet.clear();
        CharSetId = 0;
        Collation.clear();
        CollationId = 0;
    }
}

// Rewrites a default in double quotes as a standard literal: "it's" becomes 'it''s'. Anything else
// is returned as stored. Comparison and writers go through this method, so the two spellings of
// one value do not count as a difference.
QString TFldData::GetDefValue() const
{
    if (DefaultValue.size() >= 2 && DefaultValue.startsWith(u'"') && DefaultValue.endsWith(u'"')) {
        QString inner = DefaultValue.mid(1, DefaultValue.size() - 2);
        inner.replace(u'\'', QStringLiteral("''"));
        return u'\'' + inner + u'\'';
    }
    return DefaultValue;
}

// Gives the bare type that SameColumn compares and IBTypeDef builds on. The order of the early
// returns matters: a parameter reference wins over a domain, a domain over an expression, and only
// then is a type name with its sizes put together.
QString TFldData::FieldTypeDef() const
{
    const TDatabaseType db = GetDatabaseType();
    if (ParamRef != 0)
        return QStringLiteral("PARAMETER ") + QString::number(ParamRef);
    if (FieldType == iftDomain)
        return (TypeOf ? QStringLiteral("TYPE OF ") : QString()) + QuoteIdent(Domain);
    if (Computed())
        return (db == dbMSSQL ? QStringLiteral("AS ") : QStringLiteral("COMPUTED BY ")) + Body;
    const bool firebird = IsFirebird(db);
    const bool dialect3 = !Objs || Objs->IBServerOptions.SQLDialect() == 3;
    // Dialect 1 has no separate TIME and TIMESTAMP types, so both are written as DATE, in keeping
    // with the mapping in FldTypeFromIbType.
    if (firebird && !dialect3 && (FieldType == iftTime || FieldType == iftTimeStamp))
        return QStringLiteral("DATE");
    QString text = db == dbSybaseASE && Unsigned ? ASEUnsignedName(FieldType) : FieldTypeName(FieldType);
    if (db == dbPostgreSQL && (FieldType == iftTimeTZ || FieldType == iftTimeStampTZ)) {
        if (Precision != 0)
            text += InParens(Precision);
        text += QStringLiteral(" with time zone");
    }
    if (firebird) {
        // CHAR alone means one character, so CHAR(1) is written as CHAR, but VARCHAR(1) keeps its
        // length because VARCHAR requires one.
        if (((FieldType == iftChar || FieldType == iftNChar) && Length > 1) ||
            ((FieldType == iftVarchar || FieldType == iftNVarChar || FieldType == iftCstring) && Length > 0))
            text += InParens(Length);
    } else {
        switch (FieldType) {
        case iftVarchar:
        case iftChar:
        case iftVarChar2:
        case iftBinary:
        case iftNChar:
        case iftNVarChar:
        case iftCstring:
        case iftVarBinary:
        case iftUniChar:
        case iftUniVarChar:
            // Oracle has to be told that a length counts characters, hence VARCHAR2(20 CHAR). For
            // the others a length of 1 is not written, while -1 is let through on purpose to
            // become (MAX).
            if (db == dbOracle && CharLengthSemantics && Length > 0)
                text += u'(' + QString::number(Length) + QStringLiteral(" CHAR)");
            else if (Length > 1 || Length == -1)
                text += LengthOrMax(Length);
            break;
        default: break;
        }
    }
    // Each pair is one dimension: bounds of 1 to 10 and 0 to 4 give [1:10, 0:4].
    if (firebird && !ArrayBounds.empty()) {
        QStringList dims;
        for (const auto &[lower, upper] : ArrayBounds)
            dims << QString::number(lower) + u':' + QString::number(upper);
        text += QStringLiteral(" [") + dims.join(QStringLiteral(", ")) + u']';
    }
    switch (FieldType) {
    case iftBlob:
        if (SubType != 0)
            text += QStringLiteral(" SUB_TYPE ") + QString::number(SubType);
        // 80 is the segment size InterBase assumes when none is given, so it is not written. What
        // belongs to a function goes without the clause altogether.
        if (SegmentSize != 0 && SegmentSize != 80 && !(Owner && Owner->ObjCode == ocFunction))
            text += QStringLiteral(" SEGMENT SIZE ") + QString::number(SegmentSize);
        break;
    case iftNumber:
    case iftNumeric:
    case iftDecimal:
        // 10 with 2 gives (10,2), 10 with 0 gives (10), and a negative scale is kept, as in
        // (10,-2). Without a precision the scale is dropped too.
        if (Precision > 0)
            text += u'(' + QString::number(Precision) + (Scale != 0 ? u',' + QString::number(Scale) : QString()) +
                    u')';
        break;
    default: text += MSSQLFraction(*this); break;
    }
    return db == dbPostgreSQL ? text.toLower() : text;
}

// Chooses the writer of all that follows the column's name: type, default, null rule and the
// clauses particular to the server. Databases without a case of their own fall to the InterBase
// writer, so a new database type needs a case here before its columns come out in its own syntax.
QString TFldData::TypeDef() const
{
    switch (GetDatabaseType()) {
    case dbSybaseASA: return ASATypeDef();
    case dbMySQL: return MySQLTypeDef();
    case dbOracle: return OracleTypeDef();
    case dbMSSQL: return MSSQLTypeDef();
    case dbPostgreSQL: return PGSQLTypeDef();
    case dbDB2: return DB2TypeDef();
    case dbSybaseASE: return ASETypeDef();
    default: return IBTypeDef();
    }
}

// Looks up the default that comes with the column's domain; without a domain, without Objs or when
// the type is not found, the result is empty. IBTypeDef compares with it to tell an inherited
// default from one of the column's own.
QString TFldData::DomainDefault() const
{
    if (Domain.isEmpty() || !Objs)
        return QString();
    const TFldData *type = DomainTypeOf(*this);
    return type ? type->GetDefValue() : QString();
}

// The clauses stand in the order the server's grammar wants: character set, default, NOT NULL,
// CHECK and COLLATE last. A parameter reference ends right after the type, since it borrows the
// rest from the parameter it points at.
QString TFldData::IBTypeDef() const
{
    QString text = FieldTypeDef();
    if (ParamRef != 0)
        return text;
    if (ByDescriptor)
        text += QStringLiteral(" BY DESCRIPTOR");
    if (ByValue)
        text += QStringLiteral(" BY VALUE");
    // The character set is part of what a column or parameter is, whether
    // or not the comparison looks at it: left out, the new column would
    // take the database's (a VARCHAR(32000) in ASCII is too long in GBK).
    const QString dbCharSet = Objs ? Objs->IBServerOptions.DBCharSet() : QString();
    // A domain brings its own character set, so the text must not repeat it. A collation of the
    // column's own calls for the set to be named even if it equals the database's, because a
    // collation belongs to one set.
    if (!CharSet.isEmpty() && Domain.isEmpty() && !Computed() && (CharSet != dbCharSet || !Collation.isEmpty()))
        text += QStringLiteral(" CHARACTER SET ") + CharSet;
    const QString def = GetDefValue();
    // A default equal to the domain's is inherited and need not be repeated. TYPE OF takes just
    // the data type of the domain and not its default, so there the default is written even when
    // both are equal.
    if (!def.isEmpty() && (def != DomainDefault() || TypeOf))
        text += (IsParam() ? QStringLiteral(" = ") : QStringLiteral(" DEFAULT ")) + def;
    if (!Nullable)
        text += QStringLiteral(" NOT NULL");
    // No blank is put after CHECK, so the stored text has to begin with its own blank or
    // parenthesis.
    if (!Check.isEmpty())
        text += QStringLiteral(" CHECK") + Check;
    if (!Collation.isEmpty() && Domain.isEmpty())
        text += QStringLiteral(" COLLATE ") + Collation;
    return text;
}

// Character set and collation follow the type directly, because MySQL reads them as part of it;
// null rule, default and AUTO_INCREMENT come after. A DECIMAL of precision 10 and scale 2 that is
// not nullable and defaults to 0 gives DECIMAL(10,2) NOT NULL DEFAULT 0.
QString TFldData::MySQLTypeDef() const
{
    QString text = FieldTypeName(FieldType);
    switch (FieldType) {
    case iftVarchar:
    case iftChar:
    case iftNationalChar:
        if (Length > 0)
            text += InParens(Length);
        break;
    case iftFloat:
    case iftDouble:
    case iftNumeric:
    case iftDecimal: text += PrecisionScale(Precision, Scale); break;
    case iftEnum:
    case iftSet: {
        QStringList values;
        // The values are written as they are stored, so each must already carry its quotes: 'a'
        // and 'b' give ENUM('a', 'b').
        for (const QString &v : EnumValues)
            values << v;
        text += u'(' + values.join(QStringLiteral(", ")) + u')';
        break;
    }
    default:
        // For the remaining types Precision holds the number in parentheses, such as the display
        // width in INTEGER(11) or the fraction digits in DATETIME(3); 0 writes none.
        if (Precision > 0)
            text += InParens(Precision);
        break;
    }
    if (!CharSet.isEmpty())
        text += QStringLiteral(" CHARACTER SET ") + CharSet;
    if (!Collation.isEmpty())
        text += QStringLiteral(" COLLATE ") + Collation;
    if (Unsigned)
        text += QStringLiteral(" UNSIGNED");
    if (Zerofill)
        text += QStringLiteral(" ZEROFILL");
    if (Binary)
        text += QStringLiteral(" BINARY");
    // A generated column has its expression and no default.
    if (!GeneratedExpr.isEmpty())
        text += QStringLiteral(" GENERATED ALWAYS AS ") + GeneratedExpr +
                (GeneratedKind == u'S' ? QStringLiteral(" STORED") : QStringLiteral(" VIRTUAL"));
    if (!Nullable)
        text += QStringLiteral(" NOT NULL");
    if (Invisible)
        text += QStringLiteral(" INVISIBLE");
    // MySQLDefault receives the text after GetDefValue, so a value stored in double quotes already
    // has single ones when it is tested there.
    if (!DefaultValue.isEmpty() && GeneratedExpr.isEmpty())
        text += QStringLiteral(" DEFAULT ") + MySQLDefault(GetDefValue());
    if (AutoIncrement)
        text += QStringLiteral(" AUTO_INCREMENT");
    return text;
}

// Type words and clauses are written in lower case. A domain brings its own length, character set
// and collation, so those are added only on the other branch, while array bounds, null rule and
// default apply to both.
QString TFldData::PGSQLTypeDef() const
{
    QString text;
    if (FieldType == iftDomain) {
        text = QuoteIdent(Domain);
    } else {
        text = FieldTypeName(FieldType).toLower();
        if ((FieldType == iftVarchar || FieldType == iftChar) && Length > 0)
            text += InParens(Length);
        else if (FieldType == iftNumeric || FieldType == iftDecimal)
            text += PrecisionScale(Precision, Scale);
        else if (FieldType == iftTimeTZ || FieldType == iftTimeStampTZ)
            text += QStringLiteral(" with time zone");
        if (!CharSet.isEmpty())
            text += QStringLiteral(" character set ") + CharSet;
        if (!Collation.isEmpty())
            text += QStringLiteral(" collate ") + Collation;
    }
    // Only the upper bound is written: a pair ending in 3 gives [3], one ending in 0 gives [] for
    // a dimension without a limit. Two pairs give two brackets.
    for (const auto &bounds : ArrayBounds)
        text += u'[' + (bounds.second != 0 ? QString::number(bounds.second) : QString()) + u']';
    if (!Nullable)
        text += QStringLiteral(" not null");
    text += PGSQLGeneratedDef();
    // PostgreSQL refuses a default next to an identity or a generation expression, so a stored
    // default is passed over for such a column.
    if (!DefaultValue.isEmpty() && !IsPGGenerated())
        text += QStringLiteral(" default ") + GetDefValue();
    return text;
}

bool TFldData::IsPGGenerated() const
{
    return Identity || !GeneratedExpr.isEmpty();
}

// The expression is tested before the identity flag, so a column with both is written as generated
// from its expression. The parentheses around it are added here, unlike in MySQLTypeDef, which
// writes the expression as stored. For an identity, a kind other than D, an unset one included, is
// written as always.
QString TFldData::PGSQLGeneratedDef() const
{
    if (!GeneratedExpr.isEmpty())
        return QStringLiteral(" generated always as (") + GeneratedExpr + QStringLiteral(") stored");
    if (!Identity)
        return QString();
    QString text = GeneratedKind == u'D' ? QStringLiteral(" generated by default as identity")
                                         : QStringLiteral(" generated always as identity");
    // Its sequence's options that are not the server's own for the type:
    // an identity made on rows that hold ids starts where it is told.
    const QStringList options = IdentityGenerator ? PGSequenceOptionsSet(*IdentityGenerator) : QStringList();
    if (!options.isEmpty())
        text += QStringLiteral(" (") + options.join(u' ') + u')';
    return text;
}

// Tests Domain rather than FieldType, so a column that names a user type is written by that name
// whatever its basic type is. Parameters leave out the null rule and the check, which belong to
// columns and user types.
QString TFldData::ASATypeDef() const
{
    QString text;
    if (!Domain.isEmpty()) {
        text = QuoteIdent(Domain);
    } else {
        text = FieldTypeName(FieldType);
        // A length of 1 is what the server assumes and stays unwritten; 0 and negative lengths are
        // passed over as well.
        if (HasMSSQLLength(FieldType) && Length >= 2)
            text += InParens(Length);
        // Without its precision a NUMERIC column would take the server's
        // default one (30, 6).
        if ((FieldType == iftNumeric || FieldType == iftDecimal) && Precision > 0)
            text += u'(' + QString::number(Precision) + u',' + QString::number(Scale) + u')';
    }
    const bool param = IsParam();
    text += DefaultClause(*this);
    if (param && ParamMode == ioOut)
        text += QStringLiteral(" OUTPUT");
    if (!Collation.isEmpty())
        text += QStringLiteral(" COLLATE ") + Collation;
    if (Identity)
        text += QStringLiteral(" IDENTITY (") + QString::number(IdentitySeed) + QStringLiteral(", ") +
                QString::number(IdentityIncrement) + u')';
    if (RowGuidCol)
        text += QStringLiteral(" ROWGUIDCOL");
    if (!param)
        text += Nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    // The check kept with a column (or a user type) goes with it; the
    // catalogue keeps a user type's check with its word.
    if (!param && !Check.isEmpty()) {
        // Avoids writing CHECK twice: a stored check (a > 0) loses its first word, while (a > 0)
        // is used as it is. The sixth character must be a parenthesis or a blank, so that an
        // expression beginning with a name like checked is not cut. The size is tested first
        // because at(5) needs at least six characters.
        const QString check = Check.trimmed();
        const bool worded = check.startsWith(QLatin1String("check"), Qt::CaseInsensitive) && check.size() > 5 &&
                            (check.at(5) == u'(' || check.at(5).isSpace());
        text += QStringLiteral(" CHECK ") + (worded ? check.mid(5).trimmed() : check);
    }
    return text;
}

// The branches are tried in order, so a Java class wins over a domain and a domain over an
// expression. A computed column and a table type return at once, as neither goes on to the
// default, identity and null rule below.
QString TFldData::ASETypeDef() const
{
    QString text;
    if (!JavaClass.isEmpty()) {
        // The package is put in front here, so JavaClass holds only the class name: String gives
        // java.lang.String.
        text = QStringLiteral("java.lang.") + JavaClass + PrecisionScale(Precision, Scale);
    } else if (FieldType == iftDomain) {
        text = QuoteIdent(Domain);
    } else if (Computed()) {
        return QStringLiteral("AS ") + Body;
    } else if (FieldType == iftTable) {
        return QStringLiteral("TABLE");
    } else {
        text = SizedTypeName(*this);
    }
    const bool param = IsParam();
    text += DefaultClause(*this);
    // Both directions are declared with OUTPUT, because Transact-SQL has no separate word for a
    // parameter that is read as well as written.
    if (param && (ParamMode == ioOut || ParamMode == ioInout))
        text += QStringLiteral(" OUTPUT");
    if (!Collation.isEmpty())
        text += QStringLiteral(" COLLATE ") + Collation;
    if (Identity)
        text += QStringLiteral(" IDENTITY");
    if (!param)
        text += Nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    return text;
}

// Only a table type returns at once; the other branches fill in the type, and default, collation,
// identity and null rule are then added in one place. The null rule is left out for a computed
// column, whose expression decides it, and for a parameter.
QString TFldData::MSSQLTypeDef() const
{
    QString text;
    if (FieldType == iftDomain) {
        text = (DomainSchema.isEmpty() ? QString() : QuoteIdent(DomainSchema) + u'.') + QuoteIdent(Domain);
    } else if (Computed()) {
        text = QStringLiteral("AS ") + Body;
        if (Persisted)
            text += QStringLiteral(" PERSISTED");
    } else if (FieldType == iftXml) {
        text = QStringLiteral("XML");
        if (!XmlSchemaCollection.isEmpty())
            text += u' ' + XmlSchemaCollection;
    } else if (FieldType == iftTable) {
        return QStringLiteral("TABLE");
    } else {
        text = SizedTypeName(*this);
    }
    const bool param = IsParam();
    text += DefaultClause(*this);
    if (param && ParamMode == ioOut)
        text += QStringLiteral(" OUTPUT");
    // A user type takes no COLLATE clause in its definition, so a field owned by a domain goes
    // without it.
    if (!Collation.isEmpty() && !(Owner && Owner->ObjCode == ocDomain))
        text += QStringLiteral(" COLLATE ") + Collation;
    if (Identity) {
        text += QStringLiteral(" IDENTITY");
        // An identity cannot have an increment of 0, so 0 means that seed and increment are not
        // known, and the server's own (1, 1) applies. Seed 100 with increment 5 gives IDENTITY
        // (100, 5).
        if (IdentityIncrement != 0)
            text += QStringLiteral(" (") + QString::number(IdentitySeed) + QStringLiteral(", ") +
                    QString::number(IdentityIncrement) + u')';
    }
    if (RowGuidCol)
        text += QStringLiteral(" ROWGUIDCOL");
    if (!Computed() && !param)
        text += Nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    return text;
}

// Gives the type with its sizes but without default or null rule, which OracleTypeDef adds. The
// result can be empty for a virtual column of unknown type, which is why OracleTypeDef checks for
// an empty text before it puts a blank in front of the next clause.
QString TFldData::OracleDataType() const
{
    QString text = IsRef ? QStringLiteral("REF ") : QString();
    if (!Domain.isEmpty()) {
        // The type's name as its CREATE TYPE writes it.
        text += QuoteDottedIdent(Domain);
    } else if (FieldType == iftUnknown) {
        // A virtual column may leave its type to its expression.
        return IsOracleVirtual() ? text.trimmed() : text + FieldTypeName(FieldType);
    } else if (FieldType == iftIntervalYearToMonth && Precision > 0) {
        text += QStringLiteral("INTERVAL YEAR(") + QString::number(Precision) + QStringLiteral(") TO MONTH");
    } else if (FieldType == iftIntervalDayToSecond && (Precision > 0 || Scale > 0)) {
        // Precision holds the digits of the days and Scale those of the second's fraction: 3 and 2
        // give INTERVAL DAY(3) TO SECOND(2). A 0 leaves out just its own parentheses.
        text += QStringLiteral("INTERVAL DAY") + (Precision > 0 ? InParens(Precision) : QString()) +
                QStringLiteral(" TO SECOND") + (Scale > 0 ? InParens(Scale) : QString());
    } else {
        text += FieldTypeName(FieldType);
        switch (FieldType) {
        case iftVarchar:
        case iftChar:
        case iftVarChar2:
            // Length 20 gives (20 CHAR) with character semantics and (20) without, where the
            // server's own setting decides between bytes and characters.
            text += CharLengthSemantics ? u'(' + QString::number(Length) + QStringLiteral(" CHAR)") : InParens(Length);
            break;
        case iftNChar:
        case iftNVarChar:
        case iftNVarChar2:
        case iftRaw: text += InParens(Length); break;
        case iftFloat:
        case iftNumber:
        case iftNumeric:
        case iftDecimal:
        case iftURowID:
            // NUMBER(*,2): any precision, two fraction digits; a scale may
            // be negative (NUMBER(10,-2) rounds to hundreds).
            if (Precision > 0)
                text += Scale != 0 ? u'(' + QString::number(Precision) + u',' + QString::number(Scale) + u')'
                                   : InParens(Precision);
            else if (Scale != 0)
                text += QStringLiteral("(*,") + QString::number(Scale) + u')';
            break;
        case iftTimeStamp:
            // Six fraction digits are Oracle's default and are not written.
            if (Precision > 0)
                text += InParens(Precision);
            // The two zone clauses exclude each other; WITH TIME ZONE wins if both flags are set.
            if (WithTimeZone)
                text += QStringLiteral(" WITH TIME ZONE");
            else if (WithLocalTimeZone)
                text += QStringLiteral(" WITH LOCAL TIME ZONE");
            break;
        default: break;
        }
    }
    return text;
}

// Expression, identity and default exclude one another in Oracle, so the first that applies is
// written and the rest are passed over. An identity whose kind is neither A nor D falls through to
// the default.
QString TFldData::OracleTypeDef() const
{
    QString text = OracleDataType();
    // A virtual column has its expression and no default.
    if (IsOracleVirtual())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("GENERATED ALWAYS AS ") +
                GeneratedExpr + QStringLiteral(" VIRTUAL");
    else if (Identity && (GeneratedKind == u'A' || GeneratedKind == u'D'))
        text += OracleIdentityDef();
    else if (!DefaultValue.isEmpty())
        text += (text.isEmpty() ? QStringLiteral("DEFAULT ") : QStringLiteral(" DEFAULT ")) + GetDefValue();
    if (!Nullable)
        text += QStringLiteral(" NOT NULL");
    return text;
}

// Returns an empty text for anything but an identity of kind A or D. WithStart governs START WITH
// alone. Kind A with start 100, increment 5 and cache 20 gives GENERATED ALWAYS AS IDENTITY (START
// WITH 100 INCREMENT BY 5 CACHE 20). Without a generator, or when no option is set, the
// parentheses are left out and Oracle's own settings apply.
QString TFldData::OracleIdentityDef(bool WithStart) const
{
    if (!Identity || (GeneratedKind != u'A' && GeneratedKind != u'D'))
        return QString();
    QString text = GeneratedKind == u'A' ? QStringLiteral(" GENERATED ALWAYS AS IDENTITY")
                   : IdentityOnNull      ? QStringLiteral(" GENERATED BY DEFAULT ON NULL AS IDENTITY")
                                         : QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
    const TGnrData *g = IdentityGenerator.get();
    if (!g)
        return text;
    QStringList options;
    if (WithStart && !g->StartValue.isEmpty())
        options << QStringLiteral("START WITH ") + g->StartValue;
    if (!g->IncrementBy.isEmpty())
        options << QStringLiteral("INCREMENT BY ") + g->IncrementBy;
    // 1 is Oracle's minimum when none is given.
    if (!g->MinValue.isEmpty() && g->MinValue != u'1')
        options << QStringLiteral("MINVALUE ") + g->MinValue;
    if (!g->MaxValue.isEmpty())
        options << QStringLiteral("MAXVALUE ") + g->MaxValue;
    // A cache size rules out NOCACHE, so the flag is looked at only when no size is set.
    if (!g->Cache.isEmpty())
        options << QStringLiteral("CACHE ") + g->Cache;
    else if (g->NoCache)
        options << QStringLiteral("NOCACHE");
    if (g->Cycle)
        options << QStringLiteral("CYCLE");
    if (g->Order)
        options << QStringLiteral("ORDER");
    if (!options.isEmpty())
        text += QStringLiteral(" (") + options.join(u' ') + u')';
    return text;
}

QString TFldData::DB2TypeDef() const
{
    QString text;
    if (FieldType == iftDomain) {
        text = Domain;
    } else {
        text = FieldTypeName(FieldType);
        switch (FieldType) {
        case iftVarchar:
        case iftChar:
        case iftBlob:
        case iftClob:
            if (Length > 0)
                text += InParens(Length);
            break;
        case iftNumeric:
        case iftDecimal:
            if (Precision > 0)
                text += u'(' + QString::number(Precision) + u',' + QString::number(Scale) + u')';
            break;
        default: break;
        }
    }
    if (ForBitData)
        text += QStringLiteral(" FOR BIT DATA");
    // Logged and Compact have three states: 0 writes the NOT form, 1 the positive form, and any
    // other value writes nothing, which leaves the choice to the server. Logged 0 with Compact 1
    // gives NOT LOGGED COMPACT.
    if (Logged == 0)
        text += QStringLiteral(" NOT LOGGED");
    else if (Logged == 1)
        text += QStringLiteral(" LOGGED");
    if (Compact == 0)
        text += QStringLiteral(" NOT COMPACT");
    else if (Compact == 1)
        text += QStringLiteral(" COMPACT");
    if (!Nullable)
        text += QStringLiteral(" NOT NULL");
    // Kind A gives ALWAYS and D gives BY DEFAULT; an unset kind writes no generation clause at
    // all. An identity takes precedence over an expression.
    if (GeneratedKind == u'A' || GeneratedKind == u'D') {
        text += QStringLiteral(" GENERATED ") +
                (GeneratedKind == u'A' ? QStringLiteral("ALWAYS ") : QStringLiteral("BY DEFAULT "));
        // The identity's generator parameters join with the generators.
        text += Identity ? QStringLiteral("AS IDENTITY") : QStringLiteral("AS(") + GeneratedExpr + u')';
    }
    if (!DefaultValue.isEmpty())
        text += QStringLiteral(" WITH DEFAULT ") + GetDefValue();
    return text;
}

// Name plus type definition: the form that the column list of CREATE TABLE uses and that CreateDef
// puts after ADD.
QString TFldData::Def() const
{
    // A Transact-SQL parameter is a variable: "@name", which brackets would
    // turn into an identifier the server refuses there.
    const TDatabaseType db = GetDatabaseType();
    if ((db == dbMSSQL || db == dbSybaseASE) && ObjName.startsWith(u'@') && IsParam())
        return ObjName + u' ' + TypeDef();
    return GetObjFullName() + u' ' + TypeDef();
}

namespace {

// The table a column statement names: schema-qualified where the dialect
// qualifies it.
QString ColumnTable(const TFldData &Field)
{
    // The qualifier comes from the owner object, while the table name is the column's own copy. It
    // is Schema for Oracle, MS SQL, PostgreSQL and DB2 and OwnerName for ASA; the remaining
    // dialects, ASE and MySQL among them, get the bare table name.
    QString prefix;
    switch (Field.GetDatabaseType()) {
    case dbOracle:
    case dbMSSQL:
    case dbPostgreSQL:
    case dbDB2:
        if (Field.Owner && !Field.Owner->Schema.isEmpty())
            prefix = Field.QuoteIdent(Field.Owner->Schema) + u'.';
        break;
    case dbSybaseASA:
        if (Field.Owner && !Field.Owner->OwnerName.isEmpty())
            prefix = Field.QuoteIdent(Field.Owner->OwnerName) + u'.';
        break;
    default: break;
    }
    return prefix + Field.QuoteIdent(Field.TableName);
}

} // namespace

// ASE adds a NOT NULL column to a table only with a default for the rows
// it holds: a column that has none takes its type's empty value for them
// (FillValue), and loses that default again once it is added.
QString TFldData::ASEFillValue() const
{
    // An empty result means that no default is lent: on other servers, for nullable columns, for
    // those with a default, for identities and computed columns, and for fields that do not belong
    // to a table. A type missing from the list below also gives an empty text, and its column is
    // then added as it is.
    if (GetDatabaseType() != dbSybaseASE || Nullable || !GetDefValue().isEmpty() || Identity || Computed() ||
        !dynamic_cast<const TTblData *>(Owner))
        return QString();
    switch (FieldType) {
    case iftTinyInt:
    case iftSmallInt:
    case iftInteger:
    case iftBigInt:
    case iftBit:
    case iftNumeric:
    case iftDecimal:
    case iftFloat:
    case iftReal:
    case iftMoney:
    case iftSmallMoney: return QStringLiteral("0");
    case iftChar:
    case iftVarchar:
    case iftNChar:
    case iftNVarChar:
    case iftUniChar:
    case iftUniVarChar:
    case iftText:
    case iftUniText: return QStringLiteral("''");
    // Date and time types have no natural empty value, so existing rows get the moment at which
    // the script runs.
    case iftDate:
    case iftTime:
    case iftDateTime:
    case iftSmallDateTime: return QStringLiteral("getdate()");
    case iftBinary:
    case iftVarBinary: return QStringLiteral("0x00");
    default: return QString();
    }
}

// Takes back the default that CreateDef lent the column, which m_filled records. For a lent 0 the
// script holds the ADD with DEFAULT 0 NOT NULL and then REPLACE with DEFAULT NULL. The order
// matters, since before the ADD there is no column to change. Clearing the flag first keeps the
// statement from being written twice.
void TFldData::DoAfterCreate()
{
    TDbObj::DoAfterCreate();
    if (!m_filled)
        return;
    m_filled = false;
    if (TCustomSQLExec *exec = GetSQLExec())
        exec->Add(QStringLiteral("ALTER TABLE ") + ColumnTable(*this) + QStringLiteral(" REPLACE ") + QuoteIdent(ObjName) +
                      QStringLiteral(" DEFAULT NULL"),
                  stStatement, ObjName, dboField, odbAlter, TableName);
}

// More than a text builder: it also sets m_filled and may mark a default constraint as created.
// Calling it just to look at the text therefore changes what later steps write.
QString TFldData::CreateDef() const
{
    QString text = QStringLiteral("ALTER TABLE ") + ColumnTable(*this) + QStringLiteral(" ADD ") + Def();
    // The default has to stand before NOT NULL, and 9 is the length of those words with the blank
    // in front: qty INTEGER NOT NULL becomes qty INTEGER DEFAULT 0 NOT NULL. A definition that
    // does not end this way is left alone, and m_filled stays as it is.
    if (const QString fill = ASEFillValue(); !fill.isEmpty() && text.endsWith(QLatin1String(" NOT NULL"))) {
        text.insert(text.size() - 9, QStringLiteral(" DEFAULT ") + fill);
        m_filled = true;
    }
    // MySQL places a new column where the table has it: after the one
    // before it, which is there already (the columns are added in their
    // order), or first.
    if (GetDatabaseType() == dbMySQL)
        if (auto table = dynamic_cast<const TTblData *>(Owner)) {
            // With the columns id, name and city, a new city gives AFTER name and a new id gives
            // FIRST. If the name is not found, no place is written and MySQL puts the column at
            // the end.
            const int at = table->Fields.IndexOf(ObjName);
            if (at == 0)
                text += QStringLiteral(" FIRST");
            else if (at > 0)
                text += QStringLiteral(" AFTER ") + QuoteIdent(table->Fields.At(at - 1)->ObjName);
        }
    // MS SQL adds a NOT NULL column to a table with rows only together with
    // its default: the column's own default constraint goes with it.
    if (GetDatabaseType() == dbMSSQL && !Nullable)
        for (const auto &link : UsedBy) {
            // Only a default constraint on exactly this column qualifies; checks, keys and
            // constraints over several columns are left to their own creation.
            auto c = dynamic_cast<TCtrData *>(link->DependObj);
            if (c && c->CtType == ctDefault && c->Fields.size() == 1 &&
                c->Fields.first().compare(ObjName, Qt::CaseInsensitive) == 0) {
                text += u' ' + c->ConstraintDef(true);
                // Marked as created, so that a later step that asks the mark does not add the same
                // default a second time.
                c->SetObjCreated(true);
            }
        }
    return text;
}

// MS SQL needs the word COLUMN, as without it the name is taken for a constraint; Oracle takes the
// column in parentheses.
QString TFldData::DropDef() const
{
    switch (GetDatabaseType()) {
    case dbMSSQL:
        return QStringLiteral("ALTER TABLE ") + ColumnTable(*this) + QStringLiteral(" DROP COLUMN ") + QuoteIdent(ObjName);
    case dbOracle:
        return QStringLiteral("ALTER TABLE ") + ColumnTable(*this) + QStringLiteral(" DROP (") + QuoteIdent(ObjName) +
               u')';
    default:
        return QStringLiteral("ALTER TABLE ") + ColumnTable(*this) + QStringLiteral(" DROP ") + QuoteIdent(ObjName);
    }
}

// Sees to it that what the definition refers to exists: the domain first, then, for a computed
// column, the functions among its active links. Each is created only if its mark says that it is
// not there yet, since the column's own statement would fail without it.
void TFldData::DoBeforeCreate()
{
    if (DebugLog && Objs)
        Objs->DoLogNextLine(QStringLiteral("DoBedoreCreate1 / ") + QLatin1String(ClassName()) + QStringLiteral(": ") +
                            TableName + QStringLiteral(" / ") + ObjName);
    TDbObj::DoBeforeCreate();
    if (DebugLog && Objs)
        Objs->DoLogNextLine(QStringLiteral("DoBedoreCreate2 / ") + QLatin1String(ClassName()) + QStringLiteral(": ") +
                            TableName + QStringLiteral(" / ") + ObjName);
    if (FieldType == iftDomain && Objs)
        if (TDbObj *domain = Objs->FindObj(okDomains, Domain); domain && !domain->GetObjCreated())
            domain->CreateDependDef();
    if (Computed())
        for (auto &link : DependsOn)
            if (link->Active && link->DependObj && link->DependObj->ObjCode == ocFunction) {
                if (!link->DependObj->GetObjCreated())
                    link->DependObj->CreateDependDef();
                // Switched off so that later passes over the active links do not take up this
                // function again.
                link->Active = false;
            }
}

// Clears away what would make the server refuse the drop. Procedures are emptied rather than
// dropped, so other objects that call them still find them; computed columns, indexes, constraints
// and publications are dropped; other kinds are passed over with their link still active. Views
// come last and are found through the list of all views.
void TFldData::DoBeforeDrop()
{
    TCustomSQLExec *exec = GetSQLExec();
    const QString self = TableName + u'(' + ObjName + u')';
    // Counting by index and asking for the size on each round keeps the loop valid if a nested
    // drop adds links, which an iterator might not survive.
    for (size_t i = 0; i < UsedBy.size(); ++i) {
        TDependObj *link = UsedBy[i].get();
        TDbObj *o = link->DependObj;
        if (!link->Active || !o || o == Owner)
            continue;
        if (auto proc = dynamic_cast<TPrcData *>(o)) {
            // A body that is empty already needs no statement, yet its link is switched off below
            // all the same.
            if (proc->Body != proc->EmptyBody()) {
                if (exec)
                    exec->AddComment(GenComment(QStringLiteral("Empty ") + proc->ObjName + QStringLiteral(" for drop ") +
                                                self));
                proc->AssignEmptyBody(true);
            }
        } else if (auto col = dynamic_cast<TFldData *>(o); col && col->Computed()) {
            if (col->GetObjCreated()) {
                if (exec)
                    exec->AddComment(GenComment(QStringLiteral("Drop ") + col->TableName + u'(' + col->ObjName +
                                                QStringLiteral(") for drop ") + self));
                col->DropDependDef();
            }
        } else if (o->ObjCode == ocIndex || o->KindList() == okConstraints || o->ObjCode == ocPublication) {
            o->DropDependDef();
        } else {
            continue;
        }
        link->Active = false;
    }
    if (Objs) {
        const TObjList &views = Objs->Views();
        for (int i = 0; i < views.Count(); ++i) {
            // A view on the table is dropped whether or not it reads this column, since the links
            // tested here lead to the table as a whole. The link is switched off before the drop,
            // so that a nested pass does not reach the same view through it again.
            TDbObj *view = views.Object(i);
            for (auto &link : view->DependsOn)
                if (link->Active && link->DependObj && dynamic_cast<TTblData *>(link->DependObj) &&
                    link->DependObj->ObjName == TableName) {
                    link->Active = false;
                    view->DropDependDef();
                }
        }
    }
    TDbObj::DoBeforeDrop();
}

// A dropped column shifts the ones behind it. GenScriptTablDrop drops columns of the target's
// table, whereas the position step reads the flag of the master's; SetUpdFldPos carries it across
// through RefObj.
void TFldData::DoAfterDrop()
{
    TDbObj::DoAfterDrop();
    if (auto table = dynamic_cast<TTblData *>(Owner))
        table->SetUpdFldPos(true);
}

// Lets callers treat tables and views alike. Any other object, and null too, gives a null pointer,
// which the caller has to test for.
const TFldList *ColumnsOf(const TDbObj *Obj)
{
    if (auto t = dynamic_cast<const TTblData *>(Obj))
        return &t->Fields;
    if (auto v = dynamic_cast<const TViwData *>(Obj))
        return &v->Flds;
    return nullptr;
}

// --- TTblData -------------------------------------------------------------

TTblData::TTblData(TCustomObjs *Objs) : TDbObj(Objs), m_mySQLOptions(std::make_unique<TMySQLTableOptions>())
{
    ObjCode = ocTable;
    // Column lookup follows the name rule of this side; without Objs, names have to match exactly.
    Fields.CaseSensitive = !Objs || Objs->NameCase() == Qt::CaseSensitive;
}

TTblData::~TTblData() = default;

TFldData *TTblData::AddField(const QString &Name)
{
    return Fields.AddNew(this, Name);
}

bool TTblData::HasComputedColumns() const
{
    for (const auto &f : Fields)
        if (f->Computed())
            return true;
    return false;
}

bool TTblData::HasIdentity() const
{
    for (const auto &f : Fields)
        if (f->Identity)
            return true;
    return false;
}

void TTblData::SetUpdFldPos(bool Value)
{
    UpdFldPos = Value;
    // The counterpart needs to know as well, because a change can be noticed on either side while
    // the position step walks the master's tables only.
    if (auto other = dynamic_cast<TTblData *>(RefObj))
        other->UpdFldPos = true;
}

// Adds the computed columns that are still missing, each through its own CreateDependDef, so that
// the functions its expression uses are seen to first.
void TTblData::CreateComputedFields()
{
    for (const auto &f : Fields)
        if (f->Computed() && !f->GetObjCreated())
            f->CreateDependDef();
}

// Marks the target's views that read this table for re-creation. Views that are already gone, or
// that have no counterpart in the master, are passed over, as there would be nothing to make them
// again from.
void TTblData::SetViewsReCreateFlag()
{
    TCustomObjs *target = Objs ? Objs->GetObjsTarget() : nullptr;
    ForEachObjOf<TViwData>(target, okViews, [this](TViwData *view) {
        if (!view->GetObjCreated() || !view->RefObj)
            return;
        for (const auto &link : view->DependsOn) {
            const TDbObj *used = link->DependObj;
            // A link may lead to a part of a table, such as a column; its owner is then the table
            // to compare. One match is enough, hence the return below.
            if (used && used->OwnerObj())
                used = used->OwnerObj();
            if (dynamic_cast<const TTblData *>(used) && used->ObjName == ObjName) {
                view->SetReCreate(true);
                return;
            }
        }
    });
}

// CreateDef puts CREATE in front of this text, except for MySQL, which has MySQLCreateDef. With
// SkipComputedDef on, computed columns are left out of the list so that they can be added once the
// objects they need exist.
QString TTblData::TypeDef() const
{
    const TDatabaseType db = GetDatabaseType();
    QString text = (GlobalTemporary ? QStringLiteral("GLOBAL TEMPORARY ") : QString()) + QStringLiteral("TABLE ") +
                   GetObjFullName();
    if (db == dbInterBase && !ExternalFile.isEmpty())
        text += CRLF + QStringLiteral("EXTERNAL FILE ") + ScriptQuotedStr(ExternalFile, dbInterBase) + CRLF;
    if (db == dbOracle) {
        if (!OfType.isEmpty())
            text += QStringLiteral(" OF ") + OfType;
    }
    // A partition takes its columns from the partitioned table, so the text ends here without a
    // column list. One that is partitioned further still gets its own PARTITION BY.
    if (db == dbPostgreSQL && IsPartition()) {
        text += QStringLiteral(" PARTITION OF ") + PartitionParentName() + u' ' + PartitionBound;
        if (!PartitionBy.isEmpty())
            text += CRLF + QStringLiteral("PARTITION BY ") + PartitionBy;
        return text;
    }
    if (Fields.Count() > 0) {
        QString cols;
        for (const auto &f : Fields)
            if (!(SkipComputedDef && f->Computed()))
                cols += f->Def() + u',' + CRLF;
        if (db == dbMySQL)
            for (const auto &f : Fields)
                if (!f->KeyName.isEmpty())
                    cols += QStringLiteral("KEY ") + QuoteIdent(f->KeyName) + u'(' + QuoteIdent(f->ObjName) + u')' +
                            u',' + CRLF;
        // Each entry ends with a comma and a line break, three characters in all, and the last of
        // them has to go before the closing parenthesis.
        cols.chop(3);
        text += u'(' + cols + u')';
    }
    if (!AsQuery.isEmpty())
        text += CRLF + QStringLiteral("AS ") + AsQuery;
    if (db == dbPostgreSQL && !PartitionBy.isEmpty())
        text += CRLF + QStringLiteral("PARTITION BY ") + PartitionBy;
    if (WithOids)
        text += QStringLiteral(" WITH OIDS");
    if (OnCommit == tocDelete && db != dbSybaseASA)
        text += CRLF + QStringLiteral(" ON COMMIT DELETE ROWS");
    else if (OnCommit == tocPreserve)
        text += CRLF + QStringLiteral(" ON COMMIT PRESERVE ROWS");
    if (db == dbOracle) {
        // Gives each clause a line of its own and passes over empty ones, so optional parts such
        // as MoreStorage can be handed in without a test.
        auto line = [&text](const QString &part) {
            if (!part.isEmpty())
                text += CRLF + part;
        };
        if (!TableSpace.IsEmpty())
            line(TableSpace.Def());
        if (!TableSpaceName.isEmpty())
            line(QStringLiteral("TABLESPACE ") + TableSpaceName);
        if (Compress)
            line(QStringLiteral("COMPRESS"));
        if (NoLogging)
            line(QStringLiteral("NOLOGGING"));
        if (!Storage.isEmpty())
            line(QStringLiteral("STORAGE") + Storage);
        if (!Cluster.isEmpty())
            line(QStringLiteral("CLUSTER ") + Cluster);
        if (!Lob.isEmpty())
            line(QStringLiteral("LOB") + Lob);
        if (!StoreAs.isEmpty())
            line(QStringLiteral("STORE AS ") + StoreAs);
        // The nested table's storage follows the columns and the physical
        // attributes, as Oracle reads it.
        if (!NestedTable.isEmpty())
            line(QStringLiteral("NESTED TABLE ") + NestedTable + (MoreStorage.isEmpty() ? QString() : u' ' + MoreStorage));
        else
            line(MoreStorage);
        if (!PartitionColumns.isEmpty())
            line(QStringLiteral("PARTITION BY RANGE ") + PartitionColumns + u' ' + Partitions);
    }
    if (db == dbSybaseASE && !LockScheme.isEmpty())
        text += CRLF + QStringLiteral("LOCK ") + LockScheme.toUpper();
    if (db == dbMySQL)
        text += MySQLOptionsDef();
    return text;
}

// An option that is empty is not written and stays with the server's default. Each option brings
// its own line break in front, so the text can be attached directly behind the column list.
QString TTblData::MySQLOptionsDef() const
{
    QString text;
    if (!m_mySQLOptions->Engine.isEmpty())
        text += QStringLiteral("\r\nENGINE=") + m_mySQLOptions->Engine;
    if (!m_mySQLOptions->PackKeys.isEmpty())
        text += QStringLiteral("\r\nPACK_KEYS=") + m_mySQLOptions->PackKeys;
    if (!m_mySQLOptions->DefaultCharset.isEmpty())
        text += CRLF + QStringLiteral("DEFAULT CHARSET=") + m_mySQLOptions->DefaultCharset;
    return text;
}

// MySQL writes a table's keys and indexes inside its CREATE TABLE; they are
// then created with it.
QString TTblData::MySQLCreateDef() const
{
    // Keys and indexes are found by table name in the lists of the same side. Putting them into
    // the text also marks them as created, although the method is const, so a later step that asks
    // the mark leaves them out.
    QString text = QStringLiteral("CREATE TABLE ") + QuoteIdent(ObjName);
    if (Fields.Count() > 0) {
        QString body;
        for (const auto &f : Fields)
            body += f->Def() + u',' + CRLF;
        if (Objs) {
            const TObjList &constraints = Objs->Constraints();
            for (int i = 0; i < constraints.Count(); ++i) {
                auto c = dynamic_cast<TCtrData *>(constraints.Object(i));
                // Only primary and unique keys go inside the statement. The other kinds stay
                // unmarked for later; a foreign key, for one, may point at a table that is not
                // there yet.
                if (!c || c->TblName != ObjName || (c->CtType != ctPKey && c->CtType != ctUnique))
                    continue;
                const QString kind = c->CtType == ctPKey ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE");
                // An unnamed key on id gives PRIMARY KEY(id); one named pk_t has CONSTRAINT and
                // its quoted name in front of that.
                if (c->ObjName.isEmpty())
                    body += kind;
                else
                    body += QStringLiteral("CONSTRAINT ") + QuoteIdent(c->ObjName) + u' ' + kind;
                body += u'(' + c->GetFields() + u')' + u',' + CRLF;
                c->ObjCreated = true;
            }
            const TObjList &indexes = Objs->Indexes();
            for (int i = 0; i < indexes.Count(); ++i) {
                auto x = dynamic_cast<TIdxData *>(indexes.Object(i));
                if (!x || x->TblName != ObjName)
                    continue;
                body += (x->Unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("KEY ") +
                        QuoteIdent(x->ObjName) + u'(' + x->GetFlds() + u')' + u',' + CRLF;
                x->ObjCreated = true;
            }
        }
        body.chop(3);
        text += u'(' + body + u')';
    }
    text += MySQLOptionsDef();
    if (!PartitionBy.isEmpty())
        text += CRLF + MySQLPartitionDef();
    return text;
}

// Besides going into the script, this text is what CompareTables and MySQLPartitionAlter compare
// to see whether the partitioning differs. A PartitionBy of HASH(id) with a count of 4 gives
// PARTITION BY HASH(id) with PARTITIONS 4 on the next line; an unpartitioned table gives an empty
// text.
QString TTblData::MySQLPartitionDef() const
{
    if (PartitionBy.isEmpty())
        return QString();
    QString text = QStringLiteral("PARTITION BY ") + PartitionBy;
    if (PartitionCount > 0)
        text += CRLF + QStringLiteral("PARTITIONS ") + QString::number(PartitionCount);
    if (!PartitionList.isEmpty())
        text += CRLF + u'(' + PartitionList.join(u',' + CRLF + u' ') + u')';
    return text;
}

QString TTblData::CreateDef() const
{
    if (GetDatabaseType() == dbMySQL)
        return MySQLCreateDef();
    return QStringLiteral("CREATE ") + TypeDef();
}

// Only the parent's bare name is kept, so it is taken to lie in the partition's own schema.
QString TTblData::PartitionParentName() const
{
    return (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') + QuoteIdent(PartitionOf);
}

// A partition goes with its partitioned table, which the script may have
// dropped before.
QString TTblData::DropDef() const
{
    if (GetDatabaseType() == dbPostgreSQL && IsPartition())
        return QStringLiteral("DROP TABLE IF EXISTS ") + GetObjFullName();
    return QStringLiteral("DROP TABLE ") + GetObjFullName();
}

// Works in two stages around SkipComputedDef. The first call creates the table; a call on a table
// that already exists adds only its missing computed columns, and only while SkipComputedDef is
// off. GenScriptTablCreate uses both stages, one right after the other.
void TTblData::CreateDependDef()
{
    TCustomSQLExec *exec = GetSQLExec();
    if (GetObjCreated()) {
        if (!SkipComputedDef)
            for (const auto &f : Fields)
                if (f->Computed() && !f->GetObjCreated() && !f->UseOfActive()) {
                    f->CreateDependDef();
                    SetUpdFldPos(true);
                }
        return;
    }
    DoBeforeCreate();
    // Asked again because the preparation may have created this very table by way of another
    // object that needs it; a second CREATE TABLE would fail.
    if (GetObjCreated())
        return;
    if (exec) {
        exec->Add(CreateDef(), stStatement, ObjName, dboTable, odbCreate);
        exec->AddComment(CRLF);
    }
    SetObjCreated(true);
    DoAfterCreate();
}

// Creates the partitioned table first and then marks the columns that the CREATE TABLE text will
// hold. The test on SkipComputedDef has to match the one in TypeDef: a computed column left out
// there must stay unmarked here, or the later steps would take it for present and not add it.
void TTblData::DoBeforeCreate()
{
    if (DebugLog && Objs)
        Objs->DoLogNextLine(QLatin1String(ClassName()) + QStringLiteral(": ") + ObjName);
    // A partition comes after its partitioned table.
    if (IsPartition() && Objs)
        if (auto parent = dynamic_cast<TTblData *>(Objs->FindObj(okTables, PartitionOf)); parent && parent != this &&
                                                                                           !parent->GetObjCreated()) {
            // The parent is created under this table's setting and gets its own back afterwards.
            // Otherwise a parent could write its computed columns while they are still being held
            // back for the partition.
            const bool skip = parent->SkipComputedDef;
            parent->SetSkipComputedDef(SkipComputedDef);
            parent->CreateDependDef();
            parent->SetSkipComputedDef(skip);
        }
    for (const auto &f : Fields)
        if (!(SkipComputedDef && f->Computed()))
            f->SetObjCreated(true);
    // Computed columns written inside CREATE TABLE do not pass through a CreateDependDef of their
    // own, so their domains and functions are seen to here.
    if (!SkipComputedDef)
        for (const auto &f : Fields)
            if (f->Computed())
                f->DoBeforeCreate();
}

// Drops triggers and indexes by table name, then the constraints, publications and computed
// columns linked through UsedBy, and last lets the table's own computed columns clear away their
// dependents. The table's columns get no statement of their own at this point, as they go with the
// table.
void TTblData::DoBeforeDrop()
{
    if (Objs) {
        const TObjList &triggers = Objs->Triggers();
        for (int i = 0; i < triggers.Count(); ++i)
            if (auto t = dynamic_cast<TTrgData *>(triggers.Object(i)); t && t->GetObjCreated() && t->OwnName == ObjName)
                t->DropDependDef();
        const TObjList &indexes = Objs->Indexes();
        for (int i = 0; i < indexes.Count(); ++i)
            if (auto x = dynamic_cast<TIdxData *>(indexes.Object(i)); x && x->TblName == ObjName)
                x->DropDependDef();
    }
    for (size_t i = 0; i < UsedBy.size(); ++i) {
        TDependObj *link = UsedBy[i].get();
        TDbObj *o = link->DependObj;
        if (!link->Active || !o)
            continue;
        // A table linked to itself has nothing extra to drop; the link is just switched off.
        if (o == this) {
            link->Active = false;
        } else if (o->KindList() == okConstraints || o->ObjCode == ocPublication) {
            o->DropDependDef();
            link->Active = false;
        } else if (auto col = dynamic_cast<TFldData *>(o); col && col->Computed()) {
            col->DropDependDef();
        }
    }
    for (const auto &f : Fields)
        if (f->Computed() && f->GetObjCreated())
            f->DoBeforeDrop();
    TDbObj::DoBeforeDrop();
}

// --- table and column steps ------------------------------------------------

namespace dbcTables {

namespace {

// A side that is not there is passed over, as are entries that are no TTblData. The steps below
// can therefore use their table pointer without a test.
template <typename F>
void ForEachTable(TCustomObjs *Side, F f)
{
    if (!Side)
        return;
    const TObjList &tables = Side->Tables();
    for (int i = 0; i < tables.Count(); ++i)
        if (auto t = dynamic_cast<TTblData *>(tables.Object(i)))
            f(t);
}

void Comment(TCustomSQLExec *Exec, const TDbObj *Obj, const QString &Text)
{
    Exec->AddComment(Obj->GenComment(Text));
}

// A computed column is judged by its expression alone, since its type follows from it. Two domain
// columns compare the domain's name, plain ones the type text and the storage length; both also
// need the same null rule and default. VARCHAR(20) against VARCHAR(30) differs in the text, and a
// domain in the master against a plain type in the target is a difference even if the domain
// stands for that type.
bool SameColumn(const TFldData &a, const TFldData &b)
{
    if (a.Computed())
        return a.Body == b.Body;
    const bool sameClauses = a.Nullable == b.Nullable && a.GetDefValue() == b.GetDefValue();
    if (a.FieldType == iftDomain && b.FieldType == iftDomain)
        return a.SameName(a.Domain, b.Domain) && sameClauses;
    return a.FieldType != iftDomain && a.FieldTypeDef() == b.FieldTypeDef() && a.StorageLength == b.StorageLength &&
           a.SameName(a.Domain, b.Domain) && sameClauses;
}

} // namespace

namespace {

// ASE: the master names a locking scheme the target does not have (or does
// not name). A master that names none leaves the target's as it is: a
// script without LOCK takes the server's default, which the script cannot
// know.
bool LockSchemeChanges(const TTblData &Master, const TTblData &Target)
{
    // Case does not count: DATAROWS against datarows is no change, while DATAROWS against an empty
    // name is one.
    return !Master.LockScheme.isEmpty() && Master.LockScheme.compare(Target.LockScheme, Qt::CaseInsensitive) != 0;
}

} // namespace

// Has to run before the steps below. For a table on both sides it marks the table and its shared
// columns as present, notes each column's position on the other side and sums up the differences
// in IsEqual. A master table without a counterpart is left unmarked, which is how the create step
// finds it.
void CompareTables(TCustomDBComparer *Comparer)
{
    const TDatabaseType db = Comparer->DatabaseType;
    ForEachTable(Comparer->GetMObjs(), [db](TTblData *table) {
        auto other = dynamic_cast<TTblData *>(table->RefObj);
        if (!other)
            return;
        table->ExistsInTarget = true;
        table->SetObjCreated(true);
        bool equal = table->Description == other->Description;
        // Each of these tests is tied to the databases it applies to, so that a property that
        // plays no part on the server at hand cannot make a table look changed.
        if ((db == dbInterBase || db == dbSybaseASA || db == dbMSSQL) &&
            (table->GlobalTemporary != other->GlobalTemporary || table->OnCommit != other->OnCommit))
            equal = false;
        if (db == dbMySQL && table->MySQLOptions()->Engine != other->MySQLOptions()->Engine)
            equal = false;
        if (db == dbSybaseASE && LockSchemeChanges(*table, *other))
            equal = false;
        if (db == dbPostgreSQL &&
            (table->PartitionBy != other->PartitionBy || table->PartitionOf != other->PartitionOf ||
             table->PartitionBound != other->PartitionBound))
            equal = false;
        if (db == dbMySQL && table->MySQLPartitionDef() != other->MySQLPartitionDef())
            equal = false;
        for (const auto &f : table->Fields) {
            const int i = other->Fields.IndexOf(f->ObjName);
            // The target lacks the column: it gets no mark here and is picked up by
            // GenScriptTblFldCreate. The loop goes on, because the remaining columns still need
            // their marks.
            if (i < 0) {
                equal = false;
                continue;
            }
            TFldData *o = other->Fields.At(i);
            f->ExistsInTarget = true;
            f->SetObjCreated(true);
            o->SetObjCreated(true);
            f->RefPosition = o->Position;
            o->RefPosition = f->Position;
            f->IsEqual = SameColumn(*f, *o);
            o->IsEqual = f->IsEqual;
            equal = equal && f->IsEqual;
            // ASE and SQL Server: a rule bound otherwise (written by the
            // binding step).
            if ((db == dbSybaseASE || db == dbMSSQL) && f->BoundRule.compare(o->BoundRule, Qt::CaseInsensitive) != 0)
                equal = false;
        }
        // A column that only the target has does not lower this mark; GenScriptTablDrop finds it
        // without asking IsEqual.
        table->IsEqual = equal;
    });
}

void GenScriptTablCreate(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    bool any = false;
    TTblData *last = nullptr;
    ForEachTable(Comparer->GetMObjs(), [&](TTblData *table) {
        if (table->NoDDL || table->GetObjCreated())
            return;
        // The heading is written before the first table that is created, so a script without new
        // tables stays free of it.
        if (!any)
            Comment(exec, table, QStringLiteral("Create Table..."));
        any = true;
        last = table;
        // The first call creates the table without its computed columns; the second finds the
        // table created and adds them. An expression may use a function that itself reads the
        // table, so the table has to be there before the column.
        table->SetSkipComputedDef(true);
        table->CreateDependDef();
        table->SetSkipComputedDef(false);
        table->CreateDependDef();
        if (descriptions) {
            if (!table->Description.isEmpty())
                exec->AddDescription(table);
            // A computed column's own creation wrote its description.
            for (const auto &f : table->Fields)
                if (!f->Computed() && !f->Description.isEmpty())
                    exec->AddDescription(f.get());
        }
    });
    if (any)
        exec->AddComment(CRLF);
}

// Goes over the tables twice. The first pass adds the plain columns of tables that exist on both
// sides; the second takes what is still missing, computed columns included, so that their
// expressions find the new plain columns in place.
void GenScriptTblFldCreate(TCustomDBComparer *Comparer)
{
    for (bool firstPass : {true, false}) {
        ForEachTable(Comparer->GetMObjs(), [firstPass](TTblData *table) {
            if (table->NoDDL || (firstPass && !table->RefObj))
                return;
            // A partition's columns are its partitioned table's.
            if (auto other = dynamic_cast<TTblData *>(table->RefObj); other && other->IsPartition())
                return;
            table->SetSkipComputedDef(firstPass);
            for (const auto &f : table->Fields) {
                if (f->NoDDL || f->GetObjCreated() || (firstPass && f->Computed()))
                    continue;
                // A column that fails with an exception is reported and the remaining ones are
                // still tried. The flag is raised after the creation, so a failed column does not
                // ask for new positions.
                try {
                    f->CreateDependDef();
                    table->SetUpdFldPos(true);
                } catch (const std::exception &e) {
                    dbcMsg::ShowMessage(QStringLiteral("Create field: ") + table->ObjName + u'/' + f->ObjName +
                                        QStringLiteral(": ") + QString::fromUtf8(e.what()));
                }
            }
            table->SetSkipComputedDef(false);
        });
    }
}

namespace {

// PostgreSQL partitions: a partition whose bound or partitioned table
// changed is detached and attached again with its rows (which the server
// checks against the new bound); a table becomes a partition by being
// attached. A partitioning cannot change in place, nor can a partition
// become a table of its own without its columns being read: the
// comparison says so.
void PgPartitionAlter(TCustomDBComparer *Comparer, TTblData *Table, TTblData *Other)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    // The error does not end the work: a table that is itself a partition can still have its bound
    // or its parent changed below.
    if (Table->PartitionBy != Other->PartitionBy)
        Comparer->DoCompareError(QStringLiteral("Table %1 cannot change its partitioning in place (%2 -> %3).")
                                     .arg(Table->ObjName,
                                          Other->PartitionBy.isEmpty() ? QStringLiteral("none") : Other->PartitionBy,
                                          Table->PartitionBy.isEmpty() ? QStringLiteral("none") : Table->PartitionBy));
    if (Table->PartitionOf == Other->PartitionOf && Table->PartitionBound == Other->PartitionBound)
        return;
    if (!Table->IsPartition()) {
        Comparer->DoCompareError(QStringLiteral("Partition %1 of %2 cannot become a table of its own in place.")
                                     .arg(Table->ObjName, Other->PartitionOf));
        return;
    }
    // DETACH names the old parent and ATTACH the new one, so a changed bound and a move to another
    // parent take the same two statements. DETACH has to come first, as a table can be attached to
    // one parent at a time. A plain table has nothing to detach and is only attached.
    if (Other->IsPartition())
        exec->Add(QStringLiteral("ALTER TABLE ") + Other->PartitionParentName() + QStringLiteral(" DETACH PARTITION ") +
                      Other->GetObjFullName(),
                  stStatement, Table->ObjName, dboTable, odbAlter);
    exec->Add(QStringLiteral("ALTER TABLE ") + Table->PartitionParentName() + QStringLiteral(" ATTACH PARTITION ") +
                  Table->GetObjFullName() + u' ' + Table->PartitionBound,
              stStatement, Table->ObjName, dboTable, odbAlter);
}

// MySQL partitions: the partitions added at the end of a range or list
// partitioning are added (ADD PARTITION); any other change partitions the
// table anew (PARTITION BY ...), which keeps its rows (the server moves
// them, and refuses a row no partition takes); a table that is no longer
// partitioned keeps its rows too (REMOVE PARTITIONING).
void MySQLPartitionAlter(TCustomDBComparer *Comparer, TTblData *Table, TTblData *Other)
{
    const QString wanted = Table->MySQLPartitionDef();
    if (wanted == Other->MySQLPartitionDef())
        return;
    const QString head = QStringLiteral("ALTER TABLE ") + Table->QuoteIdent(Table->ObjName);
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const auto add = [&](const QString &Text) { exec->Add(head + Text, stStatement, Table->ObjName, dboTable, odbAlter); };
    if (wanted.isEmpty()) {
        add(QStringLiteral(" REMOVE PARTITIONING"));
        return;
    }
    // Only range and list partitionings can grow at the end without touching the rows already
    // stored. The test looks at the upper-case start of the text, so RANGE COLUMNS passes as well.
    const bool ranged = Table->PartitionBy.startsWith(QLatin1String("RANGE")) ||
                        Table->PartitionBy.startsWith(QLatin1String("LIST"));
    bool appended = ranged && Table->PartitionBy == Other->PartitionBy && Table->PartitionCount == Other->PartitionCount &&
                    !Other->PartitionList.isEmpty() && Table->PartitionList.size() > Other->PartitionList.size();
    // Each partition of the target must stand at the same place in the master's list. With p0, p1
    // in the target and p0, p1, p2 in the master only p2 is added; p0, p2, p1 breaks at the second
    // entry, and the table is partitioned anew.
    for (qsizetype i = 0; appended && i < Other->PartitionList.size(); ++i)
        appended = Table->PartitionList.at(i) == Other->PartitionList.at(i);
    if (appended) {
        add(QStringLiteral(" ADD PARTITION (") + Table->PartitionList.mid(Other->PartitionList.size()).join(QStringLiteral(", ")) +
            u')');
        return;
    }
    add(CRLF + wanted);
}

} // namespace

// Works in three parts: changes to the table itself, then the changes to its columns, then a look
// at the column order. Tables that CompareTables found equal are passed over in the first part,
// but their column order is still checked, since IsEqual takes no account of positions.
void GenScriptTablAlter(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool descriptions = Comparer->CompareObjects.contains(coDescription);
    ForEachTable(Comparer->GetMObjs(), [&](TTblData *table) {
        auto other = dynamic_cast<TTblData *>(table->RefObj);
        if (!other || !table->ExistsInTarget || table->IsEqual)
            return;
        if (descriptions && table->Description != other->Description)
            exec->AddDescription(table);
        if (table->GlobalTemporary != other->GlobalTemporary) {
            // Re-creating a table loses its rows: only a temporary target,
            // which keeps none, may be re-created as a plain table.
            if (!other->GlobalTemporary) {
                Comparer->DoCompareError(QStringLiteral("Table %1 cannot be changed from a plain table to a global "
                                                        "temporary one: its rows would be lost.")
                                             .arg(table->ObjName));
                return;
            }
            // Both statements are recorded under dboTable with their operation, from which
            // ColumnOrderAfterScript learns that the columns now stand in the master's order.
            // Clearing the marks of the old columns below keeps GenScriptTablDrop from dropping
            // them once more.
            exec->Add(other->DropDef(), stStatement, other->ObjName, dboTable, odbDrop);
            exec->Add(table->Def(), stStatement, table->ObjName, dboTable, odbCreate);
            // The columns only the old table had went with it.
            for (const auto &o : other->Fields)
                if (!o->RefObj)
                    o->ObjCreated = false;
            // The new table starts without descriptions, so those of its columns are written
            // again, including the ones that did not change.
            if (descriptions)
                for (const auto &f : table->Fields)
                    if (!f->Description.isEmpty())
                        exec->AddDescription(f.get());
        }
        if (Comparer->DatabaseType == dbMySQL) {
            const QString &engine = table->MySQLOptions()->Engine;
            const QString &otherEngine = other->MySQLOptions()->Engine;
            // The engine changes only when both sides name one. An unnamed engine is the server's
            // default, which cannot be told from here.
            if (!engine.isEmpty() && !otherEngine.isEmpty() && engine != otherEngine)
                exec->Add(QStringLiteral("ALTER TABLE ") + table->QuoteIdent(table->ObjName) +
                              QStringLiteral(" ENGINE=") + engine,
                          stStatement, table->ObjName, dboTable, odbAlter);
        }
        if (Comparer->DatabaseType == dbPostgreSQL)
            PgPartitionAlter(Comparer, table, other);
        if (Comparer->DatabaseType == dbMySQL)
            MySQLPartitionAlter(Comparer, table, other);
        // A table re-created above has its scheme already.
        if (Comparer->DatabaseType == dbSybaseASE && table->GlobalTemporary == other->GlobalTemporary &&
            LockSchemeChanges(*table, *other))
            exec->Add(QStringLiteral("ALTER TABLE ") + table->GetObjFullName() + QStringLiteral(" LOCK ") +
                          table->LockScheme.toUpper(),
                      stStatement, table->ObjName, dboTable, odbAlter);
    });
    dbcColumns::GenScriptColumnsAlter(Comparer);
    ForEachTable(Comparer->GetMObjs(), [](TTblData *table) {
        auto other = dynamic_cast<TTblData *>(table->RefObj);
        // Only tables with the same set of columns are of interest; where one was added or
        // dropped, those steps raise the flag themselves. The order a, b, c against a, c, b raises
        // it, because b and c have a different Position on each side.
        if (!other || other->Fields.Count() != table->Fields.Count())
            return;
        bool moved = false;
        for (const auto &f : table->Fields) {
            const TFldData *o = other->Fields.Find(f->ObjName);
            if (!o)
                return;
            moved = moved || o->Position != f->Position;
        }
        if (moved)
            table->SetUpdFldPos(true);
    });
}

// Goes over the target's tables twice: first for single columns the master no longer has, in
// tables that stay, then for whole tables without a counterpart. Each round writes its own
// heading, and only if it drops something.
void GenScriptTablDrop(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    bool any = false;
    ForEachTable(Comparer->GetTObjs(), [&](TTblData *table) {
        auto master = dynamic_cast<TTblData *>(table->RefObj);
        // A table that becomes a partition keeps its columns: they are the
        // partitioned table's.
        if (table->NoDDL || !master || master->IsPartition())
            return;
        bool dropped = false;
        for (const auto &f : table->Fields) {
            // A column whose mark is cleared is gone already, for example with a table that
            // GenScriptTablAlter re-created, and a second drop would fail.
            if (!f->GetObjCreated() || master->Fields.IndexOf(f->ObjName) >= 0)
                continue;
            if (!any)
                Comment(exec, table, QStringLiteral("Drop table-fields..."));
            any = dropped = true;
            f->DropDependDef();
            master->SetUpdFldPos(true);
        }
        // DB2 leaves a table whose columns were dropped waiting for a
        // reorganisation before anything else may use it.
        if (dropped && table->GetDatabaseType() == dbDB2)
            exec->Add(QStringLiteral("CALL SYSPROC.ADMIN_CMD('REORG TABLE ") + table->GetObjFullName() +
                          QStringLiteral("')"),
                      stStatement, table->ObjName, dboTable, odbAlter);
    });
    if (any)
        exec->AddComment(CRLF);
    any = false;
    ForEachTable(Comparer->GetTObjs(), [&](TTblData *table) {
        if (table->RefObj || !table->GetObjCreated())
            return;
        // The reconnect and the heading are written once, ahead of the first table.
        if (!any) {
            exec->AddReConnect();
            Comment(exec, table, QStringLiteral("Drop tables..."));
        }
        any = true;
        table->DropDependDef();
    });
    if (any)
        exec->AddComment(CRLF);
}

namespace {

// The columns of the target table in the order the script so far leaves
// them: its columns as read, less those the script dropped, with those it
// added (or re-created) at the end in the order it added them.
QStringList ColumnOrderAfterScript(TCustomSQLExec *Exec, const TTblData *Table)
{
    // Replays the statements already in the script, so it has to be called after the steps that
    // add and drop columns. Starting from a, b, c, a drop of b and an added d leave a, c, d.
    QStringList order;
    const auto *target = dynamic_cast<const TTblData *>(Table->RefObj);
    if (target)
        for (const auto &f : target->Fields)
            order << f->ObjName;
    for (int i = 0; i < Exec->GetStatementsCount(); ++i) {
        const TStatement *s = Exec->GetStatement(i);
        // A DROP empties the order and the CREATE after it fills in the master's columns. Column
        // statements further on in the script are still applied to that list.
        if (s->ObjType == dboTable && s->ObjName == Table->ObjName &&
            (s->Operation == odbCreate || s->Operation == odbDrop)) {
            // The table made anew: its columns are the master's.
            order.clear();
            if (s->Operation == odbCreate)
                for (const auto &f : Table->Fields)
                    order << f->ObjName;
            continue;
        }
        if (s->ObjType != dboField || s->OwnName != Table->ObjName)
            continue;
        if (s->Operation == odbDrop) {
            order.removeAll(s->ObjName);
        } else if (s->Operation == odbCreate) {
            // Taken out first, because a column dropped and added again moves to the end and must
            // not stand in the list twice.
            order.removeAll(s->ObjName);
            order << s->ObjName;
        }
    }
    return order;
}

// The master's columns that need a POSITION statement, in the order the
// statements are written (the master's): each one out of place is moved
// into place, which shifts the ones after it.
QStringList ColumnMoves(TCustomSQLExec *Exec, const TTblData *Table)
{
    // Plays each move through on the list, so that a column that was merely shifted is not taken
    // for one out of place. With a, b, c, d wanted and a, c, d, b present, b goes to index 1,
    // after which c and d fit: one move where a plain comparison of positions would count three.
    QStringList order = ColumnOrderAfterScript(Exec, Table);
    QStringList moves;
    for (int i = 0; i < Table->Fields.Count(); ++i) {
        const QString &name = Table->Fields.At(i)->ObjName;
        if (i < order.size() && order.at(i) == name)
            continue;
        moves << name;
        order.removeAll(name);
        // The wanted index can lie past the end when the list is shorter than the master's, so it
        // is capped at the list's length.
        order.insert(std::min<qsizetype>(i, order.size()), name);
    }
    return moves;
}

} // namespace

// Belongs after the steps that add, drop and alter columns, because ColumnMoves reads the script
// written so far. MS SQL has no statement that moves a column, so the work goes to a step that
// re-creates the table; InterBase gets its own statements below, and other servers are left as
// they are. Both ways need their compare option switched on.
void GenScriptTblFldPosition(TCustomDBComparer *Comparer)
{
    if (Comparer->DatabaseType == dbMSSQL) {
        if (Comparer->MSSQLServerOptions.MSSQLCompareOptions()->UpdateColumnPosition)
            dbcColumns::MSSQLUpdateColumnPositionRecreateTable(Comparer);
        return;
    }
    if (Comparer->DatabaseType != dbInterBase ||
        !Comparer->IBServerOptions.IBCompareOptions()->UpdateFieldPosition)
        return;
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool oldServer = Comparer->IBServerOptions.GetServerVersion() < st_InterBase_6x;
    ForEachTable(Comparer->GetMObjs(), [&](TTblData *table) {
        if (table->NoDDL || !table->UpdFldPos)
            return;
        // ALTER ... POSITION moves one column and shifts the others: only
        // the columns out of place move. Old servers take absolute
        // numbers written into the catalogue, every column's.
        const QStringList moves = oldServer ? QStringList() : ColumnMoves(exec, table);
        // The statements follow the master's order, the same in which ColumnMoves played them
        // through; in another order the shifts would lead to a different result.
        for (int i = 0; i < table->Fields.Count(); ++i) {
            const TFldData *f = table->Fields.At(i);
            if (!oldServer && !moves.contains(f->ObjName))
                continue;
            // The number counts from 1 and the index from 0, so the column at index 1 gets
            // POSITION 2.
            const QString number = QString::number(i + 1);
            const QString text =
                oldServer ? QStringLiteral("UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = ") + number + CRLF +
                                QStringLiteral(" WHERE RDB$RELATION_NAME = ") +
                                ScriptQuotedStr(table->ObjName, dbInterBase) + QStringLiteral(" AND RDB$FIELD_NAME = ") +
                                ScriptQuotedStr(f->ObjName, dbInterBase)
                          : QStringLiteral("ALTER TABLE ") + table->QuoteIdent(table->ObjName) +
                                QStringLiteral(" ALTER COLUMN ") + f->QuoteIdent(f->ObjName) +
                                QStringLiteral(" POSITION ") + number;
            exec->Add(text, stStatement, f->ObjName, dboField, odbAlter, table->ObjName);
        }
        if (oldServer)
            Comparer->ConversionNotes << QStringLiteral("Column positions of %1 written into RDB$RELATION_FIELDS")
                                             .arg(table->ObjName);
        // Cleared once the statements are written, so that a second run adds nothing for this
        // table unless a new change raises the flag again.
        table->UpdFldPos = false;
    });
}

} // namespace dbcTables
