CREATE TABLE Goods (Id INT NOT NULL, Name NVARCHAR(40))
GO
EXEC sp_addextendedproperty N'MS_Description', N'商品', N'SCHEMA', N'dbo', N'TABLE', N'Goods'
GO
EXEC sp_addextendedproperty @name = N'MS_Description', @value = N'名称', @level0type = N'SCHEMA',
  @level0name = N'dbo', @level1type = N'TABLE', @level1name = N'Goods', @level2type = N'COLUMN', @level2name = N'Name'
GO
EXEC sp_addextendedproperty N'MS_DESCRIPTION', N'ignored', N'SCHEMA', N'dbo', N'TABLE', N'Goods', N'COLUMN', N'Id'
GO
EXEC sp_addextendedproperty N'MS_Description', N'门店库'
GO
EXEC sp_addextendedproperty N'MS_Description', N'x', N'USER', N'dbo'
GO
EXEC sp_executesql N'CREATE TABLE Dynamic (A INT)'
GO
EXEC sp_dboption 'shop', 'select into/bulkcopy', 'true'
GO
EXEC sp_addmessage 50001, 16, N'Stock too low'
GO
EXEC sp_who
GO
EXEC ('SELECT 1')
GO
CREATE DATABASE Shop COLLATE Chinese_PRC_CI_AS
GO
ALTER DATABASE Shop SET RECOVERY FULL
GO
DROP TABLE A, B
GO
DROP INDEX Goods.IX_Goods, Goods.IX_Other
GO
DROP PROCEDURE P
GO
