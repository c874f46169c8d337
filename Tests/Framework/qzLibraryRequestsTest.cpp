// The exact requests of the main library's operations, as the typed proxies
// (through ServiceProxy) and the calls by name make them: the same names,
// spelled as the definition spells them, in definition order, with the same
// types and values; and what each reads from the answer.

#include "ClientRemotingFixture.h"
#include "RecordingChannel.h"

#include "TRODynamicRequest.h"
#include "qzDynamicRequest.h"

namespace {

using TestSupport::DescribeMessage;
using TestSupport::RecordingChannel;

// Wider than 32 bits: 2^41 + 11 is 2199023255563, and its low 32 bits alone are 11. An id cut to
// an int on the way would fail the comparisons, where a small one would pass unnoticed.
const qint64 kBigBillId = (qint64(1) << 41) + 11;

// One operation, called twice against the same scripted answer: first through the typed proxy,
// then by name. Each of the two calls must send exactly one request, because the loop below
// expects two and compares them. The answer function therefore runs twice and must write the same
// values both times.
struct RequestCase
{
    const char *service;
    const char *operation;
    // Parameters that only come back are left out: NewBill's ABillInfo is in the answer and not in
    // these lines. Empty for an operation that sends no parameters.
    QStringList request; // after "qzLibrary.<service>.<operation>"
    std::function<void(TROBinMessage &answer)> answer;
    std::function<void()> typed;
    std::function<void(TRODynamicRequest &)> byName;
};

// Two names, which is what the expected "StringArray[2]" lines count; a name added here changes
// those lines too.
std::unique_ptr<StringArray> tableNames()
{
    auto names = std::make_unique<StringArray>();
    names->Add(QStringLiteral("Bill"));
    names->Add(QStringLiteral("BillDetail"));
    return names;
}

std::unique_ptr<BillInfo> billInfo()
{
    auto info = std::make_unique<BillInfo>();
    info->BillId = kBigBillId;
    info->BillCode = QStringLiteral("XSD-001");
    return info;
}

TEST(qzLibraryRequests, TheTypedProxyAndTheCallByNameSendTheSameRequest)
{
    // The array stays owned here and is lent to the calls. Some lambdas below capture names by
    // reference, so the table of cases must stay a local of this test and not become static.
    const std::unique_ptr<StringArray> tables = tableNames();
    const StringArray &names = *tables;
    const RequestCase cases[] = {
        {"qzBillService", "NewBill",
         {u"ABillTypeCode: String \"XSD\""_qs, u"aTableNameArray: Array StringArray[2]"_qs},
         [](TROBinMessage &a) {
             a.Write(u"Result").WriteBinary(ROBinary(QByteArray("stream")));
             a.Write(u"ABillInfo").WriteStruct(billInfo().get());
         },
         [&] {
             auto info = std::make_unique<BillInfo>();
             const ROBinary result = ServiceProxy().GetBillService()->NewBill(u"XSD"_qs, info, &names);
             EXPECT_EQ(result.Bytes(), QByteArray("stream"));
             ASSERT_TRUE(info);
             EXPECT_EQ(info->BillId, kBigBillId);
         },
         [&](TRODynamicRequest &r) {
             // Letter case does not matter in finding a parameter: "abilltypecode" finds
             // ABillTypeCode. The request must still carry the definition's spelling, which the
             // comparison with the typed request checks.
             r.ParamByName(u"abilltypecode").SetValue(u"XSD"_qs);
             r.ParamByName(u"ATABLENAMEARRAY").SetAsArray(&names);
             r.Execute();
             EXPECT_EQ(r.Result()->Value().value<ROBinary>().Bytes(), QByteArray("stream"));
             EXPECT_EQ(static_cast<const BillInfo *>(r.ParamByName(u"ABillInfo").AsComplex())->BillCode,
                       u"XSD-001"_qs);
         }},
        {"qzBaseInfoService", "GetPartnerFinanceInfo",
         {u"APartnerId: Int64 %1"_qs.arg(kBigBillId), u"AShopId: Int64 2"_qs, u"AReceive: Currency 1.5000"_qs,
          u"APay: Currency 0.0000"_qs, u"ARemain: Currency -0.0001"_qs},
         [](TROBinMessage &a) {
             // Raw values count ten-thousandths, so 100000 is 10.0000. All three amounts differ
             // from those the calls send; a parameter left as it was sent would show.
             a.Write(u"AReceive").WriteCurrency(ROCurrency::fromRaw(100000));
             a.Write(u"APay").WriteCurrency(ROCurrency::fromRaw(200000));
             a.Write(u"ARemain").WriteCurrency(ROCurrency::fromRaw(-100000));
         },
         [] {
             // Raw 15000 is sent as 1.5000, the untouched pay as 0.0000 and raw -1 as -0.0001, the
             // smallest step below zero, which rounding to two decimals would lose.
             ROCurrency receive = ROCurrency::fromRaw(15000), pay, remain = ROCurrency::fromRaw(-1);
             ServiceProxy().GetBaseInfoService()->GetPartnerFinanceInfo(kBigBillId, 2, receive, pay, remain);
             EXPECT_EQ(receive, ROCurrency::fromRaw(100000));
             EXPECT_EQ(pay, ROCurrency::fromRaw(200000));
             EXPECT_EQ(remain, ROCurrency::fromRaw(-100000));
         },
         [](TRODynamicRequest &r) {
             r.ParamByName(u"APartnerId").SetValue(kBigBillId);
             // An int given here must still leave as Int64, and the double 1.5 below as Currency
             // 1.5000: the parameter's defined type decides, not the value's.
             r.ParamByName(u"AShopId").SetValue(2);
             r.ParamByName(u"AReceive").SetValue(1.5);
             r.ParamByName(u"APay").SetValue(QVariant::fromValue(ROCurrency()));
             r.ParamByName(u"ARemain").SetValue(QVariant::fromValue(ROCurrency::fromRaw(-1)));
             r.Execute();
             EXPECT_EQ(r.ParamByName(u"ARemain").Value().value<ROCurrency>(), ROCurrency::fromRaw(-100000));
         }},
        {"qzQueryService", "CheckStockWarn",
         {u"AShopId: Int64 2"_qs},
         [](TROBinMessage &a) {
             a.Write(u"ACount").WriteInteger(3);
             a.Write(u"AStoreHouseId").WriteInt64(kBigBillId);
         },
         [] {
             // Both start at -1, which the answer does not hold, so the checks cannot pass on
             // leftovers. Neither is in the request, which has just AShopId.
             qint32 count = -1;
             qint64 storeHouse = -1;
             ServiceProxy().GetQueryService()->CheckStockWarn(2, count, storeHouse);
             EXPECT_EQ(count, 3);
             EXPECT_EQ(storeHouse, kBigBillId);
         },
         [](TRODynamicRequest &r) {
             r.ParamByName(u"AShopId").SetValue(2);
             r.Execute();
             EXPECT_EQ(r.ParamByName(u"ACount").Value().toInt(), 3);
             EXPECT_EQ(r.ParamByName(u"AStoreHouseId").Value().toLongLong(), kBigBillId);
         }},
        {"LoginService", "ClientLogin",
         {u"AUserId: String \"0\""_qs, u"APassword: String \"888888\""_qs,
          u"AConnectionName: String \"演示账套\""_qs, u"AErrorMessage: String \"旧\""_qs},
         [](TROBinMessage &a) {
             a.Write(u"Result").WriteBoolean(true);
             a.Write(u"AErrorMessage").WriteAnsiString(QString());
         },
         [] {
             // AErrorMessage travels in both directions: it is sent as "旧", and the empty text of
             // the answer must replace it instead of being taken for no value.
             QString error = QStringLiteral("旧");
             EXPECT_TRUE(ServiceProxy().GetService<ILoginService>()->ClientLogin(u"0"_qs, u"888888"_qs,
                                                                                 u"演示账套"_qs, error));
             EXPECT_TRUE(error.isEmpty());
         },
         [](TRODynamicRequest &r) {
             r.ParamByName(u"AUserId").SetValue(u"0"_qs);
             r.ParamByName(u"APassword").SetValue(u"888888"_qs);
             r.ParamByName(u"AConnectionName").SetValue(u"演示账套"_qs);
             r.ParamByName(u"AErrorMessage").SetValue(u"旧"_qs);
             r.Execute();
             EXPECT_EQ(r.Result()->Value(), QVariant(true));
         }},
        {"qzBaseInfoService", "ReCalcAccount", {}, [](TROBinMessage &) {},
         [] { ServiceProxy().GetBaseInfoService()->ReCalcAccount(); }, [](TRODynamicRequest &r) { r.Execute(); }},
        {"qzBillService", "PrevBillId",
         {u"ABillId: Int64 %1"_qs.arg(kBigBillId), u"ABillTypecode: String \"XSD\""_qs},
         [](TROBinMessage &a) { a.Write(u"Result").WriteInt64(kBigBillId - 1); },
         [] { EXPECT_EQ(ServiceProxy().GetBillService()->PrevBillId(kBigBillId, u"XSD"_qs), kBigBillId - 1); },
         [](TRODynamicRequest &r) {
             r.ParamByName(u"ABillId").SetValue(kBigBillId);
             // PrevBillId's definition spells this parameter ABillTypecode, with a small c, while
             // NextBillId's has ABillTypeCode. The name asked for here has the capital, yet the
             // request must keep the small one.
             r.ParamByName(u"ABillTypeCode").SetValue(u"XSD"_qs);
             r.Execute();
             EXPECT_EQ(r.Result()->Value().toLongLong(), kBigBillId - 1);
         }},
        {"qzBillService", "NextBillId",
         {u"ABillId: Int64 %1"_qs.arg(kBigBillId), u"ABillTypeCode: String \"XSD\""_qs},
         [](TROBinMessage &a) { a.Write(u"Result").WriteInt64(kBigBillId + 1); },
         [] { EXPECT_EQ(ServiceProxy().GetBillService()->NextBillId(kBigBillId, u"XSD"_qs), kBigBillId + 1); },
         [](TRODynamicRequest &r) {
             r.ParamByName(u"ABillId").SetValue(kBigBillId);
             r.ParamByName(u"abilltypecode").SetValue(u"XSD"_qs);
             r.Execute();
         }},
        {"qzBaseInfoService", "GetCompanyReport", {},
         [](TROBinMessage &a) {
             CompanyReport report;
             report.GoodsTotal = 42;
             a.Write(u"Result").WriteStruct(&report);
         },
         [] {
             const std::unique_ptr<CompanyReport> report = ServiceProxy().GetBaseInfoService()->GetCompanyReport();
             ASSERT_TRUE(report);
             EXPECT_EQ(report->GoodsTotal, 42);
         },
         [](TRODynamicRequest &r) {
             r.Execute();
             ASSERT_TRUE(r.Result()->AsComplex());
             EXPECT_EQ(r.Result()->AsComplex()->ClassName(), u"CompanyReport"_qs);
         }},
        {"qzSystemService", "GetPermit",
         {u"AUserId: Int64 10101"_qs, u"ATableNameArray: Array StringArray[2]"_qs},
         [](TROBinMessage &a) { a.Write(u"Result").WriteBinary(ROBinary()); },
         [&] {
             EXPECT_TRUE(ServiceProxy().GetService<IqzSystemService>()->GetPermit(10101, &names).IsNil());
         },
         [&](TRODynamicRequest &r) {
             r.ParamByName(u"AUserId").SetValue(10101);
             r.ParamByName(u"aTableNameArray").SetAsArray(&names);
             r.Execute();
         }},
    };
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.operation);
        // A new channel for each case starts with no recorded requests, so indexes 0 and 1 below
        // are this case's typed call and its call by name.
        const auto recording = std::make_shared<RecordingChannel>();
        recording->SetAnswer([&](TROBinMessage &request, TROBinMessage &answer) {
            RecordingChannel::EmptyResponse(request, answer);
            c.answer(answer);
        });
        UseChannel(recording);
        c.typed();
        TRODynamicRequest r(GetRemoteService(QString::fromLatin1(c.service)));
        // In lower case, "newbill" must still be sent as "NewBill", since the request by name is
        // compared with the typed one.
        r.SetMethodName(QString::fromLatin1(c.operation).toLower());
        c.byName(r);
        ASSERT_EQ(recording->requests.size(), 2);
        QStringList expected{u"qzLibrary.%1.%2"_qs.arg(QLatin1StringView(c.service), QLatin1StringView(c.operation))};
        // The first request is compared with the expected text; the second is held against the
        // first as recorded, so a difference that the description leaves out is found too.
        EXPECT_EQ(DescribeMessage(recording->requests[0]), expected + c.request);
        EXPECT_EQ(recording->requests[1], recording->requests[0]);
    }
    ForgetChannel();
}

