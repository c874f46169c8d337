/*
 * Turns values into little-endian bytes and back, nearly all behind a tag byte that names their
 * wire type; names and counts carry no tag. The writer appends to a store whose size is the room
 * available, while fLen marks the bytes used, until TakeBuffer cuts it and hands it over. The
 * reader moves fPos over bytes it does not own, and its ReadXxx methods take exactly the layout
 * their WriteXxx partners produce, so the two halves must change together. Structures and arrays
 * write a header here and pass the writer or reader to the object's WriteComplex or ReadComplex
 * for their contents. Both sides carry fStrict, which decides how many fields a structure
 * announces.
 */
#include "TROBinSerializer.h"

#include "AnsiCodePage.h"
#include "ROInternedName.h"
#include "TROArray.h"
#include "TROComplexType.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Kinds of a Variant value on the wire (the byte after the Variant tag).
enum class VariantKind : quint8 {
    // These numbers are the format itself: ReadVariant casts the byte straight back, so
    // renumbering one would make messages of an older writer unreadable.
    Empty = 0,
    Null = 1,
    Integer = 2,
    Int64 = 3,
    Double = 4,
    Currency = 5,
    DateTime = 6,
    Text = 7,
    Boolean = 8,
    Bytes = 9,
};

// The fewest bytes a value of the type takes, tag included; a count of
// elements is checked against it before anything is allocated.
qsizetype minValueSize(ROWireType type)
{
    switch (type) {
    case ROWireType::Nil:
    case ROWireType::Binary:
    case ROWireType::Struct:
    case ROWireType::Array:
        // These types may be written as a lone Nil tag, so one byte is all that can be demanded of
        // an element.
        return 1; // nil
    case ROWireType::Boolean:
    case ROWireType::Variant:
        return 2;
    case ROWireType::String:
    case ROWireType::Utf8String:
    case ROWireType::WideString:
    case ROWireType::Xml:
    case ROWireType::Integer:
    case ROWireType::Enumeration:
        // The tag and four bytes: a length of 0 for an empty text, or the whole value for Integer
        // and Enumeration.
        return 5;
    case ROWireType::Int64:
    case ROWireType::Double:
    case ROWireType::Currency:
    case ROWireType::DateTime:
        return 9;
    case ROWireType::Decimal:
        // The tag, three 32-bit parts, the scale and the sign: 1 + 12 + 1 + 1.
        return 15;
    case ROWireType::Guid:
        return 17;
    }
    // Reached only by a value outside the enumeration. It must not be 0, since ReadArray divides
    // by the result.
    return 1;
}

// Serves error texts, so it also accepts a byte that is no known type and gives its number instead
// of a name.
QString tagName(quint8 tag)
{
    return tag <= quint8(ROWireType::Array) ? QString::fromLatin1(ROWireTypeName(ROWireType(tag)))
                                             : QString::number(tag);
}

} // namespace

// --- Writer ----------------------------------------------------------------

namespace {

// The store of the last message a thread wrote, kept when the message was
// small: once its bytes have been sent and let go, the thread's next
// message is written into it, so that a call's answer or request costs no
// allocation. While someone still holds the bytes a new store is made.
constexpr qsizetype kSpareStoreMax = 16 * 1024;
thread_local QByteArray tSpareStore;

} // namespace

TROBinWriter::TROBinWriter(bool recordStrictOrder, qsizetype prefix) : fStrict(recordStrictOrder)
{
    // isDetached holds only when nobody else shares the store. Without it, the resize below would
    // have to copy bytes that a receiver still holds, and nothing would be saved.
    if (tSpareStore.capacity() > 0 && tSpareStore.isDetached()) {
        fBuf = std::move(tSpareStore);
        tSpareStore = QByteArray();
        fBuf.resize(fBuf.capacity()); // within the store: nothing moves
    }
    // A reused store still contains the previous message, so the prefix is cleared explicitly;
    // fLen then stands after it, where the body begins.
    std::memset(grow(prefix), 0, size_t(prefix));
}

