// What a logged-in client can and cannot do over 127.0.0.1 on a copy of the
// demo profile, as 张三 and as the administrator: statements a client
// writes run as the restricted database user, so the password hashes, who
// may log in and what a user is permitted stay out of reach and DDL is
// refused; only commands marked for clients run; passwords change only
// through ChangePassword; backups go only to backup files and restores are
// the administrator's.

#include "LoginSupport.h"
#include "ServerEnvironment.h"
#include "TestStreams.h"

#include "qzServerCoreLib_Intf.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "RemoteRefusal.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using ServerTest::kDemoProfile;
// SQLGetData returns its rows under this dataset name, whatever table the statement read, so
// column() needs it to find them.
const QString kSQLData = QStringLiteral("SQLData");

// The values come back in the order of the rows in the stream, and callers compare them with a
// fixed list, so a statement that gives several rows needs an ORDER BY.
QStringList column(const ROBinary &stream, const QString &dataset, const QString &field)
{
    return TestSupport::ColumnTexts(*TestSupport::ReadTable(stream, dataset), field);
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, not an error, and two such results compare equal. A
    // caller who wants to prove a file unchanged therefore has to know that the first hash was not
    // empty.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The engine's refusal of a right, as a client reads it.
bool permissionError(const QString &refusal)
{
    // The whole text is compared, so a syntax error, another refusal or the empty text of a call
    // that went through does not count as a missing right.
    return refusal == QStringLiteral("没有执行该操作的权限！");
}

// The array creates the parameter and the pointer only refers to it, so callers may ignore the
// result. The type of the value matters: SESSIONID is accepted as a qlonglong in one test and
// refused as the text "abc" in another. Names are read as Latin-1 and so must stay plain ASCII.
DataParameter *param(DataParameterArray &params, const char *name, const QVariant &value)
{
    DataParameter *p = params.Add();
    p->Name = QString::fromLatin1(name);
    p->Value = value;
    return p;
}

// A logged-in client with the proxies of the services it calls.
struct ConfinedClient
{
    // The channel already exists here, because default member initializers run before the
    // constructor's body. The login comes first and belongs to the channel, so the three proxies
    // made on that channel all speak for the same user.
    ConfinedClient(qint64 user, const QString &password)
    {
        LogInAs(channel, user, password, kDemoProfile);
        base = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), channel);
        general = CoqzService::Create(std::make_shared<TROBinMessage>(), channel);
        messages = CoqzMessageService::Create(std::make_shared<TROBinMessage>(), channel);
    }
    std::shared_ptr<TROSuperTcpChannel> channel = ServerTest::NewChannel();
    std::shared_ptr<IqzBaseInfoService> base;
    std::shared_ptr<IqzService> general;
    std::shared_ptr<IqzMessageService> messages;
};

// The database is copied once for the suite, so what one test writes is still there for the next,
// and a test that changes a password has to put it back. Logins, in contrast, are cleared around
// each test.
class ClientConfinement : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The copy comes first because the profile list needs its path. The server then finds the
        // demo profile in the copy.
        database = ServerTest::CopyDemoProfile(QStringLiteral("Demo.WDB"));
        ServerTest::ListProfiles({{kDemoProfile, database}});
    }
    void SetUp() override { ServerTest::LogOutEveryone(); }
    // GoogleTest runs this even after a failed ASSERT has left the test early, so a broken test
    // does not leave its logins to the next one.
    void TearDown() override { ServerTest::LogOutEveryone(); }

    // Each attempt uses a channel of its own, so the answer depends on the user and password alone
    // and the login of a ConfinedClient in the same test is not disturbed.
    static bool canLogIn(qint64 user, const QString &password)
    {
        return ClientLogin(ServerTest::NewChannel(), QString::number(user), password, kDemoProfile);
    }
    // A value read by the owner, beside the server.
    static QVariant ownerValue(const QString &sql) { return ServerTest::Value(database, sql); }

    // Static because SetUpTestSuite and ownerValue have no fixture object; inline lets it be
    // defined inside the class.
    static inline QString database;
};

