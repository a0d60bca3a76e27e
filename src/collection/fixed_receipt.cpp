/*
 * Builds the deposit receipt's print page from the collection screen's texts. fixedReceiptPage
 * adds each text and line under its design name at millimetre coordinates, and the order of the
 * addText and addLine calls is the print order: heading, fixed captions, values, the four item
 * rows, the total in capital words and in figures, then the ruled lines. itemTextName gives the
 * item-row names, and labelName builds the "Array(index)" form that the other texts use.
 */
#include "collection/fixed_receipt.h"

#include "core/chinese_capitals.h"
#include "core/money.h"

namespace collection {

namespace {

QString labelName(const QString& array, int index) {
    return QStringLiteral("%1(%2)").arg(array).arg(index);
}

// A value shown with two decimals; a text that is not a number is shown as it stands.
QString twoDecimals(const QString& text) {
    return core::isWholeNumber(text) ? core::Money::parse(text).toText2() : text;
}

} // namespace

// row must lie in 0 to 3 because it indexes the four-entry table directly, and index is written
// into the name unchecked.
QString itemTextName(int row, int index) {
    static const char* const arrays[] = {"Label4", "Label5", "Label8", "Label9"};
    return labelName(QLatin1String(arrays[row]), index);
}

ui::PrintPage fixedReceiptPage(const FixedReceiptValues& v) {
    ui::PrintPage page;
    page.size = QSizeF(198.70, 130.00);

    struct Placed {
        int index;
        const char* text;
        qreal left, top;
    };
    const ui::PageFont heading{QStringLiteral("微软雅黑"), 14.25, true};
    page.addText(labelName(QStringLiteral("Label2"), 0), QStringLiteral("押 金 收 据"), 83.87, 11.11, heading);
    // Label2(1) to Label2(14), in print order.
    static const Placed fixedTexts[] = {
        {1, "编号：", 123.30, 20.11},       {2, "付款人：", 12.17, 25.66},   {3, "地址：", 123.30, 25.66},
        {4, "押金项目", 25.14, 35.98},      {5, "摘要", 75.67, 35.98},       {6, "单位", 117.21, 35.98},
        {7, "数量", 132.56, 35.98},         {8, "单价", 151.87, 35.98},      {9, "金额", 175.95, 35.98},
        {10, "合计大写", 14.29, 92.87},     {11, "收款人：", 12.70, 102.66}, {12, "收款方式：", 80.70, 102.66},
        {13, "收款日期：", 154.78, 102.66}, {14, "小   区：", 12.44, 20.11},
    };
    for (const Placed& p : fixedTexts)
        page.addText(labelName(QStringLiteral("Label2"), p.index), QString::fromUtf8(p.text), p.left, p.top);

    // The office list text is "code, a blank, name", so the part after the first blank is kept:
    // "01 东区" prints "东区". A text without a blank prints whole.
    const qsizetype blank = v.officeItem.indexOf(u' ');
    const QString officeName = blank < 0 ? v.officeItem : v.officeItem.mid(blank + 1);
    page.addText(QStringLiteral("Label3(0)"), v.receiptNo, 133.09, 20.11);
    page.addText(QStringLiteral("Label3(1)"), v.payer, 25.14, 25.93);
    page.addText(QStringLiteral("Label3(2)"), v.address, 133.35, 25.66);
    page.addText(QStringLiteral("Label3(3)"), v.collector, 26.19, 102.66);
    page.addText(QStringLiteral("Label3(4)"), v.paymentMethod, 97.63, 102.92);
    page.addText(QStringLiteral("Label3(5)"), v.collectionDate, 170.39, 102.92);
    page.addText(QStringLiteral("Label3(6)"), officeName, 25.14, 20.37);

    static const qreal tops[] = {47.36, 58.74, 70.11, 81.49};
    static const qreal lefts[] = {8.73, 55.03, 113.24, 132.56, 155.31, 181.50};
    // Once a row's item is empty, that row and every later row print empty texts, even when they
    // hold values. With rows 0 and 2 filled and row 1's item empty, rows 1 to 3 print blank. Their
    // texts are still added, so all 24 names exist on the page.
    bool itemsEnded = false;
    for (int r = 0; r < 4; ++r) {
        itemsEnded = itemsEnded || v.rows[r][0].isEmpty();
        for (int i = 0; i < 6; ++i) {
            QString text;
            if (!itemsEnded)
                text = i < 4 ? v.rows[r][i] : twoDecimals(v.rows[r][i]);
            // Row 0, column 2 sits slightly lower (47.62) than the rest of its row (47.36).
            const qreal top = r == 0 && i == 2 ? 47.62 : tops[r];
            page.addText(itemTextName(r, i), text, lefts[i], top);
        }
    }
    // The total is first rounded to two decimals, so "1234.567" becomes "1234.57", which prints as
    // 壹仟贰佰叁拾肆圆伍角柒分.
    page.addText(QStringLiteral("Label10"), core::AmountToChineseCapitals(twoDecimals(v.total)), 36.25, 92.60);
    // The figures come from the leading-number rule, so a total with no leading number prints
    // "0.00", while the words line above passes such a text on as it stands.
    page.addText(QStringLiteral("Label11"), core::Money::parse(v.total).toText2(), 177.27, 92.87);

    struct Ruled {
        const char* name;
        qreal x1, y1, x2, y2;
    };
    static const Ruled lines[] = {
        {"Line1(0)", 6.88, 32.28, 192.09, 32.28},    {"Line1(1)", 6.88, 43.66, 192.09, 43.66},
        {"Line1(2)", 6.61, 55.03, 192.09, 55.03},    {"Line1(3)", 6.61, 66.41, 192.09, 66.41},
        {"Line1(4)", 6.61, 77.79, 192.09, 77.79},    {"Line1(5)", 6.61, 89.16, 192.09, 89.16},
        {"Line1(6)", 6.61, 100.54, 192.09, 100.54},  {"Line2(0)", 6.61, 32.28, 6.61, 100.54},
        {"Line2(1)", 192.09, 32.28, 192.09, 100.54}, {"Line2(2)", 166.16, 32.54, 166.16, 100.81},
        {"Line2(3)", 142.61, 32.28, 142.61, 89.16},  {"Line2(4)", 126.47, 32.54, 126.47, 89.16},
        {"Line2(5)", 111.12, 32.28, 111.12, 89.16},  {"Line2(6)", 53.18, 32.54, 53.18, 89.16},
        {"Line2(7)", 34.13, 89.16, 34.13, 100.54},
    };
    // Every ruled line is drawn with width 1.
    for (const Ruled& l : lines)
        page.addLine(QLatin1String(l.name), l.x1, l.y1, l.x2, l.y2, 1);
    return page;
}

} // namespace collection
