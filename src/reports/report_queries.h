#pragma once

#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <deque>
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

// Texts of one record read from a row, kept one after another in one string: a five-year report reads a
// third of a million records, and a string (with an allocation) per field would cost more than the rest
// of the record together.
template <int N>
class PackedTexts {
public:
    QStringView operator[](int i) const {
        const quint32 begin = i ? ends_[size_t(i - 1)] : 0;
        return QStringView(chars_).sliced(begin, ends_[size_t(i)] - begin);
    }
    // Takes the texts, one per field, from a buffer that holds them one after another and the length of
    // each; the buffer's characters are copied into a string of their own size.
    void take(const QString& buffer, const std::array<quint32, N>& ends) {
        chars_ = QString(buffer.constData(), buffer.size());
        ends_ = ends;
    }

private:
    QString chars_;
    std::array<quint32, N> ends_{};
};

// One line of a deposit receipt issued or refunded in the period. The query returns every line of each
// such receipt, deposit lines or not, by the receipt's ID and by its book and number: the lines of its ID
// are its rows (those of a deposit item), the lines of its book and number name its items in 备注.
struct StatisticsLine {
    enum Text { StockInNo, ReceiptNo, Issuer, Address, Payer, ChargeItemCode, ItemName, Texts };
    qint64 receiptId = 0;
    qint64 lineId = 0;          // the line's own ID
    QDate issued;               // 开票日期's day
    QDate refundDate;           // 退款日期
    core::Money amount;         // the line's own 金额
    bool amountMissing = false; // that amount is null: shown as an empty text, counted 0
    bool ofReceiptId = false;   // the line's 票据ID is the receipt's
    bool ofReceiptKeys = false; // the line's 入库单编号 and 票据编号 are the receipt's
    PackedTexts<Texts> texts;

    QStringView stockInNo() const { return texts[StockInNo]; }
    QStringView receiptNo() const { return texts[ReceiptNo]; }
    QStringView issuer() const { return texts[Issuer]; }            // 开票人
    QStringView address() const { return texts[Address]; }          // 票据.地址, or the contract's 座落
    QStringView payer() const { return texts[Payer]; }              // 票据.付款人, or the contract's 对方单位
    QStringView chargeItemCode() const { return texts[ChargeItemCode]; }  // 收费项目代号
    QStringView itemName() const { return texts[ItemName]; }        // 项目
};
// A receipt's book and number as one text (a zero character between them), to look receipts up by.
QString receiptKey(QStringView stockInNo, QStringView receiptNo);

// A five-year report reads a third of a million lines one by one, their number unknown until the last:
// kept in blocks, they are never copied to a larger array as they come, and no memory is taken and
// touched twice over for them.
using StatisticsLines = std::deque<StatisticsLine>;

// Lines of the payers' receipts that have at least one deposit line (by ID) and were issued or refunded
// in the period; voided and exchanged (被换票票据编号) receipts are left out. Ordered by 开票日期,
// 入库单编号, 票据编号, receipt, then line; a line of both the receipt's ID and its book and number comes
// once for the receipt.
StatisticsLines statisticsLines(const PayerSelection& payers, const Period& period,
                                const QStringList& depositItemCodes);
// How the households' statement finds the receipts whose lines of their book and number are not all
// lines of their ID (see report_queries.cpp); the one above takes the cheaper for the database and the
// period. Where 票据 holds each book and number once (data::receiptKeysUnique) both give the same lines,
// and the tests run each.
enum class ItemLinesCheck { Counted, FromStrayLines };
StatisticsLines statisticsLines(const PayerSelection& payers, const Period& period,
                                const QStringList& depositItemCodes, ItemLinesCheck check);

// --- deposit ledger ----------------------------------------------------------------------------------

// One row of the ledger: a deposit record (WYZJ) of the period, or a deposit line of a receipt issued in
// the period without a record collected in it.
struct LedgerEntry {
    enum Text { StockInNo, ReceiptNo, Payer, Address, ItemName, Collector, ContractNo, Texts };
    core::Money amount;         // ZJ_JE, or the line's 金额
    bool amountMissing = false; // that amount is null: shown as an empty text, counted 0
    QDate received;             // ZJ_SKRQ's day, or 开票日期's
    QDate refundDate;           // ZJ_TKRQ; always null on receipt lines
    qint64 householdId = 0;
    PackedTexts<Texts> texts;

    QStringView stockInNo() const { return texts[StockInNo]; }
    QStringView receiptNo() const { return texts[ReceiptNo]; }
    QStringView payer() const { return texts[Payer]; }          // households: 票据.付款人; contracts: 对方单位
    QStringView address() const { return texts[Address]; }      // households: 票据.地址; contracts: 座落
    QStringView itemName() const { return texts[ItemName]; }    // SETUPSFXM.XM
    QStringView collector() const { return texts[Collector]; }  // WYZJ.收款人, or 票据.收款人
    QStringView contractNo() const { return texts[ContractNo]; }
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

// A deposit receipt that a penalty receipt may bill: one carrying a number some penalty names. Or, with
// `withoutReceipt`, the deposit records (WYZJ) of a book and number that no receipt row carries.
struct PenaltyDeposit {
    qint64 id = 0;              // the receipt's ID; 0 for records without a receipt
    QString stockInNo;
    QString receiptNo;
    qint64 householdId = 0;     // 0 when null
    QString contractNo;
    bool refunded = false;      // 退款日期 set (records: ZJ_TKRQ)
    bool withoutReceipt = false;
};
// The receipts, not voided and no penalty receipts themselves, with a line of one of the deposit-item
// codes, whose number one of `penalties` names: every deposit the penalties can go to, whatever a report
// lists.
std::vector<PenaltyDeposit> penaltyDeposits(const std::vector<PenaltyReceipt>& penalties,
                                            const QStringList& depositItemCodes);
// The deposit records of the deposit-item codes whose number one of `penalties` names and whose book and
// number no receipt row carries (as the ledger joins them), one per record: what the ledger lists with
// no receipt, whatever its period or payers.
std::vector<PenaltyDeposit> penaltyRecordsWithoutReceipt(const std::vector<PenaltyReceipt>& penalties,
                                                         const QStringList& depositItemCodes);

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
    QDate issued;               // 开票日期's day
    QString issuer;             // 开票人
    QDate refundDate;           // 退款日期
    qint64 householdId = 0;
    QString contractNo;
    QStringList items;          // 项目 of the receipt's lines (by 入库单编号 and 票据编号), in line order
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
