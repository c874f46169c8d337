// A module library whose exports answer no controller.
#include <QtCore/qglobal.h>

class QObject;

extern "C" Q_DECL_EXPORT QObject *HYGetModuleController() { return nullptr; }
extern "C" Q_DECL_EXPORT QObject *HYGetCrossPlatformModule() { return nullptr; }
