Create Database sales2
	On dev1 = 100,
	 dev2 = 50
	Log On dev3 = 20
for load
go
Alter Database sales2
	On dev4 = 200
for load
go
use sales2
go
exec sp_changedbowner joe
go
Exec sp_addsegment idxseg,sales2,dev1
go
Exec sp_extendsegment idxseg,sales2,dev4
go
Exec sp_addsegment 'my seg',sales2,dev2
go
use master
go
exec sp_dboption 'sales2','select into/bulkcopy/pllsort',true
go
exec sp_dboption 'sales2','trunc log on chkpt',true
go
use sales2
go
checkpoint
go
