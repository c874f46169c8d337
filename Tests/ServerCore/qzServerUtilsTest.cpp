// The server utilities: a client's query parameters as a where clause on a
// database the test makes, and the small routines of files, profiles and
// the database engine.

#include "FrameworkEnvironment.h"

#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "DADataset.h"
#include "DAError.h"
#include "IBCConnection.h"
#include "IBCScript.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzServerCoreLib_Intf.h"
#include "qzServerUtils.h"
#include "qzTypes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace FrameworkTest;
using namespace qzTypes;

// The rows are picked for the cases below. Row 1 has a quote in its name, rows 2 and 3 lie an hour
// apart on either side of midnight before 9 December, row 2 has the only null STOPED and row 4 the
// only null name. Changing a value means checking the ids listed in the cases. The grant lets
// QZCLIENT read the table.
const char *const kBills = R"SQL(
CREATE TABLE BILLS (ID_ BIGINT NOT NULL PRIMARY KEY, NAME_ VARCHAR(40), BILLDATE TIMESTAMP, QTY INTEGER,
                    STOPED SMALLINT);
INSERT INTO BILLS VALUES (1, 'O''s', TIMESTAMP '2012-12-01 10:00:00', 5, 0);
INSERT INTO BILLS VALUES (2, 'B', TIMESTAMP '2012-12-08 23:00:00', 0, NULL);
INSERT INTO BILLS VALUES (3, 'C', TIMESTAMP '2012-12-09 00:00:00', 7, 1);
INSERT INTO BILLS VALUES (4, NULL, TIMESTAMP '2012-11-30 12:00:00', 3, 0);
GRANT SELECT ON BILLS TO USER QZCLIENT;
COMMIT;
)SQL";

// One database serves the whole suite, so the connection and the manager are static. The cases
// must leave the rows as they are, since each expects the same four.
class ParamListToDAWhereTest : public ::testing::Test
{
protected:
    // The database is made and filled before the manager is told of it, because the profile's
    // connection string is built from the path the open connection reports.
    static void SetUpTestSuite()
    {
        connection = new TIBCConnection;
        connection->SetDatabase(QDir(Home()).filePath(QStringLiteral("where.fdb")));
        connection->SetUsername(QStringLiteral("SYSDBA"));
        connection->CreateDatabase(16384, QStringLiteral("GBK"));
        TIBCScript script(*connection);
        script.SetSQL(QString::fromUtf8(kBills));
        ASSERT_TRUE(script.Execute());
        connections = new TDAConnectionManager;
        // The last value marks the profile as the default one.
        connections->AddConnection({QStringLiteral("Bills"),
                                    TDAConnectionString::Build(QString(), connection->Database(),
                                                               QStringLiteral("SYSDBA"), QString()),
                                    true});
    }
    // The manager goes first, so that no connection it holds is still attached: Firebird refuses
    // to drop a database that others are using.
    static void TearDownTestSuite()
    {
        delete connections;
        connection->DropDatabase();
        delete connection;
    }

    // The ids the bills' dataset answers with the list's conditions; a
    // client's texts run on a client connection.
    static QList<qint64> select(const qzQueryParamList &list)
    {
        // Declared before the dataset, so the connection is still held when the dataset that
        // refers to it is destroyed.
        const std::shared_ptr<TIBCConnection> client = connections->AcquireClientConnection();
        TDADataset ds(*client, QStringLiteral("SELECT ID_ FROM BILLS WHERE {Where} ORDER BY ID_"),
                      QStringLiteral("Bills"));
        // The conditions have to be in place before Open, which runs the statement with them at
        // the {Where} mark.
        TqzServerDBUtils::ParamListToDAWhere(&list, ds.Where());
        QList<qint64> ids;
        for (ds.Open(); !ds.Eof(); ds.Next())
            ids << ds.Field(0).AsLargeInt();
        return ids;
    }

    static inline TIBCConnection *connection = nullptr;
    static inline TDAConnectionManager *connections = nullptr;
};

// Adds one condition on a column. A valid upper value makes the item a range whatever the
// condition says, so pcEqual with two days is still a range; pcBetween makes it one even if the
// upper value is missing.
qzQueryParam *item(qzQueryParamList &list, const char *name, int condition, const QVariant &value = QVariant(),
                   const QVariant &upper = QVariant())
{
    qzQueryParam *p = list.Add();
    p->ParamName = QString::fromUtf8(name);
    p->Condition = condition;
    p->ParamValue = value;
    p->ParamValue_2 = upper;
    p->IsBetween = upper.isValid() || condition == pcBetween;
    return p;
}

