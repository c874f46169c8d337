/*
 * Posting bills, the fourth of five scripts (96_Posting1_Stock.sql has
 * what they share): the back-dated recompute. A bill dated before posted
 * movements of its goods takes them back (P_STOCKREWIND, with the store
 * houses later transfers carried the goods into: P_REPLAYSTOCKADD,
 * P_MOVEDAFTERBILL, P_MOVETYPES) and puts them again in date order with
 * their costs taken again (P_STOCKREPLAY and its helpers P_STOCKREOPENED,
 * P_STOCKKEEP, P_STOCKLAYERKEEP, P_STOCKFIRSTLAYER); the agency movements
 * of its goods follow (P_AGENCYAFTERBILL, P_AGENCYREWIND, P_AGENCYREPLAY).
 */

SET TERM ^ ;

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

/* A step of P_STOCKREPLAY over several store houses: the lines of a
   goods to put back after the bill AAFTERBILL dated AFROM, of every store
   house TMP_REPLAYSTOCK lists for it, gathered into TMP_REPLAYLINE with
   the figures of their movements (what MAX, MIN, SUM and COUNT make of
   them), for the replay to sort and walk. */
CREATE PROCEDURE P_REPLAYGATHERLINES (AGOODSID BIGINT, AFROM TIMESTAMP, AAFTERBILL BIGINT)
AS
DECLARE STORE BIGINT;
BEGIN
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
END^

/* A step of P_STOCKREPLAY: line ALINE of the bill ABILL brought AQTY
   base units into the store house, where the stock is now negative or
   which filled a negative stock before, and does not fill it again as it
   did: it is written again (P_STOCKRECEIVE), filling the shortfall as it
   now stands at the money it came in with, into its own layer (ABATCHID;
   one the rewind left holding it, ALEFTSTORE, takes it again); a transfer
   (AISMOVE) from a store house not computed again brings its parts as
   they left AMOVEFROM, each as the layer it left. The change of its fills
   is booked (P_FILLDIFFCHANGED). The caller has written the stock row.
   Answers where the walks start and whether stock may lie outside the
   layers as they come in (P_STOCKREPLAY's OLDESTOPEN, UNLAYERED), and
   LINEBATCHSET 1 when the line's batch was set. */
CREATE PROCEDURE P_REPLAYREFILL (AGOODSID BIGINT, ASTORE BIGINT, ABILL BIGINT, ALINE BIGINT, AQTY DOUBLE PRECISION,
  ADATE TIMESTAMP, AISMOVE SMALLINT, AMOVEFROM BIGINT, ABATCHID BIGINT, ALEFTSTORE SMALLINT, ASHOPID BIGINT,
  AOLDESTOPEN TIMESTAMP, AUNLAYERED SMALLINT)
