#include "GuardedApplication.h"

#include "ExceptionText.h"

#include <QtCore/QDebug>
#include <QtCore/QLoggingCategory>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcEventFailures, "qz.events")

namespace {

std::function<void(const std::exception &)> &eventExceptionHandler()
{
    static std::function<void(const std::exception &)> handler;
    return handler;
}

// Set while a failure is being handled: a failure raised while the handler
// shows the first one (its message box runs events) is logged, not shown
// over it.
bool handlingEventException = false;

} // namespace

void SetEventExceptionHandler(std::function<void(const std::exception &)> handler)
{
    eventExceptionHandler() = std::move(handler);
}

void HandleEventException(const std::exception &failure) noexcept
{
    try {
        if (!eventExceptionHandler() || handlingEventException) {
            qCWarning(lcEventFailures).noquote() << ExceptionText(failure);
            return;
        }
        handlingEventException = true;
        struct Reset
        {
            ~Reset() { handlingEventException = false; }
        } reset;
        eventExceptionHandler()(failure);
    } catch (const std::exception &next) {
        qCWarning(lcEventFailures).noquote() << ExceptionText(next);
    } catch (...) {
        qCWarning(lcEventFailures, "未知错误");
    }
}

void HandleUnknownEventException() noexcept
{
    HandleEventException(std::runtime_error("未知错误"));
}
