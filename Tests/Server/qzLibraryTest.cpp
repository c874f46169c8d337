// The main service library: the definition it serves and the class
// factories the program registers for it, then calls over 127.0.0.1 through
// the generated proxies and invokers.

#include "ServerEnvironment.h"

#include "qzLibrary_Invk.h"
#include "qzProfileIntf.h"
#include "qzServerObject.h"
#include "qzUtils.h"

#include "WindowMessages.h"

#include "RemoteRefusal.h"
#include "TROClassFactory.h"

#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// One Service element of the definition. The strings and the list start empty and are filled as
// the elements that follow it are read, so a service without an Interface element keeps an empty
// iid.
struct DefinedService
{
    QString name, ancestor, uid, iid;
    QStringList operations;
};

// The services of the served definition, in document order.
QList<DefinedService> definedServices()
{
    // The list is filled in one forward pass without tracking nesting. An Interface or Operation
    // element belongs to the Service element started last, and one met before the first service is
    // skipped.
    QList<DefinedService> services;
    QXmlStreamReader xml(qzLibrary::Definition());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Reads from the element the reader stands on, so it must be called before the next
        // readNext. A missing attribute gives an empty string, which then fails the comparisons in
        // the tests.
        const auto attribute = [&](const char *name) { return xml.attributes().value(QLatin1StringView(name)).toString(); };
        if (xml.name() == u"Service")
            services << DefinedService{attribute("Name"), attribute("Ancestor"), attribute("UID"), {}, {}};
        else if (xml.name() == u"Interface" && !services.isEmpty())
            services.last().iid = attribute("UID");
        else if (xml.name() == u"Operation" && !services.isEmpty())
            services.last().operations << attribute("Name");
    }
    // atEnd is also true after a parse error, so a malformed definition would otherwise just look
    // like a shorter list of services.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return services;
}

