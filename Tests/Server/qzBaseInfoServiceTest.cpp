// The base-information service over 127.0.0.1: two logged-in clients on a
// copy of the demo profile read, check, save and lock base information
// through the generated proxy, and hear each other's changes through their
// event receivers. The schema is checked against the profile database.

#include "BaseInfoClient.h"
#include "ServerEnvironment.h"
#include "TestDatabase.h"
#include "TestStreams.h"

#include "fServerDataModule.h"
#include "qzBaseInfoService_Impl.h"
#include "qzConsts.h"
#include "qzMessageClasses.h"
#include "qzSessions.h"
#include "qzSrvBaseInfoObjects.h"

#include "DACommand.h"
#include "DADataTable.h"
#include "DADataset.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "RemoteRefusal.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Client = ServerTest::BaseInfoClient;
using TestSupport::DeltaStream;

// A dataset of a stream as the client holds it.
std::unique_ptr<TDADataTable> Table(const ROBinary &stream, const QString &name)
{
    return TestSupport::ReadTable(stream, name);
}

// Keeps the row order of the table, so a test that compares without sorting also checks the order.
QList<qint64> TableIds(TDADataTable &table, const QString &field = QStringLiteral("ID_"))
{
    QList<qint64> ids;
    for (const QVariant &id : TestSupport::Column(table, field))
        ids << id.toLongLong();
    return ids;
}

// Each test works on a copy of its own of the demo profile.
class qzBaseInfoService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter gives each test its own profile name and database file. What the server
        // holds under a profile name, such as its base-information lists, therefore cannot leak
        // from one test into the next.
        static int copies = 0;
        ++copies;
        profile = QStringLiteral("基础资料账套%1").arg(copies);
        database = ServerTest::CopyDemoProfile(QStringLiteral("BaseInfo%1.WDB").arg(copies));
        ServerTest::ListProfiles({{profile, database}});
        // Sessions left over would still receive notices and could hold editing marks, so they go
        // before the two clients log in.
        ServerTest::LogOutEveryone();
        // The user names matter beyond the login: the editing-mark tests expect them back as the
        // holder of a mark.
        admin = NewClient(0, QStringLiteral("超级用户"));
        clerk = NewClient(10101, QStringLiteral("张三"));
    }
    void TearDown() override
    {
        // The clients are released before the remaining sessions are logged out, so no client
        // object outlives its session here.
        admin.reset();
        clerk.reset();
        ServerTest::LogOutEveryone();
    }

    std::unique_ptr<Client> NewClient(qint64 userId, const QString &userName)
    {
        auto client = std::make_unique<Client>(profile, userId, userName);
        ServerTest::IssueFixedIds(client->channel->ClientID(), database);
        return client;
    }

    // A connection of the test's own to the profile, beside the server's.
    TIBCConnection &Db()
    {
        // Opened on first use and then kept, so all helpers of one test share a connection. The
        // re-sort test depends on this: a transaction started on Db() also covers what Int()
        // reads.
        if (!db)
            db = std::make_unique<TestSupport::Database>(database);
        return db->Connection();
    }
    // The tests count on the change being visible to the server, which reads over another
    // connection, as soon as this returns.
    void Exec(const QString &sql) { Db().ExecSQL(sql); }
    // The first column of the first row.
    template <class Read>
    auto Scalar(const QString &sql, Read read)
    {
        // The reader runs while the query is still open, and its result is returned by value.
        // There is no check for an empty result, so the statement must yield at least one row.
        TIBCQuery query(Db());
        query.SetSQL(sql);
        query.Open();
        return read(query.Field(0));
    }
    qint64 Int(const QString &sql) { return Scalar(sql, [](TIBCField &f) { return f.AsLargeInt(); }); }
    double Float(const QString &sql) { return Scalar(sql, [](TIBCField &f) { return f.AsFloat(); }); }
    QDateTime When(const QString &sql) { return Scalar(sql, [](TIBCField &f) { return f.AsDateTime(); }); }

    QString profile, database;
    std::unique_ptr<TestSupport::Database> db;
    std::unique_ptr<Client> admin, clerk;
};

// --- the schema ------------------------------------------------------------------

TEST_F(qzBaseInfoService, EveryDatasetAndCommandOfTheSchemaPreparesOnTheProfile)
{
    const std::shared_ptr<const TDASchema> schema = TqzBaseInfoService::BaseInfoSchema();
    // The exact counts make a dataset or command that is dropped or added show up here; a
    // deliberate change of the schema has to change these numbers too.
    ASSERT_EQ(schema->DatasetCount(), 61);
    ASSERT_EQ(schema->CommandCount(), 10);
    for (int i = 0; i < schema->DatasetCount(); ++i) {
        const TDASchemaDataTable &definition = schema->Dataset(i);
        SCOPED_TRACE(definition.Name.toStdString());
        TDADataset dataset(Db(), definition);
        // Asking for the fields makes the engine look at the statement, so a misspelt table or
        // column fails here, with the SQL in the message.
        EXPECT_NO_THROW(dataset.Fields()) << dataset.SQLText().toStdString();
        EXPECT_GT(dataset.FieldCount(), 0);
        // The key columns must be among the columns selected, not merely exist in the table.
        for (const QString &key : definition.KeyFields)
            EXPECT_TRUE(dataset.FindField(key)) << key.toStdString();
    }
    for (int i = 0; i < schema->CommandCount(); ++i) {
        SCOPED_TRACE(schema->Command(i).Name.toStdString());
        TDACommand command(Db(), schema->Command(i));
        TIBCQuery query(Db());
        query.SetSQL(command.SQLText());
        // Commands are prepared but not executed: the engine checks their SQL while the data stays
        // as it is.
        EXPECT_NO_THROW(query.Prepare());
    }
}

