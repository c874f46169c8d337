CREATE TABLE goods (goods_id int, price numeric(12,2))
go
CREATE VIEW v_goods AS SELECT * FROM goods
go
CREATE PROCEDURE sp_goods () BEGIN SELECT 1; END
go
GRANT CONNECT TO clerk IDENTIFIED BY secret1
go
GRANT CONNECT TO boss IDENTIFIED BY 'secret2'
go
GRANT CONNECT TO hashed IDENTIFIED BY ENCRYPTED 'c2VjcmV0Mw=='
go
GRANT CONNECT TO nobody
go
GRANT RESOURCE, DBA TO boss
go
GRANT REMOTE DBA TO sync_user
go
GRANT GROUP TO staff
go
GRANT MEMBERSHIP IN GROUP staff, buyers TO clerk
go
GRANT SCHEDULE TO boss
go
GRANT ALL ON goods TO boss
go
GRANT SELECT, INSERT, UPDATE (price) ON goods TO clerk, buyers
go
GRANT SELECT ON DBA.v_goods TO clerk WITH GRANT OPTION
go
GRANT EXECUTE ON sp_goods TO clerk
go
GRANT ALTER, REFERENCES, DELETE ON goods TO boss FROM DBA
go
GRANT SELECT ON no_such TO clerk
go
GRANT NOTHING TO clerk
go
COMMENT ON TABLE goods IS 'Goods list'
go
COMMENT ON COLUMN goods.price IS 'Sale price'
go
COMMENT ON COLUMN DBA.goods.goods_id IS 'Key'
go
COMMENT ON VIEW v_goods IS 'All goods'
go
COMMENT ON PROCEDURE DBA.sp_goods IS 'Lists goods'
go
COMMENT ON USER clerk IS 'The clerk'
go
COMMENT ON EVENT ev IS 'An event'
go
COMMENT TO PRESERVE FORMAT ON PROCEDURE sp_goods IS {BEGIN SELECT 2; END}
go
COMMENT ON INDEX ix IS 'no'
go
COMMENT ON TABLE no_table IS 'nobody'
go
SET OPTION DATE_ORDER = 'YMD'
go
SET TEMPORARY OPTION STATISTICS = 3
go
SET OPTION PUBLIC.DATE_ORDER = 'DMY'
go
SET OPTION clerk.STATISTICS = 7
go
SET OPTION Wait_for_commit = 'On'
go
SET x = 1
go
CONNECT TO shop_server DATABASE shop AS conn1 USER dba IDENTIFIED BY sql_pwd
go
CONNECT USING 'UID=dba;PWD=sql2'
go
CONNECT USER dba IDENTIFIED BY 'pwd3'
go
SETUSER WITH OPTIONS clerk
go
SETUSER
go
USE shop
go
USE 'other'
go
INPUT INTO goods FROM 'goods.txt'
go
PARAMETERS a, b;
go
COMMIT WORK
go
COMMIT
go
INSERT INTO goods VALUES (1, 2.5); INSERT INTO goods VALUES (2, 3.5);
go
UPDATE goods SET price = 1
go
DELETE FROM goods
go
SELECT * FROM goods
go
CREATE REMOTE MESSAGE TYPE FILE ADDRESS 'x'
go
CREATE DATABASE 'shop.db' PAGE SIZE 4096
go
