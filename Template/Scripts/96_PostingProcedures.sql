/*
 * Posting bills: stock in layers with their costs, the stock movements of
 * each line, serial numbers in stock, the partners' receivables and
 * payables and the credences of the accounts. What a bill type does is
 * read from BILLPOSTRULE; these procedures only know how to do each item.
 *
 * Costs: every receipt of goods into a store house becomes a layer of
 * STOCK_BATCH dated with its bill's date. Goods leave by their cost method
 * (GOODS.COSTECC of the base goods): 0 the oldest layers first, 1 the
 * newest first, 3 the layer the line names (its batch), 2 at the moving
 * average of the store house (the layers give up their quantities oldest
 * first, only to keep their counts). Stock that was there before any layer
 * (opening stock) counts as the oldest layer and is made one when goods
 * first leave. Money is kept to the cent: the cost of each part taken is
 * rounded to two places, and a part that empties a layer (or the whole
 * stock, for the average) takes exactly the money left in it, so STOCK,
 * its layers and the movements always add up.
 *
 * Look-ups of one bill's movements or credences name the bill's index
 * alone (GOODS_ID + 0, ACCOUNT_ID + 0 and the like): the engine would
 * otherwise join it with the index of all the goods' movements, or of all
 * the account's credences, and each look-up would cost as much as the
 * goods' whole history. For the same reason the walks over the movements
 * dated after a bill compare the bill id as BILL_ID + 0.
 */

SET TERM ^ ;

/* A movement carries what the back-dated recompute needs of its bill and
   line (see STOCKIO): whoever writes it, posting, the recompute or the
   repair bills, it is filled here from the bill and line as they stand. */
CREATE TRIGGER T_STOCKIO_LINE FOR STOCKIO ACTIVE BEFORE INSERT POSITION 10
AS
DECLARE POSINDEX BIGINT;
BEGIN
  NEW.REDSOURCE = NULL;
  NEW.TYPECODE = NULL;
  NEW.SHOP_ID = NULL;
  NEW.MOVEFROM = NULL;
  NEW.MOVETO = NULL;
  NEW.LINEGOODS = NULL;
  NEW.LINEQTY = NULL;
  NEW.LINEECC = NULL;
  NEW.REDLINE = NULL;
  NEW.LINEBATCH = NULL;
  SELECT B.SPECIAL_ID, UPPER(TRIM(T.CODE_)), COALESCE(B.SRCSHOP_ID, T.SHOP_ID), B.SRCSTOREHOUSE_ID,
         B.DESTSTOREHOUSE_ID
    FROM BILL B
    LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
    WHERE B.ID_ = NEW.BILL_ID
    INTO NEW.REDSOURCE, NEW.TYPECODE, NEW.SHOP_ID, NEW.MOVEFROM, NEW.MOVETO;
  POSINDEX = NULL;
  IF (NEW.BILLDETAIL_ID IS NOT NULL) THEN
    SELECT D.POSINDEX, D.OLDID, D.QTY, D.BASEGOODSID, D.COSTECC, COALESCE(D.SRCSTOREHOUSE_ID, NEW.MOVEFROM),
           COALESCE(D.DESTSTOREHOUSE_ID, NEW.MOVETO), D.BATCH_ID
      FROM BILLDETAIL D
      WHERE D.ID_ = NEW.BILLDETAIL_ID
      INTO POSINDEX, NEW.REDLINE, NEW.LINEQTY, NEW.LINEGOODS, NEW.LINEECC, NEW.MOVEFROM, NEW.MOVETO, NEW.LINEBATCH;
  IF (COALESCE(NEW.REDSOURCE, 0) > 0 AND NEW.REDSOURCE <> NEW.BILL_ID) THEN
  BEGIN
    NEW.LINEORDER = -POSINDEX;
    NEW.LINEKEY = -COALESCE(NEW.REDLINE, NEW.BILLDETAIL_ID);
  END
  ELSE
  BEGIN
    NEW.LINEORDER = POSINDEX;
    NEW.LINEKEY = NEW.BILLDETAIL_ID;
  END
END^

/* A line's batch is set after its movements are written (posting names
   the layer its goods came into, a recompute the layer they come into
   again): the movements, which carry it (STOCKIO.LINEBATCH), take it
   whenever it changes. A line's movements are its bill's, found through
   the bill's index. */
CREATE TRIGGER T_BILLDETAIL_BATCH FOR BILLDETAIL ACTIVE AFTER UPDATE POSITION 10
AS
BEGIN
  IF (NEW.BATCH_ID IS DISTINCT FROM OLD.BATCH_ID) THEN
    UPDATE STOCKIO SET LINEBATCH = NEW.BATCH_ID
      WHERE BILL_ID = NEW.BILL_ID AND BILLDETAIL_ID = NEW.ID_ AND LINEBATCH IS DISTINCT FROM NEW.BATCH_ID;
END^

/* The first day of the open period of a shop: the day after the latest
   month closing that was not reopened, or the DB config's
   'PeromidBeginDate' (a day number, 0 for none) when that is later; null
   when neither is set. Posting refuses bills dated before it. */
CREATE PROCEDURE P_POSTINGPERIODBEGIN (ASHOPID BIGINT)
RETURNS (BEGINDATE DATE)
AS
DECLARE SETTING VARCHAR(200);
DECLARE CLOSED DATE;
BEGIN
  BEGINDATE = NULL;
  SELECT FIRST 1 TRIM(CURVALUE) FROM SYSCONFIG
    WHERE UPPER(NAME_) = 'PEROMIDBEGINDATE' AND SHOPID = :ASHOPID
    INTO :SETTING;
  IF (SETTING SIMILAR TO '[0-9]+([.][0-9]*)?') THEN
    IF (CAST(SETTING AS DOUBLE PRECISION) >= 1) THEN
      BEGINDATE = DATEADD(DAY, CAST(FLOOR(CAST(SETTING AS DOUBLE PRECISION)) AS INTEGER), DATE '1858-11-17');
  SELECT CAST(MAX(H.ENDDATE) AS DATE) FROM MONTHBALANCEHISTORY H
    WHERE H.SHOPID = :ASHOPID AND H.MOTION = 0
      AND NOT EXISTS (SELECT 1 FROM MONTHBALANCEHISTORY U
                      WHERE U.MOTION = 1 AND U.UNBALANCEID = H.ID_)
    INTO :CLOSED;
  IF (CLOSED IS NOT NULL AND (BEGINDATE IS NULL OR CLOSED + 1 > BEGINDATE)) THEN
    BEGINDATE = CLOSED + 1;
END^

/* Adds AQTY base units costing ACOSTSUM (both may be negative) to the
   stock of a goods in a store house, made when missing; the cost price
   follows while the stock is positive and stays the latest one
   otherwise. Money is kept to four places, so that it is the same
   whatever order it was added up in. */
CREATE PROCEDURE P_STOCKADD (AGOODSID BIGINT, ASTOREHOUSEID BIGINT,
  AQTY DOUBLE PRECISION, ACOSTSUM NUMERIC(18, 4))
AS
BEGIN
  UPDATE STOCK SET
    QTY = QTY + :AQTY,
    COSTSUM = CAST(COSTSUM AS NUMERIC(18, 4)) + :ACOSTSUM,
    COSTPRICE = IIF(QTY + :AQTY > 0.0000001, F_COSTPRICE(CAST(COSTSUM AS NUMERIC(18, 4)) + :ACOSTSUM, QTY + :AQTY),
                    COSTPRICE),
    MD_ = CURRENT_TIMESTAMP
    WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, QTY, COSTPRICE, COSTSUM)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ASTOREHOUSEID, :AGOODSID, :AQTY,
              IIF(:AQTY > 0.0000001, F_COSTPRICE(:ACOSTSUM, :AQTY), 0), :ACOSTSUM);
END^

/* The same for one stock layer (batch). With AEMPTYBELOW 1 (the moving
   average taking movements back) a layer the change leaves at or below
   zero is emptied at once, quantity and money, instead of being left below
   zero or with money without goods; a layer already empty that stays so
   is not written. */
CREATE PROCEDURE P_STOCKLAYERADD (ABATCHID BIGINT, AQTY DOUBLE PRECISION, ACOSTSUM NUMERIC(18, 4),
  AEMPTYBELOW SMALLINT = 0)
AS
BEGIN
  UPDATE STOCK_BATCH SET
    QTY = IIF(:AEMPTYBELOW = 1 AND QTY + :AQTY <= 0, 0, QTY + :AQTY),
    COSTSUM = IIF(:AEMPTYBELOW = 1 AND QTY + :AQTY <= 0, 0, CAST(COSTSUM AS NUMERIC(18, 4)) + :ACOSTSUM),
    COSTPRICE = IIF(QTY + :AQTY > 0.0000001, F_COSTPRICE(CAST(COSTSUM AS NUMERIC(18, 4)) + :ACOSTSUM, QTY + :AQTY),
                    COSTPRICE),
    MD_ = CURRENT_TIMESTAMP
    WHERE ID_ = :ABATCHID
      AND (:AEMPTYBELOW = 0 OR QTY + :AQTY > 0 OR COALESCE(QTY, 0) <> 0 OR COALESCE(COSTSUM, 0) <> 0);
END^

/* Sets STOCK.LAYERQTY of a goods in every store house from its layers
   holding goods, and when AHOLD is 0 ends a hold of the count (the
   trigger T_STOCK_BATCH_LAYERQTY keeps it again); AHOLD 1 begins one. */
CREATE PROCEDURE P_STOCKLAYERQTYSET (AGOODSID BIGINT, AHOLD SMALLINT)
AS
DECLARE STORE BIGINT;
DECLARE LQTY DOUBLE PRECISION;
DECLARE DONE INTEGER;
BEGIN
  IF (AHOLD = 1) THEN
  BEGIN
    DONE = RDB$SET_CONTEXT('USER_TRANSACTION', 'QZ_LAYERQTY_HELD', AGOODSID);
    EXIT;
  END
  FOR SELECT STOREHOUSE_ID FROM STOCK WHERE GOODSID = :AGOODSID INTO :STORE DO
  BEGIN
    SELECT COALESCE(SUM(QTY), 0) FROM STOCK_BATCH
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :STORE AND HOLDSGOODS = 1
      INTO :LQTY;
    UPDATE STOCK SET LAYERQTY = :LQTY
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :STORE AND LAYERQTY IS DISTINCT FROM :LQTY;
  END
  DONE = RDB$SET_CONTEXT('USER_TRANSACTION', 'QZ_LAYERQTY_HELD', NULL);
END^

/* Puts AQTY base units costing ACOSTSUM into a store house: into the layer
   ABATCHID when it is one of this goods and store house (goods coming back
   to their batch), otherwise into a new layer dated ALAYERDATE with the
   batch data given, made by the bill AMAKERBILLID. Answers the layer. */
CREATE PROCEDURE P_STOCKPUT (AGOODSID BIGINT, ASTOREHOUSEID BIGINT,
  AQTY DOUBLE PRECISION, ACOSTSUM NUMERIC(18, 4), ALAYERDATE TIMESTAMP,
  ABATCHID BIGINT, ABATCHCODE VARCHAR(200), AMADEDATE TIMESTAMP,
  AOVERDATE TIMESTAMP, AAREA VARCHAR(400), AFACTORYID BIGINT, APARTNERID BIGINT,
  AMAKERBILLID BIGINT = NULL)
RETURNS (BATCHID BIGINT)
AS
BEGIN
  EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, :AQTY, :ACOSTSUM);

  BATCHID = NULL;
  IF (COALESCE(ABATCHID, 0) > 0) THEN
    SELECT ID_ FROM STOCK_BATCH
      WHERE ID_ = :ABATCHID AND GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :BATCHID;
  IF (BATCHID IS NULL) THEN
    INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM,
                             AREA, BATCH_CODE, MADE_DATE, OVER_DATE, FACTORYID, PARTNER_ID, BUYDATE, BILL_ID)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :AGOODSID, :ASTOREHOUSEID, :AQTY,
              IIF(:AQTY > 0.0000001, F_COSTPRICE(:ACOSTSUM, :AQTY), 0), :ACOSTSUM,
              :AAREA, :ABATCHCODE, :AMADEDATE, :AOVERDATE, :AFACTORYID, :APARTNERID,
              COALESCE(:ALAYERDATE, CURRENT_TIMESTAMP), :AMAKERBILLID)
      RETURNING ID_ INTO :BATCHID;
  ELSE
    EXECUTE PROCEDURE P_STOCKLAYERADD(:BATCHID, :AQTY, :ACOSTSUM);
END^

/* The layers of a goods in a store house that hold goods, in the order
   goods leave them: oldest first (ANEWESTFIRST 0) or newest first (1), by
   their dates, then the bill that made them and the order they were made
   in; layers without a date (opening stock) are the oldest. ABOUND, when not null, is where the walk
   starts: the caller knows every layer dated before it (oldest first) or
   after it (newest first) is empty, and undated layers too when walking
   oldest first. Rows come one at a time as the caller takes them, read
   along the layer index without sorting and without the emptied layers,
   so a walk reads only the layers it takes from. ATO, when not null, is
   where an oldest-first walk ends: layers dated after it, or on it of a
   bill after ATOBILL, are not there yet (a recompute leaves the layers
   of later receipts holding their goods until it comes to them,
   P_STOCKREWIND). */
CREATE PROCEDURE P_STOCKLAYERORDER (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, ANEWESTFIRST SMALLINT,
  ABOUND TIMESTAMP, ATO TIMESTAMP = NULL, ATOBILL BIGINT = NULL)
RETURNS (BATCH_ID BIGINT, QTY DOUBLE PRECISION, COSTSUM NUMERIC(18, 4), COSTPRICE DOUBLE PRECISION,
  LAYERDATE TIMESTAMP)
AS
BEGIN
  /* Bounded on both sides: the undated layers first (when the walk
     starts at the oldest), then the dated ones up to ATO, read as one
     range of the index. */
  IF (ATO IS NOT NULL AND ANEWESTFIRST = 0) THEN
  BEGIN
    IF (ABOUND IS NULL) THEN
      FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
          WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BUYDATE IS NULL AND HOLDSGOODS = 1 AND QTY > 0
          ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILL_ID, ID_
          INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
        SUSPEND;
    FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
          AND BUYDATE >= COALESCE(:ABOUND, TIMESTAMP '0001-01-01 00:00:00') AND BUYDATE <= :ATO
          AND HOLDSGOODS = 1 AND QTY > 0 AND (BUYDATE < :ATO OR BILL_ID IS NULL OR BILL_ID <= :ATOBILL)
        ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILL_ID, ID_
        INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
      SUSPEND;
    EXIT;
  END
  /* Without a bound, one walk along the index gives both the undated
     layers and the dated ones in their order: the index keeps nulls before
     every date ascending and after them descending, as ORDER BY does. A
     condition on BUYDATE IS NULL would not narrow the index walk (the
     engine reads every layer holding goods to find the undated ones), so
     it is asked only where a bound leaves no other way. */
  IF (ABOUND IS NULL) THEN
  BEGIN
    IF (ANEWESTFIRST = 0) THEN
      FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
          WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1 AND QTY > 0
          ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILL_ID, ID_
          INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
        SUSPEND;
    ELSE
      FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
          WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1 AND QTY > 0
          ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILL_ID DESC, ID_ DESC
          INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
        SUSPEND;
    EXIT;
  END
  IF (ANEWESTFIRST = 0) THEN
    FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
          AND BUYDATE >= :ABOUND AND HOLDSGOODS = 1 AND QTY > 0
        ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILL_ID, ID_
        INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
      SUSPEND;
  ELSE
  BEGIN
    FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
          AND BUYDATE <= :ABOUND AND HOLDSGOODS = 1 AND QTY > 0
        ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILL_ID DESC, ID_ DESC
        INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
      SUSPEND;
    FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BUYDATE IS NULL AND HOLDSGOODS = 1 AND QTY > 0
        ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILL_ID DESC, ID_ DESC
        INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
      SUSPEND;
  END
END^

/* The layers of a goods in a store house holding goods (with ATO and
   ATOBILL those there by then, as P_STOCKLAYERORDER ends a walk), oldest
   first, each with its share of AAMOUNT by its quantity (PART), the last
   what the others leave: how a change of money is spread over the layers.
   Rows come one at a time as the caller takes them, so a caller may
   change a layer's money before it takes the next. */
CREATE PROCEDURE P_STOCKLAYERSHARES (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, AAMOUNT NUMERIC(18, 4),
  ATO TIMESTAMP = NULL, ATOBILL BIGINT = NULL)
RETURNS (BATCH_ID BIGINT, QTY DOUBLE PRECISION, COSTSUM NUMERIC(18, 4), PART NUMERIC(18, 4))
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE LQTY DOUBLE PRECISION;
DECLARE PASSED DOUBLE PRECISION = 0;
DECLARE REST NUMERIC(18, 4);
BEGIN
  SELECT COALESCE(SUM(QTY), 0) FROM P_STOCKLAYERORDER(:AGOODSID, :ASTOREHOUSEID, 0, NULL, :ATO, :ATOBILL)
    INTO :LQTY;
  REST = AAMOUNT;
  FOR SELECT BATCH_ID, QTY, COSTSUM FROM P_STOCKLAYERORDER(:AGOODSID, :ASTOREHOUSEID, 0, NULL, :ATO, :ATOBILL)
      INTO :BATCH_ID, :QTY, :COSTSUM DO
  BEGIN
    PASSED = PASSED + QTY;
    PART = IIF(PASSED >= LQTY - EPS, REST, F_MONEYSHARE(AAMOUNT, QTY, LQTY));
    REST = REST - PART;
    SUSPEND;
  END
END^

/* At the moving average the layers only count the stock's goods; their
   money together is the stock's, and each holds its goods at the stock's
   price: sets the layers holding goods of a goods in a store house (with
   ATO and ATOBILL those there by then, as P_STOCKLAYERORDER ends a walk)
   to hold ATOTAL together, or, when ATOTAL is null, what they hold now
   changed by ADELTA: each layer its share by its quantity
   (P_STOCKLAYERSHARES). Only the layers whose money changes are written.
   Answers DONE 0 when no layer holds goods (nothing is written). */
CREATE PROCEDURE P_STOCKAVERAGELAYERS (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, ADELTA NUMERIC(18, 4),
  ATO TIMESTAMP = NULL, ATOBILL BIGINT = NULL, ATOTAL NUMERIC(18, 4) = NULL)
RETURNS (DONE SMALLINT)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE LQTY DOUBLE PRECISION;
DECLARE LCOST NUMERIC(18, 4);
DECLARE BID BIGINT;
DECLARE BQTY DOUBLE PRECISION;
DECLARE BCOST NUMERIC(18, 4);
DECLARE PART NUMERIC(18, 4);
BEGIN
  DONE = 0;
  SELECT COALESCE(SUM(QTY), 0), COALESCE(SUM(COSTSUM), 0)
    FROM P_STOCKLAYERORDER(:AGOODSID, :ASTOREHOUSEID, 0, NULL, :ATO, :ATOBILL)
    INTO :LQTY, :LCOST;
  IF (LQTY <= EPS) THEN
    EXIT;
  DONE = 1;
  FOR SELECT BATCH_ID, QTY, COSTSUM, PART
      FROM P_STOCKLAYERSHARES(:AGOODSID, :ASTOREHOUSEID, COALESCE(:ATOTAL, :LCOST + COALESCE(:ADELTA, 0)), :ATO,
                              :ATOBILL)
      INTO :BID, :BQTY, :BCOST, :PART DO
    IF (PART <> BCOST) THEN
      UPDATE STOCK_BATCH SET COSTSUM = :PART, COSTPRICE = F_COSTPRICE(:PART, QTY), MD_ = CURRENT_TIMESTAMP
        WHERE ID_ = :BID;
END^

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
            AND (BUYDATE < :ATO OR BILL_ID IS NULL OR BILL_ID <= :ATOBILL)) L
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

/* Takes AQTY base units of a goods out of a store house by the cost method
   ACOSTECC and answers one row per layer taken from: the layer (null for
   the average and for what goes beyond the stock), the quantity, its cost
   and the layer's date (for the average, that of the last layer that gave
   up goods). Stock without a layer must have been made one
   (P_STOCKOPENINGLAYER). Goods taken beyond the stock leave at the store
   house's latest cost price and make the stock negative; a batch (method
   3) must be named and must hold the quantity. ABOUND is where the walk
   over the layers may start (P_STOCKLAYERORDER). At the average, AMONEY
   (when not null) is the money the goods take instead of the average's.
   ASTOCKQTY, when not null, is the stock's quantity as a caller keeps it
   (with ASTOCKCOST its money and ASTOCKPRICE its cost price): the stock
   row is then neither read nor written, and the caller takes each row's
   quantity and money off the stock it keeps. ATO and ATOBILL end an
   oldest-first walk (P_STOCKLAYERORDER). */
CREATE PROCEDURE P_STOCKTAKE (AGOODSID BIGINT, ASTOREHOUSEID BIGINT,
  AQTY DOUBLE PRECISION, ACOSTECC SMALLINT, ABATCHID BIGINT, ABOUND TIMESTAMP,
  AMONEY NUMERIC(18, 4) = NULL, ASTOCKQTY DOUBLE PRECISION = NULL, ASTOCKCOST NUMERIC(18, 4) = NULL,
  ASTOCKPRICE DOUBLE PRECISION = NULL, ATO TIMESTAMP = NULL, ATOBILL BIGINT = NULL)
RETURNS (BATCH_ID BIGINT, QTY DOUBLE PRECISION, COSTSUM NUMERIC(18, 4), LAYERDATE TIMESTAMP)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE SQTY DOUBLE PRECISION = 0;
DECLARE SCOST NUMERIC(18, 4) = 0;
DECLARE SPRICE DOUBLE PRECISION = 0;
DECLARE REST DOUBLE PRECISION;
DECLARE BID BIGINT;
DECLARE BQTY DOUBLE PRECISION;
DECLARE BCOST NUMERIC(18, 4);
DECLARE BPRICE DOUBLE PRECISION;
DECLARE BDATE TIMESTAMP;
DECLARE TAKE DOUBLE PRECISION;
DECLARE C NUMERIC(18, 4);
DECLARE LC NUMERIC(18, 4);
DECLARE TAKENMONEY NUMERIC(18, 4);
DECLARE LASTBID BIGINT;
DECLARE LASTCOST NUMERIC(18, 4);
DECLARE LASTDONE SMALLINT;
DECLARE GNAME VARCHAR(200);
BEGIN
  IF (ASTOCKQTY IS NULL) THEN
    SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0) FROM STOCK
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :SQTY, :SCOST, :SPRICE;
  ELSE
  BEGIN
    SQTY = ASTOCKQTY;
    SCOST = COALESCE(ASTOCKCOST, 0);
    SPRICE = COALESCE(ASTOCKPRICE, 0);
  END

  REST = AQTY;
  IF (ACOSTECC = 3) THEN
  BEGIN
    SELECT NAME_ FROM GOODS WHERE ID_ = :AGOODSID INTO :GNAME;
    IF (COALESCE(ABATCHID, 0) <= 0) THEN
      EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”按批次计价，出库时必须指定批次！';
    SELECT ID_, COALESCE(QTY, 0), COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
      WHERE ID_ = :ABATCHID AND GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :BID, :BQTY, :BCOST, :BPRICE, :BDATE;
    IF (BID IS NULL) THEN
      EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”指定的批次不在出库仓库中！';
    IF (BQTY < AQTY - EPS) THEN
      EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”指定批次的库存不足！';
    C = IIF(ABS(BQTY - AQTY) <= EPS, BCOST, F_MONEYSHARE(BCOST, AQTY, BQTY));
    EXECUTE PROCEDURE P_STOCKLAYERADD(:BID, -:AQTY, -:C);
    IF (ASTOCKQTY IS NULL) THEN
      EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, -:AQTY, -:C);
    BATCH_ID = BID;
    QTY = AQTY;
    COSTSUM = C;
    LAYERDATE = BDATE;
    SUSPEND;
    EXIT;
  END

  IF (ACOSTECC NOT IN (0, 1)) THEN
  BEGIN
    /* Moving average: the cost is the store house's; the layers give up
       their quantities oldest first and together the same money, so that
       they keep holding the stock's money: a layer emptied gives all it
       has, a part its own price, and the layer the walk stops at (or the
       next one holding goods) takes what that leaves over. */
    IF (AMONEY IS NOT NULL) THEN
      C = AMONEY;
    ELSE IF (SQTY > EPS) THEN
      C = IIF(ABS(SQTY - AQTY) <= EPS, SCOST, F_MONEYSHARE(SCOST, AQTY, SQTY));
    ELSE
      C = F_MONEYOF(AQTY, SPRICE);
    LAYERDATE = NULL;
    TAKENMONEY = 0;
    LASTBID = NULL;
    FOR SELECT BATCH_ID, QTY, COSTSUM, COSTPRICE, LAYERDATE
        FROM P_STOCKLAYERORDER(:AGOODSID, :ASTOREHOUSEID, 0, :ABOUND, :ATO, :ATOBILL)
        INTO :BID, :BQTY, :BCOST, :BPRICE, :BDATE DO
    BEGIN
      IF (REST <= EPS) THEN
      BEGIN
        LASTBID = BID;
        LASTCOST = BCOST;
        LEAVE;
      END
      TAKE = IIF(BQTY < REST, BQTY, REST);
      LC = IIF(ABS(BQTY - TAKE) <= EPS, BCOST, F_MONEYSHARE(BCOST, TAKE, BQTY));
      EXECUTE PROCEDURE P_STOCKLAYERADD(:BID, -:TAKE, -:LC);
      TAKENMONEY = TAKENMONEY + LC;
      REST = REST - TAKE;
      LAYERDATE = BDATE;
      IF (ABS(BQTY - TAKE) > EPS) THEN
      BEGIN
        LASTBID = BID;
        LASTCOST = BCOST - LC;
      END
      IF (REST <= EPS AND LASTBID IS NOT NULL) THEN
        LEAVE;
    END
    /* The layer it stops at takes the difference while that leaves it
       money of its goods' sign; otherwise (layers bought at prices far
       apart, a purchase dated before the goods taken) the layers left hold
       the stock's money at its price, none of them below zero. */
    IF (LASTBID IS NOT NULL AND TAKENMONEY <> C) THEN
    BEGIN
      IF (LASTCOST + TAKENMONEY - C >= 0) THEN
        EXECUTE PROCEDURE P_STOCKLAYERADD(:LASTBID, 0, :TAKENMONEY - :C);
      ELSE
        EXECUTE PROCEDURE P_STOCKAVERAGELAYERS(:AGOODSID, :ASTOREHOUSEID, :TAKENMONEY - :C, :ATO, :ATOBILL)
          RETURNING_VALUES :LASTDONE;
    END
    IF (ASTOCKQTY IS NULL) THEN
      EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, -:AQTY, -:C);
    BATCH_ID = NULL;
    QTY = AQTY;
    COSTSUM = C;
    SUSPEND;
    EXIT;
  END

  /* First in first out (0) or last in first out (1). */
  FOR SELECT BATCH_ID, QTY, COSTSUM, COSTPRICE, LAYERDATE
      FROM P_STOCKLAYERORDER(:AGOODSID, :ASTOREHOUSEID, IIF(:ACOSTECC = 1, 1, 0), :ABOUND, :ATO, :ATOBILL)
      INTO :BID, :BQTY, :BCOST, :BPRICE, :BDATE DO
  BEGIN
    TAKE = IIF(BQTY < REST, BQTY, REST);
    C = IIF(ABS(BQTY - TAKE) <= EPS, BCOST, F_MONEYSHARE(BCOST, TAKE, BQTY));
    EXECUTE PROCEDURE P_STOCKLAYERADD(:BID, -:TAKE, -:C);
    IF (ASTOCKQTY IS NULL) THEN
      EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, -:TAKE, -:C);
    BATCH_ID = BID;
    QTY = TAKE;
    COSTSUM = C;
    LAYERDATE = BDATE;
    SUSPEND;
    REST = REST - TAKE;
    SPRICE = BPRICE;
    IF (REST <= EPS) THEN
      LEAVE;
  END
  IF (REST > EPS) THEN
  BEGIN
    C = F_MONEYOF(REST, SPRICE);
    IF (ASTOCKQTY IS NULL) THEN
      EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, -:REST, -:C);
    BATCH_ID = NULL;
    QTY = REST;
    COSTSUM = C;
    LAYERDATE = NULL;
    SUSPEND;
  END
END^

/* Takes AQTY base units of a goods out of a store house for a line of a
   bill (P_STOCKTAKE) and writes a movement dated ABILLDATE for each layer
   taken from; answers the parts as P_STOCKTAKE does. */
CREATE PROCEDURE P_STOCKOUT (ABILLID BIGINT, ADETAILID BIGINT, AGOODSID BIGINT, ASTOREHOUSEID BIGINT,
  AQTY DOUBLE PRECISION, ACOSTECC SMALLINT, ABATCHID BIGINT, ABILLDATE TIMESTAMP, ABOUND TIMESTAMP,
  ATO TIMESTAMP = NULL, ATOBILL BIGINT = NULL)