// --- reads -------------------------------------------------------------------------

TEST_F(qzBaseInfoService, ClassReadsFilterByTheClassColumnOfTheLogicalName)
{
    // The ids are written in ascending order, because the results are sorted before the
    // comparison.
    struct Case
    {
        const char *logicalName;
        qint64 classId;
        QList<qint64> ids;
    } cases[] = {
        {"partner", 10211, {10801, 10802}},        // any case
        {"Goods", 10222, {10701, 10702, 10711, 10712}},
        {"Storehouse", 10201, {10301, 10302, 10303}},
        {"Factory", 10231, {10601}},
        {"Employees", 10002, {10101}},
        {"Shop", 12345, {2}},                       // no class column: every row
    };
    // The repair stock (-1) is no store house of the lists, whatever its class.
    Exec(QStringLiteral("update STOREHOUSE set STOREHOUSECLASS_ID = 10201 where ID_ = -1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logicalName);
        const ROBinary stream = clerk->service->GetBaseInfoByClassId(QLatin1String(c.logicalName), c.classId);
        auto table = Table(stream, QLatin1String(c.logicalName));
        QList<qint64> ids = TableIds(*table);
        // The order of the rows is not under test. The repair stock, put into class 10201 above,
        // would show up as a leading -1 in the Storehouse case if the read let it through.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_TRUE(clerk->service->CheckHasClasses(QStringLiteral("GOODSCLASS")));
    // With the last class of this type gone the answer must turn to false: the check looks at the
    // rows of SYSCLASSES and not at a fixed list of types.
    Exec(QStringLiteral("delete from SYSCLASSES where CLASSTYPE = 'REPAIRFAULTCLASS'"));
    EXPECT_FALSE(clerk->service->CheckHasClasses(QStringLiteral("RepairFaultClass")));
    // An unknown logical name must be refused with that name in the text, not answered with an
    // empty table.
    EXPECT_TRUE(RemoteRefusal([&] { clerk->service->GetBaseInfoByClassId(QStringLiteral("NoSuchList"), 1); })
                    .contains(QStringLiteral("NoSuchList")));
}

TEST_F(qzBaseInfoService, RecordByIdComesWithItsPhotoOrItsPlans)
{
    const ROBinary goods = clerk->service->GetBaseInfoById(QStringLiteral("GOODS"), 10701, nullptr);
    // Asked for GOODS, the service answers with a different dataset, the one that carries the
    // photo; the client has to look for it under that name.
    EXPECT_EQ(TestSupport::DatasetNames(goods), QStringList{QStringLiteral("GOODSWITHPHOTO")});
    auto row = Table(goods, QStringLiteral("GoodsWithPhoto"));
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_TRUE(row->FindField(QStringLiteral("PHOTO")));
    // These goods have no picture, yet the PHOTO column is present, so the client can rely on it
    // and tell the cases apart by HASPHOTO.
    EXPECT_EQ(row->FieldByName(QStringLiteral("HASPHOTO")).AsInteger(), 0);
    EXPECT_EQ(row->FieldByName(QStringLiteral("FACTORYNAME")).AsString(), QStringLiteral("华南饮品有限公司"));

    // An employee without plans: two datasets, the second empty.
    const ROBinary employee = clerk->service->GetBaseInfoById(QStringLiteral("employees"), 10102, nullptr);
    ASSERT_EQ(TestSupport::DatasetNames(employee),
              (QStringList{QStringLiteral("EMPLOYEES"), QStringLiteral("EMPLOYEEPUSHMONEYPLAN")}));
    EXPECT_EQ(TableIds(*Table(employee, QStringLiteral("Employees"))), QList<qint64>{10102});
    EXPECT_EQ(Table(employee, QStringLiteral("EmployeePushMoneyPlan"))->RecordCount(), 0);

    // Plans of another shop stay out.
    Exec(QStringLiteral("insert into PUSHMONEYPLAN (ID_, NAME_, MAKERID, BEGINDATE, ENDDATE, TYPE, SHOPID) "
                        "values (30001, '饮料提成', 0, '2000-01-01', '2999-12-31', 0, 2)"));
    Exec(QStringLiteral("insert into PUSHMONEYPLAN (ID_, NAME_, MAKERID, BEGINDATE, ENDDATE, TYPE, SHOPID) "
                        "values (30002, '分店提成', 0, '2000-01-01', '2000-12-31', 1, 3)"));
    Exec(QStringLiteral("insert into EMPLOYEEPUSHMONEYPLAN (ID_, EMPLOYEEID, PLANID) values (30011, 10102, 30001)"));
    Exec(QStringLiteral("insert into EMPLOYEEPUSHMONEYPLAN (ID_, EMPLOYEEID, PLANID) values (30012, 10102, 30002)"));
    // Both links belong to employee 10102, but plan 30001 is of shop 2, the shop of the session,
    // and plan 30002 of shop 3. Only link 30011 may come back.
    auto plans = Table(clerk->service->GetBaseInfoById(QStringLiteral("Employees"), 10102, nullptr),
                       QStringLiteral("EmployeePushMoneyPlan"));
    ASSERT_EQ(TableIds(*plans), QList<qint64>{30011});
    EXPECT_EQ(plans->FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("饮料提成"));
    // The last three columns are derived by the server: MAKERID 0 becomes the user's name, TYPE 0
    // the text for commission by quantity sold, and the period from 2000 to 2999 the state 有效, in
    // force.
    EXPECT_EQ(plans->FieldByName(QStringLiteral("MAKERNAME")).AsString(), QStringLiteral("超级用户"));
    EXPECT_EQ(plans->FieldByName(QStringLiteral("TYPENAME")).AsString(), QStringLiteral("商品销售数量提成"));
    EXPECT_EQ(plans->FieldByName(QStringLiteral("STATE")).AsString(), QStringLiteral("有效"));
}

TEST_F(qzBaseInfoService, EmployeesTravelWithoutTheirPasswords)
{
    auto employees = Table(clerk->service->GetEmployees(), QStringLiteral("Employees"));
    // Without a lower bound the loop below would also pass on an empty table.
    ASSERT_GE(employees->RecordCount(), 5);
    for (employees->First(); !employees->Eof(); employees->Next())
        EXPECT_TRUE(employees->FieldByName(QStringLiteral("PASSWD")).AsString().isEmpty());
    auto sales = Table(clerk->service->GetEmployeesByDeptId(10002), QStringLiteral("Employees"));
    EXPECT_EQ(TableIds(*sales), QList<qint64>{10101});
}

TEST_F(qzBaseInfoService, PrintDataHoldsBaseGoodsFoundByTextOrByClass)
{
    // The query type decides how the condition is read: with 1 it is a text to look for in the
    // semicolon-separated columns, with 0 it is a class id, given as a number or as a string, and
    // the columns do not matter.
    struct Case
    {
        const char *dataset;
        int queryType;
        QVariant condition;
        const char *fields;
        QList<qint64> ids;
    } cases[] = {
        // A text in any of the named columns, base goods only.
        {"PRINT_GOODS", 1, QStringLiteral("YL00"), "NAME_;CODE_", {10701, 10711}},
        {"print_goods", 1, QStringLiteral("可乐"), "CODE_;NAME_", {10701}},
        {"PRINT_GOODS", 1, QStringLiteral("abc"), "NAME_;CODE_", {}},
        // No text, or no column to look in: every base goods.
        {"PRINT_GOODS", 1, QVariant(), "NAME_", {10701, 10711, 10721, 10731, 10741, 10751}},
        {"PRINT_GOODS", 1, QStringLiteral("可乐"), " ; ", {10701, 10711, 10721, 10731, 10741, 10751}},
        // By class.
        {"PRINT_GOODS", 0, 10222, "", {10701, 10711}},
        {"PRINT_GOODS", 0, QStringLiteral("10224"), "", {10731, 10741}},
        {"PRINT_STOREHOUSE", 0, 10201, "", {10301, 10302, 10303}},
        // A class with the classes below it: 食品饮料 holds 饮料 and 方便食品.
        {"PRINT_GOODS", 0, 10221, "", {10701, 10711, 10721}},
        {"PRINT_PARTNER", 1, QStringLiteral("1390000000"), "MOBILPHONE", {10801, 10802, 10803}},
        {"PRINT_MATERIALFLOWCOMPANY", 0, 999, "whatever", {10901}},
    };
    // Compare class 10222 in the class read above, which gives 10701, 10702, 10711 and 10712: here
    // 10702 and 10712 drop out, as they are not base goods. Class 10221 gives the same two and
    // adds 10721 from another class below it. The logistics companies come back even for class
    // 999, so that dataset is not filtered by class.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.dataset) + " " + c.condition.toString().toStdString());
        const ROBinary stream = clerk->service->GetBaseInfoPrintData(QLatin1String(c.dataset), c.queryType, c.condition,
                                                                     QLatin1String(c.fields));
        auto table = Table(stream, QLatin1String(c.dataset));
        QList<qint64> ids = TableIds(*table);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids);
    }
    auto goods = Table(clerk->service->GetBaseInfoPrintData(QStringLiteral("PRINT_GOODS"), 0, 10222, QString()),
                       QStringLiteral("PRINT_GOODS"));
    // CLASSNAME is looked up from the class, so the printed form needs no second read to show it.
    EXPECT_EQ(goods->FieldByName(QStringLiteral("CLASSNAME")).AsString(), QStringLiteral("饮料"));
    EXPECT_EQ(goods->FieldByName(QStringLiteral("RETAILPRICE")).AsFloat(), 3.0);

    // Search columns come from the client: only the print dataset's own.
    EXPECT_EQ(RemoteRefusal([&] {
                  // The list is split at the semicolon into NAME_, which is valid, and NAME_ OR
                  // 1=1, which is no column. One bad entry refuses the whole call, and the message
                  // names that entry.
                  clerk->service->GetBaseInfoPrintData(QStringLiteral("PRINT_GOODS"), 1, QStringLiteral("x"),
                                                       QStringLiteral("NAME_;NAME_ OR 1=1"));
              }),
              QStringLiteral("查询字段 NAME_ OR 1=1 不存在！"));
}

