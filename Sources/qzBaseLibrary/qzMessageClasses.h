#pragma once
// Notification messages and their XML form. A message travels as one text:
//   <?xml version="1.0" encoding="GB2312"?>
//   <MessageObjects MessageType="4">
//     <TqzMessageHeader> ...its properties... </TqzMessageHeader>
//     <TqzBillMessageObject> ...the message's properties... </TqzBillMessageObject>
//   </MessageObjects>
// written by the object-to-XML storage; the attribute is the ordinal of the
// message's kind and decides the class a receiver creates.
//
// A message class is a QObject class (its QMetaObject is the class
// reference) that names its kind in a class info, Q_CLASSINFO("MessageType",
// "mtBillNotify"), and has a Q_INVOKABLE constructor taking its broker;
// classes derived further pass their own meta-object to the protected
// constructor so that the header knows the kind.

#include "qzMessageTypes.h"
#include "qzTypes.h"

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <memory>

class QDomElement;
class TqzMessageObject;

using TqzMessageClass = const QMetaObject *;

// The registry of message classes by kind; the server's and the client's
// message brokers derive from it. Its operations take no lock; callers that
// share a broker between threads bracket their work with Lock and Unlock.
class TqzMessageBroker : public QObject
{
    Q_OBJECT

public:
    // Registers the system's message classes. A derived broker that adds
    // classes of its own overrides RegisterMessageClasses and calls it from
    // its own constructor (a base constructor cannot reach the override).
    explicit TqzMessageBroker(QObject *parent = nullptr);
    ~TqzMessageBroker() override;

    // Registers TqzMessageObject, TqzBaseInfoMessageObject,
    // TqzBillMessageObject, TqzPosChangedMessageObject and
    // TqzSysConfigChangeMessageObject, in this order.
    virtual void RegisterMessageClasses();
    // Under the ordinal of the class's kind; the first class registered for
    // a kind stays.
    void RegisterMessageClass(TqzMessageClass messageClass);
    template <class T>
    void RegisterMessageClass() { RegisterMessageClass(&T::staticMetaObject); }

    TqzMessageClass FindMessageClass(TqzMessageType messageType) const;
    // The first class, by kind, whose name equals the text without regard to case.
    TqzMessageClass FindMessageClass(const QString &className) const;

    // A new message of the kind's class; raises "找不到消息对象类型：<kind>"
    // when no class is registered for it.
    std::unique_ptr<TqzMessageObject> CreateMessageObject(TqzMessageType messageType);
    // A new message of the class of that name; nullptr when none.
    std::unique_ptr<TqzMessageObject> CreateMessageObjectByClass(const QString &className);
    // A new simple message carrying the text.
    std::unique_ptr<TqzMessageObject> CreateMessageByText(const QString &text);
    // The message of a message text: the root must be "MessageObjects"
    // (any case) or "非法的消息对象！" is raised, as it is for an attribute
    // "MessageType" that is no number; the class is the one registered for
    // that kind ("找不到消息对象类型：<kind>"); the header is read from the
    // root's first child element and the message from its second.
    std::unique_ptr<TqzMessageObject> CreatMessageObject(const QString &xml);

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

private:
    QMap<int, TqzMessageClass> m_classes;
    QRecursiveMutex m_lock;
};

class TqzMessageHeader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qzMessageTypes::TqzMessageType MessageType MEMBER m_messageType)
    Q_PROPERTY(QString Version MEMBER m_version)
    Q_PROPERTY(QString SourceId MEMBER m_sourceId)
    Q_PROPERTY(QString TargetID MEMBER m_targetId)
    Q_PROPERTY(QString SourceIp MEMBER m_sourceIp)
    Q_PROPERTY(QString TargetIp MEMBER m_targetIp)

