// The refund screen's VAT path: 票据打印 hands the penalty to the tax-control invoicing screen, and what
// comes back is recorded as the penalty receipt with the refund, or as a voided paper invoice.

#include "refund/refund_screen.h"

#include "core/clock.h"
#include "core/money.h"
#include "data/connection.h"
#include "data/login_context.h"
#include "data/receipt_books.h"
#include "data/records.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
#include "invoicing/invoicing_screen.h"
#include "invoicing/penalty_business.h"
#include "invoicing/sent_void.h"
#include "invoicing/tax_messages.h"
#include "refund/penalty_grid.h"
#include "refund/penalty_recording.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/tag.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kCrLf = QStringLiteral("\r\n");

QString invoiceNamed(const QString& code, const QString& number) {
    return QStringLiteral("增值税发票【代码：%1 ， 号码：%2】").arg(code, number);
}

QString invoiceNamed(const QStringList& identity) {
    return invoiceNamed(identity.value(4), identity.value(1));
}

void tell(const QString& text, ui::Icon icon) {
    ui::msgBox(text, ui::Buttons::Ok, icon, kTitle);
}

// Whether a penalty line asked the server for what an invoice line of the request holds.
bool sameLine(const invoicing::SentInvoice::Line& sent, const refund::PenaltyLineCells& c) {
    namespace col = refund::penaltycol;
    return sent.name == c[col::TaxItemName] && sent.model == c[col::Summary] && sent.unit == c[col::Unit] &&
           sent.quantity == c[col::Quantity] && sent.unitPrice == c[col::UnitPriceExTax] &&
           sent.amount == c[col::AmountExTax] && sent.rate == c[col::TaxRate] && sent.tax == c[col::Tax] &&
           sent.taxCode == c[col::TaxItemCode];
}

// A voided invoice is recorded with what the server voided: the buyer, lines and totals of the issue
// request sent under its serial, whatever the panel shows now (the operator may have changed it since, or
// be on another terminal). The panel keeps the rest (dates, names, payer). A request line takes the item
// and its accounts from a panel line of the same invoicing item (tax-disk code and name), which the
// invoice itself does not carry; without one the line is named by the invoice's own item name. False when
// the request could not be read: the panel's penalty lines stand in for it, where it holds any.
bool takeSentContent(refund::PenaltyRecording& r, const QString& requestText) {
    namespace col = refund::penaltycol;
    using core::Money;
    const std::optional<invoicing::SentInvoice> sent = invoicing::ReadSentInvoice(requestText);
    if (!sent)
        return false;
    std::vector<const refund::PenaltyLine *> asked;
    for (const refund::PenaltyLine& l : r.lines)
        if (!l.cells[col::TaxItemName].isEmpty())
            asked.push_back(&l);
    bool same = asked.size() == sent->lines.size() && sent->buyer[0] == r.buyerName && sent->buyer[1] == r.buyerTaxId &&
                sent->buyer[2] == r.buyerAddress && sent->buyer[3] == r.buyerAccount;
    for (size_t i = 0; same && i < asked.size(); ++i)
        same = sameLine(sent->lines[i], asked[i]->cells);
    if (same)
        return true;
    std::vector<refund::PenaltyLine> lines;
    for (const invoicing::SentInvoice::Line& s : sent->lines) {
        const refund::PenaltyLine *like = nullptr;
        for (const refund::PenaltyLine& l : r.lines)
            if (!like && l.cells[col::TaxItemCode] == s.taxCode && l.cells[col::TaxItemName] == s.name)
                like = &l;
        refund::PenaltyLine line;
        refund::PenaltyLineCells& c = line.cells;
        c[col::Item] = like ? like->cells[col::Item] : s.name;
        c[col::Summary] = s.model;
        c[col::Unit] = s.unit;
        c[col::Quantity] = s.quantity;
        const Money amount = Money::parse(s.amount) + Money::parse(s.tax);
        const Money quantity = Money::parse(s.quantity);
        c[col::Amount] = amount.toText2();
        c[col::UnitPrice] = quantity.isZero() || quantity == Money::fromUnits(1)
                                ? c[col::Amount]
                                : amount.dividedBy(quantity, 2).toText2();
        c[col::TaxRate] = s.rate;
        c[col::Tax] = s.tax;
        if (like) {
            c[col::Account] = like->cells[col::Account];
            c[col::TaxAccount] = like->cells[col::TaxAccount];
            c[col::ChargeItem] = like->cells[col::ChargeItem];
            if (like->cells[col::TaxRate] == s.rate)
                line.exactRate = like->exactRate;
        }
        c[col::TaxItemCode] = s.taxCode;
        c[col::TaxItemName] = s.name;
        c[col::UnitPriceExTax] = s.unitPrice;
        c[col::AmountExTax] = s.amount;
        lines.push_back(line);
    }
    r.lines = std::move(lines);
    r.buyerName = sent->buyer[0];
    r.buyerTaxId = sent->buyer[1];
    r.buyerAddress = sent->buyer[2];
    r.buyerAccount = sent->buyer[3];
    return true;
}

