/*
 * Retail: the codes of retail bills per terminal and day, the prices a
 * point of sale charges a goods for a card, and the score a VIP card earns
 * by a retail bill (retail bills post by the rules of BILLPOSTRULE, as
 * sales and sale returns do).
 */

/* The running numbers of retail bill codes: one row per code stem (the
   bill type's prefix, the terminal's code and the day), so that each
   terminal counts apart every day, sales and returns apart. */
CREATE TABLE RETAILCODECOUNTER (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODESTEM     VARCHAR(160) NOT NULL,
  POSID        T_ID,
  ISRETURN     T_FLAG,
  CODEDATE     DATE,
  CURNUMBER    INTEGER NOT NULL,
  CONSTRAINT PK_RETAILCODECOUNTER PRIMARY KEY (ID_),
  CONSTRAINT UNQ_RETAILCODECOUNTER_STEM UNIQUE (CODESTEM)
);

COMMIT;

SET TERM ^ ;

/* The next code of a retail sale (AISRETURN 0) or return (1) of the
   terminal APOSID: the bill type's prefix, the terminal's code (its id
   when it has none), the day and a running number of four digits at
   least, "LS01-20121203-0001". Each stem counts from 1 in
   RETAILCODECOUNTER, written in an autonomous transaction: the caller's
   transaction never holds the counter, a caller that rolls back leaves a
   gap and never a code given twice, and terminals that take codes at once
   never wait for each other's transactions. Two sessions at one terminal
   that meet on the counter row take their turn and try again; a code a
   bill already has is passed over. One row, ARETAILCODE empty when no
   code can be made (the terminal or the bill type does not exist). */
CREATE PROCEDURE P_NEW_RETAILBILLCODE (APOSID BIGINT, AISRETURN INTEGER)
RETURNS (ARETAILCODE VARCHAR(200))
AS
DECLARE POSCODE VARCHAR(60);
DECLARE PREFIX VARCHAR(20);
DECLARE STEM VARCHAR(160);
DECLARE D DATE;
DECLARE N INTEGER;
DECLARE TRIES INTEGER = 0;
BEGIN
  ARETAILCODE = '';
  D = CURRENT_DATE;
  POSCODE = NULL;
  SELECT COALESCE(NULLIF(TRIM(CODE_), ''), CAST(ID_ AS VARCHAR(20))) FROM POS WHERE ID_ = :APOSID
    INTO :POSCODE;
  PREFIX = NULL;
  SELECT FIRST 1 COALESCE(TRIM(PREFIX), '') FROM BILLTYPE
    WHERE UPPER(TRIM(CODE_)) = IIF(COALESCE(:AISRETURN, 0) = 0, 'RETAIL', 'RETAILRETURN')
    ORDER BY ID_
    INTO :PREFIX;
  IF (POSCODE IS NULL OR PREFIX IS NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  STEM = PREFIX || POSCODE || '-' || EXTRACT(YEAR FROM D) || LPAD(EXTRACT(MONTH FROM D), 2, '0')
         || LPAD(EXTRACT(DAY FROM D), 2, '0') || '-';
  WHILE (TRIES < 100) DO
  BEGIN
    TRIES = TRIES + 1;
    N = NULL;
    IN AUTONOMOUS TRANSACTION DO
    BEGIN
      UPDATE RETAILCODECOUNTER SET CURNUMBER = CURNUMBER + 1, MD_ = CURRENT_TIMESTAMP
        WHERE CODESTEM = :STEM
        RETURNING CURNUMBER INTO :N;
      IF (ROW_COUNT = 0) THEN
        INSERT INTO RETAILCODECOUNTER (ID_, CD_, MD_, CODESTEM, POSID, ISRETURN, CODEDATE, CURNUMBER)
          VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, :STEM, :APOSID,
                  IIF(COALESCE(:AISRETURN, 0) = 0, 0, 1), :D, 1)
          RETURNING CURNUMBER INTO :N;
      /* Another taker of the stem got there first: its turn, then ours. */
      WHEN GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK, GDSCODE LOCK_CONFLICT, GDSCODE UNIQUE_KEY_VIOLATION DO
        N = NULL;
    END
    IF (N IS NOT NULL) THEN
    BEGIN
      ARETAILCODE = STEM || LPAD(N, 4, '0');
      IF (NOT EXISTS (SELECT 1 FROM BILL WHERE CODE_ = :ARETAILCODE)) THEN
        LEAVE;
      ARETAILCODE = '';
    END
  END
  SUSPEND;
