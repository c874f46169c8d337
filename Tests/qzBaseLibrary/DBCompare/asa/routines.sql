CREATE PROCEDURE p (IN a INT, OUT b VARCHAR(10)) RESULT (x INT)
BEGIN
    SELECT a INTO b;
    SELECT 1;
END;
go
CREATE PROCEDURE DBA.sp_price (IN goods INTEGER, INOUT price NUMERIC(12,2) = 0, kind CHAR(1) DEFAULT 'A')
RESULT (goods_id INTEGER, "name" VARCHAR(80))
BEGIN
  // goes through the goods
  SELECT goods_id, name FROM goods WHERE goods_id = goods;
  -- GOTO is not a batch end
  GOOD_LABEL: SELECT 1;
END
go
create function f_total (x int, y numeric(10,2)) returns numeric(12,2)
begin
  declare r numeric(12,2);
  set r = x * y;
  return r;
end
go
CREATE FUNCTION shop.f_name(IN id INT) RETURNS VARCHAR(80)
ON EXCEPTION RESUME
BEGIN
  RETURN (SELECT name FROM goods WHERE goods_id = id);
END
go
% A Transact-SQL procedure: the body is kept as written
CREATE PROCEDURE shop.tsql_count @store int AS
  SELECT count(*) FROM stock WHERE store_id = @store
go
CREATE PROCEDURE empty_args () BEGIN END
go
ALTER PROCEDURE p (IN a INT) RESULT (y CHAR(2))
BEGIN
  SELECT 'ab';
END
go
ALTER PROCEDURE sp_price REPLICATE ON
go
ALTER PROCEDURE shop.unknown_proc SET HIDDEN
go
ALTER PROCEDURE p REPLICATE maybe
go
CALL sp_price(1, 2)
go
CREATE VARIABLE v_count INT
go
BEGIN
  DECLARE x INT;
  SET x = 1;
END
go
IF EXISTS (SELECT 1 FROM sys.systable) THEN MESSAGE 'yes' ENDIF
go
MESSAGE 'done' TO CLIENT
go
CREATE PROCEDURE p_last ()
BEGIN
  SELECT 1;
END
