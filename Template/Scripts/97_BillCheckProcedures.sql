/*
 * The checks the server runs before it posts a bill: the stock a bill
 * would take below zero, the serial numbers of its lines, the cost price an
 * outgoing line is expected to leave with, and whether a repair bill may
 * be posted. They read what posting (96_Posting*.sql) would do and
 * write nothing but that expected cost price. Then the opening stock that
 * the shop's opening-stock bills give, taken off and given again when such
 * a bill is saved.
 */

SET TERM ^ ;

/* The goods a bill would take out of a store house beyond its stock when
   it is posted (ISREDWORDING 0) or red-worded (1): one row per goods and
   store house that falls short, with the base quantity going out
   (OUTQTY), the stock there now (STOCKQTY) and the bill's first line of
   the goods (DETAILID). ATYPE says how the shortfall may be taken:
   - 0: never (goods kept by serial number: a number cannot leave twice);
   - 1: as negative stock, when the user's settings allow it;
   - 2: never, and ERRORTEXT is the message (a line of goods costed by
        batch whose batch is missing or does not hold its quantity, as
        posting refuses it).
   Rows come in the order of the bill's lines; no row when nothing falls
   short. */
CREATE PROCEDURE P_NEGATIVESTOCKDETAIL (ABILLID BIGINT, ISREDWORDING INTEGER)
RETURNS (GOODS_ID BIGINT, OUTQTY DOUBLE PRECISION, STOCKQTY DOUBLE PRECISION, GOODSNAME VARCHAR(200),
  ATYPE INTEGER, DETAILID BIGINT, ERRORTEXT VARCHAR(400))
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE TCODE VARCHAR(60);
DECLARE BDEST BIGINT;
DECLARE BSRC BIGINT;
DECLARE ISMOVE SMALLINT;
DECLARE ISSTOCK SMALLINT;
DECLARE REVERSE SMALLINT;
DECLARE STORE BIGINT;
DECLARE SERIAL SMALLINT;
DECLARE COSTECC SMALLINT;
DECLARE LBATCHID BIGINT;
DECLARE BATCHQTY DOUBLE PRECISION;
BEGIN
  SELECT UPPER(TRIM(T.CODE_)), B.DESTSTOREHOUSE_ID, B.SRCSTOREHOUSE_ID
    FROM BILL B LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
    WHERE B.ID_ = :ABILLID
    INTO :TCODE, :BDEST, :BSRC;
  ISMOVE = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'MOVE'), 1, 0);
  ISSTOCK = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'STOCK'), 1, 0);
  IF (ISMOVE = 0 AND ISSTOCK = 0) THEN
    EXIT;
  REVERSE = IIF(COALESCE(ISREDWORDING, 0) = 1, 1, 0);

  /* The repair take-in and hand-back move other goods than their lines
     say (96_RepairPosting.sql): a take-in lends replacements out of the
     lines' store houses and, reversed, takes the items back out of the
     repair stock (-1); a hand-back takes the task's item out of the
     repair stock and, reversed, the returned replacements out of their
     store houses. */
  IF (TCODE IN ('REPAIRIN', 'REPAIROVER')) THEN
  BEGIN
    FOR SELECT R.BASEGOODSID, D.DESTSTOREHOUSE_ID,
               IIF(COALESCE(D.QTY, 0) > 0, D.QTY, 1) * IIF(COALESCE(R.RATE, 0) = 0, 1, R.RATE), D.ID_
          FROM BILLDETAIL D JOIN GOODS R ON R.ID_ = D.REPLACEGOODSID
          WHERE D.BILL_ID = :ABILLID AND :TCODE = 'REPAIRIN' AND :REVERSE = 0
        UNION ALL
        SELECT D.BASEGOODSID, -1,
               IIF(COALESCE(D.QTY, 0) > 0, D.QTY, 1) * IIF(COALESCE(D.GOODSRATE, 0) = 0, 1, D.GOODSRATE), D.ID_
          FROM BILLDETAIL D
          WHERE D.BILL_ID = :ABILLID AND :TCODE = 'REPAIRIN' AND :REVERSE = 1
        UNION ALL
        SELECT T.BASEGOODSID, -1,
               IIF(COALESCE(T.QTY, 0) > 0, T.QTY, 1) * IIF(COALESCE(T.GOODSRATE, 0) = 0, 1, T.GOODSRATE), NULL
          FROM BILL B JOIN BILLDETAIL T ON T.ID_ = B.REFORDERBILL_ID
          WHERE B.ID_ = :ABILLID AND :TCODE = 'REPAIROVER' AND :REVERSE = 0
        UNION ALL
        SELECT D.BASEGOODSID, D.DESTSTOREHOUSE_ID,
               COALESCE(D.QTY, 0) * IIF(COALESCE(D.GOODSRATE, 0) = 0, 1, D.GOODSRATE), D.ID_
          FROM BILLDETAIL D
          WHERE D.BILL_ID = :ABILLID AND :TCODE = 'REPAIROVER' AND :REVERSE = 1 AND COALESCE(D.QTY2, 0) <> 1
            AND COALESCE(D.BASEGOODSID, 0) > 0
        INTO :GOODS_ID, :STORE, :OUTQTY, :DETAILID DO
    BEGIN
      SELECT NAME_, COALESCE(SEQUENCEMANAGE, 0) FROM GOODS WHERE ID_ = :GOODS_ID INTO :GOODSNAME, :SERIAL;
      SELECT COALESCE(SUM(QTY), 0) FROM STOCK WHERE GOODSID = :GOODS_ID AND STOREHOUSE_ID = :STORE
        INTO :STOCKQTY;
      ERRORTEXT = '';
      IF (STORE IS NOT NULL AND STOCKQTY < OUTQTY - EPS) THEN
      BEGIN
        ATYPE = IIF(SERIAL = 1, 0, 1);
        SUSPEND;
      END
    END
    EXIT;
  END

  /* Goods leave by the lines going out, or, when the bill is reversed, by
     the lines that came in; a transfer empties its source store house, or
     its destination when reversed. */
  FOR SELECT D.BASEGOODSID,
             IIF(:ISMOVE = 1 AND :REVERSE = 0, COALESCE(D.SRCSTOREHOUSE_ID, :BSRC),
                 COALESCE(D.DESTSTOREHOUSE_ID, :BDEST)),
             SUM(COALESCE(D.QTY, 0) * IIF(COALESCE(D.GOODSRATE, 0) = 0, 1, D.GOODSRATE))
      FROM BILLDETAIL D
      WHERE D.BILL_ID = :ABILLID
        AND (:ISMOVE = 1 OR D.INOUT = IIF(:REVERSE = 1, 1, -1))
      GROUP BY 1, 2
      ORDER BY MIN(D.POSINDEX), MIN(D.ID_)
      INTO :GOODS_ID, :STORE, :OUTQTY DO
  BEGIN
    SELECT NAME_, COALESCE(SEQUENCEMANAGE, 0), COALESCE(COSTECC, 2) FROM GOODS WHERE ID_ = :GOODS_ID
      INTO :GOODSNAME, :SERIAL, :COSTECC;
    SELECT COALESCE(SUM(QTY), 0) FROM STOCK WHERE GOODSID = :GOODS_ID AND STOREHOUSE_ID = :STORE
      INTO :STOCKQTY;
    DETAILID = NULL;
    SELECT FIRST 1 ID_ FROM BILLDETAIL
      WHERE BILL_ID = :ABILLID AND BASEGOODSID = :GOODS_ID
      ORDER BY POSINDEX, ID_
      INTO :DETAILID;
    ERRORTEXT = '';

    IF (COSTECC = 3 AND REVERSE = 0) THEN
    BEGIN
      /* Goods costed by batch leave only from the batch their line names. */
      FOR SELECT D.ID_, D.BATCH_ID,
                 COALESCE(D.QTY, 0) * IIF(COALESCE(D.GOODSRATE, 0) = 0, 1, D.GOODSRATE)
          FROM BILLDETAIL D
          WHERE D.BILL_ID = :ABILLID AND D.BASEGOODSID = :GOODS_ID
            AND (:ISMOVE = 1 OR D.INOUT = -1)
          ORDER BY D.POSINDEX, D.ID_
          INTO :DETAILID, :LBATCHID, :OUTQTY DO
      BEGIN
        BATCHQTY = NULL;
        IF (COALESCE(LBATCHID, 0) > 0) THEN
          SELECT COALESCE(QTY, 0) FROM STOCK_BATCH
            WHERE ID_ = :LBATCHID AND GOODSID = :GOODS_ID AND STOREHOUSE_ID = :STORE
            INTO :BATCHQTY;
        IF (BATCHQTY IS NULL OR BATCHQTY < OUTQTY - EPS) THEN
        BEGIN
          ATYPE = 2;
          STOCKQTY = COALESCE(BATCHQTY, 0);
          ERRORTEXT = '商品“' || COALESCE(GOODSNAME, '') || IIF(COALESCE(LBATCHID, 0) > 0,
                      '”指定批次的库存不足！', '”按批次计价，出库时必须指定批次！');
          SUSPEND;
        END
      END
    END
    ELSE IF (STOCKQTY < OUTQTY - EPS) THEN
    BEGIN
      ATYPE = IIF(SERIAL = 1, 0, 1);
      SUSPEND;
    END
  END
