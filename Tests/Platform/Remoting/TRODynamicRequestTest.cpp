// Calls by service and operation name over 127.0.0.1: what they put on the
// wire (the generated proxy's request, byte for byte), what they read back,
// and the answers they refuse.

#include "RecordingChannel.h"
#include "RemoteRefusal.h"
#include "RemotingTestServer.h"
#include "TRODynamicRequest.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::RecordingChannel;

const QString kPartlyGbk = QStringLiteral("堃𠀀"); // GBK holds the first, not the second
// 2199023255559, too large for 32 bits: a value cut down to its low half would come back as 7.
const qint64 kBigId = (qint64(1) << 41) + 7;
// A leap day with half a second in it, so a loss of the date, the time or the milliseconds shows
// in the comparison.
const RODateTime kLeapSecond = RODateTime::fromDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 500));

// The service name is passed on as given, so a test can use another case than the definition's.
// The definition is parsed here on each call, which is cheap after the first because a document is
// read once per process.
std::shared_ptr<TRORemoteService> remoteService(std::shared_ptr<TROTransportChannel> channel,
                                                const QString &name = QStringLiteral("TestService"))
{
    return std::make_shared<TRORemoteService>(name, std::move(channel),
                                              TRODefinition::Parse(RemotingTestLib::Definition()));
}

// Sets EchoScalars' parameters by name in any order, names in any case.
void setScalars(TRODynamicRequest &r)
{
    // The member is given by name, in lower case, and set first although AColor is the operation's
    // last parameter: the order on the wire must come from the definition, not from the order of
    // these calls.
    r.ParamByName(u"acolor").SetValue(QStringLiteral("blue"));
    // The same text goes into three string types. Only AString loses a character, which is what
    // the round trip below tells apart.
    r.ParamByName(u"ASTRING").SetValue(kPartlyGbk);
    r.ParamByName(u"AUtf8").SetValue(kPartlyGbk);
    r.ParamByName(u"AWide").SetValue(kPartlyGbk);
    r.ParamByName(u"AXml").SetValue(QStringLiteral("<a>文</a>"));
    r.ParamByName(u"AInteger").SetValue(-7);
    r.ParamByName(u"AInt64").SetValue(kBigId);
    r.ParamByName(u"ADouble").SetValue(0.125);
    r.ParamByName(u"ACurrency").SetValue(QVariant::fromValue(ROCurrency::fromRaw(-123456789)));
    r.ParamByName(u"ADateTime").SetValue(QVariant::fromValue(kLeapSecond));
    r.ParamByName(u"ABoolean").SetValue(true);
    // The length is spelled out because the first byte is zero; without it the array would end
    // there and be empty.
    r.ParamByName(u"AVariant").SetValue(QByteArray("\0\xFF", 2));
    r.ParamByName(u"ADecimal").SetValue(QVariant::fromValue(RODecimal::fromString(QStringLiteral("-1.05"))));
    // An empty binary that is not nil. The two are different values, and the receiver checks that
    // the difference survives.
    r.ParamByName(u"ABinary").SetValue(QVariant::fromValue(ROBinary(QByteArray())));
    r.ParamByName(u"AGuid").SetValue(QUuid::fromString(QLatin1StringView("{0D6C3B8E-2F1A-4C55-9E07-5B2A7D1C9F10}")));
}

class TRODynamicRequestTest : public RemotingServerFixture
{
protected:
    std::shared_ptr<TRORemoteService> service() { return remoteService(NewChannel()); }
};

