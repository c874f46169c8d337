#pragma once
// Prepared pages written as documents other programs open: HTML (each page a
// block of absolutely placed boxes), RTF (positioned frames, a page break
// between pages, code page 936) and Excel-XML (SpreadsheetML 2003: one
// sheet, the pages one below the other, cells from the objects' edges,
// numbers typed).

#include "frxPreparedPages.h"

#include <QtCore/QByteArray>

QByteArray frxExportToHtml(const TfrxPreparedPages &pages);
QByteArray frxExportToRtf(const TfrxPreparedPages &pages);
QByteArray frxExportToExcelXml(const TfrxPreparedPages &pages);

// The bytes as the whole file; EfrxError when it cannot be written.
void frxWriteExportFile(const QString &path, const QByteArray &bytes);