// The voided paper could not be recorded for want of a read: nothing is recorded, and the refund's next
// 票据打印 records it before it issues anything.
void voidedNotYetRecorded(const QString& invoice, const QString& why) {
    tell(invoice + QStringLiteral("已在税控服务器作废，但读取记录作废票据所需的资料失败，本次未做任何记录！") + kCrLf +
             why + kCrLf + kCrLf + QStringLiteral("再次对该笔押金退款【票据打印】时将先记录该作废发票。"),
         ui::Icon::Critical);
}

QString errorText(const data::DbError& e) {
    return invoicing::RunTimeErrorText(e.number(), e.text());
}

// The words of one way of finishing a refund, for the messages of what its invoice business holds up.
struct RouteWords {
    bool issuesInvoice;   // 票据打印: what follows the voided paper is a new invoice
    QString command;      // the button the operator presses again
    QString then;         // what the command does once the invoice business is settled
    QString goesOn;       // after a left-over voided paper was recorded
    QString goesOnAnyway; // after it could not be, for want of a free receipt row
    QString stopped;      // nothing more happens now: what became of the refund
    // The ways on when the voided invoice's content cannot be read and the panel holds no penalty line to
    // record its paper with instead.
    QString withoutContent;
};

const RouteWords kInvoiceWords{
    true,
    QStringLiteral("【票据打印】"),
    QStringLiteral("再开具新的发票"),
    QStringLiteral("接着为本次押金退款开具新的发票。"),
    QStringLiteral("本次将继续开具新的发票。"),
    QStringLiteral("本次没有开具新的发票，押金退款没有保存！"),
    QStringLiteral("请按该发票开具时的内容为违约金选好收费项目，再按【票据打印】：将先按本画面的"
                   "违约金内容记录该作废发票，再开具新的发票；\r\n或请系统管理员检查该笔押金退款"
                   "的开票请求报文，能够读取后再按【票据打印】。")};
const RouteWords kPlainReceiptWords{
    false,
    QStringLiteral("【确定收款】"),
    QStringLiteral("再记录押金退款"),
    QStringLiteral("接着记录本次押金退款。"),
    QStringLiteral("本次将继续记录押金退款。"),
    QStringLiteral("本次押金退款没有保存！"),
    QStringLiteral("请按该发票开具时的内容为违约金选好收费项目，再按【确定收款】：将先按本画面"
                   "的违约金内容记录该作废发票，再记录押金退款；\r\n或请系统管理员检查该笔"
                   "押金退款的开票请求报文，能够读取后再按【确定收款】。")};
const RouteWords kWithoutPenaltyWords{
    false,
    QStringLiteral("【确定退款】"),
    QStringLiteral("再记录押金退款"),
    kPlainReceiptWords.goesOn,
    kPlainReceiptWords.goesOnAnyway,
    kPlainReceiptWords.stopped,
    QStringLiteral("违约金照收：请按该发票开具时的内容输入违约金并【确定退款】，再按【票据打印】"
                   "或【确定收款】：将先按本画面的违约金内容记录该作废发票；\r\n"
                   "不收违约金：请系统管理员检查该笔押金退款的开票请求报文，能够读取后再按"
                   "【确定退款】：将先按该发票开具时的内容记录该作废发票。")};

const RouteWords& wordsOf(frm押金退款处理::RefundRoute route) {
    switch (route) {
    case frm押金退款处理::RefundRoute::Invoice:
        return kInvoiceWords;
    case frm押金退款处理::RefundRoute::PlainReceipt:
        return kPlainReceiptWords;
    case frm押金退款处理::RefundRoute::WithoutPenalty:
        break;
    }
    return kWithoutPenaltyWords;
}

