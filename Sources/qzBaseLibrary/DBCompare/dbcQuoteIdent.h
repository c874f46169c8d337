#pragma once
// Identifier quoting of the dialects other than Firebird. A name is quoted
// when it is not a plain identifier of the dialect (the letters, digits and
// marks the dialect accepts unquoted, in the case it folds names to); inner
// quote characters are doubled. The dialects' reserved-word lists join these
// rules with their script readers.

#include "dbcDBOptions.h"

#include <QtCore/QString>

// DB2: double quotes unless a plain upper-case identifier (A..Z first; then
// A..Z, 0..9, "_", "$", "#").
QString DB2QuoteIdent(const QString &Ident);
// SQL Anywhere: ASAQuoteIdent in dbcASAParser.h, beside its word table.
// Oracle: OracleQuoteIdent in dbcOracleParser.h, beside its word table.
// MySQL: MySQLQuoteIdent in dbcMySQLParser.h, beside its word table.
// PostgreSQL: PGSQLQuoteIdent in dbcPGSQLParser.h, beside its word table.
// MS SQL Server: MSSQLQuoteIdent in dbcMSSQLParser.h, beside its word table.
// Local SQL (Paradox, dBASE): LocalSQLQuoteIdent in dbcLocalSQLParser.h.
