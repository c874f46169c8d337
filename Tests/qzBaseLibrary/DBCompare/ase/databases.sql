use master
go
create database shop on default = 50, data_dev = 100 log on log_dev = 20
go
create database "quoted db" collate Chinese_PRC_CI_AS
go
alter database shop set recovery full collate gbk_bin
go
exec sp_dboption shop, 'select into/bulkcopy/pllsort', true
go
exec sp_dboption 'shop', 'trunc log on chkpt', 'false'
go
exec master..sp_dboption shop, 'ddl in tran'
go
exec sp_dboption shop, 'abort tran on log full', 1
go
checkpoint
go
use shop
go
set nocount on
set quoted_identifier on
set ansi_nulls off
set textsize 65536
set rowcount 10
set transaction isolation level 3
set tran isolation level read committed
set identity_insert goods on
set dateformat ymd
set @x = 1
set chained off
go
set quoted_identifier maybe
go
set 12
go
