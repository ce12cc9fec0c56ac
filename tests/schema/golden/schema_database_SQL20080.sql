-- SHOW
-- DROP
drop database sales
go
-- CREATE
use master
go
Create Database sales
ON PRIMARY
(
NAME='sales',
FILENAME='C:\data\sales.mdf',
SIZE=10MB,
MAXSIZE=UNLIMITED,
FILEGROWTH=10%)
LOG ON
(
NAME='sales_log',
FILENAME='C:\data\sales_log.ldf',
SIZE=512KB,
MAXSIZE=2097152MB,
FILEGROWTH=1MB)
go
use sales
go
Exec sp_changedbowner ann
go
use master
go
exec sp_dboption N'sales',N'read only',true
go
use sales
go
checkpoint
go
