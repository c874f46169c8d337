// 500 goods labels (5 x 10 on A4, an "Auto" bar code of a 13-digit EAN, the
// goods' name and price) prepared by the report engine and written to PDF,
// as the label printer prints them; beside the yardstick: libzint and
// QPdfWriter drawing the same 500 codes and texts straight, in one run.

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

#include <zint.h>

#include <memory>

namespace {

// Times two ways of putting the same labels into a PDF. One side fills an in-memory table and
// builds a page, a band and its views once, then prepares and exports the report in each
// iteration; the other works out every position itself and draws with zint and QPainter. Both take
// their data from the same three helper functions and their label size from the constants here, so
// a change there reaches both. The QGuiApplication has to exist before the benchmarks run, since
// fonts and painting depend on it.
constexpr int labels = 500;
constexpr int across = 5;
// Only the hand-drawn side reads this; the report's rows per page follow from its margins. On A4,
// 297 - 17 = 280 mm gives about 1058.3 units, and ten labels take 1058.0.
constexpr int down = 10;
// The template's label: 40 x 28 mm, in engine units (96 to the inch).
constexpr double labelWidth = 151.18;
constexpr double labelHeight = 105.8;

// A 13-digit EAN with its check digit.
QString ean(int n)
{
    // Padding to six digits makes a body of 12 for n from 0 to 999999; a larger n would lengthen
    // the code.
    const QString body = QStringLiteral("690123%1").arg(n, 6, 10, QLatin1Char('0'));
    int sum = 0;
    // Weights 3 and 1 alternate from the rightmost digit. For n = 0 the sum is 9 + 2 + 3 + 0 + 27
    // + 6 = 47, so the check digit is 3.
    for (int i = 0; i < body.size(); ++i)
        sum += body.at(body.size() - 1 - i).digitValue() * (i % 2 == 0 ? 3 : 1);
    // The outer remainder turns 10 into 0: n = 1 gives a sum of 50 and check digit 0.
    return body + QString::number((10 - sum % 10) % 10);
}

QString name(int n)
{
    return QStringLiteral("商品%1").arg(n);
}

double price(int n)
{
    // Runs from 1.50 to 40.50 and repeats every 40 labels.
    return 1.5 + n % 40;
}

void BM_LabelsToPdf(benchmark::State &state)
{
    TDADataTable table;
    table.SetFieldDefs({{QStringLiteral("BARCODE"), TDADataType::String, 40},
                        {QStringLiteral("NAME_"), TDADataType::String, 200},
                        {QStringLiteral("RETAILPRICE"), TDADataType::Float}});
    table.Open();
    for (int n = 0; n < labels; ++n)
        table.AddLoadedRow({ean(n), name(n), price(n)});
    // The report is given pointers to the data set, and that one to the table, so both are
    // declared before the report and outlive it.
    TfrxDBDataset dataSet(QStringLiteral("条码标签"), &table);
    dataSet.FieldAliases = {QStringLiteral("BARCODE=条码"), QStringLiteral("NAME_=商品名称"),
                            QStringLiteral("RETAILPRICE=零售价")};
    TfrxReport report;
    report.TwoPass = true;
    report.DataSets().Add(&dataSet);
    auto page = std::make_unique<TfrxReportPage>();
    page->LeftMargin = page->RightMargin = 5;
    page->TopMargin = page->BottomMargin = 8.5;
    // The page has been moved from here on; further work goes through the returned pointer.
    TfrxReportPage *sheet = report.AddPage(std::move(page));
    auto *band = sheet->Add(std::make_unique<TfrxMasterData>());
    band->Height = labelHeight;
    band->Columns = across;
    band->ColumnWidth = labelWidth;
    band->DataSetName = dataSet.UserName;
    const auto text = [&](double top, double height, const QString &value) {
        auto memo = std::make_unique<TfrxMemoView>();
        memo->Left = 4;
        memo->Top = top;
        memo->Width = 143;
        memo->Height = height;
        memo->HAlign = TfrxHAlign::Center;
        memo->Text = value;
        band->Add(std::move(memo));
    };
    text(2, 18, QStringLiteral("[条码标签.\"商品名称\"]"));
    auto code = std::make_unique<TfrxBarCodeView>();
    code->Left = 10;
    code->Top = 22;
    code->Width = 131;
    code->Height = 56;
    code->Symbology = QStringLiteral("Auto");
    code->Expression = QStringLiteral("<条码标签.\"条码\">");
    band->Add(std::move(code));
    text(80, 14, QStringLiteral("零售价：[FormatFloat('0.00', <条码标签.\"零售价\">)]"));
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        report.PrepareReport();
        frxExportToPdf(report.PreparedPages(), dir.filePath(QStringLiteral("labels.pdf")));
        pages = report.PreparedPages().Count();
    }
    // A warning marks the run as failed, so a timing of incomplete labels isn't taken for a
    // result.
    if (!report.Warnings().isEmpty())
        state.SkipWithError(report.Warnings().constFirst().toUtf8().constData());
    state.counters["pages"] = pages;
    state.counters["labels"] = labels;
}
BENCHMARK(BM_LabelsToPdf)->Unit(benchmark::kMillisecond);

