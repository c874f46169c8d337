/*
 * Turns a text into rectangles scaled to a given box, with libzint working out the symbol. The
 * encoder settles the symbology first, has zint build a vector image of it, then scales that
 * image's rectangles to the box. When the input is refused, Bars stays empty and Error holds the
 * message for the user.
 */
#include "frxBarCode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

bool frxIsEan13(const QString &digits)
{
    if (digits.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        if (!digits[i].isDigit() || digits[i].unicode() > '9')
            return false;
        if (i < 12)
            sum += (digits[i].unicode() - '0') * (i % 2 ? 3 : 1);
    }
    // Digits at odd indexes weigh 3, the others 1. A sum of 89 asks for check digit 1; for a sum
    // of 80 the outer % 10 turns 10 into 0.
    return (10 - sum % 10) % 10 == digits[12].unicode() - '0';
}

static bool allDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

TfrxBarCodeBars frxEncodeBarCode(const QString &symbology, const QString &data, const QSizeF &box)
{
    TfrxBarCodeBars result;
    int type = BARCODE_CODE128;
    if (symbology.compare(QLatin1String("EAN13"), Qt::CaseInsensitive) == 0) {
        type = data.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
        if (!(data.size() == 12 || data.size() == 13) || !allDigits(data)) {
            result.Error = QStringLiteral("“%1”不是EAN-13条码").arg(data);
            return result;
        }
    } else if (symbology.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0 || symbology.isEmpty()) {
        // A 13-digit text with a wrong check digit stays Code 128 here, whereas an explicit EAN13
        // hands it to zint to verify.
        if ((data.size() == 12 && allDigits(data)) || frxIsEan13(data))
            type = data.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
    } else if (symbology.compare(QLatin1String("Code128"), Qt::CaseInsensitive) != 0) {
        result.Error = QStringLiteral("不支持的条码类型 %1").arg(symbology);
        return result;
    }
    // The deleter frees the symbol, and the vector it holds, on every return below, so the
    // rectangles must be copied out before then.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) {
        result.Error = QStringLiteral("无法生成条码");
        return result;
    }
    symbol->symbology = type;
    symbol->show_hrt = 0;
    // Code 128 carries ISO 8859-1 only; zint refuses anything else, and
    // so does EAN anything but digits.
    const QByteArray bytes = type == BARCODE_CODE128 ? data.toLatin1() : data.toUtf8();
    // Characters outside Latin-1 are lost in toLatin1(), so decoding the bytes again and comparing
    // exposes them.
    if (type == BARCODE_CODE128 && QString::fromLatin1(bytes) != data) {
        result.Error = QStringLiteral("“%1”含有条码不能表示的字符").arg(data);
        return result;
    }
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                     int(bytes.size()), 0);
    // Codes below ZINT_ERROR are warnings and still draw. The size checks also keep the divisions
    // below from dividing by zero.
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0) {
        result.Error = QStringLiteral("“%1”无法生成条码：%2").arg(data, QString::fromLatin1(symbol->errtxt));
        return result;
    }
    // The axes scale independently: a vector 100 wide in a box 200 wide gives sx = 2, whatever sy
    // is.
    const double sx = box.width() / symbol->vector->width;
    const double sy = box.height() / symbol->vector->height;
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == -1 || r->colour == 7)
            result.Bars.emplace_back(r->x * sx, r->y * sy, r->width * sx, r->height * sy);
    }
    return result;
}
