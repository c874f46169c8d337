% Tables and keys of a small shop
// written for the SQL Anywhere reader
CREATE TABLE MyTab (Id INT NOT NULL, Nm CHAR(30) DEFAULT 'a''b', PRIMARY KEY (Id))
go
CREATE TABLE DBA.goods (
    goods_id integer NOT NULL DEFAULT autoincrement,
    code varchar(20) NOT NULL CHECK (code <> ''),
    "name" varchar(80) NULL,
    price numeric(12,2) DEFAULT 0,
    rate decimal DEFAULT -5,
    plus_one smallint DEFAULT +5,
    flag bit DEFAULT 1,
    tiny tinyint,
    weight double,
    ratio float,
    real_value real,
    photo long binary,
    memo long varchar,
    raw_bytes binary(16),
    born date DEFAULT current date,
    opened time DEFAULT current time,
    changed timestamp DEFAULT current timestamp,
    made_by varchar(30) DEFAULT current user,
    last_by varchar(30) DEFAULT last user,
    utc_at timestamp DEFAULT utc timestamp,
    cur_utc timestamp DEFAULT current utc timestamp,
    remote_by varchar(30) DEFAULT current remote user,
    db_name varchar(30) DEFAULT current database,
    pub_name varchar(30) DEFAULT current publisher,
    stamp timestamp DEFAULT timestamp,
    who varchar(30) DEFAULT USER,
    nothing varchar(10) DEFAULT NULL,
    guid char(36) DEFAULT newid(),
    part_id integer DEFAULT Global Autoincrement (1000),
    plain_global integer DEFAULT global autoincrement NOT NULL,
    unknown_current integer DEFAULT CURRENT xyz,
    ratio2 numeric(5,3) DEFAULT 1.250,
    PRIMARY KEY CLUSTERED (goods_id)
);
go
create table sales.bill (
  bill_id int not null primary key,
  goods_id int not null,
  code_ref varchar(20),
  FOREIGN KEY fk_goods (goods_id) REFERENCES goods (goods_id) ON UPDATE CASCADE ON DELETE RESTRICT,
  FOREIGN KEY (code_ref) REFERENCES DBA.goods ON DELETE SET NULL ON UPDATE SET DEFAULT CHECK ON COMMIT,
  CHECK (bill_id > 0)
)
go
CREATE GLOBAL TEMPORARY TABLE tmp_lines (line_no int, qty numeric(10,3))
go
CREATE GLOBAL TEMPORARY TABLE tmp_keep (line_no int) ON COMMIT PRESERVE ROWS
go
CREATE GLOBAL TEMPORARY TABLE tmp_drop (line_no int) ON COMMIT DELETE ROWS
go
CREATE TABLE first_one (a int)
CREATE TABLE second_one (b char)
go
CREATE TABLE "select" ("order" int, [key] int)
go
CREATE TABLE "Order Lines" (line_no int)
go
