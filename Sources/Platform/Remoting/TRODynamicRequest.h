#pragma once
// A call by service and operation name, without a generated proxy: the
// operation's parameters come from the remote service's library definition
// and are set and read by name (without regard to case). The request puts
// on the wire what the generated proxy of the same operation puts there.
//
//     TRODynamicRequest request(service);
//     request.SetMethodName(QStringLiteral("ClientLogin"));
//     request.ParamByName(u"AUserId").SetValue(QStringLiteral("0"));
//     ...
//     request.Execute();
//     const bool ok = request.Result()->Value().toBool();

#include "TRORemoteService.h"

#include <memory>
#include <vector>

class TROArray;

class TRODynamicParam
{
public:
    explicit TRODynamicParam(const RODefParam &def);

    const RODefParam &Def() const { return *fDef; }
    const QString &Name() const { return fDef->name; }
    ROParamFlag Flag() const { return fDef->flag; }
    ROWireType DataType() const { return fDef->type; }

    // The value as the by-name access of structures takes it: a text, a
    // number, ROCurrency, RODateTime, bool, the variant itself, ROBinary (or
    // QByteArray), an enumeration's ordinal or member name; for a structure
    // or array a TROComplexType * or TROArray * (null or empty for nil),
    // which the caller keeps alive until Execute returned.
    QVariant Value() const;
    void SetValue(const QVariant &value);

    // A structure or array the caller keeps (nullptr for nil), or one the
    // parameter owns.
    const TROComplexType *AsComplex() const { return fComplex; }
    void SetAsComplex(const TROComplexType *value);
    void SetAsComplex(std::unique_ptr<TROComplexType> value);
    const TROArray *AsArray() const { return fArray; }
    void SetAsArray(const TROArray *value);
    void SetAsArray(std::unique_ptr<TROArray> value);
    // What the answer brought, handed to the caller; nullptr when it was
    // nil or when the caller had given it.
    std::unique_ptr<TROComplexType> TakeComplex();
    std::unique_ptr<TROArray> TakeArray();

    // Nil, empty or zero, as a parameter is before anything is set.
    void Clear();

private:
    friend class TRODynamicRequest;
    void write(TROBinWriter &writer) const;
    void read(TROBinReader &reader);

    const RODefParam *fDef;
    QByteArray fNameText; // for the messages of value conversions
    QVariant fValue;
    const TROComplexType *fComplex = nullptr;
    std::unique_ptr<TROComplexType> fOwnedComplex;
    const TROArray *fArray = nullptr;
    std::unique_ptr<TROArray> fOwnedArray;
};

class TRODynamicRequest
{
public:
    TRODynamicRequest();
    explicit TRODynamicRequest(std::shared_ptr<TRORemoteService> service);
    ~TRODynamicRequest();
    TRODynamicRequest(const TRODynamicRequest &) = delete;
    TRODynamicRequest &operator=(const TRODynamicRequest &) = delete;

    const std::shared_ptr<TRORemoteService> &RemoteService() const { return fService; }
    // A service of another name forgets the operation.
    void SetRemoteService(std::shared_ptr<TRORemoteService> service);

    // The operation, found without regard to case in the service or its
    // ancestors; its parameters are loaded afresh, nil and empty. Raises
    // "服务 X 没有操作 Y" for an operation the definition does not have.
    void SetMethodName(const QString &operation);
    QString MethodName() const;
    const RODefOperation *Operation() const { return fOperation; }

    // In definition order, "Result" first.
    int ParamCount() const { return int(fParams.size()); }
    TRODynamicParam &Param(int index) { return *fParams.at(size_t(index)); }
    TRODynamicParam *FindParam(QStringView name);
    // Raises for a name the operation does not have.
    TRODynamicParam &ParamByName(QStringView name);
    // "Result"; nullptr for an operation without one.
    TRODynamicParam *Result();

    // Sends the In and InOut parameters in definition order and waits for
    // the answer; then "Result" and the Out and InOut parameters hold what
    // it brought. Out parameters start nil and empty. An answer that does
    // not fit the definition raises EROMessageError; a remote exception
    // arrives as EROServerException.
    void Execute();

private:
    std::shared_ptr<TRORemoteService> fService;
    const RODefOperation *fOperation = nullptr;
    std::vector<std::unique_ptr<TRODynamicParam>> fParams;
};
