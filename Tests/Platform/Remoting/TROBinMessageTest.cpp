/*
 * Drives TROBinMessage through write, finalize and read-back cycles, checking that values survive
 * the trip and that damaged bytes are refused with an error. Shared helpers build the inputs:
 * writeSample and readSample cover one rich request in a fixed order, while single and errorOf
 * write and read one parameter called "P". The refusal tests take a good message, overwrite bytes
 * at offsets counted from the 32-byte header or back from the end, and expect an EROMessageError.
 * Those offsets tie the tests to the wire layout, so a change in layout must be followed here too.
 * A message object is reused in several tests, each time after a new Initialize call or a new
 * ReadFromStream.
 */
#include "RemotingTestLib_Intf.h"
#include "ROSeedCorpus.h"
#include "TROBinMessage.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();
constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
// kChinese holds only characters that GBK can carry, so it may be used for ANSI strings.
// kBeyondGbk has two characters outside the basic plane, each a surrogate pair in UTF-16 and four
// bytes in UTF-8, so it belongs only in UTF-8, wide and variant values.
const QString kChinese = QStringLiteral("商品名称：镕铸（GBK）");
const QString kBeyondGbk = QStringLiteral("表情😀𠀀");
// Lies well before 1970 and has a millisecond part, so both a negative offset from the Unix epoch
// and fractions of a second have to survive.
const RODateTime kOldDate = RODateTime::fromDateTime(QDate(1850, 3, 4), QTime(12, 34, 56, 789));

// Sets extreme or awkward values instead of typical ones, so that a lost sign, a narrowed integer
// or a cut string shows up in expectSame. It is called once for the message and again for the
// expected value, so it must give the same result each time.
void fill(AllTypes &v)
{
    v.AString = kChinese;
    v.AUtf8 = kBeyondGbk;
    v.AWide = kBeyondGbk + kChinese;
    v.AXml = QStringLiteral("<Root a=\"中\"/>");
    v.AInteger = std::numeric_limits<qint32>::min();
    v.AInt64 = kInt64Min;
    v.ADouble = -1.5e-300;
    v.ACurrency = ROCurrency::fromRaw(kInt64Max);
    v.ADateTime = kOldDate;
    v.ABoolean = true;
    v.AVariant = QStringLiteral("变体");
    // The digits are 2^96 - 1, the largest 96-bit number, here negative and with three places
    // after the point.
    v.ADecimal = RODecimal::fromString(QStringLiteral("-79228162514264337593543950.335"));
    // The length is passed explicitly because the data starts with a zero byte, at which a plain C
    // string would end.
    v.ABinary = ROBinary(QByteArray("\0\1\2\xFF", 4));
    v.AGuid = QUuid::fromString(QStringLiteral("{358BF6BD-D1B0-4AA1-AE91-57AF987FD108}"));
    v.AColor = Color::Blue;
    v.APoint = std::make_unique<Point>();
    v.APoint->X = -7;
    v.APoint->Label = kChinese;
    v.APoints = std::make_unique<PointArray>();
    v.APoints->Add()->X = 1;
    v.APoints->Add(nullptr); // an empty slot
    v.AIds = std::make_unique<Int64Values>(); // empty, not nil
}

// Returns void because the ASSERT macros need it. A failing ASSERT leaves only this function, and
// the calling test carries on.
void expectSame(const AllTypes &a, const AllTypes &b)
{
    EXPECT_EQ(a.AString, b.AString);
    EXPECT_EQ(a.AUtf8, b.AUtf8);
    EXPECT_EQ(a.AWide, b.AWide);
    EXPECT_EQ(a.AXml, b.AXml);
    EXPECT_EQ(a.AInteger, b.AInteger);
    EXPECT_EQ(a.AInt64, b.AInt64);
    // Compared exactly, not approximately: the bits are expected to travel unchanged.
    EXPECT_EQ(a.ADouble, b.ADouble);
    EXPECT_EQ(a.ACurrency, b.ACurrency);
    EXPECT_EQ(a.ADateTime, b.ADateTime);
    EXPECT_EQ(a.ABoolean, b.ABoolean);
    EXPECT_EQ(a.AVariant, b.AVariant);
    EXPECT_EQ(a.ADecimal.toString(), b.ADecimal.toString());
    EXPECT_EQ(a.ABinary, b.ABinary);
    EXPECT_EQ(a.AGuid, b.AGuid);
    EXPECT_EQ(a.AColor, b.AColor);
    // Compares whether both are nil before either is dereferenced. If one side were nil and the
    // other not, the ASSERT leaves here, so the block below can rely on both being set.
    ASSERT_EQ(!a.APoint, !b.APoint);
    if (a.APoint) {
        EXPECT_EQ(a.APoint->X, b.APoint->X);
        EXPECT_EQ(a.APoint->Label, b.APoint->Label);
    }
    ASSERT_EQ(!a.APoints, !b.APoints);
    if (a.APoints) {
        ASSERT_EQ(a.APoints->Count(), b.APoints->Count());
        for (int i = 0; i < a.APoints->Count(); ++i) {
            // A slot in an array may itself be empty, so nil must match nil slot by slot; the
            // index is printed to show which one failed.
            ASSERT_EQ(!a.APoints->Items(i), !b.APoints->Items(i)) << i;
            if (a.APoints->Items(i)) {
                EXPECT_EQ(a.APoints->Items(i)->X, b.APoints->Items(i)->X);
            }
        }
    }
    ASSERT_EQ(!a.AIds, !b.AIds);
    if (a.AIds) {
        EXPECT_EQ(a.AIds->Count(), b.AIds->Count());
    }
}

