-- Users
IF EXISTS (select * from pubs2..sysusers where name = 'mary')
begin
 exec sp_dropuser 'mary'
end
go
EXEC SP_GRANTDBACCESS 'mary_l','mary'
go
EXEC SP_ADDROLEMEMBER 'db_datareader','mary'
go
grant Select on dbo.titles to mary
go
