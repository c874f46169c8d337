#pragma once
// Builds one side of a comparison in code, one call per object, for the
// schema comparison tests and their case table. Every object is filed in
// the side it was made for and linked to what it uses, as an extractor
// would leave it.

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

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>
#include <vector>

// A column or parameter: name, type and its sizes and clauses.
struct Col
{
    Col(const char *name, TDBFieldType type, int length = 0) : name(QString::fromUtf8(name)), type(type), length(length) {}
    Col &Numeric(int p, int s) { precision = p; scale = s; return *this; }
    Col &NotNull() { notNull = true; return *this; }
    Col &Default(const char *text) { def = QString::fromUtf8(text); return *this; }
    Col &ComputedBy(const char *expr) { computed = QString::fromUtf8(expr); return *this; }
    Col &Describe(const char *text) { description = QString::fromUtf8(text); return *this; }
    // A column of a domain's type.
    Col &Of(const char *d) { type = iftDomain; domain = QString::fromUtf8(d); return *this; }
    Col &CheckBy(const char *expr) { check = QString::fromUtf8(expr); return *this; }
    Col &CharSet(const char *cs) { charSet = QString::fromUtf8(cs); return *this; }

    QString name;
    TDBFieldType type;
    int length = 0;
    int precision = 0;
    int scale = 0;
    bool notNull = false;
    QString def;
    QString computed;
    QString description;
    QString domain;
    QString check;
    QString charSet;
};

// A table (and optionally some of its columns) an object uses.
struct Uses
{
    Uses(const char *object, QStringList fields = {}) : object(QString::fromUtf8(object)), fields(std::move(fields)) {}
    QString object;
    QStringList fields;
};

class FixtureBuilder
{
public:
    explicit FixtureBuilder(TObjs &side) : m_side(side) {}

    TTblData *Table(const char *name, const std::vector<Col> &columns);
    // A primary key (or unique key) on the table's columns.
    TCtrData *Key(const char *name, const char *table, QStringList fields, TConstraintType type = ctPKey);
    TCtrData *ForeignKey(const char *name, const char *table, QStringList fields, const char *refTable,
                         QStringList refFields);
    TIdxData *Index(const char *name, const char *table, QStringList fields, bool unique = false);
    // A view with named columns over the columns of the tables or views it
    // uses.
    TViwData *View(const char *name, QStringList columns, const char *body, std::initializer_list<Uses> uses);
    TPrcData *Procedure(const char *name, std::initializer_list<Col> inputs, std::initializer_list<Col> outputs,
                        const char *body, std::initializer_list<Uses> uses = {});
    // A function written in PSQL with its one result.
    TPrcData *Function(const char *name, std::initializer_list<Col> inputs, Col result, const char *body,
                       std::initializer_list<Uses> uses = {});
    // An external function of a module library.
    TUdfData *Udf(const char *name, const char *module, const char *entry, std::initializer_list<Col> args, Col result);
    // A trigger of a table or view; uses names procedures, tables or views.
    TTrgData *Trigger(const char *name, const char *owner, int type, const char *body,
                      std::initializer_list<Uses> uses = {});
    // A domain of the column's type, sizes and clauses.
    TDmnData *Domain(const char *name, const Col &type);
    TGnrData *Generator(const char *name);
    TGntData *Grant(TGrantPrivilegeSet privileges, const char *object, int objectType, const char *grantee,
                    QStringList columns = {});
    TExcData *Exception(const char *name, const char *message);
    TRolData *Role(const char *name, TUserType type = usrRol);
    // The side itself, for its options.
    TObjs &Side() { return m_side; }

private:
    void Fill(TFldData *field, const Col &col);
    TDbObj *Find(const QString &name) const;
    void Link(TDbObj *obj, std::initializer_list<Uses> uses);

    TObjs &m_side;
};
