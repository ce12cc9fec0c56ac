CREATE unique Clustered  INDEX ix_a
ON dbo.orders(id)
WITH FILLFACTOR = 80
,ignore_dup_key
GO
set quoted_identifier on
go
setuser 'joe'
go
CREATE Clustered  INDEX ix_b
ON joe.log("at" DESC)
WITH allow_dup_row
GO
setuser
go
set quoted_identifier off
go
CREATE NonClustered  INDEX ix_wide
ON dbo.orders(c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19,c20)
ON idxseg
GO