// Adds a piece of SQL in place of a column and value. ParamName stays unset, and the text must
// bring its own AND or OR when it follows another item.
qzQueryParam *text(qzQueryParamList &list, const char *condition)
{
    qzQueryParam *p = list.Add();
    p->IsTextCondition = true;
    p->ParamValue = QString::fromUtf8(condition);
    return p;
}

// Gives the day as an RODateTime value, so the range cases cover real dates as well as quoted
// text.
QVariant day(int y, int m, int d)
{
    return QVariant::fromValue(RODateTime::fromDateTime(QDate(y, m, d)));
}

// One row of the table: build fills an empty list, and ids holds the expected answer in the order
// the rows come back, so a wrong sort fails too.
struct WhereCase
{
    const char *name;
    std::function<void(qzQueryParamList &)> build;
    QList<qint64> ids;
    // Null means the list must be accepted and its ids compared; otherwise ids is not looked at.
    const char *error = nullptr; // a part of the refusal's text
};

TEST_F(ParamListToDAWhereTest, ClientParametersBecomeBoundConditions)
{
    const WhereCase cases[] = {
        {"no items", [](qzQueryParamList &) {}, {1, 2, 3, 4}},
        {"empty items are skipped", [](qzQueryParamList &l) { l.Add(); l.Add(); }, {1, 2, 3, 4}},
        {"a null value is skipped", [](qzQueryParamList &l) { item(l, "NAME_", pcEqual, ROVariant::Null()); },
         {1, 2, 3, 4}},
        {"so is an empty one", [](qzQueryParamList &l) { item(l, "QTY", pcMajor); }, {1, 2, 3, 4}},
        {"a range of quoted days covers the first and not the second",
         [](qzQueryParamList &l) {
             // The upper day is left out as a whole: row 2 at 23:00 on the 8th is in, row 3 at
             // 00:00 on the 9th is out.
             item(l, "BILLDATE", pcBetween, QStringLiteral("'2012-12-01'"), QStringLiteral("'2012-12-09'"));
         },
         {1, 2}},
        {"a range of dates", [](qzQueryParamList &l) { item(l, "BILLDATE", pcEqual, day(2012, 11, 30), day(2012, 12, 2)); },
         {1, 4}},
        {"a range without upper bound is skipped",
         [](qzQueryParamList &l) { item(l, "BILLDATE", pcBetween, day(2012, 12, 1), ROVariant::Null()); }, {1, 2, 3, 4}},
        {"containing keeps a quote in the value",
         [](qzQueryParamList &l) { item(l, "NAME_", pcContaining, QStringLiteral("'s")); }, {1}},
        {"two null tests in a row are joined with AND",
         [](qzQueryParamList &l) {
             // A null test takes no value, so the text given here must change nothing. Rows 1, 2
             // and 3 have a name, and of these only row 2 has a null STOPED.
             item(l, "NAME_", pcIsNotNull, QStringLiteral("ignored"));
             item(l, "STOPED", pcIsNull);
         },
         {2}},
        {"in", [](qzQueryParamList &l) { item(l, "ID_", pcIn, QStringLiteral("1, 3")); }, {1, 3}},
        {"greater than a whole number", [](qzQueryParamList &l) { item(l, "QTY", pcMajor, 4); }, {1, 3}},
        {"like", [](qzQueryParamList &l) { item(l, "NAME_", pcLike, QStringLiteral("O%")); }, {1}},
        {"a condition above 10 compares equal",
         [](qzQueryParamList &l) { item(l, "QTY", 42, 7); }, {3}},
        {"a text condition carries its own connective",
         [](qzQueryParamList &l) {
             // QTY of at least 3 leaves rows 1, 3 and 4, and the text then drops row 3, whose
             // STOPED is 1.
             item(l, "QTY", pcMajorOrEqual, 3);
             text(l, "AND STOPED = 0");
         },
         {1, 4}},
        {"order by comes last, after the conditions and before empty items",
         [](qzQueryParamList &l) {
             // Drops row 2, the only one with a quantity of 0.
             item(l, "QTY", pcDifferent, 0);
             // The name is matched without regard to case. Quantities 7, 5, 3 give ids 3, 1, 4,
             // while the statement's own order by ID_ would give 1, 3, 4, so the client's order
             // must win.
             item(l, "order BY", pcEqual, QStringLiteral("QTY DESC"));
             // An empty item may follow the order, unlike the filled one in the next case.
             l.Add();
         },
         {3, 1, 4}},
        {"an item after order by is refused",
         [](qzQueryParamList &l) {
             // Both items are acceptable by themselves; only their sequence causes the refusal.
             item(l, "Order by", pcEqual, QStringLiteral("QTY"));
             item(l, "QTY", pcMajor, 1);
         },
         {}, "Order by 参数只能在最后！"},
        {"a second statement in a text condition is refused",
         [](qzQueryParamList &l) { text(l, "AND 1 = 1; DELETE FROM BILLS"); }, {}, "Invalid condition"},
        {"so is a union", [](qzQueryParamList &l) { text(l, "OR 1 = 1 UNION SELECT 1 FROM RDB$DATABASE"); }, {},
         "Invalid condition"},
        {"a column that is an expression is refused",
         [](qzQueryParamList &l) { item(l, "ID_ = 1 OR 1", pcEqual, 1); }, {}, "Invalid field name"},
        {"an order that is not a list of columns is refused",
         [](qzQueryParamList &l) { item(l, "Order by", pcEqual, QStringLiteral("ID_; DROP TABLE BILLS")); }, {},
         "Invalid order"},
    };
    for (const WhereCase &c : cases) {
        qzQueryParamList list;
        c.build(list);
        // Without an expected error an exception is not caught here, so it fails the whole test.
        if (!c.error) {
            EXPECT_EQ(select(list), c.ids) << c.name;
            continue;
        }
        try {
            // The full path runs, so a refusal counts whether it comes while the clause is built
            // or when the dataset opens.
            select(list);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const EqzError &e) {
            // The two exception classes have no common handler here because their text is read
            // through different methods, message() and Message().
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.error))) << c.name << ": " << e.what();
        } catch (const EDAException &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.error))) << c.name << ": " << e.what();
        }
    }
    // Some refused texts held a DELETE or a DROP TABLE. Four ids from an empty list show that the
    // table and its rows are still there.
    EXPECT_EQ(select(qzQueryParamList()).size(), 4) << "nothing was changed or dropped";
}