// The yardstick: each code encoded by zint and its bars, the name, the
// digits and the price drawn by hand at the same places.
void BM_RawZintPdfWriter(benchmark::State &state)
{
    QTemporaryDir dir;
    const QFont font = frxFont(QStringLiteral("宋体"), 9, false);
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("raw.pdf")));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        // Declared after the writer, so it is destroyed first and finishes the PDF inside the
        // timed iteration.
        QPainter painter(&writer);
        painter.setFont(font);
        painter.setPen(Qt::NoPen);
        const double scale = 300.0 / 96;
        const double left = 5 / 25.4 * 96;
        const double top = 8.5 / 25.4 * 96;
        pages = 1;
        for (int n = 0; n < labels; ++n) {
            const int onPage = n % (across * down);
            // The test on n avoids a blank first page; breaks come at 50, 100 and so on to 450,
            // giving 10 pages.
            if (n > 0 && onPage == 0) {
                writer.newPage();
                ++pages;
            }
            // Label 7 falls in column 2, row 1: x = 18.9 + 302.4 = 321.3 and y = 32.1 + 105.8 =
            // 137.9 units.
            const double x = left + (onPage % across) * labelWidth;
            const double y = top + (onPage / across) * labelHeight;
            std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
            symbol->symbology = BARCODE_EANX_CHK;
            symbol->show_hrt = 0;
            const QByteArray digits = ean(n).toLatin1();
            ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(digits.constData()),
                                              int(digits.size()), 0);
            // The 42 units of bars and the 14 of the digits' line at 64 fill the 56 the report
            // gives its bar code.
            const QRectF box(x + 10, y + 22, 131, 42);
            const double sx = box.width() / symbol->vector->width;
            const double sy = box.height() / symbol->vector->height;
            painter.setBrush(Qt::black);
            for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
                painter.drawRect(QRectF((box.x() + r->x * sx) * scale, (box.y() + r->y * sy) * scale, r->width * sx * scale,
                                        r->height * sy * scale));
            // Text is drawn with the pen, bars with the brush alone: an outline would widen them,
            // so the pen is taken away again after the texts.
            painter.setPen(Qt::black);
            const auto line = [&](double lineTop, double height, const QString &value) {
                painter.drawText(QRectF((x + 4) * scale, (y + lineTop) * scale, 143 * scale, height * scale),
                                 Qt::AlignCenter, value);
            };
            line(2, 18, name(n));
            line(64, 14, ean(n));
            line(80, 14, QStringLiteral("零售价：") + QString::number(price(n), 'f', 2));
            painter.setPen(Qt::NoPen);
        }
    }
    state.counters["pages"] = pages;
    state.counters["labels"] = labels;
}
BENCHMARK(BM_RawZintPdfWriter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QGuiApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
