#pragma once

#include "ui/print_page.h"

#include <QString>

#include <array>

namespace collection {

// What the fixed deposit receipt shows, taken from the collection screen's entries as texts.
struct FixedReceiptValues {
    QString officeItem; // the office list's text: code, a blank, name
    QString receiptNo;
    QString payer;
    QString address;
    QString collector;
    QString paymentMethod;
    QString collectionDate; // "yyyy-mm-dd"
    // Grid rows 1 to 4, columns 0 item, 1 摘要, 2 单位, 3 数量, 4 单价, 5 amount; a row with an empty
    // item ends the items.
    std::array<std::array<QString, 6>, 4> rows;
    QString total; // the total box's text
};

// The receipt page, 198.70 by 130.00 mm: the fixed texts, the values, the item rows and the ruled lines,
// each at its place in millimetres and in print order (fixed texts, values, item rows, total in words and
// in figures, then the lines).
ui::PrintPage fixedReceiptPage(const FixedReceiptValues& values);

// The design names of the item-row texts: Label4 for the first row, Label5, Label8, Label9.
QString itemTextName(int row, int index); // row 0 .. 3, index 0 .. 5

} // namespace collection
