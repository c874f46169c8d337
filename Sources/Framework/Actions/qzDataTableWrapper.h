#pragma once
// A data table reached by name through a QVariant, for code that works
// with variants (scripts, plug-in modules): read a field as a property,
// call an operation of the table, or ask for a typed field value.
//
//     QVariant lines = VarWrapperCreate(detailTable);
//     double qty = VarWrapperGet(lines, "Qty").toDouble();
//     VarWrapperCall(lines, "Edit");
//     VarWrapperSet(lines, "Qty", 3);
//     double price = VarWrapperCall(lines, "AsFloat", {"Price"}).toDouble();
//
// The variant refers to the table, which it does not own: copying the
// variant copies the reference.

#include "DADataTable.h"

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

class TqzDataTableWrapper
{
public:
    TqzDataTableWrapper() = default;
    explicit TqzDataTableWrapper(TDADataTable *table) : m_table(table) {}

    TDADataTable *Table() const { return m_table; }

    // The late-bound calls. Each answers false for a name it does not
    // handle; names are compared without regard to case.
    //
    // Functions: GetBookmark, FieldIsNull, IsNull, AsFloat, AsCurrency
    // (a double of four decimals), AsInteger, AsInt64.
    bool DoFunction(QVariant &result, const QString &name, const QVariantList &arguments) const;
    // Procedures: Edit, Post, DisableControls, EnableControls, Append,
    // Delete, Close, Open, Cancel, First, Next, Prior, Last,
    // CheckBrowseMode, GotoBookmark, FreeBookmark.
    bool DoProcedure(const QString &name, const QVariantList &arguments) const;
    // DataSet (the wrapper again), Eof, Bof, RecordCount, State (the table
    // state as an integer), any other property of the table (nothing), or
    // the field of that name typed by its data type.
    bool GetProperty(QVariant &result, const QString &name) const;
    // The field of that name; properties of the table and "DataSet" are
    // ignored. A date-time field takes numbers and dates as a day, other
    // values leave it alone. False when the table has no such field.
    bool SetProperty(const QString &name, const QVariant &value) const;

    // The published property names of a data table.
    static bool IsTableProperty(const QString &name);

private:
    TDADataTable *m_table = nullptr;
};

Q_DECLARE_METATYPE(TqzDataTableWrapper)
// GetBookmark answers the table's bookmark as a variant.
Q_DECLARE_METATYPE(TDABookmark)

// The type id of wrapper variants.
int VarWrapper();
// An empty wrapper variant (no table), or one of the table.
QVariant VarWrapperCreate();
QVariant VarWrapperCreate(TDADataTable *table);
// The wrapper a variant carries; raises EqzError for any other variant.
TqzDataTableWrapper VarWrapperOf(const QVariant &variant);

// Late-bound use of a wrapper variant. A name the wrapper does not handle
// raises EqzError with the platform's message for a method or property the
// object does not support.
QVariant VarWrapperGet(const QVariant &variant, const QString &name);
void VarWrapperSet(const QVariant &variant, const QString &name, const QVariant &value);
QVariant VarWrapperCall(const QVariant &variant, const QString &name, const QVariantList &arguments = {});
