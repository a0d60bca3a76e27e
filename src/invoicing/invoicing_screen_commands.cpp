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
    ui::msgBox(RunTimeErrorText(number, description), ui::Buttons::Ok, ui::Icon::Information, kTitle);
}

bool ask(const QString& text, const QString& title = kTitle) {
    return ui::msgBox(text, ui::Buttons::YesNo, ui::Icon::Question, title) == ui::Answer::Yes;
}

QString codeAndNumber(const QString& code, const QString& number) {
    return QStringLiteral("【代码：") + code + QStringLiteral(" ， 号码：") + number + QStringLiteral("】");
}

const QString kLeaveUnvoided = QStringLiteral("不作废而退出，本次不记录该发票；");

// What the next 票据打印 of the refund does with an invoice kept unvoided, in the words 取消打印 uses.
const QString kContentDiffers = kLeaveUnvoided +
                                QStringLiteral("再次对该笔押金退款【票据打印】时，只要发票内容仍与该发票") +
                                QStringLiteral("不同，仍须先作废该发票，才能开具新发票。");
const QString kNotInStock = kLeaveUnvoided +
                            QStringLiteral("再次对该笔押金退款【票据打印】时，如该号码已做票据入库及领用，") +
                            QStringLiteral("将使用该发票，不会重复开具；否则仍须先作废该发票。");

// The invoice's void was sent before and never confirmed: it is not used again, whatever its content.
const QString kVoidSentNext = kLeaveUnvoided + QStringLiteral("该发票已提交过作废，再次对该笔押金退款【票据打印】时") +
                              QStringLiteral("仍须先作废该发票，才能开具新发票。");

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

