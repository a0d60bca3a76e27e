#pragma once

#include "core/money.h"
#include "data/sql.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace data {

// One number of a receipt book (table 票据) and, once used, the issued receipt. Rows exist before use,
// one free row per number; the program only updates them.
struct Receipt {
    qint64 Id = 0;                 // ID
    QString StockInNo;             // 入库单编号: the receipt book
    QString ReceiptNo;             // 票据编号, unique within its book
    QString IssuingDeptCode;       // 开票部门编号
    QDate IssueDate;               // 开票日期; null while the number is free
    QString PayerName;             // 付款人
    QString PayerTaxId;            // 税号
    QString PayerAddress;          // 地址 (address and telephone)
    QString PayerAccount;          // 账号 (bank and account)
    QString Remark;                // 备注
    QString IssuerName;            // 开票人
    core::Money Amount;            // 金额, tax included
    core::Money TaxAmount;         // 税额
    QString OfficeCode;            // 管理处
    qint64 HouseholdId = 0;        // ZH_ID; 0 = none (stored as null)
    QString ContractNo;            // 合同编号; empty = none (stored as null)
    QDate CollectionDate;          // 收款日期
    QString CollectorName;         // 收款人
    QString PaymentMethodName;     // 收款方式, the method's name
    bool PreIssued = false;        // 预开; always written 0
    QDate RefundDate;              // 退款日期; null = not refunded
    QString RefundReason;          // 退款原因
    QDate VoidDate;                // 作废日期; null = not voided
    QString VoidReason;            // 作废原因
    QString VoidedBy;              // 作废人
    QString InvoiceCode;           // 发票代码
    QDate WriteOffDate;            // 核销日期 (maintained outside the program)
    QDate ExchangeDate;            // 内换日期 (maintained outside the program)
    QString ExchangedReceiptNo;    // 被换票票据编号 (maintained outside the program)
    std::optional<qint64> SerialNo;  // 流水号
};

// One line of an issued receipt (table 票据开票数据).
struct ReceiptLine {
    qint64 Id = 0;                 // ID
    qint64 ReceiptId = 0;          // 票据ID
    QString StockInNo;             // 入库单编号
    QString ReceiptNo;             // 票据编号
    QString ItemName;              // 项目
    QString Summary;               // 摘要
    QString Unit;                  // 单位
    QString Quantity;              // 数量, kept as the text the database gives
    core::Money UnitPrice;         // 单价
    core::Money Amount;            // 金额
    QString TaxRate;               // 税率, a fraction
    core::Money TaxAmount;         // 税额
    QString UnitPriceExTax;        // 不含税单价
    core::Money AmountExTax;       // 不含税金额
    QString AccountCode;           // 科目代号
    QString TaxAccountCode;        // 应税科目
    QString ChargeItemCode;        // 收费项目代号
    bool NonRoutine = false;       // 非日常: 1 on refund lines, 0 on collection lines
};

// One deposit item collected on a deposit receipt (table WYZJ), found by the receipt's book and number.
struct DepositRecord {
    QString StockInNo;             // 票据入库单编号
    QString ReceiptNo;             // 发票号码 (the deposit receipt's number)
    qint64 HouseholdId = 0;        // ZH_ID; 0 = none (stored as null)
    QString CollectionMonth;       // ZJ_CNY, "yyyymm"
    core::Money Amount;            // ZJ_JE
    QString ChargeItemCode;        // ZJ_LX
    QDate CollectionDate;          // ZJ_SKRQ
    QDate UpdateDate;              // updatedate
    QString PaymentMethodName;     // 收款方式
    QString PropertyNatureCode;    // FWXZ_DH; empty = null
    QString OfficeCode;            // GYD
    QString CollectorName;         // 收款人
    QString Remark;                // 备注
    core::Money Income;            // 收入 (equal to ZJ_JE as the program writes it)
    std::optional<core::Money> UnitPrice;  // 单价; written only by the back-fill
    QString Quantity;              // 实耗数; written only by the back-fill (empty = not written)
    QString ContractNo;            // 合同编号; empty = null
    QDate RefundDate;              // ZJ_TKRQ; null = not refunded
    QString RefundNote;            // 退款说明
};

// The words that writers and readers in different screens must spell alike.
namespace words {
inline const QString DepositRemark = QStringLiteral("押金收款");
inline const QString PenaltyRemark = QStringLiteral("押金违约金");
inline const QString RefundReason = QStringLiteral("押金退款");
inline const QString VoidSpoiled = QStringLiteral("打印错误");
inline const QString VoidPaperInvoice = QStringLiteral("纸质发票打印作废");
inline const QString CurrentHousehold = QStringLiteral("新进户");
inline const QString MovedOutHousehold = QStringLiteral("迁出");
inline const QString DepositCategory = QStringLiteral("押金");
} // namespace words

