/*
 * Turns spreadsheet addresses and 1-based row and column numbers into a block of cells and passes
 * work on that block to its sheet. The block is held as 0-based bounds with both ends included, so
 * the constructor subtracts one and Row, Column and Address add it back. At, Used and Offset all
 * build their result through that constructor. The sheet is held by pointer, so it must outlive
 * the block.
 */
#include "TXlsRange.h"

#include <QtCore/QRegularExpression>

TXlsRange::TXlsRange(TcxXlsSheet &sheet, int row, int column, int rows, int columns) : m_sheet(&sheet)
{
    // Row 2 with 3 rows becomes the bounds 1 to 3, since the last row belongs to the block.
    m_range = {row - 1, column - 1, row - 1 + rows - 1, column - 1 + columns - 1};
}

QString TXlsRange::ColumnName(int column)
{
    // The letters have no zero digit, hence the n - 1: 28 gives B, then 1 gives A, so the name is
    // AB. Zero or less gives an empty name.
    QString name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

TXlsRange TXlsRange::At(TcxXlsSheet &sheet, const QString &address)
{
    static const QRegularExpression cell(QStringLiteral("^([A-Za-z]{1,2})([0-9]{1,5})(?::([A-Za-z]{1,2})([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = cell.match(address.trimmed());
    auto column = [](const QString &letters) {
        int n = 0;
        for (QChar c : letters.toUpper())
            n = n * 26 + (c.unicode() - u'A' + 1);
        return n;
    };
    if (match.hasMatch()) {
        const int row1 = match.captured(2).toInt(), column1 = column(match.captured(1));
        const int row2 = match.captured(4).isEmpty() ? row1 : match.captured(4).toInt();
        const int column2 = match.captured(3).isEmpty() ? column1 : column(match.captured(3));
        // The corners must come in order: B2:D9 gives 8 rows by 3 columns, while D9:B2 is refused.
        if (row1 >= 1 && row2 >= row1 && row2 <= TcxXlsSheet::MaxRows && column1 >= 1 && column2 >= column1
            && column2 <= TcxXlsSheet::MaxColumns)
            return TXlsRange(sheet, row1, column1, row2 - row1 + 1, column2 - column1 + 1);
    }
    throw EcxXlsError(QStringLiteral("单元格地址不正确：%1").arg(address));
}

TXlsRange TXlsRange::Used(TcxXlsSheet &sheet)
{
    const TcxXlsSheet::Range used = sheet.UsedRange();
    if (used.IsEmpty())
        return TXlsRange(sheet, 1, 1);
    return TXlsRange(sheet, used.firstRow + 1, used.firstColumn + 1, used.RowCount(), used.ColumnCount());
}

QString TXlsRange::Address() const
{
    const QString first = ColumnName(Column()) + QString::number(Row());
    if (CellCount() == 1)
        return first;
    return first + u':' + ColumnName(m_range.lastColumn + 1) + QString::number(m_range.lastRow + 1);
}

TXlsRange TXlsRange::Offset(int rows, int columns) const
{
    return TXlsRange(*m_sheet, Row() + rows, Column() + columns, RowCount(), ColumnCount());
}

QVariant TXlsRange::Value() const
{
    return m_sheet->Cell(m_range.firstRow, m_range.firstColumn);
}

void TXlsRange::SetValue(const QVariant &value)
{
    for (int row = m_range.firstRow; row <= m_range.lastRow; ++row)
        for (int column = m_range.firstColumn; column <= m_range.lastColumn; ++column)
            m_sheet->SetCell(row, column, value);
}

bool TXlsRange::MergeCells() const
{
    return m_sheet->HasMergedCellsIn(m_range);
}

void TXlsRange::Merge()
{
    m_sheet->MergeCells(m_range.firstRow, m_range.firstColumn, m_range.lastRow, m_range.lastColumn);
}

void TXlsRange::AutoFit()
{
    m_sheet->AutoFit(m_range);
}