void TROBinWriter::reserve(qsizetype n)
{
    // Doubling keeps the number of moves low for many small writes, and fLen + n covers one large
    // write. With 256 bytes of room and 250 used, 10 more give 512, while 1000 more give 1250.
    // Pointers from an earlier grow are invalid afterwards.
    fBuf.resize(qMax(qMax(fBuf.size() * 2, fLen + n), qsizetype(256)));
}

// Leaves the writer empty, without the prefix the constructor made, so a further message needs a
// new writer.
QByteArray TROBinWriter::TakeBuffer()
{
    fBuf.resize(fLen);
    fLen = 0;
    QByteArray out = std::exchange(fBuf, QByteArray());
    // The capacity is compared, not the length: a short message in a large store would otherwise
    // pin that memory to the thread. The copy shares the bytes with the caller, which is why the
    // constructor tests for detachment.
    if (out.capacity() <= kSpareStoreMax)
        tSpareStore = out;
    return out;
}

void TROBinWriter::u16(quint16 v)
{
    // raw copies memory as it lies, so the swap for big-endian machines must come first; on
    // little-endian ones it does nothing.
    v = qToLittleEndian(v);
    raw(&v, 2);
}

void TROBinWriter::u32(quint32 v)
{
    v = qToLittleEndian(v);
    raw(&v, 4);
}

void TROBinWriter::u64(quint64 v)
{
    v = qToLittleEndian(v);
    raw(&v, 8);
}

void TROBinWriter::bytes32(const QByteArray &b)
{
    // Tested before the cast, which would otherwise cut the length silently and leave the reader
    // out of step with the bytes that follow.
    if (quint64(b.size()) > std::numeric_limits<quint32>::max())
        throw EROException(QStringLiteral("数据太大，无法放入远程消息"));
    u32(quint32(b.size()));
    raw(b.constData(), b.size());
}

void TROBinWriter::WriteName(QAnyStringView name)
{
    // Names are ASCII nearly always: they are copied as they are, without
    // a text made on the way.
    bool written = false;
    // The view may be UTF-8, Latin-1 or UTF-16. UTF-8 is copied unchanged whatever it contains;
    // the others go through the ASCII attempt. A name over 65535 units leaves written false and
    // ends in the exception below, as its UTF-8 form cannot be shorter.
    name.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            if (view.size() <= 0xFFFF) {
                u16(quint16(view.size()));
                raw(view.data(), view.size());
                written = true;
            }
        } else {
            const qsizetype n = view.size();
            if (n > 0xFFFF)
                return;
            // Copied and checked in one pass; a name that is not ASCII
            // after all is taken back and written as UTF-8 below.
            const qsizetype start = fLen;
            u16(quint16(n));
            // Taken after the length is written, because that write may move the store and leave
            // an earlier pointer dangling.
            char *p = grow(n);
            uint seen = 0;
            for (qsizetype i = 0; i < n; ++i) {
                const uint c = view[i].unicode();
                // Gathers the bits of all characters, so a single test after the loop tells
                // whether one lay outside ASCII. In "Añ" the ñ is 0xF1, so fLen goes back and the
                // name is written again as three UTF-8 bytes.
                seen |= c;
                p[i] = char(c);
            }
            if (seen >= 0x80) {
                fLen = start;
                return;
            }
            written = true;
        }
    });
    if (written)
        return;
    const QByteArray utf8 = name.toString().toUtf8();
    if (utf8.size() > 0xFFFF)
        throw EROException(QStringLiteral("名称太长：%1").arg(name.toString().left(40)));
    u16(quint16(utf8.size()));
    raw(utf8.constData(), utf8.size());
}

// Class names are ASCII identifiers of the definition.
void TROBinWriter::asciiName(const char *name)
{
    const qsizetype n = qsizetype(std::strlen(name));
    u16(quint16(n));
    raw(name, n);
}

