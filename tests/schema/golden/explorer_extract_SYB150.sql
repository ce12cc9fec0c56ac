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
-- Functions
