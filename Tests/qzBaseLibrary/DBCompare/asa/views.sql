CREATE TABLE goods (goods_id int, "name" varchar(80))
go
CREATE VIEW v_goods AS SELECT goods_id, name FROM goods
go
CREATE VIEW shop.v_names (id, nm) AS
  SELECT goods_id, name
  FROM goods
  WHERE goods_id > 0;
go
CREATE VIEW v_tail AS SELECT 1 AS one
