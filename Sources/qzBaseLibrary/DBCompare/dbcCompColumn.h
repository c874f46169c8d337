#pragma once
// Column alteration of the upgrade script: what differs between a master
// column and the same column of the target table becomes statements of the
// target's dialect. On Firebird a type change the engine makes in place is
// one ALTER ... TYPE; one it refuses is copied through a temporary column
// when data type conversion is allowed and is a comparison error
// otherwise, so the upgrade never reports success with the column left
// different.

#include <QtCore/QString>

class TCustomDBComparer;
class TFldData;
class TTblData;

namespace dbcColumns {

// The column alterations of every paired table; called by the table
// alteration step after the table-level changes.
void GenScriptColumnsAlter(TCustomDBComparer *Comparer);

// Whether Firebird changes a column (or domain) of type OldField to
// NewField with ALTER ... TYPE: 1 it does, 0 there is no type change, -1 it
// refuses. A domain-typed column stands for its domain's type; a domain its
// side lacks answers 1.
int IBAllowDataTypeAlter(const TFldData &NewField, const TFldData &OldField);

// Whether MS SQL Server converts a column of OldField's type to NewField's
// in place.
bool MSSQLColumnConversionAllowed(const TFldData &NewField, const TFldData &OldField);

// The Firebird type text of a column for ALTER ... TYPE, ADD and CAST: its
// type with sizes, with the character set when WithCharSet (the side's
// database character set when the column has none of its own).
QString IBAlterTypeText(const TFldData &Field, bool WithCharSet);

// Copies the target column Old into a new column of type TypeText and puts
// it in Old's place under Old's name: add a temporary column, copy every
// row through CAST(... AS CastType), take down what depends on Old, drop
// Old, rename and reposition the copy. The copy is nullable and has no
// default. Answers the UPDATE statement's text.
QString IBCopyColumn(TCustomDBComparer *Comparer, TFldData *Old, const QString &TypeText, const QString &CastType);

// MS SQL: re-creates the tables marked for a column-position update with
// their columns in the master's order, keeping their rows.
void MSSQLUpdateColumnPositionRecreateTable(TCustomDBComparer *Comparer);

} // namespace dbcColumns
