EXEC sp_addtype 'Phone', 'varchar (20)', 'NOT NULL'
GO
CREATE TYPE dbo.Amount FROM DECIMAL(18, 2) NOT NULL
GO
CREATE XML SCHEMA COLLECTION dbo.OrderSchemas AS N'<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema"/>'
GO
CREATE RULE PhoneRule AS @value LIKE '[0-9]%'
GO
CREATE DEFAULT ZeroDefault AS 0
GO
EXEC sp_bindrule 'PhoneRule', 'Phone'
GO
CREATE TABLE Customers (Id INT NOT NULL, Tel Phone, Balance dbo.Amount)
GO
EXEC sp_bindrule 'PhoneRule', 'Customers.Tel'
GO
EXEC sp_bindrule 'NoSuchRule', 'Customers.Nothing'
GO
