/*
 * Rewrites a loaded schema model in place so that it fits another database system: names, column
 * types, defaults, keys and index directions. Each converter first takes a TypeRule, because the
 * rule notes the model's source type, which SetDatabaseType then overwrites. Columns and domain
 * types pass through MapType, while defaults, names and foreign key actions have helpers per
 * target. Look-ups go by key, so a converter that renames tables or moves them to another schema
 * calls Rekey before it searches for them, and again once later passes have changed further names.
 * The source model is not kept.
 */
#include "dbcModelConversion.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomObjs.h"
#include "dbcDbObj.h"
#include "dbcMySQLParser.h"

#include <QtCore/QLocale>

#include <cmath>

namespace {

// Calls f with a pointer to each object of the kind, as a T. The converters pass lambdas, so a
// "return" inside one leaves only the current object and the pass goes on with the next.
template <typename T, typename F>
void Each(TCustomObjs &Model, TObjKindList Kind, F f)
{
    ForEachObjOf<T>(&Model, Kind, f);
}

// Every column of every table, with its table.
template <typename F>
void EachColumn(TCustomObjs &Model, F f)
{
    Each<TTblData>(Model, okTables, [&](TTblData *t) {
        for (const auto &c : t->Fields)
            f(t, c.get());
    });
}

// Names changed: every list files its objects under their new keys.
void Rekey(TCustomObjs &Model)
{
    // Changing ObjName or Schema on an object does not move it in its list. Until this has run,
    // FindObj still searches by the old keys, so a renamed table would not be found under its new
    // name.
    for (int kind = 0; kind < okKindListCount; ++kind)
        Model.List(TObjKindList(kind)).Rekey();
}

// The comparison ignores case. An empty name gives false, so a caller that wants the database's
// character set to count for a column without its own must test that itself, as MapType does for
// MS SQL.
bool IsUnicodeCharSet(const QString &CharSet)
{
    const QString cs = CharSet.toUpper();
    return cs == QLatin1String("UNICODE_FSS") || cs == QLatin1String("UTF8");
}

// Removes the parentheses that enclose the whole text, as often as they do.
QString Unparenthesised(QString Text)
{
    Text = Text.trimmed();
    while (Text.size() >= 2 && Text.startsWith(u'(') && Text.endsWith(u')'))
        Text = Text.mid(1, Text.size() - 2).trimmed();
    return Text;
}

// --- Types ------------------------------------------------------------------

struct TypeRule
{
    // What MapType needs to know beyond the column itself. The national character set is used only
    // when the target is Firebird or InterBase, where NCHAR, NVARCHAR, NTEXT and XML have to name
    // it.
    TDatabaseType target;
    TDatabaseType source;
    QString national;
    // The Firebird side's database character set (MS SQL from Firebird).
    QString dbCharSet;
};

// The target's type of a column or domain type (the table of mappings);
// character sets and collations the target does not take are cleared.
void MapType(TFldData &f, const TypeRule &r)
{
    // The type is copied before the switch because "to" overwrites the field's own. Later tests
    // such as the one for iftNVarChar therefore still see the source type, while the clean-up
    // after the switch looks at the mapped one.
    const TDBFieldType type = f.FieldType;
    QString charSet;
    auto to = [&](TDBFieldType t) { f.FieldType = t; };
    switch (r.target) {
    case dbInterBase:
        switch (type) {
        case iftTinyInt: to(iftSmallInt); break;
        case iftReal: to(iftFloat); break;
        case iftDouble: to(iftDoublePrecision); break;
        case iftVarchar:
        case iftNVarChar:
            if (type == iftNVarChar) {
                to(iftVarchar);
                f.CharSet = r.national;
            }
            // MS SQL stores VARCHAR(MAX) with length -1. It becomes a text blob (subtype 1) with
            // no length. This test follows the NVARCHAR step, so NVARCHAR(MAX) has already
            // received the national character set when it turns into a blob.
            if (r.source == dbMSSQL && f.Length == -1) {
                to(iftBlob);
                f.SubType = 1;
                f.Length = 0;
            }
            break;
        case iftNChar:
            to(iftChar);
            f.CharSet = r.national;
            break;
        case iftText: to(iftBlob), f.SubType = 1; break;
        case iftNText:
        case iftXml:
            to(iftBlob);
            f.SubType = 1;
            f.CharSet = r.national;
            break;
        case iftDateTime: to(iftTimeStamp); break;
        case iftBit: {
            to(iftSmallInt);
            bool isInt = false;
            // A bit's default survives only when it is a whole number once its parentheses are
            // gone: "((1))" reads as 1 and is kept, while 'True' is no number and is cleared. The
            // kept text still has its parentheses here; IBDefault strips them afterwards.
            Unparenthesised(f.DefaultValue).toLongLong(&isInt);
            if (!isInt)
                f.DefaultValue.clear();
            break;
        }
        case iftBoolean: to(iftSmallInt); break;
        case iftMoney: to(iftNumeric), f.Precision = 18, f.Scale = 4; break;
        case iftSmallMoney: to(iftNumeric), f.Precision = 9, f.Scale = 4; break;
        case iftVarBinary:
        case iftImage: to(iftBlob); break;
        case iftUniqueIdent: to(iftVarchar), f.Length = 38; break;
        default: break;
        }
        break;
    case dbSybaseASA:
        switch (type) {
        case iftDoublePrecision: to(iftDouble); break;
        case iftBlob:
            // Subtype 1 is text, any other subtype binary. The character set decides between the
            // two text types, so it has to be read here, before the lines below the switch clear
            // it.
            if (f.SubType == 1)
                to(f.CharSet.toUpper() == QLatin1String("UNICODE_FSS") ? iftNText : iftLongVarchar);
            else
                to(iftLongBinary);
            break;
        default: break;
        }
        break;
    case dbMySQL:
        switch (type) {
        case iftDoublePrecision: to(iftDouble); break;
        // The local charSet is the only way for a character set to outlive the clean-up below:
        // national types come out as UTF8, while other columns end with an empty one.
        case iftNChar: to(iftChar), charSet = QStringLiteral("UTF8"); break;
        case iftNVarChar: to(iftVarchar), charSet = QStringLiteral("UTF8"); break;
        case iftNText: to(iftText), charSet = QStringLiteral("UTF8"); break;
        case iftBit: to(iftTinyInt); break;
        case iftMoney: to(iftDouble); break;
        case iftNumeric: to(iftDecimal); break;
        case iftImage: to(iftLongBlob); break;
        case iftBlob:
            if (r.source == dbInterBase) {
                to(f.SubType == 1 ? iftLongText : iftLongBlob);
                f.SegmentSize = 0;
            }
            break;
        default: break;
        }
        break;
    case dbMSSQL:
        switch (type) {
        case iftDouble:
        case iftDoublePrecision: to(iftFloat); break;
        case iftVarchar:
            // A column without a character set takes the database's. In a UTF8 database a plain
            // VARCHAR becomes NVARCHAR, but one declared WIN1252 stays VARCHAR, since its own
            // character set goes first.
            if (r.source == dbInterBase
                && (IsUnicodeCharSet(f.CharSet) || (f.CharSet.isEmpty() && IsUnicodeCharSet(r.dbCharSet))))
                to(iftNVarChar);
            break;
        case iftDate:
        case iftTime:
        case iftTimeStamp: to(iftDateTime); break;
        case iftBlob:
            if (f.SubType == 1)
                to(f.CharSet.toUpper() == QLatin1String("UNICODE_FSS") ? iftNText : iftText);
            else
                to(iftImage);
            break;
        default: break;
        }
        break;
    case dbPostgreSQL:
        switch (type) {
        case iftVarChar2: to(iftVarchar); break;
        // A NUMBER with a scale, such as NUMBER(10,2), stays numeric with its precision.
        // NUMBER(10) has scale 0 and becomes an integer, whose precision the clean-up below then
        // sets to 0.
        case iftNumber: to(f.Scale != 0 ? iftNumeric : iftInteger); break;
        case iftBlob: to(f.SubType == 1 ? iftText : iftByteA); break;
        case iftLongText: to(iftText); break;
        default: break;
        }
        break;
    default: break;
    }
    // Firebird and InterBase keep the character set chosen above and lose only the collation.
    // Other targets get charSet, which is empty except for MySQL's national types, and their
    // numeric ids are reset with the names so that the two cannot disagree.
    if (r.target == dbInterBase) {
        f.Collation.clear();
        f.CollationId = 0;
    } else {
        f.CharSet = charSet;
        f.CharSetId = 0;
        f.Collation.clear();
        f.CollationId = 0;
    }
    if (r.target == dbSybaseASA || r.target == dbMSSQL || r.target == dbPostgreSQL) {
        // The mapped type is tested here, not the source type. Only NUMERIC and DECIMAL keep
        // precision and scale, so a DOUBLE PRECISION that became FLOAT carries no leftover numbers
        // into a comparison.
        if (f.FieldType != iftNumeric && f.FieldType != iftDecimal) {
            f.Precision = 0;
            f.Scale = 0;
        }
    }
    if (r.target == dbSybaseASA || r.target == dbMSSQL)
        f.Description.clear();
    if (r.target == dbSybaseASA || r.target == dbPostgreSQL || r.target == dbMySQL)
        f.Body.clear();
}

// The type name a domain's base-type text shows ("INT", "VARCHAR(20)").
QString BaseTypeText(const TFldData &f)
{
    QString name = f.FieldType == iftInteger ? QStringLiteral("INT") : FieldTypeName(f.FieldType);
    if (f.FieldType == iftVarchar || f.FieldType == iftChar)
        name += QStringLiteral("(%1)").arg(f.Length);
    return name;
}

// Call this before SetDatabaseType: the source is read from the model, and afterwards it would
// equal the target, so the branches that depend on the source would go wrong. Version matters only
// for the national character set, UTF8 for Firebird 2.x and UNICODE_FSS for the other versions.
TypeRule RuleFor(TCustomObjs &Model, TDatabaseType Target, TIBSQLServerVersionType Version = st_FireBird_2x)
{
    return {Target, Model.DatabaseType,
            Version == st_FireBird_2x ? QStringLiteral("UTF8") : QStringLiteral("UNICODE_FSS"),
            Model.IBServerOptions.DBCharSet()};
}

// --- Firebird defaults --------------------------------------------------------

QString IBDefault(const QString &Default, TIBSQLServerVersionType Version)
{
    // The parentheses go first, so "(getdate())" as MS SQL stores it matches, and a plain value
    // such as "((0))" comes out as "0". The version test relies on the enumerators standing in
    // order from older to newer. A NEWID() default is dropped.
    const QString d = Unparenthesised(Default);
    if (d.compare(QLatin1String("GETDATE()"), Qt::CaseInsensitive) == 0)
        return Version < st_InterBase_6x ? QStringLiteral("'TODAY'") : QStringLiteral("CURRENT_DATE");
    if (d.compare(QLatin1String("NEWID()"), Qt::CaseInsensitive) == 0)
        return QString();
    return d;
}

// Shortens a name to its first 31 characters and leaves shorter ones alone. A table's name has to
// be cut alike in the table, its columns, constraints and indexes, or the references no longer
// match.
QString Cut31(const QString &Name)
{
    return Name.left(31);
}

// --- Foreign keys of SQL Anywhere and MS SQL ----------------------------------

void PlainForeignKeyActions(TCtrData *c)
{
    // Other constraints are left alone. On delete, both SET NULL and CASCADE become NO ACTION; on
    // update only CASCADE does.
    if (c->CtType != ctFKey)
        return;
    if (c->OnDelete == udaNull || c->OnDelete == udaCascade)
        c->OnDelete = udaNoAction;
    if (c->OnUpdate == udaCascade)
        c->OnUpdate = udaNoAction;
}

// --- MySQL --------------------------------------------------------------------

QString MySQLName(const QString &Name)
{
    // Blanks become underscores first, then a reserved word gets one at the end: "unit price"
    // gives "unit_price" and "order" gives "order_". References must go through the same function
    // as the object they name.
    QString n = Name;
    n.replace(u' ', u'_');
    // The parser's own words, and every other word the server reserves
    // (ORDER, GROUP, ...): those the quoting routine quotes in upper case.
    const QString upper = n.toUpper();
    if (MySQLSymbolByResWord(upper) != sy_Ident || MySQLQuoteIdent(upper) != upper)
        n += u'_';
    return n;
}

// Case and enclosing parentheses do not matter, so "(current_timestamp)" and 'now' both count.
// CURRENT_DATE and CURRENT_TIME do not.
bool IsNowDefault(const QString &Default)
{
    const QString d = Unparenthesised(Default).toUpper();
    return d == QLatin1String("CURRENT_TIMESTAMP") || d == QLatin1String("'NOW'");
}

// A default as MySQL takes it, given whether the table's current time
// stamp column is still free.
QString MySQLDefault(TFldData &f, bool &nowTaken)
{
    const QString d = Unparenthesised(f.DefaultValue);
    if (d.isEmpty())
        return d;
    const QString upper = d.toUpper();
    if (IsNowDefault(d)) {
        // The first current-time default of a table claims the flag and makes its column NOT NULL;
        // later ones get no default. The caller keeps one flag for each table and passes the
        // columns in order, so the earliest column wins.
        if (nowTaken)
            return QString();
        nowTaken = true;
        f.Nullable = false;
        return QStringLiteral("CURRENT_TIMESTAMP");
    }
    if (upper == QLatin1String("'TODAY'") || upper == QLatin1String("CURRENT_DATE")
        || upper == QLatin1String("CURRENT_TIME"))
        return QString();
    // A string literal is already quoted and goes back as it is. What follows quotes the rest: 5
    // in an integer column becomes '5', and text that is no number is quoted unchanged.
    if (d.startsWith(u'\''))
        return d;
    QString text = d;
    bool ok = false;
    const double value = d.toDouble(&ok);
    if (ok && f.FieldType == iftDouble) {
        // The shortest text that reads back as the same value.
        const QString shortest = QString::number(value, 'g', QLocale::FloatingPointShortest);
        if (shortest.toDouble() == value)
            text = shortest;
    } else if (ok && f.FieldType == iftDecimal) {
        // Pads or rounds to the column's scale: 1.5 with scale 2 becomes '1.50'. The lower bound
        // of 0 keeps a negative scale from reaching the number formatting.
        text = QString::number(value, 'f', qMax(0, f.Scale));
    }
    return u'\'' + text + u'\'';
}

// --- PostgreSQL ---------------------------------------------------------------

// A name that PostgreSQL reads bare as the same name, whatever its case
// (GOODS as goods), is put in lower case, so that the bodies and checks
// that write it bare still find it; one that needs quoting even so (a
// reserved word, a blank, other letters) stays as it is.
QString PGName(const QString &Name)
{
    if (Name.isEmpty())
        return Name;
    const QString lower = Name.toLower();
    // Quoting the lower-case form serves as the test: if nothing changes, the name can stand bare.
    // GOODS becomes goods, while "Unit Price" needs quotes in either case and keeps its capitals.
    return Quote_Ident(lower, dbPostgreSQL, st_FireBird_2x, 3) == lower ? lower : Name;
}

} // namespace