public:
    explicit TqzMessageHeader(QObject *parent = nullptr) : QObject(parent) {}

    TqzMessageType MessageType() const { return m_messageType; }
    void SetMessageType(TqzMessageType value) { m_messageType = value; }
    const QString &Version() const { return m_version; }
    void SetVersion(const QString &value) { m_version = value; }
    // The sender: a GUID in braces, upper-case hexadecimal.
    const QString &SourceId() const { return m_sourceId; }
    void SetSourceId(const QString &value) { m_sourceId = value; }
    const QString &TargetID() const { return m_targetId; }
    void SetTargetID(const QString &value) { m_targetId = value; }
    const QString &SourceIp() const { return m_sourceIp; }
    void SetSourceIp(const QString &value) { m_sourceIp = value; }
    const QString &TargetIp() const { return m_targetIp; }
    void SetTargetIp(const QString &value) { m_targetIp = value; }

private:
    TqzMessageType m_messageType = mtCustom;
    QString m_version;
    QString m_sourceId;
    QString m_targetId;
    QString m_sourceIp;
    QString m_targetIp;
};

// The base message, which is also the simple text message (mtSimple).
class TqzMessageObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("MessageType", "mtSimple")
    Q_PROPERTY(TqzMessageBroker *Broker READ Broker)
    Q_PROPERTY(QString MessageText MEMBER m_messageText)
    Q_PROPERTY(TqzMessageHeader *Header READ Header)

public:
    Q_INVOKABLE explicit TqzMessageObject(TqzMessageBroker *broker = nullptr);
    ~TqzMessageObject() override;

    // The kind a message class names in its class info.
    static TqzMessageType GetMessageType(TqzMessageClass messageClass);
    // The kind of this message's class.
    TqzMessageType GetMessageType() const { return GetMessageType(metaObject()); }

    TqzMessageBroker *Broker() const { return m_broker; }
    TqzMessageHeader *Header() const { return m_header.get(); }
    const QString &MessageText() const { return m_messageText; }
    void SetMessageText(const QString &value) { m_messageText = value; }

    // Writes the GUID in braces, upper-case, into the header's SourceId.
    void SetSender(const QUuid &sender);
    // The GUID of the header's SourceId; raises "'<text>' is not a valid GUID
    // value" for an empty or malformed text.
    QUuid GetSender() const;

    // The message's XML text, declared "GB2312".
    virtual QString ToXML() const;
    // Reads a message text into this message and its header: the header from
    // the root's first child element, the message from the second. Neither
    // the root nor its attribute is checked. Raises the parse error for
    // malformed text.
    virtual void FromXML(const QString &xml);
    // Reads the header and the message from the children of a parsed root.
    void LoadFromRoot(const QDomElement &root);

protected:
    TqzMessageObject(TqzMessageBroker *broker, const QMetaObject &messageClass);

private:
    void CreateMessageHeader(TqzMessageType messageType);

    TqzMessageBroker *m_broker = nullptr;
    std::unique_ptr<TqzMessageHeader> m_header;
    QString m_messageText;
};

class TqzBaseInfoMessageObject : public TqzMessageObject
{
    Q_OBJECT
    Q_CLASSINFO("MessageType", "mtBaseInfoChanged")
    Q_PROPERTY(qzTypes::TqzBaseInfoType BaseInfoType MEMBER m_baseInfoType)
    Q_PROPERTY(qzMessageTypes::TqzBaseInfoChangeType BaseInfoChangeType MEMBER m_baseInfoChangeType)
    Q_PROPERTY(QString LogicalName MEMBER m_logicalName)
    Q_PROPERTY(qint64 DeletedId MEMBER m_deletedId)
    Q_PROPERTY(qint64 UpdateId MEMBER m_updateId)

public:
    Q_INVOKABLE explicit TqzBaseInfoMessageObject(TqzMessageBroker *broker = nullptr);

    TqzBaseInfoType BaseInfoType() const { return m_baseInfoType; }
    void SetBaseInfoType(TqzBaseInfoType value) { m_baseInfoType = value; }
    TqzBaseInfoChangeType BaseInfoChangeType() const { return m_baseInfoChangeType; }
    void SetBaseInfoChangeType(TqzBaseInfoChangeType value) { m_baseInfoChangeType = value; }
    // The logical table name of the changed kind.
    const QString &LogicalName() const { return m_logicalName; }
    void SetLogicalName(const QString &value) { m_logicalName = value; }
    qint64 DeletedId() const { return m_deletedId; }
    void SetDeletedId(qint64 value) { m_deletedId = value; }
    qint64 UpdateId() const { return m_updateId; }
    void SetUpdateId(qint64 value) { m_updateId = value; }

private:
    TqzBaseInfoType m_baseInfoType = bitCompany;
    TqzBaseInfoChangeType m_baseInfoChangeType = bictNew;
    QString m_logicalName;
    qint64 m_deletedId = 0;
    qint64 m_updateId = 0;
};