END^

/* Whether the serial numbers of a bill line fit it: AMESSAGE is empty
   when they do (and for goods not kept by serial number), otherwise it
   says why not. A line needs one number per base unit, each once;
   numbers coming in must not be in stock yet, numbers going out must be
   in the store house they leave. For a posted bill (about to be red-
   worded) the directions are turned round. The bill's own type decides
   what moves, whatever type code the caller names. */
CREATE PROCEDURE P_CHECKSEQUENCECODE (ADETAILID BIGINT, ABILLTYPECODE VARCHAR(60))
RETURNS (AMESSAGE VARCHAR(400))
AS
DECLARE GOODSID BIGINT;
DECLARE GNAME VARCHAR(200);
DECLARE SERIAL SMALLINT;
DECLARE BQTY DOUBLE PRECISION;
DECLARE INOUT SMALLINT;
DECLARE LDEST BIGINT;
DECLARE LSRC BIGINT;
DECLARE BSTATUS SMALLINT;
DECLARE TCODE VARCHAR(60);
DECLARE ISMOVE SMALLINT;
DECLARE ISSTOCK SMALLINT;
DECLARE N INTEGER;
DECLARE SEQCODE VARCHAR(200);
DECLARE GOESOUT SMALLINT;
DECLARE COMESIN SMALLINT;
DECLARE STORE BIGINT;
DECLARE OLDSEQ VARCHAR(200);
BEGIN
  AMESSAGE = '';
  SELECT D.BASEGOODSID, G.NAME_, COALESCE(G.SEQUENCEMANAGE, 0),
         COALESCE(D.QTY, 0) * IIF(COALESCE(D.GOODSRATE, 0) = 0, 1, D.GOODSRATE), COALESCE(D.INOUT, 0),
         COALESCE(D.DESTSTOREHOUSE_ID, B.DESTSTOREHOUSE_ID), COALESCE(D.SRCSTOREHOUSE_ID, B.SRCSTOREHOUSE_ID),
         B.BILLSTATUS, UPPER(TRIM(T.CODE_)), D.OLDSEQUENCECODE
    FROM BILLDETAIL D
    JOIN BILL B ON B.ID_ = D.BILL_ID
    LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
    LEFT JOIN GOODS G ON G.ID_ = D.BASEGOODSID
    WHERE D.ID_ = :ADETAILID
    INTO :GOODSID, :GNAME, :SERIAL, :BQTY, :INOUT, :LDEST, :LSRC, :BSTATUS, :TCODE, :OLDSEQ;
  IF (SERIAL IS DISTINCT FROM 1) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  ISMOVE = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'MOVE'), 1, 0);
  ISSTOCK = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'STOCK'), 1, 0);
  IF (ISMOVE = 0 AND ISSTOCK = 0) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END

  SELECT COUNT(*) FROM SEQUENCEDETAIL WHERE BILLDETAILID = :ADETAILID INTO :N;
  /* A take-in line without serial rows names its item by the number typed
     on the line, which its posting books into the repair stock. */
  IF (N = 0 AND TCODE = 'REPAIRIN' AND TRIM(COALESCE(OLDSEQ, '')) <> '') THEN
    N = 1;
  IF (ABS(N - ABS(BQTY)) > 0.0000001) THEN
  BEGIN
    AMESSAGE = '商品“' || COALESCE(GNAME, '') || '”的序列号个数（' || N || '）与数量（'
               || CAST(ABS(BQTY) AS NUMERIC(18, 2)) || '）不一致！';
    SUSPEND;
    EXIT;
  END
  /* The line's rows are found by IDX_SEQUENCEDETAIL_DETAIL and sorted
     here: grouped or ordered by a bare column the engine walks that
     column's whole index (IDX_SEQUENCEDETAIL_CODE, PK_SEQUENCEDETAIL) in
     its order, every line's numbers with this one's. */
  SEQCODE = NULL;
  SELECT FIRST 1 SEQUENCECODE || '' FROM SEQUENCEDETAIL WHERE BILLDETAILID = :ADETAILID
    GROUP BY SEQUENCECODE || '' HAVING COUNT(*) > 1
    INTO :SEQCODE;
  IF (SEQCODE IS NOT NULL) THEN
  BEGIN
    AMESSAGE = '商品“' || COALESCE(GNAME, '') || '”的序列号“' || SEQCODE || '”重复！';
    SUSPEND;
    EXIT;
  END

  /* What leaves where, and whether anything comes in from outside. */
  IF (ISMOVE = 1) THEN
  BEGIN
    GOESOUT = 1;
    COMESIN = 0;
    STORE = IIF(BSTATUS = 0, LSRC, LDEST);
  END
  ELSE
  BEGIN
    GOESOUT = IIF((INOUT = -1 AND BSTATUS = 0) OR (INOUT = 1 AND BSTATUS <> 0), 1, 0);
    COMESIN = 1 - GOESOUT;
    /* The items a take-in's lines name lie in the repair stock. */
    STORE = IIF(TCODE = 'REPAIRIN', -1, LDEST);
  END
  FOR SELECT SEQUENCECODE FROM SEQUENCEDETAIL WHERE BILLDETAILID = :ADETAILID ORDER BY ID_ + 0
      INTO :SEQCODE DO
  BEGIN
    IF (COMESIN = 1 AND EXISTS (SELECT 1 FROM SEQUENCESTOCK
                                WHERE GOODSID = :GOODSID AND SEQUENCECODE = :SEQCODE)) THEN
    BEGIN
      AMESSAGE = '序列号“' || SEQCODE || '”已在库存中！';
      SUSPEND;
      EXIT;
    END
    IF (GOESOUT = 1 AND NOT EXISTS (SELECT 1 FROM SEQUENCESTOCK
                                    WHERE GOODSID = :GOODSID AND SEQUENCECODE = :SEQCODE
                                      AND STOREHOUSEID = :STORE)) THEN
    BEGIN
      AMESSAGE = '序列号“' || SEQCODE || '”不在库存中！';
      SUSPEND;
      EXIT;
    END
  END
  SUSPEND;
