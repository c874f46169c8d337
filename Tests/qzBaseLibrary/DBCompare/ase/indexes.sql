create table item (a int not null, b int not null, c varchar(10) null)
go
create index ix_item_a on item (a)
go
create unique clustered index ix_item_ab on item (a asc, b desc) with fillfactor = 80 on 'seg2'
go
create nonclustered index ix_item_c on dbo.item (c) with ignore_dup_key
go
create clustered index ix_item_b on item (b)
go
create unique index ix_item_cb on item(c, b) with sorted_data
go
drop index item.ix_item_a
go
