-- SYB150
-- SHOW
-- CREATE
exec sp_role 'grant','ops_local','ops_role'
GO
EXEC sp_addmessage 20001,'Order ''x'' cannot ship: the warehouse has closed for the year.'
Exec sp_addsegment idxseg,pubs2,dev1
go
Exec sp_extendsegment idxseg,pubs2,dev2
go
Exec sp_addsegment logs2,pubs2,dev3
go
-- DROP
exec sp_role 'revoke','ops_local','ops_role'
GO
EXEC sp_dropmessage 20001
exec sp_dropsegment idxseg,pubs2
go
exec sp_dropsegment logs2,pubs2
go
-- SQL20000
-- SHOW
-- CREATE
EXEC sp_addrole N'app_role'
GO
EXEC sp_addmessage 50001,16,'Order ''x'' cannot ship: the warehouse has closed for the year.'
-- DROP
EXEC sp_droprole N'app_role'
GO
EXEC sp_dropmessage 50001
