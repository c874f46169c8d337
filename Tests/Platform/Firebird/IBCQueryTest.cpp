/*
 * Runs the query classes against a live Firebird database and checks what comes back. Tests take a
 * connection from the fixture, set a text, bind parameters by name or position, then either
 * execute or open and walk the rows until Eof. A statement run without an explicit transaction
 * gets one of its own, so several tests also check that none is left open. The later tests are
 * about statements that a connection keeps after their query is gone. They depend on inner scopes
 * that end a query before the next one of the same text, and on pauses just over two seconds.
 */
#include "FirebirdFixture.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCSQLMonitor.h"
#include "IBCTransaction.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

// The first character has a code in GBK but none in GB2312, so a conversion through the narrower
// set would lose it and the comparison would fail.
const QString kName = QStringLiteral("镕钢 螺丝刀 (GBK, not GB2312)");

// Counts in the connection's own transaction, so inside an explicit one it includes rows that are
// not committed yet: the rollback test gets 1 before Rollback and 0 after it.
int countGoods(TIBCConnection &c)
{
    TIBCQuery q(c);
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
    q.Open();
    return q.Field(0).AsInteger();
}

} // namespace

TEST_F(FirebirdTest, EveryFieldTypeRoundTripsThroughNamedParameters)
{
    auto c = goodsDatabase();
    // A segment's length is a 16-bit number, so these 3,145,745 bytes need at least 49 segments.
    // The size is odd, which makes a copy in even-sized pieces end on a short one.
    QByteArray picture(3 * 1024 * 1024 + 17, '\0'); // several segments
    // 7 and 256 share no factor, so any 256 bytes in a row hold every byte value once, zeros
    // included (i = 37 gives 259 & 0xFF = 3). Text conversion, or stopping at a zero byte, would
    // show in the comparison.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7) & 0xFF);
    // Comes to 128,890 characters, more than one segment of 65,535 bytes can hold. A piece may
    // therefore end in the middle of a multi-byte character, and the text is right only if the
    // pieces are joined properly before or while they are decoded.
    QString memo;
    for (int i = 0; i < 20000; ++i)
        memo += QStringLiteral("镕%1;").arg(i);

    TIBCQuery ins(*c);
    // ID_ and CD_ are absent from the column list, so the values read back for them below are the
    // ones the table's trigger filled in.
    ins.SetSQL(QStringLiteral(
        "INSERT INTO GOODS (CODE_, NAME_, QTY, STOCK, PRICE, COST, RATE, WEIGHT, BORN, OPENS, ACTIVE, MEMO, PICTURE)\n"
        "VALUES (:CODE, :NAME, :QTY, :STOCK, :PRICE, :COST, :RATE, :WEIGHT, :BORN, :OPENS, :ACTIVE, :MEMO, :PICTURE)"));
    ins.ParamByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("镕A"));
    ins.ParamByName(QStringLiteral("NAME")).SetAsString(kName);
    // The lowest SMALLINT, and on the next line the highest INTEGER: a slip in width or sign would
    // change either one.
    ins.ParamByName(QStringLiteral("QTY")).SetAsInteger(-32768);
    ins.ParamByName(QStringLiteral("STOCK")).SetValue(2147483647);
    ins.ParamByName(QStringLiteral("PRICE")).SetAsDecimal(TIBCDecimal::FromString(QStringLiteral("1234567890123.45")));
    ins.ParamByName(QStringLiteral("COST")).SetAsCurrency(-1234567); // -123.4567
    // 0.5 is exact in binary, so it comes back unchanged whether the column keeps single or double
    // precision.
    ins.ParamByName(QStringLiteral("RATE")).SetAsFloat(0.5);
    ins.ParamByName(QStringLiteral("WEIGHT")).SetValue(3.141592653589793);
    ins.ParamByName(QStringLiteral("BORN")).SetAsDate(QDate(1999, 12, 31));
    ins.ParamByName(QStringLiteral("OPENS")).SetAsTime(QTime(23, 59, 58, 123));
    ins.ParamByName(QStringLiteral("ACTIVE")).SetAsBoolean(true);
    ins.ParamByName(QStringLiteral("MEMO")).SetAsMemo(memo);
    ins.ParamByName(QStringLiteral("PICTURE")).SetAsBlob(picture);
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);
    EXPECT_FALSE(c->InTransaction()); // committed by the statement

    // Read back on a second connection: the row was committed.
    auto other = connect();
    TIBCQuery q(*other);
    q.SetSQL(QStringLiteral("SELECT G.*, PRICE * 2 AS DOUBLED FROM GOODS G"));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID_")).AsLargeInt(), 1); // from the trigger's generator
    // The column is CHAR(10) and is padded to ten characters, not bytes: two written and eight
    // blanks. The lower-case name also shows that the look-up ignores case.
    EXPECT_EQ(q.FieldByName(QStringLiteral("code_")).AsString(), QStringLiteral("镕A        "));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODE_")).AsTrimmedString(), QStringLiteral("镕A"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME_")).AsString(), kName);
    EXPECT_EQ(q.FieldByName(QStringLiteral("QTY")).AsInteger(), -32768);
    EXPECT_EQ(q.FieldByName(QStringLiteral("STOCK")).Value(), QVariant(2147483647));
    const TIBCField &price = q.FieldByName(QStringLiteral("PRICE"));
    EXPECT_EQ(price.AsString(), QStringLiteral("1234567890123.45"));
    // A decimal is the unscaled integer with its number of decimals: 123456789012345 with 2 is
    // 1234567890123.45.
    EXPECT_EQ(price.AsDecimal(), (TIBCDecimal{123456789012345, 2}));
    // Currency always counts in ten-thousandths, so going from two decimals to four multiplies the
    // stored integer by 100.
    EXPECT_EQ(price.AsCurrency(), 12345678901234500);
    // The product keeps the column's two decimals, hence the trailing zero.
    EXPECT_EQ(q.FieldByName(QStringLiteral("DOUBLED")).AsString(), QStringLiteral("2469135780246.90"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("COST")).AsString(), QStringLiteral("-123.4567"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("COST")).AsCurrency(), -1234567);
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("RATE")).AsFloat(), 0.5);
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("WEIGHT")).AsFloat(), 3.141592653589793);
    EXPECT_EQ(q.FieldByName(QStringLiteral("BORN")).AsDate(), QDate(1999, 12, 31));
    EXPECT_EQ(q.FieldByName(QStringLiteral("OPENS")).AsTime(), QTime(23, 59, 58, 123));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CD_")).AsDateTime(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CD_")).AsString(), QStringLiteral("2001-02-03 04:05:06"));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("ACTIVE")).AsBoolean());
    EXPECT_EQ(q.FieldByName(QStringLiteral("MEMO")).AsString(), memo);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PICTURE")).AsBytes(), picture);
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME_")).AsString(), kName); // the last row stays current
}

