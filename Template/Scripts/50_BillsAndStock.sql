/*
 * Bills and stock: bill types with their numbering rules, bills with their
 * lines, payments, extra rows, serial numbers and attachments; stock per
 * store house, stock batches, serial numbers in stock, the stock movements
 * of posted bills, stock held on agency (consignment), and the split
 * templates.
 *
 * BILL.BILLSTATUS: 0 editable, 1 posted, 2 red-worded (reversed), 3 a
 * hung-up retail sale. A red-word copy of a bill carries in SPECIAL_ID the
 * bill it reverses. BILLDETAIL.INOUT is the direction of a line: 1 goods
 * come in, -1 goods go out.
 *
 * The rows that belong to a bill (lines, payments, extra row, serial
 * numbers) carry no foreign key to BILL: the server applies the changes of
 * a bill table by table in a fixed order, and the profile upgrade removes
 * extra rows left without their bill.
 */

/* Kinds of bills and the rule for their codes: PREFIX + DELIMITER1 + the
   bill date formatted with DATAFORMAT + DELIMITER2 + the running number
   padded to the length of NUMBERFORMAT. "无" in DATAFORMAT or a delimiter
   means none. RESETMODE: when the running number starts again at 1
   (0 never, 1 every day, 2 every month, 3 every year). CURNUMBER is the
   last number handed out. CODE_ is kept in upper case; the server compares
   it without regard to case. */
CREATE TABLE BILLTYPE (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE NOT NULL,
  PREFIX       VARCHAR(20) NOT NULL,
  DATAFORMAT   VARCHAR(40),
  NUMBERFORMAT VARCHAR(20),
  RESETMODE    T_FLAG,
  DELIMITER1   VARCHAR(10),
  DELIMITER2   VARCHAR(10),
  CURNUMBER    INTEGER DEFAULT 0,
  LASTGETNUMBERDATETIME TIMESTAMP,
  LASTGETNUMBERBILLID T_ID,
  SHOP_ID      T_ID,
  CONSTRAINT PK_BILLTYPE PRIMARY KEY (ID_)
);
CREATE INDEX IDX_BILLTYPE_CODE ON BILLTYPE (CODE_);

/* The code counters of bill types in the shops other than the type's own
   (BILLTYPE.SHOP_ID, whose counter is the type's row): the same CURNUMBER,
   LASTGETNUMBERDATETIME and LASTGETNUMBERBILLID, one row per type and
   shop, made when the shop takes its first code of the type. */
CREATE TABLE BILLCODECOUNTER (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BILLTYPE_ID  T_ID NOT NULL,
  SHOP_ID      T_ID NOT NULL,
  CURNUMBER    INTEGER DEFAULT 0,
  LASTGETNUMBERDATETIME TIMESTAMP,
  LASTGETNUMBERBILLID T_ID,
  CONSTRAINT PK_BILLCODECOUNTER PRIMARY KEY (ID_),
  CONSTRAINT UQ_BILLCODECOUNTER UNIQUE (BILLTYPE_ID, SHOP_ID)
);

/* Bill headers. SRCSHOP_ID is the shop of the bill; SRCSTOREHOUSE_ID and
   DESTSTOREHOUSE_ID the store houses goods leave and enter; REFBILL_ID
   the bill it was made from and REFORDERBILL_ID the order (or repair-in
   line) it fulfils; CARD_ID the VIP card of a retail sale; POSID the point
   of sale. LEFTMONEY is the money still open, CURMONEY the money paid with
   the bill itself. REFCOMPLETED (orders: completed) and FORCESTOPED
   (orders: stopped by hand). POSTORDER is the bill's place among the bills
   of its date and time, given when it is posted (an id drawn then, after
   every id handed out before): bills of one moment count in the order they
   were posted, so that a bill posted now, dated now, comes after the bills
   of the same moment posted before it whatever their ids; null before
   posting, and on bills posted before it was kept (they count by their
   ids, BILLORDER below). */
