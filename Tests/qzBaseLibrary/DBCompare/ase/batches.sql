/* header /* nested */ still comment */
set quoted_identifier on
GO
create table "Quoted Name" (a int)
GO
set quoted_identifier off
GO
select "text" as t
GO
while 1 = 1
begin
  goto done
done:
  break
end
GO
create table g1 (
goal int)
go
select 1
GOAL
select 2
go
create table batch_two (a int)
grant select on batch_two to public
go
select 'a
GO
b'
go
select 1 -- x
-- GO
select 2
go
create table broken (a int,, b int)
go
create table after_broken (a int)
go
with cte as (select 1 x) select * from cte
go
blah blah
go
create table last_one (a int)
