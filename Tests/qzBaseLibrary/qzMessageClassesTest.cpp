/*
 * Exercises message objects and the broker that creates them, by kind, by class name, from plain
 * text and from received XML. A class declares its kind through the MessageType class info, and
 * the broker maps that kind to the class. ToXML and FromXML are checked against each other and,
 * for the bill notification, against a stored file. The rest covers which values are left out of
 * the text, which part of the XML picks the class, and what bad input raises. Registration order
 * matters, because the first class of a kind stays.
 */
#include "qzMessageClasses.h"

#include "AnsiCodePage.h"
#include "XmlTestSupport.h"
#include "qzConsts.h"
#include "qzExceptions.h"
#include "qzXml.h"

#include <gtest/gtest.h>

// Another simple-message class: registering it must not displace the first.
class TqzOtherSimpleMessage : public TqzMessageObject
{
    Q_OBJECT
    Q_CLASSINFO("MessageType", "mtSimple")

public:
    // The class hands over its own staticMetaObject because, while the base constructor runs, a
    // virtual metaObject() call would still answer for the base. Q_INVOKABLE lists the constructor
    // in the meta-object, so an instance can be made without naming the type.
    Q_INVOKABLE explicit TqzOtherSimpleMessage(TqzMessageBroker *broker = nullptr)
        : TqzMessageObject(broker, staticMetaObject) {}
};

// A broker that knows one kind more.
class TqzCustomMessage : public TqzMessageObject
{
    Q_OBJECT
    Q_CLASSINFO("MessageType", "mtCustom")

public:
    Q_INVOKABLE explicit TqzCustomMessage(TqzMessageBroker *broker = nullptr) : TqzMessageObject(broker, staticMetaObject) {}
};

// Extends the set of kinds by overriding the registration step.
class TqzCustomBroker : public TqzMessageBroker
{
public:
    // While the base constructor runs, a virtual call cannot reach this override, so the derived
    // constructor calls it itself. Without this call mtCustom would have no class here.
    TqzCustomBroker() { TqzCustomBroker::RegisterMessageClasses(); }
    void RegisterMessageClasses() override
    {
        // The base kinds are registered as well, so the custom broker creates mtSimple and the
        // others just as the plain one does.
        TqzMessageBroker::RegisterMessageClasses();
        RegisterMessageClass<TqzCustomMessage>();
    }
};

namespace {

TEST(qzMessageClasses, BillNotificationMatchesTheGoldenFile)
{
    TqzMessageBroker broker;
    auto created = broker.CreateMessageObject(mtBillNotify);
    // The cast only gives a typed view; created keeps the ownership and must outlive bill.
    auto *bill = qobject_cast<TqzBillMessageObject *>(created.get());
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->Broker(), &broker);
    bill->SetSender(SysGUID);
    bill->SetBillId(2001);
    bill->SetBillCode(QStringLiteral("XS-0001"));
    bill->SetBillTypeId(11);
    bill->SetBillTypeCode(QStringLiteral("XS"));
    bill->SetBillNotifyType(bntSaveBill);

    const QByteArray golden = goldenFile("BillNotifyMessage.xml");
    ASSERT_FALSE(golden.isEmpty());
    // The comparison is made on encoded bytes, so the encoding, the indentation and the line ends
    // count as well as the elements.
    EXPECT_EQ(qzXml::XmlTextToBytes(bill->ToXML()).toStdString(), golden.toStdString());

    // Received from the golden text, the message is the same.
    auto received = broker.CreatMessageObject(AnsiCodePage::toUnicode(golden));
    // Asserted first, since the text comparison below would say little if the broker had picked
    // another class.
    ASSERT_STREQ(received->metaObject()->className(), "TqzBillMessageObject");
    EXPECT_EQ(received->ToXML(), bill->ToXML());
    EXPECT_EQ(received->GetSender(), SysGUID);
}