TEST_F(qzBaseInfoService, ExistenceChecksAndPositionsOfATable)
{
    EXPECT_TRUE(clerk->service->BaseInfoObjectExists(10301, QStringLiteral("StoreHouse")));
    EXPECT_FALSE(clerk->service->BaseInfoObjectExists(10399, QStringLiteral("StoreHouse")));

    // Codes are compared as values, apostrophes included, in the session's shop only.
    Exec(QStringLiteral("insert into STOREHOUSE (ID_, NAME_, CODE_, SHOP_ID) values (30101, '奥克仓', 'O''K', 2)"));
    Exec(QStringLiteral("insert into STOREHOUSE (ID_, NAME_, CODE_, SHOP_ID) values (30102, '分店仓', 'B-1', 3)"));
    // The doubled apostrophe in the insert above is SQL quoting; the stored code is O'K. A service
    // that pasted the code into its statement would break on it.
    EXPECT_TRUE(clerk->service->BaseInfoObjectExistsByCode(QStringLiteral("O'K"), QStringLiteral("storehouse")));
    EXPECT_FALSE(clerk->service->BaseInfoObjectExistsByCode(QStringLiteral("B-1"), QStringLiteral("storehouse")));
    // The goods belong to no shop: their code is found whoever asks.
    EXPECT_TRUE(clerk->service->BaseInfoObjectExistsByCode(QStringLiteral("YL001"), QStringLiteral("Goods")));
    EXPECT_FALSE(clerk->service->BaseInfoObjectExistsByCode(QStringLiteral("YL999"), QStringLiteral("Goods")));

    // The new position is the highest one plus 1. The demo profile gives 2; with every position
    // null the count starts again at 1; with 1.5 and 3 beside a null the result is 4.
    EXPECT_EQ(clerk->service->GetNewPosIndex(QStringLiteral("Factory")), 2);
    Exec(QStringLiteral("update FACTORY set POSINDEX = null"));
    EXPECT_EQ(clerk->service->GetNewPosIndex(QStringLiteral("Factory")), 1);
    Exec(QStringLiteral("insert into FACTORY (ID_, NAME_, POSINDEX) values (30201, '甲厂', 1.5)"));
    Exec(QStringLiteral("insert into FACTORY (ID_, NAME_, POSINDEX) values (30202, '乙厂', 3)"));
    EXPECT_EQ(clerk->service->GetNewPosIndex(QStringLiteral("Factory")), 4);
}

