/*
 * Turns user-defined types, domains and PostgreSQL conversions into CREATE and DROP statements for
 * the dialect of their model, and writes the upgrade script's steps for them. The steps walk the
 * master's objects, where RefObj points to the target's counterpart: an object without one is
 * created, a pair is compared and altered. The drop step walks the target's objects instead and
 * takes those that have no counterpart. What a domain is made of (type, check, default,
 * nullability) sits in an ordinary column object, so the column code writes and compares it. Enum
 * labels have a step of their own, which has to run before the script's transaction opens.
 */
#include "dbcComp_Dmn.h"

#include "dbcCompColumn.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"
#include "dbcDBComparer.h"
#include "dbcMsgMngr.h"
#include "dbcRecreateSteps.h"

#include <QtCore/QMap>

// --- TPGTypeOptions ----------------------------------------------------------

QString TPGTypeOptions::Def() const
{
    // Three exclusive forms, tested in this order: enum labels, then composite attributes, then
    // the option list of a base type. Once labels or attributes are present, the options below are
    // not written.
    if (!EnumLabels.isEmpty()) {
        QStringList labels;
        for (const QString &l : EnumLabels)
            labels << ScriptQuotedStr(l, dbPostgreSQL);
        return QStringLiteral(" AS ENUM (") + labels.join(QStringLiteral(", ")) + u')';
    }
    if (CompositeAttributes.Count() > 0) {
        QStringList attributes;
        for (const auto &a : CompositeAttributes)
            attributes << a->Def();
        return QStringLiteral(" AS (") + CRLF + attributes.join(u',' + CRLF) + u')';
    }
    QStringList options;
    // The function names go out as they are held, without quoting; an empty name leaves its option
    // out.
    const std::pair<const char *, const QString *> functions[] = {
        {"INPUT = ", &Input}, {"OUTPUT = ", &Output}, {"RECEIVE = ", &Receive}, {"SEND = ", &Send}, {"ANALYZE = ", &Analyze}};
    for (const auto &[word, name] : functions)
        if (!name->isEmpty())
            options << QLatin1String(word) + *name;
    // Minus one means no length was given, so any other value, zero included, is written.
    if (InternalLength != -1)
        options << QStringLiteral("INTERNALLENGTH = ") + QString::number(InternalLength);
    if (ExternalLength != -1)
        options << QStringLiteral("EXTERNALLENGTH = ") + QString::number(ExternalLength);
    if (PassedByValue)
        options << QStringLiteral("PASSEDBYVALUE");
    if (Alignment != iftUnknown)
        options << QStringLiteral("ALIGNMENT = ") + FieldTypeName(Alignment).toLower();
    if (!Storage.isEmpty())
        options << QStringLiteral("STORAGE = ") + Storage;
    if (!Default.isEmpty())
        options << QStringLiteral("DEFAULT = ") + Default;
    if (Element)
        options << QStringLiteral("ELEMENT = ") + Element->Def();
    if (!Delimiter.isEmpty())
        options << QStringLiteral("DELIMITER = ") + ScriptQuotedStr(Delimiter, dbPostgreSQL);
    return u'(' + CRLF + options.join(u',' + CRLF) + u')';
}

// --- TDmnData -------------------------------------------------------------------

TDmnData::TDmnData(TCustomObjs *Objs)
    : TDbObj(Objs), m_typeColumn(std::make_unique<TFldData>(Objs)), m_pgOptions(std::make_unique<TPGTypeOptions>(this))
{
    ObjCode = ocDomain;
    // The type column belongs to the domain and not to a table. Code that looks for the table of a
    // column through Owner with a dynamic_cast gets null for this one.
    m_typeColumn->Owner = this;
}

TDmnData::~TDmnData() = default;

// Recognised by the base type name alone, compared with exact case. Def and DropDef both rely on
// it, so the two statements stay in step.
bool TDmnData::GetXmlSchemaCollection() const
{
    return BaseTypeName == QLatin1String("XML SCHEMA COLLECTION");
}

