// The Firebird binding of the connection layer on an embedded database:
// connecting and disconnecting with their events, transactions, failures,
// queries with their fields and parameters, and the registry style over a
// Firebird database object.
#include "EmbeddedDatabase.h"
#include "NoMessageBox.h"

#include "dbcConnection_IBDAC.h"
#include "dbcDB_IBDAC.h"
#include "IBCConnection.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using dbcTest::EmbeddedDatabase;

// GoogleTest builds a new fixture for each test, so a test starts with its own database,
// connection and binding. The handlers turn callbacks into strings, which lets a test check the
// order and the number of events in one comparison.
class dbcConnection_IBDAC : public NoMessageBox
{
protected:
    void SetUp() override
    {
        NoMessageBox::SetUp();
        // The connection gets its settings before the binding takes it; a test that needs another
        // database changes ib afterwards, before it connects.
        db.Configure(ib);
        // The object name shows up in the binding's error texts, in the brackets after the class
        // name.
        binding.setObjectName(QStringLiteral("DBCCTarget"));
        binding.SetDatabase(&ib);
        binding.OnErrorMessage = [this](QObject *, const QString &t) { errors << t; };
        binding.OnBeforeConnect = [this](QObject *) { events << QStringLiteral("before connect"); };
        binding.OnAfterConnect = [this](QObject *) { events << QStringLiteral("after connect"); };
        binding.OnBeforeDisconnect = [this](QObject *) { events << QStringLiteral("before disconnect"); };
        binding.OnAfterDisconnect = [this](QObject *) { events << QStringLiteral("after disconnect"); };
    }
    // Runs one statement through a query made by the binding, so it takes part in a transaction
    // opened with StartTransaction. The query is freed on return, before the test goes on to
    // disconnect.
    void Exec(const QString &sql)
    {
        std::unique_ptr<TDBCQuery> q(binding.CreateQuery(nullptr));
        *q->GetSQL() = QStringList{sql};
        q->ExecSQL();
    }

    // Members are destroyed from the bottom up: the binding goes before the connection it points
    // to, and the connection before the database. Keep this order.
    EmbeddedDatabase db;
    TIBCConnection ib;
    TDBCConnectionIBDAC binding;
    QStringList errors;
    QStringList events;
};

