#include "TROBinMessage.h"

#include "ROInternedName.h"

#include <QtCore/QtEndian>

#include <zlib.h>

#include <cstring>

namespace {

constexpr char kMagic[4] = {'Q', 'Z', 'R', 'O'};
constexpr quint8 kFlagCompressed = 0x01;
constexpr quint8 kFlagSortedFields = 0x02;
constexpr quint8 kKnownFlags = kFlagCompressed | kFlagSortedFields;
// zlib cannot expand its input by more than about 1032 times.
constexpr qint64 kMaxInflateRatio = 1032;
// What a message may take once inflated, when its limit as it travels is
// less: a large answer travels compressed, and its reader still allocates
// nothing beyond this for a body that claims more. The header counts a body
// of at most 4 GiB.
constexpr qint64 kMaxInflatedSize = qint64(1) << 30;
constexpr qint64 kMaxBodySize = 0xFFFFFFFFLL;

qint64 inflatedLimit(qint64 maxSize)
{
    return qMin(qMax(maxSize, kMaxInflatedSize), TROBinMessage::HeaderSize + kMaxBodySize);
}

struct Header
{
    TROBinMessage::MessageKind kind;
    quint8 flags;
    QUuid clientId;
    quint32 stored; // body bytes that follow the header
    quint32 plain; // body bytes after decompression
};

[[noreturn]] void fail(const QString &what)
{
    throw EROMessageError(QStringLiteral("远程消息格式错误：%1").arg(what));
}

Header parseHeader(QByteArrayView bytes, qint64 maxSize)
{
    if (bytes.size() < TROBinMessage::HeaderSize)
        fail(QStringLiteral("消息不完整，只有 %1 字节").arg(bytes.size()));
    const char *p = bytes.data();
    if (std::memcmp(p, kMagic, 4) != 0)
        fail(QStringLiteral("不是远程消息"));
    if (quint8(p[4]) != TROBinMessage::FormatVersion)
        fail(QStringLiteral("不支持的消息版本 %1").arg(quint8(p[4])));
    Header h;
    const quint8 kind = quint8(p[5]);
    if (kind < 1 || kind > 4)
        fail(QStringLiteral("未知的消息类型 %1").arg(kind));
    h.kind = TROBinMessage::MessageKind(kind);
    h.flags = quint8(p[6]);
    if ((h.flags & ~kKnownFlags) != 0 || p[7] != 0)
        fail(QStringLiteral("未知的消息标志"));
    h.clientId = QUuid::fromRfc4122(QByteArrayView(p + 8, 16));
    h.stored = qFromLittleEndian<quint32>(p + 24);
    h.plain = qFromLittleEndian<quint32>(p + 28);
    // The limit holds for the message as it travels; once inflated it may
    // take more, up to the inflated limit.
    if (h.stored > maxSize - TROBinMessage::HeaderSize)
        fail(QStringLiteral("消息超过 %1 字节的上限").arg(maxSize));
    if (h.plain > inflatedLimit(maxSize) - TROBinMessage::HeaderSize)
        fail(QStringLiteral("消息解压后超过 %1 字节的上限").arg(inflatedLimit(maxSize)));
    if (h.flags & kFlagCompressed) {
        if (qint64(h.plain) > qint64(h.stored) * kMaxInflateRatio + 64)
            fail(QStringLiteral("压缩数据的长度不符"));
    } else if (h.plain != h.stored) {
        fail(QStringLiteral("消息长度不符"));
    }
    return h;
}

// Inflates into a buffer that grows (by doubling, from eight times the
// stored size) only as output appears, so a header that lies about the size
// cannot make it allocate much more than the stream really yields.
QByteArray inflateBody(const char *data, quint32 size, quint32 plainSize)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        fail(QStringLiteral("无法解压"));
    const qsizetype cap = qsizetype(plainSize) + 1; // one byte more shows a stream that runs over
    QByteArray out(qMin(cap, qsizetype(size) * 8 + 65536), Qt::Uninitialized);
    qsizetype produced = 0;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    zs.avail_in = size;
    int rc = Z_OK;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() == cap)
                break; // more than announced
            out.resize(qMin(cap, out.size() * 2));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = uInt(out.size() - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - qsizetype(zs.avail_out);
        if (rc != Z_OK || (zs.avail_in == 0 && zs.avail_out != 0))
            break; // the end, an error, or input that ended before the stream
    }
    inflateEnd(&zs);
    // The size the header announces is the bound: a stream that yields more
    // is refused as soon as it does, and said to be larger.
    if (produced > qsizetype(plainSize))
        fail(QStringLiteral("解压后的数据超过消息头声明的%1字节").arg(plainSize));
    if (rc != Z_STREAM_END || zs.avail_in != 0)
        fail(QStringLiteral("压缩数据已损坏或不完整"));
    if (produced != qsizetype(plainSize))
        fail(QStringLiteral("解压后的数据只有%1字节，少于消息头声明的%2字节").arg(produced).arg(plainSize));
    out.resize(produced);
    return out;
}

