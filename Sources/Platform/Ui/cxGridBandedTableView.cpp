/*
 * Keeps a flat list of bands linked by parent index and paints them as rows above the column
 * captions. A band's depth, columns and rectangle are worked out on each call from that list, the
 * columns and the header's section positions, so no geometry is stored. The header asks the view
 * for its extra height and for the cells to paint, and a hidden band hides its columns through
 * columnShown().
 */
#include "cxGridBandedTableView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyleOptionHeader>

#include <algorithm>
#include <climits>

// The header draws the band rows above the column captions: each section
// is drawn in the lower part, then the bands over the upper part.
class TcxGridDBBandedTableView::Header : public QHeaderView
{
public:
    explicit Header(TcxGridDBBandedTableView *view) : QHeaderView(Qt::Horizontal, view), m_view(view) {}

    int bandsHeight() const { return m_view->BandLevelCount() * m_view->BandRowHeight(); }

    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        size.setHeight(size.height() + bandsHeight());
        return size;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect.adjusted(0, bandsHeight(), 0, 0), logicalIndex);
    }

    void paintEvent(QPaintEvent *event) override
    {
        // The base call comes first because the bands paint over its sections, and it is done with
        // its own painter on the viewport before the next one opens.
        QHeaderView::paintEvent(event);
        QPainter painter(viewport());
        for (int i = 0; i < m_view->BandCount(); ++i) {
            const TcxGridBand *band = m_view->Band(i);
            const QRect r = m_view->BandRect(band);
            if (r.isEmpty())
                continue;
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.rect = r;
            option.text = band->Caption();
            option.textAlignment = Qt::AlignCenter;
            option.position = QStyleOptionHeader::Middle;
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

private:
    TcxGridDBBandedTableView *m_view;
};

TcxGridBand::TcxGridBand(TcxGridDBBandedTableView *view, const QString &caption, int parentBandIndex)
    : QObject(view), m_caption(caption), m_parent(parentBandIndex)
{
}

TcxGridDBBandedTableView *TcxGridBand::GridView() const
{
    // Holds because the constructor makes the view the QObject parent; a band moved to another
    // parent would break this cast.
    return static_cast<TcxGridDBBandedTableView *>(parent());
}

int TcxGridBand::Index() const
{
    return int(GridView()->m_bands.indexOf(const_cast<TcxGridBand *>(this)));
}

void TcxGridBand::SetCaption(const QString &caption)
{
    m_caption = caption;
    // A repaint is enough, as BandRect() takes nothing from the caption.
    GridView()->horizontalHeader()->viewport()->update();
}

void TcxGridBand::SetVisible(bool visible)
{
    m_visible = visible;
    GridView()->columnChanged();
}

// A parent index that points to itself or loops is taken as no parent.
int TcxGridBand::Level() const
{
    int level = 0;
    // Band() gives null for an index out of range such as -1, which ends the climb; the count of
    // bands bounds it if parents form a loop. A band inside a top band gets 1.
    for (const TcxGridBand *b = GridView()->Band(m_parent); b && level < GridView()->BandCount(); b = GridView()->Band(b->m_parent))
        ++level;
    return level;
}

bool TcxGridBand::Shown() const
{
    int depth = 0;
    for (const TcxGridBand *b = this; b && depth <= GridView()->BandCount(); b = GridView()->Band(b->m_parent), ++depth) {
        if (!b->m_visible)
            return false;
    }
    return true;
}

TcxGridDBBandedTableView::TcxGridDBBandedTableView(QWidget *parent)
    : TcxGridDBTableView(parent), m_header(new Header(this))
{
    setHorizontalHeader(m_header);
    connectHeader();
}

TcxGridBand *TcxGridDBBandedTableView::CreateBand(const QString &caption, int parentBandIndex)
{
    auto *band = new TcxGridBand(this, caption, parentBandIndex);
    m_bands << band;
    columnChanged();
    // A deeper level makes the header taller, so its size hint must be read again and the view
    // laid out anew.
    m_header->updateGeometry();
    updateGeometries();
    return band;
}

int TcxGridDBBandedTableView::BandLevelCount() const
{
    // Hidden bands count too, so hiding one leaves the header's height alone.
    int levels = 0;
    for (const TcxGridBand *band : m_bands)
        levels = qMax(levels, band->Level() + 1);
    return levels;
}

QList<TcxGridDBColumn *> TcxGridDBBandedTableView::BandColumns(const TcxGridBand *band, bool shownOnly) const
{
    QList<TcxGridDBColumn *> columns;
    for (int i = 0; band && i < ColumnCount(); ++i) {
        TcxGridDBColumn *column = Column(i);
        int depth = 0;
        // Climbs from the column's own band, so a column in an inner band is also found for the
        // bands around it. A null band gives an empty list, which lets BandRect() return before it
        // reads the band.
        for (const TcxGridBand *b = Band(column->BandIndex); b && depth <= BandCount(); b = Band(b->ParentBandIndex()), ++depth) {
            if (b == band) {
                if (!shownOnly || columnShown(column))
                    columns << column;
                break;
            }
        }
    }
    return columns;
}

int TcxGridDBBandedTableView::BandRowHeight() const
{
    return fontMetrics().height() + 8;
}

QRect TcxGridDBBandedTableView::BandRect(const TcxGridBand *band) const
{
    const QList<TcxGridDBColumn *> columns = BandColumns(band, true);
    if (columns.isEmpty() || !band->Shown())
        return QRect();
    // The cell spans the outermost edges: columns at 100 and 150, 50 and 80 wide, give left 100
    // and width 130.
    int left = INT_MAX, right = INT_MIN;
    for (const TcxGridDBColumn *column : columns) {
        const int x = horizontalHeader()->sectionViewportPosition(column->Index());
        left = qMin(left, x);
        right = qMax(right, x + horizontalHeader()->sectionSize(column->Index()));
    }
    const bool inner = std::any_of(m_bands.cbegin(), m_bands.cend(), [&](const TcxGridBand *b) {
        return b->ParentBandIndex() == band->Index() && b != band;
    });
    const int top = band->Level() * BandRowHeight();
    // With two levels and rows of 20, a top band holding another takes 0 to 20, the inner one 20
    // to 40, and a top band with none inside 0 to 40.
    const int bottom = inner ? top + BandRowHeight() : BandLevelCount() * BandRowHeight();
    return QRect(left, top, right - left, bottom - top);
}

bool TcxGridDBBandedTableView::columnShown(const TcxGridDBColumn *column) const
{
    if (!column->Visible())
        return false;
    const TcxGridBand *band = Band(column->BandIndex);
    return !band || band->Shown();
}
