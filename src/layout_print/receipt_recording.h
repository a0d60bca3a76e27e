#pragma once

#include "layout_print/loaded_layout.h"
#include "layout_print/receipt_sources.h"

#include <QString>

#include <optional>

// Recording a receipt printed on a stored layout: on a number of a receipt book, or on the layout's own
// next number, and its lines. Each step writes in one transaction; failures come back as data::DbError.
namespace layout_print {

// Own numbers stop here: a layout that reaches it needs a new type code.
inline constexpr qint64 kOwnNumberLimit = 30000;

// The text of the first field with the keyword, none when the layout has no such field.
std::optional<QString> fieldText(const LoadedLayout& layout, const QString& keyword);

// `更新票据信息`: writes the printed receipt into the book number's row `receiptId`. 流水号 is left as it
// is. False when the row no longer exists.
bool 更新票据信息(qint64 receiptId, const PendingReceipt& receipt, const LoadedLayout& layout);

// `获取编号`: creates the receipt row of the layout's next own number (8 digits, under its type code) and
// sets `state.SelectedReceiptNo`; returns the new row's ID as text. The highest number is read and the
// row added in one transaction; a number that another screen took meanwhile is given up for the next.
// Empty, after telling the operator, when the numbers are used up.
QString 获取编号(const LoadedLayout& layout, PrintingState& state);

// `保存票据数据`: replaces the receipt's lines with the pending lines, under the given number and book.
void 保存票据数据(qint64 receiptId, const QString& receiptNo, const QString& stockInNo,
                  const std::vector<data::ReceiptLine>& pendingLines);

} // namespace layout_print
