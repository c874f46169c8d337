/* header /* nested */ still comment */
SET QUOTED_IDENTIFIER ON
GO
CREATE TABLE "Quoted Name" (A INT)
GO
SET QUOTED_IDENTIFIER OFF
GO
SELECT "text" AS t
GO
WHILE 1 = 1
BEGIN
  GOTO done
done:
  BREAK
END
  GO
sp_who
GO
SELECT 1 FROM ( SELECT 2 AS x ) AS q WHERE x = 0x0A1
  go -- trailing
CREATE TABLE Broken (A INT,, B INT)
GO
CREATE TABLE AfterBroken (A INT)
GO
BLAH BLAH
GO
CREATE TABLE Last (A INT)
