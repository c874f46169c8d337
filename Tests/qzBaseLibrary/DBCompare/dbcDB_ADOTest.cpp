// The ADO binding: the connection strings of every provider, the masked
// log line, and the positional copy of a query's parameters.

#include "dbcDB_ADO.h"

#include "ADOProvider.h"

#include <gtest/gtest.h>

namespace {

// One call of ADOConnectionString and its result. Windows asks for the integrated login, Hide
// replaces the password with asterisks, and a Port of 0 means that none was given.
struct StringCase
{
    TDatabaseType Type;
    const char *Host, *Database, *User, *Password;
    bool Windows, Hide;
    int Port;
    const char *Expected;
};

TEST(ADOConnectionString, EveryProvider)
{
    // The providers read the same inputs differently. Sybase ASA writes DBN when there is a host
    // and DBF without one; Oracle takes the host as its source and falls back to the database
    // name. The Windows login drops user and password even if they are set. DB2 fills in port
    // 50000 for 0, and ASE writes an empty password as a pair of quotes where the others omit it.
    // For Access and custom sources the database name is already the whole string. MySQL has no
    // provider here and gives an empty text.
    const StringCase cases[] = {
        {dbSybaseASA, "srv", "demo", "dba", "sql", false, false, 0,
         "Provider=ASAProv;Extended Properties=\"ServerName=srv\";DBN=demo;User ID=dba;Password=sql;"},
        {dbSybaseASA, "", "C:\\data\\demo.db", "dba", "", false, false, 0,
         "Provider=ASAProv;DBF=C:\\data\\demo.db;User ID=dba;"},
        {dbSybaseASA, "", "demo.db", "", "", false, false, 0, "Provider=ASAProv;DBF=demo.db;"},
        {dbOracle, "orcl", "ignored", "scott", "tiger", false, false, 0,
         "Provider=OraOLEDB.Oracle;Data Source=orcl;User ID=scott;Password=tiger;"},
        {dbOracle, "", "xe", "", "", false, false, 0, "Provider=OraOLEDB.Oracle;Data Source=xe;"},
        {dbOracle, "", "", "", "", false, false, 0, "Provider=OraOLEDB.Oracle;"},
        {dbMSSQL, "sqlhost", "shop", "sa", "pw", false, false, 0,
         "Provider=SQLOLEDB;Initial Catalog=shop;Data Source=sqlhost;Persist Security Info=True;User ID=sa;"
         "Password=pw;"},
        {dbMSSQL, "sqlhost", "shop", "sa", "pw", true, false, 0,
         "Provider=SQLOLEDB;Initial Catalog=shop;Data Source=sqlhost;Integrated Security=SSPI;"
         "Persist Security Info=False;"},
        {dbPostgreSQL, "pg", "shop", "postgres", "", false, false, 5432,
         "Provider=PostgreSQL;Data Source=pg;Location=shop;User ID=postgres;"},
        {dbDB2, "db2host", "SAMPLE", "db2inst1", "pw", false, false, 0,
         "Provider=IBMDADB2;Location=db2host:50000;Persist Security Info=True;Data Source=SAMPLE;"
         "User ID=db2inst1;Password=pw;"},
        {dbDB2, "db2host", "", "", "", false, false, 50001,
         "Provider=IBMDADB2;Location=db2host:50001;Persist Security Info=True;"},
        {dbSybaseASE, "ase", "pubs2", "sa", "", false, false, 5000,
         "Provider=Sybase.ASEOLEDBProvider;Server Name=ase,5000;Initial Catalog=pubs2;Optimize Prepare=Partial;"
         "Select Method=Direct;Raise Error Behavior=MS Compatible;Print Statement Behavior=MS Compatible;"
         "Extended ErrorInfo=FALSE;Stored Proc Row Count=Last Statement Only;User ID=sa;Password=\"\";"},
        {dbPervasiveSQL, "psql", "DEMODATA", "", "", false, false, 0,
         "Provider=PervasiveOLEDB;Location=psql;Data Source=DEMODATA;Persist Security Info=False;"},
        {dbMSAccess, "h", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;", "u", "p", false, false, 0,
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;"},
        {dbCustomOLEDB, "", "Driver={MariaDB Unicode};Server=h;", "u", "p", false, false, 0,
         "Driver={MariaDB Unicode};Server=h;"},
        {dbMySQL, "h", "d", "u", "p", false, false, 0, ""},
        {dbPostgreSQL, "pg", "shop", "postgres", "secret", false, true, 0,
         "Provider=PostgreSQL;Data Source=pg;Location=shop;User ID=postgres;Password=*******;"},
    };
    // The comparison is exact, so the order of the keys and the closing semicolon are part of the
    // expected result.
    for (const StringCase &c : cases)
        EXPECT_EQ(ADOConnectionString(c.Type, QLatin1String(c.Host), QString::fromUtf8(c.Database),
                                      QLatin1String(c.User), QLatin1String(c.Password), c.Windows, c.Hide, c.Port),
                  QString::fromUtf8(c.Expected));
}

// The registry binding the tests hand to a TDBCConnection.
class TADOTestBinding : public TDBCAbstractConnection
{
public:
    // Gives the connection a real ADO database object, so that SetConnected runs the code which
    // builds and logs the string.
    TDBCDatabase *CreateDatabase(TDBCConnection *Owner) override { return new TDBCADODatabase(Owner); }
};

// The log line has to be written before the attempt to connect, because each attempt in this test
// ends in an exception.
TEST(TDBCADODatabase, LogsTheConnectionStringWithoutThePassword)
{
    auto *binding = new TADOTestBinding;
    // The kind must be set before the connection below asks the registry for a cnADO binding.
    binding->SetConnectionType(cnADO);
    ASSERT_TRUE(RegisterConnection(QStringLiteral("ADO test"), binding));
    {
        // The inner block destroys the connection before the binding is unregistered and deleted
        // at the end of the test.
        TDBCConnection connection;
        connection.SetConnectionType(cnADO);
        connection.SetDatabaseType(dbPostgreSQL);
        // Points to port 1 on the local machine, where no PostgreSQL server is expected, so the
        // attempt fails without outside access.
        connection.ConnectionOptions()->HostName = QStringLiteral("127.0.0.1:1");
        connection.ConnectionOptions()->DatabaseName = QStringLiteral("shop");
        connection.ConnectionOptions()->UserName = QStringLiteral("postgres");
        connection.ConnectionOptions()->Password = QStringLiteral("s3cret");
        QStringList log, errors;
        connection.OnLogNextLine = [&](QObject *, const QString &t) { log << t; };
        connection.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
        EXPECT_THROW(connection.Database()->SetConnected(true), std::exception);
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log.front(), QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:1;Location=shop;"
                                              "User ID=postgres;Password=*******;"));
        // A failed connection is told by the exception alone; OnErrorMessage stays silent.
        EXPECT_TRUE(errors.isEmpty());

        // A type no OLE DB provider serves is reported; the connection is
        // still tried.
        log.clear();
        // The unsupported type is reported as a message and does not end the call: the exception
        // comes from the attempt that follows.
        connection.SetDatabaseType(dbMySQL);
        EXPECT_THROW(connection.Database()->SetConnected(true), std::exception);
        EXPECT_EQ(errors, QStringList{QStringLiteral("Not supported DatabaseType select.")});

        // A custom source's own password is masked too.
        log.clear();
        connection.SetDatabaseType(dbCustomOLEDB);
        // Here the password is part of the database name and not in the Password field, so masking
        // has to find the PWD key within the text.
        connection.ConnectionOptions()->DatabaseName = QStringLiteral("Driver={Nowhere};UID=u;PWD=hidden;");
        EXPECT_THROW(connection.Database()->SetConnected(true), std::exception);
        ASSERT_EQ(log.size(), 1);
        EXPECT_FALSE(log.front().contains(QStringLiteral("hidden"))) << qPrintable(log.front());
    }
    // Called with true, which deletes the binding created at the top.
    UnRegisterConnection(QStringLiteral("ADO test"), true);
}

