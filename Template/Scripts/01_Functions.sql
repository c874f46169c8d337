/*
 * Functions that statements of the server and the client call by name
 * (DAYSBETWEEN, RUPPER, EXTRACTDATE). They were once entries of a function
 * library loaded by the database server; here they are PSQL functions of
 * the profile itself. F_NUMBERTEXT serves the procedures' texts,
 * F_MONEYSHARE, F_MONEYOF and F_COSTPRICE their money.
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

/* Money as an accountant rounds it. Money is kept as an exact decimal of
   four places (NUMERIC(18, 4)); what a quantity of goods costs is booked
   to the cent, halves away from zero (3 x 1.035 = 3.105 makes 3.11), and
   is worked out in whole numbers, not in doubles, whose 1.035 lies a
   little below 1.035. Quantities count to four places: each is taken in
   the fewest places of ten (whole units, tenths, ...) that hold the
   quantities of one computation, so that whole quantities leave the most
   room below the 64 bits of the engine's exact numbers. */

/* AN x AP / AD rounded to a whole number, halves away from zero, without
   forming AN x AP: the larger factor is divided by AD and the quotient
   and its rest are multiplied by the smaller one, so that no product
   exceeds AD times the smaller factor. */
CREATE FUNCTION F_ROUNDEDQUOTIENT (AN BIGINT, AP BIGINT, AD BIGINT)
RETURNS BIGINT
AS
DECLARE NEGATIVE SMALLINT = 0;
DECLARE Q BIGINT;
DECLARE R BIGINT;
DECLARE T BIGINT;
DECLARE U BIGINT;
BEGIN
  IF (AN IS NULL OR AP IS NULL OR AD IS NULL OR AD = 0) THEN
    RETURN NULL;
  IF (AN < 0) THEN
  BEGIN
    AN = -AN;
    NEGATIVE = 1 - NEGATIVE;
  END
  IF (AP < 0) THEN
  BEGIN
    AP = -AP;
    NEGATIVE = 1 - NEGATIVE;
  END
  IF (AD < 0) THEN
  BEGIN
    AD = -AD;
    NEGATIVE = 1 - NEGATIVE;
  END
  IF (AP > AN) THEN
  BEGIN
    Q = AN;
    AN = AP;
    AP = Q;
  END
  Q = AN / AD;
  R = AN - Q * AD;
  T = R * AP;
  U = T / AD;
  Q = Q * AP + U + IIF(2 * (T - U * AD) >= AD, 1, 0);
  RETURN IIF(NEGATIVE = 1, -Q, Q);
END^

/* The places of ten (1, 10, 100, 1000 or 10000) that hold both quantities
   as whole numbers; 10000 for quantities of more places. */
CREATE FUNCTION F_QTYSCALE (AQTY1 DOUBLE PRECISION, AQTY2 DOUBLE PRECISION)
RETURNS BIGINT
AS
DECLARE F BIGINT = 1;
BEGIN
  WHILE (F < 10000 AND (ABS(AQTY1 * F - ROUND(AQTY1 * F)) > 0.000001
                        OR ABS(AQTY2 * F - ROUND(AQTY2 * F)) > 0.000001)) DO
    F = F * 10;
  RETURN F;
END^

/* F_MONEYSHARE, F_MONEYOF and F_COSTPRICE work out what F_ROUNDEDQUOTIENT
   does in the places of ten F_QTYSCALE finds, each with as few statements
   as it takes and no call of another function, for they are called for
   every line posted and recomputed. Whole quantities are taken as they
   come, other places are tried in turn in one expression. Where the
   product X of the two factors fits in the 64 bits (its double at most
   9.2E18: far more room than the double's error), the rounded quotient
   is one exact expression: X / D truncates towards zero, and
   2 x MOD(X, D) / D is 1, 0 or -1 as the rest is at least half of D away
   from zero, with the sign of the quotient. Only larger products (sums
   of billions) go F_ROUNDEDQUOTIENT's long way, through the function. */

/* The money of APART of AWHOLE units worth AMONEY (a part of a stock or
   of a layer, of a line's money), to the cent: AMONEY x APART / AWHOLE
   exactly, rounded halves away from zero. */
