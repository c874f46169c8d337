#pragma once
// The footer of a grid view: a strip below the rows with, under each shown
// column that has a footer kind, the column's summary in its footer
// format. Hidden columns and columns without a summary leave their place
// empty; the cells follow the header when columns are resized, moved or
// scrolled.

#include <QtWidgets/QWidget>

class TcxGridDBTableView;

class TcxGridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGridFooter(TcxGridDBTableView *view);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TcxGridDBTableView *m_view;
};