void ConvertModelToIB(TCustomObjs &Model, TIBSQLServerVersionType TargetVersion)
{
    const TypeRule rule = RuleFor(Model, dbInterBase, TargetVersion);
    const bool fromMSSQL = Model.DatabaseType == dbMSSQL;
    auto convert = [&](TFldData &f) {
        MapType(f, rule);
        f.DefaultValue = IBDefault(f.DefaultValue, TargetVersion);
    };
    Each<TDmnData>(Model, okDomains, [&](TDmnData *d) {
        d->ObjName = Cut31(d->ObjName);
        d->Schema.clear();
        TFldData &f = *d->TypeColumn();
        // Asked before the conversion changes the column's type, and applied after it, so that an
        // XML domain ends as a blob whatever the mapping made of it.
        const bool xml = d->GetXmlSchemaCollection();
        convert(f);
        if (xml)
            f.FieldType = iftBlob;
        f.SubType = 1;
    });
    Each<TTblData>(Model, okTables, [&](TTblData *t) {
        t->ObjName = Cut31(t->ObjName);
        t->Schema.clear();
        for (const auto &c : t->Fields) {
            c->TableName = t->ObjName;
            // SYSNAME is a type of MS SQL's own, so the link to it is replaced by a plain
            // VARCHAR(256) in the national character set. This has to come before the conversion,
            // which keeps the character set set here.
            if (fromMSSQL && c->Domain.compare(QLatin1String("SYSNAME"), Qt::CaseInsensitive) == 0) {
                c->Domain.clear();
                c->DomainSchema.clear();
                c->FieldType = iftVarchar;
                c->Length = 256;
                c->CharSet = rule.national;
            }
            convert(*c);
        }
    });
    Each<TCtrData>(Model, okConstraints, [&](TCtrData *c) {
        c->ObjName = Cut31(c->ObjName);
        c->Schema.clear();
        c->TblName = Cut31(c->TblName);
        c->RefTblName = Cut31(c->RefTblName);
        c->RefSchema.clear();
    });
    Each<TIdxData>(Model, okIndexes, [&](TIdxData *x) { x->TblName = Cut31(x->TblName); });
    Model.SetDatabaseType(dbInterBase);
    Rekey(Model);
    // Default constraints go into their columns.
    Each<TCtrData>(Model, okConstraints, [&](TCtrData *c) {
        if (c->CtType != ctDefault || c->Fields.isEmpty())
            return;
        // Table names were cut above and the lists rekeyed, so the constraint's cut table name
        // finds its table. The constraint's body replaces the column's default: "(getdate())"
        // arrives as CURRENT_DATE, or 'TODAY' before InterBase 6. Without the table or column
        // nothing changes.
        auto t = dynamic_cast<TTblData *>(Model.FindObj(okTables, c->TblName));
        TFldData *f = t ? t->Fields.Find(c->Fields.front()) : nullptr;
        if (!f)
            return;
        f->DefaultValue = IBDefault(c->Body, TargetVersion);
        c->SetObjCreated(true);
    });
}

