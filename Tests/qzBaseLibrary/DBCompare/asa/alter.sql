CREATE TABLE shop.stock (store_id int NOT NULL, goods_id int NOT NULL, qty numeric(12,3), remark varchar(40))
go
CREATE TABLE goods (goods_id int NOT NULL, PRIMARY KEY (goods_id))
go
ALTER TABLE shop.stock ADD PRIMARY KEY (store_id, goods_id)
go
ALTER TABLE shop.stock ADD FOREIGN KEY fk_stock_goods (goods_id) REFERENCES goods (goods_id) ON DELETE CASCADE
go
ALTER TABLE shop.stock ADD UNIQUE (remark)
go
ALTER TABLE shop.stock MODIFY qty DEFAULT 0 NOT NULL CHECK (qty >= 0)
go
ALTER TABLE shop.stock MODIFY no_such_column NULL
go
ALTER TABLE no_such_table MODIFY c PRIMARY KEY
go
ALTER TABLE goods MODIFY goods_id NOT NULL
go
ALTER TABLE shop.stock DROP PRIMARY KEY
go
ALTER TABLE shop.stock DROP FOREIGN KEY fk_stock_goods
go
ALTER TABLE shop.stock DROP CONSTRAINT shop.ck_qty
go
ALTER TABLE shop.stock ADD c INT
go
ALTER TABLE shop.stock RENAME x TO y
go
ALTER DBSPACE x ADD 10
go
DROP TABLE goods
go
DROP INDEX shop.stock.ix_remark
go
DROP FUNCTION f_price
go
DROP EVENT ev_nightly
go
DROP SEQUENCE s1
go