TEST_F(TRODynamicRequestTest, EveryWireTypeGoesByNameAndComesBack)
{
    TRODynamicRequest r(service());
    r.SetMethodName(QStringLiteral("echoScalars"));
    // The name set in another case is replaced by the definition's spelling.
    EXPECT_EQ(r.MethodName(), QStringLiteral("EchoScalars"));
    setScalars(r);
    r.Execute();

    // Takes ownership of the answered structure out of the parameter; the reference below is valid
    // for as long as this pointer holds it.
    const std::unique_ptr<TROComplexType> answer = r.Result()->TakeComplex();
    ASSERT_TRUE(answer);
    // An unchecked cast: it relies on the definition giving AllTypes as this operation's result.
    const auto &all = static_cast<const AllTypes &>(*answer);
    // The second character has no GBK code and turns into one question mark, although it takes two
    // UTF-16 units in the QString.
    EXPECT_EQ(all.AString, QStringLiteral("堃?"));
    EXPECT_EQ(all.AUtf8, kPartlyGbk);
    EXPECT_EQ(all.AWide, kPartlyGbk);
    EXPECT_EQ(all.AXml, QStringLiteral("<a>文</a>"));
    EXPECT_EQ(all.AInteger, -7);
    EXPECT_EQ(all.AInt64, kBigId);
    // 0.125 is an exact binary fraction, so comparing for equality is sound.
    EXPECT_EQ(all.ADouble, 0.125);
    EXPECT_EQ(all.ACurrency, ROCurrency::fromRaw(-123456789));
    EXPECT_EQ(all.ADateTime, kLeapSecond);
    EXPECT_TRUE(all.ABoolean);
    EXPECT_EQ(all.AVariant, QVariant(QByteArray("\0\xFF", 2)));
    EXPECT_EQ(all.ADecimal, RODecimal::fromString(QStringLiteral("-1.05")));
    // Both checks are needed: a nil binary would also have no bytes.
    EXPECT_FALSE(all.ABinary.IsNil());
    EXPECT_TRUE(all.ABinary.Bytes().isEmpty());
    EXPECT_EQ(all.AColor, Color::Blue);
    // The answer was handed over; the parameter holds nothing more.
    EXPECT_EQ(r.Result()->AsComplex(), nullptr);
}

TEST_F(TRODynamicRequestTest, InOutAndOutParametersAreReadBackAfterTheResult)
{
    TRODynamicRequest r(service());
    r.SetMethodName(QStringLiteral("Exchange"));
    Point point;
    point.X = 41;
    Int64Values ids;
    ids.Add(kBigId);
    r.ParamByName(u"AText").SetValue(QStringLiteral("问"));
    r.ParamByName(u"ANumber").SetValue(kBigId);
    // A raw pointer leaves the structure with the caller. The answer is put in an object of the
    // request's own, so X is 42 there and still 41 here.
    r.ParamByName(u"APoint").SetAsComplex(&point);
    // The cast matters: QVariant stores the exact static type, and the value has to arrive as a
    // TROArray pointer, not as a pointer to the derived class.
    r.ParamByName(u"AIds").SetValue(QVariant::fromValue(static_cast<TROArray *>(&ids)));
    r.ParamByName(u"AData").SetValue(QByteArray("abc"));
    r.Execute();
    EXPECT_EQ(r.ParamByName(u"AText").Value().toString(), QStringLiteral("问！"));
    EXPECT_EQ(r.ParamByName(u"ANumber").Value().toLongLong(), -kBigId);
    EXPECT_EQ(static_cast<const Point *>(r.ParamByName(u"APoint").AsComplex())->X, 42);
    EXPECT_EQ(point.X, 41) << "the caller's structure is not written";
    const auto *answered = static_cast<const Int64Values *>(r.ParamByName(u"AIds").AsArray());
    // One id was sent and two come back, the original still in front. The count is fatal because
    // an item is read next.
    ASSERT_EQ(answered->Count(), 2);
    EXPECT_EQ(answered->Items(0), kBigId);
    // Set as a QByteArray but read back as an ROBinary, the type the answer leaves in the
    // parameter.
    EXPECT_EQ(r.ParamByName(u"AData").Value().value<ROBinary>().Bytes(), QByteArray("cba"));

    // Out parameters start nil and empty whatever they held.
    r.SetMethodName(QStringLiteral("OutOnly"));
    // The same request object now serves another operation; AText here is OutOnly's parameter, not
    // the one Exchange filled.
    r.ParamByName(u"AText").SetValue(QStringLiteral("旧"));
    // The unique_ptr overload hands the structure over, unlike the raw pointer used for Exchange.
    r.ParamByName(u"APoint").SetAsComplex(std::make_unique<Point>());
    r.Execute();
    EXPECT_EQ(r.ParamByName(u"AText").Value().toString(), QStringLiteral("出"));
    // An enumeration is read back as its ordinal, though it may be set by member name.
    EXPECT_EQ(r.ParamByName(u"AColor").Value().toInt(), int(Color::Green));
    EXPECT_EQ(static_cast<const Point *>(r.ParamByName(u"APoint").AsComplex())->Label, QStringLiteral("点"));
    const std::unique_ptr<TROComplexType> taken = r.ParamByName(u"APoint").TakeComplex();
    EXPECT_TRUE(taken);

    // An ancestor's operation, through the service that inherits it.
    r.SetMethodName(QStringLiteral("ping"));
    r.ParamByName(u"AText").SetValue(QStringLiteral("乒"));
    r.Execute();
    EXPECT_EQ(r.Result()->Value().toString(), QStringLiteral("pong:乒"));
}

