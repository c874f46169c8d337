#pragma once
// Report templates as bytes: UTF-8 XML, root <Report FormatVersion="1">.
// Reading a file that was written here and writing it again gives the same
// bytes.

#include <QtCore/QByteArray>

class TfrxReport;

// Fills an empty report from the bytes; EfrxError for anything that is not
// a template of this format (another engine's file, garbage, a later
// FormatVersion).
void frxReadTemplate(TfrxReport &report, const QByteArray &bytes);
QByteArray frxWriteTemplate(const TfrxReport &report);
