/*
 * Holds the SQL statements the invoicing code runs, each as one function over data::selectFirst,
 * data::execute or data::executeExpect with positional parameters. Code columns are compared
 * through sameCode, which ignores trailing blanks on both sides. Reads return nullopt when no row
 * is found and take only the first row. Writes through executeExpect pass an expected row count of
 * 1 and the table name. DeleteInvoiceRequest groups its two statements in one data::Transaction.
 */
#include "invoicing/invoicing_queries.h"

#include "data/dialect.h"
#include "data/records.h"
#include "core/money.h"
#include "data/sql.h"

#include <QSqlRecord>

namespace invoicing {
namespace {

// Reads by column name, so this depends on the SELECT naming the column exactly.
QString text(const QSqlRecord &r, const char *column) {
    return r.value(QString::fromUtf8(column)).toString();
}

// SQL Server ignores trailing blanks when it compares texts; the codes are compared the same way here.
QString sameCode(const QString &column) {
    // Both sides are right-trimmed, so a stored "A01  " matches a parameter "A01".
    return data::dialect::rtrim(column) + QStringLiteral(" = rtrim(?)");
}

} // namespace

std::optional<ServerSettingRow> ReadServerSetting() {
    // There is no WHERE clause, so the settings table is read from its first row.
    const auto r = data::selectFirst(
        QStringLiteral("SELECT 开票服务器域名, 服务器端口号, 纳税人识别号, 纳税人名称, 纳税人地址电话, 纳税人银行账号 "
                       "FROM 开票服务器及纳税人设置"));
    if (!r)
        return std::nullopt;
    return ServerSettingRow{text(*r, "开票服务器域名"), text(*r, "服务器端口号"),   text(*r, "纳税人识别号"),
                            text(*r, "纳税人名称"),     text(*r, "纳税人地址电话"), text(*r, "纳税人银行账号")};
}

std::optional<DeptKeyRow> ReadDeptKey(const QString &deptCode) {
    // Unlike ReadActiveDeptMargins and ReadMachineKey, there is no 删除日期 filter, so a row with a
    // deletion date is returned too. The values stay QVariant for the caller to convert.
    const auto r = data::selectFirst(
        QStringLiteral("SELECT 税控钥匙标识, 税控钥匙密码, 税控钥匙SN, 营业地址及电话, 开户银行及账号, 上级部门名称 "
                       "FROM 开票部门对应税控钥匙设置 WHERE ") +
            sameCode(QStringLiteral("部门代号")),
        {deptCode});
    if (!r)
        return std::nullopt;
    return DeptKeyRow{r->value(0), r->value(1), r->value(2), r->value(3), r->value(4), r->value(5)};
}

std::optional<DeptMargins> ReadActiveDeptMargins(const QString &deptCode) {
    const auto r =
        data::selectFirst(QStringLiteral("SELECT 打印上边距, 打印左边距 FROM 开票部门对应税控钥匙设置 WHERE ") +
                              sameCode(QStringLiteral("部门代号")) + QStringLiteral(" AND 删除日期 IS NULL"),
                          {deptCode});
    if (!r)
        return std::nullopt;
    return DeptMargins{r->value(0), r->value(1)};
}

std::optional<KeyPair> ReadMachineKey(const QString &deptCode, const QString &machineDiskId) {
    const auto r =
        data::selectFirst(QStringLiteral("SELECT 税控钥匙标识, 税控钥匙密码 FROM 开票部门对应税控钥匙设置 WHERE ") +
                              sameCode(QStringLiteral("部门代号")) + QStringLiteral(" AND ") +
                              sameCode(QStringLiteral("开票机器硬盘ID")) + QStringLiteral(" AND 删除日期 IS NULL"),
                          {deptCode, machineDiskId});
    if (!r)
        return std::nullopt;
    return KeyPair{r->value(0), r->value(1)};
}

std::optional<KeyPair> ReadOfficeKey(const QString &officeCode) {
    const auto r =
        data::selectFirst(QStringLiteral("SELECT 税控钥匙标识, 税控钥匙密码 FROM 开票管理处对应税控钥匙设置 WHERE ") +
                              sameCode(QStringLiteral("管理处代号")) + QStringLiteral(" AND 删除日期 IS NULL"),
                          {officeCode});
    if (!r)
        return std::nullopt;
    return KeyPair{r->value(0), r->value(1)};
}

QVariant MaxRequestSerialNo(const QString &deptCode) {
    // max over no rows still yields a NULL, so a department without serials and a missing row both
    // come back as a null QVariant.
    const auto r = data::selectFirst(QStringLiteral("SELECT max(流水号) FROM 发票请求流水号 WHERE ") +
                                         sameCode(QStringLiteral("部门代号")),
                                     {deptCode});
    return r ? r->value(0) : QVariant();
}

bool RequestSerialExists(const QString &serial) {
    return data::selectFirst(QStringLiteral("SELECT 发票请求流水号 FROM 发票请求流水号 WHERE ") +
                                 sameCode(QStringLiteral("发票请求流水号")),
                             {serial})
        .has_value();
}

// The year is stored as its own column beside the serial and the running number.
void InsertRequestSerial(const QString &serial, const QString &deptCode, const QString &typeCode, qint64 serialNo,
                         int year) {
    data::executeExpect(QStringLiteral("INSERT INTO 发票请求流水号 (发票请求流水号, 部门代号, 百旺发票类型代码, 流水号, "
                                       "发票请求年度) VALUES (?, ?, ?, ?, ?)"),
                        {serial, deptCode, typeCode, serialNo, year}, 1, QStringLiteral("发票请求流水号"));
}

std::optional<InvoiceReceiptRow> FindFreeInvoiceReceipt(const QString &invoiceNo, const QString &stockInNo) {
    // The parameters are appended in the order their placeholders appear in the SQL. The optional
    // stock-in condition ends in a blank so that it does not run into the following AND.
    QVariantList params{invoiceNo};
    if (!stockInNo.isEmpty())
        params << stockInNo;
    // Only receipts with no issue, void or write-off date qualify, and ORDER BY ID makes the
    // lowest free ID win when several rows share the number.
    const auto r =
        data::selectFirst(QStringLiteral("SELECT ID, 入库单编号 FROM 票据 WHERE 票据编号 = ? %1"
                                         "AND 开票日期 IS NULL AND 作废日期 IS NULL AND 核销日期 IS NULL ORDER BY ID")
                              .arg(stockInNo.isEmpty() ? QString() : QStringLiteral("AND 入库单编号 = ? ")),
                          params);
    if (!r)
        return std::nullopt;
    return InvoiceReceiptRow{r->value(0).toLongLong(), r->value(1).toString()};
}

void CompleteInvoiceRequest(const IssuedRequest &r) {
    // Empty stock-in and buyer texts are stored as NULL. Invoice code, number and kind are stored
    // as given. The totals are parsed as Money before binding.
    data::executeExpect(
        QStringLiteral("UPDATE 发票请求流水号 SET 发票请求日期 = ?, 入库单编号 = ?, 发票代码 = ?, 发票号码 = ?, "
                       "开票类型 = ?, 原发票代码 = ?, 原发票号码 = ?, 购方名称 = ?, 购方税号 = ?, 购方地址电话 = ?, "
                       "购方银行账号 = ?, 合计金额 = ?, 合计税额 = ? WHERE 发票请求流水号 = ?"),
        {r.requestedAt, data::nullIfEmpty(r.stockInNo), r.invoiceCode, r.invoiceNo, r.issueKind, r.reversedCode, r.reversedNo,
         data::nullIfEmpty(r.buyerName), data::nullIfEmpty(r.buyerTaxId), data::nullIfEmpty(r.buyerAddressPhone),
         data::nullIfEmpty(r.buyerBankAccount), data::amountValue(core::Money::parse(r.totalAmount)),
         data::amountValue(core::Money::parse(r.totalTax)), r.serial},
        1, QStringLiteral("发票请求流水号"));
}

void MarkInvoiceRequestVoid(const QString &serial, const QDateTime &voidedAt, const QString &voidedBy) {
    // The void reason is always the same fixed text, and a null operator name is stored as empty.
    data::executeExpect(QStringLiteral("UPDATE 发票请求流水号 SET 发票作废日期 = ?, 作废人 = ?, 作废原因 = ? "
                                       "WHERE 发票请求流水号 = ?"),
                        {voidedAt, data::emptyIfNull(voidedBy), QStringLiteral("纸质发票打印作废"), serial}, 1,
                        QStringLiteral("发票请求流水号"));
}

void DeleteInvoiceRequest(const QString &serial) {
    // The business rows referring to the serial are cleared before the serial row is deleted. Both
    // statements run inside one transaction, which is committed only after both have executed.
    data::Transaction tx;
    data::execute(QStringLiteral("UPDATE 押金违约金发票业务 SET 发票请求流水号 = NULL, 请求报文 = NULL "
                                 "WHERE 发票请求流水号 = ?"),
                  {serial});
    data::execute(QStringLiteral("DELETE FROM 发票请求流水号 WHERE 发票请求流水号 = ?"), {serial});
    tx.commit();
}

bool InvoiceTitleExists(const QString &taxId) {
    // An empty number is looked up as the empty text it is stored as: a null one would match no row, and
    // every issue for a buyer without a number would add the title again.
    return data::selectFirst(QStringLiteral("SELECT ID FROM 发票抬头库 WHERE 纳税人识别号 = ?"), {data::emptyIfNull(taxId)})
        .has_value();
}

void AddIssuedBuyerTitle(const QString &name, const QString &taxId, const QString &addressPhone,
                         const QString &bankAccount) {
    // Name and taxpayer number are stored empty rather than NULL, matching how InvoiceTitleExists
    // looks them up. 拼音 is always NULL, and empty address and bank texts become NULL.
    data::executeExpect(QStringLiteral("INSERT INTO 发票抬头库 (纳税人名称, 纳税人识别号, 拼音, 地址电话, 银行账号) "
                                       "VALUES (?, ?, ?, ?, ?)"),
                        {data::emptyIfNull(name), data::emptyIfNull(taxId), data::nullText(), data::nullIfEmpty(addressPhone),
                         data::nullIfEmpty(bankAccount)},
                        1, QStringLiteral("发票抬头库"));
}

std::optional<DeptKeyPrintRow> ReadDeptKeyPrintSettings(const QString &deptCode) {
    // Like ReadDeptKey, it has no deletion-date filter. The two margins are left as QVariant.
    const auto r = data::selectFirst(
        QStringLiteral("SELECT 部门名称, 开票机器地点, 打印上边距, 打印左边距 FROM 开票部门对应税控钥匙设置 WHERE ") +
            sameCode(QStringLiteral("部门代号")),
        {deptCode});
    if (!r)
        return std::nullopt;
    return DeptKeyPrintRow{r->value(0).toString(), r->value(1).toString(), r->value(2), r->value(3)};
}

int SaveDeptPrintSettings(const QString &deptCode, const QString &printerName, const QVariant &top,
                          const QVariant &left) {
    // Unlike the other writes it uses data::execute with no expected count, and hands its return
    // value back to the caller.
    return data::execute(QStringLiteral("UPDATE 开票部门对应税控钥匙设置 SET 打印机名称 = ?, 打印上边距 = ?, "
                                        "打印左边距 = ? WHERE ") +
                             sameCode(QStringLiteral("部门代号")),
                         {printerName, top, left, deptCode});
}

} // namespace invoicing
