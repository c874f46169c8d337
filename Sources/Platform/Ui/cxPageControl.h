#pragma once
// The kit's page control: tabs of pages, drawn in a named style. A page
// made as a TcxTabSheet keeps the index of its tab's image.

#include "cxLookAndFeels.h"

#include <QtWidgets/QTabWidget>

class TcxPageControl : public QTabWidget
{
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;
    // "OneNote", "Office11" and the like; only remembered here.
    QString StyleName;
    TcxLookAndFeel LookAndFeel;
};

class TcxTabSheet : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The image of the tab in the host's image list (-1: none).
    int ImageIndex = -1;
};
