/*
 * Posting bills, the second of five scripts (96_Posting1_Stock.sql has
 * what they share): the stock no layer holds made the oldest layer
 * (P_STOCKOPENINGLAYER), which goods leaving by their layers and a cost
 * change ask for first, and the cost change of the stock of a goods in a
 * store house (P_STOCKCOSTCHANGE), made by posting a cost-change bill,
 * by its red word and again by the back-dated recompute.
 */

SET TERM ^ ;

/* Makes the stock of a goods in a store house that no layer holds (the
   opening stock, or goods that came back without a layer) a layer of its
   own, the oldest one: at the money no layer holds for the methods that
   cost by layer, at the store house's cost price for the average. Goods
   leaving by their layers call this first. With ATO (and ATOBILL) only
   the layers there by then count, as an oldest-first walk ending there
   finds them (P_STOCKLAYERORDER); ALAYERQTY and ALAYERCOST, when given,
   are what those layers hold, added up by the caller. */
CREATE PROCEDURE P_STOCKOPENINGLAYER (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, ACOSTECC SMALLINT,
  ATO TIMESTAMP = NULL, ATOBILL BIGINT = NULL, ALAYERQTY DOUBLE PRECISION = NULL,
  ALAYERCOST NUMERIC(18, 4) = NULL)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE SQTY DOUBLE PRECISION;
DECLARE SCOST NUMERIC(18, 4);
DECLARE SPRICE DOUBLE PRECISION;
DECLARE LQTY DOUBLE PRECISION;
DECLARE LCOST NUMERIC(18, 4);
DECLARE GAPCOST NUMERIC(18, 4);
DECLARE DONE SMALLINT;
BEGIN
  SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), COALESCE(LAYERQTY, 0) FROM STOCK
    WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    INTO :SQTY, :SCOST, :SPRICE, :LQTY;
  IF (COALESCE(SQTY, 0) <= EPS) THEN
    EXIT;
  /* LAYERQTY (kept by the layers' trigger) answers the common case, the
     layers holding all the stock, without reading them. It is a running
     sum, so it may differ from a fresh sum by the rounding of many
     additions: it decides alone only with half the tolerance to spare;
     otherwise the layers are added up as before and the running sum is
     set right. */
  IF (ATO IS NULL AND SQTY - LQTY <= EPS / 2
      AND (CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'QZ_LAYERQTY_HELD') AS BIGINT) IS DISTINCT FROM AGOODSID
           OR NOT EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION
                            AND GOODSID = :AGOODSID))) THEN
    EXIT;
  IF (ATO IS NULL) THEN
  BEGIN
    SELECT COALESCE(SUM(QTY), 0), COALESCE(SUM(COSTSUM), 0) FROM STOCK_BATCH
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1
      INTO :LQTY, :LCOST;
    UPDATE STOCK SET LAYERQTY = :LQTY
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND LAYERQTY IS DISTINCT FROM :LQTY;
  END
  ELSE IF (ALAYERQTY IS NOT NULL) THEN
  BEGIN
    LQTY = ALAYERQTY;
    LCOST = COALESCE(ALAYERCOST, 0);
  END
  ELSE
    /* The undated layers and the dated ones up to ATO, each a range of
       the layer index (the layers after ATO may be many). */
    SELECT COALESCE(SUM(L.QTY), 0), COALESCE(SUM(L.COSTSUM), 0) FROM (
        SELECT QTY, COSTSUM FROM STOCK_BATCH
          WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1 AND BUYDATE IS NULL
        UNION ALL
        SELECT QTY, COSTSUM FROM STOCK_BATCH
          WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1 AND BUYDATE <= :ATO
            AND (BUYDATE < :ATO OR BILLORDER IS NULL OR BILLORDER <= F_BILLORDER(:ATOBILL))) L
      INTO :LQTY, :LCOST;
  IF (SQTY - LQTY <= EPS) THEN
    EXIT;
  /* The layers together hold the stock's money: the moving average
     always, the other methods while that leaves the gap no negative
     money. */
  IF (ACOSTECC NOT IN (0, 1, 3) OR SCOST - LCOST >= 0) THEN
    GAPCOST = SCOST - LCOST;
  ELSE
    GAPCOST = F_MONEYOF(SQTY - LQTY, SPRICE);
  INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, INIQTY, INICOSTPRICE, INICOSTSUM,
                           QTY, COSTPRICE, COSTSUM, BUYDATE)
    VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :AGOODSID, :ASTOREHOUSEID, :SQTY - :LQTY,
            F_COSTPRICE(:GAPCOST, :SQTY - :LQTY), :GAPCOST, :SQTY - :LQTY, F_COSTPRICE(:GAPCOST, :SQTY - :LQTY),
            :GAPCOST, NULL);
  /* At the average the other layers held more than the stock's money:
     none keeps goods at a money below zero, all hold the stock's price. */
  IF (GAPCOST < 0) THEN
    EXECUTE PROCEDURE P_STOCKAVERAGELAYERS(:AGOODSID, :ASTOREHOUSEID, 0, :ATO, :ATOBILL) RETURNING_VALUES :DONE;