// Each kind filled with values none of which is a default, sent and received.
TEST(qzMessageClasses, EveryKindSurvivesTheRoundTrip)
{
    TqzMessageBroker broker;
    // The kinds a plain broker can create, with ordinals 1, 3, 4, 5 and 6. mtCustom is left out
    // because it has no class there.
    const TqzMessageType kinds[] = {mtSimple, mtBaseInfoChanged, mtBillNotify, mtPosChanged, mtSysConfigChanged};
    for (TqzMessageType kind : kinds) {
        auto message = broker.CreateMessageObject(kind);
        EXPECT_EQ(message->GetMessageType(), kind);
        EXPECT_EQ(message->Header()->MessageType(), kind);
        EXPECT_EQ(message->Header()->Version(), QStringLiteral("3.0.0"));
        // Mixes markup characters that need escaping, Chinese text and a CR LF pair, which an XML
        // parser folds to a single LF if it is written raw.
        message->SetMessageText(QStringLiteral("库存<不足> & 请\r\n检查"));
        message->SetSender(QUuid::createUuid());
        message->Header()->SetTargetID(QStringLiteral("T1"));
        message->Header()->SetSourceIp(QStringLiteral("127.0.0.1"));
        message->Header()->SetTargetIp(QStringLiteral("127.0.0.2"));
        // Picks the setters by class. mtSimple and mtSysConfigChanged match no branch and travel
        // with the common text and header fields alone.
        if (auto *m = qobject_cast<TqzBaseInfoMessageObject *>(message.get())) {
            m->SetBaseInfoType(bitPartner);
            m->SetBaseInfoChangeType(bictDelete);
            m->SetLogicalName(QStringLiteral("Partner"));
            m->SetDeletedId(-1);
            // Too large for 32 bits, so an id cut to an int on the way would show up in the text.
            m->SetUpdateId(123456789012345);
        } else if (auto *b = qobject_cast<TqzBillMessageObject *>(message.get())) {
            b->SetBillId(1);
            b->SetBillCode(QStringLiteral("单-1"));
            b->SetBillTypeId(1670);
            b->SetBillTypeCode(QStringLiteral("RETAIL"));
            b->SetBillNotifyType(bntBillFlow);
        } else if (auto *p = qobject_cast<TqzPosChangedMessageObject *>(message.get())) {
            p->SetPosChangeType(pctLeave);
            p->SetPosId(17);
            p->SetSessionId(QStringLiteral("{0B1E2C3D-4F50-6172-8394-A5B6C7D8E9F0}"));
            p->SetUserId(5);
            p->SetUserCode(QStringLiteral("0005"));
            p->SetUserName(QStringLiteral("收银员"));
        }
        const QString xml = message->ToXML();
        auto received = broker.CreatMessageObject(xml);
        EXPECT_EQ(received->metaObject(), message->metaObject());
        // Comparing the texts covers the written fields at once, so a value lost in reading makes
        // the second text differ.
        EXPECT_EQ(received->ToXML(), xml);
        EXPECT_EQ(received->GetSender(), message->GetSender());

        // FromXML reads into an object of the caller's choice.
        auto again = broker.CreateMessageObject(kind);
        // Here the caller has already chosen the class, so this checks the reading without the
        // broker's choice of class.
        again->FromXML(xml);
        EXPECT_EQ(again->ToXML(), xml);
    }
}