// A deposit receipt's 备注: "押金收款", or "押金收款，" and the operator's remark.
QString depositReceiptRemark(const QString& operatorRemark);
// A penalty receipt's 备注: "押金违约金 " and the number of the deposit receipt it bills.
QString penaltyReceiptRemark(const QString& depositReceiptNo);

// A free number has neither 开票日期 nor 作废日期; `alias` qualifies the columns ("p" gives p.开票日期).
QString freeNumberCondition(const QString& alias = {});
bool isFreeNumber(const QVariant& issueDate, const QVariant& voidDate);

// Payer columns: a household id of 0 and an empty contract number are stored as null.
QVariant householdIdValue(qint64 householdId);
QVariant contractNoValue(const QString& contractNo);

// Amounts (and the decimal numbers stored beside them: quantities, rates) go to their columns as plain
// decimal texts. SQLite keeps such a number as a double, which holds 15 significant digits exactly; a
// number of more digits would be stored as another (922337203685477.58 as 922337203685477.6, past what
// an amount holds) and read back wrong. The program takes only amounts that every database it writes to
// keeps exactly: at most 15 significant digits, whatever the engine.
constexpr int kStoredAmountDigits = 15;
bool isStorableAmount(core::Money amount);
// The value bound for an amount column. Throws AmountNotStorable (a DbError, so that the caller's
// transaction is rolled back and the operator told) for an amount that would not be stored exactly;
// screens refuse such amounts before anything is written, this is the last guard.
QVariant amountValue(core::Money amount);

class AmountNotStorable : public DbError {
public:
    explicit AmountNotStorable(core::Money amount);
};
// What the operator reads when an amount has more digits than can be stored exactly.
QString amountNotStorableText(core::Money amount);
// A number read back from an amount or decimal column as a plain decimal text. A double (SQLite's own
// form of such a number) gives the shortest plain text that reads back as it: Qt's own text of 0.0005 is
// "5e-04", which the leading-number rule reads as 5. Anything else gives its text.
QString numberText(const QVariant& stored);

// Text forms used where a column receives text rather than a bound date.
QString monthText(const QDate& d);  // "yyyymm"
QString dateText(const QDate& d);   // "yyyy-mm-dd"
// A date read back from the database, whether it was stored as a date or as a text ("yyyy-mm-dd",
// "yyyy/m/d" as the platform shows a date, "yyyymmdd").
QDate dateFromDb(const QVariant& v);
// A date for a column of kind date, bound as a date: SQLite stores "yyyy-mm-dd" as ever, and SQL Server
// receives a date value, which it reads alike whatever the session's language and DATEFORMAT (a text such
// as "2024-03-06" reads as June 3rd under some of them). An invalid date is null.
QVariant dateValue(const QDate& d);

// Inserts deposit records (the collection's, and the refund's back-fill): one INSERT per record, each
// checked; `what` names them in a failure. Runs inside the caller's transaction.
void insertDepositRecords(const std::vector<DepositRecord>& records, const QString& what = QStringLiteral("补写押金记录"));
// How many deposit records the deposit receipt has.
int depositRecordCount(const QString& stockInNo, const QString& receiptNo);
// Whether the deposit receipt is marked refunded. Throws DbError.
bool depositReceiptRefunded(const QString& stockInNo, const QString& receiptNo);
// Whether the deposit receipt holds the refund marks a refund on `refundDate` writes: its refund date and
// reason, and none of its deposit records left open. Another operator's refund on another day is not this
// one. Throws DbError.
bool refundMarksStand(const QString& stockInNo, const QString& receiptNo, const QDate& refundDate);
// Sets the refund marks of a deposit receipt: its unrefunded deposit records get ZJ_TKRQ and 退款说明,
// the receipt gets 退款日期 and 退款原因 while it is still unrefunded. Runs inside the caller's
// transaction; throws AlreadyRefunded when another operator refunded the receipt first, DbError when the
// receipt row is missing or a statement touches another number of rows than expected.
void markDepositReceiptRefunded(const QString& stockInNo, const QString& receiptNo, const QDate& refundDate);

// The deposit receipt was found refunded when this refund came to mark it: another operator refunded it
// after it was loaded here. The caller's transaction is rolled back, so nothing of this refund is kept.
class AlreadyRefunded : public DbError {
public:
    AlreadyRefunded(const QString& stockInNo, const QString& receiptNo)
        : DbError(QStringLiteral("押金票据 %1 %2 已由其他操作员退款").arg(stockInNo, receiptNo)) {}
};

} // namespace data