// The receipt row of an invoice number for the result of a void, or none when there is none or it cannot be
// read: the refund then looks the row up again itself before it records the voided paper.
std::optional<InvoiceReceiptRow> FindFreeInvoiceReceiptQuietly(const QString& invoiceNo) {
    try {
        return FindFreeInvoiceReceipt(invoiceNo);
    } catch (const data::DbError&) {
        return std::nullopt;
    }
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
bool frm百旺增值税发票打印::requeryNextNumber(bool needRow) {
    const QString shownCode = Text1[1]->text(), shownNo = Text1[2]->text();
    InvoiceForm f = form();
    QueryNextInvoiceNumber(ctx_, f);
    applyForm(f);
    if (!Command2->isEnabled())
        return false;
    if (!needRow || (Text1[1]->text() == shownCode && Text1[2]->text() == shownNo))
        return true;
    return takeReceiptRowOf(Text1[2]->text());
}

void frm百旺增值税发票打印::Command2_Click() {
    ctx_.StockInNo.clear();
    keptNext_.clear();
    hideEditors();
    // A request of unknown outcome sent again is answered with the invoice issued under it, if any, not
    // with the next number: that number's paper is looked up once the server has answered.
    bool resuming = false;
    if (business_.isSet()) {
        // The refund's invoice may stand issued already (the program ended after the issue, or its
        // recording failed): that one is used, never a second one issued.
        std::optional<BusinessRequest> prior;
        try {
            prior = ReadBusinessRequest(business_);
        } catch (const data::DbError& e) {
            info(BusinessErrorText(e));
            return;
        }
        if (prior && prior->issued() && takeUpIssued(*prior))
            return;
        resuming = prior && prior->pending() && !prior->requestText.isEmpty();
    }
    if (!resuming && !takeReceiptRowOf(Text1[2]->text()))
        return;
    ui::msgBox(QStringLiteral("请检查打印机是否已连接，并且电源已打开！"), ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
    if (!requeryNextNumber(!resuming))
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

    // The refund's request whose outcome was never learnt (on this opening or an earlier one) is sent again
    // under its own serial: an invoice issued under it comes back instead of a second one.
    IssueRequestKind kind = IssueRequestKind::New;
    QString request;
    if (!business_.isSet() && !pendingSerial_.isEmpty()) {
        // No refund keeps the request beyond this opening; on it, the request goes out again as it was.
        ctx_.RequestSerial = pendingSerial_;
        request = pendingText_;
        kind = SameInvoiceContent(request, BuildIssueRequestText(ctx_, f, *typeCode)) ? IssueRequestKind::Resent
                                                                                      : IssueRequestKind::ResentEarlier;
    } else {
        request = BuildIssueRequest(ctx_, f, *typeCode, business_, &kind);
    }
    if (request.isEmpty())
        return;
    sentText_ = request;
    const bool resent = kind != IssueRequestKind::New;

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
        if (resent) {
            // A refusal of the request sent again says nothing of the first sending, which the server may
            // have issued: the serial and its tie to the refund stay until the server answers for it.
            issueOutcomeUnknown(ShownErrorText(ctx_, why), true);
            return;
        }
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
    issueAccepted(*typeCode, reply.text, kind, request);
}

void frm百旺增值税发票打印::issueOutcomeUnknown(const QString& why, bool resendRefused) {
    pendingSerial_ = ctx_.RequestSerial;
    pendingText_ = sentText_;
    pendingIssued_.clear();
    if (resendRefused)
        info(QStringLiteral("以发票请求流水号【") + pendingSerial_ + QStringLiteral("】重新提交的开票请求被税控服务器拒绝：") +
             kCrLf + QStringLiteral("【") + why + QStringLiteral("】") + kCrLf + kCrLf +
             QStringLiteral("此前以该流水号提交的开票请求是否已开具发票仍无法确定！") + kCrLf +
             QStringLiteral("发票请求流水号【") + pendingSerial_ + QStringLiteral("】已保留，") +
             QStringLiteral("排除上述问题后再次【发票打印】时将以同一流水号重新提交，不会重复开具发票；") +
             QStringLiteral("如果税控服务器一直拒绝，请记下该流水号并与系统管理员联系。"));
    else
        info(QStringLiteral("发票开具报文没有返回可识别的结果：") + kCrLf + QStringLiteral("【") + why + QStringLiteral("】") +
             kCrLf + kCrLf + QStringLiteral("发票【") + Text1[2]->text() + QStringLiteral("】是否已开具无法确定！") +
             kCrLf + QStringLiteral("发票请求流水号【") + pendingSerial_ + QStringLiteral("】已保留，") +
             QStringLiteral("再次【发票打印】时将以同一流水号重新提交，不会重复开具发票。"));
    // Another attempt only once the server answers again; the number it now shows is the one to check.
    InvoiceForm f = form();
    QueryNextInvoiceNumber(ctx_, f);
    applyForm(f);
}

void frm百旺增值税发票打印::issueAccepted(const QString& typeCode, const QString& reply, IssueRequestKind kind,
                                          const QString& sent) {
    const bool resent = kind != IssueRequestKind::New;
    const QString shownCode = Text1[1]->text(), shownNo = Text1[2]->text();
    ParseIssuedNumber(ctx_, reply);
    issuedOpen_ = true;
    bool haveRow = true;
    // The number's receipt row could not be read: whether it is in stock is not known.
    std::optional<data::DbError> rowUnread;
    const bool drifted = ctx_.InvoiceCode != shownCode || ctx_.InvoiceNo != shownNo;
    if (drifted) {
        // The server issued another number than the one shown: under a serial sent again, the invoice it
        // had issued before; otherwise another terminal on the same key took the number shown. From here
        // on every message, request and the result name the invoice the server actually issued.
        const QString why = resent ? QStringLiteral("（以原发票请求流水号【") + ctx_.RequestSerial +
                                         QStringLiteral("】重新提交，返回的是该流水号开具的发票，没有重复开具）")
                                   : QStringLiteral("（同一税控钥匙的其他开票终端可能已使用了该号码）");
        if (kind != IssueRequestKind::ResentEarlier)
            info(QStringLiteral("税控服务器实际开具的发票与画面显示的发票不一致：") + kCrLf + QStringLiteral("画面显示：") +
                 codeAndNumber(shownCode, shownNo) + kCrLf + QStringLiteral("实际开具：") +
                 codeAndNumber(ctx_.InvoiceCode, ctx_.InvoiceNo) + kCrLf + why + kCrLf + kCrLf +
                 QStringLiteral("请将号码为【") + ctx_.InvoiceNo + QStringLiteral("】的发票放入打印机！"));
        Text1[1]->setText(ctx_.InvoiceCode);
        Text1[2]->setText(ctx_.InvoiceNo);
    }
    if (drifted || resent) {
        ctx_.StockInNo.clear();
        ctx_.ReceiptId = 0;
        ui::setTag(*Text1[2], QString());
        std::optional<InvoiceReceiptRow> row;
        try {
            row = FindFreeInvoiceReceipt(ctx_.InvoiceNo);
        } catch (const data::DbError& e) {
            rowUnread = e;
        }
        if (row) {
            ctx_.ReceiptId = row->id;
            ctx_.StockInNo = row->stockInNo;
            ui::setTag(*Text1[2], row->stockInNo);
        } else {
            haveRow = false;
        }
    }

    InvoiceForm f = form();
    if (kind == IssueRequestKind::ResentEarlier) {
        // The invoice is the one the earlier request asked for: its row names that buyer and those totals.
        const auto sentValue = [&sent](const char* name) {
            return ReplyElement(sent, QString::fromLatin1(name)).value_or(QString());
        };
        f.MSFlexGrid1 = {sentValue("ghdwmc"), sentValue("ghdwsbh"), sentValue("ghdwdzdh"), sentValue("ghdwyhzh")};
        f.MSFlexGrid2[9][5] = sentValue("hjje");
        f.MSFlexGrid2[9][7] = sentValue("hjse");
    }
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
        if (!business_.isSet()) {
            runtimeError(e.number(), e.text());
        } else {
            // Nothing is printed or handed back on an invoice whose issue is not on record. The refund's
            // request stays as it was sent, so the next 发票打印 asks for it again under the same serial
            // and gets this very invoice back.
            pendingSerial_ = ctx_.RequestSerial;
            pendingText_ = sent;
            pendingIssued_ = codeAndNumber(ctx_.InvoiceCode, ctx_.InvoiceNo);
            issuedOpen_ = false;
            info(QStringLiteral("发票") + codeAndNumber(ctx_.InvoiceCode, ctx_.InvoiceNo) +
                 QStringLiteral("已在税控服务器开具，但开票记录保存失败：") + kCrLf +
                 RunTimeErrorText(e.number(), e.text()) + kCrLf + kCrLf +
                 QStringLiteral("请再次【发票打印】：将以同一发票请求流水号【") + ctx_.RequestSerial +
                 QStringLiteral("】取回该发票，不会重复开具。"));
            setCommands(true, false, false);
            return;
        }
    }
    try {
        if (!InvoiceTitleExists(f.MSFlexGrid1[1]))
            AddIssuedBuyerTitle(f.MSFlexGrid1[0], f.MSFlexGrid1[1], f.MSFlexGrid1[2], f.MSFlexGrid1[3]);
    } catch (const data::DbError& e) {
        runtimeError(e.number(), e.text());
    }

    if (kind == IssueRequestKind::ResentEarlier) {
        onlyVoidOf((business_.isSet() ? business_.shown() : QString()) + QStringLiteral("此前以发票请求流水号【") +
                       ctx_.RequestSerial + QStringLiteral("】提交的开票请求，税控服务器已开具发票") +
                       codeAndNumber(ctx_.InvoiceCode, ctx_.InvoiceNo) +
                       QStringLiteral("，但其内容（购方、项目或金额）与本次不同，不能用于本次开票。"),
                   sent, kContentDiffers);
        return;
    }
    if (rowUnread) {
        issuedButUnread(*rowUnread);
        return;
    }
    if (!haveRow) {
        if (business_.isSet()) {
            const std::optional<bool> recorded = recordedForThisRefund();
            if (!recorded) {
                issuedButUnread(std::nullopt);
                return;
            }
            if (*recorded)
                return;
        }
        info(QStringLiteral("发票号码【") + ctx_.InvoiceNo + QStringLiteral("】") + kCrLf +
             QStringLiteral("未做票据入库及领用处理！") + kCrLf + kCrLf +
             QStringLiteral("该发票已在税控服务器开具，但无法记录到票据中，请使用【发票作废】作废该发票！"));
        keptNext_ = kNotInStock;
        setCommands(false, false, true);
        return;
    }
    printIssued(typeCode);
}

// The invoice stands issued, but whether its number is in stock could not be read (`error`; nullopt when
// the operator has been shown it already): nothing is printed or voided on a guess. The refund's next
// 票据打印 takes the same invoice up again.
void frm百旺增值税发票打印::issuedButUnread(const std::optional<data::DbError>& error) {
    issuedOpen_ = false;
    info(QStringLiteral("发票") + codeAndNumber(ctx_.InvoiceCode, ctx_.InvoiceNo) +
         QStringLiteral("已在税控服务器开具，但读取该号码的票据记录失败，该发票没有打印，也没有作废。") +
         (error ? kCrLf + RunTimeErrorText(error->number(), error->text()) : QString()) + kCrLf + kCrLf +
         (business_.isSet()
              ? QStringLiteral("请稍后再次对该笔押金退款【票据打印】：将使用该发票继续处理，不会重复开具。")
              : QStringLiteral("请记下该发票号码，并与系统管理员联系。")));
    setCommands(false, false, false);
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
    // From the moment the void leaves, the refund's invoice may stand voided on the server: it is noted
    // first, so that no later opening takes the invoice up again, whatever becomes of the reply.
    if (business_.isSet()) {
        try {
            NoteVoidSent(business_, ctx_.RequestSerial, true);
        } catch (const data::DbError& e) {
            info(BusinessErrorText(e));
            return;
        }
    }
    VoidReplyReading read;
    try {
        InvoiceForm f = form();
        if (!voidAmount_.isEmpty())
            f.MSFlexGrid2[9][5] = voidAmount_;
        read = ReadVoidReply(SendTaxServerRequest(BuildVoidRequest(
            ctx_, f, voidTypeCode_.isEmpty() ? *typeCode : voidTypeCode_, ctx_.InvoiceCode, ctx_.InvoiceNo)));
    } catch (const platform::TaxLibraryError& e) {
        // Nothing went out this time; a void sent before, which may have gone through, stays noted.
        runtimeError(e.number(), e.description());
        if (!voidSentBefore_)
            clearVoidNote();
        return;
    }
    if (read.says == VoidReplySays::CannotBeVoided || read.says == VoidReplySays::NotConfirmed) {
        const bool refused = read.says == VoidReplySays::CannotBeVoided;
        // Only the server's word that the invoice cannot be voided lets it be taken up again as issued. After
        // any other failure a void sent before may have gone through: the note stays, and the refund's next
        // 票据打印 offers nothing but the void.
        if (refused) {
            clearVoidNote();
            // The invoice stands issued as before the unconfirmed void: 取消打印 says again what it said then.
            if (keptNextUnvoided_) {
                keptNext_ = *keptNextUnvoided_;
                keptNextUnvoided_.reset();
            }
        } else if (business_.isSet()) {
            if (!voidSentBefore_)
                keptNextUnvoided_ = keptNext_;
            keptNext_ = kVoidSentNext;
        }
        voidSentBefore_ = !refused;
        info(QStringLiteral("发票作废报文返回错误信息：") + kCrLf + QStringLiteral("【") +
             ShownErrorText(ctx_, read.errorText) + QStringLiteral("】") + kCrLf + kCrLf +
             QStringLiteral("当前已开具发票：") + kCrLf + shown + QStringLiteral("作废失败！") + kCrLf +
             QStringLiteral("请重新操作！") +
             (refused || !business_.isSet()
                  ? QString()
                  : kCrLf + kCrLf + QStringLiteral("税控服务器没有说明该发票不能作废，该发票是否已作废没有得到确认；") +
                        QStringLiteral("在作废得到确认之前，该发票不会用于记录违约金。")));
        Command2->setEnabled(false);
        Command3->setEnabled(false);
        return;
    }
    const bool voidedBefore = read.says == VoidReplySays::VoidedBefore;
    info(QStringLiteral("当前已开具发票：") + kCrLf + shown +
         (voidedBefore ? QStringLiteral("此前已在税控服务器作废！") : QStringLiteral("已作废成功！")));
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

// The void of the refund's invoice was refused, or never sent: the invoice stands, and may be taken up.
void frm百旺增值税发票打印::clearVoidNote() {
    if (!business_.isSet())
        return;
    try {
        NoteVoidSent(business_, ctx_.RequestSerial, false);
    } catch (const data::DbError&) {
        // Left noted, the invoice is offered for a void on the next opening, which the server settles.
    }
}

// Whether the issued invoice is already the penalty receipt of this refund (recorded on an earlier
// opening); the operator is then told so and nothing more is done with it. Nothing when it could not be
// read (the operator has been shown the error).
std::optional<bool> frm百旺增值税发票打印::recordedForThisRefund() {
    bool recorded = false;
    try {
        recorded = InvoiceRecordedFor(business_, ctx_.RequestSerial, ctx_.InvoiceNo);
    } catch (const data::DbError& e) {
        runtimeError(e.number(), e.text());
        return std::nullopt;
    }
    if (!recorded)
        return false;
    issuedOpen_ = false;
    info(QStringLiteral("发票") + codeAndNumber(ctx_.InvoiceCode, ctx_.InvoiceNo) +
         QStringLiteral("已记录为") + business_.shown() + QStringLiteral("的违约金票据，无需再开具或作废。") +
         kCrLf + QStringLiteral("请取消打印并刷新该付款人的押金票据。"));
    setCommands(false, false, false);
    return true;
}

bool frm百旺增值税发票打印::takeUpIssued(const BusinessRequest& prior) {
    const QString shownCode = Text1[1]->text(), shownNo = Text1[2]->text();
    const QString ctxCode = ctx_.InvoiceCode, ctxNo = ctx_.InvoiceNo;
    ctx_.RequestSerial = prior.serial;
    ctx_.InvoiceCode = prior.invoiceCode;
    ctx_.InvoiceNo = prior.invoiceNo;
    ctx_.ReceiptId = 0;
    Text1[1]->setText(prior.invoiceCode);
    Text1[2]->setText(prior.invoiceNo);
    ui::setTag(*Text1[2], QString());
    const std::optional<bool> recorded = recordedForThisRefund();
    if (!recorded) {
        setCommands(true, false, false);
        return true;
    }
    if (*recorded)
        return true;
    bool paperVoided = false;
    try {
        paperVoided = InvoicePaperVoidedFor(prior.invoiceCode, prior.invoiceNo, business_.depositReceiptNo);
    } catch (const data::DbError& e) {
        runtimeError(e.number(), e.text());
        setCommands(true, false, false);
        return true;
    }
    if (paperVoided) {
        // The server voided it and its paper is recorded so; only the request row missed the void. The
        // row is marked now, and the refund is invoiced anew.
        try {
            MarkInvoiceRequestVoid(prior.serial, core::now(), Text1[6]->text());
        } catch (const data::DbError& e) {
            runtimeError(e.number(), e.text());
            setCommands(true, false, false);
            return true;
        }
        ctx_.InvoiceCode = ctxCode;
        ctx_.InvoiceNo = ctxNo;
        Text1[1]->setText(shownCode);
        Text1[2]->setText(shownNo);
        return false;
    }
    issuedOpen_ = true;
    if (prior.voidSent) {
        voidSentBefore_ = true;
        onlyVoidOf(business_.shown() + QStringLiteral("此前已开具发票") +
                       codeAndNumber(prior.invoiceCode, prior.invoiceNo) + QStringLiteral("（发票请求流水号【") +
                       prior.serial + QStringLiteral("】），并已提交作废，但作废结果没有记录，该发票不能再用于开票。"),
                   prior.requestText, kVoidSentNext);
        return true;
    }
    const std::optional<QString> typeCode = IssueTypeCode(Text1[0]->text());
    if (!typeCode || !SameInvoiceContent(prior.requestText, BuildIssueRequestText(ctx_, form(), *typeCode))) {
        onlyVoidOf(business_.shown() + QStringLiteral("此前已开具发票") +
                       codeAndNumber(prior.invoiceCode, prior.invoiceNo) + QStringLiteral("（发票请求流水号【") +
                       prior.serial +
                       QStringLiteral("】），尚未记录到票据中，但其内容（发票类型、购方、项目或金额）与本次不同，") +
                       QStringLiteral("不能用于本次开票。"),
                   prior.requestText, kContentDiffers);
        return true;
    }
    std::optional<InvoiceReceiptRow> row;
    try {
        row = FindFreeInvoiceReceipt(prior.invoiceNo);
    } catch (const data::DbError& e) {
        runtimeError(e.number(), e.text());
        setCommands(true, false, false);
        return true;
    }
    if (!row) {
        info(business_.shown() + QStringLiteral("此前已开具发票") + codeAndNumber(prior.invoiceCode, prior.invoiceNo) +
             QStringLiteral("，但该号码未做票据入库及领用处理，或已被其他票据使用，无法记录到票据中！") + kCrLf + kCrLf +
             QStringLiteral("请先进行发票入库及领用操作后重新【发票打印】，或使用【发票作废】作废该发票。"));
        keptNext_ = kNotInStock;
        setCommands(true, false, true);
        return true;
    }
    ctx_.ReceiptId = row->id;
    ctx_.StockInNo = row->stockInNo;
    ui::setTag(*Text1[2], row->stockInNo);
    // Nothing goes to the server: the invoice stands issued. Whether its paper came out right only the
    // operator can tell.
    if (ask(business_.shown() + QStringLiteral("此前已开具发票") + codeAndNumber(prior.invoiceCode, prior.invoiceNo) +
            QStringLiteral("（发票请求流水号【") + prior.serial + QStringLiteral("】），但尚未记录到票据中。") + kCrLf +
            QStringLiteral("本次将使用该发票，不会重复开具。") + kCrLf + kCrLf +
            QStringLiteral("该发票的纸质发票是否已打印完好？") + kCrLf +
            QStringLiteral("是：直接记录该发票；") + kCrLf +
            QStringLiteral("否：请选择【发票重打】或者【发票作废】操作！"))) {
        issuedOpen_ = false;
        writeResult(kPrinted);
        closeScreen();
        return true;
    }
    setCommands(false, true, true);
    return true;
}

void frm百旺增值税发票打印::onlyVoidOf(const QString& why, const QString& sent, const QString& next) {
    issuedOpen_ = true;
    keptNext_ = next;
    voidAmount_ = ReplyElement(sent, QStringLiteral("hjje")).value_or(QString());
    voidTypeCode_ = ReplyElement(sent, QStringLiteral("fplxdm")).value_or(QString());
    if (ctx_.StockInNo.isEmpty()) {
        if (const auto row = FindFreeInvoiceReceiptQuietly(ctx_.InvoiceNo)) {
            ctx_.ReceiptId = row->id;
            ctx_.StockInNo = row->stockInNo;
            ui::setTag(*Text1[2], row->stockInNo);
        }
    }
    info(why + kCrLf + kCrLf + QStringLiteral("请使用【发票作废】作废该发票，然后重新【票据打印】。"));
    setCommands(false, false, true);
}