END^

/* Changes the cost of the stock of a goods in a store house by AAMOUNT
   for a line of a cost-change bill, writing movements of no quantity that
   carry the money: by batch (ACOSTECC 3) into the line's layer; first or
   last in first out over the layers holding goods, in shares of their
   quantities (the last share takes what rounding left); at the average
   into the stock, whose layers then hold its new money at its new price
   (P_STOCKAVERAGELAYERS). Stock no layer holds is made a layer first.
   Stock that is not there cannot change its cost, nor may the change
   leave goods worth less than nothing. ATO and ATOBILL, when given, end
   the walks over the layers where a recompute stands (P_STOCKLAYERORDER);
   the stock row must then be as the recompute has it. */
CREATE PROCEDURE P_STOCKCOSTCHANGE (ABILLID BIGINT, ADETAILID BIGINT, AGOODSID BIGINT,
  ASTOREHOUSEID BIGINT, ACOSTECC SMALLINT, ABATCHID BIGINT, AAMOUNT NUMERIC(18, 4), ABILLDATE TIMESTAMP,
  ATO TIMESTAMP = NULL, ATOBILL BIGINT = NULL)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE SQTY DOUBLE PRECISION;
DECLARE SCOST NUMERIC(18, 4);
DECLARE BID BIGINT;
DECLARE BQTY DOUBLE PRECISION;
DECLARE BCOST NUMERIC(18, 4);
DECLARE PART NUMERIC(18, 4);
DECLARE DONE SMALLINT;
DECLARE GNAME VARCHAR(200);
BEGIN
  SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0) FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    INTO :SQTY, :SCOST;
  SELECT NAME_ FROM GOODS WHERE ID_ = :AGOODSID INTO :GNAME;
  IF (COALESCE(SQTY, 0) <= EPS) THEN
    EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”没有库存，不能调整成本！';
  IF (COALESCE(AAMOUNT, 0) = 0) THEN
    EXIT;
  IF (SCOST + AAMOUNT < 0) THEN
    EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”调整后的库存成本不能小于零！';

  IF (ACOSTECC = 3) THEN
  BEGIN
    BCOST = NULL;
    SELECT COALESCE(COSTSUM, 0) FROM STOCK_BATCH WHERE ID_ = :ABATCHID AND GOODSID = :AGOODSID
      AND STOREHOUSE_ID = :ASTOREHOUSEID AND QTY > :EPS
      INTO :BCOST;
    IF (BCOST IS NULL) THEN
      EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”按批次计价，调整成本时必须指定有库存的批次！';
    IF (BCOST + AAMOUNT < 0) THEN
      EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”调整后的库存成本不能小于零！';
    INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                         COSTPRICE, COSTSUM, BILLDATE)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILLID, :ADETAILID, :AGOODSID, :ASTOREHOUSEID, :ABATCHID, 0,
              0, :AAMOUNT, :ABILLDATE);
    EXECUTE PROCEDURE P_STOCKLAYERADD(:ABATCHID, 0, :AAMOUNT);
  END
  ELSE IF (ACOSTECC IN (0, 1)) THEN
  BEGIN
    EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :ASTOREHOUSEID, :ACOSTECC, :ATO, :ATOBILL);
    FOR SELECT BATCH_ID, QTY, COSTSUM, PART FROM P_STOCKLAYERSHARES(:AGOODSID, :ASTOREHOUSEID, :AAMOUNT, :ATO, :ATOBILL)
        INTO :BID, :BQTY, :BCOST, :PART DO
    BEGIN
      IF (BCOST + PART < 0) THEN
        EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”调整后的库存成本不能小于零！';
      INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                           COSTPRICE, COSTSUM, BILLDATE)
        VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILLID, :ADETAILID, :AGOODSID, :ASTOREHOUSEID, :BID, 0,
                0, :PART, :ABILLDATE);
      EXECUTE PROCEDURE P_STOCKLAYERADD(:BID, 0, :PART);
    END
  END
  ELSE
  BEGIN
    EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :ASTOREHOUSEID, 2, :ATO, :ATOBILL);
    INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                         COSTPRICE, COSTSUM, BILLDATE)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILLID, :ADETAILID, :AGOODSID, :ASTOREHOUSEID, NULL, 0,
              0, :AAMOUNT, :ABILLDATE);
    EXECUTE PROCEDURE P_STOCKAVERAGELAYERS(:AGOODSID, :ASTOREHOUSEID, 0, :ATO, :ATOBILL, :SCOST + :AAMOUNT)
      RETURNING_VALUES :DONE;
  END
  EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, 0, :AAMOUNT);
END^

SET TERM ; ^

COMMIT;