// SQL Server and ASE get the base type name as it is held, with the nullability always spelled
// out, for example "varchar(10) NOT NULL". For the other dialects the type column writes its own
// definition.
QString TDmnData::TypeDef() const
{
    const TDatabaseType db = GetDatabaseType();
    if (db == dbMSSQL || db == dbSybaseASE)
        return BaseTypeName + (m_typeColumn->Nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    return m_typeColumn->TypeDef();
}

QString TDmnData::PGTypeDef() const
{
    return QStringLiteral("CREATE TYPE ") + QuoteIdent(ObjName) + m_pgOptions->Def();
}

namespace {

// "  (" attributes ")" of an Oracle type; Open leaves it open for methods.
QString OracleAttributeList(const TFldList &Attributes, bool Open)
{
    if (Attributes.Count() == 0)
        return QString();
    QStringList defs;
    for (const auto &a : Attributes)
        defs << a->Def();
    return QStringLiteral("  (") + defs.join(u',' + CRLF + QStringLiteral("   ")) +
           (Open ? u',' + CRLF : QStringLiteral(")"));
}

// Continues the list that OracleAttributeList left open with a comma, and writes the closing
// parenthesis for both. Without methods it returns nothing, and the attribute list closes itself.
QString OracleMethodList(const std::vector<std::unique_ptr<TMemberPrcData>> &Methods)
{
    if (Methods.empty())
        return QString();
    QStringList defs;
    for (const auto &m : Methods)
        defs << m->Def();
    return defs.join(u',' + CRLF) + u')';
}

} // namespace

// TypeKind selects the body: 2 is an object, 3 a varray with its limit, 4 and 5 are nested tables
// that differ only in the word AS or IS. The header clauses come first, and a subtype names its
// supertype with UNDER in place of that word.
QString TDmnData::OracleDef() const
{
    QString text = QStringLiteral("CREATE OR REPLACE TYPE ") + QuoteIdent(ObjName);
    if (!TimestampText.isEmpty() || !OidText.isEmpty()) {
        text += CRLF;
        if (!TimestampText.isEmpty())
            text += QStringLiteral("   TIMESTAMP ") + ScriptQuotedStr(TimestampText, dbOracle);
        if (!OidText.isEmpty())
            text += QStringLiteral(" OID ") + ScriptQuotedStr(OidText, dbOracle);
        text += CRLF;
    }
    const QString members = OracleAttributeList(Attributes, !Methods.empty()) + OracleMethodList(Methods);
    if (!SuperType.isEmpty())
        text += QStringLiteral(" UNDER ") + QuoteDottedIdent(SuperType) + CRLF + members;
    else
        text += TypeKind == 5 ? QStringLiteral(" IS ") : QStringLiteral(" AS ");
    switch (TypeKind) {
    case 2: text += QStringLiteral("OBJECT") + CRLF + members; break;
    case 3: text += QStringLiteral("VARRAY(") + QString::number(VArrayLimit) + QStringLiteral(") OF ") + m_typeColumn->Def(); break;
    case 4:
    case 5: text += QStringLiteral("TABLE OF ") + m_typeColumn->Def(); break;
    default: break;
    }
    const QString directive = Directive.Def();
    if (!directive.isEmpty())
        text += CRLF + QStringLiteral("   ") + directive;
    // Attributes added after the type was created follow as a second statement, so the returned
    // text can hold a CREATE and an ALTER TYPE separated by a semicolon. Code that compares or
    // runs this text has to expect both.
    if (AddedAttributes.Count() > 0) {
        text += u';' + CRLF + CRLF + QStringLiteral("ALTER TYPE ") + QuoteIdent(ObjName) + QStringLiteral(" ADD ATTRIBUTE") + CRLF +
                OracleAttributeList(AddedAttributes, false);
        if (Cascade)
            text += CRLF + QStringLiteral("   CASCADE");
    }
    return text;
}

QString TDmnData::Def() const
{
    const TDatabaseType db = GetDatabaseType();
    switch (db) {
    case dbMSSQL:
    case dbSybaseASE:
        // CreateTypeSyntax is tested before the other forms, so sp_addtype is the fallback when
        // neither it nor an XML schema collection applies.
        if (CreateTypeSyntax)
            return QStringLiteral("CREATE TYPE ") + (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') +
                   QuoteIdent(ObjName) + QStringLiteral(" FROM ") + m_typeColumn->TypeDef();
        if (GetXmlSchemaCollection())
            return QStringLiteral("CREATE ") + BaseTypeName + u' ' + GetObjFullName() + QStringLiteral(" AS N") +
                   ScriptQuotedStr(Body, dbMSSQL);
    {
        // ASE has no N'' (national) literals.
        const QString n = db == dbSybaseASE ? QString() : QStringLiteral("N");
        // sp_addtype takes the name, the base type and the nullability as three string arguments.
        // On ASE a type T over varchar(10) that refuses nulls becomes EXEC sp_addtype 'T',
        // 'varchar(10)', 'NOT NULL'; SQL Server gets the same with N before each literal.
        return QStringLiteral("EXEC sp_addtype ") + n + ScriptQuotedStr(ObjName, db) + QStringLiteral(", ") + n +
               ScriptQuotedStr(BaseTypeName, db) + QStringLiteral(", ") + n +
               ScriptQuotedStr(m_typeColumn->Nullable ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"), db);
    }
    case dbOracle: return OracleDef();
    case dbPostgreSQL:
        if (m_pgOptions->IsType)
            return PGTypeDef();
        // The checks, one "CONSTRAINT name CHECK (...)" a line.
        return QStringLiteral("CREATE DOMAIN ") + QuoteIdent(ObjName) + u' ' + m_typeColumn->TypeDef() +
               (m_typeColumn->Check.isEmpty() ? QString() : CRLF + m_typeColumn->Check);
    case dbInterBase:
    case dbAbstract: return QStringLiteral("CREATE DOMAIN ") + QuoteIdent(ObjName) + QStringLiteral(" AS ") + m_typeColumn->TypeDef();
    default: return QStringLiteral("CREATE DOMAIN ") + QuoteIdent(ObjName) + u' ' + m_typeColumn->TypeDef();
    }
}

QString TDmnData::DropDef() const
{
    const TDatabaseType db = GetDatabaseType();
    switch (db) {
    case dbOracle: return QStringLiteral("DROP TYPE ") + QuoteIdent(ObjName);
    case dbSybaseASE: return QStringLiteral("exec sp_droptype ") + ScriptQuotedStr(ObjName, db);
    case dbPostgreSQL:
        return (m_pgOptions->IsType ? QStringLiteral("DROP TYPE ") : QStringLiteral("DROP DOMAIN ")) + GetObjFullName();
    case dbMSSQL:
        // SQL Server 2000 has no DROP TYPE statement, so this test comes ahead of the newer forms.
        // Without a model the version is unknown and the newer syntax is used.
        if (Objs && Objs->MSSQLServerOptions.SQLServerVersion == st_MSSQL2000)
            return QStringLiteral("exec sp_droptype ") + ScriptQuotedStr(ObjName, db);
        if (GetXmlSchemaCollection())
            return QStringLiteral("DROP ") + BaseTypeName + u' ' + GetObjFullName();
        return QStringLiteral("DROP TYPE ") + GetObjFullName();
    default: return TDbObj::DropDef();
    }
}

// Domains this one is built on have to exist before it, so they are created first.
void TDmnData::DoBeforeCreate()
{
    TDbObj::DoBeforeCreate();
    for (size_t i = 0; i < DependsOn.size(); ++i) {
        TDependObj *link = DependsOn[i].get();
        // Skips links already dealt with, links that lead nowhere, a link back to this domain,
        // which would recurse, and objects of other kinds.
        if (!link->Active || !link->DependObj || link->DependObj == this || link->DependObj->ObjCode != ocDomain)
            continue;
        link->DependObj->CreateDependDef();
        // The link is switched off once followed, so that a second pass over DependsOn does not
        // create the same domain again.
        link->Active = false;
    }
}

// Clears the way for the drop by going through the users of the domain. Dependent domains and
// views are dropped outright; columns are not, they only run their own preparation for a drop.
void TDmnData::DoBeforeDrop()
{
    TDbObj::DoBeforeDrop();
    // Null when there is no model or the target is not a TObjs; table links are then passed over,
    // while the other kinds of link still work.
    auto target = Objs ? dynamic_cast<TObjs *>(Objs->GetObjsTarget()) : nullptr;
    for (size_t i = 0; i < UsedBy.size(); ++i) {
        TDependObj *link = UsedBy[i].get();
        TDbObj *o = link->DependObj;
        if (!link->Active || !o || o == this)
            continue;
        if (o->ObjCode == ocDomain || o->ObjCode == ocView) {
            o->DropDependDef();
            link->Active = false;
        } else if (auto table = dynamic_cast<TTblData *>(o); table && !link->FieldName.isEmpty()) {
            // A link to a table carries the column's name, so the column object is looked up in
            // the target by table and column. The link stays active, unlike those of domains and
            // views.
            if (TFldData *f = target ? target->GetTableField(table->ObjName, link->FieldName) : nullptr)
                f->DoBeforeDrop();
        } else if (auto f = dynamic_cast<TFldData *>(o)) {
            f->DoBeforeDrop();
        }
    }
}

// Returns null when the column names no domain, has no model, or the model does not know the
// domain. The result stays owned by the domain and must not outlive it.
const TFldData *DomainTypeOf(const TFldData &Field)
{
    if (Field.Domain.isEmpty() || !Field.Objs)
        return nullptr;
    auto domain = dynamic_cast<const TDmnData *>(Field.Objs->FindObj(okDomains, Field.Domain));
    return domain ? domain->TypeColumn() : nullptr;
}

// --- TCnvData -------------------------------------------------------------------

TCnvData::TCnvData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocConversion;
}

// The one Schema qualifies both the conversion and its function, so the function is taken to live
// beside the conversion. Encodings are string literals here, while the names are quoted
// identifiers.
QString TCnvData::Def() const
{
    return QStringLiteral("CREATE ") + (IsDefault ? QStringLiteral("DEFAULT ") : QString()) +
           QStringLiteral("CONVERSION ") + QuoteIdent(Schema) + u'.' + QuoteIdent(ObjName) + QStringLiteral(" FOR ") +
           ScriptQuotedStr(SourceEncoding, dbPostgreSQL) + QStringLiteral(" TO ") +
           ScriptQuotedStr(DestEncoding, dbPostgreSQL) + QStringLiteral(" FROM ") + QuoteIdent(Schema) + u'.' +
           QuoteIdent(FunctionName);
}

QString TCnvData::DropDef() const
{
    return QStringLiteral("DROP CONVERSION ") + QuoteIdent(Schema) + u'.' + QuoteIdent(ObjName);
}

// --- steps ------------------------------------------------------------------------

namespace dbcDomains {

namespace {

// The first text is for SQL Server only; ASE gets the general one, as do Firebird and PostgreSQL.
QString GroupComment(TDatabaseType db, const char *ms, const char *oracle, const char *other)
{
    const char *text = db == dbMSSQL ? ms : db == dbOracle ? oracle : other;
    return QStringLiteral("/* ") + QLatin1String(text) + QStringLiteral(" */");
}

// The target's columns of the domain's type, table by table.
std::vector<TFldData *> ColumnsOfDomain(TCustomObjs *Side, const QString &Domain)
{
    // The list holds plain pointers into the tables of Side, valid only while those tables keep
    // their columns. Names are compared with exact case.
    std::vector<TFldData *> columns;
    ForEachObjOf<TTblData>(Side, okTables, [&](TTblData *t) {
        for (const auto &f : t->Fields)
            if (f->FieldType == iftDomain && f->Domain == Domain)
                columns.push_back(f.get());
    });
    return columns;
}

// One pair under comparison: m is the master's domain, t the target's. Add files each statement
// under the master's name as a domain operation, an alter unless the caller says otherwise.
struct DomainStep
{
    TCustomDBComparer *comparer;
    TCustomSQLExec *exec;
    TDmnData *m;
    TDmnData *t;

    QString X() const { return comparer->QuoteIdent(m->ObjName); }
    void Add(const QString &text, TDbOperation op = odbAlter) const
    {
        exec->Add(text, stStatement, m->ObjName, dboDomain, op);
    }
};

// Subtype 1 is Firebird's text BLOB, the BLOB kind for which the character set matters.
bool IsTextBlobType(const TFldData &f)
{
    return f.FieldType == iftBlob && f.SubType == 1;
}

// Firebird 3 alters a domain's type, check, default and nullability with
// ALTER DOMAIN. A type it refuses is copied, with AllowDataTypeConversion:
// a temporary domain of the new type takes over every column of the old
// one, row by row, and then its name.
void IbDomainAlter(const DomainStep &s)
{
    const TFldData *mt = s.m->TypeColumn();
    const TFldData *tt = s.t->TypeColumn();
    const TIBCompareOptions *options = s.comparer->IBServerOptions.IBCompareOptions();
    const bool charsets = options->FldCharsetCompare;
    const bool isText = mt->FieldType == iftChar || mt->FieldType == iftVarchar || mt->FieldType == iftCstring;
    // Character set and collation count only when the options ask for them. A text BLOB takes part
    // in the character set test but not in the collation test.
    const bool charSetDiff = charsets && (isText || IsTextBlobType(*mt)) && mt->CharSet != tt->CharSet;
    const bool collationDiff = charsets && isText && mt->Collation != tt->Collation;
    const bool typeDiff = mt->FieldTypeDef() != tt->FieldTypeDef();

    // These three hold what the domain has at this point of the script, not merely what the target
    // had at the start. The copy below resets them, and the comparisons after it work from them.
    QString oldCheck = tt->Check;
    QString oldDefault = tt->GetDefValue();
    bool oldNullable = tt->Nullable;

    if (typeDiff || charSetDiff || collationDiff) {
        // A positive value means the type can be altered in place, a negative one that it has to
        // be copied. Zero is treated as in place, and when only the character set or collation
        // differs the value starts at 1.
        int allow = typeDiff ? dbcColumns::IBAllowDataTypeAlter(*mt, *tt) : 1;
        if (allow == 0)
            allow = 1;
        // A text BLOB with another character set, or any change of collation, goes by copy
        // whatever the type test said. Two VARCHAR(10) domains that differ only in collation thus
        // start at 1 and end at -1.
        if ((charSetDiff && IsTextBlobType(*mt)) || collationDiff)
            allow = -1;
        const bool withCharSet = charSetDiff || collationDiff;
        // These two texts serve messages and notes. The character set is shown only when it or the
        // collation differs, and the collation is appended separately because the type text is not
        // relied on for it.
        QString from = dbcColumns::IBAlterTypeText(*tt, withCharSet);
        QString to = dbcColumns::IBAlterTypeText(*mt, withCharSet);
        if (collationDiff) {
            if (!tt->Collation.isEmpty())
                from += QStringLiteral(" COLLATE ") + tt->Collation;
            if (!mt->Collation.isEmpty())
                to += QStringLiteral(" COLLATE ") + mt->Collation;
        }
        const QString note = QStringLiteral("Domain ") + s.X() + QStringLiteral(": DataType conversion ") + from +
                             QStringLiteral(" -> ") + to;
        if (allow > 0) {
            s.Add(QStringLiteral("ALTER DOMAIN ") + s.X() + QStringLiteral(" TYPE ") +
                  dbcColumns::IBAlterTypeText(*mt, charSetDiff));
            s.comparer->ConversionNotes << note;
            // Tables with a column of this domain have their views flagged for re-creation, since
            // the type beneath those views changes.
            for (TFldData *f : ColumnsOfDomain(s.t->Objs, s.t->ObjName))
                if (auto table = dynamic_cast<TTblData *>(f->Owner))
                    table->SetViewsReCreateFlag();
        } else if (allow < 0 && !options->AllowDataTypeConversion) {
            // Only the type change is given up here: control goes on, and the check, default and
            // nullability below are still brought in line.
            s.comparer->DoCompareError(QStringLiteral("Domain %1 cannot be changed from %2 to %3 in place; it needs "
                                                      "AllowDataTypeConversion.")
                                           .arg(s.m->ObjName, from, to));
        } else if (allow < 0) {
            // Checks, defaults and nullability join after the copy.
            const QString temp = QStringLiteral("IBC$TEMP");
            const QString qtemp = s.comparer->QuoteIdent(temp);
            s.exec->AddComment(s.m->GenComment(QStringLiteral("Alter Domain (copy): ") + s.m->ObjName +
                                               QStringLiteral(": ") + from + QStringLiteral(" -> ") + to));
            QString typeText = dbcColumns::IBAlterTypeText(*mt, withCharSet);
            if (collationDiff && !mt->Collation.isEmpty())
                typeText += QStringLiteral(" COLLATE ") + mt->Collation;
            // The order matters. The temporary domain must exist before columns can move to it,
            // the old domain can be dropped only when no column uses it, and its name is free for
            // the rename only after that drop.
            s.Add(QStringLiteral("CREATE DOMAIN ") + qtemp + QStringLiteral(" AS ") + typeText, odbCreate);
            for (TFldData *f : ColumnsOfDomain(s.t->Objs, s.t->ObjName)) {
                dbcColumns::IBCopyColumn(s.comparer, f, qtemp, qtemp);
                if (auto table = dynamic_cast<TTblData *>(f->Owner))
                    table->SetViewsReCreateFlag();
            }
            s.Add(QStringLiteral("DROP DOMAIN ") + s.X(), odbDrop);
            s.Add(QStringLiteral("ALTER DOMAIN ") + qtemp + QStringLiteral(" TO ") + s.X());
            s.comparer->ConversionNotes << QStringLiteral("Domain ") + s.X() + QStringLiteral(": DataType conversion (copy) ") +
                                               from + QStringLiteral(" -> ") + to;
            // The temporary domain was created with its type alone, so the renamed domain has no
            // check, no default and accepts nulls. With the old values kept, a check equal on both
            // sides would look unchanged and be lost; now it is added, without a DROP CONSTRAINT
            // first.
            oldCheck.clear();
            oldDefault.clear();
            oldNullable = true;
        }
    }

    if (mt->Check != oldCheck) {
        s.exec->AddComment(s.m->GenComment(QStringLiteral("Alter Domain: ") + s.X() + QStringLiteral(" - Check(...)")));
        // A Firebird domain holds a single CHECK, so the old one has to go before the new one is
        // added.
        if (!oldCheck.isEmpty())
            s.Add(QStringLiteral("ALTER DOMAIN ") + s.X() + QStringLiteral(" DROP CONSTRAINT"));
        if (!mt->Check.isEmpty())
            s.Add(QStringLiteral("ALTER DOMAIN ") + s.X() + QStringLiteral(" ADD CHECK") + mt->Check);
    }
    const QString def = mt->GetDefValue();
    // An empty definition means the master has no default, hence DROP DEFAULT. This precedes the
    // nullability change, which uses the same default to fill rows.
    if (def != oldDefault)
        s.Add(QStringLiteral("ALTER DOMAIN ") + s.X() +
              (def.isEmpty() ? QStringLiteral(" DROP DEFAULT") : QStringLiteral(" SET DEFAULT ") + def));
    if (mt->Nullable != oldNullable) {
        // Only a change to NOT NULL needs rows filled, and only a real default can fill them. With
        // no default, or with the word NULL in either case, SET NOT NULL is written alone.
        if (!mt->Nullable && !def.isEmpty() && def.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0) {
            // The engine refuses NOT NULL while a column of the domain holds
            // NULL: those rows take the default first.
            for (TFldData *f : ColumnsOfDomain(s.t->Objs, s.t->ObjName)) {
                const QString qc = s.comparer->QuoteIdent(f->ObjName);
                // For a column C of table T and the default 0 this gives UPDATE T SET C = 0 WHERE
                // C IS NULL, so rows that already hold a value are left alone.
                s.Add(QStringLiteral("UPDATE ") + s.comparer->QuoteIdent(f->TableName) + QStringLiteral(" SET ") + qc +
                          QStringLiteral(" = ") + def + QStringLiteral(" WHERE ") + qc + QStringLiteral(" IS NULL"),
                      odbUpdate);
            }
        }
        s.Add(QStringLiteral("ALTER DOMAIN ") + s.X() +
              (mt->Nullable ? QStringLiteral(" DROP NOT NULL") : QStringLiteral(" SET NOT NULL")));
    }
}

// The named checks of a PostgreSQL domain, by name: its lines
// "CONSTRAINT name CHECK (...)".
QMap<QString, QString> PgDomainChecks(const TFldData &Type)
{
    QMap<QString, QString> checks;
    for (const QString &line : Type.Check.split(CRLF, Qt::SkipEmptyParts)) {
        // "CONSTRAINT " is 11 characters long, so the name starts at 11. In "CONSTRAINT ck1 CHECK
        // (VALUE > 0)" the word is found at 14, and the 3 characters from 11 give ck1. A line
        // without that shape becomes its own key.
        const qsizetype at = line.indexOf(QLatin1String(" CHECK "));
        const QString name = at > 11 ? line.mid(11, at - 11) : line;
        checks.insert(name, line);
    }
    return checks;
}

// PostgreSQL changes a domain's checks, default and nullability in place;
// its type it does not.
void PgDomainAlter(const DomainStep &s)
{
    const TFldData *mt = s.m->TypeColumn();
    const TFldData *tt = s.t->TypeColumn();
    // The target's full name is used because the statements act on the domain as it exists there.
    const QString head = QStringLiteral("ALTER DOMAIN ") + s.t->GetObjFullName();
    // The type stays as it is, which the comparison reports; the checks,
    // the default and the nullability change all the same.
    if (mt->FieldTypeDef() != tt->FieldTypeDef() || mt->Domain != tt->Domain)
        s.comparer->DoCompareError(QStringLiteral("Domain %1 cannot change its type from %2 to %3 in place.")
                                       .arg(s.m->ObjName, tt->FieldTypeDef(), mt->FieldTypeDef()));
    const QMap<QString, QString> mc = PgDomainChecks(*mt);
    const QMap<QString, QString> tc = PgDomainChecks(*tt);
    // A key missing from a map yields an empty string, so this catches checks the master lacks as
    // well as those it words differently. All drops come before the adds, because a changed check
    // keeps its name: ck1 is dropped, then added with its new text.
    for (auto it = tc.cbegin(); it != tc.cend(); ++it)
        if (mc.value(it.key()) != it.value())
            s.Add(head + QStringLiteral(" DROP CONSTRAINT ") + it.key(), odbDrop);
    // The mirror of the loop above: a check that is new or reworded is added from its whole line,
    // which already carries CONSTRAINT and the name.
    for (auto it = mc.cbegin(); it != mc.cend(); ++it)
        if (tc.value(it.key()) != it.value())
            s.Add(head + QStringLiteral(" ADD ") + it.value());
    const QString def = mt->GetDefValue();
    if (def != tt->GetDefValue())
        s.Add(head + (def.isEmpty() ? QStringLiteral(" DROP DEFAULT") : QStringLiteral(" SET DEFAULT ") + def));
    if (mt->Nullable != tt->Nullable)
        s.Add(head + (mt->Nullable ? QStringLiteral(" DROP NOT NULL") : QStringLiteral(" SET NOT NULL")));
}

// The shared test that divides the work: GenScriptPgEnumLabels takes the pairs it accepts and
// GenScriptDmnAlter leaves them out. Both have to use it, or labels would be added twice or not at
// all.
bool IsPgEnumPair(const TDmnData *m, const TDmnData *t)
{
    return m->PGOptions()->IsType && !m->PGOptions()->EnumLabels.isEmpty() && !t->PGOptions()->EnumLabels.isEmpty();
}

// A PostgreSQL enum takes new labels in place, each before the next label
// it already has; labels dropped or moved it cannot take: that is a
// comparison error, not a silent difference. Other types are compared as
// written and re-created only by hand.
void PgTypeAlter(const DomainStep &s)
{
    const QStringList &ml = s.m->PGOptions()->EnumLabels;
    // Taken as a modifiable reference, because the target's model receives the master's labels at
    // the end; a later comparison then finds nothing left to add.
    QStringList &tl = s.t->PGOptions()->EnumLabels;
    if (s.m->Def() == s.t->Def())
        return;
    // When either side has no labels there is no in-place change to write, so the difference is
    // reported and the target stays as it is.
    if (ml.isEmpty() || tl.isEmpty()) {
        s.comparer->DoCompareError(QStringLiteral("Type %1 differs and cannot be changed in place.").arg(s.m->ObjName));
        return;
    }
    // The target's labels must keep their order among the master's.
    qsizetype from = 0;
    // Each search starts just after the previous match, which proves the target's labels appear in
    // the master in the same order. Against a, b, c the target a, c matches at 0 and 2 and passes;
    // c, a matches at 2, then finds no a from 3 on and is refused before anything is scripted.
    for (const QString &l : tl) {
        const qsizetype at = ml.indexOf(l, from);
        if (at < 0) {
            s.comparer->DoCompareError(QStringLiteral("Enum type %1 cannot drop or reorder its labels in place "
                                                      "(%2 -> %3).")
                                           .arg(s.m->ObjName, tl.join(QStringLiteral(", ")), ml.join(QStringLiteral(", "))));
            return;
        }
        from = at + 1;
    }
    const QString head = QStringLiteral("ALTER TYPE ") + s.t->GetObjFullName() + QStringLiteral(" ADD VALUE ");
    // The target's list is left unchanged during the loop, so new neighbours are all placed before
    // the same existing label and keep their order. From a, d to a, b, c, d the script adds b
    // before d, then c before d. A label with no existing one after it gets no place and goes to
    // the end.
    for (qsizetype i = 0; i < ml.size(); ++i) {
        if (tl.contains(ml.at(i)))
            continue;
        QString place;
        for (qsizetype j = i + 1; j < ml.size() && place.isEmpty(); ++j)
            if (tl.contains(ml.at(j)))
                place = QStringLiteral(" BEFORE ") + ScriptQuotedStr(ml.at(j), dbPostgreSQL);
        s.Add(head + ScriptQuotedStr(ml.at(i), dbPostgreSQL) + place);
    }
    // The target has the master's labels now.
    tl = ml;
}

} // namespace

void GenScriptDmnCreate(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const TDatabaseType db = Comparer->DatabaseType;
    const bool describe = Comparer->CompareObjects.contains(coDescription);
    bool any = false;
    ForEachObjOf<TDmnData>(Comparer->GetMObjs(), okDomains, [&](TDmnData *d) {
        // Leaves out types that have a counterpart in the target, are excluded from DDL, or are
        // already created, for instance because another object needed them first.
        if (d->RefObj || d->GetObjCreated() || d->NoDDL)
            return;
        // The heading waits for the first type that is really created, so a script without new
        // types gets neither heading nor closing blank line.
        if (!any)
            exec->AddComment(GroupComment(db, "Create User datatypes...", "Create types...", "Create Domains..."));
        any = true;
        d->CreateDependDef();
        // The description follows the creation, since it can only be attached to a type that
        // exists.
        if (describe && !d->Description.isEmpty())
            exec->AddDescription(d);
    });
    if (any)
        exec->AddComment(CRLF);
}

namespace {

// An Oracle type whose text differs. Attributes added at the end of an
// object type are added in place (CASCADE carries them into the tables and
// types built on it); any other change would need the type replaced, which
// Oracle refuses while anything depends on it, and is named in a warning.
void OraTypeAlter(const DomainStep &s)
{
    if (s.m->Def() == s.t->Def())
        return;
    const TFldList &wanted = s.m->Attributes;
    const TFldList &present = s.t->Attributes;
    // Every condition has to hold for an in-place change: both are object types, the master has
    // more attributes, and supertype, directive and methods are the same. The larger count also
    // keeps the index in the loop below within the master's list.
    bool appended = s.m->TypeKind == 2 && s.t->TypeKind == 2 && wanted.Count() > present.Count() &&
                    s.m->SuperType == s.t->SuperType && s.m->Directive.Def() == s.t->Directive.Def() &&
                    OracleMethodList(s.m->Methods) == OracleMethodList(s.t->Methods);
    // The target's attributes must be an exact leading part of the master's. From A, B to A, B, C
    // passes and adds C; from A, B to A, C, B stops at index 1, because a new attribute can only
    // go at the end.
    for (int i = 0; appended && i < present.Count(); ++i)
        appended = wanted.At(i)->Def() == present.At(i)->Def();
    if (appended) {
        QStringList added;
        for (int i = present.Count(); i < wanted.Count(); ++i)
            added << wanted.At(i)->Def();
        s.Add(QStringLiteral("ALTER TYPE ") + s.X() + QStringLiteral(" ADD ATTRIBUTE (") + added.join(QStringLiteral(", ")) +
              QStringLiteral(") CASCADE"));
        return;
    }
    const QString text = QStringLiteral("Type changed, not updated: ") + s.m->ObjName;
    s.comparer->DoLogNextLine(text);
    // The message list belongs to TDBComparer, so another kind of comparer only gets the log line.
    if (auto comparer = qobject_cast<TDBComparer *>(s.comparer))
        comparer->MsgManager().AddMsg(text, mt_Wrn, s.m);
}

} // namespace

void GenScriptDmnAlter(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    const bool describe = Comparer->CompareObjects.contains(coDescription);
    ForEachObjOf<TDmnData>(Comparer->GetMObjs(), okDomains, [&](TDmnData *m) {
        // Without a counterpart the type is left to the create step.
        auto t = dynamic_cast<TDmnData *>(m->RefObj);
        if (!t || m->NoDDL)
            return;
        // Only Firebird, Oracle and PostgreSQL have an alteration here. For the other dialects
        // this step writes at most a changed description.
        if (Comparer->DatabaseType == dbInterBase)
            IbDomainAlter(DomainStep{Comparer, exec, m, t});
        if (Comparer->DatabaseType == dbOracle)
            OraTypeAlter(DomainStep{Comparer, exec, m, t});
        if (Comparer->DatabaseType == dbPostgreSQL) {
            // Enum labels are added ahead of the script's transaction
            // (GenScriptPgEnumLabels).
            if (!m->PGOptions()->IsType)
                PgDomainAlter(DomainStep{Comparer, exec, m, t});
            else if (!IsPgEnumPair(m, t))
                PgTypeAlter(DomainStep{Comparer, exec, m, t});
        }
        if (describe && m->Description != t->Description)
            exec->AddDescription(m);
    });
}

// PostgreSQL takes a new enum label inside a transaction but lets nothing
// use it before that transaction ends: the labels are added ahead of the
// script's transaction, so that its defaults, checks and casts can use
// them.
void GenScriptPgEnumLabels(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    ForEachObjOf<TDmnData>(Comparer->GetMObjs(), okDomains, [&](TDmnData *m) {
        auto t = dynamic_cast<TDmnData *>(m->RefObj);
        if (t && !m->NoDDL && IsPgEnumPair(m, t))
            PgTypeAlter(DomainStep{Comparer, exec, m, t});
    });
}

void GenScriptDmnDrop(TCustomDBComparer *Comparer)
{
    TCustomSQLExec *exec = Comparer->GetSQLExec();
    TCustomObjs *master = Comparer->GetMObjs();
    TCustomObjs *target = Comparer->GetTObjs();
    std::vector<TDmnData *> dropped;
    // Collected before anything is written, so the heading appears only when there is something to
    // drop and the views can be marked first. A type qualifies when the master has no counterpart
    // and it still exists in the target.
    ForEachObjOf<TDmnData>(target, okDomains, [&](TDmnData *d) {
        if (!d->RefObj && d->GetObjCreated() && !d->NoDDL)
            dropped.push_back(d);
    });
    if (dropped.empty())
        return;
    // The views that use a dropped domain go with it and come back from
    // the master after the drops.
    for (TDmnData *d : dropped)
        for (const auto &link : d->UsedBy)
            if (auto view = dynamic_cast<TViwData *>(link->DependObj);
                view && master && master->FindObj(okViews, view->ObjKeyDef()))
                view->SetReCreate(true);
    exec->AddComment(GroupComment(Comparer->DatabaseType, "Drop user datatypes...", "Drop types...", "Drop domains..."));
    for (TDmnData *d : dropped)
        d->DropDependDef();
    // Takes each target view flagged for re-creation, including those flagged before this step,
    // and only after the domains are dropped, so the master's version is created without them.
    ForEachObjOf<TViwData>(target, okViews, [&](TViwData *view) {
        if (!view->ReCreate)
            return;
        view->DropDependDef();
        // A flagged view with no counterpart is dropped and not created again. For the others the
        // target's model takes over the master's definition, so it describes the view the script
        // has just created.
        if (auto m = dynamic_cast<TViwData *>(view->RefObj)) {
            m->CreateDependDef();
            view->CurrentDefinition = m->CurrentDefinition;
        }
        // The flag is cleared so that a later step does not drop and create the view a second
        // time.
        view->SetReCreate(false);
    });
    exec->AddComment(CRLF);
}

// Conversions need no handling of their own and go through the general re-creation steps, told
// apart only by their list, okConversions.
void GenScriptCnvCreate(TCustomDBComparer *Comparer) { dbcRecreateSteps::CreateMissing(Comparer, okConversions); }
void GenScriptCnvAlter(TCustomDBComparer *Comparer) { dbcRecreateSteps::RecreateChanged(Comparer, okConversions); }
void GenScriptCnvDrop(TCustomDBComparer *Comparer) { dbcRecreateSteps::DropMissing(Comparer, okConversions); }

} // namespace dbcDomains