TEST_F(TRODynamicRequestTest, ServerExceptionsAndUnknownNames)
{
    TRODynamicRequest r(service());
    r.SetMethodName(QStringLiteral("Fail"));
    r.ParamByName(u"AMessage").SetValue(QStringLiteral("不行"));
    EXPECT_EQ(RemoteRefusal([&] { r.Execute(); }), QStringLiteral("不行"));

    // Keeps what is sent, so the last check can show that each refusal from here on happened
    // before anything reached the channel.
    const auto channel = std::make_shared<RecordingChannel>();
    TRODynamicRequest quiet(remoteService(channel));
    EXPECT_THROW(quiet.SetMethodName(QStringLiteral("Nothing")), EROException);
    // The failed SetMethodName just above left no operation behind, so there is nothing to
    // execute.
    EXPECT_THROW(quiet.Execute(), EROException) << "no operation set";
    quiet.SetMethodName(QStringLiteral("Ping"));
    EXPECT_THROW(quiet.ParamByName(u"ANothing"), EROException);
    // The misfit is accepted here and refused when the request is executed. An unknown enumeration
    // member, by contrast, is refused by SetValue itself.
    quiet.ParamByName(u"AText").SetValue(QVariant::fromValue(static_cast<TROArray *>(nullptr)));
    EXPECT_THROW(quiet.Execute(), EROException) << "a text takes no array";
    quiet.SetMethodName(QStringLiteral("EchoScalars"));
    EXPECT_THROW(quiet.ParamByName(u"AColor").SetValue(QStringLiteral("Purple")), EROException);
    EXPECT_TRUE(channel->requests.isEmpty());
}

// The request of a call by name and of the generated proxy are the same
// bytes: the same names in the same order, the same types and values.
TEST(TRODynamicRequestWire, PutsOnTheWireWhatTheGeneratedProxyPuts)
{
    // Both callers share this channel: requests[0] is the proxy's, requests[1] the call by name.
    const auto channel = std::make_shared<RecordingChannel>();
    // Takes the names from the request so that the answer fits the call. A nil structure is
    // enough, because only the requests are compared.
    channel->SetAnswer([](TROBinMessage &request, TROBinMessage &answer) {
        answer.InitializeResponseMessage(request.LibraryName(), request.InterfaceName(), request.MessageName());
        answer.Write(u"Result").WriteStruct(nullptr);
    });
    TTestService_Proxy proxy(std::make_shared<TROBinMessage>(), channel);
    proxy.EchoScalars(kPartlyGbk, kPartlyGbk, kPartlyGbk, QStringLiteral("<a>文</a>"), -7, kBigId, 0.125,
                      ROCurrency::fromRaw(-123456789), kLeapSecond, true, QVariant(QByteArray("\0\xFF", 2)),
                      RODecimal::fromString(QStringLiteral("-1.05")), ROBinary(QByteArray()),
                      QUuid::fromString(QLatin1StringView("{0D6C3B8E-2F1A-4C55-9E07-5B2A7D1C9F10}")), Color::Blue);
    // Service and operation are both given in the wrong case; the bytes can match only if the
    // definition's spelling is what gets written.
    TRODynamicRequest r(remoteService(channel, QStringLiteral("testservice")));
    r.SetMethodName(QStringLiteral("ECHOSCALARS"));
    setScalars(r);
    r.Execute();
    ASSERT_EQ(channel->requests.size(), 2);
    EXPECT_EQ(channel->requests[1], channel->requests[0]);
    // Equal bytes show that the two agree; this shows which names they agree on.
    EXPECT_EQ(TestSupport::DescribeMessage(channel->requests[1]).first(),
              QStringLiteral("RemotingTestLib.TestService.EchoScalars"));
}

