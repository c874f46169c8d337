// The profile's money functions F_MONEYOF, F_MONEYSHARE and F_COSTPRICE
// give, to the last figure, what their earlier definitions gave: those
// (F_ROUNDEDQUOTIENT in the places of ten F_QTYSCALE finds, one call each)
// are made beside them under other names in a restored profile, and both
// are asked the same questions, a table of cases with figures computed by
// hand and tens of thousands of random ones. A failure of one side (a
// number beyond the 64 bits) must be the other's failure too, with the
// same engine error.

#include "ProfileFixture.h"
#include "TestDatabase.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace MoneyFunctionsTesting {

// The definitions of the profile as they were before the functions were
// folded into one body each: F_QTYSCALE and F_ROUNDEDQUOTIENT, which they
// called, are the profile's own, kept as they were.
const char *const kEarlierDefinitions[] = {
    R"(CREATE FUNCTION OLD_MONEYSHARE (AMONEY NUMERIC(18, 4), APART DOUBLE PRECISION, AWHOLE DOUBLE PRECISION)
RETURNS NUMERIC(18, 4)
AS
DECLARE F BIGINT;
BEGIN
  IF (AMONEY IS NULL OR APART IS NULL OR AWHOLE IS NULL OR AWHOLE = 0) THEN
    RETURN NULL;
  F = F_QTYSCALE(APART, AWHOLE);
  RETURN CAST(F_ROUNDEDQUOTIENT(CAST(AMONEY * 10000 AS BIGINT), CAST(ROUND(APART * F) AS BIGINT),
                                CAST(ROUND(AWHOLE * F) AS BIGINT) * 100) AS NUMERIC(18, 4)) / 100;
END)",
    R"(CREATE FUNCTION OLD_MONEYOF (AQTY DOUBLE PRECISION, APRICE DOUBLE PRECISION)
RETURNS NUMERIC(18, 4)
AS
DECLARE F BIGINT;
BEGIN
  IF (AQTY IS NULL OR APRICE IS NULL) THEN
    RETURN NULL;
  F = F_QTYSCALE(AQTY, 0);
  RETURN CAST(F_ROUNDEDQUOTIENT(CAST(ROUND(APRICE * 100000000) AS BIGINT), CAST(ROUND(AQTY * F) AS BIGINT),
                                F * 1000000) AS NUMERIC(18, 4)) / 100;
END)",
    R"(CREATE FUNCTION OLD_COSTPRICE (AMONEY NUMERIC(18, 4), AQTY DOUBLE PRECISION)
RETURNS NUMERIC(18, 8)
AS
DECLARE F BIGINT;
BEGIN
  IF (AMONEY IS NULL OR AQTY IS NULL OR AQTY = 0) THEN
    RETURN NULL;
  F = F_QTYSCALE(AQTY, 0);
  RETURN CAST(F_ROUNDEDQUOTIENT(CAST(AMONEY * 10000 AS BIGINT), F * 10000, CAST(ROUND(AQTY * F) AS BIGINT))
              AS NUMERIC(18, 0)) * CAST(0.00000001 AS NUMERIC(18, 8));
END)",
};

// One question to a money function: its arguments as SQL literals (money
// as NUMERIC(18, 4), quantities and prices as doubles) and, where given,
// the answer computed by hand as the engine writes the NUMERIC ("NULL",
// "error" for an overflow).
struct Case
{
    const char *function; // MONEYOF (X quantity, Y price), MONEYSHARE (M, X part, Y whole), COSTPRICE (M, X quantity)
    const char *money;
    const char *x;
    const char *y;
    const char *expected; // nullptr: the earlier definition's answer only
};

