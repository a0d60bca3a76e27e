// The refund screen's VAT path: 票据打印 hands the penalty to the tax-control invoicing screen, and what
// comes back is recorded as the penalty receipt with the refund, or as a voided paper invoice.

#include "refund/refund_screen.h"

#include "core/clock.h"
#include "core/money.h"
#include "data/connection.h"
#include "data/login_context.h"
#include "data/receipt_books.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
#include "invoicing/invoicing_screen.h"
#include "invoicing/penalty_business.h"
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
// invoice itself does not carry; without one the line is named by the invoice's own item name.
void takeSentContent(refund::PenaltyRecording& r, const QString& requestText) {
    namespace col = refund::penaltycol;
    using core::Money;
    const std::optional<invoicing::SentInvoice> sent = invoicing::ReadSentInvoice(requestText);
    if (!sent)
        return;
    std::vector<const refund::PenaltyLine *> asked;
    for (const refund::PenaltyLine& l : r.lines)
        if (!l.cells[col::TaxItemName].isEmpty())
            asked.push_back(&l);
    bool same = asked.size() == sent->lines.size() && sent->buyer[0] == r.buyerName && sent->buyer[1] == r.buyerTaxId &&
                sent->buyer[2] == r.buyerAddress && sent->buyer[3] == r.buyerAccount;
    for (size_t i = 0; same && i < asked.size(); ++i)
        same = sameLine(sent->lines[i], asked[i]->cells);
    if (same)
        return;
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
}

// The voided paper could not be recorded for want of a read: nothing is recorded, and the refund's next
// 票据打印 records it before it issues anything.
void voidedNotYetRecorded(const QString& invoice, const QString& why) {
    tell(invoice + QStringLiteral("已在税控服务器作废，但读取记录作废票据所需的资料失败，本次未做任何记录！") + kCrLf +
             why + kCrLf + kCrLf + QStringLiteral("再次对该笔押金退款【票据打印】时将先记录该作废发票。"),
         ui::Icon::Critical);
}

QString errorText(const data::DbError& e) {
    return QStringLiteral("错误代码：%1 错误描述：%2").arg(e.number()).arg(e.text());
}

// What the recording of a left-over voided invoice is followed by: a new invoice (票据打印), or a refund
// recorded without one.
struct AfterLeftOverVoid {
    QString goesOn;       // after it was recorded
    QString goesOnAnyway; // after it could not be, for want of a free receipt row
    QString stopped;      // nothing more happens now
    QString tryAgain;     // what the operator does next
    QString tryLater;     // the same when nothing could be read
};

const AfterLeftOverVoid kThenInvoice{QStringLiteral("接着为本次押金退款开具新的发票。"),
                                     QStringLiteral("本次将继续开具新的发票。"),
                                     QStringLiteral("本次没有开具新的发票！"),
                                     QStringLiteral("请稍后重新【票据打印】：将先查明并记录该作废发票，再开具新的发票。"),
                                     QStringLiteral("请稍后重新【票据打印】。")};
const AfterLeftOverVoid kThenRefund{QStringLiteral("接着记录本次押金退款。"),
                                    QStringLiteral("本次将继续记录押金退款。"),
                                    QStringLiteral("本次押金退款没有保存！"),
                                    QStringLiteral("请稍后重新退款：将先查明并记录该作废发票，再记录押金退款。"),
                                    QStringLiteral("请稍后重新退款。")};

// The refund's last invoice that the server voided and whose voided paper no receipt records (the program
// ended before it was recorded, or its recording failed) is recorded now, before anything else is issued;
// when its number has no free receipt row, the operator is told the number and what to do. False when
// nothing more may happen now (the operator has been told why).
bool recordLeftOverVoid(const frm押金退款处理& screen, const invoicing::InvoiceBusiness& b,
                        const AfterLeftOverVoid& after = kThenInvoice) {
    std::optional<invoicing::BusinessRequest> last;
    std::optional<invoicing::InvoiceReceiptRow> row;
    try {
        last = invoicing::ReadBusinessRequest(b);
        if (!last || !last->voided || last->invoiceNo.trimmed().isEmpty() ||
            invoicing::InvoicePaperVoidedFor(last->invoiceCode, last->invoiceNo, b.depositReceiptNo))
            return true;
        row = invoicing::FindFreeInvoiceReceipt(last->invoiceNo, last->stockInNo);
    } catch (const data::DbError& e) {
        tell(b.shown() + QStringLiteral("的开票记录读取失败，") + after.stopped + kCrLf +
                 invoicing::BusinessErrorText(e) + kCrLf + kCrLf + after.tryLater,
             ui::Icon::Critical);
        return false;
    }
    const QString earlier = b.shown() + QStringLiteral("此前开具的") +
                            invoiceNamed(last->invoiceCode, last->invoiceNo) + QStringLiteral("已在税控服务器作废，但");
    const QString book = row ? row->stockInNo : last->stockInNo;
    refund::PenaltyResult result{refund::PenaltyOutcome::NumberTaken, {}};
    refund::PenaltyRecording r = screen.PenaltyRecordingOfPanel();
    if (row) {
        r.stockInNo = row->stockInNo;
        r.receiptNo = last->invoiceNo;
        r.receiptId = row->id;
        r.invoiceCode = last->invoiceCode;
        takeSentContent(r, last->requestText);
        result = refund::recordVoidedPaperInvoice(r);
        // A commit whose answer was lost is told as what a new connection found; a new invoice only once the
        // voided one is known to be recorded.
        if (result.commitUnanswered)
            return refund::reportVoidedPaperInvoiceResult(result, r);
    }
    switch (result.outcome) {
    case refund::PenaltyOutcome::Recorded:
        tell(earlier + QStringLiteral("作废发票没有记录到票据中，现已按该发票开具时的内容记录为作废票据（票据簿 ") +
                 book + QStringLiteral("）。") + kCrLf + after.goesOn,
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
        tell(earlier + QStringLiteral("作废票据没有能够记录，") + after.stopped + kCrLf +
                 QStringLiteral("错误描述: ") + result.error + kCrLf + kCrLf + after.tryAgain,
             ui::Icon::Critical);
        return false;
    }
}

} // namespace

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
    if (!claim.take())
        return;
    if (!recordLeftOverVoid(*this, request.Business))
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
    // The invoicing screen has been talking to the server for a while: start on a fresh connection.
    data::ReopenConnection();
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

bool frm押金退款处理::RecordLeftOverVoidFirst() {
    const invoicing::InvoiceBusiness business{Text6[0]->text(), Text6[1]->text()};
    std::optional<invoicing::BusinessRequest> last;
    try {
        last = invoicing::ReadBusinessRequest(business);
    } catch (const data::DbError& e) {
        // Without the module's table no invoice was ever issued here, so none can have been voided.
        if (invoicing::ModuleTableMissing(e))
            return true;
        tell(business.shown() + QStringLiteral("的开票记录读取失败，") + kThenRefund.stopped + kCrLf +
                 invoicing::BusinessErrorText(e) + kCrLf + kCrLf + kThenRefund.tryLater,
             ui::Icon::Critical);
        return false;
    }
    if (!last || !last->voided)
        return true;
    // Recorded under the claim, as 票据打印 records it, so that two terminals do not both take its number.
    invoicing::BusinessClaim claim(business);
    if (!claim.take())
        return false;
    return recordLeftOverVoid(*this, business, kThenRefund);
}