TEST_F(ClientConfinement, ClerkReachesNeitherHashesNorLoginsNorPermitsNorDDL)
{
    ConfinedClient clerk(kClerk, kClerkPassword);
    // LIST joins the hashes into one text, so a single comparison at the end of the test notices a
    // hash that was changed, emptied or deleted.
    const QString hashes = ownerValue(QStringLiteral("select list(passwd) from employeepasswd")).toString();

    // Reading the hashes, by every road a client's text takes.
    EXPECT_TRUE(permissionError(
        RemoteRefusal([&] { clerk.base->SQLGetData(QStringLiteral("SELECT PASSWD FROM EMPLOYEEPASSWD"), true, -1); })));
    // Here the condition travels apart from the statement, as XML that the server has to work into
    // it; the statement that results must meet the same refusal as the plain one.
    EXPECT_TRUE(permissionError(RemoteRefusal([&] {
        clerk.base->SQLGetDataEx(QStringLiteral("SELECT EMPLOYEE_ID, PASSWD FROM EMPLOYEEPASSWD"), true, -1,
                                 QStringLiteral("<Where><Condition Field=\"EMPLOYEE_ID\" Operator=\"Equal\">"
                                                "<Value Type=\"LargeInt\">0</Value></Condition></Where>"));
    })));
    // The message service inherits the SQL calls, so it is a second way to the same table and has
    // to be held to the same rights.
    EXPECT_TRUE(permissionError(RemoteRefusal([&] {
        clerk.messages->SQLGetData(QStringLiteral("SELECT PASSWD FROM EMPLOYEEPASSWD"), true, -1);
    })));
    StringArray employees;
    employees.Add(QStringLiteral("EMPLOYEES"));
    TableRequestInfoArray filter;
    // The hash table appears only in a subquery. No hash would be sent, yet the rows that came
    // back would tell whose hash begins with p, so the filter itself must be refused.
    filter.Add()->UserFilter = QStringLiteral("ID_ IN (SELECT EMPLOYEE_ID FROM EMPLOYEEPASSWD WHERE PASSWD LIKE 'p%')");
    EXPECT_TRUE(permissionError(RemoteRefusal([&] { clerk.base->GetData(&employees, &filter); })));
    // The search field and search text are empty, which leaves the fourth argument, the filter, as
    // the only thing that can touch the hash table.
    EXPECT_TRUE(permissionError(RemoteRefusal([&] {
        clerk.base->QueryAnyBaseInfo(QStringLiteral("Employees"), QString(), QString(),
                                     QStringLiteral("ID_ IN (SELECT EMPLOYEE_ID FROM EMPLOYEEPASSWD)"));
    })));
    // The employees' own column holds nothing to read.
    EXPECT_EQ(column(clerk.base->SQLGetData(QStringLiteral("SELECT COALESCE(PASSWD, '') AS P FROM EMPLOYEES WHERE ID_ = 0"),
                                            true, -1),
                     kSQLData, QStringLiteral("P")),
              QStringList{QString()});

    // Writing the hashes, who may log in, and the permits.
    for (const char *sql : {"UPDATE EMPLOYEES SET PASSWD = '' WHERE ID_ = 0",
                            "UPDATE EMPLOYEEPASSWD SET PASSWD = '' WHERE EMPLOYEE_ID = 0",
                            "DELETE FROM EMPLOYEEPASSWD WHERE EMPLOYEE_ID = 0",
                            "UPDATE EMPLOYEES SET CANLOGIN = 1 WHERE ID_ = 10102",
                            "INSERT INTO EMPLOYEES (ID_, NAME_, CANLOGIN) VALUES (20001, '钱八', 1)",
                            "DELETE FROM EMPLOYEES WHERE ID_ = 10104",
                            "INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) VALUES (20002, 10101, 1, -1)",
                            "UPDATE PERMIT_SHOP SET USER_ID = 10101"}) {
        // The statements share the same two checks, so the trace is what tells which one failed.
        SCOPED_TRACE(sql);
        // The literals are UTF-8 and one holds a Chinese name, so fromLatin1 would garble it.
        EXPECT_TRUE(permissionError(RemoteRefusal([&] { clerk.base->SQLExecuteCommand(QString::fromUtf8(sql)); })));
        EXPECT_TRUE(permissionError(RemoteRefusal([&] { clerk.messages->SQLExecuteCommand(QString::fromUtf8(sql)); })));
    }

    // DDL, and the escape to an attachment with full rights, never reach
    // the engine.
    for (const char *sql :
         {"CREATE TABLE STOLEN (A VARCHAR(200))", "DROP TABLE GOODS", "GRANT SELECT ON EMPLOYEEPASSWD TO QZCLIENT",
          "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'UPDATE EMPLOYEEPASSWD SET PASSWD = '''' WHERE EMPLOYEE_ID = 0' "
          "AS USER 'SYSDBA' PASSWORD 'x'; END"}) {
        SCOPED_TRACE(sql);
        // These words differ from the ones permissionError looks for. A statement that got as far
        // as the engine and was refused there for lack of a right would therefore fail this check.
        EXPECT_TRUE(RemoteRefusal([&] { clerk.base->SQLExecuteCommand(QString::fromUtf8(sql)); })
                        .startsWith(QStringLiteral("客户端不能执行")));
    }

    // The schema has no password command any more, and the server's own
    // commands do not run for clients.
    DataParameterArray change;
    param(change, "NEWPASSWORD", QStringLiteral("x"));
    param(change, "EMPLOYEEID", qlonglong(0));
    // Any refusal will do here; the test pins that the call fails, not how it is worded. The same
    // holds for P_ACCOUNT_RECALC below.
    EXPECT_FALSE(RemoteRefusal([&] { clerk.base->ExecuteCommand(QStringLiteral("ChangePassword"), &change); }).isEmpty());
    DataParameterArray resort;
    param(resort, "ATABLENAME", QStringLiteral("EMPLOYEES"));
    param(resort, "RESORT", 1);
    // The exact text matters: it names the command as the server's own, so a complaint about a
    // wrong or absent parameter would not pass for this refusal.
    EXPECT_EQ(RemoteRefusal([&] { clerk.base->ExecuteCommand(QStringLiteral("P_SORT_RESETPOSINDEX"), &resort); }),
              QStringLiteral("命令“P_SORT_RESETPOSINDEX”只能由服务器执行，客户端不能执行！"));
    DataParameterArray none;
    EXPECT_FALSE(RemoteRefusal([&] { clerk.base->ExecuteCommand(QStringLiteral("P_ACCOUNT_RECALC"), &none); }).isEmpty());

    // The general service runs no statement or command of a client's, and
    // says so in the system's words.
    const QString select = QStringLiteral("SELECT NAME_ FROM EMPLOYEES");
    const QString sqlRefused = QStringLiteral("客户端不能通过此服务执行SQL语句！");
    // The other two services answer this clerk's SELECT of the employees' names, as the last test
    // shows, so the refusal here comes from the service called and not from his rights.
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->SQLGetData(select, true, -1); }), sqlRefused);
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->SQLGetDataEx(select, true, -1, QString()); }), sqlRefused);
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->SQLExecuteCommand(QStringLiteral("DELETE FROM EMPLOYEES")); }),
              sqlRefused);
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->ExecuteCommand(QStringLiteral("P_ACCOUNT_RECALC"), &none); }),
              QStringLiteral("客户端不能通过此服务执行命令！"));

    // Nothing changed: the administrator logs in with his own password
    // only, and the others as before.
    EXPECT_EQ(ownerValue(QStringLiteral("select list(passwd) from employeepasswd")).toString(), hashes);
    // Firebird stores an unquoted name in upper case, so the table of the CREATE statement above
    // would be listed as STOLEN.
    EXPECT_EQ(ownerValue(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'STOLEN'")).toInt(), 0);
    EXPECT_TRUE(canLogIn(kAdministrator, kAdministratorPassword));
    // An empty password and the clerk's own are tried because the statements above tried to empty
    // the stored hash. Success with either would mean that the administrator's login had changed.
    EXPECT_FALSE(canLogIn(kAdministrator, QString()));
    EXPECT_FALSE(canLogIn(kAdministrator, kClerkPassword));
    // 10102 is the employee whose CANLOGIN one of the statements above tried to set.
    EXPECT_FALSE(canLogIn(10102, QString()));
}

TEST_F(ClientConfinement, OnlyChangePasswordSetsAPasswordAndOnlyForOneselfOrByTheAdministrator)
{
    ConfinedClient clerk(kClerk, kClerkPassword);
    EXPECT_EQ(RemoteRefusal([&] { clerk.base->ChangePassword(kAdministrator, kClerkPassword); }),
              QStringLiteral("只能修改自己的密码！"));
    // Both checks are needed: the old password still working shows that nothing was lost, the new
    // one failing shows that the refused change was not made all the same.
    EXPECT_TRUE(canLogIn(kAdministrator, kAdministratorPassword));
    EXPECT_FALSE(canLogIn(kAdministrator, kClerkPassword));

    // The administrator gets a channel and login of his own while the clerk stays logged in on
    // his.
    ConfinedClient administrator(kAdministrator, kAdministratorPassword);
    // The new password contains Chinese characters, so the login that follows also shows that
    // changing a password and logging in treat such text alike.
    administrator.base->ChangePassword(kClerk, QStringLiteral("新密码-2"));
    EXPECT_TRUE(canLogIn(kClerk, QStringLiteral("新密码-2")));
    EXPECT_FALSE(canLogIn(kClerk, kClerkPassword));
    // The database copy is shared by the suite. Without this step the other tests could no longer
    // log the clerk in with kClerkPassword.
    administrator.base->ChangePassword(kClerk, kClerkPassword);
    EXPECT_TRUE(canLogIn(kClerk, kClerkPassword));
}

TEST_F(ClientConfinement, BackupsGoOnlyToBackupFilesAndRestoresAreTheAdministrators)
{
    ConfinedClient clerk(kClerk, kClerkPassword);
    const QString home = ServerTest::Home();
    // The server is given paths relative to its home folder, while the test opens the same files
    // by their full path under Home().
    const QString profiles = QDir(home).filePath(QStringLiteral("Config/Profiles.xml"));
    const QByteArray databaseBefore = fileHash(database), profilesBefore = fileHash(profiles);
    // Without this a list that could not be read would hash to an empty array both times, and the
    // comparison further down would pass without showing anything.
    ASSERT_FALSE(profilesBefore.isEmpty());

    EXPECT_EQ(RemoteRefusal([&] { clerk.general->BackupProfile(kDemoProfile, QStringLiteral("Data/Demo.WDB")); }),
              QStringLiteral("备份文件<Data/Demo.WDB>的扩展名必须是.WBK！"));
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->BackupProfile(kDemoProfile, QStringLiteral("Config/Profiles.xml")); }),
              QStringLiteral("备份文件<Config/Profiles.xml>的扩展名必须是.WBK！"));
    // The extension is right this time, so the refusal has to come from the folder. Each case
    // passes the check that stopped the one before it.
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->BackupProfile(kDemoProfile, QStringLiteral("Config/Profiles.WBK")); }),
              QStringLiteral("文件<Config/Profiles.WBK>在服务器的Config目录中，不能用作备份文件！"));
    // Folder and extension are written in lower case here, and the answer is still about the
    // Template folder: neither check depends on case.
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->BackupProfile(kDemoProfile, QStringLiteral("template/Profile.wbk")); }),
              QStringLiteral("文件<template/Profile.wbk>在服务器的Template目录中，不能用作备份文件！"));
    // An existing file that is no backup stays as it is.
    const QString notes = QDir(home).filePath(QStringLiteral("Data/notes.WBK"));
    {
        // The inner block closes the file, which flushes the text to disk before the server looks
        // at it.
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a backup");
    }
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->BackupProfile(kDemoProfile, QStringLiteral("Data/notes.WBK")); }),
              QStringLiteral("文件<Data/notes.WBK>已经存在且不是备份文件，不能覆盖！"));
    // Both write() and hash() take the literal without its terminating zero, so the same 12 bytes
    // are compared.
    EXPECT_EQ(fileHash(notes), QCryptographicHash::hash("not a backup", QCryptographicHash::Sha256));
    // The file is no backup, yet the answer is about who asks: the caller's right is settled
    // before the file's content matters.
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->RestoreProfile(QStringLiteral("Data/notes.WBK"), kDemoProfile); }),
              QStringLiteral("只有系统管理员才能恢复账套！"));
    // Taken after all the refused calls, so one comparison for each file covers every attempt
    // above.
    EXPECT_EQ(fileHash(database), databaseBefore);
    EXPECT_EQ(fileHash(profiles), profilesBefore);

    // A new backup file in the home folder, and an earlier backup replaced.
    const QString backup = QDir(home).filePath(QStringLiteral("Data/张三的备份.wbk"));
    // A file left by an earlier run would turn the first backup into an overwrite. A missing file
    // only makes remove() return false, which is of no interest here.
    QFile::remove(backup);
    clerk.general->BackupProfile(kDemoProfile, QStringLiteral("Data/张三的备份.wbk"));
    ASSERT_TRUE(QFile::exists(backup));
    const QByteArray first = fileHash(backup);
    // The same name again: unlike notes.WBK, the file that is there now is a backup, so it may be
    // replaced. The call is not wrapped in RemoteRefusal, so a refusal would fail the test.
    clerk.general->BackupProfile(kDemoProfile, QStringLiteral("Data/张三的备份.wbk"));
    EXPECT_TRUE(QFile::exists(backup));
    // Now the file is a genuine backup, which leaves the clerk's lack of the administrator's right
    // as the only ground for refusing.
    EXPECT_EQ(RemoteRefusal([&] { clerk.general->RestoreProfile(QStringLiteral("Data/张三的备份.wbk"), kDemoProfile); }),
              QStringLiteral("只有系统管理员才能恢复账套！"));
    EXPECT_TRUE(canLogIn(kClerk, kClerkPassword));
    EXPECT_FALSE(first.isEmpty());
    QFile::remove(backup);
    QFile::remove(notes);
}

