#pragma once

// The deposits both report tests read.
//
// Offices R1 (residential) and C1 (commercial) of department D1, R9 of department D9, R0 closed.
// Deposit items 01 装修押金 and 02 门禁卡押金; 10 物业管理费 is no deposit item. Household 7 (王五, room
// 101 of building 1) and household 8 (赵六, room 102); room 103 has nobody. Contract HT1 (甲公司, 商楼301)
// in building 3. The period is March 2025.
//
// Household 7:
//   A  SJ1/00000001  03-05  01 1000            refunded 03-20, penalty 200
//   B  SJ1/00000002  03-10  01 600, 02 400, 10 50 (no deposit line)   refunded 04-10, penalty 100
//   C  SJ1/00000003  02-01  01 500             refunded 03-15, no penalty
//   D  SJ1/00000004  03-12  01 700             exchanged (内换日期 03-20 and 被换票票据编号)
//   E  SJ1/00000006  03-13  01 900             voided
// Household 8:
//   H  SJ1/00000005  03-15  01 200             exchanged 04-02 by 内换日期 only (a later month)
//   F  SJ4/00000009  03-25  01 300             no deposit record
//   I  SJ5/00000002  03-26  01 800             no deposit record; its number is B's
//   J  SJ1/00000007  01-10  01 100             before the period, not refunded
// Contract HT1:
//   G  SJ3/00000001  03-06  01 2000            refunded 03-28, penalty 300
//
// Penalty receipts (book SJ2), added before the real ones so that an arbitrary pick would find them:
// 00000010 names 00000001 for household 99 (50); 00000012 names 00000001 but is voided (999);
// 00000013 names 100000001, which contains 00000001 (555); then the real ones: 00000011 for A (200,
// household 7), 00000014 for B (100), 00000015 names 00000001 for contract HT1 (300, G's number too).

#include "data/login_context.h"
#include "data/sql.h"
#include "support/builders.h"
#include "ui/flex_grid.h"

#include <QDate>
#include <QStringList>
#include <QVector>

namespace reportfixture {

inline void penalty(const QString& no, const QString& remark, const QString& amount, qint64 household,
                    const QString& contractNo = {}, bool voided = false) {
    data::execute(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号, 开票日期, 金额, 备注, ZH_ID, 合同编号, 作废日期, 作废原因)"
                                 " VALUES ('SJ2', ?, '2025-03-20', ?, ?, ?, ?, ?, ?)"),
                  {no, amount, remark, household ? QVariant(household) : QVariant(), data::nullIfEmpty(contractNo),
                   voided ? QVariant(QDate(2025, 3, 21)) : QVariant(),
                   voided ? QVariant(QStringLiteral("纸质发票打印作废")) : QVariant()});
}