void ConvertModelToASA(TCustomObjs &Model)
{
    const TypeRule rule = RuleFor(Model, dbSybaseASA);
    Model.SetDatabaseType(dbSybaseASA);
    const QString dba = QStringLiteral("DBA");
    Each<TDmnData>(Model, okDomains, [&](TDmnData *d) {
        d->Schema = dba;
        MapType(*d->TypeColumn(), rule);
        d->Description.clear();
        // Built after MapType so that the text names the target's type and not the source's.
        d->BaseTypeName = BaseTypeText(*d->TypeColumn());
    });
    Each<TTblData>(Model, okTables, [&](TTblData *t) {
        t->Schema = dba;
        for (const auto &c : t->Fields)
            MapType(*c, rule);
    });
    Each<TIdxData>(Model, okIndexes, [&](TIdxData *x) {
        x->Schema = dba;
        x->Descending = false;
    });
    // Tables now belong to DBA, and the unique constraints below look theirs up as a DBA object,
    // which works only once the lists are rekeyed. The second call at the end covers the
    // constraints this pass changes.
    Rekey(Model);
    Each<TCtrData>(Model, okConstraints, [&](TCtrData *c) {
        c->Schema = dba;
        if (c->CtType == ctPKey)
            c->Clustered = true;
        if (c->CtType == ctFKey) {
            c->RefSchema = dba;
            PlainForeignKeyActions(c);
            // A foreign key's name moves to its role name and the constraint itself is left
            // unnamed. The order matters: clearing ObjName first would lose the name.
            c->RoleName = c->ObjName;
            c->ObjName.clear();
        }
        if (c->CtType == ctUnique) {
            auto t = dynamic_cast<TTblData *>(Model.FindObj(okTables, SchObjName(dba, c->TblName)));
            if (!t)
                return;
            // Columns of a unique constraint become NOT NULL and are listed in the table's order:
            // UNIQUE (b, a) on a table (a, b) becomes (a, b). If the counts differ, some column
            // was not matched, and the old list stays rather than losing an entry.
            QStringList ordered;
            for (const auto &f : t->Fields)
                if (c->Fields.contains(f->ObjName, Qt::CaseInsensitive)) {
                    f->Nullable = false;
                    ordered << f->ObjName;
                }
            if (ordered.size() == c->Fields.size())
                c->Fields = ordered;
        }
    });
    Rekey(Model);
}

