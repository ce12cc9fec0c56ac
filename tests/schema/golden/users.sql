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
IF EXISTS (select * from pubs2..sysusers where name = 'mary')
begin
 exec sp_dropuser 'mary'
end
go
EXEC SP_GRANTDBACCESS 'mary_l','mary'
go
EXEC SP_ADDROLEMEMBER 'db_datareader','mary'
go
EXEC SP_ADDROLEMEMBER 'db_owner','mary'
go
-- SHOW
-- CREATE
EXEC SP_GRANTDBACCESS mary_l,mary
go
EXEC SP_ADDROLEMEMBER 'db_datareader','mary'
go
EXEC SP_ADDROLEMEMBER 'db_owner','mary'
go
EXEC SP_GRANTDBACCESS orphan
go
EXEC SP_ADDROLEMEMBER 'db_datareader','orphan'
go
EXEC SP_ADDROLEMEMBER 'db_owner','orphan'
go
-- DROP
EXEC sp_dropuser mary
go
EXEC sp_dropuser orphan
go
