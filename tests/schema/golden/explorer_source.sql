-- ASE
setuser 'joe'
go
IF OBJECT_ID('joe.p1') IS NOT NULL
Begin
 Drop Procedure joe.p1
End
go
create procedure p1 as
select '^' -- 2 rows affected
print 'Error: x'
go
setuser
go
--- source is hidden
-- IF OBJECT_ID('dbo.secret') IS NOT NULL
-- Begin
--  Drop Trigger dbo.secret
-- End
-- go
-- dbo.secret: definition not read (source is hidden)
-- IF OBJECT_ID('dbo.gone') IS NOT NULL
-- Begin
--  Drop Procedure dbo.gone
-- End
-- go
-- dbo.gone: definition not read (not found)
-- SQL Server
setuser 'ann'
go
IF OBJECT_ID(N'ann.v1') IS NOT NULL
Begin
 Drop View ann.v1
End
go
create view v1 as select 1 x
go
setuser
go
setuser 'ann'
go
IF OBJECT_ID(N'ann.f1') IS NOT NULL
Begin
 Drop Function ann.f1
End
go
create function f1() returns int as begin return 1 end
go
setuser
go
