#pragma once

#include "layout_print/loaded_layout.h"
#include "ui/print_page.h"

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

namespace layout_print {

// How the summary column is measured: in the page's own font, not the boxes' fonts, so that the cut
// is the one the operator saw on the screen. Widths and the line pitch in mm.
struct PageMeasure {
    std::function<qreal(const QString& text)> width;
    qreal lineHeight = 0;  // the height of "的"
};
// The page's own font measured on the screen.
PageMeasure pageFontMeasure();

// `简化处理`: from items[index], a run of consecutive months ("202301", "202302", …) comes back as
// "first-last" with index moved to the run's last element; anything else comes back unchanged.
QString 简化处理(int& index, const QStringList& items);
// A comma list with its runs of months compressed, every element covered.
QString compressMonths(const QString& text);
// `规格型号处理`: the summary cut into lines no wider than `width`, each at least one character.
QStringList 规格型号处理(const QString& text, qreal width, const std::function<qreal(const QString&)>& measure);

// The printed page of a loaded layout, in the order the printer draws it: lines, fixed texts, fields,
// then the column boxes array by array; amounts and rates end at their box's right edge, a summary
// wider than its box is wrapped onto at most four lines.
ui::PrintPage receiptPage(const LoadedLayout& layout, const PageMeasure& measure);

// `票据打印`: the page as one document on the printer. False, with the reason, when it could not print.
bool 票据打印(const LoadedLayout& layout, QPrinter& printer, QString* error = nullptr,
              const PageMeasure& measure = pageFontMeasure());

} // namespace layout_print
