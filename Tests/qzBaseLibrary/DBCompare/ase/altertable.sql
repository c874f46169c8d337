create table acct (id int not null, name varchar(20) null, old_col int null)
go
alter table acct add memo varchar(100) null, kind char(1) default 'A' not null
go
alter table acct add constraint pk_acct primary key (id)
go
alter table acct add unique (name)
go
alter table dbo.acct add extra int null
go
alter table acct drop column old_col
go
alter table acct drop constraint pk_acct
go
alter table acct with nocheck add constraint ck_kind check (kind in ('A', 'B'))
go
alter table acct nocheck constraint all
go
alter table missing add foo int null
go
alter table missing add constraint fk_m foreign key (foo) references acct (id)
go
alter table acct alter column name varchar(40) null
go
alter table acct frob
go
