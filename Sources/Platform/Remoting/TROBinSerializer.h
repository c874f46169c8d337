#pragma once
// Writes and reads values of the binary message format (docs/remoting.md).
// Every value is a type tag and its payload; the reader checks each tag and
// every length against the bytes left before it allocates anything.

#include "ROTypes.h"

#include <QtCore/QUuid>

#include <cstring>
#include <memory>

class TROComplexType;
class TROArray;
struct ROStructInfo;
struct ROArrayInfo;
struct ROEnumInfo;

class TROBinWriter
{
public:
    // Strict record order writes a structure's ancestors' fields first;
    // otherwise all fields go in alphabetical order of their names.
    // The first `prefix` bytes are left zero for a header its caller fills.
    explicit TROBinWriter(bool recordStrictOrder = true, qsizetype prefix = 0);

    bool RecordStrictOrder() const { return fStrict; }
    qsizetype Size() const { return fLen; }
    // The bytes written, prefix included; the writer starts over empty.
    QByteArray TakeBuffer();

    // A name (parameter, library, class): 16-bit length and UTF-8 bytes.
    void WriteName(QAnyStringView name);

    void WriteAnsiString(const QString &v); // the wire type String (GBK)
    void WriteUtf8String(const QString &v);
    void WriteWideString(const QString &v);
    void WriteXml(const QString &v);
    void WriteInteger(qint32 v);
    void WriteInt64(qint64 v);
    void WriteDouble(double v);
    void WriteCurrency(ROCurrency v);
    void WriteDateTime(RODateTime v);
    void WriteBoolean(bool v);
    void WriteVariant(const QVariant &v);
    void WriteDecimal(const RODecimal &v);
    void WriteBinary(const ROBinary &v);
    void WriteGuid(const QUuid &v);
    void WriteEnumerated(int ordinal);
    // nullptr writes nil.
    void WriteStruct(const TROComplexType *v);
    void WriteArray(const TROArray *v);

private:
    // Room for n more bytes; the store doubles when it is full.
    char *grow(qsizetype n)
    {
        if (n > fBuf.size() - fLen)
            reserve(n);
        char *p = fBuf.data() + fLen;
        fLen += n;
        return p;
    }
    void reserve(qsizetype n);
    void byte(char c) { *grow(1) = c; }
    void tag(ROWireType t) { byte(char(t)); }
    void raw(const void *p, qsizetype n) { std::memcpy(grow(n), p, size_t(n)); }
    void u16(quint16 v);
    void u32(quint32 v);
    void u64(quint64 v);
    void bytes32(const QByteArray &b);
    void asciiName(const char *name);

    // Written through a pointer rather than QByteArray::append, which in
    // Qt 6.4 moves the bytes on many appends and made large messages slow.
    QByteArray fBuf;
    qsizetype fLen = 0;
    bool fStrict;
};

class TROBinReader
{
public:
    // The bytes must stay alive while the reader is used.
    TROBinReader(const char *data, qsizetype size, bool recordStrictOrder = true);

    bool RecordStrictOrder() const { return fStrict; }
    qsizetype Position() const { return fPos; }
    qsizetype Remaining() const { return fSize - fPos; }
    bool AtEnd() const { return fPos == fSize; }

    QString ReadName();
    // The type of the next value, and for a structure or array its class
    // name, without reading it: for readers that do not know what comes.
    ROWireType PeekType();
    QString PeekClassName();

    QString ReadAnsiString();
    QString ReadUtf8String();
    QString ReadWideString();
    QString ReadXml();
    qint32 ReadInteger();
    qint64 ReadInt64();
    double ReadDouble();
    ROCurrency ReadCurrency();
    RODateTime ReadDateTime();
    bool ReadBoolean();
    QVariant ReadVariant();
    RODecimal ReadDecimal();
    ROBinary ReadBinary();
    QUuid ReadGuid();
    int ReadEnumerated(const ROEnumInfo &info);
    // A structure of the declared class or of a class derived from it;
    // nullptr for nil.
    std::unique_ptr<TROComplexType> ReadStruct(const ROStructInfo &declared);
    std::unique_ptr<TROArray> ReadArray(const ROArrayInfo &declared);

    template <class T>
    std::unique_ptr<T> ReadStruct()
    {
        return std::unique_ptr<T>(static_cast<T *>(ReadStruct(T::StaticTypeInfo()).release()));
    }
    template <class A>
    std::unique_ptr<A> ReadArray()
    {
        return std::unique_ptr<A>(static_cast<A *>(ReadArray(A::StaticTypeInfo()).release()));
    }

    // Raises the message error for malformed input, naming the position.
    [[noreturn]] void Fail(const QString &what) const;

private:
    const char *take(qsizetype n)
    {
        if (n < 0 || n > fSize - fPos) [[unlikely]]
            truncated(n);
        const char *p = fData + fPos;
        fPos += n;
        return p;
    }
    [[noreturn]] void truncated(qsizetype n) const;
    ROWireType readTag();
    // Reads the tag and checks it; answers false for nil where nil is allowed.
    bool expect(ROWireType type, bool nilAllowed = false);
    quint8 u8();
    quint16 u16();
    quint32 u32();
    quint64 u64();
    QByteArray bytes32();

    // Structures and arrays inside each other; a definition could nest them
    // without end, a message may not.
    static constexpr int MaxNesting = 64;
    struct Nesting;

    const char *fData;
    qsizetype fSize;
    qsizetype fPos = 0;
    int fDepth = 0;
    bool fStrict;
};
