// What one clerk may ask of the server in one call: over TCP, on a copy of
// the demo profile, 张三 calls every operation of every service with each
// integer he sends (a parameter, a field of a structure, an element of an
// array) at 2147483647 and at -1, and every call is answered, refused or
// not, within a second, with the server's memory no larger afterwards; the
// counts that would have the server allocate, write or repeat without end
// are refused beyond their bounds with the bound named, and answered up to
// them.

#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "RunningServer.h"
#include "TestApplication.h"
#include "TestDatabase.h"
#include "TestStreams.h"

#include "qzLibrary_Intf.h"
#include "qzServerCoreLib_Intf.h"

#include "TROArray.h"
#include "TRODynamicRequest.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>
#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace clientbounds {

namespace {

using Home = TestSupport::ServerHome;

std::shared_ptr<TROBinMessage> message()
{
    return std::make_shared<TROBinMessage>();
}

// Bills whose labels by the quantity are beyond the bounds: 56101 a line of
// 10,001 colas, 56201 eleven lines of 10,000, 56301 a line of 10,000 (at
// the bound), 56401 a line of a million million.
void addLabelBills(const Home &home)
{
    TestSupport::Exec(home.file(QStringLiteral("Data/Demo.WDB")), QStringLiteral(R"(
        EXECUTE BLOCK AS
        DECLARE B INTEGER = 0;
        DECLARE I INTEGER;
        DECLARE LINES INTEGER;
        DECLARE QTY DOUBLE PRECISION;
        BEGIN
          WHILE (B < 4) DO
          BEGIN
            INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLMAKER_ID, OPERATOR_ID, BILLSTATUS)
              VALUES (56101 + 100 * :B, 'XS-' || (56101 + 100 * :B), CURRENT_TIMESTAMP, 109, 2, 0, 0, 0);
            LINES = IIF(B = 1, 11, 1);
            QTY = DECODE(B, 0, 10001, 3, 1e12, 10000);
            I = 0;
            WHILE (I < LINES) DO
            BEGIN
              INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE, POSINDEX)
                VALUES (56102 + 100 * :B + :I, 56101 + 100 * :B, 10701, 10701, :QTY, 2.5, :I);
              I = I + 1;
            END
            B = B + 1;
          END
        END)"));
}

// A delta of the dataset with that many changes of names, each of a row
// that does not exist.
TDADelta renames(const char *dataset, int changes)
{
    const QString name = QStringLiteral("NAME_");
    TDADelta delta(QLatin1String(dataset), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                            TDAFieldDef(name, TDADataType::String, 100)});
    for (int i = 0; i < changes; ++i)
        delta.AddUpdate({{QStringLiteral("ID_"), 990000 + i}},
                        {{QStringLiteral("ID_"), 990000 + i}, {name, QStringLiteral("无此资料")}});
    return delta;
}

bool isInteger(ROWireType type)
{
    return type == ROWireType::Integer || type == ROWireType::Int64;
}

// The services a client calls: those of the served definition that the
// server registers (the login and data-access services that the others
// descend from are reached through them).
QStringList calledServices()
{
    static const QStringList ancestorsOnly = {QStringLiteral("DataAbstractService"),
                                              QStringLiteral("SimpleLoginService"),
                                              QStringLiteral("MultiDbLoginService")};
    QStringList services;
    QXmlStreamReader xml(qzLibrary::Definition());
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Service") {
            const QString name = xml.attributes().value(QLatin1StringView("Name")).toString();
            if (!ancestorsOnly.contains(name))
                services << name;
        }
    return services;
}

// One integer a call sends: a parameter, or a field of the structure a
// parameter (or the first element of its array) holds.
struct Slot
{
    QString param, field;
};

std::vector<Slot> integerSlots(const RODefOperation &operation)
{
    std::vector<Slot> integers;
    const auto fieldsOf = [&](const RODefParam &p, const ROStructInfo *info) {
        for (; info; info = info->ancestor)
            for (const ROFieldInfo &f : info->fields)
                if (isInteger(f.type))
                    integers.push_back({p.name, QString::fromLatin1(f.name)});
    };
    for (const RODefParam &p : operation.params) {
        if (p.flag == ROParamFlag::Result || p.flag == ROParamFlag::Out)
            continue;
        if (isInteger(p.type)) {
            integers.push_back({p.name, {}});
        } else if (p.type == ROWireType::Struct) {
            fieldsOf(p, TROClassRegistry::FindStruct(p.typeName));
        } else if (p.type == ROWireType::Array) {
            const ROArrayInfo *array = TROClassRegistry::FindArray(p.typeName);
            if (array && isInteger(array->elementType))
                integers.push_back({p.name, QStringLiteral("[0]")});
            else if (array && array->elementStruct)
                fieldsOf(p, array->elementStruct);
        }
    }
    return integers;
}

