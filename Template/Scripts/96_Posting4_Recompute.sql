/*
 * Posting bills, the fourth of five scripts (96_Posting1_Stock.sql has
 * what they share): the back-dated recompute. A bill dated before posted
 * movements of its goods takes them back (P_STOCKREWIND, with the store
 * houses later transfers carried the goods into: P_REPLAYSTOCKADD,
 * P_MOVEDAFTERBILL, P_MOVETYPES) and puts them again in date order with
 * their costs taken again (P_STOCKREPLAY, its steps P_REPLAYBEGIN,
 * P_REPLAYGATHERLINES, P_REPLAYREFILL, P_REPLAYCOSTCHANGE,
 * P_REPLAYREDWORDIN, P_REPLAYREDWORDOUT, P_REPLAYRECEIPT, P_REPLAYTAKE
 * (P_REPLAYNEXTLAYER), P_REPLAYWRITEBACK, P_REPLAYLEAVESTORE and P_REPLAYEND, and its helpers
 * P_STOCKREOPENED, P_STOCKKEEP, P_STOCKLAYERKEEP, P_STOCKFIRSTLAYER); the
 * agency movements of its goods follow (P_AGENCYAFTERBILL, P_AGENCYREWIND,
 * P_AGENCYREPLAY).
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
/* MOVEDQTY, MOVEDCOST what movements moved: all those taken off, then a
   layer's, then one walked back over; STOCKQTY, STOCKCOST the stock as
   walked over; HELDQTY, HELDCOST what the stock holds now, then what its
   layers hold, then what it held when the period opened; WALK... a
   movement walked over, LAYERIO... the movements of a layer taken off,
   LEFTLAYER... the layers left holding later receipts. */
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE MOVEDQTY DOUBLE PRECISION;
DECLARE MOVEDCOST NUMERIC(18, 4);
DECLARE LAYERID BIGINT;
DECLARE STOCKQTY DOUBLE PRECISION;
DECLARE STOCKCOST NUMERIC(18, 4);
DECLARE HELDQTY DOUBLE PRECISION;
DECLARE HELDCOST NUMERIC(18, 4);
DECLARE STOCKPRICE DOUBLE PRECISION;
DECLARE OPENINGPRICE DOUBLE PRECISION;
DECLARE PRICEFOUND SMALLINT;
DECLARE WALKIOID BIGINT;
DECLARE LATESTIOID BIGINT;
DECLARE IOBELOWPRICE DOUBLE PRECISION;
DECLARE WALKQTY DOUBLE PRECISION;
DECLARE WASABOVE SMALLINT;
DECLARE INQTYLEFT DOUBLE PRECISION;
DECLARE LAYERFROM TIMESTAMP;
DECLARE LAYERTO TIMESTAMP;
DECLARE KEPTFROM TIMESTAMP;
DECLARE KEPTTO TIMESTAMP;
DECLARE MOVETYPES VARCHAR(8000);
DECLARE MOVEBYTES VARCHAR(16000) CHARACTER SET OCTETS;
DECLARE BAR VARCHAR(1) CHARACTER SET OCTETS = '|';
DECLARE INOTHERSTORES SMALLINT;
DECLARE LOWESTSTORE BIGINT;
DECLARE HIGHESTSTORE BIGINT;
DECLARE ATAVERAGE SMALLINT;
DECLARE LAYERIOCOUNT INTEGER;
DECLARE LAYERIOBILL BIGINT;
DECLARE LAYERIODATE TIMESTAMP;
DECLARE LAYERIOREDSOURCE BIGINT;
DECLARE LAYERIOTYPEBYTES VARCHAR(120) CHARACTER SET OCTETS;
DECLARE LEAVELAYER SMALLINT;
DECLARE LEFTLAYERCOUNT INTEGER = 0;
DECLARE LEFTLAYERQTY DOUBLE PRECISION = 0;
DECLARE EVENED SMALLINT;
DECLARE AFTERORDER BIGINT;
BEGIN
  LEFTLAYERS = 0;
  AFTERORDER = F_BILLORDER(AAFTERBILL);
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
    INTO :LOWESTSTORE;
  SELECT FIRST 1 STOREHOUSE_ID FROM STOCKIO WHERE GOODS_ID = :AGOODSID
    ORDER BY GOODS_ID DESC, STOREHOUSE_ID DESC
    INTO :HIGHESTSTORE;
  INOTHERSTORES = IIF(LOWESTSTORE < ASTOREHOUSEID OR HIGHESTSTORE > ASTOREHOUSEID, 1, 0);
  IF (INOTHERSTORES = 1) THEN
  BEGIN
    EXECUTE PROCEDURE P_MOVETYPES RETURNING_VALUES :MOVETYPES;
    MOVEBYTES = MOVETYPES;
  END
  /* One statement reads the movements taken off for all that is asked
     of them: their sums, what came in (INQTYLEFT), whether one went out by a
     bill that moves goods (MOVESOUT), and the dates between which they
     name layers (LAYERFROM, LAYERTO) and keep a cost price found below
     zero (KEPTFROM, KEPTTO; null: none does). */
  SELECT COALESCE(SUM(QTY), 0), COALESCE(SUM(COSTSUM), 0), COALESCE(SUM(IIF(QTY > 0, QTY, 0)), 0),
         COALESCE(MAX(IIF(:INOTHERSTORES = 1 AND QTY < 0
                            AND (TYPECODE IS NULL
                                 OR (POSITION(:BAR || CAST(TYPECODE AS VARCHAR(120) CHARACTER SET OCTETS) || :BAR IN :MOVEBYTES) > 0
                                     AND POSITION('|' || TYPECODE || '|' IN :MOVETYPES) > 0)), 1, 0)), 0),
         MIN(IIF(BATCH_ID IS NULL, NULL, BILLDATE)), MAX(IIF(BATCH_ID IS NULL, NULL, BILLDATE)),
         MIN(IIF(BELOWPRICE IS NULL, NULL, BILLDATE)), MAX(IIF(BELOWPRICE IS NULL, NULL, BILLDATE))
    FROM STOCKIO
    WHERE GOODS_ID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BILLDATE >= :AFROM
      AND (BILLDATE > :AFROM OR BILLORDER > :AFTERORDER)
    INTO :MOVEDQTY, :MOVEDCOST, :INQTYLEFT, :MOVESOUT, :LAYERFROM, :LAYERTO, :KEPTFROM, :KEPTTO;
  /* What they kept below zero may change now. */
  IF (KEPTTO IS NOT NULL) THEN
    UPDATE STOCKIO SET BELOWPRICE = NULL
      WHERE GOODS_ID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BILLDATE >= :KEPTFROM
        AND BILLDATE <= :KEPTTO AND (BILLDATE > :AFROM OR BILLORDER > :AFTERORDER) AND BELOWPRICE IS NOT NULL;
  /* Whether the stock was above zero after any of them (WASABOVE): at once
     when it is now; otherwise walked forward from the stock before them
     (the stock now less their sum) in the order they count, until it is
     above zero, or until what is still to come in could not bring it
     there (half the margin of zero left for the sums' rounding). A stock
     below zero by more than all that came in is not walked at all. */
  WASABOVE = 0;
  HELDQTY = 0;
  SELECT COALESCE(QTY, 0) FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID INTO :HELDQTY;
  IF (HELDQTY > EPS) THEN
    WASABOVE = 1;
  ELSE
  BEGIN
    STOCKQTY = HELDQTY - MOVEDQTY;
    IF (STOCKQTY + INQTYLEFT > EPS / 2) THEN
    BEGIN
      FOR SELECT COALESCE(QTY, 0) FROM STOCKIO
          WHERE GOODS_ID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BILLDATE >= :AFROM
            AND (BILLDATE > :AFROM OR BILLORDER > :AFTERORDER)
          ORDER BY GOODS_ID, STOREHOUSE_ID, BILLDATE, BILLORDER, LINEORDER, LINEKEY
          INTO :WALKQTY DO
      BEGIN
        STOCKQTY = STOCKQTY + WALKQTY;
        IF (STOCKQTY > EPS) THEN
        BEGIN
          WASABOVE = 1;
          LEAVE;
        END
        IF (WALKQTY > 0) THEN
          INQTYLEFT = INQTYLEFT - WALKQTY;
        IF (STOCKQTY + INQTYLEFT <= EPS / 2) THEN
          LEAVE;
      END
    END
  END
  IF (MOVEDQTY <> 0 OR MOVEDCOST <> 0) THEN
    EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTOREHOUSEID, -:MOVEDQTY, -:MOVEDCOST);
  ATAVERAGE = 0;
  SELECT IIF(COALESCE(COSTECC, 2) NOT IN (0, 1, 3), 1, 0), IIF(COALESCE(COSTECC, 2) IN (1, 3), 0, :ALEAVE)
    FROM GOODS WHERE ID_ = :AGOODSID
    INTO :ATAVERAGE, :ALEAVE;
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
        AND BILLDATE <= :LAYERTO AND (BILLDATE > :AFROM OR BILLORDER > :AFTERORDER) AND BATCH_ID IS NOT NULL
      GROUP BY BATCH_ID
      PLAN SORT (STOCKIO INDEX (IDX_STOCKIO_GOODS))
      INTO :LAYERID, :MOVEDQTY, :MOVEDCOST, :LAYERIOCOUNT, :LAYERIOBILL, :LAYERIODATE, :LAYERIOREDSOURCE,
           :LAYERIOTYPEBYTES DO
  BEGIN
    /* A layer left holding its receipt (see above): one movement, the
       receipt that made it (a type's code found among the moving types'
       bytes counts as a transfer). But at the average, a layer whose
       movements come to nothing (first in first out one that later sales
       emptied) is not written: it stays as it is. */
    LEAVELAYER = 0;
    IF (ALEAVE = 1 AND LAYERIOCOUNT = 1 AND MOVEDQTY > 0 AND LAYERIOREDSOURCE <= 0
        AND (INOTHERSTORES = 0
             OR (LAYERIOTYPEBYTES IS NOT NULL AND POSITION(:BAR || LAYERIOTYPEBYTES || :BAR IN :MOVEBYTES) = 0))
        AND EXISTS (SELECT 1 FROM STOCK_BATCH WHERE ID_ = :LAYERID AND BILL_ID = :LAYERIOBILL
                      AND BUYDATE = :LAYERIODATE AND QTY = :MOVEDQTY AND COSTSUM = :MOVEDCOST)) THEN
    BEGIN
      LEAVELAYER = 1;
      LEFTLAYERCOUNT = LEFTLAYERCOUNT + 1;
      LEFTLAYERQTY = LEFTLAYERQTY + MOVEDQTY;
    END
    IF (LEAVELAYER = 0 AND (ATAVERAGE = 1 OR MOVEDQTY <> 0 OR MOVEDCOST <> 0)) THEN
      EXECUTE PROCEDURE P_STOCKLAYERADD(:LAYERID, -:MOVEDQTY, -:MOVEDCOST, :ATAVERAGE);
  END
  LEFTLAYERS = IIF(LEFTLAYERCOUNT > 0, 1, 0);
  IF (ATAVERAGE = 1) THEN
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
                   IIF(:LEFTLAYERCOUNT > 0
                       AND (BUYDATE > :AFROM OR (BUYDATE = :AFROM AND BILLORDER > :AFTERORDER)), 1, 0) AS LATER
              FROM STOCK_BATCH
              WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1) L
      INTO :HELDQTY, :HELDCOST, :LAYERID;
    SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0) FROM STOCK
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :STOCKQTY, :STOCKCOST;
    IF (LAYERID IS NOT NULL AND ABS(STOCKQTY - HELDQTY) <= EPS AND STOCKCOST <> HELDCOST) THEN
    BEGIN
      /* Onto one layer while that leaves it money of its goods' sign;
         otherwise the layers there hold the stock's money at its price. */
      SELECT COALESCE(COSTSUM, 0) + :STOCKCOST - :HELDCOST FROM STOCK_BATCH WHERE ID_ = :LAYERID INTO :MOVEDCOST;
      IF (MOVEDCOST >= 0) THEN
        EXECUTE PROCEDURE P_STOCKLAYERADD(:LAYERID, 0, :STOCKCOST - :HELDCOST);
      ELSE
        EXECUTE PROCEDURE P_STOCKAVERAGELAYERS(:AGOODSID, :ASTOREHOUSEID, 0, IIF(:LEFTLAYERCOUNT > 0, :AFROM, NULL),
                                               IIF(:LEFTLAYERCOUNT > 0, :AAFTERBILL, NULL), :STOCKCOST)
          RETURNING_VALUES :EVENED;
    END
    /* With layers left holding later receipts, the stock the layers there
       by the bill's place do not hold (the later sales took it from them)
       becomes a layer now, from the sums just made, not when goods next
       leave, which would add those layers up again. */
    IF (LEFTLAYERCOUNT > 0) THEN
      EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :ASTOREHOUSEID, 2, :AFROM, :AAFTERBILL, :HELDQTY, :HELDCOST);
  END
  IF (LAYERTO IS NOT NULL) THEN
    EXECUTE PROCEDURE P_STOCKLAYERQTYSET(:AGOODSID, 0);
  /* With layers left holding later receipts, whether the layers there by
     the bill's place hold all the stock is told here, from the count just
     set less what those hold (half the margin of zero to spare, as
     P_STOCKOPENINGLAYER's check), so that the replay need not add the
     layers up to find it. */
  UNLAYERED = 1;
  IF (LEFTLAYERCOUNT > 0) THEN
    SELECT IIF(COALESCE(QTY, 0) <= :EPS
               OR ABS(COALESCE(QTY, 0) - (COALESCE(LAYERQTY, 0) - :LEFTLAYERQTY)) <= :EPS / 2, 0, 1)
      FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
      INTO :UNLAYERED;

  /* The cost price the stock had then: its own while above zero,
     otherwise the one it last had above zero (goods taken beyond the
     stock leave at it), found walking back over the movements before, or
     the one it opened the period with when none is left before (a stock
     the year closed at or below zero opens with the price it had). */
  SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0), COALESCE(INIQTY, 0), COALESCE(INICOSTSUM, 0),
         COALESCE(COSTPRICE, 0), COALESCE(INICOSTPRICE, 0)
    FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    INTO :STOCKQTY, :STOCKCOST, :HELDQTY, :HELDCOST, :STOCKPRICE, :OPENINGPRICE;
  IF (STOCKQTY IS NULL OR STOCKQTY > EPS) THEN
    EXIT;
  /* Movements that leave the stock at or below zero keep its cost price
     (P_STOCKADD), so while it stayed there after every movement taken
     off (WASABOVE 0, found in the walk back over them above), the price it
     has now is the one it had then; the movements before them are walked
     back over only when the stock was above zero since. A stock below
     zero for long is not walked back to its beginning. */
  IF (WASABOVE = 0) THEN
    EXIT;
  SELECT COALESCE(INIQTY, 0), COALESCE(INICOSTSUM, 0) FROM STOCK
    WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    INTO :HELDQTY, :HELDCOST;
  /* The walk stops at the first movement that keeps the price a walk
     before found (BELOWPRICE): the stock stayed at or below zero from
     there on, so it is the price still. The price found is kept on the
     latest movement before the bill, where the next walk from a later
     bill stops; so a stock below zero for long is walked back over once,
     not at every recompute. */
  PRICEFOUND = 0;
  LATESTIOID = NULL;
  FOR SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0), ID_, BELOWPRICE FROM STOCKIO
      WHERE GOODS_ID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BILLDATE <= :AFROM
        AND (BILLDATE < :AFROM OR BILLORDER <= :AFTERORDER)
      ORDER BY GOODS_ID DESC, STOREHOUSE_ID DESC, BILLDATE DESC, BILLORDER DESC, ID_ DESC
      INTO :MOVEDQTY, :MOVEDCOST, :WALKIOID, :IOBELOWPRICE DO
  BEGIN
    IF (LATESTIOID IS NULL) THEN
      LATESTIOID = WALKIOID;
    IF (IOBELOWPRICE IS NOT NULL) THEN
    BEGIN
      PRICEFOUND = 1;
      STOCKPRICE = IOBELOWPRICE;
      LEAVE;
    END
    STOCKQTY = STOCKQTY - MOVEDQTY;
    STOCKCOST = STOCKCOST - MOVEDCOST;
    IF (STOCKQTY > EPS) THEN
    BEGIN
      PRICEFOUND = 1;
      STOCKPRICE = F_COSTPRICE(STOCKCOST, STOCKQTY);
      LEAVE;
    END
  END
  IF (PRICEFOUND = 0) THEN
    STOCKPRICE = IIF(HELDQTY > EPS, F_COSTPRICE(HELDCOST, HELDQTY), OPENINGPRICE);
  IF (LATESTIOID IS NOT NULL) THEN
    UPDATE STOCKIO SET BELOWPRICE = :STOCKPRICE WHERE ID_ = :LATESTIOID AND BELOWPRICE IS DISTINCT FROM :STOCKPRICE;
  UPDATE STOCK SET COSTPRICE = :STOCKPRICE WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
    AND COSTPRICE IS DISTINCT FROM :STOCKPRICE;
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
DECLARE TOORDER BIGINT;
BEGIN
  IF (ATO IS NOT NULL AND ANEWESTFIRST = 0) THEN
  BEGIN
    TOORDER = F_BILLORDER(ATOBILL);
    IF (ABOUND IS NULL) THEN
      SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BUYDATE IS NULL AND HOLDSGOODS = 1
          AND QTY > 0
        ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER, LINEORDER, LINEKEY, ID_
        INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
    IF (BATCH_ID IS NULL) THEN
      SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
          AND BUYDATE >= COALESCE(:ABOUND, TIMESTAMP '0001-01-01 00:00:00') AND BUYDATE <= :ATO
          AND HOLDSGOODS = 1 AND QTY > 0 AND (BUYDATE < :ATO OR BILLORDER IS NULL OR BILLORDER <= :TOORDER)
        ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER, LINEORDER, LINEKEY, ID_
        INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
    EXIT;
  END
  IF (ANEWESTFIRST = 1) THEN
  BEGIN
    SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
        AND BUYDATE <= :ABOUND AND HOLDSGOODS = 1 AND QTY > 0
      ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILLORDER DESC, LINEORDER DESC,
               LINEKEY DESC, ID_ DESC
      INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
    IF (BATCH_ID IS NULL) THEN
      SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND BUYDATE IS NULL AND HOLDSGOODS = 1
          AND QTY > 0
        ORDER BY GOODSID DESC, STOREHOUSE_ID DESC, HOLDSGOODS DESC, BUYDATE DESC, BILLORDER DESC, LINEORDER DESC,
               LINEKEY DESC, ID_ DESC
        INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
  END
  ELSE IF (ABOUND IS NULL) THEN
    SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID AND HOLDSGOODS = 1 AND QTY > 0
      ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER, LINEORDER, LINEKEY, ID_
      INTO :BATCH_ID, :QTY, :COSTSUM, :LAYERDATE;
  ELSE
    SELECT FIRST 1 ID_, QTY, COALESCE(COSTSUM, 0), BUYDATE FROM STOCK_BATCH
      WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTOREHOUSEID
        AND BUYDATE >= :ABOUND AND HOLDSGOODS = 1 AND QTY > 0
      ORDER BY GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER, LINEORDER, LINEKEY, ID_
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
DECLARE AFTERORDER BIGINT;
BEGIN
  AFTERORDER = F_BILLORDER(AAFTERBILL);
  FOR SELECT STOREHOUSEID FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID INTO :STORE DO
    INSERT INTO TMP_REPLAYLINE (TRANSACTIONID, GOODSID, STOREHOUSEID, LID, LBILL, LBILLORDER, FIRSTIO, LQTY, OLDSUM, LDATE,
                                NIO, IOBATCH, IOQTY, IOPRICE, IOCOST, NOBATCH, NOQTY, OLDFILL, INCOST, LORDER, LKEY,
                                SPECIALID, OLDID, LINEQTY, LINEGOODS, LINEECC, TCODE, SHOPID, MOVEFROM, MOVETO,
                                LINEBATCH, MINLID)
      SELECT CURRENT_TRANSACTION, :AGOODSID, :STORE, MAX(IO.BILLDETAIL_ID), IO.BILL_ID, IO.BILLORDER, MIN(IO.ID_),
             SUM(COALESCE(IO.QTY, 0)), SUM(COALESCE(IO.COSTSUM, 0)), IO.BILLDATE, COUNT(*), MAX(IO.BATCH_ID),
             MAX(IO.QTY), MAX(IO.COSTPRICE), MAX(IO.COSTSUM), SUM(IIF(IO.BATCH_ID IS NULL, 1, 0)),
             SUM(IIF(IO.QTY = 0, 1, 0)), -SUM(IIF(IO.QTY = 0, IO.COSTSUM, 0)), SUM(IIF(IO.QTY <> 0, IO.COSTSUM, 0)),
             IO.LINEORDER, IO.LINEKEY, MAX(IO.REDSOURCE), MAX(IO.REDLINE), MAX(IO.LINEQTY), MAX(IO.LINEGOODS),
             MAX(IO.LINEECC), MAX(IO.TYPECODE), MAX(IO.SHOP_ID), MAX(IO.MOVEFROM), MAX(IO.MOVETO),
             MAX(IO.LINEBATCH), MIN(IO.BILLDETAIL_ID)
      FROM STOCKIO IO
      WHERE IO.GOODS_ID = :AGOODSID AND IO.STOREHOUSE_ID = :STORE AND IO.BILLDATE >= :AFROM
        AND (IO.BILLDATE > :AFROM OR IO.BILLORDER > :AFTERORDER)
      GROUP BY IO.GOODS_ID, IO.STOREHOUSE_ID, IO.BILLDATE, IO.BILLORDER, IO.BILL_ID, IO.LINEORDER, IO.LINEKEY;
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
DECLARE LAYERID BIGINT;
DECLARE RECEIVEDQTY DOUBLE PRECISION;
DECLARE RECEIVEDCOST NUMERIC(18, 4);
DECLARE LAYERDATE TIMESTAMP;
DECLARE OLDFILLCOST NUMERIC(18, 4);
DECLARE NEWFILLCOST NUMERIC(18, 4);
DECLARE PARTFILLCOST NUMERIC(18, 4);
DECLARE NEWLAYERID BIGINT;
DECLARE PARTBATCHCODE VARCHAR(200);
DECLARE PARTMADEDATE TIMESTAMP;
DECLARE PARTOVERDATE TIMESTAMP;
DECLARE PARTAREA VARCHAR(400);
DECLARE PARTFACTORYID BIGINT;
DECLARE PARTPARTNERID BIGINT;
BEGIN
  OLDESTOPEN = AOLDESTOPEN;
  UNLAYERED = AUNLAYERED;
  LINEBATCHSET = 0;
  LAYERID = NULL;
  SELECT SUM(IIF(QTY <> 0, COSTSUM, 0)), -SUM(IIF(QTY = 0, COSTSUM, 0)), MAX(BATCH_ID) FROM STOCKIO
    WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE
    INTO :RECEIVEDCOST, :OLDFILLCOST, :LAYERID;
  IF (LAYERID IS NULL AND AISMOVE = 0) THEN
    LAYERID = ABATCHID;
  DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE
    AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE;
  /* Its layer, left holding the goods (P_STOCKREWIND), takes them
     again as they now come in. */
  IF (ALEFTSTORE = 1 AND LAYERID IS NOT NULL) THEN
    UPDATE STOCK_BATCH SET QTY = 0, COSTSUM = 0, MD_ = CURRENT_TIMESTAMP
      WHERE ID_ = :LAYERID AND BILL_ID = :ABILL AND BUYDATE = :ADATE AND QTY > 0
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
    NEWFILLCOST = 0;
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
        INTO :RECEIVEDQTY, :RECEIVEDCOST, :LAYERDATE, :PARTBATCHCODE, :PARTMADEDATE, :PARTOVERDATE, :PARTAREA,
             :PARTFACTORYID, :PARTPARTNERID DO
    BEGIN
      EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILL, :ALINE, :AGOODSID, :ASTORE, :RECEIVEDQTY, :RECEIVEDCOST, :ADATE,
                                       :LAYERDATE, NULL, :PARTBATCHCODE, :PARTMADEDATE, :PARTOVERDATE, :PARTAREA,
                                       :PARTFACTORYID, :PARTPARTNERID)
        RETURNING_VALUES :NEWLAYERID, :PARTFILLCOST;
      NEWFILLCOST = NEWFILLCOST + PARTFILLCOST;
      IF (NEWLAYERID IS NOT NULL) THEN
        EXECUTE PROCEDURE P_STOCKREOPENED(:NEWLAYERID, 0, :OLDESTOPEN, :UNLAYERED)
          RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
    END
  END
  ELSE
  BEGIN
    EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILL, :ALINE, :AGOODSID, :ASTORE, :AQTY, :RECEIVEDCOST, :ADATE, :ADATE,
                                     :LAYERID, NULL, NULL, NULL, NULL, NULL, NULL)
      RETURNING_VALUES :LAYERID, :NEWFILLCOST;
    IF (LAYERID IS NOT NULL) THEN
      EXECUTE PROCEDURE P_STOCKREOPENED(:LAYERID, 0, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
    IF (AISMOVE = 0) THEN
    BEGIN
      UPDATE BILLDETAIL SET BATCH_ID = :LAYERID WHERE ID_ = :ALINE AND BATCH_ID IS DISTINCT FROM :LAYERID;
      LINEBATCHSET = 1;
    END
  END
  EXECUTE PROCEDURE P_FILLDIFFCHANGED(:ABILL, :ASHOPID, :NEWFILLCOST - :OLDFILLCOST);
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
DECLARE OLDOUTCOST NUMERIC(18, 4) = 0;
DECLARE NEWOUTCOST NUMERIC(18, 4);
DECLARE SOURCECOST NUMERIC(18, 4);
DECLARE WALKDATE TIMESTAMP;
BEGIN
  OLDESTOPEN = AOLDESTOPEN;
  UNLAYERED = AUNLAYERED;
  SELECT -COALESCE(SUM(COSTSUM), 0) FROM STOCKIO
    WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE
    INTO :OLDOUTCOST;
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
    RETURNING_VALUES :NEWOUTCOST, :SOURCECOST, :WALKDATE;
  IF (WALKDATE IS NOT NULL) THEN
    OLDESTOPEN = WALKDATE;
  EXECUTE PROCEDURE P_FILLDIFFCHANGED(:ABILL, :ASHOPID, :NEWOUTCOST - :OLDOUTCOST);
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
DECLARE OLDFILLCOST NUMERIC(18, 4) = 0;
DECLARE NEWFILLCOST NUMERIC(18, 4);
DECLARE PARTFILLCOST NUMERIC(18, 4);
DECLARE SOURCEBATCH BIGINT;
DECLARE SOURCEQTY DOUBLE PRECISION;
DECLARE SOURCECOST NUMERIC(18, 4);
DECLARE NEWLAYERID BIGINT;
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
      INTO :OLDFILLCOST;
  OLDSUM = OLDSUM + OLDFILLCOST;
  NEWFILLCOST = 0;
  DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE
    AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE;
  FOR SELECT BATCH_ID, COALESCE(QTY, 0), COALESCE(COSTSUM, 0) FROM STOCKIO
      WHERE BILL_ID = :ASOURCE AND BILLDETAIL_ID = :AOLDID AND GOODS_ID + 0 = :AGOODSID
          AND STOREHOUSE_ID + 0 = :ASTORE
      ORDER BY ID_ DESC
      INTO :SOURCEBATCH, :SOURCEQTY, :SOURCECOST DO
  IF (-SOURCEQTY > EPS AND ASTORE <> -1
      AND (SOURCEBATCH IS NULL OR EXISTS (SELECT 1 FROM STOCK WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :ASTORE
                                       AND QTY < -:EPS))) THEN
  BEGIN
    EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILL, :ALINE, :AGOODSID, :ASTORE, -:SOURCEQTY, -:SOURCECOST, :ADATE, :ADATE,
                                     :SOURCEBATCH, NULL, NULL, NULL, NULL, NULL, NULL)
      RETURNING_VALUES :NEWLAYERID, :PARTFILLCOST;
    NEWFILLCOST = NEWFILLCOST + PARTFILLCOST;
    IF (NEWLAYERID IS NOT NULL) THEN
      EXECUTE PROCEDURE P_STOCKREOPENED(:NEWLAYERID, 0, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
    NEWSUM = NEWSUM - SOURCECOST;
  END
  ELSE
  BEGIN
    INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                         COSTPRICE, COSTSUM, BILLDATE)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILL, :ALINE, :AGOODSID, :ASTORE, :SOURCEBATCH, -:SOURCEQTY,
              IIF(:SOURCEQTY <> 0, :SOURCECOST / :SOURCEQTY, 0), -:SOURCECOST, :ADATE);
    EXECUTE PROCEDURE P_STOCKADD(:AGOODSID, :ASTORE, -:SOURCEQTY, -:SOURCECOST);
    IF (SOURCEBATCH IS NOT NULL) THEN
      EXECUTE PROCEDURE P_STOCKLAYERADD(:SOURCEBATCH, -:SOURCEQTY, -:SOURCECOST);
    IF (SOURCEQTY < 0) THEN
      EXECUTE PROCEDURE P_STOCKREOPENED(:SOURCEBATCH, -:SOURCEQTY, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
    NEWSUM = NEWSUM - SOURCECOST;
  END
  EXECUTE PROCEDURE P_FILLDIFFCHANGED(:ABILL, :ASHOPID, :NEWFILLCOST - :OLDFILLCOST);
END^

/* A step of P_STOCKREPLAY: line ALINE of the bill ABILL brought goods
   into the store house (or changed their cost, no quantity), and keeps its
   cost: its movements stay (after a line of its bill written again,
   ARENEWING 1, under new numbers) and only the stock and its layers take
   them again. A line of one movement of a single store house has read it
   already (AIO...: the id, layer, quantity and money of its movement);
   others read their movements (cursor LINEIO). The stock the replay keeps
   in variables comes in as ASTOCK... and goes out as STOCK... (its
   quantity, money, the last figures above zero, whether the row is behind
   them); so does the first layer it keeps (AFIRSTLAYER...: the layer is
   written, P_STOCKLAYERKEEP, and forgotten, FIRSTLAYERKNOWN 0, when goods
   come into it or into a layer before it), and where the walks start and
   whether stock may lie outside the layers (OLDESTOPEN, UNLAYERED). With
   ALATERLAYERSLEFT 1 the layer its receipt made, left holding it by the
   rewind, is there now as it stands. */
CREATE PROCEDURE P_REPLAYRECEIPT (AGOODSID BIGINT, ASTORE BIGINT, ABILL BIGINT, ALINE BIGINT, ADATE TIMESTAMP,
  ASINGLESTORE BIGINT, AIOCOUNT INTEGER, ARENEWING SMALLINT, ALATERLAYERSLEFT SMALLINT, AIOID BIGINT,
  AIOBATCH BIGINT, AIOQTY DOUBLE PRECISION, AIOCOST DOUBLE PRECISION,
  ASTOCKQTY DOUBLE PRECISION, ASTOCKCOST NUMERIC(18, 4), ASTOCKABOVEQTY DOUBLE PRECISION,
  ASTOCKABOVECOST NUMERIC(18, 4), ASTOCKDIRTY SMALLINT,
  AFIRSTLAYERID BIGINT, AFIRSTLAYERQTY DOUBLE PRECISION, AFIRSTLAYERCOST NUMERIC(18, 4),
  AFIRSTLAYERDATE TIMESTAMP, AFIRSTLAYERABOVEQTY DOUBLE PRECISION, AFIRSTLAYERABOVECOST NUMERIC(18, 4),
  AFIRSTLAYERKNOWN SMALLINT, AFIRSTLAYERDIRTY SMALLINT, AFIRSTLAYERECC SMALLINT,
  AOLDESTOPEN TIMESTAMP, AUNLAYERED SMALLINT)
RETURNS (STOCKQTY DOUBLE PRECISION, STOCKCOST NUMERIC(18, 4), STOCKABOVEQTY DOUBLE PRECISION,
  STOCKABOVECOST NUMERIC(18, 4), STOCKDIRTY SMALLINT, FIRSTLAYERKNOWN SMALLINT, FIRSTLAYERDIRTY SMALLINT,
  OLDESTOPEN TIMESTAMP, UNLAYERED SMALLINT)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE RECEIPTREAD SMALLINT;
DECLARE IOID BIGINT;
DECLARE PARTBATCH BIGINT;
DECLARE PARTQTY DOUBLE PRECISION;
DECLARE PARTCOST NUMERIC(18, 4);
DECLARE PARTDATE TIMESTAMP;
DECLARE LAYERQTY DOUBLE PRECISION;
DECLARE LEFTLAYERFOUND SMALLINT;
DECLARE LINEIO CURSOR FOR (
  SELECT ID_, BATCH_ID, COALESCE(QTY, 0) AS QTY, COALESCE(COSTSUM, 0) AS COSTSUM FROM STOCKIO
    WHERE BILL_ID = :ABILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :ALINE
      AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE
    ORDER BY ID_ + 0);
BEGIN
  STOCKQTY = ASTOCKQTY;
  STOCKCOST = ASTOCKCOST;
  STOCKABOVEQTY = ASTOCKABOVEQTY;
  STOCKABOVECOST = ASTOCKABOVECOST;
  STOCKDIRTY = ASTOCKDIRTY;
  FIRSTLAYERKNOWN = AFIRSTLAYERKNOWN;
  FIRSTLAYERDIRTY = AFIRSTLAYERDIRTY;
  OLDESTOPEN = AOLDESTOPEN;
  UNLAYERED = AUNLAYERED;
  RECEIPTREAD = IIF(ASINGLESTORE IS NOT NULL AND AIOCOUNT = 1 AND ARENEWING = 0, 1, 0);
  IF (RECEIPTREAD = 0) THEN
    OPEN LINEIO;
  WHILE (RECEIPTREAD < 2) DO
  BEGIN
    IF (RECEIPTREAD = 0) THEN
    BEGIN
      FETCH LINEIO INTO :IOID, :PARTBATCH, :PARTQTY, :PARTCOST;
      IF (ROW_COUNT = 0) THEN
        LEAVE;
    END
    ELSE
    BEGIN
      IOID = AIOID;
      PARTBATCH = AIOBATCH;
      PARTQTY = COALESCE(AIOQTY, 0);
      PARTCOST = COALESCE(AIOCOST, 0);
      RECEIPTREAD = 2;
    END
    IF (ARENEWING = 1) THEN
    BEGIN
      INSERT INTO STOCKIO (ID_, CD_, MD_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                           COSTPRICE, COSTSUM, HELPQTY, BILLDATE)
        SELECT GEN_ID(GEN_QUILLMERE_ID, 1), CD_, MD_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID,
               QTY, COSTPRICE, COSTSUM, HELPQTY, BILLDATE
        FROM STOCKIO WHERE ID_ = :IOID;
      DELETE FROM STOCKIO WHERE ID_ = :IOID;
    END
    STOCKQTY = STOCKQTY + PARTQTY;
    STOCKCOST = STOCKCOST + PARTCOST;
    STOCKDIRTY = 1;
    IF (STOCKQTY > EPS) THEN
    BEGIN
      STOCKABOVEQTY = STOCKQTY;
      STOCKABOVECOST = STOCKCOST;
    END
    /* The first layer of a walk oldest first stays first when the
       goods come into a layer dated after it; what it is asked here
       is P_STOCKREOPENED's. */
    IF (PARTBATCH IS NOT NULL AND FIRSTLAYERKNOWN = 1
        AND (PARTBATCH = AFIRSTLAYERID OR PARTQTY <= 0 OR AFIRSTLAYERID IS NULL OR AFIRSTLAYERECC NOT IN (0, 2))) THEN
    BEGIN
      IF (FIRSTLAYERDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:AFIRSTLAYERID, :AFIRSTLAYERQTY, :AFIRSTLAYERCOST, :AFIRSTLAYERABOVEQTY,
                                           :AFIRSTLAYERABOVECOST)
          RETURNING_VALUES :FIRSTLAYERDIRTY;
      FIRSTLAYERKNOWN = 0;
    END
    /* The layer its receipt made, left holding it (P_STOCKREWIND), is
       there now as it stands. */
    LEFTLAYERFOUND = 0;
    IF (ALATERLAYERSLEFT = 1 AND PARTBATCH IS NOT NULL AND PARTQTY > 0) THEN
      SELECT 1, BUYDATE, QTY FROM STOCK_BATCH
        WHERE ID_ = :PARTBATCH AND BILL_ID = :ABILL AND BUYDATE = :ADATE AND QTY = :PARTQTY AND COSTSUM = :PARTCOST
          AND MD_ IS DISTINCT FROM CURRENT_TIMESTAMP
        INTO :LEFTLAYERFOUND, :PARTDATE, :LAYERQTY;
    IF (PARTBATCH IS NOT NULL AND LEFTLAYERFOUND = 0) THEN
      EXECUTE PROCEDURE P_STOCKLAYERADD(:PARTBATCH, :PARTQTY, :PARTCOST);
    IF (PARTQTY > 0 AND PARTBATCH IS NULL) THEN
      UNLAYERED = 1;
    ELSE IF (PARTQTY > 0) THEN
    BEGIN
      IF (LEFTLAYERFOUND = 0) THEN
        SELECT BUYDATE, COALESCE(QTY, 0) FROM STOCK_BATCH WHERE ID_ = :PARTBATCH INTO :PARTDATE, :LAYERQTY;
      IF (LAYERQTY < PARTQTY - EPS) THEN
        UNLAYERED = 1;
      IF (PARTDATE IS NULL OR PARTDATE < OLDESTOPEN) THEN
        OLDESTOPEN = PARTDATE;
      IF (FIRSTLAYERKNOWN = 1 AND (PARTDATE IS NULL OR (AFIRSTLAYERDATE IS NOT NULL AND PARTDATE <= AFIRSTLAYERDATE))) THEN
      BEGIN
        IF (FIRSTLAYERDIRTY = 1) THEN
          EXECUTE PROCEDURE P_STOCKLAYERKEEP(:AFIRSTLAYERID, :AFIRSTLAYERQTY, :AFIRSTLAYERCOST, :AFIRSTLAYERABOVEQTY,
                                             :AFIRSTLAYERABOVECOST)
            RETURNING_VALUES :FIRSTLAYERDIRTY;
        FIRSTLAYERKNOWN = 0;
      END
    END
  END
  IF (RECEIPTREAD = 0) THEN
    CLOSE LINEIO;
END^

/* A step of P_REPLAYTAKE: a plain take emptied the layer the walks of
   the goods AGOODSID in the store house ASTORE took from first
   (AFIRSTLAYER...). The layer is written, and the walk goes on at the
   next layer holding goods (the first the walk now finds from
   AOLDESTOPEN, ending at AWALKTO and ABILL: none before it holds goods),
   which at the average (ACOSTECC 2) takes what the emptied one gave
   beyond the line's share (AEXCESS); where that would leave it goods at a
   money below zero, the layers even out at the stock's price
   (P_STOCKAVERAGELAYERS). Answers the first layer as the walk now keeps
   it (FIRSTLAYER...; FIRSTLAYERKNOWN 0 when it is to be read again). */
CREATE PROCEDURE P_REPLAYNEXTLAYER (AGOODSID BIGINT, ASTORE BIGINT, ACOSTECC SMALLINT, AEXCESS NUMERIC(18, 4),
  AOLDESTOPEN TIMESTAMP, AWALKTO TIMESTAMP, ABILL BIGINT, AFIRSTLAYERID BIGINT, AFIRSTLAYERQTY DOUBLE PRECISION,
  AFIRSTLAYERCOST NUMERIC(18, 4), AFIRSTLAYERDATE TIMESTAMP, AFIRSTLAYERABOVEQTY DOUBLE PRECISION,
  AFIRSTLAYERABOVECOST NUMERIC(18, 4), AFIRSTLAYERECC SMALLINT, AFIRSTLAYERBOUND TIMESTAMP)
RETURNS (FIRSTLAYERID BIGINT, FIRSTLAYERQTY DOUBLE PRECISION, FIRSTLAYERCOST NUMERIC(18, 4),
  FIRSTLAYERDATE TIMESTAMP, FIRSTLAYERABOVEQTY DOUBLE PRECISION, FIRSTLAYERABOVECOST NUMERIC(18, 4),
  FIRSTLAYERKNOWN SMALLINT, FIRSTLAYERDIRTY SMALLINT, FIRSTLAYERECC SMALLINT, FIRSTLAYERBOUND TIMESTAMP)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE EVENED SMALLINT;
BEGIN
  FIRSTLAYERID = AFIRSTLAYERID;
  FIRSTLAYERQTY = AFIRSTLAYERQTY;
  FIRSTLAYERCOST = AFIRSTLAYERCOST;
  FIRSTLAYERDATE = AFIRSTLAYERDATE;
  FIRSTLAYERABOVEQTY = AFIRSTLAYERABOVEQTY;
  FIRSTLAYERABOVECOST = AFIRSTLAYERABOVECOST;
  FIRSTLAYERECC = AFIRSTLAYERECC;
  FIRSTLAYERBOUND = AFIRSTLAYERBOUND;
  EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERABOVEQTY,
                                     :FIRSTLAYERABOVECOST)
    RETURNING_VALUES :FIRSTLAYERDIRTY;
  FIRSTLAYERKNOWN = 0;
  IF (ACOSTECC = 2 AND AEXCESS <> 0) THEN
  BEGIN
    EXECUTE PROCEDURE P_STOCKFIRSTLAYER(:AGOODSID, :ASTORE, 0, :AOLDESTOPEN, :AWALKTO, :ABILL)
      RETURNING_VALUES :FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERDATE;
    IF (FIRSTLAYERID IS NOT NULL AND FIRSTLAYERCOST + AEXCESS >= 0) THEN
    BEGIN
      FIRSTLAYERCOST = FIRSTLAYERCOST + AEXCESS;
      FIRSTLAYERABOVEQTY = IIF(FIRSTLAYERQTY > EPS, FIRSTLAYERQTY, NULL);
      FIRSTLAYERABOVECOST = FIRSTLAYERCOST;
      FIRSTLAYERDIRTY = 1;
      FIRSTLAYERKNOWN = 1;
      FIRSTLAYERECC = ACOSTECC;
      FIRSTLAYERBOUND = AOLDESTOPEN;
    END
    ELSE IF (FIRSTLAYERID IS NOT NULL) THEN
      /* It would hold goods at a money below zero: the layers even
         out at the stock's price. */
      EXECUTE PROCEDURE P_STOCKAVERAGELAYERS(:AGOODSID, :ASTORE, :AEXCESS, :AWALKTO, :ABILL)
        RETURNING_VALUES :EVENED;
  END
