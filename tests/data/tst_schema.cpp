// The embedded schema and demo: every suite table loads, the keys refuse what the suite refuses, and the
// demo data answers the queries the screens run.

#include "data/sql.h"
#include "support/builders.h"
#include "support/test_db.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using testsupport::queryInt;
using testsupport::TestDb;

namespace {

// Every suite table the module touches.
const QStringList kTables = {
    QStringLiteral("员工档案"), QStringLiteral("岗位员工new"), QStringLiteral("岗位信息new"),
    QStringLiteral("职能部门new"), QStringLiteral("岗位类别"), QStringLiteral("职能部门类别"),
    QStringLiteral("岗位权限设置"), QStringLiteral("GroupPrivilege"), QStringLiteral("专项审核权限表"),
    QStringLiteral("设置管理处"), QStringLiteral("SETUPSFXM"), QStringLiteral("税控盘收费项目设置"),
    QStringLiteral("财务科目"), QStringLiteral("收款方式列表"), QStringLiteral("楼表"), QStringLiteral("室表"),
    QStringLiteral("业主表"), QStringLiteral("楼域范围设置"), QStringLiteral("合同信息"),
    QStringLiteral("合同单元信息"), QStringLiteral("合同类型"), QStringLiteral("客户信息"), QStringLiteral("票据"),
    QStringLiteral("票据开票数据"), QStringLiteral("WYZJ"), QStringLiteral("发票抬头库"),
    QStringLiteral("票据类型"), QStringLiteral("票据入库单"), QStringLiteral("票据领用记录"),
    QStringLiteral("票据领用清单"), QStringLiteral("票据共用设置"), QStringLiteral("票据自定义格式"),
    QStringLiteral("票据自定义格式线"), QStringLiteral("票据自定义格式文字"), QStringLiteral("票据自定义格式内容"),
    QStringLiteral("开票服务器及纳税人设置"), QStringLiteral("开票部门对应税控钥匙设置"),
    QStringLiteral("开票管理处对应税控钥匙设置"), QStringLiteral("发票请求流水号"),
};

// Reports whether the statement failed with a DbError; any other exception passes through to the
// test, and a statement that succeeds stays written, so the unique-key checks rely on each data
// row getting a new database.
bool refused(const QString& sql) {
    try {
        data::execute(sql);
        return false;
    } catch (const data::DbError&) {
        return true;
    }
}

// Reads only the first column of each row as text, in the order the statement returns, so callers
// choose the order in SQL; a NULL cell reads as an empty string.
QStringList column(const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    for (const QSqlRecord& r : data::select(sql, params))
        out << r.value(0).toString();
    return out;
}

// The queries below are the screens' own, as the refund, login and collection run them; the demo and the
// builders are only useful when these find their rows.

// Open deposit receipts of a household in an office, or of a contract.
const QString kOpenReceipts = QStringLiteral(
    "SELECT 票据编号 FROM 票据 WHERE ID IN (SELECT 票据ID FROM 票据开票数据 WHERE 收费项目代号 IN "
    "(SELECT DH FROM SETUPSFXM WHERE 收费类别 = '押金')) "
    "AND 退款日期 IS NULL AND 作废日期 IS NULL AND 内换日期 IS NULL %1 "
    "ORDER BY 开票日期, 入库单编号, 票据编号");
// Fills the open-receipt query's slot with the household and office filters; receipts come out by
// issue date, then book, then number, so one household's receipts list oldest first.
QStringList openReceiptsOfHousehold(int householdId, const QString& office) {
    return column(kOpenReceipts.arg(QStringLiteral("AND ZH_ID = ? AND 管理处 = ?")), {householdId, office});
}
// The same open-receipt query narrowed to one contract number; receipts bound to a household but
// carrying the contract number would also match.
QStringList openReceiptsOfContract(const QString& contractNo) {
    return column(kOpenReceipts.arg(QStringLiteral("AND 合同编号 = ?")), {contractNo});
}

// Current households in the residential tree of an office.
QStringList treeHouseholds(const QString& office) {
    // Only occupants marked '新进户' count, so a household that has moved out drops from the tree
    // even though its room and building remain.
    return column(QStringLiteral("SELECT 业主表.ZH_ID FROM 楼表 JOIN 室表 ON 室表.L_ID = 楼表.L_ID "
                                 "JOIN 业主表 ON 业主表.S_ID = 室表.S_ID AND 业主表.说明 = '新进户' "
                                 "WHERE 楼表.管理处 = ? ORDER BY 业主表.ZH_ID"),
                  {office});
}

// Ends in a blank because every caller appends a further "AND ..." clause straight after it; only
// approved lease contracts whose approval flow has finished pass these joins.
const QString kLeaseJoins = QStringLiteral(
    "FROM 合同信息 JOIN 合同单元信息 ON 合同单元信息.合同ID = 合同信息.ID JOIN 室表 ON 室表.S_ID = 合同单元信息.单元ID "
    "JOIN 合同类型 ON 合同类型.合同类型编号 = 合同信息.合同类型 "
    "WHERE 室表.L_ID = ? AND 合同类型.合同类型 = '租赁合同' AND 流转结束日期 IS NOT NULL AND 流转通过 = 1 ");
// Running lease contracts of a building, each with " [已超期]" when overdue.
QStringList runningContracts(int buildingId) {
    // Today and the end date are both yyyyMMdd texts, so plain string comparison orders them by
    // date.
    QStringList out;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // DISTINCT is needed because the room join yields one row per covered room of the building; a
    // contract over two rooms would otherwise be listed twice.
    for (const QSqlRecord& r : data::select(QStringLiteral("SELECT DISTINCT 合同编号, strftime('%Y%m%d', 终止日期) ") + kLeaseJoins +
                                                QStringLiteral("AND 合同中止日期 IS NULL ORDER BY 合同编号"),
                                            {buildingId})) {
        // A contract ending today already counts as overdue, since the test is end <= today; with
        // today 20250305, an end of 20240101 gives "HT… [已超期]" and a NULL end reads empty and is
        // never marked.
        const QString end = r.value(1).toString();
        out << r.value(0).toString() + (!end.isEmpty() && end <= today ? QStringLiteral(" [已超期]") : QString());
    }
    return out;
}
// Years of termination of a building's lease contracts, newest first.
QStringList terminationYears(int buildingId) {
    // Years come from strftime as four-digit texts, so the descending text order of ORDER BY 1 is
    // also newest first.
    return column(QStringLiteral("SELECT DISTINCT strftime('%Y', 合同中止日期) ") + kLeaseJoins +
                      QStringLiteral("AND 合同中止日期 IS NOT NULL ORDER BY 1 DESC"),
                  {buildingId});
}

// Posts a user may log in with: "main post" first column, then the post code.
QStringList loginPosts(const QString& user, const QString& password) {
    // The password is checked before the posts are read, so a wrong password yields the single
    // marker entry while a right password with no current post yields an empty list.
    if (!data::selectFirst(QStringLiteral("SELECT 工号 FROM 员工档案 WHERE 工号 = ? AND 帐号密码 = ?"), {user, password}))
        return {QStringLiteral("wrong password")};
    QStringList out;
    for (const QSqlRecord& r : data::select(
             QStringLiteral("SELECT 岗位员工new.主要岗位, 岗位信息new.岗位代号, 职能部门new.职能部门编号 FROM 岗位员工new "
                            "JOIN 岗位信息new ON 岗位员工new.岗位代号 = 岗位信息new.岗位代号 "
                            "JOIN 职能部门new ON 岗位信息new.职能部门代号 = 职能部门new.职能部门编号 "
                            "JOIN 岗位类别 ON 岗位信息new.岗位类别代号 = 岗位类别.岗位类别编号 "
                            "JOIN 职能部门类别 ON 职能部门new.职能部门类别代号 = 职能部门类别.部门类别代号 "
                            "JOIN 员工档案 ON 岗位员工new.员工代号 = 员工档案.工号 "
                            "WHERE 岗位员工new.员工代号 = ? AND 员工档案.离职日期 IS NULL AND 岗位员工new.离岗日期 IS NULL "
                            "ORDER BY 岗位信息new.岗位代号"),
             {user}))
        out << QStringLiteral("%1 %2 %3").arg(r.value(0).toInt() ? QStringLiteral("main") : QStringLiteral("other"),
                                              r.value(1).toString(), r.value(2).toString());
    // Each line is "main" or "other", the post code and the department code; the inner joins drop
    // a post whose category, department or department category row is missing.
    return out;
}

// Usable books of a receipt type for a department, its own issues first, then those shared with it.
QStringList books(const QString& dept, const QString& typeCode) {
    // DISTINCT folds the one row per free number that the join with 票据 produces; a book qualifies
    // only while it has a number with no department, no issue date and no void date, and its issue
    // line is neither written off nor returned.
    const QString sql = QStringLiteral(
        "SELECT DISTINCT 票据领用清单.入库单编号 FROM 票据领用记录 "
        "JOIN 票据领用清单 ON 票据领用记录.票据领用记录编号 = 票据领用清单.领用记录编号 "
        "JOIN 票据入库单 ON 票据入库单.入库单编号 = 票据领用清单.入库单编号 "
        "JOIN 票据 ON 票据.入库单编号 = 票据领用清单.入库单编号 "
        "WHERE 票据领用清单.核销日期 IS NULL AND 票据领用清单.归还日期 IS NULL AND 票据领用记录.领用部门代号 = ? "
        "AND 票据入库单.票据类型编号 = ? AND 票据.开票部门编号 IS NULL AND 票据.开票日期 IS NULL AND 票据.作废日期 IS NULL "
        "ORDER BY 票据领用清单.入库单编号");
    // The department's own books come first, in book order.
    QStringList out = column(sql, {dept, typeCode});
    // Each department that shares with this one adds its books after the own ones, trimmed so a
    // code stored with blanks still matches; a book reachable twice is listed twice, as no
    // duplicates are removed across the runs.
    for (const QString& other : column(QStringLiteral("SELECT 领用部门编号 FROM 票据共用设置 WHERE 共用部门编号 = ?"), {dept}))
        out << column(sql, {other.trimmed(), typeCode});
    return out;
}
// Unlike the book query, a number assigned to a department still counts as free here; the order is
// text order, so unpadded numbers would sort "10" before "9".
QStringList freeNumbers(const QString& book) {
    return column(QStringLiteral("SELECT 票据编号 FROM 票据 WHERE 入库单编号 = ? AND 开票日期 IS NULL AND 作废日期 IS NULL "
                                 "ORDER BY 票据编号"),
                  {book});
}

} // namespace

