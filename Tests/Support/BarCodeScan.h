#pragma once
// Bar codes read back from a rendered page with libzbar in the test's own
// process, part by part (one label at a time: zbar on a whole page of
// labels finds only a few). The test program links libzbar.

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <zbar.h>

#include <vector>

namespace TestSupport {

struct ScannedCode
{
    QString Type; // zbar's name: "EAN-13", "CODE-128" ...
    QString Data;
};

// The codes zbar finds in a part of the image (with a margin of 20 pixels
// around it), as Y800.
inline std::vector<ScannedCode> ScanCodes(const QImage &page, const QRect &part)
{
    const QImage gray = page.copy(part.adjusted(-20, -20, 20, 20)).convertToFormat(QImage::Format_Grayscale8);
    QByteArray y800;
    for (int y = 0; y < gray.height(); ++y)
        y800.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());
    zbar::zbar_image_scanner_t *scanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t *image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, unsigned(gray.width()), unsigned(gray.height()));
    zbar::zbar_image_set_data(image, y800.constData(), unsigned(y800.size()), nullptr);
    zbar::zbar_scan_image(scanner, image);
    std::vector<ScannedCode> found;
    for (const zbar::zbar_symbol_t *s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
        found.push_back({QString::fromLatin1(zbar::zbar_get_symbol_name(zbar::zbar_symbol_get_type(s))),
                         QString::fromUtf8(zbar::zbar_symbol_get_data(s))});
    zbar::zbar_image_destroy(image);
    zbar::zbar_image_scanner_destroy(scanner);
    return found;
}

} // namespace TestSupport
