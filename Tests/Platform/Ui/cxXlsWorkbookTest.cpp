// The spreadsheet writer, its files read back by xls2csv.
#include "cxXlsWorkbook.h"

#include "SpreadsheetText.h"
#include "TestFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace {

TEST(cxXlsWorkbook, ASheetOfTextsAndNumbersReadsBack)
{
    TestSupport::TempDir dir;
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QStringLiteral("销售[明细]"));
    // Square brackets are dropped from the name; the rest of it stays.
    EXPECT_EQ(sheet.Name(), QStringLiteral("销售明细"));
    sheet.SetCell(0, 0, QStringLiteral("名称"));
    sheet.SetCell(0, 1, QStringLiteral("数量"));
    sheet.SetCell(1, 0, QStringLiteral("Pencil, HB"));
    sheet.SetCell(1, 1, 12.5);
    sheet.SetCell(2, 0, QStringLiteral("橡皮"));
    sheet.SetCell(2, 1, qint64(-3));
    sheet.SetCell(2, 2, QStringLiteral("spare"));
    // An emptied cell must leave nothing behind: the last row reads back with two columns and no
    // trailing tab.
    sheet.SetCell(2, 2, QVariant()); // emptied again
    const QString file = dir.filePath(QStringLiteral("sale.xls"));
    book.SaveToFile(file);
    EXPECT_EQ(TestSupport::SpreadsheetRows(file),
              QStringList({QStringLiteral("名称\t数量"), QStringLiteral("Pencil, HB\t12.5"),
                           QStringLiteral("橡皮\t-3")}));
}

// Beyond 109 sectors of the allocation table (about 7 MB), the file lists
// the further ones in sectors of their own.
TEST(cxXlsWorkbook, ALargeSheetReadsBackWhole)
{
    TestSupport::TempDir dir;
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QStringLiteral("Large"));
    constexpr int rows = 30000, columns = 20;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            sheet.SetCell(row, column, row * 100 + column);
    const QString file = dir.filePath(QStringLiteral("large.xls"));
    book.SaveToFile(file);
    // Each 512-byte sector of the table holds 128 entries of four bytes, and each entry stands for
    // one sector of the file. 109 such sectors cover 109 * 128 * 512 = 7,143,424 bytes; a smaller
    // file would not reach the case under test.
    ASSERT_GT(QFile(file).size(), 109 * 128 * 512);
    const QStringList read = TestSupport::SpreadsheetRows(file);
    ASSERT_EQ(read.size(), rows);
    EXPECT_EQ(read.first().section(u'\t', 0, 1), QStringLiteral("0\t1"));
    EXPECT_EQ(read.last().section(u'\t', 19, 19), QString::number((rows - 1) * 100 + 19));
}

TEST(cxXlsWorkbook, WhatASheetCannotHoldIsRefused)
{
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QString());
    EXPECT_EQ(sheet.Name(), QStringLiteral("Sheet1"));
    // Rows and columns count from 0, so the maximum itself is the first index outside.
    EXPECT_THROW(sheet.SetCell(TcxXlsSheet::MaxRows, 0, 1), EcxXlsError);
    EXPECT_THROW(sheet.SetCell(0, TcxXlsSheet::MaxColumns, 1), EcxXlsError);
    EXPECT_THROW(sheet.SetCell(0, 0, QString(TcxXlsSheet::MaxTextLength + 1, u'字')), EcxXlsError);
    // A text of exactly the maximum length is accepted; one character more was refused just above.
    sheet.SetCell(0, 0, QString(TcxXlsSheet::MaxTextLength, u'字'));
    // A file that cannot be created raises the same exception type as a bad cell, so callers can
    // catch one type for both.
    EXPECT_THROW(book.SaveToFile(QStringLiteral("/nonexistent-folder/x.xls")), EcxXlsError);
}

} // namespace
