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
CREATE USER mary FOR LOGIN mary_l WITH DEFAULT_SCHEMA = staging
go
EXEC SP_ADDROLEMEMBER N'db_datareader',N'mary'
go
EXEC SP_ADDROLEMEMBER N'db_owner',N'mary'
go
-- SHOW
-- CREATE
CREATE USER etl_proxy WITHOUT LOGIN WITH DEFAULT_SCHEMA = etl
go
EXEC SP_ADDROLEMEMBER N'db_datareader',N'etl_proxy'
go
EXEC SP_ADDROLEMEMBER N'db_owner',N'etl_proxy'
go
CREATE USER mary FOR LOGIN mary_l WITH DEFAULT_SCHEMA = staging
go
EXEC SP_ADDROLEMEMBER N'db_datareader',N'mary'
go
EXEC SP_ADDROLEMEMBER N'db_owner',N'mary'
go
-- DROP
EXEC sp_dropuser etl_proxy
go
EXEC sp_dropuser mary
go
