#pragma once
// Where the data-access layer meets the Firebird layer: field descriptions
// from a prepared statement, values read in the form of a field's type, and
// values bound to parameters.

#include "DAField.h"

class TIBCField;
class TIBCParam;
class TIBCQuery;

namespace DAFirebird {

// The description of a result column (type, size, where it comes from).
TDAFieldDef Describe(const TIBCField &field);
// The column's value in the form of the type; CHAR columns lose the blanks
// that fill them to their width.
QVariant Read(const TIBCField &field, TDADataType type, int scale);
// A value of any form of DATypes.h (or a plain QVariant) bound as it is.
void Bind(TIBCParam &param, const QVariant &value);
// Binds the values to the query's parameters by name; names the query does
// not have are left out.
void BindByName(TIBCQuery &query, const QList<std::pair<QString, QVariant>> &values);

} // namespace DAFirebird
