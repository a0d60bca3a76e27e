/*
 * Builds the XML requests sent to the tax-control library, sends them as GBK bytes, and reads the
 * replies. Each request is written line by line through RequestWriter, with values escaped so that
 * no element text holds "<"; FindUnencodableField and SameInvoiceContent depend on that. A reply
 * is read by element name when it is well formed, else by splitting its text on the names.
 * JudgeReply turns a reply into success or an error text, and ReadVoidReply sorts a void's reply
 * further. BuildIssueRequest either resends the refund's pending request under its own serial, or
 * takes a new serial linked to the refund in the same transaction; ShownErrorText masks the key
 * password in error texts.
 */
#include "invoicing/tax_messages.h"

#include "core/gbk.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
#include "invoicing/penalty_business.h"
#include "invoicing/request_serial.h"
#include "platform/tax_control_library.h"
#include "ui/host.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>
#include <functional>
#include <vector>

namespace invoicing {

// A row or column outside the grid gives an empty string rather than failing, so callers can read
// the totals row 9 or rows past the last item without checking the grid's size; itemCell(-1, 0) is
// "".
QString InvoiceForm::itemCell(int row, int col) const {
    if (row < 0 || row >= static_cast<int>(MSFlexGrid2.size()) || col < 0 || col >= kItemColumns)
        return {};
    return MSFlexGrid2[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kCrLf = QStringLiteral("\r\n");

// Messages from this file reach the operator through this one box: the same title, an Ok button
// and the information icon.
void info(const QString &text) {
    ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle);
}

// Lines of one request, joined by CR LF with none after the last.
class RequestWriter {
public:
    // Opens the frame: the XML declaration naming gbk (the encoding SendTaxServerRequest uses),
    // the business element with its id and comment put in as given, and the body; finish() closes
    // the last two.
    RequestWriter(const QString &id, const QString &comment) {
        lines_ << QStringLiteral("<?xml version=\"1.0\" encoding=\"gbk\"?>")
               << QStringLiteral("<business id=\"%1\" comment=\"%2\">").arg(id, comment)
               << QStringLiteral("<body yylxdm=\"1\">");
    }
    // The value goes through XmlText, so its text never holds "<". Top-level elements are indented
    // by 2 and the children of a group by 6.
    void element(const QString &name, const QString &value, int indent = 2) {
        lines_ << QString(indent, u' ') + u'<' + name + u'>' + XmlText(value) + QStringLiteral("</") + name + u'>';
    }
    void line(const QString &text) { lines_ << text; }
    QString finish() {
        lines_ << QStringLiteral("</body>") << QStringLiteral("</business>");
        return lines_.join(kCrLf);
    }

private:
    QStringList lines_;
};

// An item row is one whose first cell is filled and is not the total row's label "合计".
bool isItemRow(const QString &first) {
    return !first.isEmpty() && first != QStringLiteral("合计");
}

// Gives the operator's name for an element. A name not in the table, such as "kplx" or
// "servlettype", comes back as itself, so a refused value is still named by some field.
QString fieldLabel(const QString &element) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("servletip"), QStringLiteral("开票服务器域名")},
        {QStringLiteral("servletport"), QStringLiteral("服务器端口号")},
        {QStringLiteral("keypwd"), QStringLiteral("税控钥匙密码")},
        {QStringLiteral("kpzdbs"), QStringLiteral("税控钥匙标识")},
        {QStringLiteral("fplxdm"), QStringLiteral("发票类型代码")},
        {QStringLiteral("fpqqlsh"), QStringLiteral("发票请求流水号")},
        {QStringLiteral("xhdwsbh"), QStringLiteral("销售方纳税人识别号")},
        {QStringLiteral("xhdwmc"), QStringLiteral("销售方名称")},
        {QStringLiteral("xhdwdzdh"), QStringLiteral("销售方地址及电话")},
        {QStringLiteral("xhdwyhzh"), QStringLiteral("销售方开户行及账号")},
        {QStringLiteral("ghdwsbh"), QStringLiteral("购买方纳税人识别号")},
        {QStringLiteral("ghdwmc"), QStringLiteral("购买方名称")},
        {QStringLiteral("ghdwdzdh"), QStringLiteral("购买方地址及电话")},
        {QStringLiteral("ghdwyhzh"), QStringLiteral("购买方开户行及账号")},
        {QStringLiteral("hjje"), QStringLiteral("合计金额")},
        {QStringLiteral("hjse"), QStringLiteral("合计税额")},
        {QStringLiteral("jshj"), QStringLiteral("价税合计")},
        {QStringLiteral("bz"), QStringLiteral("备注")},
        {QStringLiteral("skr"), QStringLiteral("收款人")},
        {QStringLiteral("fhr"), QStringLiteral("复核人")},
        {QStringLiteral("kpr"), QStringLiteral("开票人")},
        {QStringLiteral("zfr"), QStringLiteral("作废人")},
        {QStringLiteral("yfpdm"), QStringLiteral("原发票代码")},
        {QStringLiteral("yfphm"), QStringLiteral("原发票号码")},
        {QStringLiteral("fpdm"), QStringLiteral("发票代码")},
        {QStringLiteral("fphm"), QStringLiteral("发票号码")},
        {QStringLiteral("top"), QStringLiteral("打印上边距")},
        {QStringLiteral("left"), QStringLiteral("打印左边距")},
        {QStringLiteral("spmc"), QStringLiteral("项目")},
        {QStringLiteral("ggxh"), QStringLiteral("规格型号")},
        {QStringLiteral("dw"), QStringLiteral("单位")},
        {QStringLiteral("spsl"), QStringLiteral("数量")},
        {QStringLiteral("dj"), QStringLiteral("单价")},
        {QStringLiteral("je"), QStringLiteral("金额")},
        {QStringLiteral("sl"), QStringLiteral("税率")},
        {QStringLiteral("se"), QStringLiteral("税额")},
        {QStringLiteral("spbm"), QStringLiteral("商品编码")},
    };
    return labels.value(element, element);
}

