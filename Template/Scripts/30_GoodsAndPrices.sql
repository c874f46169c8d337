/*
 * Goods and prices: goods with their units, pictures, prices and
 * discounts per shop, additional bar codes, quality reports, store places,
 * commission plans, stock limits and price protections.
 *
 * Every row of GOODS is one sale unit of an article. The units of one
 * article share BASEGOODSID, the id of the base unit's row (the row whose
 * ID_ equals its BASEGOODSID); RATE is the number of base units in the
 * unit (1 for the base goods). Stock, batches and serial numbers are kept
 * for the base goods, in base units.
 *
 * COSTECC is the cost method: 0 first in first out, 1 last in first out,
 * 2 moving average, 3 by batch (manual).
 */

CREATE TABLE GOODS (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  BARCODE      VARCHAR(40),
  SPECIAL      VARCHAR(120),
  GOODSCLASS_ID T_ID,
  COSTECC      T_FLAG DEFAULT 2,
  RECENTPRICE  T_PRICE,
  UNIT         VARCHAR(20),
  BASEGOODSID  T_ID NOT NULL,
  RATE         T_RATE DEFAULT 1 NOT NULL,
  STOREPLACE   VARCHAR(100),
  STOPED       T_FLAG,
  SEQUENCEMANAGE T_FLAG,
  VIPSCORERATE T_RATE,
  POSINDEX     T_POSINDEX,
  GUARANTEEDAYS INTEGER,
  WARNDAYS     INTEGER,
  WARRANTY     INTEGER,
  HELPUNIT     VARCHAR(20),
  HELPRATE     T_RATE,
  PRODUCTAREA  VARCHAR(400),
  BRAND        VARCHAR(100),
  FACTORYID    T_ID,
  REMARK       T_REMARK,
  P0 T_REMARK, P1 T_TEXT, P2 T_TEXT, P3 T_TEXT, P4 T_TEXT,
  P5 T_TEXT, P6 T_TEXT, P7 T_TEXT, P8 T_TEXT, P9 T_TEXT,
  CONSTRAINT PK_GOODS PRIMARY KEY (ID_)
);
CREATE INDEX IDX_GOODS_BASEGOODSID ON GOODS (BASEGOODSID);
CREATE INDEX IDX_GOODS_CLASS ON GOODS (GOODSCLASS_ID);
CREATE INDEX IDX_GOODS_BARCODE ON GOODS (BARCODE);
CREATE INDEX IDX_GOODS_CODE ON GOODS (CODE_);
CREATE INDEX IDX_GOODS_POSINDEX ON GOODS (POSINDEX);
-- Imported goods are matched to existing ones by name.
CREATE INDEX IDX_GOODS_NAME ON GOODS (NAME_);

/* One picture per goods. Only these two columns: the goods lists join
   this table to GOODS and name the goods' CD_ and MD_ without alias. */
CREATE TABLE GOODSPHOTO (
  GOODSID      T_ID NOT NULL,
  PHOTO        T_BLOB,
  CONSTRAINT PK_GOODSPHOTO PRIMARY KEY (GOODSID),
  CONSTRAINT FK_GOODSPHOTO_GOODS FOREIGN KEY (GOODSID)
    REFERENCES GOODS (ID_) ON DELETE CASCADE
);

/* Kinds of prices. 1 to 4 are the preset sale prices, 5 the member price,
   6 the retail price, 7 the lowest sale price, 8 the most recent purchase
   price; ISSYS = 1 marks the kinds that the system itself fills or
   reads. */
CREATE TABLE PRICENAMES (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  ISSYS        T_FLAG,
  CONSTRAINT PK_PRICENAMES PRIMARY KEY (ID_)
);

/* Kinds of preset discounts (1 to 4). */
CREATE TABLE DISCNAMES (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  ISSYS        T_FLAG,
  CONSTRAINT PK_DISCNAMES PRIMARY KEY (ID_)
);

/* Prices of each goods unit per price kind and shop. */
CREATE TABLE GOODSPRICES (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID NOT NULL,
  PRICEID      T_ID NOT NULL,
  PRICE        T_PRICE,
  SHOPID       T_ID NOT NULL,
  CONSTRAINT PK_GOODSPRICES PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_GOODSPRICES UNIQUE (GOODSID, PRICEID, SHOPID),
  CONSTRAINT FK_GOODSPRICES_GOODS FOREIGN KEY (GOODSID)
    REFERENCES GOODS (ID_) ON DELETE CASCADE
);

/* Discount rates (percent, 100 = no discount) of each goods unit per
   discount kind and shop. */
CREATE TABLE GOODSDISCS (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID NOT NULL,
  DISCID       T_ID NOT NULL,
  DISCRATE     T_RATE,
  SHOPID       T_ID NOT NULL,
  CONSTRAINT PK_GOODSDISCS PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_GOODSDISCS UNIQUE (GOODSID, DISCID, SHOPID),
  CONSTRAINT FK_GOODSDISCS_GOODS FOREIGN KEY (GOODSID)
    REFERENCES GOODS (ID_) ON DELETE CASCADE
);

