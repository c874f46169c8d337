/*
 * Checks how objects are written to XML and read back through their properties, down to the exact
 * texts, since stored files depend on them. Saving turns each property into an element named after
 * it, and loading sets the properties from those elements or back to their defaults. Components
 * are nested under their owner and refer to each other by name, so a reference can be resolved
 * only once its target exists. Creating an object from XML looks its class up by name, which is
 * why the tests call RegisterClass before they create anything.
 */
#include "NativeXmlObjectStorage.h"

#include "TestFolders.h"
#include "XmlTestSupport.h"
#include "qzExceptions.h"
#include "qzXml.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace {

// The element texts of an object's XML, "Name=text" in document order.
QStringList elementsOf(const QObject &object)
{
    // The element is made as "x" on purpose: saving renames it to the object's class, and that
    // name becomes the first entry of the result.
    QDomDocument d;
    QDomElement e = d.createElement(QStringLiteral("x"));
    d.appendChild(e);
    ObjectSaveToXmlNode(&object, e);
    QStringList out{e.tagName()};
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        out << c.tagName() + u'=' + c.text();
    return out;
}

// The document lives in a static so that the element returned still has it after the call. The
// next call replaces it, so an element must be used up before parsed is called again.
QDomElement parsed(const QString &body)
{
    static QDomDocument keep;
    keep = qzXml::XmlFromText(body);
    return keep.documentElement();
}

TEST(NativeXmlObjectStorage, WritesEachKindByItsRule)
{
    TqzSample s;
    // At their defaults: only what declares no default (integer, boolean,
    // enumeration, set, character) is written.
    EXPECT_EQ(elementsOf(s), (QStringList{QStringLiteral("TqzSample"), QStringLiteral("Count=0"),
                                          QStringLiteral("Active=False"), QStringLiteral("Status=bsNormal"),
                                          QStringLiteral("Permits=[]"), QStringLiteral("Mark=")}));

    // Every value here differs from its default, such as Level 7 against 5 and Kind bsNormal
    // against bsAudited, so each must appear below. Scratch is set as well but must not appear.
    s.Count = -3;
    s.Level = 7;
    s.Active = true;
    s.Status = bsRedWord;
    s.Kind = bsNormal;
    s.Permits = {ptDo, ptAudit};
    s.Amount = 1234567.891;
    // This is -(2^53 + 1), which a double cannot hold: a detour through floating point would
    // change its last digit.
    s.BillId = -9007199254740993;
    s.Caption = QStringLiteral("单据 <1>");
    s.Mark = u'Z';
    // A colour without a name is written as a number with red in the lowest byte: 0x332211 is
    // 3351057.
    s.Tint = QColor(0x11, 0x22, 0x33);
    // Dates are written as days since 1899-12-30 with the time as a fraction: 2024-02-29 is day
    // 45351, and noon adds .5.
    s.Made = QDateTime(QDate(2024, 2, 29), QTime(12, 0));
    s.Extra = 42;
    s.Font->Name = QStringLiteral("宋体");
    s.Scratch = 99;
    EXPECT_EQ(elementsOf(s), (QStringList{
                                 QStringLiteral("TqzSample"), QStringLiteral("Count=-3"), QStringLiteral("Level=7"),
                                 QStringLiteral("Active=True"), QStringLiteral("Status=bsRedWord"),
                                 QStringLiteral("Kind=bsNormal"), QStringLiteral("Permits=[ptDo,ptAudit]"),
                                 QStringLiteral("Amount=1234567.891"), QStringLiteral("BillId=-9007199254740993"),
                                 QStringLiteral("Caption=单据 <1>"), QStringLiteral("Mark=Z"),
                                 QStringLiteral("Tint=3351057"), QStringLiteral("Made=45351.5"),
                                 QStringLiteral("Extra=42"), QStringLiteral("Font=(TqzSampleFont)宋体")}));

    // Pure red has a name and is written as clRed instead of a number.
    s.Tint = Qt::red;
    s.Font->Name.clear();
    QDomDocument d;
    QDomElement e = d.createElement(QStringLiteral("x"));
    d.appendChild(e);
    ObjectSaveToXmlNode(&s, e);
    EXPECT_EQ(e.firstChildElement(QStringLiteral("Tint")).text(), QStringLiteral("clRed"));
    // The text 42 alone could be a number or a string, so the type of a variant goes into an
    // attribute.
    EXPECT_EQ(e.firstChildElement(QStringLiteral("Extra")).attribute(QStringLiteral("VarType")), QStringLiteral("0003"));
    // The owned font now writes nothing, so its element is gone.
    EXPECT_TRUE(e.firstChildElement(QStringLiteral("Font")).isNull());
}