// Arguments of a call by name go as the system's conversions send them: a
// wide character as its code, a character as a text of one, a pointer of
// no remote kind as null, a stream in a variant as bytes.
TEST(qzLibraryRequests, ArgumentsOfACallByNameAreConverted)
{
    const auto recording = std::make_shared<RecordingChannel>();
    recording->SetAnswer([](TROBinMessage &request, TROBinMessage &answer) {
        RecordingChannel::EmptyResponse(request, answer);
        answer.Write(u"Result").WriteBinary(ROBinary());
    });
    UseChannel(recording);
    // Any valid address will do for the void pointer: it is not null itself, and must still be
    // sent as null.
    int somewhere = 0;
    const struct
    {
        QVariant argument;
        // The line expected for the third parameter. The wide character's line is built from its
        // code: 堃 is U+5803, so it reads "Variant int 22531".
        QString sent;
    } cases[] = {
        {QVariant(QChar(u'堃')), u"AQueryCondition: Variant int %1"_qs.arg(int(u'堃'))},
        {QVariant::fromValue('k'), u"AQueryCondition: Variant QString k"_qs},
        {QVariant::fromValue(static_cast<void *>(&somewhere)), u"AQueryCondition: Variant null"_qs},
        {QVariant::fromValue(static_cast<QObject *>(nullptr)), u"AQueryCondition: Variant null"_qs},
        {QVariant(), u"AQueryCondition: Variant empty"_qs},
        {QVariant(QByteArray("ab")), u"AQueryCondition: Variant QByteArray ab"_qs},
    };
    // One object serves all the calls, so a value kept from the case before would show in the next
    // request.
    TqzDynamicRequest request;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        request.CallFunc(u"qzBaseInfoService"_qs, u"GetBaseInfoPrintData"_qs, {u"PRINT_PARTNER"_qs, 1, c.argument, u"NAME_"_qs});
        EXPECT_EQ(DescribeMessage(recording->requests.last()).value(3), c.sent);
    }
    ForgetChannel();
}

