#pragma once

#include "ui/print_page.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace layout_print {

// One box of the page: a field (tag = its keyword) or a column box (tag = its receipt line).
struct LayoutBox {
    QString tag;
    QString text;
    qreal left = 0, top = 0, width = 0, height = 0;  // mm
    ui::PageFont font;
    bool alignRight = false;
};

struct LayoutLabel {
    QString caption;
    qreal left = 0, top = 0;  // mm
    ui::PageFont font;
};

struct LayoutLine {
    qreal x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // mm
    int width = 1;                         // device pixels
};

// The box arrays of the page, in the order the printer goes through the column boxes.
enum class BoxArray { Text1, TextXM, TextZY, TextDW, TextSL, TextDJ, TextJE, TextSLV, TextSE };
inline constexpr int kBoxArrays = 9;
QString arrayName(BoxArray a);  // "TextXM"

// Where a field keyword's box goes. The match is exact: "金额 " with its blank is a text field.
BoxArray routeKeyword(const QString& keyword);

// A scroll bar of the viewport.
struct ScrollRange {
    bool enabled = false;
    int maximum = 0;
    int value = 0;
};

// The viewport the page is shown in, all in mm: its inner size and the scroll bars' thickness.
struct Viewport {
    QSizeF inner;
    qreal vScrollWidth = 0;
    qreal hScrollHeight = 0;
};

struct Placement {
    QPointF topLeft;  // the page's corner in the viewport, mm
    ScrollRange h, v;
};

// A page that fits beside the other scroll bar is centred in the whole viewport and that direction's bar
// stays off; a larger one starts at the edge with the bar on, ranging over what does not fit.
Placement placePage(const Viewport& viewport, QSizeF page);

// The stored layout as loaded on the page. The arrays hold the loaded elements in the order their rows
// were read: element k of the screen's arrays is index k - 1 here (the screen's element 0 is only a
// template and is never loaded or printed).
struct LoadedLayout {
    QSizeF pageSize;  // mm
    Placement placement;
    std::vector<LayoutLine> Line1;
    std::vector<LayoutLabel> Label1;
    std::array<std::vector<LayoutBox>, kBoxArrays> boxes;
    QString LayoutTypeCode;         // 编号字
    bool LayoutBookManaged = false;  // 票据管理

    std::vector<LayoutBox>& array(BoxArray a) { return boxes[size_t(a)]; }
    const std::vector<LayoutBox>& array(BoxArray a) const { return boxes[size_t(a)]; }
    bool isEmpty() const;
};

// The height of a text on the screen in twips, in a font: what a field box's height is taken from.
using TextHeightTwips = std::function<qreal(const ui::PageFont& font, const QString& text)>;
qreal screenTextHeightTwips(const ui::PageFont& font, const QString& text);

// A field box is as high as its keyword measured on the screen, in twips / 48.6 taken as mm on the page.
qreal boxHeightMm(qreal twips);

// `初始化`: loads the stored layout `name` onto `layout`. `receiptTypePanel` is the receipt type the
// screen was opened with; when it is empty only the operator's department's layouts qualify. False, with
// `layout` untouched, when no layout matches. A second load replaces the elements of the first instead of
// piling the new ones on top of them. Throws data::DbError.
bool 初始化(LoadedLayout& layout, const QString& name, const QString& receiptTypePanel, const Viewport& viewport,
            const TextHeightTwips& measure = screenTextHeightTwips);

// The name of the layout that the deposit receipts are printed on.
QString depositLayoutName();

} // namespace layout_print