void ConvertModelToMySQL(TCustomObjs &Model)
{
    const TypeRule rule = RuleFor(Model, dbMySQL);
    Each<TTblData>(Model, okTables, [&](TTblData *t) {
        t->ObjName = MySQLName(t->ObjName.toLower());
        bool nowTaken = false;
        for (const auto &c : t->Fields) {
            TFldData &f = *c;
            f.ObjName = MySQLName(f.ObjName);
            f.TableName = t->ObjName;
            f.Body.clear();
            if (!f.Domain.isEmpty()) {
                // The domain is dissolved into the column. Its unconverted type is copied so that
                // the MapType call below translates it once. The column may be null only if both
                // allow it, and its own default goes before the domain's. An unknown domain leaves
                // the column's type alone, but the link is cleared all the same.
                if (auto d = dynamic_cast<TDmnData *>(Model.FindObj(okDomains, f.Domain))) {
                    const TFldData &type = *d->TypeColumn();
                    f.FieldType = type.FieldType;
                    f.StorageLength = type.StorageLength;
                    f.Length = type.Length;
                    f.Precision = type.Precision;
                    f.Scale = type.Scale;
                    f.SubType = type.SubType;
                    f.Nullable = f.Nullable && type.Nullable;
                    f.CharSet = type.CharSet;
                    f.Collation = type.Collation;
                    if (f.DefaultValue.isEmpty())
                        f.DefaultValue = type.DefaultValue;
                }
                f.Domain.clear();
                f.DomainSchema.clear();
            }
            MapType(f, rule);
            if (f.FieldType == iftVarchar || f.FieldType == iftChar)
                f.Precision = f.Length;
            // One column of a table may default to the current time stamp.
            if (f.FieldType == iftTimeStamp && !(IsNowDefault(f.DefaultValue) && !nowTaken))
                f.FieldType = iftDateTime;
            f.DefaultValue = MySQLDefault(f, nowTaken);
        }
    });
    Each<TViwData>(Model, okViews, [&](TViwData *v) { v->ObjName = MySQLName(v->ObjName); });
    Model.SetDatabaseType(dbMySQL);
    // Needed before the key loop below, which looks tables up by their lower-case MySQL names.
    Rekey(Model);
    const TObjList &constraints = Model.List(okConstraints);
    for (int i = constraints.Count() - 1; i >= 0; --i) {
        auto c = static_cast<TCtrData *>(constraints.Object(i));
        c->TblName = MySQLName(c->TblName.toLower());
        if (!c->RefTblName.isEmpty())
            c->RefTblName = MySQLName(c->RefTblName.toLower());
        if (c->CtType != ctPKey)
            continue;
        c->ObjName.clear();
        if (c->Fields.size() != 1)
            continue;
        auto t = dynamic_cast<TTblData *>(Model.FindObj(okTables, c->TblName));
        if (TFldData *f = t ? t->Fields.Find(MySQLName(c->Fields.front())) : nullptr; f && f->FieldType == iftInteger)
            f->Nullable = false;
    }
    Each<TIdxData>(Model, okIndexes, [&](TIdxData *x) {
        x->TblName = MySQLName(x->TblName.toLower());
        if (!x->Descending)
            return;
        // The index's direction moves into its columns: each order is turned round, 2 into 1 and
        // anything else into 2, so orders 1, 2 become 2, 1. Clearing the flag afterwards keeps the
        // direction from counting twice.
        for (const auto &f : x->Flds)
            f->SortOrder = f->SortOrder == 2 ? 1 : 2;
        x->Descending = false;
    });
    Rekey(Model);
}

