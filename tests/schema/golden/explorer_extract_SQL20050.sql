-- Users
IF EXISTS (select * from pubs2..sysusers where name = 'mary')
begin
 exec sp_dropuser 'mary'
end
go
CREATE USER mary FOR LOGIN mary_l WITH DEFAULT_SCHEMA = sales
go
EXEC SP_ADDROLEMEMBER 'db_datareader','mary'
go
grant Select on dbo.titles to mary
go
