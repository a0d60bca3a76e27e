-- Suite tables the deposit module reads or writes, for SQLite.
--
-- The suite's SQL Server database owns these tables; this file recreates the part the module touches so
-- that tests, the demo and the benchmarks run on an embedded database. Column names are the suite's.
-- Declared types read as the suite's kinds: TEXT for texts and codes, INTEGER for whole numbers and
-- yes/no flags, NUMERIC for money and decimal numbers, REAL for layout measures, DATE and DATETIME for
-- dates (kept as ISO texts "yyyy-mm-dd" or "yyyy-mm-ddThh:mm:ss", which strftime reads).
-- Keys guard what the suite guards: codes are unique and a receipt number is unique within its book.
-- There are no foreign keys: the suite's data is shared by many modules and not always complete.
-- Every statement ends with ";" at the end of a line (the test fixture splits on that).

-- ---------------------------------------------------------------- staff and rights

-- Members of staff: login name, password and name; a leaving date ends their posts.
CREATE TABLE 员工档案 (
    工号 TEXT NOT NULL PRIMARY KEY,
    帐号密码 TEXT,
    姓名 TEXT,
    离职日期 DATE
);

-- Posts held by members of staff: one main post each, others held besides it.
CREATE TABLE 岗位员工new (
    员工代号 TEXT NOT NULL,
    岗位代号 TEXT NOT NULL,
    主要岗位 INTEGER NOT NULL DEFAULT 0,
    离岗日期 DATE
);

-- Posts of the functional departments, with the member of staff entered on each.
CREATE TABLE 岗位信息new (
    岗位代号 TEXT NOT NULL PRIMARY KEY,
    岗位名称 TEXT,
    职能部门代号 TEXT,
    岗位类别代号 TEXT,
    工号 TEXT
);

-- Functional departments.
CREATE TABLE 职能部门new (
    职能部门编号 TEXT NOT NULL PRIMARY KEY,
    职能部门名称 TEXT,
    职能部门类别代号 TEXT
);

-- Categories of posts.
CREATE TABLE 岗位类别 (
    岗位类别编号 TEXT NOT NULL PRIMARY KEY,
    岗位类别名称 TEXT
);

-- Categories of departments.
CREATE TABLE 职能部门类别 (
    部门类别代号 TEXT NOT NULL PRIMARY KEY,
    部门类别名称 TEXT
);

-- Right groups granted to posts.
CREATE TABLE 岗位权限设置 (
    id INTEGER PRIMARY KEY,
    组代号 TEXT,
    岗位代号 TEXT,
    授权 INTEGER,
    Memo TEXT
);

-- Menu entries of a right group and whether the group enables them.
CREATE TABLE GroupPrivilege (
    GroupID TEXT,
    FormName TEXT,
    Popedom INTEGER
);

-- Special rights of a post in a department, such as seeing every management office.
CREATE TABLE 专项审核权限表 (
    ID INTEGER PRIMARY KEY,
    类型 TEXT,
    部门代号 TEXT,
    岗位代号 TEXT
);

-- ---------------------------------------------------------------- offices, charge items, accounts

-- Management offices: residential (商用物业 0 or 2) or commercial (1), the department that runs each,
-- an end date once closed, and the numbering of the office's invoice export files.
CREATE TABLE 设置管理处 (
    GYD_DH TEXT NOT NULL PRIMARY KEY,
    GYD_Name TEXT,
    商用物业 INTEGER,
    终止日期 DATE,
    对应部门代号 TEXT,
    编号字 INTEGER,
    起始编号 INTEGER
);

-- Charge items of the whole suite; deposit items carry category 押金 and 押金 = 1.
CREATE TABLE SETUPSFXM (
    DH TEXT NOT NULL PRIMARY KEY,
    XM TEXT,
    显示名称 TEXT,
    收费类别 TEXT,
    对应科目 TEXT,
    票据类型 TEXT,
    税率 NUMERIC,
    应税科目 TEXT,
    bz TEXT,
    押金 INTEGER,
    终止日期 DATE
);

-- How an office invoices a charge item on the tax disk: code, name, rate in percent, tax account.
CREATE TABLE 税控盘收费项目设置 (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    管理处 TEXT,
    DH TEXT,
    SKDH TEXT,
    SKXM TEXT,
    税率 NUMERIC,
    应税科目 TEXT
);
-- An office's setting of each invoicing item, joined to the item list.
CREATE INDEX 税控盘收费项目设置_项目_管理处 ON 税控盘收费项目设置 (DH, 管理处);

-- The chart of ledger accounts, a tree by parent account code.
CREATE TABLE 财务科目 (
    科目代号 TEXT NOT NULL PRIMARY KEY,
    科目名称 TEXT,
    上级科目代号 TEXT
);

