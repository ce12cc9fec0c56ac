grant Select on joe.orders to ann with grant option
go
grant Select on joe.orders to bob
go
grant Update on joe.orders (price) to bob
go
grant Update on joe.orders (qty) to bob
go
grant Insert on joe.orders to ann with grant option
go
grant Insert on joe.orders to bob
go
revoke Delete on joe.orders from eve
go
deny Select on joe.orders (price) to eve
go
revoke Select on joe.orders from ann
go
revoke Select on joe.orders from bob
go
revoke Update on joe.orders (price) from bob
go
revoke Update on joe.orders (qty) from bob
go
revoke Insert on joe.orders from ann
go
revoke Insert on joe.orders from bob
go
revoke Select on joe.orders (price) from eve
go