// First occurrence of every element name of a well-formed reply, with its own character data; nullopt
// when the reply is not well formed.
std::optional<QHash<QString, QString>> firstElements(const QString &reply) {
    // An element still open. claimed is true only for the first start tag of its name, so a later
    // element of the same name, nested or not, never overwrites the first value. Character data
    // goes only to the innermost open element, so a parent's value never includes its children's
    // text.
    struct Open {
        QString name;
        bool claimed;
        QString text;
    };
    QXmlStreamReader reader(reply);
    QHash<QString, QString> values;
    QSet<QString> seen;
    std::vector<Open> open;
    bool sawElement = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            sawElement = true;
            const QString name = reader.name().toString();
            const bool claim = !seen.contains(name);
            seen.insert(name);
            open.push_back({name, claim, {}});
            break;
        }
        case QXmlStreamReader::Characters:
            if (!open.empty())
                open.back().text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                if (open.back().claimed)
                    values.insert(open.back().name, open.back().text);
                open.pop_back();
            }
            break;
        default:
            break;
        }
    }
    // Text with no element at all, such as an empty reply or plain words, is treated as not well
    // formed, as is text cut off before its end; both go to the split reading.
    if (reader.hasError() || !sawElement)
        return std::nullopt;
    return values;
}

// The old reading of a reply that is not well formed: every name replaced by "【", the text split there,
// the values taken from the numbered pieces with their ">" and "</" removed. Pieces that are not there
// give nullopt.
std::vector<std::optional<QString>> splitValues(QString reply, const QStringList &names, const QList<int> &pieces) {
    // Worked example with names fpdm and fphm: "<fpdm>1</fpdm><fphm>2</fphm>" becomes
    // "<【>1</【><【>2</【>", which splits into "<", ">1</", "><", ">2</", ">", so pieces 1 and 3 give
    // "1" and "2". CR LF pairs go first, so a value spanning lines reads as one line. The replace
    // works on plain text anywhere, so the piece numbers hold only while each name appears just in
    // its own tags.
    reply.remove(kCrLf);
    for (const QString &name : names)
        reply.replace(name, QStringLiteral("【"));
    const QStringList parts = reply.split(QStringLiteral("【"));
    std::vector<std::optional<QString>> out;
    for (int piece : pieces) {
        if (piece >= parts.size()) {
            out.push_back(std::nullopt);
            continue;
        }
        QString v = parts[piece];
        v.remove(QStringLiteral("</"));
        v.remove(u'>');
        out.push_back(v);
    }
    return out;
}