void TROBinWriter::WriteAnsiString(const QString &v)
{
    tag(ROWireType::String);
    // Codes, numbers and names are mostly ASCII, which GBK keeps as it is.
    const bool ascii = std::all_of(v.begin(), v.end(), [](QChar c) { return c.unicode() < 0x80; });
    // The length on the wire counts encoded bytes, so it can differ from v.size() here; in the
    // ASCII case below the two are equal.
    if (!ascii)
        return bytes32(AnsiCodePage::fromUnicode(v));
    u32(quint32(v.size()));
    char *p = grow(v.size());
    for (QChar c : v)
        *p++ = char(c.unicode());
}

void TROBinWriter::WriteUtf8String(const QString &v)
{
    tag(ROWireType::Utf8String);
    bytes32(v.toUtf8());
}

void TROBinWriter::WriteWideString(const QString &v)
{
    tag(ROWireType::WideString);
    // Counts UTF-16 units, not bytes or characters: a surrogate pair counts as two, and
    // ReadWideString takes twice this many bytes.
    u32(quint32(v.size()));
    for (QChar c : v)
        u16(c.unicode());
}

void TROBinWriter::WriteXml(const QString &v)
{
    tag(ROWireType::Xml);
    bytes32(v.toUtf8());
}

void TROBinWriter::WriteInteger(qint32 v)
{
    tag(ROWireType::Integer);
    // The cast keeps the bit pattern, so -1 travels as four 0xFF bytes and ReadInteger casts it
    // back.
    u32(quint32(v));
}

void TROBinWriter::WriteInt64(qint64 v)
{
    tag(ROWireType::Int64);
    u64(quint64(v));
}

void TROBinWriter::WriteDouble(double v)
{
    tag(ROWireType::Double);
    quint64 bits;
    // Copies the bits instead of converting the value, so negative zero and NaN also arrive
    // unchanged.
    std::memcpy(&bits, &v, 8);
    u64(bits);
}

void TROBinWriter::WriteCurrency(ROCurrency v)
{
    tag(ROWireType::Currency);
    // The underlying integer is sent, so an amount never passes through a double and cannot be
    // rounded.
    u64(quint64(v.value));
}

void TROBinWriter::WriteDateTime(RODateTime v)
{
    tag(ROWireType::DateTime);
    quint64 bits;
    std::memcpy(&bits, &v.value, 8);
    u64(bits);
}

void TROBinWriter::WriteBoolean(bool v)
{
    tag(ROWireType::Boolean);
    byte(char(v ? 1 : 0));
}

// Folds many Qt types into a few kinds, so the reader may return a different type from the one
// written: a float comes back as double, a QChar as text, a QDate as RODateTime. A type without a
// kind raises after its tag is already in the store.
void TROBinWriter::WriteVariant(const QVariant &v)
{
    tag(ROWireType::Variant);
    const auto kind = [this](VariantKind k) { byte(char(k)); };
    const auto f64 = [this](double d) {
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        u64(bits);
    };
    // Tested before null, because an invalid variant and a null one are distinct kinds and must
    // stay so after the trip.
    if (!v.isValid())
        return kind(VariantKind::Empty);
    if (ROVariant::IsNull(v))
        return kind(VariantKind::Null);
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        kind(VariantKind::Integer);
        return u32(quint32(v.toInt()));
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        // Unsigned 32-bit values take the wider kind, since 4000000000 would turn negative as an
        // Integer.
        kind(VariantKind::Int64);
        return u64(quint64(v.toLongLong()));
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Leaves the switch for the exception at the end: the value has no signed 64-bit form, and
        // sending its bits would make it negative.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            break;
        kind(VariantKind::Int64);
        return u64(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        kind(VariantKind::Double);
        return f64(v.toDouble());
    case QMetaType::Bool:
        kind(VariantKind::Boolean);
        return byte(char(v.toBool() ? 1 : 0));
    case QMetaType::QString:
    case QMetaType::QChar:
        kind(VariantKind::Text);
        return bytes32(v.toString().toUtf8());
    case QMetaType::QDateTime:
        kind(VariantKind::DateTime);
        return f64(RODateTime::fromDateTime(v.toDateTime()).value);
    case QMetaType::QDate:
        kind(VariantKind::DateTime);
        return f64(RODateTime::fromDateTime(v.toDate()).value);
    case QMetaType::QByteArray:
        kind(VariantKind::Bytes);
        return bytes32(v.toByteArray());
    default:
        // These types get their ids at run time, so they cannot be case labels and are compared
        // here.
        if (v.metaType() == QMetaType::fromType<ROCurrency>()) {
            kind(VariantKind::Currency);
            return u64(quint64(v.value<ROCurrency>().value));
        }
        if (v.metaType() == QMetaType::fromType<RODateTime>()) {
            kind(VariantKind::DateTime);
            return f64(v.value<RODateTime>().value);
        }
        // A byte stream in a variant (a variant byte array): without a
        // stream it is null.
        if (v.metaType() == QMetaType::fromType<ROBinary>()) {
            const ROBinary b = v.value<ROBinary>();
            if (b.IsNil())
                return kind(VariantKind::Null);
            kind(VariantKind::Bytes);
            return bytes32(b.Bytes());
        }
        break;
    }
    throw EROException(QStringLiteral("这种类型的变体值不能远程传送：%1").arg(QString::fromLatin1(v.typeName())));
}