TEST_F(qzBaseInfoService, TableNamesOutsideTheSchemaAreRefusedBeforeAnyStatementRuns)
{
    // The names cover an unknown table, a table that does exist in a Firebird database but is not
    // base information, SQL appended to a valid name, a quoted valid name and no name at all.
    const QStringList names = {QStringLiteral("NOSUCHTABLE"), QStringLiteral("SYSLOG"),
                               QStringLiteral("RDB$RELATIONS"), QStringLiteral("GOODS where 1=1 --"),
                               QStringLiteral("\"GOODS\""), QString()};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // The refused name is repeated as it was sent; for the empty one nothing stands between
        // the quotation marks.
        const QString refusal = QStringLiteral("基础资料表“%1”不存在！").arg(name);
        EXPECT_EQ(RemoteRefusal([&] { clerk->service->BaseInfoObjectExists(1, name); }), refusal);
        EXPECT_EQ(RemoteRefusal([&] { clerk->service->BaseInfoObjectExistsByCode(QStringLiteral("01"), name); }),
                  refusal);
        EXPECT_EQ(RemoteRefusal([&] { clerk->service->GetNewPosIndex(name); }), refusal);
        EXPECT_EQ(RemoteRefusal([&] { clerk->service->ReSortBaseInfo(name, true); }), refusal);
    }
    // The re-sort was refused before it restarted the position generator.
    Exec(QStringLiteral("alter sequence GEN_POSITION restart with 40"));
    // The refusal text was compared above. This call matters for its effect on the generator,
    // which the next line reads.
    RemoteRefusal([&] { clerk->service->ReSortBaseInfo(QStringLiteral("SYSLOG"), true); });
    // gen_id with a step of 0 reads the generator without moving it, so the check itself does not
    // disturb the value. A restart would have left something other than 40.
    EXPECT_EQ(Int(QStringLiteral("select gen_id(GEN_POSITION, 0) from rdb$database")), 40);
}

