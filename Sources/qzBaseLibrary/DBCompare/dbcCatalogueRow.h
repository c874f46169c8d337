#pragma once
// Reading catalogue rows for the extractors of the Transact-SQL servers:
// field values by column name (a missing column or a null reads empty, 0
// or false), line ends made CR LF, and the filing of what a row gave.

#include <QtCore/QString>

class TDBCQuery;
class TDbObj;
class TObjs;

namespace dbcCatalogueRow {

// Line ends CR LF whatever the catalogue gave.
QString Crlf(const QString &Text);
QString Str(TDBCQuery *Query, const char *Name);
// "true" and "false" read 1 and 0.
int Int(TDBCQuery *Query, const char *Name);
bool IsNull(TDBCQuery *Query, const char *Name);
// A bit or integer column read as a Boolean: null is false.
bool Bool(TDBCQuery *Query, const char *Name);
// Files Obj in Side; frees it when Side holds its key already (the first
// object of a key stays).
void Store(TObjs *Side, TDbObj *Obj);
// The object's source text as the catalogue holds it: what the parser
// reads again, and what a definition falls back to.
void SetSourceText(TDbObj *Obj, const QString &Text);

} // namespace dbcCatalogueRow
