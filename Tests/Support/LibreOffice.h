#pragma once
// LibreOffice (package libreoffice-calc-nogui) run headless by a test: it
// turns the small ".fods" sheets beside the tests into ".xls" files as
// other programs write them, and reads every sheet of a workbook back as
// text. Each call uses a profile folder of its own under the folder given,
// so tests running side by side do not share one.

#include <QtCore/QString>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <utility>

namespace TestSupport {

// The soffice program, empty when LibreOffice is not installed (tests then
// skip: GTEST_SKIP() << ...).
QString LibreOfficeProgram();

// Converts the file into outDir with the filter ("xls:MS Excel 97",
// "csv:..."); answers the converted file's path, or fails the test and
// answers the empty text.
QString LibreOfficeConvert(const QString &file, const QString &filter, const QString &outDir);

// Every sheet of the workbook, in order, as UTF-8 comma-separated rows
// (texts quoted as LibreOffice does, rows joined by "\n"); the first of each
// pair is the sheet's name. Empty (and a failed test) when it cannot.
QList<std::pair<QString, QString>> LibreOfficeSheets(const QString &file, const QString &outDir);

} // namespace TestSupport