RETURNS (BATCH_ID BIGINT, QTY DOUBLE PRECISION, COSTSUM NUMERIC(18, 4), LAYERDATE TIMESTAMP)
AS
BEGIN
  FOR SELECT BATCH_ID, QTY, COSTSUM, LAYERDATE
      FROM P_STOCKTAKE(:AGOODSID, :ASTOREHOUSEID, :AQTY, :ACOSTECC, :ABATCHID, :ABOUND, NULL, NULL, NULL, NULL,
                       :ATO, :ATOBILL)
      INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE DO
  BEGIN
    INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                         COSTPRICE, COSTSUM, BILLDATE)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILLID, :ADETAILID, :AGOODSID, :ASTOREHOUSEID, :BATCH_ID, -:QTY,
              :COSTSUM / :QTY, -:COSTSUM, :ABILLDATE);
    SUSPEND;
  END
END^

/* What a unit of a line's goods coming in without a cost of its own
   (goods found, taken back) costs: the store house's cost price of the
   goods now, times ARATE base units a unit. The checks before posting
   write it into such lines (P_WRITECOST), and posting does the same with
   those that come without it, before a back-dated bill takes the later
   movements back, so that both ways value them alike. */
CREATE PROCEDURE P_INCOMINGCOSTPRICE (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, ARATE DOUBLE PRECISION)
RETURNS (UNITCOST DOUBLE PRECISION)
AS
BEGIN
  SELECT COALESCE(MAX(COSTPRICE), 0) * IIF(COALESCE(:ARATE, 0) = 0, 1, :ARATE) FROM STOCK
    WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    INTO :UNITCOST;
END^

/* Brings AQTY base units costing ACOSTSUM into a store house for a line
   of a bill and writes its movements dated ABILLDATE. Goods that come into
   a negative stock fill it first: the part that fills it leaves no layer,
   and the money the goods taken beyond the stock were booked at is what
   that part now costs in the stock (a movement of no quantity carries the
   difference, FILLDIFF, which the caller books to the cost of sales); only
   what stays above zero goes into a layer (ABATCHID: the line's own layer
   again, or goods coming back to their batch; otherwise a new one dated
   ALAYERDATE with the batch data given), which is made even when nothing
   stays (empty). Answers the layer and the difference: the receipt's cost
   of the filling part less the money it took off the negative stock. */
CREATE PROCEDURE P_STOCKRECEIVE (ABILLID BIGINT, ADETAILID BIGINT, AGOODSID BIGINT, ASTOREHOUSEID BIGINT,
  AQTY DOUBLE PRECISION, ACOSTSUM NUMERIC(18, 4), ABILLDATE TIMESTAMP, ALAYERDATE TIMESTAMP,
  ABATCHID BIGINT, ABATCHCODE VARCHAR(200), AMADEDATE TIMESTAMP, AOVERDATE TIMESTAMP,
  AAREA VARCHAR(400), AFACTORYID BIGINT, APARTNERID BIGINT)
RETURNS (BATCHID BIGINT, FILLDIFF NUMERIC(18, 4))
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE SQTY DOUBLE PRECISION = 0;
DECLARE SCOST NUMERIC(18, 4) = 0;
DECLARE FILLQTY DOUBLE PRECISION = 0;
DECLARE FILLCOST NUMERIC(18, 4) = 0;
DECLARE HOLECOST NUMERIC(18, 4) = 0;
BEGIN
  BATCHID = NULL;
  FILLDIFF = 0;
  SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0) FROM STOCK
    WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    INTO :SQTY, :SCOST;
  IF (SQTY < -EPS AND AQTY > EPS) THEN
  BEGIN
    FILLQTY = IIF(-SQTY < AQTY, -SQTY, AQTY);
    IF (ABS(FILLQTY - AQTY) <= EPS) THEN
    BEGIN
      FILLQTY = AQTY;
      FILLCOST = ACOSTSUM;
    END
    ELSE
      FILLCOST = F_MONEYSHARE(ACOSTSUM, FILLQTY, AQTY);
    HOLECOST = IIF(ABS(FILLQTY + SQTY) <= EPS, -SCOST, F_MONEYSHARE(-SCOST, FILLQTY, -SQTY));
    FILLDIFF = FILLCOST - HOLECOST;
    EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, :FILLQTY, :HOLECOST);
    INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                         COSTPRICE, COSTSUM, BILLDATE)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILLID, :ADETAILID, :AGOODSID, :ASTOREHOUSEID, NULL, :FILLQTY,
              :FILLCOST / :FILLQTY, :FILLCOST, :ABILLDATE);
    IF (FILLDIFF <> 0) THEN
      INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                           COSTPRICE, COSTSUM, BILLDATE)
        VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILLID, :ADETAILID, :AGOODSID, :ASTOREHOUSEID, NULL, 0,
                0, -:FILLDIFF, :ABILLDATE);
  END
  IF (AQTY - FILLQTY <= EPS) THEN
  BEGIN
    /* All of it filled the shortfall: the line still gets its layer,
       empty, so that it keeps its place among the layers of its day when
       it is computed again and fills less. */
    IF (COALESCE(ABATCHID, 0) > 0) THEN
      SELECT ID_ FROM STOCK_BATCH WHERE ID_ = :ABATCHID AND GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
        INTO :BATCHID;
    IF (BATCHID IS NULL) THEN
      INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM, AREA, BATCH_CODE, MADE_DATE,
                               OVER_DATE, FACTORYID, PARTNER_ID, BUYDATE, BILL_ID)
        VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :AGOODSID, :ASTOREHOUSEID, 0, IIF(:AQTY > :EPS, F_COSTPRICE(:ACOSTSUM, :AQTY), 0),
                0, :AAREA, :ABATCHCODE, :AMADEDATE, :AOVERDATE, :AFACTORYID, :APARTNERID,
                COALESCE(:ALAYERDATE, CURRENT_TIMESTAMP), :ABILLID)
        RETURNING ID_ INTO :BATCHID;
  END
  ELSE
  BEGIN
    EXECUTE PROCEDURE P_STOCKPUT(:AGOODSID, :ASTOREHOUSEID, :AQTY - :FILLQTY, :ACOSTSUM - :FILLCOST,
                                 :ALAYERDATE, :ABATCHID, :ABATCHCODE, :AMADEDATE, :AOVERDATE, :AAREA,
                                 :AFACTORYID, :APARTNERID, :ABILLID)
      RETURNING_VALUES :BATCHID;
    INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                         COSTPRICE, COSTSUM, BILLDATE)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILLID, :ADETAILID, :AGOODSID, :ASTOREHOUSEID, :BATCHID,
              :AQTY - :FILLQTY, (:ACOSTSUM - :FILLCOST) / (:AQTY - :FILLQTY), :ACOSTSUM - :FILLCOST, :ABILLDATE);
  END
END^

/* Takes goods that came into a store house out again (the red word of a
   receipt): AQTY base units that came in costing AMONEY into the layer
   ABATCHID (null: goods that filled a shortfall). They are taken back as
   far as the stock still holds them: out of their own layer first, as far
   as it holds goods, at its cost (not at the average, whose layers only
   count the stock); then out of what else the stock holds by the cost
   method ACOSTECC, from ABOUND on as P_STOCKTAKE takes them (at the
   average, at the money the goods came in with while the stock holds them
   all and keeps no money below zero, otherwise at the average; goods of a
   batch that no longer holds them are refused); and what the stock cannot
   give back becomes a shortfall at the money it came in with, as goods
   taken beyond the stock are kept. Answers one row per part as P_STOCKTAKE
   does, WALKED 1 for the parts the cost method's walk took. Stock without
   a layer must have been made one (P_STOCKOPENINGLAYER). ATO and ATOBILL
   end the walk (P_STOCKLAYERORDER). */
CREATE PROCEDURE P_STOCKGIVEBACK (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, AQTY DOUBLE PRECISION,
  AMONEY NUMERIC(18, 4), ABATCHID BIGINT, ACOSTECC SMALLINT, ABOUND TIMESTAMP, ATO TIMESTAMP = NULL,
  ATOBILL BIGINT = NULL)
RETURNS (BATCH_ID BIGINT, QTY DOUBLE PRECISION, COSTSUM NUMERIC(18, 4), LAYERDATE TIMESTAMP, WALKED SMALLINT)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE REST DOUBLE PRECISION;
DECLARE RESTMONEY NUMERIC(18, 4);
DECLARE BQTY DOUBLE PRECISION = 0;
DECLARE BCOST NUMERIC(18, 4) = 0;
DECLARE BPRICE DOUBLE PRECISION = 0;
DECLARE BDATE TIMESTAMP;
DECLARE T DOUBLE PRECISION;
DECLARE SHARE NUMERIC(18, 4);
DECLARE SQTY DOUBLE PRECISION = 0;
DECLARE SCOST NUMERIC(18, 4) = 0;
DECLARE C NUMERIC(18, 4);
DECLARE GNAME VARCHAR(200);
BEGIN
  REST = AQTY;
  RESTMONEY = AMONEY;
  IF (ACOSTECC <> 2 AND ABATCHID IS NOT NULL) THEN
  BEGIN
    SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
      WHERE ID_ = :ABATCHID AND GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :BQTY, :BCOST, :BPRICE, :BDATE;
    IF (BQTY > EPS) THEN
    BEGIN
      T = IIF(BQTY < REST, BQTY, REST);
      C = IIF(ABS(BQTY - T) <= EPS, BCOST, F_MONEYSHARE(BCOST, T, BQTY));
      EXECUTE PROCEDURE P_STOCKLAYERADD(:ABATCHID, -:T, -:C);
      EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, -:T, -:C);
      SHARE = IIF(ABS(REST - T) <= EPS, RESTMONEY, F_MONEYSHARE(RESTMONEY, T, REST));
      REST = REST - T;
      RESTMONEY = RESTMONEY - SHARE;
      BATCH_ID = ABATCHID;
      QTY = T;
      COSTSUM = C;
      LAYERDATE = BDATE;
      WALKED = 0;
      SUSPEND;
    END
  END
  IF (REST > EPS) THEN
    SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0) FROM STOCK
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :SQTY, :SCOST;
  IF (REST > EPS AND SQTY > EPS) THEN
  BEGIN
    IF (ACOSTECC = 3) THEN
    BEGIN
      SELECT NAME_ FROM GOODS WHERE ID_ = :AGOODSID INTO :GNAME;
      EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”指定批次的库存不足！';
    END
    T = IIF(SQTY < REST, SQTY, REST);
    SHARE = IIF(ABS(REST - T) <= EPS, RESTMONEY, F_MONEYSHARE(RESTMONEY, T, REST));
    C = NULL;
    IF (ACOSTECC = 2) THEN
      C = IIF(ABS(SQTY - T) <= EPS, SCOST, IIF(SCOST - SHARE >= 0, SHARE, NULL));
    WALKED = 1;
    FOR SELECT BATCH_ID, QTY, COSTSUM, LAYERDATE
        FROM P_STOCKTAKE(:AGOODSID, :ASTOREHOUSEID, :T, :ACOSTECC, NULL, :ABOUND, :C, NULL, NULL, NULL, :ATO,
                         :ATOBILL)
        INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE DO
      SUSPEND;
    REST = REST - T;
    RESTMONEY = RESTMONEY - SHARE;
  END
  IF (REST > EPS) THEN
  BEGIN
    EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, -:REST, -:RESTMONEY);
    BATCH_ID = NULL;
    QTY = REST;
    COSTSUM = RESTMONEY;
    LAYERDATE = NULL;
    WALKED = 0;
    SUSPEND;
  END
END^

/* The red word of a bill's line that brought goods into a store house:
   the goods its movements there (ASOURCELINE of the bill ASOURCEBILLID)
   brought in go out again for the copy's line ADETAILID of the bill
   ABILLID (P_STOCKGIVEBACK), each layer they made the last first, then
   what filled a shortfall, at the money it took off the shortfall; the
   copy's movements are written dated ABILLDATE. ABOUND is where the cost
   method's walk may start. Answers the money that left the stock
   (OUTSUM), the money the source's movements brought in (SOURCESUM), and
   for the methods taking the oldest layers first the date of the last
   layer the walk took from (WALKDATE; null when none). ATO and ATOBILL
   end the walk (P_STOCKLAYERORDER). */
CREATE PROCEDURE P_STOCKREDWORDOUT (ABILLID BIGINT, ADETAILID BIGINT, ASOURCEBILLID BIGINT, ASOURCELINE BIGINT,
  AGOODSID BIGINT, ASTOREHOUSEID BIGINT, ACOSTECC SMALLINT, ABILLDATE TIMESTAMP, ABOUND TIMESTAMP,
  ATO TIMESTAMP = NULL, ATOBILL BIGINT = NULL)
RETURNS (OUTSUM NUMERIC(18, 4), SOURCESUM NUMERIC(18, 4), WALKDATE TIMESTAMP)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE FILLQTY DOUBLE PRECISION;
DECLARE FILLCOST NUMERIC(18, 4);
DECLARE SBATCH BIGINT;
DECLARE SQTY DOUBLE PRECISION;
DECLARE SCOST NUMERIC(18, 4);
DECLARE TBATCH BIGINT;
DECLARE TQTY DOUBLE PRECISION;
DECLARE TCOST NUMERIC(18, 4);
DECLARE TDATE TIMESTAMP;
DECLARE TWALKED SMALLINT;
DECLARE BOUND TIMESTAMP;
BEGIN
  OUTSUM = 0;
  WALKDATE = NULL;
  BOUND = ABOUND;
  SELECT COALESCE(SUM(COSTSUM), 0), COALESCE(SUM(IIF(BATCH_ID IS NULL, QTY, 0)), 0),
         COALESCE(SUM(IIF(BATCH_ID IS NULL, COSTSUM, 0)), 0)
    FROM STOCKIO
    WHERE BILL_ID = :ASOURCEBILLID AND BILLDETAIL_ID = :ASOURCELINE AND GOODS_ID + 0 = :AGOODSID
      AND STOREHOUSE_ID + 0 = :ASTOREHOUSEID
    INTO :SOURCESUM, :FILLQTY, :FILLCOST;
  /* The layers' parts, the last first, then the filled shortfall. */
  FOR SELECT P.BATCH_ID, P.QTY, P.COSTSUM FROM (
        SELECT BATCH_ID, QTY, COSTSUM, ID_ AS K FROM STOCKIO
          WHERE BILL_ID = :ASOURCEBILLID AND BILLDETAIL_ID = :ASOURCELINE AND GOODS_ID + 0 = :AGOODSID
            AND STOREHOUSE_ID + 0 = :ASTOREHOUSEID AND BATCH_ID IS NOT NULL AND QTY > 0
        UNION ALL
        SELECT CAST(NULL AS BIGINT), CAST(:FILLQTY AS DOUBLE PRECISION), CAST(:FILLCOST AS DOUBLE PRECISION),
               CAST(-1 AS BIGINT)
          FROM RDB$DATABASE WHERE :FILLQTY > :EPS) P
      ORDER BY P.K DESC
      INTO :SBATCH, :SQTY, :SCOST DO
    FOR SELECT BATCH_ID, QTY, COSTSUM, LAYERDATE, WALKED
        FROM P_STOCKGIVEBACK(:AGOODSID, :ASTOREHOUSEID, :SQTY, :SCOST, :SBATCH, :ACOSTECC, :BOUND, :ATO, :ATOBILL)
        INTO :TBATCH, :TQTY, :TCOST, :TDATE, :TWALKED DO
    BEGIN
      INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                           COSTPRICE, COSTSUM, BILLDATE)
        VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILLID, :ADETAILID, :AGOODSID, :ASTOREHOUSEID, :TBATCH, -:TQTY,
                :TCOST / :TQTY, -:TCOST, :ABILLDATE);
      OUTSUM = OUTSUM + TCOST;
      IF (TWALKED = 1 AND ACOSTECC IN (0, 2) AND TDATE IS NOT NULL) THEN
      BEGIN
        WALKDATE = TDATE;
        BOUND = TDATE;
      END
    END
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

/* Writes one credence row of a bill: AAMOUNT on the debit (ASIGN 1) or
   credit (ASIGN -1) side of the account AACCOUNTID, and adds it to the
   account's amounts of the period. Rows of accounts 1131 and 2121 carry the
   change of the partner's receivable or payable. Nothing is written for an
   amount of 0. The caller rolls the accounts up afterwards. */
CREATE PROCEDURE P_WRITECREDENCE (ABILLID BIGINT, ASHOPID BIGINT, AACCOUNTID BIGINT,
  APARTNERID BIGINT, AAMOUNT NUMERIC(18, 4), ASIGN SMALLINT, ABILLCODE VARCHAR(200))
AS
DECLARE D NUMERIC(18, 4);
DECLARE C NUMERIC(18, 4);
DECLARE DIRECTION INTEGER;
DECLARE ACODE VARCHAR(200);
BEGIN
  IF (COALESCE(AAMOUNT, 0) = 0) THEN
    EXIT;
  SELECT DIRECTION, CODE_ FROM ACCOUNT WHERE ID_ = :AACCOUNTID INTO :DIRECTION, :ACODE;
  IF (DIRECTION IS NULL) THEN
    EXCEPTION E_QZ_ERROR '过账科目不存在！';
  IF (EXISTS (SELECT 1 FROM ACCOUNT WHERE PARENT_ID = :AACCOUNTID AND ID_ <> :AACCOUNTID)) THEN
    EXCEPTION E_QZ_ERROR '科目“' || ACODE || '”有下级科目，只能过账到末级科目！';
  D = IIF(ASIGN = 1, AAMOUNT, 0);
  C = IIF(ASIGN = 1, 0, AAMOUNT);
  INSERT INTO CREDENCE (ID_, CODE_, SHOP_ID, BILL_ID, ACCOUNT_ID, PARTNER_ID, DEBIT, CREDIT,
                        DELTASUM, PARTNERRECIEVE, PARTNERPAY, ISCHECKED)
    VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), LEFT(:ABILLCODE, 40), :ASHOPID, :ABILLID, :AACCOUNTID,
            :APARTNERID, :D, :C, (:D - :C) * :DIRECTION,
            IIF(:ACODE = '1131', :D - :C, 0), IIF(:ACODE = '2121', :C - :D, 0), 0);
  UPDATE ACCOUNT SET DEBIT = COALESCE(DEBIT, 0) + :D, CREDIT = COALESCE(CREDIT, 0) + :C,
      MD_ = CURRENT_TIMESTAMP
    WHERE ID_ = :AACCOUNTID;
END^

/* Writes AAMOUNT of a bill on the debit (ASIGN 1) or credit (-1) side of
   the account with the code ACODE, a negative amount on the other side
   (P_WRITECREDENCE). An account with sub-accounts (营业费用 5501 with
   运输费 550101 ...) takes it on its first sub-account by code. */
CREATE PROCEDURE P_WRITECREDENCEBYCODE (ABILLID BIGINT, ASHOPID BIGINT, ACODE VARCHAR(200),
  APARTNERID BIGINT, AAMOUNT NUMERIC(18, 4), ASIGN SMALLINT, ABILLCODE VARCHAR(200))
AS
DECLARE AID BIGINT;
BEGIN
  IF (COALESCE(AAMOUNT, 0) = 0) THEN
    EXIT;
  SELECT ID_ FROM ACCOUNT WHERE CODE_ = :ACODE AND SHOP_ID = :ASHOPID INTO :AID;
  IF (AID IS NULL) THEN
    EXCEPTION E_QZ_ERROR '科目“' || COALESCE(ACODE, '') || '”不存在！';
  WHILE (EXISTS (SELECT 1 FROM ACCOUNT WHERE PARENT_ID = :AID AND ID_ <> :AID)) DO
    SELECT FIRST 1 ID_ FROM ACCOUNT WHERE PARENT_ID = :AID AND ID_ <> :AID ORDER BY CODE_ INTO :AID;
  IF (AAMOUNT < 0) THEN
    EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :ASHOPID, :AID, :APARTNERID, -:AAMOUNT, -:ASIGN, :ABILLCODE);
  ELSE
    EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :ASHOPID, :AID, :APARTNERID, :AAMOUNT, :ASIGN, :ABILLCODE);
END^

/* The partner of a bill whose credences name 1131 or 2121 directly (an
   accounting voucher, or its red-word copy) takes over what they change
   of its receivable and payable. */
CREATE PROCEDURE P_PARTNERFROMCREDENCES (ABILLID BIGINT, ASHOPID BIGINT, APARTNERID BIGINT)
AS
DECLARE R NUMERIC(18, 4);
DECLARE P NUMERIC(18, 4);
BEGIN
  IF (COALESCE(APARTNERID, 0) <= 0) THEN
    EXIT;
  SELECT COALESCE(SUM(PARTNERRECIEVE), 0), COALESCE(SUM(PARTNERPAY), 0) FROM CREDENCE
    WHERE BILL_ID = :ABILLID
    INTO :R, :P;
  IF (R = 0 AND P = 0) THEN
    EXIT;
  IF (NOT EXISTS (SELECT 1 FROM PARTNERFINACIAL WHERE PARTNER_ID = :APARTNERID AND SHOP_ID = :ASHOPID)) THEN
    INSERT INTO PARTNERFINACIAL (ID_, SHOP_ID, PARTNER_ID)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ASHOPID, :APARTNERID);
  UPDATE PARTNERFINACIAL SET
      RECIEVE = COALESCE(RECIEVE, 0) + :R,
      PAY = COALESCE(PAY, 0) + :P,
      REMAIN = COALESCE(INIREMAIN, 0) + COALESCE(RECIEVE, 0) + :R - COALESCE(PAY, 0) - :P,
      MD_ = CURRENT_TIMESTAMP
    WHERE PARTNER_ID = :APARTNERID AND SHOP_ID = :ASHOPID;
END^

/* Adds AAMOUNT to what the shop owes a partner (the carrier of a bill's
   freight), making its row when missing. */
CREATE PROCEDURE P_PARTNERPAYADD (APARTNERID BIGINT, ASHOPID BIGINT, AAMOUNT NUMERIC(18, 4))
AS
BEGIN
  IF (COALESCE(APARTNERID, 0) <= 0 OR COALESCE(AAMOUNT, 0) = 0) THEN
    EXIT;
  IF (NOT EXISTS (SELECT 1 FROM PARTNERFINACIAL WHERE PARTNER_ID = :APARTNERID AND SHOP_ID = :ASHOPID)) THEN
    INSERT INTO PARTNERFINACIAL (ID_, SHOP_ID, PARTNER_ID)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ASHOPID, :APARTNERID);
  UPDATE PARTNERFINACIAL SET
      PAY = COALESCE(PAY, 0) + :AAMOUNT,
      REMAIN = COALESCE(INIREMAIN, 0) + COALESCE(RECIEVE, 0) - COALESCE(PAY, 0) - :AAMOUNT,
      MD_ = CURRENT_TIMESTAMP
    WHERE PARTNER_ID = :APARTNERID AND SHOP_ID = :ASHOPID;
END^

/* Changes the cost a bill wrote on one side of an account by AAMOUNT:
   its first credence row on that side (ASIGN 1 debit, -1 credit) of the
   account, or a new row when it has none, and the account's amounts of
   the period. The caller rolls the accounts up afterwards. */
CREATE PROCEDURE P_ADJUSTCREDENCE (ABILLID BIGINT, AACCOUNTID BIGINT, AAMOUNT NUMERIC(18, 4),
  ASIGN SMALLINT)
AS
DECLARE D NUMERIC(18, 4);
DECLARE C NUMERIC(18, 4);
DECLARE DIRECTION INTEGER;
DECLARE CID BIGINT;
DECLARE SHOPID BIGINT;
DECLARE PARTNERID BIGINT;
DECLARE BCODE VARCHAR(200);
BEGIN
  IF (COALESCE(AAMOUNT, 0) = 0) THEN
    EXIT;
  /* Found by the bill alone: the account's index (or the key order) would
     walk every credence of the account. */
  SELECT FIRST 1 ID_ FROM CREDENCE
    WHERE BILL_ID = :ABILLID AND ACCOUNT_ID + 0 = :AACCOUNTID
      AND IIF(:ASIGN = 1, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0)) <> 0
    ORDER BY ID_ + 0
    INTO :CID;
  IF (CID IS NULL) THEN
  BEGIN
    SELECT COALESCE(SRCSHOP_ID, 2), PARTNER_ID, CODE_ FROM BILL WHERE ID_ = :ABILLID
      INTO :SHOPID, :PARTNERID, :BCODE;
    EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :SHOPID, :AACCOUNTID, :PARTNERID, :AAMOUNT, :ASIGN, :BCODE);
    EXIT;
  END
  SELECT DIRECTION FROM ACCOUNT WHERE ID_ = :AACCOUNTID INTO :DIRECTION;
  D = IIF(ASIGN = 1, AAMOUNT, 0);
  C = IIF(ASIGN = 1, 0, AAMOUNT);
  UPDATE CREDENCE SET DEBIT = COALESCE(DEBIT, 0) + :D, CREDIT = COALESCE(CREDIT, 0) + :C,
      DELTASUM = COALESCE(DELTASUM, 0) + (:D - :C) * :DIRECTION, MD_ = CURRENT_TIMESTAMP
    WHERE ID_ = :CID;
  UPDATE ACCOUNT SET DEBIT = COALESCE(DEBIT, 0) + :D, CREDIT = COALESCE(CREDIT, 0) + :C,
      MD_ = CURRENT_TIMESTAMP
    WHERE ID_ = :AACCOUNTID;
END^

/* For P_STOCKREPLAY: goods of a bill that fill a negative stock now cost
   ADELTA more beyond the money the stock's shortfall was booked at: the
   bill's cost of sales (5401) and stock (1243) credences follow. */
CREATE PROCEDURE P_FILLDIFFCHANGED (ABILLID BIGINT, ASHOPID BIGINT, ADELTA NUMERIC(18, 4))
AS
DECLARE AID BIGINT;
BEGIN
  IF (COALESCE(ADELTA, 0) = 0) THEN
    EXIT;
  SELECT ID_ FROM ACCOUNT WHERE CODE_ = '5401' AND SHOP_ID = :ASHOPID INTO :AID;
  EXECUTE PROCEDURE P_ADJUSTCREDENCE(:ABILLID, :AID, :ADELTA, 1);
  SELECT ID_ FROM ACCOUNT WHERE CODE_ = '1243' AND SHOP_ID = :ASHOPID INTO :AID;
  EXECUTE PROCEDURE P_ADJUSTCREDENCE(:ABILLID, :AID, :ADELTA, -1);
END^

/* For P_STOCKREPLAY: AQTY base units came into the layer ABATCHID (or
   into the stock without a layer, ABATCHID null). Answers where the
   oldest-first walks must now start (AOLDESTOPEN moved back to the
   layer's date; null: from the oldest) and whether stock may now be
   outside the layers, to be made one before goods next leave
   (AUNLAYERED): goods without a layer, or a layer that was below zero. */
CREATE PROCEDURE P_STOCKREOPENED (ABATCHID BIGINT, AQTY DOUBLE PRECISION, AOLDESTOPEN TIMESTAMP,
  AUNLAYERED SMALLINT)
RETURNS (OLDESTOPEN TIMESTAMP, UNLAYERED SMALLINT)
AS
DECLARE LAYERDATE TIMESTAMP;
DECLARE LAYERQTY DOUBLE PRECISION;
BEGIN
  OLDESTOPEN = AOLDESTOPEN;
  UNLAYERED = AUNLAYERED;
  IF (ABATCHID IS NULL) THEN
  BEGIN
    UNLAYERED = 1;
    EXIT;
  END
  SELECT BUYDATE, COALESCE(QTY, 0) FROM STOCK_BATCH WHERE ID_ = :ABATCHID INTO :LAYERDATE, :LAYERQTY;
  IF (LAYERQTY < AQTY - 0.0000001) THEN
    UNLAYERED = 1;
  IF (LAYERDATE IS NULL OR LAYERDATE < OLDESTOPEN) THEN
    OLDESTOPEN = LAYERDATE;
END^

/* The types whose bills move goods between store houses (their posting
   rules' item 'MOVE'), as one list '|CODE|CODE|' that a movement's type
   code is looked for in by the back-dated recompute. */
CREATE PROCEDURE P_MOVETYPES
RETURNS (MOVETYPES VARCHAR(8000))
AS
BEGIN
  SELECT '|' || COALESCE(LIST(DISTINCT TRIM(BILLTYPECODE), '|'), '') || '|' FROM BILLPOSTRULE
    WHERE ITEM = 'MOVE'
    INTO :MOVETYPES;
END^

/* Takes the movements of a goods in a store house that count after the
   bill AAFTERBILL dated AFROM (dated after it, or on its date of a bill
   with a greater id) off its stock and layers, leaving them as they stood
   before; the rows stay for P_STOCKREPLAY. The movements are taken off
   in sums: the stock's at once, each layer's once. Goods leaving at the
   moving average name no layer (the layers give up quantities and money
   without a movement), so taking off a receipt whose goods left that way
   would leave its layer below zero, or holding money without goods: such
   layers are emptied, the money of the layers that still hold goods is
   made the stock's when they hold all of it, and what the stock holds
   beyond its layers becomes a layer when goods next leave. The
   movements are read once for all of it (and walked over only where the
   stock was below zero and may have come above it). Answers whether a
   movement taken off may have carried the goods into another store house
   (MOVESOUT 1: it went out by a bill whose type moves goods, or whose
   type's code is unknown, and the goods have movements elsewhere):
   P_REPLAYSTOCKADD looks for where they arrived only then.

   With ALEAVE 1 (the bill's own posting walks its layers only up to its
   own place, P_AUDITBILL_EX) the layer of a later receipt that still
   holds just what the receipt put into it is left as it is, first in
   first out and at the average: it is what taking the receipt back and
   putting it again would make of it, and a shop whose later purchases
   still lie in stock would otherwise write every one of them twice. Such
   a layer is the one its receipt made (its bill and date), named by no
   other later movement, and the receipt is no red word and no transfer.
   Until P_STOCKREPLAY comes to the receipt, walks over the layers end
   where it stands (P_STOCKLAYERORDER's ATO); the replay then finds the
   layer holding the receipt, not written in this posting, and leaves it.
   Answers LEFTLAYERS 1 when some layer was left so, and then UNLAYERED 0
   when the layers there by the bill's place hold all the stock (1: stock
   may lie outside them, P_STOCKREPLAY's UNLAYERED). */