CREATE TABLE BILL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODE_        VARCHAR(200),
  CUSTOMCODE   VARCHAR(40),
  BILLNO       BIGINT,
  BILLDATE     TIMESTAMP,
  BILLTYPE_ID  T_ID NOT NULL,
  SRCSHOP_ID   T_ID,
  SRCSTOREHOUSE_ID T_ID,
  DESTSHOP_ID  T_ID,
  DESTSTOREHOUSE_ID T_ID,
  REFBILL_ID   T_ID,
  CARD_ID      T_ID,
  BILLMAKER_ID T_ID,
  OPERATOR_ID  T_ID,
  AUDITOR_ID   T_ID,
  SPECIAL_ID   T_ID,
  VENDOR_ID    T_ID,
  CUSTOMER_ID  T_ID,
  PARTNER_ID   T_ID,
  ACCOUNT_ID   T_ID,
  MATERIALFLOWCOMPANY_ID T_ID,
  BILLSTATUS   T_FLAG NOT NULL,
  DISCRATE     T_RATE,
  TAXRATE      T_RATE,
  TOTALMONEY   T_FLOAT DEFAULT 0,
  GIVEUPMONEY  T_FLOAT DEFAULT 0,
  LEFTMONEY    T_FLOAT DEFAULT 0,
  LEFTMATERIALFLOWMONEY T_FLOAT DEFAULT 0,
  CURMONEY     T_FLOAT DEFAULT 0,
  MATERIALFLOWMONEY T_FLOAT DEFAULT 0,
  TAXMONEY     T_FLOAT DEFAULT 0,
  MOVEMODE     T_FLAG,
  REFCOMPLETED T_FLAG,
  HOPEDATE     TIMESTAMP,
  COSTSUM      T_FLOAT,
  FORCESTOPED  T_FLAG,
  REFORDERBILL_ID T_ID,
  POSID        T_ID,
  VIPSCORE     T_FLOAT,
  HANDLEFEE    T_FLOAT,
  ISCHECKED    T_FLAG,
  REMARK       T_REMARK,
  REMARK2      T_REMARK,
  LINKMAN      VARCHAR(100),
  LINKTEL      T_SHORTTEXT,
  LINKADDR     T_TEXT,
  REPAIRTYPE   T_FLAG,
  TOTALMONEY1  T_FLOAT,
  STOREDMONEY  T_FLOAT,
  MISSION      VARCHAR(400),
  POSTORDER    BIGINT,
  CONSTRAINT PK_BILL PRIMARY KEY (ID_)
);
CREATE INDEX IDX_BILL_TYPE ON BILL (BILLTYPE_ID, BILLSTATUS);
CREATE INDEX IDX_BILL_DATE ON BILL (BILLDATE);
CREATE INDEX IDX_BILL_CODE ON BILL (CODE_);
CREATE INDEX IDX_BILL_PARTNER ON BILL (PARTNER_ID);
CREATE INDEX IDX_BILL_REFBILL ON BILL (REFBILL_ID);
CREATE INDEX IDX_BILL_SPECIAL ON BILL (SPECIAL_ID);

/* Bill lines. Quantities: QTY the line's quantity in the line's unit
   (GOODSRATE base units each), QTY2 the part already delivered against an
   order, QTY3 the part still open; HELPQTY the quantity in the goods'
   auxiliary unit. PRICE the price, DISCRATE the discount in percent,
   DISCPRICE the discounted price, TAXPRICE and TAX with tax, TOTALMONEY
   the line's amount; COSTPRICE the cost price per line unit. The repair
   columns (ERRORDESC, SUGGEST, REPAIRTYPE, INVOICE, BUYDATE, WARRANTY,
   REPAIRMAN_ID, PRIORITY, WARRANTTYPE, REPLACEGOODSID) describe an item
   taken in for repair. */
CREATE TABLE BILLDETAIL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODE_        VARCHAR(200),
  GOODSINPUT   VARCHAR(40),
  BILL_ID      T_ID NOT NULL,
  REFBILL_ID   T_ID,
  DESTSTOREHOUSE_ID T_ID,
  SRCSTOREHOUSE_ID T_ID,
  ACCOUNT_ID   T_ID,
  PARTNER_ID   T_ID,
  GOODS_ID     T_ID,
  BASEGOODSID  T_ID,
  GOODSRATE    T_RATE,
  TAXRATE      T_RATE,
  TAXPRICE     T_PRICE,
  TAX          T_FLOAT,
  DISCRATE     T_RATE,
  DISCPRICE    T_PRICE,
  QTY          T_QTY,
  QTY2         T_QTY,
  QTY3         T_QTY,
  COSTPRICE    T_PRICE,
  COSTPRICE2   T_PRICE,
  COSTPRICE3   T_PRICE,
  PRICE        T_PRICE,
  PRICE2       T_PRICE,
  PRICE3       T_PRICE,
  RETAILPRICE  T_PRICE,
  RETAILSUM    T_FLOAT,
  TOTALMONEY   T_FLOAT,
  TOTALMONEY2  T_FLOAT,
  TOTALMONEY3  T_FLOAT,
  INOUT        T_FLAG,
  SELECTED     T_FLAG,
  BILLTYPE_ID  T_ID,
  OLDID        T_ID,
  OLDSEQUENCECODE VARCHAR(200),
  NEWSEQUENCECODE VARCHAR(200),
  ISPROMOTIONPRICE T_FLAG,
  ISPROMOTIONDISCOUNT T_FLAG,
  FACTORYID    T_ID,
  AREA         VARCHAR(400),
  BATCH_CODE   VARCHAR(200),
  MADE_DATE    TIMESTAMP,
  OVER_DATE    TIMESTAMP,
  BATCH_ID     T_ID,
  COSTECC      T_FLAG,
  BATCHED_COSTSUM T_FLOAT,
  POSINDEX     BIGINT,
  REMARK       T_REMARK,
  REMARK1      T_REMARK,
  REMARK2      T_REMARK,
  REMARK3      T_REMARK,
  REMARK4      T_REMARK,
  MULTIUNITDESCRIPT VARCHAR(2000),
  MULTIUNITQTY VARCHAR(2000),
  TEMPLETEID   T_ID,
  ISCHECKED    T_FLAG,
  HELPQTY      T_QTY,
  HELPQTY2     T_QTY,
  HELPQTY3     T_QTY,
  REPLACEGOODSID T_ID,
  ERRORDESC    VARCHAR(2000),
  SUGGEST      VARCHAR(2000),
  REPAIRTYPE   T_FLAG,
  INVOICE      VARCHAR(200),
  BUYDATE      TIMESTAMP,
  WARRANTY     INTEGER,
  REPAIRMAN_ID T_ID,
  PRIORITY     T_FLAG,
  WARRANTTYPE  T_FLAG,
  REFBILLDETAIL_ID T_ID,
  CONSTRAINT PK_BILLDETAIL PRIMARY KEY (ID_),
  CONSTRAINT FK_BILLDETAIL_GOODS FOREIGN KEY (GOODS_ID) REFERENCES GOODS (ID_)
);
CREATE INDEX IDX_BILLDETAIL_BILL ON BILLDETAIL (BILL_ID, POSINDEX);
CREATE INDEX IDX_BILLDETAIL_BASEGOODS ON BILLDETAIL (BASEGOODSID);