// The query object keeps named parameters, and the ADO query beneath it keeps its own list by
// position. Values are carried from the first to the second by index just before a run, which is
// why both lists must have the same length.
TEST(TDBCADOQuery, CopiesParametersByPositionAndChecksTheirCount)
{
    TDBCADOQuery q;
    *q.GetSQL() = QStringList{QStringLiteral("SELECT * FROM t WHERE a = :A AND b = :\"B b\" AND c = '::x'")};
    // Assigning the SQL is enough to fill the list. The '::x' stands in quotes and adds nothing,
    // so two parameters remain.
    ASSERT_EQ(q.GetParams()->Count(), 2);
    EXPECT_EQ(q.GetParams()->Items(1)->Name, QStringLiteral("B b"));
    // The lookup ignores case: "a" finds the parameter written as :A.
    q.ParamByName(QStringLiteral("a"))->SetValue(1);
    // The statement has no connection to run on: the copy happens first.
    EXPECT_THROW(q.Open(), std::exception);
    // The value is in place although Open threw, which proves that copying comes before the run.
    EXPECT_EQ(q.Query()->Parameters().at(0).Value.toInt(), 1);

    // Texts the two scanners read differently stop the run.
    q.Query()->Parameters().emplace_back();
    // The extra entry makes three positions against two named parameters. The run must stop with
    // this message, because copying by index would no longer pair the values correctly.
    try {
        q.ExecSQL();
        FAIL() << "no assertion";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "fQuery.Parameters.Count <> Params.Count");
    }
}