CREATE PROCEDURE P_STOCKREWIND (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, AFROM TIMESTAMP, AAFTERBILL BIGINT,
  ALEAVE SMALLINT = 0)
RETURNS (MOVESOUT SMALLINT, LEFTLAYERS SMALLINT, UNLAYERED SMALLINT)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE QTY DOUBLE PRECISION;
DECLARE COSTSUM NUMERIC(18, 4);
DECLARE BATCHID BIGINT;
DECLARE SQTY DOUBLE PRECISION;
DECLARE SMONEY NUMERIC(18, 4);
DECLARE IQTY DOUBLE PRECISION;
DECLARE IMONEY NUMERIC(18, 4);
DECLARE PRICE DOUBLE PRECISION;
DECLARE FOUND SMALLINT;
DECLARE IOID BIGINT;
DECLARE FIRSTIO BIGINT;
DECLARE KEPTPRICE DOUBLE PRECISION;
DECLARE LQTY DOUBLE PRECISION;
DECLARE ABOVE SMALLINT;
DECLARE INQTY DOUBLE PRECISION;
DECLARE LAYERFROM TIMESTAMP;
DECLARE LAYERTO TIMESTAMP;
DECLARE KEPTFROM TIMESTAMP;
DECLARE KEPTTO TIMESTAMP;
DECLARE MOVETYPES VARCHAR(8000);
DECLARE MOVEBYTES VARCHAR(16000) CHARACTER SET OCTETS;
DECLARE BAR VARCHAR(1) CHARACTER SET OCTETS = '|';
DECLARE ELSEWHERE SMALLINT;
DECLARE LOWEST BIGINT;
DECLARE HIGHEST BIGINT;
DECLARE AVERAGE SMALLINT;
DECLARE NIO INTEGER;
DECLARE RBILL BIGINT;
DECLARE RDATE TIMESTAMP;
DECLARE RRED BIGINT;
DECLARE MOVEBYTESONE VARCHAR(120) CHARACTER SET OCTETS;
DECLARE LEAVEIT SMALLINT;
DECLARE LEFTN INTEGER = 0;
DECLARE LEFTQTY DOUBLE PRECISION = 0;
DECLARE EVENED SMALLINT;
BEGIN
  LEFTLAYERS = 0;
  /* The types whose bills move goods between store houses
     (P_REPLAYSTOCKADD asks the same), asked of the movements only when
     the goods ever were in another store house: where they never were,
     none of them arrived there. A movement's type is looked for among
     their bytes first (MOVEBYTES): the engine searches text of the
     profile's character set through a converter it opens each time,
     some microseconds a movement, and bytes without one; a code found
     there may still sit across a character, so it is looked for as
     text then, and one not found there is not in the list. */
  /* The first and the last store house along the goods' indexes: a
     range of the others would read every key of this one. */
  SELECT FIRST 1 STOREHOUSE_ID FROM STOCKIO WHERE GOODS_ID = :AGOODSID
    ORDER BY GOODS_ID, STOREHOUSE_ID
    INTO :LOWEST;
  SELECT FIRST 1 STOREHOUSE_ID FROM STOCKIO WHERE GOODS_ID = :AGOODSID
    ORDER BY GOODS_ID DESC, STOREHOUSE_ID DESC
    INTO :HIGHEST;
  ELSEWHERE = IIF(LOWEST < ASTOREHOUSEID OR HIGHEST > ASTOREHOUSEID, 1, 0);
  IF (ELSEWHERE = 1) THEN
  BEGIN
    EXECUTE PROCEDURE P_MOVETYPES RETURNING_VALUES :MOVETYPES;
    MOVEBYTES = MOVETYPES;
  END
  /* One statement reads the movements taken off for all that is asked
     of them: their sums, what came in (INQTY), whether one went out by a
     bill that moves goods (MOVESOUT), and the dates between which they
     name layers (LAYERFROM, LAYERTO) and keep a cost price found below
     zero (KEPTFROM, KEPTTO; null: none does). */
  SELECT COALESCE(SUM(QTY), 0), COALESCE(SUM(COSTSUM), 0), COALESCE(SUM(IIF(QTY > 0, QTY, 0)), 0),
         COALESCE(MAX(IIF(:ELSEWHERE = 1 AND QTY < 0
                            AND (TYPECODE IS NULL
                                 OR (POSITION(:BAR || CAST(TYPECODE AS VARCHAR(120) CHARACTER SET OCTETS) || :BAR IN :MOVEBYTES) > 0
                                     AND POSITION('|' || TYPECODE || '|' IN :MOVETYPES) > 0)), 1, 0)), 0),
         MIN(IIF(BATCH_ID IS NULL, NULL, BILLDATE)), MAX(IIF(BATCH_ID IS NULL, NULL, BILLDATE)),
         MIN(IIF(BELOWPRICE IS NULL, NULL, BILLDATE)), MAX(IIF(BELOWPRICE IS NULL, NULL, BILLDATE))
    FROM STOCKIO
    WHERE GOODS_ID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BILLDATE >= :AFROM
      AND (BILLDATE > :AFROM OR BILL_ID + 0 > :AAFTERBILL)
    INTO :QTY, :COSTSUM, :INQTY, :MOVESOUT, :LAYERFROM, :LAYERTO, :KEPTFROM, :KEPTTO;
  /* What they kept below zero may change now. */
  IF (KEPTTO IS NOT NULL) THEN
    UPDATE STOCKIO SET BELOWPRICE = NULL
      WHERE GOODS_ID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BILLDATE >= :KEPTFROM
        AND BILLDATE <= :KEPTTO AND (BILLDATE > :AFROM OR BILL_ID + 0 > :AAFTERBILL) AND BELOWPRICE IS NOT NULL;
  /* Whether the stock was above zero after any of them (ABOVE): at once
     when it is now; otherwise walked forward from the stock before them
     (the stock now less their sum) in the order they count, until it is
     above zero, or until what is still to come in could not bring it
     there (half the margin of zero left for the sums' rounding). A stock
     below zero by more than all that came in is not walked at all. */
  ABOVE = 0;
  IQTY = 0;
  SELECT COALESCE(QTY, 0) FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID INTO :IQTY;
  IF (IQTY > EPS) THEN
    ABOVE = 1;
  ELSE
  BEGIN
    SQTY = IQTY - QTY;
    IF (SQTY + INQTY > EPS / 2) THEN
    BEGIN
      FOR SELECT COALESCE(QTY, 0) FROM STOCKIO
          WHERE GOODS_ID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BILLDATE >= :AFROM
            AND (BILLDATE > :AFROM OR BILL_ID + 0 > :AAFTERBILL)
          ORDER BY GOODS_ID, STOREHOUSE_ID, BILLDATE, BILL_ID, LINEORDER, LINEKEY
          INTO :LQTY DO
      BEGIN
        SQTY = SQTY + LQTY;
        IF (SQTY > EPS) THEN
        BEGIN
          ABOVE = 1;
          LEAVE;
        END
        IF (LQTY > 0) THEN
          INQTY = INQTY - LQTY;
        IF (SQTY + INQTY <= EPS / 2) THEN
          LEAVE;
      END
    END
  END
  IF (QTY <> 0 OR COSTSUM <> 0) THEN
    EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, -:QTY, -:COSTSUM);
  AVERAGE = 0;
  SELECT IIF(COALESCE(COSTECC, 2) NOT IN (0, 1, 3), 1, 0), IIF(COALESCE(COSTECC, 2) IN (1, 3), 0, :ALEAVE)
    FROM GOODS WHERE ID_ = :AGOODSID
    INTO :AVERAGE, :ALEAVE;
  /* The layers' count in the stock row is set once, after the layers the
     movements name are taken back (P_STOCKLAYERQTYSET). */
  IF (LAYERTO IS NOT NULL) THEN
    EXECUTE PROCEDURE P_STOCKLAYERQTYSET(:AGOODSID, 1);
  /* Grouped after a sort of the movements found along the goods' index:
     grouping along the layer index, as the engine would choose, walks
     the keys of every layer of every goods. Only the dates where some
     movement names a layer are read (goods going out at the average, or
     filling a shortfall, name none: a stock long below zero has layers
     only where it was above). */
  IF (LAYERTO IS NOT NULL) THEN
  FOR SELECT BATCH_ID, SUM(COALESCE(QTY, 0)), SUM(COALESCE(COSTSUM, 0)), COUNT(*), MAX(BILL_ID), MAX(BILLDATE),
             MAX(COALESCE(REDSOURCE, 0)), MAX(CAST(TYPECODE AS VARCHAR(120) CHARACTER SET OCTETS))
      FROM STOCKIO
      WHERE GOODS_ID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BILLDATE >= :LAYERFROM
        AND BILLDATE <= :LAYERTO AND (BILLDATE > :AFROM OR BILL_ID + 0 > :AAFTERBILL) AND BATCH_ID IS NOT NULL
      GROUP BY BATCH_ID
      PLAN SORT (STOCKIO INDEX (IDX_STOCKIO_GOODS))
      INTO :BATCHID, :QTY, :COSTSUM, :NIO, :RBILL, :RDATE, :RRED, :MOVEBYTESONE DO
  BEGIN
    /* A layer left holding its receipt (see above): one movement, the
       receipt that made it (a type's code found among the moving types'
       bytes counts as a transfer). But at the average, a layer whose
       movements come to nothing (first in first out one that later sales
       emptied) is not written: it stays as it is. */
    LEAVEIT = 0;
    IF (ALEAVE = 1 AND NIO = 1 AND QTY > 0 AND RRED <= 0
        AND (ELSEWHERE = 0 OR (MOVEBYTESONE IS NOT NULL AND POSITION(:BAR || MOVEBYTESONE || :BAR IN :MOVEBYTES) = 0))
        AND EXISTS (SELECT 1 FROM STOCK_BATCH WHERE ID_ = :BATCHID AND BILL_ID = :RBILL AND BUYDATE = :RDATE
                      AND QTY = :QTY AND COSTSUM = :COSTSUM)) THEN
    BEGIN
      LEAVEIT = 1;
      LEFTN = LEFTN + 1;
      LEFTQTY = LEFTQTY + QTY;
    END
    IF (LEAVEIT = 0 AND (AVERAGE = 1 OR QTY <> 0 OR COSTSUM <> 0)) THEN
      EXECUTE PROCEDURE P_STOCKLAYERADD(:BATCHID, -:QTY, -:COSTSUM, :AVERAGE);
  END
  LEFTLAYERS = IIF(LEFTN > 0, 1, 0);
  IF (AVERAGE = 1) THEN
  BEGIN
    /* At the average the layers taken back empty at once what they would
       leave below zero or with money without goods, and a layer the goods
       had emptied already is not written again (most of the layers later
       sales took from: the recompute fills and empties them once more).
       Any layer still so (HOLDSGOODS 2) is emptied here: found along the
       layer index, not among every layer the goods ever emptied. */
    UPDATE STOCK_BATCH SET QTY = 0, COSTSUM = 0, MD_ = CURRENT_TIMESTAMP
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 2;
    /* The layers left holding later receipts (dated after the bill: the
       others of those dates are emptied here) are not the stock's yet. */
    SELECT COALESCE(SUM(IIF(L.LATER = 1, 0, L.QTY)), 0), COALESCE(SUM(IIF(L.LATER = 1, 0, L.COSTSUM)), 0),
           MIN(IIF(L.LATER = 1, NULL, L.ID_))
      FROM (SELECT QTY, COSTSUM, ID_,
                   IIF(:LEFTN > 0 AND (BUYDATE > :AFROM OR (BUYDATE = :AFROM AND BILL_ID > :AAFTERBILL)), 1, 0) AS LATER
              FROM STOCK_BATCH
              WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1) L
      INTO :IQTY, :IMONEY, :BATCHID;
    SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0) FROM STOCK
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :SQTY, :SMONEY;
    IF (BATCHID IS NOT NULL AND ABS(SQTY - IQTY) <= EPS AND SMONEY <> IMONEY) THEN
    BEGIN
      /* Onto one layer while that leaves it money of its goods' sign;
         otherwise the layers there hold the stock's money at its price. */
      SELECT COALESCE(COSTSUM, 0) + :SMONEY - :IMONEY FROM STOCK_BATCH WHERE ID_ = :BATCHID INTO :COSTSUM;
      IF (COSTSUM >= 0) THEN
        EXECUTE PROCEDURE P_STOCKLAYERADD(:BATCHID, 0, :SMONEY - :IMONEY);
      ELSE
        EXECUTE PROCEDURE P_STOCKAVERAGELAYERS(:AGOODSID, :ASTOREHOUSEID, 0, IIF(:LEFTN > 0, :AFROM, NULL),
                                               IIF(:LEFTN > 0, :AAFTERBILL, NULL), :SMONEY)
          RETURNING_VALUES :EVENED;
    END
    /* With layers left holding later receipts, the stock the layers there
       by the bill's place do not hold (the later sales took it from them)
       becomes a layer now, from the sums just made, not when goods next
       leave, which would add those layers up again. */
    IF (LEFTN > 0) THEN
      EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :ASTOREHOUSEID, 2, :AFROM, :AAFTERBILL, :IQTY, :IMONEY);
  END
  IF (LAYERTO IS NOT NULL) THEN
    EXECUTE PROCEDURE P_STOCKLAYERQTYSET(:AGOODSID, 0);
  /* With layers left holding later receipts, whether the layers there by
     the bill's place hold all the stock is told here, from the count just
     set less what those hold (half the margin of zero to spare, as
     P_STOCKOPENINGLAYER's check), so that the replay need not add the
     layers up to find it. */
  UNLAYERED = 1;
  IF (LEFTN > 0) THEN
    SELECT IIF(COALESCE(QTY, 0) <= :EPS OR ABS(COALESCE(QTY, 0) - (COALESCE(LAYERQTY, 0) - :LEFTQTY)) <= :EPS / 2, 0, 1)
      FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :UNLAYERED;

  /* The cost price the stock had then: its own while above zero,
     otherwise the one it last had above zero (goods taken beyond the
     stock leave at it), found walking back over the movements before. */
  SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0), COALESCE(INIQTY, 0), COALESCE(INICOSTSUM, 0),
         COALESCE(COSTPRICE, 0)
    FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    INTO :SQTY, :SMONEY, :IQTY, :IMONEY, :PRICE;
  IF (SQTY IS NULL OR SQTY > EPS) THEN
    EXIT;
  /* Movements that leave the stock at or below zero keep its cost price
     (P_STOCKADD), so while it stayed there after every movement taken
     off (ABOVE 0, found in the walk back over them above), the price it
     has now is the one it had then; the movements before them are walked
     back over only when the stock was above zero since. A stock below
     zero for long is not walked back to its beginning. */
  IF (ABOVE = 0) THEN
    EXIT;
  SELECT COALESCE(INIQTY, 0), COALESCE(INICOSTSUM, 0) FROM STOCK
    WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    INTO :IQTY, :IMONEY;
  /* The walk stops at the first movement that keeps the price a walk
     before found (BELOWPRICE): the stock stayed at or below zero from
     there on, so it is the price still. The price found is kept on the
     latest movement before the bill, where the next walk from a later
     bill stops; so a stock below zero for long is walked back over once,
     not at every recompute. */
  FOUND = 0;
  FIRSTIO = NULL;
  FOR SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0), ID_, BELOWPRICE FROM STOCKIO
      WHERE GOODS_ID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BILLDATE <= :AFROM
        AND (BILLDATE < :AFROM OR BILL_ID + 0 <= :AAFTERBILL)
      ORDER BY GOODS_ID DESC, STOREHOUSE_ID DESC, BILLDATE DESC, BILL_ID DESC, ID_ DESC
      INTO :QTY, :COSTSUM, :IOID, :KEPTPRICE DO
  BEGIN
    IF (FIRSTIO IS NULL) THEN
      FIRSTIO = IOID;
    IF (KEPTPRICE IS NOT NULL) THEN
    BEGIN
      FOUND = 1;
      PRICE = KEPTPRICE;
      LEAVE;
    END
    SQTY = SQTY - QTY;
    SMONEY = SMONEY - COSTSUM;
    IF (SQTY > EPS) THEN
    BEGIN
      FOUND = 1;
      PRICE = F_COSTPRICE(SMONEY, SQTY);
      LEAVE;
    END
  END
  IF (FOUND = 0) THEN
    PRICE = IIF(IQTY > EPS, F_COSTPRICE(IMONEY, IQTY), 0);
  IF (FIRSTIO IS NOT NULL) THEN
    UPDATE STOCKIO SET BELOWPRICE = :PRICE WHERE ID_ = :FIRSTIO AND BELOWPRICE IS DISTINCT FROM :PRICE;
  UPDATE STOCK SET COSTPRICE = :PRICE WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    AND COSTPRICE IS DISTINCT FROM :PRICE;
END^

/* For P_STOCKREPLAY, which keeps the stock of a goods in a store house
   in variables while it walks (AQTY, ACOSTSUM, APRICE; APQTY and APCOST,
   when APQTY is not null, the last figures above zero whose cost price is
   not worked out yet; ADIRTY when the stock row is behind them): adds
   ADDQTY base units costing ADDCOST as P_STOCKADD would add them to the
   row, and with AWRITE 1 writes them to the row (made when missing).
   Answers the variables' new state. */
CREATE PROCEDURE P_STOCKKEEP (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, AQTY DOUBLE PRECISION,
  ACOSTSUM NUMERIC(18, 4), APRICE DOUBLE PRECISION, APQTY DOUBLE PRECISION, APCOST NUMERIC(18, 4),
  ADIRTY SMALLINT, ADDQTY DOUBLE PRECISION, ADDCOST NUMERIC(18, 4), AWRITE SMALLINT)
RETURNS (QTY DOUBLE PRECISION, COSTSUM NUMERIC(18, 4), PRICE DOUBLE PRECISION, PQTY DOUBLE PRECISION,
  PCOST NUMERIC(18, 4), DIRTY SMALLINT)
AS
BEGIN
  QTY = AQTY + COALESCE(ADDQTY, 0);
  COSTSUM = ACOSTSUM + COALESCE(ADDCOST, 0);
  DIRTY = IIF(ADDQTY IS NULL, ADIRTY, 1);
  /* The cost price follows while the stock is above zero: worked out
     once, when the row is written. */
  PQTY = IIF(ADDQTY IS NOT NULL AND QTY > 0.0000001, QTY, APQTY);
  PCOST = IIF(ADDQTY IS NOT NULL AND QTY > 0.0000001, COSTSUM, APCOST);
  PRICE = IIF(AWRITE = 1 AND PQTY IS NOT NULL, F_COSTPRICE(PCOST, PQTY), APRICE);
  IF (AWRITE = 0) THEN
    EXIT;
  PQTY = NULL;
  IF (DIRTY = 0) THEN
    EXIT;
  DIRTY = 0;
  UPDATE STOCK SET QTY = :QTY, COSTSUM = :COSTSUM, COSTPRICE = :PRICE, MD_ = CURRENT_TIMESTAMP
    WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, QTY, COSTPRICE, COSTSUM)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ASTOREHOUSEID, :AGOODSID, :QTY, COALESCE(:PRICE, 0), :COSTSUM);
END^

/* For P_STOCKREPLAY, which keeps the layer its walks take from first in
   variables while only its own takes change it: writes the layer ABATCHID
   as it now stands, AQTY base units costing ACOSTSUM, as P_STOCKLAYERADD
   would have left it after each take (its cost price worked out from the
   last figures above zero, APQTY and APCOST; kept as it is when APQTY is
   null). Answers that the row is no longer behind them (DIRTY 0). */
CREATE PROCEDURE P_STOCKLAYERKEEP (ABATCHID BIGINT, AQTY DOUBLE PRECISION, ACOSTSUM NUMERIC(18, 4),
  APQTY DOUBLE PRECISION, APCOST NUMERIC(18, 4))
RETURNS (DIRTY SMALLINT)
AS
BEGIN
  DIRTY = 0;
  UPDATE STOCK_BATCH SET
    QTY = :AQTY,
    COSTSUM = :ACOSTSUM,
    COSTPRICE = IIF(:APQTY IS NULL, COSTPRICE, F_COSTPRICE(:APCOST, :APQTY)),
    MD_ = CURRENT_TIMESTAMP
    WHERE ID_ = :ABATCHID;
END^

/* The layer of a goods in a store house that a walk over its layers
   (P_STOCKLAYERORDER, with the same ANEWESTFIRST and ABOUND) takes from
   first, read along the layer index: its id (null: none holds goods), its
   quantity, money and date. ATO and ATOBILL end an oldest-first walk as
   they end P_STOCKLAYERORDER's. */
CREATE PROCEDURE P_STOCKFIRSTLAYER (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, ANEWESTFIRST SMALLINT,
  ABOUND TIMESTAMP, ATO TIMESTAMP = NULL, ATOBILL BIGINT = NULL)
RETURNS (BATCH_ID BIGINT, QTY DOUBLE PRECISION, COSTSUM NUMERIC(18, 4), LAYERDATE TIMESTAMP)
AS
BEGIN
  IF (ATO IS NOT NULL AND ANEWESTFIRST = 0) THEN
  BEGIN
    IF (ABOUND IS NULL) THEN
      SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BUYDATE IS NULL AND HOLDSGOODS = 1
          AND QTY > 0
        ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILL_ID, ID_
        INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
    IF (BATCH_ID IS NULL) THEN
      SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
          AND BUYDATE >= COALESCE(:ABOUND, TIMESTAMP '0001-01-01 00:00:00') AND BUYDATE <= :ATO
          AND HOLDSGOODS = 1 AND QTY > 0 AND (BUYDATE < :ATO OR BILL_ID IS NULL OR BILL_ID <= :ATOBILL)
        ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILL_ID, ID_
        INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
    EXIT;
  END
  IF (ANEWESTFIRST = 1) THEN
  BEGIN
    SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
        AND BUYDATE <= :ABOUND AND HOLDSGOODS = 1 AND QTY > 0
      ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILL_ID DESC, ID_ DESC
      INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
    IF (BATCH_ID IS NULL) THEN
      SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BUYDATE IS NULL AND HOLDSGOODS = 1
          AND QTY > 0
        ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILL_ID DESC, ID_ DESC
        INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
  END
  ELSE IF (ABOUND IS NULL) THEN
    SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1 AND QTY > 0
      ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILL_ID, ID_
      INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
  ELSE
    SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
        AND BUYDATE >= :ABOUND AND HOLDSGOODS = 1 AND QTY > 0
      ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILL_ID, ID_
      INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
END^

/* Puts the movements of a goods that count after the bill AAFTERBILL
   dated AFROM back after P_STOCKREWIND, in the store houses
   TMP_REPLAYSTOCK lists for it, in the order they count (their bills'
   dates, the bills' ids, the lines' order; whatever order the bills were
   posted in), with their costs computed again: goods that came in keep
   their cost and layer (filling a negative stock as it now stands); goods
   that went out are taken again by the cost method, and a red-word copy
   mirrors its source line as it now stands (goods the source brought in go
   out again as far as the stock holds them, P_STOCKREDWORDOUT). A
   transfer out of a listed store house brings the goods into the other one
   again as they now left, layer by layer, so the recompute carries on into
   the receiving store house. Where a line's cost changes, its COSTPRICE,
   its bill's COSTSUM and the bill's cost credences (the COSTOUT rows of
   its type) follow. The caller rolls the accounts up afterwards.

   Most lines come out as they were: a line that went out keeps its
   movements as far as it is taken again from the same layers at the same
   quantities and money, and goods that fill a shortfall again wholly, at
   the difference they booked, keep their movements; only the stock takes
   them again. So a recompute writes the lines whose costs change, not
   every later line. A bill's movements of a goods stay numbered in the
   order they count (P_STOCKREWIND walks back over them in that order to
   find the cost price the stock last had above zero): once a line of a
   bill is written again (RENEWBILL), its later lines are written again
   too, those that keep their movements under new numbers.

   Going forward in time, the layers that goods leave oldest first (first
   in first out, the average) empty from the oldest on: the walk of the
   next line starts at the last layer the previous one took from, and
   moves back only when goods come into an older layer. Newest first, no
   layer dated after a line holds goods yet when it is taken again. So
   each line reads the few layers it takes from, not every layer. Each
   store house keeps where its walks start in TMP_REPLAYSTOCK. */
CREATE PROCEDURE P_STOCKREPLAY (AGOODSID BIGINT, AFROM TIMESTAMP, AAFTERBILL BIGINT)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE LID BIGINT;
DECLARE LBILL BIGINT;
DECLARE LQTY DOUBLE PRECISION;
DECLARE OLDSUM NUMERIC(18, 4);
DECLARE NEWSUM NUMERIC(18, 4);
DECLARE LDATE TIMESTAMP;
DECLARE SPECIALID BIGINT;
DECLARE OLDID BIGINT;
DECLARE LINEQTY DOUBLE PRECISION;
DECLARE LBATCHID BIGINT;
DECLARE COSTECC SMALLINT;
DECLARE TCODE VARCHAR(60);
DECLARE SHOPID BIGINT;
DECLARE TBATCH BIGINT;
DECLARE TQTY DOUBLE PRECISION;
DECLARE TCOST NUMERIC(18, 4);
DECLARE TDATE TIMESTAMP;
DECLARE SD NUMERIC(18, 4);
DECLARE AID BIGINT;
DECLARE SIGN SMALLINT;
DECLARE OLDESTOPEN TIMESTAMP;
DECLARE UNLAYERED SMALLINT = 1;
DECLARE OLDFILL NUMERIC(18, 4);
DECLARE NEWFILL NUMERIC(18, 4);
DECLARE LFILL NUMERIC(18, 4);
DECLARE ENDECC SMALLINT;
DECLARE STORE BIGINT;
DECLARE CURSTORE BIGINT;
DECLARE ISMOVE SMALLINT;
DECLARE MOVETO BIGINT;
DECLARE MOVEFROM BIGINT;
DECLARE TOOPEN TIMESTAMP;
DECLARE TOUNLAYERED SMALLINT;
DECLARE NEWLAYER BIGINT;
DECLARE OUTSUM NUMERIC(18, 4);
DECLARE SRCSUM NUMERIC(18, 4);
DECLARE OLDOUT NUMERIC(18, 4);
DECLARE MOVETYPES VARCHAR(8000);
DECLARE MOVEBYTES VARCHAR(16000) CHARACTER SET OCTETS;
DECLARE TCODEBYTES VARCHAR(120) CHARACTER SET OCTETS;
DECLARE BAR VARCHAR(1) CHARACTER SET OCTETS = '|';
DECLARE NIO INTEGER;
DECLARE IOBATCH BIGINT;
DECLARE IOQTY DOUBLE PRECISION;
DECLARE IOPRICE DOUBLE PRECISION;
DECLARE IOCOST DOUBLE PRECISION;
DECLARE NOBATCH INTEGER;
DECLARE NOQTY INTEGER;
DECLARE KEEPIO SMALLINT;
DECLARE SQTY DOUBLE PRECISION;
DECLARE SCOST NUMERIC(18, 4);
DECLARE FILLQTY DOUBLE PRECISION;
DECLARE HOLECOST NUMERIC(18, 4);
DECLARE LAYERQTY DOUBLE PRECISION;
DECLARE INCOST NUMERIC(18, 4);
DECLARE ONESTORE BIGINT;
DECLARE NSTORES INTEGER;
DECLARE GOODSECC SMALLINT;
DECLARE FIRSTIO BIGINT;
DECLARE KEPTID BIGINT;
DECLARE NKEPT INTEGER;
DECLARE KID BIGINT;
DECLARE KBATCH BIGINT;
DECLARE KQTY DOUBLE PRECISION;
DECLARE KPRICE DOUBLE PRECISION;
DECLARE KCOST DOUBLE PRECISION;
DECLARE RENEWBILL BIGINT;
DECLARE MBATCHCODE VARCHAR(200);
DECLARE MMADE TIMESTAMP;
DECLARE MOVER TIMESTAMP;
DECLARE MAREA VARCHAR(400);
DECLARE MFACTORY BIGINT;
DECLARE MPARTNER BIGINT;
DECLARE VLOADED SMALLINT = 0;
DECLARE VDIRTY SMALLINT = 0;
DECLARE VQTY DOUBLE PRECISION;
DECLARE VCOST NUMERIC(18, 4);
DECLARE VPRICE DOUBLE PRECISION;
DECLARE VPQTY DOUBLE PRECISION;
DECLARE VPCOST NUMERIC(18, 4);
DECLARE PLAIN SMALLINT;
DECLARE FBID BIGINT;
DECLARE FQTY DOUBLE PRECISION;
DECLARE FCOST NUMERIC(18, 4);
DECLARE FDATE TIMESTAMP;
DECLARE FKNOWN SMALLINT = 0;
DECLARE FDIRTY SMALLINT = 0;
DECLARE FPQTY DOUBLE PRECISION;
DECLARE FPCOST NUMERIC(18, 4);
DECLARE FEMPTIED SMALLINT = 0;
DECLARE FADJ NUMERIC(18, 4);
DECLARE FBOUND TIMESTAMP;
DECLARE FECC SMALLINT;
DECLARE MN BIGINT;
DECLARE MP BIGINT;
DECLARE MD BIGINT;
DECLARE DQTY DOUBLE PRECISION;
DECLARE DCOST NUMERIC(18, 4);
DECLARE LINEGOODS BIGINT;
DECLARE LINEECC SMALLINT;
DECLARE LINEBATCH BIGINT;
DECLARE MINLID BIGINT;
DECLARE BATCHSET SMALLINT = 0;
DECLARE LORDER BIGINT;
DECLARE LKEY BIGINT;
DECLARE SUMOLD DOUBLE PRECISION;
DECLARE SUMFILL DOUBLE PRECISION;
DECLARE SUMIN DOUBLE PRECISION;
DECLARE AHEAD SMALLINT = 0;
DECLARE NXID BIGINT;
DECLARE NXLID BIGINT;
DECLARE NXBILL BIGINT;
DECLARE NXDATE TIMESTAMP;
DECLARE NXORDER BIGINT;
DECLARE NXKEY BIGINT;
DECLARE NXBATCH BIGINT;
DECLARE NXQTY DOUBLE PRECISION;
DECLARE NXPRICE DOUBLE PRECISION;
DECLARE NXCOST DOUBLE PRECISION;
DECLARE NXRED BIGINT;
DECLARE NXREDLINE BIGINT;
DECLARE NXLINEQTY DOUBLE PRECISION;
DECLARE NXGOODS BIGINT;
DECLARE NXECC SMALLINT;
DECLARE NXTCODE VARCHAR(60);
DECLARE NXSHOP BIGINT;
DECLARE NXFROM BIGINT;
DECLARE NXTO BIGINT;
DECLARE NXLINEBATCH BIGINT;
DECLARE LEFTSTORE SMALLINT = 0;
DECLARE WALKTO TIMESTAMP;
DECLARE ARRIVED SMALLINT;
DECLARE SPLITBILL BIGINT;
DECLARE NK SMALLINT;
DECLARE EVENED SMALLINT;
DECLARE ISCHANGE SMALLINT;
DECLARE CHANGETYPES VARCHAR(8000);
DECLARE LINEIO CURSOR FOR (
  SELECT ID_, BATCH_ID, COALESCE(QTY, 0) AS QTY, COALESCE(COSTSUM, 0) AS COSTSUM FROM STOCKIO
    WHERE BILL_ID = :LBILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :LID
      AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE
    ORDER BY ID_ + 0);