/* Additional bar codes of goods units; a bar code belongs to one goods. */
CREATE TABLE GOODSBARCODES (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID NOT NULL,
  BARCODETYPEID T_ID,
  BARCODE      VARCHAR(40) NOT NULL,
  CONSTRAINT PK_GOODSBARCODES PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_GOODSBARCODES UNIQUE (BARCODE),
  CONSTRAINT FK_GOODSBARCODES_GOODS FOREIGN KEY (GOODSID)
    REFERENCES GOODS (ID_) ON DELETE CASCADE
);

/* Quality inspection reports of goods. */
CREATE TABLE QSREPORT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID NOT NULL,
  CODE_        T_CODE,
  NAME_        T_NAME,
  CHECKDATE    TIMESTAMP,
  PUBLISHDATE  TIMESTAMP,
  PUBLISHDEPARTMENT T_TEXT,
  PHOTO        T_BLOB,
  CONSTRAINT PK_QSREPORT PRIMARY KEY (ID_),
  CONSTRAINT FK_QSREPORT_GOODS FOREIGN KEY (GOODSID)
    REFERENCES GOODS (ID_) ON DELETE CASCADE
);

/* Store places (shelves) of goods with the quantity lying there and how
   often goods were put in and taken out. */
CREATE TABLE GOODSSTOREPLACE (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID NOT NULL,
  STOREPLACE   VARCHAR(100) NOT NULL,
  QTY          T_QTY,
  INTIMES      INTEGER DEFAULT 0,
  OUTTIMES     INTEGER DEFAULT 0,
  CONSTRAINT PK_GOODSSTOREPLACE PRIMARY KEY (ID_),
  CONSTRAINT FK_GOODSSTOREPLACE_GOODS FOREIGN KEY (GOODSID)
    REFERENCES GOODS (ID_) ON DELETE CASCADE
);
CREATE INDEX IDX_GOODSSTOREPLACE_PLACE ON GOODSSTOREPLACE (STOREPLACE);

/* Commission plans (kinds 0 and 1) assigned to goods (base goods ids). */
CREATE TABLE GOODSPUSHMONEYPLAN (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID NOT NULL,
  PLANID       T_ID NOT NULL,
  CONSTRAINT PK_GOODSPUSHMONEYPLAN PRIMARY KEY (ID_),
  CONSTRAINT FK_GOODSPUSHMONEYPLAN_PLAN FOREIGN KEY (PLANID)
    REFERENCES PUSHMONEYPLAN (ID_) ON DELETE CASCADE,
  CONSTRAINT FK_GOODSPUSHMONEYPLAN_GOODS FOREIGN KEY (GOODSID)
    REFERENCES GOODS (ID_) ON DELETE CASCADE
);

/* Upper and lower stock limits of a goods per store house. A negative
   STOREHOUSE_ID is the negated id of a shop and holds the limits of the
   sum over all store houses of that shop. */
CREATE TABLE STOCKLIMIT (
  GOODS_ID     T_ID NOT NULL,
  STOREHOUSE_ID T_ID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  UPLIMIT      T_QTY,
  DOWNLIMIT    T_QTY,
  GOODSCLASS_ID T_ID,
  CONSTRAINT PK_STOCKLIMIT PRIMARY KEY (GOODS_ID, STOREHOUSE_ID),
  CONSTRAINT FK_STOCKLIMIT_GOODS FOREIGN KEY (GOODS_ID)
    REFERENCES GOODS (ID_) ON DELETE CASCADE
);

/* Price protections: a price per goods guaranteed for a period to
   suppliers (TYPE 0) or customers (TYPE 1). */
CREATE TABLE PRICEPROTECT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  CODE_        T_CODE,
  MAKERID      T_ID,
  BEGINDATE    TIMESTAMP,
  ENDDATE      TIMESTAMP,
  STOPDATE     TIMESTAMP,
  "TYPE"       T_FLAG NOT NULL,
  SHOPID       T_ID,
  REMARK       T_REMARK,
  CONSTRAINT PK_PRICEPROTECT PRIMARY KEY (ID_)
);

CREATE TABLE PRICEPROTECTDETAIL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  GOODSID      T_ID NOT NULL,
  PRICEPROTECTID T_ID NOT NULL,
  PRICE        T_PRICE,
  CONSTRAINT PK_PRICEPROTECTDETAIL PRIMARY KEY (ID_),
  CONSTRAINT FK_PRICEPROTECTDETAIL_HEAD FOREIGN KEY (PRICEPROTECTID)
    REFERENCES PRICEPROTECT (ID_) ON DELETE CASCADE
);

COMMIT;
