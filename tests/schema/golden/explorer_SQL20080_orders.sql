IF OBJECT_ID(N'dbo.orders') IS NOT NULL
begin
 Drop Table dbo.[orders]
end
go
Create Table dbo.[orders]
(
	id      int           Identity(1000,5),
	[key]   int           NOT NULL,
	placed  datetime2(3)  NULL
)
ON [PRIMARY]
go
exec sp_bindefault N'dbo.dflt_zero',N'dbo.orders.key'
go
