/*
 * Maps message kinds to QObject classes, creates messages through Qt's meta-object system and
 * turns them into XML and back. A class names its kind in its class info; the broker indexes
 * classes by that ordinal, and the root attribute of an incoming text picks the class to create.
 * Each message owns a header made in its constructor and holds a plain pointer to its broker.
 * Header and message are written as sibling elements, and the reader tells them apart by order
 * alone.
 */
#include "qzMessageClasses.h"

#include "NativeXmlObjectStorage.h"
#include "qzExceptions.h"
#include "qzXml.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QRegularExpression>
#include <QtXml/QDomDocument>

namespace {

const QString kRoot = QStringLiteral("MessageObjects");
const QString kMessageType = QStringLiteral("MessageType");
// Every message this system creates carries this version.
const QString kVersion = QStringLiteral("3.0.0");

// The member name of a kind, or its number when it has none.
QString kindName(int ordinal)
{
    const char *key = QMetaEnum::fromType<TqzMessageType>().valueToKey(ordinal);
    return key ? QString::fromLatin1(key) : QString::number(ordinal);
}

[[noreturn]] void illegalMessage()
{
    throw EqzError(QStringLiteral("非法的消息对象！"));
}

} // namespace

// ---- broker -----------------------------------------------------------------------

TqzMessageBroker::TqzMessageBroker(QObject *parent) : QObject(parent)
{
    // Virtual dispatch in a constructor stops at this class anyway; the qualified name makes that
    // plain.
    TqzMessageBroker::RegisterMessageClasses();
}

TqzMessageBroker::~TqzMessageBroker() = default;

void TqzMessageBroker::RegisterMessageClasses()
{
    RegisterMessageClass<TqzMessageObject>();
    RegisterMessageClass<TqzBaseInfoMessageObject>();
    RegisterMessageClass<TqzBillMessageObject>();
    RegisterMessageClass<TqzPosChangedMessageObject>();
    RegisterMessageClass<TqzSysConfigChangeMessageObject>();
}

void TqzMessageBroker::RegisterMessageClass(TqzMessageClass messageClass)
{
    // A null class, or one not derived from TqzMessageObject, is dropped without an error.
    if (!messageClass || !messageClass->inherits(&TqzMessageObject::staticMetaObject))
        return;
    // A subclass without a class info of its own answers its parent's kind, and then finds that
    // place taken if the parent is registered.
    const int ordinal = TqzMessageObject::GetMessageType(messageClass);
    if (!m_classes.contains(ordinal))
        m_classes.insert(ordinal, messageClass);
}

TqzMessageClass TqzMessageBroker::FindMessageClass(TqzMessageType messageType) const
{
    return m_classes.value(int(messageType), nullptr);
}

TqzMessageClass TqzMessageBroker::FindMessageClass(const QString &className) const
{
    for (TqzMessageClass cls : m_classes) {
        if (className.compare(QLatin1String(cls->className()), Qt::CaseInsensitive) == 0)
            return cls;
    }
    return nullptr;
}

namespace {

std::unique_ptr<TqzMessageObject> newMessage(TqzMessageClass cls, TqzMessageBroker *broker)
{
    // Reaches only a constructor marked Q_INVOKABLE whose parameter type matches the one named in
    // Q_ARG; otherwise the result is null.
    QObject *created = cls->newInstance(Q_ARG(TqzMessageBroker *, broker));
    auto *message = qobject_cast<TqzMessageObject *>(created);
    if (!message) {
        // Covers both failures, since deleting null does nothing: no constructor was found, or the
        // object is of another type.
        delete created;
        throw EqzError(QStringLiteral("找不到消息对象类型：%1").arg(QString::fromLatin1(cls->className())));
    }
    return std::unique_ptr<TqzMessageObject>(message);
}

} // namespace

std::unique_ptr<TqzMessageObject> TqzMessageBroker::CreateMessageObject(TqzMessageType messageType)
{
    const TqzMessageClass cls = m_classes.value(int(messageType), nullptr);
    if (!cls)
        throw EqzError(QStringLiteral("找不到消息对象类型：%1").arg(kindName(int(messageType))));
    return newMessage(cls, this);
}

std::unique_ptr<TqzMessageObject> TqzMessageBroker::CreateMessageObjectByClass(const QString &className)
{
    const TqzMessageClass cls = FindMessageClass(className);
    return cls ? newMessage(cls, this) : nullptr;
}

std::unique_ptr<TqzMessageObject> TqzMessageBroker::CreateMessageByText(const QString &text)
{
    // Creates the base class directly, so this works whatever classes are registered.
    auto message = std::make_unique<TqzMessageObject>(this);
    message->SetMessageText(text);
    return message;
}

