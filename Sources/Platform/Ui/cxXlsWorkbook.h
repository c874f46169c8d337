#pragma once
// A spreadsheet file in the old binary form (".xls", BIFF8 in a compound
// document) that every spreadsheet program reads: sheets of numbers and
// texts.
//
//     TcxXlsWorkbook book;
//     TcxXlsSheet &sheet = book.AddSheet("销售单");
//     sheet.SetCell(0, 0, "名称");
//     sheet.SetCell(1, 1, 12.5);
//     book.SaveToFile("/tmp/sale.xls");

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

// A sheet or file that cannot be written; what() is the user's text in
// UTF-8.
class EcxXlsError : public std::runtime_error
{
public:
    explicit EcxXlsError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class TcxXlsSheet
{
public:
    // At most 65,536 rows and 256 columns, and texts of at most 4,000
    // characters; beyond them SetCell raises EcxXlsError.
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 4000;

    explicit TcxXlsSheet(const QString &name) : m_name(name) {}
    QString Name() const { return m_name; }
    // A number for numeric values, a text otherwise; a null value empties
    // the cell.
    void SetCell(int row, int column, const QVariant &value);
    QVariant Cell(int row, int column) const;
    // Whether SetCell writes the value as a number.
    static bool IsNumber(const QVariant &value);

    // Joins a block of cells into one (its text is the first cell's).
    void MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn);
    struct Range
    {
        int firstRow, firstColumn, lastRow, lastColumn;
    };
    const std::vector<Range> &MergedCells() const { return m_merged; }

    // The sheet's records (BOF to EOF).
    QByteArray Records() const;

private:
    QString m_name;
    std::map<std::pair<int, int>, QVariant> m_cells;
    std::vector<Range> m_merged;
};

class TcxXlsWorkbook
{
public:
    // A sheet name is cut to 31 characters, without []:*?/\ ; an empty one
    // becomes "Sheet<n>".
    TcxXlsSheet &AddSheet(const QString &name);
    int SheetCount() const { return int(m_sheets.size()); }
    TcxXlsSheet &Sheet(int index) { return *m_sheets.at(size_t(index)); }

    // The workbook stream of the file.
    QByteArray WorkbookStream() const;
    // The whole file.
    QByteArray FileData() const;
    // Writes a new file that replaces the old one; raises EcxXlsError
    // "不能保存文件：<name>" when it cannot be written.
    void SaveToFile(const QString &fileName) const;

private:
    std::vector<std::unique_ptr<TcxXlsSheet>> m_sheets;
};
