/*
 * Procedures of bills: bill codes, browsing bills of a type, the goods and
 * serial numbers of a bill, and deleting drafts.
 *
 * A bill code is PREFIX + DELIMITER1 + the bill date in DATAFORMAT +
 * DELIMITER2 + the running number padded to the length of NUMBERFORMAT
 * (BILLTYPE, 50_BillsAndStock.sql). The server composes it from what
 * P_GETBILLCODEINFO answers and lets P_VALIDATEBILLCODE confirm it.
 */

SET TERM ^ ;

/* The next running number of a bill type's code rule, taken for the bill
   ABILLID. The counter is the bill type's row (bill types are kept per
   shop): CURNUMBER is the last number handed out, LASTGETNUMBERDATETIME
   when, LASTGETNUMBERBILLID for which bill. It starts again at 1 when
   RESETMODE says so (1 every day, 2 every month, 3 every year; 0 never)
   and the last number was taken in an earlier period; a clock set back
   goes on counting.

   The counter is written and committed in an autonomous transaction: the
   caller's transaction (a save, a posting, a copy or a build, each under
   its own server lock) never holds the counter row, so no other taker
   waits for it or fails on it with an update conflict, and a caller that
   rolls back leaves a gap in the numbers, never a number given twice. */
CREATE PROCEDURE P_NEXTBILLCODENUMBER (ABILLTYPEID BIGINT, ABILLID BIGINT)
RETURNS (ANUMBER INTEGER)
AS
BEGIN
  ANUMBER = NULL;
  IN AUTONOMOUS TRANSACTION DO
    UPDATE BILLTYPE SET
      CURNUMBER = IIF(COALESCE(RESETMODE, 0) IN (1, 2, 3)
                      AND (LASTGETNUMBERDATETIME IS NULL
                           OR (RESETMODE = 1 AND CAST(LASTGETNUMBERDATETIME AS DATE) < CURRENT_DATE)
                           OR (RESETMODE = 2 AND EXTRACT(YEAR FROM LASTGETNUMBERDATETIME) * 12
                                                 + EXTRACT(MONTH FROM LASTGETNUMBERDATETIME)
                                               < EXTRACT(YEAR FROM CURRENT_DATE) * 12
                                                 + EXTRACT(MONTH FROM CURRENT_DATE))
                           OR (RESETMODE = 3 AND EXTRACT(YEAR FROM LASTGETNUMBERDATETIME)
                                               < EXTRACT(YEAR FROM CURRENT_DATE))),
                      1, COALESCE(CURNUMBER, 0) + 1),
      LASTGETNUMBERDATETIME = CURRENT_TIMESTAMP,
      LASTGETNUMBERBILLID = :ABILLID
    WHERE ID_ = :ABILLTYPEID
    RETURNING CURNUMBER INTO :ANUMBER;
  IF (ANUMBER IS NULL) THEN
    EXCEPTION E_QZ_ERROR '找不到单据类别！' || COALESCE(CAST(ABILLTYPEID AS VARCHAR(20)), '');
END^

/* The code rule of the bill ABILLID and the next number of its bill type
   (P_NEXTBILLCODENUMBER), with the bill's date (today for a bill without
   one). The bill must exist in the caller's transaction. */
CREATE PROCEDURE P_GETBILLCODEINFO (ABILLID BIGINT)
RETURNS (ABILLCODENUMBER INTEGER, APREFIX VARCHAR(20), ADELIMITER1 VARCHAR(10),
         ADELIMITER2 VARCHAR(10), ADATAFORMAT VARCHAR(40), ANUMBERFORMAT VARCHAR(20),
         ABILLDATE TIMESTAMP)
AS
DECLARE TYPEID BIGINT;
BEGIN
  TYPEID = NULL;
  SELECT BILLTYPE_ID, COALESCE(BILLDATE, CURRENT_TIMESTAMP) FROM BILL WHERE ID_ = :ABILLID
    INTO :TYPEID, :ABILLDATE;
  IF (TYPEID IS NULL) THEN
    EXCEPTION E_QZ_ERROR '单据不存在，不能取得单据编号！';
  SELECT PREFIX, COALESCE(DELIMITER1, ''), COALESCE(DELIMITER2, ''), COALESCE(DATAFORMAT, ''),
         COALESCE(NUMBERFORMAT, '')
    FROM BILLTYPE WHERE ID_ = :TYPEID
    INTO :APREFIX, :ADELIMITER1, :ADELIMITER2, :ADATAFORMAT, :ANUMBERFORMAT;
  EXECUTE PROCEDURE P_NEXTBILLCODENUMBER (:TYPEID, :ABILLID) RETURNING_VALUES :ABILLCODENUMBER;
