// The wire form of a remote-function call, both ends.

#include "RtcCallData.h"
#include "TestApplication.h"

#include <QtCore/QVariantList>

#include <gtest/gtest.h>

using namespace RtcCallData;

namespace {

// The constant is never read; it exists so that its initializer sets up the Qt application before
// a test body runs, and maybe_unused keeps the compiler quiet about it.
[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "http-test");

} // namespace

TEST(RtcCallData, ResultsReadBackAsTheyWereWritten)
{
    // The byte array passes its length, 9, because the literal begins with a zero byte and would
    // otherwise end there. The null string stands in the list because it is still a value: it must
    // travel with status 200, unlike the invalid QVariant checked further down.
    const QVariant cases[] = {
        QStringLiteral("演示账套,\"分店 账套\""),
        QVariant(QByteArray("\0\1\2binary", 9)),
        QVariant(qlonglong(42)),
        QVariant(2.5),
        QVariant(true),
        QVariant(QVariantList{QStringLiteral("甲"), qlonglong(1), false}),
        QVariant(QString()),
    };
    for (const QVariant &value : cases) {
        SCOPED_TRACE(value.toString().toStdString());
        const Answer answer = EncodeResult(value);
        EXPECT_EQ(answer.Status, 200);
        // Decoding gets only the status, the content type and the body, so whatever tells a string
        // from bytes or a number has to be carried by these three.
        EXPECT_EQ(DecodeAnswer(answer.Status, answer.ContentType, answer.Body), value);
    }
    EXPECT_EQ(EncodeResult(QStringLiteral("账套")).ContentType, QByteArray(TextType));
    EXPECT_EQ(EncodeResult(QStringLiteral("账套")).Body, QStringLiteral("账套").toUtf8());

    // An invalid QVariant has its own status, 204, which keeps "no result" apart from an empty
    // string.
    const Answer none = EncodeResult(QVariant());
    EXPECT_EQ(none.Status, 204);
    EXPECT_FALSE(DecodeAnswer(none.Status, none.ContentType, none.Body).isValid());
}

TEST(RtcCallData, AnErrorAnswerRaisesItsText)
{
    const Answer answer = EncodeError(QStringLiteral("服务器上没有远程函数 /RODL/Nothing"), 404);
    try {
        DecodeAnswer(answer.Status, answer.ContentType, answer.Body);
        // Reached only when DecodeAnswer returns instead of throwing. The exception must carry
        // both the text and the status given to EncodeError.
        FAIL() << "an error answer was read as a value";
    } catch (const ERtcError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("服务器上没有远程函数 /RODL/Nothing"));
        EXPECT_EQ(e.Status(), 404);
    }
}

TEST(RtcCallData, ParametersTravelAsOneJsonObject)
{
    const QVariantMap params{{QStringLiteral("AName"), QStringLiteral("账套")},
                             {QStringLiteral("ACount"), qlonglong(3)},
                             {QStringLiteral("ANone"), QVariant()}};
    const QVariantMap read = DecodeParams(EncodeParams(params));
    EXPECT_EQ(read.value(QStringLiteral("AName")), QStringLiteral("账套"));
    EXPECT_EQ(read.value(QStringLiteral("ACount")).toLongLong(), 3);
    EXPECT_TRUE(read.value(QStringLiteral("ANone")).isNull());
    // A call without parameters has an empty body rather than an empty JSON object, and an empty
    // body reads back as no parameters.
    EXPECT_TRUE(EncodeParams({}).isEmpty());
    EXPECT_TRUE(DecodeParams("").isEmpty());
    // Three ways to fail: valid JSON that is not an object, an object cut off, and text that is no
    // JSON at all.
    for (const char *bad : {"[1,2]", "{\"a\":", "not json"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(DecodeParams(bad), ERtcError);
    }
}

TEST(RtcCallData, InflateRefusesWhatIsNotOneWholeStreamWithinTheLimit)
{
    // Twelve UTF-8 bytes repeated 5000 times make 60000 bytes, so the limits tried below are 60000
    // and 59999.
    const QByteArray text = QByteArray("账套名称").repeated(5000);
    const QByteArray packed = Deflate(text);
    EXPECT_LT(packed.size(), text.size());
    EXPECT_EQ(Inflate(packed), text);
    EXPECT_EQ(Inflate(Deflate(QByteArray())), QByteArray());
    // Exactly at the limit is fine; one byte over is refused.
    EXPECT_EQ(Inflate(packed, text.size()), text);
    try {
        Inflate(packed, text.size() - 1);
        FAIL() << "inflated beyond the limit";
    } catch (const ERtcError &e) {
        // Too much data has its own status, 413, so that a caller can tell it from a damaged
        // stream.
        EXPECT_EQ(e.Status(), 413);
    }
    EXPECT_THROW(Inflate(packed.left(packed.size() / 2)), ERtcError) << "a stream that ends early";
    EXPECT_THROW(Inflate(packed + "x"), ERtcError) << "bytes after the stream";
    EXPECT_THROW(Inflate("not zlib at all"), ERtcError);
    // A small stream that claims far more is stopped at the limit.
    EXPECT_THROW(Inflate(Deflate(QByteArray(MaxBodySize + 1, '\0'))), ERtcError);
}

TEST(RtcCallData, AcceptEncoding)
{
    // The coding is matched as a whole word without regard to case, so "x-deflate" does not count,
    // and a weight of zero means that the client refuses it.
    const std::pair<const char *, bool> cases[] = {
        {"deflate", true}, {"gzip, deflate, br", true}, {"Deflate;q=0.5", true},
        {"deflate;q=0", false}, {"gzip", false}, {"", false}, {"x-deflate", false},
    };
    for (const auto &[header, accepted] : cases)
        EXPECT_EQ(AcceptsDeflate(header), accepted) << header;
}
