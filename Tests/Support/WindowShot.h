#pragma once
// A picture of a widget's window, or of the whole screen, for a look at
// it, when QZ_SHOT_DIR names a folder (run the test under Xvfb with
// QT_QPA_PLATFORM=xcb): saved there as <name>.png; nothing without
// QZ_SHOT_DIR.

#include <QtCore/QDir>
#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace TestSupport {

inline void ShotWhenAsked(QWidget *widget, const char *name)
{
    const QString dir = qEnvironmentVariable("QZ_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QApplication::processEvents();
    widget->window()->grab().save(QDir(dir).filePath(QString::fromUtf8(name) + QStringLiteral(".png")));
}

// The screen as the user sees it: every window on it, those of other
// windows' owners too (a window left over the others shows).
inline void ScreenShotWhenAsked(const char *name)
{
    const QString dir = qEnvironmentVariable("QZ_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QApplication::processEvents();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QDir(dir).filePath(QString::fromUtf8(name) + QStringLiteral(".png")));
}

} // namespace TestSupport