// After a failure that passes once the network or the database is back.
QString whenBack(const RouteWords& w) {
    return QStringLiteral("请待网络或数据库服务器恢复后再按") + w.command +
           QStringLiteral("：将先查明并记录该作废发票，") + w.then + QStringLiteral("。");
}

// A read of the refund's invoice business failed: a failed read is no answer, and nothing is recorded
// until it can be read. False, for the caller to return.
bool tellReadFailed(const invoicing::InvoiceBusiness& b, const RouteWords& w, const QString& error,
                    const QString& wayOn) {
    tell(b.shown() + QStringLiteral("的开票记录读取失败，") + w.stopped + kCrLf + error + kCrLf + kCrLf + wayOn,
         ui::Icon::Critical);
    return false;
}

// The refund's last invoice that the server voided and whose voided paper no receipt records (the program
// ended before it was recorded, or its recording failed) is recorded now, before anything else is issued or
// recorded; when its number has no free receipt row, the operator is told the number and what to do. False
// when nothing more may happen now (the operator has been told why).
bool recordLeftOverVoid(const frm押金退款处理& screen, const invoicing::InvoiceBusiness& b,
                        const invoicing::BusinessRequest& last, const RouteWords& after) {
    std::optional<invoicing::InvoiceReceiptRow> row;
    try {
        if (invoicing::InvoicePaperVoidedFor(last.invoiceCode, last.invoiceNo, b.depositReceiptNo))
            return true;
        row = invoicing::FindFreeInvoiceReceipt(last.invoiceNo, last.stockInNo);
    } catch (const data::DbError& e) {
        return tellReadFailed(b, after, invoicing::BusinessErrorText(e), whenBack(after));
    }
    const QString invoice = invoiceNamed(last.invoiceCode, last.invoiceNo);
    const QString earlier =
        b.shown() + QStringLiteral("此前开具的") + invoice + QStringLiteral("已在税控服务器作废，但");
    const QString book = row ? row->stockInNo : last.stockInNo;
    refund::PenaltyResult result{refund::PenaltyOutcome::NumberTaken, {}};
    refund::PenaltyRecording r = screen.PenaltyRecordingOfPanel();
    bool sentContent = false;
    if (row) {
        r.stockInNo = row->stockInNo;
        r.receiptNo = last.invoiceNo;
        r.receiptId = row->id;
        r.invoiceCode = last.invoiceCode;
        sentContent = takeSentContent(r, last.requestText);
        // Without the content the invoice was issued with, only penalty lines on the panel can stand for it:
        // a paper without lines would record the voided invoice with a zero amount.
        if (!sentContent && !refund::holdsPenaltyLine(r)) {
            tell(earlier +
                     QStringLiteral("该发票开具时的内容无法读取，本画面也没有违约金内容可代替，无法记录为作废票据，") +
                     after.stopped + kCrLf + kCrLf + after.withoutContent,
                 ui::Icon::Exclamation);
            return false;
        }
        result = refund::recordVoidedPaperInvoice(r);
        // A commit whose answer was lost is told as what a new connection found; the route goes on only once
        // the voided paper is known to be recorded.
        if (result.commitUnanswered) {
            if (after.issuesInvoice)
                return refund::reportVoidedPaperInvoiceResult(result, r);
            return refund::reportVoidedPaperInvoiceResult(
                result, r,
                {after.goesOn, after.stopped + kCrLf + QStringLiteral("再按") + after.command +
                                   QStringLiteral("时将先查明并记录该作废发票，") + after.then + QStringLiteral("。")});
        }
    }
    switch (result.outcome) {
    case refund::PenaltyOutcome::Recorded:
        tell(earlier + QStringLiteral("作废发票没有记录到票据中，现已") +
                 (sentContent ? QStringLiteral("按该发票开具时的内容")
                              : QStringLiteral("按本画面的违约金内容（该发票开具时的内容无法读取，请核对）")) +
                 QStringLiteral("记录为作废票据（票据簿 ") + book + QStringLiteral("）。") + kCrLf + after.goesOn,
             ui::Icon::Information);
        return true;
    case refund::PenaltyOutcome::NumberTaken:
    case refund::PenaltyOutcome::AlreadyRefunded:
        tell(
            earlier +
                (book.isEmpty() ? QStringLiteral("票据中") : QStringLiteral("票据簿 ") + book + QStringLiteral(" 中")) +
                QStringLiteral("没有该号码的空白票据，无法记录为作废票据！") + kCrLf +
                QStringLiteral("请记下该发票号码，并与系统管理员联系在票据中补记该作废发票。") + kCrLf + kCrLf +
                after.goesOnAnyway,
            ui::Icon::Exclamation);
        return true;
    default:
        break;
    }
    // The database refused the voided paper: it refuses it again until someone looks at the row, so the
    // operator is told what the administrator is to check, not to wait.
    const QString way =
        result.connectionLost
            ? whenBack(after)
            : QStringLiteral("再次操作仍会被拒绝：请记下该发票号码，请系统管理员按上述错误描述检查票据簿 ") + book +
                  QStringLiteral(" 中号码 ") + last.invoiceNo +
                  QStringLiteral(" 的票据记录及其明细能否写入（列的长度与约束、触发器、权限），排除后再按") +
                  after.command + QStringLiteral("。");
    tell(earlier + QStringLiteral("作废票据没有能够记录，") + after.stopped + kCrLf + QStringLiteral("错误描述：") +
             result.error + kCrLf + kCrLf + way,
         ui::Icon::Critical);
    return false;
}