TEST(NativeXmlObjectStorage, MissingElementsResetToDefaults)
{
    // Everything is moved off its default first; a property the load passed over would otherwise
    // look as if it had been reset.
    TqzSample s;
    s.Count = 4;
    s.Level = 1;
    s.Active = true;
    s.Status = bsHangup;
    s.Kind = bsNormal;
    s.Permits = {ptNew};
    s.Amount = 2.5;
    s.BillId = 8;
    s.Caption = QStringLiteral("x");
    s.Mark = u'q';
    s.Tint = Qt::blue;
    s.Made = QDateTime::currentDateTime();
    s.Extra = QStringLiteral("kept");
    s.Font->Size = 20;
    TqzSample other;
    s.Partner = &other;

    // Neither element sets anything, and neither raises an error. As no property has an element of
    // its own, the checks below see the reset alone.
    ObjectLoadFromXmlNode(&s, parsed(QStringLiteral("<TqzSample><Unknown>1</Unknown><Summary>no</Summary></TqzSample>")));
    EXPECT_EQ(s.Count, 0);
    EXPECT_EQ(s.Level, 5);
    EXPECT_FALSE(s.Active);
    EXPECT_EQ(s.Status, bsNormal);
    EXPECT_EQ(s.Kind, bsAudited);
    EXPECT_TRUE(s.Permits.isEmpty());
    EXPECT_EQ(s.Amount, 0);
    EXPECT_EQ(s.BillId, 0);
    EXPECT_TRUE(s.Caption.isEmpty());
    EXPECT_EQ(s.Mark, QChar());
    EXPECT_EQ(s.Tint, QColor(Qt::white));
    EXPECT_FALSE(s.Made.isValid());
    EXPECT_EQ(s.Partner, nullptr);
    // Variants and owned objects stay; the owned object's own properties are
    // not touched when its element is missing.
    EXPECT_EQ(s.Extra, QVariant(QStringLiteral("kept")));
    EXPECT_EQ(s.Font->Size, 20);
}

TEST(NativeXmlObjectStorage, RoundTripKeepsEveryValue)
{
    // One variant for each type that must survive as itself. 1 << 40 does not fit 32 bits, so it
    // has to come back as a 64-bit integer, while -7 must stay a plain one.
    const QVariant variants[] = {
        QVariant(-7), QVariant(0.1), QVariant(QStringLiteral("文本")), QVariant(true),
        QVariant(QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9, 10))), QVariant::fromValue(nullptr),
        QVariant(qint64(1) << 40),
    };
    for (const QVariant &extra : variants) {
        TqzSample s;
        s.Count = 2147483647;
        s.Level = 0;
        s.Status = bsCanNotNew;
        s.Permits = {ptDo, ptAttachment};
        // The sum is 0.30000000000000004, which needs 17 significant digits; written with 15 it
        // would come back as 0.3 and fail the exact comparison below.
        s.Amount = 0.1 + 0.2;
        // The lowest 64-bit value has no positive counterpart, so reading the digits first and
        // negating afterwards would overflow.
        s.BillId = std::numeric_limits<qint64>::min();
        // Blanks at both ends, a CR LF and markup characters are what XML handling easily loses: a
        // parser turns a bare CR LF into LF.
        s.Caption = QStringLiteral("  两行\r\n文本 & 'x' ");
        s.Mark = u'中';
        s.Tint = QColor(1, 2, 3);
        // This lies a day before day 0 of the date count, so its number is negative, yet the time
        // of day, down to the milliseconds, must still come out right.
        s.Made = QDateTime(QDate(1899, 12, 29), QTime(6, 0, 0, 123));
        s.Extra = extra;
        s.Font->Size = 11;
        s.Font->Name = QStringLiteral("黑体");

        const QString text = ObjectSaveToXmlString(&s);
        TqzSample back;
        ObjectLoadFromXmlString(&back, text);
        // Equal texts alone would miss a value already lost in the first save, as both texts would
        // lack it. The checks below therefore compare with the original object.
        EXPECT_EQ(ObjectSaveToXmlString(&back), text);
        EXPECT_EQ(back.Amount, s.Amount);
        EXPECT_EQ(back.Caption, s.Caption);
        EXPECT_EQ(back.Made, s.Made);
        EXPECT_EQ(back.Extra.metaType(), extra.metaType()) << text.toStdString();
        EXPECT_EQ(back.Font->Name, s.Font->Name);
    }
}

