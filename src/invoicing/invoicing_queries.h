#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// The statements of the tax-control settings, the department and office keys and the invoice request
// serials. Values always go in bound; every function throws data::DbError.
namespace invoicing {

struct ServerSettingRow {
    QString host, port, taxpayerId, taxpayerName, addressPhone, bankAccount;
};
// The first row of 开票服务器及纳税人设置 (the table gives no order).
std::optional<ServerSettingRow> ReadServerSetting();

// The key row of a department, deleted or not; the key columns stay QVariants because a null there is
// a configuration fault the caller reports.
struct DeptKeyRow {
    QVariant keyId, keyPassword, keySerialNo;
    QVariant addressPhone, bankAccount, parentDeptName;
};
std::optional<DeptKeyRow> ReadDeptKey(const QString &deptCode);

// The print margins of the department's key row in force (no 删除日期).
struct DeptMargins {
    QVariant top, left;
};
std::optional<DeptMargins> ReadActiveDeptMargins(const QString &deptCode);

// Key id and password of a row in force found by department and machine disk, or by management office.
struct KeyPair {
    QVariant keyId, keyPassword;
};
std::optional<KeyPair> ReadMachineKey(const QString &deptCode, const QString &machineDiskId);
std::optional<KeyPair> ReadOfficeKey(const QString &officeCode);

// The largest 流水号 of a department's request rows; a null QVariant when there is none.
QVariant MaxRequestSerialNo(const QString &deptCode);
bool RequestSerialExists(const QString &serial);
// The row of a new request: its five creation columns, the rest empty until the issue is answered.
void InsertRequestSerial(const QString &serial, const QString &deptCode, const QString &typeCode, qint64 serialNo,
                         int year);

// ---- The invoicing screen's records ----

// The receipt row of an invoice number: the first 票据 row with that number that is neither used, voided
// nor written off (no 开票日期, 作废日期 or 核销日期). The screen only reads it; the refund writes it.
struct InvoiceReceiptRow {
    qint64 id = 0;
    QString stockInNo;
};
// With `stockInNo`, only that book's row.
std::optional<InvoiceReceiptRow> FindFreeInvoiceReceipt(const QString &invoiceNo, const QString &stockInNo = {});

// What an accepted issue writes into its request row.
struct IssuedRequest {
    QString serial;
    QDateTime requestedAt;
    QString stockInNo;
    QString invoiceCode;
    QString invoiceNo;
    QString issueKind;
    QVariant reversedCode; // null for a normal invoice
    QVariant reversedNo;
    QString buyerName, buyerTaxId, buyerAddressPhone, buyerBankAccount; // empty: null
    QString totalAmount, totalTax;                                      // as the totals row shows them
};
// Each fails (DbError) unless exactly the request row of the serial was written.
void CompleteInvoiceRequest(const IssuedRequest &r);
void MarkInvoiceRequestVoid(const QString &serial, const QDateTime &voidedAt, const QString &voidedBy);
// A refused issue leaves no request row behind, and no refund names its serial any more (the serial may
// be made again for another invoice).
void DeleteInvoiceRequest(const QString &serial);

// The invoice-title library as the issue uses it: a buyer is known by the taxpayer number exactly as
// typed (an empty number too).
bool InvoiceTitleExists(const QString &taxId);
void AddIssuedBuyerTitle(const QString &name, const QString &taxId, const QString &addressPhone,
                         const QString &bankAccount);

// The margin panel: the first key row of the department, deleted or not, and the save into all of them.
struct DeptKeyPrintRow {
    QString deptName, location;
    QVariant top, left;
};
std::optional<DeptKeyPrintRow> ReadDeptKeyPrintSettings(const QString &deptCode);
int SaveDeptPrintSettings(const QString &deptCode, const QString &printerName, const QVariant &top,
                          const QVariant &left);

} // namespace invoicing