END^

/* Writes the cost price a line going out is expected to leave with:
   AQTY base units of the goods taken out of the store house by the cost
   method ACOSTECC (3: the batch ABATCHID; otherwise as P_GETSTOCKINFO
   prices them), as the price of the line's own unit. Posting writes the
   cost it really takes. A line bringing goods in keeps its own cost, and
   one without gets what posting would give it. ARRORTEXT is empty on
   success. */
CREATE PROCEDURE P_WRITECOST (ABILLDETAILID BIGINT, ABASEGOODSID BIGINT, AQTY DOUBLE PRECISION,
  ASTOREHOUSEID BIGINT, ACOSTECC INTEGER, ABATCHID BIGINT)
RETURNS (ARRORTEXT VARCHAR(400))
AS
DECLARE LQTY DOUBLE PRECISION;
DECLARE UNITCOST DOUBLE PRECISION;
DECLARE RATE DOUBLE PRECISION;
DECLARE INOUT SMALLINT;
DECLARE LINEGOODS BIGINT;
DECLARE LCOSTPRICE DOUBLE PRECISION;
DECLARE TCODE VARCHAR(60);
BEGIN
  ARRORTEXT = '';
  SELECT COALESCE(D.QTY, 0), IIF(COALESCE(D.GOODSRATE, 0) = 0, 1, D.GOODSRATE), D.INOUT, D.BASEGOODSID,
         COALESCE(D.COSTPRICE, 0), UPPER(TRIM(T.CODE_))
    FROM BILLDETAIL D LEFT JOIN BILL B ON B.ID_ = D.BILL_ID LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
    WHERE D.ID_ = :ABILLDETAILID
    INTO :LQTY, :RATE, :INOUT, :LINEGOODS, :LCOSTPRICE, :TCODE;
  IF (LQTY IS NULL) THEN
  BEGIN
    ARRORTEXT = '单据明细不存在！';
    SUSPEND;
    EXIT;
  END
  /* Goods coming in (a return, goods found) keep a cost of their own;
     without one they cost what posting gives them (P_INCOMINGCOSTPRICE).
     A repair take-in's line names the replacement lent out instead. */
  IF (INOUT = 1 AND TCODE IS DISTINCT FROM 'REPAIRIN' AND ABASEGOODSID IS NOT DISTINCT FROM LINEGOODS) THEN
  BEGIN
    IF (LCOSTPRICE = 0) THEN
    BEGIN
      EXECUTE PROCEDURE P_INCOMINGCOSTPRICE(:ABASEGOODSID, :ASTOREHOUSEID, :RATE) RETURNING_VALUES :UNITCOST;
      IF (UNITCOST <> 0) THEN
        UPDATE BILLDETAIL SET COSTPRICE = :UNITCOST, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :ABILLDETAILID;
    END
    SUSPEND;
    EXIT;
  END
  UNITCOST = NULL;
  IF (ACOSTECC = 3) THEN
    SELECT COSTPRICE FROM STOCK_BATCH
      WHERE ID_ = :ABATCHID AND GOODSID = :ABASEGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :UNITCOST;
  ELSE
    SELECT COSTPRICE FROM P_GETSTOCKINFO(:ABASEGOODSID, :ASTOREHOUSEID, NULL, :AQTY, NULL)
      INTO :UNITCOST;
  UNITCOST = COALESCE(UNITCOST, 0);
  UPDATE BILLDETAIL SET
      COSTPRICE = IIF(:LQTY <> 0, :UNITCOST * :AQTY / :LQTY, :UNITCOST * :RATE),
      MD_ = CURRENT_TIMESTAMP
    WHERE ID_ = :ABILLDETAILID;
  SUSPEND;