END^

/* What a point of sale charges for the goods GOODSID in the shop SHOPID
   at the store house STOREHOUSEID to the holder of the card CARDID; a null
   shop or store house means any. One row, none for goods that do not
   exist:
   - RETAILPRICE: the shop's retail price (price kind 6); with any shop the
     one of the lowest shop id that has it; 0 without one;
   - VIPPRICE: the shop's member price (kind 5), the retail price without
     one;
   - DISCOUNTRATE: the discount (percent) of the class of a card that is
     valid today (no validity date, or today or later), 100 without one;
   - PROMOTIONPRICE: the retail promotion of the goods that wins by the
     shared rule P_PROMOTIONSINFORCE (kind 1, now; rows for card holders
     only with a valid card): its price, or the retail price times its
     discount, 0 without one; with any store house the lowest of those
     that win at the store houses and for none;
   - PRICETYPE: which of them the sale takes, the lowest that applies (on
     a tie the lower number): 0 the retail price, 1 the member price and 2
     the retail price after the card's discount (both only with a valid
     card), 3 the promotion price. */
CREATE PROCEDURE P_GETRETAILPRICEINFO (SHOPID BIGINT, STOREHOUSEID BIGINT, GOODSID BIGINT, CARDID BIGINT)
RETURNS (RETAILPRICE DOUBLE PRECISION, VIPPRICE DOUBLE PRECISION, DISCOUNTRATE DOUBLE PRECISION,
         PROMOTIONPRICE DOUBLE PRECISION, PRICETYPE INTEGER)
AS
DECLARE VALIDCARD SMALLINT = 0;
DECLARE CLASSRATE DOUBLE PRECISION;
DECLARE STORE BIGINT;
DECLARE PPRICE NUMERIC(18, 4);
DECLARE PDISC NUMERIC(18, 4);
DECLARE CANDIDATE DOUBLE PRECISION;
DECLARE BEST DOUBLE PRECISION;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM GOODS WHERE ID_ = :GOODSID)) THEN
    EXIT;
  RETAILPRICE = NULL;
  SELECT FIRST 1 PRICE FROM GOODSPRICES
    WHERE GOODSID = :GOODSID AND PRICEID = 6 AND (:SHOPID IS NULL OR SHOPID = :SHOPID)
    ORDER BY SHOPID
    INTO :RETAILPRICE;
  RETAILPRICE = COALESCE(RETAILPRICE, 0);
  VIPPRICE = NULL;
  SELECT FIRST 1 PRICE FROM GOODSPRICES
    WHERE GOODSID = :GOODSID AND PRICEID = 5 AND (:SHOPID IS NULL OR SHOPID = :SHOPID)
    ORDER BY SHOPID
    INTO :VIPPRICE;
  VIPPRICE = COALESCE(VIPPRICE, RETAILPRICE);

  SELECT 1, COALESCE(NULLIF(C.DISCOUNTRATE, 0), 100)
    FROM VIPCARD V LEFT JOIN VIPCARDCLASS C ON C.ID_ = V.VIPCARDCLASS_ID
    WHERE V.ID_ = :CARDID AND (V.VALIDITYDATE IS NULL OR CAST(V.VALIDITYDATE AS DATE) >= CURRENT_DATE)
    INTO :VALIDCARD, :CLASSRATE;
  DISCOUNTRATE = IIF(VALIDCARD = 1, CLASSRATE, 100);

  PROMOTIONPRICE = 0;
  FOR SELECT ID_ FROM STOREHOUSE WHERE :STOREHOUSEID IS NULL
      UNION ALL SELECT CAST(:STOREHOUSEID AS BIGINT) FROM RDB$DATABASE
      INTO :STORE DO
  BEGIN
    PPRICE = NULL;
    PDISC = NULL;
    SELECT FIRST 1 PRICE, DISCOUNT
      FROM P_PROMOTIONSINFORCE(:GOODSID, :SHOPID, :STORE, NULL, 1, NULL, :VALIDCARD)
      INTO :PPRICE, :PDISC;
    CANDIDATE = IIF(COALESCE(PPRICE, 0) > 0, PPRICE,
                    IIF(COALESCE(PDISC, 0) > 0, ROUND(RETAILPRICE * PDISC / 100, 4), 0));
    IF (CANDIDATE > 0 AND (PROMOTIONPRICE = 0 OR CANDIDATE < PROMOTIONPRICE)) THEN
      PROMOTIONPRICE = CANDIDATE;
  END

  PRICETYPE = 0;
  BEST = RETAILPRICE;
  IF (VALIDCARD = 1 AND VIPPRICE < BEST) THEN
  BEGIN
    PRICETYPE = 1;
    BEST = VIPPRICE;
  END
  IF (VALIDCARD = 1 AND DISCOUNTRATE < 100 AND ROUND(RETAILPRICE * DISCOUNTRATE / 100, 4) < BEST) THEN
  BEGIN
    PRICETYPE = 2;
    BEST = ROUND(RETAILPRICE * DISCOUNTRATE / 100, 4);
  END
  IF (PROMOTIONPRICE > 0 AND PROMOTIONPRICE < BEST) THEN
    PRICETYPE = 3;
  SUSPEND;
