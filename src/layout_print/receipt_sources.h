#pragma once

#include "core/money.h"
#include "data/records.h"
#include "layout_print/loaded_layout.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace layout_print {

// The receipt being prepared on the printing screen, filled by a data source and read by the writers.
struct PendingReceipt {
    core::Money Amount;  // the total of the line amounts
    QString PaymentMethodName;
    QString IssueDate;
    QString CollectionDate;
    int PreIssued = 0;  // 1: pre-issued
    core::Money TaxAmount;
    QString HouseholdId;
    QString PayerAddress;
};

// What outlives one opening of the printing screen.
struct PrintingState {
    QString SelectedReceiptNo;
    PendingReceipt receipt;
    // Entries 1 to n; entry 0 exists and holds nothing.
    std::vector<data::ReceiptLine> PendingLines;
};

// What a deposit receipt is filled from: the collection screen's entries, read as values.
class DepositReceiptSource {
public:
    virtual ~DepositReceiptSource() = default;
    virtual QString receiptType() const = 0;    // "code name"
    virtual QString paymentMethod() const = 0;
    virtual QDate issueDate() const = 0;
    virtual QDate collectionDate() const = 0;
    virtual QString payer() const = 0;
    virtual QString payerAddress() const = 0;
    virtual QString remark() const = 0;
    virtual QString propertyKind() const = 0;  // the payer's office's property kind
    virtual QString householdId() const = 0;   // the chosen household
    virtual int gridRowCount() const = 0;      // the item grid's rows, its header row included
    virtual QString gridCell(int row, int column) const = 0;
};

// Loads the named layout onto the page; false when there is none.
using LayoutLoad = std::function<bool(const QString& name)>;

// A number as a box shows it: its shortest decimal text, empty for 0.
QString boxNumber(core::Money value);
// A tax rate (a fraction) as "#0.00%", empty for 0.
QString boxRate(core::Money rate);
// A date as receipts record it when no format is asked for.
QString defaultDateText(const QDate& date);

// Writes a text into every box of `array` for receipt line `line`; false when the layout has none.
bool fillLine(LoadedLayout& layout, BoxArray array, int line, const QString& text);
// The texts of one receipt line's boxes; a rate or tax left out leaves those boxes alone.
struct BoxTexts {
    QString item, summary, unit, quantity, price, amount;
    std::optional<QString> rate, tax;
};
// Fills the boxes of receipt line `line`. When the layout has no item box for the line, tells the
// operator that the layout has too few lines and returns false, filling nothing of it.
bool fillBoxLine(LoadedLayout& layout, int line, const BoxTexts& texts);

// Writes the header fields of the keywords that `value` knows; the others are left as they are.
void fillFields(LoadedLayout& layout, const std::function<std::optional<QString>(const QString& keyword)>& value);
// Columns 0 to 7 of an item grid row: item, summary, unit, quantity, unit price, amount, tax rate and
// tax, the numbers by their leading number.
data::ReceiptLine readItemColumns(const std::function<QString(int column)>& cell);
// The receipt total in the field 合计金额, "0.00" and right-aligned; in words in 大写.
QString totalText(core::Money total);

// The fields every source fills alike: 付款人, 合计金额 (right-aligned) and 大写 of the total, 开票日期,
// 票据编号 and 开票人; `more` answers the keywords a source adds, none for the ones it leaves alone.
void fillCommonFields(LoadedLayout& layout, const QString& payer, core::Money total, const QString& issuer,
                      const QString& issueDate, const QString& receiptNo,
                      const std::function<std::optional<QString>(const QString&)>& more);

// Fills the page and the pending receipt for a deposit collection. `receiptNo` is the requested number;
// `printEnabled` is cleared when the layout has fewer item lines than the collection. The messages go
// through ui::msgBox.
void LoadDepositReceiptData(const DepositReceiptSource& source, const QString& receiptNo, const QString& issuer,
                            PrintingState& state, LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled);

} // namespace layout_print