RETURNS (OLDESTOPEN TIMESTAMP, UNLAYERED SMALLINT, LINEBATCHSET SMALLINT)
AS
DECLARE TBATCH BIGINT;
DECLARE TQTY DOUBLE PRECISION;
DECLARE TCOST NUMERIC(18, 4);
DECLARE TDATE TIMESTAMP;
DECLARE OLDFILL NUMERIC(18, 4);
DECLARE NEWFILL NUMERIC(18, 4);
DECLARE LFILL NUMERIC(18, 4);
DECLARE NEWLAYER BIGINT;
DECLARE MBATCHCODE VARCHAR(200);
DECLARE MMADE TIMESTAMP;
DECLARE MOVER TIMESTAMP;
DECLARE MAREA VARCHAR(400);
DECLARE MFACTORY BIGINT;
DECLARE MPARTNER BIGINT;
BEGIN
  OLDESTOPEN = AOLDESTOPEN;
  UNLAYERED = AUNLAYERED;
  LINEBATCHSET = 0;
  TBATCH = NULL;
  SELECT SUM(IIF(QTY <> 0, COSTSUM, 0)), -SUM(IIF(QTY = 0, COSTSUM, 0)), MAX(BATCH_ID) FROM STOCKIO
    WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE
    INTO :TCOST, :OLDFILL, :TBATCH;
  IF (TBATCH IS NULL AND AISMOVE = 0) THEN
    TBATCH = ABATCHID;
  DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE
    AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE;
  /* Its layer, left holding the goods (P_STOCKREWIND), takes them
     again as they now come in. */
  IF (ALEFTSTORE = 1 AND TBATCH IS NOT NULL) THEN
    UPDATE STOCK_BATCH SET QTY = 0, COSTSUM = 0, MD_ = CURRENT_TIMESTAMP
      WHERE ID_ = :TBATCH AND BILL_ID = :ABILL AND BUYDATE = :ADATE AND QTY > 0
        AND MD_ IS DISTINCT FROM CURRENT_TIMESTAMP;
  IF (AISMOVE = 1 AND EXISTS (SELECT 1 FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE
                               AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :AMOVEFROM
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
               IIF(IO.BATCH_ID IS NULL, :ADATE, COALESCE(L.BUYDATE, :ADATE)),
               IIF(IO.BATCH_ID IS NULL, D.BATCH_CODE, L.BATCH_CODE),
               IIF(IO.BATCH_ID IS NULL, D.MADE_DATE, L.MADE_DATE),
               IIF(IO.BATCH_ID IS NULL, D.OVER_DATE, L.OVER_DATE),
               IIF(IO.BATCH_ID IS NULL, D.AREA, L.AREA),
               IIF(IO.BATCH_ID IS NULL, D.FACTORYID, L.FACTORYID),
               IIF(IO.BATCH_ID IS NULL, NULL, L.PARTNER_ID)
        FROM STOCKIO IO
        LEFT JOIN STOCK_BATCH L ON L.ID_ = IO.BATCH_ID
        LEFT JOIN BILLDETAIL D ON D.ID_ = IO.BILLDETAIL_ID
        WHERE IO.BILL_ID = :ABILL AND IO.BILLDETAIL_ID = :ALINE AND IO.GOODS_ID + 0 = :AGOODSID
          AND IO.STOREHOUSE_ID + 0 = :AMOVEFROM AND IO.QTY < 0
        ORDER BY IO.ID_ + 0
        INTO :TQTY, :TCOST, :TDATE, :MBATCHCODE, :MMADE, :MOVER, :MAREA, :MFACTORY, :MPARTNER DO
    BEGIN
      EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILL, :ALINE, :AGOODSID, :ASTORE, :TQTY, :TCOST, :ADATE, :TDATE,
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
    EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILL, :ALINE, :AGOODSID, :ASTORE, :AQTY, :TCOST, :ADATE, :ADATE,
                                     :TBATCH, NULL, NULL, NULL, NULL, NULL, NULL)
      RETURNING_VALUES :TBATCH, :NEWFILL;
    IF (TBATCH IS NOT NULL) THEN
      EXECUTE PROCEDURE P_STOCKREOPENED(:TBATCH, 0, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
    IF (AISMOVE = 0) THEN
    BEGIN
      UPDATE BILLDETAIL SET BATCH_ID = :TBATCH WHERE ID_ = :ALINE AND BATCH_ID IS DISTINCT FROM :TBATCH;
      LINEBATCHSET = 1;
    END
  END
  EXECUTE PROCEDURE P_FILLDIFFCHANGED(:ABILL, :ASHOPID, :NEWFILL - :OLDFILL);
END^

/* A step of P_STOCKREPLAY: a cost change (or its red-word copy), line
   ALINE of the bill ABILL, made again where it counts (ADATE, the walk
   ending at AWALKTO as P_STOCKLAYERORDER's ATO), to the stock as it now
   stands there: its money AMOUNT (the copy's, its source's negated) never
   changes, the layers that take it may (P_STOCKCOSTCHANGE). Its old
   movements go, its new ones take their place. The caller has written
   the stock row and the first layer it keeps in variables; AQTY is the
   stock's quantity there. A bill dated before the change that leaves it
   no stock is refused. Answers where the walks start and whether stock
   may lie outside the layers, as they come in (P_STOCKREPLAY's
   OLDESTOPEN and UNLAYERED). */
CREATE PROCEDURE P_REPLAYCOSTCHANGE (AGOODSID BIGINT, ASTORE BIGINT, ABILL BIGINT, ALINE BIGINT, ACOSTECC SMALLINT,
  ABATCHID BIGINT, AMOUNT NUMERIC(18, 4), ADATE TIMESTAMP, AWALKTO TIMESTAMP, AQTY DOUBLE PRECISION,
  AOLDESTOPEN TIMESTAMP, AUNLAYERED SMALLINT)
RETURNS (OLDESTOPEN TIMESTAMP, UNLAYERED SMALLINT)
AS
BEGIN
  OLDESTOPEN = AOLDESTOPEN;
  UNLAYERED = AUNLAYERED;
  IF (AQTY <= 0.0000001) THEN
    EXCEPTION E_QZ_ERROR '商品“' || COALESCE((SELECT NAME_ FROM GOODS WHERE ID_ = :AGOODSID), '')
                         || '”在单据日期之后有成本调整单“' || COALESCE((SELECT CODE_ FROM BILL WHERE ID_ = :ABILL), '')
                         || '”，调整时将没有库存，不能审核日期更早的单据！';
  IF (UNLAYERED = 1 AND ACOSTECC <> 3) THEN
  BEGIN
    EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :ASTORE, :ACOSTECC, :AWALKTO, :ABILL);
    UNLAYERED = 0;
    OLDESTOPEN = NULL;
  END
  DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE
    AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE;
  EXECUTE PROCEDURE P_STOCKCOSTCHANGE(:ABILL, :ALINE, :AGOODSID, :ASTORE, :ACOSTECC, :ABATCHID, :AMOUNT, :ADATE,
                                      :AWALKTO, :ABILL);
END^

/* A step of P_STOCKREPLAY: the red-word copy ABILL's line ALINE of a
   line (AOLDID of ASOURCE) that brought goods into the store house: the
   goods go out again as far as the stock now holds them, the rest a
   shortfall (P_STOCKREDWORDOUT), its old movements replaced; what now
   leaves the stock beyond the money the copy booked goes to the cost of
   sales (P_FILLDIFFCHANGED). The caller has written the stock row and the
   first layer it keeps in variables. AOLDESTOPEN, AUNLAYERED and the
   answers: where the walks start, whether stock may lie outside the
   layers (P_STOCKREPLAY's OLDESTOPEN, UNLAYERED). */
CREATE PROCEDURE P_REPLAYREDWORDIN (AGOODSID BIGINT, ASTORE BIGINT, ABILL BIGINT, ALINE BIGINT, ASOURCE BIGINT,
  AOLDID BIGINT, ACOSTECC SMALLINT, ADATE TIMESTAMP, AWALKTO TIMESTAMP, ASHOPID BIGINT, AOLDESTOPEN TIMESTAMP,
  AUNLAYERED SMALLINT)
RETURNS (OLDESTOPEN TIMESTAMP, UNLAYERED SMALLINT)
AS
DECLARE OLDOUT NUMERIC(18, 4) = 0;
DECLARE OUTSUM NUMERIC(18, 4);
DECLARE SRCSUM NUMERIC(18, 4);
DECLARE WALKDATE TIMESTAMP;
BEGIN
  OLDESTOPEN = AOLDESTOPEN;
  UNLAYERED = AUNLAYERED;
  SELECT -COALESCE(SUM(COSTSUM), 0) FROM STOCKIO
    WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE
    INTO :OLDOUT;
  DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE
    AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE;
  IF (UNLAYERED = 1) THEN
  BEGIN
    EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :ASTORE, :ACOSTECC, :AWALKTO, :ABILL);
    UNLAYERED = 0;
    OLDESTOPEN = NULL;
  END
  EXECUTE PROCEDURE P_STOCKREDWORDOUT(:ABILL, :ALINE, :ASOURCE, :AOLDID, :AGOODSID, :ASTORE, :ACOSTECC, :ADATE,
                                      IIF(:ACOSTECC = 1, :ADATE, :OLDESTOPEN), :AWALKTO, :ABILL)
    RETURNING_VALUES :OUTSUM, :SRCSUM, :WALKDATE;
  IF (WALKDATE IS NOT NULL) THEN
    OLDESTOPEN = WALKDATE;
  EXECUTE PROCEDURE P_FILLDIFFCHANGED(:ABILL, :ASHOPID, :OUTSUM - :OLDOUT);
