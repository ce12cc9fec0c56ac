-- ASE
set quoted_identifier on
go
setuser 'joe'
go
IF EXISTS (select * from pubs2..sysindexes Where name = 'ix_o' and id=object_id('joe.orders'))
begin
 drop index orders.ix_o
end
go
Create unique NonClustered Index ix_o
ON joe.orders(id,"at" DESC)
with ignore_dup_key,fillfactor = 80
ON idxseg
go
setuser
go
set quoted_identifier off
go
-- SQL Server
IF EXISTS (select * from pubs2..sysindexes Where name = N'ix_o' and id=object_id(N'dbo.orders'))
begin
 drop index ix_o ON dbo.orders
end
go
Create unique NonClustered Index ix_o
ON dbo.orders(id)
WITH FILLFACTOR = 80, IGNORE_DUP_KEY, STATISTICS_NORECOMPUTE
ON [PRIMARY]
go