CREATE FUNCTION F_MONEYSHARE (AMONEY NUMERIC(18, 4), APART DOUBLE PRECISION, AWHOLE DOUBLE PRECISION)
RETURNS NUMERIC(18, 4)
AS
DECLARE N BIGINT;
DECLARE P BIGINT;
DECLARE D BIGINT;
BEGIN
  IF (AMONEY IS NULL OR APART IS NULL OR AWHOLE IS NULL OR AWHOLE = 0) THEN
    RETURN NULL;
  N = AMONEY * 10000;
  P = ROUND(APART);
  D = ROUND(AWHOLE);
  IF (ABS(APART - P) > 0.000001 OR ABS(AWHOLE - D) > 0.000001) THEN
  BEGIN
    D = IIF(ABS(APART * 10 - ROUND(APART * 10)) <= 0.000001 AND ABS(AWHOLE * 10 - ROUND(AWHOLE * 10)) <= 0.000001, 10,
        IIF(ABS(APART * 100 - ROUND(APART * 100)) <= 0.000001 AND ABS(AWHOLE * 100 - ROUND(AWHOLE * 100)) <= 0.000001, 100,
        IIF(ABS(APART * 1000 - ROUND(APART * 1000)) <= 0.000001 AND ABS(AWHOLE * 1000 - ROUND(AWHOLE * 1000)) <= 0.000001, 1000,
            10000)));
    P = ROUND(APART * D);
    D = ROUND(AWHOLE * D);
  END
  D = D * 100;
  IF (D <> 0 AND ABS(1E0 * N * P) <= 9.2E18) THEN
    RETURN CAST(N * P / D + 2 * MOD(N * P, D) / D AS NUMERIC(18, 4)) / 100;
  RETURN CAST(F_ROUNDEDQUOTIENT(N, P, D) AS NUMERIC(18, 4)) / 100;
END^

/* The money of AQTY units at the unit price APRICE (taken to eight
   places), to the cent, halves away from zero. */
CREATE FUNCTION F_MONEYOF (AQTY DOUBLE PRECISION, APRICE DOUBLE PRECISION)
RETURNS NUMERIC(18, 4)
AS
DECLARE N BIGINT;
DECLARE P BIGINT;
DECLARE D BIGINT = 1000000;
BEGIN
  IF (AQTY IS NULL OR APRICE IS NULL) THEN
    RETURN NULL;
  N = ROUND(APRICE * 100000000);
  P = ROUND(AQTY);
  IF (ABS(AQTY - P) > 0.000001) THEN
  BEGIN
    D = IIF(ABS(AQTY * 10 - ROUND(AQTY * 10)) <= 0.000001, 10,
        IIF(ABS(AQTY * 100 - ROUND(AQTY * 100)) <= 0.000001, 100,
        IIF(ABS(AQTY * 1000 - ROUND(AQTY * 1000)) <= 0.000001, 1000, 10000)));
    P = ROUND(AQTY * D);
    D = D * 1000000;
  END
  IF (ABS(1E0 * N * P) <= 9.2E18) THEN
    RETURN CAST(N * P / D + 2 * MOD(N * P, D) / D AS NUMERIC(18, 4)) / 100;
  RETURN CAST(F_ROUNDEDQUOTIENT(N, P, D) AS NUMERIC(18, 4)) / 100;
END^

/* The unit price of AQTY units worth AMONEY, to eight places, halves away
   from zero: the cost price kept with a stock or a layer, which goods
   taken at a price (beyond the stock) cost by F_MONEYOF. */
CREATE FUNCTION F_COSTPRICE (AMONEY NUMERIC(18, 4), AQTY DOUBLE PRECISION)
RETURNS NUMERIC(18, 8)
AS
DECLARE N BIGINT;
DECLARE P BIGINT = 10000;
DECLARE D BIGINT;
BEGIN
  IF (AMONEY IS NULL OR AQTY IS NULL OR AQTY = 0) THEN
    RETURN NULL;
  N = AMONEY * 10000;
  D = ROUND(AQTY);
  IF (ABS(AQTY - D) > 0.000001) THEN
  BEGIN
    P = IIF(ABS(AQTY * 10 - ROUND(AQTY * 10)) <= 0.000001, 10,
        IIF(ABS(AQTY * 100 - ROUND(AQTY * 100)) <= 0.000001, 100,
        IIF(ABS(AQTY * 1000 - ROUND(AQTY * 1000)) <= 0.000001, 1000, 10000)));
    D = ROUND(AQTY * P);
    P = P * 10000;
  END
  IF (D <> 0 AND ABS(1E0 * N * P) <= 9.2E18) THEN
    RETURN (N * P / D + 2 * MOD(N * P, D) / D) * 0.00000001;
  RETURN F_ROUNDEDQUOTIENT(N, P, D) * 0.00000001;
END^

SET TERM ; ^

COMMIT;
