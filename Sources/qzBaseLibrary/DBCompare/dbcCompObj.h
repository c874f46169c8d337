#pragma once
// Process-wide switches and small text routines of the schema comparison
// model: the stop flag of its long loops, its log hooks, the split of a
// Firebird database path, the names of object types and the tidying of
// script text.

#include "dbcTypes.h"

#include <QtCore/QString>

// The long loops of extraction, parsing and script execution stop when it
// is set; false at start.
extern bool TerminateRunning;

// A log hook the procedure steps call; does nothing until replaced.
extern void (*AddToLog)(const QString &Text);

// A trace routine of the model; does nothing.
void DebugLogText(const QString &Text);

// Splits a Firebird database path: "host:path" or "host/port:path" (a colon
// that does not follow a drive letter) is TCP, "\\host\path" a named pipe,
// "host@path" SPX, anything else (a file path, "C:\data\a.fdb") local with
// the whole path as the database.
void ParseDbPath(const QString &DbPath, QString &Server, QString &Database, TDBCProtocol &Protocol);

// The name of an object type: Firebird's dependency types (0..15) and the
// model's object codes ("relation", "view" ...); "???" for any other.
QString obj_str(int Code);

// S without blanks directly before a line break and without empty lines
// (CR LF pairs).
QString ClearCrLf(const QString &S);
