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
SIZE=504KB,
MAXSIZE=2097152MB,
FILEGROWTH=1MB)
go
use sales
go
Exec sp_changedbowner N'DOM\ann'
go
