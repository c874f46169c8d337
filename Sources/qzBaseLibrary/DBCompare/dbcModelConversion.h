#pragma once
// Rewrites a model read in one dialect into another, in place, so that it
// can be compared with a side of that dialect: domains, tables, columns,
// indexes and constraints take the target's types, names, defaults and
// key rules; whatever is dialect code (procedures, triggers, views and the
// like) is left for the caller to take out of the comparison. Names that
// change are filed again under their new keys; a table's columns keep
// their order. Each routine ends with the model switched to the target's
// dialect.

#include "dbcDBOptions.h"
#include "dbcTypes.h"

class TCustomObjs;

// To Firebird/InterBase: names cut to 31 characters, blobs for long and
// national texts, defaults unwrapped and MS SQL default constraints folded
// into their columns. TargetVersion decides the national character set
// (UTF8 from Firebird 2, else UNICODE_FSS).
void ConvertModelToIB(TCustomObjs &Model, TIBSQLServerVersionType TargetVersion);
// To SQL Anywhere: everything owned by DBA, clustered primary keys, plain
// foreign-key actions, names of foreign keys as their role.
void ConvertModelToASA(TCustomObjs &Model);
// To MySQL: lower-case table names, reserved words and blanks made safe,
// domains resolved into their columns, one current time stamp per table,
// defaults as quoted literals.
void ConvertModelToMySQL(TCustomObjs &Model);
// To Microsoft SQL Server: column defaults become default constraints,
// clustered primary keys, plain foreign-key actions.
void ConvertModelToMSSQL(TCustomObjs &Model);
// To PostgreSQL: plain names in lower case, schema "public" for tables and
// constraints without one, current_timestamp and current_date defaults.
void ConvertModelToPGSQL(TCustomObjs &Model);
