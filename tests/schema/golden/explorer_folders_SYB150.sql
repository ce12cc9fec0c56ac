-- Aliases
IF EXISTS (select * from pubs2..sysalternates Where suid = SUSER_ID('bob'))
Begin
 exec sp_dropalias 'bob'
End
go
Exec sp_addalias 'bob','dbo'
go
-- Check Constraints
alter table dbo.orders
add CHECK (qty > 0)
-- Databases
use master
go
Create Database pubs2
	On datadev = 100
	Log On logdev = 20
go
use pubs2
go
Exec sp_changedbowner sa_owner
go
Exec sp_addsegment idxseg,pubs2,datadev
go
use master
go
exec sp_dboption 'pubs2','select into/bulkcopy/pllsort',true
go
use pubs2
go
checkpoint
go
-- DatabaseDevices
IF EXISTS (select * from master..sysdevices Where name = 'data1')
Begin
 exec sp_dropdevice 'data1'
End
use master
go
DISK INIT
  NAME = 'data1',
  PHYSNAME = '/dev/data1',
  VDEVNO = 3,
  SIZE = '100M'
,DSYNC=true
go
-- DumpDevices
IF EXISTS (select * from master..sysdevices Where name = 'dump1')
Begin
 exec sp_dropdevice 'dump1'
End
use master
go
exec sp_addumpdevice 'DISK','dump1','/backup/d1'
go
-- Defaults
exec sp_unbindefault 'dbo.titles.price'
go
IF OBJECT_ID('dbo.d1') IS NOT NULL
Begin
 drop default dbo.d1
End
go
create default d1 as 'abc'
go
exec sp_bindefault 'dbo.d1','dbo.titles.price'
go
-- FKey Constraints
ALTER TABLE joe.orders
ADD CONSTRAINT fk_a
FOREIGN KEY (cust_id)
REFERENCES dbo.customers(id)
go
-- Foreign Keys
exec sp_foreignkey 'orders','customers',cust_id
go
-- Functions
-- Groups
IF EXISTS (select * from pubs2..sysusers Where name = 'sales')
Begin
 exec sp_dropgroup 'sales'
End
go
Exec sp_addgroup 'sales'
go
-- Indexes
IF EXISTS (select * from pubs2..sysindexes Where name = 'ix_emp' and id=object_id('dbo.emp'))
begin
 drop index emp.ix_emp
end
go
Create NonClustered Index ix_emp
ON dbo.emp(name)
go
-- Logins
IF EXISTS (select * from master..syslogins Where name = 'ann')
Begin
 exec sp_droplogin 'ann'
End
go
use master
go
exec sp_addlogin 'ann','MARBLEOX','pubs2',null,'Ann O''Neil'
go
exec sp_role 'grant','sa_role','ann'
go
exec sp_modifylogin 'ann','add default role','sa_role'
go
exec sp_role 'grant','oper_role','ann'
go
exec sp_locklogin 'ann', 'lock'
go
-- PKey Constraints
ALTER TABLE dbo.emp
ADD CONSTRAINT pk_emp
PRIMARY KEY CLUSTERED (id)
go
-- Primary Keys
exec sp_primarykey 'orders',id,line
go
-- Procedures
setuser 'joe'
go
IF OBJECT_ID('joe.p1') IS NOT NULL
Begin
 Drop Procedure joe.p1
End
go
create procedure p1 as
select 1 -- 2 rows affected
go
setuser
go
grant Execute on joe.p1 to public
go
-- Roles
create role ops_role
go
-- Rules
IF OBJECT_ID('dbo.r1') IS NOT NULL
Begin
 drop rule dbo.r1
End
go
create rule r1
as @v in ('a','b')
go
-- Segments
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
-- Triggers
IF OBJECT_ID('dbo.tr1') IS NOT NULL
Begin
 Drop Trigger dbo.tr1
End
go
create trigger tr1 on emp for insert as print 'x'
go
-- Users
IF EXISTS (select * from pubs2..sysusers where name = 'mary')
begin
 exec sp_dropuser 'mary'
end
go
EXEC sp_adduser 'mary_l','mary','sales'
go
grant Select on dbo.titles to mary
go
-- UKey Constraints
ALTER TABLE dbo.emp
ADD CONSTRAINT uk_emp
UNIQUE NONCLUSTERED (name)
go
-- UserDatatypes
IF EXISTS (select * from pubs2..systypes Where name = 'money_t')
Begin
 exec sp_droptype 'money_t'
End
go
exec sp_addtype 'money_t','decimal(12,2)','NOT NULL'
go
-- Tables
IF OBJECT_ID('dbo.emp') IS NOT NULL
begin
 Drop Table dbo.emp
end
go
create table dbo.emp
(
	id    int          NOT NULL,
	name  varchar(30)  NULL
)
LOCK Datarows
go
grant Select on dbo.emp to public
go
-- SysTables
--create table dbo.emp
--(
--	id    int          NOT NULL,
--	name  varchar(30)  NULL
--)
--LOCK Datarows
--go
grant Select on dbo.emp to public
go
-- Views
IF OBJECT_ID('dbo.v1') IS NOT NULL
Begin
 Drop View dbo.v1
End
go
create view v1 as select 1 x
go
