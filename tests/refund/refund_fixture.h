/*
 * Inserts rows straight into the tables the refund reads through data::execute, each helper
 * binding only a few columns and fixing the others to constants. A test calls them parent first:
 * offices and charge items, then building, room and household, the contract types and contracts
 * linked to their rooms, then receipts with their lines and deposit records. Callers pass every id
 * except a receipt's, which the database generates and receipt returns so its lines can refer to
 * it. null() is the NULL that optional arguments default to, and count reads one number back.
 */
#pragma once

// Small inserts for the refund tests: each row only with the columns the refund reads.

#include "data/sql.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace refundfixture {

// A null QVariant typed as a string, so the bound parameter is SQL NULL; it is the default for the
// optional dates and marks below.
inline QVariant null() { return QVariant(QMetaType::fromType<QString>()); }

// The parameters follow the column order except that dept goes last into 对应部门代号; kind fills 商用物业,
// and the default endDate leaves 终止日期 NULL.
inline void office(const QString& code, const QString& name, int kind, const QString& dept, const QVariant& endDate = null()) {
    data::execute(QStringLiteral("INSERT INTO 设置管理处 (GYD_DH, Gyd_name, 商用物业, 终止日期, 对应部门代号) VALUES (?,?,?,?,?)"),
                  {code, name, kind, endDate, dept});
}

inline void chargeItem(const QString& code, const QString& category) {
    // The item name is "项" followed by the code, so code Y1 gives 项Y1.
    data::execute(QStringLiteral("INSERT INTO SETUPSFXM (DH, XM, 收费类别) VALUES (?,?,?)"), {code, QStringLiteral("项") + code, category});
}

inline void building(qint64 id, const QString& office, const QString& address1, const QString& suffix1 = {},
                     const QString& buildingNo = {}) {
    // A null suffix1 is bound through null(), a typed NULL, instead of as a string; buildingNo is
    // bound as given.
    data::execute(QStringLiteral("INSERT INTO 楼表 (L_ID, 管理处, 地址1, 字1, 楼编号) VALUES (?,?,?,?,?)"),
                  {id, office, address1, suffix1.isNull() ? null() : QVariant(suffix1), buildingNo});
}

inline void room(qint64 id, qint64 building, const QString& no, const QString& suffix = {}) {
    data::execute(QStringLiteral("INSERT INTO 室表 (S_ID, L_ID, 室, 字) VALUES (?,?,?,?)"),
                  {id, building, no, suffix.isNull() ? null() : QVariant(suffix)});
}

// status lands in 说明 and defaults to 新进户.
inline void household(qint64 id, qint64 room, const QString& name, const QString& status = QStringLiteral("新进户")) {
    data::execute(QStringLiteral("INSERT INTO 业主表 (ZH_ID, S_ID, 姓名, 说明) VALUES (?,?,?,?)"), {id, room, name, status});
}

inline void leaseType() {
    // Both contract types go in with one statement, so call it once per database; contract's type
    // defaults to 01 (租赁合同).
    data::execute(QStringLiteral("INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES ('01', '租赁合同'), ('02', '物业合同')"));
}

inline void contract(qint64 id, const QString& no, const QString& party, const QVariant& end, const QVariant& terminated,
                     std::initializer_list<qint64> rooms, const QString& type = QStringLiteral("01"), int approved = 1) {
    // end fills 终止日期 and terminated fills 合同中止日期. 流转结束日期 is always 2020-01-01, and 座落 is 座落 plus
    // the contract number.
    data::execute(QStringLiteral("INSERT INTO 合同信息 (ID, 合同编号, 对方单位, 合同类型, 流转通过, 流转结束日期, 合同中止日期, 终止日期, 座落)"
                                 " VALUES (?,?,?,?,?,?,?,?,?)"),
                  {id, no, party, type, approved, QDate(2020, 1, 1), terminated, end, QStringLiteral("座落") + no});
    // Each room id becomes one 合同单元信息 row for the contract; an empty list leaves the contract with
    // no units.
    for (qint64 r : rooms)
        data::execute(QStringLiteral("INSERT INTO 合同单元信息 (合同ID, 单元ID) VALUES (?,?)"), {id, r});
}

// Defaults give receipt B1 of office 2 issued 2023-05-06. Household, contract and the refunded,
// voided and exchanged dates are NULL unless set.
struct ReceiptSpec {
    QString book = QStringLiteral("B1");
    QString number;
    QDate issued = QDate(2023, 5, 6);
    QString office = QStringLiteral("2");
    QVariant household = null();
    QVariant contract = null();
    QVariant refunded = null();
    QVariant voided = null();
    QVariant exchanged = null();
};

// A deposit receipt with one line per (item code, amount).
inline qint64 receipt(const ReceiptSpec& s, std::initializer_list<std::pair<QString, QString>> lines) {
    // The generated id is read back as the 票据ID of every line. Payer is 付款人 plus the number, and
    // 备注 is 押金收款.
    const qint64 id = data::insertReturningId(
                          QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号, 开票日期, 付款人, 税号, 地址, 账号, 备注, 开票人, 管理处, ZH_ID,"
                                         " 合同编号, 收款方式, 退款日期, 作废日期, 内换日期) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                          {s.book, s.number, s.issued, QStringLiteral("付款人") + s.number, QStringLiteral("税号1"),
                           QStringLiteral("地址1"), QStringLiteral("账号1"), QStringLiteral("押金收款"), QStringLiteral("张开票"),
                           s.office, s.household, s.contract, QStringLiteral("现金"), s.refunded, s.voided, s.exchanged})
                          .toLongLong();
    // Each pair is (item code, amount). With quantity 1 the amount fills both 单价 and 金额, and 非日常
    // is always 0; {"Y1", "100"} gives 项目Y1 at 100.
    for (const auto& [code, amount] : lines)
        data::execute(QStringLiteral("INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 摘要, 单位, 数量, 单价, 金额, 科目代号,"
                                     " 应税科目, 收费项目代号, 非日常) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,0)"),
                      {id, s.book, s.number, QStringLiteral("项目") + code, QStringLiteral("摘要"), QStringLiteral("次"), 1,
                       amount, amount, QStringLiteral("2201"), QStringLiteral("2221"), code});
    return id;
}

inline void depositRecord(const QString& book, const QString& number, const QString& code, const QString& amount,
                          const QVariant& refunded = null()) {
    // The amount fills both ZJ_JE and 收入, and the item code fills ZJ_LX; ZJ_TKRQ holds refunded,
    // NULL by default.
    data::execute(QStringLiteral("INSERT INTO WYZJ (票据入库单编号, 发票号码, ZJ_JE, ZJ_LX, 收入, 备注, ZJ_TKRQ) VALUES (?,?,?,?,?,?,?)"),
                  {book, number, amount, code, amount, QStringLiteral("押金收款"), refunded});
}

inline int count(const QString& sql, const QVariantList& params = {}) {
    const auto r = data::selectFirst(sql, params);
    // The first column of the first row as an int, or 0 when the query returns no row.
    return r ? r->value(0).toInt() : 0;
}

} // namespace refundfixture