TEST_F(qzBaseInfoService, ValidationRowIsTheSessionShopsOne)
{
    // Partner 10801 now has a financial row in shop 3 beside 10851, its row in shop 2. The session
    // belongs to shop 2 and must see 10851 alone.
    Exec(QStringLiteral("insert into PARTNERFINACIAL (ID_, SHOP_ID, PARTNER_ID) values (30301, 3, 10801)"));
    auto rows = Table(clerk->service->GetValidateBaseInfo(QStringLiteral("partnerfinacial"), 10801),
                      QStringLiteral("PartnerFinacial"));
    EXPECT_EQ(TableIds(*rows), QList<qint64>{10851});
    // The id has a different meaning per table: the financial row is found by its partner, a store
    // house by its own ID_.
    auto store = Table(clerk->service->GetValidateBaseInfo(QStringLiteral("StoreHouse"), 10302),
                       QStringLiteral("StoreHouse"));
    EXPECT_EQ(TableIds(*store), QList<qint64>{10302});
}

TEST_F(qzBaseInfoService, BillTypesCompanyReportAndFreeSearch)
{
    const std::unique_ptr<qzBillTypes> types = clerk->service->GetBillTypeList();
    // An ASSERT, so the loop does not go on with a list of the wrong length.
    ASSERT_EQ(types->Count(), Int(QStringLiteral("select count(*) from BILLTYPE")));
    bool retail = false;
    for (int i = 0; i < types->Count(); ++i)
        retail = retail || (types->Items(i)->BillTypeId == 1670 && types->Items(i)->TypeCode == u"RETAIL");
    EXPECT_TRUE(retail);
    // The same bill types are offered as objects and as a dataset; both must have the same number
    // of entries.
    EXPECT_EQ(Table(clerk->service->GetBillTypes(), QStringLiteral("BillType"))->RecordCount(), types->Count());

    const std::unique_ptr<CompanyReport> report = clerk->service->GetCompanyReport();
    // Compared for exact equality, which holds because the report and the test read the same value
    // from the same procedure, without arithmetic in between.
    EXPECT_EQ(report->StoreHouseTotal, Float(QStringLiteral("select STOREHOUSETOTAL from P_COMPANYREPORT")));
    EXPECT_EQ(report->CostTotal, Float(QStringLiteral("select COSTTOTAL from P_COMPANYREPORT")));
    EXPECT_GT(report->GoodsTotal, 0);

    // K001 is searched in both named columns, and a hit in either is enough to return the partner.
    auto found = Table(clerk->service->QueryAnyBaseInfo(QStringLiteral("Partner"), QStringLiteral("NAME_;CODE_"),
                                                        QStringLiteral("K001"), QString()),
                       QStringLiteral("Partner"));
    EXPECT_EQ(TableIds(*found), QList<qint64>{10803});
}

// --- checks ------------------------------------------------------------------------

TEST_F(qzBaseInfoService, CheckRefusesDuplicateNamesAndCodesButNeverTheRowItself)
{
    const QString sameName = QStringLiteral("系统不允许设置重复的名称，请刷新后检查！");
    const QString sameCode = QStringLiteral("系统不允许设置重复的编码，请刷新后检查！");
    const QString emptyCode = QStringLiteral("在系统不允许设置重复的名称的条件下，编码不能为空值，请检查！");
    // An id of 0 stands for a row not saved yet, and an empty refusal means that the check must
    // pass.
    struct Case
    {
        bool canSameName, canSameCode;
        const char *name, *code;
        qint64 id;
        QString refusal;
    } cases[] = {
        {false, false, "A", "  ", 5, emptyCode},
        {false, true, "A", "  ", 5, QString()},
        {false, false, "主仓库", "99", 0, sameName},
        {true, false, "主仓库", "99", 0, QString()},
        {false, false, "主仓库", "01", 10301, QString()}, // the row itself
        {false, false, "主仓库", "02", 10301, sameCode},
        {true, false, "新仓库", "02", 0, sameCode},
    };
    // 主仓库 with code 01 is store house 10301 itself. Checked with id 10301 it passes; with id 0 the
    // name counts as taken. With id 10301 and code 02 the name still passes but the code belongs
    // to another row. A blank code is refused only while codes must be unique: the second case
    // allows equal codes and passes.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.code + "/" + std::to_string(c.id));
        // Wrapped in a lambda because the same call is needed twice, once where it must not throw
        // and once where its refusal is compared.
        const auto check = [&] {
            clerk->service->CheckBaseInfo(c.canSameName, c.canSameCode, QString::fromUtf8(c.name),
                                          QString::fromUtf8(c.code), c.id, QStringLiteral("Storehouse"));
        };
        if (c.refusal.isEmpty())
            EXPECT_NO_THROW(check());
        else
            EXPECT_EQ(RemoteRefusal(check), c.refusal);
    }
}

// --- saving ------------------------------------------------------------------------

