create table t (a int)
go
create procedure p as select 1
go
exec sp_addlogin joe, 'secret1', pubs2, us_english
go
exec sp_addlogin 'ann', 'secret2'
go
exec sp_adduser joe
go
exec sp_adduser ann, annie
go
exec sp_adduser joe, joe2, clerks
go
create role clerk_role
go
create role boss_role with passwd 'rolepw'
go
grant select, insert (a) on t to joe
go
grant select on t to public
go
grant execute on p to clerk_role
go
grant exec on p_other to joe
go
grant select on other_table to ann
go
grant create table, create procedure to joe
go
grant truncate table, delete statistics, update statistics on t to joe
go
grant role clerk_role to joe
go
grant boss_role to ann
go
grant all on t to annie with grant option
go
grant select on t to joe
go
revoke select on t from joe
go
deny select on t to joe
go
grant frobnicate on t to joe
go
