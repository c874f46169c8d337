/*
 * Partners and finance: customers and vendors with their receivables and
 * payables per shop, the balances of logistics companies, the chart of
 * accounts with its monthly copies, payment types, credences (journal
 * lines of posted bills) and the settlement assignments of bills.
 *
 * Account codes with a fixed meaning: '1131' the partners' receivables,
 * '2121' the partners' payables. ACCOUNT.DIRECTION is 1 for accounts kept
 * on the debit side (remain = debit - credit) and -1 for accounts kept on
 * the credit side (remain = credit - debit).
 */

/* Customers and vendors. PARTNERTYPE: 0 both, 1 vendor, 2 customer. */
CREATE TABLE PARTNER (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  ARE_ID       INTEGER,
  PARTNERCLASS_ID T_ID,
  PARTNERTYPE  T_FLAG,
  LINKMAN      VARCHAR(100),
  ADDRESS      T_TEXT,
  TELEPHONE1   T_SHORTTEXT,
  TELEPHONE2   T_SHORTTEXT,
  MOBILPHONE   T_SHORTTEXT,
  EMAIL        T_TEXT,
  ZIP          VARCHAR(20),
  BANKCODE     T_TEXT,
  TAXCODE      T_TEXT,
  MONEY        T_FLOAT,
  STOPED       T_FLAG,
  POSINDEX     T_POSINDEX,
  BLID         T_ID,
  CLID         T_ID,
  MAKERID      T_ID,
  REMARK       T_REMARK,
  P0 T_REMARK, P1 T_TEXT, P2 T_TEXT, P3 T_TEXT, P4 T_TEXT,
  P5 T_TEXT, P6 T_TEXT, P7 T_TEXT, P8 T_TEXT, P9 T_TEXT,
  CONSTRAINT PK_PARTNER PRIMARY KEY (ID_)
);
CREATE INDEX IDX_PARTNER_CLASS ON PARTNER (PARTNERCLASS_ID);

/* Receivables and payables of a partner in one shop: the initial amounts
   (INIRECIEVE, INIPAY, INIREMAIN = receivable - payable), the amounts
   accumulated by posted bills (RECIEVE, PAY), REMAIN = INIREMAIN + RECIEVE
   - PAY, the credit limits (MAXRECIEVE, MAXPAY, MAXDELTA; CREDITEDGE), the
   days within which bills are to be settled, and the preset price and
   discount kinds used for the partner (SALEPRICEID, SALEDISCID; 0 =
   none). */
CREATE TABLE PARTNERFINACIAL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODE_        VARCHAR(40),
  SHOP_ID      T_ID NOT NULL,
  PARTNER_ID   T_ID NOT NULL,
  INIRECIEVE   T_FLOAT DEFAULT 0,
  INIPAY       T_FLOAT DEFAULT 0,
  INIREMAIN    T_FLOAT DEFAULT 0,
  RECIEVE      T_FLOAT DEFAULT 0,
  PAY          T_FLOAT DEFAULT 0,
  CREDITEDGE   T_FLOAT,
  REMAIN       T_FLOAT DEFAULT 0,
  PAYLIMITDAYS INTEGER,
  RECIEVELIMITDAYS INTEGER,
  MAXPAY       T_FLOAT,
  MAXRECIEVE   T_FLOAT,
  MAXDELTA     T_FLOAT,
  SALEPRICEID  T_ID DEFAULT 0,
  SALEDISCID   T_ID DEFAULT 0,
  CONSTRAINT PK_PARTNERFINACIAL PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_PARTNERFINACIAL UNIQUE (PARTNER_ID, SHOP_ID),
  CONSTRAINT FK_PARTNERFINACIAL_PARTNER FOREIGN KEY (PARTNER_ID)
    REFERENCES PARTNER (ID_) ON DELETE CASCADE
);

