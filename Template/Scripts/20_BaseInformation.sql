/*
 * Base information: the company and its shops, areas, departments and
 * employees (the users of the system), the class tree shared by several
 * kinds of base information, store houses, points of sale, factories with
 * their licences, logistics companies, extension-property names, bar-code
 * types, and the commission (push-money) plans of employees.
 *
 * Base-information tables share ID_, CD_, MD_, NAME_, PY_ (upper-case
 * pinyin initials of the name), CODE_, often STOPED (1 = no longer used),
 * POSINDEX (sort position), REMARK and the ten free extension columns P0
 * to P9 (P6 to P9 hold the extension properties 1 to 4).
 */

/* The company that keeps the books of the profile. */
CREATE TABLE COMPANY (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  ADDRESS      T_TEXT,
  TELEPHONE    T_SHORTTEXT,
  FAX          T_SHORTTEXT,
  ZIP          VARCHAR(20),
  EMAIL        T_TEXT,
  BANKCODE     T_TEXT,
  TAXCODE      T_TEXT,
  LINKMAN      VARCHAR(100),
  REMARK       T_REMARK,
  CONSTRAINT PK_COMPANY PRIMARY KEY (ID_)
);

/* Shops of the company. The server works in shop 2 for every session. */
CREATE TABLE SHOP (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  ADDRESS      T_TEXT,
  TELEPHONE    T_SHORTTEXT,
  LINKMAN      VARCHAR(100),
  STOPED       T_FLAG,
  REMARK       T_REMARK,
  CONSTRAINT PK_SHOP PRIMARY KEY (ID_)
);

/* Areas (regions) of partners; the id is a 32-bit integer. */
CREATE TABLE ARE (
  ID_          INTEGER NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE NOT NULL,
  PARENTID     INTEGER,
  REMARK       T_REMARK,
  CONSTRAINT PK_ARE PRIMARY KEY (ID_)
);

/* Members of the company's customer club (persons without a VIP card). */
CREATE TABLE MEMBER (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  SEX          VARCHAR(4),
  BIRTHDAY     TIMESTAMP,
  TEL          T_SHORTTEXT,
  ADDR         T_TEXT,
  REMARK       T_REMARK,
  CONSTRAINT PK_MEMBER PRIMARY KEY (ID_)
);

/* Departments, a tree through PARENTID. */
CREATE TABLE DEPARTMENT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  PARENTID     T_ID,
  SHOP_ID      T_ID,
  REMARK       T_REMARK,
  CONSTRAINT PK_DEPARTMENT PRIMARY KEY (ID_)
);

/* Employees; the ones with CANLOGIN = 1 are the users of the system. The
   employee with id 0 is the built-in administrator, who may always log in.
   PASSWD is always empty: the password's salted hash lives in
   EMPLOYEEPASSWD, which clients' statements cannot read. USEKEY/KEYNO: the
   user logs in with a hardware key of that number. ACTOR_ID: the role whose
   permits the employee takes. */
CREATE TABLE EMPLOYEES (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  DEPARTMENT_ID T_ID,
  ACTOR_ID     T_ID,
  SHOP_ID      T_ID,
  SEX          VARCHAR(4),
  BIRTHDAY     TIMESTAMP,
  IDCARDCODE   VARCHAR(100),
  TELEPHONE    T_SHORTTEXT,
  MOBILPHONE   T_SHORTTEXT,
  ADDRESS      T_TEXT,
  EMAIL        T_TEXT,
  DUTY         VARCHAR(100),
  CANLOGIN     T_FLAG NOT NULL,
  PASSWD       VARCHAR(200),
  USEKEY       T_FLAG,
  KEYNO        VARCHAR(100),
  STOPED       T_FLAG,
  POSINDEX     T_POSINDEX,
  REMARK       T_REMARK,
  P0 T_REMARK, P1 T_TEXT, P2 T_TEXT, P3 T_TEXT, P4 T_TEXT,
  P5 T_TEXT, P6 T_TEXT, P7 T_TEXT, P8 T_TEXT, P9 T_TEXT,
  CONSTRAINT PK_EMPLOYEES PRIMARY KEY (ID_),
  CONSTRAINT CHK_EMPLOYEES_PASSWD CHECK (PASSWD IS NULL OR PASSWD = '')
);
CREATE INDEX IDX_EMPLOYEES_DEPARTMENT ON EMPLOYEES (DEPARTMENT_ID);

/* The stored form of each user's password, apart from EMPLOYEES so that
   the grants can keep it from clients' statements altogether:
   "pbkdf2$<iterations>$<salt hex>$<hash hex>", PBKDF2-HMAC-SHA256 over the
   password's UTF-8 bytes (README.md). A user without a row has no
   password yet and cannot log in until the administrator sets one
   (qzBaseInfoService.ChangePassword); the empty password is a row with the
   hash of the empty text. The row goes with its employee. */