// The refund's invoice stands issued on the server, or may (its request went unanswered), and no receipt
// records it: the refund is not recorded without it, or the penalty would be billed twice.
void refusedForIssuedInvoice(const invoicing::InvoiceBusiness& b, const invoicing::BusinessRequest& last,
                             frm押金退款处理::RefundRoute route, const QString& serverSaid = {}) {
    const QString head =
        last.pending() ? b.shown() + QStringLiteral("此前以发票请求流水号【") + last.serial +
                             QStringLiteral("】提交的开票请求没有得到税控服务器的答复，税控服务器可能已开具发票，")
                       : b.shown() + QStringLiteral("此前开具的") + invoiceNamed(last.invoiceCode, last.invoiceNo) +
                             QStringLiteral("已在税控服务器开具，尚未记录到票据中，");
    const QString takeUp = last.pending() ? QStringLiteral("将以同一流水号向税控服务器取回该发票，不会重复开具")
                                          : QStringLiteral("将使用该发票记录违约金和退款，不会重复开具");
    // 票据打印 takes the invoice up only for the penalty it was issued for; for any other the invoicing
    // screen offers nothing but its void.
    const QString asIssued = QStringLiteral("按该发票开具时的内容（发票类型、购方、项目和金额）");
    const QString otherwise =
        QStringLiteral("；内容与该发票不同时，开票画面只能先【发票作废】该发票，再开具新的发票；") + kCrLf;
    const QString way =
        route == frm押金退款处理::RefundRoute::PlainReceipt
            ? QStringLiteral("违约金照开增值税发票：请将票据类型改选为增值税发票，") + asIssued +
                  QStringLiteral("输入违约金，再按【票据打印】，") + takeUp + otherwise +
                  QStringLiteral("违约金不应开具发票：同样按【票据打印】，在开票画面中先【发票作废】该发票，") +
                  QStringLiteral("再改选普通票据【确定收款】。")
            : QStringLiteral("违约金照收：请") + asIssued +
                  QStringLiteral("重新输入违约金并【确定退款】，再按【票据打印】，") + takeUp + otherwise +
                  QStringLiteral("不收违约金：同样输入违约金后按【票据打印】，在开票画面中先【发票作废】该发票，") +
                  QStringLiteral("再做无违约金退款。");
    tell(head + QStringLiteral("本次押金退款没有保存！") +
             (serverSaid.isEmpty() ? QString()
                                   : kCrLf + QStringLiteral("该发票的作废请求被税控服务器拒绝：【") + serverSaid +
                                         QStringLiteral("】")) +
             kCrLf + kCrLf + way,
         ui::Icon::Exclamation);
}

} // namespace