// An ADO string is translated into settings for a Qt SQL driver. For PostgreSQL the data source is
// split at the colon into host and port, and a quoted value loses its quotes but keeps the
// semicolon inside it.
TEST(ADOSqlSettings, ProvidersPickTheirDriver)
{
    TADOSqlSettings s = ADOSqlSettings(QStringLiteral("Provider=PostgreSQL;Data Source=db.local:5433;Location=shop;"
                                                      "User ID=u;Password=\"a;b\";"));
    EXPECT_EQ(s.Driver, QStringLiteral("QPSQL"));
    EXPECT_EQ(s.Host, QStringLiteral("db.local"));
    EXPECT_EQ(s.Port, 5433);
    EXPECT_EQ(s.Database, QStringLiteral("shop"));
    EXPECT_EQ(s.Password, QStringLiteral("a;b"));
    // For ODBC the provider entry is taken off and the rest is passed on whole as the database
    // name, without the closing semicolon.
    s = ADOSqlSettings(QStringLiteral("Provider=MSDASQL;Driver={MariaDB Unicode};Server=h;PWD=x;"));
    EXPECT_EQ(s.Driver, QStringLiteral("QODBC"));
    EXPECT_EQ(s.Database, QStringLiteral("Driver={MariaDB Unicode};Server=h;PWD=x"));
    // An Access file is opened through the ODBC driver MDBTools, with the data source turned into
    // the DBQ entry.
    s = ADOSqlSettings(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/a.mdb;"));
    EXPECT_EQ(s.Database, QStringLiteral("Driver=MDBTools;DBQ=/data/a.mdb"));
    // Both spellings of the key are recognised in any case and kept as written. The mask has seven
    // asterisks whatever the length, and a quoted password is replaced as a whole, so the part
    // after its semicolon does not remain.
    EXPECT_EQ(ADOMaskPassword(QStringLiteral("Server=h;Pwd=abc;User ID=u;Password=\"x;y\";")),
              QStringLiteral("Server=h;Pwd=*******;User ID=u;Password=*******;"));
}

} // namespace
