#pragma once
// A grid written to a spreadsheet file: its focused view (or first), the
// visible columns' captions in the first row and every record below, one
// sheet named after the file. A banded view's band captions come first,
// a row per band level, each merged across the columns the band shows.

#include <QtCore/QString>

class TcxGrid;
class TcxXlsSheet;

// Numbers are written as numbers, other values as the text their column
// shows; an empty cell stays empty. The extension is added when the name
// lacks it. Raises EcxXlsError when the grid does not fit a sheet or the
// file cannot be written. Groups are always expanded and every record
// saved (the view neither groups nor loads in parts); the native format
// is not offered.
void ExportGridToExcel(const QString &fileName, TcxGrid *grid, bool expand = true, bool saveAll = true,
                       bool useNativeFormat = false, const QString &fileExt = QStringLiteral("xls"));

// The same into a sheet.
void ExportGridToSheet(TcxXlsSheet &sheet, TcxGrid *grid);
