#pragma once
// The application's main form, as the desktop components of the library
// understand it: the first visible top-level main window, else the first
// hidden one (a form minimised to the tray), else the active window; nullptr
// when there is none.

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

namespace qzInternal {

inline QWidget *MainForm()
{
    QWidget *hidden = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow *>(widget))
            continue;
        if (widget->isVisible())
            return widget;
        if (!hidden)
            hidden = widget;
    }
    return hidden ? hidden : QApplication::activeWindow();
}

} // namespace qzInternal
