setuser 'joe'
go
--create table joe.sysjobs
--(
--	id     int        NOT NULL,
--	[a'b]  binary(8)  NULL
--)
--LOCK Allpages
--ON system
--go
setuser
go
IF OBJECT_ID('dbo.remote') IS NOT NULL
begin
 Drop Table dbo.remote
end
go
create proxy_table dbo.remote at "SRV.db.dbo.""my table"""
go
