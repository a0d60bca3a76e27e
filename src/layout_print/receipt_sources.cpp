/*
 * Provides the shared helpers that write receipt texts into a loaded layout, and the
 * deposit-receipt source built on them. Item-column boxes are matched to a receipt line by a tag
 * holding the line number. Header fields in Text1 are matched by their keyword tag. Every source
 * calls fillBoxLine for its lines and then fillCommonFields, after loading its layout.
 * LoadDepositReceiptData resets the pending receipt, loads the deposit layout, reads the
 * collection grid into PendingLines and the boxes, then fills the header fields.
 */
#include "layout_print/receipt_sources.h"

#include "core/chinese_capitals.h"
#include "ui/host.h"

namespace layout_print {

using core::Money;

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");

} // namespace

QString boxNumber(Money value) {
    // Zero gives an empty text, so unused number boxes stay blank on the page.
    return value.isZero() ? QString() : value.toPlainText();
}

QString boxRate(Money rate) {
    // The rate is a fraction shown as a percentage: 0.06 becomes "6.00%".
    return rate.isZero() ? QString() : rate.times(100).toText2() + QLatin1Char('%');
}

QString defaultDateText(const QDate& date) {
    // 6 March 2024 becomes "2024/3/6"; an invalid date gives an empty text.
    return date.isValid() ? date.toString(QStringLiteral("yyyy/M/d")) : QString();
}

bool fillLine(LoadedLayout& layout, BoxArray array, int line, const QString& text) {
    bool any = false;
    const QString tag = QString::number(line);
    for (LayoutBox& box : layout.array(array)) {
        // Tags are compared trimmed. Several boxes may share a line's tag, and each of them gets
        // the text.
        if (box.tag.trimmed() == tag) {
            box.text = text;
            any = true;
        }
    }
    return any;
}

void fillFields(LoadedLayout& layout, const std::function<std::optional<QString>(const QString& keyword)>& value) {
    for (LayoutBox& box : layout.array(BoxArray::Text1)) {
        // `value` is asked about the tag of every Text1 box. Tags are compared untrimmed here,
        // unlike in fillLine.
        const auto v = value(box.tag);
        if (!v)
            continue;
        box.text = *v;
        // The total field is right-aligned whenever it is written.
        if (box.tag == QStringLiteral("合计金额"))
            box.alignRight = true;
    }
}

bool fillBoxLine(LoadedLayout& layout, int line, const BoxTexts& texts) {
    // Only the item box decides whether the layout has this line. A missing box in any other
    // column is passed over without a message.
    if (!fillLine(layout, BoxArray::TextXM, line, texts.item)) {
        ui::msgBox(QStringLiteral("您所选择的自定义票据格式的行数少于应打票据的行数，请重新选择自定义票据格式"));
        return false;
    }
    fillLine(layout, BoxArray::TextZY, line, texts.summary);
    fillLine(layout, BoxArray::TextDW, line, texts.unit);
    fillLine(layout, BoxArray::TextSL, line, texts.quantity);
    fillLine(layout, BoxArray::TextDJ, line, texts.price);
    fillLine(layout, BoxArray::TextJE, line, texts.amount);
    if (texts.rate)
        fillLine(layout, BoxArray::TextSLV, line, *texts.rate);
    if (texts.tax)
        fillLine(layout, BoxArray::TextSE, line, *texts.tax);
    return true;
}

data::ReceiptLine readItemColumns(const std::function<QString(int column)>& cell) {
    data::ReceiptLine line;
    line.ItemName = cell(0);
    line.Summary = cell(1);
    line.Unit = cell(2);
    // Quantity and rate are kept as text, normalized by parsing and printing again. The amounts
    // are kept as Money.
    line.Quantity = Money::parse(cell(3)).toPlainText();
    line.UnitPrice = Money::parse(cell(4));
    line.Amount = Money::parse(cell(5));
    line.TaxRate = Money::parse(cell(6)).toPlainText();
    line.TaxAmount = Money::parse(cell(7));
    return line;
}