END^

/* A step of P_STOCKREPLAY: the red-word copy ABILL's line ALINE of a
   line (AOLDID of ASOURCE) that took goods out of the store house: the
   source line's movements as they now stand, negated; goods coming back
   that left by no layer fill a negative stock or make a layer again, and
   goods coming back to their layer fill a negative stock first, as when
   the copy was posted; the copy's old movements replaced, the change of
   its fills booked (P_FILLDIFFCHANGED). The caller has written the stock
   row and the first layer it keeps in variables. Answers the line's old
   money with its fills (from AOLDSUM) and its new money, and where the
   walks start and whether stock may lie outside the layers as they come
   in (P_STOCKREPLAY's OLDESTOPEN, UNLAYERED). */
CREATE PROCEDURE P_REPLAYREDWORDOUT (AGOODSID BIGINT, ASTORE BIGINT, ABILL BIGINT, ALINE BIGINT, ASOURCE BIGINT,
  AOLDID BIGINT, ADATE TIMESTAMP, ASHOPID BIGINT, AOLDSUM NUMERIC(18, 4), AOLDESTOPEN TIMESTAMP, AUNLAYERED SMALLINT)
RETURNS (OLDSUM NUMERIC(18, 4), NEWSUM NUMERIC(18, 4), OLDESTOPEN TIMESTAMP, UNLAYERED SMALLINT)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE OLDFILL NUMERIC(18, 4) = 0;
DECLARE NEWFILL NUMERIC(18, 4);
DECLARE LFILL NUMERIC(18, 4);
DECLARE TBATCH BIGINT;
DECLARE TQTY DOUBLE PRECISION;
DECLARE TCOST NUMERIC(18, 4);
DECLARE NEWLAYER BIGINT;
BEGIN
  OLDSUM = AOLDSUM;
  NEWSUM = 0;
  OLDESTOPEN = AOLDESTOPEN;
  UNLAYERED = AUNLAYERED;
  /* The copy of goods that went out: its movements of no quantity are
     its own fills; of goods that came in, the source's mirrored. */
  IF (EXISTS (SELECT 1 FROM STOCKIO WHERE BILL_ID = :ASOURCE AND BILLDETAIL_ID = :AOLDID
                AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE AND QTY < 0)) THEN
    SELECT -COALESCE(SUM(IIF(QTY = 0 AND BATCH_ID IS NULL, COSTSUM, 0)), 0) FROM STOCKIO
      WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE
      INTO :OLDFILL;
  OLDSUM = OLDSUM + OLDFILL;
  NEWFILL = 0;
  DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE
    AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE;
  FOR SELECT BATCH_ID, COALESCE(QTY, 0), COALESCE(COSTSUM, 0) FROM STOCKIO
      WHERE BILL_ID = :ASOURCE AND BILLDETAIL_ID = :AOLDID AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE
      ORDER BY ID_ DESC
      INTO :TBATCH, :TQTY, :TCOST DO
  IF (-TQTY > EPS AND ASTORE <> -1
      AND (TBATCH IS NULL OR EXISTS (SELECT 1 FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTORE
                                       AND QTY < -:EPS))) THEN
  BEGIN
    EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILL, :ALINE, :AGOODSID, :ASTORE, -:TQTY, -:TCOST, :ADATE, :ADATE,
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
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILL, :ALINE, :AGOODSID, :ASTORE, :TBATCH, -:TQTY,
              IIF(:TQTY <> 0, :TCOST / :TQTY, 0), -:TCOST, :ADATE);
    EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTORE, -:TQTY, -:TCOST);
    IF (TBATCH IS NOT NULL) THEN
      EXECUTE PROCEDURE P_STOCKLAYERADD(:TBATCH, -:TQTY, -:TCOST);
    IF (TQTY < 0) THEN
      EXECUTE PROCEDURE P_STOCKREOPENED(:TBATCH, -:TQTY, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
    NEWSUM = NEWSUM - TCOST;
  END
  EXECUTE PROCEDURE P_FILLDIFFCHANGED(:ABILL, :ASHOPID, :NEWFILL - :OLDFILL);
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
   store house keeps where its walks start in TMP_REPLAYSTOCK. 

   The steps, in the order a line meets them (each under a heading
   [1] to [7] in the body), and the variables each owns:
   [1] Set-up: the lines to put back, of one store house straight from
       its movements along IDX_STOCKIO_GOODS (ONESTORE, cursor SINGLEIO;
       LEFTSTORE when the rewind left later receipts' layers holding their
       goods), of several gathered first (NSTORES, P_REPLAYGATHERLINES
       into TMP_REPLAYLINE, cursor GATHEREDLINES); the transfer types
       (MOVETYPES, MOVEBYTES, BAR) and the goods' cost method (GOODSECC).
   [2] Reading a line: its movements added up as one line. L... are the
       line's: LID (its line), LBILL, LDATE, LORDER, LKEY (its place),
       LQTY and OLDSUM (its movements' quantity and money here; LINEQTY
       is the line's own quantity), FIRSTIO, NIO (its first movement, how
       many), NOBATCH, NOQTY (how many name no layer, move no goods),
       OLDFILL, INCOST (the money of those of no quantity, of the others);
       IO... the figures of its first (or greatest) movement; SPECIALID,
       OLDID (a red-word copy's source bill and line), TCODE, SHOPID,
       MOVEFROM, MOVETO, LINEGOODS, LINEECC, LINEBATCH, MINLID as the
       movements carry them; NX... the movement read ahead (AHEAD 1; 0
       before the first, 2 when none is left), SUMOLD, SUMFILL, SUMIN the
       running sums; SPLITBILL a bill whose own left layers were emptied.
   [3] A plain line done at once (KEEPIO 2 beyond the stock, 3 from the
       first layer kept in variables; MN, MP, MD the money function's
       rule worked out inline): DQTY, DCOST, added to the stock before the
       next line.
   [4] The walk state of the line's store house: CURSTORE; V... the stock
       kept in variables (VQTY, VCOST, VPRICE; VPQTY, VPCOST the last
       figures above zero; VDIRTY, VLOADED); F... the layer the walks take
       from first (FBID, FQTY, FCOST, FDATE; FPQTY, FPCOST; FKNOWN, FDIRTY,
       FECC, FBOUND); OLDESTOPEN, UNLAYERED where the walks start and
       whether stock may lie outside the layers; WALKTO where they end;
       COSTECC, ISMOVE, LBATCHID the line's.
   [5] The line itself, one of: [5a] a cost change made again
       (P_REPLAYCOSTCHANGE; ISCHANGE, CHANGETYPES); [5b] a transfer's
       arrival, put again with its departure; a red-word copy of goods
       that came in [5c] (P_REPLAYREDWORDIN) or went out [5d]
       (P_REPLAYREDWORDOUT); [5e] goods filling a shortfall (SQTY, SCOST,
       FILLQTY, HOLECOST, LAYERQTY; all of it again at the difference it
       booked: KEEPIO 1, else written again, P_REPLAYREFILL, BATCHSET
       when it set its line's batch); [5f] goods
       that came in kept with their cost (NK, cursor LINEIO, K...: KID the
       movement, KBATCH, KQTY, KPRICE, KCOST; ARRIVED a left layer); [5g]
       goods that went out taken again (PLAIN, FEMPTIED, FADJ, cursor
       TAKEN; T...: the part taken, TBATCH, TQTY, TCOST, TDATE; KEEPIO 1
       and -1, KEPTID, NKEPT the movements kept; a transfer's other side:
       MOVETO, TOOPEN, TOUNLAYERED). RENEWBILL is the bill whose lines get
       new movements; EVENED answers P_STOCKAVERAGELAYERS.
   [6] Writing the line's figures back where its money changed (NEWSUM,
       SD; AID, SIGN its cost credences).
   [7] The end: the walk state written, stock outside the layers made a
       layer (ENDECC), the layers' count set (P_STOCKLAYERQTYSET).
   The engine's 31-character names and the speed of the loop keep the
   short names: L the line, IO its movement, NX the one read ahead, V the
   stock, F the first layer, T a part, K a movement kept.
   [1], [5a], [5c], [5d] and [5e] are procedures of their own: they run
   once a recompute or for the few lines of their kind, and cost nothing
   that shows (Release, RandomPostingBench at 60,000 movements, one binary,
   the body whole and split side by side, medians of 9 processor times:
   first in first out 428 and 412 ms, last in first out 464 and 466 ms,
   the average 534 and 515 ms; BillPostBench's posting procedure 6.08 and
   5.81 ms). The others run for every line and share its state; a call
   costs about as much as a plain line (some 6 microseconds), so they stay
   in the body under their headings. */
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
DECLARE LINEBATCHSET SMALLINT;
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
  /* ==================================================== [1] set-up */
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
    EXECUTE PROCEDURE P_REPLAYGATHERLINES(:AGOODSID, :AFROM, :AAFTERBILL);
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
    /* ======================================== [2] reading a line */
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
    /* =============================== [3] a plain line done at once */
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
    /* ========================= [4] the walk state of its store house */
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
    /* ========================================== [5] the line itself */
    /* [5a] A line whose movements move no goods is a cost change (or its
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
      RENEWBILL = LBILL;
      EXECUTE PROCEDURE P_REPLAYCOSTCHANGE(:AGOODSID, :STORE, :LBILL, :LID, :COSTECC, :LBATCHID, :OLDSUM, :LDATE,
                                           :WALKTO, :VQTY, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
      NEWSUM = OLDSUM;
    END
    ELSE IF (ISMOVE = 1 AND LQTY > 0 AND MOVEFROM IS DISTINCT FROM STORE
        AND EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :MOVEFROM)) THEN
      /* [5b] Goods a transfer brought in: put again with the goods going out. */
      NEWSUM = OLDSUM;
    ELSE IF (COALESCE(SPECIALID, 0) > 0 AND OLDID IS NOT NULL AND STORE <> -1
             AND EXISTS (SELECT 1 FROM STOCKIO WHERE BILL_ID = :SPECIALID AND BILLDETAIL_ID = :OLDID
                           AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :STORE AND QTY > 0)) THEN
    BEGIN
      /* [5c] A red-word copy of goods that came in: they go out again as far
         as the stock now holds them, the rest a shortfall; what leaves the
         stock beyond the money the copy booked goes to the cost of sales. */
      IF (FDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FBID, :FQTY, :FCOST, :FPQTY, :FPCOST) RETURNING_VALUES :FDIRTY;
      EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :CURSTORE, :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY, NULL, 0, 1)
        RETURNING_VALUES :VQTY, :VCOST, :VPRICE, :VPQTY, :VPCOST, :VDIRTY;
      VLOADED = 0;
      RENEWBILL = LBILL;
      EXECUTE PROCEDURE P_REPLAYREDWORDIN(:AGOODSID, :STORE, :LBILL, :LID, :SPECIALID, :OLDID, :COSTECC, :LDATE,
                                          :WALKTO, :SHOPID, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
      NEWSUM = OLDSUM;
    END
    ELSE IF (COALESCE(SPECIALID, 0) > 0 AND OLDID IS NOT NULL) THEN
    BEGIN
      /* [5d] A red-word copy of goods that went out: the source line's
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
      EXECUTE PROCEDURE P_REPLAYREDWORDOUT(:AGOODSID, :STORE, :LBILL, :LID, :SPECIALID, :OLDID, :LDATE, :SHOPID,
                                           :OLDSUM, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDSUM, :NEWSUM, :OLDESTOPEN, :UNLAYERED;
    END
    ELSE IF (LQTY > EPS AND LID IS NOT NULL AND (NOBATCH > 0 OR VQTY < -EPS)) THEN
    BEGIN
      /* [5e] Goods that came in where the stock is now negative, or that filled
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
        EXECUTE PROCEDURE P_REPLAYREFILL(:AGOODSID, :STORE, :LBILL, :LID, :LQTY, :LDATE, :ISMOVE, :MOVEFROM, :LBATCHID,
                                         :LEFTSTORE, :SHOPID, :OLDESTOPEN, :UNLAYERED)
          RETURNING_VALUES :OLDESTOPEN, :UNLAYERED, :LINEBATCHSET;
        BATCHSET = IIF(LINEBATCHSET = 1, 1, BATCHSET);
      END
      NEWSUM = OLDSUM;
    END
    ELSE IF (LQTY >= 0) THEN
    BEGIN
      /* [5f] Goods that came in keep their cost, and so does a change of cost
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
      /* [5g] Goods that went out are taken again. */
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

    /* ============================ [6] the line's figures written back */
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
  /* ======================================================= [7] the end */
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

SET TERM ; ^

COMMIT;