// Asking for the state that already holds does nothing: four calls give four events, one pair per
// direction, and not eight.
TEST_F(dbcConnection_IBDAC, ConnectingTwiceFiresOnce)
{
    EXPECT_EQ(binding.DatabaseType(), dbInterBase);
    EXPECT_EQ(binding.ConnectionType(), cnIBDAC);
    binding.SetConnected(true);
    binding.SetConnected(true);
    EXPECT_TRUE(binding.GetConnected());
    binding.SetConnected(false);
    binding.SetConnected(false);
    EXPECT_FALSE(binding.GetConnected());
    EXPECT_EQ(events.join(u'|').toStdString(), "before connect|after connect|before disconnect|after disconnect");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(dbcConnection_IBDAC, DisconnectCommitsTheOpenTransaction)
{
    binding.SetConnected(true);
    Exec(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    binding.StartTransaction();
    ASSERT_TRUE(binding.InTransaction());
    Exec(QStringLiteral("INSERT INTO T VALUES (7)"));
    // The transaction is still open and nothing has called a commit. The 7 read back through the
    // file shows that disconnecting committed the insert.
    binding.SetConnected(false);
    EXPECT_EQ(TestSupport::Value(db.file, QStringLiteral("SELECT SUM(ID) FROM T")).toInt(), 7);

    binding.SetConnected(true);
    binding.StartTransaction();
    Exec(QStringLiteral("INSERT INTO T VALUES (1)"));
    // Rollback ends the transaction, so the disconnect below has nothing left to commit. The sum
    // stays 7; a row that slipped through would make it 8.
    binding.Rollback();
    EXPECT_FALSE(binding.InTransaction());
    binding.SetConnected(false);
    EXPECT_EQ(TestSupport::Value(db.file, QStringLiteral("SELECT SUM(ID) FROM T")).toInt(), 7);
}

TEST_F(dbcConnection_IBDAC, FailedConnectReportsAndStaysDisconnected)
{
    // Replaces the path given in SetUp with one where no database exists, so the attempt itself
    // fails.
    ib.SetDatabase(db.file + QStringLiteral(".missing"));
    binding.SetConnected(true);
    EXPECT_FALSE(binding.GetConnected());
    // Asserted, not expected, because the next line reads the first element.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    // The before event fires ahead of the attempt and is therefore seen although connecting fails.
    EXPECT_EQ(events.join(u'|').toStdString(), "before connect") << "no after-connect event";
}

TEST_F(dbcConnection_IBDAC, CreateDatabaseIsNotSupported)
{
    EXPECT_FALSE(binding.CreateDatabase());
    EXPECT_EQ(errors.join(u'|').toStdString(), "TDBCConnectionIBDAC (DBCCTarget): CreateDatabase not supported.");
}

TEST_F(dbcConnection_IBDAC, WithoutATIBCConnectionItReports)
{
    // This binding has no object name, hence the empty brackets in its message. It also needs a
    // handler of its own, as the one from SetUp belongs to the other binding.
    TDBCConnectionIBDAC none;
    QStringList noneErrors;
    none.OnErrorMessage = [&](QObject *, const QString &t) { noneErrors << t; };
    none.SetConnected(true);
    EXPECT_FALSE(none.GetConnected());
    EXPECT_EQ(noneErrors.join(u'|').toStdString(), "TDBCConnectionIBDAC (): Database property not assigned.");
    {
        // The connection dies at the closing brace while the binding still refers to it.
        // Database() must be null afterwards, or the binding would hold a dangling pointer.
        TIBCConnection gone;
        none.SetDatabase(&gone);
    }
    EXPECT_EQ(none.Database(), nullptr) << "a destroyed connection is let go";
}

TEST_F(dbcConnection_IBDAC, ReConnectKeepsTheConnectionOpen)
{
    binding.SetConnected(true);
    // Drops the events of the first connect, so that the empty list below speaks for ReConnect
    // alone.
    events.clear();
    binding.ReConnect(QStringLiteral("NONE"));
    EXPECT_TRUE(binding.GetConnected());
    EXPECT_TRUE(events.isEmpty()) << "no events";
    Exec(QStringLiteral("CREATE EXCEPTION E_X '库存不足'"));
    // The query has no WHERE clause, so reading the first row relies on E_X being the one
    // exception in the database.
    std::unique_ptr<TDBCQuery> q(binding.CreateQuery(nullptr));
    *q->GetSQL() = QStringList{QStringLiteral("SELECT RDB$MESSAGE FROM RDB$EXCEPTIONS")};
    q->Open();
    EXPECT_EQ(q->Field(0)->AsString().toStdString(), "库存不足") << "messages read as stored";
}

// A second attachment keeps the database open while held; the connection's
// own attachment is new after a reconnection.
TEST_F(dbcConnection_IBDAC, HeldDatabaseStaysAttachedAcrossAReconnection)
{
    // Gives the number of user attachments and the id of the asking one. CURRENT_CONNECTION is the
    // same in each row; MIN makes it allowed beside COUNT(*). The flag filter leaves out the
    // engine's own attachments. The binding has to be connected when this runs.
    auto attachments = [this] {
        std::unique_ptr<TDBCQuery> q(binding.CreateQuery(nullptr));
        *q->GetSQL() = QStringList{QStringLiteral("SELECT COUNT(*), MIN(CURRENT_CONNECTION) FROM MON$ATTACHMENTS "
                                                  "WHERE MON$SYSTEM_FLAG = 0")};
        q->Open();
        const std::pair<int, qint64> r{q->Field(0)->AsInteger(), q->Field(1)->AsLargeInt()};
        q->Close();
        return r;
    };
    binding.SetConnected(true);
    const auto [alone, first] = attachments();
    EXPECT_EQ(alone, 1);
    // Holding adds one attachment to the connection's own, so the count goes from 1 to 2.
    binding.HoldDatabaseOpen(true);
    EXPECT_EQ(attachments().first, 2);
    // Disconnecting ends the connection's own attachment and leaves the held one, so after the
    // reconnect the count is 2 again and not 3.
    binding.SetConnected(false);
    binding.SetConnected(true);
    const auto [held, second] = attachments();
    EXPECT_EQ(held, 2);
    // The count alone could not tell a real reconnection from an attachment that was kept; the
    // changed id does.
    EXPECT_NE(second, first) << "a new attachment";
    binding.HoldDatabaseOpen(false);
    EXPECT_EQ(attachments().first, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(dbcConnection_IBDAC, QueryReadsFieldsAndBindsParameters)
{
    binding.SetConnected(true);
    Exec(QStringLiteral("CREATE TABLE G (ID BIGINT, NAME VARCHAR(20), PRICE DOUBLE PRECISION, MEMO BLOB SUB_TYPE 1, "
                        "DATA BLOB)"));
    std::unique_ptr<TDBCQuery> ins(binding.CreateQuery(nullptr));
    EXPECT_EQ(ins->Connection, &binding);
    *ins->GetSQL() = QStringList{QStringLiteral("INSERT INTO G VALUES (:ID, :NAME, :PRICE, :MEMO, :DATA)")};
    // The five markers in the text are available as parameters as soon as the SQL is assigned,
    // with no prepare call.
    TDBCParams *params = ins->GetParams();
    ASSERT_EQ(params->Count(), 5);
    // Lower case "id" finds :ID, so names match without regard to case. The value is above
    // 2147483647 and would be damaged by a 32-bit path.
    ins->ParamByName(QStringLiteral("id"))->SetValue(qint64(5000000000));
    ins->ParamByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("茶"));
    ins->ParamByName(QStringLiteral("PRICE"))->SetValue(2.5);
    ins->ParamByName(QStringLiteral("MEMO"))->SetValue(QStringLiteral("长文"));
    // The length is given because the first byte is zero, which would otherwise end the string at
    // once.
    ins->ParamByName(QStringLiteral("DATA"))->SetAsBlob(QByteArray("\x00\x01\xff", 3));
    ins->ExecSQL();
    // The second run changes ID and NAME and leaves the other three parameters as they were set.
    params->Items(0)->SetValue(1);
    // A cleared parameter is stored as NULL, which the second row read below confirms.
    params->Items(1)->Clear();
    ins->ExecSQL();

    std::unique_ptr<TDBCQuery> q(binding.CreateQuery(nullptr));
    q->GetSQL()->append(QStringLiteral("SELECT ID, NAME, PRICE, MEMO, DATA FROM G"));
    // The statement is made of two list lines. Descending order puts 5000000000 first and 1
    // second, so the reads below do not depend on storage order.
    q->GetSQL()->append(QStringLiteral("ORDER BY ID DESC"));
    q->Open();
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(q->FieldCount(), 5);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), 5000000000);
    EXPECT_EQ(q->FieldByName(QStringLiteral("name"))->AsString().toStdString(), "茶");
    EXPECT_EQ(q->FieldByName(QStringLiteral("PRICE"))->AsFloat(), 2.5);
    EXPECT_EQ(q->FieldByName(QStringLiteral("PRICE"))->AsVariant().toDouble(), 2.5);
    EXPECT_EQ(q->FieldByName(QStringLiteral("MEMO"))->AsBlob(), QStringLiteral("长文").toUtf8());
    EXPECT_EQ(q->FieldByName(QStringLiteral("DATA"))->AsBlob(), QByteArray("\x00\x01\xff", 3));
    // An unknown field name gives null and does not raise, so callers have to check the result.
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOPE")), nullptr);
    q->Next();
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    EXPECT_TRUE(q->FieldByName(QStringLiteral("NAME"))->IsNull());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("NAME"))->AsVariant().isNull());
    q->Next();
    EXPECT_TRUE(q->GetEof());
    q->Close();

    // The closed query is used again; append adds to the list, so the old text has to go first.
    q->GetSQL()->clear();
    q->SetParamCheck(false);
    q->GetSQL()->append(QStringLiteral("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = 1; END"));
    q->ExecSQL();
}

