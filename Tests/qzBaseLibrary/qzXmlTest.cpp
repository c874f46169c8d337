/*
 * Builds small DOM trees, writes them with qzXml and checks the exact text or bytes, then reads
 * them back and compares values, names and node counts. Writing is tried as text and as bytes, in
 * GB2312 and in UTF-8, and both routes have to agree. The reading tests cover the choice of
 * encoding, the errors for malformed text and the limits on depth, length and attributes. A
 * refused text must end in an EqzError whose message says what was wrong. The helpers child and
 * textOf build the trees and look into them.
 */
#include "qzXml.h"

#include "AnsiCodePage.h"
#include "XmlLimitedReader.h"
#include "qzExceptions.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

namespace {

// Appends a new element to the parent and returns a handle to that same node, so later changes
// through it reach the tree. Passing the document itself as parent makes the root. Empty text adds
// no text node, which is what lets an element be written as <Empty/>.
QDomElement child(QDomDocument &d, QDomNode &parent, const QString &name, const QString &text = QString())
{
    QDomElement e = d.createElement(name);
    if (!text.isEmpty())
        e.appendChild(d.createTextNode(text));
    parent.appendChild(e);
    return e;
}

// Looks only at direct children of the root. An absent element also gives an empty string, so an
// expected empty text does not prove that the element is there.
QString textOf(const QDomDocument &d, const QString &name)
{
    return d.documentElement().firstChildElement(name).text();
}

TEST(qzXml, WritesTheSystemLayout)
{
    QDomDocument d;
    QDomElement root = child(d, d, QStringLiteral("Root"));
    // Type is set before Name, but the expected text has Name first: attributes are written in
    // order of their names, whatever order they were set in.
    root.setAttribute(QStringLiteral("Type"), QStringLiteral("4"));
    // A reader turns a raw tab or line break inside an attribute into a blank, so both must be
    // written as character references to survive.
    root.setAttribute(QStringLiteral("Name"), QStringLiteral("a\"b<c>&\td\ne"));
    QDomElement group = child(d, root, QStringLiteral("Group"));
    child(d, group, QStringLiteral("Text"), QStringLiteral("x < y & z > w \"q\""));
    child(d, group, QStringLiteral("Empty"));
    child(d, root, QStringLiteral("Last"), QStringLiteral("中文"));

    // The layout is compared byte for byte: lines end in CR LF, each level is indented by two
    // blanks, and an element holding only text stays on one line. Quotes are escaped in attributes
    // but not in text.
    EXPECT_EQ(qzXml::XmlToText(d).toStdString(),
              "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
              "<Root Name=\"a&quot;b&lt;c&gt;&amp;&#9;d&#10;e\" Type=\"4\">\r\n"
              "  <Group>\r\n"
              "    <Text>x &lt; y &amp; z &gt; w \"q\"</Text>\r\n"
              "    <Empty/>\r\n"
              "  </Group>\r\n"
              "  <Last>中文</Last>\r\n"
              "</Root>\r\n");

    QDomDocument empty;
    child(empty, empty, QStringLiteral("PosList"));
    EXPECT_EQ(qzXml::XmlToText(empty, qzXml::EncodingUTF8).toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PosList/>\r\n");
}

TEST(qzXml, EncodesAsDeclaredAndKeepsWhatGbkCannotHold)
{
    QDomDocument d;
    QDomElement root = child(d, d, QStringLiteral("R"));
    const QString text = QStringLiteral("中文") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("한");
    child(d, root, QStringLiteral("T"), text);

    const QByteArray gbk = qzXml::XmlToBytes(d);
    // The first four bytes are 中文 in GBK. The other two characters become decimal references to
    // whole code points: the surrogate pair of U+1F600 gives the single number 128512, and U+D55C
    // gives 54620.
    EXPECT_TRUE(gbk.contains(QByteArray::fromHex("d6d0cec4") + "&#128512;&#54620;"));
    // Encoding the finished text must give the same bytes as writing the tree directly, references
    // included.
    EXPECT_EQ(qzXml::XmlTextToBytes(qzXml::XmlToText(d)), gbk);
    EXPECT_EQ(textOf(qzXml::XmlFromBytes(gbk), QStringLiteral("T")), text);

    // What XML cannot carry at all becomes the system's default character.
    child(d, root, QStringLiteral("C"), QStringLiteral("a") + QChar(1) + QChar(0xD800) + QStringLiteral("b"));
    EXPECT_EQ(textOf(qzXml::XmlFromBytes(qzXml::XmlToBytes(d)), QStringLiteral("C")), QStringLiteral("a??b"));

    const QByteArray utf8 = qzXml::XmlToBytes(d, qzXml::EncodingUTF8);
    // UTF-8 holds every character of the text, so no references may appear in it.
    EXPECT_TRUE(utf8.contains(text.toUtf8()));
    EXPECT_EQ(qzXml::XmlTextToBytes(qzXml::XmlToText(d, qzXml::EncodingUTF8)), utf8);
    EXPECT_EQ(textOf(qzXml::XmlFromBytes(utf8), QStringLiteral("T")), text);
}

TEST(qzXml, ReadsBytesByMarkOrDeclaration)
{
    // The same body is stored in each encoding. Without a mark or a declaration the bytes are read
    // as UTF-8. The UTF-16 case copies the string's units as they lie in memory, so its mark FF FE
    // is right only on a little-endian machine.
    const QString body = QStringLiteral("<R><T>单据</T></R>");
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"GB2312", AnsiCodePage::fromUnicode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>") + body)},
        {"gbk, single quotes", AnsiCodePage::fromUnicode(QStringLiteral("<?xml version='1.0' encoding='gbk'?>") + body)},
        {"UTF-8", (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + body).toUtf8()},
        {"no declaration", body.toUtf8()},
        {"UTF-8 mark", "\xEF\xBB\xBF" + body.toUtf8()},
        {"UTF-16 mark", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(body.utf16()), body.size() * 2)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textOf(qzXml::XmlFromBytes(c.bytes), QStringLiteral("T")), QStringLiteral("单据")) << c.what;

    EXPECT_EQ(qzXml::DeclaredEncoding("<?xml version=\"1.0\" encoding=\"GB2312\"?><a/>"), QStringLiteral("GB2312"));
    EXPECT_EQ(qzXml::DeclaredEncoding("<a/>"), QString());
    try {
        qzXml::XmlFromBytes("<?xml version=\"1.0\" encoding=\"NO-SUCH\"?><a/>");
        FAIL() << "no error";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("XML文本的编码NO-SUCH不受支持，不能读取！"));
    }
}

