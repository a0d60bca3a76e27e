#pragma once

// Builders of suite rows for tests: each inserts a few rows on the shared connection (through
// data::execute) and returns the new row's key. Every field has a sensible default; a test overrides
// what it cares about with designated initializers, e.g.
//
//     const QString office = testsupport::office({.code = "03", .kind = 1});
//     const int b = testsupport::building({.office = office});
//     const int r = testsupport::room({.building = b});
//     const int h = testsupport::household({.room = r});
//
// Empty texts and null dates are stored as nulls. The builders write only the rows they are named for:
// a receipt line names its charge item but does not create it, a book names its receipt type but does
// not create it. Tests build on an empty schema (TestDb(false)); the codes used by default do not clash
// with each other, but several may clash with db/demo.sql.

#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace testsupport {

// ------------------------------------------------------------------ offices, property, contracts

struct OfficeSpec {
    QString code = QStringLiteral("01");
    QString name = QStringLiteral("测试管理处");
    int kind = 0;                        // 商用物业: 1 commercial, 0 or 2 residential
    QString dept = QStringLiteral("0101");  // 对应部门代号
    QDate endDate;                       // 终止日期; a closed office is never listed
    QVariant noPrefix;                   // 编号字, null by default
    QVariant startNo;                    // 起始编号, null by default
};
// 设置管理处 row; returns GYD_DH.
QString office(const OfficeSpec& opt = {});

struct BuildingSpec {
    int id = 0; // L_ID chosen by the test; 0: the next key
    QString office = QStringLiteral("01");
    QString address1 = QStringLiteral("测试小区");
    QString suffix1;
    QString address2 = QStringLiteral("1");
    QString suffix2 = QStringLiteral("号楼");
    QString address3;
    QString suffix3;
    QString address4;
    QString suffix4;
    QString buildingNo;                  // 楼编号, 路, 弄, 支弄, 号: the commercial tree's sort keys
    QString road;
    QString lane;
    QString subLane;
    QString houseNo;
};
// 楼表 row; returns L_ID.
int building(const BuildingSpec& opt = {});

struct RoomSpec {
    int id = 0;                          // S_ID chosen by the test; 0: the next key
    int building = 0;                    // L_ID
    QString roomNo = QStringLiteral("101");
    QString suffix = QStringLiteral("室");
    QString propertyNature = QStringLiteral("01");  // 房屋性质
};
// 室表 row; returns S_ID.
int room(const RoomSpec& opt = {});

struct HouseholdSpec {
    int id = 0;                          // ZH_ID chosen by the test; 0: the next key
    int room = 0;                        // S_ID
    QString name = QStringLiteral("张三");
    bool movedOut = false;               // 说明 "迁出" instead of "新进户"
    QDate moveInDate = QDate(2020, 1, 1);
};
// 业主表 row; returns ZH_ID.
int household(const HouseholdSpec& opt = {});

// What the trees make of a lease contract: running (no 合同中止日期, 终止日期 ahead), overdue (running,
// but 终止日期 today or earlier) or terminated (合同中止日期 set).
enum class ContractState { Running, Overdue, Terminated };

struct ContractSpec {
    int id = 0; // ID chosen by the test; 0: the next key
    QString contractNo = QStringLiteral("HT0001");
    QString counterparty = QStringLiteral("测试租户有限公司");
    ContractState state = ContractState::Running;
    QList<int> rooms;                    // 合同单元信息: the S_IDs the contract covers
    QDate endDate;                       // 终止日期; null: a year ahead (running), yesterday (overdue)
    bool noEndDate = false;              // 终止日期 left null: a contract without a term
    QDate terminationDate;               // 合同中止日期 when terminated; null: 2024-06-30
    QString location = QStringLiteral("测试大厦101");  // 座落
    QString customerNo;                  // 客户编号
    QString typeName = QStringLiteral("租赁合同");  // the contract type, created when missing
    bool approved = true;                // 流转通过 = 1 with a 流转结束日期
};
// 合同信息 row with its 合同单元信息 rows (and the 合同类型 row when missing); returns ID.
int contract(const ContractSpec& opt = {});