// Each test creates its own database in db_: the tests reading the demo pass true, the schema and
// builder tests pass false and add their own rows.
class tst_schema : public QObject {
    Q_OBJECT
    // The schema and the demo are SQLite files, read here with SQLite's own words.
    testsupport::SqliteFixtureStatements sqliteOnly_;

private slots:
    // Dropping the database after every test keeps rows from one test, or one data row, out of the
    // next.
    void cleanup() { db_.reset(); }

    void everyTableExists();
    void sqlServerScriptOfTheModulesTable();
    void uniqueKeysRefuseDuplicates_data();
    void uniqueKeysRefuseDuplicates();
    void identityIsAssigned();

    void everyTableHoldsDemoRows();
    void demoLogins();
    void demoOffices();
    void demoOpenDepositReceipts();
    void demoContractTree();
    void demoReceiptStock();
    void demoDepositsAddUp();
    void demoInvoicing();

    void builtDepositReceiptIsOpen();
    void builtReceiptMarksCloseIt();
    void builtContractsFollowTheirState();
    void builtStaffLogsIn();
    void builtBookOffersFreeNumbers();
    void builtItemsAndSettings();

private:
    std::unique_ptr<TestDb> db_;
};

void tst_schema::everyTableExists() {
    db_ = std::make_unique<TestDb>(false);
    // Guards the list itself: adding or removing a suite table means changing this count too.
    QCOMPARE(kTables.size(), 39);
    // Beside the suite's tables, the one the module keeps for itself (which refund an invoice request bills).
    const QStringList all = kTables + QStringList{QStringLiteral("押金违约金发票业务")};
    for (const QString& t : all)
        QVERIFY2(queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {t}) == 1,
                 qPrintable(t));
    // The reverse check: no table exists beyond the listed ones, apart from the sequence table
    // SQLite keeps for AUTOINCREMENT keys.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'")),
             int(all.size()));
}

