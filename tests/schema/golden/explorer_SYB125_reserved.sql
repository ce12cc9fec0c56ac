set quoted_identifier on
go
IF OBJECT_ID('dbo.order') IS NOT NULL
begin
 Drop Table dbo."order"
end
go
create table dbo."order"
(
	"key"   int       NOT NULL,
	"desc"  datetime  NULL
)
go
set quoted_identifier off
go
