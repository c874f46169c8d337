/*
 * Turns a call's exception into a tip and a false result, except EqzAbort, which passes through to
 * the caller.
 */
#include "qzSystemCalls.h"

#include "qzClientUtils.h"

#include "qzExceptions.h"

#include <QtCore/QScopeGuard>

bool RunShownCall(const std::function<void()> &call)
{
    try {
        TqzClientUtils::BeginWait();
        // Ends the wait while the stack unwinds, before the catch block shows its tip.
        const auto restore = qScopeGuard([] { TqzClientUtils::EndWait(); });
        call();
        return true;
    } catch (const EqzAbort &) {
        throw;
    } catch (const std::exception &failure) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(failure.what())));
        return false;
    }
}
