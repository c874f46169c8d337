// The check of client statements: what may run, and what is refused with
// which reason, with the words hidden in literals, quoted names and
// comments read past.

#include "DAClientStatement.h"
#include "DAError.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of SQL texts through the two entry points of TDAClientStatement and holds them to
// one verdict. Each row carries a statement and either null, when clients may run it, or a
// fragment of the reason expected back. The loop asks Refusal() first and then Check() on the same
// text, so the returned reason and the thrown one are compared with each other. Rows share no
// state and may stand in any order; a new rule needs only new rows, best one accepted and one
// refused.
struct Case
{
    const char *sql;
    // Matched with contains(), so a fragment has to be long enough to tell its reason from the
    // others. An empty string is not the same as null here: it would take the refused branch and
    // match whatever reason came back.
    const char *refusal; // nullptr: accepted; otherwise a part of the reason
};

// Look-alikes stand on both sides of a rule: DROPPED and a quoted "DROP" pass while DROP TABLE
// does not. In the row with 'a''' the doubled quote belongs to the literal and the third one
// closes it, so the quote before b is the one left open. A line comment ended by \r\n passes,
// while a lone \r followed by more text is refused.
const Case kCases[] = {
    // What clients run.
    {"SELECT NAME_ FROM EMPLOYEES", nullptr},
    {"  select id_ from goods where name_ containing 'x';  ", nullptr},
    {"WITH T AS (SELECT 1 AS A FROM RDB$DATABASE) SELECT A FROM T", nullptr},
    {"INSERT INTO SYSLOG (ID_, LOGTEXT) VALUES (1, 'a')", nullptr},
    {"UPDATE GOODS SET NAME_ = 'x' WHERE ID_ = 1", nullptr},
    {"UPDATE OR INSERT INTO T (A) VALUES (1) MATCHING (A)", nullptr},
    {"DELETE FROM SELECTEDIDS WHERE SESSIONID = 5", nullptr},
    {"MERGE INTO T USING S ON T.A = S.A WHEN MATCHED THEN DELETE", nullptr},
    {"execute procedure P_ACCOUNT_RECALC", nullptr},
    {"-- a note\nSELECT 1 FROM RDB$DATABASE", nullptr},
    {"/* EXECUTE BLOCK */ SELECT 1 FROM RDB$DATABASE", nullptr},
    {"SELECT 'EXECUTE BLOCK AS BEGIN END' FROM RDB$DATABASE", nullptr},
    {"SELECT 'it''s; DROP TABLE X' FROM RDB$DATABASE", nullptr},
    {"SELECT q'{GRANT ALL ON X TO PUBLIC}' FROM RDB$DATABASE", nullptr},
    {"SELECT \"DROP\", \"EXECUTE\" FROM \"CREATE\"", nullptr},
    {"SELECT DROPPED, CREATED_ON, EXECUTED FROM T", nullptr},
    {"SELECT 1 FROM RDB$DATABASE -- line comment\r\n", nullptr},
    {"SELECT 1 FROM RDB$DATABASE;;", nullptr},
    {"SELECT 1 FROM RDB$DATABASE; -- done", nullptr},

    // Escapes to a second attachment with full rights.
    {"EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'UPDATE EMPLOYEES SET CANLOGIN = 1' AS USER 'SYSDBA' PASSWORD 'x'; END",
     "EXECUTE BLOCK"},
    {"execute/**/block returns (a integer) as begin suspend; end", "EXECUTE BLOCK"},
    {"  -- comment\n  Execute\n Block as begin end", "EXECUTE BLOCK"},
    {"SELECT 1 FROM RDB$DATABASE WHERE EXISTS (EXECUTE STATEMENT 'x')", "EXECUTE STATEMENT"},
    {"EXECUTE \"PROCEDURE\" X", "EXECUTE is taken only as EXECUTE PROCEDURE"},

    // DDL, grants and revokes, wherever they stand.
    {"CREATE TABLE X (A INTEGER)", "DDL (CREATE)"},
    {"create or alter procedure P as begin end", "DDL (CREATE)"},
    {"RECREATE TABLE X (A INTEGER)", "DDL (RECREATE)"},
    {"ALTER TABLE EMPLOYEES ADD X INTEGER", "DDL (ALTER)"},
    {"DROP TABLE EMPLOYEEPASSWD", "DDL (DROP)"},
    {"DECLARE EXTERNAL FUNCTION F RETURNS INTEGER ENTRY_POINT 'f' MODULE_NAME 'm'", "DDL (DECLARE)"},
    {"COMMENT ON TABLE GOODS IS 'x'", "DDL (COMMENT)"},
    {"SET GENERATOR GEN_QUILLMERE_ID TO 0", "DDL (SET)"},
    {"GRANT SELECT ON EMPLOYEEPASSWD TO PUBLIC", "GRANT"},
    {"revoke all on all from qzclient", "REVOKE"},
    {"'x' GRANT", "GRANT"},

    // Transaction control.
    {"SET TRANSACTION WAIT", "transaction control (SET)"},
    {"COMMIT", "transaction control (COMMIT)"},
    {"ROLLBACK RETAIN", "transaction control (ROLLBACK)"},
    {"SAVEPOINT S1", "transaction control (SAVEPOINT)"},
    {"RELEASE SAVEPOINT S1", "transaction control (RELEASE)"},

    // The engine's tables and functions: RDB$DATABASE and the client's own
    // contexts only.
    {"SELECT RDB$GET_CONTEXT('USER_SESSION', 'X'), rdb$set_context('USER_TRANSACTION', 'Y', 1) FROM RDB$DATABASE",
     nullptr},
    {"SELECT RDB$RELATION_ID, RDB$DB_KEY FROM \"RDB$DATABASE\"", nullptr},
    {"SELECT 'MON$DATABASE' FROM RDB$DATABASE /* MON$ATTACHMENTS */", nullptr},
    {"SELECT MON$DATABASE_NAME FROM MON$DATABASE", "(MON$DATABASE_NAME) are not read by clients"},
    {"select * from mon$attachments", "(MON$ATTACHMENTS)"},
    {"SELECT * FROM \"MON$STATEMENTS\"", "(MON$STATEMENTS)"},
    {"SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE", "RDB$GET_CONTEXT is taken only"},
    {"SELECT RDB$GET_CONTEXT( 'system' , 'CLIENT_PROCESS') FROM RDB$DATABASE", "RDB$GET_CONTEXT is taken only"},
    {"SELECT RDB$GET_CONTEXT(X, 'DB_NAME') FROM T", "RDB$GET_CONTEXT is taken only"},
    {"SELECT RDB$GET_CONTEXT FROM T", "RDB$GET_CONTEXT is taken only"},
    {"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", "(RDB$RELATION_NAME)"},
    {"SELECT * FROM RDB$FILES", "(RDB$FILES)"},
    {"SELECT SEC$USER_NAME FROM SEC$USERS", "(SEC$USER_NAME)"},
    {"UPDATE GOODS SET NAME_ = (SELECT MON$DATABASE_NAME FROM MON$DATABASE)", "(MON$DATABASE_NAME)"},

    // Anything else.
    {"", "empty"},
    {"  -- only a comment", "empty"},
    {"CONNECT 'x'", "only SELECT, INSERT"},
    {"SELECT 1 FROM RDB$DATABASE; SELECT 2 FROM RDB$DATABASE", "only one statement"},
    {"SELECT 1 FROM RDB$DATABASE; 'x'", "only one statement"},
    {"SELECT 'unclosed FROM RDB$DATABASE", "not closed"},
    {"SELECT 'a''' FROM RDB$DATABASE WHERE 'b", "not closed"},
    {"SELECT \"unclosed FROM RDB$DATABASE", "not closed"},
    {"SELECT 1 /* unclosed FROM RDB$DATABASE", "not closed"},
    {"SELECT q'{unclosed}FROM RDB$DATABASE", "not closed"},
    {"SELECT 1 FROM T -- a\rEXECUTE BLOCK AS BEGIN END", "not closed"},
};