void ConvertModelToMSSQL(TCustomObjs &Model)
{
    const TypeRule rule = RuleFor(Model, dbMSSQL);
    Each<TDmnData>(Model, okDomains, [&](TDmnData *d) {
        MapType(*d->TypeColumn(), rule);
        d->Description.clear();
        d->BaseTypeName = BaseTypeText(*d->TypeColumn());
    });
    // The defaults wait here as plain pointers, which free nothing themselves, until AddObj files
    // them. By then the model's type is MS SQL and the pass over the existing constraints is over.
    std::vector<TCtrData *> defaults;
    Each<TTblData>(Model, okTables, [&](TTblData *t) {
        t->Description.clear();
        for (const auto &c : t->Fields) {
            MapType(*c, rule);
            const QString d = c->DefaultValue.trimmed();
            if (d.isEmpty())
                continue;
            QString expr;
            const QString upper = d.toUpper();
            // MS SQL has one expression for both, so date and time stamp defaults alike become
            // getdate(). In the last two branches -1 becomes "((-1))" and 5 becomes "(5)".
            if (upper == QLatin1String("CURRENT_TIMESTAMP") || upper == QLatin1String("CURRENT_DATE"))
                expr = QStringLiteral("(getdate())");
            else if (d.startsWith(u'('))
                expr = d.mid(1, d.size() - 2);
            else if (d.startsWith(u'-'))
                expr = QStringLiteral("((") + d + QStringLiteral("))");
            else
                expr = u'(' + d + u')';
            auto ctr = new TCtrData(&Model);
            ctr->SetCtType(ctDefault);
            ctr->Schema = t->Schema;
            ctr->TblName = t->ObjName;
            ctr->Fields = QStringList{c->ObjName};
            ctr->Body = expr;
            defaults.push_back(ctr);
            c->DefaultValue.clear();
        }
    });
    Each<TIdxData>(Model, okIndexes, [&](TIdxData *x) { x->Descending = false; });
    Each<TCtrData>(Model, okConstraints, [&](TCtrData *c) {
        if (c->CtType == ctPKey)
            c->Clustered = true;
        PlainForeignKeyActions(c);
    });
    Model.SetDatabaseType(dbMSSQL);
    // Unnamed: the server names them; they are filed under their text.
    for (TCtrData *c : defaults)
        Model.AddObj(c, true);
    Rekey(Model);
}