inline void seed() {
    using namespace testsupport;
    office({.code = "R1", .name = "一处", .kind = 0, .dept = "D1"});
    office({.code = "C1", .name = "商业处", .kind = 1, .dept = "D1"});
    office({.code = "R9", .name = "九处", .kind = 2, .dept = "D9"});
    office({.code = "R0", .name = "旧处", .kind = 0, .dept = "D1", .endDate = QDate(2020, 1, 1)});
    depositItem("01", "装修押金");
    depositItem("02", "门禁卡押金");
    chargeItem({.code = "10", .name = "物业管理费"});
    building({.id = 1, .office = "R1", .address1 = "一号楼", .address2 = {}, .suffix2 = {}});
    room({.id = 11, .building = 1, .roomNo = "101", .suffix = {}});
    room({.id = 12, .building = 1, .roomNo = "102", .suffix = {}});
    room({.id = 13, .building = 1, .roomNo = "103", .suffix = {}});
    household({.id = 7, .room = 11, .name = "王五"});
    household({.id = 8, .room = 12, .name = "赵六"});
    building({.id = 3, .office = "C1", .address1 = "商楼", .address2 = {}, .suffix2 = {}, .buildingNo = "1"});
    room({.id = 31, .building = 3, .roomNo = "301", .suffix = {}});
    contract({.id = 1, .contractNo = "HT1", .counterparty = "甲公司", .rooms = {31}, .noEndDate = true,
              .location = "商楼301"});

    penalty("00000010", "押金违约金 00000001", "50", 99);
    penalty("00000012", "押金违约金 00000001", "999", 7, {}, true);
    penalty("00000013", "押金违约金 100000001", "555", 7);

    auto line = [](const char* item, const char* name, int amount) {
        return DepositLineSpec{.item = item, .itemName = name, .summary = name, .price = core::Money::fromUnits(amount)};
    };
    const DepositLineSpec deco = line("01", "装修押金", 1000);
    auto of = [](qint64 household, const char* payer, const char* address) {
        return [=](DepositReceiptSpec s) {
            s.office = "R1";
            s.household = household;
            s.payer = payer;
            s.address = address;
            return depositReceipt(s);
        };
    };
    const auto w5 = of(7, "王五", "一号楼101");
    const auto z6 = of(8, "赵六", "一号楼102");
    w5({.stockInNo = "SJ1", .receiptNo = "00000001", .issueDate = QDate(2025, 3, 5), .lines = {deco},
        .refundDate = QDate(2025, 3, 20)});
    w5({.stockInNo = "SJ1", .receiptNo = "00000002", .issueDate = QDate(2025, 3, 10),
        .lines = {line("01", "装修押金", 600), line("02", "门禁卡押金", 400), line("10", "物业管理费", 50)},
        .refundDate = QDate(2025, 4, 10)});
    w5({.stockInNo = "SJ1", .receiptNo = "00000003", .issueDate = QDate(2025, 2, 1), .lines = {line("01", "装修押金", 500)},
        .refundDate = QDate(2025, 3, 15)});
    w5({.stockInNo = "SJ1", .receiptNo = "00000004", .issueDate = QDate(2025, 3, 12), .lines = {line("01", "装修押金", 700)},
        .exchangeDate = QDate(2025, 3, 20)});
    data::execute(QStringLiteral("UPDATE 票据 SET 被换票票据编号 = 'X1' WHERE 票据编号 = '00000004'"));
    w5({.stockInNo = "SJ1", .receiptNo = "00000006", .issueDate = QDate(2025, 3, 13), .lines = {line("01", "装修押金", 900)},
        .voidDate = QDate(2025, 3, 14)});
    z6({.stockInNo = "SJ1", .receiptNo = "00000005", .issueDate = QDate(2025, 3, 15), .lines = {line("01", "装修押金", 200)},
        .exchangeDate = QDate(2025, 4, 2)});
    z6({.stockInNo = "SJ4", .receiptNo = "00000009", .issueDate = QDate(2025, 3, 25), .lines = {line("01", "装修押金", 300)},
        .withRecords = false});
    z6({.stockInNo = "SJ5", .receiptNo = "00000002", .issueDate = QDate(2025, 3, 26), .lines = {line("01", "装修押金", 800)},
        .withRecords = false});
    z6({.stockInNo = "SJ1", .receiptNo = "00000007", .issueDate = QDate(2025, 1, 10), .lines = {line("01", "装修押金", 100)}});
    depositReceipt({.stockInNo = "SJ3", .receiptNo = "00000001", .office = "C1", .contractNo = "HT1", .payer = "甲公司",
                    .issueDate = QDate(2025, 3, 6), .lines = {line("01", "装修押金", 2000)}, .refundDate = QDate(2025, 3, 28)});

    penalty("00000011", "押金违约金 00000001", "200", 7);
    penalty("00000014", "押金违约金 00000002", "100", 7);
    penalty("00000015", "押金违约金 00000001", "300", 0, "HT1");
}

inline void login(bool allOffices = false) {
    data::login().assign({"e1", "测试员", "D1", "财务部", "P1", "收银员"});
    data::ProjectAuditRight() = allOffices;
}

// The data rows (and the 合计 row) of a grid, below its header rows, columns 0 .. cols-1.
inline QVector<QStringList> dataRows(const ui::FlexGrid& g, int cols) {
    QVector<QStringList> rows;
    for (int r = g.FixedRows(); r < g.Rows(); ++r) {
        QStringList row;
        for (int c = 0; c < cols; ++c)
            row << g.TextMatrix(r, c);
        rows << row;
    }
    return rows;
}

} // namespace reportfixture
