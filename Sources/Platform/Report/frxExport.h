#pragma once
// Prepared pages written as documents other programs open: HTML (each page a
// block of absolutely placed boxes), RTF (positioned frames, a page break
// between pages, code page 936) and Excel-XML (SpreadsheetML 2003: one
// sheet, the pages one below the other, cells from the objects' edges,
// numbers typed).

#include "frxPreparedPages.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QVariant>

QByteArray frxExportToHtml(const TfrxPreparedPages &pages);
QByteArray frxExportToRtf(const TfrxPreparedPages &pages);
QByteArray frxExportToExcelXml(const TfrxPreparedPages &pages);

// The cells of a sheet that holds the pages one below the other, as the
// Excel exports lay them out: columns and rows from the objects' edges, a
// cell per object (merged across and down over the edges it spans), its
// value a number (double) or a text, null when the object is empty.
struct TfrxSheetCell
{
    int Row = 0;
    int Column = 0;
    int Across = 0;
    int Down = 0;
    bool Bold = false;
    QVariant Value;
};
struct TfrxSheetLayout
{
    QList<double> ColumnWidths; // engine units
    QList<double> RowHeights;
    QList<TfrxSheetCell> Cells; // by row, then column
};
TfrxSheetLayout frxLayOutSheet(const TfrxPreparedPages &pages);

// The bytes as the whole file; EfrxError when it cannot be written.
void frxWriteExportFile(const QString &path, const QByteArray &bytes);