CREATE TABLE EMPLOYEEPASSWD (
  EMPLOYEE_ID  T_KEYID NOT NULL,
  PASSWD       VARCHAR(200) NOT NULL,
  CONSTRAINT PK_EMPLOYEEPASSWD PRIMARY KEY (EMPLOYEE_ID),
  CONSTRAINT FK_EMPLOYEEPASSWD_EMPLOYEE FOREIGN KEY (EMPLOYEE_ID) REFERENCES EMPLOYEES (ID_) ON DELETE CASCADE
);

/* Class trees of several kinds of base information, told apart by
   CLASSTYPE: 'GOODSCLASS', 'PARTNERCLASS', 'STOREHOUSECLASS',
   'FACTORYCLASS' and 'REPAIRFAULTCLASS'. PARENTID is null (or -1) at the
   roots. */
CREATE TABLE SYSCLASSES (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  PARENTID     T_ID,
  CLASSTYPE    VARCHAR(40) NOT NULL,
  REMARK       T_REMARK,
  CONSTRAINT PK_SYSCLASSES PRIMARY KEY (ID_)
);
CREATE INDEX IDX_SYSCLASSES_TYPE ON SYSCLASSES (CLASSTYPE, PARENTID);

/* Store houses. Store houses with an id of 0 or below are never listed
   as base information (the lists filter ID_ > 0). */
CREATE TABLE STOREHOUSE (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  STOREHOUSECLASS_ID T_ID,
  SHOP_ID      T_ID,
  ADDRESS      T_TEXT,
  LINKMAN      VARCHAR(100),
  TELEPHONE    T_SHORTTEXT,
  STOPED       T_FLAG,
  POSINDEX     T_POSINDEX,
  REMARK       T_REMARK,
  P0 T_REMARK, P1 T_TEXT, P2 T_TEXT, P3 T_TEXT, P4 T_TEXT,
  P5 T_TEXT, P6 T_TEXT, P7 T_TEXT, P8 T_TEXT, P9 T_TEXT,
  CONSTRAINT PK_STOREHOUSE PRIMARY KEY (ID_)
);

/* Points of sale (retail terminals) of a shop. */
CREATE TABLE POS (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  SHOP_ID      T_ID,
  STOREHOUSE_ID T_ID,
  REMARK       T_REMARK,
  CONSTRAINT PK_POS PRIMARY KEY (ID_)
);

/* Captions of the four extension properties (P6 to P9) per kind of base
   information (BASEINFOTYPE = the ordinal of TqzBaseInfoType). */
CREATE TABLE BASEINFOEXPPROPERTIES (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  BASEINFOTYPE INTEGER NOT NULL,
  PROPERTYNAME1 VARCHAR(100),
  PROPERTYNAME2 VARCHAR(100),
  PROPERTYNAME3 VARCHAR(100),
  PROPERTYNAME4 VARCHAR(100),
  CONSTRAINT PK_BASEINFOEXPPROPERTIES PRIMARY KEY (ID_)
);

/* Kinds of additional bar codes of goods (GOODSBARCODES). */
CREATE TABLE BARCODETYPE (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  STOPED       T_FLAG,
  REMARK       T_REMARK,
  CONSTRAINT PK_BARCODETYPE PRIMARY KEY (ID_)
);

/* Licences of partners and factories: business licence (BL), certificate
   (CL) and production licence (PL). CODE_ is the licence number. */
CREATE TABLE BL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODE_        T_CODE,
  HOLDER       VARCHAR(100),
  SCOPE        VARCHAR(1000),
  CHECKMETHOD  VARCHAR(1000),
  OVERDATE     TIMESTAMP,
  PUBLISHDEPARTMENT T_TEXT,
  PUBLISHDATE  TIMESTAMP,
  PHOTO        T_BLOB,
  REMARK       T_REMARK,
  CONSTRAINT PK_BL PRIMARY KEY (ID_)
);

CREATE TABLE CL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODE_        T_CODE,
  HOLDER       VARCHAR(100),
  SCOPE        VARCHAR(1000),
  CHECKMETHOD  VARCHAR(1000),
  OVERDATE     TIMESTAMP,
  PUBLISHDEPARTMENT T_TEXT,
  PUBLISHDATE  TIMESTAMP,
  PHOTO        T_BLOB,
  REMARK       T_REMARK,
  CONSTRAINT PK_CL PRIMARY KEY (ID_)
);

CREATE TABLE PL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  CODE_        T_CODE,
  HOLDER       VARCHAR(100),
  SCOPE        VARCHAR(1000),
  CHECKMETHOD  VARCHAR(1000),
  OVERDATE     TIMESTAMP,
  PUBLISHDEPARTMENT T_TEXT,
  PUBLISHDATE  TIMESTAMP,
  PHOTO        T_BLOB,
  REMARK       T_REMARK,
  CONSTRAINT PK_PL PRIMARY KEY (ID_)
);

