/*
 * Procedures of the system area: id lists and the profile version.
 */

SET TERM ^ ;

/* Splits an id list text into its ids, in order. Items are separated by
   ";"; each may stand between two "~" ("~12~;~15~", the form the server
   writes) or alone ("12;15"); blanks around an item and empty items are
   ignored. An item that is not a whole number fails the call. */
CREATE PROCEDURE P_PARSEIDLIST (ATEXT VARCHAR(32000) CHARACTER SET ASCII)
RETURNS (SEQNO INTEGER, ID BIGINT)
AS
DECLARE I INTEGER = 1;
DECLARE L INTEGER;
DECLARE P INTEGER;
DECLARE ITEM VARCHAR(32000) CHARACTER SET ASCII;
BEGIN
  SEQNO = 0;
  L = COALESCE(CHAR_LENGTH(ATEXT), 0);
  WHILE (I <= L) DO
  BEGIN
    P = POSITION(';', ATEXT, I);
    IF (P = 0) THEN
      P = L + 1;
    ITEM = TRIM(REPLACE(SUBSTRING(ATEXT FROM I FOR P - I), '~', ''));
    I = P + 1;
    IF (ITEM <> '') THEN
    BEGIN
      IF (CHAR_LENGTH(ITEM) > 19 OR ITEM NOT SIMILAR TO '[-]?[0-9]+') THEN
        EXCEPTION E_QZ_ERROR 'id 列表中有无效的 id：' || SUBSTRING(ITEM FROM 1 FOR 40);
      ID = CAST(ITEM AS BIGINT);
      SEQNO = SEQNO + 1;
      SUSPEND;
    END
  END
END^

/* Stores the ids of an id list text under a list id, one row per id in
   TMPGOODSIDS. The server calls it once per chunk of a long list; the ids
   keep their order across the chunks. The rows are removed by the reader
   of the list (P_GOODSINFO_LIST, P_PRINTBARCODEDATA) or by the server with
   "DELETE FROM TMPGOODSIDS WHERE SESSIONID = ...". */
CREATE PROCEDURE P_INSERTTMPGOODSIDS (ASESSIONID BIGINT, AIDTEXT VARCHAR(32000) CHARACTER SET ASCII)
AS
DECLARE BASESEQ INTEGER;
DECLARE N INTEGER;
DECLARE GID BIGINT;
BEGIN
  IF (ASESSIONID IS NULL) THEN
    EXCEPTION E_QZ_ERROR 'id 列表没有指定列表号！';
  SELECT COALESCE(MAX(SEQNO), 0) FROM TMPGOODSIDS WHERE SESSIONID = :ASESSIONID
    INTO :BASESEQ;
  FOR SELECT SEQNO, ID FROM P_PARSEIDLIST(:AIDTEXT) INTO :N, :GID DO
    INSERT INTO TMPGOODSIDS (SESSIONID, SEQNO, GOODSID)
      VALUES (:ASESSIONID, :BASESEQ + :N, :GID);
END^

/* Stamps the profile version: the profile upgrade runs it on the upgraded
   profile with the version of the template. */
CREATE PROCEDURE UPDATEPROFILE (AVERSION VARCHAR(200))
AS
BEGIN
  UPDATE SYSCONFIG SET CURVALUE = :AVERSION, MD_ = CURRENT_TIMESTAMP
    WHERE NAME_ = 'ProfileVersion';
  IF (ROW_COUNT = 0) THEN
    INSERT INTO SYSCONFIG (ID_, NAME_, CURVALUE, SHOPID, CONFIGTYPE)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), 'ProfileVersion', :AVERSION, 0, 1);
END^

SET TERM ; ^

COMMIT;
