select a.id, b.name as n, 'x' label, total = a.qty * 2 from a, b where a.id = b.id order by 1 desc
go
select distinct top 10 * from goods (index ix_goods holdlock) where code like 'A%' escape '\' and price between 1 and 2
go
select * from a left outer join b on a.id = b.id cross join c inner join (select 1 x) d on 1 = 1
go
select current_user, system_user, case when x is null then 0 else 1 end from t
go
select x from t where a is null = b
go
select sum(x), avg(y) from t group by z compute sum(x), avg(y) by z
go
select x from t compute total(x)
go
select x from t option (merge join, maxdop 1)
go
select x from t option (speed 1)
go
select x into #tmp from t union all select y from u
go
select convert(varchar(10), getdate(), 112), cast(1 as numeric(5,2)), coalesce(a, b, 0), nullif(a, 0)
go
select x from t where a !> 1 and b ! < 2 and c != 3 and d !  = 4 and e *= f and g =* h
go
select $12, 0xABC, 0x, N'national', ~a, a ^ b, a | b, a & b, a % b
go
select * from t holdlock where exists (select 1 from u where u.id = t.id) group by a with rollup
go
select * from t group by a with frob
go
