/*
 * What the report procedures of the query service share (98q*_Reports*.sql,
 * docs/reports.md):
 * - Periods: a bill counts when its BILLDATE is at or after the start and
 *   before the end (the client sends the day after the last day it shows);
 *   a null start or end leaves that side open.
 * - Bills count when posted (BILLSTATUS 1) or red-worded (2): a red-word
 *   copy (SPECIAL_ID set, status 1) carries the quantities of the bill it
 *   reverses, and its lines are negated, so the two cancel.
 * - Stock at a day is the stock now less the movements (STOCKIO) dated
 *   from that day on, the rule of P_STOCKMOVESAFTER and P_GETSTOCKINFO.
 * - Goods are reported per base goods in base units (QTY * GOODSRATE).
 * - A filter id that is null, 0 or below filters nothing.
 */

SET TERM ^ ;

/* The base goods a report covers: of the class AGOODSCLASS_ID (null, 0 or
   below: every class), with its sub-classes when LINEMODE is 1; whose
   name, code, pinyin, bar code, unit or size holds QUERYSTR (any case;
   empty: every goods); not stopped when NOSTOPED is 1. */
CREATE PROCEDURE P_REPORTGOODS (AGOODSCLASS_ID BIGINT, LINEMODE INTEGER, QUERYSTR VARCHAR(200),
  NOSTOPED INTEGER)
RETURNS (GOODSID BIGINT, GOODSCLASS_ID BIGINT, CODE_ VARCHAR(60), NAME_ VARCHAR(200),
  BARCODE VARCHAR(40), SPECIAL VARCHAR(120), UNIT VARCHAR(20))
AS
BEGIN
  FOR SELECT GOODSID, GOODSCLASS_ID, CODE_, NAME_, BARCODE, SPECIAL, UNIT
      FROM P_SELECTGOODS(:AGOODSCLASS_ID, :LINEMODE, :QUERYSTR, :NOSTOPED, 1)
      INTO :GOODSID, :GOODSCLASS_ID, :CODE_, :NAME_, :BARCODE, :SPECIAL, :UNIT DO
    SUSPEND;
END^

/* The partners a report covers: of the class ATREEID (null, 0 or below:
   every class), with its sub-classes when LINEMODE is 1; whose name, code
   or pinyin holds QUERYSTR (any case; empty: every partner). */
CREATE PROCEDURE P_REPORTPARTNERS (ATREEID BIGINT, LINEMODE INTEGER, QUERYSTR VARCHAR(200))
RETURNS (PARTNERID BIGINT, PARTNERCLASS_ID BIGINT, CODE_ VARCHAR(60), NAME_ VARCHAR(200))
AS
DECLARE Q VARCHAR(200);
BEGIN
  Q = UPPER(NULLIF(TRIM(QUERYSTR), ''));
  FOR WITH RECURSIVE CLASSES (ID_) AS (
        SELECT C.ID_ FROM SYSCLASSES C
        WHERE C.CLASSTYPE = 'PARTNERCLASS' AND C.ID_ = :ATREEID
        UNION ALL
        SELECT C.ID_ FROM SYSCLASSES C JOIN CLASSES P ON C.PARENTID = P.ID_
        WHERE C.CLASSTYPE = 'PARTNERCLASS' AND C.ID_ <> P.ID_ AND :LINEMODE = 1)
      SELECT P.ID_, P.PARTNERCLASS_ID, P.CODE_, P.NAME_
      FROM PARTNER P
      WHERE (COALESCE(:ATREEID, 0) <= 0 OR P.PARTNERCLASS_ID IN (SELECT ID_ FROM CLASSES))
        AND (:Q IS NULL OR UPPER(P.NAME_) CONTAINING :Q OR UPPER(P.CODE_) CONTAINING :Q
             OR UPPER(P.PY_) CONTAINING :Q)
      ORDER BY P.CODE_, P.ID_
      INTO :PARTNERID, :PARTNERCLASS_ID, :CODE_, :NAME_ DO
    SUSPEND;
END^

SET TERM ; ^

COMMIT;
