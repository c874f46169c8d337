/*
 * Calls a remote operation chosen at run time, guided by the library definition. SetMethodName
 * looks the operation up and builds an object for each parameter; the caller sets values, and
 * Execute writes them into a message, sends it and reads the answer into the same objects. The
 * service must therefore be set before the operation, and the operation before its parameters are
 * used. Request and parameters point into the service's definition instead of copying it, so they
 * are dropped when the definition changes. Structures and arrays are held apart from plain values,
 * either borrowed or owned.
 */
#include "TRODynamicRequest.h"

#include "TROArray.h"

namespace {

// The definition gives only the structure's name, so its class must have been registered. The
// lookup is repeated on each use, and no description is kept here that its library might
// unregister later.
const ROStructInfo &structClass(const RODefParam &def)
{
    const ROStructInfo *info = TROClassRegistry::FindStruct(def.typeName);
    if (!info)
        throw EROException(QStringLiteral("结构 %1 没有注册，不能读写参数 %2").arg(def.typeName, def.name));
    return *info;
}

// The counterpart of structClass for arrays; structures and arrays are registered separately, so
// neither lookup finds the other kind.
const ROArrayInfo &arrayClass(const RODefParam &def)
{
    const ROArrayInfo *info = TROClassRegistry::FindArray(def.typeName);
    if (!info)
        throw EROException(QStringLiteral("数组 %1 没有注册，不能读写参数 %2").arg(def.typeName, def.name));
    return *info;
}

bool isNil(const QVariant &value)
{
    return ROVariant::IsEmptyOrNull(value);
}

} // namespace

// --- TRODynamicParam ---------------------------------------------------------

TRODynamicParam::TRODynamicParam(const RODefParam &def) : fDef(&def), fNameText(def.name.toUtf8()) {}

// Structures and arrays come out as plain pointers with no transfer of ownership. The const_cast
// is needed because the variant has to hold TROComplexType * or TROArray *, the types that
// SetValue looks for.
QVariant TRODynamicParam::Value() const
{
    switch (fDef->type) {
    case ROWireType::Struct: return QVariant::fromValue(const_cast<TROComplexType *>(fComplex));
    case ROWireType::Array: return QVariant::fromValue(const_cast<TROArray *>(fArray));
    default: return fValue;
    }
}

// A structure or array handed in this way is borrowed, so the caller must keep it alive while the
// parameter refers to it. Among the other types only an enumeration is checked here; a text given
// to an Integer parameter is stored as it is and first converted in write.
void TRODynamicParam::SetValue(const QVariant &value)
{
    const char *name = fNameText.constData();
    switch (fDef->type) {
    case ROWireType::Struct:
        if (isNil(value))
            return SetAsComplex(nullptr);
        if (!value.canConvert<TROComplexType *>())
            ROProperty::BadValue(name, value);
        return SetAsComplex(value.value<TROComplexType *>());
    case ROWireType::Array:
        if (isNil(value))
            return SetAsArray(nullptr);
        if (!value.canConvert<TROArray *>())
            ROProperty::BadValue(name, value);
        return SetAsArray(value.value<TROArray *>());
    case ROWireType::Enumeration:
        // Checked now, so that a wrong member fails where it is set.
        ROProperty::ToOrdinal(value, fDef->enumType->info, name);
        break;
    default:
        break;
    }
    // Reached only after the checks, so a refused enumeration value leaves the former one in
    // place. The ordinal found above is not kept; write works it out again.
    fValue = value;
}

// Borrows the object: fComplex is what gets sent, while fOwnedComplex is filled only when the
// parameter owns it. An object owned until now is destroyed, and pointers to it that Value gave
// out become invalid.
void TRODynamicParam::SetAsComplex(const TROComplexType *value)
{
    fOwnedComplex.reset();
    fComplex = value;
}

// Takes the object over and destroys the one owned before. fComplex has to follow, since the other
// methods look only at that pointer.
void TRODynamicParam::SetAsComplex(std::unique_ptr<TROComplexType> value)
{
    fOwnedComplex = std::move(value);
    fComplex = fOwnedComplex.get();
}

void TRODynamicParam::SetAsArray(const TROArray *value)
{
    fOwnedArray.reset();
    fArray = value;
}

void TRODynamicParam::SetAsArray(std::unique_ptr<TROArray> value)
{
    fOwnedArray = std::move(value);
    fArray = fOwnedArray.get();
}

// Hands over an owned object and leaves the parameter empty. A borrowed object is not returned:
// the caller gets a null pointer and the parameter forgets the object.
std::unique_ptr<TROComplexType> TRODynamicParam::TakeComplex()
{
    fComplex = nullptr;
    return std::move(fOwnedComplex);
}

// The same rules as for TakeComplex. An owned array that is to be kept must be taken before the
// next SetMethodName, which destroys the parameter together with it.
std::unique_ptr<TROArray> TRODynamicParam::TakeArray()
{
    fArray = nullptr;
    return std::move(fOwnedArray);
}

