-- explorer
IF OBJECT_ID(N'dbo.t') IS NOT NULL
begin
 Drop Table dbo.[t]
end
go
Create Table dbo.[t]
(
	code  nchar(4)      NOT NULL,
	body  varchar(255)  NULL
)
ON [PRIMARY]
go
-- schema
CREATE TABLE dbo.t
(
	code  nchar(4)      NOT NULL,
	body  varchar(255)  NULL
)
ON [PRIMARY]
GO