TEST(ServerUtilsTest, SmallRoutines)
{
    // The old entry shows that the routine replaces the list's content instead of adding to it.
    QStringList names{QStringLiteral("stale")};
    // The second name sits under P and not Profile and is found all the same; names come in
    // document order.
    TqzServerUtils::GetProfileNames(QStringLiteral("<Root><Profiles><Profile><ProfileName>演示账套</ProfileName>"
                                                   "</Profile><P><ProfileName>分店 A</ProfileName></P></Profiles></Root>"),
                                    names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("演示账套"), QStringLiteral("分店 A")}));
    TqzServerUtils::GetProfileNames(QStringLiteral("<Root/>"), names);
    EXPECT_TRUE(names.isEmpty());

    // Conditions 1 to 10 come back unchanged, and the numbers tried outside that range become 0.
    for (int c : {1, 5, 10})
        EXPECT_EQ(TqzServerUtils::GetDACondition(c), c);
    for (int c : {0, 11, -1, 100})
        EXPECT_EQ(TqzServerUtils::GetDACondition(c), 0);
    // Case does not matter but the whole name must match: "sale" finds "Sale", while "Sal" does
    // not.
    EXPECT_TRUE(TqzServerUtils::IsBillType(QStringLiteral("sale"), {QStringLiteral("Purchase"), QStringLiteral("Sale")}));
    EXPECT_FALSE(TqzServerUtils::IsBillType(QStringLiteral("Sal"), {QStringLiteral("Sale")}));

    QString database, user, password;
    // The driver before the question mark is split off, the blank in the path is kept, and the
    // quotes protect the semicolon, so "p;w" is read as one password without its quotes.
    TqzServerUtils::Parse(QStringLiteral("IBDAC?Database=/srv/a b.wdb;UserID=SYSDBA;Password=\"p;w\";Dialect=3"),
                          database, user, password);
    EXPECT_EQ(database, QStringLiteral("/srv/a b.wdb"));
    EXPECT_EQ(user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(password, QStringLiteral("p;w"));
    EXPECT_EQ(TqzServerUtils::ProfileXMLFileName(), QDir(Home()).filePath(QStringLiteral("Config/Profiles.xml")));
    EXPECT_EQ(DefaultDataFolder(), QDir(Home()).filePath(QStringLiteral("Data")));
}

