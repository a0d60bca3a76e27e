#pragma once

#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace reports {

// The payers a report runs for: the ticked households (ZH_ID) of a residential office or the ticked
// contracts (合同编号) of a commercial one, in the order their nodes were added to the tree. Any number of
// them: the statements take them in chunks that stay far below the engine's limit on bound values.
struct PayerSelection {
    bool contracts = false;
    std::vector<qint64> households;
    QStringList contractNos;

    static PayerSelection ofHouseholds(const std::vector<qint64>& ids) { return {false, ids, {}}; }
    static PayerSelection ofContracts(const QStringList& numbers) { return {true, {}, numbers}; }

    int size() const { return contracts ? int(contractNos.size()) : int(households.size()); }
    bool isEmpty() const { return size() == 0; }
};

// The period of a report: both days included, compared as "yyyymmdd" texts.
struct Period {
    QDate from;
    QDate to;
};

// --- deposit statistics ------------------------------------------------------------------------------

// One line of a deposit receipt issued or refunded in the period. The query returns every line of each
// such receipt, deposit lines or not: the others only lend their item names to the receipt's 备注.
struct StatisticsLine {
    qint64 receiptId = 0;
    QString stockInNo;
    QString receiptNo;
    QDateTime issued;           // 开票日期
    QDate refundDate;           // 退款日期
    QString issuer;             // 开票人
    QString address;            // 票据.地址, or the contract's 座落
    QString payer;              // 票据.付款人, or the contract's 对方单位
    qint64 householdId = 0;     // 票据.ZH_ID, 0 when null
    QString contractNo;         // 票据.合同编号
    qint64 lineId = 0;
    QString chargeItemCode;     // 收费项目代号
    QString itemName;           // 项目
    core::Money amount;         // the line's own 金额
};
// Lines of the payers' receipts that have at least one deposit line and were issued or refunded in the
// period; voided and exchanged (被换票票据编号) receipts are left out. Ordered by 开票日期, 入库单编号,
// 票据编号, then line.
std::vector<StatisticsLine> statisticsLines(const PayerSelection& payers, const Period& period,
                                            const QStringList& depositItemCodes);

// --- deposit ledger ----------------------------------------------------------------------------------

// One row of the ledger: a deposit record (WYZJ) of the period, or a deposit line of a receipt issued in
// the period without a record collected in it.
struct LedgerEntry {
    QString stockInNo;
    QString receiptNo;
    QString payer;              // households: 票据.付款人; contracts: 对方单位
    QString address;            // households: 票据.地址; contracts: 座落
    QString itemName;           // SETUPSFXM.XM
    core::Money amount;         // ZJ_JE, or the line's 金额
    QDateTime received;         // ZJ_SKRQ, or 开票日期
    QString collector;          // WYZJ.收款人, or 票据.收款人
    QDate refundDate;           // ZJ_TKRQ; always null on receipt lines
    qint64 householdId = 0;
    QString contractNo;
};
// Deposit records collected in the period (ZJ_SKRQ), of a deposit item, with a receipt number, whose
// receipt (when there is one) is not voided and was not exchanged by the end date's month; with
// `unrefundedOnly`, only records not refunded by the end date. Ordered by ZJ_SKRQ, 票据入库单编号, 发票号码.
std::vector<LedgerEntry> ledgerRecords(const PayerSelection& payers, const Period& period,
                                       const QStringList& depositItemCodes, bool unrefundedOnly);
// Deposit lines of unrefunded, unvoided, never exchanged receipts issued in the period whose receipt
// number is not among the numbers of the payers' deposit records collected in the period. Ordered by
// 开票日期, 入库单编号, 票据编号.
std::vector<LedgerEntry> ledgerReceiptLines(const PayerSelection& payers, const Period& period,
                                            const QStringList& depositItemCodes);

// --- penalties ---------------------------------------------------------------------------------------

// A receipt that bills a deposit's penalty: 备注 "押金违约金 " followed by the deposit receipt's number.
struct PenaltyReceipt {
    qint64 id = 0;
    QString receiptNo;
    QString depositReceiptNo;   // the number its 备注 names
    core::Money amount;
    qint64 householdId = 0;
    QString contractNo;
};
// Every penalty receipt that is not voided, in one statement.
std::vector<PenaltyReceipt> penaltyReceipts();

// --- routines of the report screens without a command ----------------------------------------------

// A household with its room: the building's address text (地址1 字1 … 地址4 字4 joined, a missing part
// empty) and 室.
struct HouseholdPlace {
    qint64 householdId = 0;
    QString name;               // 业主表.姓名
    QString buildingAddress;
    QString roomNo;             // 室
};
// The listed households that have a room in a building, ordered by the address parts (each by its length,
// then its text) and then by 室 the same way.
std::vector<HouseholdPlace> householdPlaces(const std::vector<qint64>& householdIds);

// The deposits one household received and had refunded over a period, per payer and address text that
// its receipts carry. A sum is missing (nullopt) when no amount went into it.
struct HouseholdDeposits {
    qint64 householdId = 0;
    QString payer;              // 票据.付款人
    QString address;            // 票据.地址
    std::optional<core::Money> received;
    std::optional<core::Money> refunded;   // of the received, those whose receipt has a refund date
};
// The deposit lines (the deposit-item codes) of the households' receipts issued in the period, summed
// per household, payer and address; voided receipts and penalty receipts count nowhere. Ordered by
// household, payer, address.
std::vector<HouseholdDeposits> householdDeposits(const std::vector<qint64>& householdIds, const Period& period,
                                                 const QStringList& depositItemCodes);

// One receipt of the receipt-based ledger.
struct LedgerReceipt {
    QString stockInNo;
    QString receiptNo;
    QString payer;              // 付款人
    QString address;            // 地址
    std::optional<core::Money> amount;  // 金额
    QDateTime issued;           // 开票日期
    QString issuer;             // 开票人
    QDate refundDate;           // 退款日期
    qint64 householdId = 0;
    QString contractNo;
};
// The households' receipts issued in the period that are not voided and hold a deposit line, refunded
// or not; ordered by 开票日期, 入库单编号, 票据编号.
std::vector<LedgerReceipt> ledgerReceipts(const std::vector<qint64>& householdIds, const Period& period,
                                          const QStringList& depositItemCodes);

// The 项目 and 摘要 of one receipt's lines, in line order.
struct ReceiptLineTexts {
    QStringList items;
    QStringList summaries;
};
ReceiptLineTexts receiptLineTexts(const QString& stockInNo, const QString& receiptNo);

// The first room of a contract (合同信息 by 合同编号, through its units: the lowest S_ID) with the counterparty; nullopt
// when the contract is unknown or has no unit.
struct ContractPlace {
    QString buildingAddress;
    QString roomNo;
    QString counterparty;       // 对方单位
};
std::optional<ContractPlace> contractPlace(const QString& contractNo);

// 内换日期 of the receipt rows with that book and number as "yyyymmdd" texts (empty when null), in ID
// order.
QStringList exchangeDays(const QString& stockInNo, const QString& receiptNo);

} // namespace reports
