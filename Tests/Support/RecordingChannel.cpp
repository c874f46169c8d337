/*
 * Plays both ends of a remote call in memory. A dispatch turns the request into bytes, keeps them,
 * reads them back as a receiver would, lets a function fill in the answer and loads the answer's
 * bytes into the caller's message. Kept bytes can later be turned into readable text, one
 * parameter after another through one reader, so reading a value is also what leads to the next
 * parameter.
 */
#include "RecordingChannel.h"

#include "TROArray.h"

namespace TestSupport {

namespace {

QString describeValue(TROBinReader &r)
{
    const ROWireType type = r.PeekType();
    const QString name = QString::fromLatin1(ROWireTypeName(type));
    switch (type) {
    case ROWireType::Nil: r.ReadBinary(); return QStringLiteral("nil");
    case ROWireType::String: return name + QStringLiteral(" \"%1\"").arg(r.ReadAnsiString());
    case ROWireType::Utf8String: return name + QStringLiteral(" \"%1\"").arg(r.ReadUtf8String());
    case ROWireType::WideString: return name + QStringLiteral(" \"%1\"").arg(r.ReadWideString());
    case ROWireType::Xml: return name + QStringLiteral(" \"%1\"").arg(r.ReadXml());
    case ROWireType::Integer: return name + u' ' + QString::number(r.ReadInteger());
    case ROWireType::Int64: return name + u' ' + QString::number(r.ReadInt64());
    // QString::number keeps six significant digits by default, so 1234567.5 reads as 1.23457e+06
    // and doubles that differ only further down give the same text.
    case ROWireType::Double: return name + u' ' + QString::number(r.ReadDouble());
    case ROWireType::Currency: return name + u' ' + r.ReadCurrency().toString();
    case ROWireType::DateTime: return name + u' ' + QString::number(r.ReadDateTime().value);
    case ROWireType::Boolean: return name + (r.ReadBoolean() ? QStringLiteral(" true") : QStringLiteral(" false"));
    case ROWireType::Variant: {
        const QVariant v = r.ReadVariant();
        if (ROVariant::IsEmpty(v))
            return name + QStringLiteral(" empty");
        if (ROVariant::IsNull(v))
            return name + QStringLiteral(" null");
        return name + u' ' + QString::fromLatin1(v.typeName()) + u' ' + v.toString();
    }
    case ROWireType::Decimal: return name + u' ' + r.ReadDecimal().toString();
    case ROWireType::Binary: return name + QStringLiteral(" %1 bytes").arg(r.ReadBinary().Bytes().size());
    case ROWireType::Guid: return name + u' ' + r.ReadGuid().toString();
    case ROWireType::Enumeration: {
        // The ordinal, whatever the enumeration: any of the first 256.
        static const char *const members[256] = {};
        static const ROEnumInfo any{"enumeration", members};
        return name + u' ' + QString::number(r.ReadEnumerated(any));
    }
    case ROWireType::Struct: {
        const QString cls = r.PeekClassName();
        // The registered layout is needed to read the structure to its end; its members are then
        // dropped and only the class name is shown.
        const ROStructInfo *info = TROClassRegistry::FindStruct(cls);
        if (!info)
            break;
        r.ReadStruct(*info);
        return name + u' ' + cls;
    }
    case ROWireType::Array: {
        const QString cls = r.PeekClassName();
        const ROArrayInfo *info = TROClassRegistry::FindArray(cls);
        if (!info)
            break;
        // The whole array is read although only its count is shown: three elements of class X end
        // in "X[3]".
        return name + QStringLiteral(" %1[%2]").arg(cls).arg(r.ReadArray(*info)->Count());
    }
    }
    return name + QStringLiteral(" ?");
}

} // namespace

void RecordingChannel::EmptyResponse(TROBinMessage &request, TROBinMessage &answer)
{
    answer.InitializeResponseMessage(request.LibraryName(), request.InterfaceName(), request.MessageName());
}

void RecordingChannel::Dispatch(TROBinMessage &message)
{
    message.SetClientID(ClientID());
    const QByteArray bytes = message.Finalize();
    // Kept before the answer is built, so a request stays recorded even when the answer function
    // throws.
    requests << bytes;
    // The answer function gets a message read from the bytes, not the caller's own object, so it
    // sees what was sent.
    TROBinMessage request;
    request.ReadFromStream(bytes);
    TROBinMessage answer;
    answer.SetClientID(ClientID());
    (fAnswer ? fAnswer : Answer(&EmptyResponse))(request, answer);
    // The caller's message held the request and holds the answer from here on. When the answer
    // function throws, this is not reached.
    message.ReadFromStream(answer.Finalize());
}

QStringList DescribeMessage(const QByteArray &bytes)
{
    TROBinMessage m;
    m.ReadFromStream(bytes);
    QStringList out{m.LibraryName() + u'.' + m.InterfaceName() + u'.' + m.MessageName()};
    while (!m.AtEnd()) {
        QString name;
        // The reader stands at the value once the name is out; describeValue reads on from there.
        TROBinReader &r = m.ReadNext(name);
        out << name + QStringLiteral(": ") + describeValue(r);
    }
    return out;
}

} // namespace TestSupport