END^

/* Whether a repair bill may be posted (AISREDWORD 0) or red-worded (1):
   ERRORTEXT is empty when it may. A repair task that was stopped takes no
   repair bill; a task dispatched to a repair man is posted only with him
   as the bill's operator; and a repair bill whose task has a repair-over
   bill is not red-worded before that one. */
CREATE PROCEDURE P_CHECKDOREPAIRBILL (AISREDWORD INTEGER, ABILLID BIGINT)
RETURNS (ERRORTEXT VARCHAR(400))
AS
DECLARE TASKLINE BIGINT;
DECLARE BSTATUS SMALLINT;
BEGIN
  ERRORTEXT = '';
  SELECT REFORDERBILL_ID, BILLSTATUS FROM BILL WHERE ID_ = :ABILLID INTO :TASKLINE, :BSTATUS;
  IF (BSTATUS IS NULL) THEN
    ERRORTEXT = '指定的维修单不存在！';
  ELSE IF (TASKLINE IS NULL) THEN
    ERRORTEXT = '维修单没有对应的维修接件！';
  ELSE IF (COALESCE(AISREDWORD, 0) = 0 AND EXISTS (SELECT 1 FROM REPAIRCONTROL
             WHERE REPAIRINDETIALID = :TASKLINE AND CONTROLTYPE = 1 AND STOPED = 1)) THEN
    ERRORTEXT = '维修任务已终止，不能审核维修单！';
  ELSE IF (COALESCE(AISREDWORD, 0) = 0 AND EXISTS (SELECT 1 FROM REPAIRCONTROL C JOIN BILL B ON B.ID_ = :ABILLID
             WHERE C.REPAIRINDETIALID = :TASKLINE AND C.CONTROLTYPE = 0 AND C.REPAIRMANID IS NOT NULL
               AND C.REPAIRMANID IS DISTINCT FROM B.OPERATOR_ID)) THEN
    ERRORTEXT = '当前维修员与指派维修员不符, 不能审核';
  ELSE IF (COALESCE(AISREDWORD, 0) = 1 AND EXISTS (SELECT 1 FROM BILL
             WHERE BILLTYPE_ID = 1678 AND REFORDERBILL_ID = :TASKLINE AND BILLSTATUS <> 2)) THEN
    ERRORTEXT = '此维修任务已生成维修完工单，请先删除或红冲维修完工单！';
  SUSPEND;