bool frm押金退款处理::SettleRefundInvoiceFirst(invoicing::BusinessClaim& claim, RefundRoute route) {
    const invoicing::InvoiceBusiness business{Text6[0]->text(), Text6[1]->text()};
    const RouteWords& words = wordsOf(route);
    if (!claim.take())
        return false;
    // Without the module's table no invoice was ever issued here: a refund without one goes on.
    if (!claim.held())
        return true;
    const auto readFailed = [&](const QString& error) {
        return tellReadFailed(business, words, error,
                              QStringLiteral("请待网络或数据库服务器恢复后再按") + words.command + QStringLiteral("。"));
    };
    // The panel may be older than another terminal's refund of the same receipt (its 确定收款 or 确定退款,
    // before this one took the claim): no invoice is issued for a deposit refunded without it. Read as the
    // recording reads it, under the claim, so that nobody refunds it between here and the recording.
    if (route == RefundRoute::Invoice) {
        try {
            if (data::depositReceiptRefunded(business.depositStockInNo, business.depositReceiptNo)) {
                info(QStringLiteral("押金票据 %1 %2 已由其他操作员退款，本次没有开具发票，也没有保存任何内容！")
                         .arg(business.depositStockInNo, business.depositReceiptNo));
                SSTab1->setEnabled(false);
                RefreshPayerList();
                return false;
            }
        } catch (const data::DbError& e) {
            return readFailed(errorText(e));
        }
    }
    std::optional<invoicing::BusinessRequest> last;
    try {
        last = invoicing::ReadBusinessRequest(business);
    } catch (const data::DbError& e) {
        return readFailed(invoicing::BusinessErrorText(e));
    }
    if (!last)
        return true;
    // 票据打印 hands an issued or pending invoice to the invoicing screen, which takes it up or voids it.
    if (route != RefundRoute::Invoice && (last->pending() || last->issued())) {
        if (last->pending()) {
            refusedForIssuedInvoice(business, *last, route);
            return false;
        }
        try {
            // Recorded with this refund, the deposit receipt is refunded already and the recording says so;
            // its paper recorded as voided, the server voided it.
            if (invoicing::InvoiceRecordedFor(business, last->serial, last->invoiceNo) ||
                invoicing::InvoicePaperVoidedFor(last->invoiceCode, last->invoiceNo, business.depositReceiptNo))
                return true;
        } catch (const data::DbError& e) {
            return readFailed(errorText(e));
        }
        if (!last->voidSent) {
            refusedForIssuedInvoice(business, *last, route);
            return false;
        }
        // The void was sent and never confirmed: the server is asked, by the same void again.
        const invoicing::SentVoidCheck check = invoicing::ConfirmSentVoid(business, *last, Combo3->currentText());
        if (check.answer == invoicing::SentVoidAnswer::Refused) {
            refusedForIssuedInvoice(business, *last, route, check.why);
            return false;
        }
        if (check.answer == invoicing::SentVoidAnswer::NoAnswer) {
            // A cause that does not pass by itself comes back at every press until the administrator has
            // put it right: the operator is told what that is, not to wait.
            const QString next = words.command + QStringLiteral("：将先核对该发票的作废并记录其作废票据，") +
                                 words.then + QStringLiteral("。");
            tell(business.shown() + QStringLiteral("此前开具的") + invoiceNamed(last->invoiceCode, last->invoiceNo) +
                     QStringLiteral("已提交作废，但作废结果没有记录，向税控服务器核对也没有得到确认，") +
                     words.stopped + kCrLf + QStringLiteral("【") + check.why + QStringLiteral("】") + kCrLf + kCrLf +
                     (check.toFix.isEmpty() ? (check.databaseFailed ? QStringLiteral("请待网络或数据库服务器恢复后再按")
                                                                    : QStringLiteral("请在税控服务器恢复后再按")) +
                                                  next
                                            : QStringLiteral("该问题不会自行消除，再次操作仍会失败：请系统管理员") +
                                                  check.toFix + QStringLiteral("，排除后再按") + next),
                 ui::Icon::Critical);
            return false;
        }
        last->voided = true;
    }
    if (!last->voided || last->invoiceNo.trimmed().isEmpty())
        return true;
    return recordLeftOverVoid(*this, business, *last, words);
}

