// Feeds the message reader arbitrary bytes. Whatever it accepts is read to
// the end, whatever the types, and written back; nothing may crash, hang,
// leak or read outside the buffer, and every refusal is an EROException.

#include "RemotingTestLib_Intf.h"
#include "TROBinMessage.h"
#include "qzServerCoreLib_Intf.h"

#include <cstdint>

namespace {

// Copies one value from r to w. The type tag is peeked, not consumed, so the read that follows
// always matches what the bytes claim to hold, and the value is written back by the method of the
// same type.
void readAny(TROBinReader &r, TROBinWriter &w)
{
    switch (r.PeekType()) {
    // A nil tag takes the same path as binary data: ReadBinary meets it too.
    case ROWireType::Nil:
    case ROWireType::Binary: return w.WriteBinary(r.ReadBinary());
    case ROWireType::String: return w.WriteAnsiString(r.ReadAnsiString());
    case ROWireType::Utf8String: return w.WriteUtf8String(r.ReadUtf8String());
    case ROWireType::WideString: return w.WriteWideString(r.ReadWideString());
    case ROWireType::Xml: return w.WriteXml(r.ReadXml());
    case ROWireType::Integer: return w.WriteInteger(r.ReadInteger());
    case ROWireType::Int64: return w.WriteInt64(r.ReadInt64());
    case ROWireType::Double: return w.WriteDouble(r.ReadDouble());
    case ROWireType::Currency: return w.WriteCurrency(r.ReadCurrency());
    case ROWireType::DateTime: {
        // The conversion's result is dropped; the call is there to run toDateTime on whatever
        // value the bytes produced.
        const RODateTime dt = r.ReadDateTime();
        (void)dt.toDateTime();
        return w.WriteDateTime(dt);
    }
    case ROWireType::Boolean: return w.WriteBoolean(r.ReadBoolean());
    case ROWireType::Variant: return w.WriteVariant(r.ReadVariant());
    case ROWireType::Decimal: {
        // The decimal goes to text and is parsed back, without comparing the two, before it is
        // written.
        const RODecimal d = r.ReadDecimal();
        (void)RODecimal::fromString(d.toString());
        return w.WriteDecimal(d);
    }
    case ROWireType::Guid: return w.WriteGuid(r.ReadGuid());
    // Whatever enumeration the bytes name, the value is read against the table of Color.
    case ROWireType::Enumeration: return w.WriteEnumerated(r.ReadEnumerated(Color_EnumInfo));
    case ROWireType::Struct: {
        // The type information must be chosen before the read, so the class name is peeked. A name
        // the registry doesn't know gives null, and Point's type stands in for it.
        const ROStructInfo *info = TROClassRegistry::FindStruct(r.PeekClassName());
        const auto s = r.ReadStruct(info ? *info : Point::StaticTypeInfo());
        // Properties are read from the clone, and the clone is written, so copying is exercised
        // along with reading.
        const auto copy = s->Clone();
        for (const QString &name : copy->PropertyNames())
            (void)copy->GetProperty(name);
        return w.WriteStruct(copy.get());
    }
    case ROWireType::Array: {
        const ROArrayInfo *info = TROClassRegistry::FindArray(r.PeekClassName());
        const auto a = r.ReadArray(info ? *info : PointArray::StaticTypeInfo());
        return w.WriteArray(a.get());
    }
    }
}

} // namespace

// Only EROException counts as a refusal. Anything else thrown leaves this function, and libFuzzer
// reports it as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TROBinMessage m;
    // 1 << 20 is 1,048,576. The limit is set before ReadFromStream so that it already holds while
    // the input is read.
    m.SetMaxMessageSize(1 << 20);
    try {
        m.ReadFromStream(bytes);
        TROBinWriter w;
        QString name;
        while (!m.AtEnd())
            readAny(m.ReadNext(name), w);
    } catch (const EROException &) {
    }
    return 0;
}
