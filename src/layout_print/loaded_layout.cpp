/*
 * Builds the in-memory page from a stored layout: 初始化 reads the header and its rows, turns each
 * row into a line, label or box, and places the page in the viewport with its scroll ranges. Each
 * field row goes to one of the box arrays by an exact keyword match. Its box height comes from
 * measuring the keyword in its font on the screen, converted from twips to mm. A fresh
 * LoadedLayout is built first and only moved into the caller's once every read has succeeded.
 */
#include "layout_print/loaded_layout.h"

#include "data/login_context.h"
#include "layout_print/layout_queries.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace layout_print {

QString arrayName(BoxArray a) {
    // The names follow the BoxArray order, so the enum's value indexes them directly.
    static const std::array<const char*, kBoxArrays> names{"Text1",  "TextXM", "TextZY", "TextDW", "TextSL",
                                                           "TextDJ", "TextJE", "TextSLV", "TextSE"};
    return QLatin1String(names[size_t(a)]);
}

BoxArray routeKeyword(const QString& keyword) {
    static const std::array<std::pair<const char16_t*, BoxArray>, 8> columns{{
        {u"项目", BoxArray::TextXM},
        {u"摘要", BoxArray::TextZY},
        {u"计量单位", BoxArray::TextDW},
        {u"数量", BoxArray::TextSL},
        {u"单价", BoxArray::TextDJ},
        {u"金额", BoxArray::TextJE},
        {u"税额", BoxArray::TextSE},
        {u"税率", BoxArray::TextSLV},
    }};
    for (const auto& [word, array] : columns)
        if (keyword == QStringView(word))
            return array;
    // Any keyword not in the column table, including one with stray blanks, goes to the field
    // array Text1.
    return BoxArray::Text1;
}

namespace {

// One direction of the placement: `inner` the viewport's inner extent, `bar` the other scroll bar's
// thickness. The centring divides the whole inner extent, as the page sits in the whole viewport. The
// bar ranges over what the scroll bar leaves hidden, so that the page's far edge can always be reached.
void placeAlong(qreal inner, qreal bar, qreal page, qreal& pos, ScrollRange& range) {
    // With inner 200, bar 5 and page 180, 195 >= 180, so the page sits at (200 - 180) / 2 = 10
    // with no bar. With page 198, it starts at 0 and the bar's maximum is ceil(198 - 195) = 3.
    if (inner - bar >= page) {
        range = ScrollRange{};
        pos = (inner - page) / 2;
    } else {
        pos = 0;
        range.enabled = true;
        range.maximum = std::max(1, int(std::ceil(page - (inner - bar))));
        range.value = 0;
    }
}

} // namespace

Placement placePage(const Viewport& viewport, QSizeF page) {
    Placement p;
    qreal x = 0, y = 0;
    // The horizontal direction gives up room to the vertical bar's width, and the vertical one to
    // the horizontal bar's height.
    placeAlong(viewport.inner.width(), viewport.vScrollWidth, page.width(), x, p.h);
    placeAlong(viewport.inner.height(), viewport.hScrollHeight, page.height(), y, p.v);
    p.topLeft = QPointF(x, y);
    return p;
}

bool LoadedLayout::isEmpty() const {
    if (!Line1.empty() || !Label1.empty())
        return false;
    for (const auto& a : boxes)
        if (!a.empty())
            return false;
    return true;
}

qreal screenTextHeightTwips(const ui::PageFont& font, const QString& text) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the usual 96 dpi is assumed.
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont f = font.font();
    const QFontMetricsF metrics(f);
    const qreal pixels = metrics.boundingRect(QRectF(), Qt::TextSingleLine, text).height();
    // There are 1440 twips per inch, so 16 pixels at 96 dpi give 240 twips.
    return pixels * 1440.0 / dpi;
}

qreal boxHeightMm(qreal twips) {
    // For example, 240 twips give about 4.94 mm.
    return twips / 48.6;
}

bool 初始化(LoadedLayout& layout, const QString& name, const QString& receiptTypePanel, const Viewport& viewport,
            const TextHeightTwips& measure) {
    std::optional<QString> dept;
    if (receiptTypePanel.isEmpty())
        dept = data::login().CurrentDeptCode;
    const auto header = findLayout(name, dept);
    if (!header)
        return false;
    // Every row is read before the page changes, so a failing read leaves the previous layout whole.
    const auto lines = layoutLines(header->id);
    const auto texts = layoutTexts(header->id);
    const auto fields = layoutFields(header->id);

    LoadedLayout loaded;
    loaded.LayoutBookManaged = header->bookManaged;
    loaded.LayoutTypeCode = header->typeCode;
    loaded.pageSize = QSizeF(header->width, header->height);
    loaded.placement = placePage(viewport, loaded.pageSize);
    for (const auto& l : lines)
        loaded.Line1.push_back(LayoutLine{l.x1, l.y1, l.x2, l.y2, l.width});
    for (const auto& t : texts)
        loaded.Label1.push_back(LayoutLabel{t.caption, t.left, t.top, t.font});
    for (const auto& f : fields) {
        const BoxArray target = routeKeyword(f.keyword);
        LayoutBox box;
        // Field boxes keep their keyword as the tag. Column boxes take the 行 value, the receipt
        // line they show.
        box.tag = target == BoxArray::Text1 ? f.keyword : f.line;
        box.left = f.left;
        box.top = f.top;
        box.width = f.width;
        // The height comes from the keyword text itself, not from the value filled in later.
        box.height = boxHeightMm(measure(f.font, f.keyword));
        box.font = f.font;
        loaded.array(target).push_back(box);
    }
    // Moving the whole layout in replaces every earlier element rather than adding to them.
    layout = std::move(loaded);
    return true;
}

QString depositLayoutName() {
    return QStringLiteral("自定义格式");
}

} // namespace layout_print
