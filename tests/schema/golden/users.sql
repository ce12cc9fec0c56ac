-- explorer SYB150
IF EXISTS (select * from pubs2..sysusers where name = 'mary')
begin
 exec sp_dropuser 'mary'
end
go
EXEC sp_adduser 'mary_l','mary','sales'
go
-- SHOW
-- CREATE
EXEC sp_adduser guest
go
EXEC sp_adduser mary_l,mary,sales
go
-- DROP
EXEC sp_dropuser guest
go
EXEC sp_dropuser mary
go
-- explorer SQL20050
IF EXISTS (select * from pubs2..sysusers where name = N'mary')
begin
 exec sp_dropuser N'mary'
end
go
EXEC SP_GRANTDBACCESS 'mary_l','mary'
go
EXEC SP_ADDROLEMEMBER N'db_datareader',N'mary'
go
EXEC SP_ADDROLEMEMBER N'db_owner',N'mary'
go
-- SHOW
-- CREATE
EXEC SP_GRANTDBACCESS mary_l,mary
go
EXEC SP_ADDROLEMEMBER N'db_datareader',N'mary'
go
EXEC SP_ADDROLEMEMBER N'db_owner',N'mary'
go
EXEC SP_GRANTDBACCESS orphan
go
EXEC SP_ADDROLEMEMBER N'db_datareader',N'orphan'
go
EXEC SP_ADDROLEMEMBER N'db_owner',N'orphan'
go
-- DROP
EXEC sp_dropuser mary
go
EXEC sp_dropuser orphan
go
