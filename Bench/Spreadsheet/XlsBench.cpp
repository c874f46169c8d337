// Workbooks of 1,000 and 10,000 rows: the cells alone written to a file's
// bytes and read back (the yardstick), beside what the bill exchange does
// around them: a bill's "FileInfo", "单据表头" and "单据明细" sheets with
// the lines' 20 columns, fitted and protected; an ordinary sheet read and
// walked as the import does (header, used range, merged-cell check, the
// match column's duplicate check, every row's cells). Each run checks what
// it produced; a wrong result fails the run.
#include "TXlsRange.h"
#include "cxXlsWorkbook.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kColumns = 20;

void fail(const char *what)
{
    std::fprintf(stderr, "XlsBench: %s\n", what);
    std::exit(1);
}

QVariant cellOf(int row, int column)
{
    switch (column % 4) {
    case 0: return QStringLiteral("商品%1号").arg(row);
    case 1: return double(row % 97) * 1.25;
    case 2: return QStringLiteral("Goods-%1").arg(row * 7 + column);
    default: return qint64(row) * 10 + column;
    }
}

void fillLines(TcxXlsSheet &sheet, int rows, int firstRow)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c)
            sheet.SetCell(firstRow + r, c, cellOf(r, c));
}

QByteArray plainFile(int rows)
{
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QStringLiteral("Lines"));
    for (int c = 0; c < kColumns; ++c)
        sheet.SetCell(0, c, QStringLiteral("列%1").arg(c));
    fillLines(sheet, rows, 1);
    return book.FileData();
}

void BM_WriteCells(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        const QByteArray data = plainFile(rows);
        if (data.size() < rows * kColumns * 10)
            fail("the written file is too small");
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ReadCells(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QByteArray data = plainFile(rows);
    for (auto _ : state) {
        const TcxXlsWorkbook book = TcxXlsWorkbook::LoadFromData(data);
        if (book.Sheet(0).CellCount() != (rows + 1) * kColumns)
            fail("cells lost on reading");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// The export's workbook: key sheet, twelve header columns, the lines with
// captions and field names above them; every sheet fitted; protected.
void BM_ExportWorkbook(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        TcxXlsWorkbook book;
        TcxXlsSheet &info = book.AddSheet(QStringLiteral("FileInfo"));
        info.SetCell(0, 0, QStringLiteral("Key"));
        info.SetCell(1, 0, QStringLiteral("Nolvo{5C7E1F29-6B3A-47D2-8E05-3A9F6C21B7E4}"));
        TcxXlsSheet &header = book.AddSheet(QStringLiteral("单据表头"));
        for (int c = 0; c < 12; ++c) {
            header.SetCell(0, c, QStringLiteral("表头%1").arg(c));
            header.SetCell(1, c, QStringLiteral("Field%1").arg(c));
            header.SetCell(2, c, QDateTime(QDate(2026, 12, 15), QTime(9, c)));
        }
        TcxXlsSheet &lines = book.AddSheet(QStringLiteral("单据明细"));
        for (int c = 0; c < kColumns; ++c) {
            lines.SetCell(0, c, QStringLiteral("明细%1").arg(c));
            lines.SetCell(1, c, QStringLiteral("Field%1").arg(c));
        }
        fillLines(lines, rows, 2);
        for (int i = 0; i < book.SheetCount(); ++i)
            TXlsRange::Used(book.Sheet(i)).AutoFit();
        book.Protect(QStringLiteral("{5C7E1F29-6B3A-47D2-8E05-3A9F6C21B7E4}"));
        const QByteArray data = book.FileData();
        if (lines.ColumnWidth(0) == 0 || data.size() < rows * kColumns * 10)
            fail("the export's workbook is wrong");
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// The import of an ordinary sheet: read, header row, used range, merged
// cells, the match column's repeats, every row's cells as texts.
void BM_ImportWorkbook(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QByteArray data = plainFile(rows);
    for (auto _ : state) {
        const TcxXlsWorkbook book = TcxXlsWorkbook::LoadFromData(data);
        const TcxXlsSheet &sheet = book.Sheet(0);
        const TcxXlsSheet::Range used = sheet.UsedRange();
        QStringList header;
        for (int c = 0; c <= used.lastColumn; ++c)
            header << sheet.Cell(used.firstRow, c).toString();
        if (sheet.HasMergedCellsIn(used))
            fail("merged cells found");
        QSet<QString> seen;
        for (int r = used.firstRow + 1; r <= used.lastRow; ++r) {
            const QString value = sheet.Cell(r, 0).toString().toLower();
            if (seen.contains(value))
                fail("a repeat found");
            seen.insert(value);
        }
        qint64 width = 0;
        for (int r = used.firstRow + 1; r <= used.lastRow; ++r)
            for (int c = 0; c <= used.lastColumn; ++c)
                width += sheet.Cell(r, c).toString().size();
        if (seen.size() != rows || header.size() != kColumns || width == 0)
            fail("rows lost on import");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

} // namespace

BENCHMARK(BM_WriteCells)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCells)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportWorkbook)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWorkbook)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