// The script that creates the module's own table on SQL Server: read as Unicode by SQL Server 2000's
// tools (UTF-16 with its byte-order mark), an existence test that edition understands, and every column
// the embedded schema gives the table.
void tst_schema::sqlServerScriptOfTheModulesTable() {
    db_ = std::make_unique<TestDb>(false);
    // DEP_SOURCE_DIR is expected from the build, so the script is read from the source tree rather
    // than from an installed copy.
    QFile f(QStringLiteral(DEP_SOURCE_DIR "/db/sqlserver/押金违约金发票业务.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The two leading bytes are the UTF-16 little-endian byte-order mark; they are stripped before
    // decoding so the text does not start with it.
    QVERIFY(bytes.startsWith("\xff\xfe"));
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    const QString script = utf16(bytes.mid(2));
    QVERIFY(!utf16.hasError());
    QVERIFY(script.contains(QStringLiteral("dbo.sysobjects")));
    QVERIFY(script.contains(QStringLiteral("OBJECTPROPERTY(id, N'IsUserTable') = 1")));
    // The existence test must use the sysobjects form, and no form ending in N'U') may appear
    // anywhere in the script.
    QVERIFY(!script.contains(QStringLiteral("N'U')")));
    const auto columns = data::select(QStringLiteral("SELECT name FROM pragma_table_info('押金违约金发票业务')"));
    // The embedded schema gives the table eight columns; a column added there must also be added
    // to the script, or the loop below fails on its name.
    QCOMPARE(int(columns.size()), 8);
    for (const QSqlRecord& c : columns)
        QVERIFY2(script.contains(QStringLiteral("\r\n    ") + c.value(0).toString() + u' '), qPrintable(c.value(0).toString()));
}

// Each row gives an accepted insert, a duplicate of its key and a near miss, covering every unique
// key the refund, login and collection screens depend on.
void tst_schema::uniqueKeysRefuseDuplicates_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("different");  // differs from `first` in one key part only: accepted

    QTest::newRow("票据 number within its book")
        << "INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B1', '0001')"
        << "INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B1', '0001')"
        << "INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B2', '0001')";
    // The duplicate shares only the request serial with the first row, so the serial alone must be
    // unique, whatever the department and counter.
    QTest::newRow("发票请求流水号")
        << "INSERT INTO 发票请求流水号 (发票请求流水号, 部门代号, 流水号) VALUES ('0101202400000001', '0101', 1)"
        << "INSERT INTO 发票请求流水号 (发票请求流水号, 部门代号, 流水号) VALUES ('0101202400000001', '0102', 2)"
        << "INSERT INTO 发票请求流水号 (发票请求流水号, 部门代号, 流水号) VALUES ('0101202400000002', '0101', 2)";
    QTest::newRow("员工档案.工号")
        << "INSERT INTO 员工档案 (工号, 姓名) VALUES ('u1', '甲')"
        << "INSERT INTO 员工档案 (工号, 姓名) VALUES ('u1', '乙')"
        << "INSERT INTO 员工档案 (工号, 姓名) VALUES ('u2', '甲')";
    QTest::newRow("岗位信息new.岗位代号")
        << "INSERT INTO 岗位信息new (岗位代号, 职能部门代号) VALUES ('P1', 'D1')"
        << "INSERT INTO 岗位信息new (岗位代号, 职能部门代号) VALUES ('P1', 'D2')"
        << "INSERT INTO 岗位信息new (岗位代号, 职能部门代号) VALUES ('P2', 'D1')";
    QTest::newRow("职能部门new.职能部门编号")
        << "INSERT INTO 职能部门new (职能部门编号) VALUES ('D1')"
        << "INSERT INTO 职能部门new (职能部门编号) VALUES ('D1')"
        << "INSERT INTO 职能部门new (职能部门编号) VALUES ('D2')";
    QTest::newRow("SETUPSFXM.DH")
        << "INSERT INTO SETUPSFXM (DH, XM) VALUES ('90', '押金')"
        << "INSERT INTO SETUPSFXM (DH, XM) VALUES ('90', '别的')"
        << "INSERT INTO SETUPSFXM (DH, XM) VALUES ('91', '押金')";
    QTest::newRow("设置管理处.GYD_DH")
        << "INSERT INTO 设置管理处 (GYD_DH, GYD_Name) VALUES ('X1', '甲')"
        << "INSERT INTO 设置管理处 (GYD_DH, GYD_Name) VALUES ('X1', '乙')"
        << "INSERT INTO 设置管理处 (GYD_DH, GYD_Name) VALUES ('X2', '甲')";
    QTest::newRow("财务科目.科目代号")
        << "INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('9', '甲')"
        << "INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('9', '乙')"
        << "INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('99', '甲')";
    QTest::newRow("票据类型.票据类型代号")
        << "INSERT INTO 票据类型 (票据类型代号, 票据类型) VALUES ('T1', '收据')"
        << "INSERT INTO 票据类型 (票据类型代号, 票据类型) VALUES ('T1', '发票')"
        << "INSERT INTO 票据类型 (票据类型代号, 票据类型) VALUES ('T2', '收据')";
    QTest::newRow("票据入库单.入库单编号")
        << "INSERT INTO 票据入库单 (入库单编号, 票据类型编号) VALUES ('B1', 'T1')"
        << "INSERT INTO 票据入库单 (入库单编号, 票据类型编号) VALUES ('B1', 'T2')"
        << "INSERT INTO 票据入库单 (入库单编号, 票据类型编号) VALUES ('B2', 'T1')";
    QTest::newRow("票据领用记录.票据领用记录编号")
        << "INSERT INTO 票据领用记录 (票据领用记录编号, 领用部门代号) VALUES ('I1', 'D1')"
        << "INSERT INTO 票据领用记录 (票据领用记录编号, 领用部门代号) VALUES ('I1', 'D2')"
        << "INSERT INTO 票据领用记录 (票据领用记录编号, 领用部门代号) VALUES ('I2', 'D1')";
    // A composite key: the same book may appear in two issues, but only once within one issue.
    QTest::newRow("票据领用清单 book within an issue")
        << "INSERT INTO 票据领用清单 (领用记录编号, 入库单编号) VALUES ('I1', 'B1')"
        << "INSERT INTO 票据领用清单 (领用记录编号, 入库单编号) VALUES ('I1', 'B1')"
        << "INSERT INTO 票据领用清单 (领用记录编号, 入库单编号) VALUES ('I2', 'B1')";
    QTest::newRow("合同类型.合同类型编号")
        << "INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES ('C1', '租赁合同')"
        << "INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES ('C1', '其他')"
        << "INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES ('C2', '租赁合同')";
    // Again composite: a room may belong to several contracts, but only once per contract.
    QTest::newRow("合同单元信息 room within a contract")
        << "INSERT INTO 合同单元信息 (合同ID, 单元ID) VALUES (1, 1)"
        << "INSERT INTO 合同单元信息 (合同ID, 单元ID) VALUES (1, 1)"
        << "INSERT INTO 合同单元信息 (合同ID, 单元ID) VALUES (1, 2)";
    QTest::newRow("楼域范围设置 building within a user's scope")
        << "INSERT INTO 楼域范围设置 (工号, L_ID) VALUES ('u1', 1)"
        << "INSERT INTO 楼域范围设置 (工号, L_ID) VALUES ('u1', 1)"
        << "INSERT INTO 楼域范围设置 (工号, L_ID) VALUES ('u2', 1)";
    QTest::newRow("客户信息.客户编号")
        << "INSERT INTO 客户信息 (客户编号) VALUES ('K1')"
        << "INSERT INTO 客户信息 (客户编号) VALUES ('K1')"
        << "INSERT INTO 客户信息 (客户编号) VALUES ('K2')";
    QTest::newRow("岗位类别.岗位类别编号")
        << "INSERT INTO 岗位类别 (岗位类别编号) VALUES ('G1')"
        << "INSERT INTO 岗位类别 (岗位类别编号) VALUES ('G1')"
        << "INSERT INTO 岗位类别 (岗位类别编号) VALUES ('G2')";
    QTest::newRow("职能部门类别.部门类别代号")
        << "INSERT INTO 职能部门类别 (部门类别代号) VALUES ('K1')"
        << "INSERT INTO 职能部门类别 (部门类别代号) VALUES ('K1')"
        << "INSERT INTO 职能部门类别 (部门类别代号) VALUES ('K2')";
}

// Runs on an empty schema; the near miss is tried after the refused duplicate, so a refused
// statement must leave the table usable.
void tst_schema::uniqueKeysRefuseDuplicates() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, different);
    db_ = std::make_unique<TestDb>(false);
    QVERIFY(!refused(first));
    QVERIFY(refused(second));
    QVERIFY(!refused(different));
}