// The registry style over a Firebird database object that opens its own
// connection from the options.
class IBDACBinding : public TDBCAbstractConnection
{
public:
    // This type is the one the connection asks for below and the one UnRegisterConnection is given
    // at the end.
    IBDACBinding() { ConnectionType = cnIBDAC; }
    TDBCDatabase *CreateDatabase(TDBCConnection *Owner) override { return new TDBCIBDACDatabase(Owner); }
    TDBCQuery *CreateQuery(QObject *Owner) override { return new TDBCIBDACQuery(Owner); }
};

TEST_F(dbcConnection_IBDAC, RegistryStyleOpensItsOwnConnection)
{
    ASSERT_TRUE(RegisterConnection(QStringLiteral("IBDAC"), new IBDACBinding));
    {
        // The inner block destroys the query and then the connection before the binding that
        // created their database and query objects is unregistered.
        TDBCConnection conn;
        conn.SetDatabaseType(dbInterBase);
        conn.SetConnectionType(cnIBDAC);
        conn.ConnectionOptions()->DatabaseName = db.file;
        conn.ConnectionOptions()->UserName = QStringLiteral("SYSDBA");
        conn.IBServerOptions()->SetDbCharSet(QStringLiteral("GB_2312"));
        conn.SetConnected(true);
        ASSERT_TRUE(conn.GetConnected());
        std::unique_ptr<TDBCQuery> q(conn.CreateQuery(nullptr));
        EXPECT_EQ(q->Connection, &conn);
        // The query works on the connection's own database object and does not open a second one.
        EXPECT_EQ(q->Database(), conn.Database());
        *q->GetSQL() = QStringList{QStringLiteral("SELECT 1 FROM RDB$DATABASE")};
        q->Open();
        EXPECT_EQ(q->Field(0)->AsInteger(), 1);
        q->Close();
        conn.ReConnect(QStringLiteral("NONE"));
        EXPECT_TRUE(conn.GetConnected());
        conn.SetConnected(false);
        EXPECT_FALSE(conn.GetConnected());
    }
    UnRegisterConnection(cnIBDAC, true);
}

} // namespace