QString totalText(Money total) {
    return total.toText2();
}

void fillCommonFields(LoadedLayout& layout, const QString& payer, Money total, const QString& issuer,
                      const QString& issueDate, const QString& receiptNo,
                      const std::function<std::optional<QString>(const QString&)>& more) {
    // The text is computed once, so 合计金额 and its words in 大写 always show the same figure.
    const QString totalText2 = totalText(total);
    fillFields(layout, [&](const QString& keyword) -> std::optional<QString> {
        if (keyword == QStringLiteral("付款人"))
            return payer;
        if (keyword == QStringLiteral("合计金额"))
            return totalText2;
        if (keyword == QStringLiteral("大写"))
            return core::AmountToChineseCapitals(totalText2);
        if (keyword == QStringLiteral("开票日期"))
            return issueDate;
        if (keyword == QStringLiteral("票据编号"))
            return receiptNo;
        if (keyword == QStringLiteral("开票人"))
            return issuer;
        // Only keywords outside the common ones reach `more`, so a source cannot override the
        // common fields.
        return more(keyword);
    });
}

void LoadDepositReceiptData(const DepositReceiptSource& source, const QString& receiptNo, const QString& issuer,
                            PrintingState& state, LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled) {
    PendingReceipt& r = state.receipt;
    r.Amount = Money();
    r.PaymentMethodName = source.paymentMethod();
    // Entry 0 is the empty placeholder; grid row i becomes entry i.
    state.PendingLines.assign(1, data::ReceiptLine{});
    r.IssueDate = defaultDateText(source.issueDate());
    r.PreIssued = 0;
    r.CollectionDate = defaultDateText(source.collectionDate());
    r.PayerAddress = source.payerAddress();
    // A household is recorded only for a residential payer; an earlier filling's must not linger.
    r.HouseholdId = source.propertyKind() == QStringLiteral("住宅物业") ? source.householdId() : QString();
    // The tax total is zeroed and not summed from the lines.
    r.TaxAmount = Money();

    // A missing deposit layout stops here, before any box or line is filled.
    if (!load(depositLayoutName())) {
        ui::msgBox(QStringLiteral("没有找到自定义票据格式设置！"), ui::Buttons::Ok, ui::Icon::Information, kSystemTitle);
        return;
    }

    const int rows = source.gridRowCount();
    // Row 0 is the header row, so row numbers double as box line numbers.
    for (int row = 1; row < rows; ++row) {
        data::ReceiptLine line = readItemColumns([&](int column) { return source.gridCell(row, column); });
        const Money quantity = Money::parse(line.Quantity);
        const Money rate = Money::parse(line.TaxRate);
        // Deposit grids keep their account codes in columns 10 and 11. They have no tax account,
        // and their lines are always routine.
        line.AccountCode = source.gridCell(row, 10);
        line.ChargeItemCode = source.gridCell(row, 11);
        line.TaxAccountCode = QString();
        line.NonRoutine = false;
        state.PendingLines.push_back(line);
        r.Amount += line.Amount;

        // boxNumber and boxRate blank zeros here, unlike the charge receipts, which print 0.
        const BoxTexts texts{line.ItemName,           line.Summary,           line.Unit,
                             boxNumber(quantity),     boxNumber(line.UnitPrice), boxNumber(line.Amount),
                             boxRate(rate),           boxNumber(line.TaxAmount)};
        if (!fillBoxLine(layout, row, texts)) {
            printEnabled = false;
            break;
        }
    }

    // The requested number is shown in 票据编号.
    fillCommonFields(layout, source.payer(), r.Amount, issuer, r.IssueDate, receiptNo,
                     [&](const QString& keyword) -> std::optional<QString> {
                         if (keyword == QStringLiteral("备注"))
                             return source.remark();
                         if (keyword == QStringLiteral("地址"))
                             return source.payerAddress();
                         if (keyword == QStringLiteral("收款方式"))
                             return source.paymentMethod();
                         return std::nullopt;
                     });
}

} // namespace layout_print