/* Factories (manufacturers) of goods, with their three licences. */
CREATE TABLE FACTORY (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  FACTORYCLASS_ID T_ID,
  BOSSNAME     VARCHAR(100),
  ADDRESS      T_TEXT,
  TELEPHONE1   T_SHORTTEXT,
  TELEPHONE2   T_SHORTTEXT,
  MOBILPHONE   T_SHORTTEXT,
  EMAIL        T_TEXT,
  ZIP          VARCHAR(20),
  BLID         T_ID,
  CLID         T_ID,
  PLID         T_ID,
  STOPED       T_FLAG,
  POSINDEX     T_POSINDEX,
  REMARK       T_REMARK,
  CONSTRAINT PK_FACTORY PRIMARY KEY (ID_)
);

/* Logistics companies that carry goods and collect or pay money for the
   company; their balances per shop are in MATERIALFLOWFINACIAL. */
CREATE TABLE MATERIALFLOWCOMPANY (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  PY_          T_PY,
  CODE_        T_CODE,
  LINKMAN      VARCHAR(100),
  ADDRESS      T_TEXT,
  TELEPHONE1   T_SHORTTEXT,
  TELEPHONE2   T_SHORTTEXT,
  MOBILPHONE   T_SHORTTEXT,
  EMAIL        T_TEXT,
  ZIP          VARCHAR(20),
  BANKCODE     T_TEXT,
  TAXCODE      T_TEXT,
  STOPED       T_FLAG,
  POSINDEX     T_POSINDEX,
  REMARK       T_REMARK,
  P0 T_REMARK, P1 T_TEXT, P2 T_TEXT, P3 T_TEXT, P4 T_TEXT,
  P5 T_TEXT, P6 T_TEXT, P7 T_TEXT, P8 T_TEXT, P9 T_TEXT,
  CONSTRAINT PK_MATERIALFLOWCOMPANY PRIMARY KEY (ID_)
);

/* Commission (push-money) plans. TYPE: 0 on the goods' sales quantity,
   1 on the goods' sales amount, 2 on an employee's sales amount, 3 on an
   employee's collected amount. Kinds 0 and 1 are assigned to goods
   (GOODSPUSHMONEYPLAN), kinds 2 and 3 to employees. */
CREATE TABLE PUSHMONEYPLAN (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  MAKERID      T_ID,
  BEGINDATE    TIMESTAMP,
  ENDDATE      TIMESTAMP,
  "TYPE"       T_FLAG NOT NULL,
  SHOPID       T_ID,
  REMARK       T_REMARK,
  CONSTRAINT PK_PUSHMONEYPLAN PRIMARY KEY (ID_)
);

/* The ranges of a plan and the commission of each range: quantities
   QTY1..QTY2 for kind 0, amounts MONEY1..MONEY2 for kinds 1 and 2,
   collected amounts BACKMONEY1..BACKMONEY2 for kind 3; each range covers
   its lower bound up to (not including) its upper bound, and the ranges of
   a plan follow each other without gaps. */
CREATE TABLE PUSHMONEYPLANDETAIL (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  PLANID       T_ID NOT NULL,
  QTY1         T_QTY,
  QTY2         T_QTY,
  BASEQTY      T_QTY,
  MONEY1       T_FLOAT,
  MONEY2       T_FLOAT,
  BACKMONEY1   T_FLOAT,
  BACKMONEY2   T_FLOAT,
  PUSHMONEY    T_FLOAT,
  PUSHRATE     T_RATE,
  REMARK       T_REMARK,
  CONSTRAINT PK_PUSHMONEYPLANDETAIL PRIMARY KEY (ID_),
  CONSTRAINT FK_PUSHMONEYPLANDETAIL_PLAN FOREIGN KEY (PLANID)
    REFERENCES PUSHMONEYPLAN (ID_) ON DELETE CASCADE
);

/* Plans assigned to employees. */
CREATE TABLE EMPLOYEEPUSHMONEYPLAN (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  EMPLOYEEID   T_ID NOT NULL,
  PLANID       T_ID NOT NULL,
  CONSTRAINT PK_EMPLOYEEPUSHMONEYPLAN PRIMARY KEY (ID_),
  CONSTRAINT FK_EMPLOYEEPUSHMONEYPLAN_PLAN FOREIGN KEY (PLANID)
    REFERENCES PUSHMONEYPLAN (ID_) ON DELETE CASCADE,
  CONSTRAINT FK_EMPLOYEEPUSHMONEYPLAN_EMP FOREIGN KEY (EMPLOYEEID)
    REFERENCES EMPLOYEES (ID_) ON DELETE CASCADE
);

COMMIT;
