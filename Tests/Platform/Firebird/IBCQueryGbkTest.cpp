// VARCHAR columns of GBK are read as stored and decoded in this process;
// these tests hold them to what the engine gives when it converts the same
// values itself (an expression over the column, which the engine always
// converts), and look in the engine's monitoring tables for the statement
// that the engine runs.

#include "AnsiCodePage.h"
#include "FirebirdFixture.h"
#include "IBCQuery.h"
#include "IBCScript.h"
#include "IBCTransaction.h"

#include <set>

namespace {

void runScript(TIBCConnection &c, const char *sql)
{
    TIBCScript script(c);
    script.SetSQL(QString::fromUtf8(sql));
    const bool ok = script.Execute();
    ASSERT_TRUE(ok) << (script.Errors().isEmpty() ? std::string() : script.Errors().first().Message.toStdString());
}

// Every code of GBK that the engine stores, made by the engine itself from
// its bytes: one row per code, in a VARCHAR and a CHAR column.
const char *kEveryCode = R"SQL(
CREATE TABLE CODES (CODE INTEGER NOT NULL, V VARCHAR(1), C CHAR(1));
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE LEAD INTEGER;
  DECLARE TRAIL INTEGER;
  DECLARE B VARCHAR(2) CHARACTER SET OCTETS;
BEGIN
  LEAD = 128;
  WHILE (LEAD <= 255) DO BEGIN
    B = CAST(ASCII_CHAR(LEAD) AS VARCHAR(1) CHARACTER SET OCTETS);
    BEGIN
      INSERT INTO CODES VALUES (:LEAD, CAST(:B AS VARCHAR(1) CHARACTER SET GBK),
                                CAST(:B AS CHAR(1) CHARACTER SET GBK));
      WHEN ANY DO BEGIN END
    END
    IF (LEAD BETWEEN 129 AND 254) THEN BEGIN
      TRAIL = 64;
      WHILE (TRAIL <= 254) DO BEGIN
        B = CAST(ASCII_CHAR(LEAD) || ASCII_CHAR(TRAIL) AS VARCHAR(2) CHARACTER SET OCTETS);
        BEGIN
          INSERT INTO CODES VALUES (:LEAD * 256 + :TRAIL, CAST(:B AS VARCHAR(1) CHARACTER SET GBK),
                                    CAST(:B AS CHAR(1) CHARACTER SET GBK));
          WHEN ANY DO BEGIN END
        END
        TRAIL = TRAIL + 1;
      END
    END
    LEAD = LEAD + 1;
  END
END^
SET TERM ; ^
COMMIT;
)SQL";

QByteArray codeBytes(int code)
{
    QByteArray b;
    if (code > 0xFF)
        b.append(char(code >> 8));
    b.append(char(code & 0xFF));
    return b;
}

// The text of the statement the connection runs now besides the one asking,
// as the engine's monitoring tables give it.
QString runningText(TIBCConnection &c)
{
    TIBCQuery mon(c);
    mon.SetSQL(QStringLiteral("SELECT MON$SQL_TEXT FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"
                              " AND MON$STATE > 0 AND MON$SQL_TEXT NOT CONTAINING 'MON$STATEMENTS'"));
    QStringList texts;
    for (mon.Open(); !mon.Eof(); mon.Next())
        texts << mon.Field(0).AsString();
    return texts.join(QLatin1Char('|'));
}

} // namespace