// A request with one parameter of every kind, in the order readSample reads.
QByteArray writeSample(bool compress = false)
{
    TROBinMessage m;
    m.SetUseCompression(compress);
    // With a threshold of 0 the sample's size cannot keep it from being compressed, so the flag
    // alone decides which form the tests get.
    m.SetCompressionThreshold(0);
    m.InitializeRequestMessage(QStringLiteral("RemotingTestLib"), QStringLiteral("TestService"),
                               QStringLiteral("Everything"));
    AllTypes all;
    fill(all);
    m.Write(u"Full").WriteStruct(&all);
    // The temporary structure lives until the end of the full expression, so the raw pointer is
    // still valid while WriteStruct runs.
    m.Write(u"Empty").WriteStruct(std::make_unique<AllTypes>().get());
    m.Write(u"NilStruct").WriteStruct(nullptr);
    m.Write(u"NilArray").WriteArray(nullptr);
    Utf8Values names;
    names.Add(kChinese);
    names.Add(QString());
    m.Write(u"Names").WriteArray(&names);
    VariantValues variants;
    // Eleven variants, one for each kind checked by index in the round-trip test. Adding, removing
    // or moving one here shifts those indexes and the expected count.
    for (const QVariant &v : {QVariant(), ROVariant::Null(), QVariant(qint32(-5)), QVariant(qlonglong(kInt64Min)),
                              QVariant(0.25), QVariant::fromValue(ROCurrency::fromRaw(kInt64Min)),
                              QVariant::fromValue(kOldDate), QVariant(kBeyondGbk), QVariant(false),
                              QVariant(QByteArray("\0\x80\xFF", 3)), QVariant(QByteArray())})
        variants.Add(v);
    m.Write(u"Variants").WriteArray(&variants);
    // A nil binary and an empty one are written side by side because the reader must be able to
    // tell them apart.
    m.Write(u"NilBinary").WriteBinary(ROBinary::Nil());
    m.Write(u"EmptyBinary").WriteBinary(ROBinary(QByteArray()));
    m.Write(u"Max").WriteInt64(kInt64Max);
    return m.Finalize();
}

// Discards the values, since its callers only care whether something throws. The order and names
// must match writeSample, because parameters are read one after another and a wrong name is an
// error.
void readSample(TROBinMessage &m)
{
    m.Read(u"Full").ReadStruct<AllTypes>();
    m.Read(u"Empty").ReadStruct<AllTypes>();
    m.Read(u"NilStruct").ReadStruct<AllTypes>();
    m.Read(u"NilArray").ReadArray<PointArray>();
    m.Read(u"Names").ReadArray<Utf8Values>();
    m.Read(u"Variants").ReadArray<VariantValues>();
    m.Read(u"NilBinary").ReadBinary();
    m.Read(u"EmptyBinary").ReadBinary();
    m.Read(u"Max").ReadInt64();
}