// What a client sends that the data-access layer refuses (a where clause,
// a condition, an order, a name, a value, a stream, a change) reaches him
// in the system's words, not the layer's English.
TEST_F(ClientConfinement, WhatTheDataAccessLayerRefusesIsToldInChinese)
{
    ConfinedClient clerk(kClerk, kClerkPassword);
    IqzBaseInfoService &base = *clerk.base;
    StringArray goods;
    goods.Add(QStringLiteral("GOODS"));
    // GetData of the goods with the request made so.
    const auto getGoods = [&](const std::function<void(TableRequestInfoV5 &)> &made) {
        // Names and requests go to GetData as two arrays, here with one entry each. The request
        // has to be filled in before it is added, because the move hands it to the array and
        // leaves the local pointer null.
        TableRequestInfoArray requests;
        auto request = std::make_unique<TableRequestInfoV5>();
        request->MaxRecords = -1;
        made(*request);
        requests.Add(std::move(request));
        base.GetData(&goods, &requests);
    };
    // The XML goes to the server as written, which fixes the positions in the refusals:
    // "<Where><Or>" has 7 + 4 = 11 characters and is refused at column 11, its very end.
    const auto where = [&](const char *xml) { getGoods([&](TableRequestInfoV5 &r) { r.WhereClause = QString::fromUtf8(xml); }); };
    // Builds a change of one storehouse row. The first list holds the old values and the second
    // the new ones. The caller picks the fault: an id that no row has, or a field that the dataset
    // lacks.
    const auto storeHouse = [](const QString &field, qint64 id) {
        TDADelta delta(QStringLiteral("StoreHouse"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                      TDAFieldDef(field, TDADataType::String, 100)});
        delta.AddUpdate({{QStringLiteral("ID_"), id}}, {{QStringLiteral("ID_"), id}, {field, QStringLiteral("无此仓库")}});
        return TestSupport::DeltaStream({delta});
    };

    const struct
    {
        const char *what;
        // The call is only stored here and runs later in the loop, so its refusal is caught there
        // and reported under its own name. The lambdas capture locals by reference, so those must
        // outlive the loop.
        std::function<void()> call;
        QString refusal;
    } refused[] = {
        {"a filter of two statements",
         [&] { getGoods([](TableRequestInfoV5 &r) { r.UserFilter = QStringLiteral("ID_ = 1; DELETE FROM GOODS"); }); },
         QStringLiteral("查询条件“ID_ = 1; DELETE FROM GOODS”无效：客户端的查询条件只能是一个条件！")},
        {"an order by no field",
         [&] {
             getGoods([](TableRequestInfoV5 &r) {
                 r.Sorting = std::make_unique<ColumnSorting>();
                 r.Sorting->FieldName = QStringLiteral("NOSUCH");
             });
         },
         QStringLiteral("数据集“GOODS”没有字段“NOSUCH”！")},
        {"a field to send that is none",
         [&] {
             getGoods([](TableRequestInfoV5 &r) {
                 r.DynamicSelectFieldNames = std::make_unique<StringArray>();
                 // PASSWD is a column of EMPLOYEES but not of GOODS, so it is refused as an
                 // unknown field like any other name.
                 r.DynamicSelectFieldNames->Add(QStringLiteral("PASSWD"));
             });
         },
         QStringLiteral("数据集“GOODS”没有字段“PASSWD”！")},
        {"a parameter the dataset lacks",
         [&] {
             getGoods([](TableRequestInfoV5 &r) {
                 r.Parameters = std::make_unique<DataParameterArray>();
                 param(*r.Parameters, "NOSUCH", 1);
             });
         },
         QStringLiteral("没有名为“NOSUCH”的参数！")},
        {"a where clause left open", [&] { where("<Where><Or>"); },
         QStringLiteral("查询条件不是有效的XML文本（第1行第11列）！")},
        {"a where clause of another root", [&] { where("<Select/>"); },
         QStringLiteral("查询条件的XML文本的根元素必须是<Where>，不能是<Select>！")},
        {"brackets nested too deep",
         [&] {
             getGoods([](TableRequestInfoV5 &r) {
                 // 33 pairs are one more than the 32 allowed. Each bracket that is opened is also
                 // closed, so the XML is well formed and the depth is its only fault.
                 r.WhereClause = QStringLiteral("<Where>%1%2</Where>")
                                     .arg(QStringLiteral("<Or>").repeated(33), QStringLiteral("</Or>").repeated(33));
             });
         },
         QStringLiteral("查询条件的括号最多只能嵌套32层！")},
        {"a text in a where clause", [&] { where("<Where><Text>1 = 1</Text></Where>"); },
         QStringLiteral("查询条件的XML文本中不能有元素<Text>！")},
        {"an operator that is none",
         [&] { where(R"(<Where><Condition Field="NAME_" Operator="Equal; DROP"><Value>x</Value></Condition></Where>)"); },
         QStringLiteral("查询条件的运算符“Equal; DROP”无效！")},
        {"an equality without its value", [&] { where(R"(<Where><Condition Field="NAME_" Operator="Equal"/></Where>)"); },
         QStringLiteral("查询条件中字段NAME_的值的个数不对：In可有多个值，IsNull和IsNotNull没有值，其它运算符只有一个值！")},
        {"a value no integer",
         [&] {
             where(R"(<Where><Condition Field="ID_" Operator="Equal"><Value Type="LargeInt">1 OR 1=1</Value></Condition></Where>)");
         },
         QStringLiteral("“1 OR 1=1”不是有效的整数！")},
        {"a field name that is a condition",
         [&] { where(R"(<Where><Condition Field="NAME_ = 1 OR 1" Operator="Equal"><Value>x</Value></Condition></Where>)"); },
         QStringLiteral("“NAME_ = 1 OR 1”不是有效的字段名！")},
        {"conditions for a union",
         [&] {
             // A union has more than one SELECT that a condition could belong to. The statement
             // has no {Where} to mark the place, so the condition is refused rather than put into
             // one of them.
             base.SQLGetDataEx(QStringLiteral("SELECT ID_ FROM GOODS UNION SELECT ID_ FROM STOREHOUSE"), true, -1,
                               QStringLiteral(R"(<Where><Condition Field="ID_" Operator="IsNull"/></Where>)"));
         },
         QStringLiteral("含有UNION的语句只能在{Where}处加查询条件！")},
        {"bytes that are no data stream", [&] { base.UpdateData(ROBinary(QByteArray("no stream at all"))); },
         QStringLiteral("客户端发送的数据包不完整或格式不正确，服务器不能读取！")},
        {"a change of a row that is gone", [&] { base.UpdateData(storeHouse(QStringLiteral("NAME_"), 990001)); },
         QStringLiteral("要修改的数据已不存在，可能已被其他用户删除，请刷新后再试！")},
        {"a change of a field the dataset lacks", [&] { base.UpdateData(storeHouse(QStringLiteral("NOSUCH"), 990001)); },
         QStringLiteral("数据集“StoreHouse”没有字段“NOSUCH”，不能保存！")},
        {"goods in a text that is no XML", [&] { base.BatchCreateGoodsInfo(QStringLiteral("<Goods><GoodsList>"), false); },
         QStringLiteral("XML文本格式不正确（第1行第18列），不能读取！")},
        {"a text for a number of a command",
         [&] {
             DataParameterArray ids;
             // Only the session id is wrong; the list of ids has the form that the next test sends
             // with success, so the refusal can be traced to "abc".
             param(ids, "SESSIONID", QStringLiteral("abc"));
             param(ids, "IDTEXT", QStringLiteral("~10701~"));
             base.ExecuteCommand(QStringLiteral("INSERTGOODSIDS"), &ids);
         },
         QStringLiteral("“abc”不是有效的整数！")},
    };
    // All the calls share one login and one channel, so each refusal must also leave the session
    // fit for the next call. A failed EXPECT does not stop the loop.
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(RemoteRefusal(r.call), r.refusal);
    }
}

