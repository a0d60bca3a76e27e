#include "layout_print/receipt_sources.h"

#include "core/chinese_capitals.h"
#include "ui/host.h"

namespace layout_print {

using core::Money;

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");

} // namespace

QString boxNumber(Money value) {
    return value.isZero() ? QString() : value.toPlainText();
}

QString boxRate(Money rate) {
    return rate.isZero() ? QString() : rate.times(100).toText2() + QLatin1Char('%');
}

QString defaultDateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy/M/d")) : QString();
}

bool fillLine(LoadedLayout& layout, BoxArray array, int line, const QString& text) {
    bool any = false;
    const QString tag = QString::number(line);
    for (LayoutBox& box : layout.array(array)) {
        if (box.tag.trimmed() == tag) {
            box.text = text;
            any = true;
        }
    }
    return any;
}

void fillFields(LoadedLayout& layout, const std::function<std::optional<QString>(const QString& keyword)>& value) {
    for (LayoutBox& box : layout.array(BoxArray::Text1)) {
        const auto v = value(box.tag);
        if (!v)
            continue;
        box.text = *v;
        if (box.tag == QStringLiteral("合计金额"))
            box.alignRight = true;
    }
}

QString totalText(Money total) {
    return total.toText2();
}

void LoadDepositReceiptData(const DepositReceiptSource& source, const QString& receiptNo, const QString& issuer,
                            PrintingState& state, LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled) {
    PendingReceipt& r = state.receipt;
    r.Amount = Money();
    r.PaymentMethodName = source.paymentMethod();
    state.PendingLines.assign(1, data::ReceiptLine{});
    r.IssueDate = defaultDateText(source.issueDate());
    r.PreIssued = 0;
    r.CollectionDate = defaultDateText(source.collectionDate());
    r.PayerAddress = source.payerAddress();
    // A household is recorded only for a residential payer; an earlier filling's must not linger.
    r.HouseholdId = source.propertyKind() == QStringLiteral("住宅物业") ? source.householdId() : QString();
    r.TaxAmount = Money();

    if (!load(depositLayoutName())) {
        ui::msgBox(QStringLiteral("没有找到自定义票据格式设置！"), ui::Buttons::Ok, ui::Icon::Information, kSystemTitle);
        return;
    }

    const int rows = source.gridRowCount();
    for (int row = 1; row < rows; ++row) {
        data::ReceiptLine line;
        line.ItemName = source.gridCell(row, 0);
        line.Summary = source.gridCell(row, 1);
        line.Unit = source.gridCell(row, 2);
        const Money quantity = Money::parse(source.gridCell(row, 3));
        line.Quantity = quantity.toPlainText();
        line.UnitPrice = Money::parse(source.gridCell(row, 4));
        line.Amount = Money::parse(source.gridCell(row, 5));
        const Money rate = Money::parse(source.gridCell(row, 6));
        line.TaxRate = rate.toPlainText();
        line.TaxAmount = Money::parse(source.gridCell(row, 7));
        line.AccountCode = source.gridCell(row, 10);
        line.ChargeItemCode = source.gridCell(row, 11);
        line.TaxAccountCode = QString();
        line.NonRoutine = false;
        state.PendingLines.push_back(line);
        r.Amount += line.Amount;

        if (!fillLine(layout, BoxArray::TextXM, row, line.ItemName)) {
            ui::msgBox(QStringLiteral("您所选择的自定义票据格式的行数少于应打票据的行数，请重新选择自定义票据格式"));
            printEnabled = false;
            break;
        }
        fillLine(layout, BoxArray::TextZY, row, line.Summary);
        fillLine(layout, BoxArray::TextDW, row, line.Unit);
        fillLine(layout, BoxArray::TextSL, row, boxNumber(quantity));
        fillLine(layout, BoxArray::TextDJ, row, boxNumber(line.UnitPrice));
        fillLine(layout, BoxArray::TextJE, row, boxNumber(line.Amount));
        fillLine(layout, BoxArray::TextSLV, row, boxRate(rate));
        fillLine(layout, BoxArray::TextSE, row, boxNumber(line.TaxAmount));
    }

    const QString total = totalText(r.Amount);
    fillFields(layout, [&](const QString& keyword) -> std::optional<QString> {
        if (keyword == QStringLiteral("付款人"))
            return source.payer();
        if (keyword == QStringLiteral("合计金额"))
            return total;
        if (keyword == QStringLiteral("大写"))
            return core::AmountToChineseCapitals(total);
        if (keyword == QStringLiteral("备注"))
            return source.remark();
        if (keyword == QStringLiteral("开票日期"))
            return r.IssueDate;
        if (keyword == QStringLiteral("票据编号"))
            return receiptNo;
        if (keyword == QStringLiteral("开票人"))
            return issuer;
        if (keyword == QStringLiteral("地址"))
            return source.payerAddress();
        if (keyword == QStringLiteral("收款方式"))
            return source.paymentMethod();
        return std::nullopt;
    });
}

} // namespace layout_print
