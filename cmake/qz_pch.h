// Precompiled header: the Qt and standard headers most units include. It is
// built once and shared by every target (cmake/QzTargets.cmake); a header
// added here costs every unit of the project the time to load it.
#pragma once
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
