// The embedded schema and demo: every suite table loads, the keys refuse what the suite refuses, and the
// demo data answers the queries the screens run.

#include "data/sql.h"
#include "support/test_db.h"

#include <QSqlRecord>
#include <QTest>

#include <memory>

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

int count(const QString& sql, const QVariantList& params = {}) {
    const auto row = data::selectFirst(sql, params);
    return row ? row->value(0).toInt() : -1;
}

bool refused(const QString& sql) {
    try {
        data::execute(sql);
        return false;
    } catch (const data::DbError&) {
        return true;
    }
}

} // namespace

class tst_schema : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { db_.reset(); }

    void everyTableExists();
    void uniqueKeysRefuseDuplicates_data();
    void uniqueKeysRefuseDuplicates();
    void identityIsAssigned();

private:
    std::unique_ptr<TestDb> db_;
};

void tst_schema::everyTableExists() {
    db_ = std::make_unique<TestDb>(false);
    QCOMPARE(kTables.size(), 39);
    for (const QString& t : kTables)
        QVERIFY2(count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {t}) == 1,
                 qPrintable(t));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'")),
             39);
}

void tst_schema::uniqueKeysRefuseDuplicates_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("different");  // differs from `first` in one key part only: accepted

    QTest::newRow("票据 number within its book")
        << "INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B1', '0001')"
        << "INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B1', '0001')"
        << "INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B2', '0001')";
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
    QTest::newRow("票据领用清单 book within an issue")
        << "INSERT INTO 票据领用清单 (领用记录编号, 入库单编号) VALUES ('I1', 'B1')"
        << "INSERT INTO 票据领用清单 (领用记录编号, 入库单编号) VALUES ('I1', 'B1')"
        << "INSERT INTO 票据领用清单 (领用记录编号, 入库单编号) VALUES ('I2', 'B1')";
    QTest::newRow("合同类型.合同类型编号")
        << "INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES ('C1', '租赁合同')"
        << "INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES ('C1', '其他')"
        << "INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES ('C2', '租赁合同')";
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

void tst_schema::uniqueKeysRefuseDuplicates() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, different);
    db_ = std::make_unique<TestDb>(false);
    QVERIFY(!refused(first));
    QVERIFY(refused(second));
    QVERIFY(!refused(different));
}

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

QTEST_GUILESS_MAIN(tst_schema)
#include "tst_schema.moc"