TEST_F(FirebirdTest, NullsAndPositionalParameters)
{
    auto c = goodsDatabase();
    TIBCQuery ins(*c);
    ins.SetSQL(QStringLiteral("INSERT INTO GOODS (ID_, CODE_, NAME_, QTY, PRICE, BORN, CD_, ACTIVE, MEMO, PICTURE) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Counted from the text before anything has been executed; the loop below relies on the
    // indexes 0 to 9.
    ASSERT_EQ(ins.ParamCount(), 10);
    ins.Param(0).SetAsLargeInt(7);
    // An invalid QVariant binds NULL. CD_ (index 6) gets one too, but the trigger replaces it,
    // which is why it is left out of the NULL checks further down.
    for (int i = 1; i < 10; ++i)
        ins.Param(i).SetValue(QVariant());
    ins.ExecSQL();
    // The same prepared statement again, now with values where NULLs were.
    ins.Param(0).SetAsLargeInt(8);
    // Each setter has to lift the NULL left from the first run; a mark that stayed behind would
    // store NULL again in row 8.
    ins.Param(1).SetAsString(QStringLiteral("X"));
    ins.Param(2).SetValue(QStringLiteral("名称"));
    ins.Param(3).SetValue(QStringLiteral("12"));        // text into SMALLINT
    // The column has two decimals, so 2.5 is read back as 2.50.
    ins.Param(4).SetAsFloat(2.5);                        // double into NUMERIC
    ins.Param(5).SetValue(QStringLiteral("2024-02-29")); // text into DATE
    ins.Param(6).SetValue(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600)));
    ins.Param(7).SetValue(false);
    ins.Param(8).SetValue(QStringLiteral("备注"));
    // The length is given because the data begins with a zero byte: without it the constructor
    // would stop there and make an empty array.
    ins.Param(9).SetValue(QByteArray("\x00\x01\xFF", 3));
    ins.ExecSQL();

    TIBCQuery q(*c);
    q.SetSQL(QStringLiteral("SELECT * FROM GOODS WHERE ID_ IN (?, ?) ORDER BY ID_"));
    q.Param(0).SetAsLargeInt(7);
    q.Param(1).SetAsLargeInt(8);
    q.Open();
    for (const char *name : {"CODE_", "NAME_", "QTY", "PRICE", "BORN", "ACTIVE", "MEMO", "PICTURE"}) {
        const TIBCField &f = q.FieldByName(QLatin1String(name));
        EXPECT_TRUE(f.IsNull()) << name;
        // A NULL gives an invalid QVariant, not a zero or an empty value of the column's type, so
        // callers can tell the two apart through Value() as well as IsNull().
        EXPECT_FALSE(f.Value().isValid()) << name;
        EXPECT_EQ(f.AsString(), QString()) << name;
    }
    EXPECT_FALSE(q.FieldByName(QStringLiteral("CD_")).IsNull()); // filled by the trigger
    q.Next();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("名称"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("QTY")).AsInteger(), 12);
    EXPECT_EQ(q.FieldByName(QStringLiteral("PRICE")).AsString(), QStringLiteral("2.50"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("BORN")).AsDate(), QDate(2024, 2, 29));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CD_")).AsDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600)));
    EXPECT_FALSE(q.FieldByName(QStringLiteral("ACTIVE")).AsBoolean());
    // Checked along with the value, since a stored false must stay distinct from NULL.
    EXPECT_FALSE(q.FieldByName(QStringLiteral("ACTIVE")).IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("MEMO")).AsString(), QStringLiteral("备注"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("PICTURE")).AsBytes(), QByteArray("\x00\x01\xFF", 3));
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_F(FirebirdTest, NamedParameterMayRepeatAndColonsInTextStayText)
{
    auto c = goodsDatabase();
    TIBCQuery q(*c);
    // The casts give the engine a type for each parameter, which a bare marker in a select list
    // does not have. The quoted text, the line comment and the block comment each hold something
    // that looks like a parameter and must be passed over.
    q.SetSQL(QStringLiteral("SELECT 'a:NAME' || CAST(:NAME AS VARCHAR(5)) || CAST(:name AS VARCHAR(5)) AS T, -- :NOPE in a comment\n"
                            "  /* :NOPE */ CAST(:N AS INTEGER) + CAST(:N AS INTEGER) AS S FROM RDB$DATABASE"));
    // Four markers but two names: :NAME and :name are one parameter, and so are both :N. Setting
    // each once fills every place it stands, so T ends in the character twice and S is 21 + 21 =
    // 42.
    EXPECT_EQ(q.ParamCount(), 2);
    EXPECT_EQ(q.FindParam(QStringLiteral("NOPE")), nullptr);
    q.ParamByName(QStringLiteral("Name")).SetAsString(QStringLiteral("镕"));
    q.ParamByName(QStringLiteral("N")).SetAsInteger(21);
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("T")).AsString(), QStringLiteral("a:NAME镕镕"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("S")).AsInteger(), 42);
    // ParamByName throws for an unknown name, where FindParam above returns nullptr.
    EXPECT_THROW(q.ParamByName(QStringLiteral("MISSING")), EIBCError);
}

