-- Users
IF EXISTS (select * from pubs2..sysusers where name = N'mary')
begin
 exec sp_dropuser N'mary'
end
go
EXEC SP_GRANTDBACCESS 'mary_l','mary'
go
EXEC SP_ADDROLEMEMBER N'db_datareader',N'mary'
go
grant Select on dbo.titles to mary
go
