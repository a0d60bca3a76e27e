-- Creates the deposit module's own table on the suite's SQL Server database (run once, as a user who may
-- create tables; the module's login needs SELECT, INSERT and UPDATE on it). The module creates no tables
-- itself. ntext holds an issue request of any length and is read by SQL Server 2000 as by later editions.
IF OBJECT_ID(N'押金违约金发票业务', N'U') IS NULL
CREATE TABLE 押金违约金发票业务 (
    押金入库单编号 nvarchar(50) NOT NULL,
    押金票据编号 nvarchar(50) NOT NULL,
    部门代号 nvarchar(50) NULL,
    发票请求流水号 nvarchar(50) NULL,
    请求报文 ntext NULL,
    开票终端 nvarchar(200) NULL,
    占用时间 datetime NULL,
    CONSTRAINT PK_押金违约金发票业务 PRIMARY KEY (押金入库单编号, 押金票据编号)
);