// Two values read together: by name from a well-formed reply, else pieces 1 and 3 of the split text.
std::pair<QString, QString> readPair(const QString &reply, const QString &first, const QString &second) {
    // In a well-formed reply a missing element reads as an empty string, the same as an empty one.
    if (const auto values = firstElements(reply))
        return {values->value(first), values->value(second)};
    const auto v = splitValues(reply, {first, second}, {1, 3});
    return {v[0].value_or(QString()), v[1].value_or(QString())};
}

} // namespace

// Any text that does not contain 普通发票, the empty string included, gives 004. IssueTypeCode below
// instead gives nothing for text naming neither type.
QString QueryTypeCode(const QString &typeText) {
    return typeText.contains(QStringLiteral("普通发票")) ? QStringLiteral("007") : QStringLiteral("004");
}

std::optional<QString> IssueTypeCode(const QString &typeText) {
    if (typeText.contains(QStringLiteral("普通发票")))
        return QStringLiteral("007");
    if (typeText.contains(QStringLiteral("专用发票")))
        return QStringLiteral("004");
    return std::nullopt;
}

// Only &, < and > are escaped. Values are written as character data and never inside attributes,
// so quotes can stay as they are.
QString XmlText(const QString &value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

// Host, port and password go out exactly as the context holds them; servlettype is sent empty.
QString BuildParameterRequest(const InvoicingContext &ctx) {
    RequestWriter w(QStringLiteral("20001"), QStringLiteral("参数设置"));
    w.element(QStringLiteral("servletip"), ctx.ServerHost);
    w.element(QStringLiteral("servletport"), ctx.ServerPort);
    w.element(QStringLiteral("keypwd"), ctx.KeyPassword);
    w.element(QStringLiteral("servlettype"), {});
    return w.finish();
}

QString BuildKeyQueryRequest(const InvoicingContext &ctx) {
    RequestWriter w(QStringLiteral("20002"), QStringLiteral("税控钥匙信息查询"));
    w.element(QStringLiteral("keypwd"), ctx.KeyPassword);
    return w.finish();
}

QString BuildNumberQueryRequest(const InvoicingContext &ctx, const QString &typeText) {
    RequestWriter w(QStringLiteral("10004"), QStringLiteral("查询当前未开票号"));
    w.element(QStringLiteral("kpzdbs"), ctx.KeyId);
    w.element(QStringLiteral("fplxdm"), QueryTypeCode(typeText));
    return w.finish();
}

QString BuildMarginRequest(const QString &typeText, int top, int left) {
    RequestWriter w(QStringLiteral("20003"), QStringLiteral("页边距设置"));
    w.element(QStringLiteral("fplxdm"), QueryTypeCode(typeText));
    w.element(QStringLiteral("top"), QString::number(top));
    w.element(QStringLiteral("left"), QString::number(left));
    return w.finish();
}

// Compares two issue requests after removing the elements that depend on the terminal or the
// moment: key id, serial, seller fields, remark, payee, reviewer and drawer. Everything else must
// match character for character, indentation included. Two requests that differ only in fpqqlsh
// compare equal, and a changed unit price makes them differ. BuildIssueRequest uses this to tell
// Resent from ResentEarlier.
bool SameInvoiceContent(const QString &request, const QString &other) {
    // Values are written as character data, so an element's text holds no "<".
    static const QRegularExpression terminalOwn(
        QStringLiteral("<(kpzdbs|fpqqlsh|xhdwsbh|xhdwmc|xhdwdzdh|xhdwyhzh|bz|skr|fhr|kpr)>[^<]*</\\1>"));
    QString a = request, b = other;
    return a.remove(terminalOwn) == b.remove(terminalOwn);
}

// The invoice is positive only when Text1[9] is exactly "正数票开具". Any other text makes kplx "1" and
// takes the original invoice from Text1Tag9. The buyer's tax id comes from MSFlexGrid1[1] and the
// name from [0]. The totals come from grid row 9, columns 5 and 7, and the total with tax from
// Text1[8].
QString BuildIssueRequestText(const InvoicingContext &ctx, const InvoiceForm &form, const QString &typeCode) {
    const bool positive = form.Text1[9] == QStringLiteral("正数票开具");
    RequestWriter w(QStringLiteral("10008"), QStringLiteral("发票开具"));
    w.element(QStringLiteral("kpzdbs"), ctx.KeyId);
    w.element(QStringLiteral("fplxdm"), typeCode);
    w.element(QStringLiteral("fpqqlsh"), ctx.RequestSerial);
    w.element(QStringLiteral("kplx"), positive ? QStringLiteral("0") : QStringLiteral("1"));
    w.element(QStringLiteral("tspz"), QStringLiteral("00"));
    w.element(QStringLiteral("xhdwsbh"), ctx.SellerTaxId);
    w.element(QStringLiteral("xhdwmc"), ctx.SellerName);
    w.element(QStringLiteral("xhdwdzdh"), ctx.SellerAddressPhone);
    w.element(QStringLiteral("xhdwyhzh"), ctx.SellerBankAccount);
    w.element(QStringLiteral("ghdwsbh"), form.MSFlexGrid1[1]);
    w.element(QStringLiteral("ghdwmc"), form.MSFlexGrid1[0]);
    w.element(QStringLiteral("ghdwdzdh"), form.MSFlexGrid1[2]);
    w.element(QStringLiteral("ghdwyhzh"), form.MSFlexGrid1[3]);
    w.element(QStringLiteral("qdbz"), QStringLiteral("0"));
    w.element(QStringLiteral("zsfs"), QStringLiteral("0"));

    // The count is of item rows anywhere in the grid; the groups are then rows 1..count, which is the
    // same thing while the item rows stand together from row 1, as the refund screen writes them.
    int count = 0;
    for (int row = 1; row < static_cast<int>(form.MSFlexGrid2.size()); ++row)
        if (isItemRow(form.itemCell(row, 0)))
            ++count;
    w.line(QStringLiteral("  <fyxm count = \"%1\">").arg(count));
    for (int row = 1; row <= count; ++row) {
        w.line(QStringLiteral("    <group xh = \"%1\">").arg(row));
        w.element(QStringLiteral("fphxz"), QStringLiteral("0"), 6);
        w.element(QStringLiteral("spmc"), form.itemCell(row, 0), 6);
        w.element(QStringLiteral("spsm"), {}, 6);
        w.element(QStringLiteral("ggxh"), form.itemCell(row, 1), 6);
        w.element(QStringLiteral("dw"), form.itemCell(row, 2), 6);
        w.element(QStringLiteral("spsl"), form.itemCell(row, 3), 6);
        w.element(QStringLiteral("dj"), form.itemCell(row, 4), 6);
        w.element(QStringLiteral("je"), form.itemCell(row, 5), 6);
        w.element(QStringLiteral("sl"), form.itemCell(row, 6), 6);
        w.element(QStringLiteral("se"), form.itemCell(row, 7), 6);
        w.element(QStringLiteral("hsbz"), QStringLiteral("0"), 6);
        w.element(QStringLiteral("spbm"), form.itemCell(row, 8), 6);
        w.element(QStringLiteral("zxbm"), {}, 6);
        w.element(QStringLiteral("yhzcbs"), QStringLiteral("0"), 6);
        w.element(QStringLiteral("lslbs"), {}, 6);
        w.element(QStringLiteral("zzstsgl"), {}, 6);
        w.line(QStringLiteral("    </group>"));
    }
    w.line(QStringLiteral("  </fyxm>"));

    // Row 9, column 5 is also the cell BuildVoidRequest sends as hjje; ConfirmSentVoid writes the
    // issued amount there before a void.
    w.element(QStringLiteral("hjje"), form.itemCell(9, 5));
    w.element(QStringLiteral("hjse"), form.itemCell(9, 7));
    w.element(QStringLiteral("jshj"), form.Text1[8]);
    w.element(QStringLiteral("kce"), {});
    w.element(QStringLiteral("bz"), form.Text1[7]);
    w.element(QStringLiteral("skr"), form.Text1[4]);
    w.element(QStringLiteral("fhr"), form.Text1[5]);
    w.element(QStringLiteral("kpr"), form.Text1[6]);
    w.element(QStringLiteral("tzdbh"), {});
    QString reversedCode;
    QString reversedNo;
    if (!positive) {
        // Text1Tag9 is read as "code|number": "A|7" gives code "A" and number "7", and only the
        // first bar splits.
        const qsizetype bar = form.Text1Tag9.indexOf(u'|');
        // Without a bar the whole tag is the code and the number stays empty.
        reversedCode = bar < 0 ? form.Text1Tag9 : form.Text1Tag9.left(bar);
        reversedNo = bar < 0 ? QString() : form.Text1Tag9.mid(bar + 1);
    }
    w.element(QStringLiteral("yfpdm"), reversedCode);
    w.element(QStringLiteral("yfphm"), reversedNo);
    return w.finish();
}

QString BuildPrintRequest(const InvoicingContext &ctx, const QString &typeCode, const QString &invoiceCode,
                          const QString &invoiceNo) {
    // Print type and print mode are fixed at "0", and the printer name is left empty.
    RequestWriter w(QStringLiteral("20004"), QStringLiteral("发票打印"));
    w.element(QStringLiteral("kpzdbs"), ctx.KeyId);
    w.element(QStringLiteral("fplxdm"), typeCode);
    w.element(QStringLiteral("fpdm"), invoiceCode);
    w.element(QStringLiteral("fphm"), invoiceNo);
    w.element(QStringLiteral("dylx"), QStringLiteral("0"));
    w.element(QStringLiteral("dyfs"), QStringLiteral("0"));
    w.element(QStringLiteral("printername"), {});
    return w.finish();
}

QString BuildVoidRequest(const InvoicingContext &ctx, const InvoiceForm &form, const QString &typeCode,
                         const QString &invoiceCode, const QString &invoiceNo) {
    // zflx is fixed at "1". The amount comes from form row 9, column 5, and the person voiding
    // from Text1[6], the same cell the issue request sends as kpr.
    RequestWriter w(QStringLiteral("10009"), QStringLiteral("发票作废"));
    w.element(QStringLiteral("kpzdbs"), ctx.KeyId);
    w.element(QStringLiteral("fplxdm"), typeCode);
    w.element(QStringLiteral("zflx"), QStringLiteral("1"));
    w.element(QStringLiteral("fpdm"), invoiceCode);
    w.element(QStringLiteral("fphm"), invoiceNo);
    w.element(QStringLiteral("hjje"), form.itemCell(9, 5));
    w.element(QStringLiteral("zfr"), form.Text1[6]);
    return w.finish();
}

// Walks the request token by token. A group opening records its row number, </fyxm> clears it, and
// each leaf element has its value checked for characters GBK cannot encode. The text between
// tokens, meaning the tags and frame lines, is checked too and is reported as 请求报文. A bad
// character in spmc of group 2 is reported under the label "第2行项目".
std::optional<RefusedField> FindUnencodableField(const QString &request) {
    // Values are read as elements, not as lines: a value may hold line breaks of its own (a remark typed
    // over several lines, a password), and still has to be named by its field. A value cannot contain
    // "<" (it is written as an entity), so an element's value is everything up to the next "<".
    static const QRegularExpression token(
        QStringLiteral("<group xh = \"(\\d+)\">|</fyxm>|<([A-Za-z0-9_]+)>([^<]*)</\\2>"));
    QString group;
    qsizetype checked = 0;
    auto it = token.globalMatch(request);
    while (true) {
        const bool more = it.hasNext();
        const QRegularExpressionMatch m = more ? it.next() : QRegularExpressionMatch();
        // The frame's own text between the values.
        const qsizetype upTo = more ? m.capturedStart() : request.size();
        if (const QString bad = core::gbk::firstUnencodable(QStringView(request).mid(checked, upTo - checked));
            !bad.isEmpty())
            return RefusedField{QStringLiteral("请求报文"), bad};
        if (!more)
            return std::nullopt;
        // checked moves past the match, so each stretch of frame text is checked once and the
        // value just examined is not checked again as frame text.
        checked = m.capturedEnd();
        if (m.capturedStart(1) >= 0) {
            group = m.captured(1);
            continue;
        }
        if (m.capturedStart(2) < 0) { // </fyxm>
            group.clear();
            continue;
        }
        const QString name = m.captured(2);
        const QString bad = core::gbk::firstUnencodable(m.capturedView(3));
        if (bad.isEmpty())
            continue;
        QString label = fieldLabel(name);
        if (!group.isEmpty())
            label = QStringLiteral("第%1行%2").arg(group, label);
        // Not even one character of the key password goes into a message.
        return RefusedField{label, name == QStringLiteral("keypwd") ? QString() : bad};
    }
}

// An empty character, which is what a password field or a refusal with no field found produces,
// gives the message without the quoted character.
QString RefusedFieldText(const RefusedField &field) {
    if (field.character.isEmpty())
        return field.label + QStringLiteral("中含有税控服务器不能接受的字符");
    return field.label + QStringLiteral("中含有税控服务器不能接受的字符“") + field.character + QStringLiteral("”");
}

// Nothing is sent when the text cannot be encoded. A reply that was not terminated, or that is
// empty, also comes back with fault set instead of text. Errors from the library itself are not
// caught here; the callers in this file catch platform::TaxLibraryError.
TaxReply SendTaxServerRequest(const QString &request) {
    TaxReply reply;
    const std::optional<QByteArray> bytes = core::gbk::encode(request);
    if (!bytes) {
        const auto refused = FindUnencodableField(request);
        reply.fault = RefusedFieldText(refused.value_or(RefusedField{QStringLiteral("请求报文"), {}}));
        return reply;
    }
    const platform::TaxLibraryReply raw = platform::TaxControlLibrary().postAndRecv(*bytes);
    if (!raw.terminated) {
        reply.fault = QStringLiteral("税控服务器返回的报文超长，无法识别");
        return reply;
    }
    if (raw.bytes.isEmpty()) {
        reply.fault = QStringLiteral("没有收到税控服务器的返回报文");
        return reply;
    }
    // The decoded text is kept even when a fault is set. JudgeReply looks at the fault first, so
    // such a reply is never taken for success.
    reply.text = core::gbk::decode(raw.bytes);
    // GBK maps no byte sequence to U+FFFD, so one in the text means bytes that are not GBK.
    if (reply.text.contains(QChar(0xFFFD)))
        reply.fault = QStringLiteral("税控服务器返回的报文无法识别");
    return reply;
}

// For a well-formed reply, nullopt means the element is absent, and an element that is present but
// empty gives "". JudgeReply's needed check and ReadVoidReply depend on that difference. Otherwise
// the text after the first occurrence of the name is returned, and nullopt comes only when the
// name does not occur at all.
std::optional<QString> ReplyElement(const QString &reply, const QString &name) {
    if (const auto values = firstElements(reply)) {
        const auto it = values->constFind(name);
        if (it == values->cend())
            return std::nullopt;
        return *it;
    }
    return splitValues(reply, {name}, {1})[0];
}

QString ParseReturnMessage(const QString &reply) {
    return ReplyElement(reply, QStringLiteral("returnmsg")).value_or(QString());
}

// Checks run in this order: transport fault, missing returnmsg, then the message must contain 成功
// and none of 不成功, 未成功 or 失败, then returncode, if present, must trim to "0", then each needed
// element must exist. A missing returncode counts as fine. For example, returnmsg "成功" with
// returncode " 5" gives "成功（返回代码：5）".
ReplyVerdict JudgeReply(const TaxReply &reply, const QStringList &needed) {
    if (!reply.fault.isEmpty())
        return {false, reply.fault};
    const std::optional<QString> message = ReplyElement(reply.text, QStringLiteral("returnmsg"));
    if (!message)
        return {false, QStringLiteral("返回报文缺少<returnmsg>")};
    const bool says = message->contains(QStringLiteral("成功")) && !message->contains(QStringLiteral("不成功")) &&
                      !message->contains(QStringLiteral("未成功")) && !message->contains(QStringLiteral("失败"));
    const std::optional<QString> code = ReplyElement(reply.text, QStringLiteral("returncode"));
    const bool codeOk = !code || code->trimmed() == QStringLiteral("0");
    if (!says)
        return {false, *message};
    if (!codeOk)
        return {false, *message + QStringLiteral("（返回代码：") + code->trimmed() + QStringLiteral("）")};
    for (const QString &name : needed)
        if (!ReplyElement(reply.text, name))
            return {false, QStringLiteral("返回报文缺少<%1>").arg(name)};
    return {true, {}};
}

// A success by JudgeReply's rules is Voided. A transport fault or a missing message is
// NotConfirmed. An "already voided" text counts as done, and only the two refusal wordings make
// CannotBeVoided; any other failure text leaves the outcome unknown.
VoidReplyReading ReadVoidReply(const TaxReply &reply) {
    const ReplyVerdict verdict = JudgeReply(reply);
    if (verdict.ok)
        return {VoidReplySays::Voided, {}};
    // Only what the server said counts: a reply without its message says nothing of the invoice.
    if (!reply.fault.isEmpty() || !ReplyElement(reply.text, QStringLiteral("returnmsg")))
        return {VoidReplySays::NotConfirmed, verdict.errorText};
    // A void sent before (its reply lost, or its recording failed) is found done.
    if (verdict.errorText.contains(QStringLiteral("发票已作废")))
        return {VoidReplySays::VoidedBefore, verdict.errorText};
    for (const QString &refusal : {QStringLiteral("不能作废"), QStringLiteral("不允许作废")})
        if (verdict.errorText.contains(refusal))
            return {VoidReplySays::CannotBeVoided, verdict.errorText};
    return {VoidReplySays::NotConfirmed, verdict.errorText};
}

// Number 0 is left out of the text, so a failure that carries no number shows only its
// description.
QString RunTimeErrorText(int number, const QString &description) {
    if (number == 0)
        return QStringLiteral("错误描述：") + description;
    return QStringLiteral("错误代码：%1 错误描述：%2").arg(number).arg(description);
}

QString ShownErrorText(const InvoicingContext &ctx, const QString &errorText) {
    // Every occurrence goes, however short the password: as typed, and as a reply would carry it escaped
    // ("k&lt;p&gt;", "&#60;", "&#x3C;"), each character in any of its forms. A one-character password
    // masks that character wherever it stands; a secret shown is worse than a digit hidden.
    const QString &password = ctx.KeyPassword;
    if (password.isEmpty())
        return errorText;
    // Each password character becomes an alternation of its escaped literal, its decimal entity
    // and its hex entity, both allowing leading zeros, plus a named entity where one exists. For
    // "<" (60, hex 3c) the forms are "<", "&#0*60;", "&#[xX]0*3[cC];" and "&lt;". The groups
    // follow each other, so the password "ab" also matches "a&#98;".
    QString pattern;
    for (const char32_t c : password.toUcs4()) {
        QString hex;
        // Hex letters accept either case, so "&#x3C;" and "&#x3c;" both match.
        for (const QChar h : QString::number(quint32(c), 16))
            hex += h.isLetter() ? QStringLiteral("[%1%2]").arg(h, h.toUpper()) : QString(h);
        QStringList forms{QRegularExpression::escape(QString::fromUcs4(&c, 1)),
                          QStringLiteral("&#0*%1;").arg(quint32(c)), QStringLiteral("&#[xX]0*%1;").arg(hex)};
        switch (c) {
        case U'<': forms << QStringLiteral("&lt;"); break;
        case U'>': forms << QStringLiteral("&gt;"); break;
        case U'&': forms << QStringLiteral("&amp;"); break;
        case U'"': forms << QStringLiteral("&quot;"); break;
        case U'\'': forms << QStringLiteral("&apos;"); break;
        default: break;
        }
        pattern += QStringLiteral("(?:") + forms.join(u'|') + u')';
    }
    const QRegularExpression occurrence(pattern);
    QString shown = errorText;
    return shown.replace(occurrence, QStringLiteral("******"));
}

// A reply without keyno leaves an empty number, which the callers' comparison with the configured
// key serial then refuses whenever that serial is not empty.
void ParseKeyNumber(InvoicingContext &ctx, const QString &reply) {
    ctx.QueriedKeyNo = ReplyElement(reply, QStringLiteral("keyno")).value_or(QString());
}

// Reads the code and number the server will use next (dqfpdm, dqfphm). ParseIssuedNumber below
// reads those of the invoice just issued (fpdm, fphm). A missing value comes back empty.
void ParseCurrentNumber(InvoicingContext &ctx, const QString &reply) {
    ctx.InvoiceCode.clear();
    ctx.InvoiceNo.clear();
    std::tie(ctx.InvoiceCode, ctx.InvoiceNo) = readPair(reply, QStringLiteral("dqfpdm"), QStringLiteral("dqfphm"));
}

void ParseIssuedNumber(InvoicingContext &ctx, const QString &reply) {
    ctx.InvoiceCode.clear();
    ctx.InvoiceNo.clear();
    std::tie(ctx.InvoiceCode, ctx.InvoiceNo) = readPair(reply, QStringLiteral("fpdm"), QStringLiteral("fphm"));
}

std::optional<int> MarginValue(const QVariant &stored) {
    if (stored.isNull())
        return 0;
    bool ok = false;
    double value = 0;
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed();
        if (text.isEmpty())
            return 0;
        value = text.toDouble(&ok);
    } else {
        value = stored.toDouble(&ok);
    }
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // the default rounding mode: a half to the even one
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<int>(rounded);
}

