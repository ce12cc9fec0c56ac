-- Aliases
IF EXISTS (select * from pubs2..sysalternates Where suid = SUSER_ID(N'bob'))
Begin
 exec sp_dropalias N'bob'
End
go
Exec sp_addalias N'bob',N'dbo'
go
-- Check Constraints
alter table dbo.orders
add constraint ck_s check ([qty]>(0))
-- Databases
use master
go
Create Database pubs2
ON PRIMARY
(
NAME='pubs2',
FILENAME='C:\data\pubs2.mdf',
SIZE=10MB,
MAXSIZE=UNLIMITED,
FILEGROWTH=10%)
LOG ON
(
NAME='pubs2_log',
FILENAME='C:\data\pubs2_log.ldf',
SIZE=512KB,
MAXSIZE=2097152MB,
FILEGROWTH=1MB)
go
use pubs2
go
Exec sp_changedbowner sa_owner
go
-- DatabaseDevices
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
exec sp_unbindefault N'dbo.titles.price'
go
IF OBJECT_ID(N'dbo.d1') IS NOT NULL
Begin
 drop default dbo.d1
End
go
create default dbo.d1 as 'abc'
go
exec sp_bindefault N'dbo.d1',N'dbo.titles.price'
go
-- FKey Constraints
ALTER TABLE joe.orders
ADD CONSTRAINT fk_a
FOREIGN KEY (cust_id)
REFERENCES dbo.customers(id)
go
-- Foreign Keys
-- Functions
IF OBJECT_ID(N'dbo.f1') IS NOT NULL
Begin
 Drop Function dbo.f1
End
go
create function dbo.f1() returns int as begin return 1 end
go
-- Groups
IF EXISTS (select * from pubs2..sysusers Where name = N'sales')
Begin
 exec sp_droprole N'sales'
End
go
Exec sp_addrole N'sales'
go
EXEC SP_ADDROLEMEMBER N'db_datareader',N'sales'
go
-- Indexes
IF EXISTS (select * from pubs2..sysindexes Where name = N'ix_emp' and id=object_id(N'dbo.emp'))
begin
 drop index ix_emp ON dbo.emp
end
go
Create unique NonClustered Index ix_emp
ON dbo.emp(name DESC)
WITH IGNORE_DUP_KEY
ON [PRIMARY]
go
-- Logins
IF EXISTS (select * from master..syslogins Where name = N'ann')
Begin
 exec sp_droplogin N'ann'
End
go
use master
go
exec sp_addlogin @loginname=N'ann'
,@passwd='MARBLEOX'
,@defdb = 'pubs2'
go
ALTER LOGIN [ann] DISABLE
go
-- PKey Constraints
ALTER TABLE dbo.emp
ADD CONSTRAINT pk_emp
PRIMARY KEY CLUSTERED (id)
ON [PRIMARY]
go
-- Primary Keys
-- Procedures
IF OBJECT_ID(N'joe.p1') IS NOT NULL
Begin
 Drop Procedure joe.p1
End
go
create procedure joe.p1 as
select 1 -- 2 rows affected
go
grant Execute on joe.p1 to public
go
-- Roles
-- Rules
IF OBJECT_ID(N'dbo.r1') IS NOT NULL
Begin
 drop rule dbo.r1
End
go
create rule dbo.r1
as @v in ('a','b')
go
-- Segments
-- Triggers
IF OBJECT_ID(N'dbo.tr1') IS NOT NULL
Begin
 Drop Trigger dbo.tr1
End
go
create trigger dbo.tr1 on dbo.emp for insert as print 'x'
go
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
-- UKey Constraints
ALTER TABLE dbo.emp
ADD CONSTRAINT uk_emp
UNIQUE NONCLUSTERED (name)
ON [PRIMARY]
go
-- UserDatatypes
IF EXISTS (select * from pubs2..systypes Where name = N'money_t')
Begin
 exec sp_droptype N'money_t'
End
go
exec sp_addtype N'money_t','decimal(12,2)','NOT NULL'
go
-- Tables
IF OBJECT_ID(N'dbo.emp') IS NOT NULL
begin
 Drop Table dbo.[emp]
end
go
Create Table dbo.[emp]
(
	id    int          NOT NULL,
	name  varchar(30)  NULL
)
go
grant Select on dbo.emp to public
go
-- SysTables
--Create Table dbo.[emp]
--(
--	id    int          NOT NULL,
--	name  varchar(30)  NULL
--)
--go
grant Select on dbo.emp to public
go
-- Views
IF OBJECT_ID(N'dbo.v1') IS NOT NULL
Begin
 Drop View dbo.v1
End
go
create view dbo.v1 as select 1 x
go
