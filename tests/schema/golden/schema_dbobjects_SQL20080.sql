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
create default dbo.d1 as 'abc'
go
exec sp_bindefault N'dbo.d1',N'money_t'
go
exec sp_bindefault N'dbo.d1',N'dbo.titles.price'
go
-- RULE CREATE
create rule joe.r1
as @v in ('a','b','c')
go
exec sp_bindrule N'joe.r1',N'dbo.sales.kind'
go
exec sp_bindrule N'joe.r1',N'joe.orders.kind'
go
-- ALIAS CREATE
exec sp_addalias bob,dbo
go
exec sp_addalias N'o''k',dbo
go
-- GROUP CREATE
exec sp_addrole sales
go
-- DATATYPE CREATE
exec sp_addtype code_t,'binary(8)','NOT NULL'
go
exec sp_bindefault N'dbo.d1',N'code_t'
go
exec sp_bindrule N'joe.r1',N'code_t'
go
-- DEFAULT DROP
exec sp_unbindefault N'money_t'
go
exec sp_unbindefault N'dbo.titles.price'
go
DROP DEFAULT dbo.d1
go
-- RULE DROP
exec sp_unbindrule N'dbo.sales.kind'
go
exec sp_unbindrule N'joe.orders.kind'
go
DROP RULE joe.r1
go
-- ALIAS DROP
exec sp_dropalias bob
go
exec sp_dropalias N'o''k'
go
-- GROUP DROP
exec sp_droprole sales
go
-- DATATYPE DROP
exec sp_droptype code_t
go
