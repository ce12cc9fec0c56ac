IF OBJECT_ID(N'dbo.[order]') IS NOT NULL
begin
 Drop Table dbo.[order]
end
go
Create Table dbo.[order]
(
	[key]   int       NOT NULL,
	[desc]  datetime  NULL
)
go