// A text of the engine's most parameters (32,767) is read and its
// parameters found by name in a moment: reading it and each look-up once
// went over every name before, so 30,000 took the square of that.
TEST_F(FirebirdTest, ParametersOfALongTextAreFoundByNameAtOnce)
{
    auto c = goodsDatabase();
    constexpr int kCount = 30000;
    QStringList names;
    for (int i = 0; i < kCount; ++i)
        names << QStringLiteral(":P%1").arg(i);
    TIBCQuery q(*c);
    // The extra :p0 brings the text to 30,001 markers, still under the engine's limit, while the
    // number of distinct names stays at 30,000.
    q.SetSQL(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE 1 IN (%1, :p0)").arg(names.join(u',')));
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(q.ParamCount(), kCount) << ":p0 is :P0";
    // Asks in lower case for names written in upper case, from the last to the first, so neither
    // an exact-case match nor a scan that favours early names would get through quickly.
    for (int i = kCount - 1; i >= 0; --i)
        ASSERT_NE(q.FindParam(QStringLiteral("p%1").arg(i)), nullptr) << i;
    // Names run from P0 to P29999, so P30000 is the first that does not exist.
    EXPECT_EQ(q.FindParam(QStringLiteral("P%1").arg(kCount)), nullptr);
    EXPECT_LT(took.elapsed(), 1000) << "ms to read the text and find each parameter";
}

TEST_F(FirebirdTest, FieldMetadataDescribesTheColumns)
{
    auto c = goodsDatabase();
    TIBCQuery q(*c);
    q.SetSQL(QStringLiteral("SELECT ID_, CODE_, NAME_ AS TITLE, PRICE, COST, MEMO, PICTURE, ACTIVE FROM GOODS"));
    // Preparing is enough to describe the columns: no row is fetched, and the transaction needed
    // for it is gone again afterwards.
    q.Prepare();
    EXPECT_FALSE(c->InTransaction());
    ASSERT_EQ(q.FieldCount(), 8);
    struct Expected
    {
        const char *name, *origin;
        TIBCFieldType type;
        // For text columns the size is in characters, as declared (10 and 60). For the others it
        // is the bytes of the stored value: 8 for a 64-bit NUMERIC, and 8 for a blob, whose row
        // holds only its id. The scale is a positive count of decimals, though Firebird itself
        // reports it as a negative exponent.
        int size, scale;
        bool nullable;
    };
    const Expected expected[] = {
        {"ID_", "ID_", TIBCFieldType::BigInt, 8, 0, false},
        {"CODE_", "CODE_", TIBCFieldType::Char, 10, 0, true},
        {"TITLE", "NAME_", TIBCFieldType::VarChar, 60, 0, true},
        {"PRICE", "PRICE", TIBCFieldType::Numeric, 8, 2, true},
        {"COST", "COST", TIBCFieldType::Numeric, 8, 4, true},
        {"MEMO", "MEMO", TIBCFieldType::Memo, 8, 0, true},
        {"PICTURE", "PICTURE", TIBCFieldType::Blob, 8, 0, true},
        {"ACTIVE", "ACTIVE", TIBCFieldType::Boolean, 1, 0, true},
    };
    for (int i = 0; i < 8; ++i) {
        const TIBCField &f = q.Field(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(f.FieldName(), QLatin1String(expected[i].name));
        EXPECT_EQ(f.OriginName(), QLatin1String(expected[i].origin));
        EXPECT_EQ(f.RelationName(), QStringLiteral("GOODS"));
        EXPECT_EQ(f.DataType(), expected[i].type);
        EXPECT_EQ(f.Size(), expected[i].size);
        EXPECT_EQ(f.Scale(), expected[i].scale);
        EXPECT_EQ(f.Nullable(), expected[i].nullable);
    }
    EXPECT_EQ(q.FindField(QStringLiteral("NAME_")), nullptr); // known by its alias
}

TEST_F(FirebirdTest, BadStatementRaisesTheEngineMessageAndLeavesNoTransaction)
{
    auto c = goodsDatabase();
    TIBCQuery q(*c);
    q.SetSQL(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    try {
        q.Open();
        FAIL() << "no error";
    } catch (const EIBCError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Table unknown"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NO_SUCH_TABLE"))) << e.Message().toStdString();
        // The numeric codes are broad: -204 and the general DSQL error do not name the table. Only
        // the message does, so it is checked too.
        EXPECT_EQ(e.SqlCode(), -204);
        EXPECT_EQ(e.GdsCode(), 335544569L); // isc_dsql_error
    }
    EXPECT_FALSE(c->InTransaction());

    // A constraint violation on execution, same path.
    q.SetSQL(QStringLiteral("INSERT INTO GOODS (ID_) VALUES (1)"));
    // The first run succeeds and commits by itself; the second, of the same statement with the
    // same key, is the one that violates the primary key.
    q.ExecSQL();
    try {
        q.ExecSQL();
        FAIL() << "no error";
    } catch (const EIBCError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("PRIMARY"))) << e.Message().toStdString();
        EXPECT_EQ(e.SqlCode(), -803);
    }
    EXPECT_FALSE(c->InTransaction());
    // Only the failed run was rolled back; the row of the first one is still there.
    EXPECT_EQ(countGoods(*c), 1);
}

