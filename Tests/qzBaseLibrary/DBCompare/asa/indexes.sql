CREATE TABLE shop.goods (goods_id int NOT NULL, code varchar(20), "name" varchar(80))
go
CREATE INDEX ix_code ON shop.goods (code ASC, "name" DESC)
go
CREATE UNIQUE INDEX ux_code ON shop.goods (code)
go
CREATE INDEX someone.ix_name ON goods ("name")
go
CREATE UNIQUEIDENTIFIER INDEX ux_odd ON shop.goods (goods_id)
go
CREATE INDEX ix_missing ON shop.goods
go