std::unique_ptr<TqzMessageObject> TqzMessageBroker::CreatMessageObject(const QString &xml)
{
    const QDomDocument document = qzXml::XmlFromText(xml);
    const QDomElement root = document.documentElement();
    if (root.tagName().compare(kRoot, Qt::CaseInsensitive) != 0)
        illegalMessage();
    bool ok = false;
    const int ordinal = root.attribute(kMessageType).trimmed().toInt(&ok);
    if (!ok)
        illegalMessage();
    // Looked up as a plain number, since the text may carry an ordinal that the enumeration lacks;
    // kindName then puts the number itself into the error. The header's own MessageType plays no
    // part in the choice.
    const TqzMessageClass cls = m_classes.value(ordinal, nullptr);
    if (!cls)
        throw EqzError(QStringLiteral("找不到消息对象类型：%1").arg(kindName(ordinal)));
    std::unique_ptr<TqzMessageObject> message = newMessage(cls, this);
    message->LoadFromRoot(root);
    return message;
}

// ---- messages ---------------------------------------------------------------------

TqzMessageObject::TqzMessageObject(TqzMessageBroker *broker)
    : TqzMessageObject(broker, staticMetaObject)
{
}

// The class is handed in because metaObject(), called while the base is being constructed, would
// still answer TqzMessageObject, and the header of a derived message would say mtSimple.
TqzMessageObject::TqzMessageObject(TqzMessageBroker *broker, const QMetaObject &messageClass)
    : m_broker(broker)
{
    CreateMessageHeader(GetMessageType(&messageClass));
}

TqzMessageObject::~TqzMessageObject() = default;

void TqzMessageObject::CreateMessageHeader(TqzMessageType messageType)
{
    m_header = std::make_unique<TqzMessageHeader>();
    m_header->SetVersion(kVersion);
    m_header->SetMessageType(messageType);
}

TqzMessageType TqzMessageObject::GetMessageType(TqzMessageClass messageClass)
{
    // Qt searches the class itself first and then its bases, so the nearest entry counts.
    const int i = messageClass ? messageClass->indexOfClassInfo("MessageType") : -1;
    if (i < 0)
        return mtCustom;
    bool ok = false;
    // A name that the enumeration does not know ends as mtCustom, not as an error.
    const int value = QMetaEnum::fromType<TqzMessageType>().keyToValue(messageClass->classInfo(i).value(), &ok);
    return ok ? TqzMessageType(value) : mtCustom;
}

void TqzMessageObject::SetSender(const QUuid &sender)
{
    m_header->SetSourceId(sender.toString(QUuid::WithBraces).toUpper());
}

QUuid TqzMessageObject::GetSender() const
{
    // The registry form only: braces around 8-4-4-4-12 hexadecimal digits.
    static const QRegularExpression form(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    const QString text = m_header->SourceId();
    // QUuid::fromString reports unreadable text only by a null id and also takes ids without
    // braces, so the strict form is tested first.
    if (!form.match(text).hasMatch())
        throw EqzError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    return QUuid::fromString(text);
}

QString TqzMessageObject::ToXML() const
{
    QDomDocument document;
    QDomElement root = document.createElement(kRoot);
    // Taken from the object's run-time class: changing MessageType in the header does not change
    // the class that a receiver creates.
    root.setAttribute(kMessageType, QString::number(int(GetMessageType())));
    document.appendChild(root);
    QDomElement header = document.createElement(QStringLiteral("Header"));
    // The header has to be appended before the message, because LoadFromRoot goes by position and
    // not by element name.
    root.appendChild(header);
    ObjectSaveToXmlNode(m_header.get(), header);
    QDomElement body = document.createElement(QStringLiteral("Message"));
    root.appendChild(body);
    ObjectSaveToXmlNode(this, body);
    return qzXml::XmlToText(document);
}

void TqzMessageObject::FromXML(const QString &xml)
{
    LoadFromRoot(qzXml::XmlFromText(xml).documentElement());
}

void TqzMessageObject::LoadFromRoot(const QDomElement &root)
{
    // Text and comments between the elements are skipped. A root without children gives null
    // elements for both loads.
    const QDomElement header = root.firstChildElement();
    ObjectLoadFromXmlNode(m_header.get(), header);
    ObjectLoadFromXmlNode(this, header.nextSiblingElement());
}

// Inside this constructor staticMetaObject is this class's own, so the header gets
// mtBaseInfoChanged. The constructors below work the same way.
TqzBaseInfoMessageObject::TqzBaseInfoMessageObject(TqzMessageBroker *broker)
    : TqzMessageObject(broker, staticMetaObject)
{
}

TqzBillMessageObject::TqzBillMessageObject(TqzMessageBroker *broker)
    : TqzMessageObject(broker, staticMetaObject)
{
}

TqzPosChangedMessageObject::TqzPosChangedMessageObject(TqzMessageBroker *broker)
    : TqzMessageObject(broker, staticMetaObject)
{
}

// Adds no properties to those of the base, so the kind mtSysConfigChanged is what sets this
// message apart.
TqzSysConfigChangeMessageObject::TqzSysConfigChangeMessageObject(TqzMessageBroker *broker)
    : TqzMessageObject(broker, staticMetaObject)
{
}