// SQLite hands out ids through 票据's integer key; the checks pin down the SQL Server identity
// behaviour the screens expect.
void tst_schema::identityIsAssigned() {
    db_ = std::make_unique<TestDb>(false);
    const QVariant a = data::insertReturningId(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B1', '1')"));
    const QVariant b = data::insertReturningId(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B1', '2')"));
    QVERIFY(a.toLongLong() > 0);
    QCOMPARE(b.toLongLong(), a.toLongLong() + 1);
    // Deleted identities are not handed out again, as on SQL Server.
    data::execute(QStringLiteral("DELETE FROM 票据 WHERE ID = ?"), {b});
    const QVariant c = data::insertReturningId(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B1', '3')"));
    QCOMPARE(c.toLongLong(), b.toLongLong() + 1);
}

// ------------------------------------------------------------------ the demo

void tst_schema::everyTableHoldsDemoRows() {
    // The demo database: every listed suite table must hold at least one row, so a new table in
    // kTables needs demo rows as well.
    db_ = std::make_unique<TestDb>(true);
    for (const QString& t : kTables)
        QVERIFY2(queryInt(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t)) > 0, qPrintable(t));
}

// Logs in with the demo accounts through the screens' own query and checks which posts each may
// take.
void tst_schema::demoLogins() {
    db_ = std::make_unique<TestDb>(true);
    QCOMPARE(loginPosts(QStringLiteral("demo"), QStringLiteral("demo")),
             QStringList({QStringLiteral("main P0101 0101"), QStringLiteral("other P0102 0101")}));
    QCOMPARE(loginPosts(QStringLiteral("cashier"), QStringLiteral("1234")), QStringList({QStringLiteral("main P0103 0101")}));
    QCOMPARE(loginPosts(QStringLiteral("demo"), QStringLiteral("1234")), QStringList({QStringLiteral("wrong password")}));
    // Someone who has left passes the password but holds no post any more.
    QCOMPARE(loginPosts(QStringLiteral("zhaoqiang"), QStringLiteral("1234")), QStringList());
    QCOMPARE(column(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = '0101'")),
             QStringList({QStringLiteral("财务部")}));
}

void tst_schema::demoOffices() {
    db_ = std::make_unique<TestDb>(true);
    // Ordering by length before code puts "9" ahead of "10"; only offices of kinds 0 to 2 with no
    // end date belonging to the department are listed.
    const auto offices = data::select(QStringLiteral(
        "SELECT GYD_DH, 商用物业 FROM 设置管理处 WHERE 商用物业 IN (0, 1, 2) AND 终止日期 IS NULL AND 对应部门代号 = ? "
        "ORDER BY length(GYD_DH), GYD_DH"), {QStringLiteral("0101")});
    QStringList listed;
    for (const QSqlRecord& r : offices)
        listed << r.value(0).toString() + u':' + r.value(1).toString();
    QCOMPARE(listed, QStringList({QStringLiteral("01:0"), QStringLiteral("02:2"), QStringLiteral("03:1")}));
    // The closed office exists, with households, but is never listed.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM 设置管理处 WHERE 终止日期 IS NOT NULL")), 1);
    // The tree query does not look at the office's end date, so the closed office's households
    // still answer it.
    QVERIFY(!treeHouseholds(QStringLiteral("04")).isEmpty());
}

void tst_schema::demoOpenDepositReceipts() {
    db_ = std::make_unique<TestDb>(true);
    // A dozen open deposit receipts, each reachable from a payer-tree node: a current household of the
    // receipt's office, or an approved lease contract.
    const auto open = data::select(kOpenReceipts.arg(QString()).replace(QStringLiteral("SELECT 票据编号"),
                                                                      QStringLiteral("SELECT 票据编号, ZH_ID, 管理处, 合同编号")));
    QCOMPARE(int(open.size()), 12);
    int households = 0, contracts = 0, withoutRecords = 0;
    for (const QSqlRecord& r : open) {
        const QString no = r.value(0).toString();
        // A receipt with a household id is checked against the household tree; one without is
        // taken as a contract receipt.
        if (!r.value(1).isNull()) {
            ++households;
            QVERIFY2(treeHouseholds(r.value(2).toString()).contains(r.value(1).toString()), qPrintable(no));
            QVERIFY(openReceiptsOfHousehold(r.value(1).toInt(), r.value(2).toString()).contains(no));
        } else {
            ++contracts;
            QVERIFY(openReceiptsOfContract(r.value(3).toString()).contains(no));
            // Each contract receipt must belong to an approved, fully processed lease contract, or
            // the contract tree could never reach it.
            QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM 合同信息 JOIN 合同类型 ON 合同类型.合同类型编号 = 合同信息.合同类型 "
                                          "WHERE 合同编号 = ? AND 合同类型.合同类型 = '租赁合同' AND 流转通过 = 1 "
                                          "AND 流转结束日期 IS NOT NULL"),
                           {r.value(3)}),
                     1);
        }
        // Counts receipts with no deposit record in book SJ0001; the bounds keep both the recorded
        // and the record-less paths in the demo.
        if (queryInt(QStringLiteral("SELECT count(*) FROM WYZJ WHERE 票据入库单编号 = 'SJ0001' AND 发票号码 = ?"), {no}) == 0)
            ++withoutRecords;
    }
    QVERIFY(households >= 6);
    QVERIFY(contracts >= 3);
    QVERIFY(withoutRecords >= 2);
    QVERIFY(withoutRecords < 12);
    // 张伟 holds two, listed by issue date.
    QCOMPARE(openReceiptsOfHousehold(1, QStringLiteral("01")),
             QStringList({QStringLiteral("00000001"), QStringLiteral("00000011")}));
    // The refunded receipt of 周杰 is gone; its penalty is found by the reports' remark test.
    QCOMPARE(openReceiptsOfHousehold(7, QStringLiteral("01")), QStringList());
    // Finds the penalty receipt whose remark mentions the refunded receipt's number; on no match
    // value(0) reads an empty string, 0.0, and the compare fails.
    QCOMPARE(column(QStringLiteral("SELECT 金额 FROM 票据 WHERE 备注 LIKE '%押金违约金%' AND 备注 LIKE '%' || ? || '%'"),
                    {QStringLiteral("00000013")})
                 .value(0)
                 .toDouble(),
             200.0);
}