/* Payments of a bill, one row per payment type. */
CREATE TABLE BILLPAYMENT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BILL_ID      T_ID NOT NULL,
  PAYMENTTYPE_ID T_ID,
  MONEY        T_FLOAT,
  CONSTRAINT PK_BILLPAYMENT PRIMARY KEY (ID_)
);
CREATE INDEX IDX_BILLPAYMENT_BILL ON BILLPAYMENT (BILL_ID);

/* The partner's balance as printed on a bill. */
CREATE TABLE BILLEXTRA (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BILL_ID      T_ID NOT NULL,
  CURRENTREMAIN T_FLOAT,
  CURRENTPAY   T_FLOAT,
  CURRENTRECEIVE T_FLOAT,
  CONSTRAINT PK_BILLEXTRA PRIMARY KEY (ID_)
);
CREATE INDEX IDX_BILLEXTRA_BILL ON BILLEXTRA (BILL_ID);

/* Serial numbers of the items of a bill line. ISNEW marks a number that
   enters the stock with the bill; OLDID the row it was copied from. */
CREATE TABLE SEQUENCEDETAIL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID,
  BILLID       T_ID NOT NULL,
  BILLDETAILID T_ID,
  SEQUENCECODE VARCHAR(200) NOT NULL,
  REMARK       T_REMARK,
  SELECTED     T_FLAG,
  BATCH_ID     T_ID,
  ISNEW        T_FLAG,
  OLDID        T_ID,
  STOREHOUSEID T_ID,
  CONSTRAINT PK_SEQUENCEDETAIL PRIMARY KEY (ID_)
);
CREATE INDEX IDX_SEQUENCEDETAIL_BILL ON SEQUENCEDETAIL (BILLID);
CREATE INDEX IDX_SEQUENCEDETAIL_DETAIL ON SEQUENCEDETAIL (BILLDETAILID);
CREATE INDEX IDX_SEQUENCEDETAIL_CODE ON SEQUENCEDETAIL (SEQUENCECODE);

/* Serial-numbered items in stock (base goods). */
CREATE TABLE SEQUENCESTOCK (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  STOREHOUSEID T_ID,
  GOODSID      T_ID NOT NULL,
  SEQUENCECODE VARCHAR(200) NOT NULL,
  REMARK       T_REMARK,
  BATCH_ID     T_ID,
  CONSTRAINT PK_SEQUENCESTOCK PRIMARY KEY (ID_)
);
CREATE INDEX IDX_SEQUENCESTOCK_GOODS ON SEQUENCESTOCK (GOODSID, SEQUENCECODE);

/* Stock of a base goods in a store house, in base units: opening stock
   (INI...) and current stock with its cost (COSTSUM = QTY * COSTPRICE). */
CREATE TABLE STOCK (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODE_        T_CODE,
  STOREHOUSE_ID T_ID NOT NULL,
  GOODSID      T_ID NOT NULL,
  INIQTY       T_QTY DEFAULT 0,
  INICOSTPRICE T_PRICE DEFAULT 0,
  INICOSTSUM   T_FLOAT DEFAULT 0,
  INIHELPQTY   T_QTY DEFAULT 0,
  QTY          T_QTY DEFAULT 0,
  COSTPRICE    T_PRICE DEFAULT 0,
  COSTSUM      T_FLOAT DEFAULT 0,
  HELPQTY      T_QTY DEFAULT 0,
  LAYERQTY     T_QTY DEFAULT 0,
  CONSTRAINT PK_STOCK PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_STOCK UNIQUE (GOODSID, STOREHOUSE_ID)
);

/* Stock of a base goods per batch (lot) in a store house, in base units,
   with the batch's origin: area, batch code, dates of manufacture and
   expiry, factory, the partner it was bought from and when. */
