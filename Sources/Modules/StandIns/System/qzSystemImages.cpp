#include "qzSystemImages.h"

#include "cxImageList.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

namespace {

// The home page's warning pictures: 2 says nothing was found (a green disc
// with a tick), 21 warns (an orange triangle with "!").
void drawWarningPicture(QPainter &painter, const QRectF &box, bool warning)
{
    const qreal w = box.width();
    if (!warning) {
        painter.setBrush(QColor(0x2E, 0x9E, 0x44));
        painter.drawEllipse(box);
        painter.setPen(QPen(Qt::white, w / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF{box.topLeft() + QPointF(w * 0.25, w * 0.52), box.topLeft() + QPointF(w * 0.43, w * 0.70),
                                       box.topLeft() + QPointF(w * 0.75, w * 0.32)});
        return;
    }
    painter.setBrush(QColor(0xE8, 0x6A, 0x10));
    painter.drawPolygon(QPolygonF{QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()});
    painter.setPen(QPen(Qt::white, w / 9, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(box.center().x(), box.top() + w * 0.35), QPointF(box.center().x(), box.top() + w * 0.65));
    painter.drawPoint(QPointF(box.center().x(), box.top() + w * 0.82));
}

} // namespace

// No picture files come with the stand-in: each index gets a rounded tile
// whose colour follows the index, so neighbouring images differ; the home
// page's warning pictures (2 and 21) are drawn as what they say.
void qzSystemImages::Fill(TcxImageList &list)
{
    for (int i = 0; i < kImageCount; ++i) {
        QPixmap pixmap(list.Width(), list.Height());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal margin = list.Width() / 8.0;
        const QRectF box(margin, margin, list.Width() - 2 * margin, list.Height() - 2 * margin);
        if (i == kImageNothingFound || i == kImageWarning) {
            drawWarningPicture(painter, box, i == kImageWarning);
        } else {
            painter.setBrush(QColor::fromHsv((i * 37) % 360, 140, 200));
            painter.drawRoundedRect(box, margin, margin);
        }
        painter.end();
        list.Add(QIcon(pixmap));
    }
}
