#pragma once
// Bar codes drawn as rectangles (sharp in PDF) over libzint: EAN-13 for
// retail goods codes, Code 128 for everything else, and "Auto": EAN-13 for
// 12 digits, or 13 digits with a right check digit, otherwise Code 128.

#include <QtCore/QRectF>
#include <QtCore/QString>

#include <vector>

struct TfrxBarCodeBars
{
    std::vector<QRectF> Bars; // inside the box given, from its top-left corner
    QString Error;            // why nothing could be drawn; empty when drawn
};

// Symbology: "Auto", "EAN13" or "Code128".
TfrxBarCodeBars frxEncodeBarCode(const QString &symbology, const QString &data, const QSizeF &box);

// Whether the text is an EAN-13 with its check digit right.
bool frxIsEan13(const QString &digits);
