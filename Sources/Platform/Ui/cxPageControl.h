#pragma once
// The kit's page control: tabs of pages, drawn in a named style.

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