// Every integer a structure holds (its own and its ancestors') set to the
// value.
void setIntegers(TROComplexType &object, const ROStructInfo *info, const QString &only, qint64 value, qint64 others)
{
    for (; info; info = info->ancestor)
        for (const ROFieldInfo &f : info->fields)
            if (isInteger(f.type)) {
                const qint64 v = QLatin1StringView(f.name) == only ? value : others;
                object.SetProperty(QString::fromLatin1(f.name),
                                   f.type == ROWireType::Integer ? QVariant(int(v)) : QVariant(qlonglong(v)));
            }
}

// The call with every parameter empty, nil or zero but the slot, which
// holds the value.
void prepare(TRODynamicRequest &request, const Slot &slot, qint64 value)
{
    for (int i = 0; i < request.ParamCount(); ++i) {
        TRODynamicParam &p = request.Param(i);
        if (p.Flag() == ROParamFlag::Result || p.Flag() == ROParamFlag::Out)
            continue;
        const bool mine = p.Name() == slot.param;
        const qint64 v = mine && slot.field.isEmpty() ? value : 0;
        switch (p.DataType()) {
        case ROWireType::Integer: p.SetValue(int(v)); break;
        case ROWireType::Int64: p.SetValue(qlonglong(v)); break;
        case ROWireType::DateTime: p.SetValue(QVariant::fromValue(RODateTime::fromDateTime(QDateTime::currentDateTime()))); break;
        case ROWireType::Struct: {
            const ROStructInfo *info = TROClassRegistry::FindStruct(p.Def().typeName);
            std::unique_ptr<TROComplexType> object(info->create());
            setIntegers(*object, info, mine ? slot.field : QString(), value, 0);
            p.SetAsComplex(std::move(object));
            break;
        }
        case ROWireType::Array: {
            const ROArrayInfo *info = TROClassRegistry::FindArray(p.Def().typeName);
            std::unique_ptr<TROArray> array(info->create());
            if (mine) {
                array->Resize(1);
                if (auto *ints = dynamic_cast<TROValueArray<ROWireType::Integer> *>(array.get()))
                    ints->SetItems(0, qint32(value));
                else if (auto *int64s = dynamic_cast<TROValueArray<ROWireType::Int64> *>(array.get()))
                    int64s->SetItems(0, value);
                else if (TROComplexType *item = array->ItemObject(0))
                    setIntegers(*item, info->elementStruct, slot.field, value, 0);
            }
            p.SetAsArray(std::move(array));
            break;
        }
        default: p.Clear(); break;
        }
    }
}

struct Outcome
{
    qint64 ms = 0;
    QString failure; // a failure of the transport, not the server's refusal
};

Outcome call(const std::shared_ptr<TRORemoteService> &service, const QString &operation, const Slot &slot, qint64 value)
{
    TRODynamicRequest request(service);
    request.SetMethodName(operation);
    prepare(request, slot, value);
    QElapsedTimer took;
    took.start();
    Outcome outcome;
    try {
        request.Execute();
    } catch (const EROServerException &) {
        // Refused: an answer all the same.
    } catch (const std::exception &e) {
        outcome.failure = QString::fromUtf8(e.what());
    }
    outcome.ms = took.elapsed();
    return outcome;
}

} // namespace

