-- explorer
IF EXISTS (select * from master..sysdevices Where name = 'data1')
Begin
 exec sp_dropdevice 'data1'
End
use master
go
DISK INIT
  NAME = 'data1',
  PHYSNAME = '/dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/data1.dat',
  VDEVNO = 3,
  SIZE = '100M'
,DSYNC=true
go
IF EXISTS (select * from master..sysdevices Where name = 'tape1')
Begin
 exec sp_dropdevice 'tape1'
End
use master
go
exec sp_addumpdevice 'TAPE','tape1','/dev/nst0',40
go
-- SHOW
USE master
GO
-- CREATE
USE master
GO
Disk Init
Name = 'data1',
PhysName = '/dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/data1.dat',
VDevNo = 3,
Size = '100M'
GO
Disk Init
Name = 'log 1',
PhysName = '/dev/log1',
VDevNo = 4,
Size = '20M'
GO
-- DROP
USE master
GO
exec sp_dropdevice data1
GO
exec sp_dropdevice 'log 1'
GO
-- DUMP DISK DEVICE
USE master
GO
exec sp_addumpdevice 'DISK','dump1','/backup/d1'
GO
USE master
GO
exec sp_dropdevice dump1
GO