const Case kCases[] = {
    // halves away from zero, every sign
    {"MONEYOF", "NULL", "3", "1.035", "3.1100"},
    {"MONEYOF", "NULL", "-3", "1.035", "-3.1100"},
    {"MONEYOF", "NULL", "3", "-1.035", "-3.1100"},
    {"MONEYOF", "NULL", "-3", "-1.035", "3.1100"},
    {"MONEYOF", "NULL", "0.5", "0.01", "0.0100"},
    {"MONEYOF", "NULL", "-0.5", "0.01", "-0.0100"},
    {"MONEYOF", "NULL", "1.25", "0.02", "0.0300"},
    {"MONEYOF", "NULL", "12.345", "0.005", "0.0600"},
    {"MONEYOF", "NULL", "0.3333", "3", "1.0000"},
    {"MONEYOF", "NULL", "0.0001", "1", "0.0000"},
    {"MONEYOF", "NULL", "1", "0.12345678", "0.1200"},
    {"MONEYOF", "NULL", "2.00000049", "1.5", "3.0000"}, // within a millionth of whole
    {"MONEYOF", "NULL", "0.00005", "100", nullptr},    // more than four places
    {"MONEYOF", "NULL", "0", "5", "0.0000"},
    {"MONEYOF", "NULL", "0", "-5", "0.0000"},
    {"MONEYOF", "NULL", "NULL", "1", "NULL"},
    {"MONEYOF", "NULL", "1", "NULL", "NULL"},
    // products beyond 64 bits: the long way
    {"MONEYOF", "NULL", "100000000", "1234.56789012", "123456789012.0000"},
    {"MONEYOF", "NULL", "-100000000", "1234.56789012", "-123456789012.0000"},
    {"MONEYOF", "NULL", "92233720", "100000", "9223372000000.0000"},
    {"MONEYOF", "NULL", "92233720.3", "100000", "9223372030000.0000"},
    {"MONEYOF", "NULL", "3037000500", "3037000.50000001", nullptr},
    {"MONEYOF", "NULL", "30370005.0001", "30370.005", nullptr},
    {"MONEYOF", "NULL", "0.25", "4000000000.02", "1000000000.0100"}, // a half
    {"MONEYOF", "NULL", "-0.25", "4000000000.02", "-1000000000.0100"},
    {"MONEYOF", "NULL", "92233721", "100000", "error"},      // beyond NUMERIC(18, 4) x 100
    {"MONEYOF", "NULL", "1e19", "1", "error"},               // a quantity beyond 64 bits
    {"MONEYOF", "NULL", "1", "1e11", "error"},               // a price beyond 64 bits
    {"MONEYOF", "NULL", "3037000499", "0.0000003", nullptr}, // near the fast way's edge
    {"MONEYOF", "NULL", "3037000499", "3.037000499", nullptr},

    {"MONEYSHARE", "10.01", "1", "2", "5.0100"},
    {"MONEYSHARE", "-10.01", "1", "2", "-5.0100"},
    {"MONEYSHARE", "10.01", "-1", "2", "-5.0100"},
    {"MONEYSHARE", "10.01", "1", "-2", "-5.0100"},
    {"MONEYSHARE", "10.01", "-1", "-2", "5.0100"},
    {"MONEYSHARE", "100", "1", "3", "33.3300"},
    {"MONEYSHARE", "100", "2", "3", "66.6700"},
    {"MONEYSHARE", "1", "0.5", "1.5", "0.3300"},
    {"MONEYSHARE", "12345.6789", "7.25", "12.5", "7160.4900"},
    {"MONEYSHARE", "12345.6789", "0.3333", "1.0001", nullptr},
    {"MONEYSHARE", "0.0050", "1", "1", "0.0100"},
    {"MONEYSHARE", "-0.0050", "1", "1", "-0.0100"},
    {"MONEYSHARE", "0", "1", "3", "0.0000"},
    {"MONEYSHARE", "1", "0", "3", "0.0000"},
    {"MONEYSHARE", "NULL", "1", "3", "NULL"},
    {"MONEYSHARE", "1", "NULL", "3", "NULL"},
    {"MONEYSHARE", "1", "1", "NULL", "NULL"},
    {"MONEYSHARE", "1", "1", "0", "NULL"},
    {"MONEYSHARE", "1", "1", "0.000000001", "NULL"}, // a whole that rounds to none
    {"MONEYSHARE", "1", "0.00005", "1", nullptr},
    {"MONEYSHARE", "92233720368.5477", "1", "1", "92233720368.5500"},
    {"MONEYSHARE", "92233720368.5477", "100000", "100001", "92232798040.5700"},
    {"MONEYSHARE", "-92233720368.5477", "99999.9999", "100000", nullptr},
    {"MONEYSHARE", "92233720368.5477", "3", "7", "39528737300.8100"},
    {"MONEYSHARE", "92233720368.5100", "50000", "100000", "46116860184.2600"}, // a half
    {"MONEYSHARE", "92233720368.5100", "-50000", "100000", "-46116860184.2600"},
    {"MONEYSHARE", "92233720368.5478", "1", "1", "error"},
    {"MONEYSHARE", "92233720", "92233720368", "100", "error"},

    {"COSTPRICE", "10", "3", nullptr, "3.33333333"},
    {"COSTPRICE", "20", "3", nullptr, "6.66666667"},
    {"COSTPRICE", "-20", "3", nullptr, "-6.66666667"},
    {"COSTPRICE", "20", "-3", nullptr, "-6.66666667"},
    {"COSTPRICE", "-20", "-3", nullptr, "6.66666667"},
    {"COSTPRICE", "1", "0.0003", nullptr, "3333.33333333"},
    {"COSTPRICE", "0.01", "8", nullptr, "0.00125000"},
    {"COSTPRICE", "1", "200000000", nullptr, "0.00000001"},
    {"COSTPRICE", "-1", "200000000", nullptr, "-0.00000001"},
    {"COSTPRICE", "5000", "0.3", nullptr, "16666.66666667"},
    {"COSTPRICE", "0", "3", nullptr, "0.00000000"},
    {"COSTPRICE", "NULL", "3", nullptr, "NULL"},
    {"COSTPRICE", "1", "NULL", nullptr, "NULL"},
    {"COSTPRICE", "1", "0", nullptr, "NULL"},
    {"COSTPRICE", "1", "0.000000001", nullptr, "NULL"},
    {"COSTPRICE", "1", "0.00005", nullptr, nullptr},
    {"COSTPRICE", "92233720368.5477", "1", nullptr, "92233720368.54770000"},
    {"COSTPRICE", "92233720368.5477", "3", nullptr, "30744573456.18256667"},
    {"COSTPRICE", "92233720368.5477", "20000", nullptr, "4611686.01842739"}, // a half
    {"COSTPRICE", "-92233720368.5477", "20000", nullptr, "-4611686.01842739"},
    {"COSTPRICE", "-92233720368.5477", "7.0001", nullptr, nullptr},
    {"COSTPRICE", "92233720368.5477", "0.5", nullptr, "error"},
    {"COSTPRICE", "92233720368.5478", "3", nullptr, "error"},
};