CREATE TABLE STOCK_BATCH (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID NOT NULL,
  STOREHOUSE_ID T_ID NOT NULL,
  INIQTY       T_QTY DEFAULT 0,
  INICOSTPRICE T_PRICE DEFAULT 0,
  INICOSTSUM   T_FLOAT DEFAULT 0,
  INIHELPQTY   T_QTY DEFAULT 0,
  QTY          T_QTY DEFAULT 0,
  COSTPRICE    T_PRICE DEFAULT 0,
  COSTSUM      T_FLOAT DEFAULT 0,
  HELPQTY      T_QTY DEFAULT 0,
  AREA         VARCHAR(400),
  BATCH_CODE   VARCHAR(200),
  MADE_DATE    TIMESTAMP,
  OVER_DATE    TIMESTAMP,
  FACTORYID    T_ID,
  PARTNER_ID   T_ID,
  BUYDATE      TIMESTAMP,
  HOLDSGOODS   T_FLAG,
  BILL_ID      T_ID,
  HOLDSCHANGES T_ID,
  BILLORDER    BIGINT,
  BILLDETAIL_ID T_ID,
  LINEORDER    BIGINT,
  LINEKEY      BIGINT,
  CONSTRAINT PK_STOCK_BATCH PRIMARY KEY (ID_)
);
/* The layers of a goods in a store house that hold goods (HOLDSGOODS 1),
   in the order goods leave them: by their dates, layers of one date by
   the place of the bill whose line made them among the bills of that
   moment (BILLORDER: the bill's POSTORDER, else its id; none for opening
   stock), then by the place of that line in its bill (LINEORDER, LINEKEY:
   as its movements carry it, see STOCKIO) and then the order they were
   made in, so that the order is the movements' (IDX_STOCKIO_GOODS) and
   not the order a recompute happened to write them in: a recompute that
   makes the layer of a bill's first line again (goods a transfer brings
   now fill a shortfall first) leaves it before the layers of the bill's
   later lines, as posting made it. Posting walks them along these
   instead of sorting them, and passes none of the emptied layers, which
   stay as long as the goods are kept. HOLDSCHANGES, last, only keeps the
   key of a layer from ever coming back to one it had (see the trigger). */
CREATE INDEX IDX_STOCK_BATCH_GOODS ON STOCK_BATCH (GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER, LINEORDER,
  LINEKEY, ID_, HOLDSCHANGES);
CREATE DESCENDING INDEX IDX_STOCK_BATCH_GOODSDESC ON STOCK_BATCH (GOODSID, STOREHOUSE_ID, HOLDSGOODS, BUYDATE, BILLORDER,
  LINEORDER, LINEKEY, ID_, HOLDSCHANGES);

SET TERM ^ ;
/* HOLDSGOODS is 1 while the layer's quantity is above 0, whoever writes
   the layer; 2 while it is not but the layer still counts something
   (below zero, or money without goods: what taking movements back in
   sums leaves at the average, P_STOCKREWIND, which sets it right at
   once); 0 for a layer emptied.
   HOLDSCHANGES counts the changes of HOLDSGOODS. A layer may empty, fill
   and empty again in one transaction (a recompute takes its movements
   back and puts them again); had its key come back on the way to the one
   it had when the transaction or the statement began, the engine would
   keep that key in the index for good, pointing at a layer that no longer
   matches it, and every later walk over the goods' layers would read it.
   With the count in the key, a layer's key never comes back, and the
   engine clears every one it leaves.
   BILLORDER is the place of the layer's bill (its BILL_ID) among the bills
   of its moment, as the movements carry it (STOCKIO.BILLORDER), whoever
   writes the layer; LINEORDER and LINEKEY the place of the line that made
   it (BILLDETAIL_ID) in that bill, as T_STOCKIO_LINE gives them to its
   movements (a red-word copy's lines last first). */
CREATE TRIGGER T_STOCK_BATCH_HOLDSGOODS FOR STOCK_BATCH ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  NEW.HOLDSGOODS = IIF(NEW.QTY > 0, 1, IIF(NEW.QTY < 0 OR NEW.COSTSUM <> 0, 2, 0));
  IF (INSERTING OR NEW.BILL_ID IS DISTINCT FROM OLD.BILL_ID) THEN
    NEW.BILLORDER = (SELECT COALESCE(B.POSTORDER, B.ID_) FROM BILL B WHERE B.ID_ = NEW.BILL_ID);
  IF (INSERTING OR NEW.BILLDETAIL_ID IS DISTINCT FROM OLD.BILLDETAIL_ID) THEN
  BEGIN
    NEW.LINEORDER = NULL;
    NEW.LINEKEY = NULL;
    IF (NEW.BILLDETAIL_ID IS NOT NULL) THEN
      SELECT IIF(COALESCE(B.SPECIAL_ID, 0) > 0 AND B.SPECIAL_ID <> B.ID_, -D.POSINDEX, D.POSINDEX),
             IIF(COALESCE(B.SPECIAL_ID, 0) > 0 AND B.SPECIAL_ID <> B.ID_, -COALESCE(D.OLDID, D.ID_), D.ID_)
        FROM BILLDETAIL D LEFT JOIN BILL B ON B.ID_ = D.BILL_ID
        WHERE D.ID_ = NEW.BILLDETAIL_ID
        INTO NEW.LINEORDER, NEW.LINEKEY;
  END
  IF (INSERTING) THEN
    NEW.HOLDSCHANGES = 0;
  ELSE IF (NEW.HOLDSGOODS IS DISTINCT FROM OLD.HOLDSGOODS) THEN
    NEW.HOLDSCHANGES = COALESCE(OLD.HOLDSCHANGES, 0) + 1;
  ELSE
    NEW.HOLDSCHANGES = OLD.HOLDSCHANGES;
