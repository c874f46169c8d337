// The client's calls over 127.0.0.1 to the server program on a copy of the
// demo profile, through the operations the server serves: every wire type
// there and back, the login three ways, a login the server asks for, tables
// through the data adapter, and calls by name that do not fit.

#include "ClientRemotingFixture.h"
#include "TestStreams.h"

#include "qzDynamicRequest.h"
#include "qzExceptions.h"
#include "qzServiceInvoker.h"

#include "DARemoteDataAdapter.h"
#include "Raised.h"
#include "RemoteRefusal.h"

namespace {

using TestSupport::ColumnTexts;
using TestSupport::Raised;
using TestSupport::ReadTable;

// The value is 2199023255557. Cut to 32 bits it would be 5, so a place on the way that narrows an
// id makes the comparisons with it fail.
const qint64 kBig = (qint64(1) << 41) + 5; // an id beyond 32 bits
// The searches below use the first two characters of this name. A step that went through GB2312
// would lose the first of them, and the partner would not be found.
const QString kGbkOnly = QStringLiteral("堃记商行"); // 堃 is GBK, not GB2312

// Adds one partner and its finance row to the demo database, once for the whole suite. The tests
// share these rows and the server's sessions, so a test that needs a server with nobody logged in
// has to log everyone out itself.
class ClientCalls : public ClientRemotingTest
{
protected:
    static void SetUpTestSuite()
    {
        ClientRemotingTest::SetUpTestSuite();
        // This one row serves the string search, the Int64 lookups, the finance figures and the
        // editing lock.
        ServerTest::ExecSQL(demo, u"INSERT INTO PARTNER (ID_, CODE_, NAME_) VALUES (%1, 'KJ01', '%2')"_qs.arg(kBig).arg(kGbkOnly));
        // The amounts use all four decimals of a Currency, down to its smallest unit in PAY, and
        // REMAIN is PAY less RECIEVE: 0.0001 - 12345.6789 = -12345.6788. A detour through a less
        // exact type would show in the last digit. The row's own id, kBig + 1, is not given to a
        // partner, which the existence check below relies on.
        ServerTest::ExecSQL(demo, u"INSERT INTO PARTNERFINACIAL (ID_, SHOP_ID, PARTNER_ID, RECIEVE, PAY, REMAIN) "
                                  "VALUES (%1, 2, %2, 12345.6789, 0.0001, -12345.6788)"_qs.arg(kBig + 1).arg(kBig));
    }
};

TEST_F(ClientCalls, EveryWireTypeTravelsBothWays)
{
    // The base information calls need a session; without one the server refuses them and asks for
    // a login, as a later test shows.
    LogIn();
    TqzDynamicRequest request;

    // String (GBK-only text) in, Int64 beyond 2^40 back in the stream.
    const ROBinary found = request.CallFuncReturnBinary(u"qzBaseInfoService"_qs, u"QueryPartner"_qs, {u"堃记"_qs});
    // Exactly one id is expected, so the search text must arrive intact and match this partner
    // alone.
    EXPECT_EQ(ColumnTexts(*ReadTable(found, u"Partner"_qs), u"ID_"_qs), QStringList{QString::number(kBig)});

    // Int64 in, Boolean back.
    EXPECT_EQ(request.CallFunc(u"qzBaseInfoService"_qs, u"BaseInfoObjectExists"_qs, {kBig, u"Partner"_qs}), QVariant(true));
    // The next id up has no partner. Together the two calls show that the answer depends on the
    // exact value sent.
    EXPECT_EQ(request.CallFunc(u"qzBaseInfoService"_qs, u"BaseInfoObjectExists"_qs, {kBig + 1, u"Partner"_qs}),
              QVariant(false));

    // Currency in and out, exactly.
    TqzServiceInvoker baseInfo(GetRemoteService(u"qzBaseInfoService"_qs));
    // The first amount starts at raw 1 and the other two at zero. None of these equals what is
    // expected back in its place, so a value left untouched is noticed.
    QVariantList money{kBig, 2, QVariant::fromValue(ROCurrency::fromRaw(1)), QVariant::fromValue(ROCurrency()),
                       QVariant::fromValue(ROCurrency())};
    // The invoker writes returned parameters back into the list it is given, so the list has to be
    // a variable that can be read afterwards. The request object above is handed a temporary list
    // and gives back the function's result only.
    baseInfo.CallProc(u"GetPartnerFinanceInfo"_qs, money);
    // Raw units are ten-thousandths: 123456789 stands for 12345.6789. Comparing them as integers
    // leaves no room for rounding.
    EXPECT_EQ(money[2].value<ROCurrency>(), ROCurrency::fromRaw(123456789));
    EXPECT_EQ(money[3].value<ROCurrency>(), ROCurrency::fromRaw(1));
    EXPECT_EQ(money[4].value<ROCurrency>(), ROCurrency::fromRaw(-123456788));

    // Integer and Int64 in, a GBK-only text back: another client holds the
    // lock, under a name of that text.
    const QUuid other = QUuid::createUuid();
    ServerTest::LogIn(other, 10101, kProfile, u"堃工"_qs);
    QString holder;
    // This lock must be in place before the invoker asks for the same one, or the call below would
    // have no other holder to report.
    EXPECT_TRUE(CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(other))
                    ->LockBaseInfoEditing(1, kBig, holder));
    // The text starts as something other than the holder's name, so finding the name there
    // afterwards proves that it came back from the server.
    QVariantList lock{1, kBig, u"谁?"_qs};
    EXPECT_EQ(baseInfo.Call(u"LockBaseInfoEditing"_qs, lock), QVariant(false));
    EXPECT_EQ(lock[2].toString(), u"堃工"_qs);

