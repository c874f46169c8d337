/*
 * Run by the profile upgrade when bill codes repeat: creates
 * P_CLEAR_DUPLICATE_BILLCODE, which the upgrade then executes. For each code
 * that several bills hold, the bill with the smallest ID_ keeps it and the
 * others, in the order of their ids, get the code with "-2", "-3", ...
 * appended, passing over every suffix another bill already has.
 */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE P_CLEAR_DUPLICATE_BILLCODE
AS
DECLARE VARIABLE ACODE VARCHAR(200);
DECLARE VARIABLE AFIRSTID BIGINT;
DECLARE VARIABLE ABILLID BIGINT;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE NEWCODE VARCHAR(200);
BEGIN
  FOR SELECT CODE_, MIN(ID_) FROM BILL WHERE CODE_ IS NOT NULL
      GROUP BY CODE_ HAVING COUNT(*) > 1
      INTO :ACODE, :AFIRSTID DO
  BEGIN
    N = 1;
    FOR SELECT ID_ FROM BILL WHERE CODE_ = :ACODE AND ID_ > :AFIRSTID ORDER BY ID_
        INTO :ABILLID DO
    BEGIN
      N = N + 1;
      NEWCODE = ACODE || '-' || N;
      WHILE (EXISTS (SELECT 1 FROM BILL WHERE CODE_ = :NEWCODE)) DO
      BEGIN
        N = N + 1;
        NEWCODE = ACODE || '-' || N;
      END
      UPDATE BILL SET CODE_ = :NEWCODE WHERE ID_ = :ABILLID;
    END
  END
END^

SET TERM ; ^

COMMIT;