TEST_F(FirebirdTest, TransactionsRollBackAndAreIsolated)
{
    auto c = goodsDatabase();
    TIBCQuery ins(*c);
    ins.SetSQL(QStringLiteral("INSERT INTO GOODS (NAME_) VALUES (:N)"));

    c->StartTransaction();
    ins.ParamByName(QStringLiteral("N")).SetAsString(QStringLiteral("回滚"));
    ins.ExecSQL();
    EXPECT_TRUE(c->InTransaction()); // an explicit transaction stays open
    EXPECT_EQ(countGoods(*c), 1);
    c->Rollback();
    EXPECT_EQ(countGoods(*c), 0);

    {
        TIBCTransactionGuard guard(*c);
        // The value of :N stays bound from one run to the next, so the later inserts need not set
        // it again.
        ins.ExecSQL();
        // left without Commit: rolled back
    }
    EXPECT_EQ(countGoods(*c), 0);
    {
        TIBCTransactionGuard guard(*c);
        ins.ExecSQL();
        guard.Commit();
    }
    EXPECT_EQ(countGoods(*c), 1);

    // Two transactions on one connection: one does not see the other's
    // uncommitted row until it commits.
    TIBCTransaction first(*c), second(*c);
    first.StartTransaction();
    // Started before the insert below, so what it sees afterwards depends on its isolation and not
    // on when it began.
    second.StartTransaction();
    ins.SetTransaction(&first);
    ins.ExecSQL();
    TIBCQuery count(*c);
    count.SetTransaction(&second);
    count.SetSQL(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
    count.Open();
    // The one row is the one committed through the guard; the row that first has inserted is still
    // its own.
    EXPECT_EQ(count.Field(0).AsInteger(), 1);
    count.Close();
    // Commits the row but keeps the transaction active, which is why first can still be committed
    // below.
    first.CommitRetaining();
    count.Open();
    // The second transaction is older than this commit and sees it all the same, so it reads what
    // is committed at the time of the statement. A snapshot would still give 1.
    EXPECT_EQ(count.Field(0).AsInteger(), 2);
    count.Close();
    first.Commit();
    second.Rollback();
    EXPECT_THROW(second.Commit(), EIBCError); // not active
}

TEST_F(FirebirdTest, StoredProceduresGiveOutputValuesAndRows)
{
    auto c = goodsDatabase();
    TIBCQuery ins(*c);
    ins.SetSQL(QStringLiteral("INSERT INTO GOODS (NAME_) VALUES (:N)"));
    for (const QString &n : {QStringLiteral("镕一"), QStringLiteral("镕二"), QStringLiteral("钢三")}) {
        ins.ParamByName(QStringLiteral("N")).SetAsString(n);
        ins.ExecSQL();
    }

    TIBCQuery p(*c);
    // EXECUTE PROCEDURE returns a single set of output values and no cursor, so the fields are
    // read right after ExecSQL, with no Open and no Next.
    p.SetSQL(QStringLiteral("EXECUTE PROCEDURE P_TOTAL(:A, :B)"));
    p.ParamByName(QStringLiteral("A")).SetAsCurrency(1005000); // 100.50
    p.ParamByName(QStringLiteral("B")).SetAsString(QStringLiteral("0.25"));
    p.ExecSQL();
    // 1005000 ten-thousandths are 100.50; adding the 0.25 bound as text gives 100.75.
    EXPECT_EQ(p.FieldByName(QStringLiteral("TOTAL")).AsString(), QStringLiteral("100.75"));
    EXPECT_EQ(p.FieldByName(QStringLiteral("NOTE")).AsString(), QStringLiteral("合计;^"));

    TIBCQuery s(*c);
    s.SetSQL(QStringLiteral("SELECT * FROM P_GOODS_BY_NAME(:P)"));
    s.ParamByName(QStringLiteral("P")).SetAsString(QStringLiteral("镕%"));
    QStringList names;
    for (s.Open(); !s.Eof(); s.Next())
        names << s.FieldByName(QStringLiteral("NAME_")).AsString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("镕一"), QStringLiteral("镕二")}));
    // The record number stays at the last row once the end is reached and does not count the step
    // past it.
    EXPECT_EQ(s.RecNo(), 2);
    s.First(); // runs it again
    EXPECT_EQ(s.FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("镕一"));
}

