#pragma once

#include "invoicing/invoicing_context.h"
#include "invoicing/penalty_business.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace invoicing {

// ---- Invoice type codes (fplxdm) ----

// The number query and the margin request never refuse a type: "007" for a text with "普通发票", else "004".
QString QueryTypeCode(const QString &typeText);
// Issue, print and void: "007" for "普通发票" (tested first), "004" for "专用发票", nothing otherwise.
std::optional<QString> IssueTypeCode(const QString &typeText);

// ---- Requests ----
// Every request is the XML declaration, the business line, the body, CR LF between lines and none after
// the last. Values are written as character data: "&", "<" and ">" become entities, nothing else changes.

QString XmlText(const QString &value);

QString BuildParameterRequest(const InvoicingContext &ctx);                            // 20001 参数设置
QString BuildKeyQueryRequest(const InvoicingContext &ctx);                             // 20002 税控钥匙信息查询
QString BuildNumberQueryRequest(const InvoicingContext &ctx, const QString &typeText); // 10004 查询当前未开票号
QString BuildMarginRequest(const QString &typeText, int top, int left);                // 20003 页边距设置
// 10008 发票开具 with ctx.RequestSerial as fpqqlsh; builds only (BuildIssueRequest creates the serial).
QString BuildIssueRequestText(const InvoicingContext &ctx, const InvoiceForm &form, const QString &typeCode);
// Whether two issue requests ask for the same invoice: type, kind, buyer, lines and totals. The serial,
// the key, the seller's details, the remark and the names of drawer, payee and checker (each terminal's
// own settings) are left out.
bool SameInvoiceContent(const QString &request, const QString &other);
QString BuildPrintRequest(const InvoicingContext &ctx, const QString &typeCode, const QString &invoiceCode,
                          const QString &invoiceNo); // 20004 发票打印
QString BuildVoidRequest(const InvoicingContext &ctx, const InvoiceForm &form, const QString &typeCode,
                         const QString &invoiceCode, const QString &invoiceNo); // 10009 发票作废

// A value of a request that code page 936 cannot hold: the field as the operator knows it and the
// first character concerned. Such a request is never sent; writing "?" in its place would put a wrong
// name on a legal document.
struct RefusedField {
    QString label;
    QString character;
};
std::optional<RefusedField> FindUnencodableField(const QString &request);
// "<label>中含有税控服务器不能接受的字符“<c>”"
QString RefusedFieldText(const RefusedField &field);

// ---- The exchange ----

struct TaxReply {
    QString text;  // the reply decoded from code page 936, up to the first zero byte
    QString fault; // set when nothing usable came back (or nothing was sent): the error text to show
};

// One exchange through the tax-control library. Throws platform::TaxLibraryError when the library or its
// PostAndRecvEx cannot be found.
TaxReply SendTaxServerRequest(const QString &request);

// ---- Reading replies ----
// Elements are read with an XML reader (the first element with exactly that name). A reply that is not
// well formed is read the old way: the name replaced by a marker, the text split at the markers, and the
// value's ">" and "</" removed.

// The value of the first element `name`; nullopt when the reply has no such element.
std::optional<QString> ReplyElement(const QString &reply, const QString &name);

// The error text of a failed reply: its returnmsg ("" when it has none).
QString ParseReturnMessage(const QString &reply);

struct ReplyVerdict {
    bool ok = false;
    QString errorText; // what the operator is told when !ok
};
// The success test: a returnmsg that says "成功" and neither "不成功", "未成功" nor "失败", a returncode
// of "0" when there is one, and every element of `needed` present ("返回报文缺少<name>" otherwise).
ReplyVerdict JudgeReply(const TaxReply &reply, const QStringList &needed = {});
// A server's error text as shown to the operator: the key password, should a server ever echo it, is
// masked.
QString ShownErrorText(const InvoicingContext &ctx, const QString &errorText);

// What the reply to a void (10009) says of the invoice. Only an answer that the invoice cannot be voided
// refuses the void; any other failure (a fault that passes, a reply that says nothing) leaves it
// unconfirmed: a void sent before may have gone through.
enum class VoidReplySays { Voided, VoidedBefore, CannotBeVoided, NotConfirmed };
struct VoidReplyReading {
    VoidReplySays says = VoidReplySays::NotConfirmed;
    QString errorText; // all but Voided: the server's words, or what came back instead
};
VoidReplyReading ReadVoidReply(const TaxReply &reply);

// A run-time error as the invoicing messages show it: "错误代码：n 错误描述：text", or the description
// alone for an error of the program's own, which carries no number.
QString RunTimeErrorText(int number, const QString &description);

// Key query: QueriedKeyNo from keyno.
void ParseKeyNumber(InvoicingContext &ctx, const QString &reply);
// Number query: InvoiceCode and InvoiceNo (emptied first) from dqfpdm and dqfphm.
void ParseCurrentNumber(InvoicingContext &ctx, const QString &reply);
// Issue: InvoiceCode and InvoiceNo (emptied first) from fpdm and fphm.
void ParseIssuedNumber(InvoicingContext &ctx, const QString &reply);

// ---- Routines that talk to the operator and the database ----

// Reads the department's print margins, sends request 20003 and reports a failure; true on success.
bool SetPrintMargins(const InvoicingContext &ctx, const InvoiceForm &form);

// How an issue request came about.
enum class IssueRequestKind {
    New,           // a new serial, recorded (with the refund it is made for, when there is one)
    Resent,        // the refund's request of unknown outcome, the same invoice asked for again
    ResentEarlier, // the refund's request of unknown outcome, which asked for other content than the form
};

// Returns request 10008 with its serial (kept in ctx.RequestSerial), or "" after telling the operator why
// none could be built. For a refund (`business`) whose last request went out without its outcome being
// learnt (the reply was lost, the program ended), that request is sent again exactly as it was, under its
// own serial: the server answers with the invoice it issued under it, or issues it now, never a second
// one. Otherwise a new serial is created and recorded, tied to the refund in the same transaction.
// Requests of other refunds, and request rows that name no refund, play no part.
QString BuildIssueRequest(InvoicingContext &ctx, const InvoiceForm &form, const QString &typeCode,
                          const InvoiceBusiness &business = {}, IssueRequestKind *kind = nullptr);

// A stored margin as the 16-bit whole number the server takes: null is 0, a fraction is rounded to the
// nearest whole number (a half to the even one); nullopt for a value that is not a number or that does
// not fit 16 bits.
std::optional<int> MarginValue(const QVariant &stored);

} // namespace invoicing