void tst_schema::demoContractTree() {
    // Contract trees of three buildings: the overdue contract covers rooms in both A座 and B座 and
    // so shows under each.
    db_ = std::make_unique<TestDb>(true);
    // A座 (L_ID 4): a running contract and an overdue one (which also covers a room in B座); one
    // terminated in 2025. The unapproved contract and the service contract do not show.
    QCOMPARE(runningContracts(4), QStringList({QStringLiteral("HT2024002 [已超期]"), QStringLiteral("HT2025001")}));
    QCOMPARE(terminationYears(4), QStringList({QStringLiteral("2025")}));
    QCOMPARE(runningContracts(5), QStringList({QStringLiteral("HT2024002 [已超期]"), QStringLiteral("HT2026006")}));
    QCOMPARE(terminationYears(5), QStringList({QStringLiteral("2024")}));
    // A building whose contracts are all unapproved or of another type shows nothing.
    QCOMPARE(runningContracts(7), QStringList());
    // The cashier's building scope is A座 alone.
    QCOMPARE(column(QStringLiteral("SELECT L_ID FROM 楼域范围设置 WHERE 工号 = 'cashier'")), QStringList({QStringLiteral("4")}));
}

void tst_schema::demoReceiptStock() {
    // Receipt stock of 财务部 (0101), through the same own-then-shared order the collection screen
    // uses.
    db_ = std::make_unique<TestDb>(true);
    // Plain receipts: the department's own books, then the book shared by 工程部; the returned book is out.
    QCOMPARE(books(QStringLiteral("0101"), QStringLiteral("01")),
             QStringList({QStringLiteral("SJ0001"), QStringLiteral("SJ0002"), QStringLiteral("SJ0005")}));
    // The first free number of SJ0001 is the smallest in text order; the numbers are zero-padded
    // to eight digits.
    QCOMPARE(freeNumbers(QStringLiteral("SJ0001")).value(0), QStringLiteral("00000015"));
    // VAT invoices of both kinds, each with a usable book.
    for (const QString& kind : {QStringLiteral("增值税普通发票"), QStringLiteral("增值税专用发票")}) {
        // Exactly one non-fixed-amount type must match each VAT kind by name, or the collection
        // could not pick it.
        const QStringList codes = column(QStringLiteral("SELECT 票据类型代号 FROM 票据类型 WHERE 定额 = 0 AND 票据类型 LIKE '%' || ? || '%'"),
                                         {kind});
        QCOMPARE(codes.size(), 1);
        const QStringList usable = books(QStringLiteral("0101"), codes.first());
        QCOMPARE(usable.size(), 1);
        // Nine or more free numbers leave room for several invoices in one demo session.
        QVERIFY(freeNumbers(usable.first()).size() >= 9);
    }
    // The stored layout is offered as a type and has a book of its own.
    QCOMPARE(books(QStringLiteral("0101"), QStringLiteral("ZDY01")), QStringList({QStringLiteral("ZDY0001")}));
    // The layout's content rows, under format ID 1, are what printing that layout reads.
    QVERIFY(queryInt(QStringLiteral("SELECT count(*) FROM 票据自定义格式内容 WHERE 格式ID = 1")) > 0);
}