invoicing::PenaltyInvoiceRequest frm押金退款处理::PenaltyInvoiceRequestOfPanel() const {
    namespace col = refund::penaltycol;
    invoicing::PenaltyInvoiceRequest r;
    r.InvoiceTypeName = data::splitTypeText(Combo2->currentText()).name;
    r.IssueDate = DTPicker1->Value().toString(QStringLiteral("yyyy-MM-dd"));
    r.CollectorName = Combo6->currentText();
    r.ReviewerName.clear();
    r.IssuerName = Combo3->currentText();
    r.Remark = Text5[4]->text();
    r.IssueKind = QStringLiteral("正数票开具");
    r.ReversedInvoice.clear();
    r.BuyerName = Text5[0]->text();
    r.BuyerTaxId = Text5[1]->text();
    r.BuyerAddressPhone = Text5[2]->text();
    r.BuyerBankAccount = Text5[3]->text();
    // The request's totals are those of its lines, as the invoice's are, never a totals box.
    for (int row = 1; row < MSFlexGrid2->Rows(); ++row) {
        const auto cell = [&](int c) { return MSFlexGrid2->TextMatrix(row, c); };
        r.Items.push_back({cell(col::TaxItemName), cell(col::Summary), cell(col::Unit), cell(col::Quantity),
                           cell(col::UnitPriceExTax), cell(col::AmountExTax), cell(col::TaxRate), cell(col::Tax),
                           cell(col::TaxItemCode)});
    }
    const refund::PenaltyTotals totals = refund::penaltyTotalsOf(*MSFlexGrid2);
    r.TotalWithTax = totals.amount;
    r.TotalAmount = totals.income;
    r.TotalTax = totals.tax;
    r.OfficeCode = loadedPayer.officeCode;
    r.Business = {Text6[0]->text(), Text6[1]->text()};
    return r;
}

