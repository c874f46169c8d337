#pragma once
// A level of a grid: the view it shows, its caption and image on the
// grid's level tabs. A grid whose root holds more than one shown level puts
// their tabs above the views; choosing a tab makes its level the active
// one and shows its view.
//
//     TcxGridLevel *goods = grid.CreateLevel(grid.CreateView(), "代用商品");
//     TcxGridLevel *parts = grid.CreateLevel(grid.CreateView(), "配件/商品列表");
//     grid.OnActiveTabChanged = [](TcxGrid *, TcxGridLevel *level) { ... };

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

class TcxGrid;
class TcxGridDBTableView;

class TcxGridLevel : public QObject
{
    Q_OBJECT
public:
    TcxGrid *Grid() const;
    // The level's place among the grid's levels.
    int Index() const;

    TcxGridDBTableView *GridView() const { return m_view; }
    // The view must be one of the grid's views (TcxGrid::CreateView).
    void SetGridView(TcxGridDBTableView *view);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    // The image of the level's tab in the grid's images (-1: none).
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    // A hidden level has no tab and cannot be active.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

private:
    friend class TcxGrid;
    explicit TcxGridLevel(TcxGrid *grid);

    TcxGrid *m_grid;
    QPointer<TcxGridDBTableView> m_view;
    QString m_caption;
    int m_imageIndex = -1;
    bool m_visible = true;
};