TEST(NativeXmlObjectStorage, BadValuesRaiseThePlatformsMessages)
{
    // Each element breaks one rule. 3000000000 is above the 32-bit limit of 2147483647, and
    // 9223372036854775808 is one more than the largest 64-bit integer. Extra fails because it has
    // no type attribute.
    const struct {
        const char *element;
        QString message;
    } cases[] = {
        {"<Status>bsNope</Status>", QStringLiteral("Invalid property value")},
        {"<Active>Yes</Active>", QStringLiteral("Invalid property value")},
        {"<Permits>[ptDo,ptNope]</Permits>", QStringLiteral("Invalid property value")},
        {"<Permits>ptDo</Permits>", QStringLiteral("Invalid property value")},
        {"<Mark>ab</Mark>", QStringLiteral("Invalid property value")},
        {"<Count>12a</Count>", QStringLiteral("'12a' is not a valid integer value")},
        {"<Count>3000000000</Count>", QStringLiteral("'3000000000' is not a valid integer value")},
        {"<BillId>9223372036854775808</BillId>", QStringLiteral("'9223372036854775808' is not a valid integer value")},
        {"<Amount>1.2.3</Amount>", QStringLiteral("Cannot convert value to float")},
        {"<Extra>1</Extra>", QStringLiteral("Illegal variant type")},
        {"<Font>(TqzOther)</Font>", QStringLiteral("Unregistered classtype encountered")},
    };
    for (const auto &c : cases) {
        // Each case gets a new object, so that nothing a failed load has already changed carries
        // over.
        TqzSample s;
        expectError([&] { ObjectLoadFromXmlNode(&s, parsed(QStringLiteral("<TqzSample>") + QString::fromUtf8(c.element) + QStringLiteral("</TqzSample>"))); },
                    c.message);
    }

    // Lenient where the platform is: "," as decimal point, hexadecimal
    // integers, member names in any case.
    TqzSample s;
    // The "$" marks hexadecimal: $1F is 1 * 16 + 15 = 31.
    ObjectLoadFromXmlNode(&s, parsed(QStringLiteral(
        "<TqzSample><Amount>1,5</Amount><Count>$1F</Count><Status>BSAUDITED</Status><Active>true</Active></TqzSample>")));
    EXPECT_EQ(s.Amount, 1.5);
    EXPECT_EQ(s.Count, 31);
    EXPECT_EQ(s.Status, bsAudited);
    EXPECT_TRUE(s.Active);
}

