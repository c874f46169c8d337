#pragma once
// The text of a PDF file as poppler's pdftotext lays it out ("-layout"):
// how the tests read back what the client printed (header-only; package
// poppler-utils).

#include <QtCore/QProcess>
#include <QtCore/QString>

namespace TestSupport {

inline QString PdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace TestSupport