// Resets every kind of storage whatever the type; an owned object is destroyed, a borrowed one
// merely forgotten.
void TRODynamicParam::Clear()
{
    fValue = QVariant();
    SetAsComplex(nullptr);
    SetAsArray(nullptr);
}

// Values are converted as the generated structures convert the values of
// their properties, so that a parameter takes what a field of the same type
// takes.
void TRODynamicParam::write(TROBinWriter &w) const
{
    const char *name = fNameText.constData();
    const QVariant &v = fValue;
    switch (fDef->type) {
    case ROWireType::String: return w.WriteAnsiString(ROProperty::ToString(v, name));
    case ROWireType::Utf8String: return w.WriteUtf8String(ROProperty::ToString(v, name));
    case ROWireType::WideString: return w.WriteWideString(ROProperty::ToString(v, name));
    case ROWireType::Xml: return w.WriteXml(ROProperty::ToString(v, name));
    case ROWireType::Integer: return w.WriteInteger(ROProperty::ToInteger(v, name));
    case ROWireType::Int64: return w.WriteInt64(ROProperty::ToInt64(v, name));
    case ROWireType::Double: return w.WriteDouble(ROProperty::ToDouble(v, name));
    case ROWireType::Currency: return w.WriteCurrency(ROProperty::ToCurrency(v, name));
    case ROWireType::DateTime: return w.WriteDateTime(ROProperty::ToDateTime(v, name));
    case ROWireType::Boolean: return w.WriteBoolean(ROProperty::ToBoolean(v, name));
    case ROWireType::Variant: return w.WriteVariant(v);
    case ROWireType::Decimal: return w.WriteDecimal(ROProperty::ToDecimal(v, name));
    case ROWireType::Binary: return w.WriteBinary(ROProperty::ToBinary(v, name));
    case ROWireType::Guid: return w.WriteGuid(ROProperty::ToGuid(v, name));
    case ROWireType::Enumeration: return w.WriteEnumerated(ROProperty::ToOrdinal(v, fDef->enumType->info, name));
    case ROWireType::Struct:
        // A null structure skips the check and is passed on as null. Otherwise the object may
        // belong to a class derived from the declared one, but not to an ancestor or an unrelated
        // class.
        if (fComplex && !fComplex->TypeInfo().inheritsFrom(structClass(*fDef)))
            throw EROException(QStringLiteral("参数 %1 应为结构 %2，不能传送 %3")
                                   .arg(fDef->name, fDef->typeName, fComplex->ClassName()));
        return w.WriteStruct(fComplex);
    case ROWireType::Array:
        // Array descriptions have no ancestor, so there is no derived class to admit: the array's
        // description must be the very object that is registered, compared by address and not by
        // name.
        if (fArray && &fArray->TypeInfo() != &arrayClass(*fDef))
            throw EROException(QStringLiteral("参数 %1 应为数组 %2，不能传送 %3")
                                   .arg(fDef->name, fDef->typeName, fArray->ClassName()));
        return w.WriteArray(fArray);
    case ROWireType::Nil: break;
    }
    // Parameters of a parsed definition do not get here, because TRODefinition either resolves a
    // type or refuses the document; Nil is only the initial value in RODefParam.
    throw EROException(QStringLiteral("参数 %1 的类型不能传送").arg(fDef->name));
}

// Currency, date, decimal and binary values are wrapped the way ROProperty::ToVariant wraps them
// for structure fields, so callers can handle parameters and properties alike.
void TRODynamicParam::read(TROBinReader &r)
{
    switch (fDef->type) {
    case ROWireType::String: fValue = r.ReadAnsiString(); return;
    case ROWireType::Utf8String: fValue = r.ReadUtf8String(); return;
    case ROWireType::WideString: fValue = r.ReadWideString(); return;
    case ROWireType::Xml: fValue = r.ReadXml(); return;
    case ROWireType::Integer: fValue = r.ReadInteger(); return;
    case ROWireType::Int64: fValue = qlonglong(r.ReadInt64()); return;
    case ROWireType::Double: fValue = r.ReadDouble(); return;
    case ROWireType::Currency: fValue = QVariant::fromValue(r.ReadCurrency()); return;
    case ROWireType::DateTime: fValue = QVariant::fromValue(r.ReadDateTime()); return;
    case ROWireType::Boolean: fValue = r.ReadBoolean(); return;
    case ROWireType::Variant: fValue = r.ReadVariant(); return;
    case ROWireType::Decimal: fValue = QVariant::fromValue(r.ReadDecimal()); return;
    case ROWireType::Binary: fValue = QVariant::fromValue(r.ReadBinary()); return;
    case ROWireType::Guid: fValue = r.ReadGuid(); return;
    case ROWireType::Enumeration: fValue = r.ReadEnumerated(fDef->enumType->info); return;
    // The class is looked up before the reader is called, so an unregistered structure raises
    // while the parameter still has its former content.
    case ROWireType::Struct: return SetAsComplex(r.ReadStruct(structClass(*fDef)));
    case ROWireType::Array: return SetAsArray(r.ReadArray(arrayClass(*fDef)));
    case ROWireType::Nil: break;
    }
    throw EROException(QStringLiteral("参数 %1 的类型不能传送").arg(fDef->name));
}