END^

/* The code ACODE for the bill ABILLID when no other bill has it; otherwise
   ACODE followed by "-2", "-3" ... up to the first that no other bill has.
   Bills of other transactions that are not committed yet are not seen;
   their codes came from the counter and differ from ACODE. */
CREATE PROCEDURE P_VALIDATEBILLCODE (ACODE VARCHAR(200), ABILLID BIGINT)
RETURNS (VALIDATEDCODE VARCHAR(200))
AS
DECLARE N INTEGER;
BEGIN
  VALIDATEDCODE = ACODE;
  N = 1;
  WHILE (EXISTS (SELECT 1 FROM BILL WHERE CODE_ = :VALIDATEDCODE AND ID_ IS DISTINCT FROM :ABILLID)) DO
  BEGIN
    N = N + 1;
    VALIDATEDCODE = ACODE || '-' || N;
  END
END^

/* Browsing the bills of a type in the order they were made (by id): the
   first bill of the type (code without regard to case) after ABILLID, or
   the last one before it; -1 when there is none. A bill id that no bill
   has yet (a new bill) browses from where it would stand. AUSERID is the
   caller; every user browses every bill of the type. */
CREATE PROCEDURE P_NEXTBILLID_EX (ABILLID BIGINT, ABILLTYPECODE VARCHAR(60), AUSERID BIGINT)
RETURNS (RESULTID BIGINT)
AS
BEGIN
  RESULTID = NULL;
  SELECT MIN(B.ID_) FROM BILL B
    WHERE B.ID_ > :ABILLID
      AND B.BILLTYPE_ID IN (SELECT T.ID_ FROM BILLTYPE T WHERE UPPER(T.CODE_) = UPPER(:ABILLTYPECODE))
    INTO :RESULTID;
  RESULTID = COALESCE(RESULTID, -1);
  SUSPEND;
END^

CREATE PROCEDURE P_PREVBILLID_EX (ABILLID BIGINT, ABILLTYPECODE VARCHAR(60), AUSERID BIGINT)
RETURNS (RESULTID BIGINT)
AS
BEGIN
  RESULTID = NULL;
  SELECT MAX(B.ID_) FROM BILL B
    WHERE B.ID_ < :ABILLID
      AND B.BILLTYPE_ID IN (SELECT T.ID_ FROM BILLTYPE T WHERE UPPER(T.CODE_) = UPPER(:ABILLTYPECODE))
    INTO :RESULTID;
  RESULTID = COALESCE(RESULTID, -1);
  SUSPEND;
END^

/* The basics of each goods (unit) on the lines of a bill, once per goods,
   in the order of the lines: codes, names, unit, specification, the lowest
   sale price in the bill's shop, serial-number management, the extra
   properties P6 to P9, the auxiliary unit, guarantee days, brand and cost
   method. No rows for a bill without lines. */
CREATE PROCEDURE P_BILL_GOODSINFO (ABILLID BIGINT)
RETURNS (GOODSID BIGINT, BASEGOODSID BIGINT, CODE VARCHAR(60), BARCODE VARCHAR(40),
         NAME VARCHAR(200), UNITNAME VARCHAR(20), CREATETIME TIMESTAMP, MODIFYTIME TIMESTAMP,
         SPECIAL VARCHAR(120), MINPRICE DOUBLE PRECISION, SEQUENCEMANAGE SMALLINT,
         EXPPROPERTY1 VARCHAR(200), EXPPROPERTY2 VARCHAR(200), EXPPROPERTY3 VARCHAR(200),
         EXPPROPERTY4 VARCHAR(200), HELPUNIT VARCHAR(20), HELPRATE DOUBLE PRECISION,
         GUARANTEEDAYS INTEGER, BRAND VARCHAR(100), COSTECC SMALLINT)
