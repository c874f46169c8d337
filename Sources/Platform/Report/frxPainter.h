#pragma once
// Prepared pages painted: on a PDF file, a printer, an image or any painter
// (the preview). One routine draws every item, so all outputs agree.

#include "frxPreparedPages.h"

#include <QtGui/QFont>
#include <QtGui/QImage>

class QPainter;
class QPagedPaintDevice;

// The font of a text object. The Windows family names ("宋体", "黑体",
// "SimSun" ...) stand for WenQuanYi Micro Hei, which the engine uses for
// Chinese text.
QFont frxFont(const QString &family, double pointSize, bool bold);

// Paints the page with its paper's top-left corner at the painter's origin;
// dpi is the painter device's resolution.
void frxPaintPage(QPainter &painter, const TfrxPreparedPage &page, double dpi);

// Every page on a device that pages (QPdfWriter, QPrinter), each with its
// own paper size. The painter is begun and ended here.
void frxPaintPages(QPagedPaintDevice &device, const TfrxPreparedPages &pages);

// EfrxError when the file cannot be written.
void frxExportToPdf(const TfrxPreparedPages &pages, const QString &path);

QImage frxPageImage(const TfrxPreparedPage &page, double dpi = 96);