void ConvertModelToPGSQL(TCustomObjs &Model)
{
    const TypeRule rule = RuleFor(Model, dbPostgreSQL);
    Model.SetDatabaseType(dbPostgreSQL);
    const QString pub = QStringLiteral("public");
    Each<TDmnData>(Model, okDomains, [&](TDmnData *d) {
        d->ObjName = PGName(d->ObjName);
        MapType(*d->TypeColumn(), rule);
    });
    Each<TTblData>(Model, okTables, [&](TTblData *t) {
        t->ObjName = PGName(t->ObjName);
        // Tests the name after PGName: only a table whose name can stand bare, and which has no
        // schema yet, is put into public. A given schema is kept.
        const bool plain = Quote_Ident(t->ObjName, dbPostgreSQL, st_FireBird_2x, 3) == t->ObjName;
        if (plain && t->Schema.isEmpty())
            t->Schema = pub;
        for (const auto &c : t->Fields) {
            TFldData &f = *c;
            f.ObjName = PGName(f.ObjName);
            f.TableName = PGName(f.TableName);
            f.Domain = PGName(f.Domain);
            MapType(f, rule);
            const QString upper = Unparenthesised(f.DefaultValue).toUpper();
            if (upper == QLatin1String("CURRENT_TIMESTAMP") || upper == QLatin1String("'NOW'"))
                f.DefaultValue = QStringLiteral("current_timestamp");
            else if (upper == QLatin1String("CURRENT_DATE") || upper == QLatin1String("'TODAY'"))
                f.DefaultValue = QStringLiteral("current_date");
        }
    });
    // The index pass finds tables by their new names to take over their schema, so the tables must
    // be filed under those names first.
    Rekey(Model);
    Each<TIdxData>(Model, okIndexes, [&](TIdxData *x) {
        x->ObjName = PGName(x->ObjName);
        x->TblName = PGName(x->TblName);
        // An index lives in its table's schema.
        if (x->Schema.isEmpty())
            if (auto t = dynamic_cast<TTblData *>(Model.FindObj(okTables, x->TblName)))
                x->Schema = t->Schema;
        for (const auto &f : x->Flds)
            f->ObjName = PGName(f->ObjName);
        x->Descending = false;
    });
    Each<TCtrData>(Model, okConstraints, [&](TCtrData *c) {
        if (c->Schema.isEmpty())
            c->Schema = pub;
        c->ObjName = PGName(c->ObjName);
        c->TblName = PGName(c->TblName);
        c->RefTblName = PGName(c->RefTblName);
        // Key columns and referenced columns follow the same renaming as the table's own columns,
        // so the lists still match them.
        for (QString &f : c->Fields)
            f = PGName(f);
        for (QString &f : c->RefFlds)
            f = PGName(f);
    });
    Rekey(Model);
}
