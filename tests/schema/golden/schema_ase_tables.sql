CREATE TABLE dbo.items
(
	code  varchar(10)  NOT NULL
)
LOCK Allpages
WITH MAX_ROWS_PER_PAGE = 10
,EXP_ROW_SIZE = 40
GO
CREATE TABLE dbo.orders
(
	id    int          NOT NULL,
	note  varchar(40)  NULL
)
LOCK Datarows
WITH MAX_ROWS_PER_PAGE = 10
,EXP_ROW_SIZE = 40
ON seg1
GO
setuser 'joe'
go
CREATE EXISTING TABLE joe.orders
(
	id  numeric(10,0)  Identity
)
LOCK Allpages
WITH MAX_ROWS_PER_PAGE = 10
,EXP_ROW_SIZE = 40
GO
setuser
go
