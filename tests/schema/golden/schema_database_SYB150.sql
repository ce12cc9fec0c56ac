-- SHOW
-- DROP
drop database sales
go
-- CREATE
--- header
use master
go
Create Database sales
	On datadev = 100
	Log On logdev = 20
go
Alter Database sales
	On datadev = 10
go
Alter Database sales
	On datadev = 10
go
use sales
go
Exec sp_changedbowner joe
go
Exec sp_addsegment idxseg,sales,datadev
go
Exec sp_extendsegment idxseg,sales,dev2
go
Exec sp_addsegment 'my seg',sales,datadev
go
use master
go
exec sp_dboption 'sales','select into/bulkcopy/pllsort',true
go
exec sp_dboption 'sales','trunc log on chkpt',true
go
use sales
go
checkpoint
go
