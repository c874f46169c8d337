/*
 * Checks the stream helpers by fixing the exact bytes or text they write and then reading those
 * back. Each test puts its data in an in-memory buffer, either written by the helper under test or
 * given as literal bytes, and rewinds before reading what it wrote. The typed values carry no tags
 * or lengths, so reads must follow the order of the writes. Whole objects go through two formats,
 * form text and binary resource entries, with TqzTestBill supplying the properties. Failures
 * differ too: typed reads, copies and form text throw EqzError, while a damaged resource entry
 * returns false.
 */
#include "Streams.h"

#include "TestObjects.h"
#include "qzExceptions.h"

#include <QtCore/QBuffer>
#include <QtCore/QPoint>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// A buffer to write into and read back from.
struct Stream {
    // Must stay declared before buffer, which takes its address during member initialisation and
    // then reads and writes this array directly. That is why the tests can inspect bytes without
    // closing or flushing anything.
    QByteArray bytes;
    QBuffer buffer{&bytes};
    Stream() { buffer.open(QIODevice::ReadWrite); }
    // Opening leaves the position at 0 and keeps the data, so a write without a seek to the end
    // would overwrite it.
    explicit Stream(const QByteArray &data) : bytes(data) { buffer.open(QIODevice::ReadWrite); }
    QIODevice &rewound() { buffer.seek(0); return buffer; }
};

