/*
 * Paints the summary strip straight from the cells the view hands over at each paint, so the
 * widget holds no texts or positions that could go stale.
 */
#include "cxGridFooter.h"

#include "cxGrid.h"

#include <QtGui/QPainter>

TcxGridFooter::TcxGridFooter(TcxGridDBTableView *view)
    : QWidget(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("Footer"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TcxGridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    for (const TcxGridFooterCell &cell : m_view->FooterCells()) {
        // For a cell 100 wide the box is 98 and the text gets 92: 3 pixels of margin on either
        // side, which the 6 taken off for elidedText must match.
        const QRect box = cell.rect.adjusted(1, 2, -1, -2);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        const Qt::Alignment align =
            cell.column->FooterKind == TcxSummaryKind::Sum ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(box.adjusted(3, 0, -3, 0), int(align | Qt::AlignVCenter),
                         fontMetrics().elidedText(cell.text, Qt::ElideRight, box.width() - 6));
    }
}
