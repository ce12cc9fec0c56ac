IF OBJECT_ID(N'dbo.[order items]') IS NOT NULL
begin
 Drop Table dbo.[order items]
end
go
Create Table dbo.[order items]
(
	item_id    int               Identity,
	rowid      uniqueidentifier  CONSTRAINT DF_rowguid_items DEFAULT newid() NOT NULL ROWGUIDCOL ,
	created    datetime          CONSTRAINT DF_items_created DEFAULT getdate() NULL,
	note       varchar(40)       CONSTRAINT [DF items note] DEFAULT 'N' NULL,
	qty        int               CONSTRAINT DF_items_qty DEFAULT (0) NOT NULL,
	[name]]x]  nvarchar(10)      NULL,
	zip        zip_t             NOT NULL,
	order_id   int               NOT NULL
,CONSTRAINT uq_items_row
   UNIQUE NONCLUSTERED (rowid)
   ON [PRIMARY]
,CONSTRAINT pk_items
   PRIMARY KEY CLUSTERED (item_id) WITH FILLFACTOR=90
   ON [PRIMARY]
,CONSTRAINT ck_items_qty CHECK ([qty]>(0))
)
ON [PRIMARY]
go
Create NonClustered Index ix_items_created
ON dbo.[order items](created DESC)
WITH STATISTICS_NORECOMPUTE
ON [PRIMARY]
go
ALTER TABLE dbo.[order items]
ADD CONSTRAINT fk_items_order
FOREIGN KEY (order_id)
REFERENCES dbo.orders(id)
go
