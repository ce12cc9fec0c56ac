CREATE TABLE dbo.a
(
	id    int  NOT NULL,
	b_id  int  NULL
)
ON [PRIMARY]
GO
CREATE TABLE dbo.b
(
	id    int  NOT NULL,
	a_id  int  NULL
)
ON [PRIMARY]
GO
CREATE TABLE dbo.emp
(
	id       int  NOT NULL,
	manager  int  NULL
)
ON [PRIMARY]
GO
CREATE TABLE dbo.items
(
	id        int  NOT NULL,
	order_id  int  NULL
)
ON [PRIMARY]
GO
CREATE TABLE dbo.orders
(
	id  int  NOT NULL
)
ON [PRIMARY]
GO
ALTER TABLE dbo.a
ADD CONSTRAINT fk_a_b
FOREIGN KEY (b_id)
REFERENCES dbo.b(id)
go
ALTER TABLE dbo.b
ADD CONSTRAINT fk_b_a
FOREIGN KEY (a_id)
REFERENCES dbo.a(id)
go
ALTER TABLE dbo.emp
ADD CONSTRAINT fk_emp_manager
FOREIGN KEY (manager)
REFERENCES dbo.emp(id)
go
ALTER TABLE dbo.items
ADD CONSTRAINT fk_items_orders
FOREIGN KEY (order_id)
REFERENCES dbo.orders(id)
go
