// The spreadsheet writer, its files read back by xls2csv.
#include "cxXlsWorkbook.h"

#include "LibreOffice.h"
#include "SpreadsheetText.h"
#include "TestFolders.h"
#include "TestText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace {

// One sheet is filled in memory, saved to a temporary folder and read back as rows of text, with
// tabs between the cells.
TEST(cxXlsWorkbook, ASheetOfTextsAndNumbersReadsBack)
{
    TestSupport::TempDir dir;
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QStringLiteral("销售[明细]"));
    // Excel does not allow square brackets in a sheet name, so they are dropped and the rest of
    // the name stays.
    EXPECT_EQ(sheet.Name(), QStringLiteral("销售明细"));
    sheet.SetCell(0, 0, QStringLiteral("名称"));
    sheet.SetCell(0, 1, QStringLiteral("数量"));
    sheet.SetCell(1, 0, QStringLiteral("Pencil, HB"));
    sheet.SetCell(1, 1, 12.5);
    sheet.SetCell(2, 0, QStringLiteral("橡皮"));
    sheet.SetCell(2, 1, qint64(-3));
    sheet.SetCell(2, 2, QStringLiteral("spare"));
    // An empty QVariant takes the text out again, so the expected third row ends after -3 with no
    // further tab.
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
    // With 20 columns and a step of 100 per row, no two cells share a number, so a misplaced cell
    // shows up: row 1, column 3 holds 103.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            sheet.SetCell(row, column, row * 100 + column);
    const QString file = dir.filePath(QStringLiteral("large.xls"));
    book.SaveToFile(file);
    // A 512-byte sector of the table holds 128 four-byte entries, one per sector of the file, so
    // 109 of them cover 7,143,424 bytes. A smaller file would not need the further sectors, and
    // the test would pass without trying them.
    ASSERT_GT(QFile(file).size(), 109 * 128 * 512);
    const QStringList read = TestSupport::SpreadsheetRows(file);
    ASSERT_EQ(read.size(), rows);
    EXPECT_EQ(read.first().section(u'\t', 0, 1), QStringLiteral("0\t1"));
    // The last cell holds 29999 * 100 + 19 = 2999919.
    EXPECT_EQ(read.last().section(u'\t', 19, 19), QString::number((rows - 1) * 100 + 19));
}

// A protected workbook of several sheets with dates and truth values, as
// the two outside readers show it (LibreOffice shows a truth value as 1).
TEST(cxXlsWorkbook, OtherProgramsReadEverySheetOfAProtectedBook)
{
    TestSupport::TempDir dir;
    TcxXlsWorkbook book;
    TcxXlsSheet &first = book.AddSheet(QStringLiteral("FileInfo"));
    first.SetCell(0, 0, QStringLiteral("Key"));
    first.SetCell(1, 0, QStringLiteral("标记"));
    TcxXlsSheet &second = book.AddSheet(QStringLiteral("单据表头"));
    second.SetCell(0, 0, QStringLiteral("日期"));
    second.SetCell(0, 1, QStringLiteral("时间"));
    second.SetCell(0, 2, QStringLiteral("是否"));
    second.SetCell(1, 0, QDate(2026, 12, 15));
    // A time is stored as a fraction of the day: 9:05 is 545 of 1440 minutes, or 0.3784722222, on
    // top of day number 46371.
    second.SetCell(1, 1, QDateTime(QDate(2026, 12, 15), QTime(9, 5)));
    second.SetCell(1, 2, true);
    second.AutoFit(second.UsedRange());
    book.Protect(QStringLiteral("secret"));
    const QString file = dir.filePath(QStringLiteral("book.xls"));
    book.SaveToFile(file);
    // xls2csv shows dates of such formats as their day numbers and leaves
    // truth values out.
    EXPECT_EQ(TestSupport::SpreadsheetRows(file),
              QStringList({QStringLiteral("Key"), QStringLiteral("标记"), QStringLiteral("\f日期\t时间\t是否"),
                           QStringLiteral("46371\t46371.3784722222")}));
    // The skip leaves the test at once, so it stands after the xls2csv checks, which still count
    // without LibreOffice.
    if (TestSupport::LibreOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    const auto sheets = TestSupport::LibreOfficeSheets(file, dir.filePath(QStringLiteral("csv")));
    // Both entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].first, QStringLiteral("FileInfo"));
    EXPECT_EQ(sheets[0].second, QStringLiteral("Key\n标记"));
    EXPECT_EQ(sheets[1].first, QStringLiteral("单据表头"));
    EXPECT_EQ(sheets[1].second, QStringLiteral("日期,时间,是否\n2026-12-15,2026-12-15 09:05:00,1"));
}

TEST(cxXlsWorkbook, WhatASheetCannotHoldIsRefused)
{
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QString());
    EXPECT_EQ(sheet.Name(), QStringLiteral("Sheet1"));
    // Indexes start at 0, so one equal to the maximum count is already too far.
    EXPECT_THROW(sheet.SetCell(TcxXlsSheet::MaxRows, 0, 1), EcxXlsError);
    EXPECT_THROW(sheet.SetCell(0, TcxXlsSheet::MaxColumns, 1), EcxXlsError);
    EXPECT_THROW(sheet.SetCell(0, 0, QString(TcxXlsSheet::MaxTextLength + 1, u'字')), EcxXlsError);
    // A text of exactly the maximum length has to be taken; an exception here would fail the test.
    sheet.SetCell(0, 0, QString(TcxXlsSheet::MaxTextLength, u'字'));
    EXPECT_THROW(book.SaveToFile(QStringLiteral("/nonexistent-folder/x.xls")), EcxXlsError);
}

} // namespace
