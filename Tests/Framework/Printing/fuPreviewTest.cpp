// The preview over 127.0.0.1 on a copy of the demo profile: two pages of
// goods, the page total in the status bar, zoom, page set-up copied to
// every page, and the permits of printing and exporting, with the Excel
// export (a BIFF8 workbook, read back by xls2csv) logged as a print.
#include "PrintingFixture.h"

#include "fuPreview.h"

#include "SpreadsheetText.h"

#include <QtCore/QFile>
#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>

namespace {

class fuPreview : public PrintingFixture
{
protected:
    static void SetUpTestSuite() { LogInAs(QStringLiteral("Preview.WDB")); }
    static void TearDownTestSuite() { LogOut(); }

    // A designed style on paper short enough for two pages of the goods.
    void TwoPageStyle()
    {
        const qint64 id = AddStyle(QStringLiteral("样式一"));
        DesignUnchanged();
        TfrxReport layout;
        layout.LoadFromBytes(StyleValue(id, QStringLiteral("STYLE")).toByteArray());
        layout.Pages().front()->PaperHeight = 95;
        printer->Styles->Edit();
        printer->Styles->FieldByName(QStringLiteral("STYLE")).SetValue(layout.SaveToBytes());
        printer->SaveStyle();
    }
    // The preview of the current style, shown and closed at once.
    TfmPreview *Preview()
    {
        ModalAnswers answers({ShotAndClosed(QStringLiteral("fmPreview"))});
        printer->PrintPreview();
        return printer->PreviewForm();
    }
    int PrintLogRows() { return ServerTest::Value(database, QStringLiteral("select count(*) from PRINTLOG")).toInt(); }
};

TEST_F(fuPreview, ShowsThePagesZoomsAndSetsUpEveryPage)
{
    TwoPageStyle();
    TfmPreview *preview = Preview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("打印预览--") + TPrintTestAction::Name());
    EXPECT_EQ(preview->PageCount(), 2);
    EXPECT_EQ(preview->StatusText(), QStringLiteral("共2页"));
    preview->actLast->trigger();
    EXPECT_EQ(preview->PageNumber(), 2);
    preview->actNext->trigger();
    EXPECT_EQ(preview->PageNumber(), 2);
    preview->actPrior->trigger();
    EXPECT_EQ(preview->PageNumber(), 1);
    preview->actPrior->trigger();
    EXPECT_EQ(preview->PageNumber(), 1);

    const double zoom = preview->Zoom();
    preview->actZoomIn->trigger();
    EXPECT_NEAR(preview->Zoom(), zoom + 0.1, 1e-9);
    preview->actZoomOut->trigger();
    EXPECT_NEAR(preview->Zoom(), zoom, 1e-9);

    EXPECT_EQ(preview->Find(QStringLiteral("矿泉水")), QList<int>{2});
    EXPECT_EQ(preview->PageNumber(), 2);

    // Landscape A5 with margins 15 on every page of the report.
    preview->ApplyPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
    for (const auto &page : report.Pages()) {
        EXPECT_TRUE(page->Landscape);
        EXPECT_NEAR(page->PaperWidth, 148, 0.5);
        EXPECT_EQ(page->LeftMargin, 15);
        EXPECT_EQ(page->BottomMargin, 15);
    }
    for (const TfrxPreparedPage &page : report.PreparedPages().Pages)
        EXPECT_TRUE(page.Landscape);
}

TEST_F(fuPreview, ExportPermitAloneExportsButNeitherPrintsNorWritesExcel)
{
    TwoPageStyle();
    action->Refused = {ptPrint};
    TfmPreview *preview = Preview();
    EXPECT_FALSE(preview->actPrint->isEnabled());
    EXPECT_FALSE(preview->actExportExcel->isEnabled());
    EXPECT_TRUE(preview->actExportPdf->isEnabled());
    EXPECT_TRUE(preview->actExportHtml->isEnabled());
    EXPECT_TRUE(preview->actExportRtf->isEnabled());

    const QString pdf = folder->filePath(QStringLiteral("p.pdf"));
    const QString html = folder->filePath(QStringLiteral("p.html"));
    const QString rtf = folder->filePath(QStringLiteral("p.rtf"));
    const QString xls = folder->filePath(QStringLiteral("p.xls"));
    EXPECT_TRUE(preview->ExportTo(TfmPreview::TExportKind::Pdf, pdf));
    EXPECT_TRUE(preview->ExportTo(TfmPreview::TExportKind::Html, html));
    EXPECT_TRUE(preview->ExportTo(TfmPreview::TExportKind::Rtf, rtf));
    EXPECT_FALSE(preview->ExportTo(TfmPreview::TExportKind::Excel, xls));
    EXPECT_FALSE(preview->PrintReport());
    EXPECT_FALSE(QFile::exists(xls));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("第2页 共2页")));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(TestSupport::ReadFile(html)));
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("矿泉水")));
    EXPECT_TRUE(TestSupport::ReadFile(rtf).startsWith("{\\rtf1"));
    EXPECT_EQ(PrintLogRows(), 0) << "exports are no prints";

    // With the print permit: Excel is written and logged like a print; a
    // cancelled export logs nothing.
    action->Refused = {};
    preview = Preview();
    {
        ModalAnswers answers({ModalAnswers::Close()});
        preview->actExportExcel->trigger();
    }
    EXPECT_EQ(PrintLogRows(), 0);
    {
        ModalAnswers answers({File(xls)});
        preview->actExportExcel->trigger();
    }
    const QString cells = TestSupport::SpreadsheetRows(xls).join(u'\n');
    EXPECT_TRUE(cells.contains(QStringLiteral("矿泉水"))) << cells.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("第2页 共2页"))) << cells.toStdString();
    EXPECT_EQ(PrintLogRows(), 1);

    printer->PrintDevice().setOutputFileName(folder->filePath(QStringLiteral("printed.pdf")));
    EXPECT_TRUE(preview->PrintReport());
    EXPECT_EQ(PrintLogRows(), 2);
    EXPECT_TRUE(PdfText(folder->filePath(QStringLiteral("printed.pdf"))).contains(QStringLiteral("第1页 共2页")));
}

} // namespace