DECLARE TAKEN CURSOR FOR (
  SELECT BATCH_ID, QTY, COSTSUM, LAYERDATE
    FROM P_STOCKTAKE(:AGOODSID, :STORE, -:LQTY, :COSTECC, :LBATCHID, IIF(:COSTECC = 1, :LDATE, :OLDESTOPEN),
                     NULL, :VQTY, :VCOST, :VPRICE, :WALKTO, :LBILL));
/* The lines to put back (see below): of a single store house its
   movements as they come along IDX_STOCKIO_GOODS, grouped into lines by
   the loop, of several the lines gathered in TMP_REPLAYLINE. */
DECLARE SINGLEIO CURSOR FOR (
  SELECT IO.ID_, IO.BILLDETAIL_ID, IO.BILL_ID, IO.BILLDATE, IO.LINEORDER, IO.LINEKEY, IO.BATCH_ID, IO.QTY,
         IO.COSTPRICE, IO.COSTSUM, IO.REDSOURCE, IO.REDLINE, IO.LINEQTY, IO.LINEGOODS, IO.LINEECC, IO.TYPECODE,
         IO.SHOP_ID, IO.MOVEFROM, IO.MOVETO, IO.LINEBATCH
    FROM STOCKIO IO
    WHERE IO.GOODS_ID = :AGOODSID AND IO.STOREHOUSE_ID = :ONESTORE AND IO.BILLDATE >= :AFROM
      AND (IO.BILLDATE > :AFROM OR IO.BILL_ID + 0 > :AAFTERBILL)
    ORDER BY IO.GOODS_ID, IO.STOREHOUSE_ID, IO.BILLDATE, IO.BILL_ID, IO.LINEORDER, IO.LINEKEY);
DECLARE GATHEREDLINES CURSOR FOR (
  SELECT STOREHOUSEID, LID, LBILL, FIRSTIO, LQTY, OLDSUM, LDATE, NIO, IOBATCH, IOQTY, IOPRICE, IOCOST, NOBATCH,
         NOQTY, OLDFILL, INCOST, SPECIALID, OLDID, COALESCE(LINEQTY, 0) AS LINEQTY, LINEGOODS, LINEECC, TCODE,
         COALESCE(SHOPID, 2) AS SHOPID, MOVEFROM, MOVETO, LINEBATCH, MINLID
    FROM TMP_REPLAYLINE
    WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID
    ORDER BY LDATE, LBILL, LORDER, LKEY, LQTY, FIRSTIO);
