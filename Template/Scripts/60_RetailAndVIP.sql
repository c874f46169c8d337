/*
 * Retail and VIP: the payment row of a retail sale, VIP (member) cards and
 * their classes, the score history of cards, and promotions.
 */

/* How a retail sale was paid: the amount due, what the customer handed
   over (RECEIVED, of it in cash CASHRECEIVED), the change, and the
   rounding of small money (FRACTIONTYPE, FRACTIONRANGE, FRACTION). The
   profile upgrade creates this table with the same column types when a
   profile lacks it. */
CREATE TABLE RETAILPAYMENT (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  BILL_ID        T_ID NOT NULL,
  TOTALMONEY     T_MONEY,
  ACTUALRECEIVE  T_MONEY,
  RECEIVED       T_MONEY,
  CHANGE         T_MONEY,
  FRACTIONTYPE   INTEGER,
  FRACTIONRANGE  INTEGER,
  FRACTION       T_MONEY,
  CASHRECEIVED   T_MONEY,
  GIVEUPMONEY    T_MONEY,
  CONSTRAINT PK_RETAILPAYMENT PRIMARY KEY (ID_)
);
CREATE INDEX IDX_RETAILPAYMENT_BILL ON RETAILPAYMENT (BILL_ID);

/* Classes of VIP cards: whether cards collect score (CANSCORE), the kind
   of promotion and discount the class gives (PROMOTIONTYPE, DISCOUNTTYPE,
   PREDISCRATE, DISCOUNTRATE) and how score is earned (SCORETYPE,
   GOODSSCORETYPE: MONEYSTANDARD money gives SCORESTANDARD points). */
CREATE TABLE VIPCARDCLASS (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  NAME_          T_NAME NOT NULL,
  PY_            T_PY,
  CODE_          T_CODE,
  CANSCORE       T_FLAG,
  PARENT_ID      T_ID,
  PROMOTIONTYPE  T_FLAG,
  DISCOUNTTYPE   T_FLAG,
  PREDISCRATE    T_RATE,
  DISCOUNTRATE   T_RATE,
  SCORETYPE      T_FLAG,
  GOODSSCORETYPE T_FLAG,
  MONEYSTANDARD  T_FLOAT,
  SCORESTANDARD  T_FLOAT,
  REMARK         T_REMARK,
  CONSTRAINT PK_VIPCARDCLASS PRIMARY KEY (ID_)
);

/* VIP cards: the holder (NAME_, SEX, BIRTHDAY, ...), the card code
   (CODE_), the money stored on the card, its validity, and its score:
   CURSCORE = INISCORE + DELTASCORE (earned by bills) + MODIFIEDSCORE
   (changed by hand). BIRTHPROMPT = 1 when the holder wants a birthday
   reminder. PASSWD says whether the card has a password of its own, which
   the holder gives at the point of sale: "******" when it has one, null or
   empty when not. The password itself is kept as its salted hash in
   VIPCARDPASSWD, which no client reaches; the server checks it
   (qzRetailService.CheckVIPPassword) and never sends it. */
CREATE TABLE VIPCARD (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  PY_            VARCHAR(40),
  NAME_          VARCHAR(100) NOT NULL,
  CODE_          VARCHAR(40) NOT NULL,
  SEX            VARCHAR(4),
  BIRTHDAY       TIMESTAMP,
  IDCARDCODE     VARCHAR(100),
  TEL            VARCHAR(40),
  ADDR           VARCHAR(200),
  VIPCARDCLASS_ID T_ID,
  PASSWD         VARCHAR(200),
  MONEY          T_FLOAT DEFAULT 0,
  REMAIN         T_FLOAT DEFAULT 0,
  VALIDITYDATE   TIMESTAMP,
  INISCORE       T_FLOAT DEFAULT 0,
  INIMONEY       T_FLOAT DEFAULT 0,
  DELTASCORE     T_FLOAT DEFAULT 0,
  MODIFIEDSCORE  T_FLOAT DEFAULT 0,
  CURSCORE       T_FLOAT DEFAULT 0,
  CANOWEMONEY    T_FLAG,
  PARTNERID      T_ID,
  SHOPID         T_ID,
  REMARK         T_REMARK,
  BIRTHPROMPT    T_FLAG,
  CONSTRAINT PK_VIPCARD PRIMARY KEY (ID_)
);
CREATE INDEX IDX_VIPCARD_CODE ON VIPCARD (CODE_);
CREATE INDEX IDX_VIPCARD_CLASS ON VIPCARD (VIPCARDCLASS_ID);

/* A card's password, as its salted hash in the form of
   EMPLOYEEPASSWD.PASSWD ("pbkdf2$..."): written and read by the server
   alone (the client user has no grant on it). A card without a row has no
   password. The row goes with its card. */
CREATE TABLE VIPCARDPASSWD (
  VIPCARD_ID     T_KEYID NOT NULL,
  PASSWD         VARCHAR(200) NOT NULL,
  CONSTRAINT PK_VIPCARDPASSWD PRIMARY KEY (VIPCARD_ID),
  CONSTRAINT FK_VIPCARDPASSWD_VIPCARD FOREIGN KEY (VIPCARD_ID) REFERENCES VIPCARD (ID_) ON DELETE CASCADE
);