// Reads the department's margins, checks them, and sends the margin request for the invoice type
// named in Text1[0]. Each failure is shown to the operator here, so false needs no further
// message. The verdict text is masked before it is shown.
bool SetPrintMargins(const InvoicingContext &ctx, const InvoiceForm &form) {
    const QString failure = QStringLiteral("打印页边距设置报文返回错误信息：") + kCrLf + QStringLiteral("【%1】");
    try {
        // The screen starts on the department's key row whether or not it is marked deleted; without a
        // row in force the margins are those of a row without margins, so that the issue does not stop
        // here after a clean start.
        const DeptMargins margins =
            ReadActiveDeptMargins(data::login().CurrentDeptCode).value_or(DeptMargins{QVariant(), QVariant()});
        const std::optional<int> top = MarginValue(margins.top);
        const std::optional<int> left = MarginValue(margins.left);
        if (!top || !left) {
            // When both margins are bad, only the top margin is named.
            const QString which = !top ? QStringLiteral("打印上边距") : QStringLiteral("打印左边距");
            info(failure.arg(which + QStringLiteral("不是-32768到32767之间的整数")));
            return false;
        }
        const TaxReply reply = SendTaxServerRequest(BuildMarginRequest(form.Text1[0], *top, *left));
        const ReplyVerdict verdict = JudgeReply(reply);
        if (verdict.ok)
            return true;
        info(failure.arg(ShownErrorText(ctx, verdict.errorText)));
        return false;
    } catch (const data::DbError &e) {
        info(RunTimeErrorText(e.number(), e.text()));
    } catch (const platform::TaxLibraryError &e) {
        info(RunTimeErrorText(e.number(), e.description()));
    }
    return false;
}

