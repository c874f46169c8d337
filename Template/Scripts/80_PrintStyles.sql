/*
 * Print styles: report templates of bills and lists, bar-code label
 * templates, the captions under which fields are printed, and the log of
 * every print.
 *
 * The standard styles carry the names "标准样式" and "标准样式(财务)"; the
 * profile upgrade adds the template's standard styles that a profile lacks.
 */

/* Report templates. OWNER is the id of what the style prints (a bill
   action, a list), OWNER_NAME its display name; STYLE holds the template
   as the report engine stores it. ISENDLESS, PRINTBLANKLINE and PAGESUM
   are 0/1 options of continuous paper, blank lines and page sums. */
CREATE TABLE PRINTSTYLES (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  OWNER          T_ID NOT NULL,
  NAME_          VARCHAR(100) NOT NULL,
  ISDEFAULT      INTEGER DEFAULT 0,
  STYLE          T_BLOB,
  OWNER_NAME     VARCHAR(100),
  ISENDLESS      SMALLINT DEFAULT 0,
  PRINTBLANKLINE SMALLINT DEFAULT 0,
  PAGESUM        SMALLINT DEFAULT 0,
  CONSTRAINT PK_PRINTSTYLES PRIMARY KEY (ID_)
);
CREATE INDEX IDX_PRINTSTYLES_OWNER ON PRINTSTYLES (OWNER);

/* Bar-code label templates: the kind of bar code printed (BARCODETYPEID,
   0 the goods' own bar code), the rule that extends it (PLUSRULE), and how
   many labels are printed (QTYKIND, QTY). */
CREATE TABLE PRINTBARCODESTYLES (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  NAME_          VARCHAR(100) NOT NULL,
  BARCODETYPEID  T_ID DEFAULT 0,
  PLUSRULE       VARCHAR(4),
  QTYKIND        SMALLINT DEFAULT 0,
  ISDEFAULT      INTEGER DEFAULT 0,
  QTY            INTEGER DEFAULT 1,
  STYLE          T_BLOB,
  CONSTRAINT PK_PRINTBARCODESTYLES PRIMARY KEY (ID_)
);

/* Captions of printed fields: per action (ACTION_ID) or for all, per
   table ('BILL', 'BILLDETAIL', 'BILLPARTNER', 'BILLEXTRA' or the print
   dataset of a list) and field. */
CREATE TABLE REPORT_ALIASES (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  ACTION_ID      T_ID,
  ACTION_NAME    T_NAME,
  TABLENAME      VARCHAR(63) NOT NULL,
  FIELDNAME      VARCHAR(63) NOT NULL,
  CAPTION        T_NAME,
  ISVISIBLE      SMALLINT DEFAULT 1,
  CONSTRAINT PK_REPORT_ALIASES PRIMARY KEY (ID_)
);
CREATE INDEX IDX_REPORT_ALIASES_TABLE ON REPORT_ALIASES (TABLENAME, ACTION_ID);

/* One row per print: when, by whom (OPERATOR_ID and the name at that
   time), from where (IP) on which printer, from which action, and which
   bill with its code, state and operator as they were then. */
CREATE TABLE PRINTLOG (
  ID_            T_KEYID NOT NULL,
  CD_            T_CREATETIME,
  MD_            T_CREATETIME,
  PRINTTIME      TIMESTAMP,
  OPERATOR_ID    T_ID,
  OPERATORNAME   T_NAME,
  ACTIONNAME     T_NAME,
  BILL_ID        T_ID,
  BILLCODE       VARCHAR(200),
  BILLSTATUS     SMALLINT,
  BILLOPERATORNAME T_NAME,
  IP             VARCHAR(100),
  PRINTERNAME    VARCHAR(400),
  CONSTRAINT PK_PRINTLOG PRIMARY KEY (ID_)
);
CREATE INDEX IDX_PRINTLOG_BILL ON PRINTLOG (BILL_ID);

COMMIT;