    // Variant: null and empty are no condition; an Int64 in a variant is
    // one.
    const auto printed = [&](int kind, const QVariant &condition) {
        // Counts the rows printed for one kind and one condition; the field and table names stay
        // the same, so the counts can be compared with each other.
        const ROBinary rows = request.CallFuncReturnBinary(u"qzBaseInfoService"_qs, u"GetBaseInfoPrintData"_qs,
                                                           {u"PRINT_PARTNER"_qs, kind, condition, u"NAME_"_qs});
        return ReadTable(rows, u"PRINT_PARTNER"_qs)->RecordCount();
    };
    const int all = printed(1, QVariant());
    // More than one partner is needed here, or the single row found under a condition below would
    // not show that the condition narrows anything.
    EXPECT_GT(all, 1);
    EXPECT_EQ(printed(1, ROVariant::Null()), all);
    EXPECT_EQ(printed(1, u"堃记"_qs), 1);
    EXPECT_EQ(printed(0, ROVariant::Null()), 0);

    // DateTime in and back.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    const RODateTime now = request.CallFunc(u"qzService"_qs, u"GetServerTime"_qs, {}).value<RODateTime>();
    // Server and test run on one machine, so the answer can be held against a local time taken
    // before the call, with five seconds of slack.
    EXPECT_GE(now.toDateTime(), before);
    const auto since = [&](const QDateTime &when) {
        const ROBinary rows = request.CallFuncReturnBinary(u"qzLookupService"_qs, u"GetLookupIncremental"_qs,
                                                           {u"PARTNER"_qs, QVariant::fromValue(RODateTime::fromDateTime(when))});
        return ReadTable(rows, u"PARTNER"_qs)->RecordCount();
    };
    // An early date must bring rows and a date one day ahead none. If the date were lost on the
    // way, both calls would give the same count.
    EXPECT_GT(since(QDateTime(QDate(2000, 1, 1), QTime())), 0);
    EXPECT_EQ(since(now.toDateTime().addDays(1)), 0);

    // Double in, a structure of Currency and Double back.
    const std::unique_ptr<TROComplexType> stock = request.CallFuncReturnComplexType(
        u"qzBaseInfoService"_qs, u"GetGoodsStockInfo"_qs,
        {qlonglong(10701), qlonglong(10301), QVariant::fromValue(now), qlonglong(0), 2.5});
    ASSERT_TRUE(stock);
    EXPECT_EQ(stock->ClassName(), u"goodsStockInfo"_qs);
    // A static_cast checks nothing at run time; the class name compared above is what tells that
    // the object is of this structure.
    EXPECT_EQ(static_cast<const goodsStockInfo &>(*stock).Qty, 240);
    EXPECT_EQ(static_cast<const goodsStockInfo &>(*stock).CostPrice, ROCurrency::fromRaw(16000));

    // Binary nil and empty in: no changes either way.
    for (const ROBinary &nothing : {ROBinary::Nil(), ROBinary(QByteArray())})
        request.CallProc(u"qzBaseInfoService"_qs, u"SaveBaseInfo"_qs, {u"Partner"_qs, QVariant::fromValue(nothing)});