TEST(qzMessageClasses, WhatIsLeftEmptyIsNotWritten)
{
    TqzMessageBroker broker;
    auto config = broker.CreateMessageObject(mtSysConfigChanged);
    const QString xml = config->ToXML();
    // With no text and no values of its own the body shrinks to an empty element, but it is still
    // written after the header.
    EXPECT_TRUE(xml.contains(QStringLiteral("\r\n  <TqzSysConfigChangeMessageObject/>\r\n"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("SourceId")));

    auto info = broker.CreateMessageObject(mtBaseInfoChanged);
    static_cast<TqzBaseInfoMessageObject *>(info.get())->SetDeletedId(-1);
    const QString infoXml = info->ToXML();
    // An id of -1 is a real value and is written, whereas the untouched UpdateId of 0 is left out.
    EXPECT_TRUE(infoXml.contains(QStringLiteral("<DeletedId>-1</DeletedId>")));
    EXPECT_FALSE(infoXml.contains(QStringLiteral("UpdateId")));
    EXPECT_FALSE(infoXml.contains(QStringLiteral("MessageText")));
    // The enumeration is written even though bitCompany is its first member, ordinal 0, so zero is
    // not dropped here as it is for ids.
    EXPECT_TRUE(infoXml.contains(QStringLiteral("<BaseInfoType>bitCompany</BaseInfoType>")));

    // Read back into a message that had values, the missing ones are reset.
    auto filled = broker.CreateMessageObject(mtBaseInfoChanged);
    auto *m = static_cast<TqzBaseInfoMessageObject *>(filled.get());
    m->SetMessageText(QStringLiteral("old"));
    m->SetUpdateId(9);
    m->SetLogicalName(QStringLiteral("Goods"));
    m->SetBaseInfoType(bitGoods);
    m->Header()->SetSourceId(QStringLiteral("{x}"));
    // An absent element means the default, not "keep what is there": UpdateId goes from 9 to 0 and
    // the type from bitGoods to bitCompany.
    m->FromXML(infoXml);
    EXPECT_TRUE(m->MessageText().isEmpty());
    EXPECT_EQ(m->UpdateId(), 0);
    EXPECT_EQ(m->DeletedId(), -1);
    EXPECT_TRUE(m->LogicalName().isEmpty());
    EXPECT_EQ(m->BaseInfoType(), bitCompany);
    EXPECT_TRUE(m->Header()->SourceId().isEmpty());
}

TEST(qzMessageClasses, TheAttributeChoosesTheClass)
{
    TqzMessageBroker broker;
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>"
        "<messageobjects MessageType=\" 4 \">"
        "<TqzMessageHeader><MessageType>mtPosChanged</MessageType><Extra>ignored</Extra></TqzMessageHeader>"
        "<TqzPosChangedMessageObject><BillId>77</BillId><PosId>5</PosId></TqzPosChangedMessageObject>"
        "</messageobjects>");
    // The attribute, read as 4 despite its blanks, means mtBillNotify and decides the class. The
    // header's mtPosChanged and the name of the body element have no say, the lower-case root name
    // is accepted, and the unknown elements Extra and PosId are passed over.
    auto message = broker.CreatMessageObject(xml);
    auto *bill = qobject_cast<TqzBillMessageObject *>(message.get());
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->BillId(), 77);
    // The header keeps the kind it read, so it can differ from GetMessageType, which answers for
    // the class.
    EXPECT_EQ(bill->Header()->MessageType(), mtPosChanged);
    EXPECT_EQ(bill->GetMessageType(), mtBillNotify);
    // A header without a Version reads as empty; the "3.0.0" of a new message is not kept.
    EXPECT_TRUE(bill->Header()->Version().isEmpty());
}