END^

/* The opening of the stock account 1243 (its first sub-account by code
   when it has some) of the shop that owns the store house ASTOREHOUSEID
   (ASHOPID for a store house of no shop) changes by AAMOUNT, as the
   opening stock there does: the stock account holds the stock's money
   from the books' first day on, whenever the opening stock is entered. */
CREATE PROCEDURE P_INISTOCKACCOUNT (ASHOPID BIGINT, ASTOREHOUSEID BIGINT, AAMOUNT DOUBLE PRECISION)
AS
DECLARE SHOP BIGINT;
DECLARE AID BIGINT;
DECLARE ACODE VARCHAR(200);
BEGIN
  IF (COALESCE(AAMOUNT, 0) = 0) THEN
    EXIT;
  SELECT COALESCE(SHOP_ID, :ASHOPID) FROM STOREHOUSE WHERE ID_ = :ASTOREHOUSEID INTO :SHOP;
  SHOP = COALESCE(SHOP, ASHOPID);
  SELECT ID_, CODE_ FROM ACCOUNT WHERE CODE_ = '1243' AND SHOP_ID = :SHOP INTO :AID, :ACODE;
  IF (AID IS NULL) THEN
    EXCEPTION E_QZ_ERROR '科目“1243”不存在，不能记入期初库存！';
  WHILE (EXISTS (SELECT 1 FROM ACCOUNT WHERE PARENT_ID = :AID AND ID_ <> :AID)) DO
    SELECT FIRST 1 ID_, CODE_ FROM ACCOUNT WHERE PARENT_ID = :AID AND ID_ <> :AID ORDER BY CODE_ INTO :AID, :ACODE;
  EXECUTE PROCEDURE P_WRITEACCOUNTS(:ACODE, :SHOP, 0, 0, 0, 0, 0, :AAMOUNT, 0, 0);
