#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <vector>

namespace data {
enum class CommitFound;
} // namespace data

namespace collection {

// The item grid's columns, as the recording, the receipt and the stored layouts read them.
namespace itemcol {
enum : int {
    Item = 0,
    Summary = 1,
    Unit = 2,
    Quantity = 3,
    UnitPrice = 4,
    Amount = 5,
    TaxRate = 6,
    Tax = 7,
    AccountName = 9,
    AccountCode = 10,
    ItemCode = 11,
    Count = 12
};
} // namespace itemcol
using ItemRowCells = std::array<QString, itemcol::Count>;

// A confirmed collection, as plain values taken from the collection screen.
struct DepositCollection {
    QString stockInNo; // the book
    QString receiptNo;
    qint64 receiptId = 0; // 票据.ID of the number, for the receipt lines
    QString officeCode;
    QString deptCode; // CurrentDeptCode: the issuing department
    QDate issueDate;
    QDate collectionDate;
    QDate recordedOn; // today: the deposit records' updatedate
    QString paymentMethodName;
    QString issuerName;
    QString collectorName;
    QString payerName;
    QString payerTaxId;
    QString payerAddress;
    QString payerAccount;
    QString remark;                 // the operator's remark
    QString totalText;              // the total box
    qint64 householdId = 0;         // 0: none
    QString contractNo;             // empty: none
    QString propertyNature;         // empty: none
    std::vector<ItemRowCells> rows; // every grid row; rows with an empty item are skipped
};

enum class CollectionOutcome { Recorded, NumberTaken, Failed, Unknown };

struct CollectionResult {
    CollectionOutcome outcome = CollectionOutcome::Failed;
    QString error; // Failed: the database's text
    // The commit got no answer, and the outcome was read back on a new connection: Recorded or Failed as
    // found there. Unknown always comes with it: no connection could be had to read it.
    bool commitUnanswered = false;
    // With commitUnanswered: the commit timed out (the server did not answer in time) rather than the
    // connection breaking under it.
    bool commitTimedOut = false;
    // Recorded by the caller's earlier attempt of this collection (one whose commit went unanswered): the
    // number holds everything that attempt wrote, and nothing was written again.
    bool savedBefore = false;
};

// Records the collection in one transaction: takes the receipt number while it is still free (writing
// the receipt's issue data), then adds one deposit record and one receipt line per item row. Either all
// of it is stored or nothing: NumberTaken means the number was issued or voided after it was listed;
// Failed carries the database's reason. When the commit's answer is lost, what the number holds is read
// again to tell which.
//
// `unansweredBefore`: the caller's earlier attempt whose commit went unanswered and that was not found
// recorded. When the number is no longer free and holds everything that attempt wrote, the attempt was
// saved after all: told as saved before, never as another's number, or the same money would be collected
// again on the next number. Any other receipt on the number is another's: NumberTaken.
CollectionResult recordDepositCollection(const DepositCollection& c, const DepositCollection* unansweredBefore = nullptr);

// Reads what the number of an earlier attempt, whose commit went unanswered, holds now: Recorded when it holds
// everything the attempt wrote, NotRecorded when it does not, Unknown when it cannot be read.
data::CommitFound findUnansweredCollection(const DepositCollection &attempt);

// Whether two collections write the same (the same payer, dates, staff, remark, total and lines), whatever
// book and number they are on and whichever day they are recorded.
bool sameEntries(const DepositCollection &a, DepositCollection b);

// Whether the number is still free (no 开票日期, no 作废日期). Throws data::DbError.
bool isNumberFree(const QString& stockInNo, const QString& receiptNo);

} // namespace collection