END^

/* A step of P_STOCKREPLAY: line ALINE of the bill ABILL took AQTY base
   units (below zero) out of the store house, and takes them again by the
   cost method ACOSTECC (its batch ABATCHID; the walk over the layers ending
   at AWALKTO as P_STOCKLAYERORDER's ATO): a plain take worked out here as
   P_STOCKTAKE would work it out, any other by P_STOCKTAKE (cursor TAKEN).
   Its movements stay as long as the parts taken again are the same (the
   line's movement of one, AIO..., is compared as read; others are read);
   from the first that differs on they are written again, and RENEWED 1
   answers that the bill's later lines get new movements too (as they do
   when ARENEWING 1). A transfer (AISTRANSFER) into a store house
   TMP_REPLAYSTOCK lists (AMOVETO) brings the goods in there again as they
   now left, layer by layer, and books the change of its fills (in the shop
   ASHOPID). The stock the replay keeps in variables comes in as ASTOCK...
   and goes out as STOCK..., the first layer as AFIRSTLAYER... and
   FIRSTLAYER..., where the walks start and whether stock may lie outside
   the layers as AOLDESTOPEN, AUNLAYERED and OLDESTOPEN, UNLAYERED.
   Answers the line's new money (NEWCOSTSUM).

   A plain take is worked out here as P_STOCKTAKE would work it out
   (PLAINTAKE 1), without its call: goods of one store house leaving first
   in first out, last in first out or at the average, where the walk over
   the layers would find none holding goods (the goods leave beyond the
   stock: at the average, its share of the stock's money while it is above
   zero, otherwise at its cost price), or where the first layer it would
   find holds more than the line takes (at the average, that layer gives up
   the stock's share of money, so the layers keep holding the stock's
   money). First in first out and at the average, a line that takes all the
   first layer holds is plain too (FIRSTLAYEREMPTIED 1): the layer gives
   all its money, which is the line's first in first out; at the average
   the line takes the stock's share and the next layer holding goods takes
   what the emptied one gave beyond it, as P_STOCKTAKE has it
   (P_REPLAYNEXTLAYER). Every other
   take calls P_STOCKTAKE (PLAINTAKE 0). The layer the walk would find
   first (FIRSTLAYERID, FIRSTLAYERQTY, FIRSTLAYERCOST, FIRSTLAYERDATE;
   FIRSTLAYERID null for none) is read once and kept while only plain takes
   change the layers and the walk starts where it did (FIRSTLAYERKNOWN 1,
   FIRSTLAYERECC, FIRSTLAYERBOUND): the layer stays first, as it keeps
   goods, and goods coming into a layer after it leave it first. Its takes
   are added up in the variables and written once (P_STOCKLAYERKEEP;
   FIRSTLAYERDIRTY 1 while the row is behind them, FIRSTLAYERABOVEQTY and
   FIRSTLAYERABOVECOST the figures its cost price is worked out from),
   before anything else reads or writes the layers: a shop selling a few at
   a time from a large purchase writes its layer once per recompute, not
   once per sale. */
