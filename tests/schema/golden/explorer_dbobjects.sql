-- ASE
-- alias
IF EXISTS (select * from pubs2..sysalternates Where suid = SUSER_ID('bob'))
Begin
 exec sp_dropalias 'bob'
End
go
Exec sp_addalias 'bob','dbo'
go
-- groups
IF EXISTS (select * from pubs2..sysusers Where name = 'public')
Begin
 exec sp_dropgroup 'public'
End
go
----- Warning: This is the system object ***** 
Exec sp_addgroup 'public'
go
IF EXISTS (select * from pubs2..sysusers Where name = 'Public')
Begin
 exec sp_dropgroup 'Public'
End
go
Exec sp_addgroup 'Public'
go
-- datatypes
IF EXISTS (select * from pubs2..systypes Where name = 'money_t')
Begin
 exec sp_droptype 'money_t'
End
go
exec sp_addtype 'money_t','decimal(12,2)','NOT NULL'
go
exec sp_bindefault 'dbo.d1','money_t'
go
exec sp_bindrule 'joe.r1','money_t'
go
-- IF EXISTS (select * from pubs2..systypes Where name = 'nope')
-- Begin
--  exec sp_droptype 'nope'
-- End
-- go
-- datatype nope: definition not read (not found)
-- default
exec sp_unbindefault 'money_t'
go
exec sp_unbindefault 'dbo.titles.price'
go
IF OBJECT_ID('dbo.d1') IS NOT NULL
Begin
 drop default dbo.d1
End
go
create default d1 as 'abc'
go
exec sp_bindefault 'dbo.d1','money_t'
go
exec sp_bindefault 'dbo.d1','dbo.titles.price'
go
-- IF OBJECT_ID('dbo.gone') IS NOT NULL
-- Begin
--  drop default dbo.gone
-- End
-- go
-- dbo.gone: definition not read (not found)
-- rule
exec sp_unbindrule 'dbo.sales.kind'
go
exec sp_unbindrule 'joe.orders.kind'
go
setuser 'joe'
go
IF OBJECT_ID('joe.r1') IS NOT NULL
Begin
 drop rule joe.r1
End
go
create rule r1
as @v in ('a','b','c')
go
setuser
go
exec sp_bindrule 'joe.r1','dbo.sales.kind'
go
exec sp_bindrule 'joe.r1','joe.orders.kind'
go
-- segments
use pubs2
go
IF EXISTS (select * from pubs2..syssegments Where name = 'seg3')
Begin
 exec sp_dropsegment seg3,pubs2
End
go
Exec sp_addsegment seg3,pubs2,dev1
go
Exec sp_extendsegment seg3,pubs2,dev2
go
Exec sp_extendsegment seg3,pubs2,dev3
go
-- IF EXISTS (select * from pubs2..syssegments Where name = 'seg4')
-- Begin
--  exec sp_dropsegment seg4,pubs2
-- End
-- go
-- segment seg4: definition not read (no device)
-- IF EXISTS (select * from pubs2..syssegments Where name = 'bad')
-- Begin
--  exec sp_dropsegment bad,pubs2
-- End
-- go
-- segment bad: definition not read (segment number '3) = 0 or (1')
-- roles
create role ops_role with passwd 'quintfen'
go
alter role ops_role set passwd expiration 30
go
alter role ops_role set max failed_logins 5
go
grant role ops_role to ann
go
exec sp_modifylogin 'ann','add default role','ops_role'
go
grant role ops_role to bob
go
-- SQL Server
IF EXISTS (select * from pubs2..sysusers Where name = N'sales')
Begin
 exec sp_droprole N'sales'
End
go
Exec sp_addrole N'sales'
go
IF EXISTS (select * from pubs2..systypes Where name = N'code_t')
Begin
 exec sp_droptype N'code_t'
End
go
exec sp_addtype N'code_t','binary(8)','NOT NULL'
go
exec sp_bindefault N'dbo.d1',N'code_t'
go
exec sp_bindrule N'joe.r1',N'code_t'
go
