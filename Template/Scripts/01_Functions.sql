/*
 * Functions that statements of the server and the client call by name
 * (DAYSBETWEEN, RUPPER, EXTRACTDATE). They were once entries of a function
 * library loaded by the database server; here they are PSQL functions of
 * the profile itself. F_NUMBERTEXT serves the procedures' texts.
 */

SET TERM ^ ;

/* Whole days from the date of ADATE1 to the date of ADATE2: positive when
   ADATE2 is later. Times of day are ignored. A card is valid while
   DAYSBETWEEN(CURRENT_DATE, VALIDITYDATE) >= 0. */
CREATE FUNCTION DAYSBETWEEN (ADATE1 TIMESTAMP, ADATE2 TIMESTAMP)
RETURNS INTEGER
AS
BEGIN
  RETURN DATEDIFF(DAY FROM CAST(ADATE1 AS DATE) TO CAST(ADATE2 AS DATE));
END^

/* Upper case of a text, for comparisons of codes that ignore letter case
   (RUPPER(CODE_) = RUPPER(:TYPECODE)). */
CREATE FUNCTION RUPPER (ATEXT VARCHAR(4000))
RETURNS VARCHAR(4000)
AS
BEGIN
  RETURN UPPER(ATEXT);
END^

/* The date part of a date and time (bill dates, validity dates). */
CREATE FUNCTION EXTRACTDATE (ADATETIME TIMESTAMP)
RETURNS DATE
AS
BEGIN
  RETURN CAST(ADATETIME AS DATE);
END^

/* A number as short text for descriptions: integral values without
   decimals ("24"), others with up to four decimals and without trailing
   zeros ("2.5"). */
CREATE FUNCTION F_NUMBERTEXT (AVALUE DOUBLE PRECISION)
RETURNS VARCHAR(40)
AS
DECLARE TXT VARCHAR(40);
BEGIN
  IF (AVALUE IS NULL) THEN
    RETURN '';
  IF (ABS(AVALUE - ROUND(AVALUE)) < 0.00005) THEN
    RETURN CAST(CAST(ROUND(AVALUE) AS BIGINT) AS VARCHAR(40));
  TXT = CAST(CAST(AVALUE AS NUMERIC(18, 4)) AS VARCHAR(40));
  WHILE (TXT LIKE '%0') DO
    TXT = SUBSTRING(TXT FROM 1 FOR CHAR_LENGTH(TXT) - 1);
  IF (TXT LIKE '%.') THEN
    TXT = SUBSTRING(TXT FROM 1 FOR CHAR_LENGTH(TXT) - 1);
  RETURN TXT;
END^

SET TERM ; ^

COMMIT;
