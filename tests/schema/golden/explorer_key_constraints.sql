-- ASE
set quoted_identifier on
go
setuser 'joe'
go
ALTER TABLE joe.orders
ADD CONSTRAINT pk_o
PRIMARY KEY CLUSTERED (id,"at" DESC)
ON logsegment
go
setuser
go
set quoted_identifier off
go
set quoted_identifier on
go
ALTER TABLE dbo.orders
ADD CONSTRAINT pk_o
UNIQUE CLUSTERED (id,"at" DESC)
go
set quoted_identifier off
go
set quoted_identifier on
go
ALTER TABLE dbo.orders
ADD CONSTRAINT pk_o
PRIMARY KEY CLUSTERED (id,"at" DESC)
go
set quoted_identifier off
go
-- SQL Server
ALTER TABLE dbo.orders
ADD CONSTRAINT pk_o
PRIMARY KEY CLUSTERED (id,at DESC)
ON [PRIMARY]
go
-- ALTER TABLE dbo.orders
-- ADD CONSTRAINT pk_o
-- PRIMARY KEY CLUSTERED ()
-- ON [PRIMARY]
-- go
-- constraint dbo.orders.pk_o: no key columns listed
