#pragma once
// A spreadsheet file in the old binary form (".xls", BIFF8 in a compound
// document) that every spreadsheet program reads: named sheets of texts,
// numbers, dates and truth values, merged cells, column widths fitted to
// their texts, and the workbook's protection with a password. Files are
// written whole and read back (TXlsReader), also files of other programs.
//
//     TcxXlsWorkbook book;
//     TcxXlsSheet &sheet = book.AddSheet("销售单");
//     sheet.SetCell(0, 0, "名称");
//     sheet.SetCell(1, 1, 12.5);
//     book.SaveToFile("/tmp/sale.xls");
//
//     const TcxXlsWorkbook read = TcxXlsWorkbook::LoadFromFile("/tmp/sale.xls");
//
// Rows and columns count from 0 here; TXlsRange offers the 1-based view.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A sheet or file that cannot be written or read; what() is the user's
// text in UTF-8.
class EcxXlsError : public std::runtime_error
{
public:
    explicit EcxXlsError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

class TcxXlsSheet
{
public:
    // At most 65,536 rows and 256 columns, and texts of at most 4,000
    // characters; beyond them SetCell raises EcxXlsError.
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 4000;

    // A block of cells, both ends included; empty when lastRow < firstRow.
    struct Range
    {
        int firstRow = 0, firstColumn = 0, lastRow = -1, lastColumn = -1;
        bool IsEmpty() const { return lastRow < firstRow || lastColumn < firstColumn; }
        int RowCount() const { return IsEmpty() ? 0 : lastRow - firstRow + 1; }
        int ColumnCount() const { return IsEmpty() ? 0 : lastColumn - firstColumn + 1; }
        bool Overlaps(const Range &other) const;
    };

    explicit TcxXlsSheet(const QString &name) : m_name(name) {}
    QString Name() const { return m_name; }
    // A number for numeric values, a date for QDate and QDateTime, a truth
    // value for bool, a text otherwise; a null value empties the cell.
    void SetCell(int row, int column, const QVariant &value);
    // The value (QString, double, bool, QDate or QDateTime), null for an
    // empty cell.
    QVariant Cell(int row, int column) const;
    // Whether SetCell writes the value as a number.
    static bool IsNumber(const QVariant &value);
    int CellCount() const { return int(m_cells.size()); }
    // The smallest block holding every cell that has a value (empty for an
    // empty sheet).
    Range UsedRange() const;

    // Joins a block of cells into one (its text is the first cell's).
    void MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn);
    const std::vector<Range> &MergedCells() const { return m_merged; }
    bool HasMergedCellsIn(const Range &range) const;

    // Column widths in 1/256 of a character; 0 is the default width.
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;
    // Widens the columns of the block to their longest text (a Chinese
    // character counts two).
    void AutoFit(const Range &range);

    // The sheet's records (BOF to EOF).
    QByteArray Records() const;

private:
    friend class TXlsReader;
    QString m_name;
    std::map<std::pair<int, int>, QVariant> m_cells;
    // UsedRange of the cells as they are; forgotten at every change.
    mutable std::optional<Range> m_used;
    std::vector<Range> m_merged;
    std::map<int, int> m_widths;
};

class TcxXlsWorkbook
{
public:
    TcxXlsWorkbook() = default;
    TcxXlsWorkbook(TcxXlsWorkbook &&) = default;
    TcxXlsWorkbook &operator=(TcxXlsWorkbook &&) = default;

    // A sheet name is cut to 31 characters, without []:*?/\ ; an empty one
    // becomes "Sheet<n>".
    TcxXlsSheet &AddSheet(const QString &name);
    int SheetCount() const { return int(m_sheets.size()); }
    TcxXlsSheet &Sheet(int index) { return *m_sheets.at(size_t(index)); }
    const TcxXlsSheet &Sheet(int index) const { return *m_sheets.at(size_t(index)); }
    void DeleteSheet(int index);
    // No sheets, no protection.
    void Clear();

    // The workbook's protection (structure and windows) with the format's
    // 16-bit password hash; reading a protected file needs no password.
    void Protect(const QString &password);
    bool IsProtected() const { return m_protected; }
    quint16 PasswordHash() const { return m_passwordHash; }
    static quint16 HashPassword(const QString &password);

    // The workbook stream of the file.
    QByteArray WorkbookStream() const;
    // The whole file.
    QByteArray FileData() const;
    // Writes a new file that replaces the old one; raises EcxXlsError
    // "不能保存文件：<name>" when it cannot be written.
    void SaveToFile(const QString &fileName) const;

    // Reads a file of any program (BIFF8); raises EcxXlsError with the
    // reader's reason when it is no readable workbook.
    static TcxXlsWorkbook LoadFromFile(const QString &fileName);
    static TcxXlsWorkbook LoadFromData(const QByteArray &data);

private:
    friend class TXlsReader;
    std::vector<std::unique_ptr<TcxXlsSheet>> m_sheets;
    bool m_protected = false;
    quint16 m_passwordHash = 0;
};
