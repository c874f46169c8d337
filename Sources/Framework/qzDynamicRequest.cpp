/*
 * Calls a remote operation by name through one request object that is reused from call to call.
 * Every public method goes through call, which picks the service and operation, checks the number
 * of arguments, fills the parameters with qzSetArgument and executes. The function variants differ
 * only in how they take the result out afterwards: as a value, as a binary, or as an object the
 * caller then owns.
 */
#include "qzDynamicRequest.h"

#include "qzExceptions.h"
#include "qzRemoteServiceProvider.h"

#include "TROArray.h"

void qzSetArgument(TRODynamicParam &param, const QVariant &argument)
{
    const QMetaType type = argument.metaType();
    // Types are compared exactly, so a structure must be stored as TROComplexType *; a pointer
    // stored under a derived class's type does not match and ends up as null below.
    const bool object = type == QMetaType::fromType<TROComplexType *>() || type == QMetaType::fromType<TROArray *>()
                        || type == QMetaType::fromType<ROBinary>();
    if (object) {
        // An object is set as itself where the parameter takes one; a
        // parameter that only answers is sent nothing.
        if (param.Flag() == ROParamFlag::Out)
            return param.Clear();
        return param.SetValue(argument);
    }
    switch (type.id()) {
    // The QChar 'A' goes as the number 65, whereas the char 'A' in the next case goes as the text
    // "A".
    case QMetaType::QChar: return param.SetValue(QVariant(ushort(argument.toChar().unicode())));
    case QMetaType::Char: return param.SetValue(QString(QChar::fromLatin1(argument.value<char>())));
    default: break;
    }
    // Has to come after the object test, since structures and arrays are pointers as well.
    if (type.flags().testFlag(QMetaType::IsPointer) || type.id() == QMetaType::VoidStar)
        return param.SetValue(ROVariant::Null());
    param.SetValue(argument);
}

TqzDynamicRequest::TqzDynamicRequest() = default;

TqzDynamicRequest::~TqzDynamicRequest() = default;

// The parameters are loaded afresh for every call, so that what the last
// call answered goes with it.
void TqzDynamicRequest::call(const QString &serviceName, const QString &methodName, const QVariantList &params,
                             bool function)
{
    fRequest.SetRemoteService(GetRemoteService(serviceName));
    fRequest.SetMethodName(methodName);
    // The result counts as a parameter, so a function given two arguments must have three.
    // Parameters that only answer need an argument too, as a placeholder.
    const int expected = function ? int(params.size()) + 1 : int(params.size());
    if (fRequest.ParamCount() != expected || (function && !fRequest.Result()))
        throw EqzError(QStringLiteral("参数数量不匹配！") + serviceName + u'.' + methodName);
    // Counted apart from i because the result may stand anywhere: if it is parameter 0, params[0]
    // goes to parameter 1.
    int next = 0;
    for (int i = 0; i < fRequest.ParamCount(); ++i) {
        TRODynamicParam &param = fRequest.Param(i);
        if (function && param.Flag() == ROParamFlag::Result)
            continue;
        qzSetArgument(param, params[next++]);
    }
    fRequest.Execute();
}

QVariant TqzDynamicRequest::CallFunc(const QString &serviceName, const QString &methodName, const QVariantList &params)
{
    call(serviceName, methodName, params, true);
    return fRequest.Result()->Value();
}

ROBinary TqzDynamicRequest::CallFuncReturnBinary(const QString &serviceName, const QString &methodName,
                                                 const QVariantList &params)
{
    call(serviceName, methodName, params, true);
    const QVariant result = fRequest.Result()->Value();
    // A result held as plain bytes is wrapped; anything that cannot be converted to ROBinary comes
    // back as a default-constructed one.
    if (result.metaType() == QMetaType::fromType<QByteArray>())
        return ROBinary(result.toByteArray());
    return result.value<ROBinary>();
}

std::unique_ptr<TROComplexType> TqzDynamicRequest::CallFuncReturnComplexType(const QString &serviceName,
                                                                             const QString &methodName,
                                                                             const QVariantList &params)
{
    call(serviceName, methodName, params, true);
    return fRequest.Result()->TakeComplex();
}

std::unique_ptr<TROArray> TqzDynamicRequest::CallFuncReturnArray(const QString &serviceName, const QString &methodName,
                                                                 const QVariantList &params)
{
    call(serviceName, methodName, params, true);
    return fRequest.Result()->TakeArray();
}

void TqzDynamicRequest::CallProc(const QString &serviceName, const QString &methodName, const QVariantList &params)
{
    call(serviceName, methodName, params, false);
}