TEST_F(FirebirdTest, EveryGbkCodeReadsAsTheEngineConvertsIt)
{
    auto c = createDatabase();
    runScript(*c, kEveryCode);

    TIBCQuery q(*c);
    q.SetSQL(QStringLiteral("SELECT CODE, V, C, CAST(V AS VARCHAR(1) CHARACTER SET UTF8) AS BY_ENGINE,"
                            " CAST(C AS CHAR(1) CHARACTER SET UTF8) AS CHAR_BY_ENGINE FROM CODES ORDER BY CODE"));
    std::set<int> stored;
    q.Open();
    // The engine hands out V's bytes as they are stored.
    EXPECT_TRUE(runningText(*c).contains(QStringLiteral("CAST(QZ$ROW.QZ$2 AS VARCHAR(2) CHARACTER SET OCTETS)")))
        << runningText(*c).toStdString();
    for (; !q.Eof(); q.Next()) {
        const int code = q.Field(0).AsInteger();
        stored.insert(code);
        const QString byEngine = q.Field(3).AsString();
        SCOPED_TRACE(QString::number(code, 16).toStdString());
        ASSERT_EQ(byEngine.size(), 1);
        ASSERT_EQ(q.Field(1).AsString(), byEngine);
        ASSERT_EQ(q.Field(1).Utf8Text().value_or(QByteArrayView()), byEngine.toUtf8());
        ASSERT_EQ(q.Field(2).AsString(), q.Field(4).AsString());
        ASSERT_EQ(q.Field(1).AsBytes(), codeBytes(code));
    }
    // The engine stores exactly the codes the code page decodes.
    std::set<int> decoded;
    for (int code = 0x80; code <= 0xFEFE; ++code) {
        if (code > 0xFF && ((code >> 8) < 0x81 || (code & 0xFF) < 0x40 || (code & 0xFF) == 0xFF))
            continue;
        const QString text = AnsiCodePage::toUnicode(codeBytes(code));
        if (text.size() == 1 && text != u"?")
            decoded.insert(code);
    }
    EXPECT_EQ(stored, decoded);
    EXPECT_EQ(stored.size(), 23942u);
}

