/*
 * Profile database: domains, generators and the exception of the
 * stored procedures.
 *
 * Every business table takes its key, time stamps and common columns from
 * these domains. The profile upgrade creates RETAILPAYMENT with T_KEYID,
 * T_CREATETIME, T_ID and T_MONEY when a profile lacks it, so those four
 * names must stay.
 *
 * The database's default character set is GBK: text columns without an
 * explicit character set hold GBK text.
 */

/* Record ids: 64-bit, drawn from GEN_QUILLMERE_ID. */
CREATE DOMAIN T_KEYID AS BIGINT;
/* A reference to another record's id (may be null). */
CREATE DOMAIN T_ID AS BIGINT;
/* CD_ and MD_: creation and modification time, stamped by the server. */
CREATE DOMAIN T_CREATETIME AS TIMESTAMP DEFAULT CURRENT_TIMESTAMP;
/* Money kept with four decimals (the Currency of the remote structures). */
CREATE DOMAIN T_MONEY AS NUMERIC(18, 4) DEFAULT 0;
/* Amounts, prices, quantities, rates and scores kept as floating point. */
CREATE DOMAIN T_FLOAT AS DOUBLE PRECISION;
CREATE DOMAIN T_PRICE AS DOUBLE PRECISION;
CREATE DOMAIN T_QTY AS DOUBLE PRECISION;
CREATE DOMAIN T_RATE AS DOUBLE PRECISION;
/* 0/1 flags and small enumerations. */
CREATE DOMAIN T_FLAG AS SMALLINT DEFAULT 0;
/* Sort position of base information: decimal with 8 places. */
CREATE DOMAIN T_POSINDEX AS NUMERIC(18, 8);
/* Names, codes and pinyin initials of base information. */
CREATE DOMAIN T_NAME AS VARCHAR(200);
CREATE DOMAIN T_CODE AS VARCHAR(60);
CREATE DOMAIN T_PY AS VARCHAR(200);
/* Addresses, telephone numbers and other short texts. */
CREATE DOMAIN T_TEXT AS VARCHAR(200);
CREATE DOMAIN T_SHORTTEXT AS VARCHAR(40);
/* Remarks and memo texts. */
CREATE DOMAIN T_REMARK AS VARCHAR(4000);
/* Pictures, report templates and attached files. */
CREATE DOMAIN T_BLOB AS BLOB SUB_TYPE 0 SEGMENT SIZE 16384;

/* The id of every record. Fixed rows of the template (bill types, price
   kinds, the administrator, shop 2) use small ids, so the generator starts
   well above them. */
CREATE SEQUENCE GEN_QUILLMERE_ID;
ALTER SEQUENCE GEN_QUILLMERE_ID RESTART WITH 1000000;

/* Keys of temporary rows that one server call writes and reads. */
CREATE SEQUENCE GEN_SESSIONID;

/* Positions handed out while base information is re-sorted; the server
   restarts it at 0 before every re-sort. */
CREATE SEQUENCE GEN_POSITION;

/* The one exception of the stored procedures: its text is always replaced
   by the user-facing message. */
CREATE EXCEPTION E_QZ_ERROR 'Profile database error';

COMMIT;