END^

/* Takes off a shop's opening stock that its opening-stock bills gave
   (INISTOCKFROMBILLS), from the opening and from the current stock and
   from the stock account's opening, and the opening agency stock of its
   opening agency bills. */
CREATE PROCEDURE P_BEFORE_SAVEINISTOCK (ASHOPID BIGINT)
AS
DECLARE RID BIGINT;
DECLARE STORE BIGINT;
DECLARE GOODSID BIGINT;
DECLARE Q DOUBLE PRECISION;
DECLARE C DOUBLE PRECISION;
BEGIN
  FOR SELECT ID_, STOREHOUSE_ID, GOODSID, COALESCE(QTY, 0), COALESCE(COSTSUM, 0) FROM INISTOCKFROMBILLS
      WHERE SHOP_ID = :ASHOPID
      INTO :RID, :STORE, :GOODSID, :Q, :C DO
  BEGIN
    /* The cost prices the stock kept below zero since (STOCKIO.BELOWPRICE)
       change with its opening. */
    UPDATE STOCKIO SET BELOWPRICE = NULL
      WHERE GOODS_ID = :GOODSID AND STOREHOUSE_ID = :STORE AND BELOWPRICE IS NOT NULL;
    EXECUTE PROCEDURE P_STOCKADD(:GOODSID, :STORE, -:Q, -:C);
    EXECUTE PROCEDURE P_INISTOCKACCOUNT(:ASHOPID, :STORE, -:C);
    UPDATE STOCK SET
        INIQTY = COALESCE(INIQTY, 0) - :Q,
        INICOSTSUM = COALESCE(INICOSTSUM, 0) - :C,
        INICOSTPRICE = IIF(COALESCE(INIQTY, 0) - :Q > 0.0000001,
                           (COALESCE(INICOSTSUM, 0) - :C) / (COALESCE(INIQTY, 0) - :Q), 0)
      WHERE GOODSID = :GOODSID AND STOREHOUSE_ID = :STORE;
    DELETE FROM INISTOCKFROMBILLS WHERE ID_ = :RID;
  END
  EXECUTE PROCEDURE P_AGENCYOPENINGSTAKEOFF(:ASHOPID);
END^

