#pragma once
// The class library's application object, which catches what an event
// handler raises and hands it to the application's handler of failures
// (Application.OnException) instead of letting it end the program: Qt's
// event loop cannot carry exceptions, and one that reaches it ends the
// process. Every program and test host that shows windows makes its
// application as
//
//     TGuardedApplication<QApplication> application(argc, argv);
//
// What the handler is told:
// - any exception of the standard library's family (the system's own
//   families are of it), with its text in what();
// - anything else as a failure "未知错误".
// Without a handler the text goes to the log.

#include <QtCore/QCoreApplication>

#include <exception>
#include <functional>

// Sets the handler of failures raised by event handlers (an empty function
// restores the default, the log).
void SetEventExceptionHandler(std::function<void(const std::exception &)> handler);
// Gives a failure to the handler; the handler's own failure goes to the
// log, so this never raises.
void HandleEventException(const std::exception &failure) noexcept;
// The same for a failure that is no standard exception.
void HandleUnknownEventException() noexcept;

template <class TBase>
class TGuardedApplication : public TBase
{
public:
    using TBase::TBase;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return TBase::notify(receiver, event);
        } catch (const std::exception &failure) {
            HandleEventException(failure);
        } catch (...) {
            HandleUnknownEventException();
        }
        return false;
    }
};
