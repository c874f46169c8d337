/*
 * Answers the width that was set while it is above 0, else the primary screen's.
 */
#include "cxScreen.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace {

int &setWidth()
{
    static int width = 0;
    return width;
}

} // namespace

int cxScreenWidth()
{
    if (setWidth() > 0)
        return setWidth();
    QScreen *screen = QGuiApplication::primaryScreen();
    // 1024 stands in when there is no screen.
    return screen ? screen->geometry().width() : 1024;
}

void cxSetScreenWidth(int width)
{
    setWidth() = width;
}
