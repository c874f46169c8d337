#include "hcqzSequenceController.h"

#include "fuSequenceStockReport.h"
#include "fuSequenceTrackQuery.h"
#include "qzSequenceChangeAction.h"

#include "HYModuleExports.h"

#include <memory>

namespace {

// The one controller of the library: made on the first request, whichever
// load of the library asks, and gone with the library.
std::unique_ptr<TqzSequenceController> &sequenceController()
{
    static std::unique_ptr<TqzSequenceController> controller;
    return controller;
}

} // namespace

TqzSequenceController::TqzSequenceController() : TqzClientModuleController(QStringLiteral("qzSequence.Library")) {}

void TqzSequenceController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    RegisterActions({&ActionClassOf<TqzSequenceChangeAction>(), &ActionClassOf<TqzSequenceTrackQueryAction>(),
                     &ActionClassOf<TqzSequenceStockReportAction>()});
}

extern "C" Q_DECL_EXPORT QObject *HYGetModuleController()
{
    if (!sequenceController())
        sequenceController() = std::make_unique<TqzSequenceController>();
    return sequenceController().get();
}

// The controller as the cross-platform module; nothing before it exists.
extern "C" Q_DECL_EXPORT QObject *HYGetCrossPlatformModule()
{
    return sequenceController().get();
}