TEST(Streams, TypedValueLayouts)
{
    Stream s;
    BoolToStream(s.buffer, true);
    ByteToStream(s.buffer, 0xAB);
    ColorToStream(s.buffer, QColor(0x11, 0x22, 0x33));
    DateTimeToStram(s.buffer, 2.5);
    FloatToStream(s.buffer, 1.0);
    IntToStream(s.buffer, -2);
    LongIntToStream(s.buffer, 0x01020304);
    PointToStream(s.buffer, QPoint(1, -1));
    RectToStream(s.buffer, QRect(QPoint(10, 20), QSize(30, 40)));
    SizeToStream(s.buffer, QSize(640, 480));
    StringToStream(s.buffer, QStringLiteral("单据"));
    StringToStream(s.buffer, QString());

    // Numbers are little-endian: -2 becomes feffffff. The rectangle at (10, 20) sized 30 by 40
    // stores right 10 + 30 = 40 (28) and bottom 20 + 40 = 60 (3c). The text ends the data as four
    // GBK bytes without a length, and the empty string adds nothing.
    const QByteArray want = QByteArray::fromHex("01ab11223300") + QByteArray::fromHex("0000000000000440")
        + QByteArray::fromHex("0000000000000080ff3f") + QByteArray::fromHex("feffffff04030201")
        + QByteArray::fromHex("01000000ffffffff")
        + QByteArray::fromHex("0a00000014000000280000003c000000") // left, top, right, bottom (exclusive)
        + QByteArray::fromHex("80020000e0010000") + QByteArray::fromHex("b5a5bedd");
    EXPECT_EQ(s.bytes.toHex().toStdString(), want.toHex().toStdString());

    QIODevice &in = s.rewound();
    EXPECT_TRUE(BoolFromStream(in));
    EXPECT_EQ(ByteFromStream(in), 0xAB);
    EXPECT_EQ(ColorFromStream(in), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(DateTimeFromStream(in), 2.5);
    EXPECT_EQ(FloatFromStream(in), 1.0);
    EXPECT_EQ(IntFromStream(in), -2);
    EXPECT_EQ(LongIntFromStream(in), 0x01020304);
    EXPECT_EQ(PointFromStream(in), QPoint(1, -1));
    EXPECT_EQ(RectFromStream(in), QRect(QPoint(10, 20), QSize(30, 40)));
    EXPECT_EQ(SizeFromStream(in), QSize(640, 480));
    // The caller supplies the byte count, since none is stored. Reading zero bytes leaves the
    // position alone, so the two characters that follow still need 4 bytes, two each.
    EXPECT_EQ(StringFromStream(in, 0), QString());
    EXPECT_EQ(StringFromStream(in, 4), QStringLiteral("单据"));
    try {
        IntFromStream(in);
        FAIL() << "read past the end";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Stream read error"));
    }
}

TEST(Streams, ColoursThatAreNoRgb)
{
    // An RGB colour has 00 as its fourth byte, as in the layout test; these four bytes must give
    // an invalid QColor instead.
    Stream s(QByteArray::fromHex("0f0000ff"));
    EXPECT_FALSE(ColorFromStream(s.buffer).isValid());
    Stream out;
    ColorToStream(out.buffer, QColor());
    EXPECT_EQ(out.bytes, QByteArray::fromHex("ffffff1f"));
}

TEST(Streams, CopiesAndTheReversedCopy)
{
    Stream source(QByteArray("0123456789"));
    Stream dest(QByteArray("abcdef"));
    // Both copies work from the current positions: four bytes from offset 3 are 3456, and they
    // land at offset 6, behind abcdef.
    source.buffer.seek(3);
    dest.buffer.seek(6);
    StreamFromStream(source.buffer, dest.buffer, 4);
    EXPECT_EQ(dest.bytes, QByteArray("abcdef3456"));
    StreamFromStream(source.buffer, dest.buffer, 0);
    // The source holds 10 bytes in all, so a request for 100 cannot be met from any position.
    EXPECT_THROW(StreamFromStream(source.buffer, dest.buffer, 100), EqzError);

    // StreamToStream copies from its second stream, from its start, into the first.
    Stream target(QByteArray("XY"));
    target.buffer.seek(2);
    Stream from(QByteArray("hello"));
    // From position 4 just the final o would remain, so getting hel shows that the source's
    // position does not matter.
    from.buffer.seek(4);
    StreamToStream(target.buffer, from.buffer, 3);
    EXPECT_EQ(target.bytes, QByteArray("XYhel"));
    EXPECT_EQ(from.bytes, QByteArray("hello"));
}

#if defined(__x86_64__) || defined(__i386__)
// On x86 the machine's long double is the 80-bit extended: compare the
// portable encoder with the hardware conversions.
TEST(Streams, ExtendedFloatsMatchTheHardware)
{
    // The hardware bytes are comparable only if long double has a 64-bit mantissa. The type is
    // padded in memory beyond its 10 value bytes, hence the explicit length in the lambda.
    static_assert(LDBL_MANT_DIG == 64);
    auto hardwareBytes = [](double d) {
        long double x = d;
        return QByteArray(reinterpret_cast<const char *>(&x), 10);
    };
    QList<double> values = {0.0, -0.0, 1.0, -1.5, 0.1, 1e300, -1e-300, DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
                            DBL_TRUE_MIN * 3, DBL_MIN / 2, INFINITY, -INFINITY, std::nan(""), 123456.789};
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    QRandomGenerator random(2024);
    for (int i = 0; i < 20000; ++i) {
        double d;
        const quint64 bits = random.generate64();
        // Random bit patterns spread over the whole exponent range, unlike random numbers from an
        // interval. NaNs are skipped because their payload need not survive a conversion; the list
        // above already has one.
        std::memcpy(&d, &bits, 8);
        if (!std::isnan(d))
            values << d;
    }
    for (double d : values) {
        Stream s;
        FloatToStream(s.buffer, d);
        ASSERT_EQ(s.bytes.toHex(), hardwareBytes(d).toHex()) << d;
        const double back = FloatFromStream(s.rewound());
        // Comparing bytes tells -0.0 from 0.0, which == would not. NaN is unequal even to itself,
        // so there it is enough that both are NaN.
        ASSERT_TRUE(std::memcmp(&back, &d, 8) == 0 || (std::isnan(d) && std::isnan(back))) << d;
    }
    // Extended values that are no doubles round to the nearest one, as the FPU does.
    for (int i = 0; i < 50000; ++i) {
        quint64 mantissa = random.generate64();
        // 16383 is the exponent bias of the extended format. Going 1100 either way passes both
        // ends of double's range, so overflow to infinity and underflow to zero are covered as
        // well.
        int exponent = int(random.bounded(16383 - 1100, 16383 + 1100));
        if (i % 10 == 0)
            exponent = int(random.bounded(16383 - 1080, 16383 - 1015)); // around double's subnormals
        // A double keeps 53 of the 64 mantissa bits, so for normal results these low 11 bits are
        // the ones rounded away.
        if (i % 17 == 0)
            mantissa &= ~quint64(0x7FF); // exact halves and ties
        // 0x400 is exactly half of the dropped 0x800 range, and clearing bit 11 makes the last
        // kept bit even. For a normal result this tie must therefore round down to even.
        if (i % 19 == 0)
            mantissa = (mantissa & ~quint64(0xFFF)) | 0x400;
        // The extended format stores the leading 1 explicitly; without it the hardware would treat
        // the pattern as an invalid operand.
        mantissa |= quint64(1) << 63;
        const quint16 se = quint16(exponent | (i % 2 ? 0x8000 : 0));
        QByteArray raw(10, '\0');
        std::memcpy(raw.data(), &mantissa, 8);
        std::memcpy(raw.data() + 8, &se, 2);
        long double x;
        std::memcpy(&x, raw.constData(), 10);
        const double expected = double(x);
        Stream s(raw);
        const double got = FloatFromStream(s.buffer);
        ASSERT_EQ(std::memcmp(&got, &expected, 8), 0) << raw.toHex().toStdString();
    }
}
#endif

TEST(Streams, ObjectsAsFormText)
{
    TqzTestBill bill;
    bill.Status = bsAudited;
    bill.Permits = {ptDo, ptPrint};
    bill.Caption = QStringLiteral("It's 进货单");
    bill.BillId = qint64(1) << 40;
    bill.Count = -3;
    bill.Amount = 1234.5;
    bill.Posted = true;
    bill.Attachment = QByteArray::fromHex("00ff10");
    bill.Lines = {QStringLiteral("a"), QStringLiteral("b c")};
    // Written as a day number whose fraction is the time: 1 March 2024 is 45352 days after 30
    // December 1899, and noon adds 0.5.
    bill.Made = QDateTime(QDate(2024, 3, 1), QTime(12, 0));

    Stream s;
    ASSERT_TRUE(ObjectToStream(s.buffer, bill));
    // Properties appear in declaration order, and Summary is absent because it has no setter. An
    // apostrophe is doubled, and characters outside ASCII become # with their decimal code.
    const QByteArray expected =
        "object TqzTestBill\r\n"
        "  Status = bsAudited\r\n"
        "  Permits = [ptDo, ptPrint]\r\n"
        "  Caption = 'It''s '#36827#36135#21333\r\n"
        "  BillId = 1099511627776\r\n"
        "  Count = -3\r\n"
        "  Amount = 1234.5\r\n"
        "  Posted = True\r\n"
        "  Attachment = {\r\n    00FF10}\r\n"
        "  Lines = (\r\n    'a'\r\n    'b c')\r\n"
        "  Made = 45352.5\r\n"
        "end\r\n";
    EXPECT_EQ(s.bytes, expected);

    // Added after the comparison above, because the buffer writes straight into bytes.
    s.buffer.write("tail");
    TqzTestBill back;
    ASSERT_TRUE(ObjectFromStream(s.rewound(), back));
    EXPECT_EQ(back.Status, bsAudited);
    EXPECT_EQ(back.Permits, bill.Permits);
    EXPECT_EQ(back.Caption, bill.Caption);
    EXPECT_EQ(back.BillId, bill.BillId);
    EXPECT_EQ(back.Count, -3);
    EXPECT_EQ(back.Amount, 1234.5);
    EXPECT_TRUE(back.Posted);
    EXPECT_EQ(back.Attachment, bill.Attachment);
    EXPECT_EQ(back.Lines, bill.Lines);
    EXPECT_EQ(back.Made, bill.Made);
    EXPECT_EQ(s.buffer.read(4), QByteArray("tail")); // the stream stops after the block
}

TEST(Streams, FormTextErrors)
{
    // Each form text is paired with a fragment of the expected message. 99999999999 does not fit
    // Count's 32-bit int, and a read-only property is reported like an unknown one.
    const std::pair<const char *, const char *> cases[] = {
        {"object TqzTestBill\r\n  Colour = 5\r\nend\r\n", "Property Colour does not exist"},
        {"object TqzTestBill\r\n  Status = bsRedword\r\nend\r\n", "Invalid property value"},
        {"object TqzTestBill\r\n  Count = 'x'\r\nend\r\n", "Invalid property value"},
        {"object TqzTestBill\r\n  Count = 99999999999\r\nend\r\n", "Invalid property value"},
        {"object TqzTestBill\r\n  Summary = 'read only'\r\nend\r\n", "Property Summary does not exist"},
        {"object TqzTestBill\r\n  Caption = 'open\r\n", "unterminated string"},
        {"thing TqzTestBill\r\nend\r\n", "'object' expected"},
    };
    for (const auto &[text, message] : cases) {
        // The braces matter: with parentheses this line would declare a function taking a
        // parameter named text.
        Stream s{QByteArray(text)};
        TqzTestBill bill;
        try {
            ObjectFromStream(s.buffer, bill);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << text;
        } catch (const EqzError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1StringView(message))) << e.message().toStdString();
        }
    }
}