// An Out structure is nil before the request goes, so that a failed call
// leaves no stale object; the message is clean for the proxy's next call.
TEST(qzLibraryRequests, AFailedCallLeavesNoOutObjectAndACleanMessage)
{
    const auto recording = std::make_shared<RecordingChannel>();
    // The channel has recorded the request by the time this throws: the count of 2 at the end
    // includes the failed call.
    recording->SetAnswer([](TROBinMessage &, TROBinMessage &) { throw EROException(u"连接已断开"_qs); });
    TqzBillService_Proxy proxy(std::make_shared<TROBinMessage>(), recording);
    std::unique_ptr<BillInfo> info = billInfo();
    const std::unique_ptr<StringArray> names = tableNames();
    EXPECT_THROW(proxy.NewBill(u"XSD"_qs, info, names.get()), EROException);
    EXPECT_EQ(info, nullptr);
    // None means that nothing of the failed request is left in the message, which the second
    // NewBill below uses again.
    EXPECT_EQ(proxy.Message().Kind(), TROBinMessage::MessageKind::None);

    recording->SetAnswer([](TROBinMessage &request, TROBinMessage &answer) {
        RecordingChannel::EmptyResponse(request, answer);
        answer.Write(u"Result").WriteBinary(ROBinary(QByteArray()));
        answer.Write(u"ABillInfo").WriteStruct(nullptr);
    });
    // Filled again, as info is still null from the first call and the check for a nil answer would
    // otherwise prove nothing.
    info = billInfo();
    EXPECT_TRUE(proxy.NewBill(u"XSD"_qs, info, names.get()).Bytes().isEmpty());
    EXPECT_EQ(info, nullptr) << "a nil answer stays nil";
    EXPECT_EQ(recording->requests.size(), 2);
}

