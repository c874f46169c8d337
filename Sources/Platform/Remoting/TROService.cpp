/*
 * Keeps track of the call a service instance is serving and supports the invokers that answer it.
 * Activate stores a pointer to the call's context and runs the DoActivate hook; Deactivate runs
 * DoDeactivate and drops the pointer. In between, the accessors reach the caller through Call(),
 * which raises when no call is active. TROInvocation pairs request and response and names the
 * answer from a per-thread cache.
 */
#include "TROService.h"

#include "ROInternedName.h"

const ROOperationInfo *ROServiceInfo::FindOperation(QStringView name) const
{
    // A few dozen entries: a scan costs less than hashing the folded name.
    for (const ROOperationInfo &op : operations)
        if (ROSameName(name, QLatin1StringView(op.name)))
            return &op;
    return nullptr;
}

// --- TROService --------------------------------------------------------------

TROService::TROService() = default;
TROService::~TROService() = default;

const TROCallContext &TROService::Call() const
{
    if (!fCall)
        throw EROException(QStringLiteral("服务当前没有在处理远程调用"));
    return *fCall;
}

void TROService::DestroySession()
{
    // Raises outside a call; without a session manager nothing is deleted.
    const TROCallContext &call = Call();
    if (call.SessionManager)
        call.SessionManager->DeleteSession(call.ClientID);
}

void TROService::DoActivate(const TROCallContext &) {}

void TROService::DoFailed(const std::exception &) {}

void TROService::DoDeactivate() {}

void TROService::Activate(const TROCallContext &call)
{
    // Set before the hook so that DoActivate can already use Call() and the accessors. Only the
    // address is kept, so the context must outlive the matching Deactivate.
    fCall = &call;
    try {
        DoActivate(call);
    } catch (...) {
        fCall = nullptr;
        throw;
    }
}

void TROService::Deactivate()
{
    // Clears fCall on leaving the function, even when DoDeactivate raises, yet leaves it set while
    // that hook runs.
    struct Reset
    {
        const TROCallContext *&call;
        ~Reset() { call = nullptr; }
    } reset{fCall};
    DoDeactivate();
}

// --- TROInvocation -----------------------------------------------------------

TROInvocation::TROInvocation(TROService &instance, const ROServiceInfo &service, TROBinMessage &request,
                             TROBinMessage &response)
    : Request(request), Response(response), fInstance(instance), fService(service)
{
}

void TROInvocation::EndOfRequest() const
{
    Request.EndOfParameters();
}

namespace {

// The names of the last answer a thread began, by the generated code's own
// strings: a thread that serves one client answers the same operation
// call after call.
struct LastAnswerNames
{
    const char *library = nullptr;
    const char *service = nullptr;
    const char *operation = nullptr;
    QString libraryName, serviceName, operationName;
};
thread_local LastAnswerNames tLastAnswer;

} // namespace

void TROInvocation::InitializeResponse(const char *operation)
{
    LastAnswerNames &last = tLastAnswer;
    // Compares addresses, not text: a repeated operation costs three pointer comparisons, and
    // equal text at another address just fetches the names again. A thread's first answer finds
    // null pointers and fills the cache.
    if (last.library != fService.library || last.service != fService.name || last.operation != operation) {
        last.libraryName = ROInternedName(QLatin1StringView(fService.library));
        last.serviceName = ROInternedName(QLatin1StringView(fService.name));
        last.operationName = ROInternedName(QLatin1StringView(operation));
        last.library = fService.library;
        last.service = fService.name;
        last.operation = operation;
    }
    Response.InitializeResponseMessage(last.libraryName, last.serviceName, last.operationName);
}

void TROInvocation::noInterface(const char *interfaceName) const
{
    throw EROException(QStringLiteral("服务 %1 没有实现接口 %2").arg(QLatin1StringView(fService.name),
                                                                  QLatin1StringView(interfaceName)));
}
