/*
 * Two lookups through the data layer: one formats a deposit item's account for the item grid, the
 * other reads a contract customer's tax id and account through a join.
 */
#include "collection/collection_queries.h"

#include "data/sql.h"

namespace collection {

QString itemAccountText(const QString& itemCode) {
    const auto row =
        data::selectFirst(QStringLiteral("SELECT a.科目代号, a.科目名称 FROM SETUPSFXM s"
                                         " LEFT JOIN 财务科目 a ON a.科目代号 = s.对应科目 WHERE s.DH = ?"),
                          {itemCode});
    // No row, or a null code because the LEFT JOIN found no account, gives empty text; otherwise
    // the code and the name are joined by one blank.
    if (!row || row->value(0).isNull())
        return {};
    return row->value(0).toString() + u' ' + row->value(1).toString();
}

std::optional<CustomerDetails> contractCustomer(const QString& contractNo) {
    const auto row = data::selectFirst(QStringLiteral("SELECT k.税号, k.账号 FROM 客户信息 k"
                                                      " INNER JOIN 合同信息 c ON c.客户编号 = k.客户编号"
                                                      " WHERE c.合同编号 = ?"),
                                       {contractNo});
    // The inner join yields no row when the contract or its customer row is missing.
    if (!row)
        return std::nullopt;
    return CustomerDetails{row->value(0).toString(), row->value(1).toString()};
}

} // namespace collection