void TROBinWriter::WriteDecimal(const RODecimal &v)
{
    tag(ROWireType::Decimal);
    // ReadDecimal depends on this order: low, middle and high part, then scale, then sign.
    u32(v.lo());
    u32(v.mid());
    u32(v.hi());
    byte(char(v.scale()));
    byte(char(v.isNegative() ? 1 : 0));
}

void TROBinWriter::WriteBinary(const ROBinary &v)
{
    // Nil and empty stay distinct: nil is one tag byte, empty is the Binary tag with a length of
    // 0.
    if (v.IsNil())
        return tag(ROWireType::Nil);
    tag(ROWireType::Binary);
    bytes32(v.Bytes());
}

void TROBinWriter::WriteGuid(const QUuid &v)
{
    tag(ROWireType::Guid);
    // RFC 4122 order is big-endian, unlike the numbers elsewhere in the body; ReadGuid uses the
    // matching conversion.
    const QByteArray b = v.toRfc4122();
    raw(b.constData(), b.size());
}

void TROBinWriter::WriteEnumerated(int ordinal)
{
    tag(ROWireType::Enumeration);
    // The ordinal goes out as it is; ReadEnumerated holds it to the members of its enumeration.
    u32(quint32(ordinal));
}

void TROBinWriter::WriteStruct(const TROComplexType *v)
{
    if (!v)
        return tag(ROWireType::Nil);
    // The name comes from the object, not from the declared type of the field or parameter, so a
    // descendant travels under its own name and ReadStruct can create the same class.
    const ROStructInfo &info = v->TypeInfo();
    tag(ROWireType::Struct);
    asciiName(info.name);
    // The count must match the order in which WriteComplex emits the fields, as the reader
    // compares it with its own definition before it reads one.
    u16(quint16(fStrict ? info.strictFieldCount() : int(info.sortedFields.size())));
    v->WriteComplex(*this);
}

void TROBinWriter::WriteArray(const TROArray *v)
{
    if (!v)
        return tag(ROWireType::Nil);
    tag(ROWireType::Array);
    asciiName(v->TypeInfo().name);
    u32(quint32(v->Count()));
    v->WriteComplex(*this);
}

// --- Reader ----------------------------------------------------------------

TROBinReader::TROBinReader(const char *data, qsizetype size, bool recordStrictOrder)
    : fData(data), fSize(size), fStrict(recordStrictOrder)
{
}

// Always raises. The text gives fPos as the position, so callers first step back over what they
// have read, to point at the offending bytes and not behind them.
void TROBinReader::Fail(const QString &what) const
{
    throw EROMessageError(QStringLiteral("远程消息格式错误（第 %1 字节）：%2").arg(fPos).arg(what));
}