// Returns the request text to send, or "" after a message has been shown. ctx.RequestSerial and
// *kind are reset first, so a failed call leaves neither one from an earlier call. The resent path
// returns the stored text unchanged and never rebuilds it from the screen.
QString BuildIssueRequest(InvoicingContext &ctx, const InvoiceForm &form, const QString &typeCode,
                          const InvoiceBusiness &business, IssueRequestKind *kind) {
    ctx.RequestSerial.clear();
    if (kind)
        *kind = IssueRequestKind::New;
    // Refuse text the server cannot take before a serial is spent on it.
    if (const auto refused = FindUnencodableField(BuildIssueRequestText(ctx, form, typeCode))) {
        info(RefusedFieldText(*refused) + QStringLiteral("，请修改后重新打印！"));
        return {};
    }
    const QString dept = data::login().CurrentDeptCode;
    if (business.isSet()) {
        std::optional<BusinessRequest> prior;
        try {
            prior = ReadBusinessRequest(business);
        } catch (const data::DbError &e) {
            info(RunTimeErrorText(e.number(), e.text()));
            return {};
        }
        // A prior request with no stored text, or one already issued or voided, is not resent: the
        // refund gets a new serial below.
        if (prior && prior->pending() && !prior->requestText.isEmpty()) {
            // The refund's own request of unknown outcome goes out again exactly as it went the first
            // time: the server answers a serial it knows with the invoice it issued under it.
            ctx.RequestSerial = prior->serial;
            if (kind)
                *kind = SameInvoiceContent(prior->requestText, BuildIssueRequestText(ctx, form, typeCode))
                            ? IssueRequestKind::Resent
                            : IssueRequestKind::ResentEarlier;
            return prior->requestText;
        }
    }
    std::function<void(const QString &)> link;
    if (business.isSet())
        link = [&](const QString &serial) {
            // A copy is needed because ctx.RequestSerial is only set once NextInvoiceRequestSerial
            // returns. The text stored with the link is built from the same context, form and type
            // as the text returned below, so the refund's stored request matches what is sent.
            InvoicingContext sent = ctx;
            sent.RequestSerial = serial;
            LinkBusinessRequest(business, dept, serial, BuildIssueRequestText(sent, form, typeCode));
        };
    ctx.RequestSerial = NextInvoiceRequestSerial(typeCode, link);
    if (ctx.RequestSerial.isEmpty()) {
        info(QStringLiteral("发票请求流水号生成失败，请重新打印！"));
        return {};
    }
    return BuildIssueRequestText(ctx, form, typeCode);
}

} // namespace invoicing
