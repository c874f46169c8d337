/*
 * Posting bills, the first of five scripts (96_Posting1 to 96_Posting5,
 * run in that order): the period and the stock's primitives. What a
 * movement carries of its bill and line (T_STOCKIO_LINE,
 * T_BILLDETAIL_BATCH); the first day of the open period
 * (P_POSTINGPERIODBEGIN); adding to a stock row and a layer (P_STOCKADD,
 * P_STOCKLAYERADD, P_STOCKLAYERQTYSET); putting goods into a layer
 * (P_STOCKPUT); the layers in the order goods leave them and their shares
 * of an amount (P_STOCKLAYERORDER, P_STOCKLAYERSHARES), the average's
 * layers at the stock's price (P_STOCKAVERAGELAYERS); taking goods out by
 * a cost method (P_STOCKTAKE, P_STOCKOUT); receiving goods, a negative
 * stock filled first (P_INCOMINGCOSTPRICE, P_STOCKRECEIVE); and giving
 * back what came in (P_STOCKGIVEBACK, P_STOCKREDWORDOUT). The opening
 * layer and the cost change are in 96_Posting2_CostChange.sql, the
 * credences in 96_Posting3_Credences.sql, the back-dated recompute in
 * 96_Posting4_Recompute.sql and the posting of a bill itself, with its
 * red word, in 96_Posting5_Audit.sql.
 *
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
 * goods' whole history. This holds for the five posting scripts alike.
 *
 * Bills of one date and time count in the order they were posted: a
 * bill's place among them is its POSTORDER, given when it is posted, or
 * its id for a bill posted before the place was kept (F_BILLORDER); the
 * movements and layers carry it (BILLORDER) and are walked in its order.
 */

SET TERM ^ ;

/* The place of the bill ABILLID among the bills of its date and time: its
   POSTORDER once posted, otherwise its id (as for an unknown bill), as the
   movements and layers of the bill carry it. */
CREATE FUNCTION F_BILLORDER (ABILLID BIGINT)
RETURNS BIGINT
AS
BEGIN
  RETURN COALESCE((SELECT COALESCE(POSTORDER, ID_) FROM BILL WHERE ID_ = :ABILLID), ABILLID);
END^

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
  NEW.BILLORDER = NEW.BILL_ID;
  SELECT B.SPECIAL_ID, UPPER(TRIM(T.CODE_)), COALESCE(B.SRCSHOP_ID, T.SHOP_ID), B.SRCSTOREHOUSE_ID,
         B.DESTSTOREHOUSE_ID, COALESCE(B.POSTORDER, B.ID_)
    FROM BILL B
    LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
    WHERE B.ID_ = NEW.BILL_ID
    INTO NEW.REDSOURCE, NEW.TYPECODE, NEW.SHOP_ID, NEW.MOVEFROM, NEW.MOVETO, NEW.BILLORDER;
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
   batch data given, made by the line AMAKERLINEID of the bill
   AMAKERBILLID. Answers the layer. */
CREATE PROCEDURE P_STOCKPUT (AGOODSID BIGINT, ASTOREHOUSEID BIGINT,
  AQTY DOUBLE PRECISION, ACOSTSUM NUMERIC(18, 4), ALAYERDATE TIMESTAMP,
  ABATCHID BIGINT, ABATCHCODE VARCHAR(200), AMADEDATE TIMESTAMP,
  AOVERDATE TIMESTAMP, AAREA VARCHAR(400), AFACTORYID BIGINT, APARTNERID BIGINT,
  AMAKERBILLID BIGINT = NULL, AMAKERLINEID BIGINT = NULL)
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
                             AREA, BATCH_CODE, MADE_DATE, OVER_DATE, FACTORYID, PARTNER_ID, BUYDATE, BILL_ID,
                             BILLDETAIL_ID)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :AGOODSID, :ASTOREHOUSEID, :AQTY,
              IIF(:AQTY > 0.0000001, F_COSTPRICE(:ACOSTSUM, :AQTY), 0), :ACOSTSUM,
              :AAREA, :ABATCHCODE, :AMADEDATE, :AOVERDATE, :AFACTORYID, :APARTNERID,
              COALESCE(:ALAYERDATE, CURRENT_TIMESTAMP), :AMAKERBILLID, :AMAKERLINEID)
      RETURNING ID_ INTO :BATCHID;
  ELSE
    EXECUTE PROCEDURE P_STOCKLAYERADD(:BATCHID, :AQTY, :ACOSTSUM);