/* Receivables and payables of a logistics company in one shop. */
CREATE TABLE MATERIALFLOWFINACIAL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  SHOP_ID      T_ID NOT NULL,
  MATERIALFLOWCOMPANY_ID T_ID NOT NULL,
  INIRECIEVE   T_FLOAT DEFAULT 0,
  INIPAY       T_FLOAT DEFAULT 0,
  INIREMAIN    T_FLOAT DEFAULT 0,
  RECIEVE      T_FLOAT DEFAULT 0,
  PAY          T_FLOAT DEFAULT 0,
  REMAIN       T_FLOAT DEFAULT 0,
  MAXPAY       T_FLOAT,
  MAXRECIEVE   T_FLOAT,
  CONSTRAINT PK_MATERIALFLOWFINACIAL PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_MATERIALFLOWFINACIAL UNIQUE (MATERIALFLOWCOMPANY_ID, SHOP_ID),
  CONSTRAINT FK_MATERIALFLOWFINACIAL_COMPANY FOREIGN KEY (MATERIALFLOWCOMPANY_ID)
    REFERENCES MATERIALFLOWCOMPANY (ID_) ON DELETE CASCADE
);

/* The chart of accounts of each shop, a tree through PARENT_ID. The
   amounts of an account with children are the sums of its children.
   INIDEBIT/INICREDIT: opening amounts; DEBIT/CREDIT: amounts of the
   current period; INIREMAIN = (INIDEBIT - INICREDIT) * DIRECTION;
   TOTALSUM = (DEBIT - CREDIT) * DIRECTION; TOTALREMAIN = INIREMAIN +
   TOTALSUM. ISSYSACCOUNT = 1 marks the accounts the system relies on. */
CREATE TABLE ACCOUNT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        VARCHAR(200) NOT NULL,
  SHOP_ID      T_ID NOT NULL,
  PARENT_ID    T_ID,
  INIDEBIT     T_FLOAT DEFAULT 0,
  INICREDIT    T_FLOAT DEFAULT 0,
  INIREMAIN    T_FLOAT DEFAULT 0,
  DEBIT        T_FLOAT DEFAULT 0,
  CREDIT       T_FLOAT DEFAULT 0,
  TOTALSUM     T_FLOAT DEFAULT 0,
  TOTALREMAIN  T_FLOAT DEFAULT 0,
  DIRECTION    INTEGER DEFAULT 1 NOT NULL,
  ISSYSACCOUNT INTEGER DEFAULT 0,
  REMARK       T_REMARK,
  CONSTRAINT PK_ACCOUNT PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_ACCOUNT UNIQUE (CODE_, SHOP_ID)
);
CREATE INDEX IDX_ACCOUNT_PARENT ON ACCOUNT (PARENT_ID);

/* One row per closing or reopening of a month. MOTION 0 a closing, 1 a
   reopening (UNBALANCEID = the closing it reverses). */
CREATE TABLE MONTHBALANCEHISTORY (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        VARCHAR(100) NOT NULL,
  MOTION       T_FLAG,
  UNBALANCEID  T_ID,
  BEGINDATE    TIMESTAMP,
  ENDDATE      TIMESTAMP,
  SHOPID       T_ID,
  REMARK       VARCHAR(600),
  CONSTRAINT PK_MONTHBALANCEHISTORY PRIMARY KEY (ID_)
);

/* The accounts as they stood at the end of a closed month, one copy per
   closing (HISTORYID = the MONTHBALANCEHISTORY row). */
CREATE TABLE MONTHBALANCE (
  ID_          T_KEYID NOT NULL,
  HISTORYID    T_ID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        VARCHAR(200) NOT NULL,
  SHOP_ID      T_ID NOT NULL,
  PARENT_ID    T_ID,
  INIDEBIT     T_FLOAT DEFAULT 0,
  INICREDIT    T_FLOAT DEFAULT 0,
  INIREMAIN    T_FLOAT DEFAULT 0,
  DEBIT        T_FLOAT DEFAULT 0,
  CREDIT       T_FLOAT DEFAULT 0,
  TOTALSUM     T_FLOAT DEFAULT 0,
  TOTALREMAIN  T_FLOAT DEFAULT 0,
  DIRECTION    INTEGER DEFAULT 1 NOT NULL,
  ISSYSACCOUNT INTEGER DEFAULT 0,
  REMARK       T_REMARK,
  CONSTRAINT PK_MONTHBALANCE PRIMARY KEY (ID_, HISTORYID),
  CONSTRAINT FK_MONTHBALANCE_HISTORY FOREIGN KEY (HISTORYID)
    REFERENCES MONTHBALANCEHISTORY (ID_) ON DELETE CASCADE
);

/* Ways of paying (cash, bank transfer, card ...) with the account that
   receives the money. */