void TROBinReader::truncated(qsizetype n) const
{
    Fail(QStringLiteral("消息不完整，还需要 %1 字节，只剩 %2 字节").arg(n).arg(fSize - fPos));
}

quint8 TROBinReader::u8()
{
    return quint8(*take(1));
}

quint16 TROBinReader::u16()
{
    return qFromLittleEndian<quint16>(take(2));
}

quint32 TROBinReader::u32()
{
    return qFromLittleEndian<quint32>(take(4));
}

quint64 TROBinReader::u64()
{
    return qFromLittleEndian<quint64>(take(8));
}

QByteArray TROBinReader::bytes32()
{
    const quint32 n = u32();
    const char *p = take(qsizetype(n));
    // Copies the bytes, so the result stays valid after the message buffer is gone.
    return QByteArray(p, n);
}

ROWireType TROBinReader::readTag()
{
    const quint8 t = u8();
    // Array is the highest tag. The check comes before the cast, so callers only ever see a known
    // type.
    if (t > quint8(ROWireType::Array)) {
        --fPos;
        Fail(QStringLiteral("未知的类型标记 %1").arg(t));
    }
    return ROWireType(t);
}

// True means the value follows; false means Nil stood there and nothing follows. Any other tag
// raises, with no conversion between types: an Integer does not satisfy an Int64.
bool TROBinReader::expect(ROWireType type, bool nilAllowed)
{
    const ROWireType t = readTag();
    if (t == type)
        return true;
    if (nilAllowed && t == ROWireType::Nil)
        return false;
    --fPos;
    Fail(QStringLiteral("类型不符：应为 %1，实际为 %2")
             .arg(QLatin1StringView(ROWireTypeName(type)), tagName(quint8(t))));
}

QString TROBinReader::ReadName()
{
    const quint16 n = u16();
    return ROInternedName(QByteArrayView(take(n), n));
}

ROWireType TROBinReader::PeekType()
{
    // Restored after the read, so the next ReadXxx finds the tag again. An unknown tag raises here
    // already.
    const qsizetype at = fPos;
    const ROWireType t = readTag();
    fPos = at;
    return t;
}

// Lets a caller learn the class before choosing how to read. Nil carries no name and is refused,
// so a caller that allows it has to ask PeekType first.
QString TROBinReader::PeekClassName()
{
    const qsizetype at = fPos;
    const ROWireType t = readTag();
    if (t != ROWireType::Struct && t != ROWireType::Array) {
        fPos = at;
        Fail(QStringLiteral("类型不符：应为结构或数组，实际为 %1").arg(tagName(quint8(t))));
    }
    const QString name = ReadName();
    fPos = at;
    return name;
}