// An answer that does not fit the definition is a message error, never a
// crash: a result of the wrong structure, a value too few.
TEST(qzLibraryRequests, AnswersThatDoNotFitAreMessageErrors)
{
    const auto recording = std::make_shared<RecordingChannel>();
    // The proxy is given its message and channel directly, so this test needs neither UseChannel
    // nor ForgetChannel.
    TqzBaseInfoService_Proxy proxy(std::make_shared<TROBinMessage>(), recording);
    recording->SetAnswer([](TROBinMessage &request, TROBinMessage &answer) {
        RecordingChannel::EmptyResponse(request, answer);
        // A BillInfo stands where the definition has a CompanyReport. The class has to be checked
        // before the result is handed out, or the caller would own an object under the wrong type.
        answer.Write(u"Result").WriteStruct(billInfo().get());
    });
    EXPECT_THROW(proxy.GetCompanyReport(), EROMessageError);
    recording->SetAnswer([](TROBinMessage &request, TROBinMessage &answer) {
        RecordingChannel::EmptyResponse(request, answer);
        // The first of three amounts; APay and ARemain are missing, so the read after AReceive
        // must fail.
        answer.Write(u"AReceive").WriteCurrency(ROCurrency());
    });
    ROCurrency a, b, c;
    EXPECT_THROW(proxy.GetPartnerFinanceInfo(1, 2, a, b, c), EROMessageError);
}

} // namespace
