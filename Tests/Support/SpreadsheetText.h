#pragma once
// A spreadsheet file read back by an outside reader: Debian's xls2csv
// (package catdoc), each sheet's rows as lines of cells separated by tabs,
// texts in UTF-8 and never quoted, sheets separated by a form feed.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace TestSupport {

// The rows of the file's sheets, as "a\tb\tc" lines; fails the test (and
// answers nothing) when the reader is missing or refuses the file.
QStringList SpreadsheetRows(const QString &fileName);

} // namespace TestSupport
