#pragma once
// The binary message of the remoting layer: requests, answers, events and
// remote exceptions. docs/remoting.md describes the bytes.
//
// Writing: Initialize...Message, then Write(name).WriteXxx(value) for each
// parameter in definition order, then Finalize for the bytes. Reading:
// ReadFromStream, then Read(name).ReadXxx() in the same order; reading an
// exception message raises the carried exception.

#include "TROBinSerializer.h"

#include <QtCore/QUuid>

#include <optional>

class TROBinMessage
{
public:
    enum class MessageKind : quint8 { None = 0, Request = 1, Response = 2, Exception = 3, Event = 4 };

    static constexpr int HeaderSize = 32;
    static constexpr qint64 DefaultMaxMessageSize = 64 * 1024 * 1024;
    static constexpr int DefaultCompressionThreshold = 4096;
    static constexpr quint8 FormatVersion = 1;

    TROBinMessage();

    // Bodies of at least CompressionThreshold bytes are compressed with zlib
    // when that makes them smaller.
    bool UseCompression() const { return fUseCompression; }
    void SetUseCompression(bool on) { fUseCompression = on; }
    int CompressionThreshold() const { return fCompressionThreshold; }
    void SetCompressionThreshold(int bytes) { fCompressionThreshold = bytes; }
    // No message may exceed this many bytes as it travels, written or read;
    // once inflated it may take 1 GiB, or this when more (docs/remoting.md).
    qint64 MaxMessageSize() const { return fMaxMessageSize; }
    void SetMaxMessageSize(qint64 bytes) { fMaxMessageSize = bytes; }
    // The bytes written so far into a message being made (its header and
    // its body, before compression); 0 when none is being made.
    qint64 BodySize() const { return fWriter ? qint64(fWriter->Size()) : 0; }
    // Field order of the structures this message writes; a read message
    // follows the order its writer used.
    bool RecordStrictOrder() const { return fStrict; }
    void SetRecordStrictOrder(bool strict) { fStrict = strict; }
    // The client the message belongs to (the session key).
    QUuid ClientID() const { return fClientID; }
    void SetClientID(const QUuid &id) { fClientID = id; }

    void InitializeRequestMessage(const QString &library, const QString &interfaceName, const QString &operation);
    // The answer is named after the operation with "Response" appended.
    void InitializeResponseMessage(const QString &library, const QString &interfaceName, const QString &operation);
    void InitializeEventMessage(const QString &library, const QString &sinkName, const QString &eventName);
    void InitializeExceptionMessage(const QString &library, const QString &interfaceName,
                                    const QString &operation, const QString &className, const QString &text);

    // Writes the parameter's name; the caller then writes its value.
    TROBinWriter &Write(QStringView name);
    // The finished message: header and (compressed) body.
    QByteArray Finalize();

    void ReadFromStream(const QByteArray &bytes);
    // The message that lies at [offset, offset + size) of a buffer; an
    // uncompressed body is read where it lies, the buffer shared.
    void ReadFromStream(const QByteArray &buffer, qsizetype offset, qsizetype size);
    // Checks the name of the next parameter; the caller then reads its value.
    TROBinReader &Read(QStringView name);
    // Reads the name of the next parameter, whatever it is, for readers that
    // do not know what comes (logs, generic tools).
    TROBinReader &ReadNext(QString &name);
    // Whether every parameter has been read.
    bool AtEnd() const;
    // After the last parameter the reader expects: refuses a message that
    // carries more with EROMessageError.
    void EndOfParameters();
    // Forgets the message and frees its buffers; the settings stay.
    void Clear();

    // From the first HeaderSize bytes of a message: its whole length. Raises
    // for a header that is not one of ours or announces too many bytes.
    static qint64 FrameSize(QByteArrayView header, qint64 maxMessageSize = DefaultMaxMessageSize);
    // From a header FrameSize accepted: the bytes its body takes once
    // inflated, 0 when it is not compressed.
    static qint64 InflatedBodySize(QByteArrayView header);
    // From a header FrameSize accepted: the client id it carries.
    static QUuid HeaderClientID(QByteArrayView header);

    MessageKind Kind() const { return fKind; }
    QString LibraryName() const { return fLibrary; }
    QString InterfaceName() const { return fInterface; }
    // Operation, "<Operation>Response" or event name.
    QString MessageName() const { return fMessageName; }
    bool Compressed() const { return fCompressed; }

private:
    void initialize(MessageKind kind, const QString &library, const QString &interfaceName, const QString &name);
    TROBinReader &reader();

    bool fUseCompression = true;
    int fCompressionThreshold = DefaultCompressionThreshold;
    qint64 fMaxMessageSize = DefaultMaxMessageSize;
    bool fStrict = true;
    QUuid fClientID;

    MessageKind fKind = MessageKind::None;
    QString fLibrary, fInterface, fMessageName;
    bool fCompressed = false;
    std::optional<TROBinWriter> fWriter;
    QByteArray fBody; // the inflated body, or the whole message read
    std::optional<TROBinReader> fReader;
};
