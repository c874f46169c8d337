// A 1,000-row report of 8 columns (two passes, page header and footer) to
// PDF, beside its yardstick: QPdfWriter drawing the same 8,000 framed cells
// straight, in the same font, on as many A4 pages.

#include "DADataTable.h"
#include "DATypes.h"
#include "frxClass.h"
#include "frxDBSet.h"
#include "frxPainter.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

namespace {

// Times a table report against the same grid drawn by hand. The report side fills an in-memory
// table, binds it to a data band between a page header and footer, and in each iteration prepares
// the pages and exports them; the other side keeps its own vertical position and breaks pages
// itself. Both use the row, column and cell size constants, but the cell values are written out
// twice, so a change to them must be made on both sides.
constexpr int rows = 1000;
constexpr int columns = 8;
constexpr double cellWidth = 85;
constexpr double rowHeight = 25.9;

void fill(TDADataTable &table)
{
    QList<TDAFieldDef> defs;
    // Even columns are text and odd ones numbers; the values below follow the same parity, so row
    // 2 holds 2 * 1.5 + 3 = 6 in F3.
    for (int c = 0; c < columns; ++c)
        defs.append({QStringLiteral("F%1").arg(c), c % 2 ? TDADataType::Float : TDADataType::String, 40});
    table.SetFieldDefs(defs);
    table.Open();
    for (int r = 0; r < rows; ++r) {
        QList<QVariant> values;
        for (int c = 0; c < columns; ++c)
            values << (c % 2 ? QVariant(r * 1.5 + c) : QVariant(QStringLiteral("商品%1-%2").arg(r).arg(c)));
        table.AddLoadedRow(values);
    }
}

TfrxMemoView *memo(TfrxBand *band, double left, const QString &text)
{
    auto m = std::make_unique<TfrxMemoView>();
    m->Left = left;
    m->Width = cellWidth;
    // Copied at this moment, so the band's height must be set before its memos are added.
    m->Height = band->Height;
    m->Text = text;
    m->Frame = fsAll;
    m->VAlign = TfrxVAlign::Center;
    return band->Add(std::move(m));
}

void BM_ReportToPdf(benchmark::State &state)
{
    TDADataTable table;
    fill(table);
    TfrxDBDataset dataSet(QStringLiteral("明细"), &table);
    TfrxReport report;
    report.TwoPass = true;
    report.DataSets().Add(&dataSet);
    TfrxReportPage *page = report.AddPage(std::make_unique<TfrxReportPage>());
    auto *header = page->Add(std::make_unique<TfrxPageHeader>());
    header->Height = rowHeight;
    auto *data = page->Add(std::make_unique<TfrxMasterData>());
    data->Top = 50;
    data->Height = rowHeight;
    data->DataSetName = dataSet.UserName;
    auto *footer = page->Add(std::make_unique<TfrxPageFooter>());
    footer->Top = 100;
    footer->Height = rowHeight;
    for (int c = 0; c < columns; ++c) {
        memo(header, c * cellWidth, QStringLiteral("列%1").arg(c));
        memo(data, c * cellWidth, QStringLiteral("[明细.\"F%1\"]").arg(c));
    }
    // The total is known only once all rows are laid out, which is what the two passes are for.
    // The returned pointer serves to take off the frame that memo() sets.
    memo(footer, 0, QStringLiteral("第[Page]页 共[TotalPages]页"))->Frame = 0;
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        report.PrepareReport();
        frxExportToPdf(report.PreparedPages(), dir.filePath(QStringLiteral("report.pdf")));
        pages = report.PreparedPages().Count();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond);

// The yardstick: the same cells drawn by hand, 38 rows to an A4 page.
void BM_RawPdfWriter(benchmark::State &state)
{
    QTemporaryDir dir;
    const QFont font = frxFont(QStringLiteral("宋体"), 9, false);
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("raw.pdf")));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        // Being destroyed before the writer, it completes the file within the timed iteration.
        QPainter painter(&writer);
        painter.setFont(font);
        const double scale = 300.0 / 96;
        const double top = 10 / 25.4 * 96;
        pages = 1;
        double y = top;
        for (int r = 0; r < rows; ++r) {
            // The limit is 284 mm, about 1073.4 units. From 37.8, 39 rows end at 1047.9 and a 40th
            // would end at 1073.8, so it starts a new page; 1000 rows take 26 pages.
            if (y + rowHeight > (297 - 13) / 25.4 * 96) {
                writer.newPage();
                ++pages;
                y = top;
            }
            for (int c = 0; c < columns; ++c) {
                // The eight columns run from 38 to 718 units, within A4's 793.7; scale turns units
                // into dots at 300 to the inch.
                const QRectF cell((38 + c * cellWidth) * scale, y * scale, cellWidth * scale, rowHeight * scale);
                painter.drawRect(cell);
                // The left edge moves in by two units to keep the text off the frame.
                painter.drawText(cell.adjusted(2 * scale, 0, 0, 0), Qt::AlignVCenter,
                                 c % 2 ? QString::number(r * 1.5 + c) : QStringLiteral("商品%1-%2").arg(r).arg(c));
            }
            y += rowHeight;
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_RawPdfWriter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Read when the QGuiApplication is constructed, so it must be set first; no display is then
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