TEST_F(FirebirdTest, GbkColumnsKeepTheirPaddingNullsAndDescription)
{
    auto c = createDatabase();
    runScript(*c, R"SQL(
CREATE TABLE TXT (K INTEGER, V VARCHAR(4), C CHAR(3), U VARCHAR(4) CHARACTER SET UTF8,
                  N VARCHAR(4) CHARACTER SET NONE, M BLOB SUB_TYPE TEXT);
CREATE VIEW TXT_V (VV, CC) AS SELECT V, C FROM TXT;
SET TERM ^ ;
CREATE PROCEDURE TXT_P RETURNS (PV VARCHAR(4), PC CHAR(3)) AS
BEGIN
  FOR SELECT V, C FROM TXT ORDER BY K INTO :PV, :PC DO SUSPEND;
END^
SET TERM ; ^
COMMIT;
)SQL");
    struct Row
    {
        int k;
        const char *v, *c; // nullptr: NULL
    };
    // Full width in two-byte characters, single-byte code page characters,
    // blanks inside and at the ends, empty and NULL.
    const Row rows[] = {
        {1, "镕钢螺丝", "镕a"},
        {2, "", ""},
        {3, nullptr, nullptr},
        {4, "ab  ", " x"},
        {5, "€·ＡB", "镕钢丝"},
        {6, "abcd", "abc"},
    };
    TIBCQuery ins(*c);
    ins.SetSQL(QStringLiteral("INSERT INTO TXT VALUES (:K, :V, :C, :U, :N, :M)"));
    for (const Row &r : rows) {
        ins.ParamByName(QStringLiteral("K")).SetAsInteger(r.k);
        for (const char *name : {"V", "M"}) {
            if (r.v)
                ins.ParamByName(QLatin1String(name)).SetAsString(QString::fromUtf8(r.v));
            else
                ins.ParamByName(QLatin1String(name)).Clear();
        }
        if (r.c)
            ins.ParamByName(QStringLiteral("C")).SetAsString(QString::fromUtf8(r.c));
        else
            ins.ParamByName(QStringLiteral("C")).Clear();
        ins.ParamByName(QStringLiteral("U")).SetAsString(QStringLiteral("한글"));
        ins.ParamByName(QStringLiteral("N")).SetAsString(QStringLiteral("n"));
        ins.ExecSQL();
    }

    // The table, its view and its procedure, each twice: the second time the
    // statement comes from the connection's cache.
    const QString texts[] = {
        QStringLiteral("SELECT V, C, V || '' AS VE, CAST(C AS CHAR(3) CHARACTER SET UTF8) AS CE, U, N, M"
                       " FROM TXT ORDER BY K"),
        QStringLiteral("SELECT VV, CC, VV || '' AS VE, CAST(CC AS CHAR(3) CHARACTER SET UTF8) AS CE FROM TXT_V ORDER BY 1"),
        QStringLiteral("SELECT PV, PC, PV || '' AS VE, CAST(PC AS CHAR(3) CHARACTER SET UTF8) AS CE FROM TXT_P"),
    };
    for (const QString &text : texts) {
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(text.toStdString());
            TIBCQuery q(*c);
            q.SetSQL(text);
            q.Open();
            const TIBCField &v = q.Field(0);
            const TIBCField &ch = q.Field(1);
            EXPECT_EQ(v.DataType(), TIBCFieldType::VarChar);
            EXPECT_EQ(v.Size(), 4);
            EXPECT_EQ(ch.DataType(), TIBCFieldType::Char);
            EXPECT_EQ(ch.Size(), 3);
            EXPECT_FALSE(v.IsOctets());
            int read = 0;
            for (; !q.Eof(); q.Next(), ++read) {
                EXPECT_EQ(v.IsNull(), q.Field(2).IsNull());
                EXPECT_EQ(ch.IsNull(), q.Field(3).IsNull());
                EXPECT_EQ(v.AsString(), q.Field(2).AsString());
                EXPECT_EQ(ch.AsString(), q.Field(3).AsString());
                EXPECT_EQ(ch.AsString().size(), ch.IsNull() ? 0 : 3);
                EXPECT_EQ(v.Value(), q.Field(2).Value());
                if (v.IsNull())
                    EXPECT_FALSE(v.Utf8Text());
                else
                    EXPECT_EQ(v.Utf8Text().value_or(QByteArrayView("-")), v.AsString().toUtf8());
                EXPECT_EQ(v.AsBytes(), AnsiCodePage::fromUnicode(v.AsString()));
                if (q.FieldCount() > 4) {
                    EXPECT_EQ(q.FieldByName(QStringLiteral("U")).AsString(), QStringLiteral("한글"));
                    EXPECT_EQ(q.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("n"));
                    EXPECT_EQ(q.FieldByName(QStringLiteral("M")).AsString(), v.AsString());
                }
            }
            EXPECT_EQ(read, 6);
        }
    }

    // Values as written, CHAR padded to its width.
    TIBCQuery q(*c);
    q.SetSQL(QStringLiteral("SELECT K, V, C FROM TXT ORDER BY K"));
    int i = 0;
    for (q.Open(); !q.Eof(); q.Next(), ++i) {
        const Row &r = rows[i];
        ASSERT_EQ(q.Field(0).AsInteger(), r.k);
        EXPECT_EQ(q.Field(1).IsNull(), r.v == nullptr);
        EXPECT_EQ(q.Field(1).AsString(), r.v ? QString::fromUtf8(r.v) : QString());
        EXPECT_EQ(q.Field(2).AsString(), r.c ? QString::fromUtf8(r.c).leftJustified(3) : QString());
    }

    // A union takes the type of its first select's column: UTF8 text under
    // the first column of a GBK one is still read as the engine gives it.
    TIBCQuery u(*c);
    u.SetSQL(QStringLiteral("SELECT U FROM TXT WHERE K = 1 UNION ALL SELECT V FROM TXT WHERE K = 1"));
    QStringList unionRows;
    for (u.Open(); !u.Eof(); u.Next())
        unionRows << u.Field(0).AsString();
    EXPECT_EQ(unionRows, (QStringList{QStringLiteral("한글"), QStringLiteral("镕钢螺丝")}));
}

