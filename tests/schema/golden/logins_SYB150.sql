-- explorer
IF EXISTS (select * from master..syslogins Where name = 'joe')
Begin
 exec sp_droplogin 'joe'
End
go
use master
go
exec sp_addlogin 'joe','MARBLEOX','pubs2',null,'Joe'
go
exec sp_role 'grant','sa_role','joe'
go
exec sp_modifylogin 'joe','add default role','sa_role'
go
exec sp_role 'grant','oper_role','joe'
go
-- SHOW
-- CREATE
exec sp_addlogin joe,quintfen,pubs2,null,'Joe'
GO
exec sp_addlogin sa,quintfen,master,us_english
GO
-- DROP
exec sp_droplogin joe
GO
exec sp_droplogin sa
GO
