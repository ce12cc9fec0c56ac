-- SHOW
-- CREATE
setuser 'ann'
go
--------------------------------ann.p1
if object_id('ann.p1') is not null
begin
 drop procedure ann.p1
end
go
create procedure p1 as
select '^' -- 2 rows affected
print 'Error: x'
select 1
go
setuser
go
if object_id('ann.p1') is not null
begin
 print 'procedure ann.p1 created' 
end
go
grant Execute on ann.p1 to public
go
--------------------------------dbo.p1
if object_id('dbo.p1') is not null
begin
 drop procedure dbo.p1
end
go
create procedure p1 as select 2
go
if object_id('dbo.p1') is not null
begin
 print 'procedure dbo.p1 created' 
end
go
--- source is hidden
-- --------------------------------dbo.secret
-- if object_id('dbo.secret') is not null
-- begin
--  drop procedure dbo.secret
-- end
-- go
-- dbo.secret: definition not read (source is hidden)
-- --------------------------------dbo.gone
-- if object_id('dbo.gone') is not null
-- begin
--  drop procedure dbo.gone
-- end
-- go
-- dbo.gone: definition not read (not found)
-- DROP
DROP PROC ann.p1
go
DROP PROC dbo.p1
go
DROP PROC dbo.secret
go
DROP PROC dbo.gone
go
-- GRANT
grant Execute on ann.p1 to public
go
