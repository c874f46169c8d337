/* Tables with every column form */
create table dbo.goods (
  id int identity not null,
  code varchar(20) not null,
  name nvarchar(60) null,
  memo text,
  price numeric(10,2) default 0.00,
  rate float,
  small_rate float(10),
  big_rate float(30),
  dp double precision,
  flag bit default 0 not null,
  created datetime default getdate(),
  pic image,
  raw varbinary(16),
  v varchar,
  cv char varying(8),
  timestamp,
  total as price * 2,
  obj java.lang.String,
  名称 varchar(10),
  "quoted" int
) lock datarows
go
create table [Order Details] (OrderID int not null, [Line No] smallint not null, Qty money null) lock allpages on 'seg1'
go
create table ledger (seq numeric(12,0) identity, note univarchar(20), stamp timestamp datetime)
go
create table #scratch (a int primary key, b int unique)
go
create table ##shared (a int)
go
create table tempdb..moved (a int) lock nonsense
go
create table dummy (a int)
go