-- Payment methods; receipts store the method's name.
CREATE TABLE 收款方式列表 (
    ID INTEGER PRIMARY KEY,
    收款方式 TEXT
);

-- ---------------------------------------------------------------- property and contracts

-- Buildings of a management office, with their address parts and the sort keys of the contract tree.
CREATE TABLE 楼表 (
    L_ID INTEGER PRIMARY KEY,
    管理处 TEXT,
    地址1 TEXT,
    字1 TEXT,
    地址2 TEXT,
    字2 TEXT,
    地址3 TEXT,
    字3 TEXT,
    地址4 TEXT,
    字4 TEXT,
    楼编号 TEXT,
    路 TEXT,
    弄 TEXT,
    支弄 TEXT,
    号 TEXT
);

-- Rooms and units of a building.
CREATE TABLE 室表 (
    S_ID INTEGER PRIMARY KEY,
    L_ID INTEGER,
    室 TEXT,
    字 TEXT,
    房屋性质 TEXT
);
-- The payer tree reads an office's rooms building by building, in the order of their numbers' lengths
-- and numbers: the length is the expression the program orders by.
CREATE INDEX 室表_楼_室 ON 室表 (L_ID, length(rtrim(室)), 室);

-- Households of a room; 说明 "新进户" marks the current one, "迁出" one that has moved out.
CREATE TABLE 业主表 (
    ZH_ID INTEGER PRIMARY KEY,
    S_ID INTEGER,
    姓名 TEXT,
    进户日期 DATE,
    说明 TEXT
);
-- A room's current (or moved-out) households.
CREATE INDEX 业主表_室_说明 ON 业主表 (S_ID, 说明);

-- Buildings a member of staff may see in the contract trees; none means every building.
CREATE TABLE 楼域范围设置 (
    工号 TEXT NOT NULL,
    L_ID INTEGER NOT NULL,
    UNIQUE (工号, L_ID)
);

-- Contracts with counterparties; lease contracts pass an approval flow and may be terminated early.
CREATE TABLE 合同信息 (
    ID INTEGER PRIMARY KEY,
    合同编号 TEXT,
    对方单位 TEXT,
    合同类型 TEXT,
    流转通过 INTEGER,
    流转结束日期 DATE,
    合同中止日期 DATE,
    终止日期 DATE,
    座落 TEXT,
    客户编号 TEXT
);

-- The reports find a receipt's contract by its number, for the counterparty and location they show.
CREATE INDEX 合同信息_合同编号 ON 合同信息 (合同编号, 对方单位, 座落);

-- Rooms covered by a contract.
CREATE TABLE 合同单元信息 (
    合同ID INTEGER NOT NULL,
    单元ID INTEGER NOT NULL,
    UNIQUE (合同ID, 单元ID)
);

-- Contract types; "租赁合同" is the lease.
CREATE TABLE 合同类型 (
    合同类型编号 TEXT NOT NULL PRIMARY KEY,
    合同类型 TEXT
);

-- Customers of the commercial properties, with the taxpayer number and bank account for their receipts.
CREATE TABLE 客户信息 (
    客户编号 TEXT NOT NULL PRIMARY KEY,
    税号 TEXT,
    账号 TEXT
);

-- ---------------------------------------------------------------- receipts and deposits