TEST(NativeXmlObjectStorage, ComponentsAndReferencesByName)
{
    RegisterClass(TqzSample::staticMetaObject);
    TqzSample owner;
    owner.setObjectName(QStringLiteral("Owner1"));
    // The children belong to owner through the parent link, which deletes them and also decides
    // what is nested under Components. Partner is a reference only.
    auto *first = new TqzSample(&owner);
    first->setObjectName(QStringLiteral("First"));
    first->Count = 1;
    auto *second = new TqzSample(&owner);
    second->setObjectName(QStringLiteral("Second"));
    second->Count = 2;
    // A reference to a later sibling, to the root and to an owned component.
    first->Partner = second;
    // Together the three references form a ring, so no order of creation would have every target
    // ready in time.
    second->Partner = &owner;
    owner.Partner = first;

    const QString text = ComponentSaveToXmlString(&owner);
    const QDomElement root = qzXml::XmlFromText(text).documentElement();
    EXPECT_EQ(root.attribute(QStringLiteral("Name")), QStringLiteral("Owner1"));
    // Components come before the properties, in the order the children were made: First, then
    // Second.
    const QDomElement components = root.firstChildElement();
    EXPECT_EQ(components.tagName(), QStringLiteral("Components"));
    EXPECT_EQ(components.firstChildElement().attribute(QStringLiteral("Name")), QStringLiteral("First"));
    EXPECT_EQ(components.firstChildElement().firstChildElement(QStringLiteral("Partner")).text(), QStringLiteral("Second"));
    // The root is written as "Owner" and not by its object name "Owner1". That is how the
    // reference still finds the root below, where the copy is named "Copy".
    EXPECT_EQ(components.lastChildElement().firstChildElement(QStringLiteral("Partner")).text(), QStringLiteral("Owner"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("Partner")).text(), QStringLiteral("First"));

    // holder is declared before created, so the copy is deleted first and takes itself off its
    // parent. In the other order both would delete it.
    QObject holder;
    std::unique_ptr<QObject> created(ComponentCreateFromXmlString(text, &holder, QStringLiteral("Copy")));
    auto *copy = qobject_cast<TqzSample *>(created.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->objectName(), QStringLiteral("Copy"));
    EXPECT_EQ(copy->parent(), &holder);
    auto *copyFirst = copy->findChild<TqzSample *>(QStringLiteral("First"));
    auto *copySecond = copy->findChild<TqzSample *>(QStringLiteral("Second"));
    ASSERT_TRUE(copyFirst && copySecond);
    EXPECT_EQ(copySecond->Count, 2);
    EXPECT_EQ(copyFirst->Partner, copySecond);
    EXPECT_EQ(copySecond->Partner, copy);
    EXPECT_EQ(copy->Partner, copyFirst);

    // Reading into an existing component fills the children it has.
    copySecond->Count = 0;
    // Children are matched by name: Second gets its Count of 2 back, and there are still two
    // children afterwards, not four.
    ObjectLoadFromXmlString(copy, text, copy);
    EXPECT_EQ(copySecond->Count, 2);
    EXPECT_EQ(copy->findChildren<TqzSample *>(Qt::FindDirectChildrenOnly).size(), 2);

    expectError([&] { ComponentCreateFromXmlString(QStringLiteral("<TqzUnknown/>"), nullptr); },
                QStringLiteral("Unregistered classtype encountered"));
    // The class is looked up for nested components too, not just for the root.
    expectError([&] { ObjectLoadFromXmlString(copy, QStringLiteral("<TqzSample><Components><TqzUnknown Name=\"New\"/></Components></TqzSample>")); },
                QStringLiteral("Unregistered classtype encountered"));
}

TEST(NativeXmlObjectStorage, FormsThroughFilesAndStreams)
{
    RegisterClass(TqzSampleForm::staticMetaObject);
    RegisterClass(TqzSample::staticMetaObject);
    TqzSampleForm form;
    form.setObjectName(QStringLiteral("BillForm"));
    form.Title = QStringLiteral("销售单");
    auto *part = new TqzSample(&form);
    part->setObjectName(QStringLiteral("Part"));
    part->Caption = QStringLiteral("明细");

    const QString file = QDir(TestSupport::TempRoot()).filePath(QStringLiteral("form.xml"));
    FormSaveToXmlFile(&form, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are compared: the file starts with the declaration, with no byte order mark,
    // and its lines end in CR LF. It is opened without text mode, so no line end is converted on
    // reading.
    EXPECT_TRUE(f.readAll().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TqzSampleForm Name=\"BillForm\">\r\n"));

    std::unique_ptr<QWidget> back(FormCreateFromXmlFile(file, nullptr));
    auto *copy = qobject_cast<TqzSampleForm *>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->objectName(), QStringLiteral("BillForm"));
    EXPECT_EQ(copy->Title, form.Title);
    ASSERT_NE(copy->findChild<TqzSample *>(QStringLiteral("Part")), nullptr);
    EXPECT_EQ(copy->findChild<TqzSample *>(QStringLiteral("Part"))->Caption, QStringLiteral("明细"));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FormSaveToXmlStream(&form, buffer);
    // The stream receives the same text as the string form, encoded as UTF-8.
    EXPECT_EQ(QString::fromUtf8(bytes), FormSaveToXmlString(&form));
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    // TqzSample is registered above and still refused, with the same message: being registered is
    // not enough to be created as a form.
    expectError([&] { FormCreateFromXmlString(ObjectSaveToXmlString(part), nullptr); },
                QStringLiteral("Unregistered classtype encountered"));
    const QString missing = QDir(TestSupport::TempRoot()).filePath(QStringLiteral("no-such.xml"));
    expectError([&] { ObjectLoadFromXmlFile(&form, missing); }, QStringLiteral("不能打开文件：") + missing);
}

} // namespace
