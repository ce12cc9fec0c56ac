IF OBJECT_ID(N'dbo.orders') IS NOT NULL
begin
 Drop Table dbo.[orders]
end
go
Create Table dbo.[orders]
(
	id    int  NOT NULL,
	qty   int  NULL,
	cust  int  NULL
,CONSTRAINT ck_ok CHECK ([qty]>(0))
)
ON [PRIMARY]
TEXTIMAGE_ON [LOBFG]
WITH (DATA_COMPRESSION = PAGE)
go
exec sp_bindrule N'dbo.r_qty',N'dbo.orders.qty'
go
ALTER TABLE dbo.orders WITH NOCHECK
ADD CONSTRAINT ck_off CHECK ([qty]>(0))
go
ALTER TABLE dbo.orders NOCHECK CONSTRAINT ck_off
go
ALTER TABLE dbo.orders WITH NOCHECK
ADD CONSTRAINT ck_repl CHECK NOT FOR REPLICATION ([qty]>(0))
go
-- deferred
ALTER TABLE dbo.orders WITH NOCHECK
ADD CONSTRAINT fk_cust
FOREIGN KEY (cust)
REFERENCES dbo.customers(id)
NOT FOR REPLICATION
go
ALTER TABLE dbo.orders NOCHECK CONSTRAINT fk_cust
go