TEST_F(qzBaseInfoService, SavingAStoreHouseStampsItAndTellsEverySession)
{
    // Two seconds of slack on either side keep the test steady when a stored time is rounded or
    // comes from a clock that differs slightly.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    auto store = Table(admin->service->GetStoreHouses(), QStringLiteral("StoreHouse"));
    store->Append();
    store->FieldByName(QStringLiteral("ID_")).SetValue(30401);
    store->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("新建仓库"));
    store->FieldByName(QStringLiteral("CODE_")).SetValue(QStringLiteral("09"));
    store->FieldByName(QStringLiteral("SHOP_ID")).SetValue(2);
    store->Post();
    // The stream carries the pending changes of the table, here the one appended row, and the name
    // tells the service which delta to apply.
    admin->service->SaveBaseInfo(QStringLiteral("StoreHouse"), DeltaStream(*store));

    auto saved = Table(admin->service->GetBaseInfoById(QStringLiteral("StoreHouse"), 30401, nullptr),
                       QStringLiteral("StoreHouse"));
    ASSERT_EQ(saved->RecordCount(), 1);
    const QDateTime created = saved->FieldByName(QStringLiteral("CD_")).AsDateTime();
    EXPECT_GE(created, before);
    EXPECT_LE(created, QDateTime::currentDateTime().addSecs(2));
    // An insert sets both stamps to the same moment, so a row never edited can be told by CD_ and
    // MD_ being equal.
    EXPECT_EQ(saved->FieldByName(QStringLiteral("MD_")).AsDateTime(), created);

    // Both sessions hear of it, the sender too, from the server: no notice
    // names a session.
    for (Client *client : {clerk.get(), admin.get()}) {
        // Notices() hands over what arrived since it was last called. Both clients are emptied
        // here, which is why the later save is expected to give one notice and not two.
        const auto notices = client->Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0]->LogicalName(), QStringLiteral("StoreHouse"));
        // -1 means that no particular row was deleted: the list changed and has to be read again.
        EXPECT_EQ(notices[0]->DeletedId(), -1);
        EXPECT_EQ(notices[0]->Header()->SourceId(), SessionGUIDText(SysGUID));
    }

    // An update stamps MD_ alone; a delete in a later save is announced as a change.
    Exec(QStringLiteral("update STOREHOUSE set CD_ = '2001-01-01', MD_ = '2001-01-01' where ID_ = 30401"));
    // Read again after the stamps were set back, so that the edit starts from the row as it now
    // stands in the database.
    saved = Table(admin->service->GetBaseInfoById(QStringLiteral("StoreHouse"), 30401, nullptr),
                  QStringLiteral("StoreHouse"));
    saved->Edit();
    saved->FieldByName(QStringLiteral("ADDRESS")).SetValue(QStringLiteral("广州市黄埔区"));
    saved->Post();
    clerk->service->SaveBaseInfo(QStringLiteral("storehouse"), DeltaStream(*saved));
    // The year 2001 survives only if the save left CD_ alone, while MD_ must have moved from 2001
    // to a time after the start of the test.
    EXPECT_EQ(Int(QStringLiteral("select extract(year from CD_) from STOREHOUSE where ID_ = 30401")), 2001);
    EXPECT_GE(When(QStringLiteral("select MD_ from STOREHOUSE where ID_ = 30401")), before);
    // The clerk saved this time and the admin hears of it, although the name was sent in lower
    // case.
    EXPECT_EQ(admin->Notices().size(), 1u);
}

TEST_F(qzBaseInfoService, FailedSaveLeavesTheTableAndTellsNobody)
{
    auto store = Table(admin->service->GetStoreHouses(), QStringLiteral("StoreHouse"));
    store->Append();
    store->FieldByName(QStringLiteral("ID_")).SetValue(30501);
    store->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("半途仓库"));
    store->Post();
    // The second change breaks NAME_'s NOT NULL: the insert before it goes too.
    store->First();
    store->Edit();
    store->FieldByName(QStringLiteral("NAME_")).Clear();
    store->Post();
    // The engine's complaint has to reach the client with the column name in it, so that the user
    // can tell which field is wrong.
    const QString refusal = RemoteRefusal([&] { admin->service->SaveBaseInfo(QStringLiteral("StoreHouse"), DeltaStream(*store)); });
    EXPECT_TRUE(refusal.contains(QStringLiteral("NAME_"))) << refusal.toStdString();
    // The insert was valid by itself. It is gone only because all changes of one save share a
    // transaction, which the second change brought down.
    EXPECT_EQ(Int(QStringLiteral("select count(*) from STOREHOUSE where ID_ = 30501")), 0);
    EXPECT_EQ(Int(QStringLiteral("select count(*) from STOREHOUSE where NAME_ is null")), 0);
    // Notices may go out only once a save has succeeded; otherwise the clients would reload for a
    // change that does not exist.
    EXPECT_TRUE(admin->Notices().empty());
    EXPECT_TRUE(clerk->Notices().empty());

    // A stream without the named delta saves and announces nothing.
    admin->service->SaveBaseInfo(QStringLiteral("Pos"), DeltaStream(*store));
    // The stream still holds the failing StoreHouse delta. Asked for Pos, the service finds none
    // under that name and does not touch the other.
    EXPECT_TRUE(clerk->Notices().empty());
    // The connection went back without a transaction: the next call reads.
    EXPECT_TRUE(admin->service->BaseInfoObjectExists(10301, QStringLiteral("StoreHouse")));
}

