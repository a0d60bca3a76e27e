// The invoicing screen's three commands: 发票打印 (issue and print), 发票重打 (print again) and 发票作废
// (void). Every step the operator could regret is preceded by a question, and a print is finished only
// when the operator confirms that the paper invoice came out right.

#include "invoicing/invoicing_screen.h"

#include "core/clock.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
#include "invoicing/invoicing_settings.h"
#include "invoicing/tax_messages.h"
#include "platform/tax_control_library.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/tag.h"

#include <QLineEdit>
#include <QPushButton>

using namespace invoicing;

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kCrLf = QStringLiteral("\r\n");

void runtimeError(int number, const QString& description) {
    ui::msgBox(QStringLiteral("错误代码：%1 错误描述：%2").arg(number).arg(description), ui::Buttons::Ok,
               ui::Icon::Information, kTitle);
}

bool ask(const QString& text, const QString& title = kTitle) {
    return ui::msgBox(text, ui::Buttons::YesNo, ui::Icon::Question, title) == ui::Answer::Yes;
}

QString codeAndNumber(const QString& code, const QString& number) {
    return QStringLiteral("【代码：") + code + QStringLiteral(" ， 号码：") + number + QStringLiteral("】");
}

const QString kCheckPrint = QStringLiteral("请检查发票打印是否正确？") + kCrLf +
                            QStringLiteral("如果正确，程序将继续做票据最终处理！") + kCrLf +
                            QStringLiteral("如果不正确，请选择【发票重打】或者【发票作废】操作！");

// How the reply to an issue request is read. A reply that is missing or cannot be read says nothing
// about the invoice: the server may have issued it all the same.
enum class IssueReply { Accepted, Refused, Unknown };

IssueReply readIssueReply(const TaxReply& reply, QString* why) {
    if (!reply.fault.isEmpty()) {
        *why = reply.fault;
        return IssueReply::Unknown;
    }
    if (!ReplyElement(reply.text, QStringLiteral("returnmsg"))) {
        *why = QStringLiteral("返回报文缺少<returnmsg>");
        return IssueReply::Unknown;
    }
    const ReplyVerdict said = JudgeReply(reply);
    if (!said.ok) {
        *why = said.errorText;
        return IssueReply::Refused;
    }
    // Issued, but without the number it was issued under.
    const ReplyVerdict full = JudgeReply(reply, {QStringLiteral("fpdm"), QStringLiteral("fphm")});
    if (!full.ok) {
        *why = full.errorText;
        return IssueReply::Unknown;
    }
    return IssueReply::Accepted;
}

} // namespace

// The receipt row of the invoice number: its ID and stock-in number go with the invoice. Without one
// the operator is told and nothing can be issued.
bool frm百旺增值税发票打印::takeReceiptRowOf(const QString& invoiceNo) {
    std::optional<InvoiceReceiptRow> row;
    try {
        row = FindFreeInvoiceReceipt(invoiceNo);
    } catch (const data::DbError& e) {
        runtimeError(e.number(), e.text());
        return false;
    }
    if (!row) {
        ui::msgBox(QStringLiteral("发票号码【") + invoiceNo + QStringLiteral("】") + kCrLf +
                   QStringLiteral("未做票据入库及领用处理！") + kCrLf + QStringLiteral("请先进行发票入库及领用操作！"));
        setCommands(false, false, false);
        return false;
    }
    ctx_.ReceiptId = row->id;
    ctx_.StockInNo = row->stockInNo;
    ui::setTag(*Text1[2], row->stockInNo);
    return true;
}

// The next number as the server sees it now: another terminal on the same key may have used the one
// shown at opening, and the operator must check the paper of the number that will be printed.
bool frm百旺增值税发票打印::requeryNextNumber() {
    const QString shownCode = Text1[1]->text(), shownNo = Text1[2]->text();
    InvoiceForm f = form();
    QueryNextInvoiceNumber(ctx_, f);
    applyForm(f);
    if (!Command2->isEnabled())
        return false;
    if (Text1[1]->text() == shownCode && Text1[2]->text() == shownNo)
        return true;
    return takeReceiptRowOf(Text1[2]->text());
}

