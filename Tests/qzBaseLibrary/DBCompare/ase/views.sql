create table emp (id int, dept int, salary money)
go
create table dept (id int, name varchar(30))
go
create view v_emp as select e.id, d.name from emp e, dept d where e.dept *= d.id
go
create view v_cols (emp_id, dept_name) as
  select e.id, d.name from emp e left outer join dept d on e.dept = d.id cross join v_emp
go
create view v_agg as select dept, total = sum(salary), count(*) n from emp group by dept having sum(salary) > 0
go
create view v_later as select * from later_table
go
create table later_table (x int)
go