// Runs the sample through both the stored and the compressed form, reading it in the order it was
// written and ending with AtEnd to show that no bytes were left over.
TEST(TROBinMessage, EveryWireTypeRoundTrips)
{
    for (bool compress : {false, true}) {
        const QByteArray bytes = writeSample(compress);
        SaveSeedMessage(bytes);
        TROBinMessage m;
        m.ReadFromStream(bytes);
        EXPECT_EQ(m.Compressed(), compress);
        EXPECT_EQ(m.Kind(), TROBinMessage::MessageKind::Request);
        EXPECT_EQ(m.LibraryName(), QStringLiteral("RemotingTestLib"));
        EXPECT_EQ(m.InterfaceName(), QStringLiteral("TestService"));
        EXPECT_EQ(m.MessageName(), QStringLiteral("Everything"));

        AllTypes expected;
        fill(expected);
        expectSame(*m.Read(u"Full").ReadStruct<AllTypes>(), expected);
        // A default structure must come back as a structure with default fields, unlike the nil
        // one read next, which must come back as a null pointer.
        expectSame(*m.Read(u"Empty").ReadStruct<AllTypes>(), AllTypes());
        EXPECT_EQ(m.Read(u"NilStruct").ReadStruct<AllTypes>(), nullptr);
        EXPECT_EQ(m.Read(u"NilArray").ReadArray<PointArray>(), nullptr);
        const auto names = m.Read(u"Names").ReadArray<Utf8Values>();
        ASSERT_EQ(names->Count(), 2);
        EXPECT_EQ(names->Items(0), kChinese);
        // The name was written as a null QString. Qt treats null and empty strings as equal, so
        // this checks the text and not whether null was kept.
        EXPECT_EQ(names->Items(1), QString());

        const auto variants = m.Read(u"Variants").ReadArray<VariantValues>();
        ASSERT_EQ(variants->Count(), 11);
        EXPECT_TRUE(ROVariant::IsEmpty(variants->Items(0)));
        EXPECT_TRUE(ROVariant::IsNull(variants->Items(1)));
        // The type is checked besides the value because toInt would also convert from other number
        // types and hide a change from 32 to 64 bits.
        EXPECT_EQ(variants->Items(2).metaType(), QMetaType::fromType<qint32>());
        EXPECT_EQ(variants->Items(2).toInt(), -5);
        EXPECT_EQ(variants->Items(3).toLongLong(), kInt64Min);
        EXPECT_EQ(variants->Items(4).toDouble(), 0.25);
        EXPECT_EQ(variants->Items(5).value<ROCurrency>(), ROCurrency::fromRaw(kInt64Min));
        EXPECT_EQ(variants->Items(6).value<RODateTime>().toDateTime(), kOldDate.toDateTime());
        EXPECT_EQ(variants->Items(7).toString(), kBeyondGbk);
        EXPECT_EQ(variants->Items(8).metaType(), QMetaType::fromType<bool>());
        // A variant byte array, empty or not, is bytes and not null.
        EXPECT_EQ(variants->Items(9), QVariant(QByteArray("\0\x80\xFF", 3)));
        EXPECT_EQ(variants->Items(10).metaType(), QMetaType::fromType<QByteArray>());
        EXPECT_TRUE(variants->Items(10).toByteArray().isEmpty());

        EXPECT_TRUE(m.Read(u"NilBinary").ReadBinary().IsNil());
        const ROBinary empty = m.Read(u"EmptyBinary").ReadBinary();
        EXPECT_FALSE(empty.IsNil());
        EXPECT_TRUE(empty.Bytes().isEmpty());
        EXPECT_EQ(m.Read(u"Max").ReadInt64(), kInt64Max);
        EXPECT_TRUE(m.AtEnd());
    }
}

TEST(TROBinMessage, StringTravelsAsGbkAndLosesWhatGbkCannotHold)
{
    TROBinMessage m;
    m.InitializeRequestMessage(u"L"_qs, u"S"_qs, u"Op"_qs);
    m.Write(u"A").WriteAnsiString(QStringLiteral("中文😀"));
    const QByteArray bytes = m.Finalize();
    // Searching the raw bytes works because so short a message is not compressed. The two Chinese
    // characters take two bytes each, D6 D0 and CE C4, and the emoji, though two UTF-16 units
    // long, becomes a single question mark.
    EXPECT_TRUE(bytes.contains(QByteArray("\xD6\xD0\xCE\xC4?")));
    m.ReadFromStream(bytes);
    EXPECT_EQ(m.Read(u"A").ReadAnsiString(), QStringLiteral("中文?"));
}

TEST(TROBinMessage, ResponseEventAndClientId)
{
    const QUuid client = QUuid::createUuid();
    TROBinMessage m;
    m.SetClientID(client);
    m.InitializeResponseMessage(u"qzLibrary"_qs, u"LoginService"_qs, u"ClientLogin"_qs);
    m.Write(u"Result").WriteBoolean(true);
    m.Write(u"AErrorMessage").WriteAnsiString(QString());
    TROBinMessage in;
    in.ReadFromStream(m.Finalize());
    EXPECT_EQ(in.Kind(), TROBinMessage::MessageKind::Response);
    // InitializeResponseMessage was given "ClientLogin"; the suffix "Response" is added to the
    // name that travels.
    EXPECT_EQ(in.MessageName(), QStringLiteral("ClientLoginResponse"));
    EXPECT_EQ(in.ClientID(), client);
    EXPECT_TRUE(in.Read(u"Result").ReadBoolean());
    // Names are matched without regard to case.
    EXPECT_EQ(in.Read(u"aerrormessage").ReadAnsiString(), QString());

    // Starts a new message in the same object, dropping the response's parameters. Event names,
    // unlike response names, travel without a suffix.
    m.InitializeEventMessage(u"qzServerCoreLib"_qs, u"SendMessageSink"_qs, u"NotifyMessage"_qs);
    m.Write(u"AMessageXMLString").WriteAnsiString(QString());
    in.ReadFromStream(m.Finalize());
    EXPECT_EQ(in.Kind(), TROBinMessage::MessageKind::Event);
    EXPECT_EQ(in.InterfaceName(), QStringLiteral("SendMessageSink"));
    EXPECT_EQ(in.MessageName(), QStringLiteral("NotifyMessage"));
    EXPECT_EQ(in.Read(u"AMessageXMLString").ReadAnsiString(), QString());
}

