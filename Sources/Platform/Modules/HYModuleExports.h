#pragma once
// The two C exports of a module library, for the controller class Class:
//
//     HY_MODULE_EXPORTS(TqzSystemController)
//
// HYGetModuleController answers the library-wide controller, made on the
// first call and freed with the library. HYGetCrossPlatformModule answers
// the same object when it offers the cross-platform module interface,
// otherwise nullptr.

#include "HYModuleController.h"

#include <memory>

// The cross-platform module interface a controller may offer.
inline constexpr char HYCrossPlatformModuleIID[] = "{52CEA3A5-7AAF-4BFA-97E4-7E77A9E086F6}";

extern "C" {
using HYGetModuleControllerProc = QObject *(*)();
using HYGetCrossPlatformModuleProc = QObject *(*)();
}

#define HY_MODULE_EXPORTS(Class)                                                                                       \
    namespace {                                                                                                        \
    std::unique_ptr<Class> &hyModuleController()                                                                       \
    {                                                                                                                  \
        static std::unique_ptr<Class> controller;                                                                      \
        return controller;                                                                                             \
    }                                                                                                                  \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT QObject *HYGetModuleController()                                                          \
    {                                                                                                                  \
        if (!hyModuleController())                                                                                     \
            hyModuleController() = std::make_unique<Class>();                                                          \
        return hyModuleController().get();                                                                             \
    }                                                                                                                  \
    extern "C" Q_DECL_EXPORT QObject *HYGetCrossPlatformModule()                                                       \
    {                                                                                                                  \
        QObject *controller = hyModuleController().get();                                                              \
        return controller && controller->qt_metacast(HYCrossPlatformModuleIID) ? controller : nullptr;                 \
    }