namespace {

// Eight bytes at a time: a client's text may be megabytes long, and is
// read before anything can refuse it.
bool isAsciiText(const char *p, quint32 n)
{
    quint32 i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        // The text may begin at any address, so memcpy is used rather than a cast to quint64. The
        // mask tests the top bit of all eight bytes, whatever the byte order. A text of 11 bytes
        // takes one such step and three single ones.
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i)
        if (uchar(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

QString TROBinReader::ReadAnsiString()
{
    expect(ROWireType::String);
    const quint32 n = u32();
    const char *p = take(qsizetype(n));
    if (isAsciiText(p, n))
        return QString::fromLatin1(p, n); // ASCII is the same in GBK
    return AnsiCodePage::toUnicode(p, n);
}

QString TROBinReader::ReadUtf8String()
{
    expect(ROWireType::Utf8String);
    const quint32 n = u32();
    return QString::fromUtf8(take(qsizetype(n)), n);
}

QString TROBinReader::ReadWideString()
{
    expect(ROWireType::WideString);
    const quint32 n = u32();
    // Dividing the bytes left avoids an overflow from doubling n. With 10 bytes left, 5 units pass
    // and 6 are refused, before the string is allocated.
    if (n > quint64(Remaining()) / 2)
        Fail(QStringLiteral("字符串长度 %1 超过剩余的字节数").arg(n));
    const char *p = take(qsizetype(n) * 2);
    QString s(qsizetype(n), Qt::Uninitialized);
    qFromLittleEndian<quint16>(p, qsizetype(n), s.data());
    return s;
}

QString TROBinReader::ReadXml()
{
    expect(ROWireType::Xml);
    const quint32 n = u32();
    return QString::fromUtf8(take(qsizetype(n)), n);
}

qint32 TROBinReader::ReadInteger()
{
    expect(ROWireType::Integer);
    return qint32(u32());
}

qint64 TROBinReader::ReadInt64()
{
    expect(ROWireType::Int64);
    return qint64(u64());
}

double TROBinReader::ReadDouble()
{
    expect(ROWireType::Double);
    const quint64 bits = u64();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

ROCurrency TROBinReader::ReadCurrency()
{
    expect(ROWireType::Currency);
    return ROCurrency::fromRaw(qint64(u64()));
}

RODateTime TROBinReader::ReadDateTime()
{
    expect(ROWireType::DateTime);
    const quint64 bits = u64();
    double d;
    std::memcpy(&d, &bits, 8);
    return RODateTime::fromDouble(d);
}

bool TROBinReader::ReadBoolean()
{
    expect(ROWireType::Boolean);
    const quint8 b = u8();
    // Only 0 and 1 are accepted; another value suggests the reader is out of step with the writer,
    // and is reported instead of being taken as true.
    if (b > 1) {
        --fPos;
        Fail(QStringLiteral("布尔值无效：%1").arg(b));
    }
    return b == 1;
}

QVariant TROBinReader::ReadVariant()
{
    expect(ROWireType::Variant);
    const quint8 k = u8();
    const auto f64 = [this] {
        const quint64 bits = u64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    };
    switch (VariantKind(k)) {
    case VariantKind::Empty: return QVariant();
    case VariantKind::Null: return ROVariant::Null();
    case VariantKind::Integer: return QVariant(qint32(u32()));
    case VariantKind::Int64: return QVariant(qlonglong(u64()));
    case VariantKind::Double: return QVariant(f64());
    case VariantKind::Currency: return QVariant::fromValue(ROCurrency::fromRaw(qint64(u64())));
    case VariantKind::DateTime: return QVariant::fromValue(RODateTime::fromDouble(f64()));
    case VariantKind::Text: {
        const quint32 n = u32();
        return QVariant(QString::fromUtf8(take(qsizetype(n)), n));
    }
    case VariantKind::Bytes: return QVariant(bytes32());
    case VariantKind::Boolean: {
        const quint8 b = u8();
        if (b > 1) {
            --fPos;
            Fail(QStringLiteral("布尔值无效：%1").arg(b));
        }
        return QVariant(b == 1);
    }
    }
    // Reached only by a kind byte outside VariantKind, since each case returns or raises; it steps
    // back so the error names that byte.
    --fPos;
    Fail(QStringLiteral("未知的变体类型 %1").arg(k));
}

RODecimal TROBinReader::ReadDecimal()
{
    expect(ROWireType::Decimal);
    // Declarators in one statement are evaluated from left to right, which fixes the order of the
    // reads. As arguments of fromParts the calls could run in any order and mix up the parts.
    const quint32 lo = u32(), mid = u32(), hi = u32();
    const quint8 scale = u8(), sign = u8();
    if (scale > 28 || sign > 1) {
        // Goes back to the scale byte, whichever of the two was wrong.
        fPos -= 2;
        Fail(QStringLiteral("十进制数的小数位数或符号无效"));
    }
    return RODecimal::fromParts(lo, mid, hi, scale, sign == 1);
}

ROBinary TROBinReader::ReadBinary()
{
    if (!expect(ROWireType::Binary, true))
        return ROBinary::Nil();
    return ROBinary(bytes32());
}

QUuid TROBinReader::ReadGuid()
{
    expect(ROWireType::Guid);
    return QUuid::fromRfc4122(QByteArrayView(take(16), 16));
}

int TROBinReader::ReadEnumerated(const ROEnumInfo &info)
{
    expect(ROWireType::Enumeration);
    const quint32 v = u32();
    // The comparison is unsigned, so it catches negative ordinals too: -1 arrives as 4294967295.
    // With three members, 0 to 2 pass.
    if (v >= info.members.size()) {
        fPos -= 4;
        Fail(QStringLiteral("枚举值 %1 超出 %2 的范围").arg(v).arg(QLatin1StringView(info.name)));
    }
    return int(v);
}

// Counts the structures and arrays being read inside one another, so a deeply nested message
// raises an error before the recursion exhausts the stack. The destructor lowers the count when a
// read raises as well.
struct TROBinReader::Nesting
{
    explicit Nesting(TROBinReader &r) : reader(r)
    {
        // Tested before the increment: if Fail throws here the destructor does not run, and the
        // count stays balanced. Exactly MaxNesting levels are allowed.
        if (reader.fDepth == MaxNesting)
            reader.Fail(QStringLiteral("结构和数组嵌套超过 %1 层").arg(MaxNesting));
        ++reader.fDepth;
    }
    ~Nesting() { --reader.fDepth; }
    TROBinReader &reader;
};

std::unique_ptr<TROComplexType> TROBinReader::ReadStruct(const ROStructInfo &declared)
{
    // A nil returns before Nesting is made, so it never counts as a level.
    if (!expect(ROWireType::Struct, true))
        return nullptr;
    const Nesting nesting(*this);
    const qsizetype at = fPos;
    const quint16 n = u16();
    const char *name = take(n);
    const ROStructInfo *info = &declared;
    // The usual case, the declared class itself, is settled by comparing bytes, without making a
    // string or asking the registry.
    if (qstrlen(declared.name) != n || std::memcmp(declared.name, name, n) != 0) {
        const QString className = QString::fromUtf8(name, n);
        info = TROClassRegistry::FindStruct(className);
        // The message names the class to create, so it must be registered and descend from the
        // declared one; the caller may then treat the result as the declared type.
        if (!info || !info->inheritsFrom(declared)) {
            fPos = at;
            Fail(QStringLiteral("结构类型 %1 不是 %2").arg(className, QLatin1StringView(declared.name)));
        }
    }
    // Uses the class found, not the declared one, because a descendant may have more fields; the
    // order is the one the message was written in.
    const int expected = fStrict ? info->strictFieldCount() : int(info->sortedFields.size());
    const quint16 fields = u16();
    if (fields != expected) {
        fPos -= 2;
        Fail(QStringLiteral("结构 %1 有 %2 个字段，定义中是 %3 个")
                 .arg(QLatin1StringView(info->name)).arg(fields).arg(expected));
    }
    // Owned before its fields are read, so an error inside ReadComplex frees the partly filled
    // object.
    std::unique_ptr<TROComplexType> object(info->create());
    object->ReadComplex(*this);
    return object;
}

std::unique_ptr<TROArray> TROBinReader::ReadArray(const ROArrayInfo &declared)
{
    if (!expect(ROWireType::Array, true))
        return nullptr;
    const Nesting nesting(*this);
    const qsizetype at = fPos;
    const QString name = ReadName();
    // Unlike a structure, an array must be of the declared type; no registry is asked for
    // descendants.
    if (!ROSameName(name, QLatin1StringView(declared.name))) {
        fPos = at;
        Fail(QStringLiteral("数组类型应为 %1，实际为 %2").arg(QLatin1StringView(declared.name), name));
    }
    const quint32 count = u32();
    // Must come before PrepareRead, which is given the count. With 52 bytes left and Integer
    // elements of at least 5 bytes, 10 elements pass and 11 are refused.
    if (count > quint64(Remaining()) / quint64(minValueSize(declared.elementType))) {
        fPos -= 4;
        Fail(QStringLiteral("数组 %1 的元素个数 %2 超过剩余的字节数").arg(name).arg(count));
    }
    std::unique_ptr<TROArray> array(declared.create());
    array->PrepareRead(int(count));
    array->ReadComplex(*this);
    return array;
}