CREATE PROCEDURE P_REPLAYTAKE (AGOODSID BIGINT, ASTORE BIGINT, ABILL BIGINT, ALINE BIGINT, ADATE TIMESTAMP,
  AQTY DOUBLE PRECISION, ACOSTECC SMALLINT, ABATCHID BIGINT, AWALKTO TIMESTAMP, AISTRANSFER SMALLINT,
  AMOVETO BIGINT, ASHOPID BIGINT, ARENEWING SMALLINT, AIOCOUNT INTEGER, AIOID BIGINT, AIOBATCH BIGINT,
  AIOQTY DOUBLE PRECISION, AIOPRICE DOUBLE PRECISION, AIOCOST DOUBLE PRECISION,
  ASTOCKQTY DOUBLE PRECISION, ASTOCKCOST NUMERIC(18, 4), ASTOCKPRICE DOUBLE PRECISION,
  ASTOCKABOVEQTY DOUBLE PRECISION, ASTOCKABOVECOST NUMERIC(18, 4), ASTOCKDIRTY SMALLINT,
  AFIRSTLAYERID BIGINT, AFIRSTLAYERQTY DOUBLE PRECISION, AFIRSTLAYERCOST NUMERIC(18, 4),
  AFIRSTLAYERDATE TIMESTAMP, AFIRSTLAYERABOVEQTY DOUBLE PRECISION, AFIRSTLAYERABOVECOST NUMERIC(18, 4),
  AFIRSTLAYERKNOWN SMALLINT, AFIRSTLAYERDIRTY SMALLINT, AFIRSTLAYERECC SMALLINT, AFIRSTLAYERBOUND TIMESTAMP,
  AOLDESTOPEN TIMESTAMP, AUNLAYERED SMALLINT)
RETURNS (NEWCOSTSUM NUMERIC(18, 4), RENEWED SMALLINT,
  STOCKQTY DOUBLE PRECISION, STOCKCOST NUMERIC(18, 4), STOCKPRICE DOUBLE PRECISION,
  STOCKABOVEQTY DOUBLE PRECISION, STOCKABOVECOST NUMERIC(18, 4), STOCKDIRTY SMALLINT,
  FIRSTLAYERID BIGINT, FIRSTLAYERQTY DOUBLE PRECISION, FIRSTLAYERCOST NUMERIC(18, 4),
  FIRSTLAYERDATE TIMESTAMP, FIRSTLAYERABOVEQTY DOUBLE PRECISION, FIRSTLAYERABOVECOST NUMERIC(18, 4),
  FIRSTLAYERKNOWN SMALLINT, FIRSTLAYERDIRTY SMALLINT, FIRSTLAYERECC SMALLINT, FIRSTLAYERBOUND TIMESTAMP,
  OLDESTOPEN TIMESTAMP, UNLAYERED SMALLINT)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
DECLARE MOVETO BIGINT;
DECLARE DESTOLDESTOPEN TIMESTAMP;
DECLARE DESTUNLAYERED SMALLINT;
DECLARE OLDFILLCOST NUMERIC(18, 4);
DECLARE NEWFILLCOST NUMERIC(18, 4);
DECLARE PARTFILLCOST NUMERIC(18, 4);
DECLARE NEWLAYERID BIGINT;
DECLARE KEEPMOVEMENTS SMALLINT;
DECLARE LASTKEPTIOID BIGINT;
DECLARE KEPTIOCOUNT INTEGER;
DECLARE OLDIOID BIGINT;
DECLARE OLDIOBATCH BIGINT;
DECLARE OLDIOQTY DOUBLE PRECISION;
DECLARE OLDIOPRICE DOUBLE PRECISION;
DECLARE OLDIOCOST DOUBLE PRECISION;
DECLARE PLAINTAKE SMALLINT;
DECLARE FIRSTLAYEREMPTIED SMALLINT = 0;
DECLARE EMPTIEDLAYEREXCESS NUMERIC(18, 4);
DECLARE PARTBATCH BIGINT;
DECLARE PARTQTY DOUBLE PRECISION;
DECLARE PARTCOST NUMERIC(18, 4);
DECLARE PARTDATE TIMESTAMP;
DECLARE TAKEN CURSOR FOR (
  SELECT BATCH_ID, QTY, COSTSUM, LAYERDATE
    FROM P_STOCKTAKE(:AGOODSID, :ASTORE, -:AQTY, :ACOSTECC, :ABATCHID,
                     IIF(:ACOSTECC = 1, :ADATE, :OLDESTOPEN), NULL, :STOCKQTY, :STOCKCOST, :STOCKPRICE, :AWALKTO,
                     :ABILL));