BEGIN
  /* The stock of the store house the walk is in is kept in VQTY, VCOST
     and VPRICE as P_STOCKADD would keep its row (VPQTY and VPCOST, when
     VPQTY is not null, the last figures above zero whose cost price is
     not worked out yet); VDIRTY when the row is behind them. They are
     written back (P_STOCKKEEP) when the walk leaves the store house, at
     the end, and before a procedure that reads or writes the row; after
     one that writes it they are read again (VLOADED 0). */
  /* The lines to put back, read along the movement index of each store
     house, with what tells whether they come out as they were: of a
     single store house straight from its movements (ONESTORE), of several
     gathered in TMP_REPLAYLINE first. */
  DELETE FROM TMP_REPLAYLINE WHERE TRANSACTIONID = CURRENT_TRANSACTION;
  /* The layers' count in the stock rows is set once, when the replay
     ends (P_STOCKLAYERQTYSET), not at every layer it writes. */
  EXECUTE PROCEDURE P_STOCKLAYERQTYSET(:AGOODSID, 1);
  SELECT MIN(STOREHOUSEID), COUNT(*) FROM TMP_REPLAYSTOCK
    WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID
    INTO :ONESTORE, :NSTORES;
  IF (NSTORES <> 1) THEN
    ONESTORE = NULL;
  /* Layers of later receipts the rewind left holding their goods
     (P_STOCKREWIND) stay so for the walk over a single store house, whose
     walks over the layers end where it stands (WALKTO, the line's date and
     bill). Over several they are emptied here, as the rewind would have
     left them: a layer of a later date holding goods that this posting
     has not written is one of them. */
  IF (ONESTORE IS NOT NULL) THEN
    SELECT COALESCE(LEFTLAYERS, 0) FROM TMP_REPLAYSTOCK
      WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :ONESTORE
      INTO :LEFTSTORE;
  ELSE
    FOR SELECT STOREHOUSEID FROM TMP_REPLAYSTOCK
        WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND LEFTLAYERS = 1
        INTO :STORE DO
    BEGIN
      UPDATE STOCK_BATCH SET QTY = 0, COSTSUM = 0, MD_ = CURRENT_TIMESTAMP
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :STORE AND HOLDSGOODS = 1 AND BUYDATE >= :AFROM
          AND (BUYDATE > :AFROM OR BILL_ID > :AAFTERBILL) AND MD_ IS DISTINCT FROM CURRENT_TIMESTAMP;
      UPDATE TMP_REPLAYSTOCK SET LEFTLAYERS = 0
        WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :STORE;
    END
  IF (NSTORES > 1) THEN
  FOR SELECT STOREHOUSEID FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID INTO :STORE DO
    INSERT INTO TMP_REPLAYLINE (TRANSACTIONID, GOODSID, STOREHOUSEID, LID, LBILL, FIRSTIO, LQTY, OLDSUM, LDATE,
                                NIO, IOBATCH, IOQTY, IOPRICE, IOCOST, NOBATCH, NOQTY, OLDFILL, INCOST, LORDER, LKEY,
                                SPECIALID, OLDID, LINEQTY, LINEGOODS, LINEECC, TCODE, SHOPID, MOVEFROM, MOVETO,
                                LINEBATCH, MINLID)
      SELECT CURRENT_TRANSACTION, :AGOODSID, :STORE, MAX(IO.BILLDETAIL_ID), IO.BILL_ID, MIN(IO.ID_),
             SUM(COALESCE(IO.QTY, 0)), SUM(COALESCE(IO.COSTSUM, 0)), IO.BILLDATE, COUNT(*), MAX(IO.BATCH_ID),
             MAX(IO.QTY), MAX(IO.COSTPRICE), MAX(IO.COSTSUM), SUM(IIF(IO.BATCH_ID IS NULL, 1, 0)),
             SUM(IIF(IO.QTY = 0, 1, 0)), -SUM(IIF(IO.QTY = 0, IO.COSTSUM, 0)), SUM(IIF(IO.QTY <> 0, IO.COSTSUM, 0)),
             IO.LINEORDER, IO.LINEKEY, MAX(IO.REDSOURCE), MAX(IO.REDLINE), MAX(IO.LINEQTY), MAX(IO.LINEGOODS),
             MAX(IO.LINEECC), MAX(IO.TYPECODE), MAX(IO.SHOP_ID), MAX(IO.MOVEFROM), MAX(IO.MOVETO),
             MAX(IO.LINEBATCH), MIN(IO.BILLDETAIL_ID)
      FROM STOCKIO IO
      WHERE IO.GOODS_ID = :AGOODSID AND IO.STOREHOUSE_ID = :STORE AND IO.BILLDATE >= :AFROM
        AND (IO.BILLDATE > :AFROM OR IO.BILL_ID + 0 > :AAFTERBILL)
      GROUP BY IO.GOODS_ID, IO.STOREHOUSE_ID, IO.BILLDATE, IO.BILL_ID, IO.LINEORDER, IO.LINEKEY;
  /* The bill types that move goods between store houses, looked up by
     each line in this list rather than in the posting rules. */
  EXECUTE PROCEDURE P_MOVETYPES RETURNING_VALUES :MOVETYPES;
  MOVEBYTES = MOVETYPES;
  /* The cost method of the lines of this goods itself, read once. */
  SELECT COSTECC FROM GOODS WHERE ID_ = :AGOODSID INTO :GOODSECC;

  CURSTORE = NULL;
  OLDESTOPEN = NULL;
  /* Bills by their dates and ids, a bill's lines in their order (as
     posting takes them; a red-word copy's the last first), a line's store
     houses in turn (a transfer: out before in). What the lines need of
     their bills and lines the movements carry (STOCKIO.LINEORDER ...
     LINEBATCH). Of several store houses the lines gathered in TMP_REPLAYLINE
     are sorted; of a single store house they are its movements as they
     come along IDX_STOCKIO_GOODS, which holds them in that order, so
     nothing is sorted: a line's movements are next to each other there,
     and the loop adds them up as the line's figures, the same the lines
     gathered carry (what MAX, MIN, SUM and COUNT make of them, nulls
     included; most lines have one movement, whose figures are its own).
     A line ends where the next movement is of another line: that one is
     read ahead (NX...; AHEAD 1, 0 before the first, 2 when none is left)
     and begins the next line. The loop writes only movements of the line it has read, and of
     other store houses, so the movement read ahead stays as it was read.
     Only the cursor of the one or of the several is opened, and fetched
     into the one loop body. */
  IF (ONESTORE IS NOT NULL) THEN
    OPEN SINGLEIO;
  ELSE
    OPEN GATHEREDLINES;
  WHILE (1 = 1) DO
  BEGIN
    /* What the line before added to the stock keeping its movements (DQTY
       and DCOST: one that went out plainly, or a fill), as P_STOCKKEEP
       adds without writing; here, before the next line or the end. */
    IF (DQTY IS NOT NULL) THEN
    BEGIN
      VQTY = VQTY + DQTY;
      VCOST = VCOST + DCOST;
      VDIRTY = 1;
      IF (VQTY > EPS) THEN
      BEGIN
        VPQTY = VQTY;
        VPCOST = VCOST;
      END
      DQTY = NULL;
    END
    IF (ONESTORE IS NOT NULL) THEN
    BEGIN
      IF (AHEAD <> 1) THEN
      BEGIN
        IF (AHEAD = 2) THEN
          LEAVE;
        FETCH SINGLEIO INTO :NXID, :NXLID, :NXBILL, :NXDATE, :NXORDER, :NXKEY, :NXBATCH, :NXQTY, :NXPRICE, :NXCOST,
             :NXRED, :NXREDLINE, :NXLINEQTY, :NXGOODS, :NXECC, :NXTCODE, :NXSHOP, :NXFROM, :NXTO, :NXLINEBATCH;
        IF (ROW_COUNT = 0) THEN
          LEAVE;
        STORE = ONESTORE;
        AHEAD = 1;
      END
      LID = NXLID;
      LBILL = NXBILL;
      LDATE = NXDATE;
      LORDER = NXORDER;
      LKEY = NXKEY;
      FIRSTIO = NXID;
      NIO = 1;
      LQTY = COALESCE(NXQTY, 0);
      OLDSUM = COALESCE(NXCOST, 0);
      OLDFILL = -IIF(NXQTY = 0, NXCOST, 0);
      INCOST = IIF(NXQTY <> 0, NXCOST, 0);
      NOBATCH = IIF(NXBATCH IS NULL, 1, 0);
      NOQTY = IIF(NXQTY = 0, 1, 0);
      IOBATCH = NXBATCH;
      IOQTY = NXQTY;
      IOPRICE = NXPRICE;
      IOCOST = NXCOST;
      SPECIALID = NXRED;
      OLDID = NXREDLINE;
      LINEQTY = NXLINEQTY;
      LINEGOODS = NXGOODS;
      LINEECC = NXECC;
      TCODE = NXTCODE;
      SHOPID = NXSHOP;
      MOVEFROM = NXFROM;
      MOVETO = NXTO;
      LINEBATCH = NXLINEBATCH;
      WHILE (1 = 1) DO
      BEGIN
        FETCH SINGLEIO INTO :NXID, :NXLID, :NXBILL, :NXDATE, :NXORDER, :NXKEY, :NXBATCH, :NXQTY, :NXPRICE, :NXCOST,
             :NXRED, :NXREDLINE, :NXLINEQTY, :NXGOODS, :NXECC, :NXTCODE, :NXSHOP, :NXFROM, :NXTO, :NXLINEBATCH;
        IF (ROW_COUNT = 0) THEN
        BEGIN
          AHEAD = 2;
          LEAVE;
        END
        IF (NXBILL <> LBILL OR NXDATE <> LDATE OR NXORDER IS DISTINCT FROM LORDER OR NXKEY IS DISTINCT FROM LKEY) THEN
          LEAVE;
        /* Another movement of the line. The sums of money are added up
           in the movements' own type, from the first movement's figures
           (IOQTY and IOCOST are still its own); a sum ignores nulls (null
           while it has none), a maximum takes the greater value (the
           first of equal ones). */
        IF (NIO = 1) THEN
        BEGIN
          SUMOLD = COALESCE(IOCOST, 0);
          SUMFILL = IIF(IOQTY = 0, IOCOST, 0);
          SUMIN = IIF(IOQTY <> 0, IOCOST, 0);
        END
        NIO = NIO + 1;
        FIRSTIO = IIF(NXID < FIRSTIO, NXID, FIRSTIO);
        LQTY = LQTY + COALESCE(NXQTY, 0);
        SUMOLD = SUMOLD + COALESCE(NXCOST, 0);
        SUMFILL = COALESCE(SUMFILL + IIF(NXQTY = 0, NXCOST, 0), SUMFILL, IIF(NXQTY = 0, NXCOST, 0));
        SUMIN = COALESCE(SUMIN + IIF(NXQTY <> 0, NXCOST, 0), SUMIN, IIF(NXQTY <> 0, NXCOST, 0));
        OLDSUM = SUMOLD;
        OLDFILL = -SUMFILL;
        INCOST = SUMIN;
        NOBATCH = NOBATCH + IIF(NXBATCH IS NULL, 1, 0);
        NOQTY = NOQTY + IIF(NXQTY = 0, 1, 0);
        /* The batch is the line's whose id LID keeps (the greatest). */
        LINEBATCH = IIF(LID IS NULL OR NXLID > LID, NXLINEBATCH, LINEBATCH);
        LID = IIF(LID IS NULL OR NXLID > LID, NXLID, LID);
        IOBATCH = IIF(IOBATCH IS NULL OR NXBATCH > IOBATCH, NXBATCH, IOBATCH);
        IOQTY = IIF(IOQTY IS NULL OR NXQTY > IOQTY, NXQTY, IOQTY);
        IOPRICE = IIF(IOPRICE IS NULL OR NXPRICE > IOPRICE, NXPRICE, IOPRICE);
        IOCOST = IIF(IOCOST IS NULL OR NXCOST > IOCOST, NXCOST, IOCOST);
        SPECIALID = IIF(SPECIALID IS NULL OR NXRED > SPECIALID, NXRED, SPECIALID);
        OLDID = IIF(OLDID IS NULL OR NXREDLINE > OLDID, NXREDLINE, OLDID);
        LINEQTY = IIF(LINEQTY IS NULL OR NXLINEQTY > LINEQTY, NXLINEQTY, LINEQTY);
        LINEGOODS = IIF(LINEGOODS IS NULL OR NXGOODS > LINEGOODS, NXGOODS, LINEGOODS);
        LINEECC = IIF(LINEECC IS NULL OR NXECC > LINEECC, NXECC, LINEECC);
        /* The movements of a line carry its bill's type: the same bytes
           leave the greatest as it is, without comparing them as text. */
        TCODEBYTES = TCODE;
        IF (NXTCODE IS NOT NULL AND (TCODE IS NULL OR OCTET_LENGTH(NXTCODE) <> OCTET_LENGTH(TCODE)
            OR CAST(NXTCODE AS VARCHAR(120) CHARACTER SET OCTETS) <> TCODEBYTES)) THEN
          TCODE = IIF(TCODE IS NULL OR NXTCODE > TCODE, NXTCODE, TCODE);
        SHOPID = IIF(SHOPID IS NULL OR NXSHOP > SHOPID, NXSHOP, SHOPID);
        MOVEFROM = IIF(MOVEFROM IS NULL OR NXFROM > MOVEFROM, NXFROM, MOVEFROM);
        MOVETO = IIF(MOVETO IS NULL OR NXTO > MOVETO, NXTO, MOVETO);
      END
      LINEQTY = COALESCE(LINEQTY, 0);
      SHOPID = COALESCE(SHOPID, 2);
      /* A bill with more lines here than this one: its own layers left
         holding their goods are emptied before its first line, so that
         its lines find only what those before them brought in. */
      IF (LEFTSTORE = 1 AND AHEAD = 1 AND NXBILL = LBILL AND NXDATE = LDATE AND LBILL IS DISTINCT FROM SPLITBILL) THEN
      BEGIN
        SPLITBILL = LBILL;
        UPDATE STOCK_BATCH SET QTY = 0, COSTSUM = 0, MD_ = CURRENT_TIMESTAMP
          WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ONESTORE AND HOLDSGOODS = 1 AND BUYDATE = :LDATE
            AND BILL_ID = :LBILL AND MD_ IS DISTINCT FROM CURRENT_TIMESTAMP;
      END
    END
    ELSE
    BEGIN
      FETCH GATHEREDLINES INTO :STORE, :LID, :LBILL, :FIRSTIO, :LQTY, :OLDSUM, :LDATE, :NIO, :IOBATCH, :IOQTY,
           :IOPRICE, :IOCOST, :NOBATCH, :NOQTY, :OLDFILL, :INCOST, :SPECIALID, :OLDID, :LINEQTY, :LINEGOODS, :LINEECC,
           :TCODE, :SHOPID, :MOVEFROM, :MOVETO, :LINEBATCH, :MINLID;
      IF (ROW_COUNT = 0) THEN
        LEAVE;
    END
    /* What the line needs besides its movements: its cost method (of
       this goods read once, of a line of another goods looked up),
       whether its type moves goods between store houses, and only for a
       line that may take a layer of its own (goods that came in, or by
       batch) its batch, which its movements carry (LINEBATCH). The lines
       gathered of several store houses carry it as it was when they were
       gathered: once this recompute has set a line's batch (BATCHSET),
       or where a line's movements name more than one line (MINLID below
       LID), it is read from the line itself; so is it where the movements
       carry none, which costs only lines without a batch and keeps the
       result right on movements written before they carried it. */
    COSTECC = COALESCE(IIF(LINEGOODS = AGOODSID, GOODSECC,
                           (SELECT G.COSTECC FROM GOODS G WHERE G.ID_ = :LINEGOODS)), LINEECC, 2);
    /* The type's code is compared as its bytes first: the engine compares
       and searches text of the profile's character set through a converter
       it opens each time (one or two microseconds a line), its bytes at no
       such cost. A code found among the bytes of the list may still sit
       across a character there, so it is looked up as text then; one not
       found there is not in the list. */
    ISMOVE = 0;
    TCODEBYTES = TCODE;
    IF (POSITION(BAR || TCODEBYTES || BAR IN MOVEBYTES) > 0) THEN
      ISMOVE = IIF(POSITION('|' || TCODE || '|' IN MOVETYPES) > 0, 1, 0);
    /* Most lines go out plainly and come out as they were: a line of one
       movement of the store house the walk is in, taken as the plain take
       below would take it, only moves the stock kept in the variables
       (DQTY and DCOST, added before the next line) and the first layer
       kept there, and is done with; nothing else is read or written for
       it.
       Where the stock is below zero (KEEPIO 2) it goes out beyond it, at
       its cost price, which stays what it is while the stock stays at or
       below zero and no layer opens (no layer holds goods where the walk
       starts). Its money is F_MONEYOF(TQTY, VPRICE) worked out here by that
       function's rule, in the same types, so that such a line makes no
       call; a product beyond 64 bits goes the long way.
       Above zero (KEEPIO 3) it takes less than the first layer kept in the
       variables holds, first in first out or at the average. Its money is
       the layer's share first in first out, the stock's at the average
       (F_MONEYSHARE: to the nearest cent). The money the line booked is
       that share again when it is to the cent, the quantities are whole
       (as the function then takes them) and it lies within 0.49 of a cent
       of the share worked out in doubles: below a thousand million the
       doubles are off by far less than the rest of that cent. So such a
       line makes no call (null money, as any figure unknown here, is no
       such line: it goes the long way); any other works its share out by
       the function. */
    KEEPIO = 0;
    IF (LQTY < -EPS AND NIO = 1 AND ISMOVE = 0 AND CURSTORE = STORE AND VLOADED = 1 AND UNLAYERED = 0
        AND FKNOWN = 1 AND FECC = COSTECC AND (COALESCE(SPECIALID, 0) <= 0 OR OLDID IS NULL)
        AND LBILL IS DISTINCT FROM RENEWBILL) THEN
    BEGIN
      TQTY = -LQTY;
      IF (FBID IS NULL AND IOBATCH IS NULL AND VPQTY IS NULL AND LDATE IS NOT NULL
          AND (COSTECC IN (0, 1) OR (COSTECC = 2 AND VQTY <= EPS))
          AND FBOUND IS NOT DISTINCT FROM IIF(COSTECC = 1, LDATE, OLDESTOPEN)) THEN
      BEGIN
        MN = ROUND(COALESCE(VPRICE, 0) * 100000000);
        MP = ROUND(TQTY);
        MD = 1000000;
        IF (ABS(TQTY - MP) > 0.000001) THEN
        BEGIN
          MD = IIF(ABS(TQTY * 10 - ROUND(TQTY * 10)) <= 0.000001, 10,
               IIF(ABS(TQTY * 100 - ROUND(TQTY * 100)) <= 0.000001, 100,
               IIF(ABS(TQTY * 1000 - ROUND(TQTY * 1000)) <= 0.000001, 1000, 10000)));
          MP = ROUND(TQTY * MD);
          MD = MD * 1000000;
        END
        IF (ABS(1E0 * MN * MP) <= 9.2E18) THEN
        BEGIN
          TCOST = CAST(MN * MP / MD + 2 * MOD(MN * MP, MD) / MD AS NUMERIC(18, 4)) / 100;
          IF (-TQTY = IOQTY AND TCOST / TQTY = IOPRICE AND CAST(-TCOST AS DOUBLE PRECISION) = IOCOST) THEN
            KEEPIO = 2;
        END
      END
      ELSE IF (FBID IS NOT NULL AND COSTECC IN (0, 2) AND FBOUND IS NOT DISTINCT FROM OLDESTOPEN
               AND FQTY + LQTY > EPS AND (COSTECC = 0 OR VQTY > EPS)) THEN
      BEGIN
        TCOST = -CAST(IOCOST AS NUMERIC(18, 4));
        IF (COSTECC = 0) THEN
        BEGIN
          IF (NOT (ABS(IOCOST) < 1E9 AND TCOST = ROUND(TCOST, 2) AND TQTY = ROUND(TQTY) AND FQTY = ROUND(FQTY)
                   AND ABS(FCOST * TQTY / FQTY - TCOST) <= 0.0049)) THEN
            TCOST = F_MONEYSHARE(FCOST, TQTY, FQTY);
        END
        ELSE IF (ABS(VQTY - TQTY) <= EPS) THEN
          TCOST = COALESCE(VCOST, 0);
        ELSE IF (NOT (ABS(IOCOST) < 1E9 AND TCOST = ROUND(TCOST, 2) AND TQTY = ROUND(TQTY) AND VQTY = ROUND(VQTY)
                      AND ABS(COALESCE(VCOST, 0) * TQTY / VQTY - TCOST) <= 0.0049)) THEN
          TCOST = F_MONEYSHARE(COALESCE(VCOST, 0), TQTY, VQTY);
        /* At the average the layer gives up the stock's share while that
           leaves it money of its goods' sign (P_STOCKTAKE). */
        IF (-TQTY = IOQTY AND TCOST / TQTY = IOPRICE AND CAST(-TCOST AS DOUBLE PRECISION) = IOCOST
            AND IOBATCH IS NOT DISTINCT FROM IIF(COSTECC = 0, FBID, NULL) AND (COSTECC = 0 OR FCOST >= TCOST)) THEN
        BEGIN
          KEEPIO = 3;
          FQTY = FQTY - TQTY;
          FCOST = FCOST - TCOST;
          FPQTY = FQTY;
          FPCOST = FCOST;
          FDIRTY = 1;
          IF (FDATE IS NOT NULL) THEN
            OLDESTOPEN = FDATE;
          FBOUND = OLDESTOPEN;
        END
      END
      IF (KEEPIO > 0) THEN
      BEGIN
        DQTY = -TQTY;
        DCOST = -TCOST;
        CONTINUE;
      END
    END
    LBATCHID = NULL;
    IF (LID IS NOT NULL AND (LQTY > 0 OR COSTECC = 3)) THEN
      IF (LINEBATCH IS NULL OR (ONESTORE IS NULL AND (BATCHSET = 1 OR MINLID < LID))) THEN
        LBATCHID = (SELECT D.BATCH_ID FROM BILLDETAIL D WHERE D.ID_ = :LID);
      ELSE
        LBATCHID = LINEBATCH;
    /* The walk state of the line's store house. */
    IF (CURSTORE IS DISTINCT FROM STORE) THEN
    BEGIN
      IF (FDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
      IF (CURSTORE IS NOT NULL) THEN
      BEGIN
        UPDATE TMP_REPLAYSTOCK SET OLDESTOPEN = :OLDESTOPEN, UNLAYERED = :UNLAYERED
          WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :CURSTORE;
        EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :CURSTORE, :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY, NULL, 0, 1)
          RETURNING_VALUES :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY;
      END
      SELECT OLDESTOPEN, COALESCE(UNLAYERED, 1) FROM TMP_REPLAYSTOCK
        WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :STORE
        INTO :OLDESTOPEN, :UNLAYERED;
      CURSTORE = STORE;
      VLOADED = 0;
    END
    IF (VLOADED = 0) THEN
    BEGIN
      /* A store house without its stock row yet starts from nothing. */
      VQTY = 0;
      VCOST = 0;
      VPRICE = 0;
      SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0), COSTPRICE FROM STOCK
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :STORE
        INTO :VQTY, :VCOST, :VPRICE;
      VPQTY = NULL;
      VDIRTY = 0;
      VLOADED = 1;
      FKNOWN = 0;
    END
    WALKTO = IIF(LEFTSTORE = 1, LDATE, NULL);
    NEWSUM = 0;
    /* A line whose movements move no goods is a cost change (or its
       red-word copy), by its type's posting rules. */
    ISCHANGE = 0;
    IF (NOQTY = NIO AND LQTY = 0 AND LID IS NOT NULL) THEN
    BEGIN
      IF (CHANGETYPES IS NULL) THEN
        SELECT '|' || COALESCE(LIST(DISTINCT TRIM(BILLTYPECODE), '|'), '') || '|' FROM BILLPOSTRULE
          WHERE ITEM = 'COSTCHANGE'
          INTO :CHANGETYPES;
      ISCHANGE = IIF(POSITION('|' || TCODE || '|' IN CHANGETYPES) > 0, 1, 0);
    END
    IF (ISCHANGE = 1) THEN
    BEGIN
      /* The change is made again where it counts, to the stock as it now
         stands there (P_STOCKCOSTCHANGE): its money (the copy's, the
         source's negated) never changes, the layers that take it may. A
         bill dated before it that leaves no stock for it to change is
         refused. */
      IF (FDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
      FKNOWN = 0;
      EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :CURSTORE, :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY, NULL, 0, 1)
        RETURNING_VALUES :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY;
      VLOADED = 0;
      IF (VQTY <= EPS) THEN
        EXCEPTION E_QZ_ERROR '商品“' || COALESCE((SELECT NAME_ FROM GOODS WHERE ID_ = :AGOODSID), '')
                             || '”在单据日期之后有成本调整单“'
                             || COALESCE((SELECT CODE_ FROM BILL WHERE ID_ = :LBILL), '')
                             || '”，调整时将没有库存，不能审核日期更早的单据！';
      IF (UNLAYERED = 1 AND COSTECC <> 3) THEN
      BEGIN
        EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :STORE, :COSTECC, :WALKTO, :LBILL);
        UNLAYERED = 0;
        OLDESTOPEN = NULL;
      END
      RENEWBILL = LBILL;
      DELETE FROM STOCKIO WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID
        AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE;
      EXECUTE PROCEDURE P_STOCKCOSTCHANGE(:LBILL, :LID, :AGOODSID, :STORE, :COSTECC, :LBATCHID, :OLDSUM, :LDATE,
                                          :WALKTO, :LBILL);
      NEWSUM = OLDSUM;
    END
    ELSE IF (ISMOVE = 1 AND LQTY > 0 AND MOVEFROM IS DISTINCT FROM STORE
        AND EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :MOVEFROM)) THEN
      /* Goods a transfer brought in: put again with the goods going out. */
      NEWSUM = OLDSUM;
    ELSE IF (COALESCE(SPECIALID, 0) > 0 AND OLDID IS NOT NULL AND STORE <> -1
             AND EXISTS (SELECT 1 FROM STOCKIO WHERE BILL_ID = :SPECIALID AND BILLDETAIL_ID = :OLDID
                           AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE AND QTY > 0)) THEN
    BEGIN
      /* A red-word copy of goods that came in: they go out again as far
         as the stock now holds them, the rest a shortfall; what leaves the
         stock beyond the money the copy booked goes to the cost of sales. */
      IF (FDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
      EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :CURSTORE, :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY, NULL, 0, 1)
        RETURNING_VALUES :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY;
      VLOADED = 0;
      RENEWBILL = LBILL;
      OLDOUT = 0;
      SELECT -COALESCE(SUM(COSTSUM), 0) FROM STOCKIO
        WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE
        INTO :OLDOUT;
      DELETE FROM STOCKIO WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID
        AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE;
      IF (UNLAYERED = 1) THEN
      BEGIN
        EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :STORE, :COSTECC, :WALKTO, :LBILL);
        UNLAYERED = 0;
        OLDESTOPEN = NULL;
      END
      EXECUTE PROCEDURE P_STOCKREDWORDOUT(:LBILL, :LID, :SPECIALID, :OLDID, :AGOODSID, :STORE, :COSTECC, :LDATE,
                                          IIF(:COSTECC = 1, :LDATE, :OLDESTOPEN), :WALKTO, :LBILL)
        RETURNING_VALUES :OUTSUM, :SRCSUM, :TDATE;
      IF (TDATE IS NOT NULL) THEN
        OLDESTOPEN = TDATE;
      EXECUTE PROCEDURE P_FILLDIFFCHANGED(:LBILL, :SHOPID, :OUTSUM - :OLDOUT);
      NEWSUM = OLDSUM;
    END
    ELSE IF (COALESCE(SPECIALID, 0) > 0 AND OLDID IS NOT NULL) THEN
    BEGIN
      /* A red-word copy of goods that went out: the source line's
         movements as they now stand, negated; goods coming back that left
         by no layer fill a negative stock or make a layer again, and goods
         coming back to their layer fill a negative stock first, as when
         the copy was posted. */
      IF (FDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
      EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :CURSTORE, :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY, NULL, 0, 1)
        RETURNING_VALUES :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY;
      VLOADED = 0;
      RENEWBILL = LBILL;
      OLDFILL = 0;
      /* The copy of goods that went out: its movements of no quantity are
         its own fills; of goods that came in, the source's mirrored. */
      IF (EXISTS (SELECT 1 FROM STOCKIO WHERE BILL_ID = :SPECIALID AND BILLDETAIL_ID = :OLDID
                    AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE AND QTY < 0)) THEN
        SELECT -COALESCE(SUM(IIF(QTY = 0 AND BATCH_ID IS NULL, COSTSUM, 0)), 0) FROM STOCKIO
          WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE
          INTO :OLDFILL;
      OLDSUM = OLDSUM + OLDFILL;
      NEWFILL = 0;
      DELETE FROM STOCKIO WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID
        AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE;
      FOR SELECT BATCH_ID, COALESCE(QTY, 0), COALESCE(COSTSUM, 0) FROM STOCKIO
          WHERE BILL_ID = :SPECIALID AND BILLDETAIL_ID = :OLDID AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE
          ORDER BY ID_ DESC
          INTO :TBATCH, :TQTY, :TCOST DO
      IF (-TQTY > EPS AND STORE <> -1
          AND (TBATCH IS NULL OR EXISTS (SELECT 1 FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :STORE
                                           AND QTY < -:EPS))) THEN
      BEGIN
        EXECUTE PROCEDURE P_STOCKRECEIVE(:LBILL, :LID, :AGOODSID, :STORE, -:TQTY, -:TCOST, :LDATE, :LDATE,
                                         :TBATCH, NULL, NULL, NULL, NULL, NULL, NULL)
          RETURNING_VALUES :NEWLAYER, :LFILL;
        NEWFILL = NEWFILL + LFILL;
        IF (NEWLAYER IS NOT NULL) THEN
          EXECUTE PROCEDURE P_STOCKREOPENED(:NEWLAYER, 0, :OLDESTOPEN, :UNLAYERED)
            RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
        NEWSUM = NEWSUM - TCOST;
      END
      ELSE
      BEGIN
        INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                             COSTPRICE, COSTSUM, BILLDATE)
          VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :LBILL, :LID, :AGOODSID, :STORE, :TBATCH, -:TQTY,
                  IIF(:TQTY <> 0, :TCOST / :TQTY, 0), -:TCOST, :LDATE);
        EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :STORE, -:TQTY, -:TCOST);
        IF (TBATCH IS NOT NULL) THEN
          EXECUTE PROCEDURE P_STOCKLAYERADD(:TBATCH, -:TQTY, -:TCOST);
        IF (TQTY < 0) THEN
          EXECUTE PROCEDURE P_STOCKREOPENED(:TBATCH, -:TQTY, :OLDESTOPEN, :UNLAYERED)
            RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
        NEWSUM = NEWSUM - TCOST;
      END
      EXECUTE PROCEDURE P_FILLDIFFCHANGED(:LBILL, :SHOPID, :NEWFILL - :OLDFILL);
    END
    ELSE IF (LQTY > EPS AND LID IS NOT NULL AND (NOBATCH > 0 OR VQTY < -EPS)) THEN
    BEGIN
      /* Goods that came in where the stock is now negative, or that filled
         a negative stock before: they fill it again as it now stands, at
         the money they came in with, into their own layer. */
      IF (FDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
      KEEPIO = 0;
      SQTY = VQTY;
      SCOST = VCOST;
      /* All of it fills the shortfall again, at the difference it booked,
         into the layer its line names: its movements (one that fills, one
         of the difference) stay as P_STOCKRECEIVE would write them again,
         and only the stock takes them. */
      FILLQTY = IIF(-SQTY < LQTY, -SQTY, LQTY);
      IF (SQTY < -EPS AND ABS(FILLQTY - LQTY) <= EPS AND ISMOVE = 0 AND NOBATCH = NIO AND NIO - NOQTY = 1
          AND NOQTY = IIF(OLDFILL <> 0, 1, 0) AND COALESCE(LBATCHID, 0) > 0
          AND LBILL IS DISTINCT FROM RENEWBILL) THEN
      BEGIN
        TCOST = INCOST;
        IF (ABS(LQTY + SQTY) <= EPS) THEN
          HOLECOST = -SCOST;
        ELSE
        BEGIN
          /* F_MONEYSHARE(-SCOST, LQTY, -SQTY), worked out here as it
             works it out (its rule, in the same types), for every line
             that fills a shortfall. */
          MN = -SCOST * 10000;
          MP = ROUND(LQTY);
          MD = ROUND(-SQTY);
          IF (ABS(LQTY - MP) > 0.000001 OR ABS(-SQTY - MD) > 0.000001) THEN
          BEGIN
            MD = IIF(ABS(LQTY * 10 - ROUND(LQTY * 10)) <= 0.000001 AND ABS(-SQTY * 10 - ROUND(-SQTY * 10)) <= 0.000001, 10,
                 IIF(ABS(LQTY * 100 - ROUND(LQTY * 100)) <= 0.000001 AND ABS(-SQTY * 100 - ROUND(-SQTY * 100)) <= 0.000001, 100,
                 IIF(ABS(LQTY * 1000 - ROUND(LQTY * 1000)) <= 0.000001 AND ABS(-SQTY * 1000 - ROUND(-SQTY * 1000)) <= 0.000001, 1000,
                     10000)));
            MP = ROUND(LQTY * MD);
            MD = ROUND(-SQTY * MD);
          END
          MD = MD * 100;
          IF (MD <> 0 AND ABS(1E0 * MN * MP) <= 9.2E18) THEN
            HOLECOST = CAST(MN * MP / MD + 2 * MOD(MN * MP, MD) / MD AS NUMERIC(18, 4)) / 100;
          ELSE
            HOLECOST = F_MONEYSHARE(-SCOST, LQTY, -SQTY);
        END
        TBATCH = NULL;
        IF (TCOST - HOLECOST = OLDFILL) THEN
          SELECT ID_, BUYDATE, COALESCE(QTY, 0) FROM STOCK_BATCH
            WHERE ID_ = :LBATCHID AND GOODSID = :AGOODSID AND STOREHOUSE_ID = :STORE
            INTO :TBATCH, :TDATE, :LAYERQTY;
        IF (TBATCH IS NOT NULL) THEN
        BEGIN
          KEEPIO = 1;
          DQTY = LQTY;
          DCOST = COALESCE(HOLECOST, 0);
          /* What P_STOCKREOPENED answers for a layer that took nothing. */
          IF (LAYERQTY < -EPS) THEN
            UNLAYERED = 1;
          IF (TDATE IS NULL OR TDATE < OLDESTOPEN) THEN
            OLDESTOPEN = TDATE;
        END
      END
      IF (KEEPIO = 0) THEN
      BEGIN
        EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :CURSTORE, :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY, NULL, 0, 1)
          RETURNING_VALUES :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY;
        VLOADED = 0;
        RENEWBILL = LBILL;
        TBATCH = NULL;
        SELECT SUM(IIF(QTY <> 0, COSTSUM, 0)), -SUM(IIF(QTY = 0, COSTSUM, 0)), MAX(BATCH_ID) FROM STOCKIO
          WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE
          INTO :TCOST, :OLDFILL, :TBATCH;
        IF (TBATCH IS NULL AND ISMOVE = 0) THEN
          TBATCH = LBATCHID;
        DELETE FROM STOCKIO WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID
          AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE;
        /* Its layer, left holding the goods (P_STOCKREWIND), takes them
           again as they now come in. */
        IF (LEFTSTORE = 1 AND TBATCH IS NOT NULL) THEN
          UPDATE STOCK_BATCH SET QTY = 0, COSTSUM = 0, MD_ = CURRENT_TIMESTAMP
            WHERE ID_ = :TBATCH AND BILL_ID = :LBILL AND BUYDATE = :LDATE AND QTY > 0
              AND MD_ IS DISTINCT FROM CURRENT_TIMESTAMP;
        IF (ISMOVE = 1 AND EXISTS (SELECT 1 FROM STOCKIO WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID
                                     AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :MOVEFROM
                                     AND QTY < 0)) THEN
        BEGIN
          /* Goods a transfer brought from a store house that is not computed
             again arrive again as posting brought them: part by part as they
             left it, each as the layer it left (its date and batch data), so
             that each part fills the shortfall at its own cost and what stays
             keeps its place among the layers. The parts are found by the bill
             and then sorted: ordered by ID_ alone, the engine walks the whole
             primary key of the movements in its order, every key of every
             goods, for each transfer line computed again. */
          NEWFILL = 0;
          FOR SELECT -IO.QTY, -IO.COSTSUM,
                     IIF(IO.BATCH_ID IS NULL, :LDATE, COALESCE(L.BUYDATE, :LDATE)),
                     IIF(IO.BATCH_ID IS NULL, D.BATCH_CODE, L.BATCH_CODE),
                     IIF(IO.BATCH_ID IS NULL, D.MADE_DATE, L.MADE_DATE),
                     IIF(IO.BATCH_ID IS NULL, D.OVER_DATE, L.OVER_DATE),
                     IIF(IO.BATCH_ID IS NULL, D.AREA, L.AREA),
                     IIF(IO.BATCH_ID IS NULL, D.FACTORYID, L.FACTORYID),
                     IIF(IO.BATCH_ID IS NULL, NULL, L.PARTNER_ID)
              FROM STOCKIO IO
              LEFT JOIN STOCK_BATCH L ON L.ID_ = IO.BATCH_ID
              LEFT JOIN BILLDETAIL D ON D.ID_ = IO.BILLDETAIL_ID
              WHERE IO.BILL_ID = :LBILL AND IO.BILLDETAIL_ID = :LID AND IO.GOODS_ID + 0 = :AGOODSID
                AND IO.STOREHOUSE_ID + 0 = :MOVEFROM AND IO.QTY < 0
              ORDER BY IO.ID_ + 0
              INTO :TQTY, :TCOST, :TDATE, :MBATCHCODE, :MMADE, :MOVER, :MAREA, :MFACTORY, :MPARTNER DO
          BEGIN
            EXECUTE PROCEDURE P_STOCKRECEIVE(:LBILL, :LID, :AGOODSID, :STORE, :TQTY, :TCOST, :LDATE, :TDATE,
                                             NULL, :MBATCHCODE, :MMADE, :MOVER, :MAREA, :MFACTORY, :MPARTNER)
              RETURNING_VALUES :NEWLAYER, :LFILL;
            NEWFILL = NEWFILL + LFILL;
            IF (NEWLAYER IS NOT NULL) THEN
              EXECUTE PROCEDURE P_STOCKREOPENED(:NEWLAYER, 0, :OLDESTOPEN, :UNLAYERED)
                RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
          END
        END
        ELSE
        BEGIN
          EXECUTE PROCEDURE P_STOCKRECEIVE(:LBILL, :LID, :AGOODSID, :STORE, :LQTY, :TCOST, :LDATE, :LDATE,
                                           :TBATCH, NULL, NULL, NULL, NULL, NULL, NULL)
            RETURNING_VALUES :TBATCH, :NEWFILL;
          IF (TBATCH IS NOT NULL) THEN
            EXECUTE PROCEDURE P_STOCKREOPENED(:TBATCH, 0, :OLDESTOPEN, :UNLAYERED)
              RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
          IF (ISMOVE = 0) THEN
          BEGIN
            UPDATE BILLDETAIL SET BATCH_ID = :TBATCH WHERE ID_ = :LID AND BATCH_ID IS DISTINCT FROM :TBATCH;
            BATCHSET = 1;
          END
        END
        EXECUTE PROCEDURE P_FILLDIFFCHANGED(:LBILL, :SHOPID, :NEWFILL - :OLDFILL);
      END
      NEWSUM = OLDSUM;
    END
    ELSE IF (LQTY >= 0) THEN
    BEGIN
      /* Goods that came in keep their cost, and so does a change of cost
         (no quantity); after a line of their bill written again, their
         movements under new numbers. A line of one movement of a single
         store house has read it already (FIRSTIO, IO...; NK 1); others
         read their movements (NK 0). */
      NK = IIF(ONESTORE IS NOT NULL AND NIO = 1 AND LBILL IS DISTINCT FROM RENEWBILL, 1, 0);
      IF (NK = 0) THEN
        OPEN LINEIO;
      WHILE (NK < 2) DO
      BEGIN
        IF (NK = 0) THEN
        BEGIN
          FETCH LINEIO INTO :KID, :TBATCH, :TQTY, :TCOST;
          IF (ROW_COUNT = 0) THEN
            LEAVE;
        END
        ELSE
        BEGIN
          KID = FIRSTIO;
          TBATCH = IOBATCH;
          TQTY = COALESCE(IOQTY, 0);
          TCOST = COALESCE(IOCOST, 0);
          NK = 2;
        END
        IF (LBILL = RENEWBILL) THEN
        BEGIN
          INSERT INTO STOCKIO (ID_, CD_, MD_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                               COSTPRICE, COSTSUM, HELPQTY, BILLDATE)
            SELECT GEN_ID(GEN_QUILLMERE_ID, 1), CD_, MD_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID,
                   QTY, COSTPRICE, COSTSUM, HELPQTY, BILLDATE
            FROM STOCKIO WHERE ID_ = :KID;
          DELETE FROM STOCKIO WHERE ID_ = :KID;
        END
        VQTY = VQTY + TQTY;
        VCOST = VCOST + TCOST;
        VDIRTY = 1;
        IF (VQTY > EPS) THEN
        BEGIN
          VPQTY = VQTY;
          VPCOST = VCOST;
        END
        /* The first layer of a walk oldest first stays first when the
           goods come into a layer dated after it; what it is asked here
           is P_STOCKREOPENED's. */
        IF (TBATCH IS NOT NULL AND FKNOWN = 1 AND (TBATCH = FBID OR TQTY <= 0 OR FBID IS NULL
                                                   OR FECC NOT IN (0, 2))) THEN
        BEGIN
          IF (FDIRTY = 1) THEN
            EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
          FKNOWN = 0;
        END
        /* The layer its receipt made, left holding it (P_STOCKREWIND), is
           there now as it stands. */
        ARRIVED = 0;
        IF (LEFTSTORE = 1 AND TBATCH IS NOT NULL AND TQTY > 0) THEN
          SELECT 1, BUYDATE, QTY FROM STOCK_BATCH
            WHERE ID_ = :TBATCH AND BILL_ID = :LBILL AND BUYDATE = :LDATE AND QTY = :TQTY AND COSTSUM = :TCOST
              AND MD_ IS DISTINCT FROM CURRENT_TIMESTAMP
            INTO :ARRIVED, :TDATE, :LAYERQTY;
        IF (TBATCH IS NOT NULL AND ARRIVED = 0) THEN
          EXECUTE PROCEDURE P_STOCKLAYERADD(:TBATCH, :TQTY, :TCOST);
        IF (TQTY > 0 AND TBATCH IS NULL) THEN
          UNLAYERED = 1;
        ELSE IF (TQTY > 0) THEN
        BEGIN
          IF (ARRIVED = 0) THEN
            SELECT BUYDATE, COALESCE(QTY, 0) FROM STOCK_BATCH WHERE ID_ = :TBATCH INTO :TDATE, :LAYERQTY;
          IF (LAYERQTY < TQTY - EPS) THEN
            UNLAYERED = 1;
          IF (TDATE IS NULL OR TDATE < OLDESTOPEN) THEN
            OLDESTOPEN = TDATE;
          IF (FKNOWN = 1 AND (TDATE IS NULL OR (FDATE IS NOT NULL AND TDATE <= FDATE))) THEN
          BEGIN
            IF (FDIRTY = 1) THEN
              EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
            FKNOWN = 0;
          END
        END
      END
      IF (NK = 0) THEN
        CLOSE LINEIO;
      NEWSUM = OLDSUM;
    END
    ELSE
    BEGIN
      /* Goods that went out are taken again. */
      IF (UNLAYERED = 1) THEN
      BEGIN
        /* Without stock above zero there is nothing to make a layer of. */
        IF (VQTY > EPS) THEN
        BEGIN
          IF (FDIRTY = 1) THEN
            EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
          EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :CURSTORE, :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY, NULL, 0, 1)
            RETURNING_VALUES :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY;
          EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :STORE, :COSTECC, :WALKTO, :LBILL);
          FKNOWN = 0;
        END
        UNLAYERED = 0;
        OLDESTOPEN = NULL;
      END
      /* A transfer into a listed store house: what arrived there goes. */
      TOOPEN = NULL;
      OLDFILL = 0;
      NEWFILL = 0;
      IF (ISMOVE = 1 AND MOVETO IS DISTINCT FROM STORE
          AND EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :MOVETO)) THEN
      BEGIN
        SELECT -COALESCE(SUM(IIF(QTY = 0, COSTSUM, 0)), 0) FROM STOCKIO
          WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :MOVETO
          INTO :OLDFILL;
        DELETE FROM STOCKIO WHERE BILL_ID = :LBILL AND BILLDETAIL_ID = :LID
          AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :MOVETO;
        SELECT OLDESTOPEN, COALESCE(UNLAYERED, 1) FROM TMP_REPLAYSTOCK
          WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :MOVETO
          INTO :TOOPEN, :TOUNLAYERED;
      END
      ELSE
        MOVETO = NULL;
      /* The line's movements stay as long as the parts taken again are
         the same, in their order (KEEPIO 1; KEPTID the last one kept, NKEPT
         how many): from the first part that differs on, the rest of them
         is written again (-1). A line of one movement knows it from its
         own row (FIRSTIO, IO...). */
      KEEPIO = IIF(MOVETO IS NULL AND NIO >= 1 AND LBILL IS DISTINCT FROM RENEWBILL, 1, -1);
      KEPTID = 0;
      NKEPT = 0;
      IF (KEEPIO = -1) THEN
        DELETE FROM STOCKIO WHERE BILL_ID = :LBILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :LID
          AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE;
      /* The price goods beyond the stock leave at. */
      IF (VPQTY IS NOT NULL AND (VQTY <= EPS OR COSTECC IN (0, 1))) THEN
      BEGIN
        VPRICE = F_COSTPRICE(VPCOST, VPQTY);
        VPQTY = NULL;
      END
      /* A plain take is worked out here as P_STOCKTAKE would work it out
         (PLAIN 1), without its call: goods of one store house leaving
         first in first out, last in first out or at the average, where
         the walk over the layers would find none holding goods (the
         goods leave beyond the stock: at the average, its share of the
         stock's money while it is above zero, otherwise at its cost
         price), or where the first layer it would find holds more than
         the line takes (at the average, that layer gives up the stock's
         share of money, so the layers keep holding the stock's money).
         First in first out and at the average, a line that takes all the
         first layer holds is plain too (FEMPTIED 1): the layer gives all
         its money, which is the line's first in first out; at the average
         the line takes the stock's share and the next layer holding goods
         takes what the emptied one gave beyond it, as P_STOCKTAKE has it.
         Every other take calls P_STOCKTAKE (PLAIN 0). The layer the walk
         would find first (FBID, FQTY, FCOST, FDATE; FBID null for none)
         is read once and kept while only plain takes change the layers
         and the walk starts where it did (FKNOWN 1, FECC, FBOUND): the layer
         stays first, as it keeps goods, and goods coming into a layer after
         it leave it first. Its takes are added up in the variables and
         written once (P_STOCKLAYERKEEP; FDIRTY 1 while the row is behind
         them, FPQTY and FPCOST the figures its cost price is worked out
         from), before anything else reads or writes the layers: a shop
         selling a few at a time from a large purchase writes its layer
         once per recompute, not once per sale. */
      PLAIN = 0;
      FEMPTIED = 0;
      IF (MOVETO IS NULL AND COSTECC <> 3 AND -LQTY > EPS AND (COSTECC <> 1 OR LDATE IS NOT NULL)) THEN
      BEGIN
        IF (FKNOWN = 0 OR FECC <> COSTECC OR FBOUND IS DISTINCT FROM IIF(COSTECC = 1, LDATE, OLDESTOPEN)) THEN
        BEGIN
          IF (FDIRTY = 1) THEN
            EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
          FKNOWN = 1;
          FECC = COSTECC;
          FBOUND = IIF(COSTECC = 1, LDATE, OLDESTOPEN);
          FPQTY = NULL;
          EXECUTE PROCEDURE P_STOCKFIRSTLAYER(:AGOODSID, :STORE, IIF(:COSTECC = 1, 1, 0), :FBOUND, :WALKTO, :LBILL)
            RETURNING_VALUES :FBID, :FQTY, :FCOST, :FDATE;
        END
        TQTY = -LQTY;
        FEMPTIED = IIF(FBID IS NOT NULL AND COSTECC IN (0, 2) AND FQTY <= TQTY AND TQTY - FQTY <= EPS, 1, 0);
        IF (FBID IS NULL OR FQTY - TQTY > EPS OR FEMPTIED = 1) THEN
        BEGIN
          PLAIN = 1;
          IF (COSTECC IN (0, 1)) THEN
            TCOST = IIF(FBID IS NULL, F_MONEYOF(TQTY, COALESCE(VPRICE, 0)),
                        IIF(FEMPTIED = 1, FCOST, F_MONEYSHARE(FCOST, TQTY, FQTY)));
          ELSE IF (VQTY > EPS) THEN
            TCOST = IIF(ABS(VQTY - TQTY) <= EPS, COALESCE(VCOST, 0), F_MONEYSHARE(COALESCE(VCOST, 0), TQTY, VQTY));
          ELSE
            TCOST = F_MONEYOF(TQTY, COALESCE(VPRICE, 0));
          /* At the average a layer that would give up more than it holds
             is left to P_STOCKTAKE, which evens the layers out. */
          IF (COSTECC = 2 AND FBID IS NOT NULL AND FEMPTIED = 0 AND FCOST < TCOST) THEN
            PLAIN = 0;
        END
        IF (PLAIN = 1) THEN
        BEGIN
          TBATCH = IIF(COSTECC IN (0, 1), FBID, NULL);
          TDATE = FDATE;
          IF (FBID IS NULL) THEN
            TDATE = NULL;
          ELSE IF (FEMPTIED = 1) THEN
          BEGIN
            /* First in first out the line takes what the layer held. */
            IF (COSTECC = 0) THEN
              TQTY = FQTY;
            FADJ = FCOST - TCOST;
            FQTY = 0;
            FCOST = 0;
            FDIRTY = 1;
          END
          ELSE
          BEGIN
            /* As the layer now stands (its money read back to the cent). */
            FQTY = FQTY - TQTY;
            FCOST = FCOST - TCOST;
            FPQTY = FQTY;
            FPCOST = FCOST;
            FDIRTY = 1;
          END
        END
      END
      IF (PLAIN = 0) THEN
      BEGIN
        IF (FDIRTY = 1) THEN
          EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
        FKNOWN = 0;
        OPEN TAKEN;
      END
      WHILE (PLAIN < 2) DO
      BEGIN
        IF (PLAIN = 0) THEN
        BEGIN
          FETCH TAKEN INTO :TBATCH, :TQTY, :TCOST, :TDATE;
          IF (ROW_COUNT = 0) THEN
            LEAVE;
        END
        ELSE
          PLAIN = 2;
        /* The stock gives them up as P_STOCKKEEP takes them without
           writing (a part P_STOCKTAKE answers without a quantity moves
           only its money). */
        VCOST = VCOST - COALESCE(TCOST, 0);
        IF (TQTY IS NOT NULL) THEN
        BEGIN
          VQTY = VQTY - TQTY;
          VDIRTY = 1;
          IF (VQTY > EPS) THEN
          BEGIN
            VPQTY = VQTY;
            VPCOST = VCOST;
          END
        END
        IF (KEEPIO = 1) THEN
        BEGIN
          KID = NULL;
          IF (NIO = 1 AND NKEPT = 0) THEN
          BEGIN
            KID = FIRSTIO;
            KBATCH = IOBATCH;
            KQTY = IOQTY;
            KPRICE = IOPRICE;
            KCOST = IOCOST;
          END
          ELSE IF (NKEPT < NIO) THEN
            SELECT FIRST 1 ID_, BATCH_ID, QTY, COSTPRICE, COSTSUM FROM STOCKIO
              WHERE BILL_ID = :LBILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :LID AND GOODS_ID + 0 = :AGOODSID
                AND STOREHOUSE_ID + 0 = :STORE AND ID_ + 0 > :KEPTID
              ORDER BY ID_ + 0
              INTO :KID, :KBATCH, :KQTY, :KPRICE, :KCOST;
          IF (KID IS NOT NULL AND TBATCH IS NOT DISTINCT FROM KBATCH AND -TQTY = KQTY AND TCOST / TQTY = KPRICE
              AND CAST(-TCOST AS DOUBLE PRECISION) = KCOST) THEN
          BEGIN
            KEPTID = KID;
            NKEPT = NKEPT + 1;
          END
          ELSE
          BEGIN
            IF (NKEPT < NIO) THEN
              DELETE FROM STOCKIO WHERE BILL_ID = :LBILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :LID
                AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE AND ID_ + 0 > :KEPTID;
            KEEPIO = -1;
          END
        END
        IF (KEEPIO = -1) THEN
          INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                               COSTPRICE, COSTSUM, BILLDATE)
            VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :LBILL, :LID, :AGOODSID, :STORE, :TBATCH, -:TQTY,
                    :TCOST / :TQTY, -:TCOST, :LDATE);
        NEWSUM = NEWSUM - TCOST;
        IF (COSTECC IN (0, 2) AND TDATE IS NOT NULL) THEN
          OLDESTOPEN = TDATE;
        IF (MOVETO IS NOT NULL) THEN
        BEGIN
          /* The goods arrive as the layer they left, with its date. */
          EXECUTE PROCEDURE P_STOCKRECEIVE(:LBILL, :LID, :AGOODSID, :MOVETO, :TQTY, :TCOST, :LDATE,
                                           IIF(:TBATCH IS NULL, :LDATE, COALESCE(:TDATE, :LDATE)), NULL, NULL,
                                           NULL, NULL, NULL, NULL, NULL)
            RETURNING_VALUES :NEWLAYER, :LFILL;
          NEWFILL = NEWFILL + LFILL;
          IF (NEWLAYER IS NOT NULL) THEN
            EXECUTE PROCEDURE P_STOCKREOPENED(:NEWLAYER, 0, :TOOPEN, :TOUNLAYERED)
              RETURNING_VALUES :TOOPEN, :TOUNLAYERED;
        END
      END
      IF (PLAIN = 0) THEN
        CLOSE TAKEN;
      ELSE IF (FEMPTIED = 1) THEN
      BEGIN
        /* The layer emptied is written, and the walk goes on at the next
           layer holding goods, which at the average takes the difference
           (the first the walk now finds: none before it holds goods). */
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
        FKNOWN = 0;
        IF (COSTECC = 2 AND FADJ <> 0) THEN
        BEGIN
          EXECUTE PROCEDURE P_STOCKFIRSTLAYER(:AGOODSID, :STORE, 0, :OLDESTOPEN, :WALKTO, :LBILL)
            RETURNING_VALUES :FBID, :FQTY, :FCOST, :FDATE;
          IF (FBID IS NOT NULL AND FCOST + FADJ >= 0) THEN
          BEGIN
            FCOST = FCOST + FADJ;
            FPQTY = IIF(FQTY > EPS, FQTY, NULL);
            FPCOST = FCOST;
            FDIRTY = 1;
            FKNOWN = 1;
            FECC = COSTECC;
            FBOUND = OLDESTOPEN;
          END
          ELSE IF (FBID IS NOT NULL) THEN
            /* It would hold goods at a money below zero: the layers even
               out at the stock's price. */
            EXECUTE PROCEDURE P_STOCKAVERAGELAYERS(:AGOODSID, :STORE, :FADJ, :WALKTO, :LBILL) RETURNING_VALUES :EVENED;
        END
      END
      /* The walk now starts at the layer taken from, still the first. */
      ELSE IF (FBID IS NOT NULL AND COSTECC <> 1) THEN
        FBOUND = OLDESTOPEN;
      IF (KEEPIO = 1 AND NKEPT < NIO) THEN
        DELETE FROM STOCKIO WHERE BILL_ID = :LBILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :LID
          AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE AND ID_ + 0 > :KEPTID;
      IF (KEEPIO = -1) THEN
        RENEWBILL = LBILL;
      IF (MOVETO IS NOT NULL) THEN
      BEGIN
        UPDATE TMP_REPLAYSTOCK SET OLDESTOPEN = :TOOPEN, UNLAYERED = :TOUNLAYERED
          WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :MOVETO;
        EXECUTE PROCEDURE P_FILLDIFFCHANGED(:LBILL, :SHOPID, :NEWFILL - :OLDFILL);
      END
    END

    SD = NEWSUM - OLDSUM;
    IF (SD <> 0) THEN
    BEGIN
      IF (LID IS NOT NULL AND LINEQTY <> 0) THEN
        UPDATE BILLDETAIL SET COSTPRICE = ABS(:NEWSUM) / :LINEQTY, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :LID;
      UPDATE BILL SET COSTSUM = COALESCE(COSTSUM, 0) - :SD, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :LBILL;
      FOR SELECT A.ID_, R.SIGN FROM BILLPOSTRULE R
          JOIN ACCOUNT A ON A.CODE_ = R.ACCOUNTCODE AND A.SHOP_ID = :SHOPID
          WHERE R.BILLTYPECODE = :TCODE AND R.ITEM = 'COSTOUT'
          INTO :AID, :SIGN DO
        EXECUTE PROCEDURE P_ADJUSTCREDENCE(:LBILL, :AID, -:SD, :SIGN);
      /* The red-word copy of a transfer: the goods now come back where
         they left at another cost than they go out where they arrived
         (P_STOCKREDWORDOUT books that side): the difference is the cost
         of sales, as the fill of a shortfall is. */
      IF (ISMOVE = 1 AND COALESCE(SPECIALID, 0) > 0 AND OLDID IS NOT NULL) THEN
        EXECUTE PROCEDURE P_FILLDIFFCHANGED(:LBILL, :SHOPID, -:SD);
    END
  END
  IF (ONESTORE IS NOT NULL) THEN
    CLOSE SINGLEIO;
  ELSE
    CLOSE GATHEREDLINES;
  IF (FDIRTY = 1) THEN
    EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
  IF (CURSTORE IS NOT NULL) THEN
  BEGIN
    UPDATE TMP_REPLAYSTOCK SET OLDESTOPEN = :OLDESTOPEN, UNLAYERED = :UNLAYERED
      WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :CURSTORE;
    EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :CURSTORE, :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY, NULL, 0, 1)
      RETURNING_VALUES :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY;
  END

  /* Stock the layers may no longer hold (taken back in sums) is a layer
     again, so that the layers hold the stock when the replay ends. */
  SELECT COALESCE(COSTECC, 2) FROM GOODS WHERE ID_ = :AGOODSID INTO :ENDECC;
  FOR SELECT STOREHOUSEID FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND COALESCE(UNLAYERED, 1) = 1
      INTO :STORE DO
    EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :STORE, :ENDECC);
  DELETE FROM TMP_REPLAYLINE WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID;
  EXECUTE PROCEDURE P_STOCKLAYERQTYSET(:AGOODSID, 0);