QByteArray deflateBody(QByteArrayView body)
{
    uLongf size = compressBound(uLong(body.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(body.data()), uLong(body.size()), Z_BEST_SPEED)
        != Z_OK)
        throw EROException(QStringLiteral("压缩消息失败"));
    out.resize(qsizetype(size));
    return out;
}

// "<operation>Response": put together where it costs nothing for the ASCII
// names of the definitions, and then shared like a name read.
QString responseName(const QString &operation)
{
    constexpr char suffix[] = "Response";
    constexpr qsizetype suffixSize = sizeof suffix - 1;
    char bytes[64];
    const qsizetype n = operation.size();
    if (n > qsizetype(sizeof bytes) - suffixSize)
        return operation + QLatin1StringView(suffix);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = operation.at(i).unicode();
        if (c >= 0x80)
            return operation + QLatin1StringView(suffix);
        bytes[i] = char(c);
    }
    std::memcpy(bytes + n, suffix, size_t(suffixSize));
    return ROInternedName(QByteArrayView(bytes, n + suffixSize));
}

} // namespace

TROBinMessage::TROBinMessage() = default;

void TROBinMessage::initialize(MessageKind kind, const QString &library, const QString &interfaceName,
                               const QString &name)
{
    fReader.reset();
    fBody.clear();
    fKind = kind;
    fLibrary = library;
    fInterface = interfaceName;
    fMessageName = name;
    fCompressed = false;
    fWriter.emplace(fStrict, HeaderSize);
    fWriter->WriteName(library);
    fWriter->WriteName(interfaceName);
    fWriter->WriteName(name);
}

void TROBinMessage::InitializeRequestMessage(const QString &library, const QString &interfaceName,
                                             const QString &operation)
{
    initialize(MessageKind::Request, library, interfaceName, operation);
}

void TROBinMessage::InitializeResponseMessage(const QString &library, const QString &interfaceName,
                                              const QString &operation)
{
    initialize(MessageKind::Response, library, interfaceName, responseName(operation));
}

void TROBinMessage::InitializeEventMessage(const QString &library, const QString &sinkName,
                                           const QString &eventName)
{
    initialize(MessageKind::Event, library, sinkName, eventName);
}

void TROBinMessage::InitializeExceptionMessage(const QString &library, const QString &interfaceName,
                                               const QString &operation, const QString &className,
                                               const QString &text)
{
    initialize(MessageKind::Exception, library, interfaceName, operation);
    fWriter->WriteName(className);
    fWriter->WriteUtf8String(text);
}

TROBinWriter &TROBinMessage::Write(QStringView name)
{
    if (!fWriter || fKind == MessageKind::Exception)
        throw EROException(QStringLiteral("消息尚未初始化，不能写入参数 %1").arg(name));
    fWriter->WriteName(name);
    return *fWriter;
}

QByteArray TROBinMessage::Finalize()
{
    if (!fWriter)
        throw EROException(QStringLiteral("消息尚未初始化"));
    // The writer left room for the header in front of the body.
    QByteArray out = fWriter->TakeBuffer();
    fWriter.reset();
    const qsizetype plain = out.size() - HeaderSize;
    // The reader's limits: the message once inflated, and as it travels.
    if (qint64(out.size()) > inflatedLimit(fMaxMessageSize))
        throw EROException(QStringLiteral("消息解压后超过 %1 字节的上限").arg(inflatedLimit(fMaxMessageSize)));
    qsizetype stored = plain;
    fCompressed = false;
    if (fUseCompression && plain >= fCompressionThreshold) {
        QByteArray packed = deflateBody(QByteArrayView(out).sliced(HeaderSize));
        if (packed.size() < plain) {
            fCompressed = true;
            stored = packed.size();
            out.resize(HeaderSize);
            out.append(packed);
        }
    }
    if (qint64(HeaderSize) + stored > fMaxMessageSize)
        throw EROException(QStringLiteral("消息超过 %1 字节的上限").arg(fMaxMessageSize));
    // The writer's store is shared only with the thread's spare, which keeps
    // the room for the next message and never reads it: the header is
    // written in place rather than into a copy.
    char *p = const_cast<char *>(out.constData());
    std::memcpy(p, kMagic, 4);
    p[4] = char(FormatVersion);
    p[5] = char(fKind);
    p[6] = char((fCompressed ? kFlagCompressed : 0) | (fStrict ? 0 : kFlagSortedFields));
    p[7] = 0;
    // RFC 4122 byte order, written in place.
    qToBigEndian<quint32>(fClientID.data1, p + 8);
    qToBigEndian<quint16>(fClientID.data2, p + 12);
    qToBigEndian<quint16>(fClientID.data3, p + 14);
    std::memcpy(p + 16, fClientID.data4, 8);
    qToLittleEndian<quint32>(quint32(stored), p + 24);
    qToLittleEndian<quint32>(quint32(plain), p + 28);
    return out;
}