END^

CREATE TRIGGER T_STOCK_LAYERQTY FOR STOCK ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  NEW.LAYERQTY = (SELECT COALESCE(SUM(QTY), 0) FROM STOCK_BATCH
                  WHERE GOODSID = NEW.GOODSID AND STOREHOUSE_ID = NEW.STOREHOUSE_ID AND HOLDSGOODS = 1);
END^
SET TERM ; ^

/* Stock movements written when bills are posted: one row per line, store
   house and stock layer (batch), quantities in base units, positive in and
   negative out, COSTSUM signed the same way; BILLDATE is the bill's date.
   Movements of one goods and store house count in the order of their
   bills' dates, bills of one date and time in the order they were posted
   (BILLORDER: the bill's POSTORDER, else its id), and a bill's lines in
   their order (a red-word copy's in reverse). A bill dated before others
   is computed into their place whenever it is posted; one posted now,
   dated now, goes after those of its moment and recomputes none of them. */
CREATE TABLE STOCKIO (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BILL_ID      T_ID NOT NULL,
  BILLDETAIL_ID T_ID,
  GOODS_ID     T_ID NOT NULL,
  STOREHOUSE_ID T_ID NOT NULL,
  BATCH_ID     T_ID,
  QTY          T_QTY,
  COSTPRICE    T_PRICE,
  COSTSUM      T_FLOAT,
  HELPQTY      T_QTY,
  BILLDATE     TIMESTAMP,
  BELOWPRICE   DOUBLE PRECISION,
  LINEORDER    BIGINT,
  LINEKEY      BIGINT,
  LINEGOODS    T_ID,
  LINEQTY      T_QTY,
  LINEECC      T_FLAG,
  REDSOURCE    T_ID,
  REDLINE      T_ID,
  TYPECODE     T_CODE,
  SHOP_ID      T_ID,
  MOVEFROM     T_ID,
  MOVETO       T_ID,
  LINEBATCH    T_ID,
  BILLORDER    BIGINT,
  CONSTRAINT PK_STOCKIO PRIMARY KEY (ID_)
);
/* What a back-dated recompute (P_STOCKREPLAY) needs of a movement's bill
   and line, kept on the movement by T_STOCKIO_LINE when it is written, so
   that the recompute reads the later movements alone, in the order they
   count, along IDX_STOCKIO_GOODS: LINEORDER and LINEKEY order the lines of
   one bill (the line's POSINDEX and id; a red-word copy's negated, its
   source line's id for the id, so the copy's lines go last first);
   LINEGOODS, LINEQTY and LINEECC are the line's BASEGOODSID, QTY and
   COSTECC; REDSOURCE and REDLINE a red-word copy's source bill (the bill's
   SPECIAL_ID) and source line (the line's OLDID); TYPECODE the bill type's
   code in upper case; SHOP_ID the bill's shop (SRCSHOP_ID, else its type's
   SHOP_ID); MOVEFROM and MOVETO the store houses the line leaves and
   enters (the line's, else the bill's); LINEBATCH the line's BATCH_ID,
   the layer it names; BILLORDER the bill's place among the bills of its
   moment (its POSTORDER, else its id). A posted bill's header and lines keep these but
   the line's batch, which posting and the recompute set once its
   movements are written: T_BILLDETAIL_BATCH gives it to them whenever it
   changes. The profile upgrade fills them on the movements of older
   profiles (TqzDBComparer::FillStockMovementLines). */
/* BELOWPRICE, on a movement that left the stock at or below zero, is the
   cost price the stock kept then, as a recompute found it walking back
   over the movements before (P_STOCKREWIND): the next walk back stops
   there instead of going over the same movements again. It holds while
   nothing before the movement changes: a recompute clears it on the
   movements it takes off, and so do the opening-stock bills on every
   movement of the goods and store house whose opening they change (the
   year closing deletes the movements); null where unknown. */
CREATE INDEX IDX_STOCKIO_BILL ON STOCKIO (BILL_ID);
/* A goods' movements in a store house in the order they count: their
   bills' dates, the bills in their order, the lines in a bill
   (P_STOCKREPLAY walks it without a sort). */
