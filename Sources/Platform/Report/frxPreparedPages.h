#pragma once
// The pages a prepared report consists of: lists of positioned items in
// engine units (96 to the inch) from the paper's top-left corner. Items keep
// their values beside their texts, so that exports can type their cells.

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QImage>

#include <vector>

class QPainter;

struct TfrxPreparedItem
{
    QRectF Rect;
    QString Text;
    // The value shown, when the text shows a single value (a field or an
    // expression); invalid for literal or mixed text.
    QVariant Value;
    QString FontName;
    double FontSize = 9;
    bool Bold = false;
    int HAlign = 0; // TfrxHAlign
    int VAlign = 0; // TfrxVAlign
    int Frame = 0;  // TfrxFrameSide bits
    double FrameWidth = 1;
    bool WordWrap = true;
    QString ObjectName;
    // A bar code: its bars inside Rect, from its corner; the text (the
    // code) then prints below them when shown.
    std::vector<QRectF> Bars;
    bool ShowText = true;
    // A line from Rect's top-left to its bottom-right corner, FrameWidth
    // wide.
    bool IsLine = false;
    // A picture, drawn into Rect as PictureRect() says.
    QImage Picture;
    bool Stretched = true;
    bool KeepAspectRatio = true;
    bool Center = true;
    // Where the picture lands, in engine units.
    QRectF PictureRect() const;
};

struct TfrxPreparedPage
{
    double PaperWidth = 210;  // mm
    double PaperHeight = 297; // mm; an endless page's grown height
    bool Landscape = false;
    std::vector<TfrxPreparedItem> Items;
};

struct TfrxPreparedPages
{
    std::vector<TfrxPreparedPage> Pages;
    QStringList Warnings;
    int Count() const { return int(Pages.size()); }
    // Every item's text, page by page, in the order laid out.
    QStringList Texts() const;
};

// Engine units per millimetre.
constexpr double frxUnitsPerMM = 96.0 / 25.4;
