/*
 * Fills a loaded receipt layout and the pending receipt from the screens of the suite's other
 * modules. Each public entry point gathers its source's values and passes them to fillExchange or
 * fillCharge. Those helpers reset the pending totals, load the layout by name through `load`,
 * write each line into its numbered boxes with fillBoxLine, and finish with fillCommonFields. A
 * missing layout stops after a message, with no boxes filled. A layout with too few line boxes
 * clears `printEnabled` at the first line that does not fit. The renovation entry only resets the
 * receipt and loads its layout.
 */
#include "layout_print/periphery_sources.h"

#include "core/chinese_capitals.h"
#include "core/clock.h"
#include "ui/host.h"

namespace layout_print {

using core::Money;

namespace {

void noLayout() {
    ui::msgBox(QStringLiteral("没有找到自定义票据格式设置"));
}

// The two exchange sources share all but where their lines come from.
void fillExchange(const QString& layoutName, const std::vector<QStringList>& lines, const QString& payer,
                  const QString& issuer, PrintingState& state, LoadedLayout& layout, const LayoutLoad& load,
                  bool& printEnabled) {
    // The total is reset before the load, so a missing layout still leaves a zero total rather
    // than one from an earlier filling.
    state.receipt.Amount = Money();
    state.receipt.PaymentMethodName = QStringLiteral("现金");
    if (!load(layoutName)) {
        noLayout();
        return;
    }
    // Entry i of `lines` goes into the boxes tagged i + 1, because box tags count from 1. Its six
    // texts are item, summary, unit, quantity, price and amount. Rate and tax stay unset, so those
    // boxes keep the layout's text.
    for (size_t i = 0; i < lines.size(); ++i) {
        const QStringList& l = lines[i];
        state.receipt.Amount += Money::parse(l.value(5));
        if (!fillBoxLine(layout, int(i + 1), BoxTexts{l.value(0), l.value(1), l.value(2), l.value(3), l.value(4),
                                                      l.value(5), std::nullopt, std::nullopt})) {
            printEnabled = false;
            break;
        }
    }
    // The number field gets a placeholder text instead of a number. 备注 is blanked, and every other
    // keyword outside the common ones keeps the layout's text.
    fillCommonFields(layout, payer, state.receipt.Amount, issuer, defaultDateText(core::today()),
                     QStringLiteral("<打印时自动生成>"), [](const QString& keyword) -> std::optional<QString> {
                         if (keyword == QStringLiteral("备注"))
                             return QString();
                         return std::nullopt;
                     });
}

// A charge grid's number as its box shows it: zero as 0, like any other value.
QString plain(Money m) {
    // Unlike boxNumber, zero is not blanked here: a quantity of 0 prints 0 instead of leaving the
    // box empty.
    return m.toPlainText();
}

void fillCharge(const ChargeLinesSource& source, bool online, const QString& issuer, PrintingState& state,
                LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled) {
    PendingReceipt& r = state.receipt;
    r.Amount = Money();
    // receiptType is "code name", and the layout is named by its second word: "01 收费" loads "收费".
    // A type with no space gives an empty name.
    const QString name = source.receiptType().split(QLatin1Char(' ')).value(1);
    r.PaymentMethodName = source.paymentMethod();
    r.IssueDate = source.issueDate();
    // Only the charge screen has the pre-issue box, so online charges always record 0. The
    // household is written only for online charges.
    r.PreIssued = online ? 0 : source.preIssued();
    r.CollectionDate = source.collectionDate();
    r.PayerAddress = source.payerAddress();
    if (online)
        r.HouseholdId = source.householdId();
    r.TaxAmount = Money::parse(source.taxTotal());
    // PendingLines restarts with its empty entry 0, so grid row i becomes entry i. That lines up
    // with the boxes tagged i and with the writers, which skip entry 0.
    state.PendingLines.assign(1, data::ReceiptLine{});
    if (!load(name)) {
        noLayout();
        return;
    }
    const int rows = source.gridRowCount();
    // Row 0 is the grid heading, so data rows start at 1.
    for (int i = 1; i < rows; ++i) {
        data::ReceiptLine line = readItemColumns([&](int column) { return source.gridCell(i, column); });
        const Money quantity = Money::parse(line.Quantity);
        const Money rate = Money::parse(line.TaxRate);
        line.AccountCode = source.gridCell(i, 9);
        line.ChargeItemCode = source.gridCell(i, 10);
        line.TaxAccountCode = source.gridCell(i, 11);
        // Only a row-data value of 1 marks a routine line; 0 or any other value makes it
        // non-routine.
        line.NonRoutine = source.rowData(i) != 1;
        state.PendingLines.push_back(line);
        r.Amount += line.Amount;
        // The rate is shown as a percentage with two decimals: a TaxRate of 0.13 prints 13.00%. A
        // zero rate prints 0.00%.
        const BoxTexts texts{line.ItemName,     line.Summary,           line.Unit,
                             plain(quantity),   plain(line.UnitPrice),  plain(line.Amount),
                             rate.times(100).toText2() + QLatin1Char('%'), plain(line.TaxAmount)};
        if (!fillBoxLine(layout, i, texts)) {
            printEnabled = false;
            break;
        }
    }
    // Any nonzero box state counts as pre-issued, the greyed 2 included. In that case the payment
    // method field is blanked and 开票方式 shows 预开.
    const bool preIssued = !online && r.PreIssued != 0;
    fillCommonFields(layout, source.payer(), r.Amount, issuer, r.IssueDate, QStringLiteral("<打印完成后自动生成>"),
                     [&](const QString& keyword) -> std::optional<QString> {
                         if (keyword == QStringLiteral("户名"))
                             return source.payer();
                         if (keyword == QStringLiteral("地址"))
                             return source.payerAddress();
                         if (keyword == QStringLiteral("备注"))
                             return source.remark();
                         if (keyword == QStringLiteral("收款方式"))
                             return preIssued ? QString() : source.paymentMethod();
                         if (keyword == QStringLiteral("开票方式"))
                             return preIssued ? QStringLiteral("预开") : QString();
                         return std::nullopt;
                     });
}

} // namespace

// Renovation receipts get no lines or fields here. Only the total and the payment method are set
// before the load, and PendingLines is not touched.
void 获取装修票据数据(const QString& layoutName, PrintingState& state, const LayoutLoad& load) {
    state.receipt.Amount = Money();
    state.receipt.PaymentMethodName = QStringLiteral("现金");
    if (!load(layoutName))
        noLayout();
}

void 获取调换票处理数据(const ExchangeReceiptSource& source, int row, const QString& issuer, PrintingState& state,
                        LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled) {
    // A row outside the grid gives no lines and an empty layout name; the load is still attempted
    // with that name.
    const bool inGrid = row >= 0 && row < source.gridRowCount();
    std::vector<QStringList> lines;
    const int columns = source.gridColumnCount();
    // Line groups are eight columns wide from column 9, and only six of each group's columns are
    // read. The loop stops at the first group with an empty item cell, or when a whole group no
    // longer fits. With 33 columns, groups start at 9, 17 and 25, since 25 ≤ 33 - 8.
    for (int c = 9; inGrid && c <= columns - 8; c += 8) {
        if (source.gridCell(row, c).isEmpty())
            break;
        QStringList l;
        for (int k = 0; k < 6; ++k)
            l << source.gridCell(row, c + k);
        lines.push_back(l);
    }
    fillExchange(inGrid ? source.gridCell(row, 0) : QString(), lines, source.payer(), issuer, state, layout, load,
                 printEnabled);
}

void 获取内换票处理数据(const InternalExchangeReceiptSource& source, const QString& issuer, PrintingState& state,
                        LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled) {
    std::vector<QStringList> lines;
    // Row 0 is the heading. Every later row becomes a line, empty rows included, and columns 1 to
    // 6 are taken in order.
    for (int r = 1; r < source.gridRowCount(); ++r) {
        QStringList l;
        for (int c = 1; c <= 6; ++c)
            l << source.gridCell(r, c);
        lines.push_back(l);
    }
    fillExchange(source.layoutName(), lines, source.payer(), issuer, state, layout, load, printEnabled);
}

void 获取线上收费数据(const ChargeLinesSource& source, const QString& issuer, PrintingState& state,
                      LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled) {
    // The online flag zeroes the pre-issue state and records the household.
    fillCharge(source, true, issuer, state, layout, load, printEnabled);
}

void LoadChargeReceiptData(const ChargeLinesSource& source, const QString& issuer, PrintingState& state,
                           LoadedLayout& layout, const LayoutLoad& load, bool& printEnabled) {
    // Without the online flag, the pre-issue box is read and no household is written.
    fillCharge(source, false, issuer, state, layout, load, printEnabled);
}

} // namespace layout_print
