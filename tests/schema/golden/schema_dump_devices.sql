-- SYB150 DISK SHOW
USE master
GO
-- names: dump1
-- SYB150 DISK CREATE
USE master
GO
exec sp_addumpdevice 'DISK','dump1','/backup/d1'
GO
-- SYB150 DISK DROP
USE master
GO
exec sp_dropdevice dump1
GO
-- SYB150 TAPE SHOW
USE master
GO
-- names: tape1
-- SYB150 TAPE CREATE
USE master
GO
exec sp_addumpdevice 'TAPE','tape1','/dev/nst0',40
GO
-- SYB150 TAPE DROP
USE master
GO
exec sp_dropdevice tape1
GO
-- SQL20000 DISK SHOW
USE master
GO
-- names: dump1
-- SQL20000 DISK CREATE
USE master
GO
exec sp_addumpdevice 'DISK','dump1','/backup/d1'
GO
-- SQL20000 DISK DROP
USE master
GO
exec sp_dropdevice dump1
GO
-- SQL20000 TAPE SHOW
USE master
GO
-- names: tape1
-- SQL20000 TAPE CREATE
USE master
GO
exec sp_addumpdevice 'TAPE','tape1','/dev/nst0',0
GO
-- SQL20000 TAPE DROP
USE master
GO
exec sp_dropdevice tape1
GO
