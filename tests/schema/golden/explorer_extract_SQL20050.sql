-- Users
IF EXISTS (select * from pubs2..sysusers where name = N'mary')
begin
 exec sp_dropuser N'mary'
end
go
CREATE USER mary FOR LOGIN mary_l WITH DEFAULT_SCHEMA = sales
go
EXEC SP_ADDROLEMEMBER N'db_datareader',N'mary'
go
grant Select on dbo.titles to mary
go
