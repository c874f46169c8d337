/*
 * System and permits: the profile's settings, users' permits, the system
 * log, id lists for set-based statements and the store of enciphered
 * procedure sources.
 */

/* Settings of the profile, one row per name and shop.
   CONFIGTYPE 0: an option of the DB config (the fields of the remote
   structure DBConfig), read and written per shop by the system service.
   CONFIGTYPE 1: a system value of the profile itself ('ProfileVersion',
   'ProfileSeriesType'), kept under shop 0 and never sent as DB config. */
CREATE TABLE SYSCONFIG (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME NOT NULL,
  MD_          T_CREATETIME NOT NULL,
  NAME_        VARCHAR(40) NOT NULL,
  CURVALUE     VARCHAR(200) NOT NULL,
  SHOPID       T_ID NOT NULL,
  CONFIGTYPE   T_FLAG NOT NULL,
  CONSTRAINT PK_SYSCONFIG PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_SYSCONFIG UNIQUE (NAME_, SHOPID)
);

/* Permit flags of a user for one action (PERMITFLAGS is a 64-bit set of
   permit kinds). OWNER_TYPE tells whether the row belongs to a user or to
   a role. */
CREATE TABLE PERMIT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  USER_ID      T_ID NOT NULL,
  ACTIONID     T_ID NOT NULL,
  OWNER_TYPE   T_FLAG,
  PERMITFLAGS  BIGINT DEFAULT 0,
  CONSTRAINT PK_PERMIT PRIMARY KEY (ID_)
);
CREATE INDEX IDX_PERMIT_USER ON PERMIT (USER_ID);

/* Shops a user may work in. */
CREATE TABLE PERMIT_SHOP (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  USER_ID      T_ID NOT NULL,
  SHOP_ID      T_ID NOT NULL,
  CONSTRAINT PK_PERMIT_SHOP PRIMARY KEY (ID_)
);
CREATE INDEX IDX_PERMIT_SHOP_USER ON PERMIT_SHOP (USER_ID);

/* Store houses a user may work with (checked when the option
   StorehouseControl is on). */
CREATE TABLE PERMIT_STOREHOUSE (
  ID_           T_KEYID NOT NULL,
  CD_           T_CREATETIME,
  MD_           T_CREATETIME,
  USER_ID       T_ID NOT NULL,
  STOREHOUSE_ID T_ID NOT NULL,
  CONSTRAINT PK_PERMIT_STOREHOUSE PRIMARY KEY (ID_)
);
CREATE INDEX IDX_PERMIT_STOREHOUSE_USER ON PERMIT_STOREHOUSE (USER_ID);

/* Named permit values of a user, such as the lowest sale discount he may
   give ("最低销售折扣权限"). */
CREATE TABLE USERPERMIT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        VARCHAR(100) NOT NULL,
  "VALUE"      VARCHAR(510),
  USERID       T_ID NOT NULL,
  CONSTRAINT PK_USERPERMIT PRIMARY KEY (ID_),
  CONSTRAINT UNQ1_USERPERMIT UNIQUE (USERID, NAME_)
);

/* Price kinds (PRICENAMES) a user may see; the administrator (id 0) sees
   every kind without rows here. */
CREATE TABLE PRICEPERMIT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  USERID       T_ID NOT NULL,
  PRICEID      T_ID NOT NULL,
  CONSTRAINT PK_PRICEPERMIT PRIMARY KEY (ID_)
);
CREATE INDEX IDX_PRICEPERMIT_USER ON PRICEPERMIT (USERID);

/* Discount kinds (DISCNAMES) a user may see. */
CREATE TABLE DISCPERMIT (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  USERID       T_ID NOT NULL,
  DISCID       T_ID NOT NULL,
  CONSTRAINT PK_DISCPERMIT PRIMARY KEY (ID_)
);
CREATE INDEX IDX_DISCPERMIT_USER ON DISCPERMIT (USERID);

/* The system log written by the clients through the system service. */
CREATE TABLE SYSLOG (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  USERID       T_ID,
  LOGTEXT      VARCHAR(4000),
  CONSTRAINT PK_SYSLOG PRIMARY KEY (ID_)
);

/* Actions of the client that own print styles and print aliases, with the
   bill type of bill actions. */
CREATE TABLE ACTIONS (
  ID_          T_KEYID NOT NULL,
  CD_          T_CREATETIME,
  MD_          T_CREATETIME,
  NAME_        T_NAME NOT NULL,
  BILLTYPE_ID  T_ID,
  BILLTYPECODE T_CODE,
  CONSTRAINT PK_ACTIONS PRIMARY KEY (ID_)
);

/* Id lists for set-based statements, written in chunks by the server:
   each id stands between two "~" and the items are joined by ";"
   ("~12~;~15~"). Statements find an id with
   IDTEXT CONTAINING '~' || id || '~'. Temporary rows keyed by a list id,
   so they carry no record id of their own. */
CREATE TABLE SELECTEDIDS (
  SESSIONID    T_ID NOT NULL,
  IDTEXT       VARCHAR(32000) CHARACTER SET ASCII
);
CREATE INDEX IDX_SELECTEDIDS_SESSION ON SELECTEDIDS (SESSIONID);

/* Id lists split into one row per id by P_INSERTTMPGOODSIDS; SEQNO keeps
   the order in which the ids were given. Temporary rows keyed by a list
   id. */
CREATE TABLE TMPGOODSIDS (
  SESSIONID    T_ID NOT NULL,
  SEQNO        INTEGER NOT NULL,
  GOODSID      T_ID NOT NULL
);
CREATE INDEX IDX_TMPGOODSIDS_SESSION ON TMPGOODSIDS (SESSIONID, SEQNO);

/* Enciphered procedure sources: while a profile is shipped the sources are
   removed from the catalogue and kept here as the string cipher's hex
   text. Empty while the sources are in plain form. */
CREATE TABLE PROCEDURES_SOURCE (
  PROCEDURE_NAME   VARCHAR(63) CHARACTER SET UNICODE_FSS NOT NULL,
  PROCEDURE_SOURCE BLOB SUB_TYPE TEXT CHARACTER SET ASCII,
  CONSTRAINT PK_PROCEDURES_SOURCE PRIMARY KEY (PROCEDURE_NAME)
);

COMMIT;