CREATE INDEX IDX_STOCKIO_GOODS ON STOCKIO (GOODS_ID, STOREHOUSE_ID, BILLDATE, BILLORDER, LINEORDER, LINEKEY);
/* The latest movements of a goods in a store house before a bill first,
   in the order they count (their bills' dates, the bills, the movements):
   the cost price a recompute starts from (P_STOCKREWIND). */
CREATE DESCENDING INDEX IDX_STOCKIO_GOODSDESC ON STOCKIO (GOODS_ID, STOREHOUSE_ID, BILLDATE, BILLORDER, ID_);
CREATE INDEX IDX_STOCKIO_BATCH ON STOCKIO (BATCH_ID);

/* The part of a store house's opening stock (STOCK.INIQTY, INICOSTSUM)
   that the shop's opening-stock bills gave it, per goods: taken off and
   given again each time such a bill is saved (P_BEFORE_SAVEINISTOCK,
   P_AFTER_SAVEINISTOCK). Opening stock entered otherwise is left alone. */
CREATE TABLE INISTOCKFROMBILLS (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  SHOP_ID      T_ID NOT NULL,
  STOREHOUSE_ID T_ID NOT NULL,
  GOODSID      T_ID NOT NULL,
  QTY          T_QTY DEFAULT 0,
  COSTSUM      T_FLOAT DEFAULT 0,
  CONSTRAINT PK_INISTOCKFROMBILLS PRIMARY KEY (ID_)
);
CREATE INDEX IDX_INISTOCKFROMBILLS_SHOP ON INISTOCKFROMBILLS (SHOP_ID);

/* The same for the opening agency stock (ANGENCYSTOCK.INIQTY, INIMONEY,
   INICOSTSUM) that the shop's opening agency bills gave, per goods,
   partner and kind. */
CREATE TABLE INIANGENCYFROMBILLS (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  SHOP_ID      T_ID NOT NULL,
  GOODSID      T_ID NOT NULL,
  PARTNERID    T_ID NOT NULL,
  ANGENCYTYPE  T_FLAG NOT NULL,
  QTY          T_QTY DEFAULT 0,
  MONEY        T_FLOAT DEFAULT 0,
  COSTSUM      T_FLOAT DEFAULT 0,
  CONSTRAINT PK_INIANGENCYFROMBILLS PRIMARY KEY (ID_)
);
CREATE INDEX IDX_INIANGENCYFROMBILLS_SHOP ON INIANGENCYFROMBILLS (SHOP_ID);

/* What posting a bill of a type does, one row per effect (P_AUDITBILL_EX
   reads them; a type without rows cannot be posted). ITEM:
   - 'STOCK': each line moves stock by its INOUT (1 in, -1 out) in its
     store house (DESTSTOREHOUSE_ID of the line, else of the bill);
   - 'MOVE': each line leaves SRCSTOREHOUSE_ID and enters DESTSTOREHOUSE_ID
     (of the line, else of the bill) at the cost it left with;
   - 'STATUS': the bill is only marked posted (orders, price lists);
   - 'COSTCHANGE': with 'STOCK', the lines move no goods but change the
     cost of the stock they name from COSTPRICE to COSTPRICE2 (cost
     change bills);
   - 'SEQUENCE': the lines move no goods but give the serial number
     OLDSEQUENCECODE of their goods in their store house (of the line,
     else of the bill) the number NEWSEQUENCECODE (serial-number change
     bills);
   - 'RECIEVE', 'PAY': the partner's receivable or payable changes by SIGN
     times the money the bill leaves open;
   - credence rows, SIGN 1 debit and -1 credit of ACCOUNTCODE (of the
     bill's shop): 'TOTAL' the bill's money, 'LEFT' the money left open,
     'PAID' each payment (ACCOUNTCODE empty: the payment type's account),
     'COSTIN' the cost of the goods that came in, 'COSTOUT' of those that
     went out, 'LINES' the money of the lines on each line's ACCOUNT_ID
     (fee and money bills; ACCOUNTCODE empty);
   - 'VOUCHER': each line of the bill debits its ACCOUNT_ID by its
     TOTALMONEY and credits it by its TOTALMONEY2 (accounting vouchers);
     the bill's partner takes over what lines on 1131 and 2121 change;
   - 'AGENCYIN', 'AGENCYOUT': the lines go onto (SIGN 1) or come off (-1)
     the agency stock of the bill's partner, of goods received to sell
     (kind 0) or given to sell (kind 1), or change only its money (0);
     'AGENCYCOST' a credence row of the agency stock's cost that moved
     (see 96_AgencyPosting.sql);
   - 'NET', 'TAX', 'MFLEFT', 'FREIGHT', 'FREIGHTCOST', 'PRICEDIFF': the
     money less the lines' tax, the tax, a logistics company's money, the
     freight and the price difference of goods bills (95_TemplateData.sql). */
