#pragma once
// Firebird's own command-line tools (firebird3.0-utils) on a database file
// that no connection of the test holds: what another program would find.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace FirebirdTools {

// The engine's full validation (gfix -v -full) finds nothing wrong; a
// failure of the test otherwise.
void ExpectValidDatabase(const QString &file);

// What isql-fb prints for the script, run as SYSDBA on the file; the test
// fails when isql does not succeed.
QString Isql(const QString &file, const QByteArray &script);

} // namespace FirebirdTools
