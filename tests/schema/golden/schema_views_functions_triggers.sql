-- SYB150 VIEW SHOW
-- names: v1
-- SYB150 VIEW CREATE
--------------------------------dbo.v1
if object_id('dbo.v1') is not null
begin
 drop view dbo.v1
end
go
create view v1 as
select 1 x
go
if object_id('dbo.v1') is not null
begin
 print 'view dbo.v1 created' 
end
go
grant Select on dbo.v1 to public
go
-- SYB150 VIEW DROP
DROP VIEW dbo.v1
go
-- SYB150 VIEW GRANT
grant Select on dbo.v1 to public
go
-- SYB150 VIEW REVOKE
revoke Select on dbo.v1 from public
go
-- SYB150 FUNCTION SHOW
-- names: f1
-- SYB150 FUNCTION CREATE
setuser 'ann'
go
--------------------------------ann.f1
if object_id('ann.f1') is not null
begin
 drop function ann.f1
end
go
create function f1() returns int
as begin return 1 end
go
setuser
go
if object_id('ann.f1') is not null
begin
 print 'function ann.f1 created' 
end
go
grant Execute on ann.f1 to public
go
-- SYB150 FUNCTION DROP
DROP FUNCTION ann.f1
go
-- SYB150 FUNCTION GRANT
grant Execute on ann.f1 to public
go
-- SYB150 FUNCTION REVOKE
revoke Execute on ann.f1 from public
go
-- SYB150 TRIGGER SHOW
-- names: tr1
-- SYB150 TRIGGER CREATE
--------------------------------dbo.tr1
if object_id('dbo.tr1') is not null
begin
 drop trigger dbo.tr1
end
go
create trigger tr1 on emp for insert
as print 'x'
go
if object_id('dbo.tr1') is not null
begin
 print 'trigger dbo.tr1 created' 
end
go
-- SYB150 TRIGGER DROP
DROP TRIGGER dbo.tr1
go
-- SQL20080 VIEW SHOW
-- names: v1
-- SQL20080 VIEW CREATE
--------------------------------dbo.v1
if object_id(N'dbo.v1') is not null
begin
 drop view dbo.v1
end
go
create view dbo.v1 as
select 1 x
go
if object_id(N'dbo.v1') is not null
begin
 print N'view dbo.v1 created' 
end
go
grant Select on dbo.v1 to public
go
-- SQL20080 VIEW DROP
DROP VIEW dbo.v1
go
-- SQL20080 VIEW GRANT
grant Select on dbo.v1 to public
go
-- SQL20080 VIEW REVOKE
revoke Select on dbo.v1 from public
go
-- SQL20080 FUNCTION SHOW
-- names: f1
-- SQL20080 FUNCTION CREATE
--------------------------------ann.f1
if object_id(N'ann.f1') is not null
begin
 drop function ann.f1
end
go
create function ann.f1() returns int
as begin return 1 end
go
if object_id(N'ann.f1') is not null
begin
 print N'function ann.f1 created' 
end
go
grant Execute on ann.f1 to public
go
-- SQL20080 FUNCTION DROP
DROP FUNCTION ann.f1
go
-- SQL20080 FUNCTION GRANT
grant Execute on ann.f1 to public
go
-- SQL20080 FUNCTION REVOKE
revoke Execute on ann.f1 from public
go
-- SQL20080 TRIGGER SHOW
-- names: tr1
-- SQL20080 TRIGGER CREATE
--------------------------------dbo.tr1
if object_id(N'dbo.tr1') is not null
begin
 drop trigger dbo.tr1
end
go
create trigger dbo.tr1 on dbo.emp for insert
as print 'x'
go
if object_id(N'dbo.tr1') is not null
begin
 print N'trigger dbo.tr1 created' 
end
go
-- SQL20080 TRIGGER DROP
DROP TRIGGER dbo.tr1
go