END^

/* The goods of a bill's lines that have agency movements in the shop
   ASHOPID of bills counting after it (dated after AFROM, the bill's date,
   or on it with a greater id): a back-dated bill computes them again
   (P_AGENCYREWIND, P_AGENCYREPLAY). */
CREATE PROCEDURE P_AGENCYAFTERBILL (ABILLID BIGINT, ASHOPID BIGINT, AFROM TIMESTAMP)
RETURNS (GOODSID BIGINT)
AS
BEGIN
  FOR SELECT DISTINCT D.BASEGOODSID FROM BILLDETAIL D
      WHERE D.BILL_ID = :ABILLID AND D.BASEGOODSID IS NOT NULL
      INTO :GOODSID DO
    IF (EXISTS (SELECT 1 FROM ANGENCYSTOCKIO IO
                  JOIN BILL B ON B.ID_ = IO.BILL_ID
                  LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
                  WHERE IO.GOODSID = :GOODSID AND B.BILLDATE >= :AFROM
                    AND (B.BILLDATE > :AFROM OR B.ID_ > :ABILLID)
                    AND COALESCE(B.SRCSHOP_ID, T.SHOP_ID, 2) = :ASHOPID)) THEN
      SUSPEND;
END^

/* Takes the agency movements of a goods in a shop of bills counting
   after the bill AAFTERBILL dated AFROM off its agency stock (every
   partner and kind), leaving it as it stood before them; the rows stay
   for P_AGENCYREPLAY. */
CREATE PROCEDURE P_AGENCYREWIND (AGOODSID BIGINT, ASHOPID BIGINT, AFROM TIMESTAMP, AAFTERBILL BIGINT)
AS
DECLARE PARTNERID BIGINT;
DECLARE KIND SMALLINT;
DECLARE Q DOUBLE PRECISION;
DECLARE M NUMERIC(18, 4);
DECLARE C NUMERIC(18, 4);
BEGIN
  FOR SELECT IO.PARTNERID, IO.ANGENCYTYPE, SUM(COALESCE(IO.QTY, 0)), SUM(COALESCE(IO.MONEY, 0)),
             SUM(COALESCE(IO.COSTSUM, 0))
      FROM ANGENCYSTOCKIO IO
      JOIN BILL B ON B.ID_ = IO.BILL_ID
      LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
      WHERE IO.GOODSID = :AGOODSID AND B.BILLDATE >= :AFROM AND (B.BILLDATE > :AFROM OR B.ID_ > :AAFTERBILL)
        AND COALESCE(B.SRCSHOP_ID, T.SHOP_ID, 2) = :ASHOPID
      GROUP BY IO.PARTNERID, IO.ANGENCYTYPE
      INTO :PARTNERID, :KIND, :Q, :M, :C DO
    UPDATE ANGENCYSTOCK SET
        QTY = COALESCE(QTY, 0) - :Q,
        TOTALMONEY = COALESCE(TOTALMONEY, 0) - :M,
        COSTSUM = COALESCE(COSTSUM, 0) - :C,
        MD_ = CURRENT_TIMESTAMP
      WHERE GOODSID = :AGOODSID AND PARTNERID = :PARTNERID AND ANGENCYTYPE = :KIND AND SHOPID = :ASHOPID;
END^

/* Puts the agency movements of a goods in a shop of bills counting after
   the bill AAFTERBILL dated AFROM back after P_AGENCYREWIND, in the order
   of their bills' dates and ids, computed again: goods put on the agency stock out of a store
   house carry the cost their stock movements now have (P_STOCKREPLAY ran
   before), goods taken off take their share of the agency stock as it now
   stands, a price change replaces the money of its share as it now stands,
   and a red-word copy mirrors its source's movement. Where the cost of
   goods taken off changes, the bill's agency cost credences (AGENCYCOST
   rows of its type), its COSTSUM (types without stock) and its line's
   COSTPRICE follow. Goods that came back into a store house from agency
   at a share's cost cannot take a new cost here (the stock after them is
   already computed): such a bill is refused. The agency stock never goes
   below zero. The caller rolls the accounts up afterwards. */
CREATE PROCEDURE P_AGENCYREPLAY (AGOODSID BIGINT, ASHOPID BIGINT, AFROM TIMESTAMP, AAFTERBILL BIGINT)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE IOID BIGINT;
DECLARE BILLID BIGINT;
DECLARE DID BIGINT;
DECLARE PARTNERID BIGINT;
DECLARE KIND SMALLINT;
DECLARE Q DOUBLE PRECISION;
DECLARE M NUMERIC(18, 4);
DECLARE C NUMERIC(18, 4);
DECLARE NM NUMERIC(18, 4);
DECLARE NC NUMERIC(18, 4);
DECLARE SPECIALID BIGINT;
DECLARE TCODE VARCHAR(60);
DECLARE ISSTOCK SMALLINT;
DECLARE ISCOPY SMALLINT;
DECLARE HELD DOUBLE PRECISION;
DECLARE HELDMONEY NUMERIC(18, 4);
DECLARE HELDCOST NUMERIC(18, 4);
DECLARE PART DOUBLE PRECISION;
DECLARE SHAREMONEY NUMERIC(18, 4);
DECLARE SHARECOST NUMERIC(18, 4);
DECLARE LQTY DOUBLE PRECISION;
DECLARE LMONEY NUMERIC(18, 4);
DECLARE LINOUT SMALLINT;
DECLARE LSTOCKCOST NUMERIC(18, 4);
DECLARE DELTA NUMERIC(18, 4);
DECLARE AID BIGINT;
DECLARE SIGN SMALLINT;
DECLARE GNAME VARCHAR(200);
BEGIN
  SELECT NAME_ FROM GOODS WHERE ID_ = :AGOODSID INTO :GNAME;
  FOR SELECT IO.ID_, IO.BILL_ID, IO.BILLDETAIL_ID, IO.PARTNERID, IO.ANGENCYTYPE, COALESCE(IO.QTY, 0),
             COALESCE(IO.MONEY, 0), COALESCE(IO.COSTSUM, 0), B.SPECIAL_ID, UPPER(TRIM(T.CODE_))
      FROM ANGENCYSTOCKIO IO
      JOIN BILL B ON B.ID_ = IO.BILL_ID
      LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
      WHERE IO.GOODSID = :AGOODSID AND B.BILLDATE >= :AFROM AND (B.BILLDATE > :AFROM OR B.ID_ > :AAFTERBILL)
        AND COALESCE(B.SRCSHOP_ID, T.SHOP_ID, 2) = :ASHOPID
      ORDER BY B.BILLDATE, B.ID_, IO.ID_
      INTO :IOID, :BILLID, :DID, :PARTNERID, :KIND, :Q, :M, :C, :SPECIALID, :TCODE DO
  BEGIN
    ISSTOCK = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'STOCK'), 1, 0);
    ISCOPY = IIF(COALESCE(SPECIALID, 0) > 0 AND SPECIALID <> BILLID, 1, 0);
    NM = M;
    NC = C;
    LQTY = 0;
    LMONEY = 0;
    LINOUT = 0;
    SELECT COALESCE(QTY, 0), COALESCE(TOTALMONEY, 0), COALESCE(INOUT, 0) FROM BILLDETAIL WHERE ID_ = :DID
      INTO :LQTY, :LMONEY, :LINOUT;
    IF (ISCOPY = 1) THEN
    BEGIN
      /* The source's movement as it now stands, negated. */
      SELECT FIRST 1 -COALESCE(S.MONEY, 0), -COALESCE(S.COSTSUM, 0)
        FROM BILLDETAIL D JOIN ANGENCYSTOCKIO S ON S.BILLDETAIL_ID = D.OLDID
        WHERE D.ID_ = :DID AND S.BILL_ID = :SPECIALID AND S.GOODSID = :AGOODSID
          AND S.PARTNERID = :PARTNERID AND S.ANGENCYTYPE = :KIND
        ORDER BY S.ID_
        INTO :NM, :NC;
    END
    ELSE IF (Q > 0) THEN
    BEGIN
      /* Put on: out of a store house at the cost the goods left it with. */
      IF (ISSTOCK = 1) THEN
      BEGIN
        LSTOCKCOST = NULL;
        SELECT ABS(SUM(COSTSUM)) FROM STOCKIO WHERE BILL_ID = :BILLID AND BILLDETAIL_ID = :DID
          INTO :LSTOCKCOST;
        IF (LSTOCKCOST IS NOT NULL) THEN
          NC = LSTOCKCOST;
      END
    END
    ELSE
    BEGIN
      /* Taken off, or a new price of a share: the share as the agency
         stock now stands. */
      HELD = 0;
      HELDMONEY = 0;
      HELDCOST = 0;
      SELECT COALESCE(QTY, 0), COALESCE(TOTALMONEY, 0), COALESCE(COSTSUM, 0) FROM ANGENCYSTOCK
        WHERE GOODSID = :AGOODSID AND PARTNERID = :PARTNERID AND ANGENCYTYPE = :KIND AND SHOPID = :ASHOPID
        INTO :HELD, :HELDMONEY, :HELDCOST;
      PART = IIF(Q < 0, -Q, LQTY * COALESCE((SELECT IIF(COALESCE(GOODSRATE, 0) = 0, 1, GOODSRATE)
                                             FROM BILLDETAIL WHERE ID_ = :DID), 1));
      IF (Q = 0 AND HELD <= EPS) THEN
        EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”没有代销库存，不能调价！';
      IF (HELD < PART - EPS) THEN
        EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '') || '”的代销库存不足！';
      IF (ABS(HELD - PART) <= EPS) THEN
      BEGIN
        SHAREMONEY = HELDMONEY;
        SHARECOST = HELDCOST;
      END
      ELSE
      BEGIN
        SHAREMONEY = F_MONEYSHARE(HELDMONEY, PART, HELD);
        SHARECOST = F_MONEYSHARE(HELDCOST, PART, HELD);
      END
      IF (Q = 0) THEN
      BEGIN
        NM = LMONEY - SHAREMONEY;
        NC = 0;
      END
      ELSE
      BEGIN
        NM = -SHAREMONEY;
        NC = -SHARECOST;
      END
    END

    EXECUTE PROCEDURE P_AGENCYSTOCKADD(:AGOODSID, :PARTNERID, :KIND, :ASHOPID, :Q, :NM, :NC);
    IF (NM <> M OR NC <> C) THEN
      UPDATE ANGENCYSTOCKIO SET MONEY = :NM, COSTSUM = :NC, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :IOID;

    DELTA = NC - C;
    IF (DELTA <> 0 AND NOT (ISCOPY = 0 AND Q > 0)) THEN
    BEGIN
      IF (ISSTOCK = 1 AND ISCOPY = 0 AND LINOUT = 1) THEN
        EXCEPTION E_QZ_ERROR '商品“' || COALESCE(GNAME, '')
                             || '”在单据日期之后已从代销退回入库，不能审核日期更早的单据！';
      /* The agency cost the bill booked: what left the agency stock (its
         copy: the same negated). */
      DELTA = IIF(ISCOPY = 1 AND Q < 0, DELTA, -DELTA);
      FOR SELECT A.ID_, R.SIGN FROM BILLPOSTRULE R
          JOIN ACCOUNT A ON A.CODE_ = R.ACCOUNTCODE AND A.SHOP_ID = :ASHOPID
          WHERE R.BILLTYPECODE = :TCODE AND R.ITEM = 'AGENCYCOST'
          INTO :AID, :SIGN DO
        EXECUTE PROCEDURE P_ADJUSTCREDENCE(:BILLID, :AID, :DELTA, :SIGN);
      IF (ISSTOCK = 0) THEN
        UPDATE BILL SET COSTSUM = COALESCE(COSTSUM, 0) + :DELTA, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :BILLID;
      IF (ISSTOCK = 0 AND ISCOPY = 0 AND LQTY <> 0) THEN
        UPDATE BILLDETAIL SET COSTPRICE = ABS(:NC) / :LQTY, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :DID;
    END
  END
END^

/* Lists a goods in a store house for a recompute of what counts after
   the bill AAFTERBILL dated AFROM (TMP_REPLAYSTOCK) and takes those
   movements off its stock (P_STOCKREWIND), and so with every store house
   a transfer out of it counting after that bill brought the goods into,
   and so on: their later movements follow from what the transfers now
   bring. ALEAVE is P_STOCKREWIND's, for the store house asked (not for
   those the transfers lead to); TMP_REPLAYSTOCK.LEFTLAYERS keeps what it
   answered. */
CREATE PROCEDURE P_REPLAYSTOCKADD (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, AFROM TIMESTAMP, AAFTERBILL BIGINT,
  ALEAVE SMALLINT = 0)
AS
DECLARE LEFTLAYERS SMALLINT;
DECLARE UNLAYERED SMALLINT;
DECLARE DEST BIGINT;
DECLARE ABILL BIGINT;
DECLARE MOVETYPES VARCHAR(8000);
DECLARE MOVEBYTES VARCHAR(16000) CHARACTER SET OCTETS;
DECLARE BAR VARCHAR(1) CHARACTER SET OCTETS = '|';
DECLARE MOVESOUT SMALLINT;
BEGIN
  IF (EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :ASTOREHOUSEID)) THEN
    EXIT;
  INSERT INTO TMP_REPLAYSTOCK (TRANSACTIONID, GOODSID, STOREHOUSEID, OLDESTOPEN, UNLAYERED)
    VALUES (CURRENT_TRANSACTION, :AGOODSID, :ASTOREHOUSEID, NULL, 1);
  /* The rewind reads every later movement anyway: it tells whether one
     went out by a bill whose type moves goods, and only then are they
     read again for where they arrived. The rewinds of the store houses
     are independent of one another (each changes its own stock, layers
     and BELOWPRICE), and this look-up reads nothing they change. */
  EXECUTE PROCEDURE P_STOCKREWIND(:AGOODSID, :ASTOREHOUSEID, :AFROM, :AAFTERBILL, :ALEAVE)
    RETURNING_VALUES :MOVESOUT, :LEFTLAYERS, :UNLAYERED;
  IF (LEFTLAYERS = 1) THEN
    UPDATE TMP_REPLAYSTOCK SET LEFTLAYERS = 1, UNLAYERED = :UNLAYERED
      WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :ASTOREHOUSEID;
  IF (MOVESOUT = 0) THEN
    EXIT;
  EXECUTE PROCEDURE P_MOVETYPES RETURNING_VALUES :MOVETYPES;
  MOVEBYTES = MOVETYPES;
  /* One store house per look-up: the engine walks the movement index of
     the goods, store house and date only for a single store house. Only
     the movements of bills whose type moves goods (the type's code the
     movement carries, looked for among the list's bytes first as
     P_STOCKREWIND does; unknown, asked of the bill below) look for where
     they arrived, and the bill's type is asked once per bill, not in the
     walk over every movement that went out. The plan is named: the
     procedure is compiled while the movements are few (a new profile),
     and the engine would then read every movement of every goods for the
     arrivals and look each up in this goods' index, for as long as the
     profile is open - a cost that grows with the whole history. */
  FOR SELECT DISTINCT ARRIVAL.STOREHOUSE_ID, ARRIVAL.BILL_ID FROM STOCKIO IO
      JOIN STOCKIO ARRIVAL ON ARRIVAL.BILL_ID = IO.BILL_ID AND ARRIVAL.BILLDETAIL_ID = IO.BILLDETAIL_ID
        AND ARRIVAL.GOODS_ID + 0 = IO.GOODS_ID AND ARRIVAL.STOREHOUSE_ID <> IO.STOREHOUSE_ID
      WHERE IO.GOODS_ID = :AGOODSID AND IO.STOREHOUSE_ID = :ASTOREHOUSEID
        AND IO.BILLDATE >= :AFROM AND (IO.BILLDATE > :AFROM OR IO.BILL_ID + 0 > :AAFTERBILL) AND IO.QTY < 0
        AND (IO.TYPECODE IS NULL
             OR (POSITION(:BAR || CAST(IO.TYPECODE AS VARCHAR(120) CHARACTER SET OCTETS) || :BAR IN :MOVEBYTES) > 0
                 AND POSITION('|' || IO.TYPECODE || '|' IN :MOVETYPES) > 0))
      PLAN SORT (JOIN (IO INDEX (IDX_STOCKIO_GOODS), ARRIVAL INDEX (IDX_STOCKIO_BILL)))
      INTO :DEST, :ABILL DO
    IF (EXISTS (SELECT 1 FROM BILL B
                JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
                JOIN BILLPOSTRULE R ON R.BILLTYPECODE = UPPER(TRIM(T.CODE_)) AND R.ITEM = 'MOVE'
                WHERE B.ID_ = :ABILL)) THEN
      EXECUTE PROCEDURE P_REPLAYSTOCKADD(:AGOODSID, :DEST, :AFROM, :AAFTERBILL);
END^

/* The goods and store houses of a bill's lines (both store houses of a
   transfer, AISMOVE 1) that have movements counting after the bill (dated
   after AFROM, the bill's date, or on it of a bill with a greater id). */
CREATE PROCEDURE P_MOVEDAFTERBILL (ABILLID BIGINT, ADESTSTOREHOUSEID BIGINT, ASRCSTOREHOUSEID BIGINT,
  AISMOVE SMALLINT, AFROM TIMESTAMP)
RETURNS (GOODSID BIGINT, STOREHOUSEID BIGINT)
AS
BEGIN
  FOR SELECT D.BASEGOODSID, COALESCE(D.DESTSTOREHOUSE_ID, :ADESTSTOREHOUSEID) FROM BILLDETAIL D
        WHERE D.BILL_ID = :ABILLID
      UNION
      SELECT D.BASEGOODSID, COALESCE(D.SRCSTOREHOUSE_ID, :ASRCSTOREHOUSEID) FROM BILLDETAIL D
        WHERE D.BILL_ID = :ABILLID AND :AISMOVE = 1
      UNION
      /* A take-in puts its items into the repair stock (-1) and lends the
         replacements out of the lines' store houses; a hand-back takes the
         task's item out of the repair stock. */
      SELECT R.BASEGOODSID, D.DESTSTOREHOUSE_ID FROM BILLDETAIL D
        JOIN GOODS R ON R.ID_ = D.REPLACEGOODSID
        JOIN BILL B ON B.ID_ = D.BILL_ID AND B.BILLTYPE_ID = 1676
        WHERE D.BILL_ID = :ABILLID AND D.DESTSTOREHOUSE_ID IS NOT NULL
      UNION
      SELECT D.BASEGOODSID, -1 FROM BILLDETAIL D
        JOIN BILL B ON B.ID_ = D.BILL_ID AND B.BILLTYPE_ID = 1676
        WHERE D.BILL_ID = :ABILLID
      UNION
      SELECT T.BASEGOODSID, -1 FROM BILL B
        JOIN BILLDETAIL T ON T.ID_ = B.REFORDERBILL_ID
        WHERE B.ID_ = :ABILLID AND B.BILLTYPE_ID = 1678
      INTO :GOODSID, :STOREHOUSEID DO
    IF (EXISTS (SELECT 1 FROM STOCKIO WHERE GOODS_ID = :GOODSID AND STOREHOUSE_ID = :STOREHOUSEID
                  AND BILLDATE >= :AFROM AND (BILLDATE > :AFROM OR BILL_ID + 0 > :ABILLID))) THEN
      SUSPEND;
END^

/* Gives the serial number AOLDCODE of a goods in a store house the
   number ANEWCODE: the old number must be in that store house and the new
   one nowhere in stock for the goods. */
CREATE PROCEDURE P_RENAMESEQUENCE (AGOODSID BIGINT, ASTOREHOUSEID BIGINT, AOLDCODE VARCHAR(200),
  ANEWCODE VARCHAR(200))
AS
BEGIN
  IF (AOLDCODE = ANEWCODE) THEN
    EXIT;
  IF (EXISTS (SELECT 1 FROM SEQUENCESTOCK WHERE GOODSID = :AGOODSID AND SEQUENCECODE = :ANEWCODE)) THEN
    EXCEPTION E_QZ_ERROR '序列号“' || ANEWCODE || '”已在库存中！';
  UPDATE SEQUENCESTOCK SET SEQUENCECODE = :ANEWCODE, MD_ = CURRENT_TIMESTAMP
    WHERE GOODSID = :AGOODSID AND SEQUENCECODE = :AOLDCODE AND STOREHOUSEID = :ASTOREHOUSEID;
  IF (ROW_COUNT = 0) THEN
    EXCEPTION E_QZ_ERROR '序列号“' || AOLDCODE || '”不在库存中！';
END^

/* The settlement side of posting, called by P_AUDITBILL_EX after a bill
   is posted (AREDWORD 0) or a red-word copy is posted (1): the bills a
   receipt or payment settles, and the partners' and logistics companies'
   amounts. Its body is in 96_SettlementPosting.sql. */
CREATE PROCEDURE P_POSTSETTLEMENT (ABILLID BIGINT, AREDWORD SMALLINT)
AS
BEGIN
END^

/* The stock side of the repair take-in and hand-back bills, whose lines
   move more than one goods each (the item under repair and the replacement
   lent for it); called by P_AUDITBILL_EX instead of its own walk over the
   lines, answering the cost that came in and went out. P_REPAIRSERIALS
   books (ASIGN 1) or takes back (-1) their serial numbers. Their bodies
   are in 96_RepairPosting.sql. */
CREATE PROCEDURE P_REPAIRSTOCKLINES (ABILLID BIGINT, ATCODE VARCHAR(60), ABILLDATE TIMESTAMP, APARTNERID BIGINT)
RETURNS (COSTIN NUMERIC(18, 4), COSTOUT NUMERIC(18, 4))
AS
BEGIN
  COSTIN = 0;
  COSTOUT = 0;
END^

CREATE PROCEDURE P_REPAIRSERIALS (ABILLID BIGINT, ASIGN SMALLINT)
AS
BEGIN
END^

/* Posts (ISREDWORD 0) or red-words (1) a bill for the auditor AUDITOR_ID,
   giving it the code BILLCODE unless that is empty. Answers in ERRORTEXT
   why the bill cannot be posted, empty when it was; the caller rolls its
   transaction back on an answer, and errors found while writing come as
   the exception E_QZ_ERROR.

   Posting does what BILLPOSTRULE lists for the bill's type: stock
   movements of the lines with their costs (written back into each line's
   COSTPRICE and BATCH_ID, summed into BILL.COSTSUM), serial numbers in
   stock, the partner's receivable or payable, and the credences rolled up
   the accounts. The bill keeps what it leaves open in LEFTMONEY and what
   was paid in CURMONEY. A credit limit of the partner that the bill would
   pass answers "OVERRECIEVE", "OVERPAY" or "OVERDELTA" with a message
   unless IGNOROVERCREDIT is 1. A bill dated before the open period is
   refused whatever date the client believes in.

   Red word: the bill is the red-word copy of a posted bill (SPECIAL_ID,
   made by the server with reversed lines). Every movement and credence of
   the source is written again negated under the copy, at the source's
   costs and into the source's layers, the partner's amounts go back, the
   copy's money is the source's negated and the source is marked
   red-worded (2); it keeps its own movements. Orders and price lists are
   red-worded in place. */
CREATE PROCEDURE P_AUDITBILL_EX (ABILLID BIGINT, ISREDWORD INTEGER, BILLCODE VARCHAR(200),
  AUDITOR_ID BIGINT, IGNOROVERCREDIT INTEGER)
