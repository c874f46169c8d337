-- User data types, rules and defaults bound to them
exec sp_addtype ssn, 'varchar (11)', 'not null'
go
EXEC sp_addtype 'money2', 'numeric(12,2)', 'null'
go
execute sp_addtype qty_t, 'int'
go
create rule r_positive as @value > 0
go
create rule r_code as @value like '[A-Z][0-9][0-9]'
go
create default d_zero as 0
go
create default d_today as getdate()
go
create table stock (code char(3) not null, qty qty_t, price money2 default 0, taken ssn)
go
exec sp_bindrule 'r_positive', 'stock.qty'
go
exec sp_bindrule 'r_code', 'ssn'
go
exec sp_bindrule 'r_missing', 'stock.code'
go
exec sp_bindrule 'r_positive', 'stock.nosuch'
go
exec sp_bindrule r_positive, 'nosuchtype'
go
exec sp_bindefault 'd_zero', 'stock.qty'
go