END^

/* The layers of a goods in a store house that hold goods, in the order
   goods leave them: oldest first (ANEWESTFIRST 0) or newest first (1), by
   their dates, then the bill that made them, its line and the order they
   were made in; layers without a date (opening stock) are the oldest. ABOUND, when not null, is where the walk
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
DECLARE TOORDER BIGINT;
BEGIN
  /* Bounded on both sides: the undated layers first (when the walk
     starts at the oldest), then the dated ones up to ATO, read as one
     range of the index. */
  IF (ATO IS NOT NULL AND ANEWESTFIRST = 0) THEN
  BEGIN
    TOORDER = F_BILLORDER(ATOBILL);
    IF (ABOUND IS NULL) THEN
      FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
          WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BUYDATE IS NULL AND HOLDSGOODS = 1 AND QTY > 0
          ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER, LINEORDER, LINEKEY, ID_
          INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
        SUSPEND;
    FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
          AND BUYDATE >= COALESCE(:ABOUND, TIMESTAMP '0001-01-01 00:00:00') AND BUYDATE <= :ATO
          AND HOLDSGOODS = 1 AND QTY > 0 AND (BUYDATE < :ATO OR BILLORDER IS NULL OR BILLORDER <= :TOORDER)
        ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER, LINEORDER, LINEKEY, ID_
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
          ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER, LINEORDER, LINEKEY, ID_
          INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
        SUSPEND;
    ELSE
      FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
          WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1 AND QTY > 0
          ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILLORDER DESC, LINEORDER DESC,
            LINEKEY DESC, ID_ DESC
          INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
        SUSPEND;
    EXIT;
  END
  IF (ANEWESTFIRST = 0) THEN
    FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
          AND BUYDATE >= :ABOUND AND HOLDSGOODS = 1 AND QTY > 0
        ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER, LINEORDER, LINEKEY, ID_
        INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
      SUSPEND;
  ELSE
  BEGIN
    FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
          AND BUYDATE <= :ABOUND AND HOLDSGOODS = 1 AND QTY > 0
        ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILLORDER DESC, LINEORDER DESC,
            LINEKEY DESC, ID_ DESC
        INTO :BATCH_ID, :QTY, :COSTSUM, :COSTPRICE, :LAYERDATE DO
      SUSPEND;
    FOR SELECT ID_, QTY, COALESCE(COSTSUM, 0), COALESCE(COSTPRICE, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BUYDATE IS NULL AND HOLDSGOODS = 1 AND QTY > 0
        ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILLORDER DESC, LINEORDER DESC,
            LINEKEY DESC, ID_ DESC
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
                               OVER_DATE, FACTORYID, PARTNER_ID, BUYDATE, BILL_ID, BILLDETAIL_ID)
        VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :AGOODSID, :ASTOREHOUSEID, 0, IIF(:AQTY > :EPS, F_COSTPRICE(:ACOSTSUM, :AQTY), 0),
                0, :AAREA, :ABATCHCODE, :AMADEDATE, :AOVERDATE, :AFACTORYID, :APARTNERID,
                COALESCE(:ALAYERDATE, CURRENT_TIMESTAMP), :ABILLID, :ADETAILID)
        RETURNING ID_ INTO :BATCHID;
  END
  ELSE
  BEGIN
    EXECUTE PROCEDURE P_STOCKPUT(:AGOODSID, :ASTOREHOUSEID, :AQTY - :FILLQTY, :ACOSTSUM - :FILLCOST,
                                 :ALAYERDATE, :ABATCHID, :ABATCHCODE, :AMADEDATE, :AOVERDATE, :AAREA,
                                 :AFACTORYID, :APARTNERID, :ABILLID, :ADETAILID)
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

SET TERM ; ^

COMMIT;
