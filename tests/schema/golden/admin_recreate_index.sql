drop index orders.ix_a
GO
CREATE unique Clustered  INDEX ix_a
ON dbo.orders(id)
WITH FILLFACTOR = 80
GO
drop index orders.ix_c
GO
CREATE NonClustered  INDEX ix_c
ON dbo.orders(c)
WITH FILLFACTOR = 90
,ignore_dup_key
GO
setuser 'joe'
go
drop index orders.ix_b
GO
CREATE unique NonClustered  INDEX ix_b
ON joe.orders(a,b DESC)
WITH STATISTICS_NORECOMPUTE
ON idxseg
GO
setuser
go
setuser 'joe'
go
drop index orders.ix_e
GO
CREATE unique NonClustered  INDEX ix_e
ON joe.orders(e)
WITH FILLFACTOR = 80
,STATISTICS_NORECOMPUTE
GO
setuser
go