    // StringArray in and back, an array of structures back.
    StringArray names;
    names.Add(u"EMPLOYEES"_qs);
    const ROBinary lookups = ServiceProxy().GetService<IqzLookupService>()->GetLookups(&names, nullptr);
    EXPECT_GT(ReadTable(lookups, u"EMPLOYEES"_qs)->RecordCount(), 0);
    const std::unique_ptr<TROArray> profiles = request.CallFuncReturnArray(u"qzService"_qs, u"GetConnections"_qs, {});
    ASSERT_TRUE(profiles);
    EXPECT_EQ(static_cast<StringArray &>(*profiles).Items(0), kProfile);
    const QVariant types = request.CallFunc(u"qzBaseInfoService"_qs, u"GetBillTypeList"_qs, {});
    // CallFunc leaves an array in the variant as a TROArray pointer, where CallFuncReturnArray
    // hands over a unique_ptr. For another array class the dynamic_cast gives null, and the
    // assertion stops the test before Count is read.
    const auto *billTypes = dynamic_cast<const qzBillTypes *>(types.value<TROArray *>());
    ASSERT_TRUE(billTypes);
    EXPECT_GT(billTypes->Count(), 10);
}

// For each password the typed call sets the expectation, and the other two ways are compared with
// it. The proxied call must match in result and text, the call by name in result only, and the
// invoker is then used to compare the text as well.
TEST_F(ClientCalls, ClientLoginAnswersAlikeThreeWays)
{
    // Everyone is logged out before each attempt, so that no way of logging in meets the session
    // that the one before it left behind.
    const auto login = [&](auto call) {
        ServerTest::LogOutEveryone();
        return call();
    };
    const auto typed = [](const QString &password) {
        QString error;
        const bool ok = CoLoginService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel())
                            ->ClientLogin(u"0"_qs, password, u"演示账套"_qs, error);
        return std::make_pair(ok, error);
    };
    const auto proxied = [](const QString &password) {
        QString error;
        const bool ok = ServiceProxy().GetService<ILoginService>()->ClientLogin(u"0"_qs, password, u"演示账套"_qs, error);
        return std::make_pair(ok, error);
    };
    // The error text is a parameter that the server changes, and it cannot be read back from a
    // temporary argument list. The text is therefore returned empty, and the loop compares only
    // the first half of this pair.
    const auto byName = [](const QString &password) {
        TqzDynamicRequest request;
        const bool ok = request.CallFunc(u"LoginService"_qs, u"ClientLogin"_qs, {u"0"_qs, password, u"演示账套"_qs, QString()})
                            .toBool();
        return std::make_pair(ok, QString());
    };
    for (const QString &password : {kAdministratorPassword, u"wrong"_qs}) {
        SCOPED_TRACE(password.toStdString());
        const auto expected = login([&] { return typed(password); });
        EXPECT_EQ(login([&] { return proxied(password); }), expected);
        EXPECT_EQ(login([&] { return byName(password); }).first, expected.first);
        // Without this line three ways that all failed, or all succeeded, would count as alike and
        // pass.
        EXPECT_EQ(expected.first, password == kAdministratorPassword) << expected.second.toStdString();
    }
    // The text of the refusal through the invoker, whose InOut text comes back.
    ServerTest::LogOutEveryone();
    TqzServiceInvoker logins(GetRemoteService(u"LoginService"_qs));
    QVariantList args{u"0"_qs, u"wrong"_qs, u"演示账套"_qs, QString()};
    EXPECT_EQ(logins.Call(u"ClientLogin"_qs, args), QVariant(false));
    EXPECT_EQ(args[3].toString(), typed(u"wrong"_qs).second);
    // Two empty texts would also be equal, so the refusal must be seen to say something.
    EXPECT_FALSE(args[3].toString().isEmpty());
}

TEST_F(ClientCalls, ABusinessCallBeforeLoginAsksForOneAndIsRepeated)
{
    int asked = 0;
    // The handler runs when the server answers a call with a request for a login. It logs in over
    // the same channel and sets retry to the outcome, so a failed login ends in the refusal and
    // not in another attempt.
    channel->SetOnLoginNeeded([&](TROSuperTcpChannel &c, EROException &, bool &retry) {
        ++asked;
        QString error;
        retry = CoLoginService::Create(std::make_shared<TROBinMessage>(), channel)
                    ->ClientLogin(u"0"_qs, kAdministratorPassword, kProfile, error);
    });
    const std::unique_ptr<CompanyReport> report = ServiceProxy().GetBaseInfoService()->GetCompanyReport();
    ASSERT_TRUE(report);
    EXPECT_GT(report->GoodsTotal, 0);
    // One request for a login is enough: the repeated call went through on the new session.
    EXPECT_EQ(asked, 1);

    // Refused when the handler does not retry: the server's text reaches
    // the caller.
    ServerTest::LogOutEveryone();
    channel->SetOnLoginNeeded([&](TROSuperTcpChannel &, EROException &, bool &retry) {
        ++asked;
        retry = false;
    });
    TqzDynamicRequest request;
    EXPECT_TRUE(RemoteRefusal([&] { request.CallFunc(u"qzBaseInfoService"_qs, u"GetCompanyReport"_qs, {}); })
                    .contains(u"请重新登录"_qs));
    // One from each half of the test; a refused call is not tried again once the handler has
    // declined.
    EXPECT_EQ(asked, 2);
    // The handler holds a reference to the local counter, so it must not stay on the channel after
    // the test has returned.
    channel->SetOnLoginNeeded(nullptr);
}

