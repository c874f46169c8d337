#pragma once
// The kit's built-in texts (captions of its menus, buttons and empty
// views), one table per process. A program replaces them by name before
// it shows a window; an unknown name answers its default.

#include <QtCore/QString>

void cxSetResourceString(const QString &name, const QString &text);
QString cxGetResourceString(const QString &name, const QString &defaultText = QString());