TEST(qzMessageClasses, BadMessagesRaiseTheSystemsTexts)
{
    TqzMessageBroker broker;
    // In order: a foreign root, a root without the attribute, an attribute that is no number, two
    // kinds without a class, and an unknown member name. Ordinal 2 has no member name, so its
    // error shows the number, while 0 is shown as mtCustom. In the last case the body is called M,
    // so it is found by its place after the header, not by its name.
    const struct {
        QString xml;
        QString message;
    } cases[] = {
        {QStringLiteral("<PosList><TqzOnlinePos/></PosList>"), QStringLiteral("非法的消息对象！")},
        {QStringLiteral("<MessageObjects><a/><b/></MessageObjects>"), QStringLiteral("非法的消息对象！")},
        {QStringLiteral("<MessageObjects MessageType=\"x\"/>"), QStringLiteral("非法的消息对象！")},
        {QStringLiteral("<MessageObjects MessageType=\"2\"/>"), QStringLiteral("找不到消息对象类型：2")},
        {QStringLiteral("<MessageObjects MessageType=\"0\"/>"), QStringLiteral("找不到消息对象类型：mtCustom")},
        {QStringLiteral("<MessageObjects MessageType=\"4\"><H/><M><BillNotifyType>bntNope</BillNotifyType></M></MessageObjects>"),
         QStringLiteral("Invalid property value")},
    };
    for (const auto &c : cases)
        expectError([&] { broker.CreatMessageObject(c.xml); }, c.message);
    // Creating by kind raises the same text as reading a message of that kind.
    expectError([&] { broker.CreateMessageObject(mtCustom); }, QStringLiteral("找不到消息对象类型：mtCustom"));

    try {
        broker.CreatMessageObject(QStringLiteral("<MessageObjects MessageType=\"4\"><H>"));
        ADD_FAILURE() << "malformed XML read";
    } catch (const EqzError &e) {
        // Only the fixed beginning of the text is compared; what follows depends on where the
        // parser stopped.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("XML文本格式不正确（第")));
    }
}

TEST(qzMessageClasses, RegistryKeepsTheFirstClassOfAKind)
{
    TqzMessageBroker broker;
    broker.RegisterMessageClass<TqzOtherSimpleMessage>();
    // mtSimple is already taken, so the later class is turned away entirely: neither its kind nor,
    // two lines on, its name leads to it.
    EXPECT_EQ(broker.FindMessageClass(mtSimple), &TqzMessageObject::staticMetaObject);
    // Class names are matched without regard to case.
    EXPECT_EQ(broker.FindMessageClass(QStringLiteral("tqzbillmessageobject")), &TqzBillMessageObject::staticMetaObject);
    EXPECT_EQ(broker.FindMessageClass(QStringLiteral("TqzOtherSimpleMessage")), nullptr);
    // An unknown class name gives null, whereas an unknown kind raises an error, so callers that
    // go by name must test the result.
    EXPECT_EQ(broker.CreateMessageObjectByClass(QStringLiteral("NoSuchClass")), nullptr);
    EXPECT_STREQ(broker.CreateMessageObjectByClass(QStringLiteral("TqzPosChangedMessageObject"))->metaObject()->className(),
                 "TqzPosChangedMessageObject");

    auto text = broker.CreateMessageByText(QStringLiteral("你好"));
    EXPECT_EQ(text->GetMessageType(), mtSimple);
    EXPECT_EQ(text->MessageText(), QStringLiteral("你好"));

    TqzCustomBroker custom;
    EXPECT_STREQ(custom.CreateMessageObject(mtCustom)->metaObject()->className(), "TqzCustomMessage");
    EXPECT_EQ(custom.FindMessageClass(mtSimple), &TqzMessageObject::staticMetaObject);
}

TEST(qzMessageClasses, SenderIsAGuidInRegistryForm)
{
    TqzMessageObject message;
    message.SetSender(SysGUID);
    // The stored form has braces and upper-case digits.
    EXPECT_EQ(message.Header()->SourceId(), QStringLiteral("{C5AE0B57-17B2-44B4-95C2-3CA9EBF2C5CF}"));
    EXPECT_EQ(message.GetSender(), SysGUID);

    // Empty, without braces, one digit short in the last group, and no hexadecimal digits at all.
    const QString bad[] = {QString(), QStringLiteral("C5AE0B57-17B2-44B4-95C2-3CA9EBF2C5CF"),
                           QStringLiteral("{C5AE0B57-17B2-44B4-95C2-3CA9EBF2C5C}"), QStringLiteral("{not a guid}")};
    for (const QString &text : bad) {
        message.Header()->SetSourceId(text);
        // SetSourceId takes the text as it is; the check happens when GetSender reads it, and the
        // error quotes the text.
        expectError([&] { message.GetSender(); }, QStringLiteral("'%1' is not a valid GUID value").arg(text));
    }
}

} // namespace

#include "qzMessageClassesTest.moc"