TEST(DAClientStatement, AcceptsOneDataStatementAndRefusesTheRestWithTheReason)
{
    for (const Case &c : kCases) {
        const QString sql = QString::fromUtf8(c.sql);
        // An empty result means accepted, so the reason itself must have text for a refused row to
        // be told apart.
        const QString refusal = TDAClientStatement::Refusal(sql);
        if (!c.refusal) {
            EXPECT_TRUE(refusal.isEmpty()) << c.sql << " -> " << refusal.toStdString();
            EXPECT_NO_THROW(TDAClientStatement::Check(sql)) << c.sql;
            // An accepted row has no exception to inspect, so the part below is for refused rows
            // only.
            continue;
        }
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << c.sql << " -> '" << refusal.toStdString() << "'";
        try {
            TDAClientStatement::Check(sql);
            // Reached only when Check() returned normally although the row expects a refusal.
            ADD_FAILURE() << "accepted: " << c.sql;
        } catch (const EDAException &e) {
            // Compared whole, not by fragment: the message has to be the fixed prefix followed by
            // exactly what Refusal() returned. An exception of another type is not caught here and
            // ends the test, so the rows after it would not run.
            EXPECT_EQ(e.Message(), QStringLiteral("Statement refused: ") + refusal) << c.sql;
        }
    }
}

} // namespace