RETURNS (ERRORTEXT VARCHAR(2000))
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE BSTATUS SMALLINT;
DECLARE BDATE TIMESTAMP;
DECLARE TCODE VARCHAR(60);
DECLARE SHOPID BIGINT;
DECLARE PARTNERID BIGINT;
DECLARE SPECIALID BIGINT;
DECLARE BSRC BIGINT;
DECLARE BDEST BIGINT;
DECLARE BCODE VARCHAR(200);
DECLARE TOTAL NUMERIC(18, 4);
DECLARE PAID NUMERIC(18, 4);
DECLARE OPENMONEY NUMERIC(18, 4);
DECLARE COSTIN NUMERIC(18, 4) = 0;
DECLARE COSTOUT NUMERIC(18, 4) = 0;
DECLARE PERIODBEGIN DATE;
DECLARE ITEM VARCHAR(20);
DECLARE ACCOUNTCODE VARCHAR(200);
DECLARE SIGN SMALLINT;
DECLARE AMOUNT NUMERIC(18, 4);
DECLARE AID BIGINT;
DECLARE ISMOVE SMALLINT;
DECLARE ISSTOCK SMALLINT;
DECLARE ISCOSTCHANGE SMALLINT;
DECLARE ISSEQUENCE SMALLINT;
DECLARE LEAVELAYERS SMALLINT = 0;
DECLARE LEFTTO TIMESTAMP;
DECLARE NEWSEQCODE VARCHAR(200);
DECLARE RECIEVESIGN INTEGER;
DECLARE PAYSIGN INTEGER;
DECLARE PNAME VARCHAR(200);
DECLARE INIRECIEVE DOUBLE PRECISION;
DECLARE INIPAY DOUBLE PRECISION;
DECLARE RECIEVED DOUBLE PRECISION;
DECLARE PAYED DOUBLE PRECISION;
DECLARE INIREMAIN DOUBLE PRECISION;
DECLARE MAXRECIEVE DOUBLE PRECISION;
DECLARE MAXPAY DOUBLE PRECISION;
DECLARE MAXDELTA DOUBLE PRECISION;
DECLARE OLDREMAIN DOUBLE PRECISION;
DECLARE NEWREMAIN DOUBLE PRECISION;
DECLARE DID BIGINT;
DECLARE GOODSID BIGINT;
DECLARE GNAME VARCHAR(200);
DECLARE RATE DOUBLE PRECISION;
DECLARE LQTY DOUBLE PRECISION;
DECLARE BQTY DOUBLE PRECISION;
DECLARE INOUT SMALLINT;
DECLARE LDEST BIGINT;
DECLARE LSRC BIGINT;
DECLARE LCOSTPRICE DOUBLE PRECISION;
DECLARE LNEWCOSTPRICE DOUBLE PRECISION;
DECLARE LDISCPRICE DOUBLE PRECISION;
DECLARE LPRICE DOUBLE PRECISION;
DECLARE LDISCRATE DOUBLE PRECISION;
DECLARE LBATCHID BIGINT;
DECLARE COSTECC SMALLINT;
DECLARE LBATCHCODE VARCHAR(200);
DECLARE LMADE TIMESTAMP;
DECLARE LOVER TIMESTAMP;
DECLARE LAREA VARCHAR(400);
DECLARE LFACTORY BIGINT;
DECLARE LINENO INTEGER = 0;
DECLARE LC NUMERIC(18, 4);
DECLARE UNITCOST DOUBLE PRECISION;
DECLARE LAYER BIGINT;
DECLARE TBATCH BIGINT;
DECLARE TQTY DOUBLE PRECISION;
DECLARE TCOST NUMERIC(18, 4);
DECLARE NEWLAYER BIGINT;
DECLARE LAYERDATE TIMESTAMP;
DECLARE MBATCHCODE VARCHAR(200);
DECLARE MMADE TIMESTAMP;
DECLARE MOVER TIMESTAMP;
DECLARE MAREA VARCHAR(400);
DECLARE MFACTORY BIGINT;
DECLARE MPARTNER BIGINT;
DECLARE COPYLINE BIGINT;
DECLARE SEQCODE VARCHAR(200);
DECLARE STORE BIGINT;
DECLARE SRCLEFT NUMERIC(18, 4);
DECLARE SRCSTATUS SMALLINT;
DECLARE IOQTY DOUBLE PRECISION;
DECLARE IOCOST DOUBLE PRECISION;
DECLARE IOHELP DOUBLE PRECISION;
DECLARE IOPRICE DOUBLE PRECISION;
DECLARE AGENCYKIND SMALLINT;
DECLARE AGENCYSIGN SMALLINT;
DECLARE AGENCYCOST NUMERIC(18, 4) = 0;
DECLARE MOVEDAFTER SMALLINT = 0;
DECLARE AGENCYAFTER SMALLINT = 0;
DECLARE REPAIRFLOW SMALLINT = 0;
DECLARE RCOSTIN NUMERIC(18, 4);
DECLARE RCOSTOUT NUMERIC(18, 4);
DECLARE SRCSPECIAL BIGINT;
DECLARE FILLDIFF NUMERIC(18, 4) = 0;
DECLARE LFILL NUMERIC(18, 4);
DECLARE TAXSUM NUMERIC(18, 4) = 0;
DECLARE TYPEID BIGINT;
DECLARE COMPANYID BIGINT;
DECLARE MFMONEY NUMERIC(18, 4) = 0;
DECLARE FREIGHT NUMERIC(18, 4) = 0;
DECLARE CARRIERID BIGINT;
DECLARE FREIGHTINCOST SMALLINT = 0;
DECLARE LFREIGHT DOUBLE PRECISION;
DECLARE CREDENCEPARTNER BIGINT;
DECLARE OUTSUM NUMERIC(18, 4);
DECLARE SRCSUM NUMERIC(18, 4);
DECLARE CARDID BIGINT;
DECLARE SCORE DOUBLE PRECISION;
DECLARE SCOREMONEY DOUBLE PRECISION;
BEGIN
  ERRORTEXT = '';
  SELECT B.BILLSTATUS, B.BILLDATE, UPPER(TRIM(T.CODE_)), COALESCE(B.SRCSHOP_ID, T.SHOP_ID, 2),
         B.PARTNER_ID, B.SPECIAL_ID, B.SRCSTOREHOUSE_ID, B.DESTSTOREHOUSE_ID, B.CODE_,
         B.TOTALMONEY, B.BILLTYPE_ID, B.MATERIALFLOWCOMPANY_ID, ROUND(CAST(COALESCE(B.MATERIALFLOWMONEY, 0) AS NUMERIC(18, 4)), 2),
         ROUND(CAST(COALESCE(B.TOTALMONEY1, 0) AS NUMERIC(18, 4)), 2), B.VENDOR_ID
    FROM BILL B LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
    WHERE B.ID_ = :ABILLID
    INTO :BSTATUS, :BDATE, :TCODE, :SHOPID, :PARTNERID, :SPECIALID, :BSRC, :BDEST, :BCODE, :TOTAL,
         :TYPEID, :COMPANYID, :MFMONEY, :FREIGHT, :CARRIERID;
  IF (BSTATUS IS NULL) THEN
  BEGIN
    ERRORTEXT = '指定的审核单据不存在！';
    EXIT;
  END
  IF (BDATE IS NULL) THEN
    BDATE = CURRENT_TIMESTAMP;
  IF (COALESCE(BILLCODE, '') <> '') THEN
    BCODE = BILLCODE;

  EXECUTE PROCEDURE P_POSTINGPERIODBEGIN(:SHOPID) RETURNING_VALUES :PERIODBEGIN;
  IF (PERIODBEGIN IS NOT NULL AND CAST(BDATE AS DATE) < PERIODBEGIN) THEN
  BEGIN
    ERRORTEXT = '单据日期不能小于本期开始日期！';
    EXIT;
  END

  /* Rules of tax, freight, logistics money, price differences and costs
     only add to what a type's other rules book: alone they would answer
     success for a bill that books nothing. */
  IF (NOT EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE
                    AND ITEM NOT IN ('TAX', 'MFLEFT', 'FREIGHT', 'FREIGHTCOST', 'PRICEDIFF', 'COSTIN', 'COSTOUT',
                                     'AGENCYCOST'))) THEN
  BEGIN
    ERRORTEXT = '单据类型“' || COALESCE(TCODE, '') || '”没有过账规则，不能审核！';
    EXIT;
  END
  /* A bill of goods whose type has no rule for its goods would leave
     them where they are (price protection only books money on them). */
  IF (TCODE NOT IN ('PURCHASEPRICEPROTECT', 'SALEPRICEPROTECT')
      AND NOT EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE
                        AND ITEM IN ('STOCK', 'MOVE', 'STATUS', 'SEQUENCE', 'AGENCYIN', 'AGENCYOUT'))
      AND EXISTS (SELECT 1 FROM BILLDETAIL WHERE BILL_ID = :ABILLID AND COALESCE(GOODS_ID, 0) > 0)) THEN
  BEGIN
    ERRORTEXT = '单据类型“' || COALESCE((SELECT FIRST 1 TRIM(NAME_) FROM BILLTYPE WHERE ID_ = :TYPEID), TCODE, '')
              || '”没有商品的过账规则，不能审核有商品的单据！';
    EXIT;
  END
  ISMOVE = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'MOVE'), 1, 0);
  ISSTOCK = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'STOCK'), 1, 0);
  ISCOSTCHANGE = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'COSTCHANGE'), 1, 0);
  ISSEQUENCE = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'SEQUENCE'), 1, 0);
  SELECT COALESCE(SUM(SIGN), 0) FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'RECIEVE'
    INTO :RECIEVESIGN;
  SELECT COALESCE(SUM(SIGN), 0) FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'PAY'
    INTO :PAYSIGN;
  REPAIRFLOW = IIF(TCODE IN ('REPAIRIN', 'REPAIROVER'), 1, 0);
  /* Money a logistics company collects or pays on the bill's behalf is
     its receivable or payable, not the partner's. */
  IF (COALESCE(COMPANYID, 0) <= 0 OR TYPEID NOT IN (109, 1672, 107, 41, 110)) THEN
    MFMONEY = 0;
  /* Freight of the lines (TOTALMONEY3, together the bill's TOTALMONEY1)
     owed to the carrier (VENDOR_ID): for a type without a freight rule
     the columns mean something else. */
  IF (NOT EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM IN ('FREIGHT', 'FREIGHTCOST'))) THEN
    FREIGHT = 0;
  FREIGHTINCOST = IIF(EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'FREIGHTCOST'), 1, 0);
  CREDENCEPARTNER = IIF(TCODE STARTING WITH 'MATERIALFLOW', NULL, PARTNERID);
  AGENCYKIND = NULL;
  SELECT FIRST 1 IIF(ITEM = 'AGENCYIN', 0, 1), SIGN FROM BILLPOSTRULE
    WHERE BILLTYPECODE = :TCODE AND ITEM IN ('AGENCYIN', 'AGENCYOUT')
    INTO :AGENCYKIND, :AGENCYSIGN;

  /* ------------------------------------------------------------ red word */
  IF (ISREDWORD = 1) THEN
  BEGIN
    IF (COALESCE(SPECIALID, 0) <= 0 OR SPECIALID = ABILLID) THEN
    BEGIN
      /* In place: only a type that moves nothing. */
      IF (EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM <> 'STATUS')) THEN
      BEGIN
        ERRORTEXT = '单据“' || COALESCE(BCODE, '') || '”不是红冲单，不能红冲！';
        EXIT;
      END
      IF (BSTATUS = 0) THEN
      BEGIN
        ERRORTEXT = '单据“' || COALESCE(BCODE, '') || '”还没有审核，不能红冲！';
        EXIT;
      END
      IF (BSTATUS = 2) THEN
      BEGIN
        ERRORTEXT = '此单已被红冲！';
        EXIT;
      END
      UPDATE BILL SET BILLSTATUS = 2, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :ABILLID;
      EXIT;
    END

    SELECT BILLSTATUS, COALESCE(LEFTMONEY, 0), CODE_, SPECIAL_ID, ROUND(CAST(COALESCE(TOTALMONEY1, 0) AS NUMERIC(18, 4)), 2), VENDOR_ID
      FROM BILL WHERE ID_ = :SPECIALID
      INTO :SRCSTATUS, :SRCLEFT, :PNAME, :SRCSPECIAL, :FREIGHT, :CARRIERID;
    IF (SRCSTATUS IS NULL) THEN
    BEGIN
      ERRORTEXT = '红冲的原单据不存在！';
      EXIT;
    END
    /* A red-word copy undoes its source; undoing it again would book the
       source a second time while the source stays red-worded. */
    IF (COALESCE(SRCSPECIAL, 0) > 0 AND SRCSPECIAL <> SPECIALID) THEN
    BEGIN
      ERRORTEXT = '单据“' || COALESCE(PNAME, '') || '”是红冲单，不能再红冲！';
      EXIT;
    END
    IF (NOT EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM IN ('FREIGHT', 'FREIGHTCOST'))) THEN
      FREIGHT = 0;
    IF (SRCSTATUS = 0) THEN
    BEGIN
      ERRORTEXT = '单据“' || COALESCE(PNAME, '') || '”还没有审核，不能红冲！';
      EXIT;
    END
    /* Another posted copy, or movements or credences of any copy: a bill
       is red-worded once, whatever its type writes. */
    IF (EXISTS (SELECT 1 FROM BILL C WHERE C.SPECIAL_ID = :SPECIALID
                  AND ((C.ID_ <> :ABILLID AND C.BILLSTATUS = 1)
                       OR EXISTS (SELECT 1 FROM STOCKIO IO WHERE IO.BILL_ID = C.ID_)
                       OR EXISTS (SELECT 1 FROM ANGENCYSTOCKIO A WHERE A.BILL_ID = C.ID_)
                       OR EXISTS (SELECT 1 FROM CREDENCE CR WHERE CR.BILL_ID = C.ID_)))) THEN
    BEGIN
      ERRORTEXT = '此单已被红冲！';
      EXIT;
    END

    /* The copy counts where it stands (the source's date, its own id):
       what counts after it is taken back first and put again after it, as
       for a back-dated bill (below). The red word of an agency bill takes
       its goods back from the agency stock as it now stands (refused when
       the partner no longer holds them), so it is not put among the
       agency movements that followed its source. */
    IF (AGENCYKIND IS NULL AND EXISTS (SELECT 1 FROM STOCKIO WHERE BILL_ID = :SPECIALID)) THEN
    BEGIN
      DELETE FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION;
      FOR SELECT DISTINCT GOODS_ID, STOREHOUSE_ID FROM STOCKIO WHERE BILL_ID = :SPECIALID INTO :GOODSID, :STORE DO
        IF (EXISTS (SELECT 1 FROM STOCKIO WHERE GOODS_ID = :GOODSID AND STOREHOUSE_ID = :STORE
                      AND BILLDATE >= :BDATE AND (BILLDATE > :BDATE OR BILL_ID + 0 > :ABILLID))) THEN
          EXECUTE PROCEDURE P_REPLAYSTOCKADD(:GOODSID, :STORE, :BDATE, :ABILLID);
      IF (EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION)) THEN
        MOVEDAFTER = 1;
    END
    IF (MOVEDAFTER = 1) THEN
      FOR SELECT GOODSID FROM P_AGENCYAFTERBILL(:ABILLID, :SHOPID, :BDATE) INTO :GOODSID DO
      BEGIN
        EXECUTE PROCEDURE P_AGENCYREWIND(:GOODSID, :SHOPID, :BDATE, :ABILLID);
        AGENCYAFTER = 1;
      END

    /* The source's movements undone, its last line first, each line in
       each store house. Goods it took out come back into the layers they
       left, at its costs (goods taken beyond the stock fill the shortfall
       they made before the layers get theirs back). Goods it brought in go
       out again as far as the stock still holds them, the rest a shortfall
       (P_STOCKREDWORDOUT): what leaves the stock beyond the money the
       source booked goes to the cost of sales. */
    FOR SELECT IO.BILLDETAIL_ID, IO.GOODS_ID, IO.STOREHOUSE_ID, MAX(IO.QTY),
               MAX(COALESCE(G.COSTECC, D.COSTECC, 2))
        FROM STOCKIO IO
        LEFT JOIN BILLDETAIL D ON D.ID_ = IO.BILLDETAIL_ID
        LEFT JOIN GOODS G ON G.ID_ = IO.GOODS_ID
        WHERE IO.BILL_ID = :SPECIALID
        GROUP BY IO.BILLDETAIL_ID, IO.GOODS_ID, IO.STOREHOUSE_ID, D.POSINDEX
        ORDER BY D.POSINDEX DESC, IO.BILLDETAIL_ID DESC, MAX(IO.ID_) DESC
        INTO :DID, :GOODSID, :STORE, :IOQTY, :COSTECC DO
    BEGIN
      COPYLINE = NULL;
      SELECT FIRST 1 ID_ FROM BILLDETAIL WHERE BILL_ID = :ABILLID AND OLDID = :DID INTO :COPYLINE;
      IF (IOQTY > EPS AND STORE <> -1 AND DID IS NOT NULL) THEN
      BEGIN
        EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:GOODSID, :STORE, :COSTECC);
        EXECUTE PROCEDURE P_STOCKREDWORDOUT(:ABILLID, :COPYLINE, :SPECIALID, :DID, :GOODSID, :STORE, :COSTECC,
                                            :BDATE, IIF(:COSTECC = 1, :BDATE, NULL))
          RETURNING_VALUES :OUTSUM, :SRCSUM, :LAYERDATE;
        FILLDIFF = FILLDIFF + OUTSUM - SRCSUM;
      END
      ELSE IF (ISCOSTCHANGE = 1) THEN
      BEGIN
        /* A cost change is taken back from the stock as it stands where
           the copy counts, as a change of the opposite amount: into the
           layers holding goods there (at the average, the layers at the
           stock's price), not into layers the goods may have left. */
        SELECT -COALESCE(SUM(IO.COSTSUM), 0), MAX(IO.BATCH_ID) FROM STOCKIO IO
          WHERE IO.BILL_ID = :SPECIALID AND IO.BILLDETAIL_ID IS NOT DISTINCT FROM :DID AND IO.GOODS_ID + 0 = :GOODSID
            AND IO.STOREHOUSE_ID + 0 = :STORE
          INTO :AMOUNT, :TBATCH;
        EXECUTE PROCEDURE P_STOCKCOSTCHANGE(:ABILLID, :COPYLINE, :GOODSID, :STORE, :COSTECC, :TBATCH, :AMOUNT, :BDATE);
      END
      ELSE
      FOR SELECT IO.BATCH_ID, COALESCE(IO.QTY, 0), COALESCE(IO.COSTSUM, 0), COALESCE(IO.HELPQTY, 0), IO.COSTPRICE
          FROM STOCKIO IO
          WHERE IO.BILL_ID = :SPECIALID AND IO.BILLDETAIL_ID IS NOT DISTINCT FROM :DID AND IO.GOODS_ID + 0 = :GOODSID
            AND IO.STOREHOUSE_ID + 0 = :STORE
          ORDER BY IO.ID_ DESC
          INTO :TBATCH, :IOQTY, :IOCOST, :IOHELP, :IOPRICE DO
      BEGIN
        IF (-IOQTY > EPS AND STORE <> -1
            AND (TBATCH IS NULL OR EXISTS (SELECT 1 FROM STOCK WHERE GOODSID = :GOODSID AND STOREHOUSE_ID = :STORE
                                             AND QTY < -:EPS))) THEN
        BEGIN
          /* Goods coming back that left by no layer (at the average, or
             beyond the stock) fill a negative stock or make a layer again;
             goods coming back to their layer fill a negative stock first
             too, and only the rest goes back into the layer. */
          EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILLID, :COPYLINE, :GOODSID, :STORE, -:IOQTY, -:IOCOST, :BDATE, :BDATE,
                                           :TBATCH, NULL, NULL, NULL, NULL, NULL, NULL)
            RETURNING_VALUES :LAYER, :LFILL;
          FILLDIFF = FILLDIFF + LFILL;
        END
        ELSE
        BEGIN
          INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                               COSTPRICE, COSTSUM, HELPQTY, BILLDATE)
            VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILLID, :COPYLINE, :GOODSID, :STORE, :TBATCH, -:IOQTY,
                    :IOPRICE, -:IOCOST, -:IOHELP, :BDATE);
          EXECUTE PROCEDURE P_STOCKADD(:GOODSID, :STORE, -:IOQTY, -:IOCOST);
          IF (TBATCH IS NOT NULL) THEN
            EXECUTE PROCEDURE P_STOCKLAYERADD(:TBATCH, -:IOQTY, -:IOCOST);
        END
      END
    END

    /* So do its agency movements. */
    IF (AGENCYKIND IS NOT NULL) THEN
      EXECUTE PROCEDURE P_AGENCYREDWORD(:SPECIALID, :ABILLID, :SHOPID);

    /* What counts after the copy, put again. */
    IF (MOVEDAFTER = 1) THEN
    BEGIN
      FOR SELECT DISTINCT GOODSID FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION INTO :GOODSID DO
        EXECUTE PROCEDURE P_STOCKREPLAY(:GOODSID, :BDATE, :ABILLID);
      DELETE FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION;
    END
    IF (AGENCYAFTER = 1) THEN
      FOR SELECT GOODSID FROM P_AGENCYAFTERBILL(:ABILLID, :SHOPID, :BDATE) INTO :GOODSID DO
        EXECUTE PROCEDURE P_AGENCYREPLAY(:GOODSID, :SHOPID, :BDATE, :ABILLID);

    /* Serial numbers go back where they were. */
    FOR SELECT S.SEQUENCECODE, D.BASEGOODSID, D.INOUT,
               COALESCE(D.DESTSTOREHOUSE_ID, :BDEST), COALESCE(D.SRCSTOREHOUSE_ID, :BSRC)
        FROM BILLDETAIL D JOIN SEQUENCEDETAIL S ON S.BILLDETAILID = D.OLDID
        WHERE D.BILL_ID = :ABILLID
        INTO :SEQCODE, :GOODSID, :INOUT, :LDEST, :LSRC DO
    BEGIN
      IF (ISMOVE = 1) THEN
        UPDATE SEQUENCESTOCK SET STOREHOUSEID = :LSRC, MD_ = CURRENT_TIMESTAMP
          WHERE GOODSID = :GOODSID AND SEQUENCECODE = :SEQCODE AND STOREHOUSEID = :LDEST;
      ELSE IF (INOUT = 1) THEN
        INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE)
          VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :LDEST, :GOODSID, :SEQCODE);
      ELSE
        DELETE FROM SEQUENCESTOCK
          WHERE GOODSID = :GOODSID AND SEQUENCECODE = :SEQCODE AND STOREHOUSEID = :LDEST;
    END

    IF (REPAIRFLOW = 1) THEN
      EXECUTE PROCEDURE P_REPAIRSERIALS(:SPECIALID, -1);

    /* Serial numbers renamed by the source get their old numbers back. */
    IF (ISSEQUENCE = 1) THEN
      FOR SELECT S.BASEGOODSID, COALESCE(S.DESTSTOREHOUSE_ID, :BDEST), TRIM(S.OLDSEQUENCECODE),
                 TRIM(S.NEWSEQUENCECODE)
          FROM BILLDETAIL D JOIN BILLDETAIL S ON S.ID_ = D.OLDID
          WHERE D.BILL_ID = :ABILLID
          INTO :GOODSID, :STORE, :SEQCODE, :NEWSEQCODE DO
        EXECUTE PROCEDURE P_RENAMESEQUENCE(:GOODSID, :STORE, :NEWSEQCODE, :SEQCODE);

    /* The source's credences, negated, sorted after they are found by the
       bill (ORDER BY ID_ alone would walk the whole primary key). */
    FOR SELECT ACCOUNT_ID, PARTNER_ID, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0)
        FROM CREDENCE WHERE BILL_ID = :SPECIALID ORDER BY ID_ + 0
        INTO :AID, :DID, :AMOUNT, :LC DO
    BEGIN
      IF (AMOUNT <> 0) THEN
        EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :SHOPID, :AID, :DID, -:AMOUNT, 1, :BCODE);
      IF (LC <> 0) THEN
        EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :SHOPID, :AID, :DID, -:LC, -1, :BCODE);
    END
    IF (FILLDIFF <> 0) THEN
    BEGIN
      EXECUTE PROCEDURE P_WRITECREDENCEBYCODE(:ABILLID, :SHOPID, '5401', NULL, :FILLDIFF, 1, :BCODE);
      EXECUTE PROCEDURE P_WRITECREDENCEBYCODE(:ABILLID, :SHOPID, '1243', NULL, :FILLDIFF, -1, :BCODE);
    END
    EXECUTE PROCEDURE P_ACCOUNT_ROLLUP(:SHOPID);
    IF (EXISTS (SELECT 1 FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'VOUCHER')) THEN
      EXECUTE PROCEDURE P_PARTNERFROMCREDENCES(:ABILLID, :SHOPID, :PARTNERID);

    IF (COALESCE(PARTNERID, 0) > 0 AND (RECIEVESIGN <> 0 OR PAYSIGN <> 0) AND SRCLEFT <> 0) THEN
      UPDATE PARTNERFINACIAL SET
          RECIEVE = COALESCE(RECIEVE, 0) - :RECIEVESIGN * :SRCLEFT,
          PAY = COALESCE(PAY, 0) - :PAYSIGN * :SRCLEFT,
          REMAIN = COALESCE(INIREMAIN, 0) + COALESCE(RECIEVE, 0) - :RECIEVESIGN * :SRCLEFT
                   - COALESCE(PAY, 0) + :PAYSIGN * :SRCLEFT,
          MD_ = CURRENT_TIMESTAMP
        WHERE PARTNER_ID = :PARTNERID AND SHOP_ID = :SHOPID;
    IF (COALESCE(CARRIERID, 0) > 0 AND FREIGHT <> 0) THEN
      EXECUTE PROCEDURE P_PARTNERPAYADD(:CARRIERID, :SHOPID, -:FREIGHT);

    /* The score the source gave a member's card (a retail sale; a return
       took it back) goes back with it, by the card's own rule of record
       (P_DEALWITHVIPSCORE), whatever the card holds now: the copy carries
       it negated, so that the two net to nothing. */
    CARDID = NULL;
    SELECT CARD_ID, COALESCE(VIPSCORE, 0), COALESCE(TOTALMONEY, 0) FROM BILL WHERE ID_ = :SPECIALID
      INTO :CARDID, :SCORE, :SCOREMONEY;
    IF (COALESCE(CARDID, 0) > 0 AND SCORE <> 0 AND EXISTS (SELECT 1 FROM VIPCARD WHERE ID_ = :CARDID)) THEN
      EXECUTE PROCEDURE P_DEALWITHVIPSCORE(:CARDID, :ABILLID, -:SCORE, :AUDITOR_ID, -:SCOREMONEY, '单据红冲');

    /* The source's money and score negated (0 stays 0, not -0). */
    UPDATE BILL C SET
        TOTALMONEY = (SELECT 0 - COALESCE(S.TOTALMONEY, 0) FROM BILL S WHERE S.ID_ = :SPECIALID),
        LEFTMONEY = (SELECT 0 - COALESCE(S.LEFTMONEY, 0) FROM BILL S WHERE S.ID_ = :SPECIALID),
        CURMONEY = (SELECT 0 - COALESCE(S.CURMONEY, 0) FROM BILL S WHERE S.ID_ = :SPECIALID),
        COSTSUM = (SELECT 0 - COALESCE(S.COSTSUM, 0) FROM BILL S WHERE S.ID_ = :SPECIALID),
        VIPSCORE = (SELECT IIF(S.VIPSCORE IS NULL, NULL, 0 - S.VIPSCORE) FROM BILL S WHERE S.ID_ = :SPECIALID),
        BILLSTATUS = 1, AUDITOR_ID = :AUDITOR_ID, CODE_ = :BCODE, MD_ = CURRENT_TIMESTAMP
      WHERE C.ID_ = :ABILLID;
    UPDATE BILL SET BILLSTATUS = 2, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :SPECIALID;
    EXECUTE PROCEDURE P_POSTSETTLEMENT(:ABILLID, 1);
    EXIT;
  END

  /* ------------------------------------------------------------- posting */
  IF (BSTATUS <> 0) THEN
  BEGIN
    ERRORTEXT = '单据“' || COALESCE(BCODE, '') || '”已经审核，不能重复审核！';
    EXIT;
  END

  IF (TOTAL IS NULL) THEN
    SELECT COALESCE(SUM(TOTALMONEY), 0) FROM BILLDETAIL WHERE BILL_ID = :ABILLID INTO :TOTAL;
  SELECT COALESCE(SUM(MONEY), 0) FROM BILLPAYMENT WHERE BILL_ID = :ABILLID INTO :PAID;
  OPENMONEY = TOTAL - PAID - MFMONEY;
  /* The tax of the lines, in the direction of the bill's money: input tax
     of goods bought, output tax of goods sold (a line taken back the
     other way). Lines that move no goods either way (price protections,
     lines without a direction) carry their tax with the bill's money. */
  SELECT COALESCE(SUM(ROUND(CAST(COALESCE(TAX, 0) AS NUMERIC(18, 4)), 2)
                      * IIF(:TCODE IN ('PURCHASEPRICEPROTECT', 'SALEPRICEPROTECT') OR COALESCE(INOUT, 0) = 0, 1,
                            INOUT * (:PAYSIGN - :RECIEVESIGN))), 0)
    FROM BILLDETAIL WHERE BILL_ID = :ABILLID
    INTO :TAXSUM;

  /* Credit limits, checked before anything is written. */
  IF ((RECIEVESIGN <> 0 OR PAYSIGN <> 0) AND COALESCE(PARTNERID, 0) <= 0 AND OPENMONEY <> 0) THEN
  BEGIN
    ERRORTEXT = '单据没有往来单位，不能挂账！';
    EXIT;
  END
  IF (COALESCE(PARTNERID, 0) > 0 AND (RECIEVESIGN <> 0 OR PAYSIGN <> 0)) THEN
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM PARTNERFINACIAL WHERE PARTNER_ID = :PARTNERID AND SHOP_ID = :SHOPID)) THEN
      INSERT INTO PARTNERFINACIAL (ID_, SHOP_ID, PARTNER_ID)
        VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :SHOPID, :PARTNERID);
    SELECT COALESCE(F.INIRECIEVE, 0), COALESCE(F.INIPAY, 0), COALESCE(F.RECIEVE, 0), COALESCE(F.PAY, 0),
           COALESCE(F.INIREMAIN, 0), COALESCE(F.MAXRECIEVE, 0), COALESCE(F.MAXPAY, 0),
           COALESCE(F.MAXDELTA, 0), P.NAME_
      FROM PARTNERFINACIAL F LEFT JOIN PARTNER P ON P.ID_ = F.PARTNER_ID
      WHERE F.PARTNER_ID = :PARTNERID AND F.SHOP_ID = :SHOPID
      INTO :INIRECIEVE, :INIPAY, :RECIEVED, :PAYED, :INIREMAIN, :MAXRECIEVE, :MAXPAY, :MAXDELTA, :PNAME;
    IF (COALESCE(IGNOROVERCREDIT, 0) <> 1) THEN
    BEGIN
      IF (RECIEVESIGN * OPENMONEY > 0 AND MAXRECIEVE > 0
          AND INIRECIEVE + RECIEVED + RECIEVESIGN * OPENMONEY > MAXRECIEVE + 0.00001) THEN
      BEGIN
        ERRORTEXT = 'OVERRECIEVE 往来单位“' || COALESCE(PNAME, '') || '”的应收款将超过最大应收款 '
                    || CAST(CAST(MAXRECIEVE AS NUMERIC(18, 2)) AS VARCHAR(30)) || '！';
        EXIT;
      END
      IF (PAYSIGN * OPENMONEY > 0 AND MAXPAY > 0
          AND INIPAY + PAYED + PAYSIGN * OPENMONEY > MAXPAY + 0.00001) THEN
      BEGIN
        ERRORTEXT = 'OVERPAY 往来单位“' || COALESCE(PNAME, '') || '”的应付款将超过最大应付款 '
                    || CAST(CAST(MAXPAY AS NUMERIC(18, 2)) AS VARCHAR(30)) || '！';
        EXIT;
      END
      OLDREMAIN = INIREMAIN + RECIEVED - PAYED;
      NEWREMAIN = OLDREMAIN + (RECIEVESIGN - PAYSIGN) * OPENMONEY;
      IF (MAXDELTA > 0 AND ABS(NEWREMAIN) > MAXDELTA + 0.00001 AND ABS(NEWREMAIN) > ABS(OLDREMAIN)) THEN
      BEGIN
        ERRORTEXT = 'OVERDELTA 往来单位“' || COALESCE(PNAME, '') || '”的往来余额将超过最大差额 '
                    || CAST(CAST(MAXDELTA AS NUMERIC(18, 2)) AS VARCHAR(30)) || '！';
        EXIT;
      END
    END
  END

  /* Goods coming in without a cost of their own, but for goods bought
     (or received on agency, or back from agency), cost what the store
     house's stock of them costs now (P_INCOMINGCOSTPRICE), as the checks
     before posting write it: the same whether they were asked or not. */
  IF (ISSTOCK = 1 AND ISMOVE = 0 AND ISCOSTCHANGE = 0 AND REPAIRFLOW = 0 AND PAYSIGN <= 0
      AND AGENCYKIND IS NULL) THEN
    FOR SELECT D.ID_, D.BASEGOODSID, COALESCE(D.DESTSTOREHOUSE_ID, :BDEST), D.GOODSRATE FROM BILLDETAIL D
        WHERE D.BILL_ID = :ABILLID AND D.INOUT = 1 AND COALESCE(D.COSTPRICE, 0) = 0
          AND COALESCE(D.BASEGOODSID, 0) > 0
        INTO :DID, :GOODSID, :STORE, :RATE DO
    BEGIN
      EXECUTE PROCEDURE P_INCOMINGCOSTPRICE(:GOODSID, :STORE, :RATE) RETURNING_VALUES :UNITCOST;
      IF (UNITCOST <> 0) THEN
        UPDATE BILLDETAIL SET COSTPRICE = :UNITCOST WHERE ID_ = :DID;
    END

  /* Stock that counts after the bill (dated after it, or on its date by
     a bill with a greater id) is taken back first and put again after it:
     a back-dated bill recomputes the costs of what followed, in every store
     house a later transfer carries its goods on to. */
  IF (ISSTOCK = 1 OR ISMOVE = 1) THEN
  BEGIN
    DELETE FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION;
    /* The layers of later receipts may be left holding their goods
       (P_STOCKREWIND) when this bill only brings goods in or takes them
       out by the cost method, its walks ending at its own place: not for
       a transfer, a cost change, a repair, agency goods, a red word, or
       lines naming a batch. */
    LEAVELAYERS = IIF(ISSTOCK = 1 AND ISMOVE = 0 AND ISCOSTCHANGE = 0 AND REPAIRFLOW = 0 AND AGENCYKIND IS NULL
                      AND (COALESCE(SPECIALID, 0) <= 0 OR SPECIALID = ABILLID)
                      AND NOT EXISTS (SELECT 1 FROM BILLDETAIL WHERE BILL_ID = :ABILLID AND BATCH_ID IS NOT NULL), 1, 0);
    FOR SELECT GOODSID, STOREHOUSEID FROM P_MOVEDAFTERBILL(:ABILLID, :BDEST, :BSRC, :ISMOVE, :BDATE)
        INTO :GOODSID, :STORE DO
      EXECUTE PROCEDURE P_REPLAYSTOCKADD(:GOODSID, :STORE, :BDATE, :ABILLID, :LEAVELAYERS);
    IF (EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION)) THEN
      MOVEDAFTER = 1;
  END

  /* So is the agency stock of its goods: the agency movements of later
     bills are taken back and put again, their shares computed anew. Only
     an agency bill, or goods whose later stock movements are computed
     again (a later bill putting goods on agency), can change them. */
  IF (AGENCYKIND IS NOT NULL OR MOVEDAFTER = 1) THEN
    FOR SELECT GOODSID FROM P_AGENCYAFTERBILL(:ABILLID, :SHOPID, :BDATE) INTO :GOODSID DO
    BEGIN
      EXECUTE PROCEDURE P_AGENCYREWIND(:GOODSID, :SHOPID, :BDATE, :ABILLID);
      AGENCYAFTER = 1;
    END

  /* Goods coming off the agency stock, or changing its money, first: a
     return from agency comes into the store house at the cost it leaves
     the agency stock with. */
  IF (AGENCYKIND IS NOT NULL AND AGENCYSIGN <= 0) THEN
    EXECUTE PROCEDURE P_AGENCYLINES(:ABILLID, :PARTNERID, :AGENCYKIND, :SHOPID, :AGENCYSIGN, :ISSTOCK);

  /* The lines: stock, costs, layers and serial numbers. */
  IF (REPAIRFLOW = 1 AND ISSTOCK = 1) THEN
  BEGIN
    EXECUTE PROCEDURE P_REPAIRSTOCKLINES(:ABILLID, :TCODE, :BDATE, :PARTNERID)
      RETURNING_VALUES :RCOSTIN, :RCOSTOUT;
    COSTIN = COSTIN + RCOSTIN;
    COSTOUT = COSTOUT + RCOSTOUT;
    EXECUTE PROCEDURE P_REPAIRSERIALS(:ABILLID, 1);
  END
  ELSE IF (ISSTOCK = 1 OR ISMOVE = 1) THEN
  FOR SELECT D.ID_, D.BASEGOODSID, G.NAME_, COALESCE(D.GOODSRATE, 1), COALESCE(D.QTY, 0),
             COALESCE(D.INOUT, 0), COALESCE(D.DESTSTOREHOUSE_ID, :BDEST),
             COALESCE(D.SRCSTOREHOUSE_ID, :BSRC), COALESCE(D.COSTPRICE, 0),
             COALESCE(D.DISCPRICE, 0), COALESCE(D.PRICE, 0), COALESCE(D.DISCRATE, 100),
             D.BATCH_ID, COALESCE(G.COSTECC, D.COSTECC, 2), D.BATCH_CODE, D.MADE_DATE,
             D.OVER_DATE, D.AREA, D.FACTORYID, COALESCE(D.COSTPRICE2, 0)
      FROM BILLDETAIL D LEFT JOIN GOODS G ON G.ID_ = D.BASEGOODSID
      WHERE D.BILL_ID = :ABILLID
      ORDER BY D.POSINDEX, D.ID_
      INTO :DID, :GOODSID, :GNAME, :RATE, :LQTY, :INOUT, :LDEST, :LSRC, :LCOSTPRICE,
           :LDISCPRICE, :LPRICE, :LDISCRATE, :LBATCHID, :COSTECC, :LBATCHCODE, :LMADE,
           :LOVER, :LAREA, :LFACTORY, :LNEWCOSTPRICE DO
  BEGIN
    LINENO = LINENO + 1;
    IF (COALESCE(GOODSID, 0) <= 0 OR GNAME IS NULL) THEN
      EXCEPTION E_QZ_ERROR '单据第' || LINENO || '行没有对应的基本商品！';
    IF (RATE = 0) THEN
      RATE = 1;
    BQTY = LQTY * RATE;
    IF (ABS(BQTY) > EPS) THEN
    BEGIN
      IF (ISMOVE = 1) THEN
      BEGIN
        IF (LSRC IS NULL OR LDEST IS NULL) THEN
          EXCEPTION E_QZ_ERROR '单据第' || LINENO || '行没有调出或调入仓库！';
        LC = 0;
        EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:GOODSID, :LSRC, :COSTECC);
        FOR SELECT BATCH_ID, QTY, COSTSUM
            FROM P_STOCKOUT(:ABILLID, :DID, :GOODSID, :LSRC, :BQTY, :COSTECC, :LBATCHID, :BDATE, NULL)
            INTO :TBATCH, :TQTY, :TCOST DO
        BEGIN
          /* The goods arrive as the layer they left, with its date and
             batch data. */
          LAYERDATE = BDATE;
          MBATCHCODE = LBATCHCODE;
          MMADE = LMADE;
          MOVER = LOVER;
          MAREA = LAREA;
          MFACTORY = LFACTORY;
          MPARTNER = NULL;
          IF (TBATCH IS NOT NULL) THEN
          BEGIN
            SELECT BUYDATE, BATCH_CODE, MADE_DATE, OVER_DATE, AREA, FACTORYID, PARTNER_ID
              FROM STOCK_BATCH WHERE ID_ = :TBATCH
              INTO :LAYERDATE, :MBATCHCODE, :MMADE, :MOVER, :MAREA, :MFACTORY, :MPARTNER;
            /* Opening stock has no date: it arrives as of the transfer. */
            LAYERDATE = COALESCE(LAYERDATE, BDATE);
          END
          EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILLID, :DID, :GOODSID, :LDEST, :TQTY, :TCOST, :BDATE, :LAYERDATE,
                                           NULL, :MBATCHCODE, :MMADE, :MOVER, :MAREA, :MFACTORY, :MPARTNER)
            RETURNING_VALUES :NEWLAYER, :LFILL;
          FILLDIFF = FILLDIFF + LFILL;
          LC = LC + TCOST;
        END
        COSTOUT = COSTOUT + LC;
        COSTIN = COSTIN + LC;
        UPDATE BILLDETAIL SET COSTPRICE = :LC / :LQTY, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :DID;
        STORE = LDEST;
      END
      ELSE IF (ISCOSTCHANGE = 1) THEN
      BEGIN
        /* A cost change: the line's quantity changes from its cost price
           to its new one (COSTPRICE2). */
        STORE = LDEST;
        IF (STORE IS NULL) THEN
          EXCEPTION E_QZ_ERROR '单据第' || LINENO || '行没有仓库！';
        LC = F_MONEYOF(LQTY, LNEWCOSTPRICE - LCOSTPRICE);
        EXECUTE PROCEDURE P_STOCKCOSTCHANGE(:ABILLID, :DID, :GOODSID, :STORE, :COSTECC, :LBATCHID, :LC, :BDATE);
        COSTIN = COSTIN + LC;
      END
      ELSE IF (INOUT = 1) THEN
      BEGIN
        STORE = LDEST;
        IF (STORE IS NULL) THEN
          EXCEPTION E_QZ_ERROR '单据第' || LINENO || '行没有仓库！';
        /* Goods coming in cost what the line says; a purchase line (or
           goods received on agency) without a cost price costs its price
           after discount; other goods without one were given the store
           house's cost above, a return from agency comes back at its
           agency cost. */
        UNITCOST = LCOSTPRICE;
        IF (UNITCOST = 0 AND (PAYSIGN > 0 OR AGENCYSIGN = 1)) THEN
          UNITCOST = IIF(LDISCRATE = 100, LPRICE, LDISCPRICE);
        LC = F_MONEYOF(LQTY, UNITCOST);
        IF (AGENCYSIGN = -1) THEN
          SELECT -COALESCE(SUM(COSTSUM), 0) FROM ANGENCYSTOCKIO WHERE BILL_ID = :ABILLID AND BILLDETAIL_ID = :DID
            INTO :LC;
        /* Freight the line carries is part of what its goods cost. */
        IF (FREIGHTINCOST = 1 AND FREIGHT <> 0) THEN
        BEGIN
          SELECT ROUND(CAST(COALESCE(TOTALMONEY3, 0) AS NUMERIC(18, 4)), 2) FROM BILLDETAIL WHERE ID_ = :DID INTO :LFREIGHT;
          LC = LC + LFREIGHT;
        END
        EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILLID, :DID, :GOODSID, :STORE, :BQTY, :LC, :BDATE, :BDATE,
                                         :LBATCHID, :LBATCHCODE, :LMADE, :LOVER, :LAREA, :LFACTORY, :PARTNERID)
          RETURNING_VALUES :LAYER, :LFILL;
        FILLDIFF = FILLDIFF + LFILL;
        UPDATE BILLDETAIL SET COSTPRICE = :LC / :LQTY, BATCH_ID = :LAYER, MD_ = CURRENT_TIMESTAMP
          WHERE ID_ = :DID;
        COSTIN = COSTIN + LC;
      END
      ELSE IF (INOUT = -1) THEN
      BEGIN
        STORE = LDEST;
        IF (STORE IS NULL) THEN
          EXCEPTION E_QZ_ERROR '单据第' || LINENO || '行没有仓库！';
        LC = 0;
        /* Layers of later receipts left holding their goods are not there
           yet at this bill's place. */
        LEFTTO = NULL;
        IF (LEAVELAYERS = 1 AND MOVEDAFTER = 1
            AND EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :GOODSID
                          AND STOREHOUSEID = :STORE AND LEFTLAYERS = 1)) THEN
          LEFTTO = BDATE;
        EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:GOODSID, :STORE, :COSTECC, :LEFTTO, :ABILLID);
        FOR SELECT COSTSUM FROM P_STOCKOUT(:ABILLID, :DID, :GOODSID, :STORE, :BQTY, :COSTECC, :LBATCHID, :BDATE, NULL,
                                           :LEFTTO, :ABILLID)
            INTO :TCOST DO
          LC = LC + TCOST;
        UPDATE BILLDETAIL SET COSTPRICE = :LC / :LQTY, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :DID;
        COSTOUT = COSTOUT + LC;
      END
      ELSE
        EXCEPTION E_QZ_ERROR '单据第' || LINENO || '行没有出入库方向！';

      /* Serial numbers of the line. */
      IF (ISCOSTCHANGE = 0) THEN
      FOR SELECT SEQUENCECODE FROM SEQUENCEDETAIL WHERE BILLDETAILID = :DID INTO :SEQCODE DO
      BEGIN
        IF (ISMOVE = 1) THEN
        BEGIN
          UPDATE SEQUENCESTOCK SET STOREHOUSEID = :LDEST, MD_ = CURRENT_TIMESTAMP
            WHERE GOODSID = :GOODSID AND SEQUENCECODE = :SEQCODE AND STOREHOUSEID = :LSRC;
          IF (ROW_COUNT = 0) THEN
            EXCEPTION E_QZ_ERROR '序列号“' || SEQCODE || '”不在调出仓库中！';
        END
        ELSE IF (INOUT = 1) THEN
        BEGIN
          IF (EXISTS (SELECT 1 FROM SEQUENCESTOCK WHERE GOODSID = :GOODSID AND SEQUENCECODE = :SEQCODE)) THEN
            EXCEPTION E_QZ_ERROR '序列号“' || SEQCODE || '”已在库存中！';
          INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE, BATCH_ID)
            VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :STORE, :GOODSID, :SEQCODE, :LAYER);
        END
        ELSE
        BEGIN
          DELETE FROM SEQUENCESTOCK
            WHERE GOODSID = :GOODSID AND SEQUENCECODE = :SEQCODE AND STOREHOUSEID = :STORE;
          IF (ROW_COUNT = 0) THEN
            EXCEPTION E_QZ_ERROR '序列号“' || SEQCODE || '”不在库存中！';
        END
      END
    END
  END

  IF (MOVEDAFTER = 1) THEN
  BEGIN
    FOR SELECT DISTINCT GOODSID FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION INTO :GOODSID DO
      EXECUTE PROCEDURE P_STOCKREPLAY(:GOODSID, :BDATE, :ABILLID);
    DELETE FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION;
  END

  /* Goods going onto the agency stock, with the cost they moved at. */
  IF (AGENCYKIND IS NOT NULL AND AGENCYSIGN = 1) THEN
    EXECUTE PROCEDURE P_AGENCYLINES(:ABILLID, :PARTNERID, :AGENCYKIND, :SHOPID, :AGENCYSIGN, :ISSTOCK);
  IF (AGENCYAFTER = 1) THEN
    FOR SELECT GOODSID FROM P_AGENCYAFTERBILL(:ABILLID, :SHOPID, :BDATE) INTO :GOODSID DO
      EXECUTE PROCEDURE P_AGENCYREPLAY(:GOODSID, :SHOPID, :BDATE, :ABILLID);
  IF (AGENCYKIND IS NOT NULL) THEN
    SELECT ABS(COALESCE(SUM(COSTSUM), 0)) FROM ANGENCYSTOCKIO WHERE BILL_ID = :ABILLID INTO :AGENCYCOST;

  /* Serial numbers renamed, line by line. */
  IF (ISSEQUENCE = 1) THEN
  BEGIN
    LINENO = 0;
    FOR SELECT D.BASEGOODSID, COALESCE(D.DESTSTOREHOUSE_ID, :BDEST), TRIM(D.OLDSEQUENCECODE),
               TRIM(D.NEWSEQUENCECODE)
        FROM BILLDETAIL D WHERE D.BILL_ID = :ABILLID
        ORDER BY D.POSINDEX, D.ID_
        INTO :GOODSID, :STORE, :SEQCODE, :NEWSEQCODE DO
    BEGIN
      LINENO = LINENO + 1;
      IF (COALESCE(GOODSID, 0) <= 0) THEN
        EXCEPTION E_QZ_ERROR '单据第' || LINENO || '行没有对应的基本商品！';
      IF (STORE IS NULL) THEN
        EXCEPTION E_QZ_ERROR '单据第' || LINENO || '行没有仓库！';
      IF (COALESCE(SEQCODE, '') = '' OR COALESCE(NEWSEQCODE, '') = '') THEN
        EXCEPTION E_QZ_ERROR '单据第' || LINENO || '行没有调整前或调整后的序列号！';
      EXECUTE PROCEDURE P_RENAMESEQUENCE(:GOODSID, :STORE, :SEQCODE, :NEWSEQCODE);
    END
  END

  /* The partner. */
  IF (COALESCE(PARTNERID, 0) > 0 AND (RECIEVESIGN <> 0 OR PAYSIGN <> 0) AND OPENMONEY <> 0) THEN
    UPDATE PARTNERFINACIAL SET
        RECIEVE = COALESCE(RECIEVE, 0) + :RECIEVESIGN * :OPENMONEY,
        PAY = COALESCE(PAY, 0) + :PAYSIGN * :OPENMONEY,
        REMAIN = COALESCE(INIREMAIN, 0) + COALESCE(RECIEVE, 0) + :RECIEVESIGN * :OPENMONEY
                 - COALESCE(PAY, 0) - :PAYSIGN * :OPENMONEY,
        MD_ = CURRENT_TIMESTAMP
      WHERE PARTNER_ID = :PARTNERID AND SHOP_ID = :SHOPID;
  /* The carrier of the freight. */
  IF (FREIGHT <> 0) THEN
  BEGIN
    IF (COALESCE(CARRIERID, 0) <= 0) THEN
      EXCEPTION E_QZ_ERROR '单据有运费但没有指定运输单位，不能审核！';
    EXECUTE PROCEDURE P_PARTNERPAYADD(:CARRIERID, :SHOPID, :FREIGHT);
  END

  /* The credences. */
  FOR SELECT ITEM, ACCOUNTCODE, SIGN FROM BILLPOSTRULE
      WHERE BILLTYPECODE = :TCODE
        AND ITEM IN ('TOTAL', 'NET', 'TAX', 'LEFT', 'MFLEFT', 'FREIGHT', 'COSTIN', 'COSTOUT', 'PAID', 'LINES',
                     'VOUCHER', 'AGENCYCOST')
      ORDER BY ID_
      INTO :ITEM, :ACCOUNTCODE, :SIGN DO
  BEGIN
    IF (ITEM = 'LINES') THEN
    BEGIN
      /* Fee and money bills: each line's money on the account it names. */
      IF (EXISTS (SELECT 1 FROM BILLDETAIL WHERE BILL_ID = :ABILLID AND ACCOUNT_ID IS NULL
                    AND COALESCE(TOTALMONEY, 0) <> 0)) THEN
        EXCEPTION E_QZ_ERROR '单据明细没有指定科目，不能审核！';
      FOR SELECT ACCOUNT_ID, SUM(COALESCE(TOTALMONEY, 0)) FROM BILLDETAIL
          WHERE BILL_ID = :ABILLID AND ACCOUNT_ID IS NOT NULL
          GROUP BY ACCOUNT_ID
          INTO :AID, :AMOUNT DO
        EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :SHOPID, :AID, :PARTNERID, :AMOUNT, :SIGN, :BCODE);
    END
    ELSE IF (ITEM = 'VOUCHER') THEN
    BEGIN
      /* A voucher: each line debits its account by TOTALMONEY and
         credits it by TOTALMONEY2. */
      IF (EXISTS (SELECT 1 FROM BILLDETAIL WHERE BILL_ID = :ABILLID AND ACCOUNT_ID IS NULL
                    AND (COALESCE(TOTALMONEY, 0) <> 0 OR COALESCE(TOTALMONEY2, 0) <> 0))) THEN
        EXCEPTION E_QZ_ERROR '单据明细没有指定科目，不能审核！';
      FOR SELECT ACCOUNT_ID, COALESCE(TOTALMONEY, 0), COALESCE(TOTALMONEY2, 0) FROM BILLDETAIL
          WHERE BILL_ID = :ABILLID AND ACCOUNT_ID IS NOT NULL
          ORDER BY POSINDEX, ID_
          INTO :AID, :AMOUNT, :LC DO
      BEGIN
        EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :SHOPID, :AID, :PARTNERID, :AMOUNT, 1, :BCODE);
        EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :SHOPID, :AID, :PARTNERID, :LC, -1, :BCODE);
      END
      EXECUTE PROCEDURE P_PARTNERFROMCREDENCES(:ABILLID, :SHOPID, :PARTNERID);
    END
    ELSE IF (ITEM = 'PAID') THEN
    BEGIN
      FOR SELECT COALESCE(A.ID_, PT.ACCOUNT_ID), SUM(P.MONEY)
          FROM BILLPAYMENT P
          LEFT JOIN PAYMENTTYPE PT ON PT.ID_ = P.PAYMENTTYPE_ID
          LEFT JOIN ACCOUNT A ON A.CODE_ = :ACCOUNTCODE AND A.SHOP_ID = :SHOPID
          WHERE P.BILL_ID = :ABILLID
          GROUP BY 1
          INTO :AID, :AMOUNT DO
      BEGIN
        IF (AID IS NULL) THEN
          EXCEPTION E_QZ_ERROR '付款方式没有对应的科目！';
        EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :SHOPID, :AID, :CREDENCEPARTNER, :AMOUNT, :SIGN, :BCODE);
      END
    END
    ELSE IF (ITEM IN ('TAX', 'MFLEFT', 'FREIGHT')) THEN
      /* Amounts that may turn either way (the net tax of an exchange)
         stay on their side as positive amounts. */
      EXECUTE PROCEDURE P_WRITECREDENCEBYCODE(:ABILLID, :SHOPID, :ACCOUNTCODE,
        DECODE(:ITEM, 'TAX', NULL, 'MFLEFT', NULL, IIF(:ACCOUNTCODE IN ('1131', '2121'), :CARRIERID, NULL)),
        DECODE(:ITEM, 'TAX', :TAXSUM, 'MFLEFT', :MFMONEY, :FREIGHT), :SIGN, :BCODE);
    ELSE
    BEGIN
      AMOUNT = DECODE(ITEM, 'TOTAL', TOTAL, 'NET', TOTAL - TAXSUM, 'LEFT', OPENMONEY, 'COSTIN', COSTIN,
                      'COSTOUT', COSTOUT, 'AGENCYCOST', AGENCYCOST);
      AID = NULL;
      SELECT ID_ FROM ACCOUNT WHERE CODE_ = :ACCOUNTCODE AND SHOP_ID = :SHOPID INTO :AID;
      IF (AID IS NULL) THEN
        EXCEPTION E_QZ_ERROR '科目“' || COALESCE(ACCOUNTCODE, '') || '”不存在！';
      EXECUTE PROCEDURE P_WRITECREDENCE(:ABILLID, :SHOPID, :AID, :CREDENCEPARTNER, :AMOUNT, :SIGN, :BCODE);
    END
  END
  /* Goods that filled a negative stock: what they cost beyond the money
     the goods taken beyond the stock were booked at goes to the cost of
     sales. */
  IF (FILLDIFF <> 0) THEN
  BEGIN
    EXECUTE PROCEDURE P_WRITECREDENCEBYCODE(:ABILLID, :SHOPID, '5401', NULL, :FILLDIFF, 1, :BCODE);
    EXECUTE PROCEDURE P_WRITECREDENCEBYCODE(:ABILLID, :SHOPID, '1243', NULL, :FILLDIFF, -1, :BCODE);
  END
  /* Goods bought or returned at a price other than their cost: the
     difference goes to the account the type names (PRICEDIFF). */
  ACCOUNTCODE = NULL;
  SELECT FIRST 1 ACCOUNTCODE, SIGN FROM BILLPOSTRULE WHERE BILLTYPECODE = :TCODE AND ITEM = 'PRICEDIFF'
    INTO :ACCOUNTCODE, :SIGN;
  IF (ACCOUNTCODE IS NOT NULL) THEN
  BEGIN
    SELECT COALESCE(SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)), 0) FROM CREDENCE WHERE BILL_ID = :ABILLID
      INTO :AMOUNT;
    EXECUTE PROCEDURE P_WRITECREDENCEBYCODE(:ABILLID, :SHOPID, :ACCOUNTCODE, NULL, :AMOUNT * :SIGN, :SIGN, :BCODE);
  END
  /* Every bill has equal debits and credits, or its money does not add
     up: a total other than the sum of its lines, or money left open by a
     bill whose type keeps no partner's account. */
  AMOUNT = 0;
  SELECT COALESCE(SUM(COALESCE(DEBIT, 0) - COALESCE(CREDIT, 0)), 0) FROM CREDENCE WHERE BILL_ID = :ABILLID
    INTO :AMOUNT;
  IF (ABS(AMOUNT) >= 0.005) THEN
    EXCEPTION E_QZ_ERROR '单据的借方与贷方金额不相等，不能审核！';
  EXECUTE PROCEDURE P_ACCOUNT_ROLLUP(:SHOPID);

  UPDATE BILL SET
      BILLSTATUS = 1, AUDITOR_ID = :AUDITOR_ID, CODE_ = :BCODE, BILLDATE = :BDATE,
      TOTALMONEY = :TOTAL, CURMONEY = :PAID, LEFTMONEY = :OPENMONEY,
      COSTSUM = IIF(:ISMOVE = 1, :COSTOUT, IIF(:ISSTOCK = 0 AND :AGENCYKIND IS NOT NULL, :AGENCYCOST,
                                               :COSTIN + :COSTOUT)),
      MD_ = CURRENT_TIMESTAMP
    WHERE ID_ = :ABILLID;
  EXECUTE PROCEDURE P_POSTSETTLEMENT(:ABILLID, 0);
END^

/* P_AUDITBILL_EX for callers that want an error instead of an answer: the
   answer becomes the exception's message. */
CREATE PROCEDURE P_AUDITBILL (ISREDWORD INTEGER, ABILLID BIGINT, BILLCODE VARCHAR(200),
  AUDITOR_ID BIGINT, IGNOROVERCREDIT INTEGER)
AS
DECLARE ERRORTEXT VARCHAR(2000);
BEGIN
  EXECUTE PROCEDURE P_AUDITBILL_EX(:ABILLID, :ISREDWORD, :BILLCODE, :AUDITOR_ID, :IGNOROVERCREDIT)
    RETURNING_VALUES :ERRORTEXT;
  IF (COALESCE(ERRORTEXT, '') <> '') THEN
    EXCEPTION E_QZ_ERROR ERRORTEXT;
END^

SET TERM ; ^

COMMIT;