/* The holder's photo of a card. */
CREATE TABLE VIPPHOTO (
  VIPID          T_ID NOT NULL,
  PHOTO          T_BLOB,
  CONSTRAINT PK_VIPPHOTO PRIMARY KEY (VIPID),
  CONSTRAINT FK_VIPPHOTO_VIPCARD FOREIGN KEY (VIPID)
    REFERENCES VIPCARD (ID_) ON DELETE CASCADE
);

/* Every change of a card's score: by a bill (BILLID) or by hand (BILLID
   -1), with the operator, the money of the bill and a description. */
CREATE TABLE VIPSCOREHISTORY (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  CARDID         T_ID NOT NULL,
  BILLID         T_ID,
  DELTASCORE     T_FLOAT NOT NULL,
  OPERATORID     T_ID,
  TOTALMONEY     T_FLOAT,
  PROCESSDESCRIPT VARCHAR(400),
  CONSTRAINT PK_VIPSCOREHISTORY PRIMARY KEY (ID_)
);
CREATE INDEX IDX_VIPSCOREHISTORY_CARD ON VIPSCOREHISTORY (CARDID, CD_);

/* Rewards for which card holders exchange their score: SCORE points buy
   the reward; MONEY is its value. */
CREATE TABLE VIPCARDSCORE (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  NAME_          T_NAME NOT NULL,
  PY_            T_PY,
  CODE_          T_CODE,
  SCORE          T_FLOAT,
  MONEY          T_FLOAT,
  STOPED         T_FLAG,
  REMARK         T_REMARK,
  CONSTRAINT PK_VIPCARDSCORE PRIMARY KEY (ID_)
);

/* Promotions. PROMOTIONTYPE 0 for bills (sale), 1 for retail. A promotion
   is active from BEGINDATE to ENDDATE (dates, both included) and, when
   set, from BEGINTIME to ENDTIME of the day; DATEKIND 0 every day, 1 on
   the weekdays listed in WEEK_DAYS (1 Monday .. 7 Sunday, joined by ","),
   2 on the days of the month listed in MONTHDAYS. FLAG 1 normal, 0
   stopped. A promotion applies to the partners and store houses listed
   for it, or to all when none are listed. */
CREATE TABLE PROMOTION (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  NAME_          VARCHAR(100) NOT NULL,
  PROMOTIONTYPE  T_FLAG,
  OPERATOR       T_ID,
  SHOPID         T_ID,
  BEGINDATE      TIMESTAMP,
  ENDDATE        TIMESTAMP,
  BEGINTIME      TIMESTAMP,
  ENDTIME        TIMESTAMP,
  DATEKIND       T_FLAG,
  FLAG           T_FLAG DEFAULT 1,
  WEEK_DAYS      VARCHAR(80),
  MONTHDAYS      VARCHAR(400),
  REMARK         T_REMARK,
  CONSTRAINT PK_PROMOTION PRIMARY KEY (ID_)
);

/* Goods of a promotion with their promotion price (0 = none) and discount
   (percent; 0 = none); VIPONLY = 1 for card holders only. */
CREATE TABLE PROMOTIONWITHGOODS (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  PROMOTIONID    T_ID NOT NULL,
  GOODSID        T_ID NOT NULL,
  PRICE          NUMERIC(18, 4),
  GOODSCODE      VARCHAR(40),
  BARCODE        VARCHAR(40),
  GOODSUNIT      VARCHAR(20),
  GOODSNAME      VARCHAR(100),
  DISCOUNT       NUMERIC(18, 4),
  VIPONLY        T_FLAG,
  CONSTRAINT PK_PROMOTIONWITHGOODS PRIMARY KEY (ID_),
  CONSTRAINT FK_PROMOTIONWITHGOODS_HEAD FOREIGN KEY (PROMOTIONID)
    REFERENCES PROMOTION (ID_) ON DELETE CASCADE
);
CREATE INDEX IDX_PROMOTIONWITHGOODS_GOODS ON PROMOTIONWITHGOODS (GOODSID);

CREATE TABLE PROMOTIONWITHPARTNER (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  PROMOTIONID    T_ID NOT NULL,
  PARTNERID      T_ID NOT NULL,
  CONSTRAINT PK_PROMOTIONWITHPARTNER PRIMARY KEY (ID_),
  CONSTRAINT FK_PROMOTIONWITHPARTNER_HEAD FOREIGN KEY (PROMOTIONID)
    REFERENCES PROMOTION (ID_) ON DELETE CASCADE
);

CREATE TABLE PROMOTIONWITHSTOREHOUSE (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  PROMOTIONID    T_ID NOT NULL,
  STOREHOUSEID   T_ID NOT NULL,
  CONSTRAINT PK_PROMOTIONWITHSTOREHOUSE PRIMARY KEY (ID_),
  CONSTRAINT FK_PROMOTIONWITHSTOREHOUSE_HEAD FOREIGN KEY (PROMOTIONID)
    REFERENCES PROMOTION (ID_) ON DELETE CASCADE
);

/* Id sets that a promotion check reads (temporary rows keyed by a session
   id): KEYID an id of the kind IDTYPE. */
CREATE TABLE PROMOTION_IDS (
  SESSION_ID     T_ID NOT NULL,
  KEYID          T_ID NOT NULL,
  IDTYPE         INTEGER
);
CREATE INDEX IDX_PROMOTION_IDS_SESSION ON PROMOTION_IDS (SESSION_ID);

COMMIT;