TEST(TROBinMessage, ExceptionCarriesItsClassAndText)
{
    TROBinMessage m;
    m.InitializeExceptionMessage(u"qzLibrary"_qs, u"qzBillService"_qs, u"SaveBillData"_qs,
                                 u"EqzException"_qs, QStringLiteral("保存单据发生错误!"));
    // An exception message takes no parameters. The refused Write must leave the message intact,
    // since it is finalized right after.
    EXPECT_THROW(m.Write(u"X"), EROException);
    const QByteArray bytes = m.Finalize();
    SaveSeedMessage(bytes);
    TROBinMessage in;
    try {
        // Reading an exception message raises the server's error here, so the caller never gets to
        // the parameters. The kind is already set by then, which is why it can be checked after
        // the catch.
        in.ReadFromStream(bytes);
        FAIL() << "no exception";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EqzException"));
        EXPECT_EQ(e.Message(), QStringLiteral("保存单据发生错误!"));
    }
    EXPECT_EQ(in.Kind(), TROBinMessage::MessageKind::Exception);
    EXPECT_THROW(in.Read(u"Result"), EROException);
}

TEST(TROBinMessage, CompressesOnlyAboveTheThresholdAndWhenItHelps)
{
    // Writes one binary parameter, reads it back and returns whether it was compressed along with
    // the size of the message. The check inside is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    const auto make = [](const QByteArray &payload, bool use) {
        TROBinMessage m;
        m.SetUseCompression(use);
        m.InitializeRequestMessage(u"L"_qs, u"S"_qs, u"Op"_qs);
        m.Write(u"B").WriteBinary(ROBinary(payload));
        const QByteArray bytes = m.Finalize();
        TROBinMessage in;
        in.ReadFromStream(bytes);
        EXPECT_EQ(in.Read(u"B").ReadBinary().Bytes(), payload);
        return std::pair(in.Compressed(), bytes.size());
    };
    // The payload alone is as long as the threshold, and the parameter's name and type information
    // make the body a little longer, so it qualifies for compression. The 100-byte payload below
    // does not.
    const QByteArray repetitive(TROBinMessage::DefaultCompressionThreshold, 'a');
    EXPECT_FALSE(make(QByteArray(100, 'a'), true).first);
    const auto [compressed, size] = make(repetitive, true);
    EXPECT_TRUE(compressed);
    EXPECT_LT(size, 200);
    EXPECT_FALSE(make(repetitive, false).first);
    QByteArray noise(20000, Qt::Uninitialized);
    // The fixed seed gives the same noise on each run. The 20000 bytes are filled as 5000 words of
    // 32 bits, so the length has to stay a multiple of four.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    EXPECT_FALSE(make(noise, true).first); // would grow: stays stored
}

// One Binary parameter whose message is exactly `total` bytes long.
QByteArray messageOfSize(qint64 total, bool compress)
{
    TROBinMessage m;
    m.SetUseCompression(compress);
    m.InitializeRequestMessage(u"L"_qs, u"S"_qs, u"Op"_qs);
    m.Write(u"B").WriteBinary(ROBinary(QByteArray()));
    // An empty payload measures everything but the payload itself. This works because the length
    // field takes the same room whatever it holds: with an overhead of 60, for example, a total of
    // 10000 needs 9940 bytes of 'x'. With compression on, the total is the size before
    // compressing, and the returned message is shorter.
    const qint64 overhead = m.Finalize().size();
    m.InitializeRequestMessage(u"L"_qs, u"S"_qs, u"Op"_qs);
    m.Write(u"B").WriteBinary(ROBinary(QByteArray(total - overhead, 'x')));
    return m.Finalize();
}

// Checks each limit on both sides of its edge, for the reader, for FrameSize, which sees only the
// header, and for the writer.
TEST(TROBinMessage, SizeLimitIsExact)
{
    // The limit holds for the message as it travels: a compressed body may
    // take more once inflated.
    const qint64 limit = 10000;
    TROBinMessage in;
    in.SetMaxMessageSize(limit);
    const QByteArray atLimit = messageOfSize(limit, false);
    ASSERT_EQ(atLimit.size(), limit);
    EXPECT_NO_THROW(in.ReadFromStream(atLimit));
    EXPECT_EQ(TROBinMessage::FrameSize(QByteArrayView(atLimit).first(32), limit), limit);
    const QByteArray over = messageOfSize(limit + 1, false);
    EXPECT_THROW(in.ReadFromStream(over), EROMessageError);
    EXPECT_THROW(TROBinMessage::FrameSize(QByteArrayView(over).first(32), limit), EROMessageError);
    // About 200000 bytes before compression, twenty times the limit, yet under 1000 as it travels,
    // so the reader must accept it.
    const QByteArray packed = messageOfSize(20 * limit, true);
    ASSERT_LT(packed.size(), 1000);
    EXPECT_NO_THROW(in.ReadFromStream(packed));

    // Once inflated, a message may take 1 GiB (or its limit when that is
    // more): a header that claims more is refused before anything is
    // allocated.
    constexpr qint64 kInflated = qint64(1) << 30;
    QByteArray header = packed.first(32);
    // Writes the stored size at offset 24 and the inflated size at offset 28 of the shared header.
    // The returned view points into that header, so it must be used before the next claim
    // overwrites it.
    const auto claim = [&](quint32 stored, quint32 plain) {
        qToLittleEndian<quint32>(stored, header.data() + 24);
        qToLittleEndian<quint32>(plain, header.data() + 28);
        return QByteArrayView(header);
    };
    // The header's own 32 bytes count towards the limit, so a body of 1 GiB less 32 is the largest
    // that fits. The answer is the size as it travels, 32 + 2097152 bytes. The stored size is set
    // to 2 MiB so that the claimed growth is about 512 to 1 rather than something absurd.
    EXPECT_EQ(TROBinMessage::FrameSize(claim(2 << 20, kInflated - 32)), 32 + (2 << 20));
    try {
        TROBinMessage::FrameSize(claim(2 << 20, kInflated - 31));
        ADD_FAILURE() << "a body past the inflated limit was taken";
    } catch (const EROMessageError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("消息解压后超过 1073741824 字节的上限"))) << e.what();
    }
    // Counting the header this is 32 bytes past 1 GiB, but the given limit of 2 GiB is larger and
    // takes over.
    EXPECT_NO_THROW(TROBinMessage::FrameSize(claim(2 << 20, kInflated), 2 * kInflated));

    // The writer keeps to the same limits: a body that compresses below the
    // limit goes, the same uncompressed does not.
    const auto write = [&](qint64 bytes, bool compress) {
        TROBinMessage out;
        out.SetMaxMessageSize(limit);
        out.SetUseCompression(compress);
        out.InitializeRequestMessage(u"L"_qs, u"S"_qs, u"Op"_qs);
        out.Write(u"B").WriteBinary(ROBinary(QByteArray(bytes, 'x')));
        return out.Finalize();
    };
    EXPECT_LT(write(2 * limit, true).size(), limit);
    EXPECT_THROW(write(2 * limit, false), EROException);
}

