/*
 * Turns a loaded layout into a printable page and wraps summaries that are too wide. receiptPage
 * adds the layout's lines, its fixed labels, then each box array in a fixed order. Number columns
 * are right-aligned. A summary wider than its box goes through 规格型号处理, which first shortens runs
 * of consecutive months with compressMonths and 简化处理, then breaks the text by its width in mm as
 * pageFontMeasure measures it. 票据打印 hands the finished page to ui::printPage.
 */
#include "layout_print/receipt_printing.h"

#include "ui/control_array.h"

#include <QDate>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

namespace layout_print {

namespace {

// A month written as its digits, the last two the month: 202301.
bool isMonth(const QString& text) {
    const QString t = text.trimmed();
    // At most six digits after trimming. The last two digits must form a month from 1 to 12 and
    // the rest a year of at least 1: "202301" passes, while "202313" and "12" fail.
    if (t.isEmpty() || t.size() > 6)
        return false;
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return false;
    const int v = t.toInt();
    return QDate(v / 100, v % 100, 1).isValid() && v / 100 >= 1;
}

int monthNumber(const QString& text) {
    const int v = text.trimmed().toInt();
    // Months are counted from year 0, so consecutive months differ by one even across a year end:
    // 202312 gives 24287 and 202401 gives 24288.
    return (v / 100) * 12 + (v % 100) - 1;
}

// Elements of a text split at character boundaries that keep surrogate pairs whole.
QStringList characters(const QString& text) {
    QStringList out;
    for (int i = 0; i < text.size(); ++i) {
        // A high surrogate takes the next unit with it. A high surrogate at the very end stays
        // alone.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << text.mid(i, 1);
        }
    }
    return out;
}

} // namespace

PageMeasure pageFontMeasure() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // When there is no primary screen, 96 dpi is assumed.
    const qreal dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
    const qreal dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
    const QFont font = ui::PageFont{}.font();
    PageMeasure m;
    m.width = [font, dpiX](const QString& text) {
        // Pixels become mm as px × 25.4 / dpi, so 96 px at 96 dpi is 25.4 mm.
        return QFontMetricsF(font).horizontalAdvance(text) * 25.4 / dpiX;
    };
    m.lineHeight = QFontMetricsF(font).boundingRect(QStringLiteral("的")).height() * 25.4 / dpiY;
    return m;
}

QString 简化处理(int& index, const QStringList& items) {
    const QString& first = items.at(index);
    // A first item that is not a month comes back unchanged, and index stays where it was.
    if (!isMonth(first))
        return first;
    int lastIndex = index;
    // A non-month after the start cancels the run. In "202301,202302,abc" the call returns
    // "202301" with index unmoved, so the next call starts at "202302".
    for (int j = index + 1; j < items.size(); ++j) {
        // An empty element closing the list is its end, not a break in the run.
        if (j == items.size() - 1 && items.at(j).trimmed().isEmpty())
            break;
        if (!isMonth(items.at(j)))
            return first;
        if (monthNumber(items.at(j)) != monthNumber(items.at(lastIndex)) + 1)
            break;
        lastIndex = j;
    }
    const QString last = items.at(lastIndex);
    // Moving index to the run's end lets the caller's ++index carry on after the run.
    index = lastIndex;
    return first + QLatin1Char('-') + last;
}

QString compressMonths(const QString& text) {
    const QStringList items = text.split(QLatin1Char(','));
    // A text with no comma has no run and is returned as it is.
    if (items.size() <= 1)
        return text;
    QString rebuilt;
    for (int index = 0; index < items.size(); ++index) {
        const QString part = 简化处理(index, items);
        if (rebuilt.isEmpty())
            rebuilt = part;
        else
            rebuilt += QLatin1Char(',') + part;
    }
    return rebuilt;
}

QStringList 规格型号处理(const QString& text, qreal width, const std::function<qreal(const QString&)>& measure) {
    const QStringList chars = characters(compressMonths(text));
    QStringList lines;
    QString line;
    for (const QString& c : chars) {
        // A character moves to a new line only when the current line is not empty. So a single
        // character wider than `width` still gets a line of its own, and an empty text yields one
        // empty line.
        if (!line.isEmpty() && measure(line + c) > width) {
            lines << line;
            line.clear();
        }
        line += c;
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

ui::PrintPage receiptPage(const LoadedLayout& layout, const PageMeasure& measure) {
    ui::PrintPage page;
    page.size = layout.pageSize;
    page.linesFirst = true;
    for (size_t k = 0; k < layout.Line1.size(); ++k) {
        const LayoutLine& l = layout.Line1[k];
        page.addLine(ui::controlArrayName(QStringLiteral("Line1"), int(k + 1)), l.x1, l.y1, l.x2, l.y2, l.width);
    }
    for (size_t k = 0; k < layout.Label1.size(); ++k) {
        const LayoutLabel& l = layout.Label1[k];
        page.addText(ui::controlArrayName(QStringLiteral("Label1"), int(k + 1)), l.caption, l.left, l.top, l.font);
    }
    // Each box element is added with its text, position, font and width. Its name is built from
    // the array and its 1-based index.
    const auto addBox = [&](BoxArray array, size_t k, bool alignRight) {
        const LayoutBox& b = layout.array(array)[k];
        ui::PageText& t = page.addText(ui::controlArrayName(arrayName(array), int(k + 1)), b.text, b.left, b.top, b.font);
        t.alignRight = alignRight;
        t.boxWidth = b.width;
    };
    for (size_t k = 0; k < layout.array(BoxArray::Text1).size(); ++k)
        addBox(BoxArray::Text1, k, layout.array(BoxArray::Text1)[k].alignRight);
    for (size_t k = 0; k < layout.array(BoxArray::TextXM).size(); ++k)
        addBox(BoxArray::TextXM, k, false);

    const auto& summaries = layout.array(BoxArray::TextZY);
    for (size_t k = 0; k < summaries.size(); ++k) {
        const LayoutBox& b = summaries[k];
        // A summary that fits is added whole, like any other box.
        if (measure.width(b.text) <= b.width) {
            addBox(BoxArray::TextZY, k, false);
            continue;
        }
        // Every summary is cut at the first summary box's width, whichever box it stands in.
        const QStringList lines = 规格型号处理(b.text, summaries.front().width, measure.width);
        const QString name = ui::controlArrayName(QStringLiteral("TextZY"), int(k + 1));
        // Lines past the fourth are dropped. Each line sits one lineHeight lower than the one
        // before and is named with a "/j" suffix after the box's name.
        for (int j = 0; j < lines.size() && j < 4; ++j)
            page.addText(name + QLatin1Char('/') + QString::number(j), lines.at(j), b.left,
                         b.top + j * measure.lineHeight, b.font);
    }

    for (size_t k = 0; k < layout.array(BoxArray::TextDW).size(); ++k)
        addBox(BoxArray::TextDW, k, false);
    // These five number arrays always end at their box's right edge, whatever the layout says.
    for (BoxArray a : {BoxArray::TextSL, BoxArray::TextDJ, BoxArray::TextJE, BoxArray::TextSLV, BoxArray::TextSE})
        for (size_t k = 0; k < layout.array(a).size(); ++k)
            addBox(a, k, true);
    return page;
}

bool 票据打印(const LoadedLayout& layout, QPrinter& printer, QString* error, const PageMeasure& measure) {
    // The page is built fresh on each call from the layout's current texts.
    return ui::printPage(receiptPage(layout, measure), printer, error);
}

} // namespace layout_print
