declare @n int, @s varchar(10)
declare c1 cursor for select code from goods for read only
declare c2 cursor for select code from goods for update of code, name
declare c3 cursor for select code from goods for frob
open c1
fetch c1 into @s
fetch next from c2
while @@sqlstatus = 0
begin
  fetch c1 into @s
  if @s = 'X' break else continue
end
close c1
deallocate cursor c1
go
begin tran t1
  save tran s1
  rollback tran s1
commit tran
go
begin transaction
rollback work
go
begin distributed tran
commit
go
dump tran shop with truncate_only
go
waitfor delay '00:00:05'
go
waitfor 5
go
begin try select 1 end try begin catch select 2 end catch
go
begin try select 1 end
go
raiserror (50001, 16, 1) with nowait
go
lbl:
goto lbl
go
print 'hello'
go
dbcc checkdb(shop) with no_infomsgs
go
reconfigure with override
go
shutdown with nowait
go
setuser 'dbo' with noreset
go
kill 12
go
backup database shop to disk = '/tmp/shop.bak' with init, noformat
go
backup log shop with no_log
go
backup frob shop
go
restore database shop from disk = '/tmp/shop.bak' with replace
go
restore frob shop
go
disk init name = 'dev2', physname = '/dev/y'
go
disk frob
go
exec ('select 1')
go
exec sp_executesql N'create table dyn (a int)'
go
exec @rc = sp_who
go
sp_configure 'allow updates', 1
go
sp_who
go
sp_addextendedproc 'xp_a', 'dll'
go