// 2147483647 and -1 in every integer of every operation a clerk can call:
// each call is answered within a second (a refusal is an answer), the
// server serves on, and its memory grows by less than 20 MB over them all.
TEST(ClientBounds, EveryOperationAnswersAtOnceWithItsIntegersAtTheirExtremes)
{
    Home home;
    RunningServer program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto channel = program.LoggedIn(kClerk, kClerkPassword);
    const auto definition = TRODefinition::Parse(qzLibrary::Definition());

    struct Operation
    {
        std::shared_ptr<TRORemoteService> service;
        QString name;
        std::vector<Slot> integers;
    };
    std::vector<Operation> operations;
    for (const QString &serviceName : calledServices()) {
        const RODefService *service = definition->FindService(serviceName);
        ASSERT_NE(service, nullptr) << serviceName.toStdString();
        const auto remote = std::make_shared<TRORemoteService>(serviceName, channel, definition);
        for (const RODefOperation *operation : service->operationsByName) {
            std::vector<Slot> integers = integerSlots(*operation);
            if (!integers.empty())
                operations.push_back({remote, operation->name, std::move(integers)});
        }
    }
    ASSERT_GT(operations.size(), 60u) << "operations with integers";

    const auto everyCall = [&](qint64 value) {
        for (const Operation &op : operations)
            for (const Slot &slot : op.integers) {
                const Outcome outcome = call(op.service, op.name, slot, value);
                const std::string what = QStringLiteral("%1.%2 %3%4 = %5")
                                             .arg(op.service->ServiceName(), op.name, slot.param,
                                                  slot.field.isEmpty() ? QString() : u'.' + slot.field)
                                             .arg(value)
                                             .toStdString();
                EXPECT_TRUE(outcome.failure.isEmpty()) << what << ": " << outcome.failure.toStdString();
                EXPECT_LT(outcome.ms, 1000) << what << " (ms until the answer)";
            }
    };
    // Every path taken once, as ordinary figures take it: what the server
    // keeps for good (schemas, statements, the engine's pages) is in place.
    everyCall(1);
    const qint64 before = program.server.ResidentBytes();
    for (const qint64 value : {qint64(std::numeric_limits<qint32>::max()), qint64(-1)})
        everyCall(value);
    const qint64 grown = program.server.ResidentBytes() - before;
    std::printf("the server's memory grew by %lld KB\n", grown / 1024);
    EXPECT_LT(grown, 20 * 1024 * 1024) << "bytes the server's memory grew";
    EXPECT_TRUE(program.server.Running());
    EXPECT_NO_THROW(CoqzSystemService::Create(message(), channel)->GetServerTime());
}

// A where clause of one bracket of that many conditions and brackets on
// the goods' ids, with that many values (an IN takes those the equalities
// leave), blanks making it that long.
QString whereClause(int conditions, int values, qsizetype length = 0)
{
    const int equalities = conditions - 2;
    QString xml = QStringLiteral("<Where><Or>");
    for (int i = 0; i < equalities; ++i)
        xml += QStringLiteral("<Condition Field=\"ID_\" Operator=\"Equal\"><Value Type=\"LargeInt\">%1</Value></Condition>")
                   .arg(10701 + i % 20);
    xml += QStringLiteral("<Condition Field=\"ID_\" Operator=\"In\">");
    for (int i = equalities; i < values; ++i)
        xml += QStringLiteral("<Value Type=\"LargeInt\">%1</Value>").arg(10701 + i % 20);
    xml += QStringLiteral("</Condition></Or></Where>");
    if (xml.size() < length)
        xml.insert(7, QString(length - xml.size(), u' '));
    return xml;
}

// GetData of the goods by the where clause, as a client's newer request.
ROBinary goodsWhere(IqzBaseInfoService &service, const QString &where)
{
    StringArray goods;
    goods.Add(QStringLiteral("GOODS"));
    TableRequestInfoArray requests;
    auto request = std::make_unique<TableRequestInfoV5>();
    request->MaxRecords = -1;
    request->WhereClause = where;
    requests.Add(std::move(request));
    return service.GetData(&goods, &requests);
}