CREATE TABLE BILLPOSTRULE (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BILLTYPECODE T_CODE NOT NULL,
  ITEM         VARCHAR(20) NOT NULL,
  ACCOUNTCODE  VARCHAR(200),
  SIGN         T_FLAG,
  REMARK       T_REMARK,
  CONSTRAINT PK_BILLPOSTRULE PRIMARY KEY (ID_),
  CONSTRAINT CHK_BILLPOSTRULE_ITEM CHECK (ITEM IN ('STOCK', 'MOVE', 'STATUS', 'RECIEVE', 'PAY',
    'TOTAL', 'NET', 'TAX', 'LEFT', 'MFLEFT', 'PAID', 'FREIGHT', 'FREIGHTCOST', 'PRICEDIFF', 'COSTIN', 'COSTOUT',
    'LINES', 'COSTCHANGE', 'SEQUENCE', 'VOUCHER', 'AGENCYIN', 'AGENCYOUT', 'AGENCYCOST'))
);
CREATE INDEX IDX_BILLPOSTRULE_TYPE ON BILLPOSTRULE (BILLTYPECODE);

/* A back-dated bill's recompute (P_AUDITBILL_EX, P_STOCKREPLAY), within
   one posting, keyed by its transaction (removed before it commits): the
   goods and store houses whose later movements are taken back and put
   again (with where their oldest-first walks start, whether stock may
   lie outside their layers, and LEFTLAYERS 1 when the layers of later
   receipts were left holding their goods, P_STOCKREWIND), and the movements to put again, one row per
   line and store house: their count (NIO), the one movement's batch,
   quantity, price and money when there is one (IO...), how many name no
   layer (NOBATCH) or move no quantity (NOQTY), the money of those
   (OLDFILL, negated) and of the others (INCOST), so that a line that
   comes out as it was is not written again, and what the movements carry
   of their bill and line (STOCKIO.LINEORDER ... LINEBATCH; MINLID the
   least line the movements name, LID the greatest). A recompute of a
   single store house reads its lines from the movements without these
   rows. */
CREATE TABLE TMP_REPLAYSTOCK (
  TRANSACTIONID BIGINT NOT NULL,
  GOODSID      BIGINT NOT NULL,
  STOREHOUSEID BIGINT NOT NULL,
  OLDESTOPEN   TIMESTAMP,
  UNLAYERED    SMALLINT,
  LEFTLAYERS   SMALLINT
);
CREATE INDEX IDX_TMP_REPLAYSTOCK ON TMP_REPLAYSTOCK (TRANSACTIONID, GOODSID, STOREHOUSEID);
CREATE TABLE TMP_REPLAYLINE (
  TRANSACTIONID BIGINT NOT NULL,
  GOODSID      BIGINT NOT NULL,
  STOREHOUSEID BIGINT NOT NULL,
  LID          BIGINT,
  LBILL        BIGINT,
  LBILLORDER   BIGINT,
  FIRSTIO      BIGINT,
  LQTY         DOUBLE PRECISION,
  OLDSUM       NUMERIC(18, 4),
  LDATE        TIMESTAMP,
  NIO          INTEGER,
  IOBATCH      BIGINT,
  IOQTY        DOUBLE PRECISION,
  IOPRICE      DOUBLE PRECISION,
  IOCOST       DOUBLE PRECISION,
  NOBATCH      INTEGER,
  NOQTY        INTEGER,
  OLDFILL      NUMERIC(18, 4),
  INCOST       NUMERIC(18, 4),
  LORDER       BIGINT,
  LKEY         BIGINT,
  SPECIALID    BIGINT,
  OLDID        BIGINT,
  LINEQTY      DOUBLE PRECISION,
  LINEGOODS    BIGINT,
  LINEECC      SMALLINT,
  TCODE        VARCHAR(60),
  SHOPID       BIGINT,
  MOVEFROM     BIGINT,
  MOVETO       BIGINT,
  LINEBATCH    BIGINT,
  MINLID       BIGINT
);
CREATE INDEX IDX_TMP_REPLAYLINE ON TMP_REPLAYLINE (TRANSACTIONID, GOODSID);

SET TERM ^ ;
/* STOCK.LAYERQTY is the quantity the layers holding goods hold together,
   kept here for every write of a layer so that posting can tell whether
   some stock has no layer without adding up all the layers of the goods.
   A stock row made later counts the layers already there. A recompute of
   a goods' later movements, which writes its layers over and over, holds
   the count of that goods instead (its id in the transaction's context
   variable QZ_LAYERQTY_HELD, while the goods are in TMP_REPLAYSTOCK) and
   sets it from the layers when it ends (P_STOCKLAYERQTYSET); meanwhile
   P_STOCKOPENINGLAYER adds the layers up. A recompute that fails is undone
   with its rows in TMP_REPLAYSTOCK, so the count is kept again after it
   whatever the context variable still says. */