// Reads the sample and answers the error text, or an empty text.
QString readError(const QByteArray &bytes)
{
    // Catches only EROMessageError. Anything else thrown while reading bad bytes escapes and fails
    // the test, so damaged input must end in this one kind of error.
    try {
        TROBinMessage m;
        m.ReadFromStream(bytes);
        readSample(m);
        return QString();
    } catch (const EROMessageError &e) {
        return e.Message();
    }
}

TEST(TROBinMessage, EveryTruncationIsRefused)
{
    for (bool compress : {false, true}) {
        const QByteArray bytes = writeSample(compress);
        // Shows first that the whole message reads without error; otherwise the refusals below
        // would prove nothing.
        ASSERT_TRUE(readError(bytes).isEmpty());
        for (qsizetype n = 0; n < bytes.size(); ++n)
            ASSERT_FALSE(readError(bytes.first(n)).isEmpty()) << n;
        // Header and body that agree with each other but end early.
        if (!compress)
            for (qsizetype n = 32; n < bytes.size(); ++n) {
                // Rewrites both size fields to match the shortened body, so the header check
                // passes and the parameters themselves must notice the missing data. At n = 32 the
                // body is empty. This works only uncompressed, where the stored and plain sizes
                // are equal.
                QByteArray cut = bytes.first(n);
                qToLittleEndian<quint32>(quint32(n - 32), cut.data() + 24);
                qToLittleEndian<quint32>(quint32(n - 32), cut.data() + 28);
                ASSERT_FALSE(readError(cut).isEmpty()) << n;
            }
    }
}

// Overwrites bytes in place and keeps the length, so the offsets after the patch stay valid. The
// range must lie inside the message. A patch given as a string literal ends at its first zero
// byte, so values containing zeros go through le32.
QByteArray patched(QByteArray bytes, qsizetype at, QByteArray with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

// Gives the four bytes of a size or count as they travel, lowest first: 3 becomes 03 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

TEST(TROBinMessage, BrokenHeadersAreRefused)
{
    // Each case changes one thing in a message that otherwise reads well, so a refusal can be put
    // down to that change. The "stored size" case claims 32 bytes too many by counting the header
    // as well, and "plain size" disagrees with the stored size of an uncompressed body.
    const QByteArray good = writeSample(false);
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"magic", patched(good, 0, "XZRO")},
        {"version", patched(good, 4, "\x02")},
        {"kind", patched(good, 5, "\x09")},
        {"flags", patched(good, 6, "\x80")},
        {"reserved", patched(good, 7, "\x01")},
        {"stored size", patched(good, 24, le32(quint32(good.size()))) },
        {"plain size", patched(good, 28, le32(5))},
        {"trailing byte", good + 'x'},
        {"compressed flag on plain body", patched(good, 6, "\x01")},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(readError(c.bytes).isEmpty()) << c.what;
}

TEST(TROBinMessage, BrokenCompressedBodiesAreRefused)
{
    const QByteArray good = writeSample(true);
    // The true inflated size, read from the header, so that the cases can miss it by exactly one
    // in either direction.
    const quint32 plain = qFromLittleEndian<quint32>(good.constData() + 28);
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"corrupted stream", patched(good, 40, "\xFF\xFF\xFF\xFF")},
        {"announces more", patched(good, 28, le32(plain + 1))},
        {"announces less", patched(good, 28, le32(plain - 1))},
        {"beyond any ratio", patched(good, 28, le32(60000000))},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(readError(c.bytes).isEmpty()) << c.what;
}

