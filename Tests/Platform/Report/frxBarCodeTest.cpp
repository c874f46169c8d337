// Bar codes as a scanner reads them off the painted page, and values their
// symbology refuses printed as text.

#include "BarCodeScan.h"
#include "ReportFixture.h"
#include "TestFolders.h"
#include "frxBarCode.h"
#include "frxPainter.h"

#include <gtest/gtest.h>

using namespace ReportFixture;

// All cases share one report: each becomes a bar code on the title band, the report is prepared
// and painted once, and each code's part of the image is then scanned by itself.
TEST(frxBarCode, PrintedCodesScanBackWithTheSymbologyChosen)
{
    struct Case
    {
        QString symbology;
        QString value;
        QString type; // what the scanner reports; empty: printed as text
        QString scanned = QString(); // what it reads, when not the value
    };
    // In the second case twelve digits gain their check digit: 6+0+2+4+6+0 is 18, and three times
    // 9+1+3+5+0+1 is 57; together 75, so 5 brings it to 80 and the scanner reads 6901234560015.
    const Case cases[] = {
        {QStringLiteral("Auto"), QStringLiteral("6901234560015"), QStringLiteral("EAN-13")},
        {QStringLiteral("Auto"), QStringLiteral("690123456001"), QStringLiteral("EAN-13"), QStringLiteral("6901234560015")},
        // A wrong check digit is no EAN-13: Auto prints the digits as Code 128.
        {QStringLiteral("Auto"), QStringLiteral("6901234560017"), QStringLiteral("CODE-128")},
        {QStringLiteral("Auto"), QStringLiteral("SN008X"), QStringLiteral("CODE-128")},
        {QStringLiteral("Code128"), QStringLiteral("16901234560014"), QStringLiteral("CODE-128")},
        {QStringLiteral("EAN13"), QStringLiteral("6901234560017"), QString()},
        {QStringLiteral("EAN13"), QStringLiteral("69012345600A"), QString()},
        {QStringLiteral("Code128"), QStringLiteral("条码"), QString()},
        {QStringLiteral("Auto"), QString(), QString()},
    };
    // No goods rows are needed, as the codes sit on the title band.
    Goods goods(0);
    Report report(goods.DataSet);
    TfrxBand *title = report.Page->FindBand(TfrxBandType::ReportTitle);
    // Nine cases make the band 1080 high. The last code starts at 70 + 110 * 8 = 950 and ends at
    // 1040, so all of them fit.
    title->Height = 120 * std::size(cases);
    std::vector<TfrxBarCodeView *> codes;
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto code = std::make_unique<TfrxBarCodeView>();
        code->Name = QStringLiteral("BarCode%1").arg(i + 1);
        code->Left = 100;
        // The first code starts below the title text, which is 60 high; a step of 110 leaves 20
        // between codes 90 high, keeping neighbours out of each other's scan.
        code->Top = 70 + 110 * double(i);
        code->Width = 240;
        code->Height = 90;
        code->Symbology = cases[i].symbology;
        // The inner quotes make the value a string literal of the expression; without them the
        // digits would not be a text.
        code->Expression = QStringLiteral("'%1'").arg(cases[i].value);
        // The band owns the code; the pointer is kept to find its printed item by name later.
        codes.push_back(title->Add(std::move(code)));
    }
    report.Doc.PrepareReport();
    const TfrxPreparedPage &page = report.Doc.PreparedPages().Pages.at(0);
    const double dpi = 300;
    const QImage image = frxPageImage(page, dpi);
    const QString warnings = report.Doc.Warnings().join(u'\n');

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE((c.symbology + u' ' + c.value).toStdString());
        const TfrxPreparedItem *item = nullptr;
        for (const TfrxPreparedItem &it : page.Items) {
            if (it.ObjectName == codes[i]->Name)
                item = &it;
        }
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Text, c.value);
        const QRectF r = item->Rect;
        // Item rectangles count 96 units to the inch, the image 300 pixels: a width of 240 becomes
        // 750 pixels, a height of 90 becomes 281.
        const QRect part(qRound(r.left() * dpi / 96), qRound(r.top() * dpi / 96), qRound(r.width() * dpi / 96),
                         qRound(r.height() * dpi / 96));
        const std::vector<TestSupport::ScannedCode> found = TestSupport::ScanCodes(image, part);
        // A refused value keeps its text but has no bars, and the scanner must find nothing there.
        // A warning naming the object is expected too, except for the empty value, where none is
        // asked for.
        if (c.type.isEmpty()) {
            EXPECT_TRUE(item->Bars.empty());
            EXPECT_TRUE(found.empty());
            if (!c.value.isEmpty())
                EXPECT_TRUE(warnings.contains(codes[i]->Name + u'：')) << warnings.toStdString();
        } else {
            // Exactly one code must be found before found[0] is read; ASSERT ends the test
            // otherwise.
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].Type, c.type);
            EXPECT_EQ(found[0].Data, c.scanned.isEmpty() ? c.value : c.scanned);
        }
    }
}

// Besides a wrong check digit, twelve digits alone are refused here, although the Auto symbology
// completes them when printing.
TEST(frxBarCode, Ean13CheckDigit)
{
    EXPECT_TRUE(frxIsEan13(QStringLiteral("6901234560015")));
    EXPECT_TRUE(frxIsEan13(QStringLiteral("2000000000015")));
    EXPECT_FALSE(frxIsEan13(QStringLiteral("6901234560017")));
    EXPECT_FALSE(frxIsEan13(QStringLiteral("690123456001")));
    // The last two digits are full-width. The string has thirteen characters and would be valid in
    // ASCII digits, so it is the kind of character that gets it refused.
    EXPECT_FALSE(frxIsEan13(QStringLiteral("69012345600１５").left(13)));
}

// The digits under a code narrower than they are at their size print whole,
// on one line, in a smaller font: the page's text holds all thirteen.
TEST(frxBarCode, TheDigitsFitTheirObject)
{
    Goods goods(0);
    Report report(goods.DataSet);
    TfrxBand *title = report.Page->FindBand(TfrxBandType::ReportTitle);
    auto code = std::make_unique<TfrxBarCodeView>();
    code->Name = QStringLiteral("Narrow");
    code->Left = 100;
    code->Top = 70;
    // Thirteen digits have to share a width of 70, against 240 in the scanning test.
    code->Width = 70;
    code->Height = 40;
    code->Expression = QStringLiteral("'6901234560015'");
    title->Add(std::move(code));
    report.Doc.PrepareReport();
    const TfrxPreparedItem *item = nullptr;
    for (const TfrxPreparedItem &it : report.Doc.PreparedPages().Pages.at(0).Items)
        if (it.ObjectName == QStringLiteral("Narrow"))
            item = &it;
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->WordWrap);
    EXPECT_LT(item->FontSize, 9);
    // Bars must be present, so that the small text is the line under a code and not a refused
    // value printed as text.
    EXPECT_FALSE(item->Bars.empty());

    TestSupport::TempDir dir(QStringLiteral("barcode"));
    const QString pdf = dir.filePath(QStringLiteral("narrow.pdf"));
    frxExportToPdf(report.Doc.PreparedPages(), pdf);
    // The last argument sends the text to standard output, where RunTool picks it up. If pdftotext
    // is not installed the text is empty and the check below fails.
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("6901234560015"))) << text.toStdString();
}