void tst_schema::demoDepositsAddUp() {
    db_ = std::make_unique<TestDb>(true);
    // Every receipt's total is the sum of its lines; every deposit record matches a deposit line.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM 票据 WHERE 开票日期 IS NOT NULL AND 金额 <> "
                                  "(SELECT sum(金额) FROM 票据开票数据 WHERE 票据ID = 票据.ID)")),
             0);
    // Every deposit record must match one receipt line on book, number, item and amount.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM WYZJ WHERE NOT EXISTS (SELECT 1 FROM 票据开票数据 l "
                                  "WHERE l.入库单编号 = WYZJ.票据入库单编号 AND l.票据编号 = WYZJ.发票号码 "
                                  "AND l.收费项目代号 = WYZJ.ZJ_LX AND l.金额 = WYZJ.ZJ_JE)")),
             0);
    // No deposit record may refer to an item outside the deposit category.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM WYZJ w JOIN SETUPSFXM ON DH = w.ZJ_LX WHERE 收费类别 <> '押金'")), 0);
    // Deposit items carry both marks.
    QCOMPARE(column(QStringLiteral("SELECT DH FROM SETUPSFXM WHERE 收费类别 = '押金' ORDER BY DH")),
             column(QStringLiteral("SELECT DH FROM SETUPSFXM WHERE 押金 = 1 ORDER BY DH")));
    // Dates are ISO texts that the period filters read.
    QCOMPARE(column(QStringLiteral("SELECT strftime('%Y%m%d', 开票日期) FROM 票据 WHERE ID = 1")),
             QStringList({QStringLiteral("20250305")}));
}

void tst_schema::demoInvoicing() {
    db_ = std::make_unique<TestDb>(true);
    // The penalty item is invoiced at 6 % by every listed office; a deposit item has no rate.
    QCOMPARE(column(QStringLiteral("SELECT 管理处 || ':' || 税率 FROM 税控盘收费项目设置 WHERE DH = '11' ORDER BY 管理处")),
             QStringList({QStringLiteral("01:6"), QStringLiteral("02:6"), QStringLiteral("03:6")}));
    // Deposit items must carry no tax-disk setting in any office.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM 税控盘收费项目设置 t JOIN SETUPSFXM s ON s.DH = t.DH "
                                  "WHERE s.收费类别 = '押金'")),
             0);
    // Exactly one tax key setting without a delete date for 0101, so the invoicing screen finds a
    // single key.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM 开票部门对应税控钥匙设置 WHERE 部门代号 = '0101' AND 删除日期 IS NULL")), 1);
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM 开票服务器及纳税人设置")), 1);
    // The next request serial of 财务部 counts on from the stored one.
    QCOMPARE(queryInt(QStringLiteral("SELECT max(流水号) FROM 发票请求流水号 WHERE 部门代号 = '0101'")), 1);
}

// ------------------------------------------------------------------ the builders