// A message whose only parameter "P" is written by the function.
template <class F>
QByteArray single(F write)
{
    TROBinMessage m;
    // Keeps the value's bytes in plain sight at the end of the message, so the tests can find a
    // field by counting back from the end.
    m.SetUseCompression(false);
    m.InitializeRequestMessage(u"L"_qs, u"S"_qs, u"Op"_qs);
    write(m.Write(u"P"));
    return m.Finalize();
}

template <class F>
QString errorOf(const QByteArray &bytes, F read)
{
    try {
        // Mirrors readError for a single parameter: the error text if the message or the value is
        // refused, an empty text if both are read.
        TROBinMessage m;
        m.ReadFromStream(bytes);
        read(m.Read(u"P"));
        return QString();
    } catch (const EROMessageError &e) {
        return e.Message();
    }
}

// Changes one tag, length or value at a time and, in most cases, looks for a word in the error
// text, so that the refusal is for the intended reason and not for a later mishap.
TEST(TROBinMessage, BadValuesAreRefusedWithAClearError)
{
    Int64Values ids;
    ids.Add(1);
    ids.Add(2);
    const QByteArray array = single([&](TROBinWriter &w) { w.WriteArray(&ids); });
    // Each of the two elements takes 9 bytes, a type tag and an 8-byte integer, and the 4-byte
    // count stands before them.
    const qsizetype countAt = array.size() - 2 * 9 - 4;
    const auto readIds = [](TROBinReader &r) { r.ReadArray<Int64Values>(); };
    EXPECT_TRUE(errorOf(array, readIds).isEmpty());
    EXPECT_TRUE(errorOf(patched(array, countAt, le32(0x7FFFFFFF)), readIds).contains(u"元素个数"));
    // Three elements of 9 bytes would need 27, and only 18 are left. The reader must object to the
    // count itself and not run into the end at the third element.
    EXPECT_TRUE(errorOf(patched(array, countAt, le32(3)), readIds).contains(u"元素个数"));
    // The last 9 bytes are the second element, so this replaces its type tag and leaves the first
    // element good.
    EXPECT_TRUE(errorOf(patched(array, array.size() - 9, "\x04"), readIds).contains(u"类型不符"));
    EXPECT_TRUE(errorOf(array, [](TROBinReader &r) { r.ReadArray<Utf8Values>(); }).contains(u"Int64Values"));

    const QByteArray text = single([](TROBinWriter &w) { w.WriteUtf8String(u"abc"_qs); });
    const auto readText = [](TROBinReader &r) { r.ReadUtf8String(); };
    // The value ends with a tag, a 4-byte length and the three letters, 8 bytes in all: the length
    // starts 7 from the end and the tag 8.
    EXPECT_FALSE(errorOf(patched(text, text.size() - 7, le32(0xFFFFFFFF)), readText).isEmpty());
    EXPECT_TRUE(errorOf(text, [](TROBinReader &r) { r.ReadAnsiString(); }).contains(u"类型不符"));
    EXPECT_TRUE(errorOf(patched(text, text.size() - 8, "\xC8"), readText).contains(u"未知的类型标记"));

    const QByteArray wide = single([](TROBinWriter &w) { w.WriteWideString(u"ab"_qs); });
    // Two UTF-16 units take 4 bytes, so the 4-byte length starts 8 from the end. The value put
    // there has just the top bit set, which would be negative if taken as a signed number.
    EXPECT_FALSE(errorOf(patched(wide, wide.size() - 8, le32(0x80000000)),
                         [](TROBinReader &r) { r.ReadWideString(); }).isEmpty());

    const QByteArray boolean = single([](TROBinWriter &w) { w.WriteBoolean(true); });
    EXPECT_TRUE(errorOf(patched(boolean, boolean.size() - 1, "\x02"), [](TROBinReader &r) { r.ReadBoolean(); })
                    .contains(u"布尔值"));
    const QByteArray color = single([](TROBinWriter &w) { w.WriteEnumerated(2); });
    EXPECT_TRUE(errorOf(patched(color, color.size() - 4, le32(3)),
                        [](TROBinReader &r) { r.ReadEnumerated(Color_EnumInfo); }).contains(u"Color"));
    const QByteArray decimal = single([](TROBinWriter &w) { w.WriteDecimal(RODecimal::fromString(u"1.5"_qs)); });
    EXPECT_FALSE(errorOf(patched(decimal, decimal.size() - 2, "\x1D"), [](TROBinReader &r) { r.ReadDecimal(); })
                     .isEmpty());
    const QByteArray variant = single([](TROBinWriter &w) { w.WriteVariant(QVariant(1)); });
    // An integer variant ends with its inner type tag and 4 bytes of value, so the tag is 5 from
    // the end.
    EXPECT_TRUE(errorOf(patched(variant, variant.size() - 5, "\x0A"), [](TROBinReader &r) { r.ReadVariant(); })
                    .contains(u"变体"));
    // Bytes in a variant announce no more than the message holds.
    const QByteArray bytes = single([](TROBinWriter &w) { w.WriteVariant(QVariant(QByteArray("ab"))); });
    // The 4-byte length stands before the two bytes "ab", 6 from the end; it now claims three
    // bytes where two are left.
    EXPECT_FALSE(errorOf(patched(bytes, bytes.size() - 6, le32(3)), [](TROBinReader &r) { r.ReadVariant(); })
                     .isEmpty());
}