// ------------------------------------------------------------------ staff

struct PostSpec {
    QString code;                        // 岗位代号; empty: "P" followed by the user code and a number
    QString name = QStringLiteral("收银员");
    bool main = true;                    // 主要岗位
    QString categoryCode = QStringLiteral("02");
    QString categoryName = QStringLiteral("操作岗");
    QDate leftDate;                      // 离岗日期
};

struct StaffSpec {
    QString userCode = QStringLiteral("tester");  // 工号, the login name
    QString password = QStringLiteral("pw");
    QString name = QStringLiteral("测试员");
    QString deptCode = QStringLiteral("0101");
    QString deptName = QStringLiteral("财务部");
    QString deptCategoryCode = QStringLiteral("01");
    QString deptCategoryName = QStringLiteral("管理部门");
    QDate leaveDate;                     // 离职日期
    QList<PostSpec> posts = {PostSpec{}};  // every post in the same department
};
// 员工档案 row, its department and categories (when missing), and per post a 岗位信息new row (with
// the employee entered on it) and a 岗位员工new row; returns the user code.
QString staff(const StaffSpec& opt = {});

// ------------------------------------------------------------------ items, accounts, payment

// 收款方式列表 row; returns ID.
int paymentMethod(const QString& name = QStringLiteral("现金"));

// 财务科目 row; returns 科目代号.
QString ledgerAccount(const QString& code, const QString& name, const QString& parent = {});

struct ChargeItemSpec {
    QString code = QStringLiteral("10");
    QString name = QStringLiteral("物业管理费");
    QString category = QStringLiteral("物业费");  // 收费类别; "押金" for a deposit item
    QString account = QStringLiteral("600101");  // 对应科目
    bool deposit = false;                // 押金 = 1
    QString taxAccount;                  // 应税科目
    QDate endDate;                       // 终止日期
};
// SETUPSFXM row; returns DH.
QString chargeItem(const ChargeItemSpec& opt = {});
// A deposit item: 收费类别 "押金" and 押金 = 1.
QString depositItem(const QString& code = QStringLiteral("01"), const QString& name = QStringLiteral("装修押金"),
                    const QString& account = QStringLiteral("224102"));
// The SETUPSFXM row with that code as its columns DH, XM, 显示名称, 收费类别, 对应科目, 票据类型, 税率, 应税科目,
// bz and 押金 joined by "|", a null as "null"; "missing" when no row has the code.
QString chargeItemRow(const QString& code);

struct TaxSettingSpec {
    QString office = QStringLiteral("01");
    QString item = QStringLiteral("11");  // DH
    QString taxItemCode = QStringLiteral("3040802990000000000");  // SKDH
    QString taxItemName = QStringLiteral("违约金");               // SKXM
    QVariant ratePercent = 6;            // 税率 in percent; null allowed
    QString taxAccount = QStringLiteral("222101");
};
// 税控盘收费项目设置 row; returns ID.
int taxSetting(const TaxSettingSpec& opt = {});

// ------------------------------------------------------------------ receipt stock

struct ReceiptTypeSpec {
    QString code = QStringLiteral("01");
    QString name = QStringLiteral("收据");   // "增值税普通发票" / "增值税专用发票" for VAT invoices
    QString category = QStringLiteral("收据");  // 类别
    int fixedAmount = 0;                 // 定额; non-zero types are never offered
    bool unnumbered = false;             // 无票据编号
    int lineCount = 5;                   // 行数
};
// 票据类型 row; returns 票据类型代号.
QString receiptType(const ReceiptTypeSpec& opt = {});