void tst_schema::builtDepositReceiptIsOpen() {
    using namespace testsupport;
    // Builders on an empty schema: each call adds its rows and returns the key the next builder
    // takes.
    db_ = std::make_unique<TestDb>(false);
    const QString o = office();
    const int h = household({.room = room({.building = building({.office = o})})});
    depositItem();
    receiptType();
    receiptBook();
    // The first line keeps the builder's defaults and the second is priced at 50; together they
    // total 1050.
    const DepositReceipt r = depositReceipt({.household = h, .lines = {{}, {.price = core::Money::fromUnits(50)}}});
    QCOMPARE(r.receiptNo, QStringLiteral("00000001"));
    QCOMPARE(r.amount, core::Money::fromUnits(1050));

    QCOMPARE(treeHouseholds(o), QStringList({QString::number(h)}));
    QCOMPARE(openReceiptsOfHousehold(h, o), QStringList({r.receiptNo}));
    QCOMPARE(openReceiptsOfHousehold(h, QStringLiteral("99")), QStringList());
    // One deposit record per receipt line, hence two, each carrying the household and office.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM WYZJ WHERE 票据入库单编号 = ? AND 发票号码 = ? AND ZH_ID = ? AND GYD = ?"),
                   {r.stockInNo, r.receiptNo, h, o}),
             2);
    // The stored amount reads back as the plain text "1050", with no decimals.
    QCOMPARE(column(QStringLiteral("SELECT 金额 FROM 票据 WHERE ID = ?"), {r.id}), QStringList({QStringLiteral("1050")}));

    // The next one takes the next free number; without records, none are written.
    const DepositReceipt second = depositReceipt({.household = h, .withRecords = false});
    QCOMPARE(second.receiptNo, QStringLiteral("00000002"));
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM WYZJ WHERE 发票号码 = ?"), {second.receiptNo}), 0);
    QCOMPARE(openReceiptsOfHousehold(h, o), QStringList({r.receiptNo, second.receiptNo}));

    // A moved-out household is not in the tree.
    const int gone = household({.room = room({.building = building({.office = o}), .roomNo = QStringLiteral("102")}),
                                .name = QStringLiteral("李四"), .movedOut = true});
    QVERIFY(!treeHouseholds(o).contains(QString::number(gone)));
}

void tst_schema::builtReceiptMarksCloseIt() {
    using namespace testsupport;
    db_ = std::make_unique<TestDb>(false);
    depositItem();
    contract({.contractNo = QStringLiteral("HT1")});
    const QString refunded = depositReceipt({.contractNo = QStringLiteral("HT1"), .refundDate = QDate(2026, 1, 2)}).receiptNo;
    const QString voided = depositReceipt({.contractNo = QStringLiteral("HT1"), .voidDate = QDate(2026, 1, 2)}).receiptNo;
    const QString exchanged = depositReceipt({.contractNo = QStringLiteral("HT1"), .exchangeDate = QDate(2026, 1, 2)}).receiptNo;
    const QString open = depositReceipt({.contractNo = QStringLiteral("HT1")}).receiptNo;
    // Each closing mark is tested alone on a receipt of its own; four distinct numbers show that
    // each took a fresh number.
    QCOMPARE(QSet<QString>({refunded, voided, exchanged, open}).size(), 4);
    QCOMPARE(openReceiptsOfContract(QStringLiteral("HT1")), QStringList({open}));
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM WYZJ WHERE 发票号码 = ? AND ZJ_TKRQ IS NOT NULL AND 退款说明 = '押金退款'"),
                   {refunded}),
             1);
    // A receipt line of an ordinary item does not make a deposit receipt.
    chargeItem({.code = QStringLiteral("11"), .name = QStringLiteral("违约金")});
    // A receipt whose only line is the ordinary item 11 is not found by the deposit-item subquery,
    // whatever its remark says.
    const QString penalty = depositReceipt({.contractNo = QStringLiteral("HT1"), .remark = QStringLiteral("押金违约金 ") + open,
                                            .lines = {{.item = QStringLiteral("11"), .itemName = QStringLiteral("违约金")}},
                                            .withRecords = false})
                                .receiptNo;
    QVERIFY(!openReceiptsOfContract(QStringLiteral("HT1")).contains(penalty));
}

// Six contracts on two rooms of one building, one per state the tree has to tell apart.
void tst_schema::builtContractsFollowTheirState() {
    using namespace testsupport;
    db_ = std::make_unique<TestDb>(false);
    const QString o = office({.kind = 1});
    const int b = building({.office = o, .buildingNo = QStringLiteral("A")});
    const int r1 = room({.building = b});
    const int r2 = room({.building = b, .roomNo = QStringLiteral("102")});
    contract({.contractNo = QStringLiteral("HT1"), .rooms = {r1}});
    contract({.contractNo = QStringLiteral("HT2"), .state = ContractState::Overdue, .rooms = {r2}});
    contract({.contractNo = QStringLiteral("HT3"), .state = ContractState::Terminated, .rooms = {r1},
              .terminationDate = QDate(2023, 5, 1)});
    contract({.contractNo = QStringLiteral("HT4"), .state = ContractState::Terminated, .rooms = {r2}});
    contract({.contractNo = QStringLiteral("HT5"), .rooms = {r1}, .approved = false});
    contract({.contractNo = QStringLiteral("WF1"), .rooms = {r1}, .typeName = QStringLiteral("物业服务合同")});
    // HT3 and HT4 are terminated, HT5 is unapproved and WF1 is of another type, so only HT1 and
    // the overdue HT2 run.
    QCOMPARE(runningContracts(b), QStringList({QStringLiteral("HT1"), QStringLiteral("HT2 [已超期]")}));
    // HT3's explicit termination date gives 2023; HT4 gives the other year.
    QCOMPARE(terminationYears(b), QStringList({QStringLiteral("2024"), QStringLiteral("2023")}));
    // WF1 adds the second contract type; the lease contracts all share the first.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM 合同类型")), 2);
}