BEGIN
  NEWCOSTSUM = 0;
  RENEWED = 0;
  MOVETO = AMOVETO;
  STOCKQTY = ASTOCKQTY;
  STOCKCOST = ASTOCKCOST;
  STOCKPRICE = ASTOCKPRICE;
  STOCKABOVEQTY = ASTOCKABOVEQTY;
  STOCKABOVECOST = ASTOCKABOVECOST;
  STOCKDIRTY = ASTOCKDIRTY;
  FIRSTLAYERID = AFIRSTLAYERID;
  FIRSTLAYERQTY = AFIRSTLAYERQTY;
  FIRSTLAYERCOST = AFIRSTLAYERCOST;
  FIRSTLAYERDATE = AFIRSTLAYERDATE;
  FIRSTLAYERABOVEQTY = AFIRSTLAYERABOVEQTY;
  FIRSTLAYERABOVECOST = AFIRSTLAYERABOVECOST;
  FIRSTLAYERKNOWN = AFIRSTLAYERKNOWN;
  FIRSTLAYERDIRTY = AFIRSTLAYERDIRTY;
  FIRSTLAYERECC = AFIRSTLAYERECC;
  FIRSTLAYERBOUND = AFIRSTLAYERBOUND;
  OLDESTOPEN = AOLDESTOPEN;
  UNLAYERED = AUNLAYERED;
  IF (UNLAYERED = 1) THEN
  BEGIN
    /* Without stock above zero there is nothing to make a layer of. */
    IF (STOCKQTY > EPS) THEN
    BEGIN
      IF (FIRSTLAYERDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERABOVEQTY,
                                           :FIRSTLAYERABOVECOST)
          RETURNING_VALUES :FIRSTLAYERDIRTY;
      EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :ASTORE, :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY,
                                    :STOCKABOVECOST, :STOCKDIRTY, NULL, 0, 1)
        RETURNING_VALUES :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY, :STOCKABOVECOST, :STOCKDIRTY;
      EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :ASTORE, :ACOSTECC, :AWALKTO, :ABILL);
      FIRSTLAYERKNOWN = 0;
    END
    UNLAYERED = 0;
    OLDESTOPEN = NULL;
  END
  /* A transfer into a listed store house: what arrived there goes. */
  DESTOLDESTOPEN = NULL;
  OLDFILLCOST = 0;
  NEWFILLCOST = 0;
  IF (AISTRANSFER = 1 AND MOVETO IS DISTINCT FROM ASTORE
      AND EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK
                    WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :MOVETO)) THEN
  BEGIN
    SELECT -COALESCE(SUM(IIF(QTY = 0, COSTSUM, 0)), 0) FROM STOCKIO
      WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :MOVETO
      INTO :OLDFILLCOST;
    DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID = :ALINE
      AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :MOVETO;
    SELECT OLDESTOPEN, COALESCE(UNLAYERED, 1) FROM TMP_REPLAYSTOCK
      WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :MOVETO
      INTO :DESTOLDESTOPEN, :DESTUNLAYERED;
  END
  ELSE
    MOVETO = NULL;
  /* The line's movements stay as long as the parts taken again are the
     same, in their order (KEEPMOVEMENTS 1; LASTKEPTIOID the last one
     kept, KEPTIOCOUNT how many): from the first part that differs on, the
     rest of them is written again (-1). A line of one movement knows it
     from its own row (AIOID, AIO...). */
  KEEPMOVEMENTS = IIF(MOVETO IS NULL AND AIOCOUNT >= 1 AND ARENEWING = 0, 1, -1);
  LASTKEPTIOID = 0;
  KEPTIOCOUNT = 0;
  IF (KEEPMOVEMENTS = -1) THEN
    DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :ALINE
      AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE;
  /* The price goods beyond the stock leave at. */
  IF (STOCKABOVEQTY IS NOT NULL AND (STOCKQTY <= EPS OR ACOSTECC IN (0, 1))) THEN
  BEGIN
    STOCKPRICE = F_COSTPRICE(STOCKABOVECOST, STOCKABOVEQTY);
    STOCKABOVEQTY = NULL;
  END
  /* A plain take (see above), or P_STOCKTAKE. */
  PLAINTAKE = 0;
  FIRSTLAYEREMPTIED = 0;
  IF (MOVETO IS NULL AND ACOSTECC <> 3 AND -AQTY > EPS AND (ACOSTECC <> 1 OR ADATE IS NOT NULL)) THEN
  BEGIN
    IF (FIRSTLAYERKNOWN = 0 OR FIRSTLAYERECC <> ACOSTECC
        OR FIRSTLAYERBOUND IS DISTINCT FROM IIF(ACOSTECC = 1, ADATE, OLDESTOPEN)) THEN
    BEGIN
      IF (FIRSTLAYERDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERABOVEQTY,
                                           :FIRSTLAYERABOVECOST)
          RETURNING_VALUES :FIRSTLAYERDIRTY;
      FIRSTLAYERKNOWN = 1;
      FIRSTLAYERECC = ACOSTECC;
      FIRSTLAYERBOUND = IIF(ACOSTECC = 1, ADATE, OLDESTOPEN);
      FIRSTLAYERABOVEQTY = NULL;
      EXECUTE PROCEDURE P_STOCKFIRSTLAYER(:AGOODSID, :ASTORE, IIF(:ACOSTECC = 1, 1, 0), :FIRSTLAYERBOUND, :AWALKTO,
                                          :ABILL)
        RETURNING_VALUES :FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERDATE;
    END
    PARTQTY = -AQTY;
    FIRSTLAYEREMPTIED = IIF(FIRSTLAYERID IS NOT NULL AND ACOSTECC IN (0, 2) AND FIRSTLAYERQTY <= PARTQTY
                            AND PARTQTY - FIRSTLAYERQTY <= EPS, 1, 0);
    IF (FIRSTLAYERID IS NULL OR FIRSTLAYERQTY - PARTQTY > EPS OR FIRSTLAYEREMPTIED = 1) THEN
    BEGIN
      PLAINTAKE = 1;
      IF (ACOSTECC IN (0, 1)) THEN
        PARTCOST = IIF(FIRSTLAYERID IS NULL, F_MONEYOF(PARTQTY, COALESCE(STOCKPRICE, 0)),
                       IIF(FIRSTLAYEREMPTIED = 1, FIRSTLAYERCOST, F_MONEYSHARE(FIRSTLAYERCOST, PARTQTY, FIRSTLAYERQTY)));
      ELSE IF (STOCKQTY > EPS) THEN
        PARTCOST = IIF(ABS(STOCKQTY - PARTQTY) <= EPS, COALESCE(STOCKCOST, 0),
                       F_MONEYSHARE(COALESCE(STOCKCOST, 0), PARTQTY, STOCKQTY));
      ELSE
        PARTCOST = F_MONEYOF(PARTQTY, COALESCE(STOCKPRICE, 0));
      /* At the average a layer that would give up more than it holds
         is left to P_STOCKTAKE, which evens the layers out. */
      IF (ACOSTECC = 2 AND FIRSTLAYERID IS NOT NULL AND FIRSTLAYEREMPTIED = 0 AND FIRSTLAYERCOST < PARTCOST) THEN
        PLAINTAKE = 0;
    END
    IF (PLAINTAKE = 1) THEN
    BEGIN
      PARTBATCH = IIF(ACOSTECC IN (0, 1), FIRSTLAYERID, NULL);
      PARTDATE = FIRSTLAYERDATE;
      IF (FIRSTLAYERID IS NULL) THEN
        PARTDATE = NULL;
      ELSE IF (FIRSTLAYEREMPTIED = 1) THEN
      BEGIN
        /* First in first out the line takes what the layer held. */
        IF (ACOSTECC = 0) THEN
          PARTQTY = FIRSTLAYERQTY;
        EMPTIEDLAYEREXCESS = FIRSTLAYERCOST - PARTCOST;
        FIRSTLAYERQTY = 0;
        FIRSTLAYERCOST = 0;
        FIRSTLAYERDIRTY = 1;
      END
      ELSE
      BEGIN
        /* As the layer now stands (its money read back to the cent). */
        FIRSTLAYERQTY = FIRSTLAYERQTY - PARTQTY;
        FIRSTLAYERCOST = FIRSTLAYERCOST - PARTCOST;
        FIRSTLAYERABOVEQTY = FIRSTLAYERQTY;
        FIRSTLAYERABOVECOST = FIRSTLAYERCOST;
        FIRSTLAYERDIRTY = 1;
      END
    END
  END
  IF (PLAINTAKE = 0) THEN
  BEGIN
    IF (FIRSTLAYERDIRTY = 1) THEN
      EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERABOVEQTY,
                                         :FIRSTLAYERABOVECOST)
        RETURNING_VALUES :FIRSTLAYERDIRTY;
    FIRSTLAYERKNOWN = 0;
    OPEN TAKEN;
  END
  WHILE (PLAINTAKE < 2) DO
  BEGIN
    IF (PLAINTAKE = 0) THEN
    BEGIN
      FETCH TAKEN INTO :PARTBATCH, :PARTQTY, :PARTCOST, :PARTDATE;
      IF (ROW_COUNT = 0) THEN
        LEAVE;
    END
    ELSE
      PLAINTAKE = 2;
    /* The stock gives them up as P_STOCKKEEP takes them without
       writing (a part P_STOCKTAKE answers without a quantity moves
       only its money). */
    STOCKCOST = STOCKCOST - COALESCE(PARTCOST, 0);
    IF (PARTQTY IS NOT NULL) THEN
    BEGIN
      STOCKQTY = STOCKQTY - PARTQTY;
      STOCKDIRTY = 1;
      IF (STOCKQTY > EPS) THEN
      BEGIN
        STOCKABOVEQTY = STOCKQTY;
        STOCKABOVECOST = STOCKCOST;
      END
    END
    IF (KEEPMOVEMENTS = 1) THEN
    BEGIN
      OLDIOID = NULL;
      IF (AIOCOUNT = 1 AND KEPTIOCOUNT = 0) THEN
      BEGIN
        OLDIOID = AIOID;
        OLDIOBATCH = AIOBATCH;
        OLDIOQTY = AIOQTY;
        OLDIOPRICE = AIOPRICE;
        OLDIOCOST = AIOCOST;
      END
      ELSE IF (KEPTIOCOUNT < AIOCOUNT) THEN
        SELECT FIRST 1 ID_, BATCH_ID, QTY, COSTPRICE, COSTSUM FROM STOCKIO
          WHERE BILL_ID = :ABILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :ALINE AND GOODS_ID + 0 = :AGOODSID
            AND STOREHOUSE_ID + 0 = :ASTORE AND ID_ + 0 > :LASTKEPTIOID
          ORDER BY ID_ + 0
          INTO :OLDIOID, :OLDIOBATCH, :OLDIOQTY, :OLDIOPRICE, :OLDIOCOST;
      IF (OLDIOID IS NOT NULL AND PARTBATCH IS NOT DISTINCT FROM OLDIOBATCH AND -PARTQTY = OLDIOQTY
          AND PARTCOST / PARTQTY = OLDIOPRICE AND CAST(-PARTCOST AS DOUBLE PRECISION) = OLDIOCOST) THEN
      BEGIN
        LASTKEPTIOID = OLDIOID;
        KEPTIOCOUNT = KEPTIOCOUNT + 1;
      END
      ELSE
      BEGIN
        IF (KEPTIOCOUNT < AIOCOUNT) THEN
          DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :ALINE
            AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE AND ID_ + 0 > :LASTKEPTIOID;
        KEEPMOVEMENTS = -1;
      END
    END
    IF (KEEPMOVEMENTS = -1) THEN
      INSERT INTO STOCKIO (ID_, BILL_ID, BILLDETAIL_ID, GOODS_ID, STOREHOUSE_ID, BATCH_ID, QTY,
                           COSTPRICE, COSTSUM, BILLDATE)
        VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :ABILL, :ALINE, :AGOODSID, :ASTORE, :PARTBATCH, -:PARTQTY,
                :PARTCOST / :PARTQTY, -:PARTCOST, :ADATE);
    NEWCOSTSUM = NEWCOSTSUM - PARTCOST;
    IF (ACOSTECC IN (0, 2) AND PARTDATE IS NOT NULL) THEN
      OLDESTOPEN = PARTDATE;
    IF (MOVETO IS NOT NULL) THEN
    BEGIN
      /* The goods arrive as the layer they left, with its date. */
      EXECUTE PROCEDURE P_STOCKRECEIVE(:ABILL, :ALINE, :AGOODSID, :MOVETO, :PARTQTY, :PARTCOST, :ADATE,
                                       IIF(:PARTBATCH IS NULL, :ADATE, COALESCE(:PARTDATE, :ADATE)), NULL, NULL, NULL,
                                       NULL, NULL, NULL, NULL)
        RETURNING_VALUES :NEWLAYERID, :PARTFILLCOST;
      NEWFILLCOST = NEWFILLCOST + PARTFILLCOST;
      IF (NEWLAYERID IS NOT NULL) THEN
        EXECUTE PROCEDURE P_STOCKREOPENED(:NEWLAYERID, 0, :DESTOLDESTOPEN, :DESTUNLAYERED)
          RETURNING_VALUES :DESTOLDESTOPEN, :DESTUNLAYERED;
    END
  END
  IF (PLAINTAKE = 0) THEN
    CLOSE TAKEN;
  ELSE IF (FIRSTLAYEREMPTIED = 1) THEN
    /* The layer emptied is written, and the walk goes on at the next
       layer holding goods (P_REPLAYNEXTLAYER). */
    EXECUTE PROCEDURE P_REPLAYNEXTLAYER(:AGOODSID, :ASTORE, :ACOSTECC, :EMPTIEDLAYEREXCESS, :OLDESTOPEN, :AWALKTO,
                                        :ABILL, :FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERDATE,
                                        :FIRSTLAYERABOVEQTY, :FIRSTLAYERABOVECOST, :FIRSTLAYERECC, :FIRSTLAYERBOUND)
      RETURNING_VALUES :FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERDATE, :FIRSTLAYERABOVEQTY,
                       :FIRSTLAYERABOVECOST, :FIRSTLAYERKNOWN, :FIRSTLAYERDIRTY, :FIRSTLAYERECC, :FIRSTLAYERBOUND;
  /* The walk now starts at the layer taken from, still the first. */
  ELSE IF (FIRSTLAYERID IS NOT NULL AND ACOSTECC <> 1) THEN
    FIRSTLAYERBOUND = OLDESTOPEN;
  IF (KEEPMOVEMENTS = 1 AND KEPTIOCOUNT < AIOCOUNT) THEN
    DELETE FROM STOCKIO WHERE BILL_ID = :ABILL AND BILLDETAIL_ID IS NOT DISTINCT FROM :ALINE
      AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :ASTORE AND ID_ + 0 > :LASTKEPTIOID;
  IF (KEEPMOVEMENTS = -1) THEN
    RENEWED = 1;
  IF (MOVETO IS NOT NULL) THEN
  BEGIN
    UPDATE TMP_REPLAYSTOCK SET OLDESTOPEN = :DESTOLDESTOPEN, UNLAYERED = :DESTUNLAYERED
      WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :MOVETO;
    EXECUTE PROCEDURE P_FILLDIFFCHANGED(:ABILL, :ASHOPID, :NEWFILLCOST - :OLDFILLCOST);
  END
END^

/* A step of P_STOCKREPLAY: the money of line ALINE of the bill ABILL
   (ALINEQTY base units; null for a bill's own movements without a line)
   changed by ACOSTDIFF to ANEWCOSTSUM: the line's cost price, the bill's
   cost and the bill's cost credences (the COSTOUT rows of its type ATYPECODE
   in the shop ASHOPID) follow; the red-word copy of a transfer
   (AREDTRANSFER 1) books the difference as the cost of sales. */
CREATE PROCEDURE P_REPLAYWRITEBACK (ABILL BIGINT, ALINE BIGINT, ALINEQTY DOUBLE PRECISION,
  ANEWCOSTSUM NUMERIC(18, 4), ACOSTDIFF NUMERIC(18, 4), ATYPECODE VARCHAR(60), ASHOPID BIGINT,
  AREDTRANSFER SMALLINT)
AS
DECLARE ACCOUNTID BIGINT;
DECLARE RULESIGN SMALLINT;
BEGIN
  IF (ALINE IS NOT NULL AND ALINEQTY <> 0) THEN
    UPDATE BILLDETAIL SET COSTPRICE = ABS(:ANEWCOSTSUM) / :ALINEQTY, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :ALINE;
  UPDATE BILL SET COSTSUM = COALESCE(COSTSUM, 0) - :ACOSTDIFF, MD_ = CURRENT_TIMESTAMP WHERE ID_ = :ABILL;
  FOR SELECT A.ID_, R.SIGN FROM BILLPOSTRULE R
      JOIN ACCOUNT A ON A.CODE_ = R.ACCOUNTCODE AND A.SHOP_ID = :ASHOPID
      WHERE R.BILLTYPECODE = :ATYPECODE AND R.ITEM = 'COSTOUT'
      INTO :ACCOUNTID, :RULESIGN DO
    EXECUTE PROCEDURE P_ADJUSTCREDENCE(:ABILL, :ACCOUNTID, -:ACOSTDIFF, :RULESIGN);
  /* The red-word copy of a transfer: the goods now come back where
     they left at another cost than they go out where they arrived
     (P_STOCKREDWORDOUT books that side): the difference is the cost
     of sales, as the fill of a shortfall is. */
  IF (AREDTRANSFER = 1) THEN
    EXECUTE PROCEDURE P_FILLDIFFCHANGED(:ABILL, :ASHOPID, -:ACOSTDIFF);
END^

/* A step of P_STOCKREPLAY, once at its start: sets up the recompute of
   the goods AGOODSID after the bill AAFTERBILL dated AFROM in the store
   houses TMP_REPLAYSTOCK lists for it. The layers' count in the stock rows
   is set once, when the replay ends (P_STOCKLAYERQTYSET), not at every
   layer it writes. Answers the one store house listed (SINGLESTORE; null
   when there are several, whose lines are gathered in TMP_REPLAYLINE
   first, P_REPLAYGATHERLINES), whether the rewind left later receipts'
   layers holding their goods there (LATERLAYERSLEFT 1), the bill types
   that move goods between store houses (MOVETYPES, as P_MOVETYPES lists
   them) and the cost method of the goods itself (GOODSECC). */
CREATE PROCEDURE P_REPLAYBEGIN (AGOODSID BIGINT, AFROM TIMESTAMP, AAFTERBILL BIGINT)
RETURNS (SINGLESTORE BIGINT, LATERLAYERSLEFT SMALLINT, MOVETYPES VARCHAR(8000), GOODSECC SMALLINT)
AS
DECLARE STORECOUNT INTEGER;
DECLARE STOREID BIGINT;
BEGIN
  LATERLAYERSLEFT = 0;
  DELETE FROM TMP_REPLAYLINE WHERE TRANSACTIONID = CURRENT_TRANSACTION;
  EXECUTE PROCEDURE P_STOCKLAYERQTYSET(:AGOODSID, 1);
  SELECT MIN(STOREHOUSEID), COUNT(*) FROM TMP_REPLAYSTOCK
    WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID
    INTO :SINGLESTORE, :STORECOUNT;
  IF (STORECOUNT <> 1) THEN
    SINGLESTORE = NULL;
  /* Layers of later receipts the rewind left holding their goods
     (P_STOCKREWIND) stay so for the walk over a single store house, whose
     walks over the layers end where it stands (P_STOCKREPLAY's WALKTO, the
     line's date and bill). Over several they are emptied here, as the
     rewind would have left them: a layer of a later date holding goods
     that this posting has not written is one of them. */
  IF (SINGLESTORE IS NOT NULL) THEN
    SELECT COALESCE(LEFTLAYERS, 0) FROM TMP_REPLAYSTOCK
      WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :SINGLESTORE
      INTO :LATERLAYERSLEFT;
  ELSE
    FOR SELECT STOREHOUSEID FROM TMP_REPLAYSTOCK
        WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND LEFTLAYERS = 1
        INTO :STOREID DO
    BEGIN
      UPDATE STOCK_BATCH SET QTY = 0, COSTSUM = 0, MD_ = CURRENT_TIMESTAMP
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :STOREID AND HOLDSGOODS = 1 AND BUYDATE >= :AFROM
          AND (BUYDATE > :AFROM OR BILLORDER > F_BILLORDER(:AAFTERBILL)) AND MD_ IS DISTINCT FROM CURRENT_TIMESTAMP;
      UPDATE TMP_REPLAYSTOCK SET LEFTLAYERS = 0
        WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :STOREID;
    END
  IF (STORECOUNT > 1) THEN
    EXECUTE PROCEDURE P_REPLAYGATHERLINES(:AGOODSID, :AFROM, :AAFTERBILL);
  /* The bill types that move goods between store houses, looked up by
     each line in this list rather than in the posting rules. */
  EXECUTE PROCEDURE P_MOVETYPES RETURNING_VALUES :MOVETYPES;
  /* The cost method of the lines of this goods itself, read once. */
  SELECT COSTECC FROM GOODS WHERE ID_ = :AGOODSID INTO :GOODSECC;
END^

/* A step of P_STOCKREPLAY, where its walk leaves the store house
   AWALKSTORE (for another one, or at the end): the walk state it kept in
   variables is written, the first layer (AFIRSTLAYER...) when its row is
   behind them (AFIRSTLAYERDIRTY 1), the stock (ASTOCK...), and where the
   walks there start and whether stock may lie outside the layers
   (AOLDESTOPEN and AUNLAYERED, into TMP_REPLAYSTOCK). Answers that the
   first layer's row is no longer behind (FIRSTLAYERDIRTY); the stock is
   read again where the walk goes on. */
CREATE PROCEDURE P_REPLAYLEAVESTORE (AGOODSID BIGINT, AWALKSTORE BIGINT, ASTOCKQTY DOUBLE PRECISION,
  ASTOCKCOST NUMERIC(18, 4), ASTOCKPRICE DOUBLE PRECISION, ASTOCKABOVEQTY DOUBLE PRECISION,
  ASTOCKABOVECOST NUMERIC(18, 4), ASTOCKDIRTY SMALLINT, AFIRSTLAYERID BIGINT, AFIRSTLAYERQTY DOUBLE PRECISION,
  AFIRSTLAYERCOST NUMERIC(18, 4), AFIRSTLAYERABOVEQTY DOUBLE PRECISION, AFIRSTLAYERABOVECOST NUMERIC(18, 4),
  AFIRSTLAYERDIRTY SMALLINT, AOLDESTOPEN TIMESTAMP, AUNLAYERED SMALLINT)
RETURNS (FIRSTLAYERDIRTY SMALLINT)
AS
BEGIN
  FIRSTLAYERDIRTY = AFIRSTLAYERDIRTY;
  IF (FIRSTLAYERDIRTY = 1) THEN
    EXECUTE PROCEDURE P_STOCKLAYERKEEP(:AFIRSTLAYERID, :AFIRSTLAYERQTY, :AFIRSTLAYERCOST, :AFIRSTLAYERABOVEQTY,
                                       :AFIRSTLAYERABOVECOST)
      RETURNING_VALUES :FIRSTLAYERDIRTY;
  IF (AWALKSTORE IS NOT NULL) THEN
  BEGIN
    UPDATE TMP_REPLAYSTOCK SET OLDESTOPEN = :AOLDESTOPEN, UNLAYERED = :AUNLAYERED
      WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :AWALKSTORE;
    EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :AWALKSTORE, :ASTOCKQTY, :ASTOCKCOST, :ASTOCKPRICE, :ASTOCKABOVEQTY,
                                  :ASTOCKABOVECOST, :ASTOCKDIRTY, NULL, 0, 1)
      RETURNING_VALUES :ASTOCKQTY, :ASTOCKCOST, :ASTOCKPRICE, :ASTOCKABOVEQTY, :ASTOCKABOVECOST, :ASTOCKDIRTY;
  END
END^

/* A step of P_STOCKREPLAY, once at its end (after P_REPLAYLEAVESTORE):
   stock the layers of the goods AGOODSID may no longer hold (taken back
   in sums) is a layer again, so that the layers hold the stock when the
   replay ends, and the layers' count in the stock rows is set
   (P_STOCKLAYERQTYSET). */