// The result points into the given list, so it holds only while that list lives unchanged. The
// name must match in case too; nullptr means there is no such service.
const DefinedService *find(const QList<DefinedService> &services, const QString &name)
{
    for (const DefinedService &s : services)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Keeps the order of the invoker's table, because the tests compare slices of it by position.
QStringList operationsOf(const ROServiceInfo &info)
{
    QStringList names;
    for (const ROOperationInfo &op : info.operations)
        names << QString::fromLatin1(op.name);
    return names;
}

// What is expected of one service. own counts only the operations the service declares itself, not
// the inherited ones; pooled and loggedInOnly are independent, as qzSystemService is not pooled
// yet needs a login. invoker is called to get the operation table by reference, so its address can
// be compared too.
struct ServiceCase
{
    const char *name, *ancestor, *uid, *iid;
    int own;
    bool pooled, loggedInOnly;
    const ROServiceInfo &(*invoker)();
};

// The order of the rows matters: the first test appends these names to its expected list and
// compares it with the document order. A new operation in a service means raising its own count
// here.
const ServiceCase kServices[] = {
    {"LoginService", "MultiDbLoginService", "{5EB3E676-F54E-4356-877D-4A149BB7F6AA}",
     "{FC123F75-3AC1-40C9-9EB8-11FCE38524C3}", 2, false, false, &TLoginService_Invoker::ServiceInfo},
    {"qzService", "DataAbstractService", "{69801896-001E-48BC-8AE3-FAE5741F81A2}",
     "{F0A02B80-706A-402C-85CF-A5F87F6679E4}", 9, false, false, &TqzService_Invoker::ServiceInfo},
    // 74 with BatchCreateGoodsInfoIds, which answers an import's goods row by row.
    {"qzBaseInfoService", "DataAbstractService", "{75158C12-41CE-487B-9456-EC8F0DAB0726}",
     "{136E2DF9-43B2-4275-8693-6B9AA9A9FACA}", 74, true, true, &TqzBaseInfoService_Invoker::ServiceInfo},
    {"qzBillService", "DataAbstractService", "{B694050B-40E3-466C-8F0A-7B663192E992}",
     "{62353551-C024-4AFF-8F56-C0DCA795D4EB}", 47, true, true, &TqzBillService_Invoker::ServiceInfo},
    {"qzQueryService", "DataAbstractService", "{EE94AC47-E7E6-469D-9393-E1F4A4897FE6}",
     "{B82029A0-E058-4815-BA99-57E7775D0DC0}", 21, true, true, &TqzQueryService_Invoker::ServiceInfo},
    {"qzLookupService", "DataAbstractService", "{1860C7C4-0A60-4449-9E72-8E32E62B2811}",
     "{F42DB361-46EA-441C-9D37-CE5B8062CB68}", 9, true, true, &TqzLookupService_Invoker::ServiceInfo},
    {"qzSystemService", "DataAbstractService", "{AB03DB37-486C-400B-AFCA-90462F7D05B5}",
     "{FDD51803-9DBF-43E6-B56A-BB180861A7FC}", 46, false, true, &TqzSystemService_Invoker::ServiceInfo},
    {"qzFinanceService", "DataAbstractService", "{4C385697-CFD0-467D-BF00-DA56152D4E64}",
     "{248B93E7-7A06-4EB4-9128-2E1A6C35B2F2}", 14, true, true, &TqzFinanceService_Invoker::ServiceInfo},
    {"qzPromotionService", "DataAbstractService", "{342CC7B1-ACF4-45E2-805A-372BB0318069}",
     "{6150C996-FC14-4E50-B982-A4FE7F14D75E}", 9, true, true, &TqzPromotionService_Invoker::ServiceInfo},
    {"qzRetailService", "DataAbstractService", "{A504C37C-8D8D-4000-91FC-39A496B97AB4}",
     "{DED4F905-9F80-4B86-840A-E6F896695641}", 21, true, true, &TqzRetailService_Invoker::ServiceInfo},
    {"qzGoodsService", "DataAbstractService", "{AF79F446-837F-4736-B7C5-969414E9CC7D}",
     "{CF5A242B-A5AD-4CFF-8320-D232D12076D9}", 22, true, true, &TqzGoodsService_Invoker::ServiceInfo},
};

// The inherited operations in the order they are served. Their number, 14, is also written out in
// the slice and the size check of the test that uses this list.
const QStringList kDataAccessOperations = {
    "GetSchema", "GetData", "UpdateData", "ExecuteCommand", "ExecuteCommandEx", "GetTableSchema",
    "GetCommandSchema", "SQLGetData", "SQLGetDataEx", "SQLExecuteCommand", "SQLExecuteCommandEx",
    "GetDatasetScripts", "RegisterForDataChangeNotification", "UnregisterForDataChangeNotification"};

TEST(qzLibraryDefinition, ServesTheServerCoreLibraryFirstThenTheElevenServices)
{
    const QList<DefinedService> services = definedServices();
    QStringList names;
    for (const DefinedService &s : services)
        names << s.name;
    // The data-access standard services, the server-core library's message
    // service, then the application server's services in their order.
    QStringList expected = {"DataAbstractService", "BaseLoginService", "SimpleLoginService", "MultiDbLoginService",
                            "MultiDbLoginServiceV5", "qzMessageService"};
    for (const ServiceCase &c : kServices)
        expected << QString::fromLatin1(c.name);
    // Compares the whole list, so a missing, extra or moved service fails: 6 library services and
    // the 11 of the table make 17 names.
    EXPECT_EQ(names, expected);

    // A second reader, since definedServices passes over the root element, whose attributes are
    // checked here.
    QXmlStreamReader xml(qzLibrary::Definition());
    while (xml.readNext() != QXmlStreamReader::StartElement) {
    }
    EXPECT_EQ(xml.attributes().value(QStringLiteral("Name")), u"qzLibrary");
    EXPECT_EQ(xml.attributes().value(QStringLiteral("UID")), u"{50484D8D-E912-4147-9030-92DB277F858C}");
    EXPECT_EQ(xml.attributes().value(QStringLiteral("Version")), u"3.0");

    // The message service stands here as in the server-core library.
    const DefinedService *message = find(services, QStringLiteral("qzMessageService"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->uid, u"{358BF6BD-D1B0-4AA1-AE91-57AF987FD108}");
    EXPECT_EQ(message->iid, u"{08F06019-00B7-44BF-BBCF-4398B52F3F98}");
    EXPECT_EQ(message->operations, QStringList{QStringLiteral("SendMessage")});
}

TEST(qzLibraryDefinition, EachServiceHasItsIdsAncestorAndOperations)
{
    const QList<DefinedService> services = definedServices();
    for (const ServiceCase &c : kServices) {
        SCOPED_TRACE(c.name);
        const DefinedService *s = find(services, QString::fromLatin1(c.name));
        // Fatal because s is dereferenced below; it ends the whole test, so the services after
        // this one stay unchecked in that run.
        ASSERT_TRUE(s);
        EXPECT_EQ(s->ancestor, QString::fromLatin1(c.ancestor));
        EXPECT_EQ(s->uid, QString::fromLatin1(c.uid));
        EXPECT_EQ(s->iid, QString::fromLatin1(c.iid));
        EXPECT_EQ(s->operations.size(), c.own);

        // The invoker serves the ancestors' operations first, then the own.
        const QStringList served = operationsOf(c.invoker());
        // Wrapped in QByteArray to compare the text, as == on two char pointers would compare
        // addresses. LoginService descends from the login services and so inherits two operations
        // instead of the fourteen.
        if (QByteArray(c.name) == "LoginService")
            EXPECT_EQ(served.mid(0, 2), (QStringList{"Logout", "Login"}));
        else
            EXPECT_EQ(served.mid(0, 14), kDataAccessOperations);
        // The tail must equal the definition's list in names and order. For qzService 23
        // operations are served, so the slice starts at 23 - 9 = 14, right after the inherited
        // ones.
        EXPECT_EQ(served.mid(served.size() - c.own), s->operations);
        // With this total the inherited head and the own tail fill the table exactly, leaving no
        // room for an operation between them.
        EXPECT_EQ(served.size(), c.own + (QByteArray(c.name) == "LoginService" ? 2 : 14));
    }
    // The names travel as spelled.
    EXPECT_TRUE(find(services, "qzQueryService")->operations.contains("GetPusMoneyhPlanUsedInfo"));
    // The odd spellings are part of the interface: correcting one would change the name under
    // which the operation is served. The loop above has already shown that these services exist,
    // so find is dereferenced directly.
    EXPECT_TRUE(find(services, "qzGoodsService")->operations.contains("GetGoodsStorePalce"));
    EXPECT_TRUE(find(services, "qzBaseInfoService")->operations.contains("GetMutiGoodsByBaseGoodsId"));
    EXPECT_EQ(operationsOf(TLoginService_Invoker::ServiceInfo()),
              (QStringList{"Logout", "Login", "ClientLogin", "IsUserLogin"}));
}

TEST(qzLibraryFactories, EveryServiceIsRegisteredWithItsFactory)
{
    for (const ServiceCase &c : kServices) {
        SCOPED_TRACE(c.name);
        TROClassFactory *factory = TROClassFactory::Find(QString::fromLatin1(c.name));
        ASSERT_TRUE(factory);
        // Compares addresses: the factory must use the very table the generated invoker returns,
        // not an equal one.
        EXPECT_EQ(&factory->Invoker(), &c.invoker());
        // The cast gives null for a factory of another kind, which is how pooled and unpooled
        // services are told apart.
        auto *pooled = dynamic_cast<TROPooledClassFactory *>(factory);
        EXPECT_EQ(pooled != nullptr, c.pooled);
        if (pooled)
            EXPECT_EQ(pooled->PoolSize(), 50);
    }
}

// --- calls over 127.0.0.1 ------------------------------------------------------

TEST(qzLibraryCalls, GeneralServiceAnswersBeforeLogin)
{
    auto service = CoqzService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel());
    // A second of slack on either side allows for rounding of the time on its way: a call made at
    // 12:00:05 accepts answers from 12:00:04 on.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    const QDateTime answer = service->GetServerTime().toDateTime();
    EXPECT_GE(answer, before);
    EXPECT_LE(answer, QDateTime::currentDateTime().addMSecs(1000));
    EXPECT_FALSE(service->GetFBVersion().isEmpty());
}

TEST(qzLibraryCalls, BusinessServicesRefuseSessionsThatHaveNotLoggedIn)
{
    const auto channel = ServerTest::NewChannel();
    const auto message = std::make_shared<TROBinMessage>();
    const QString refused = RemoteRefusal([&] { CoqzBillService::Create(message, channel)->GetBillCode(1); });
    EXPECT_TRUE(refused.contains(QStringLiteral("不存在或已过期，请重新登录！"))) << refused.toStdString();
    for (const ServiceCase &c : kServices) {
        // Skips LoginService and qzService, which are not marked as needing a login.
        if (!c.loggedInOnly)
            continue;
        SCOPED_TRACE(c.name);
        // Creates the proxy from the interface id alone, which also shows that each id in the
        // table has a proxy class registered.
        auto proxy = TROProxyClasses::Create(QUuid::fromString(QLatin1StringView(c.iid)), message, channel);
        ASSERT_TRUE(proxy);
        // The services left in the loop all descend from DataAbstractService, so one inherited
        // call, GetSchema, can try the login check on each of them.
        auto dataAccess = std::dynamic_pointer_cast<IDataAbstractService>(proxy);
        ASSERT_TRUE(dataAccess);
        EXPECT_TRUE(RemoteRefusal([&] { dataAccess->GetSchema(QString()); })
                        .contains(QStringLiteral("不存在或已过期，请重新登录！")));
    }
}

// Shares two profile copies among its tests: one as it comes, one set back to version 0.9.0.0.
// googletest builds a new fixture object for each test, so message is new each time while the
// static paths stay.
class qzLibraryProfileCalls : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        demo = ServerTest::CopyDemoProfile(QStringLiteral("CallsDemo.WDB"));
        older = ServerTest::CopyDemoProfile(QStringLiteral("CallsOld.WDB"));
        ServerTest::SetProfileVersion(older, QStringLiteral("0.9.0.0"));
        // NOLVO names the same file as the demo profile, so its absence from the served list can
        // only come from its name.
        ServerTest::ListProfiles({{QStringLiteral("演示账套"), demo},
                                  {QStringLiteral("NOLVO"), demo},
                                  {QStringLiteral("旧账套"), older}});
    }
    // Runs after each test, so that a session opened in one does not leave the next one logged in.
    void TearDown() override { ServerTest::LogOutEveryone(); }

    static inline QString demo, older;
    std::shared_ptr<TROBinMessage> message = std::make_shared<TROBinMessage>();
};