qint64 TROBinMessage::FrameSize(QByteArrayView header, qint64 maxMessageSize)
{
    return HeaderSize + qint64(parseHeader(header, maxMessageSize).stored);
}

qint64 TROBinMessage::InflatedBodySize(QByteArrayView header)
{
    if (header.size() < HeaderSize || !(quint8(header[6]) & kFlagCompressed))
        return 0;
    return qFromLittleEndian<quint32>(header.data() + 28);
}

QUuid TROBinMessage::HeaderClientID(QByteArrayView header)
{
    if (header.size() < HeaderSize)
        return QUuid();
    return QUuid::fromRfc4122(header.sliced(8, 16));
}

void TROBinMessage::ReadFromStream(const QByteArray &bytes)
{
    ReadFromStream(bytes, 0, bytes.size());
}

void TROBinMessage::ReadFromStream(const QByteArray &buffer, qsizetype offset, qsizetype size)
{
    fWriter.reset();
    fReader.reset();
    fKind = MessageKind::None;
    if (offset < 0 || size < 0 || offset > buffer.size() || size > buffer.size() - offset)
        fail(QStringLiteral("消息超出缓冲区"));
    const QByteArrayView bytes(buffer.constData() + offset, size);
    const Header h = parseHeader(bytes, fMaxMessageSize);
    if (qint64(bytes.size()) != HeaderSize + qint64(h.stored))
        fail(QStringLiteral("消息长度应为 %1 字节，实际为 %2 字节").arg(HeaderSize + qint64(h.stored)).arg(bytes.size()));
    fCompressed = h.flags & kFlagCompressed;
    // An uncompressed body is read where it lies, in the shared bytes.
    fBody = fCompressed ? inflateBody(bytes.data() + HeaderSize, h.stored, h.plain) : buffer;
    const qsizetype bodyOffset = fCompressed ? 0 : offset + HeaderSize;
    fClientID = h.clientId;
    TROBinReader &r = fReader.emplace(fBody.constData() + bodyOffset, qsizetype(h.plain),
                                      !(h.flags & kFlagSortedFields));
    fLibrary = r.ReadName();
    fInterface = r.ReadName();
    fMessageName = r.ReadName();
    fKind = h.kind;
    if (fKind == MessageKind::Exception) {
        const QString className = r.ReadName();
        throw EROServerException(className, r.ReadUtf8String());
    }
}

TROBinReader &TROBinMessage::reader()
{
    if (!fReader || fKind == MessageKind::Exception)
        throw EROException(QStringLiteral("没有可读取的消息"));
    return *fReader;
}

TROBinReader &TROBinMessage::Read(QStringView name)
{
    TROBinReader &r = reader();
    if (r.AtEnd())
        r.Fail(QStringLiteral("缺少参数 %1").arg(name));
    const QString found = r.ReadName();
    if (!ROSameName(found, name))
        r.Fail(QStringLiteral("参数应为 %1，实际为 %2").arg(name, found));
    return r;
}

TROBinReader &TROBinMessage::ReadNext(QString &name)
{
    TROBinReader &r = reader();
    name = r.ReadName();
    return r;
}

bool TROBinMessage::AtEnd() const
{
    return !fReader || fReader->AtEnd();
}

void TROBinMessage::EndOfParameters()
{
    if (AtEnd())
        return;
    QString name;
    ReadNext(name);
    fail(QStringLiteral("%1.%2 没有参数 %3").arg(fInterface, fMessageName, name));
}

void TROBinMessage::Clear()
{
    fWriter.reset();
    fReader.reset();
    fBody = QByteArray();
    fKind = MessageKind::None;
    fLibrary.clear();
    fInterface.clear();
    fMessageName.clear();
    fCompressed = false;
}