void tst_schema::builtStaffLogsIn() {
    using namespace testsupport;
    db_ = std::make_unique<TestDb>(false);
    staff({.userCode = QStringLiteral("demo"), .password = QStringLiteral("demo"),
           .posts = {{.code = QStringLiteral("P1")}, {.code = QStringLiteral("P2"), .main = false}}});
    staff({.userCode = QStringLiteral("cashier"), .password = QStringLiteral("1234")});
    staff({.userCode = QStringLiteral("gone"), .leaveDate = QDate(2024, 1, 1)});
    staff({.userCode = QStringLiteral("moved"), .posts = {{.leftDate = QDate(2024, 1, 1)}}});
    QCOMPARE(loginPosts(QStringLiteral("demo"), QStringLiteral("demo")),
             QStringList({QStringLiteral("main P1 0101"), QStringLiteral("other P2 0101")}));
    // A staff member built without posts gets one main post whose code is built from the user
    // code.
    QCOMPARE(loginPosts(QStringLiteral("cashier"), QStringLiteral("1234")), QStringList({QStringLiteral("main Pcashier1 0101")}));
    QCOMPARE(loginPosts(QStringLiteral("gone"), QStringLiteral("pw")), QStringList());
    QCOMPARE(loginPosts(QStringLiteral("moved"), QStringLiteral("pw")), QStringList());
    // The department's staff list: every post with its person.
    QCOMPARE(column(QStringLiteral("SELECT 员工档案.姓名 FROM 岗位信息new JOIN 员工档案 ON 员工档案.工号 = 岗位信息new.工号 "
                                   "WHERE 职能部门代号 = '0101'")).size(),
             5);
}

void tst_schema::builtBookOffersFreeNumbers() {
    using namespace testsupport;
    db_ = std::make_unique<TestDb>(false);
    receiptType();
    // A book of three numbers, zero-padded to eight digits from 1.
    const ReceiptBook own = receiptBook({.count = 3});
    QCOMPARE(own.numbers, QStringList({QStringLiteral("00000001"), QStringLiteral("00000002"), QStringLiteral("00000003")}));
    // A book issued to 0201 starting at 101; 0101 does not see it until the sharing row below
    // exists.
    receiptBook({.stockInNo = QStringLiteral("SJ9002"), .dept = QStringLiteral("0201"), .firstNo = 101});
    // The returned and the written-off books are never offered, though their numbers are all free.
    receiptBook({.stockInNo = QStringLiteral("SJ9003"), .returnDate = QDate(2025, 1, 1)});
    receiptBook({.stockInNo = QStringLiteral("SJ9004"), .writeOffDate = QDate(2025, 1, 1)});
    QCOMPARE(books(QStringLiteral("0101"), QStringLiteral("01")), QStringList({QStringLiteral("SJ9001")}));
    data::execute(QStringLiteral("INSERT INTO 票据共用设置 (领用部门编号, 共用部门编号) VALUES ('0201', '0101')"));
    QCOMPARE(books(QStringLiteral("0101"), QStringLiteral("01")), QStringList({QStringLiteral("SJ9001"), QStringLiteral("SJ9002")}));

    // Using every number takes the book off the list.
    depositItem();
    // Each deposit receipt takes the next free number of the only listed book, so three receipts
    // use up SJ9001.
    for (int i = 0; i < 3; ++i)
        depositReceipt();
    QCOMPARE(freeNumbers(QStringLiteral("SJ9001")), QStringList());
    // With no free number left the used-up book drops off, and the shared book remains.
    QCOMPARE(books(QStringLiteral("0101"), QStringLiteral("01")), QStringList({QStringLiteral("SJ9002")}));
}

void tst_schema::builtItemsAndSettings() {
    using namespace testsupport;
    db_ = std::make_unique<TestDb>(false);
    ledgerAccount(QStringLiteral("2241"), QStringLiteral("其他应付款"));
    ledgerAccount(QStringLiteral("224102"), QStringLiteral("装修押金"), QStringLiteral("2241"));
    depositItem();
    chargeItem({.code = QStringLiteral("11"), .name = QStringLiteral("违约金"), .category = QStringLiteral("其他收费")});
    // Item 12 has an end date, so the invoicing-items query below leaves it out.
    chargeItem({.code = QStringLiteral("12"), .name = QStringLiteral("旧项目"), .endDate = QDate(2020, 1, 1)});
    taxSetting();
    QVERIFY(paymentMethod() > 0);
    QVERIFY(invoiceTitle() > 0);
    QCOMPARE(receiptType({.code = QStringLiteral("02"), .name = QStringLiteral("增值税普通发票"), .category = QStringLiteral("发票")}),
             QStringLiteral("02"));
    QCOMPARE(column(QStringLiteral("SELECT DH FROM SETUPSFXM WHERE 收费类别 = '押金' AND 押金 = 1")), QStringList({QStringLiteral("01")}));
    // The refund's invoicing items of an office: active items, with the office's rate where set.
    QCOMPARE(column(QStringLiteral("SELECT s.DH || ':' || ifnull(t.税率, 0) || ':' || ifnull(a.科目名称, '') FROM SETUPSFXM s "
                                   "LEFT JOIN 财务科目 a ON a.科目代号 = s.对应科目 "
                                   "LEFT JOIN (SELECT DH, 税率 FROM 税控盘收费项目设置 WHERE 管理处 = '01') t ON t.DH = s.DH "
                                   "WHERE s.终止日期 IS NULL ORDER BY s.收费类别, s.DH")),
             QStringList({QStringLiteral("11:6:"), QStringLiteral("01:0:装修押金")}));
}

// The tests need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_schema)
#include "tst_schema.moc"
