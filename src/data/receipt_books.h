#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;

namespace data {

// --- receipt types -----------------------------------------------------------------------------------

// What a receipt-type item is; kept as the item's data.
enum ReceiptTypeKind : int {
    NumberedType = 1,        // a 票据类型 whose numbers come from receipt books
    OwnUnmanagedLayout = 2,  // a stored layout of the own department that numbers itself
    ManagedLayout = 3,       // a stored layout whose numbers come from issued books
    UnnumberedType = 4,      // a 票据类型 marked 无票据编号
};

struct ReceiptTypeItem {
    QString text;  // "code name"
    int kind = NumberedType;
    int lineCount = 0;  // 行数; 0 for layouts
};

// How a screen's type list differs from the refund screen's.
struct ReceiptTypeListOptions {
    QString category;               // only types of this 类别 (the collection offers "收据"); empty: all
    bool codeLengthFirst = false;   // codes by length, then text ("9" before "10")
    bool withLayouts = true;        // the stored layouts follow the types
};

// Receipt types with 定额 = 0, in code order.
std::vector<ReceiptTypeItem> receiptTypes(const ReceiptTypeListOptions& options = {});
// Active stored layouts whose numbers come from issued books, of any department.
std::vector<ReceiptTypeItem> managedLayouts();
// Active stored layouts of the department that number themselves.
std::vector<ReceiptTypeItem> ownUnmanagedLayouts(const QString& deptCode);

// Empties the list and fills it with the types, then (with the options' layouts) the managed layouts and
// the department's own unmanaged layouts; `lineCounts` gets one line count per item. No item is chosen.
// A database failure shows "错误号: " and leaves the items already added.
void LoadReceiptTypes(QComboBox& combo, std::vector<int>& lineCounts, const ReceiptTypeListOptions& options = {});

// The type text "code name" split at its blanks: the first word and the second.
struct TypeWords {
    QString code;
    QString name;
};
TypeWords splitTypeText(const QString& typeText);

// True for a type whose text names a VAT invoice.
bool isVatTypeText(const QString& typeText);

// --- receipt books -----------------------------------------------------------------------------------

struct ReceiptBookListOptions {
    bool fixedAmountZeroOnly = false;  // the collection also requires the type's 定额 = 0
    bool withFreeNumberOnly = true;    // false: a book in use is listed whether or not it holds a free number
    // The layout printing screen lists its own books once per issue line, so a book issued to the
    // department twice shows twice; the other screens list each once.
    bool ownBookPerIssueLine = false;
    // The layout printing screen takes a sharing department's books only when they can carry a stored
    // layout: their type prints all of 摘要, 项目, 单价 and 数量, or is the 编号字 of a stored layout.
    bool sharedForLayoutsOnly = false;
};

// The books of the type that the department may use, in this order: books issued to the department,
// then, for each department that shares its books with it, that department's books. A book is usable
// while neither written off nor returned and (by default) while it holds a number with no 开票部门编号,
// 开票日期 and 作废日期. A book reached by two routes is listed twice. Throws DbError.
QStringList usableReceiptBooks(const QString& typeCode, const QString& deptCode,
                               const ReceiptBookListOptions& options = {});

struct ReceiptBookTargets {
    QComboBox* books = nullptr;
    QComboBox* numbers = nullptr;        // emptied as well when given
    bool chooseFirst = false;            // the collection chooses the first book at once
    std::function<void()> booksClick;    // the book list's Click, run when a book is chosen from code
    ReceiptBookListOptions query;
};
// Fills the book list with "stock-in number" + blank + `typeName` for the user's department. No book is
// chosen unless the targets ask for the first. A database failure shows "错误号: ".
void LoadReceiptBooks(const ReceiptBookTargets& targets, const QString& typeCode, const QString& typeName);

// --- receipt numbers ---------------------------------------------------------------------------------

struct FreeNumber {
    QString receiptNo;  // 票据编号
    qint64 id = 0;      // 票据.ID
};
// The free numbers of a book (no 开票日期, no 作废日期), ordered by 票据编号 as text; with `upTo`, only
// the numbers not above it as text. Throws DbError.
std::vector<FreeNumber> freeReceiptNumbers(const QString& stockInNo, const std::optional<QString>& upTo = {});

// The stock-in number of a book item: the text before the first blank.
QString bookOfItem(const QString& bookText);

// Fills the number list with the free numbers of the book named by `bookText` (item data: the row's ID)
// and chooses the first, running `numbersClick` when given. Hourglass while it reads. A database failure
// shows "错误号: ".
void LoadReceiptNumbers(QComboBox& numbers, const QString& bookText, const std::function<void()>& numbersClick = {});

// --- taking a number ---------------------------------------------------------------------------------

// Writes the given columns into the number's row only while it is still free (no 开票日期 and no
// 作废日期). Returns false, writing nothing, when someone else issued or voided it after it was listed;
// so two operators can never issue the same number. Column names come from code, values are bound.
// Throws DbError on a database failure.
bool claimFreeNumber(const QString& stockInNo, const QString& receiptNo,
                     const std::vector<std::pair<QString, QVariant>>& columns);

} // namespace data
