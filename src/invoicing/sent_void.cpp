#include "invoicing/sent_void.h"

#include "core/clock.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
#include "invoicing/invoicing_settings.h"
#include "invoicing/tax_messages.h"
#include "platform/tax_control_library.h"

namespace invoicing {

SentVoidCheck ConfirmSentVoid(const InvoiceBusiness &business, const BusinessRequest &request, const QString &drawer) {
    // The void goes out as the invoicing screen sent it: the type and amount of the issue request, which
    // are what the server holds, whatever the panel shows now.
    const std::optional<QString> typeCode = ReplyElement(request.requestText, QStringLiteral("fplxdm"));
    const std::optional<QString> amount = ReplyElement(request.requestText, QStringLiteral("hjje"));
    if (!typeCode || !amount)
        return {SentVoidAnswer::NoAnswer, QStringLiteral("该发票的开票请求报文无法读取"),
                QStringLiteral("检查该笔押金退款在【押金违约金发票业务】表中保存的开票请求报文")};
    // The library knows the server only from request 20001 of this run, and the key is checked as the
    // invoicing screen checks it: an answer that says nothing of the void (no parameters, another key) must
    // not be taken for a refusal of it.
    InvoicingContext ctx;
    try {
        const std::optional<DeptKeyRow> key = ReadDeptKey(data::login().CurrentDeptCode);
        if (!key || key->keyId.isNull())
            return {SentVoidAnswer::NoAnswer,
                    QStringLiteral("开票部门【") + data::login().CurrentDeptName +
                        QStringLiteral("】对应的税控钥匙没有设置"),
                    QStringLiteral("为开票部门【") + data::login().CurrentDeptName + QStringLiteral("】设置税控钥匙")};
        ctx.KeyId = key->keyId.toString();
        ctx.KeyPassword = key->keyPassword.toString();
        ctx.KeySerialNo = key->keySerialNo.toString().remove(u'-');
        const ServerSettingRow server = ReadServerSetting().value_or(ServerSettingRow{});
        ctx.ServerHost = server.host;
        ctx.ServerPort = server.port;
    } catch (const data::DbError &e) {
        return {SentVoidAnswer::NoAnswer, RunTimeErrorText(e.number(), e.text()), {}, true};
    }
    InvoiceForm form;
    form.MSFlexGrid2[9][5] = *amount;
    form.Text1[6] = drawer;
    TaxReply reply;
    try {
        const ReplyVerdict set = JudgeReply(SendTaxServerRequest(BuildParameterRequest(ctx)));
        if (!set.ok)
            return {SentVoidAnswer::NoAnswer, ShownErrorText(ctx, set.errorText), {}};
        const TaxReply keyReply = SendTaxServerRequest(BuildKeyQueryRequest(ctx));
        const ReplyVerdict keyVerdict = JudgeReply(keyReply, {QStringLiteral("keyno")});
        if (!keyVerdict.ok)
            return {SentVoidAnswer::NoAnswer, ShownErrorText(ctx, keyVerdict.errorText), {}};
        ParseKeyNumber(ctx, keyReply.text);
        if (ctx.QueriedKeyNo != ctx.KeySerialNo)
            return {SentVoidAnswer::NoAnswer, KeyMismatchText(ctx),
                    QStringLiteral("核对开票部门【") + data::login().CurrentDeptName +
                        QStringLiteral("】设置的税控钥匙序列号与本机所用的税控钥匙是否一致")};
        reply = SendTaxServerRequest(BuildVoidRequest(ctx, form, *typeCode, request.invoiceCode, request.invoiceNo));
    } catch (const platform::TaxLibraryError &e) {
        // The library is not where the settings say, or is not the tax-control client: nothing was sent,
        // and nothing will be until it is installed.
        return {SentVoidAnswer::NoAnswer, RunTimeErrorText(e.number(), e.description()),
                QStringLiteral("检查本机税控接口库的安装及其设置")};
    }
    const VoidReplyReading read = ReadVoidReply(reply);
    switch (read.says) {
    case VoidReplySays::NotConfirmed:
        return {SentVoidAnswer::NoAnswer, ShownErrorText(ctx, read.errorText), {}};
    case VoidReplySays::CannotBeVoided:
        try {
            NoteVoidSent(business, request.serial, false);
        } catch (const data::DbError &) {
            // Left noted, the next void of the invoice is sent again and settles it the same way.
        }
        return {SentVoidAnswer::Refused, ShownErrorText(ctx, read.errorText), {}};
    case VoidReplySays::Voided:
    case VoidReplySays::VoidedBefore:
        break;
    }
    try {
        MarkInvoiceRequestVoid(request.serial, core::now(), drawer);
    } catch (const data::DbError &) {
        // The server voided it: the paper is recorded as voided all the same, and the mark follows the next
        // time the void is sent again (the server answers it as done).
    }
    return {SentVoidAnswer::Voided, {}, {}};
}

} // namespace invoicing