TEST(TROBinMessage, StructuresOfAnotherClassOrShapeAreRefused)
{
    Point p;
    const QByteArray point = single([&](TROBinWriter &w) { w.WriteStruct(&p); });
    EXPECT_TRUE(errorOf(point, [](TROBinReader &r) { r.ReadStruct<Base>(); }).contains(u"Point"));
    // The field count follows the class name; claim one field more.
    const qsizetype countAt = point.indexOf("Point") + 5;
    EXPECT_TRUE(errorOf(patched(point, countAt, "\x03"), [](TROBinReader &r) { r.ReadStruct<Point>(); })
                    .contains(u"字段"));
    // The false name is as long as the true one, so any length before it still fits and only the
    // unknown class can be the reason for the refusal.
    EXPECT_TRUE(errorOf(patched(point, countAt - 5, "Pxint"), [](TROBinReader &r) { r.ReadStruct<Point>(); })
                    .contains(u"Pxint"));
}

// The class name in the message decides which class is created: an array declared for Base gives
// back a Derived with its own fields, next to a plain Base.
TEST(TROBinMessage, DerivedStructureTravelsWhereItsAncestorIsDeclared)
{
    BaseArray items;
    auto derived = std::make_unique<Derived>();
    derived->Alpha = kChinese;
    derived->Mid = kInt64Max;
    // The array takes over ownership here, so derived is null afterwards and must not be used
    // again.
    items.Add(std::move(derived));
    items.Add()->Zeta = 3;
    const QByteArray bytes = single([&](TROBinWriter &w) { w.WriteArray(&items); });
    TROBinMessage m;
    m.ReadFromStream(bytes);
    const auto read = m.Read(u"P").ReadArray<BaseArray>();
    ASSERT_EQ(read->Count(), 2);
    const auto *d = dynamic_cast<Derived *>(read->Items(0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Alpha, kChinese);
    EXPECT_EQ(d->Mid, kInt64Max);
    EXPECT_EQ(read->Items(1)->ClassName(), QStringLiteral("Base"));
    EXPECT_EQ(read->Items(1)->Zeta, 3);
}

TEST(TROBinMessage, NestingIsBounded)
{
    // Builds the given number of structures inside one another, each but the innermost holding an
    // array with one child. The raw pointer stays valid because every node is owned by the chain
    // hanging from root.
    const auto chain = [](int levels) {
        auto root = std::make_unique<Node>();
        Node *node = root.get();
        for (int i = 1; i < levels; ++i) {
            node->Children = std::make_unique<NodeArray>();
            node = node->Children->Add();
        }
        return single([&](TROBinWriter &w) { w.WriteStruct(root.get()); });
    };
    const auto readNode = [](TROBinReader &r) { r.ReadStruct<Node>(); };
    EXPECT_TRUE(errorOf(chain(32), readNode).isEmpty()); // 32 structures in 31 arrays
    // 33 structures in 32 arrays. The message is built before errorOf enters its try block, so an
    // error from the writer would fail the test; the refusal has to come from the reader.
    EXPECT_TRUE(errorOf(chain(33), readNode).contains(u"嵌套"));
    // Far past the limit, this shows that reading stops at the bound and does not recurse through
    // all 5000 levels.
    EXPECT_TRUE(errorOf(chain(5000), readNode).contains(u"嵌套"));
}

TEST(TROBinMessage, ParametersAreReadInOrderUnderTheirNames)
{
    const QByteArray bytes = single([](TROBinWriter &w) { w.WriteInteger(1); });
    TROBinMessage m;
    m.ReadFromStream(bytes);
    try {
        m.Read(u"Q");
        ADD_FAILURE() << "no error";
    } catch (const EROMessageError &e) {
        EXPECT_TRUE(e.Message().contains(u"参数应为 Q，实际为 P")) << e.what();
    }
    // Reading the same bytes again starts over at the first parameter, whatever the failed Read
    // above did.
    m.ReadFromStream(bytes);
    EXPECT_EQ(m.Read(u"P").ReadInteger(), 1);
    EXPECT_THROW(m.Read(u"P"), EROMessageError); // nothing left
}

// A thread keeps the names it met lately: names alike in length and at
// both ends, names of other scripts and long ones still read back as
// written, first and second time alike, and answers are named after them.
TEST(TROBinMessage, NamesReadBackAsWrittenWhateverTheyShare)
{
    const QString longName = QString(60, u'N') + u"End"_qs;
    // The two names with Aa and Bb agree in length, beginning and end and differ only in the
    // middle. The long pair has 63 and 64 characters, one being the start of the other.
    const QStringList names = {u"GetStoreHousesById"_qs, u"GetStoreHousesAaMiddleById"_qs, u"GetStoreHousesBbMiddleById"_qs,
                               u"A"_qs, u"B"_qs, u"ab"_qs, u"商品名称"_qs, u"商品名字"_qs, u"Größe"_qs, longName,
                               longName + u"s"_qs};
    // The first pass meets each name anew and the second meets it again, so a name confused with a
    // remembered one shows up in either.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString &name = names[i];
            TROBinMessage m;
            m.InitializeRequestMessage(u"Lib"_qs + name, name, name);
            m.Write(name).WriteInteger(int(i));
            TROBinMessage in;
            in.ReadFromStream(m.Finalize());
            EXPECT_EQ(in.LibraryName(), u"Lib"_qs + name);
            EXPECT_EQ(in.InterfaceName(), name);
            EXPECT_EQ(in.MessageName(), name);
            EXPECT_EQ(in.Read(name).ReadInteger(), int(i)) << qPrintable(name);

            m.InitializeResponseMessage(u"Lib"_qs, name, name);
            in.ReadFromStream(m.Finalize());
            EXPECT_EQ(in.MessageName(), name + u"Response"_qs);
        }
    }
}