-- One receipt or invoice number of a receipt book and, once used, the issued receipt: payer, amounts,
-- dates, staff, and the refund, void, exchange and write-off marks. A number is free while 开票日期
-- and 作废日期 are empty.
CREATE TABLE 票据 (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    入库单编号 TEXT NOT NULL,
    票据编号 TEXT NOT NULL,
    开票部门编号 TEXT,
    开票日期 DATE,
    付款人 TEXT,
    税号 TEXT,
    地址 TEXT,
    账号 TEXT,
    备注 TEXT,
    开票人 TEXT,
    金额 NUMERIC,
    税额 NUMERIC,
    管理处 TEXT,
    ZH_ID INTEGER,
    合同编号 TEXT,
    收款日期 DATE,
    收款人 TEXT,
    收款方式 TEXT,
    预开 INTEGER,
    退款日期 DATE,
    退款原因 TEXT,
    作废日期 DATE,
    作废原因 TEXT,
    作废人 TEXT,
    发票代码 TEXT,
    核销日期 DATE,
    核销人 TEXT,
    内换日期 DATE,
    被换票票据编号 TEXT,
    被换票入库单编号 TEXT,
    流水号 INTEGER,
    收款凭证编号 TEXT,
    退票日期 DATE,
    退票凭证编号 TEXT,
    内换票据编号 TEXT,
    内换凭证编号 TEXT,
    对应调换票据入库单 TEXT,
    对应调换票据编号 TEXT,
    学号 TEXT,
    DJ_ID INTEGER,
    CW_ID INTEGER,
    UNIQUE (入库单编号, 票据编号)
);
-- The reports read a payer's receipts.
CREATE INDEX 票据_ZH_ID ON 票据 (ZH_ID);
CREATE INDEX 票据_合同编号 ON 票据 (合同编号);
-- The deposits a penalty receipt may bill carry the number its remark names.
CREATE INDEX 票据_票据编号 ON 票据 (票据编号);
-- The reports read a period's receipts in the order they list them: by the day issued, book and number;
-- the statistics also those refunded in the period.
CREATE INDEX 票据_开票日期 ON 票据 (开票日期, 入库单编号, 票据编号);
CREATE INDEX 票据_退款日期 ON 票据 (退款日期);
-- The reports read every penalty receipt ("押金违约金 " and the deposit's number in 备注); SQLite finds
-- a LIKE prefix through an index in the collation of its case-blind LIKE.
CREATE INDEX 票据_备注 ON 票据 (备注 COLLATE NOCASE);

-- Lines of an issued receipt: item, quantities, amounts with and without tax, accounts, charge item.
CREATE TABLE 票据开票数据 (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    票据ID INTEGER,
    入库单编号 TEXT,
    票据编号 TEXT,
    项目 TEXT,
    摘要 TEXT,
    单位 TEXT,
    数量 NUMERIC,
    单价 NUMERIC,
    金额 NUMERIC,
    税率 NUMERIC,
    税额 NUMERIC,
    不含税单价 NUMERIC,
    不含税金额 NUMERIC,
    科目代号 TEXT,
    应税科目 TEXT,
    收费项目代号 TEXT,
    非日常 INTEGER,
    品名 TEXT,
    规格 TEXT
);
-- A receipt's lines, by the receipt's ID (in their order) and by its book and number. The second index by
-- the ID holds the item code too, so that "has the receipt a deposit line", asked of every receipt a
-- report reads, is answered from the index alone.
CREATE INDEX 票据开票数据_票据ID ON 票据开票数据 (票据ID);
CREATE INDEX 票据开票数据_票据ID_项目 ON 票据开票数据 (票据ID, 收费项目代号);
CREATE INDEX 票据开票数据_入库单_票据 ON 票据开票数据 (入库单编号, 票据编号);

-- Deposit records: one per deposit line of a deposit receipt, with its refund.
CREATE TABLE WYZJ (
    票据入库单编号 TEXT,
    发票号码 TEXT,
    ZH_ID INTEGER,
    ZJ_CNY TEXT,
    ZJ_JE NUMERIC,
    ZJ_LX TEXT,
    ZJ_SKRQ DATE,
    updatedate DATE,
    收款方式 TEXT,
    FWXZ_DH TEXT,
    GYD TEXT,
    收款人 TEXT,
    备注 TEXT,
    收入 NUMERIC,
    单价 NUMERIC,
    实耗数 NUMERIC,
    合同编号 TEXT,
    ZJ_TKRQ DATE,
    退款说明 TEXT
);
-- The reports read a payer's deposit records.
CREATE INDEX WYZJ_ZH_ID ON WYZJ (ZH_ID);
CREATE INDEX WYZJ_合同编号 ON WYZJ (合同编号);
-- The ledger reads a period's deposit records in the order it lists them.
CREATE INDEX WYZJ_收款日期 ON WYZJ (ZJ_SKRQ, 票据入库单编号, 发票号码, ZJ_LX);
-- The records a penalty receipt may bill carry the number its remark names.
CREATE INDEX WYZJ_发票号码 ON WYZJ (发票号码);

-- Buyers' invoice titles: name, taxpayer number, address and telephone, bank and account, initials.
CREATE TABLE 发票抬头库 (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    纳税人名称 TEXT,
    纳税人识别号 TEXT,
    地址电话 TEXT,
    银行账号 TEXT,
    拼音 TEXT
);

-- ---------------------------------------------------------------- receipt stock

-- Kinds of receipt and invoice stock; a name containing "增值税" is a VAT invoice.
CREATE TABLE 票据类型 (
    ID INTEGER PRIMARY KEY,
    票据类型代号 TEXT NOT NULL UNIQUE,
    票据类型 TEXT,
    类别 TEXT,
    定额 NUMERIC DEFAULT 0,
    无票据编号 INTEGER,
    行数 INTEGER,
    摘要 INTEGER,
    项目 INTEGER,
    单价 INTEGER,
    数量 INTEGER
);

-- Stock-ins: one receipt book each, of a receipt type (or of a stored layout's type code).
CREATE TABLE 票据入库单 (
    入库单编号 TEXT NOT NULL PRIMARY KEY,
    票据类型编号 TEXT
);

-- Issues of receipt books to a department.
CREATE TABLE 票据领用记录 (
    票据领用记录编号 TEXT NOT NULL PRIMARY KEY,
    领用部门代号 TEXT
);

-- The books of an issue; a book is usable while neither written off nor returned.
CREATE TABLE 票据领用清单 (
    领用记录编号 TEXT NOT NULL,
    入库单编号 TEXT NOT NULL,
    核销日期 DATE,
    归还日期 DATE,
    UNIQUE (领用记录编号, 入库单编号)
);

-- Lets one department use the books issued to another.
CREATE TABLE 票据共用设置 (
    领用部门编号 TEXT,
    共用部门编号 TEXT
);

-- Stored receipt layouts: page size, type code, whether numbers come from receipt books.
CREATE TABLE 票据自定义格式 (
    ID INTEGER PRIMARY KEY,
    部门编号 TEXT,
    格式名称 TEXT,
    高 REAL,
    宽 REAL,
    编号字 TEXT,
    票据管理 INTEGER,
    停用日期 DATE
);

-- Ruled lines of a stored layout, in millimetres; pen width in pixels.
CREATE TABLE 票据自定义格式线 (
    格式ID INTEGER NOT NULL,
    X1 REAL,
    Y1 REAL,
    X2 REAL,
    Y2 REAL,
    W INTEGER
);

-- Fixed texts of a stored layout.
CREATE TABLE 票据自定义格式文字 (
    格式ID INTEGER NOT NULL,
    内容 TEXT,
    L REAL,
    T REAL,
    字体 TEXT,
    字号 REAL,
    粗体 INTEGER
);

-- Data fields of a stored layout: a keyword, a box, the receipt line for column keywords, a font.
CREATE TABLE 票据自定义格式内容 (
    格式ID INTEGER NOT NULL,
    内容 TEXT,
    L REAL,
    T REAL,
    W REAL,
    行 TEXT,
    字体 TEXT,
    字号 REAL,
    粗体 INTEGER
);

-- ---------------------------------------------------------------- VAT invoicing

-- The tax-control server's address and the seller's taxpayer data.
CREATE TABLE 开票服务器及纳税人设置 (
    开票服务器域名 TEXT,
    服务器端口号 TEXT,
    纳税人识别号 TEXT,
    纳税人名称 TEXT,
    纳税人地址电话 TEXT,
    纳税人银行账号 TEXT
);

-- A department's tax-control key, the seller's address and bank, and the invoice printer's margins.
CREATE TABLE 开票部门对应税控钥匙设置 (
    部门代号 TEXT NOT NULL,
    部门名称 TEXT,
    开票机器地点 TEXT,
    税控钥匙标识 TEXT,
    税控钥匙密码 TEXT,
    税控钥匙SN TEXT,
    营业地址及电话 TEXT,
    开户银行及账号 TEXT,
    上级部门名称 TEXT,
    打印机名称 TEXT,
    打印上边距 INTEGER,
    打印左边距 INTEGER,
    删除日期 DATE,
    开票机器硬盘ID TEXT
);

-- A management office's tax-control key.
CREATE TABLE 开票管理处对应税控钥匙设置 (
    管理处代号 TEXT NOT NULL,
    税控钥匙标识 TEXT,
    税控钥匙密码 TEXT,
    删除日期 DATE
);

-- One row per invoice issue request, keyed by its request serial, completed when the invoice is issued
-- and marked when it is voided.
CREATE TABLE 发票请求流水号 (
    发票请求流水号 TEXT NOT NULL PRIMARY KEY,
    部门代号 TEXT,
    百旺发票类型代码 TEXT,
    流水号 INTEGER,
    发票请求年度 INTEGER,
    发票请求日期 DATETIME,
    入库单编号 TEXT,
    发票代码 TEXT,
    发票号码 TEXT,
    开票类型 TEXT,
    原发票代码 TEXT,
    原发票号码 TEXT,
    购方名称 TEXT,
    购方税号 TEXT,
    购方地址电话 TEXT,
    购方银行账号 TEXT,
    合计金额 NUMERIC,
    合计税额 NUMERIC,
    发票作废日期 DATE,
    作废人 TEXT,
    作废原因 TEXT
);

-- The deposit module's own table: which refund an invoice request was made for. One row per deposit
-- receipt whose penalty is invoiced on the tax-control server: the request serial made for it last, the
-- issue request sent under that serial, the terminal working on it while it does, and the serial whose
-- invoice a void was sent for (until the void is known to have been refused).
CREATE TABLE 押金违约金发票业务 (
    押金入库单编号 TEXT NOT NULL,
    押金票据编号 TEXT NOT NULL,
    部门代号 TEXT,
    发票请求流水号 TEXT,
    请求报文 TEXT,
    开票终端 TEXT,
    占用时间 DATETIME,
    作废请求流水号 TEXT,
    PRIMARY KEY (押金入库单编号, 押金票据编号)
);