TEST_F(qzBaseInfoService, SavingPointsOfSaleReloadsTheServersTerminalList)
{
    // The server runs in the process of the test, so its own list can be inspected directly and
    // not only through the proxy.
    TqzSrvBaseInfoList *terminals = ServerBaseInfoManager(profile).GetBaseInfoListByLogicalName(QStringLiteral("POS"));
    ASSERT_TRUE(terminals);
    // The terminal must be unknown before the save, or finding it afterwards would prove nothing.
    ASSERT_FALSE(terminals->Find(30601));
    auto pos = Table(admin->service->GetBaseInfoByClassId(QStringLiteral("Pos"), 0), QStringLiteral("Pos"));
    pos->Append();
    pos->FieldByName(QStringLiteral("ID_")).SetValue(30601);
    pos->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("收银台二"));
    pos->FieldByName(QStringLiteral("CODE_")).SetValue(QStringLiteral("02"));
    pos->FieldByName(QStringLiteral("SHOP_ID")).SetValue(2);
    pos->Post();
    admin->service->SaveBaseInfo(QStringLiteral("pos"), DeltaStream(*pos));
    // Fetched anew, because a reload may replace the list and the earlier pointer must not be
    // relied on.
    terminals = ServerBaseInfoManager(profile).GetBaseInfoListByLogicalName(QStringLiteral("POS"));
    ASSERT_TRUE(terminals->Find(30601));
    EXPECT_EQ(terminals->Find(30601)->ObjectName(), QStringLiteral("收银台二"));
}

TEST_F(qzBaseInfoService, ChangeAndDeletionNoticesReachEverySession)
{
    // The second argument is the id of a deleted row. An id of 0 is passed on as it is and not
    // mistaken for the -1 of a plain change.
    clerk->service->NotifyBaseInfoChanged(QStringLiteral("Goods"), -1);
    clerk->service->NotifyBaseInfoChanged(QStringLiteral("Goods"), 0);
    const auto notices = admin->Notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0]->LogicalName(), QStringLiteral("Goods"));
    EXPECT_EQ(notices[0]->DeletedId(), -1);
    EXPECT_EQ(notices[1]->LogicalName(), QStringLiteral("Goods"));
    EXPECT_EQ(notices[1]->DeletedId(), 0);
    // The sender receives its own notices too, as it does after a save.
    EXPECT_EQ(clerk->Notices().size(), 2u);
}

// --- re-sorting --------------------------------------------------------------------

TEST_F(qzBaseInfoService, ReSortNumbersFromOneAndARolledBackOneLeavesEverythingAsItWas)
{
    // What the re-sort relies on, checked on the engine: a restart inside a
    // transaction shows at once to that transaction and a rollback undoes it.
    Exec(QStringLiteral("alter sequence GEN_POSITION restart with 40"));
    // Exec() and Int() use this same connection, so the next reads happen inside the transaction.
    Db().StartTransaction();
    Db().ExecSQL(QStringLiteral("alter sequence GEN_POSITION restart with 0"));
    // Restarted with 0 and advanced by 1, the generator gives 1: this is why a full re-sort
    // numbers from one.
    EXPECT_EQ(Int(QStringLiteral("select gen_id(GEN_POSITION, 1) from rdb$database")), 1);
    Db().Rollback();
    EXPECT_EQ(Int(QStringLiteral("select gen_id(GEN_POSITION, 0) from rdb$database")), 40);

    // Leaves 10301 at 7, 10302 without a position, and 10303 and the repair stock both at 5.
    Exec(QStringLiteral("update STOREHOUSE set POSINDEX = case ID_ when 10301 then 7 when 10302 then null else 5 end"));
    clerk->service->ReSortBaseInfo(QStringLiteral("StoreHouse"), false);
    // Only the rows without a position get one, after the last.
    EXPECT_EQ(Float(QStringLiteral("select POSINDEX from STOREHOUSE where ID_ = 10302")), 8);
    // A full re-sort keeps the present order and closes the gaps: 5, 7 and 8 for 10303, 10301 and
    // 10302 become 1, 2 and 3.
    clerk->service->ReSortBaseInfo(QStringLiteral("StoreHouse"), true);
    TIBCQuery order(Db());
    // The condition on ID_ leaves out the repair stock, whose row is checked by itself below.
    order.SetSQL(QStringLiteral("select ID_, POSINDEX from STOREHOUSE where ID_ > 0 order by POSINDEX"));
    QList<std::pair<qint64, double>> positions;
    for (order.Open(); !order.Eof(); order.Next())
        positions.emplace_back(order.Field(0).AsLargeInt(), order.Field(1).AsFloat());
    EXPECT_EQ(positions, (QList<std::pair<qint64, double>>{{10303, 1}, {10301, 2}, {10302, 3}}));
    EXPECT_EQ(Float(QStringLiteral("select POSINDEX from STOREHOUSE where ID_ = -1")), 5) << "the repair stock keeps its place";
    EXPECT_TRUE(admin->Notices().empty()) << "a re-sort announces nothing";

    // A table of the schema without positions: the procedure refuses after
    // the restart, and the rollback leaves the generator as it was.
    Exec(QStringLiteral("alter sequence GEN_POSITION restart with 40"));
    // BarCodeType passes the check of the table name, so this refusal comes later than the one for
    // a name outside the schema, with the generator already restarted.
    EXPECT_TRUE(RemoteRefusal([&] { clerk->service->ReSortBaseInfo(QStringLiteral("BarCodeType"), true); })
                    .contains(QStringLiteral("不能排序")));
    EXPECT_EQ(Int(QStringLiteral("select gen_id(GEN_POSITION, 0) from rdb$database")), 40);
}

