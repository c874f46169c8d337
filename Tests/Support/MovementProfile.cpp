/*
 * Fills a test database with generated bills and the figures that follow from them, each step as
 * one EXECUTE BLOCK inside the engine. AddPostedMovements writes bills, lines and stock movements,
 * then adds their sums to the stock and partner balances. AddBooksOfMovements builds on those
 * rows: it finds the bills by their "GEN-" code and the stock by the profile's goods range, so it
 * has to run second, with the same goods in its profile. Both draw their ids from the same
 * generator.
 */
#include "MovementProfile.h"

#include "TestDatabase.h"

namespace TestSupport {

// Everything follows from the bill number B, so the same profile gives the same pattern. Of 20
// bills, 4 are type 41 (B = 0, 5, 10, 15), one is type 110 (B = 7) and 15 are type 109, the only
// type that takes stock out. Bill 0 with three lines has quantities 5, 10 and 15 at price 1, total
// 30; bill 1 has 2, 3 and 4 at price 2, total 18 and cost 9. The quantity formula stands twice,
// for the total and for the lines, and both must agree.
int AddPostedMovements(const QString &database, const MovementProfile &p)
{
    // At least 1, since the next line divides by it.
    const int lines = qMax(1, p.linesPerBill);
    // Rounded up to whole bills: 10 movements at 3 lines a bill make 4 bills and so 12 movements.
    // With 0 movements there are no bills and the loop does not run.
    const int bills = (p.movements + lines - 1) / lines;
    // One id for the head and two for each line (detail, then movement), reserved in one generator
    // step. With 3 lines a bill takes 7 ids: head n, details n+1, n+3, n+5, movements n+2, n+4,
    // n+6. The closing MERGEs select this id range, so a further call adds only its own bills to
    // the balances.
    const int ids = bills * (1 + 2 * lines);
    // Both ends count, so 30 days ending on the 30th start on the 1st. Bill B falls B * days /
    // bills whole days later: 4 bills over 2 days get offsets 0, 0, 1, 1. With fewer bills than
    // days the last day stays empty.
    const QDate firstDay = p.lastDay.addDays(-(qMax(1, p.days) - 1));
    // The engine loops: a bill head (its total first), then each line with
    // its movement, as posting writes them (a movement takes what it carries
    // of its bill and line when it is written); a line's goods walk through
    // the goods so that each is moved alike.
    Exec(database, QStringLiteral(
        "EXECUTE BLOCK AS "
        "DECLARE B INTEGER = 0; DECLARE L INTEGER; DECLARE FIRSTID BIGINT; DECLARE BID BIGINT; "
        "DECLARE DID BIGINT; DECLARE T BIGINT; DECLARE IO SMALLINT; DECLARE D TIMESTAMP; DECLARE G BIGINT; "
        "DECLARE Q DOUBLE PRECISION; DECLARE PRICE DOUBLE PRECISION; DECLARE PARTNER BIGINT; "
        "DECLARE TOTAL DOUBLE PRECISION; "
        "BEGIN "
        "  FIRSTID = GEN_ID(GEN_QUILLMERE_ID, %1) - %1 + 1; "
        "  WHILE (B < %2) DO BEGIN "
        "    BID = FIRSTID + B * (1 + 2 * %3); "
        "    T = IIF(MOD(B, 5) = 0, 41, IIF(MOD(B, 20) = 7, 110, 109)); "
        "    IO = IIF(T = 109, -1, 1); "
        "    PRICE = IIF(T = 41, 1, 2); "
        "    PARTNER = IIF(T = 41, 10801 + MOD(B / 5, 2), 10803 + MOD(B, 2)); "
        "    D = DATEADD(MINUTE, 480 + MOD(B, 600), CAST(DATEADD(DAY, CAST(B AS BIGINT) * %4 / %2, "
        "          DATE '%5') AS TIMESTAMP)); "
        "    TOTAL = 0; L = 0; "
        "    WHILE (L < %3) DO BEGIN "
        "      TOTAL = TOTAL + (1 + MOD(B + L, 10)) * IIF(T = 41, 5, 1) * PRICE; "
        "      L = L + 1; "
        "    END "
        "    INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, DESTSTOREHOUSE_ID, PARTNER_ID, "
        "      OPERATOR_ID, BILLMAKER_ID, AUDITOR_ID, BILLSTATUS, TOTALMONEY, LEFTMONEY, CURMONEY, COSTSUM) "
        "      VALUES (:BID, 'GEN-' || :BID, :D, :T, 2, 10301, :PARTNER, 10101, 10101, 0, 1, :TOTAL, "
        "      IIF(:T = 110, -1, 1) * :TOTAL, 0, :TOTAL / :PRICE); "
        "    L = 0; "
        "    WHILE (L < %3) DO BEGIN "
        "      DID = BID + 1 + 2 * L; "
        "      G = %6 + MOD(CAST(B AS BIGINT) * %3 + L, %7); "
        "      Q = (1 + MOD(B + L, 10)) * IIF(T = 41, 5, 1); "
        "      INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, DISCRATE, "
        "        DISCPRICE, TAXPRICE, TAX, TOTALMONEY, COSTPRICE, INOUT, DESTSTOREHOUSE_ID, BILLTYPE_ID, POSINDEX) "
        "        VALUES (:DID, :BID, :G, :G, 1, :Q, :PRICE, 100, :PRICE, :PRICE, 0, :Q * :PRICE, 1, :IO, 10301, "
        "        :T, :L + 1); "
        "      INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM, "
        "        HELPQTY, BILLDATE) VALUES (:DID + 1, :BID, :DID, :G, 10301, :IO * :Q, 1, :IO * :Q, 0, :D); "
        "      L = L + 1; "
        "    END "
        "    B = B + 1; "
        "  END "
        "  MERGE INTO STOCK S "
        "    USING (SELECT GOODS_ID, SUM(QTY) Q, SUM(COSTSUM) C FROM STOCKIO "
        "           WHERE BILL_ID BETWEEN :FIRSTID AND :FIRSTID + %1 - 1 GROUP BY GOODS_ID) M "
        "    ON S.GOODSID = M.GOODS_ID AND S.STOREHOUSE_ID = 10301 "
        "    WHEN MATCHED THEN UPDATE SET QTY = S.QTY + M.Q, COSTSUM = S.COSTSUM + M.C, "
        "      COSTPRICE = IIF(ABS(S.QTY + M.Q) > 0.0000001, (S.COSTSUM + M.C) / (S.QTY + M.Q), S.COSTPRICE) "
        "    WHEN NOT MATCHED THEN INSERT (ID_, STOREHOUSE_ID, GOODSID, QTY, COSTPRICE, COSTSUM) "
        "      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), 10301, M.GOODS_ID, M.Q, 1, M.C); "
        "  MERGE INTO PARTNERFINACIAL F "
        "    USING (SELECT PARTNER_ID, SUM(IIF(BILLTYPE_ID = 41, 0, LEFTMONEY)) R, "
        "                  SUM(IIF(BILLTYPE_ID = 41, LEFTMONEY, 0)) P FROM BILL "
        "           WHERE ID_ BETWEEN :FIRSTID AND :FIRSTID + %1 - 1 GROUP BY PARTNER_ID) M "
        "    ON F.PARTNER_ID = M.PARTNER_ID AND F.SHOP_ID = 2 "
        "    WHEN MATCHED THEN UPDATE SET RECIEVE = COALESCE(F.RECIEVE, 0) + M.R, PAY = COALESCE(F.PAY, 0) + M.P, "
        "      REMAIN = COALESCE(F.INIREMAIN, 0) + COALESCE(F.RECIEVE, 0) + M.R - COALESCE(F.PAY, 0) - M.P "
        "    WHEN NOT MATCHED THEN INSERT (ID_, SHOP_ID, PARTNER_ID, RECIEVE, PAY, REMAIN) "
        "      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), 2, M.PARTNER_ID, M.R, M.P, M.R - M.P); "
        "END")
                             .arg(ids)
                             .arg(bills)
                             .arg(lines)
                             .arg(qMax(1, p.days))
                             .arg(firstDay.toString(QStringLiteral("yyyy-MM-dd")))
                             .arg(p.firstGoodsId)
                             .arg(qMax(1, p.goodsCount)));
    // The number of bills, not of movements; those are this times the lines per bill.
    return bills;
}

// The generator's bills are those coded "GEN-<id>". A rule's amount is
// the bill's total (its income too: the bills carry no tax), its open money
// or its cost, written on the rule's side whatever the sign the bill keeps
// it with (a sale return's open money is negative); no row for an amount of
// 0, as posting writes none.
int AddBooksOfMovements(const QString &database, const MovementProfile &p)
{
    // At least 1, because the block divides each stock quantity by it.
    const int layers = qMax(1, p.layersPerGoods);
    // A second run adds nothing for bills that already have CREDENCE rows or goods that already
    // have batches. FIRSTC is the next free id, read without drawing one, so the MERGE into
    // ACCOUNT sums only the rows just inserted. Stock above 0 is split into whole parts and the
    // last layer takes the rest: 10 in 3 layers gives 3, 3 and 4, while 2 gives a single layer of
    // 2, as empty parts are skipped. Those 3 layers are dated three, two and one days before
    // lastDay.
    Exec(database, QStringLiteral(
        "EXECUTE BLOCK AS "
        "DECLARE FIRSTC BIGINT; DECLARE G BIGINT; DECLARE Q DOUBLE PRECISION; DECLARE C DOUBLE PRECISION; "
        "DECLARE PART DOUBLE PRECISION; DECLARE K INTEGER; "
        "BEGIN "
        "  FIRSTC = GEN_ID(GEN_QUILLMERE_ID, 0) + 1; "
        "  INSERT INTO CREDENCE (ID_, CODE_, SHOP_ID, BILL_ID, ACCOUNT_ID, PARTNER_ID, DEBIT, CREDIT, DELTASUM, "
        "      PARTNERRECIEVE, PARTNERPAY, ISCHECKED) "
        "    SELECT GEN_ID(GEN_QUILLMERE_ID, 1), LEFT(X.BCODE, 40), 2, X.BID, X.AID, X.PID, "
        "           IIF(X.S = 1, X.AMOUNT, 0), IIF(X.S = 1, 0, X.AMOUNT), X.S * X.AMOUNT * X.DIR, "
        "           IIF(X.ACODE = '1131', X.S * X.AMOUNT, 0), IIF(X.ACODE = '2121', -X.S * X.AMOUNT, 0), 0 "
        "    FROM (SELECT B.ID_ BID, B.CODE_ BCODE, B.PARTNER_ID PID, R.SIGN S, A.ID_ AID, A.CODE_ ACODE, "
        "                 A.DIRECTION DIR, R.ID_ RID, "
        "                 ABS(DECODE(R.ITEM, 'TOTAL', B.TOTALMONEY, 'NET', B.TOTALMONEY, 'LEFT', B.LEFTMONEY, "
        "                            B.COSTSUM)) AMOUNT "
        "          FROM BILL B "
        "          INNER JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID "
        "          INNER JOIN BILLPOSTRULE R ON R.BILLTYPECODE = UPPER(TRIM(T.CODE_)) "
        "            AND R.ITEM IN ('TOTAL', 'NET', 'LEFT', 'COSTIN', 'COSTOUT') "
        "          INNER JOIN ACCOUNT A ON A.CODE_ = R.ACCOUNTCODE AND A.SHOP_ID = 2 "
        "          WHERE B.CODE_ STARTING WITH 'GEN-' AND B.BILLSTATUS = 1 "
        "            AND NOT EXISTS (SELECT 1 FROM CREDENCE E WHERE E.BILL_ID = B.ID_)) X "
        "    WHERE X.AMOUNT <> 0 "
        "    ORDER BY X.BID, X.RID; "
        "  MERGE INTO ACCOUNT A "
        "    USING (SELECT ACCOUNT_ID, SUM(DEBIT) D, SUM(CREDIT) C FROM CREDENCE WHERE ID_ >= :FIRSTC "
        "           GROUP BY ACCOUNT_ID) M "
        "    ON A.ID_ = M.ACCOUNT_ID "
        "    WHEN MATCHED THEN UPDATE SET DEBIT = COALESCE(A.DEBIT, 0) + M.D, "
        "      CREDIT = COALESCE(A.CREDIT, 0) + M.C; "
        "  EXECUTE PROCEDURE P_ACCOUNT_ROLLUP(2); "
        "  FOR SELECT GOODSID, QTY, COSTSUM FROM STOCK "
        "      WHERE STOREHOUSE_ID = 10301 AND GOODSID BETWEEN %1 AND %1 + %2 - 1 AND QTY > 0 "
        "        AND NOT EXISTS (SELECT 1 FROM STOCK_BATCH B WHERE B.GOODSID = STOCK.GOODSID "
        "                        AND B.STOREHOUSE_ID = 10301) "
        "      INTO :G, :Q, :C DO "
        "  BEGIN "
        "    PART = TRUNC(Q / %3); K = 0; "
        "    WHILE (K < %3) DO BEGIN "
        "      IF (K = %3 - 1) THEN PART = Q - PART * (%3 - 1); "
        "      IF (PART > 0) THEN "
        "        INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM, PARTNER_ID, BUYDATE) "
        "          VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :G, 10301, :PART, :C / :Q, :C * :PART / :Q, 10801, "
        "                  DATEADD(DAY, :K - %3, CAST(DATE '%4' AS TIMESTAMP))); "
        "      K = K + 1; "
        "    END "
        "  END "
        "END")
                             .arg(p.firstGoodsId)
                             .arg(qMax(1, p.goodsCount))
                             .arg(layers)
                             .arg(p.lastDay.toString(QStringLiteral("yyyy-MM-dd"))));
    // Counts every "GEN-" row in the table, including those of earlier calls, so a repeated call
    // answers the same number and not 0.
    return Value(database, QStringLiteral("SELECT COUNT(*) FROM CREDENCE WHERE CODE_ STARTING WITH 'GEN-'")).toInt();
}

} // namespace TestSupport
