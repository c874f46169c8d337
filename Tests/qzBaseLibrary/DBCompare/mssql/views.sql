CREATE VIEW dbo.ActiveOrders (Id, Total)
WITH SCHEMABINDING
AS
SELECT o.OrderId, dbo.LineTotal(o.OrderId)
FROM dbo.Orders o WITH (NOLOCK)
  LEFT OUTER JOIN LaterTable l ON l.Id = o.OrderId
WHERE o.Qty > 0 AND EXISTS (SELECT 1 FROM Lines x WHERE x.OrderId = o.OrderId)
GO
CREATE TABLE Orders (OrderId INT NOT NULL, Qty INT)
GO
CREATE TABLE Lines (OrderId INT NOT NULL)
GO
CREATE TABLE LaterTable (Id INT)
GO
CREATE FUNCTION dbo.LineTotal (@id INT) RETURNS INT AS BEGIN RETURN (SELECT COUNT(*) FROM Lines WHERE OrderId = @id) END
GO