void frm百旺增值税发票打印::Command2_Click() {
    ctx_.StockInNo.clear();
    hideEditors();
    if (!takeReceiptRowOf(Text1[2]->text()))
        return;
    ui::msgBox(QStringLiteral("请检查打印机是否已连接，并且电源已打开！"), ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
    if (!requeryNextNumber())
        return;
    if (!ask(QStringLiteral("请检查当前打印的发票") + kCrLf + codeAndNumber(Text1[1]->text(), Text1[2]->text()) + kCrLf +
             QStringLiteral("是否与打印机中的第一张发票号码一致？")))
        return;
    if (!ask(QStringLiteral("您确定要打印发票吗？")))
        return;
    if (!SetServerParameters(ctx_)) {
        info(ServerUnreachableText(ctx_));
        return;
    }
    InvoiceForm f = form();
    if (!SetPrintMargins(ctx_, f)) {
        info(QStringLiteral("打印页边距设置失败！请重新设置打印页边距！"));
        return;
    }
    const std::optional<QString> typeCode = IssueTypeCode(Text1[0]->text());
    if (!typeCode) {
        info(QStringLiteral("发票类型不正确！") + kCrLf + QStringLiteral("程序只支持百旺金赋增值税发票打印!"));
        return;
    }

    // A request of the department whose outcome was never learnt (on this opening or an earlier one) is
    // sent again under its own serial: an invoice issued under it comes back instead of a second one.
    bool resent = false;
    const QString request = BuildIssueRequest(ctx_, f, *typeCode, &resent);
    if (request.isEmpty())
        return;

    TaxReply reply;
    try {
        reply = SendTaxServerRequest(request);
    } catch (const platform::TaxLibraryError& e) {
        // The library could not be reached: nothing went to the server this time. A request sent before
        // under the same serial keeps its row until the server answers for it.
        runtimeError(e.number(), e.description());
        if (!resent) {
            try {
                DeleteInvoiceRequest(ctx_.RequestSerial);
            } catch (const data::DbError& d) {
                runtimeError(d.number(), d.text());
            }
        }
        return;
    }
    QString why;
    switch (readIssueReply(reply, &why)) {
    case IssueReply::Unknown:
        issueOutcomeUnknown(ShownErrorText(ctx_, why));
        return;
    case IssueReply::Refused:
        info(QStringLiteral("发票开具报文返回错误信息：") + kCrLf + QStringLiteral("【") + ShownErrorText(ctx_, why) +
             QStringLiteral("】") + kCrLf + kCrLf + QStringLiteral("发票【") + Text1[2]->text() +
             QStringLiteral("】开具失败！"));
        try {
            DeleteInvoiceRequest(ctx_.RequestSerial);
        } catch (const data::DbError& e) {
            runtimeError(e.number(), e.text());
        }
        pendingSerial_.clear();
        return;
    case IssueReply::Accepted:
        break;
    }
    pendingSerial_.clear();
    issueAccepted(*typeCode, reply.text, resent);
}

void frm百旺增值税发票打印::issueOutcomeUnknown(const QString& why) {
    pendingSerial_ = ctx_.RequestSerial;
    info(QStringLiteral("发票开具报文没有返回可识别的结果：") + kCrLf + QStringLiteral("【") + why + QStringLiteral("】") +
         kCrLf + kCrLf + QStringLiteral("发票【") + Text1[2]->text() + QStringLiteral("】是否已开具无法确定！") + kCrLf +
         QStringLiteral("发票请求流水号【") + pendingSerial_ + QStringLiteral("】已保留，") +
         QStringLiteral("再次【发票打印】时将以同一流水号重新提交，不会重复开具发票。"));
    // Another attempt only once the server answers again; the number it now shows is the one to check.
    InvoiceForm f = form();
    QueryNextInvoiceNumber(ctx_, f);
    applyForm(f);
}

void frm百旺增值税发票打印::issueAccepted(const QString& typeCode, const QString& reply, bool resent) {
    const QString shownCode = Text1[1]->text(), shownNo = Text1[2]->text();
    ParseIssuedNumber(ctx_, reply);
    issuedOpen_ = true;
    bool haveRow = true;
    if (ctx_.InvoiceCode != shownCode || ctx_.InvoiceNo != shownNo) {
        // The server issued another number than the one shown: under a serial sent again, the invoice it
        // had issued before; otherwise another terminal on the same key took the number shown. From here
        // on every message, request and the result name the invoice the server actually issued.
        const QString why = resent ? QStringLiteral("（以原发票请求流水号【") + ctx_.RequestSerial +
                                         QStringLiteral("】重新提交，返回的是该流水号开具的发票，没有重复开具）")
                                   : QStringLiteral("（同一税控钥匙的其他开票终端可能已使用了该号码）");
        info(QStringLiteral("税控服务器实际开具的发票与画面显示的发票不一致：") + kCrLf + QStringLiteral("画面显示：") +
             codeAndNumber(shownCode, shownNo) + kCrLf + QStringLiteral("实际开具：") +
             codeAndNumber(ctx_.InvoiceCode, ctx_.InvoiceNo) + kCrLf + why + kCrLf + kCrLf +
             QStringLiteral("请将号码为【") + ctx_.InvoiceNo + QStringLiteral("】的发票放入打印机！"));
        Text1[1]->setText(ctx_.InvoiceCode);
        Text1[2]->setText(ctx_.InvoiceNo);
        ctx_.StockInNo.clear();
        ctx_.ReceiptId = 0;
        ui::setTag(*Text1[2], QString());
        std::optional<InvoiceReceiptRow> row;
        try {
            row = FindFreeInvoiceReceipt(ctx_.InvoiceNo);
        } catch (const data::DbError& e) {
            runtimeError(e.number(), e.text());
        }
        if (row) {
            ctx_.ReceiptId = row->id;
            ctx_.StockInNo = row->stockInNo;
            ui::setTag(*Text1[2], row->stockInNo);
        } else {
            haveRow = false;
        }
    }

    const InvoiceForm f = form();
    try {
        IssuedRequest r;
        r.serial = ctx_.RequestSerial;
        r.requestedAt = core::now();
        r.stockInNo = ctx_.StockInNo;
        r.invoiceCode = ctx_.InvoiceCode;
        r.invoiceNo = ctx_.InvoiceNo;
        r.issueKind = f.Text1[9];
        if (f.Text1[9] == QStringLiteral("负数票开具")) {
            const qsizetype bar = f.Text1Tag9.indexOf(u'|');
            r.reversedCode = bar < 0 ? f.Text1Tag9 : f.Text1Tag9.left(bar);
            r.reversedNo = bar < 0 ? QString() : f.Text1Tag9.mid(bar + 1);
        } else {
            r.reversedCode = data::nullText();
            r.reversedNo = data::nullText();
        }
        r.buyerName = f.MSFlexGrid1[0];
        r.buyerTaxId = f.MSFlexGrid1[1];
        r.buyerAddressPhone = f.MSFlexGrid1[2];
        r.buyerBankAccount = f.MSFlexGrid1[3];
        r.totalAmount = f.itemCell(9, 5);
        r.totalTax = f.itemCell(9, 7);
        CompleteInvoiceRequest(r);
    } catch (const data::DbError& e) {
        runtimeError(e.number(), e.text());
    }
    try {
        if (!InvoiceTitleExists(f.MSFlexGrid1[1]))
            AddIssuedBuyerTitle(f.MSFlexGrid1[0], f.MSFlexGrid1[1], f.MSFlexGrid1[2], f.MSFlexGrid1[3]);
    } catch (const data::DbError& e) {
        runtimeError(e.number(), e.text());
    }

    if (!haveRow) {
        info(QStringLiteral("发票号码【") + ctx_.InvoiceNo + QStringLiteral("】") + kCrLf +
             QStringLiteral("未做票据入库及领用处理！") + kCrLf + kCrLf +
             QStringLiteral("该发票已在税控服务器开具，但无法记录到票据中，请使用【发票作废】作废该发票！"));
        setCommands(false, false, true);
        return;
    }
    printIssued(typeCode);
}

// Prints the issued invoice (issue or reprint); a confirmed print hands back the result and closes.
void frm百旺增值税发票打印::printIssued(const QString& typeCode) {
    ReplyVerdict verdict;
    try {
        verdict = JudgeReply(SendTaxServerRequest(BuildPrintRequest(ctx_, typeCode, ctx_.InvoiceCode, ctx_.InvoiceNo)));
    } catch (const platform::TaxLibraryError& e) {
        runtimeError(e.number(), e.description());
        setCommands(false, true, true);
        return;
    }
    if (!verdict.ok) {
        info(QStringLiteral("发票打印报文返回错误信息：") + kCrLf + QStringLiteral("【") +
             ShownErrorText(ctx_, verdict.errorText) + QStringLiteral("】") + kCrLf + kCrLf + QStringLiteral("发票【") +
             Text1[2]->text() + QStringLiteral("】打印失败！") + kCrLf +
             QStringLiteral("请选择【发票重打】或者【发票作废】操作！"));
        setCommands(false, true, true);
        return;
    }
    if (!ask(kCheckPrint, QString())) {
        setCommands(false, true, true);
        return;
    }
    ctx_.StockInNo = ui::tagOf(*Text1[2]);
    issuedOpen_ = false;
    writeResult(kPrinted);
    closeScreen();
}

void frm百旺增值税发票打印::Command3_Click() {
    if (!ask(QStringLiteral("【发票重打】说明：") + kCrLf +
             QStringLiteral("重新打印发票是指在【发票打印】过程中出现打印机等故障") + kCrLf +
             QStringLiteral("但是与发票号码对应的纸质发票是完好的，") + kCrLf +
             QStringLiteral("这种情况下可以使用【发票重打】，否则使用【发票作废】！") + kCrLf + kCrLf +
             QStringLiteral("您确定要重新打印发票吗？")))
        return;
    const std::optional<QString> typeCode = IssueTypeCode(Text1[0]->text());
    if (!typeCode) {
        info(QStringLiteral("发票类型不正确！"));
        return;
    }
    printIssued(*typeCode);
}

void frm百旺增值税发票打印::Command8_Click() {
    if (!ask(QStringLiteral("【发票作废】说明：") + kCrLf + QStringLiteral("发票作废是指在【发票打印】过程中出现卡纸等故障，") +
             kCrLf + QStringLiteral("导致当前发票号码的纸质发票打印作废！") + kCrLf +
             QStringLiteral("这种情况下可以使用【发票作废】，否则使用【发票重打】！") + kCrLf + kCrLf +
             QStringLiteral("您确定要作废当前发票吗？")))
        return;
    const std::optional<QString> typeCode = IssueTypeCode(Text1[0]->text());
    if (!typeCode) {
        info(QStringLiteral("发票类型不正确！"));
        return;
    }
    const QString shown = codeAndNumber(Text1[1]->text(), Text1[2]->text());
    if (!ask(QStringLiteral("当前已开具发票：") + kCrLf + shown + kCrLf + kCrLf +
             QStringLiteral("您确定要作废当前已开具的发票吗？")))
        return;
    ReplyVerdict verdict;
    try {
        verdict = JudgeReply(
            SendTaxServerRequest(BuildVoidRequest(ctx_, form(), *typeCode, ctx_.InvoiceCode, ctx_.InvoiceNo)));
    } catch (const platform::TaxLibraryError& e) {
        runtimeError(e.number(), e.description());
        return;
    }
    if (!verdict.ok) {
        info(QStringLiteral("发票作废报文返回错误信息：") + kCrLf + QStringLiteral("【") +
             ShownErrorText(ctx_, verdict.errorText) + QStringLiteral("】") + kCrLf + kCrLf +
             QStringLiteral("当前已开具发票：") + kCrLf + shown + QStringLiteral("作废失败！") + kCrLf +
             QStringLiteral("请重新操作！"));
        Command2->setEnabled(false);
        Command3->setEnabled(false);
        return;
    }
    info(QStringLiteral("当前已开具发票：") + kCrLf + shown + QStringLiteral("已作废成功！"));
    issuedOpen_ = false;
    ctx_.StockInNo = ui::tagOf(*Text1[2]);
    try {
        MarkInvoiceRequestVoid(ctx_.RequestSerial, core::now(), Text1[6]->text());
    } catch (const data::DbError& e) {
        runtimeError(e.number(), e.text());
    }
    writeResult(kVoided);
    closeScreen();
}