CREATE TABLE PAYMENTTYPE (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODE_        T_CODE,
  PY_          T_PY,
  NAME_        T_NAME NOT NULL,
  SHOP_ID      T_ID,
  ACCOUNT_ID   T_ID,
  STOPED       T_FLAG,
  ISDEFAULT    T_FLAG,
  REMARK       T_REMARK,
  CONSTRAINT PK_PAYMENTTYPE PRIMARY KEY (ID_)
);

/* Journal lines that posting writes for a bill (or a retail bill): the
   account, its debit and credit, DELTASUM = the change of the account in
   its direction, and the change of the partner's receivable and payable.
   ISCHECKED marks lines reconciled with the partner. RETAILBILL_ID, kept
   for older profiles' lines, is written by no posting and looked up by no
   statement: it has no index, which would take a page write of every
   posting's credences for keys that are all null. */
CREATE TABLE CREDENCE (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODE_        VARCHAR(40),
  SHOP_ID      T_ID,
  BILL_ID      T_ID,
  RETAILBILL_ID T_ID,
  ACCOUNT_ID   T_ID NOT NULL,
  PARTNER_ID   T_ID,
  DEBIT        T_FLOAT DEFAULT 0,
  CREDIT       T_FLOAT DEFAULT 0,
  REMAIN       T_FLOAT,
  DELTASUM     T_FLOAT DEFAULT 0,
  PARTNERRECIEVE T_FLOAT,
  PARTNERPAY   T_FLOAT,
  ISCHECKED    T_FLAG,
  REMARK       T_REMARK,
  CONSTRAINT PK_CREDENCE PRIMARY KEY (ID_)
);
CREATE INDEX IDX_CREDENCE_BILL ON CREDENCE (BILL_ID);
CREATE INDEX IDX_CREDENCE_ACCOUNT ON CREDENCE (ACCOUNT_ID);

/* Assignment of a settlement bill (BILLID: a receipt or a payment) to the
   bills it settles (REFBILLID). AUDITED = 1 once the settlement bill is
   posted; ISREDWORD = 1 when the settled bill is red-worded. */
CREATE TABLE BILLASSIGN (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BILLID       T_ID NOT NULL,
  REFBILLID    T_ID NOT NULL,
  REFBILLCODE  VARCHAR(40),
  REFBILLTYPENAME VARCHAR(40),
  ISREDWORD    T_FLAG,
  SHOP_ID      T_ID,
  REFBILLMONEY T_FLOAT,
  REFBILLTOTALMONEY T_FLOAT,
  REFBILLLEFTMONEY T_FLOAT,
  OLDMONEY     T_FLOAT,
  MONEY        T_FLOAT,
  CURLEFTMONEY T_FLOAT,
  OPERATOR     T_ID,
  REFBILLDATE  TIMESTAMP,
  AUDITED      T_FLAG,
  REFRESHING   T_FLAG,
  REMARK       T_REMARK,
  CONSTRAINT PK_BILLASSIGN PRIMARY KEY (ID_)
);
CREATE INDEX IDX_BILLASSIGN_BILL ON BILLASSIGN (BILLID);
CREATE INDEX IDX_BILLASSIGN_REFBILL ON BILLASSIGN (REFBILLID);

/* The same for the freight money of logistics companies. */
CREATE TABLE MATERIALFLOWBILLASSIGN (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BILLID       T_ID NOT NULL,
  REFBILLID    T_ID NOT NULL,
  REFBILLCODE  VARCHAR(40),
  REFBILLTYPENAME VARCHAR(40),
  ISREDWORD    T_FLAG,
  SHOP_ID      T_ID,
  REFBILLMONEY T_FLOAT,
  REFBILLLEFTMONEY T_FLOAT,
  OLDMONEY     T_FLOAT,
  MONEY        T_FLOAT,
  CURLEFTMONEY T_FLOAT,
  OPERATOR     T_ID,
  REFBILLDATE  TIMESTAMP,
  AUDITED      T_FLAG,
  REFRESHING   T_FLAG,
  REMARK       T_REMARK,
  CONSTRAINT PK_MATERIALFLOWBILLASSIGN PRIMARY KEY (ID_)
);
CREATE INDEX IDX_MFBILLASSIGN_BILL ON MATERIALFLOWBILLASSIGN (BILLID);
CREATE INDEX IDX_MFBILLASSIGN_REFBILL ON MATERIALFLOWBILLASSIGN (REFBILLID);

COMMIT;
