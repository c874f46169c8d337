insert into goods (code, name) values ('A01', 'apple')
go
insert goods select * from goods_archive where code not in ('X')
go
insert goods exec p_goods 'A'
go
insert goods default values
go
insert goods frob
go
update goods set price = price * 1.1, name = 'x' from goods g, stock s where g.code = s.code
go
update statistics goods ix_goods with fullscan
go
delete from goods where code = 'A01'
go
delete goods from goods g, stock s where g.code = s.code
go
truncate table dbo.goods
go
writetext goods.memo @ptr 'text'
go
readtext goods.memo @ptr 0 10 holdlock
go
updatetext goods.memo @ptr 0 null with log 'new'
go
