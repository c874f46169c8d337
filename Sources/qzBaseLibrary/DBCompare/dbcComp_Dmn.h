#pragma once
// User-defined data types of the schema comparison model: Firebird and
// PostgreSQL domains, MS SQL and ASE user types, Oracle object, VARRAY and
// nested-table types, PostgreSQL base and composite types, and PostgreSQL
// encoding conversions; with their steps of the upgrade script.

#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"

#include <memory>

class TCustomDBComparer;
class TDmnData;

// The options of a PostgreSQL type.
class TPGTypeOptions
{
public:
    explicit TPGTypeOptions(TDmnData *Owner) : m_owner(Owner) {}

    // True: a type (CREATE TYPE); false: a domain.
    bool IsType = false;
    QString Input;
    QString Output;
    QString Receive;
    QString Send;
    QString Analyze;
    // -1: not given.
    int InternalLength = -1;
    int ExternalLength = -1;
    bool PassedByValue = false;
    // iftUnknown: not given.
    TDBFieldType Alignment = iftInt4;
    QString Storage = QStringLiteral("plain");
    QString Default;
    // The array element type (not owned).
    TFldData *Element = nullptr;
    QString Delimiter;
    // The attributes of a composite type.
    TFldList CompositeAttributes;
    // The labels of an enum type, in their order.
    QStringList EnumLabels;

    TDmnData *Owner() const { return m_owner; }
    // " AS (attributes)" of a composite type, else "(" the given options ")".
    QString Def() const;

private:
    TDmnData *m_owner;
};

class TDmnData : public TDbObj
{
public:
    explicit TDmnData(TCustomObjs *Objs);
    ~TDmnData() override;
    const char *ClassName() const override { return "TDmnData"; }
    TObjKindList KindList() const override { return okDomains; }

    // The data type: type, sizes, character set, collation, default, check
    // and nullability. Its owner is the domain.
    TFldData *TypeColumn() const { return m_typeColumn.get(); }
    // MS SQL and ASE: the base type as written ("varchar(20)"), or "XML
    // SCHEMA COLLECTION".
    QString BaseTypeName;
    // Oracle: 2 OBJECT, 3 VARRAY, 4 TABLE OF (AS), 5 TABLE OF (IS).
    quint8 TypeKind = 0;
    int VArrayLimit = 0;
    // Oracle object attributes, member routines and attributes added by
    // ALTER TYPE ... ADD ATTRIBUTE.
    TFldList Attributes;
    std::vector<std::unique_ptr<TMemberPrcData>> Methods;
    TFldList AddedAttributes;
    bool Cascade = false;
    QString TimestampText;
    QString OidText;
    QString SuperType;
    TTypeDirective Directive;
    TPGTypeOptions *PGOptions() const { return m_pgOptions.get(); }
    // MS SQL: written with CREATE TYPE ... FROM instead of sp_addtype.
    bool CreateTypeSyntax = false;

    bool GetXmlSchemaCollection() const;
    QString GetCaption() const override { return ObjName; }
    QString Def() const override;
    QString DropDef() const override;
    // MS SQL and ASE: the base type and its nullability; otherwise the type
    // column's type.
    QString TypeDef() const;
    QString OracleDef() const;
    QString PGTypeDef() const;
    // Creates the domains it is built on first.
    void DoBeforeCreate() override;
    // Drops the domains and views that use it and the dependants of the
    // columns of its type first.
    void DoBeforeDrop() override;

private:
    std::unique_ptr<TFldData> m_typeColumn;
    std::unique_ptr<TPGTypeOptions> m_pgOptions;
};

// A PostgreSQL encoding conversion.
class TCnvData : public TDbObj
{
public:
    explicit TCnvData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TCnvData"; }
    TObjKindList KindList() const override { return okConversions; }

    bool IsDefault = false;
    QString SourceEncoding;
    QString DestEncoding;
    QString FunctionName;

    QString Def() const override;
    QString DropDef() const override;
};

// The type column of a domain-typed column: the domain's type on the
// column's own side; none when the column has no domain or the side lacks
// it.
const TFldData *DomainTypeOf(const TFldData &Field);

// The domain and conversion steps of the upgrade script.
namespace dbcDomains {
void GenScriptDmnCreate(TCustomDBComparer *Comparer);
void GenScriptDmnAlter(TCustomDBComparer *Comparer);
void GenScriptDmnDrop(TCustomDBComparer *Comparer);
// PostgreSQL: the labels enum types take, ahead of the script's
// transaction.
void GenScriptPgEnumLabels(TCustomDBComparer *Comparer);
void GenScriptCnvCreate(TCustomDBComparer *Comparer);
void GenScriptCnvAlter(TCustomDBComparer *Comparer);
void GenScriptCnvDrop(TCustomDBComparer *Comparer);
} // namespace dbcDomains
