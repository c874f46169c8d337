#pragma once
// Calls of a remote service's operation by the service's and the
// operation's names, with the arguments as a list: the framework's helper
// for a single call. The service comes from GetRemoteService.
//
//     TqzDynamicRequest request;
//     const QVariant ok = request.CallFunc("LoginService", "ClientLogin", {user, password, profile, QString()});

#include "TRODynamicRequest.h"

#include <QtCore/QVariantList>

class TROArray;

// Puts one argument of a call by name into its parameter. Structures
// (TROComplexType *), arrays (TROArray *) and streams (ROBinary or
// QByteArray) are set as themselves, except into a parameter that only
// answers; a QChar goes as its character code, a char as a text of one
// character, and a pointer of another kind as null.
void qzSetArgument(TRODynamicParam &param, const QVariant &argument);

class TqzDynamicRequest
{
public:
    TqzDynamicRequest();
    ~TqzDynamicRequest();
    TqzDynamicRequest(const TqzDynamicRequest &) = delete;
    TqzDynamicRequest &operator=(const TqzDynamicRequest &) = delete;

    // The remote service of the last call.
    const std::shared_ptr<TRORemoteService> &Service() const { return fRequest.RemoteService(); }

    // An operation with a result, given every other parameter in definition
    // order. The result comes back as a value; a structure or an array as
    // its pointer, which stays valid until the next call of this object.
    // Raises "参数数量不匹配！<service>.<operation>" before anything is sent
    // when the operation has no result or the arguments do not fit.
    QVariant CallFunc(const QString &serviceName, const QString &methodName, const QVariantList &params);
    // The same call; the stream of the result.
    ROBinary CallFuncReturnBinary(const QString &serviceName, const QString &methodName, const QVariantList &params);
    // The same call; the structure or array of the result, handed to the
    // caller (nullptr for nil).
    std::unique_ptr<TROComplexType> CallFuncReturnComplexType(const QString &serviceName, const QString &methodName,
                                                              const QVariantList &params);
    std::unique_ptr<TROArray> CallFuncReturnArray(const QString &serviceName, const QString &methodName,
                                                  const QVariantList &params);
    // An operation called with every parameter in definition order;
    // nothing is read back.
    void CallProc(const QString &serviceName, const QString &methodName, const QVariantList &params);

private:
    void call(const QString &serviceName, const QString &methodName, const QVariantList &params, bool function);

    TRODynamicRequest fRequest;
};
