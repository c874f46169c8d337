/*
 * Holds one level's settings; a setter stores its value first and then calls the grid's
 * levelsChanged, so the grid can read the new state there.
 */
#include "cxGridLevel.h"

#include "cxGrid.h"

TcxGridLevel::TcxGridLevel(TcxGrid *grid) : QObject(grid), m_grid(grid) {}

TcxGrid *TcxGridLevel::Grid() const
{
    return m_grid;
}

int TcxGridLevel::Index() const
{
    // The list holds non-const pointers, hence the cast; a level not in it answers -1.
    return int(m_grid->Levels().indexOf(const_cast<TcxGridLevel *>(this)));
}

void TcxGridLevel::SetGridView(TcxGridDBTableView *view)
{
    m_view = view;
    m_grid->levelsChanged();
}

void TcxGridLevel::SetCaption(const QString &caption)
{
    m_caption = caption;
    m_grid->levelsChanged();
}

void TcxGridLevel::SetImageIndex(int index)
{
    m_imageIndex = index;
    m_grid->levelsChanged();
}

void TcxGridLevel::SetVisible(bool visible)
{
    m_visible = visible;
    m_grid->levelsChanged();
}