// --- editing marks -----------------------------------------------------------------

TEST_F(qzBaseInfoService, EditingMarkRefusesASecondEditorUntilTheFirstLetsGo)
{
    // Starts with a text so that the next check shows the service clearing it: a granted mark
    // leaves no holder name behind.
    QString holder = QStringLiteral("ignored");
    EXPECT_TRUE(admin->service->LockBaseInfoEditing(bitGoods, 100, holder));
    EXPECT_TRUE(holder.isEmpty());
    // A refusal is an ordinary answer, not an error: the call returns false and the name tells the
    // user who is editing the record.
    EXPECT_FALSE(clerk->service->LockBaseInfoEditing(bitGoods, 100, holder));
    EXPECT_EQ(holder, QStringLiteral("超级用户"));
    // The holder itself is refused a second mark of the same record.
    EXPECT_FALSE(admin->service->LockBaseInfoEditing(bitGoods, 100, holder));
    EXPECT_EQ(holder, QStringLiteral("超级用户"));
    // Another kind with the same id is another record.
    EXPECT_TRUE(clerk->service->LockBaseInfoEditing(bitPartner, 100, holder));

    // A session marks one record at a time: marking 200 frees 100.
    EXPECT_TRUE(admin->service->LockBaseInfoEditing(bitGoods, 200, holder));
    EXPECT_TRUE(clerk->service->LockBaseInfoEditing(bitGoods, 100, holder));
    // The admin now holds 200 and the clerk 100, so the roles are reversed and the name returned
    // is the clerk's.
    EXPECT_FALSE(admin->service->LockBaseInfoEditing(bitGoods, 100, holder));
    EXPECT_EQ(holder, QStringLiteral("张三"));
    // Takes no record, since a session has at most one mark to give up.
    clerk->service->UnlockBaseInfoEditing();
    EXPECT_TRUE(admin->service->LockBaseInfoEditing(bitGoods, 100, holder));

    // An unknown kind raises an error and does not return false, which would look like a record
    // held by someone else.
    EXPECT_EQ(RemoteRefusal([&] { admin->service->LockBaseInfoEditing(99, 1, holder); }),
              QStringLiteral("无效的基础资料类型：99"));
}

TEST_F(qzBaseInfoService, EditingMarkGoesWithTheSession)
{
    QString holder;
    ASSERT_TRUE(admin->service->LockBaseInfoEditing(bitStoreHouse, 10301, holder));
    ASSERT_FALSE(clerk->service->LockBaseInfoEditing(bitStoreHouse, 10301, holder));
    // The session is removed on the server without an unlock call from the client, as when a
    // client is lost. The mark must go with it, or the record would stay closed to the others.
    ServerTest::DataModule().SessionManager().DeleteSession(admin->Id());
    EXPECT_TRUE(clerk->service->LockBaseInfoEditing(bitStoreHouse, 10301, holder));
}

TEST_F(qzBaseInfoService, SimultaneousEditorsOfOneRecordGetOneYes)
{
    // Each thread gets a session of its own; with one shared session the test would not show
    // rivals but a holder asking twice.
    constexpr int kClients = 8;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(NewClient(10102 + i, QStringLiteral("职员%1").arg(i)));
    std::atomic<int> granted{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto &client : clients) {
        // The service is copied into the closure, because the loop variable client changes with
        // each turn while the threads are already running. The flag and the counter are shared by
        // reference.
        threads.emplace_back([&, service = client->service] {
            // The threads spin until all have been started, so that the requests reach the server
            // as close together as possible; otherwise the first could be done before the last
            // begins.
            while (!go.load()) {
            }
            QString holder;
            if (service->LockBaseInfoEditing(bitVIPCard, 777, holder))
                ++granted;
        });
    }
    // Set only after every thread exists, which releases them all at once.
    go = true;
    // Joining comes before the count is read and before the clients, the flag and the counter go
    // out of scope, as the threads still use them until then.
    for (std::thread &t : threads)
        t.join();
    // Zero would mean that the rivals blocked one another, and two or more that looking for a
    // holder and setting the mark are not one step on the server.
    EXPECT_EQ(granted.load(), 1);
}

} // namespace