class TqzBillMessageObject : public TqzMessageObject
{
    Q_OBJECT
    Q_CLASSINFO("MessageType", "mtBillNotify")
    Q_PROPERTY(qint64 BillId MEMBER m_billId)
    Q_PROPERTY(QString BillCode MEMBER m_billCode)
    Q_PROPERTY(qint64 BillTypeId MEMBER m_billTypeId)
    Q_PROPERTY(QString BillTypeCode MEMBER m_billTypeCode)
    Q_PROPERTY(qzMessageTypes::TqzBillNotifyType BillNotifyType MEMBER m_billNotifyType)

public:
    Q_INVOKABLE explicit TqzBillMessageObject(TqzMessageBroker *broker = nullptr);

    qint64 BillId() const { return m_billId; }
    void SetBillId(qint64 value) { m_billId = value; }
    const QString &BillCode() const { return m_billCode; }
    void SetBillCode(const QString &value) { m_billCode = value; }
    qint64 BillTypeId() const { return m_billTypeId; }
    void SetBillTypeId(qint64 value) { m_billTypeId = value; }
    const QString &BillTypeCode() const { return m_billTypeCode; }
    void SetBillTypeCode(const QString &value) { m_billTypeCode = value; }
    TqzBillNotifyType BillNotifyType() const { return m_billNotifyType; }
    void SetBillNotifyType(TqzBillNotifyType value) { m_billNotifyType = value; }

private:
    qint64 m_billId = 0;
    QString m_billCode;
    qint64 m_billTypeId = 0;
    QString m_billTypeCode;
    TqzBillNotifyType m_billNotifyType = bntNewBill;
};

class TqzPosChangedMessageObject : public TqzMessageObject
{
    Q_OBJECT
    Q_CLASSINFO("MessageType", "mtPosChanged")
    Q_PROPERTY(qzMessageTypes::TqzPosChangeType PosChangeType MEMBER m_posChangeType)
    Q_PROPERTY(qint64 PosId MEMBER m_posId)
    Q_PROPERTY(QString SessionId MEMBER m_sessionId)
    Q_PROPERTY(qint64 UserId MEMBER m_userId)
    Q_PROPERTY(QString UserCode MEMBER m_userCode)
    Q_PROPERTY(QString UserName MEMBER m_userName)

public:
    Q_INVOKABLE explicit TqzPosChangedMessageObject(TqzMessageBroker *broker = nullptr);

    TqzPosChangeType PosChangeType() const { return m_posChangeType; }
    void SetPosChangeType(TqzPosChangeType value) { m_posChangeType = value; }
    qint64 PosId() const { return m_posId; }
    void SetPosId(qint64 value) { m_posId = value; }
    const QString &SessionId() const { return m_sessionId; }
    void SetSessionId(const QString &value) { m_sessionId = value; }
    qint64 UserId() const { return m_userId; }
    void SetUserId(qint64 value) { m_userId = value; }
    const QString &UserCode() const { return m_userCode; }
    void SetUserCode(const QString &value) { m_userCode = value; }
    const QString &UserName() const { return m_userName; }
    void SetUserName(const QString &value) { m_userName = value; }

private:
    TqzPosChangeType m_posChangeType = pctEnter;
    qint64 m_posId = 0;
    QString m_sessionId;
    qint64 m_userId = 0;
    QString m_userCode;
    QString m_userName;
};

class TqzSysConfigChangeMessageObject : public TqzMessageObject
{
    Q_OBJECT
    Q_CLASSINFO("MessageType", "mtSysConfigChanged")

public:
    Q_INVOKABLE explicit TqzSysConfigChangeMessageObject(TqzMessageBroker *broker = nullptr);
};
