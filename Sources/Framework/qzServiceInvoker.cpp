/*
 * Calls remote operations by name. A remote call builds a request for the bound service, checks
 * the argument count against the operation's parameters, copies the arguments in, executes, and
 * then writes the outputs back into the caller's list. The request stays in fLast because answered
 * structures and arrays are handed out as pointers that it keeps valid. The next call replaces it,
 * so such pointers must not be held longer.
 */
#include "qzServiceInvoker.h"

#include "qzDynamicRequest.h"
#include "qzExceptions.h"

#include "TROArray.h"

namespace {

bool isOutput(const TRODynamicParam &param)
{
    return param.Flag() == ROParamFlag::Out || param.Flag() == ROParamFlag::InOut;
}

// What an answered parameter gives back to its argument: a structure or an
// array the caller passed for an InOut parameter takes the answer's values;
// anything else is replaced by the answer (a structure or array as its
// pointer, kept by the invoker).
void writeBack(const TRODynamicParam &param, QVariant &argument)
{
    const QVariant answer = param.Value();
    if (param.Flag() == ROParamFlag::InOut) {
        if (param.DataType() == ROWireType::Struct && argument.metaType() == QMetaType::fromType<TROComplexType *>()) {
            TROComplexType *mine = argument.value<TROComplexType *>();
            if (mine && param.AsComplex())
                return mine->Assign(*param.AsComplex());
        }
        if (param.DataType() == ROWireType::Array && argument.metaType() == QMetaType::fromType<TROArray *>()) {
            TROArray *mine = argument.value<TROArray *>();
            // Type descriptions are compared by address. An array of another type is not filled
            // but replaced by the answer's pointer below.
            if (mine && param.AsArray() && &mine->TypeInfo() == &param.AsArray()->TypeInfo())
                return mine->Assign(*param.AsArray());
        }
    }
    argument = answer;
}

} // namespace

TqzServiceInvoker::TqzServiceInvoker() = default;

TqzServiceInvoker::TqzServiceInvoker(std::shared_ptr<TRORemoteService> service) : fService(std::move(service)) {}

TqzServiceInvoker::~TqzServiceInvoker() = default;

TqzServiceInvoker::TqzServiceInvoker(const TqzServiceInvoker &other) = default;

TqzServiceInvoker &TqzServiceInvoker::operator=(const TqzServiceInvoker &other) = default;

// A fresh request for every call; the last one is kept for what it answered.
TRODynamicRequest &TqzServiceInvoker::request(const QString &member)
{
    if (!fService)
        throw EqzError(QStringLiteral("没有绑定远程服务，不能调用%1").arg(member));
    auto request = std::make_shared<TRODynamicRequest>(fService);
    request->SetMethodName(member);
    // Replaced before the argument count is checked, so even a refused call lets go of the
    // previous answers.
    fLast = request;
    return *request;
}

void TqzServiceInvoker::countError(const QString &member) const
{
    throw EqzError(QStringLiteral("动态调用参数数量不正确！%1.%2").arg(fService->ServiceName(), member));
}

QVariant TqzServiceInvoker::Call(const QString &member, QVariantList &args)
{
    if (args.isEmpty()) {
        if (member.compare(QLatin1StringView("RemoteService"), Qt::CaseInsensitive) == 0)
            return QVariant::fromValue(fService.get());
        return QVariant();
    }
    TRODynamicRequest &call = request(member);
    TRODynamicParam *result = call.Result();
    const int params = call.ParamCount();
    // Parameter 0 is the result, so an operation with two inputs has ParamCount 3 and needs two
    // arguments. With ParamCount 1 there is nothing to pass, and the single argument only marks
    // this as a call rather than a property read.
    const bool onlyResult = params == 1 && args.size() == 1;
    if (!result || (params != args.size() + 1 && !onlyResult))
        countError(member);
    for (int i = 1, arg = 0; i < params; ++i, ++arg)
        qzSetArgument(call.Param(i), args[arg]);
    call.Execute();
    for (int i = 1, arg = 0; i < params; ++i, ++arg)
        if (isOutput(call.Param(i)))
            writeBack(call.Param(i), args[arg]);
    return result->Value();
}

void TqzServiceInvoker::CallProc(const QString &member, QVariantList &args)
{
    TRODynamicRequest &call = request(member);
    // Here the counts must be equal and parameter 0 is passed like the rest; no slot is set aside
    // for a result.
    if (call.ParamCount() != args.size())
        countError(member);
    for (int i = 0; i < call.ParamCount(); ++i)
        qzSetArgument(call.Param(i), args[i]);
    call.Execute();
    for (int i = 0; i < call.ParamCount(); ++i)
        if (isOutput(call.Param(i)))
            writeBack(call.Param(i), args[i]);
}
