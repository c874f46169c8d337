CREATE TABLE t (a int, b bigint, c varbinary(10), d uniqueidentifier)
go
 GO
CREATE TABLE t2 (a int)
GO;
go
CREATE TABLE t3 (a int) ;
go
ALTER TABLE t ADD c INT
go
DROP TABLE t
go
DROP THING x
go
CREATE SEQUENCE s
go
ALTER SEQUENCE s
go
CREATE TABLE t4 (a int DEFAULT -x, b int DEFAULT ,)
go
CREATE TABLE t5 (a int REFERENCES t)
go
CREATE TABLE t6 (a char(x))
go
CREATE TABLE t7 (a int, FOREIGN KEY (a) REFERENCES t ON INSERT CASCADE)
go
CREATE TABLE t8 (a int, FOREIGN KEY (a) REFERENCES t ON DELETE SET ZERO ON UPDATE WHATEVER)
go
CREATE TABLE t9 (a int) ON COMMIT KEEP ROWS
go
CREATE TABLE <tbl_name> (a int)
go
CREATE TABLE [bracketed] (a int)
go
frobnicate everything
go
CREATE TABLE u1 (c1 € int)
go
CREATE TABLE