// A thread writes its next message into the room of its last one only once
// nobody holds that one's bytes any more.
TEST(TROBinMessage, BytesKeptStayAsTheyWereWhileTheNextMessageIsWritten)
{
    TROBinMessage m;
    m.SetClientID(QUuid::createUuid());
    m.InitializeRequestMessage(u"Lib"_qs, u"Svc"_qs, u"First"_qs);
    m.Write(u"Value").WriteInteger(1);
    const QByteArray first = m.Finalize();
    // Built from pointer and length, this copies the bytes. A plain QByteArray copy would share
    // them with first, and both would change together, hiding an overwrite.
    const QByteArray copy(first.constData(), first.size());
    for (int i = 0; i < 3; ++i) {
        m.SetClientID(QUuid::createUuid());
        m.InitializeRequestMessage(u"Other"_qs, u"Service"_qs, u"Second"_qs);
        m.Write(u"Value").WriteInteger(2 + i);
        // This result is dropped at the end of each turn while first is still held, so later turns
        // may reuse the room of the previous message but not that of the first.
        const QByteArray next = m.Finalize();
        EXPECT_EQ(first, copy);
        TROBinMessage in;
        in.ReadFromStream(next);
        EXPECT_EQ(in.Read(u"Value").ReadInteger(), 2 + i);
    }
    TROBinMessage in;
    in.ReadFromStream(first);
    EXPECT_EQ(in.MessageName(), u"First"_qs);
    EXPECT_EQ(in.Read(u"Value").ReadInteger(), 1);
}

TEST(TROBinMessage, FrameSizeNeedsAWholeHeader)
{
    const QByteArray bytes = writeSample(true);
    // 32 bytes are enough to learn the length of the whole message, header included. For a
    // compressed message that is the size as it travels, not the inflated one.
    EXPECT_EQ(TROBinMessage::FrameSize(QByteArrayView(bytes).first(32)), bytes.size());
    EXPECT_THROW(TROBinMessage::FrameSize(QByteArrayView(bytes).first(31)), EROMessageError);
}

} // namespace

// A compressed body is held to the size its header announces: one that
// yields more is refused as larger, one that yields less as smaller, and a
// damaged stream as damaged.
TEST(TROBinMessage, AnInflatedBodyOtherThanAnnouncedIsRefusedForWhatItIs)
{
    // 20000 is the size before compression, so the announced body is 20000 - 32 = 19968 bytes, and
    // the cases below announce 19958 and 19978.
    const QByteArray packed = messageOfSize(20000, true);
    const quint32 plain = qFromLittleEndian<quint32>(packed.constData() + 28);
    const auto refusal = [](const QByteArray &bytes) {
        TROBinMessage in;
        try {
            in.ReadFromStream(bytes);
        } catch (const EROException &e) {
            return e.Message();
        }
        return QStringLiteral("(read)");
    };
    const auto announcing = [&](quint32 size) {
        // Works on a copy; writing through data() detaches it, so packed stays good for the next
        // case.
        QByteArray bytes = packed;
        qToLittleEndian<quint32>(size, bytes.data() + 28);
        return bytes;
    };
    // After the reader's "远程消息格式错误：".
    EXPECT_EQ(refusal(announcing(plain - 10)).section(u'：', 1),
              QStringLiteral("解压后的数据超过消息头声明的%1字节").arg(plain - 10));
    EXPECT_EQ(refusal(announcing(plain + 10)).section(u'：', 1),
              QStringLiteral("解压后的数据只有%1字节，少于消息头声明的%2字节").arg(plain).arg(plain + 10));
    QByteArray damaged = packed;
    // XOR with a nonzero value is sure to change the byte, whatever it was. The size in the header
    // stays right, so only the damage itself can be reported.
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x5a); // the stream's checksum
    EXPECT_EQ(refusal(damaged).section(u'：', 1), QStringLiteral("压缩数据已损坏或不完整"));
}