// Compares every case of the table MONEYCASE for one function: answers the
// cases whose earlier and present answers differ. An answer is the
// NUMERIC's text, "NULL", or "error" and the engine's code.
QString ComparisonOf(const QString &function, const QString &arguments)
{
    return QStringLiteral(R"(EXECUTE BLOCK RETURNS (CASEID INTEGER, EARLIER VARCHAR(60), PRESENT VARCHAR(60))
AS
DECLARE M NUMERIC(18, 4);
DECLARE X DOUBLE PRECISION;
DECLARE Y DOUBLE PRECISION;
BEGIN
  FOR SELECT ID, M, X, Y FROM MONEYCASE WHERE FN = '%1' INTO :CASEID, :M, :X, :Y DO
  BEGIN
    BEGIN
      EARLIER = COALESCE(CAST(OLD_%1(%2) AS VARCHAR(60)), 'NULL');
      WHEN ANY DO EARLIER = 'error ' || GDSCODE;
    END
    BEGIN
      PRESENT = COALESCE(CAST(F_%1(%2) AS VARCHAR(60)), 'NULL');
      WHEN ANY DO PRESENT = 'error ' || GDSCODE;
    END
    IF (EARLIER IS DISTINCT FROM PRESENT) THEN
      SUSPEND;
  END
END)")
        .arg(function, arguments);
}

struct Function
{
    const char *name;
    const char *arguments;
};

const Function kFunctions[] = {
    {"MONEYOF", ":X, :Y"},
    {"MONEYSHARE", ":M, :X, :Y"},
    {"COSTPRICE", ":M, :X"},
};

} // namespace MoneyFunctionsTesting

class MoneyFunctionsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = ProfileTest::NewTempDir();
        const QString file = s_dir->filePath(QStringLiteral("money.wdb"));
        ProfileTest::RestoreProfile(file);
        s_db = std::make_unique<TestSupport::Database>(file);
        for (const char *definition : MoneyFunctionsTesting::kEarlierDefinitions)
            s_db->Exec(QString::fromLatin1(definition));
        s_db->Exec(QStringLiteral("CREATE TABLE MONEYCASE (ID INTEGER NOT NULL PRIMARY KEY, FN VARCHAR(12) NOT NULL,"
                                  " M NUMERIC(18, 4), X DOUBLE PRECISION, Y DOUBLE PRECISION)"));
    }
    static void TearDownTestSuite()
    {
        s_db.reset();
        s_dir.reset();
    }

    static TestSupport::Database &db() { return *s_db; }

    // The answer of a function to one case, as ComparisonOf writes it.
    static QString answer(const QString &function, const MoneyFunctionsTesting::Case &c)
    {
        const QString money = QLatin1String(c.money), x = QLatin1String(c.x), y = QLatin1String(c.y ? c.y : "NULL");
        const QString arguments = function == QLatin1String("MONEYOF")      ? QStringLiteral("%1, %2").arg(x, y)
                                  : function == QLatin1String("MONEYSHARE") ? QStringLiteral("%1, %2, %3").arg(money, x, y)
                                                                            : QStringLiteral("%1, %2").arg(money, x);
        const QString call = QStringLiteral("F_%1(%2)").arg(function, arguments);
        try {
            return db().Value(QStringLiteral("SELECT COALESCE(CAST(%1 AS VARCHAR(60)), 'NULL') FROM RDB$DATABASE").arg(call))
                .toString();
        } catch (const std::exception &) {
            return QStringLiteral("error");
        }
    }

    // Every case of MONEYCASE whose answers differ, one line each with its
    // arguments.
    static QStringList differences()
    {
        QStringList lines;
        for (const auto &function : MoneyFunctionsTesting::kFunctions) {
            const QList<QVariantList> rows = TestSupport::RowsOf(
                db().Connection(), MoneyFunctionsTesting::ComparisonOf(QLatin1String(function.name),
                                                                       QLatin1String(function.arguments)));
            for (const QVariantList &row : rows) {
                const QVariantList arguments =
                    TestSupport::RowsOf(db().Connection(),
                                        QStringLiteral("SELECT CAST(M AS VARCHAR(30)), CAST(X AS VARCHAR(40)), "
                                                       "CAST(Y AS VARCHAR(40)) FROM MONEYCASE WHERE ID = ?"),
                                        {row.at(0)})
                        .value(0);
                QStringList texts;
                for (const QVariant &value : arguments)
                    texts << (value.isNull() ? QStringLiteral("NULL") : value.toString());
                lines << QStringLiteral("F_%1(%2): earlier %3, now %4")
                             .arg(QLatin1String(function.name), texts.join(QLatin1String(", ")),
                                  row.at(1).toString(), row.at(2).toString());
            }
        }
        if (db().Connection().InTransaction())
            db().Connection().Commit();
        return lines;
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<TestSupport::Database> s_db;
};

