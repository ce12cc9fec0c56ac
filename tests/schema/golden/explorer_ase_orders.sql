IF OBJECT_ID('dbo.orders') IS NOT NULL
begin
 Drop Table dbo.orders
end
go
create table dbo.orders
(
	id                                        numeric(10,0)  Identity,
	status                                    char(1)        DEFAULT  'N' NOT NULL,
	region                                    varchar(10)    NULL,
	a_very_long_column_name_of_forty_chars_x  nvarchar(10)   NULL,
	uname                                     unichar(5)     NULL,
	cust_id                                   int            NOT NULL,
	qty                                       int            NOT NULL
,CONSTRAINT pk_orders
   PRIMARY KEY CLUSTERED (id)
,CONSTRAINT ck_qty CHECK (qty > 0)
)
LOCK Datarows
WITH EXP_ROW_SIZE = 200
,RESERVEPAGEGAP = 4
ON ordseg
go
exec sp_primarykey 'orders',id,qty
go
exec sp_foreignkey 'orders','customers',cust_id
go
exec sp_bindefault 'dbo.d_region','dbo.orders.region'
go
exec sp_bindrule 'dbo.r_region','dbo.orders.region'
go
Create NonClustered Index ix_cust
ON dbo.orders(cust_id)
With fillfactor = 80
go
Create unique NonClustered Index ix_dup
ON dbo.orders(status,qty DESC)
with ignore_dup_key,Reservepagegap = 2
ON indexseg
go
ALTER TABLE dbo.orders
ADD CONSTRAINT fk_orders_cust
FOREIGN KEY (cust_id)
REFERENCES sales.customers(cust_no)
go