TEST_F(FirebirdTest, ATableMadeAgainWithOtherCharacterSetsReadsAsItIsNow)
{
    auto c = createDatabase();
    runScript(*c, "CREATE TABLE T (A VARCHAR(4)); COMMIT; INSERT INTO T VALUES ('镕钢'); COMMIT;");
    {
        TIBCQuery q(*c);
        q.SetSQL(QStringLiteral("SELECT A FROM T"));
        q.Open();
        EXPECT_EQ(q.Field(0).AsString(), QStringLiteral("镕钢"));
    }

    // Same name, same length, characters GBK has no code for.
    runScript(*c, "DROP TABLE T; COMMIT; CREATE TABLE T (A VARCHAR(4) CHARACTER SET UTF8); COMMIT;"
                  "INSERT INTO T VALUES ('한글'); COMMIT;");
    TIBCQuery again(*c);
    again.SetSQL(QStringLiteral("SELECT A FROM T"));
    again.Open();
    EXPECT_EQ(again.Field(0).AsString(), QStringLiteral("한글"));
}

TEST_F(FirebirdTest, GbkColumnsReadAsStoredKeepOrderJoinsAndParameters)
{
    auto c = createDatabase();
    runScript(*c, R"SQL(
CREATE TABLE A (K INTEGER, V VARCHAR(3));
CREATE TABLE B (K INTEGER, V VARCHAR(3), W VARCHAR(3) CHARACTER SET UTF8);
COMMIT;
INSERT INTO A VALUES (1, '镕一');
INSERT INTO A VALUES (2, '钢二');
INSERT INTO A VALUES (3, '丝三');
INSERT INTO B VALUES (1, 'b一', 'w1');
INSERT INTO B VALUES (3, 'b三', 'w3');
COMMIT;
)SQL");
    struct Case
    {
        const char *sql;
        bool asStored; // the engine runs it with the GBK columns as stored
        const char *rows;
    };
    // Selects as a service writes them: order, a join whose two columns
    // have one name, a parameter, a union, a common table expression; those
    // the engine does not take inside another select, which run as written;
    // and an expression, which the engine converts.
    const Case cases[] = {
        {"SELECT V FROM A ORDER BY K DESC", true, "丝三,钢二,镕一"},
        {"SELECT A.V, B.V, B.W FROM A JOIN B ON B.K = A.K ORDER BY A.K", true, "镕一 b一 w1,丝三 b三 w3"},
        {"SELECT V FROM A WHERE K >= ? ORDER BY V", true, "丝三,钢二"},
        {"SELECT V FROM A WHERE K = 1 UNION ALL SELECT V FROM B WHERE K = 1", true, "镕一,b一"},
        {"SELECT FIRST 1 SKIP 1 V FROM A ORDER BY K", true, "钢二"},
        {"SELECT V FROM A WHERE K = 2 FOR UPDATE", false, "钢二"},
        {"SELECT V FROM A WHERE K = 2 WITH LOCK", false, "钢二"},
        {"WITH X AS (SELECT V, K FROM A) SELECT V FROM X ORDER BY K", true, "镕一,钢二,丝三"},
        {"SELECT CAST(V AS VARCHAR(3)) FROM A ORDER BY K", false, "镕一,钢二,丝三"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.sql);
        TIBCTransaction tr(*c);
        tr.StartTransaction();
        TIBCQuery q(*c);
        q.SetTransaction(&tr);
        q.SetSQL(QString::fromUtf8(t.sql));
        if (q.ParamCount() > 0)
            q.Param(0).SetAsInteger(2);
        q.Open();
        EXPECT_EQ(runningText(*c).contains(QStringLiteral("CHARACTER SET OCTETS")), t.asStored)
            << runningText(*c).toStdString();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Field(i).AsString();
            rows << values.join(QLatin1Char(' '));
        }
        EXPECT_EQ(rows.join(QLatin1Char(',')), QString::fromUtf8(t.rows));
        if (t.asStored) { // described as written
            EXPECT_EQ(q.Field(0).OriginName(), QStringLiteral("V"));
            EXPECT_EQ(q.Field(0).RelationName(), QStringLiteral("A"));
            EXPECT_EQ(q.Field(0).Size(), 3);
        }
        tr.Commit();
    }
}