CREATE TRIGGER T_STOCK_BATCH_LAYERQTY FOR STOCK_BATCH ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE ADDED DOUBLE PRECISION = 0;
DECLARE TAKEN DOUBLE PRECISION = 0;
BEGIN
  IF (CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'QZ_LAYERQTY_HELD') AS BIGINT) = COALESCE(NEW.GOODSID, OLD.GOODSID)
      AND EXISTS (SELECT 1 FROM TMP_REPLAYSTOCK WHERE TRANSACTIONID = CURRENT_TRANSACTION
                    AND GOODSID = COALESCE(NEW.GOODSID, OLD.GOODSID))) THEN
    EXIT;
  IF (NOT DELETING AND NEW.HOLDSGOODS = 1) THEN
    ADDED = NEW.QTY;
  IF (NOT INSERTING AND OLD.HOLDSGOODS = 1) THEN
    TAKEN = OLD.QTY;
  IF (UPDATING AND NEW.GOODSID = OLD.GOODSID AND NEW.STOREHOUSE_ID = OLD.STOREHOUSE_ID) THEN
  BEGIN
    ADDED = ADDED - TAKEN;
    TAKEN = 0;
  END
  IF (ADDED <> 0) THEN
    UPDATE STOCK SET LAYERQTY = COALESCE(LAYERQTY, 0) + :ADDED
      WHERE GOODSID = NEW.GOODSID AND STOREHOUSE_ID = NEW.STOREHOUSE_ID;
  IF (TAKEN <> 0) THEN
    UPDATE STOCK SET LAYERQTY = COALESCE(LAYERQTY, 0) - :TAKEN
      WHERE GOODSID = OLD.GOODSID AND STOREHOUSE_ID = OLD.STOREHOUSE_ID;
END^
SET TERM ; ^

/* Goods held on agency (consignment) per partner, kind and shop:
   ANGENCYTYPE 0 goods received from the partner to sell, 1 goods given to
   the partner to sell. Opening values, quantity, money and cost. */
CREATE TABLE ANGENCYSTOCK (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID NOT NULL,
  PARTNERID    T_ID NOT NULL,
  ANGENCYTYPE  T_FLAG NOT NULL,
  SHOPID       T_ID NOT NULL,
  INIQTY       T_QTY DEFAULT 0,
  INIMONEY     T_FLOAT DEFAULT 0,
  INICOSTSUM   T_FLOAT DEFAULT 0,
  QTY          T_QTY DEFAULT 0,
  TOTALMONEY   T_FLOAT DEFAULT 0,
  COSTSUM      T_FLOAT DEFAULT 0,
  CONSTRAINT PK_ANGENCYSTOCK PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_ANGENCYSTOCK UNIQUE (GOODSID, PARTNERID, ANGENCYTYPE, SHOPID)
);

/* Movements of the agency stock written by posted agency bills. */
CREATE TABLE ANGENCYSTOCKIO (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BILL_ID      T_ID NOT NULL,
  BILLDETAIL_ID T_ID,
  GOODSID      T_ID NOT NULL,
  PARTNERID    T_ID,
  ANGENCYTYPE  T_FLAG,
  QTY          T_QTY,
  MONEY        T_FLOAT,
  COSTSUM      T_FLOAT,
  CONSTRAINT PK_ANGENCYSTOCKIO PRIMARY KEY (ID_)
);
CREATE INDEX IDX_ANGENCYSTOCKIO_BILL ON ANGENCYSTOCKIO (BILL_ID);
CREATE INDEX IDX_ANGENCYSTOCKIO_GOODS ON ANGENCYSTOCKIO (GOODSID, PARTNERID);

/* Stored line sets for split bills (goods taken apart or put together):
   INOUT 1 the goods that come out of the split, -1 the goods used. */
CREATE TABLE SPLITTEMPLETE (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  OPERATORID   T_ID,
  SHOPID       T_ID,
  REMARK       T_REMARK,
  CONSTRAINT PK_SPLITTEMPLETE PRIMARY KEY (ID_)
);

CREATE TABLE SPLITTEMPLETEDETAIL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  TEMPLETEID   T_ID NOT NULL,
  GOODSID      T_ID,
  QTY          T_QTY,
  PRICE        T_PRICE,
  INOUT        T_FLAG,
  REMARK       T_REMARK,
  CONSTRAINT PK_SPLITTEMPLETEDETAIL PRIMARY KEY (ID_)
);
CREATE INDEX IDX_SPLITTEMPLETEDETAIL_HEAD ON SPLITTEMPLETEDETAIL (TEMPLETEID);

/* Files attached to bills. FILEOWNER is the user who attached the file;
   TOALL = 1 shows it to every user, 0 to its owner only. */
CREATE TABLE ATTACHMENT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BILLID       T_ID NOT NULL,
  FILETYPE     VARCHAR(40),
  FILENAME     VARCHAR(400),
  FILEOWNER    T_ID,
  TOALL        T_FLAG,
  FILESIZE     BIGINT,
  FILE_        T_BLOB,
  CONSTRAINT PK_ATTACHMENT PRIMARY KEY (ID_)
);
CREATE INDEX IDX_ATTACHMENT_BILL ON ATTACHMENT (BILLID);

COMMIT;