// A where clause is held to its bounds before it is read: its characters
// (the whole message may carry 64 MiB), its conditions and brackets and
// its values, each far beyond what the client's filters make; at every
// bound at once it is answered within a second, by GetData and by
// SQLGetDataEx alike.
TEST(ClientBounds, AWhereClauseIsBoundedBeforeItIsReadAndAnsweredAtItsBounds)
{
    Home home;
    RunningServer program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto channel = program.LoggedIn(kClerk, kClerkPassword);
    const auto baseInfo = CoqzBaseInfoService::Create(message(), channel);
    const QString select = QStringLiteral("SELECT ID_ FROM GOODS");

    const QString atBounds = whereClause(1000, 2000, 1024 * 1024);
    ASSERT_EQ(atBounds.size(), 1024 * 1024);
    const struct
    {
        const char *what;
        QString where;
        QString refusal;
    } beyond[] = {
        {"a character more", whereClause(10, 10, 1024 * 1024 + 1),
         QStringLiteral("一个查询条件的XML文本最多只能有1048576个字符！")},
        {"a clause near the message's bound", whereClause(10, 10, 30 * 1024 * 1024),
         QStringLiteral("一个查询条件的XML文本最多只能有1048576个字符！")},
        {"a condition more", whereClause(1001, 2000), QStringLiteral("一个查询条件的XML文本最多只能有1000个条件和括号！")},
        {"a value more", whereClause(1000, 2001), QStringLiteral("一个查询条件的XML文本最多只能有2000个值！")},
    };
    for (const auto &b : beyond) {
        SCOPED_TRACE(b.what);
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(RemoteRefusal([&] { goodsWhere(*baseInfo, b.where); }), b.refusal);
        EXPECT_EQ(RemoteRefusal([&] { baseInfo->SQLGetDataEx(select, true, -1, b.where); }), b.refusal);
        std::printf("%s: refused twice in %lld ms\n", b.what, qint64(took.elapsed()));
    }

    const QStringList first20 = [] {
        QStringList ids;
        for (int i = 0; i < 20; ++i)
            ids << QString::number(10701 + i);
        return ids;
    }();
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer took;
        took.start();
        const QStringList read = TestSupport::ColumnTexts(*TestSupport::ReadTable(goodsWhere(*baseInfo, atBounds),
                                                                                 QStringLiteral("GOODS")),
                                                          QStringLiteral("ID_"));
        const qint64 getData = took.restart();
        EXPECT_LT(getData, 1000) << "ms until GetData's answer";
        const QStringList sqlRead = TestSupport::ColumnTexts(
            *TestSupport::ReadTable(baseInfo->SQLGetDataEx(select + QStringLiteral(" ORDER BY ID_"), true, -1, atBounds),
                                    QStringLiteral("SQLData")),
            QStringLiteral("ID_"));
        const qint64 sqlGetData = took.elapsed();
        EXPECT_LT(sqlGetData, 1000) << "ms until SQLGetDataEx's answer";
        std::printf("at the bounds: GetData %lld ms, SQLGetDataEx %lld ms\n", getData, sqlGetData);
        EXPECT_EQ(QSet<QString>(read.begin(), read.end()), QSet<QString>(sqlRead.begin(), sqlRead.end()));
        for (const QString &id : {QStringLiteral("10701"), QStringLiteral("10712")})
            EXPECT_TRUE(sqlRead.contains(id)) << id.toStdString();
        for (const QString &id : sqlRead)
            EXPECT_TRUE(first20.contains(id)) << id.toStdString();
    }
    EXPECT_TRUE(program.server.Running());
}