TEST(qzXml, KeepsTextValuesExactly)
{
    // Each value is one a reader easily changes: a raw CR LF would come back as a lone LF, and
    // text made only of blanks looks like indentation.
    const QString values[] = {
        QStringLiteral("two\r\nlines"), QStringLiteral("  padded  "), QStringLiteral("   "), QStringLiteral("tab\there"),
    };
    for (const QString &value : values) {
        QDomDocument d;
        QDomElement root = child(d, d, QStringLiteral("R"));
        child(d, root, QStringLiteral("T"), value);
        // The second element puts a line break and indentation between two children of the root,
        // which must be dropped while the blanks inside T are kept.
        child(d, root, QStringLiteral("U"), QStringLiteral("next"));
        const QDomDocument back = qzXml::XmlFromText(qzXml::XmlToText(d));
        EXPECT_EQ(textOf(back, QStringLiteral("T")), value);
        // The indentation between elements is not text of the root.
        EXPECT_EQ(back.documentElement().childNodes().count(), 2);
    }
}

TEST(qzXml, NamesAReaderWouldRefuseRoundTripEscaped)
{
    struct Case
    {
        QString name;
        QString written; // empty: written as it is
    };
    // Each UTF-16 unit that can't stand at its place in a name becomes _xHHHH_, so the emoji takes
    // two escapes. In 12345 only the first digit is escaped, as digits may follow later. An
    // underscore that begins something looking like an escape is itself escaped, or a_x0041_b
    // would come back as aAb; _x12_ lacks four hex digits and stays.
    const Case cases[] = {
        {QStringLiteral("12345"), QStringLiteral("_x0031_2345")},
        {QStringLiteral("商品~~名称"), QStringLiteral("商品_x007E__x007E_名称")},
        {QStringLiteral("折扣率(%)"), QStringLiteral("折扣率_x0028__x0025__x0029_")},
        {QStringLiteral("质保期（天）"), QStringLiteral("质保期_xFF08_天_xFF09_")},
        {QStringLiteral("a_x0041_b"), QStringLiteral("a_x005F_x0041_b")},
        {QStringLiteral("Width"), QString()},
        {QStringLiteral("商品名称"), QString()},
        {QStringLiteral("_x12_"), QString()},
        {QStringLiteral("a:b"), QStringLiteral("a_x003A_b")},
        {QStringLiteral("😀"), QStringLiteral("_xD83D__xDE00_")},
    };
    // The escapes are plain ASCII and have to be the same in both encodings.
    for (const QString &encoding : {qzXml::EncodingGB2312, qzXml::EncodingUTF8}) {
        QDomDocument d;
        QDomElement root = child(d, d, QStringLiteral("qzClient"));
        for (const Case &c : cases)
            child(d, root, c.name, QStringLiteral("v"));
        const QString text = qzXml::XmlToText(d, encoding);
        for (const Case &c : cases) {
            const QString written = c.written.isEmpty() ? c.name : c.written;
            EXPECT_TRUE(text.contains(u'<' + written + QStringLiteral(">v</") + written + u'>'))
                << c.name.toStdString() << "\n" << text.toStdString();
        }
        // Comparing the names as a list checks that each is unescaped exactly once and that the
        // order is kept.
        const QDomDocument back = qzXml::XmlFromBytes(qzXml::XmlToBytes(d, encoding));
        QStringList names;
        for (QDomElement e = back.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            names << e.tagName();
        QStringList expected;
        for (const Case &c : cases)
            expected << c.name;
        EXPECT_EQ(names, expected) << encoding.toStdString();
    }
}

TEST(qzXml, MalformedTextRaisesWhereItFailed)
{
    // The entities multiply by sixteen at each step: 16 characters, then 256, 4096 and 65536 from
    // a text of a few hundred.
    const QString texts[] = {
        QString(), QStringLiteral("not xml"), QStringLiteral("<a>"), QStringLiteral("<a></b>"),
        QStringLiteral("<a>\r\n<b x=1/></a>"), QStringLiteral("<a/><b/>"), QStringLiteral("<a>&undefined;</a>"),
        // Entities that expand without bound are refused.
        QStringLiteral("<!DOCTYPE a [<!ENTITY a0 \"xxxxxxxxxxxxxxxx\">"
                       "<!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;\">"
                       "<!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;\">"
                       "<!ENTITY a3 \"&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;\">]><a>&a3;</a>"),
    };
    for (const QString &text : texts) {
        try {
            qzXml::XmlFromText(text);
            ADD_FAILURE() << "no error for " << text.toStdString();
        } catch (const EqzError &e) {
            // The user reads where, the log also the reader's reason.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("XML文本格式不正确（第"))) << e.message().toStdString();
            EXPECT_TRUE(e.cause().startsWith(QStringLiteral("XML parse error at line "))) << e.cause().toStdString();
        }
    }
}

// Beyond a limit a text is refused at the first step past it, with the
// limit named; within them a long text is read whole, a text cut by the
// reader's pieces (a pair of surrogates too) staying one text.
TEST(qzXml, TextsBeyondTheLimitsAreRefusedAtOnce)
{
    // Builds n elements inside each other, the innermost one empty. At a million levels this is
    // 7,000,000 characters, below the length limit, so it must be the depth that refuses it.
    const auto nested = [](int depth) {
        return QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
    };
    // An element of n attributes, where "=" and ">" inside values,
    // comments, CDATA and instructions are no attributes.
    const auto attributes = [](int n) {
        QString text = QStringLiteral("<?pi a=b c=d?><r><!-- x=1 y=2 --><![CDATA[ z=3 ]]><e");
        for (int i = 0; i < n; ++i)
            text += QStringLiteral(" a%1=\"v=>%1\"").arg(i);
        return text + QStringLiteral("/></r>");
    };
    // The limits are inclusive: a text exactly at the depth or attribute limit is read, and one
    // more is refused below.
    EXPECT_NO_THROW(qzXml::XmlFromText(nested(qzXml::MaxDepth)));
    EXPECT_EQ(qzXml::XmlFromText(attributes(XmlLimitedReader::MaxAttributes))
                  .documentElement()
                  .firstChildElement(QStringLiteral("e"))
                  .attributes()
                  .size(),
              XmlLimitedReader::MaxAttributes);
    // The reported column is that of the tag with too many attributes: the instruction, the root
    // tag, the comment and the CDATA section take 14 + 3 + 16 + 17 = 50 characters, so <e starts
    // at column 51. The overlong text is all blanks and must be refused for its length, not for
    // having no root.
    const struct
    {
        const char *what;
        QString text;
        const char *refusal;
    } refused[] = {
        {"one level too deep", nested(qzXml::MaxDepth + 1), "嵌套超过64层"},
        {"a million levels", nested(1000000), "嵌套超过64层"},
        {"a million levels never closed", QStringLiteral("<a>").repeated(1000000), "嵌套超过64层"},
        {"too long", QString(XmlLimitedReader::MaxTextSize + 1, u' '), "超过16777216个字符的上限"},
        {"one attribute too many", attributes(XmlLimitedReader::MaxAttributes + 1), "有超过1000个属性（第1行第51列）"},
        // What a reader counting pairs of attributes would take minutes for.
        {"200,000 attributes", attributes(200000), "有超过1000个属性"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        // The texts are built before the loop, so only the reading is timed.
        QElapsedTimer took;
        took.start();
        // The guard runs however the block is left, so the time is checked also when an unexpected
        // kind of exception gets out.
        const auto inTime = qScopeGuard([&] { EXPECT_LT(took.elapsed(), 1000) << "ms to refuse"; });
        try {
            qzXml::XmlFromText(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EqzError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
        }
    }

    // Each repeat is three UTF-16 units, so the boundaries of pieces of a power-of-two size fall
    // at changing places in it, between the two surrogates too.
    const QString value = QStringLiteral("値😀").repeated(100000) + QStringLiteral("&amp;末");
    const QDomDocument d = qzXml::XmlFromText(QStringLiteral("<r><T>") + value + QStringLiteral("</T><U>u</U></r>"));
    EXPECT_EQ(textOf(d, QStringLiteral("T")), QStringLiteral("値😀").repeated(100000) + QStringLiteral("&末"));
    // One child node means that neither the pieces nor the &amp; reference split the text.
    EXPECT_EQ(d.documentElement().firstChildElement(QStringLiteral("T")).childNodes().size(), 1);
    EXPECT_EQ(textOf(d, QStringLiteral("U")), QStringLiteral("u"));
}

TEST(qzXml, ExternalEntitiesAreNotRead)
{
    // Unlike an undefined entity, which raises an error, an external one is declared, so the text
    // is still read; its reference just gives nothing.
    const QDomDocument d = qzXml::XmlFromText(
        QStringLiteral("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a><T>&e;</T></a>"));
    EXPECT_EQ(textOf(d, QStringLiteral("T")), QString());
}

} // namespace
