create table stock (code char(3) not null, qty int null)
go
create procedure p_list @code char(3) = null, @n int output
as
begin
  select code, qty from stock where code = @code and not exists (select 1 from stock where qty < 0)
  select @n = @@rowcount
  return 0
end
go
create proc p_numbered;2 (@a int) with recompile as
  update stock set qty = qty + @a
go
create procedure p_caller as
  declare @n int
  exec p_list 'A01', @n output
  execute @n = p_list @code = 'B'
  if @n > 0 print 'found %1!', @n else raiserror 20001 'none'
go
alter procedure p_caller as select 1
go
alter procedure p_missing as select 2
go
create function f_twice (@x int) returns int as begin return @x * 2 end
go
create function f_java (@s varchar(20)) returns int
  language java parameter style java external name 'Util.length'
go
create procedure p_java (@s varchar(20)) dynamic result sets 1 language java parameter style java external name 'Util.run'
go
create trigger t_stock on stock for insert, update as
begin
  if update(qty)
    raiserror 30001 'bad qty'
    rollback tran
  insert into stock_log select code, qty from inserted
end
go
create trigger dbo.t_stock_del on dbo.stock for delete as
  delete from stock_log where code in (select code from deleted)
go
create trigger t_after on stock after insert as select 1
go
create procedure p_disk as
  select 1
  disk init name = 'dev1', physname = '/dev/x'
go
create procedure p_msg as
  select msgsend('jms://q', 'body', message header 'h=1', option 'timeout=5')
  select msgrecv('jms://q', message selector 'x > 1', returns varchar(100))
go
