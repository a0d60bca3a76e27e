#pragma once

// The deposit receipts the refund tests work on, as options for the shared builders: book B1, issued
// 2023-05-06 in office 2 by 张开票 against cash, payer "付款人" followed by the number. The test chooses
// the payer (household or contract), the marks and the deposit records.

#include "core/money.h"
#include "support/builders.h"

#include <QDate>
#include <QString>

namespace depositsamples {

// A line of one deposit item at the given amount (quantity 1).
inline testsupport::DepositLineSpec line(const QString &item, const QString &amount) {
    return {.item = item,
            .itemName = QStringLiteral("项目") + item,
            .summary = QStringLiteral("摘要"),
            .unit = QStringLiteral("次"),
            .quantity = 1,
            .price = core::Money::parse(amount),
            .account = QStringLiteral("2201"),
            .taxAccount = QStringLiteral("2221")};
}

// Receipt B1/<number> with the given lines and no deposit records.
inline testsupport::DepositReceiptSpec receipt(const QString &number,
                                               const QList<testsupport::DepositLineSpec> &lines) {
    return {.stockInNo = QStringLiteral("B1"),
            .receiptNo = number,
            .office = QStringLiteral("2"),
            .payer = QStringLiteral("付款人") + number,
            .address = QStringLiteral("地址1"),
            .taxId = QStringLiteral("税号1"),
            .bankAccount = QStringLiteral("账号1"),
            .issueDate = QDate(2023, 5, 6),
            .issuer = QStringLiteral("张开票"),
            .paymentMethod = QStringLiteral("现金"),
            .lines = lines,
            .withRecords = false};
}

// A deposit record of receipt B1/<number>, collected with it.
inline testsupport::DepositRecordSpec record(const QString &number, const QString &item, const QString &amount) {
    return {.stockInNo = QStringLiteral("B1"),
            .receiptNo = number,
            .office = QStringLiteral("2"),
            .item = item,
            .amount = core::Money::parse(amount),
            .collectionDate = QDate(2023, 5, 6),
            .paymentMethod = QStringLiteral("现金")};
}

} // namespace depositsamples
