CREATE TABLE t (a int, b int, c int)
go
CREATE TABLE o.u (x int)
go
CREATE PUBLICATION p (TABLE t (a, b), TABLE o.u)
go
CREATE PUBLICATION shop.pub_all (TABLE DBA.t)
go
CREATE PUBLICATION p_alone
go
CREATE PUBLICATION p_where (TABLE t WHERE a > 0)
go
CREATE PUBLICATION p_missing (TABLE nowhere (z))
go
COMMENT ON TABLE t IS 'published'
go