END^

/* The score the VIP card of the posted retail bill ABILLID earns by it,
   by the rule of the card's class, given through P_DEALWITHVIPSCORE (by
   AOPERATORID) and kept in BILL.VIPSCORE. Nothing for a bill without a
   card, a card whose class does not score (CANSCORE other than 1) or a
   class without a money standard.
   - The money counted, always from the lines (the head's TOTALMONEY is
     not read; posting spread the money given up over them):
     GOODSSCORETYPE 0 the money of the lines; 1 the money of the lines not
     sold at a promotion price or discount.
   - The score: SCORETYPE 0 SCORESTANDARD points for every whole
     MONEYSTANDARD of money; 1 in proportion, to two places.
   - A retail return takes the score back (negative). A return names no
     sale, so the card's standing sales and returns are counted together:
     all its returns take back the score its sales gave in proportion to
     the money returned of theirs (rounded as the class scores: whole
     standards, or two places), and money returned beyond theirs by the
     rule; this one takes what the earlier returns have not taken yet,
     never a score given. Goods returned in parts take back what they
     gave, whatever the parts. */
CREATE PROCEDURE P_RETAIL_VIPSCORE (ABILLID BIGINT, AOPERATORID BIGINT)
AS
DECLARE CARDID BIGINT;
DECLARE TCODE VARCHAR(60);
DECLARE BILLMONEY DOUBLE PRECISION;
DECLARE CANSCORE SMALLINT;
DECLARE SCORETYPE SMALLINT;
DECLARE GOODSSCORETYPE SMALLINT;
DECLARE MONEYSTANDARD DOUBLE PRECISION;
DECLARE SCORESTANDARD DOUBLE PRECISION;
DECLARE MONEY DOUBLE PRECISION;
DECLARE SALESMONEY DOUBLE PRECISION = 0;
DECLARE GIVEN DOUBLE PRECISION = 0;
DECLARE TAKEN DOUBLE PRECISION = 0;
DECLARE SHARE DOUBLE PRECISION = 0;
DECLARE SCORE DOUBLE PRECISION;
BEGIN
  CARDID = NULL;
  SELECT B.CARD_ID, UPPER(TRIM(T.CODE_))
    FROM BILL B LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID
    WHERE B.ID_ = :ABILLID
    INTO :CARDID, :TCODE;
  IF (COALESCE(CARDID, 0) <= 0) THEN
    EXIT;
  CANSCORE = NULL;
  SELECT COALESCE(C.CANSCORE, 0), COALESCE(C.SCORETYPE, 0), COALESCE(C.GOODSSCORETYPE, 0),
         COALESCE(C.MONEYSTANDARD, 0), COALESCE(C.SCORESTANDARD, 0)
    FROM VIPCARD V JOIN VIPCARDCLASS C ON C.ID_ = V.VIPCARDCLASS_ID
    WHERE V.ID_ = :CARDID
    INTO :CANSCORE, :SCORETYPE, :GOODSSCORETYPE, :MONEYSTANDARD, :SCORESTANDARD;
  IF (COALESCE(CANSCORE, 0) <> 1 OR MONEYSTANDARD <= 0) THEN
    EXIT;
  SELECT ABS(COALESCE(SUM(TOTALMONEY), 0)) FROM BILLDETAIL WHERE BILL_ID = :ABILLID INTO :BILLMONEY;
  /* The money scored: this sale's; for a return, that of the card's
     standing sales and of its standing returns, this one included. */
  SELECT ABS(COALESCE(SUM(IIF(B.BILLTYPE_ID = 1670, D.TOTALMONEY, 0)), 0)),
         ABS(COALESCE(SUM(IIF(B.BILLTYPE_ID = 1671 OR B.ID_ = :ABILLID, D.TOTALMONEY, 0)), 0))
    FROM BILL B JOIN BILLDETAIL D ON D.BILL_ID = B.ID_
    WHERE (B.ID_ = :ABILLID
           OR (:TCODE = 'RETAILRETURN' AND B.CARD_ID = :CARDID AND B.BILLTYPE_ID IN (1670, 1671)
               AND B.BILLSTATUS = 1 AND COALESCE(B.SPECIAL_ID, 0) IN (0, B.ID_)))
      AND (:GOODSSCORETYPE <> 1
           OR (COALESCE(D.ISPROMOTIONPRICE, 0) = 0 AND COALESCE(D.ISPROMOTIONDISCOUNT, 0) = 0))
    INTO :SALESMONEY, :MONEY;
  IF (TCODE = 'RETAILRETURN') THEN
  BEGIN
    /* What the card's sales gave and its other returns took. */
    SELECT COALESCE(SUM(IIF(BILLTYPE_ID = 1670, VIPSCORE, 0)), 0),
           -COALESCE(SUM(IIF(BILLTYPE_ID = 1671 AND ID_ <> :ABILLID, VIPSCORE, 0)), 0)
      FROM BILL
      WHERE CARD_ID = :CARDID AND BILLTYPE_ID IN (1670, 1671) AND BILLSTATUS = 1
        AND COALESCE(SPECIAL_ID, 0) IN (0, ID_)
      INTO :GIVEN, :TAKEN;
    /* The sales' score in proportion to the money returned of theirs,
       rounded as the class scores (whole standards, or two places). */
    IF (SALESMONEY > 0) THEN
      SHARE = GIVEN * MINVALUE(MONEY, SALESMONEY) / SALESMONEY;
    SHARE = IIF(SCORETYPE = 0 AND SCORESTANDARD > 0, ROUND(SHARE / SCORESTANDARD) * SCORESTANDARD, ROUND(SHARE, 2));
    /* Money returned beyond the sales' money is scored as it stands. */
    MONEY = MAXVALUE(MONEY - SALESMONEY, 0);
  END
  IF (SCORETYPE = 0) THEN
    SCORE = FLOOR(MONEY / MONEYSTANDARD + 0.0000001) * SCORESTANDARD;
  ELSE
    SCORE = ROUND(MONEY / MONEYSTANDARD * SCORESTANDARD, 2);
  /* A return takes its share, less what the card's other returns took. */
  IF (TCODE = 'RETAILRETURN') THEN
    SCORE = -MAXVALUE(SHARE + SCORE - TAKEN, 0);
  IF (SCORE = 0) THEN
    EXIT;
  EXECUTE PROCEDURE P_DEALWITHVIPSCORE(:CARDID, :ABILLID, :SCORE, :AOPERATORID, :BILLMONEY, '零售积分');
  UPDATE BILL SET VIPSCORE = :SCORE WHERE ID_ = :ABILLID;
END^

SET TERM ; ^

COMMIT;
