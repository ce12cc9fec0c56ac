-- DEFAULT SHOW
-- names: d1
-- RULE SHOW
-- names: r1
-- ALIAS SHOW
-- names: bob o'k
-- GROUP SHOW
-- names: public sales
-- DATATYPE SHOW
-- names: money_t name_t
-- DEFAULT CREATE
create default d1 as 'abc'
go
exec sp_bindefault 'dbo.d1','money_t'
go
exec sp_bindefault 'dbo.d1','dbo.titles.price'
go
-- RULE CREATE
setuser 'joe'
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
-- ALIAS CREATE
exec sp_addalias bob,dbo
go
exec sp_addalias 'o''k',dbo
go
-- GROUP CREATE
exec sp_addgroup public
go
exec sp_addgroup sales
go
-- DATATYPE CREATE
exec sp_addtype money_t,'decimal(12,2)','NOT NULL'
go
exec sp_bindefault 'dbo.d1','money_t'
go
exec sp_bindrule 'joe.r1','money_t'
go
exec sp_addtype name_t,'nvarchar(20)','NULL'
go
-- DEFAULT DROP
exec sp_unbindefault 'money_t'
go
exec sp_unbindefault 'dbo.titles.price'
go
DROP DEFAULT dbo.d1
go
-- RULE DROP
exec sp_unbindrule 'dbo.sales.kind'
go
exec sp_unbindrule 'joe.orders.kind'
go
DROP RULE joe.r1
go
-- ALIAS DROP
exec sp_dropalias bob
go
exec sp_dropalias 'o''k'
go
-- GROUP DROP
exec sp_dropgroup public
go
exec sp_dropgroup sales
go
-- DATATYPE DROP
exec sp_droptype money_t
go
exec sp_droptype name_t
go