// Each count beyond its bound is refused with the bound named, before the
// server allocates or writes anything for it; at the bound the call is
// answered as ever.
TEST(ClientBounds, CountsBeyondTheirBoundsAreRefusedAndAnsweredUpToThem)
{
    Home home;
    addLabelBills(home);
    RunningServer program(home);
    ASSERT_GT(program.tcp, 0) << program.server.Errors().toStdString();
    const auto channel = program.LoggedIn(kClerk, kClerkPassword);
    const auto system = CoqzSystemService::Create(message(), channel);
    const auto baseInfo = CoqzBaseInfoService::Create(message(), channel);
    const auto bills = CoqzBillService::Create(message(), channel);
    const auto lookups = CoqzLookupService::Create(message(), channel);
    const auto messages = CoqzMessageService::Create(message(), channel);

    const QString manyIds = QStringLiteral("10701;").repeated(100001);
    LargeIntArray manyBills;
    for (int i = 0; i < 1001; ++i)
        manyBills.Add(900000000 + i);
    StringArray manyDatasets;
    for (int i = 0; i < 101; ++i)
        manyDatasets.Add(QStringLiteral("Partner"));
    qzQueryParamList manyConditions;
    for (int i = 0; i < 1001; ++i)
        manyConditions.Add()->ParamName = QStringLiteral("GOODS_ID");
    const QString manyGoods = QStringLiteral("<Goods><GoodsList>%1</GoodsList></Goods>")
                                  .arg(QStringLiteral("<Item NAME=\"钉\"/>").repeated(10001));
    IntArray manyUsers;
    for (int i = 0; i < 1001; ++i)
        manyUsers.Add(i);
    const struct
    {
        const char *what;
        std::function<void()> call;
        QString refusal;
    } beyond[] = {
        {"GetStepId", [&] { system->GetStepId(1000001); }, QStringLiteral("一次最多只能申请1000000个编号！")},
        {"GetQueryParamObject", [&] { system->GetQueryParamObject(1001); },
         QStringLiteral("一次查询最多只能有1000个查询条件！")},
        {"GetQueryParamObject", [&] { system->GetQueryParamObject(std::numeric_limits<qint32>::max()); },
         QStringLiteral("一次查询最多只能有1000个查询条件！")},
        {"GetPrintBarCodeData",
         [&] { baseInfo->GetPrintBarCodeData(0, QStringLiteral("10701"), 0, QString(), 10001, 0); },
         QStringLiteral("每种商品一次最多只能打印10000张条码！")},
        {"GetPrintBarCodeData's goods",
         [&] { baseInfo->GetPrintBarCodeData(0, manyIds, 0, QString(), 1, 0); },
         QStringLiteral("一次最多只能处理100000个编号！")},
        {"GetGoodsInfoList",
         [&] {
             baseInfo->GetGoodsInfoList(manyIds, 0, 0, RODateTime(), RODateTime(), 2, 0, false, false, false, false,
                                        false, false, 1);
         },
         QStringLiteral("一次最多只能处理100000个编号！")},
        {"GetVIPBirthPrompt", [&] { baseInfo->GetVIPBirthPrompt(367); },
         QStringLiteral("会员生日提前提醒的天数必须在0到366之间！")},
        {"GetBirthdayVIPInfo", [&] { baseInfo->GetBirthdayVIPInfo(-1); },
         QStringLiteral("会员生日提前提醒的天数必须在0到366之间！")},
        {"BatchDeleteBills", [&] { bills->BatchDeleteBills(&manyBills); }, QStringLiteral("一次最多只能删除1000张单据！")},
        {"GetLookups", [&] { lookups->GetLookups(&manyDatasets, nullptr); },
         QStringLiteral("一次最多只能读取100个数据集！")},
        {"ExecuteQuery",
         [&] { CoqzQueryService::Create(message(), channel)->ExecuteQuery(QStringLiteral("X"), &manyConditions); },
         QStringLiteral("一次查询最多只能有1000个查询条件！")},
        {"ExecuteQueryBySP",
         [&] { CoqzQueryService::Create(message(), channel)->ExecuteQueryBySP(QStringLiteral("X"), &manyConditions); },
         QStringLiteral("一次查询最多只能有1000个查询条件！")},
        {"BatchCreateGoodsInfo", [&] { baseInfo->BatchCreateGoodsInfo(manyGoods, true); },
         QStringLiteral("一次最多只能新建10000种商品！")},
        {"BatchCreateGoodsInfo's text",
         [&] { baseInfo->BatchCreateGoodsInfo(QString(8 * 1024 * 1024 + 1, u' '), true); },
         QStringLiteral("一次新建商品的资料最多只能有8388608个字符！")},
        {"SendMessage", [&] { messages->SendMessage(channel->ClientID(), &manyUsers, QStringLiteral("你好")); },
         QStringLiteral("一条消息最多只能发给1000个用户！")},
        {"SendMessage's text", [&] { messages->SendMessage(channel->ClientID(), nullptr, QString(32769, u'好')); },
         QStringLiteral("一条消息最多只能有32768个字符！")},
        {"GetPrintBarCodeData by a bill's quantity",
         [&] { baseInfo->GetPrintBarCodeData(56101, QString(), 0, QStringLiteral("无"), 1, 1); },
         QStringLiteral("每种商品一次最多只能打印10000张条码！")},
        {"GetPrintBarCodeData by a bill's quantity plus the count",
         [&] { baseInfo->GetPrintBarCodeData(56301, QString(), 0, QStringLiteral("+"), 1, 1); },
         QStringLiteral("每种商品一次最多只能打印10000张条码！")},
        {"GetPrintBarCodeData by a bill's quantity times the count",
         [&] { baseInfo->GetPrintBarCodeData(56301, QString(), 0, QStringLiteral("*"), 2, 1); },
         QStringLiteral("每种商品一次最多只能打印10000张条码！")},
        {"GetPrintBarCodeData by a quantity beyond any count",
         [&] { baseInfo->GetPrintBarCodeData(56401, QString(), 0, QStringLiteral("*"), 10000, 1); },
         QStringLiteral("每种商品一次最多只能打印10000张条码！")},
        {"GetPrintBarCodeData by the quantities of all the lines",
         [&] { baseInfo->GetPrintBarCodeData(56201, QString(), 0, QStringLiteral("无"), 1, 1); },
         QStringLiteral("一次最多只能打印100000张条码！")},
        {"GetPrintBarCodeData of a goods list",
         [&] { baseInfo->GetPrintBarCodeData(0, QStringLiteral("10701;").repeated(11), 0, QString(), 10000, 0); },
         QStringLiteral("一次最多只能打印100000张条码！")},
        {"QueryAnyBaseInfo's fields",
         [&] {
             baseInfo->QueryAnyBaseInfo(QStringLiteral("Employees"), QStringLiteral("NAME_;").repeated(1001),
                                        QStringLiteral("张"), QString());
         },
         QStringLiteral("一次查询最多只能有1000个查询条件！")},
        {"GetBaseInfoPrintData's fields",
         [&] {
             baseInfo->GetBaseInfoPrintData(QStringLiteral("PRINT_GOODS"), 1, QStringLiteral("可乐"),
                                            QStringLiteral("NAME_;").repeated(1001));
         },
         QStringLiteral("一次查询最多只能有1000个查询条件！")},
        {"GetChildAccountsByParentCodeList's codes",
         [&] { baseInfo->GetChildAccountsByParentCodeList(QStringLiteral("'1001',").repeated(100001).chopped(1), 0, 2, false); },
         QStringLiteral("一个IN条件最多只能有100000个值！")},
        {"SQLGetDataEx's IN values",
         [&] {
             baseInfo->SQLGetDataEx(QStringLiteral("SELECT ID_ FROM GOODS"), true, -1,
                                    QStringLiteral("<Where><Condition Field=\"ID_\" Operator=\"In\">%1</Condition></Where>")
                                        .arg(QStringLiteral("<Value>1</Value>").repeated(2001)));
         },
         QStringLiteral("一个查询条件的XML文本最多只能有2000个值！")},
        {"SaveBaseInfo's rows",
         [&] {
             baseInfo->SaveBaseInfo(QStringLiteral("StoreHouse"),
                                    TestSupport::DeltaStream({renames("StoreHouse", 25001)}));
         },
         QStringLiteral("一次最多只能保存25000行数据！")},
        {"UpdateData's rows of two deltas",
         [&] {
             baseInfo->UpdateData(TestSupport::DeltaStream(
                 {renames("StoreHouse", 12500), renames("Dept", 12501)}));
         },
         QStringLiteral("一次最多只能保存25000行数据！")},
    };
    for (const auto &b : beyond) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(RemoteRefusal(b.call), b.refusal);
    }

    // At the bounds.
    const qint64 first = system->GetStepId(1000000);
    EXPECT_EQ(system->GetId(), first + 1) << "the ids up to the answer were the caller's";
    EXPECT_EQ(system->GetQueryParamObject(1000)->Count(), 1000);
    EXPECT_EQ(system->GetQueryParamObject(-1)->Count(), 0);
    EXPECT_FALSE(baseInfo->GetPrintBarCodeData(0, QStringLiteral("10701"), 0, QString(), 10000, 0).Bytes().isEmpty());
    EXPECT_NO_THROW(baseInfo->GetVIPBirthPrompt(366));
    EXPECT_NO_THROW(baseInfo->GetBirthdayVIPInfo(0));
    manyDatasets.Delete(0);
    EXPECT_FALSE(lookups->GetLookups(&manyDatasets, nullptr).Bytes().isEmpty());
    EXPECT_FALSE(baseInfo->GetPrintBarCodeData(56301, QString(), 0, QStringLiteral("无"), 1, 1).Bytes().isEmpty());
    EXPECT_FALSE(baseInfo
                     ->QueryAnyBaseInfo(QStringLiteral("Employees"), QStringLiteral("NAME_;").repeated(1000),
                                        QStringLiteral("张"), QString())
                     .Bytes()
                     .isEmpty());
    // Rows up to the bound are read, and what they change is refused for
    // what it is: rows that do not exist.
    const QString refusal = RemoteRefusal([&] {
        baseInfo->SaveBaseInfo(QStringLiteral("StoreHouse"),
                               TestSupport::DeltaStream({renames("StoreHouse", 25000)}));
    });
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_FALSE(refusal.contains(QStringLiteral("25000"))) << refusal.toStdString();
}

} // namespace clientbounds
