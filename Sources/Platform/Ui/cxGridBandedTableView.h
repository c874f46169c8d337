#pragma once
// The kit's banded table view: captioned bands over the column headers,
// bands nested in bands (levels), columns placed in bands. A band shows
// while it is visible and its parent band shows; a column shows while it
// is visible and its band shows.
//
//     TcxGridDBBandedTableView *view = grid.CreateBandedView();
//     TcxGridBand *money = view->CreateBand("金额");
//     TcxGridBand *tax = view->CreateBand("税", money->Index());
//     view->CreateColumn("TAX", "税额")->BandIndex = tax->Index();

#include "cxGrid.h"

class TcxGridDBBandedTableView;

class TcxGridBand : public QObject
{
    Q_OBJECT
public:
    TcxGridBand(TcxGridDBBandedTableView *view, const QString &caption, int parentBandIndex);

    TcxGridDBBandedTableView *GridView() const;
    int Index() const;
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // The band this one sits in (-1: a top band), and its depth (0 for a
    // top band).
    int ParentBandIndex() const { return m_parent; }
    int Level() const;
    // Whether it shows: visible, and its parent band shows.
    bool Shown() const;

private:
    QString m_caption;
    bool m_visible = true;
    int m_parent;
};

class TcxGridDBBandedTableView : public TcxGridDBTableView
{
    Q_OBJECT
public:
    explicit TcxGridDBBandedTableView(QWidget *parent = nullptr);

    TcxGridBand *CreateBand(const QString &caption, int parentBandIndex = -1);
    int BandCount() const { return int(m_bands.size()); }
    TcxGridBand *Band(int index) const { return m_bands.value(index); }
    // The number of band levels (1 + the deepest level; 0 without bands).
    int BandLevelCount() const;
    // The columns placed in the band or in a band inside it, in column
    // order; only the shown ones when asked.
    QList<TcxGridDBColumn *> BandColumns(const TcxGridBand *band, bool shownOnly) const;
    // The band's caption cell in the header's coordinates (empty when the
    // band shows no column): over its shown columns, one row per level; a
    // band without inner bands reaches down to the column captions.
    QRect BandRect(const TcxGridBand *band) const;
    int BandRowHeight() const;

protected:
    bool columnShown(const TcxGridDBColumn *column) const override;

private:
    friend class TcxGridBand;
    class Header;
    Header *m_header;
    QList<TcxGridBand *> m_bands;
};
