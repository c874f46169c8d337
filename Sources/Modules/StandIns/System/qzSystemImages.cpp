#include "qzSystemImages.h"

#include "cxImageList.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

// No picture files come with the stand-in: each index gets a rounded tile
// whose colour follows the index, so neighbouring images differ.
void qzSystemImages::Fill(TcxImageList &list)
{
    for (int i = 0; i < kImageCount; ++i) {
        QPixmap pixmap(list.Width(), list.Height());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 140, 200));
        const qreal margin = list.Width() / 8.0;
        painter.drawRoundedRect(QRectF(margin, margin, list.Width() - 2 * margin, list.Height() - 2 * margin),
                                margin, margin);
        painter.end();
        list.Add(QIcon(pixmap));
    }
}
