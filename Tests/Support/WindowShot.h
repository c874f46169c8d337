#pragma once
// A picture of a widget's window for a look at it, when QZ_SHOT_DIR names a
// folder (run the test under Xvfb with QT_QPA_PLATFORM=xcb): saved there as
// <name>.png; nothing without QZ_SHOT_DIR.

#include <QtCore/QDir>
#include <QtCore/QString>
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

} // namespace TestSupport