TEST(Streams, ComponentsAsResourceEntries)
{
    TqzTestBill bill;
    bill.setObjectName(QStringLiteral("Bill1"));
    bill.Status = bsHangup;
    bill.Permits = {ptAttachment};
    bill.Caption = QStringLiteral("零售 😀"); // not GBK: stored as wide text
    bill.BillId = -5;
    bill.Count = 100000;
    bill.Amount = 0.1;
    bill.Lines = {QStringLiteral("甲"), QString()};

    Stream s;
    ASSERT_TRUE(ComponentToStream(s.buffer, bill));
    // The resource header: type RT_RCDATA, the class name in capitals.
    EXPECT_TRUE(s.bytes.startsWith(QByteArray("\xFF\x0A\x00TQZTESTBILL\x00\x30\x10", 17)));
    // The 17 header bytes checked above and four more put the component data at offset 21.
    EXPECT_EQ(s.bytes.mid(21, 4), QByteArray("TPF0"));

    TqzTestBill back;
    ASSERT_TRUE(ComponentFromStream(s.rewound(), back));
    EXPECT_EQ(back.objectName(), QStringLiteral("Bill1"));
    EXPECT_EQ(back.Status, bsHangup);
    EXPECT_EQ(back.Permits, bill.Permits);
    EXPECT_EQ(back.Caption, bill.Caption);
    EXPECT_EQ(back.BillId, -5);
    EXPECT_EQ(back.Count, 100000);
    EXPECT_EQ(back.Amount, 0.1);
    EXPECT_EQ(back.Lines, bill.Lines);

    // A damaged entry answers false and leaves the object as it was.
    for (qsizetype cut : {qsizetype(3), qsizetype(30), s.bytes.size() - 1}) {
        // The cuts fall inside the header, inside the component data (30 is past 21) and just
        // before the last byte. In the last case nearly everything can be parsed, so a reader
        // assigning properties as it went could already have changed Status to bsHangup.
        Stream damaged(s.bytes.left(cut));
        TqzTestBill untouched;
        EXPECT_FALSE(ComponentFromStream(damaged.buffer, untouched)) << cut;
        EXPECT_EQ(untouched.Status, bsNormal);
    }
}

TEST(Streams, LibraryResources)
{
    QImage dot;
    BitmapFromResource(QStringLiteral("DOT"), dot);
    // Stops the test on a wrong size, since the pixel reads below need both columns to exist.
    ASSERT_EQ(dot.size(), QSize(2, 1));
    EXPECT_EQ(QColor(dot.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(dot.pixel(1, 0)), QColor(Qt::blue));
    EXPECT_EQ(StringFromResource(QStringLiteral("GREETING"), QStringLiteral("TEXT")), QStringLiteral("你好，世界"));
    try {
        StringFromResource(QStringLiteral("GBToBIG5"), QStringLiteral("RCDATA"));
        FAIL() << "found a missing resource";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Resource GBToBIG5 not found"));
    }
}

} // namespace
