#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace refund {

// One buyer of the invoice-title library (table 发票抬头库). Null columns read as empty texts.
struct InvoiceTitle {
    qint64 Id = 0;
    QString TaxpayerName;  // 纳税人名称, stored as typed
    QString TaxpayerId;    // 纳税人识别号, stored as typed
    QString AddressPhone;  // 地址电话
    QString BankAccount;   // 银行账号
    QString Pinyin;        // 拼音, the initials the operator typed
};

// Every title, by name.
std::vector<InvoiceTitle> allInvoiceTitles();
// Titles in which the keyword occurs, as typed, in the taxpayer number, name, initials, address or
// account; by name.
std::vector<InvoiceTitle> searchInvoiceTitles(const QString& keyword);
std::optional<InvoiceTitle> invoiceTitleById(qint64 id);

// The optional columns are trimmed and stored as null when nothing is left; name and number as given.
qint64 addInvoiceTitle(const InvoiceTitle& t);
// Returns false when the title is no longer there.
bool updateInvoiceTitle(const InvoiceTitle& t);
void deleteInvoiceTitle(qint64 id);

} // namespace refund