TEST_F(qzLibraryProfileCalls, GeneralServiceListsProfilesAndVersions)
{
    auto service = CoqzService::Create(message, ServerTest::NewChannel());
    const std::unique_ptr<StringArray> names = service->GetConnections();
    ASSERT_TRUE(names);
    // Three entries were listed but two are expected. The check is fatal because the items are
    // read by index below.
    ASSERT_EQ(names->Count(), 2) << "Nolvo is no profile";
    EXPECT_EQ(names->Items(0), QStringLiteral("演示账套"));
    EXPECT_EQ(names->Items(1), QStringLiteral("旧账套"));

    const std::unique_ptr<ServerVersionInfo> old = service->GetServerVersionInfo(QStringLiteral("旧账套"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Version, TqzSysUtils::GetApplicationVersion());
    EXPECT_EQ(old->ProfileVersion, QStringLiteral("0.9.0.0"));
    EXPECT_EQ(old->ProfileSeriesType, 1);
    EXPECT_EQ(old->AppType, 1);
    EXPECT_TRUE(old->CustomizeVersion.isEmpty());
    // A name that is not listed is answered, not refused: the profile version is empty and the
    // series type is still 1.
    const std::unique_ptr<ServerVersionInfo> unknown = service->GetServerVersionInfo(QStringLiteral("无此账套"));
    EXPECT_TRUE(unknown->ProfileVersion.isEmpty());
    EXPECT_EQ(unknown->ProfileSeriesType, 1);
}

TEST_F(qzLibraryProfileCalls, VersionNotReadYetIsReadAndTheWindowRefillsItsGrid)
{
    ServerTest::WindowRecorder window;
    ServerObject().SetServerWindowHandle(&window);
    const QString name = QStringLiteral("新附加账套");
    // Added to the running list directly, so its version has not been read yet; the assertion that
    // follows makes sure of that, or the call would prove nothing.
    ServerObject().GetProfileList()->AddProfile(
        std::make_shared<TqzProfile>(name, older, QStringLiteral("SYSDBA"), QString()));
    ASSERT_TRUE(ServerObject().GetProfileVersion(name).isEmpty());

    const auto info = CoqzService::Create(message, ServerTest::NewChannel())->GetServerVersionInfo(name);
    EXPECT_EQ(info->ProfileVersion, QStringLiteral("0.9.0.0"));
    // Lets pending events run before the recorder is looked at; exactly one refresh message must
    // have arrived.
    ServerTest::ProcessEvents();
    EXPECT_EQ(window.messages, QList<quint32>{WM_REFRESH_PROFILES});
    // The recorder is a local object, so the server must let go of its address before the test
    // returns.
    ServerObject().SetServerWindowHandle(nullptr);
    // The profile list outlives the test, and a profile left in it would upset the count of two
    // expected by the listing test if that ran later.
    ServerObject().GetProfileList()->RemoveProfile(name);
}

TEST_F(qzLibraryProfileCalls, LoggedInCallsReachTheBusinessServices)
{
    // The same id goes to the channel and to LogIn, which is what ties the calls on this channel
    // to the logged-in session.
    const QUuid client = QUuid::createUuid();
    const auto channel = ServerTest::NewChannel(client);
    ServerTest::LogIn(client, 1, QStringLiteral("演示账套"), QStringLiteral("超级用户"));

    // The inherited data-access operations answer on the service's schema.
    auto bills = CoqzBillService::Create(message, channel);
    EXPECT_TRUE(bills->GetSchema(QStringLiteral("Bill")).contains(QStringLiteral("qzBillService")));
    EXPECT_FALSE(bills->CheckBillExists(1));

    // Some callers spell an operation in another case.
    TqzQueryService_Proxy queries(message, channel);
    // The expected refusal names the missing data set, so it comes from the operation itself: the
    // call got past both the login check and the lookup of the operation's name.
    EXPECT_EQ(RemoteRefusal([&] {
                  // Built by hand because the operation's name has to be given here in the other
                  // spelling.
                  TROProxyCall call(queries, "ExecuteQueryBySp");
                  call.Write(u"ADataSetName").WriteAnsiString(QStringLiteral("GoodsStock"));
                  call.Write(u"AParamList").WriteArray(nullptr);
                  call.Dispatch();
              }),
              QStringLiteral("没有名为“GoodsStock”的数据集！"));
}

} // namespace
