#pragma once

#include <QString>

#include <optional>

namespace collection {

// The account of a deposit item as the item grid shows it: the account code, a blank and the account
// name; "" when the item has no account in 财务科目 (or no such item). Throws data::DbError.
QString itemAccountText(const QString& itemCode);

// A lease contract's customer details, from 客户信息 through the contract's 客户编号.
struct CustomerDetails {
    QString taxId;   // 税号, empty when null
    QString account; // 账号, empty when null
};
// nullopt when the contract names no customer row. Throws data::DbError.
std::optional<CustomerDetails> contractCustomer(const QString& contractNo);

} // namespace collection
