-- DEFAULT SHOW
-- names: d1
-- RULE SHOW
-- names: r1
-- ALIAS SHOW
-- names: bob o'k
-- GROUP SHOW
-- names: sales
-- DATATYPE SHOW
-- names: code_t
-- DEFAULT CREATE
create default d1 as 'abc'
go
exec sp_bindefault d1,'titles.price'
go
exec sp_bindefault d1,'money_t'
go
-- RULE CREATE
setuser 'joe'
go
create rule r1
as @v in ('a','b','c')
go
setuser
go
-- ALIAS CREATE
exec sp_addalias bob,dbo
go
exec sp_addalias 'o''k',dbo
go
-- GROUP CREATE
exec sp_addrole sales
go
-- DATATYPE CREATE
exec sp_addtype code_t,'binary(8)','NOT NULL'
go
-- DEFAULT DROP
exec sp_unbindefault 'titles.price'
go
exec sp_unbindefault 'money_t'
go
DROP DEFAULT dbo.d1
go
-- RULE DROP
DROP RULE joe.r1
go
-- ALIAS DROP
exec sp_dropalias bob
go
exec sp_dropalias 'o''k'
go
-- GROUP DROP
exec sp_droprole sales
go
-- DATATYPE DROP
exec sp_droptype code_t
go