// --- TRODynamicRequest -------------------------------------------------------

TRODynamicRequest::TRODynamicRequest() = default;

TRODynamicRequest::TRODynamicRequest(std::shared_ptr<TRORemoteService> service) : fService(std::move(service)) {}

TRODynamicRequest::~TRODynamicRequest() = default;

void TRODynamicRequest::SetRemoteService(std::shared_ptr<TRORemoteService> service)
{
    // Another service, or the same name in another definition, has other
    // operations; the same one keeps the operation and its values.
    if (!service || !fService || &service->Definition() != &fService->Definition()
        || service->ServiceName().compare(fService->ServiceName(), Qt::CaseInsensitive) != 0) {
        // Both must go before fService is replaced below: they point into the old service's
        // definition, which may disappear with it.
        fOperation = nullptr;
        fParams.clear();
    }
    fService = std::move(service);
}

void TRODynamicRequest::SetMethodName(const QString &operation)
{
    if (!fService)
        throw EROException(QStringLiteral("动态请求 %1 没有指定远程服务").arg(operation));
    // An unknown operation raises here, before anything is cleared, so the former operation and
    // its values remain. Naming the current operation again does rebuild the parameters, which
    // loses their values and invalidates pointers from FindParam.
    const RODefOperation &op = fService->Definition().Operation(fService->ServiceName(), operation);
    fParams.clear();
    fOperation = &op;
    fParams.reserve(op.params.size());
    for (const RODefParam &p : op.params)
        fParams.push_back(std::make_unique<TRODynamicParam>(p));
}

QString TRODynamicRequest::MethodName() const
{
    // This is the definition's spelling, which may differ in case from the name given to
    // SetMethodName.
    return fOperation ? fOperation->name : QString();
}

// Without an operation the list is empty and the answer is null.
TRODynamicParam *TRODynamicRequest::FindParam(QStringView name)
{
    for (const auto &p : fParams)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TRODynamicParam &TRODynamicRequest::ParamByName(QStringView name)
{
    if (TRODynamicParam *p = FindParam(name))
        return *p;
    throw EROException(QStringLiteral("操作 %1 没有参数 %2").arg(MethodName(), name));
}

// Only the front is examined: TRODefinition accepts Result in first place only, and SetMethodName
// keeps the definition's order.
TRODynamicParam *TRODynamicRequest::Result()
{
    return !fParams.empty() && fParams.front()->Flag() == ROParamFlag::Result ? fParams.front().get() : nullptr;
}

// The steps of a generated proxy's call, taken from the definition: what
// receives an answer starts nil or empty, the In and InOut parameters go in
// definition order under the names the definition spells, and the answer is
// read "Result" first, then Out and InOut in definition order. The message
// is the call's own and goes with it, also when the call fails.
void TRODynamicRequest::Execute()
{
    if (!fService || !fOperation)
        throw EROException(QStringLiteral("动态请求没有指定远程服务和操作"));
    // Done before the message is built, so that a failed send does not leave the results of an
    // earlier call behind. InOut parameters keep their values because these still have to be sent.
    for (const auto &p : fParams)
        if (p->Flag() == ROParamFlag::Out || p->Flag() == ROParamFlag::Result)
            p->Clear();

    const std::unique_ptr<TROBinMessage> message = fService->NewMessage();
    // SetMethodName has already found this service, so the answer is used without a test. An
    // inherited operation goes out under the name of the service being called, not of the ancestor
    // that declares it.
    const RODefService &service = *fService->Definition().FindService(fService->ServiceName());
    message->InitializeRequestMessage(fService->Definition().LibraryName(), service.name, fOperation->name);
    // Values are converted as they are written, so one that does not fit raises before anything is
    // dispatched. For an operation with Result, A (In), B (InOut) and C (Out), A and B are
    // written.
    for (const auto &p : fParams)
        if (p->Flag() == ROParamFlag::In || p->Flag() == ROParamFlag::InOut)
            p->write(message->Write(p->Name()));

    // The same message object holds the answer after this call, which is why its kind and name are
    // examined next.
    fService->Channel().Dispatch(*message);
    // A call of GetServerTime must be answered by "GetServerTimeResponse", in any case of letters.
    // The test comes before the first read, so a wrong answer does not overwrite InOut values.
    const QString expected = fOperation->name + QLatin1StringView("Response");
    if (message->Kind() != TROBinMessage::MessageKind::Response
        || message->MessageName().compare(expected, Qt::CaseInsensitive) != 0)
        throw EROMessageError(QStringLiteral("远程消息格式错误：%1 的回答是 %2").arg(fOperation->name, message->MessageName()));
    // Reads Result, B and C in the example above. Result needs no special handling to come first,
    // since it stands at the front of the list.
    for (const auto &p : fParams)
        if (p->Flag() != ROParamFlag::In)
            p->read(message->Read(p->Name()));
    message->EndOfParameters();
}
