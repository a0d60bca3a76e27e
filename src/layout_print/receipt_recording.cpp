#include "layout_print/receipt_recording.h"

#include "data/login_context.h"
#include "data/records.h"
#include "data/sql.h"
#include "layout_print/layout_queries.h"
#include "ui/host.h"

namespace layout_print {

namespace {

using Columns = std::vector<std::pair<QString, QVariant>>;

QVariant textOrNull(const QString& text) {
    return data::nullIfEmpty(text);
}

// The screen's dates come as the texts it shows ("2024/3/6"); the receipt records them as dates. A text
// that is no date is refused rather than stored as null: an issue date of null would leave the number
// looking unused. A collection date may be left empty, and is then null.
QVariant recordedDate(const QString& text, const QString& column, bool emptyAllowed = false) {
    if (emptyAllowed && text.trimmed().isEmpty())
        return data::dateValue({});
    const QDate d = data::dateFromDb(text);
    if (!d.isValid())
        throw data::DbError(QStringLiteral("%1“%2”不是有效的日期，票据未保存").arg(column, text));
    return data::dateValue(d);
}

QString eightDigits(qint64 n) {
    return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QString> fieldText(const LoadedLayout& layout, const QString& keyword) {
    for (const LayoutBox& box : layout.array(BoxArray::Text1))
        if (box.tag == keyword)
            return box.text;
    return std::nullopt;
}

bool 更新票据信息(qint64 receiptId, const PendingReceipt& r, const LoadedLayout& layout) {
    const data::LoginContext& who = data::login();
    const bool preIssued = r.PreIssued != 0;
    Columns columns{{QStringLiteral("开票部门编号"), data::emptyIfNull(who.CurrentDeptCode)},
                    {QStringLiteral("开票日期"), recordedDate(r.IssueDate, QStringLiteral("开票日期"))},
                    {QStringLiteral("收款日期"), preIssued ? data::dateValue({})
                                                           : recordedDate(r.CollectionDate, QStringLiteral("收款日期"), true)}};
    if (preIssued)
        columns.emplace_back(QStringLiteral("预开"), 1);
    for (const QString& keyword : {QStringLiteral("付款人"), QStringLiteral("地址"), QStringLiteral("备注")})
        if (const auto text = fieldText(layout, keyword))  // an empty field is an empty text here, not null
            columns.emplace_back(keyword, data::emptyIfNull(*text));
    columns.emplace_back(QStringLiteral("金额"), data::amountValue(r.Amount));
    columns.emplace_back(QStringLiteral("开票人"), data::emptyIfNull(who.CurrentUserName));
    columns.emplace_back(QStringLiteral("收款人"), data::emptyIfNull(who.CurrentUserName));
    columns.emplace_back(QStringLiteral("收款方式"), data::emptyIfNull(r.PaymentMethodName));
    data::Transaction t;
    const int rows = updateReceipt(receiptId, columns);
    if (rows > 1)
        throw data::DbError(data::rowCountText(QStringLiteral("票据"), 1, rows));
    t.commit();
    return rows == 1;
}

QString 获取编号(const LoadedLayout& layout, PrintingState& state) {
    const data::LoginContext& who = data::login();
    const PendingReceipt& r = state.receipt;
    const QString typeCode = layout.LayoutTypeCode;
    const QVariant issued = recordedDate(r.IssueDate, QStringLiteral("开票日期"));
    for (int attempt = 0;; ++attempt) {
        try {
            data::Transaction t;
            qint64 candidate = highestSerial(typeCode) + 1;
            if (candidate > kOwnNumberLimit)
                break;  // rolled back before the operator is told, below
            while (receiptExists(typeCode, eightDigits(candidate)))
                ++candidate;
            const QString number = eightDigits(candidate);
            Columns columns{{QStringLiteral("入库单编号"), typeCode},
                            {QStringLiteral("票据编号"), number},
                            {QStringLiteral("开票部门编号"), data::emptyIfNull(who.CurrentDeptCode)},
                            {QStringLiteral("开票日期"), issued}};
            if (r.PreIssued == 1) {
                columns.emplace_back(QStringLiteral("收款日期"), data::dateValue({}));
                columns.emplace_back(QStringLiteral("预开"), 1);
            } else {
                columns.emplace_back(QStringLiteral("收款日期"), issued);
            }
            columns.emplace_back(QStringLiteral("付款人"), textOrNull(fieldText(layout, QStringLiteral("付款人")).value_or(QString())));
            columns.emplace_back(QStringLiteral("备注"), textOrNull(fieldText(layout, QStringLiteral("备注")).value_or(QString())));
            columns.emplace_back(QStringLiteral("金额"), data::amountValue(r.Amount));
            columns.emplace_back(QStringLiteral("开票人"), data::emptyIfNull(who.CurrentUserName));
            columns.emplace_back(QStringLiteral("收款人"), data::emptyIfNull(who.CurrentUserName));
            columns.emplace_back(QStringLiteral("流水号"), candidate);
            columns.emplace_back(QStringLiteral("收款方式"), data::emptyIfNull(r.PaymentMethodName));
            columns.emplace_back(QStringLiteral("税额"), data::amountValue(r.TaxAmount));
            columns.emplace_back(QStringLiteral("地址"), textOrNull(r.PayerAddress));
            columns.emplace_back(QStringLiteral("ZH_ID"), textOrNull(r.HouseholdId));
            columns.emplace_back(QStringLiteral("DJ_ID"), data::nullText());
            columns.emplace_back(QStringLiteral("CW_ID"), data::nullText());
            const qint64 id = insertReceipt(columns);
            t.commit();
            state.SelectedReceiptNo = number;
            return QString::number(id);
        } catch (const data::DbError& e) {
            // A second screen that inserted the same number first makes the insert fail on the unique key.
            if (!data::isDuplicateKey(e) || attempt >= 9)
                throw;
        }
    }
    // The message waits for the operator: shown only once the transaction has let go of the receipts,
    // which every other screen's numbering would otherwise wait for until its time-out.
    ui::msgBox(QStringLiteral("自定义格式票据编号已超过最大值30000,请设置新的格式！"), ui::Buttons::Ok, ui::Icon::Information);
    return QString();
}

void 保存票据数据(qint64 receiptId, const QString& receiptNo, const QString& stockInNo,
                  const std::vector<data::ReceiptLine>& pendingLines) {
    data::Transaction t;
    deleteReceiptLines(receiptId);
    for (size_t i = 1; i < pendingLines.size(); ++i)
        insertReceiptLine(receiptId, receiptNo, stockInNo, pendingLines[i]);
    t.commit();
}

} // namespace layout_print
