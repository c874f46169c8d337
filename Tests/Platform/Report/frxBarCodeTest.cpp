// Bar codes as a scanner reads them off the painted page, and values their
// symbology refuses printed as text.

#include "ReportFixture.h"
#include "frxBarCode.h"
#include "frxPainter.h"

#include <gtest/gtest.h>

#include <zbar.h>

using namespace ReportFixture;
using namespace zbar;

namespace {

struct Decoded
{
    QString Type;
    QString Data;
};

// The codes zbar finds in a part of the image (Y800, as zbar takes it).
std::vector<Decoded> Scan(const QImage &page, const QRect &part)
{
    const QImage gray = page.copy(part.adjusted(-20, -20, 20, 20)).convertToFormat(QImage::Format_Grayscale8);
    QByteArray y800;
    for (int y = 0; y < gray.height(); ++y)
        y800.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t *image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, gray.width(), gray.height());
    zbar_image_set_data(image, y800.constData(), y800.size(), nullptr);
    zbar_scan_image(scanner, image);
    std::vector<Decoded> found;
    for (const zbar_symbol_t *s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
        found.push_back({QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(s))),
                         QString::fromUtf8(zbar_symbol_get_data(s))});
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

} // namespace

TEST(frxBarCode, PrintedCodesScanBackWithTheSymbologyChosen)
{
    struct Case
    {
        QString symbology;
        QString value;
        QString type; // what the scanner reports; empty: printed as text
        QString scanned = QString(); // what it reads, when not the value
    };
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
    Goods goods(0);
    Report report(goods.DataSet);
    TfrxBand *title = report.Page->FindBand(TfrxBandType::ReportTitle);
    title->Height = 120 * std::size(cases);
    std::vector<TfrxBarCodeView *> codes;
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto code = std::make_unique<TfrxBarCodeView>();
        code->Name = QStringLiteral("BarCode%1").arg(i + 1);
        code->Left = 100;
        code->Top = 70 + 110 * double(i);
        code->Width = 240;
        code->Height = 90;
        code->Symbology = cases[i].symbology;
        code->Expression = QStringLiteral("'%1'").arg(cases[i].value);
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
        const QRect part(qRound(r.left() * dpi / 96), qRound(r.top() * dpi / 96), qRound(r.width() * dpi / 96),
                         qRound(r.height() * dpi / 96));
        const std::vector<Decoded> found = Scan(image, part);
        if (c.type.isEmpty()) {
            EXPECT_TRUE(item->Bars.empty());
            EXPECT_TRUE(found.empty());
            if (!c.value.isEmpty())
                EXPECT_TRUE(warnings.contains(codes[i]->Name + u'：')) << warnings.toStdString();
        } else {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].Type, c.type);
            EXPECT_EQ(found[0].Data, c.scanned.isEmpty() ? c.value : c.scanned);
        }
    }
}

TEST(frxBarCode, Ean13CheckDigit)
{
    EXPECT_TRUE(frxIsEan13(QStringLiteral("6901234560015")));
    EXPECT_TRUE(frxIsEan13(QStringLiteral("2000000000015")));
    EXPECT_FALSE(frxIsEan13(QStringLiteral("6901234560017")));
    EXPECT_FALSE(frxIsEan13(QStringLiteral("690123456001")));
    EXPECT_FALSE(frxIsEan13(QStringLiteral("69012345600１５").left(13)));
}
