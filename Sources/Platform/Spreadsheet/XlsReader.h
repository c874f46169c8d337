#pragma once
// Reading the workbook stream of an ".xls" file (BIFF8, Excel 97-2003 and
// every program that writes that form) into a TcxXlsWorkbook: the
// worksheets in order with their texts (shared-string table with its
// continuations, LABELSST, LABEL), numbers (NUMBER, RK, MULRK), formula
// results, truth values, merged cells, column widths, the workbook's
// protection, and numbers shown in a date format as dates. Charts, macro
// sheets, formats beyond dates and formulas themselves are not read.
//
// The file comes from outside: sizes, offsets, counts and indexes are
// checked, and a broken, truncated or encrypted file raises EcxXlsError
// with the reason instead of crashing or hanging.

#include "cxXlsWorkbook.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <vector>

class TXlsReader
{
public:
    // The whole file: a compound document with a "Workbook" (or "Book")
    // stream.
    explicit TXlsReader(const QByteArray &fileData);
    TcxXlsWorkbook Read();

    // Whether a number format shows dates or times (built-in or by its
    // code), and whether it shows a time of day.
    static bool IsDateFormat(quint16 index, const QString &code);
    static bool HasTimeOfDay(quint16 index, const QString &code);

private:
    struct Sheet
    {
        quint32 offset;
        QString name;
    };
    QByteArray m_stream;
    bool m_1904 = false;
    QStringList m_strings;
    QHash<quint16, QString> m_formats;
    std::vector<quint16> m_xfFormats;
    std::vector<Sheet> m_sheets;

    void ReadGlobals(TcxXlsWorkbook &book);
    qsizetype ReadSheet(const Sheet &sheet, TcxXlsSheet &target, qsizetype stop);
    void ReadSharedStrings(qsizetype at);
    QVariant NumberCell(quint16 xf, double value) const;
};