TEST_F(ClientConfinement, WhatClientsDoWithinTheirGrantsAnswersAsBefore)
{
    ConfinedClient clerk(kClerk, kClerkPassword);
    // A client's SELECT of the employees' names, through two services.
    const QStringList names = {QStringLiteral("超级用户"), QStringLiteral("张三"), QStringLiteral("李四"),
                               QStringLiteral("王五"), QStringLiteral("赵敏")};
    // ORDER BY ID_ fixes the order of the rows, which the comparison with the list of names
    // depends on.
    const QString select = QStringLiteral("SELECT NAME_ FROM EMPLOYEES ORDER BY ID_");
    EXPECT_EQ(column(clerk.base->SQLGetData(select, true, -1), kSQLData, QStringLiteral("NAME_")), names);
    EXPECT_EQ(column(clerk.messages->SQLGetData(select, true, -1), kSQLData, QStringLiteral("NAME_")), names);

    // A text condition on the goods.
    StringArray goods;
    goods.Add(QStringLiteral("GOODS"));
    TableRequestInfoArray requests;
    // The array owns the request; the pointer only serves to fill it in before the call.
    TableRequestInfo *request = requests.Add();
    request->MaxRecords = -1;
    // A name alone need not identify one row. The second condition keeps the goods that are their
    // own base, which leaves 10701.
    request->UserFilter = QStringLiteral("GOODS.NAME_ = '可乐' AND GOODS.ID_ = GOODS.BASEGOODSID");
    EXPECT_EQ(column(clerk.base->GetData(&goods, &requests), QStringLiteral("GOODS"), QStringLiteral("ID_")),
              QStringList{QStringLiteral("10701")});
    // Here the filter is added to a search by name: the row must match both the search text and
    // RATE = 24, which leaves 10712.
    EXPECT_EQ(column(clerk.base->QueryAnyBaseInfo(QStringLiteral("Goods"), QStringLiteral("NAME_"),
                                                  QStringLiteral("矿泉水"), QStringLiteral("RATE = 24")),
                     QStringLiteral("Goods"), QStringLiteral("ID_")),
              QStringList{QStringLiteral("10712")});

    // An employee's own details go through the employees' save, which
    // checks who changes whom; his statements write none of them.
    EXPECT_FALSE(RemoteRefusal([&] {
                     // The statement writes 10101 while the save below uses kClerk; both must mean
                     // the same employee, or the refusal would not be about his own details.
                     clerk.base->SQLExecuteCommand(
                         QStringLiteral("UPDATE EMPLOYEES SET MOBILPHONE = '13900000001' WHERE ID_ = 10101"));
                 }).isEmpty());
    {
        TDADelta own(QStringLiteral("Employees"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                   TDAFieldDef(QStringLiteral("MOBILPHONE"), TDADataType::String, 40)});
        // The old values come first, then the new ones. ID_ is the same in both and names the row;
        // only MOBILPHONE differs.
        own.AddUpdate({{QStringLiteral("ID_"), kClerk}, {QStringLiteral("MOBILPHONE"), QStringLiteral("13800000001")}},
                      {{QStringLiteral("ID_"), kClerk}, {QStringLiteral("MOBILPHONE"), QStringLiteral("13900000001")}});
        clerk.base->SaveEmployee(kClerk, TestSupport::DeltaStream({own}));
    }
    // Read beside the server, so it shows what was really stored and not what the server reports.
    EXPECT_EQ(ownerValue(QStringLiteral("select mobilphone from employees where id_ = 10101")).toString(),
              QStringLiteral("13900000001"));

    // A command marked for clients.
    DataParameterArray ids;
    param(ids, "SESSIONID", qlonglong(987654));
    // Both ids travel as one text and are stored as one, separator included, which is why the
    // value read back below equals the parameter.
    param(ids, "IDTEXT", QStringLiteral("~10701~;~10702~"));
    EXPECT_EQ(clerk.base->ExecuteCommand(QStringLiteral("INSERTGOODSIDS"), &ids), 1);
    EXPECT_EQ(ownerValue(QStringLiteral("select idtext from selectedids where sessionid = 987654")).toString(),
              QStringLiteral("~10701~;~10702~"));

    // The message service answers its inherited operations on an empty
    // schema, and still sends.
    EXPECT_TRUE(clerk.messages->GetSchema(QString()).contains(QStringLiteral("Name=\"qzMessageService\"")));
    // The clerk sends to his own client id, so no second client is needed. There is no result to
    // compare; the check is that the call is not refused.
    clerk.messages->SendMessage(clerk.channel->ClientID(), nullptr, QStringLiteral("<MessageObjects MessageType=\"1\"/>"));
}

} // namespace
