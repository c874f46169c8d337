create table customer (
  id int not null constraint pk_customer primary key,
  code char(8) not null unique nonclustered,
  region int null check (region between 1 and 9),
  credit money default 0 constraint ck_credit check (credit >= 0)
)
go
create table orders (
  id int not null,
  line int not null,
  customer_id int references customer,
  code char(8) null,
  primary key (id, line),
  constraint uq_orders unique clustered (code),
  foreign key (customer_id) references customer (id),
  constraint fk_orders_code foreign key (code) references customer (code) on update cascade on delete no action,
  check (line > 0)
)
go
create table refs_unique (code char(8) references customer)
go
create table only_unique (k int not null, constraint uq_k unique (k))
go
create table uses_unique (k int references only_unique)
go
create table bad_action (k int references only_unique on delete restrict)
go
create table bad_ctr (k int, constraint c1 distinct (k))
go