struct ReceiptBookSpec {
    QString stockInNo = QStringLiteral("SJ9001");
    QString typeCode = QStringLiteral("01");  // 票据类型编号
    QString dept = QStringLiteral("0101");    // the department the book is issued to
    QString issueNo;                     // 票据领用记录编号; empty: "LY" followed by the book
    int firstNo = 1;
    int count = 10;                      // free numbers firstNo … firstNo + count - 1
    int digits = 8;                      // numbers are zero-padded to this width
    QDate writeOffDate;                  // 票据领用清单.核销日期
    QDate returnDate;                    // 票据领用清单.归还日期
};
struct ReceiptBook {
    QString stockInNo;
    QList<qint64> ids;                   // 票据.ID of the free numbers, in number order
    QStringList numbers;                 // their 票据编号
};
// 票据入库单, 票据领用记录 (when missing), 票据领用清单 and one free 票据 row per number.
ReceiptBook receiptBook(const ReceiptBookSpec& opt = {});

// ------------------------------------------------------------------ deposits

struct DepositLineSpec {
    QString item = QStringLiteral("01");  // 收费项目代号, a deposit item's DH
    QString itemName = QStringLiteral("装修押金");
    QString summary = QStringLiteral("装修押金");
    QString unit = QStringLiteral("项");
    int quantity = 1;
    core::Money price = core::Money::fromUnits(1000);
    QString account = QStringLiteral("224102");
    QString taxAccount; // 应税科目
};

struct DepositRecordSpec {
    QString stockInNo = QStringLiteral("SJ9001");
    QString receiptNo = QStringLiteral("00000001");
    qint64 household = 0; // ZH_ID; 0 = none
    QString contractNo;
    QString office = QStringLiteral("01");             // GYD
    QString item = QStringLiteral("01");               // ZJ_LX
    core::Money amount = core::Money::fromUnits(1000); // ZJ_JE and 收入
    QDate collectionDate = QDate(2025, 3, 5);          // ZJ_CNY, ZJ_SKRQ, updatedate
    QString paymentMethod = QStringLiteral("现金");
    QString collector = QStringLiteral("李丽");
    QDate refundDate;   // ZJ_TKRQ
    QString refundNote; // 退款说明
};
// WYZJ row, the record of one deposit line as the collection writes it (备注 "押金收款").
void depositRecord(const DepositRecordSpec& opt = {});

struct DepositReceiptSpec {
    QString stockInNo = QStringLiteral("SJ9001");
    QString receiptNo;                   // empty: the book's first free number, or a new row "00000001"…
    QString office = QStringLiteral("01");  // 管理处, and WYZJ.GYD
    qint64 household = 0;                // ZH_ID of a residential payer; 0 = none
    QString contractNo;                  // 合同编号 of a commercial payer
    QString payer = QStringLiteral("张三");
    QString address;
    QString taxId;                          // 税号
    QString bankAccount;                    // 账号
    QString dept = QStringLiteral("0101");  // 开票部门编号
    QDate issueDate = QDate(2025, 3, 5);
    QString issuer = QStringLiteral("王晓明");
    QString collector = QStringLiteral("李丽");
    QString paymentMethod = QStringLiteral("现金");
    QString remark = QStringLiteral("押金收款");
    QList<DepositLineSpec> lines = {DepositLineSpec{}};
    bool withRecords = true;             // one WYZJ row per line, as the collection writes them
    QDate refundDate;                    // refund marks on the receipt (and its records)
    QDate voidDate;                      // 作废日期 with 作废原因 "打印错误"
    QDate exchangeDate;                  // 内换日期
};
struct DepositReceipt {
    qint64 id = 0;
    QString stockInNo;
    QString receiptNo;
    core::Money amount;
};
// Issues a deposit receipt the way the collection records one: fills in the 票据 row (the free number,
// or a new row), adds its 票据开票数据 lines and, optionally, its WYZJ records.
DepositReceipt depositReceipt(const DepositReceiptSpec& opt = {});

struct InvoiceTitleSpec {
    QString name = QStringLiteral("测试科技有限公司");
    QString taxId = QStringLiteral("91310000MA1TEST01X");
    QString addressPhone;
    QString bankAccount;
    QString pinyin;
};
// 发票抬头库 row; returns ID.
int invoiceTitle(const InvoiceTitleSpec& opt = {});

} // namespace testsupport