TEST_F(FirebirdTest, GeneratorValuesAndCheckedNames)
{
    auto c = goodsDatabase();
    // The generator starts at 0 and the default step is 1, so the first value is 1; a step of 10
    // then gives 11, and a step of 0 reads the value without moving it. Either case of the name
    // finds the same generator.
    EXPECT_EQ(c->GenID(QStringLiteral("gen_quillmere_id")), 1);
    EXPECT_EQ(c->GenID(QStringLiteral("GEN_QUILLMERE_ID"), 10), 11);
    EXPECT_EQ(c->GenID(QStringLiteral("GEN_QUILLMERE_ID"), 0), 11);
    // Firebird takes a generator's name as part of the statement's text, not as a parameter, so a
    // name must be a plain identifier. Those refused here include one with more SQL behind it, one
    // that starts with a digit and one in quotes.
    for (const char *bad : {"GEN_QUILLMERE_ID, 1) FROM RDB$DATABASE --", "1GEN", "", "\"GEN\""})
        EXPECT_THROW(c->GenID(QLatin1String(bad)), EIBCError) << bad;
    // Well formed, but there is no such generator.
    EXPECT_THROW(c->GenID(QStringLiteral("NO_SUCH_GEN")), EIBCError);
}

TEST_F(FirebirdTest, MonitorReportsExecutedStatements)
{
    auto c = goodsDatabase();
    TIBCSQLMonitor monitor;
    QList<QPair<QString, TIBCSQLMonitor::TIBCTraceFlag>> seen;
    // A lambda connected without a context object is called directly by the signal, so the list is
    // already filled when Open returns and no event loop has to run.
    QObject::connect(&monitor, &TIBCSQLMonitor::OnSQL, [&](const QString &text, TIBCSQLMonitor::TIBCTraceFlag kind) {
        seen.append({text, kind});
    });
    TIBCQuery q(*c);
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE NAME_ = :N"));
    q.ParamByName(QStringLiteral("N")).SetAsString(QStringLiteral("x"));
    q.Open();
    EXPECT_TRUE(seen.isEmpty()); // inactive
    q.Close();
    monitor.SetActive(true);
    q.Open();
    q.Close();
    // The monitor reports the text as the engine receives it, with the named parameter turned into
    // a question mark.
    const QString executed = QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE NAME_ = ?");
    EXPECT_TRUE(seen.contains(qMakePair(executed, TIBCSQLMonitor::tfQExecute)));
    // No transaction was open, so Open had to start one, and that is reported as well.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto &e) { return e.second == TIBCSQLMonitor::tfTransact; }));
    monitor.SetActive(false);
    seen.clear();
    q.Open();
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(FirebirdTest, ConnectionsOnTwoThreadsWorkAtOnce)
{
    // Both files are made before the threads start, so the threads only connect to them; the
    // connections returned here are dropped at once.
    goodsDatabase(QStringLiteral("a.fdb"));
    goodsDatabase(QStringLiteral("b.fdb"));
    const int rows = 300;
    // Each thread makes connections and queries of its own and shares none. The error is caught
    // inside, because an exception that leaves a thread's function ends the whole program; it is
    // handed back through the pointer instead.
    auto work = [&](const QString &file, const QString &prefix, QString *error) {
        try {
            auto c = connect(file);
            auto other = connect(QStringLiteral("a.fdb")); // both threads share one database as well
            TIBCTransactionGuard guard(*c);
            TIBCQuery ins(*c);
            ins.SetSQL(QStringLiteral("INSERT INTO GOODS (NAME_) VALUES (:N)"));
            for (int i = 0; i < rows; ++i) {
                ins.ParamByName(QStringLiteral("N")).SetAsString(prefix + QString::number(i));
                ins.ExecSQL();
            }
            guard.Commit();
            TIBCQuery sel(*other);
            sel.SetSQL(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
            // The count is not compared: when the other thread commits is open, so the number may
            // be 0 or 300. What matters is that the query runs without an error.
            sel.Open();
        } catch (const EIBCError &e) {
            *error = e.Message();
        }
    };
    QString errorA, errorB;
    std::thread a(work, QStringLiteral("a.fdb"), QStringLiteral("甲"), &errorA);
    std::thread b(work, QStringLiteral("b.fdb"), QStringLiteral("乙"), &errorB);
    // The error texts may be read only after both joins, since the threads write to them until
    // then.
    a.join();
    b.join();
    EXPECT_EQ(errorA, QString());
    EXPECT_EQ(errorB, QString());
    auto ca = connect(QStringLiteral("a.fdb"));
    auto cb = connect(QStringLiteral("b.fdb"));
    EXPECT_EQ(countGoods(*ca), rows);
    EXPECT_EQ(countGoods(*cb), rows);
}

TEST_F(FirebirdTest, DaysTimesAndTextComeStraightFromTheRow)
{
    auto c = createDatabase();
    TIBCQuery q(*c);
    // The first value is day zero of Firebird's own date count, the next two are the edges of the
    // four-digit years, and the leap day is a plain DATE, which has no time part.
    q.SetSQL(QStringLiteral(
        "SELECT TIMESTAMP '1858-11-17 00:00:00' AS DAYZERO, TIMESTAMP '0001-01-01 00:00:00.001' AS FIRST, "
        "TIMESTAMP '9999-12-31 23:59:59.999' AS LAST, DATE '2024-02-29' AS LEAP, TIME '12:00:00' AS NOON, "
        "CAST('镕钢螺丝刀' AS VARCHAR(20)) AS NAME, CAST('镕' AS CHAR(4)) AS CODE, "
        "CAST(x'00FF' AS VARCHAR(2) CHARACTER SET OCTETS) AS RAW, CAST(NULL AS TIMESTAMP) AS NOTHING "
        "FROM RDB$DATABASE"));
    q.Open();
    struct Case
    {
        const char *field;
        QDate date;
        // Milliseconds since midnight; the largest is 24 * 60 * 60 * 1000 - 1 = 86399999.
        int msecs;
    };
    const Case cases[] = {
        {"DAYZERO", QDate(1858, 11, 17), 0},
        {"FIRST", QDate(1, 1, 1), 1},
        {"LAST", QDate(9999, 12, 31), 86399999},
        {"LEAP", QDate(2024, 2, 29), 0},
    };
    for (const Case &c : cases) {
        const TIBCField &f = q.FieldByName(QLatin1String(c.field));
        qint64 day = 0;
        // Starts at a value no time can have, so the expected 0 proves that the call wrote it.
        int ms = -1;
        ASSERT_TRUE(f.DayAndTime(&day, &ms)) << c.field;
        // Days are Julian day numbers as in QDate, not the engine's count: its day 0, 17 November
        // 1858, is 2400001 here.
        EXPECT_EQ(day, c.date.toJulianDay()) << c.field;
        EXPECT_EQ(ms, c.msecs) << c.field;
        // The same day and time as a local date-time of the wall clock.
        EXPECT_EQ(f.AsDateTime(), QDateTime(c.date, QTime::fromMSecsSinceStartOfDay(c.msecs))) << c.field;
        EXPECT_EQ(f.AsDate(), c.date) << c.field;
    }
    qint64 day = 0;
    int ms = 0;
    EXPECT_FALSE(q.FieldByName(QStringLiteral("NOON")).DayAndTime(&day, &ms)); // a time has no day
    EXPECT_FALSE(q.FieldByName(QStringLiteral("NOTHING")).DayAndTime(&day, &ms));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOON")).AsTime(), QTime(12, 0));

    const std::optional<QByteArrayView> name = q.FieldByName(QStringLiteral("NAME")).Utf8Text();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->toByteArray(), QStringLiteral("镕钢螺丝刀").toUtf8());
    EXPECT_FALSE(q.FieldByName(QStringLiteral("CODE")).Utf8Text()); // CHAR: its padding counts
    // Octets are bytes without a character set, so there is no text to hand out.
    EXPECT_FALSE(q.FieldByName(QStringLiteral("RAW")).Utf8Text());
    EXPECT_FALSE(q.FieldByName(QStringLiteral("NOTHING")).Utf8Text());
}

TEST_F(FirebirdTest, StatementsServeAgainUntilTheTablesChange)
{
    // A statement a query let go serves the connection's next query of the
    // same text; it keeps no other connection from changing the table, and
    // after the change the next query sees the new column.
    auto c = goodsDatabase();
    const QString sql = QStringLiteral("SELECT * FROM GOODS");
    int before = 0;
    for (int pass = 0; pass < 2; ++pass) {
        TIBCQuery q(*c);
        q.SetSQL(sql);
        q.Open();
        // The number of columns is also the index of the next one to be added, which is how the
        // new column is found at the end.
        before = q.FieldCount();
    }
    auto other = connect();
    // There is no pause after this, unlike in the two-second tests below: a change that this
    // process makes as plain DDL has to be noticed at once.
    other->ExecSQL(QStringLiteral("ALTER TABLE GOODS ADD EXTRA_ INTEGER"));
    TIBCQuery q(*c);
    q.SetSQL(sql);
    q.Open();
    EXPECT_EQ(q.FieldCount(), before + 1);
    EXPECT_EQ(q.Field(before).FieldName(), QStringLiteral("EXTRA_"));
}

TEST_F(FirebirdTest, AQueryOfAKeptStatementReadsItsFieldsAsTheFirstDid)
{
    // The fields a query made of a statement's description go with the
    // statement to the next query of the text: the same names, types and
    // values, a GBK column read as stored among them, its parameters bound
    // by name; a query that kept its own fields across UnPrepare keeps them.
    auto c = goodsDatabase();
    c->ExecSQL(QStringLiteral("INSERT INTO GOODS (CODE_, NAME_, QTY, PRICE) VALUES ('A1', '镕钢', 7, 2.5)"));
    c->ExecSQL(QStringLiteral("INSERT INTO GOODS (CODE_, NAME_, QTY, PRICE) VALUES ('B2', '螺丝', 9, 0.25)"));
    const QString sql = QStringLiteral("SELECT NAME_, QTY, PRICE FROM GOODS WHERE QTY = :QTY");
    TIBCQuery held(*c);
    held.SetSQL(sql);
    held.Prepare();
    // The address is kept to show later that UnPrepare and a new Open leave the field object in
    // place, so a caller may hold on to it.
    TIBCField *heldName = &held.Field(0);
    held.UnPrepare();
    // The third round repeats the first after another value came between, so a row or parameter
    // left over from an earlier query would show.
    for (const auto &[qty, name, price] : {std::tuple{7, "镕钢", "2.50"}, std::tuple{9, "螺丝", "0.25"},
                                            std::tuple{7, "镕钢", "2.50"}}) {
        TIBCQuery q(*c);
        q.SetSQL(sql);
        q.ParamByName(QStringLiteral("QTY")).SetAsInteger(qty);
        q.Open();
        ASSERT_EQ(q.FieldCount(), 3);
        EXPECT_EQ(q.Field(0).FieldName(), QStringLiteral("NAME_"));
        EXPECT_EQ(q.FieldByName(QStringLiteral("NAME_")).AsString(), QString::fromUtf8(name));
        EXPECT_EQ(q.FieldByName(QStringLiteral("QTY")).AsInteger(), qty);
        EXPECT_EQ(q.FieldByName(QStringLiteral("PRICE")).AsDecimal().ToString(), QString::fromLatin1(price));
        EXPECT_EQ(q.FindField(QStringLiteral("NOTHING")), nullptr);
        q.Next();
        EXPECT_TRUE(q.Eof());
    }
    held.ParamByName(QStringLiteral("QTY")).SetAsInteger(9);
    held.Open();
    EXPECT_EQ(&held.Field(0), heldName);
    EXPECT_EQ(heldName->AsString(), QStringLiteral("螺丝"));
}

TEST_F(FirebirdTest, ReadTransactionSeesWhatIsCommittedAndWritesNothing)
{
    auto c = goodsDatabase();
    // The test never starts this transaction itself: the connection hands it out by reference, and
    // asking again below gives the same object.
    TIBCTransaction &read = c->ReadTransaction();
    TIBCQuery count(*c);
    count.SetTransaction(&read);
    count.SetSQL(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
    count.Open();
    const int before = count.Field(0).AsInteger();
    count.Close();

    auto other = connect();
    other->ExecSQL(QStringLiteral("INSERT INTO GOODS (NAME_) VALUES ('镕钢')"));
    count.Open();
    EXPECT_EQ(count.Field(0).AsInteger(), before + 1); // committed meanwhile
    count.Close();
    // Closing the query does not end it, as it would a transaction made for that one statement.
    EXPECT_TRUE(read.Active());
    EXPECT_EQ(&c->ReadTransaction(), &read);

    TIBCQuery write(*c);
    write.SetTransaction(&read);
    write.SetSQL(QStringLiteral("DELETE FROM GOODS"));
    // The transaction is read-only, so the engine refuses the delete; the count after it, made
    // outside this transaction, shows that no row was lost.
    EXPECT_THROW(write.ExecSQL(), EIBCError);
    EXPECT_EQ(countGoods(*c), before + 1);
}

TEST_F(FirebirdTest, StatementsServeNoLongerThanTwoSecondsAfterAnotherProgramsChange)
{
    // A change this process does not see as one (made here through EXECUTE
    // STATEMENT, as another program's would be): the engine would go on
    // running the kept statement against the table as it was, reading the
    // dropped column's old values.
    auto c = goodsDatabase();
    c->ExecSQL(QStringLiteral("INSERT INTO GOODS (NAME_, QTY) VALUES ('镕钢', 7)"));
    const QString sql = QStringLiteral("SELECT NAME_, QTY FROM GOODS");
    {
        // The scope ends the query, which leaves its prepared statement with the connection;
        // without that there would be nothing stale to serve below.
        TIBCQuery q(*c);
        q.SetSQL(sql);
        q.Open();
        EXPECT_EQ(q.Field(1).AsInteger(), 7);
    }
    auto other = connect();
    other->ExecSQL(QStringLiteral("EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'ALTER TABLE GOODS DROP QTY'; END"));
    // Just over the two seconds for which a kept statement may serve without a new check.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    TIBCQuery q(*c);
    q.SetSQL(sql);
    EXPECT_THROW(q.Open(), EIBCError); // prepared anew: QTY is gone
}

TEST_F(FirebirdTest, StatementsServeOnPastTwoSecondsWhileTheCatalogueStaysAsItWas)
{
    // Past two seconds a kept statement serves on when the database's
    // catalogue is as it was: rows that others wrote meanwhile change
    // nothing, while a table another program made (any table) makes it
    // prepared anew. The engine's own list of the connection's statements
    // tells which: a statement prepared anew has a new id.
    auto c = goodsDatabase();
    const QString sql = QStringLiteral("SELECT QTY FROM GOODS");
    // Runs the text and lets the query go, then looks up the id of the statement that the
    // connection still holds for it. A result of -1 means that none was kept.
    const auto statementId = [&] {
        {
            TIBCQuery q(*c);
            q.SetSQL(sql);
            q.Open();
        }
        TIBCQuery listed(*c);
        // The comparison with the exact text works because QTY is a number: a statement that reads
        // GBK VARCHAR columns reaches the engine in a changed form and would not be found this
        // way.
        listed.SetSQL(QStringLiteral("SELECT MON$STATEMENT_ID FROM MON$STATEMENTS"
                                     " WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION AND MON$SQL_TEXT = :T"));
        listed.ParamByName(QStringLiteral("T")).SetAsString(sql);
        listed.Open();
        return listed.Eof() ? qint64(-1) : listed.Field(0).AsLargeInt();
    };
    const qint64 first = statementId();
    ASSERT_GT(first, 0);
    auto other = connect();
    other->ExecSQL(QStringLiteral("INSERT INTO GOODS (NAME_, QTY) VALUES ('镕钢', 7)"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // Another connection's insert changed rows but not the catalogue, so the same id means that
    // the statement was not prepared again.
    EXPECT_EQ(statementId(), first);

    // The new table has nothing to do with the query: any change of the catalogue is enough.
    other->ExecSQL(QStringLiteral("EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE TABLE OTHER_ (A INTEGER)'; END"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const qint64 renewed = statementId();
    EXPECT_GT(renewed, 0);
    EXPECT_NE(renewed, first);
}

TEST_F(FirebirdTest, DdlOnAConnectionGoesThroughTheStatementsItKeeps)
{
    // Statements of a table kept by the connection after their queries
    // ended, then the table changed and dropped on that connection, with
    // and without a transaction of its own: the engine would refuse the
    // change while a kept statement holds the table in use.
    auto c = goodsDatabase();
    c->ExecSQL(QStringLiteral("CREATE TABLE LINES_ (ID_ INTEGER, QTY INTEGER)"));
    // Adds three rows and returns the count times 100 plus the sum of QTY, so one number shows
    // both: 3 rows with 0 + 2 + 4 give 306. Both its statements stay with the connection
    // afterwards, and each change below has to get past them.
    const auto fill = [&] {
        TIBCTransactionGuard guard(*c);
        TIBCQuery insert(*c);
        insert.SetSQL(QStringLiteral("INSERT INTO LINES_ (ID_, QTY) VALUES (:ID, :QTY)"));
        for (int i = 0; i < 3; ++i) {
            insert.ParamByName(QStringLiteral("ID")).SetAsInteger(i);
            insert.ParamByName(QStringLiteral("QTY")).SetAsInteger(i * 2);
            insert.ExecSQL();
        }
        guard.Commit();
        TIBCQuery count(*c);
        count.SetSQL(QStringLiteral("SELECT COUNT(*), SUM(QTY) FROM LINES_"));
        count.Open();
        return count.Field(0).AsInteger() * 100 + count.Field(1).AsInteger();
    };
    EXPECT_EQ(fill(), 306);
    EXPECT_NO_THROW(c->ExecSQL(QStringLiteral("RECREATE TABLE LINES_ (ID_ INTEGER, QTY INTEGER, MEMO VARCHAR(20))")));
    EXPECT_EQ(fill(), 306); // the new, empty table
    {
        // The same kind of change inside an explicit transaction, where it takes effect only with
        // the guard's Commit.
        TIBCTransactionGuard guard(*c);
        EXPECT_NO_THROW(c->ExecSQL(QStringLiteral("ALTER TABLE LINES_ DROP MEMO")));
        guard.Commit();
    }
    // Dropping a column keeps the rows, so three more make 6 rows with a sum of 12.
    EXPECT_EQ(fill(), 612);
    EXPECT_NO_THROW(c->ExecSQL(QStringLiteral("DROP TABLE LINES_")));
    TIBCQuery gone(*c);
    // The same text that fill used, so a statement kept from there must not answer for the dropped
    // table.
    gone.SetSQL(QStringLiteral("SELECT COUNT(*), SUM(QTY) FROM LINES_"));
    EXPECT_THROW(gone.Open(), EIBCError);
}