TEST_F(MoneyFunctionsTest, TableOfCasesGivesTheHandFiguresAndTheEarlierAnswers)
{
    db().Exec(QStringLiteral("DELETE FROM MONEYCASE"));
    int id = 0;
    for (const auto &c : MoneyFunctionsTesting::kCases) {
        db().Exec(QStringLiteral("INSERT INTO MONEYCASE (ID, FN, M, X, Y) VALUES (%1, '%2', %3, %4, %5)")
                      .arg(++id)
                      .arg(QLatin1String(c.function), QLatin1String(c.money), QLatin1String(c.x),
                           QLatin1String(c.y ? c.y : "NULL")));
        if (c.expected)
            EXPECT_EQ(answer(QLatin1String(c.function), c).toStdString(), c.expected)
                << "F_" << c.function << "(" << c.money << ", " << c.x << ", " << (c.y ? c.y : "") << ")";
    }
    const QStringList lines = differences();
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

// Random quantities of 0 to 4 places (and some of more), prices of up to 8
// places, money of 4 places, of every sign and size from a cent to beyond
// what 64 bits hold, small wholes that make halves: drawn by the engine,
// each difference printed with its arguments.
TEST_F(MoneyFunctionsTest, RandomValuesGiveTheEarlierAnswers)
{
    db().Exec(QStringLiteral("DELETE FROM MONEYCASE"));
    db().Exec(QStringLiteral(R"(EXECUTE BLOCK
AS
DECLARE I INTEGER = 0;
DECLARE M NUMERIC(18, 4);
DECLARE X DOUBLE PRECISION;
DECLARE Y DOUBLE PRECISION;
DECLARE W DOUBLE PRECISION;
BEGIN
  WHILE (I < 90000) DO
  BEGIN
    /* a quantity of 0 to 4 places, now and then 6; a price of 0 to 8 places */
    X = ROUND((RAND() * 2 - 1) * POWER(10, RAND() * 10 - 1), IIF(RAND() < 0.05, 6, CAST(FLOOR(RAND() * 5) AS INTEGER)));
    Y = ROUND((RAND() * 2 - 1) * POWER(10, RAND() * 8 - 2), CAST(FLOOR(RAND() * 9) AS INTEGER));
    W = IIF(RAND() < 0.3, FLOOR(RAND() * 8) + 1,
            ROUND((RAND() * 2 - 1) * POWER(10, RAND() * 10 - 1), CAST(FLOOR(RAND() * 5) AS INTEGER)));
    M = ROUND((RAND() * 2 - 1) * POWER(10, RAND() * 13 - 2), 4);
    IF (RAND() < 0.02) THEN
      X = 0;
    IF (MOD(I, 3) = 0) THEN
      INSERT INTO MONEYCASE (ID, FN, M, X, Y) VALUES (:I, 'MONEYOF', NULL, :X, :Y);
    ELSE IF (MOD(I, 3) = 1) THEN
      INSERT INTO MONEYCASE (ID, FN, M, X, Y) VALUES (:I, 'MONEYSHARE', :M, IIF(RAND() < 0.5, :X, :W * RAND()), :W);
    ELSE
      INSERT INTO MONEYCASE (ID, FN, M, X, Y) VALUES (:I, 'COSTPRICE', :M, :W, NULL);
    I = I + 1;
  END
END)"));
    const QStringList lines = differences();
    EXPECT_TRUE(lines.isEmpty()) << lines.size() << " differences:\n" << lines.mid(0, 40).join(QLatin1Char('\n')).toStdString();
}