TEST_F(ClientCalls, TheAdapterFillsTablesOfTheBaseInformationService)
{
    LogIn();
    TDARemoteDataAdapter adapter(GetRemoteService(u"qzBaseInfoService"_qs));
    TDADataTable units(u"GoodsUnits"_qs);
    // The table is passed by address and filled in place; the name it was built with tells the
    // adapter which table to ask for.
    adapter.Fill({&units});
    EXPECT_GT(units.RecordCount(), 1);
    const QStringList names = ColumnTexts(units, u"UNIT"_qs);
    EXPECT_TRUE(names.contains(u"瓶"_qs) && names.contains(u"箱"_qs)) << names.join(u' ').toStdString();
}

TEST_F(ClientCalls, CallsByNameThatDoNotFitRaiseBeforeAnythingIsSent)
{
    TqzDynamicRequest request;
    // One argument short, one too many, a procedure called as a function.
    EXPECT_EQ(Raised([&] { request.CallFunc(u"qzBaseInfoService"_qs, u"BaseInfoObjectExists"_qs, {kBig}); }),
              u"参数数量不匹配！qzBaseInfoService.BaseInfoObjectExists"_qs);
    EXPECT_EQ(Raised([&] { request.CallFunc(u"qzBaseInfoService"_qs, u"BaseInfoObjectExists"_qs, {kBig, u"a"_qs, 1}); }),
              u"参数数量不匹配！qzBaseInfoService.BaseInfoObjectExists"_qs);
    // A procedure called for a result gets the same message as a wrong number of arguments.
    EXPECT_EQ(Raised([&] { request.CallFunc(u"qzBaseInfoService"_qs, u"ReCalcAccount"_qs, {}); }),
              u"参数数量不匹配！qzBaseInfoService.ReCalcAccount"_qs);
    EXPECT_EQ(Raised([&] { request.CallProc(u"qzBaseInfoService"_qs, u"SaveBaseInfo"_qs, {u"Partner"_qs}); }),
              u"参数数量不匹配！qzBaseInfoService.SaveBaseInfo"_qs);
    EXPECT_THROW(request.CallFunc(u"qzBaseInfoService"_qs, u"NoSuchOperation"_qs, {}), EROException);

    TqzServiceInvoker invoker(GetRemoteService(u"qzService"_qs));
    // GetServerTime has no parameters, so an empty list cannot tell Call that an operation is
    // meant. The list with one ignored value is what turns the same name into a real call.
    QVariantList none, one{0}, two{0, 0};
    // Without arguments a property read: no call.
    EXPECT_FALSE(invoker.Call(u"GetServerTime"_qs, none).isValid());
    // The property name is matched in any letter case.
    EXPECT_EQ(invoker.Call(u"remoteservice"_qs, none).value<TRORemoteService *>(), invoker.RemoteService());
    // An invoker built without a service answers the property with null and does not raise.
    EXPECT_EQ(TqzServiceInvoker().Call(u"RemoteService"_qs, none).value<TRORemoteService *>(), nullptr);
    EXPECT_EQ(Raised([&] { invoker.Call(u"GetServerTime"_qs, two); }), u"动态调用参数数量不正确！qzService.GetServerTime"_qs);
    // CallProc has no property reading to fall back on, so the empty list that Call accepted above
    // is refused here.
    EXPECT_EQ(Raised([&] { invoker.CallProc(u"GetServerTime"_qs, none); }),
              u"动态调用参数数量不正确！qzService.GetServerTime"_qs);
    // This has to stand before the first real call: zero covers all the refusals and property
    // reads above, and the call that follows raises it to one.
    EXPECT_EQ(counting->sent, 0);

    // With one ignored argument an operation without parameters is called.
    EXPECT_TRUE(invoker.Call(u"GetServerTime"_qs, one).value<RODateTime>().isValid());
    EXPECT_EQ(counting->sent, 1);
}

} // namespace