void frm押金退款处理::Command8_Click() {
    namespace col = refund::penaltycol;
    const int lines = MSFlexGrid2->Rows() - 1;
    if (lines < 1)
        return;
    for (int row = 1; row <= lines; ++row) {
        if (core::Money::parse(MSFlexGrid2->TextMatrix(row, col::TaxRate)).isZero()) {
            info(QStringLiteral("存在违约金收费项目的税率没有设置！请先完成设置！"));
            MSFlexGrid2->setRow(row);
            MSFlexGrid2->setCol(0);
            MSFlexGrid2_Click();
            return;
        }
    }
    if (core::Money::parse(Text5[7]->text()).isZero()) {
        info(QStringLiteral("发票增值税额不能为零！"));
        return;
    }
    if (Combo2->currentIndex() < 0) {
        info(QStringLiteral("请选择打印票据类型！"));
        Combo2->setFocus();
        return;
    }
    if (ui::msgBox(QStringLiteral("您确定要打印票据吗？"), ui::Buttons::YesNo, ui::Icon::Question, kTitle) != ui::Answer::Yes)
        return;
    const QString type = Combo2->currentText();
    if (!data::isVatTypeText(type)) {
        info(QStringLiteral("票据打印仅提供增值税发票打印！") + kCrLf + kCrLf + QStringLiteral("您选择的不是增值税类型的票据！"));
        return;
    }
    struct BuyerField {
        int box;
        QString message;
    };
    std::vector<BuyerField> required;
    if (type.contains(QStringLiteral("专用发票"))) {
        required = {{0, QStringLiteral("增值税专用发票必须填写购货人名称！")},
                    {1, QStringLiteral("增值税专用发票必须填写购货人纳税识别号！")},
                    {2, QStringLiteral("增值税专用发票必须填写购货人地址电话！")},
                    {3, QStringLiteral("增值税专用发票必须填写购货人银行及账号！")}};
    } else if (type.contains(QStringLiteral("普通发票"))) {
        required = {{0, QStringLiteral("增值税普通发票必须填写购货人名称！")}};
    }
    for (const BuyerField& f : required) {
        if (Text5[f.box]->text().trimmed().isEmpty()) {
            info(f.message);
            Text5[f.box]->setFocus();
            return;
        }
    }
    // The invoice has eight item lines; a ninth would be dropped from the invoice yet recorded.
    if (lines > invoicing::kMaxInvoiceLines) {
        info(QStringLiteral("增值税发票最多开具8行项目！"));
        return;
    }

    // One terminal at a time invoices this refund, from here until what comes back is recorded: its
    // invoice is issued once and recorded once. Other refunds go ahead meanwhile.
    const invoicing::PenaltyInvoiceRequest request = PenaltyInvoiceRequestOfPanel();
    invoicing::BusinessClaim claim(request.Business);
    if (!SettleRefundInvoiceFirst(claim, RefundRoute::Invoice))
        return;

    frm百旺增值税发票打印 screen;
    screen.WriteRequest(request);
    ui::setTag(screen, invoicing::kPenaltyInvoicePurpose);
    screen.ResultControl = Command8;

    ui::setTag(*Command8, QString());
    Command8->setEnabled(false);
    Combo5->clear();
    Combo8->clear();
    receiptIdentity.clear();

    ui::host().runModal(screen);

    const QString result = ui::tagOf(*Command8);
    if (result.isEmpty()) {
        info(QStringLiteral("您取消了增值税发票打印操作！"));
        return;
    }
    receiptIdentity = result.split(u',');
    const QString outcome = receiptIdentity.value(3);
    const bool voided = outcome == invoicing::kVoided;
    if (voided && receiptIdentity.value(0).isEmpty()) {
        // The invoicing screen found no receipt row for the voided number, or could not read it: looked up
        // once more, since a voided invoice is recorded whenever its number is in stock.
        try {
            if (const auto row = invoicing::FindFreeInvoiceReceipt(receiptIdentity.value(1))) {
                receiptIdentity[0] = row->stockInNo;
                receiptIdentity[2] = QString::number(row->id);
            }
        } catch (const data::DbError& e) {
            voidedNotYetRecorded(invoiceNamed(receiptIdentity), errorText(e));
            Command8->setEnabled(true);
            return;
        }
    }
    if (receiptIdentity.value(0).isEmpty()) {
        // No receipt row took the invoice: nothing can be recorded on it, and the panel stays for the
        // operator to see what was invoiced.
        ui::msgBox(invoiceNamed(receiptIdentity) + QStringLiteral("（") + outcome + QStringLiteral("）") +
                       QStringLiteral("没有对应的票据入库记录，本次押金退款未做任何记录！") + kCrLf +
                       QStringLiteral("请先进行发票入库及领用操作，并与系统管理员联系。"),
                   ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
        Command8->setEnabled(voided);
        return;
    }
    if (voided) {
        ui::msgBox(QStringLiteral("本次票据打印失败，请重新做【票据打印】操作！"), ui::Buttons::Ok, ui::Icon::Exclamation,
                   kTitle);
        SaveVoidedPaperInvoice();
        Command8->setEnabled(true);
        return;
    }
    if (outcome != invoicing::kPrinted) {
        ui::msgBox(invoiceNamed(receiptIdentity) + QStringLiteral("的处理结果【") + outcome +
                       QStringLiteral("】无法识别，本次押金退款未做任何记录！"),
                   ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
        return;
    }
    Combo5->addItem(receiptIdentity.value(0));
    Combo5->setCurrentIndex(0);
    Combo8->addItem(receiptIdentity.value(1), receiptIdentity.value(2).toLongLong());
    Combo8->setCurrentIndex(0);
    if (!SavePenaltyReceiptAndRefund())
        return;
    SSTab1->setEnabled(false);
    info(QStringLiteral("违约金发票打印完成，押金退款处理结束！"));
    RefreshPayerList();
}

bool frm押金退款处理::SaveVoidedPaperInvoice() {
    refund::PenaltyRecording r = PenaltyRecordingOfPanel();
    // The invoicing screen has been talking to the server for a while: start on a fresh connection. Should
    // it not open, the read below fails on it and the message says so in the program's own words.
    data::ReopenInPlace();
    const invoicing::InvoiceBusiness business{r.depositStockInNo, r.depositReceiptNo};
    std::optional<invoicing::BusinessRequest> sent;
    try {
        if (business.isSet())
            sent = invoicing::ReadBusinessRequest(business);
    } catch (const data::DbError& e) {
        voidedNotYetRecorded(invoiceNamed(r.invoiceCode, r.receiptNo), invoicing::BusinessErrorText(e));
        return false;
    }
    if (sent && sent->invoiceNo == r.receiptNo && sent->invoiceCode == r.invoiceCode) {
        takeSentContent(r, sent->requestText);
        // The server voided the invoice. Should the invoicing screen have failed to mark that on the request
        // row, it is marked now: should the paper's recording fail as well, the next 票据打印 then knows
        // the invoice voided and records its paper before anything else.
        if (!sent->voided) {
            try {
                invoicing::MarkInvoiceRequestVoid(sent->serial, core::now(), Combo3->currentText());
            } catch (const data::DbError&) {
                // Left unmarked, the next 票据打印 offers the void again, which the server answers as done.
            }
        }
    }
    return refund::reportVoidedPaperInvoiceResult(refund::recordVoidedPaperInvoice(r), r);
}