// Answers that do not fit the operation's definition are refused as
// message errors, by the generated proxy and by the call by name alike.
TEST(TRODynamicRequestWire, AnswersThatDoNotFitTheDefinitionAreRefused)
{
    using Build = std::function<void(TROBinMessage &)>;
    // Returns a function that starts an answer to the named operation. It keeps the bare pointer,
    // which is fine for the string literals passed here.
    const auto response = [](const char *name) {
        return [name](TROBinMessage &m) {
            m.InitializeResponseMessage(u"RemotingTestLib"_qs, u"TestService"_qs, QString::fromLatin1(name));
        };
    };
    const struct
    {
        const char *what;
        Build build;
    } cases[] = {
        {"no result", response("Ping")},
        {"a result of another type",
         [&](TROBinMessage &m) {
             // Each builder starts with a proper header and then goes wrong in one respect, so the
             // refusal can be traced to that respect.
             response("Ping")(m);
             m.Write(u"Result").WriteInteger(1);
         }},
        {"a parameter more",
         [&](TROBinMessage &m) {
             response("Ping")(m);
             m.Write(u"Result").WriteUtf8String(u"pong"_qs);
             m.Write(u"Extra").WriteInteger(1);
         }},
        {"the answer of another operation",
         [&](TROBinMessage &m) {
             // The result is what Ping would return; the header names NoParams.
             response("NoParams")(m);
             m.Write(u"Result").WriteUtf8String(u"pong"_qs);
         }},
        {"a request instead of an answer",
         [](TROBinMessage &m) {
             // Carries the result a proper answer would have, but is started as a request.
             m.InitializeRequestMessage(u"RemotingTestLib"_qs, u"TestService"_qs, u"PingResponse"_qs);
             m.Write(u"Result").WriteUtf8String(u"pong"_qs);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh channel for each case, used by the proxy first and then by the call by name,
        // which get the same unfit answer.
        const auto channel = std::make_shared<RecordingChannel>();
        channel->SetAnswer([&](TROBinMessage &, TROBinMessage &answer) { c.build(answer); });
        TTestService_Proxy proxy(std::make_shared<TROBinMessage>(), channel);
        // The specific type is demanded: a failure of another kind would not show that the answer
        // itself was refused.
        EXPECT_THROW(proxy.Ping(u"x"_qs), EROMessageError);
        TRODynamicRequest r(remoteService(channel));
        r.SetMethodName(QStringLiteral("Ping"));
        EXPECT_THROW(r.Execute(), EROMessageError);
    }
}

// A failed dispatch leaves the proxy's message clean for its next call, and
// what an Out parameter held before the call is gone.
TEST(TRODynamicRequestWire, AFailedDispatchLeavesTheMessageCleanAndOutObjectsNil)
{
    const auto channel = std::make_shared<RecordingChannel>();
    // Throwing in place of an answer plays a transport that fails after the request was built.
    channel->SetAnswer([](TROBinMessage &, TROBinMessage &) { throw EROException(u"网络断了"_qs); });
    TTestService_Proxy proxy(std::make_shared<TROBinMessage>(), channel);
    // The variables start with old values, so the checks can tell which ones the call resets
    // before it dispatches.
    QString text = QStringLiteral("旧");
    Color color = Color::Blue;
    RODateTime date = kLeapSecond;
    ROBinary data(QByteArray("x"));
    auto point = std::make_unique<Point>();
    EXPECT_THROW(proxy.OutOnly(text, color, date, data, point), EROException);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(data.IsNil());
    EXPECT_EQ(point, nullptr);
    EXPECT_EQ(color, Color::Blue) << "scalars are untouched until read";
    // No kind and nothing left to read: the request that failed must not leak into the next call
    // on this message.
    EXPECT_EQ(proxy.Message().Kind(), TROBinMessage::MessageKind::None);
    EXPECT_TRUE(proxy.Message().AtEnd());

    TRODynamicRequest r(remoteService(channel));
    r.SetMethodName(QStringLiteral("OutOnly"));
    r.ParamByName(u"APoint").SetAsComplex(std::make_unique<Point>());
    r.ParamByName(u"AData").SetValue(QByteArray("x"));
    EXPECT_THROW(r.Execute(), EROException);
    // The structure handed over above is released even though no answer came, so a caller can't
    // mistake it for one.
    EXPECT_EQ(r.ParamByName(u"APoint").AsComplex(), nullptr);
    EXPECT_TRUE(ROVariant::IsEmpty(r.ParamByName(u"AData").Value()));
}

} // namespace