AS
DECLARE SHOPID BIGINT;
BEGIN
  SHOPID = NULL;
  SELECT SRCSHOP_ID FROM BILL WHERE ID_ = :ABILLID INTO :SHOPID;
  FOR SELECT G.ID_, G.BASEGOODSID, G.CODE_, G.BARCODE, G.NAME_, G.UNIT, G.CD_, G.MD_, G.SPECIAL,
             (SELECT FIRST 1 P.PRICE FROM GOODSPRICES P
                WHERE P.GOODSID = G.ID_ AND P.PRICEID = 7 AND P.SHOPID = :SHOPID),
             COALESCE(G.SEQUENCEMANAGE, 0), G.P6, G.P7, G.P8, G.P9, G.HELPUNIT, G.HELPRATE,
             G.GUARANTEEDAYS, G.BRAND, G.COSTECC
        FROM GOODS G
        JOIN (SELECT D.GOODS_ID, MIN(COALESCE(D.POSINDEX, D.ID_)) FIRSTLINE FROM BILLDETAIL D
                WHERE D.BILL_ID = :ABILLID AND D.GOODS_ID IS NOT NULL
                GROUP BY D.GOODS_ID) L ON L.GOODS_ID = G.ID_
        ORDER BY L.FIRSTLINE, G.ID_
        INTO :GOODSID, :BASEGOODSID, :CODE, :BARCODE, :NAME, :UNITNAME, :CREATETIME, :MODIFYTIME,
             :SPECIAL, :MINPRICE, :SEQUENCEMANAGE, :EXPPROPERTY1, :EXPPROPERTY2, :EXPPROPERTY3,
             :EXPPROPERTY4, :HELPUNIT, :HELPRATE, :GUARANTEEDAYS, :BRAND, :COSTECC
  DO
    SUSPEND;
END^

/* The serial numbers of one line of a bill as one text for printing, in
   the order they were entered, separated by ","; empty when the line has
   none. The bill type does not change the list. */
CREATE PROCEDURE P_GETBILLSEQCOE (ABILLID BIGINT, ABILLDETAILID BIGINT, ABILLTYPEID BIGINT)
RETURNS (ASEQLIST BLOB SUB_TYPE TEXT)
AS
DECLARE CODE VARCHAR(200);
DECLARE SEPARATOR VARCHAR(1);
BEGIN
  ASEQLIST = '';
  SEPARATOR = '';
  FOR SELECT SEQUENCECODE FROM SEQUENCEDETAIL
        WHERE BILLID = :ABILLID AND BILLDETAILID = :ABILLDETAILID
        ORDER BY ID_
        INTO :CODE
  DO
  BEGIN
    ASEQLIST = ASEQLIST || SEPARATOR || CODE;
    SEPARATOR = ',';
  END
  SUSPEND;
END^

/* Deletes the draft ABILLID with all its rows: lines, payments, retail
   payments, the extra row, serial numbers, attachments and its settlement
   assignments. A posted or red-worded bill is refused with its code; an
   id that no bill has deletes nothing. */
CREATE PROCEDURE P_BATCH_DELETEBILLS (ABILLID BIGINT)
AS
DECLARE STATUS SMALLINT;
DECLARE CODE VARCHAR(200);
BEGIN
  STATUS = NULL;
  SELECT BILLSTATUS, COALESCE(CODE_, '') FROM BILL WHERE ID_ = :ABILLID WITH LOCK INTO :STATUS, :CODE;
  IF (STATUS IS NULL) THEN
    EXIT;
  IF (STATUS = 1) THEN
    EXCEPTION E_QZ_ERROR '单据“' || CODE || '”已审核，不能删除！';
  IF (STATUS = 2) THEN
    EXCEPTION E_QZ_ERROR '单据“' || CODE || '”已红冲，不能删除！';
  DELETE FROM SEQUENCEDETAIL WHERE BILLID = :ABILLID;
  DELETE FROM BILLDETAIL WHERE BILL_ID = :ABILLID;
  DELETE FROM BILLPAYMENT WHERE BILL_ID = :ABILLID;
  DELETE FROM RETAILPAYMENT WHERE BILL_ID = :ABILLID;
  DELETE FROM BILLEXTRA WHERE BILL_ID = :ABILLID;
  DELETE FROM ATTACHMENT WHERE BILLID = :ABILLID;
  DELETE FROM BILLASSIGN WHERE BILLID = :ABILLID;
  DELETE FROM MATERIALFLOWBILLASSIGN WHERE BILLID = :ABILLID;
  DELETE FROM BILL WHERE ID_ = :ABILLID;
END^

SET TERM ; ^

COMMIT;
