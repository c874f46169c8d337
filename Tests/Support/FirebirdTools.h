#pragma once
// Firebird's own command-line tools (firebird3.0-utils) on a database file
// that no connection of the test holds: what another program would find.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace FirebirdTools {

// The engine's full validation (gfix -v -full) finds nothing wrong; a
// failure of the test otherwise.
void ExpectValidDatabase(const QString &file);

// The same for a database whose server process was killed: the engine's
// validation may count warnings then (the pointer pages' free-space and
// swept bits are hints that a killed process can leave behind), and those
// pass; any error fails the test.
void ExpectValidDatabaseAfterKill(const QString &file);

// What isql-fb prints for the script, run as SYSDBA on the file; the test
// fails when isql does not succeed.
QString Isql(const QString &file, const QByteArray &script);

// gbak, as SYSDBA: a backup of the database file (-b), a database file
// created from a backup (-c); the test fails when gbak does not succeed.
void Backup(const QString &file, const QString &backup);
void Restore(const QString &backup, const QString &file);

} // namespace FirebirdTools