/* Gives a shop the opening stock of its opening-stock bills that are not
   red-worded: per goods and store house the base quantity of their lines,
   costing their cost price (their price when they have none), added to
   the opening and the current stock and to the stock account's opening
   (P_INISTOCKACCOUNT), and recorded for
   P_BEFORE_SAVEINISTOCK, and the opening agency stock of its opening
   agency bills (P_AGENCYOPENINGSGIVE). ERRORTEXT is empty when all is
   well; otherwise the caller rolls back.

   Opening bills belong to the books' start: once the shop's business is
   opened they are refused, saved or voided alike, since they change the
   openings of the stock and its account (which nothing else would
   balance) and the stock of months already closed. */
CREATE PROCEDURE P_AFTER_SAVEINISTOCK (ASHOPID BIGINT)
RETURNS (ERRORTEXT VARCHAR(400))
AS
DECLARE STORE BIGINT;
DECLARE GOODSID BIGINT;
DECLARE Q DOUBLE PRECISION;
DECLARE C DOUBLE PRECISION;
BEGIN
  ERRORTEXT = '';
  IF (EXISTS (SELECT 1 FROM SYSCONFIG WHERE UPPER(NAME_) = 'BUSINESSOPENED' AND SHOPID = :ASHOPID
                AND TRIM(CURVALUE) = '1')) THEN
  BEGIN
    ERRORTEXT = '本账套已经开账，不能再保存或作废期初单据！期初库存只能在开账以前录入。';
    SUSPEND;
    EXIT;
  END
  FOR SELECT D.BASEGOODSID, COALESCE(D.DESTSTOREHOUSE_ID, B.DESTSTOREHOUSE_ID),
             SUM(COALESCE(D.QTY, 0) * IIF(COALESCE(D.GOODSRATE, 0) = 0, 1, D.GOODSRATE)),
             SUM(F_MONEYOF(COALESCE(D.QTY, 0), IIF(COALESCE(D.COSTPRICE, 0) <> 0, D.COSTPRICE,
                                                     COALESCE(D.PRICE, 0))))
      FROM BILLDETAIL D
      JOIN BILL B ON B.ID_ = D.BILL_ID
      JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
      WHERE UPPER(TRIM(T.CODE_)) = 'INIGOODSSTOCK' AND COALESCE(B.SRCSHOP_ID, T.SHOP_ID) = :ASHOPID
        AND B.BILLSTATUS <> 2
      GROUP BY 1, 2
      INTO :GOODSID, :STORE, :Q, :C DO
  BEGIN
    IF (GOODSID IS NULL OR STORE IS NULL) THEN
    BEGIN
      ERRORTEXT = '期初入库单的每一行都要有商品和仓库！';
      SUSPEND;
      EXIT;
    END
    IF (Q < 0) THEN
    BEGIN
      ERRORTEXT = '商品“' || COALESCE((SELECT NAME_ FROM GOODS WHERE ID_ = :GOODSID), '')
                  || '”的期初数量不能为负数！';
      SUSPEND;
      EXIT;
    END
    /* The cost prices the stock kept below zero since (STOCKIO.BELOWPRICE)
       change with its opening. */
    UPDATE STOCKIO SET BELOWPRICE = NULL
      WHERE GOODS_ID = :GOODSID AND STOREHOUSE_ID = :STORE AND BELOWPRICE IS NOT NULL;
    EXECUTE PROCEDURE P_STOCKADD(:GOODSID, :STORE, :Q, :C);
    EXECUTE PROCEDURE P_INISTOCKACCOUNT(:ASHOPID, :STORE, :C);
    UPDATE STOCK SET
        INIQTY = COALESCE(INIQTY, 0) + :Q,
        INICOSTSUM = COALESCE(INICOSTSUM, 0) + :C,
        INICOSTPRICE = IIF(COALESCE(INIQTY, 0) + :Q > 0.0000001,
                           (COALESCE(INICOSTSUM, 0) + :C) / (COALESCE(INIQTY, 0) + :Q), 0)
      WHERE GOODSID = :GOODSID AND STOREHOUSE_ID = :STORE;
    INSERT INTO INISTOCKFROMBILLS (ID_, SHOP_ID, STOREHOUSE_ID, GOODSID, QTY, COSTSUM)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ASHOPID, :STORE, :GOODSID, :Q, :C);
  END
  EXECUTE PROCEDURE P_AGENCYOPENINGSGIVE(:ASHOPID) RETURNING_VALUES :ERRORTEXT;
  SUSPEND;
END^

SET TERM ; ^

COMMIT;
