#pragma once
// A block of cells of one sheet, addressed as the spreadsheet pack does:
// "A1", "B2:D9", rows and columns counted from 1.
//
//     TXlsRange cell = TXlsRange::At(sheet, "A2");
//     cell.SetValue("key");
//     cell.Offset(0, 1).SetValue(12);
//     const TXlsRange used = TXlsRange::Used(sheet);   // UsedRange

#include "cxXlsWorkbook.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

class TXlsRange
{
public:
    // The block from (row, column), 1-based, rows by columns.
    TXlsRange(TcxXlsSheet &sheet, int row, int column, int rows = 1, int columns = 1);
    // The block of an address "A1" or "A1:C3"; raises EcxXlsError for an
    // address that names no cell.
    static TXlsRange At(TcxXlsSheet &sheet, const QString &address);
    // The sheet's used range (the cell A1 alone on an empty sheet).
    static TXlsRange Used(TcxXlsSheet &sheet);
    // "A".."IV" for the columns 1..256.
    static QString ColumnName(int column);

    int Row() const { return m_range.firstRow + 1; }
    int Column() const { return m_range.firstColumn + 1; }
    int RowCount() const { return m_range.RowCount(); }
    int ColumnCount() const { return m_range.ColumnCount(); }
    int CellCount() const { return RowCount() * ColumnCount(); }
    QString Address() const;

    // The block moved by rows and columns (of the same size).
    TXlsRange Offset(int rows, int columns) const;
    // The first cell's value; writing fills every cell of the block.
    QVariant Value() const;
    void SetValue(const QVariant &value);
    // Whether the block holds merged cells.
    bool MergeCells() const;
    // Joins the block into one cell.
    void Merge();
    // Fits the block's columns to their texts.
    void AutoFit();

private:
    TcxXlsSheet *m_sheet;
    TcxXlsSheet::Range m_range;
};