CREATE PROCEDURE P_REPLAYEND (AGOODSID BIGINT)
AS
DECLARE OPENINGECC SMALLINT;
DECLARE STOREID BIGINT;
BEGIN
  SELECT COALESCE(COSTECC, 2) FROM GOODS WHERE ID_ = :AGOODSID INTO :OPENINGECC;
  FOR SELECT STOREHOUSEID FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION
      AND GOODSID = :AGOODSID AND COALESCE(UNLAYERED, 1) = 1
      INTO :STOREID DO
    EXECUTE PROCEDURE P_STOCKOPENINGLAYER(:AGOODSID, :STOREID, :OPENINGECC);
  DELETE FROM TMP_REPLAYLINE WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID;
  EXECUTE PROCEDURE P_STOCKLAYERQTYSET(:AGOODSID, 0);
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

   The steps, in the order a line meets them (each under a heading [1] to
   [7] in the body, its variables declared under the same heading), and
   what each holds:
   [1] Set-up (P_REPLAYBEGIN, once per call): the lines to put back, of
       one store house straight from its movements along IDX_STOCKIO_GOODS
       (SINGLESTORE, cursor SINGLEIO; LATERLAYERSLEFT when the rewind left
       later receipts' layers holding their goods), of several gathered
       first (P_REPLAYGATHERLINES into TMP_REPLAYLINE, cursor
       GATHEREDLINES); the transfer types (MOVETYPES, MOVEBYTES, BAR) and
       the goods' cost method (GOODSECC).
   [2] Reading a line (inline): its movements added up as one line. The
       line's store house, id, bill, date and place (LINESTORE, LINEID,
       LINEBILL, LINEDATE, LINEORDER, LINEKEY); MOVEDQTY, OLDCOSTSUM the
       quantity and money its movements move here (LINEQTY is the line's
       own quantity); IOCOUNT its movements, NOLAYERIOCOUNT and
       NOQTYIOCOUNT how many name no layer and move no goods, OLDFILLCOST
       and QTYIOCOST the money of those of no quantity and of the others;
       IOROW... its movement's id and figures (of several, the first id
       and the greatest figures); REDSOURCEBILL, REDSOURCELINE a red-word
       copy's source; TYPECODE, SHOPID, MOVEFROM, MOVETO, LINEGOODS,
       LINEECC, CARRIEDBATCH, MINLINEID as the movements carry them; then
       COSTECC, ISTRANSFER and LINEBATCHID worked out from them. NEXT...
       the movement read ahead (READAHEAD 1; 0 before the first, 2 when
       none is left), RUNNING... the sums while a line's movements are
       added up, EMPTIEDFORBILL a bill whose own left layers were emptied.
   [3] A plain line done at once (inline): KEEPMOVEMENTS 2 beyond the
       stock, 3 from the first layer kept in variables; PARTQTY and
       PARTCOST what it takes, MULTIPLICAND, MULTIPLIER and DIVISOR the
       money function's rule worked out inline; PENDINGQTY and PENDINGCOST
       added to the stock before the next line.
   [4] The walk state of the line's store house (inline; the state of the
       store house the walk leaves written by P_REPLAYLEAVESTORE): WALKSTORE;
       STOCK... the stock kept in variables (its quantity, money and cost
       price; STOCKABOVEQTY and STOCKABOVECOST the last figures above zero;
       STOCKDIRTY while the row is behind them, STOCKLOADED 0 when it is
       to be read again); FIRSTLAYER... the layer the walks take from first
       (its id, quantity, money and date, the last figures above zero;
       FIRSTLAYERKNOWN while it is kept, FIRSTLAYERDIRTY while its row is
       behind, FIRSTLAYERECC and FIRSTLAYERBOUND the walk it was found
       for); OLDESTOPEN and UNLAYERED where the walks start and whether
       stock may lie outside the layers; WALKTO where they end; RENEWBILL
       the bill whose lines get new movements.
   [5] The line itself, its money now NEWCOSTSUM, one of: [5a] a cost
       change made again (ISCOSTCHANGE, COSTCHANGETYPES;
       P_REPLAYCOSTCHANGE); [5b] a transfer's arrival, put again with its
       departure; a red-word copy of goods that came in [5c]
       (P_REPLAYREDWORDIN) or went out [5d] (P_REPLAYREDWORDOUT); [5e]
       goods filling a shortfall: all of it again at the difference it
       booked (inline: KEEPMOVEMENTS 1; SHORTQTY, SHORTCOST the stock it
       fills, FILLQTY, SHORTFALLCOST, PARTBATCH, PARTDATE, LAYERQTY), else
       written again (P_REPLAYREFILL; LINEBATCHSET, ANYBATCHSET when it set
       its line's batch); [5f] goods that came in kept with their cost
       (P_REPLAYRECEIPT); [5g] goods that went out taken again
       (P_REPLAYTAKE; RENEWED when the bill's lines get new movements).
   [6] The line's figures written back where its money changed (COSTDIFF;
       P_REPLAYWRITEBACK).
   [7] The end, once per call: the walk state written
       (P_REPLAYLEAVESTORE), stock outside the layers made a layer, the
       layers' count set (P_REPLAYEND).
   Legend of the names: IO a movement (a STOCKIO row), IOROW the line's
   movement, NEXT the movement read ahead, ECC a cost method, ABOVE the
   last figures above zero.
   A step each line takes stays inline where a procedure of its own
   measured dearer than a twentieth of the recompute: a plain line costs
   some 7 microseconds in all and a call with the state it shares (twenty
   or more parameters each way) some 2 more. Measured in one Release build
   (GCC), BackDatedPostBench (50,000 movements of one goods at the average,
   a purchase before the last 10,000 and before all of them) and
   RandomPostingBench (30,000 movements of random bills, one more bill,
   and a purchase before all of them for each cost method), one binary with
   the demo profile of each variant in turn, processor time in ms. First
   the variants side by side, three rounds of five repetitions (median and
   minimum of all inline; the others as their change against them):
                        all inline  [5f][5g][6]   and [3]       and [5e]'s    and [2]
                                    procedures                  fill again
   BackDatedPost 10,000 75/73       +1/+1%        +30/+27%      +8/+6%        +48/+34%
   BackDatedPost all    342/333     +44/+2%       +44/+28%      +12/+7%       +86/+40%
   one more bill        19/12       +2/+18%       -13/+21%      -16/+5%       -7/+3%
   recompute FIFO       341/211     -9/+5%        -30/+6%       -28/+3%       -24/+7%
   recompute LIFO       303/194     -29/+3%       -30/+5%       +6/+1%        -30/+2%
   recompute average    410/255     -32/+0%       -31/+8%       +1/+2%        -33/+5%
   The minimum shows what the calls cost; the medians move with the load
   (4 to 8 from other work) by a quarter and more either way, a whole run
   at a time. Then before and after alone, four rounds of seven and five
   repetitions taking turns (medians of each run's median, and of the
   quietest round, load 1): BackDatedPost 10,000 77 and 77 (70 and 71),
   all 370 and 375 (336 and 331); one more bill 17 and 14 (14 and 14); the
   recompute first in first out 300 and 251 (284 and 223), last in first
   out 242 and 253 (193 and 198), at the average 298 and 333 (257 and
   258). So [5f], [5g] and [6] are procedures of their own; [3] a plain
   line (+27% and +28% at the least), [2] reading a line (+34% and +40%)
   and [5e]'s shortfall filled again as it was (+6% and +7%) stay inline
   under their headings, and P_STOCKREPLAY keeps their length. */
CREATE PROCEDURE P_STOCKREPLAY (AGOODSID BIGINT, AFROM TIMESTAMP, AAFTERBILL BIGINT)
AS
DECLARE EPS DOUBLE PRECISION = 0.0000001;
/* [1] set-up */
DECLARE SINGLESTORE BIGINT;
DECLARE LATERLAYERSLEFT SMALLINT;
DECLARE MOVETYPES VARCHAR(8000);
DECLARE MOVEBYTES VARCHAR(16000) CHARACTER SET OCTETS;
DECLARE BAR VARCHAR(1) CHARACTER SET OCTETS = '|';
DECLARE GOODSECC SMALLINT;
/* [2] reading a line: the line */
DECLARE LINESTORE BIGINT;
DECLARE LINEID BIGINT;
DECLARE LINEBILL BIGINT;
DECLARE LINEDATE TIMESTAMP;
DECLARE LINEORDER BIGINT;
DECLARE LINEKEY BIGINT;
DECLARE MOVEDQTY DOUBLE PRECISION;
DECLARE OLDCOSTSUM NUMERIC(18, 4);
DECLARE OLDFILLCOST NUMERIC(18, 4);
DECLARE QTYIOCOST NUMERIC(18, 4);
DECLARE IOCOUNT INTEGER;
DECLARE NOLAYERIOCOUNT INTEGER;
DECLARE NOQTYIOCOUNT INTEGER;
DECLARE IOROWID BIGINT;
DECLARE IOROWBATCH BIGINT;
DECLARE IOROWQTY DOUBLE PRECISION;
DECLARE IOROWPRICE DOUBLE PRECISION;
DECLARE IOROWCOST DOUBLE PRECISION;
DECLARE REDSOURCEBILL BIGINT;
DECLARE REDSOURCELINE BIGINT;
DECLARE LINEQTY DOUBLE PRECISION;
DECLARE LINEGOODS BIGINT;
DECLARE LINEECC SMALLINT;
DECLARE TYPECODE VARCHAR(60);
DECLARE SHOPID BIGINT;
DECLARE MOVEFROM BIGINT;
DECLARE MOVETO BIGINT;
DECLARE CARRIEDBATCH BIGINT;
DECLARE MINLINEID BIGINT;
DECLARE COSTECC SMALLINT;
DECLARE TYPECODEBYTES VARCHAR(120) CHARACTER SET OCTETS;
DECLARE ISTRANSFER SMALLINT;
DECLARE LINEBATCHID BIGINT;
/* [2] reading a line: the movement read ahead, the running sums */
DECLARE READAHEAD SMALLINT = 0;
DECLARE NEXTIOID BIGINT;
DECLARE NEXTLINEID BIGINT;
DECLARE NEXTBILL BIGINT;
DECLARE NEXTDATE TIMESTAMP;
DECLARE NEXTLINEORDER BIGINT;
DECLARE NEXTLINEKEY BIGINT;
DECLARE NEXTBATCH BIGINT;
DECLARE NEXTQTY DOUBLE PRECISION;
DECLARE NEXTPRICE DOUBLE PRECISION;
DECLARE NEXTCOST DOUBLE PRECISION;
DECLARE NEXTREDSOURCE BIGINT;
DECLARE NEXTREDLINE BIGINT;
DECLARE NEXTLINEQTY DOUBLE PRECISION;
DECLARE NEXTLINEGOODS BIGINT;
DECLARE NEXTLINEECC SMALLINT;
DECLARE NEXTTYPECODE VARCHAR(60);
DECLARE NEXTSHOPID BIGINT;
DECLARE NEXTMOVEFROM BIGINT;
DECLARE NEXTMOVETO BIGINT;
DECLARE NEXTLINEBATCH BIGINT;
DECLARE RUNNINGOLDSUM DOUBLE PRECISION;
DECLARE RUNNINGFILLSUM DOUBLE PRECISION;
DECLARE RUNNINGQTYIOSUM DOUBLE PRECISION;
DECLARE EMPTIEDFORBILL BIGINT;
DECLARE SPECID BIGINT;
DECLARE SPECBILL BIGINT;
DECLARE SPECDATE TIMESTAMP;
DECLARE SPECORDER BIGINT;
DECLARE SPECKEY BIGINT;
DECLARE REREADID BIGINT;
DECLARE SPECGOODS BIGINT;
DECLARE SPECECC SMALLINT;
DECLARE SPECTYPE VARCHAR(120) CHARACTER SET OCTETS;
DECLARE SPECFILL SMALLINT;
DECLARE FILLTYPE VARCHAR(120) CHARACTER SET OCTETS;
DECLARE FILLBATCH BIGINT;
DECLARE SALEMULTIPLICAND BIGINT;
DECLARE ADDQTY DOUBLE PRECISION;
DECLARE ADDCOST NUMERIC(18, 4);
/* [3] a plain line done at once */
DECLARE KEEPMOVEMENTS SMALLINT;
DECLARE PARTQTY DOUBLE PRECISION;
DECLARE PARTCOST NUMERIC(18, 4);
DECLARE MULTIPLICAND BIGINT;
DECLARE MULTIPLIER BIGINT;
DECLARE DIVISOR BIGINT;
DECLARE PENDINGQTY DOUBLE PRECISION;
DECLARE PENDINGCOST NUMERIC(18, 4);
/* [4] the walk state of the store house */
DECLARE WALKSTORE BIGINT;
DECLARE STOCKLOADED SMALLINT = 0;
DECLARE STOCKDIRTY SMALLINT = 0;
DECLARE STOCKQTY DOUBLE PRECISION;
DECLARE STOCKCOST NUMERIC(18, 4);
DECLARE STOCKPRICE DOUBLE PRECISION;
DECLARE STOCKABOVEQTY DOUBLE PRECISION;
DECLARE STOCKABOVECOST NUMERIC(18, 4);
DECLARE FIRSTLAYERKNOWN SMALLINT = 0;
DECLARE FIRSTLAYERDIRTY SMALLINT = 0;
DECLARE FIRSTLAYERID BIGINT;
DECLARE FIRSTLAYERQTY DOUBLE PRECISION;
DECLARE FIRSTLAYERCOST NUMERIC(18, 4);
DECLARE FIRSTLAYERDATE TIMESTAMP;
DECLARE FIRSTLAYERABOVEQTY DOUBLE PRECISION;
DECLARE FIRSTLAYERABOVECOST NUMERIC(18, 4);
DECLARE FIRSTLAYERECC SMALLINT;
DECLARE FIRSTLAYERBOUND TIMESTAMP;
DECLARE OLDESTOPEN TIMESTAMP;
DECLARE UNLAYERED SMALLINT = 1;
DECLARE WALKTO TIMESTAMP;
DECLARE RENEWBILL BIGINT;
/* [5] the line itself */
DECLARE NEWCOSTSUM NUMERIC(18, 4);
DECLARE ISCOSTCHANGE SMALLINT;
DECLARE COSTCHANGETYPES VARCHAR(8000);
DECLARE SHORTQTY DOUBLE PRECISION;
DECLARE SHORTCOST NUMERIC(18, 4);
DECLARE FILLQTY DOUBLE PRECISION;
DECLARE SHORTFALLCOST NUMERIC(18, 4);
DECLARE PARTBATCH BIGINT;
DECLARE PARTDATE TIMESTAMP;
DECLARE LAYERQTY DOUBLE PRECISION;
DECLARE LINEBATCHSET SMALLINT;
DECLARE ANYBATCHSET SMALLINT = 0;
DECLARE RENEWED SMALLINT;
/* [6] written back */
DECLARE COSTDIFF NUMERIC(18, 4);
DECLARE AFTERORDER BIGINT;
/* The lines to put back (see below): of a single store house its
   movements as they come along IDX_STOCKIO_GOODS, grouped into lines by
   the loop, of several the lines gathered in TMP_REPLAYLINE. */
DECLARE SINGLEIO CURSOR FOR (
  SELECT IO.ID_, IO.BILLDETAIL_ID, IO.BILL_ID, IO.BILLDATE, IO.LINEORDER, IO.LINEKEY, IO.BATCH_ID, IO.QTY,
         IO.COSTPRICE, IO.COSTSUM, IO.REDSOURCE, IO.REDLINE, IO.LINEQTY, IO.LINEGOODS, IO.LINEECC, IO.TYPECODE,
         IO.SHOP_ID, IO.MOVEFROM, IO.MOVETO, IO.LINEBATCH
    FROM STOCKIO IO
    WHERE IO.GOODS_ID = :AGOODSID AND IO.STOREHOUSE_ID = :SINGLESTORE AND IO.BILLDATE >= :AFROM
      AND (IO.BILLDATE > :AFROM OR IO.BILLORDER > :AFTERORDER)
    ORDER BY IO.GOODS_ID, IO.STOREHOUSE_ID, IO.BILLDATE, IO.BILLORDER, IO.LINEORDER, IO.LINEKEY);
DECLARE GATHEREDLINES CURSOR FOR (
  SELECT STOREHOUSEID, LID, LBILL, FIRSTIO, LQTY, OLDSUM, LDATE, NIO, IOBATCH, IOQTY, IOPRICE, IOCOST, NOBATCH,
         NOQTY, OLDFILL, INCOST, SPECIALID, OLDID, COALESCE(LINEQTY, 0) AS LINEQTY, LINEGOODS, LINEECC, TCODE,
         COALESCE(SHOPID, 2) AS SHOPID, MOVEFROM, MOVETO, LINEBATCH, MINLID
    FROM TMP_REPLAYLINE
    WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID
    ORDER BY LDATE, LBILLORDER, LORDER, LKEY, LQTY, FIRSTIO);
BEGIN
  /* The stock of the store house the walk is in is kept in STOCKQTY,
     STOCKCOST and STOCKPRICE as P_STOCKADD would keep its row (STOCKABOVEQTY
     and STOCKABOVECOST, when STOCKABOVEQTY is not null, the last figures
     above zero whose cost price is not worked out yet); STOCKDIRTY when the
     row is behind them. They are written back (P_STOCKKEEP) when the walk
     leaves the store house, at the end, and before a procedure that reads or
     writes the row; after one that writes it they are read again (STOCKLOADED
     0). */
  /* The lines to put back, read along the movement index of each store
     house, with what tells whether they come out as they were: of a
     single store house straight from its movements (SINGLESTORE), of several
     gathered in TMP_REPLAYLINE first. */
  /* ==================================================== [1] set-up */
  AFTERORDER = F_BILLORDER(AAFTERBILL);
  EXECUTE PROCEDURE P_REPLAYBEGIN(:AGOODSID, :AFROM, :AAFTERBILL)
    RETURNING_VALUES :SINGLESTORE, :LATERLAYERSLEFT, :MOVETYPES, :GOODSECC;
  MOVEBYTES = MOVETYPES;

  WALKSTORE = NULL;
  OLDESTOPEN = NULL;
  /* Bills by their dates and their order (BILLORDER), a bill's lines in their order (as posting
     takes them; a red-word copy's the last first), a line's store houses in
     turn (a transfer: out before in). What the lines need of their bills and
     lines the movements carry (STOCKIO.LINEORDER ... LINEBATCH). Of
     several store houses the lines gathered in TMP_REPLAYLINE are sorted; of
     a single store house they are its movements as they come along
     IDX_STOCKIO_GOODS, which holds them in that order, so nothing is sorted:
     a line's movements are next to each other there, and the loop adds them
     up as the line's figures, the same the lines gathered carry (what MAX,
     MIN, SUM and COUNT make of them, nulls included; most lines have one
     movement, whose figures are its own). A line ends where the next movement
     is of another line: that one is read ahead (NEXT...; READAHEAD 1, 0 before
     the first, 2 when none is left) and begins the next line. The loop writes
     only movements of the line it has read, and of other store houses, so the
     movement read ahead stays as it was read. Only the cursor of the one or
     of the several is opened, and fetched into the one loop body. */
  IF (SINGLESTORE IS NOT NULL) THEN
    OPEN SINGLEIO;
  ELSE
    OPEN GATHEREDLINES;
  WHILE (1 = 1) DO
  BEGIN
    /* What the line before added to the stock keeping its movements
       (PENDINGQTY and PENDINGCOST: one that went out plainly, or a fill), as
       P_STOCKKEEP adds without writing; here, before the next line or the
       end. */
    IF (PENDINGQTY IS NOT NULL) THEN
    BEGIN
      STOCKQTY = STOCKQTY + PENDINGQTY;
      STOCKCOST = STOCKCOST + PENDINGCOST;
      STOCKDIRTY = 1;
      IF (STOCKQTY > EPS) THEN
      BEGIN
        STOCKABOVEQTY = STOCKQTY;
        STOCKABOVECOST = STOCKCOST;
      END
      PENDINGQTY = NULL;
    END
    /* ======================================== [2] reading a line */
    IF (SINGLESTORE IS NOT NULL) THEN
    BEGIN
      IF (READAHEAD <> 1) THEN
      BEGIN
        IF (READAHEAD = 2) THEN
          LEAVE;
        FETCH SINGLEIO INTO :NEXTIOID, :NEXTLINEID, :NEXTBILL, :NEXTDATE, :NEXTLINEORDER, :NEXTLINEKEY,
             :NEXTBATCH, :NEXTQTY, :NEXTPRICE, :NEXTCOST, :NEXTREDSOURCE, :NEXTREDLINE, :NEXTLINEQTY,
             :NEXTLINEGOODS, :NEXTLINEECC, :NEXTTYPECODE, :NEXTSHOPID, :NEXTMOVEFROM, :NEXTMOVETO, :NEXTLINEBATCH;
        IF (ROW_COUNT = 0) THEN
          LEAVE;
        LINESTORE = SINGLESTORE;
        READAHEAD = 1;
      END
      /* A line going out plainly below zero (KEEPMOVEMENTS 2 below) is told
         from the movement read ahead before its figures become the line's:
         when the movement after it is of another line, the line had that
         one movement and is done with here, without the two dozen copies
         below (about a tenth of the recompute's work on a profile below
         zero). Where the line has more movements the two are read again by
         their ids and the line goes the usual way. */
      SPECID = NULL;
      IF (NEXTQTY < -EPS AND WALKSTORE = SINGLESTORE AND STOCKLOADED = 1 AND UNLAYERED = 0 AND FIRSTLAYERKNOWN = 1
          AND FIRSTLAYERID IS NULL AND NEXTBATCH IS NULL AND STOCKABOVEQTY IS NULL AND NEXTDATE IS NOT NULL
          AND (COALESCE(NEXTREDSOURCE, 0) <= 0 OR NEXTREDLINE IS NULL) AND NEXTBILL IS DISTINCT FROM RENEWBILL) THEN
      BEGIN
        COSTECC = COALESCE(IIF(NEXTLINEGOODS = AGOODSID, GOODSECC,
                               (SELECT G.COSTECC FROM GOODS G WHERE G.ID_ = :NEXTLINEGOODS)), NEXTLINEECC, 2);
        TYPECODEBYTES = NEXTTYPECODE;
        IF (FIRSTLAYERECC = COSTECC AND (COSTECC IN (0, 1) OR (COSTECC = 2 AND STOCKQTY <= EPS))
            AND FIRSTLAYERBOUND IS NOT DISTINCT FROM IIF(COSTECC = 1, NEXTDATE, OLDESTOPEN)
            AND (COALESCE(POSITION(BAR || TYPECODEBYTES || BAR IN MOVEBYTES), 0) = 0
                 OR COALESCE(POSITION('|' || NEXTTYPECODE || '|' IN MOVETYPES), 0) = 0)) THEN
        BEGIN
          PARTQTY = -NEXTQTY;
          MULTIPLICAND = ROUND(COALESCE(STOCKPRICE, 0) * 100000000);
          MULTIPLIER = ROUND(PARTQTY);
          DIVISOR = 1000000;
          IF (ABS(PARTQTY - MULTIPLIER) > 0.000001) THEN
          BEGIN
            DIVISOR = IIF(ABS(PARTQTY * 10 - ROUND(PARTQTY * 10)) <= 0.000001, 10,
                 IIF(ABS(PARTQTY * 100 - ROUND(PARTQTY * 100)) <= 0.000001, 100,
                 IIF(ABS(PARTQTY * 1000 - ROUND(PARTQTY * 1000)) <= 0.000001, 1000, 10000)));
            MULTIPLIER = ROUND(PARTQTY * DIVISOR);
            DIVISOR = DIVISOR * 1000000;
          END
          IF (ABS(1E0 * MULTIPLICAND * MULTIPLIER) <= 9.2E18) THEN
          BEGIN
            PARTCOST = CAST(MULTIPLICAND * MULTIPLIER / DIVISOR + 2 * MOD(MULTIPLICAND * MULTIPLIER, DIVISOR) / DIVISOR
                            AS NUMERIC(18, 4)) / 100;
            IF (-PARTQTY = NEXTQTY AND PARTCOST / PARTQTY = NEXTPRICE
                AND CAST(-PARTCOST AS DOUBLE PRECISION) = NEXTCOST) THEN
              SPECID = NEXTIOID;
          END
        END
      END
      IF (SPECID IS NOT NULL) THEN
      BEGIN
        /* The lines after it that come out as they were, sales going out
           as it did (at the stock's cost price, of the same line goods and
           type) and goods coming in that fill the shortfall all of them at
           the money they booked ([5e] below), are done with in this inner
           loop: while the stock stays at or below zero nothing they are
           tested on changes but the stock and what a fill's layer tells, so
           each is only read, tested and added to the stock kept in the
           variables (ADDQTY and ADDCOST), in the order the lines come. A
           line is done with once the movement after it is of another line;
           another line of its bill is told by the bill, the rest of the key
           read again by the id. A fill whose layer is not found goes the
           long way, read again with the movement after it. The loop leaves
           with SPECID still set only for a line to be read again. */
        STOCKDIRTY = 1;
        SALEMULTIPLICAND = MULTIPLICAND;
        SPECGOODS = NEXTLINEGOODS;
        SPECECC = NEXTLINEECC;
        SPECTYPE = TYPECODEBYTES;
        SPECFILL = 0;
        ADDQTY = -PARTQTY;
        ADDCOST = -PARTCOST;
        WHILE (1 = 1) DO
        BEGIN
          SPECBILL = NEXTBILL;
          FETCH SINGLEIO INTO :NEXTIOID, :NEXTLINEID, :NEXTBILL, :NEXTDATE, :NEXTLINEORDER, :NEXTLINEKEY,
               :NEXTBATCH, :NEXTQTY, :NEXTPRICE, :NEXTCOST, :NEXTREDSOURCE, :NEXTREDLINE, :NEXTLINEQTY,
               :NEXTLINEGOODS, :NEXTLINEECC, :NEXTTYPECODE, :NEXTSHOPID, :NEXTMOVEFROM, :NEXTMOVETO, :NEXTLINEBATCH;
          IF (ROW_COUNT = 0) THEN
            READAHEAD = 2;
          ELSE IF (NEXTBILL = SPECBILL) THEN
          BEGIN
            SELECT BILLDATE, LINEORDER, LINEKEY FROM STOCKIO WHERE ID_ = :SPECID
              INTO :SPECDATE, :SPECORDER, :SPECKEY;
            IF (NEXTDATE <> SPECDATE OR NEXTLINEORDER IS DISTINCT FROM SPECORDER
                OR NEXTLINEKEY IS DISTINCT FROM SPECKEY) THEN
            BEGIN
              /* Its bill has more lines here: their layers are emptied
                 first, as below. */
              IF (LATERLAYERSLEFT = 1 AND NEXTDATE = SPECDATE AND SPECBILL IS DISTINCT FROM EMPTIEDFORBILL) THEN
              BEGIN
                EMPTIEDFORBILL = SPECBILL;
                UPDATE STOCK_BATCH SET QTY = 0, COSTSUM = 0, MD_ = CURRENT_TIMESTAMP
                  WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :SINGLESTORE AND HOLDSGOODS = 1
                    AND BUYDATE = :SPECDATE AND BILL_ID = :SPECBILL AND MD_ IS DISTINCT FROM CURRENT_TIMESTAMP;
              END
            END
            ELSE
            BEGIN
              REREADID = NEXTIOID;
              LEAVE;
            END
          END
          IF (SPECFILL = 1) THEN
          BEGIN
            /* The layer the fill's line names, as [5e] reads it. */
            PARTBATCH = NULL;
            SELECT ID_, BUYDATE, COALESCE(QTY, 0) FROM STOCK_BATCH
              WHERE ID_ = :FILLBATCH AND GOODSID = :AGOODSID AND STOREHOUSE_ID = :SINGLESTORE
              INTO :PARTBATCH, :PARTDATE, :LAYERQTY;
            IF (PARTBATCH IS NULL) THEN
            BEGIN
              REREADID = IIF(READAHEAD = 1, NEXTIOID, NULL);
              LEAVE;
            END
            IF (LAYERQTY < -EPS) THEN
              UNLAYERED = 1;
            IF (PARTDATE IS NULL OR PARTDATE < OLDESTOPEN) THEN
              OLDESTOPEN = PARTDATE;
          END
          /* As P_STOCKKEEP adds it without writing. */
          STOCKQTY = STOCKQTY + ADDQTY;
          STOCKCOST = STOCKCOST + ADDCOST;
          SPECID = NULL;
          IF (READAHEAD = 1 AND NEXTBATCH IS NULL AND NEXTDATE IS NOT NULL
              AND (COALESCE(NEXTREDSOURCE, 0) <= 0 OR NEXTREDLINE IS NULL) AND NEXTBILL IS DISTINCT FROM RENEWBILL) THEN
          BEGIN
            /* A sale going out at the stock's cost price as the first did,
               by the same rule (a whole quantity: any other goes the long
               way). */
            IF (NEXTQTY < -EPS AND STOCKQTY <= EPS AND UNLAYERED = 0
                AND FIRSTLAYERBOUND IS NOT DISTINCT FROM IIF(COSTECC = 1, NEXTDATE, OLDESTOPEN)
                AND NEXTLINEGOODS IS NOT DISTINCT FROM SPECGOODS AND NEXTLINEECC IS NOT DISTINCT FROM SPECECC
                AND OCTET_LENGTH(NEXTTYPECODE) = OCTET_LENGTH(SPECTYPE)
                AND CAST(NEXTTYPECODE AS VARCHAR(120) CHARACTER SET OCTETS) = SPECTYPE) THEN
            BEGIN
              PARTQTY = -NEXTQTY;
              MULTIPLIER = ROUND(PARTQTY);
              IF (ABS(PARTQTY - MULTIPLIER) <= 0.000001 AND ABS(1E0 * SALEMULTIPLICAND * MULTIPLIER) <= 9.2E18) THEN
              BEGIN
                PARTCOST = CAST(SALEMULTIPLICAND * MULTIPLIER / 1000000
                                + 2 * MOD(SALEMULTIPLICAND * MULTIPLIER, 1000000) / 1000000 AS NUMERIC(18, 4)) / 100;
                IF (PARTCOST / PARTQTY = NEXTPRICE AND CAST(-PARTCOST AS DOUBLE PRECISION) = NEXTCOST) THEN
                BEGIN
                  SPECID = NEXTIOID;
                  SPECFILL = 0;
                  ADDQTY = NEXTQTY;
                  ADDCOST = -PARTCOST;
                END
              END
            END
            /* Goods coming in that fill the shortfall all of them, at the
               money they booked, into the layer their line names: [5e]'s
               test and its share, on the movement; a type seen to move no
               goods between store houses is kept (FILLTYPE). */
            ELSE IF (NEXTQTY > EPS AND STOCKQTY < -EPS AND NEXTLINEID IS NOT NULL
                     AND COALESCE(NEXTLINEBATCH, 0) > 0 AND FIRSTLAYERDIRTY IS DISTINCT FROM 1
                     AND ABS(IIF(-STOCKQTY < NEXTQTY, -STOCKQTY, NEXTQTY) - NEXTQTY) <= EPS) THEN
            BEGIN
              IF (FILLTYPE IS NULL OR OCTET_LENGTH(NEXTTYPECODE) <> OCTET_LENGTH(FILLTYPE)
                  OR CAST(NEXTTYPECODE AS VARCHAR(120) CHARACTER SET OCTETS) <> FILLTYPE) THEN
              BEGIN
                TYPECODEBYTES = NEXTTYPECODE;
                IF (COALESCE(POSITION(BAR || TYPECODEBYTES || BAR IN MOVEBYTES), 0) = 0
                    OR COALESCE(POSITION('|' || NEXTTYPECODE || '|' IN MOVETYPES), 0) = 0) THEN
                  FILLTYPE = TYPECODEBYTES;
              END
              IF (OCTET_LENGTH(NEXTTYPECODE) = OCTET_LENGTH(FILLTYPE)
                  AND CAST(NEXTTYPECODE AS VARCHAR(120) CHARACTER SET OCTETS) = FILLTYPE) THEN
              BEGIN
                PARTCOST = NEXTCOST;
                IF (ABS(NEXTQTY + STOCKQTY) <= EPS) THEN
                  SHORTFALLCOST = -STOCKCOST;
                ELSE
                BEGIN
                  /* F_MONEYSHARE(-STOCKCOST, NEXTQTY, -STOCKQTY), as [5e]
                     works it out. */
                  MULTIPLICAND = -STOCKCOST * 10000;
                  MULTIPLIER = ROUND(NEXTQTY);
                  DIVISOR = ROUND(-STOCKQTY);
                  IF (ABS(NEXTQTY - MULTIPLIER) > 0.000001 OR ABS(-STOCKQTY - DIVISOR) > 0.000001) THEN
                  BEGIN
                    DIVISOR = IIF(ABS(NEXTQTY * 10 - ROUND(NEXTQTY * 10)) <= 0.000001
                                  AND ABS(-STOCKQTY * 10 - ROUND(-STOCKQTY * 10)) <= 0.000001, 10,
                              IIF(ABS(NEXTQTY * 100 - ROUND(NEXTQTY * 100)) <= 0.000001
                                  AND ABS(-STOCKQTY * 100 - ROUND(-STOCKQTY * 100)) <= 0.000001, 100,
                              IIF(ABS(NEXTQTY * 1000 - ROUND(NEXTQTY * 1000)) <= 0.000001
                                  AND ABS(-STOCKQTY * 1000 - ROUND(-STOCKQTY * 1000)) <= 0.000001, 1000, 10000)));
                    MULTIPLIER = ROUND(NEXTQTY * DIVISOR);
                    DIVISOR = ROUND(-STOCKQTY * DIVISOR);
                  END
                  DIVISOR = DIVISOR * 100;
                  IF (DIVISOR <> 0 AND ABS(1E0 * MULTIPLICAND * MULTIPLIER) <= 9.2E18) THEN
                    SHORTFALLCOST = CAST(MULTIPLICAND * MULTIPLIER / DIVISOR
                                         + 2 * MOD(MULTIPLICAND * MULTIPLIER, DIVISOR) / DIVISOR AS NUMERIC(18, 4)) / 100;
                  ELSE
                    SHORTFALLCOST = F_MONEYSHARE(-STOCKCOST, NEXTQTY, -STOCKQTY);
                END
                IF (PARTCOST - SHORTFALLCOST = 0) THEN
                BEGIN
                  SPECID = NEXTIOID;
                  SPECFILL = 1;
                  ADDQTY = NEXTQTY;
                  ADDCOST = SHORTFALLCOST;
                  FILLBATCH = NEXTLINEBATCH;
                END
              END
            END
          END
          IF (SPECID IS NULL) THEN
          BEGIN
            IF (STOCKQTY > EPS) THEN
            BEGIN
              STOCKABOVEQTY = STOCKQTY;
              STOCKABOVECOST = STOCKCOST;
            END
            LEAVE;
          END
        END
        IF (SPECID IS NULL) THEN
          CONTINUE;
        SELECT ID_, BILLDETAIL_ID, BILL_ID, BILLDATE, LINEORDER, LINEKEY, BATCH_ID, QTY, COSTPRICE, COSTSUM, REDSOURCE,
               REDLINE, LINEQTY, LINEGOODS, LINEECC, TYPECODE, SHOP_ID, MOVEFROM, MOVETO, LINEBATCH
          FROM STOCKIO WHERE ID_ = :SPECID
          INTO :NEXTIOID, :NEXTLINEID, :NEXTBILL, :NEXTDATE, :NEXTLINEORDER, :NEXTLINEKEY,
             :NEXTBATCH, :NEXTQTY, :NEXTPRICE, :NEXTCOST, :NEXTREDSOURCE, :NEXTREDLINE, :NEXTLINEQTY,
             :NEXTLINEGOODS, :NEXTLINEECC, :NEXTTYPECODE, :NEXTSHOPID, :NEXTMOVEFROM, :NEXTMOVETO, :NEXTLINEBATCH;
      END
      LINEID = NEXTLINEID;
      LINEBILL = NEXTBILL;
      LINEDATE = NEXTDATE;
      LINEORDER = NEXTLINEORDER;
      LINEKEY = NEXTLINEKEY;
      IOROWID = NEXTIOID;
      IOCOUNT = 1;
      MOVEDQTY = COALESCE(NEXTQTY, 0);
      OLDCOSTSUM = COALESCE(NEXTCOST, 0);
      OLDFILLCOST = -IIF(NEXTQTY = 0, NEXTCOST, 0);
      QTYIOCOST = IIF(NEXTQTY <> 0, NEXTCOST, 0);
      NOLAYERIOCOUNT = IIF(NEXTBATCH IS NULL, 1, 0);
      NOQTYIOCOUNT = IIF(NEXTQTY = 0, 1, 0);
      IOROWBATCH = NEXTBATCH;
      IOROWQTY = NEXTQTY;
      IOROWPRICE = NEXTPRICE;
      IOROWCOST = NEXTCOST;
      REDSOURCEBILL = NEXTREDSOURCE;
      REDSOURCELINE = NEXTREDLINE;
      LINEQTY = NEXTLINEQTY;
      LINEGOODS = NEXTLINEGOODS;
      LINEECC = NEXTLINEECC;
      TYPECODE = NEXTTYPECODE;
      SHOPID = NEXTSHOPID;
      MOVEFROM = NEXTMOVEFROM;
      MOVETO = NEXTMOVETO;
      CARRIEDBATCH = NEXTLINEBATCH;
      WHILE (1 = 1) DO
      BEGIN
        IF (REREADID IS NOT NULL) THEN
        BEGIN
          SELECT ID_, BILLDETAIL_ID, BILL_ID, BILLDATE, LINEORDER, LINEKEY, BATCH_ID, QTY, COSTPRICE, COSTSUM,
                 REDSOURCE, REDLINE, LINEQTY, LINEGOODS, LINEECC, TYPECODE, SHOP_ID, MOVEFROM, MOVETO, LINEBATCH
            FROM STOCKIO WHERE ID_ = :REREADID
            INTO :NEXTIOID, :NEXTLINEID, :NEXTBILL, :NEXTDATE, :NEXTLINEORDER, :NEXTLINEKEY,
               :NEXTBATCH, :NEXTQTY, :NEXTPRICE, :NEXTCOST, :NEXTREDSOURCE, :NEXTREDLINE, :NEXTLINEQTY,
               :NEXTLINEGOODS, :NEXTLINEECC, :NEXTTYPECODE, :NEXTSHOPID, :NEXTMOVEFROM, :NEXTMOVETO, :NEXTLINEBATCH;
          REREADID = NULL;
        END
        ELSE IF (READAHEAD = 2) THEN
          LEAVE;
        ELSE
        BEGIN
          FETCH SINGLEIO INTO :NEXTIOID, :NEXTLINEID, :NEXTBILL, :NEXTDATE, :NEXTLINEORDER, :NEXTLINEKEY,
               :NEXTBATCH, :NEXTQTY, :NEXTPRICE, :NEXTCOST, :NEXTREDSOURCE, :NEXTREDLINE, :NEXTLINEQTY,
               :NEXTLINEGOODS, :NEXTLINEECC, :NEXTTYPECODE, :NEXTSHOPID, :NEXTMOVEFROM, :NEXTMOVETO, :NEXTLINEBATCH;
          IF (ROW_COUNT = 0) THEN
          BEGIN
            READAHEAD = 2;
            LEAVE;
          END
        END
        IF (NEXTBILL <> LINEBILL OR NEXTDATE <> LINEDATE OR NEXTLINEORDER IS DISTINCT FROM LINEORDER
            OR NEXTLINEKEY IS DISTINCT FROM LINEKEY) THEN
          LEAVE;
        /* Another movement of the line. The sums of money are added up
           in the movements' own type, from the first movement's figures
           (IOROWQTY and IOROWCOST are still its own); a sum ignores nulls (null
           while it has none), a maximum takes the greater value (the
           first of equal ones). */
        IF (IOCOUNT = 1) THEN
        BEGIN
          RUNNINGOLDSUM = COALESCE(IOROWCOST, 0);
          RUNNINGFILLSUM = IIF(IOROWQTY = 0, IOROWCOST, 0);
          RUNNINGQTYIOSUM = IIF(IOROWQTY <> 0, IOROWCOST, 0);
        END
        IOCOUNT = IOCOUNT + 1;
        IOROWID = IIF(NEXTIOID < IOROWID, NEXTIOID, IOROWID);
        MOVEDQTY = MOVEDQTY + COALESCE(NEXTQTY, 0);
        RUNNINGOLDSUM = RUNNINGOLDSUM + COALESCE(NEXTCOST, 0);
        RUNNINGFILLSUM = COALESCE(RUNNINGFILLSUM + IIF(NEXTQTY = 0, NEXTCOST, 0), RUNNINGFILLSUM,
                                  IIF(NEXTQTY = 0, NEXTCOST, 0));
        RUNNINGQTYIOSUM = COALESCE(RUNNINGQTYIOSUM + IIF(NEXTQTY <> 0, NEXTCOST, 0), RUNNINGQTYIOSUM,
                                   IIF(NEXTQTY <> 0, NEXTCOST, 0));
        OLDCOSTSUM = RUNNINGOLDSUM;
        OLDFILLCOST = -RUNNINGFILLSUM;
        QTYIOCOST = RUNNINGQTYIOSUM;
        NOLAYERIOCOUNT = NOLAYERIOCOUNT + IIF(NEXTBATCH IS NULL, 1, 0);
        NOQTYIOCOUNT = NOQTYIOCOUNT + IIF(NEXTQTY = 0, 1, 0);
        /* The batch is the line's whose id LINEID keeps (the greatest). */
        CARRIEDBATCH = IIF(LINEID IS NULL OR NEXTLINEID > LINEID, NEXTLINEBATCH, CARRIEDBATCH);
        LINEID = IIF(LINEID IS NULL OR NEXTLINEID > LINEID, NEXTLINEID, LINEID);
        IOROWBATCH = IIF(IOROWBATCH IS NULL OR NEXTBATCH > IOROWBATCH, NEXTBATCH, IOROWBATCH);
        IOROWQTY = IIF(IOROWQTY IS NULL OR NEXTQTY > IOROWQTY, NEXTQTY, IOROWQTY);
        IOROWPRICE = IIF(IOROWPRICE IS NULL OR NEXTPRICE > IOROWPRICE, NEXTPRICE, IOROWPRICE);
        IOROWCOST = IIF(IOROWCOST IS NULL OR NEXTCOST > IOROWCOST, NEXTCOST, IOROWCOST);
        REDSOURCEBILL = IIF(REDSOURCEBILL IS NULL OR NEXTREDSOURCE > REDSOURCEBILL, NEXTREDSOURCE, REDSOURCEBILL);
        REDSOURCELINE = IIF(REDSOURCELINE IS NULL OR NEXTREDLINE > REDSOURCELINE, NEXTREDLINE, REDSOURCELINE);
        LINEQTY = IIF(LINEQTY IS NULL OR NEXTLINEQTY > LINEQTY, NEXTLINEQTY, LINEQTY);
        LINEGOODS = IIF(LINEGOODS IS NULL OR NEXTLINEGOODS > LINEGOODS, NEXTLINEGOODS, LINEGOODS);
        LINEECC = IIF(LINEECC IS NULL OR NEXTLINEECC > LINEECC, NEXTLINEECC, LINEECC);
        /* The movements of a line carry its bill's type: the same bytes
           leave the greatest as it is, without comparing them as text. */
        TYPECODEBYTES = TYPECODE;
        IF (NEXTTYPECODE IS NOT NULL AND (TYPECODE IS NULL OR OCTET_LENGTH(NEXTTYPECODE) <> OCTET_LENGTH(TYPECODE)
            OR CAST(NEXTTYPECODE AS VARCHAR(120) CHARACTER SET OCTETS) <> TYPECODEBYTES)) THEN
          TYPECODE = IIF(TYPECODE IS NULL OR NEXTTYPECODE > TYPECODE, NEXTTYPECODE, TYPECODE);
        SHOPID = IIF(SHOPID IS NULL OR NEXTSHOPID > SHOPID, NEXTSHOPID, SHOPID);
        MOVEFROM = IIF(MOVEFROM IS NULL OR NEXTMOVEFROM > MOVEFROM, NEXTMOVEFROM, MOVEFROM);
        MOVETO = IIF(MOVETO IS NULL OR NEXTMOVETO > MOVETO, NEXTMOVETO, MOVETO);
      END
      LINEQTY = COALESCE(LINEQTY, 0);
      SHOPID = COALESCE(SHOPID, 2);
      /* A bill with more lines here than this one: its own layers left
         holding their goods are emptied before its first line, so that
         its lines find only what those before them brought in. */
      IF (LATERLAYERSLEFT = 1 AND READAHEAD = 1 AND NEXTBILL = LINEBILL AND NEXTDATE = LINEDATE
          AND LINEBILL IS DISTINCT FROM EMPTIEDFORBILL) THEN
      BEGIN
        EMPTIEDFORBILL = LINEBILL;
        UPDATE STOCK_BATCH SET QTY = 0, COSTSUM = 0, MD_ = CURRENT_TIMESTAMP
          WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :SINGLESTORE AND HOLDSGOODS = 1 AND BUYDATE = :LINEDATE
            AND BILL_ID = :LINEBILL AND MD_ IS DISTINCT FROM CURRENT_TIMESTAMP;
      END
    END
    ELSE
    BEGIN
      FETCH GATHEREDLINES INTO :LINESTORE, :LINEID, :LINEBILL, :IOROWID, :MOVEDQTY, :OLDCOSTSUM, :LINEDATE, :IOCOUNT,
           :IOROWBATCH, :IOROWQTY, :IOROWPRICE, :IOROWCOST, :NOLAYERIOCOUNT, :NOQTYIOCOUNT, :OLDFILLCOST, :QTYIOCOST,
           :REDSOURCEBILL, :REDSOURCELINE, :LINEQTY, :LINEGOODS, :LINEECC, :TYPECODE, :SHOPID, :MOVEFROM, :MOVETO,
           :CARRIEDBATCH, :MINLINEID;
      IF (ROW_COUNT = 0) THEN
        LEAVE;
    END
    /* What the line needs besides its movements: its cost method (of
       this goods read once, of a line of another goods looked up),
       whether its type moves goods between store houses, and only for a
       line that may take a layer of its own (goods that came in, or by
       batch) its batch, which its movements carry (CARRIEDBATCH). The lines
       gathered of several store houses carry it as it was when they were
       gathered: once this recompute has set a line's batch (ANYBATCHSET),
       or where a line's movements name more than one line (MINLINEID below
       LINEID), it is read from the line itself; so is it where the movements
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
    ISTRANSFER = 0;
    TYPECODEBYTES = TYPECODE;
    IF (POSITION(BAR || TYPECODEBYTES || BAR IN MOVEBYTES) > 0) THEN
      ISTRANSFER = IIF(POSITION('|' || TYPECODE || '|' IN MOVETYPES) > 0, 1, 0);
    /* Most lines go out plainly and come out as they were: a line of one
       movement of the store house the walk is in, taken as the plain take of
       P_REPLAYTAKE would take it, only moves the stock kept in the variables
       (PENDINGQTY and PENDINGCOST, added before the next line) and the first
       layer kept there, and is done with; nothing else is read or written for
       it. Where the stock is below zero (KEEPMOVEMENTS 2) it goes out beyond
       it, at its cost price, which stays what it is while the stock stays at
       or below zero and no layer opens (no layer holds goods where the walk
       starts). Its money is F_MONEYOF(PARTQTY, STOCKPRICE) worked out by
       that function's rule, in the same types, so that such a line makes no
       call; a product beyond 64 bits goes the long way. Of a single store
       house such a line is told and done with in [2], from the movement read
       ahead; here it is a line of several store houses. Above zero
       (KEEPMOVEMENTS 3) it takes less than the first layer kept in the
       variables holds, first in first out or at the average. Its money is the
       layer's share first in first out, the stock's at the average
       (F_MONEYSHARE: to the nearest cent). The money the line booked is that
       share again when it is to the cent, the quantities are whole (as the
       function then takes them) and it lies within 0.49 of a cent of the
       share worked out in doubles: below a thousand million the doubles are
       off by far less than the rest of that cent. So such a line makes no
       call (null money, as any figure unknown here, is no such line: it goes
       the long way); any other works its share out by the function. */
    /* =============================== [3] a plain line done at once */
    KEEPMOVEMENTS = 0;
    IF (MOVEDQTY < -EPS AND IOCOUNT = 1 AND ISTRANSFER = 0 AND WALKSTORE = LINESTORE AND STOCKLOADED = 1
        AND UNLAYERED = 0 AND FIRSTLAYERKNOWN = 1 AND FIRSTLAYERECC = COSTECC
        AND (COALESCE(REDSOURCEBILL, 0) <= 0 OR REDSOURCELINE IS NULL) AND LINEBILL IS DISTINCT FROM RENEWBILL) THEN
    BEGIN
      PARTQTY = -MOVEDQTY;
      IF (FIRSTLAYERID IS NULL AND IOROWBATCH IS NULL AND STOCKABOVEQTY IS NULL AND LINEDATE IS NOT NULL
          AND (COSTECC IN (0, 1) OR (COSTECC = 2 AND STOCKQTY <= EPS))
          AND FIRSTLAYERBOUND IS NOT DISTINCT FROM IIF(COSTECC = 1, LINEDATE, OLDESTOPEN)) THEN
      BEGIN
        MULTIPLICAND = ROUND(COALESCE(STOCKPRICE, 0) * 100000000);
        MULTIPLIER = ROUND(PARTQTY);
        DIVISOR = 1000000;
        IF (ABS(PARTQTY - MULTIPLIER) > 0.000001) THEN
        BEGIN
          DIVISOR = IIF(ABS(PARTQTY * 10 - ROUND(PARTQTY * 10)) <= 0.000001, 10,
               IIF(ABS(PARTQTY * 100 - ROUND(PARTQTY * 100)) <= 0.000001, 100,
               IIF(ABS(PARTQTY * 1000 - ROUND(PARTQTY * 1000)) <= 0.000001, 1000, 10000)));
          MULTIPLIER = ROUND(PARTQTY * DIVISOR);
          DIVISOR = DIVISOR * 1000000;
        END
        IF (ABS(1E0 * MULTIPLICAND * MULTIPLIER) <= 9.2E18) THEN
        BEGIN
          PARTCOST = CAST(MULTIPLICAND * MULTIPLIER / DIVISOR + 2 * MOD(MULTIPLICAND * MULTIPLIER, DIVISOR) / DIVISOR
                          AS NUMERIC(18, 4)) / 100;
          IF (-PARTQTY = IOROWQTY AND PARTCOST / PARTQTY = IOROWPRICE
              AND CAST(-PARTCOST AS DOUBLE PRECISION) = IOROWCOST) THEN
            KEEPMOVEMENTS = 2;
        END
      END
      ELSE IF (FIRSTLAYERID IS NOT NULL AND COSTECC IN (0, 2) AND FIRSTLAYERBOUND IS NOT DISTINCT FROM OLDESTOPEN
          AND FIRSTLAYERQTY + MOVEDQTY > EPS AND (COSTECC = 0 OR STOCKQTY > EPS)) THEN
      BEGIN
        PARTCOST = -CAST(IOROWCOST AS NUMERIC(18, 4));
        IF (COSTECC = 0) THEN
        BEGIN
          IF (NOT (ABS(IOROWCOST) < 1E9 AND PARTCOST = ROUND(PARTCOST, 2) AND PARTQTY = ROUND(PARTQTY)
              AND FIRSTLAYERQTY = ROUND(FIRSTLAYERQTY)
                   AND ABS(FIRSTLAYERCOST * PARTQTY / FIRSTLAYERQTY - PARTCOST) <= 0.0049)) THEN
            PARTCOST = F_MONEYSHARE(FIRSTLAYERCOST, PARTQTY, FIRSTLAYERQTY);
        END
        ELSE IF (ABS(STOCKQTY - PARTQTY) <= EPS) THEN
          PARTCOST = COALESCE(STOCKCOST, 0);
        ELSE IF (NOT (ABS(IOROWCOST) < 1E9 AND PARTCOST = ROUND(PARTCOST, 2) AND PARTQTY = ROUND(PARTQTY)
            AND STOCKQTY = ROUND(STOCKQTY)
                      AND ABS(COALESCE(STOCKCOST, 0) * PARTQTY / STOCKQTY - PARTCOST) <= 0.0049)) THEN
          PARTCOST = F_MONEYSHARE(COALESCE(STOCKCOST, 0), PARTQTY, STOCKQTY);
        /* At the average the layer gives up the stock's share while that
           leaves it money of its goods' sign (P_STOCKTAKE). */
        IF (-PARTQTY = IOROWQTY AND PARTCOST / PARTQTY = IOROWPRICE
            AND CAST(-PARTCOST AS DOUBLE PRECISION) = IOROWCOST
            AND IOROWBATCH IS NOT DISTINCT FROM IIF(COSTECC = 0, FIRSTLAYERID, NULL)
            AND (COSTECC = 0 OR FIRSTLAYERCOST >= PARTCOST)) THEN
        BEGIN
          KEEPMOVEMENTS = 3;
          FIRSTLAYERQTY = FIRSTLAYERQTY - PARTQTY;
          FIRSTLAYERCOST = FIRSTLAYERCOST - PARTCOST;
          FIRSTLAYERABOVEQTY = FIRSTLAYERQTY;
          FIRSTLAYERABOVECOST = FIRSTLAYERCOST;
          FIRSTLAYERDIRTY = 1;
          IF (FIRSTLAYERDATE IS NOT NULL) THEN
            OLDESTOPEN = FIRSTLAYERDATE;
          FIRSTLAYERBOUND = OLDESTOPEN;
        END
      END
      IF (KEEPMOVEMENTS > 0) THEN
      BEGIN
        PENDINGQTY = -PARTQTY;
        PENDINGCOST = -PARTCOST;
        CONTINUE;
      END
    END
    LINEBATCHID = NULL;
    IF (LINEID IS NOT NULL AND (MOVEDQTY > 0 OR COSTECC = 3)) THEN
      IF (CARRIEDBATCH IS NULL OR (SINGLESTORE IS NULL AND (ANYBATCHSET = 1 OR MINLINEID < LINEID))) THEN
        LINEBATCHID = (SELECT D.BATCH_ID FROM BILLDETAIL D WHERE D.ID_ = :LINEID);
      ELSE
        LINEBATCHID = CARRIEDBATCH;
    /* ========================= [4] the walk state of its store house */
    IF (WALKSTORE IS DISTINCT FROM LINESTORE) THEN
    BEGIN
      EXECUTE PROCEDURE P_REPLAYLEAVESTORE(:AGOODSID, :WALKSTORE, :STOCKQTY, :STOCKCOST, :STOCKPRICE,
                                           :STOCKABOVEQTY, :STOCKABOVECOST, :STOCKDIRTY, :FIRSTLAYERID,
                                           :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERABOVEQTY,
                                           :FIRSTLAYERABOVECOST, :FIRSTLAYERDIRTY, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :FIRSTLAYERDIRTY;
      SELECT OLDESTOPEN, COALESCE(UNLAYERED, 1) FROM TMP_REPLAYSTOCK
        WHERE TRANSACTIONID = CURRENT_TRANSACTION AND GOODSID = :AGOODSID AND STOREHOUSEID = :LINESTORE
        INTO :OLDESTOPEN, :UNLAYERED;
      WALKSTORE = LINESTORE;
      STOCKLOADED = 0;
    END
    IF (STOCKLOADED = 0) THEN
    BEGIN
      /* A store house without its stock row yet starts from nothing. */
      STOCKQTY = 0;
      STOCKCOST = 0;
      STOCKPRICE = 0;
      SELECT COALESCE(QTY, 0), COALESCE(COSTSUM, 0), COSTPRICE FROM STOCK
        WHERE GOODSID = :AGOODSID AND STOREHOUSE_ID = :LINESTORE
        INTO :STOCKQTY, :STOCKCOST, :STOCKPRICE;
      STOCKABOVEQTY = NULL;
      STOCKDIRTY = 0;
      STOCKLOADED = 1;
      FIRSTLAYERKNOWN = 0;
    END
    WALKTO = IIF(LATERLAYERSLEFT = 1, LINEDATE, NULL);
    NEWCOSTSUM = 0;
    /* ========================================== [5] the line itself */
    /* [5a] A line whose movements move no goods is a cost change (or its
       red-word copy), by its type's posting rules. */
    ISCOSTCHANGE = 0;
    IF (NOQTYIOCOUNT = IOCOUNT AND MOVEDQTY = 0 AND LINEID IS NOT NULL) THEN
    BEGIN
      IF (COSTCHANGETYPES IS NULL) THEN
        SELECT '|' || COALESCE(LIST(DISTINCT TRIM(BILLTYPECODE), '|'), '') || '|' FROM BILLPOSTRULE
          WHERE ITEM = 'COSTCHANGE'
          INTO :COSTCHANGETYPES;
      ISCOSTCHANGE = IIF(POSITION('|' || TYPECODE || '|' IN COSTCHANGETYPES) > 0, 1, 0);
    END
    IF (ISCOSTCHANGE = 1) THEN
    BEGIN
      /* The change is made again where it counts, to the stock as it now
         stands there (P_STOCKCOSTCHANGE): its money (the copy's, the
         source's negated) never changes, the layers that take it may. A
         bill dated before it that leaves no stock for it to change is
         refused. */
      IF (FIRSTLAYERDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERABOVEQTY,
                                           :FIRSTLAYERABOVECOST)
          RETURNING_VALUES :FIRSTLAYERDIRTY;
      FIRSTLAYERKNOWN = 0;
      EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :WALKSTORE, :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY,
                                    :STOCKABOVECOST, :STOCKDIRTY, NULL, 0, 1)
        RETURNING_VALUES :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY, :STOCKABOVECOST, :STOCKDIRTY;
      STOCKLOADED = 0;
      RENEWBILL = LINEBILL;
      EXECUTE PROCEDURE P_REPLAYCOSTCHANGE(:AGOODSID, :LINESTORE, :LINEBILL, :LINEID, :COSTECC, :LINEBATCHID,
                                           :OLDCOSTSUM, :LINEDATE, :WALKTO, :STOCKQTY, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
      NEWCOSTSUM = OLDCOSTSUM;
    END
    ELSE IF (ISTRANSFER = 1 AND MOVEDQTY > 0 AND MOVEFROM IS DISTINCT FROM LINESTORE
        AND EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION
            AND GOODSID = :AGOODSID AND STOREHOUSEID = :MOVEFROM)) THEN
      /* [5b] Goods a transfer brought in: put again with the goods going out. */
      NEWCOSTSUM = OLDCOSTSUM;
    ELSE IF (COALESCE(REDSOURCEBILL, 0) > 0 AND REDSOURCELINE IS NOT NULL AND LINESTORE <> -1
             AND EXISTS (SELECT 1 FROM STOCKIO WHERE BILL_ID = :REDSOURCEBILL AND BILLDETAIL_ID = :REDSOURCELINE
                           AND GOODS_ID + 0 = :AGOODSID AND STOREHOUSE_ID + 0 = :LINESTORE AND QTY > 0)) THEN
    BEGIN
      /* [5c] A red-word copy of goods that came in: they go out again as far
         as the stock now holds them, the rest a shortfall; what leaves the
         stock beyond the money the copy booked goes to the cost of sales. */
      IF (FIRSTLAYERDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERABOVEQTY,
                                           :FIRSTLAYERABOVECOST)
          RETURNING_VALUES :FIRSTLAYERDIRTY;
      EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :WALKSTORE, :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY,
                                    :STOCKABOVECOST, :STOCKDIRTY, NULL, 0, 1)
        RETURNING_VALUES :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY, :STOCKABOVECOST, :STOCKDIRTY;
      STOCKLOADED = 0;
      RENEWBILL = LINEBILL;
      EXECUTE PROCEDURE P_REPLAYREDWORDIN(:AGOODSID, :LINESTORE, :LINEBILL, :LINEID, :REDSOURCEBILL, :REDSOURCELINE,
                                          :COSTECC, :LINEDATE, :WALKTO, :SHOPID, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDESTOPEN, :UNLAYERED;
      NEWCOSTSUM = OLDCOSTSUM;
    END
    ELSE IF (COALESCE(REDSOURCEBILL, 0) > 0 AND REDSOURCELINE IS NOT NULL) THEN
    BEGIN
      /* [5d] A red-word copy of goods that went out: the source line's
         movements as they now stand, negated; goods coming back that left
         by no layer fill a negative stock or make a layer again, and goods
         coming back to their layer fill a negative stock first, as when
         the copy was posted. */
      IF (FIRSTLAYERDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERABOVEQTY,
                                           :FIRSTLAYERABOVECOST)
          RETURNING_VALUES :FIRSTLAYERDIRTY;
      EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :WALKSTORE, :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY,
                                    :STOCKABOVECOST, :STOCKDIRTY, NULL, 0, 1)
        RETURNING_VALUES :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY, :STOCKABOVECOST, :STOCKDIRTY;
      STOCKLOADED = 0;
      RENEWBILL = LINEBILL;
      EXECUTE PROCEDURE P_REPLAYREDWORDOUT(:AGOODSID, :LINESTORE, :LINEBILL, :LINEID, :REDSOURCEBILL, :REDSOURCELINE,
                                           :LINEDATE, :SHOPID, :OLDCOSTSUM, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :OLDCOSTSUM, :NEWCOSTSUM, :OLDESTOPEN, :UNLAYERED;
    END
    ELSE IF (MOVEDQTY > EPS AND LINEID IS NOT NULL AND (NOLAYERIOCOUNT > 0 OR STOCKQTY < -EPS)) THEN
    BEGIN
      /* [5e] Goods that came in where the stock is now negative, or that filled
         a negative stock before: they fill it again as it now stands, at
         the money they came in with, into their own layer. */
      IF (FIRSTLAYERDIRTY = 1) THEN
        EXECUTE PROCEDURE P_STOCKLAYERKEEP(:FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERABOVEQTY,
                                           :FIRSTLAYERABOVECOST)
          RETURNING_VALUES :FIRSTLAYERDIRTY;
      KEEPMOVEMENTS = 0;
      SHORTQTY = STOCKQTY;
      SHORTCOST = STOCKCOST;
      /* All of it fills the shortfall again, at the difference it booked,
         into the layer its line names: its movements (one that fills, one
         of the difference) stay as P_STOCKRECEIVE would write them again,
         and only the stock takes them. */
      FILLQTY = IIF(-SHORTQTY < MOVEDQTY, -SHORTQTY, MOVEDQTY);
      IF (SHORTQTY < -EPS AND ABS(FILLQTY - MOVEDQTY) <= EPS AND ISTRANSFER = 0 AND NOLAYERIOCOUNT = IOCOUNT
          AND IOCOUNT - NOQTYIOCOUNT = 1 AND NOQTYIOCOUNT = IIF(OLDFILLCOST <> 0, 1, 0)
          AND COALESCE(LINEBATCHID, 0) > 0 AND LINEBILL IS DISTINCT FROM RENEWBILL) THEN
      BEGIN
        PARTCOST = QTYIOCOST;
        IF (ABS(MOVEDQTY + SHORTQTY) <= EPS) THEN
          SHORTFALLCOST = -SHORTCOST;
        ELSE
        BEGIN
          /* F_MONEYSHARE(-SHORTCOST, MOVEDQTY, -SHORTQTY), worked out here as
             it works it out (its rule, in the same types), for every line
             that fills a shortfall. */
          MULTIPLICAND = -SHORTCOST * 10000;
          MULTIPLIER = ROUND(MOVEDQTY);
          DIVISOR = ROUND(-SHORTQTY);
          IF (ABS(MOVEDQTY - MULTIPLIER) > 0.000001 OR ABS(-SHORTQTY - DIVISOR) > 0.000001) THEN
          BEGIN
            DIVISOR = IIF(ABS(MOVEDQTY * 10 - ROUND(MOVEDQTY * 10)) <= 0.000001
                          AND ABS(-SHORTQTY * 10 - ROUND(-SHORTQTY * 10)) <= 0.000001, 10,
                      IIF(ABS(MOVEDQTY * 100 - ROUND(MOVEDQTY * 100)) <= 0.000001
                          AND ABS(-SHORTQTY * 100 - ROUND(-SHORTQTY * 100)) <= 0.000001, 100,
                      IIF(ABS(MOVEDQTY * 1000 - ROUND(MOVEDQTY * 1000)) <= 0.000001
                          AND ABS(-SHORTQTY * 1000 - ROUND(-SHORTQTY * 1000)) <= 0.000001, 1000, 10000)));
            MULTIPLIER = ROUND(MOVEDQTY * DIVISOR);
            DIVISOR = ROUND(-SHORTQTY * DIVISOR);
          END
          DIVISOR = DIVISOR * 100;
          IF (DIVISOR <> 0 AND ABS(1E0 * MULTIPLICAND * MULTIPLIER) <= 9.2E18) THEN
            SHORTFALLCOST = CAST(MULTIPLICAND * MULTIPLIER / DIVISOR
                                 + 2 * MOD(MULTIPLICAND * MULTIPLIER, DIVISOR) / DIVISOR AS NUMERIC(18, 4)) / 100;
          ELSE
            SHORTFALLCOST = F_MONEYSHARE(-SHORTCOST, MOVEDQTY, -SHORTQTY);
        END
        PARTBATCH = NULL;
        IF (PARTCOST - SHORTFALLCOST = OLDFILLCOST) THEN
          SELECT ID_, BUYDATE, COALESCE(QTY, 0) FROM STOCK_BATCH
            WHERE ID_ = :LINEBATCHID AND GOODSID = :AGOODSID AND STOREHOUSE_ID = :LINESTORE
            INTO :PARTBATCH, :PARTDATE, :LAYERQTY;
        IF (PARTBATCH IS NOT NULL) THEN
        BEGIN
          KEEPMOVEMENTS = 1;
          PENDINGQTY = MOVEDQTY;
          PENDINGCOST = COALESCE(SHORTFALLCOST, 0);
          /* What P_STOCKREOPENED answers for a layer that took nothing. */
          IF (LAYERQTY < -EPS) THEN
            UNLAYERED = 1;
          IF (PARTDATE IS NULL OR PARTDATE < OLDESTOPEN) THEN
            OLDESTOPEN = PARTDATE;
        END
      END
      IF (KEEPMOVEMENTS = 0) THEN
      BEGIN
        EXECUTE PROCEDURE P_STOCKKEEP(:AGOODSID, :WALKSTORE, :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY,
                                      :STOCKABOVECOST, :STOCKDIRTY, NULL, 0, 1)
          RETURNING_VALUES :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY, :STOCKABOVECOST, :STOCKDIRTY;
        STOCKLOADED = 0;
        RENEWBILL = LINEBILL;
        EXECUTE PROCEDURE P_REPLAYREFILL(:AGOODSID, :LINESTORE, :LINEBILL, :LINEID, :MOVEDQTY, :LINEDATE, :ISTRANSFER,
                                         :MOVEFROM, :LINEBATCHID, :LATERLAYERSLEFT, :SHOPID, :OLDESTOPEN, :UNLAYERED)
          RETURNING_VALUES :OLDESTOPEN, :UNLAYERED, :LINEBATCHSET;
        ANYBATCHSET = IIF(LINEBATCHSET = 1, 1, ANYBATCHSET);
      END
      NEWCOSTSUM = OLDCOSTSUM;
    END
    ELSE IF (MOVEDQTY >= 0) THEN
    BEGIN
      /* [5f] Goods that came in keep their cost, and so does a change of
         cost (no quantity). */
      EXECUTE PROCEDURE P_REPLAYRECEIPT(:AGOODSID, :LINESTORE, :LINEBILL, :LINEID, :LINEDATE, :SINGLESTORE, :IOCOUNT,
                                        IIF(:LINEBILL = :RENEWBILL, 1, 0), :LATERLAYERSLEFT, :IOROWID, :IOROWBATCH,
                                        :IOROWQTY, :IOROWCOST, :STOCKQTY, :STOCKCOST, :STOCKABOVEQTY, :STOCKABOVECOST,
                                        :STOCKDIRTY, :FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERDATE,
                                        :FIRSTLAYERABOVEQTY, :FIRSTLAYERABOVECOST, :FIRSTLAYERKNOWN, :FIRSTLAYERDIRTY,
                                        :FIRSTLAYERECC, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :STOCKQTY, :STOCKCOST, :STOCKABOVEQTY, :STOCKABOVECOST, :STOCKDIRTY, :FIRSTLAYERKNOWN,
                         :FIRSTLAYERDIRTY, :OLDESTOPEN, :UNLAYERED;
      NEWCOSTSUM = OLDCOSTSUM;
    END
    ELSE
    BEGIN
      /* [5g] Goods that went out are taken again. */
      EXECUTE PROCEDURE P_REPLAYTAKE(:AGOODSID, :LINESTORE, :LINEBILL, :LINEID, :LINEDATE, :MOVEDQTY, :COSTECC,
                                     :LINEBATCHID, :WALKTO, :ISTRANSFER, :MOVETO, :SHOPID,
                                     IIF(:LINEBILL = :RENEWBILL, 1, 0), :IOCOUNT, :IOROWID, :IOROWBATCH, :IOROWQTY,
                                     :IOROWPRICE, :IOROWCOST, :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY,
                                     :STOCKABOVECOST, :STOCKDIRTY, :FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST,
                                     :FIRSTLAYERDATE, :FIRSTLAYERABOVEQTY, :FIRSTLAYERABOVECOST, :FIRSTLAYERKNOWN,
                                     :FIRSTLAYERDIRTY, :FIRSTLAYERECC, :FIRSTLAYERBOUND, :OLDESTOPEN, :UNLAYERED)
        RETURNING_VALUES :NEWCOSTSUM, :RENEWED, :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY, :STOCKABOVECOST,
                         :STOCKDIRTY, :FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST, :FIRSTLAYERDATE,
                         :FIRSTLAYERABOVEQTY, :FIRSTLAYERABOVECOST, :FIRSTLAYERKNOWN, :FIRSTLAYERDIRTY,
                         :FIRSTLAYERECC, :FIRSTLAYERBOUND, :OLDESTOPEN, :UNLAYERED;
      IF (RENEWED = 1) THEN
        RENEWBILL = LINEBILL;
    END

    /* ============================ [6] the line's figures written back */
    COSTDIFF = NEWCOSTSUM - OLDCOSTSUM;
    IF (COSTDIFF <> 0) THEN
      EXECUTE PROCEDURE P_REPLAYWRITEBACK(:LINEBILL, :LINEID, :LINEQTY, :NEWCOSTSUM, :COSTDIFF, :TYPECODE, :SHOPID,
                                          IIF(:ISTRANSFER = 1 AND COALESCE(:REDSOURCEBILL, 0) > 0
                                              AND :REDSOURCELINE IS NOT NULL, 1, 0));
  END
  /* ======================================================= [7] the end */
  IF (SINGLESTORE IS NOT NULL) THEN
    CLOSE SINGLEIO;
  ELSE
    CLOSE GATHEREDLINES;
  EXECUTE PROCEDURE P_REPLAYLEAVESTORE(:AGOODSID, :WALKSTORE, :STOCKQTY, :STOCKCOST, :STOCKPRICE, :STOCKABOVEQTY,
                                       :STOCKABOVECOST, :STOCKDIRTY, :FIRSTLAYERID, :FIRSTLAYERQTY, :FIRSTLAYERCOST,
                                       :FIRSTLAYERABOVEQTY, :FIRSTLAYERABOVECOST, :FIRSTLAYERDIRTY, :OLDESTOPEN,
                                       :UNLAYERED)
    RETURNING_VALUES :FIRSTLAYERDIRTY;
  EXECUTE PROCEDURE P_REPLAYEND(:AGOODSID);
END^

/* The goods of a bill's lines that have agency movements in the shop
   ASHOPID of bills counting after it (dated after AFROM, the bill's date,
   or on it with a greater id): a back-dated bill computes them again
   (P_AGENCYREWIND, P_AGENCYREPLAY). */
CREATE PROCEDURE P_AGENCYAFTERBILL (ABILLID BIGINT, ASHOPID BIGINT, AFROM TIMESTAMP)
RETURNS (GOODSID BIGINT)
AS
DECLARE AFTERORDER BIGINT;
BEGIN
  AFTERORDER = F_BILLORDER(ABILLID);
  FOR SELECT DISTINCT D.BASEGOODSID FROM BILLDETAIL D
      WHERE D.BILL_ID = :ABILLID AND D.BASEGOODSID IS NOT NULL
      INTO :GOODSID DO
    IF (EXISTS (SELECT 1 FROM ANGENCYSTOCKIO IO
                  JOIN BILL B ON B.ID_ = IO.BILL_ID
                  LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
                  WHERE IO.GOODSID = :GOODSID AND B.BILLDATE >= :AFROM
                    AND (B.BILLDATE > :AFROM OR COALESCE(B.POSTORDER, B.ID_) > :AFTERORDER)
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
DECLARE AFTERORDER BIGINT;
BEGIN
  AFTERORDER = F_BILLORDER(AAFTERBILL);
  FOR SELECT IO.PARTNERID, IO.ANGENCYTYPE, SUM(COALESCE(IO.QTY, 0)), SUM(COALESCE(IO.MONEY, 0)),
             SUM(COALESCE(IO.COSTSUM, 0))
      FROM ANGENCYSTOCKIO IO
      JOIN BILL B ON B.ID_ = IO.BILL_ID
      LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
      WHERE IO.GOODSID = :AGOODSID AND B.BILLDATE >= :AFROM
        AND (B.BILLDATE > :AFROM OR COALESCE(B.POSTORDER, B.ID_) > :AFTERORDER)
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
DECLARE AFTERORDER BIGINT;
BEGIN
  AFTERORDER = F_BILLORDER(AAFTERBILL);
  SELECT NAME_ FROM GOODS WHERE ID_ = :AGOODSID INTO :GNAME;
  FOR SELECT IO.ID_, IO.BILL_ID, IO.BILLDETAIL_ID, IO.PARTNERID, IO.ANGENCYTYPE, COALESCE(IO.QTY, 0),
             COALESCE(IO.MONEY, 0), COALESCE(IO.COSTSUM, 0), B.SPECIAL_ID, UPPER(TRIM(T.CODE_))
      FROM ANGENCYSTOCKIO IO
      JOIN BILL B ON B.ID_ = IO.BILL_ID
      LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
      WHERE IO.GOODSID = :AGOODSID AND B.BILLDATE >= :AFROM
        AND (B.BILLDATE > :AFROM OR COALESCE(B.POSTORDER, B.ID_) > :AFTERORDER)
        AND COALESCE(B.SRCSHOP_ID, T.SHOP_ID, 2) = :ASHOPID
      ORDER BY B.BILLDATE, COALESCE(B.POSTORDER, B.ID_), IO.ID_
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
DECLARE AFTERORDER BIGINT;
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
  AFTERORDER = F_BILLORDER(AAFTERBILL);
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
        AND IO.BILLDATE >= :AFROM AND (IO.BILLDATE > :AFROM OR IO.BILLORDER > :AFTERORDER) AND IO.QTY < 0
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
   after AFROM, the bill's date, or on it of a bill posted after it,
   F_BILLORDER). */
CREATE PROCEDURE P_MOVEDAFTERBILL (ABILLID BIGINT, ADESTSTOREHOUSEID BIGINT, ASRCSTOREHOUSEID BIGINT,
  AISMOVE SMALLINT, AFROM TIMESTAMP)
RETURNS (GOODSID BIGINT, STOREHOUSEID BIGINT)
AS
DECLARE AFTERORDER BIGINT;
BEGIN
  AFTERORDER = F_BILLORDER(ABILLID);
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
                  AND BILLDATE >= :AFROM AND (BILLDATE > :AFROM OR BILLORDER > :AFTERORDER))) THEN
      SUSPEND;
END^

SET TERM ; ^

COMMIT;