TEST(ServerUtilsTest, DatesAreReadInTheLocalesOrder)
{
    // The default locale belongs to the whole process. It is kept here and put back at the end, so
    // that later tests read dates as before.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // M/d/yy
    // The locale gives only the order of the parts. Dashes are accepted although the American
    // format has slashes, and 3-5 is 5 March.
    EXPECT_EQ(qzStrToDate(QStringLiteral("3-5-2024")), QDate(2024, 3, 5));
    EXPECT_EQ(qzStrToDate(QStringLiteral("2024-03-05")), QDate(2024, 3, 5)) << "a year first is year, month, day";
    // A year of two digits is accepted, and 99 is read as 1999.
    EXPECT_EQ(qzStrToDate(QStringLiteral("12/31/99")), QDate(1999, 12, 31));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // dd.MM.yy
    // The same kind of text now has the day first: 05-03 is 5 March.
    EXPECT_EQ(qzStrToDate(QStringLiteral("05-03-2024")), QDate(2024, 3, 5));
    // In turn: a day the month does not have, too few parts, a word, too many parts and an empty
    // text. Each must raise and not return an invalid date.
    for (const char *bad : {"31-02-2024", "2024-03", "heute", "1-2-3-4", ""})
        EXPECT_THROW(qzStrToDate(QString::fromUtf8(bad)), EqzError) << bad;
    QLocale::setDefault(saved);
}

TEST(ServerUtilsTest, TheEmbeddedEngineStandsForTheDatabaseService)
{
    EXPECT_TRUE(TqzServerDBUtils::FirebirdInstalled());
    // There is no separate service to start, so the call is expected to succeed and the status to
    // read Running.
    EXPECT_TRUE(TqzServerDBUtils::StartFBServer(600));
    TqzServiceStatus status;
    TqzServerDBUtils::GetFBStatus(status);
    EXPECT_EQ(status.CurrentState, TqzServiceStatus::Running);
    EXPECT_TRUE(TqzServerDBUtils::FirebirdVersion().startsWith(QStringLiteral("3.0.")));
    // Client and engine are the same library here, so the two versions must be equal.
    EXPECT_EQ(TqzServerDBUtils::FBClientVersion(), TqzServerDBUtils::FirebirdVersion());
    const QString root = TqzServerDBUtils::GetFirebirdPath();
    // The closing slash is part of the result, so a caller can append a name directly.
    EXPECT_TRUE(root.endsWith(u'/') && QDir(root).exists()) << root.toStdString();
    EXPECT_TRUE(TqzServerDBUtils::GetFbUDFPath().startsWith(root));
    EXPECT_TRUE(TqzServerUtils::CheckUDF());
}

TEST(ServerUtilsTest, ProfilesFileIsUpgradedAndTheDemoProfileFound)
{
    const QString file = TqzServerUtils::ProfileXMLFileName();
    // The folder may not exist yet in the test's home, and SaveToFile needs it.
    QDir().mkpath(QFileInfo(file).path());
    TDAConnectionManager profiles;
    profiles.AddConnection({QStringLiteral("Nolvo"),
                            QStringLiteral("IBO?Server=localhost;Database=C:\\dev\\Nolvo.wdb;UserID=SYSDBA"), true});
    // The demo profile has a foreign path and a password with a semicolon, so rewriting its string
    // must change the one and keep the other.
    profiles.AddConnection({QStringLiteral("演示账套"),
                            QStringLiteral("IBO?Database=D:\\old\\Demo.WDB;UserID=SYSDBA;Password=\"a;b\"")});
    profiles.SaveToFile(file);

    // Both steps work on the saved file and not on the manager above, so the result is read back
    // with a new manager.
    TqzServerUtils::UpgradeProfiles();
    TqzServerDBUtils::InitDemoDB();
    TDAConnectionManager read;
    read.LoadFromFile(file);
    // Stops the test here on a wrong count, because the entries are reached by index below.
    ASSERT_EQ(read.ConnectionCount(), 2);
    const TDAConnectionString nolvo(read.Connections()[0].ConnectionString);
    EXPECT_EQ(nolvo.DriverName(), QStringLiteral("IBDAC"));
    EXPECT_EQ(nolvo.Database(), QStringLiteral("C:\\dev\\Nolvo.wdb")) << "only the demo profile is pointed at Data";
    EXPECT_TRUE(read.Connections()[0].Default);
    const TDAConnectionString demo(read.Connections()[1].ConnectionString);
    EXPECT_EQ(demo.DriverName(), QStringLiteral("IBDAC"));
    // The file name Demo.WDB is kept and only its folder changes to Data under the home folder.
    EXPECT_EQ(demo.Database(), HomeFilePath(QStringLiteral("Data/Demo.WDB")));
    EXPECT_EQ(demo.Password(), QStringLiteral("a;b"));
    // The profiles file is shared by name, so it must not stay behind for other tests.
    QFile::remove(file);
}

} // namespace
