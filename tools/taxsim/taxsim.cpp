// A tax-control server and its client library in one: answers the program's requests the way a strict
// server would, keeping its state (invoice rolls, issued invoices, margins, accepted request serials,
// injected faults and a request log) in a JSON file named by TAXSIM_STATE.
//
// State file (UTF-8 JSON), every member optional:
//   "server":  {"host": "...", "port": "..."}          what request 20001 must name
//   "key":     {"id": "...", "keyno": "...", "salt": "...", "sha256": "..."}
//              kpzdbs, the key number reported by 20002, and a salted hash of the key password
//              (set it with TaxSimControl("set-key-password <password>"); the password itself is
//              never written)
//   "rolls":   {"004": {"code": "...", "next": 1, "last": 100}, "007": {...}}
//   "invoices", "serials", "margins": kept by the simulator
//   "faults":  [{"fault": "<kind>", "request": "<id>" (optional), "times": n (default 1, -1 always), ...}]
//   "log":     [{"request": "<text, key password masked>", "reply": "<text>"}]
//
// Without TAXSIM_STATE the state file is taxsim-state.json beside the library itself. demo-state.json
// beside this source is the demo's starting state, matching the demo database: server 127.0.0.1:12366,
// key 661100000001 with key number 661100000001, and rolls of the demo's VAT receipt books (007
// 031001900104 from 10000002, 004 3100193130 from 20000001).
//
// A fault may name the request it strikes and "after": n requests to let pass first.
// Fault kinds: noReply, garbled, fail (returncode, returnmsg), failNoMessage, successWithoutElement,
// overlong (bytes, terminate), delay (ms), issuedReplyLost, otherTerminal (count), keyMismatch (keyno),
// rollExhausted, printerFailure, voidRefused, crash (when: "before" the server reads the request, or
// "after" it has carried it out and before the reply comes back; the calling process ends at once, as a
// program killed there would). A delay holds back the reply after the server has done its work, as a
// slow line would, and lets other terminals' requests through meanwhile.
//
// Several programs may use one state file at once (terminals sharing a key): each request is carried
// out under an exclusive lock of "<state file>.lock", as a server takes its requests one at a time.

#include "core/gbk.h"
#include "core/money.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <optional>
#include <utility>
#include <vector>

// C linkage and default visibility let a caller look up the exported entry points by their plain
// names in the shared library.
#define TAXSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What the vendor's library writes at most into the caller's buffer, terminator included.
constexpr int kReplyLimit = 2000;

// The parameter setting (20001) lives in the library's memory, as with the vendor's: every process
// starts without it.
bool g_parametersSet = false;

// A plain tree copy of one XML element: its attributes, its concatenated non-blank text, and its
// children in document order. child returns the first child with that name. value returns an empty
// string for a missing child, so handlers cannot tell a missing element from an empty one;
// frameFault refuses missing ones earlier.
struct Node {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    std::vector<Node> children;

    const Node *child(const QString &n) const {
        for (const Node &c : children)
            if (c.name == n)
                return &c;
        return nullptr;
    }
    QString value(const QString &n) const {
        const Node *c = child(n);
        return c ? c->text : QString();
    }
};

// Builds the tree with a stack. A start tag pushes a node, and an end tag pops it and attaches it
// to its parent, or makes it the root when the stack is empty. Any reader error gives nullopt.
std::optional<Node> parseXml(const QString &text) {
    QXmlStreamReader r(text);
    std::vector<Node> stack;
    std::optional<Node> root;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            stack.push_back(Node{r.name().toString(), r.attributes(), {}, {}});
            break;
        case QXmlStreamReader::Characters:
            // Whitespace-only runs are dropped so indentation never becomes text, while other text
            // runs are appended into one value.
            if (!stack.empty() && !r.isWhitespace())
                stack.back().text += r.text();
            break;
        case QXmlStreamReader::EndElement: {
            Node done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty())
                root = std::move(done);
            else
                stack.back().children.push_back(std::move(done));
            break;
        }
        default:
            break;
        }
    }
    if (r.hasError())
        return std::nullopt;
    return root;
}

// Success means the code is exactly "0". elements follow returnmsg in the reply in list order.
struct Reply {
    QString code = QStringLiteral("0");
    QString message;
    QList<std::pair<QString, QString>> elements;
    bool ok() const { return code == QStringLiteral("0"); }
};

Reply failure(const QString &message, const QString &code = QStringLiteral("-1")) {
    Reply r;
    r.code = code;
    r.message = message;
    return r;
}

Reply success(const QString &message, QList<std::pair<QString, QString>> elements = {}) {
    Reply r;
    r.message = message;
    r.elements = std::move(elements);
    return r;
}

// Escapes &, < and > so that a value can sit inside an element.
QString escape(const QString &v) {
    QString out = v;
    out.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return out;
}

// Lays out a reply the same way requests must be laid out: the declaration, the business and body
// lines, elements indented by two blanks, CR LF between lines and none after the last. code and
// message are optional so that faults can leave them out. padding goes into a detail element
// without escaping and is used only by the overlong fault.
QString replyText(const QString &id, const QString &comment, const std::optional<QString> &code,
                  const std::optional<QString> &message, const QList<std::pair<QString, QString>> &elements,
                  const QString &padding = {}) {
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"gbk\"?>")
          << QStringLiteral("<business id=\"%1\" comment=\"%2\">").arg(escape(id), escape(comment))
          << QStringLiteral("<body yylxdm=\"1\">");
    if (code)
        lines << QStringLiteral("  <returncode>%1</returncode>").arg(escape(*code));
    if (message)
        lines << QStringLiteral("  <returnmsg>%1</returnmsg>").arg(escape(*message));
    for (const auto &[name, value] : elements)
        lines << QStringLiteral("  <%1>%2</%1>").arg(name, escape(value));
    if (!padding.isEmpty())
        lines << QStringLiteral("  <detail>%1</detail>").arg(padding);
    lines << QStringLiteral("</body>") << QStringLiteral("</business>");
    return lines.join(QStringLiteral("\r\n"));
}

// Everything from an opening keypwd tag to its closing tag is masked, and to the end of the text when a
// request was cut short (a zero byte inside a value ends it early) and has no closing tag.
QString maskPassword(QString request) {
    const QString open = QStringLiteral("<keypwd>");
    const QString close = QStringLiteral("</keypwd>");
    const QString mask = QStringLiteral("******");
    // For example, "<keypwd>abc</keypwd>" becomes "<keypwd>******</keypwd>". The search resumes
    // after the mask, so every keypwd element is masked.
    for (qsizetype at = request.indexOf(open); at >= 0; at = request.indexOf(open, at)) {
        at += open.size();
        const qsizetype end = request.indexOf(close, at);
        request.replace(at, (end < 0 ? request.size() : end) - at, mask);
        at += mask.size();
    }
    return request;
}

// Hex SHA-256 of the UTF-8 salt followed by the password. set-key-password and passwordMatches
// must both use this order.
QString passwordHash(const QString &salt, const QString &password) {
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Holds one request's working copy of the state file. post builds it after loading the file, the
// handlers change state_, and post saves state_ back. The 20001 setting is held in g_parametersSet
// instead, so it lasts only for the process.
class Simulator {
public:
    explicit Simulator(QJsonObject state) : state_(std::move(state)) {}
    QJsonObject &state() { return state_; }

    // The first fault of one of these kinds that applies to the request, used up by one.
    std::optional<QJsonObject> takeFault(const QString &id, const QStringList &kinds) {
        // Faults are scanned in file order, and an empty "request" matches any id. Each pass with
        // "after" above zero lowers it by one and moves on, so "after": 2 lets two matching
        // requests through and strikes on the third. Missing "times" means 1 and the fault is
        // removed once used. For example, 3 is left at 2. Zero removes it as well, and any
        // negative value keeps it forever.
        QJsonArray faults = state_.value(QStringLiteral("faults")).toArray();
        for (int i = 0; i < faults.size(); ++i) {
            QJsonObject f = faults[i].toObject();
            const QString on = f.value(QStringLiteral("request")).toString();
            if (!kinds.contains(f.value(QStringLiteral("fault")).toString()) || (!on.isEmpty() && on != id))
                continue;
            // "after": let this many matching requests pass before the fault strikes.
            if (const int after = f.value(QStringLiteral("after")).toInt(); after > 0) {
                f[QStringLiteral("after")] = after - 1;
                faults[i] = f;
                state_[QStringLiteral("faults")] = faults;
                continue;
            }
            const int times = f.value(QStringLiteral("times")).toInt(1);
            if (times > 1) {
                QJsonObject left = f;
                left[QStringLiteral("times")] = times - 1;
                faults[i] = left;
            } else if (times >= 0) {
                faults.removeAt(i);
            }
            state_[QStringLiteral("faults")] = faults;
            return f;
        }
        return std::nullopt;
    }

    // 20001 is always accepted. Every other business needs a successful 20001 earlier in this
    // process.
    Reply handle(const QString &id, const Node &body) {
        if (id == QStringLiteral("20001"))
            return parameters(body);
        if (!g_parametersSet)
            return failure(QStringLiteral("未进行参数设置，请先发送参数设置报文"));
        if (id == QStringLiteral("20002"))
            return keyQuery(body);
        if (id == QStringLiteral("10004"))
            return numberQuery(body);
        if (id == QStringLiteral("20003"))
            return margins(body);
        if (id == QStringLiteral("10008"))
            return issue(body);
        if (id == QStringLiteral("20004"))
            return print(body);
        if (id == QStringLiteral("10009"))
            return voidInvoice(body);
        return failure(QStringLiteral("不支持的业务类型"));
    }

private:
    QJsonObject state_;

    // Returns a copy, so a handler that changes a section must write it back through state_, as
    // margins and takeNumber do.
    QJsonObject section(const char *name) const { return state_.value(QString::fromLatin1(name)).toObject(); }

    bool passwordMatches(const QString &password) const {
        const QJsonObject key = section("key");
        const QString hash = key.value(QStringLiteral("sha256")).toString();
        // Without a stored hash no password matches, so 20001 and 20002 fail until
        // set-key-password has run.
        return !hash.isEmpty() && passwordHash(key.value(QStringLiteral("salt")).toString(), password) == hash;
    }

    std::optional<Reply> checkKey(const Node &body) const {
        if (body.value(QStringLiteral("kpzdbs")) != section("key").value(QStringLiteral("id")).toString())
            return failure(QStringLiteral("开票终端标识不正确"));
        return std::nullopt;
    }

    std::optional<Reply> checkType(const QString &type) const {
        if (type != QStringLiteral("004") && type != QStringLiteral("007"))
            return failure(QStringLiteral("发票类型代码不正确"));
        return std::nullopt;
    }

    // The flag is cleared first, so a failed 20001 also shuts out later requests until one
    // succeeds. The checks go server address and port, then password, and finally servlettype,
    // which must be empty.
    Reply parameters(const Node &body) {
        g_parametersSet = false;
        const QJsonObject server = section("server");
        if (body.value(QStringLiteral("servletip")) != server.value(QStringLiteral("host")).toString() ||
            body.value(QStringLiteral("servletport")) != server.value(QStringLiteral("port")).toString())
            return failure(QStringLiteral("连接税控服务器失败，请检查服务器地址和端口"));
        if (!passwordMatches(body.value(QStringLiteral("keypwd"))))
            return failure(QStringLiteral("税控钥匙密码错误"));
        if (!body.value(QStringLiteral("servlettype")).isEmpty())
            return failure(QStringLiteral("服务类型不正确"));
        g_parametersSet = true;
        return success(QStringLiteral("参数设置成功"));
    }

    Reply keyQuery(const Node &body) {
        if (!passwordMatches(body.value(QStringLiteral("keypwd"))))
            return failure(QStringLiteral("税控钥匙密码错误"));
        QString keyno = section("key").value(QStringLiteral("keyno")).toString();
        if (const auto f = takeFault(QStringLiteral("20002"), {QStringLiteral("keyMismatch")}))
            keyno = f->value(QStringLiteral("keyno")).toString(keyno + QStringLiteral("X"));
        return success(QStringLiteral("税控钥匙信息查询成功"), {{QStringLiteral("keyno"), keyno}});
    }

    // The roll of a type with a number left, or the reason there is none.
    std::optional<Reply> checkRoll(const QString &id, const QString &type) {
        // The checks go type, then the roll's presence, then exhaustion. The rollExhausted fault
        // is consumed only for a valid type that has a roll, and it refuses even when numbers
        // remain. Otherwise, next 101 with last 100 is exhausted.
        if (auto bad = checkType(type))
            return bad;
        const QJsonObject roll = section("rolls").value(type).toObject();
        if (roll.isEmpty())
            return failure(QStringLiteral("税控钥匙中没有该类型的发票"));
        if (takeFault(id, {QStringLiteral("rollExhausted")}) ||
            roll.value(QStringLiteral("next")).toInteger() > roll.value(QStringLiteral("last")).toInteger())
            return failure(QStringLiteral("当前发票卷已用完，请领购发票"));
        return std::nullopt;
    }

    // Zero-filled to eight digits, e.g. 7 gives "00000007". Longer numbers are not cut.
    static QString number(qint64 n) { return QString::number(n).rightJustified(8, u'0'); }

    // Reports the next number without taking it.
    Reply numberQuery(const Node &body) {
        if (auto bad = checkKey(body))
            return *bad;
        const QString type = body.value(QStringLiteral("fplxdm"));
        if (auto bad = checkRoll(QStringLiteral("10004"), type))
            return *bad;
        const QJsonObject roll = section("rolls").value(type).toObject();
        return success(QStringLiteral("查询当前未开票号成功"),
                       {{QStringLiteral("dqfpdm"), roll.value(QStringLiteral("code")).toString()},
                        {QStringLiteral("dqfphm"), number(roll.value(QStringLiteral("next")).toInteger())}});
    }

    // Accepts an optional minus and 1 to 6 digits within the 16-bit range. "-32768" passes, while
    // "40000", "+5" and "1.0" are refused.
    static std::optional<int> whole16(const QString &text) {
        static const QRegularExpression whole(QStringLiteral("^-?\\d{1,6}$"));
        if (!whole.match(text).hasMatch())
            return std::nullopt;
        const int v = text.toInt();
        if (v < -32768 || v > 32767)
            return std::nullopt;
        return v;
    }

    // No key check is made. Margins are stored per invoice type, and a later setting replaces the
    // earlier one.
    Reply margins(const Node &body) {
        const QString type = body.value(QStringLiteral("fplxdm"));
        if (auto bad = checkType(type))
            return *bad;
        const auto top = whole16(body.value(QStringLiteral("top")));
        const auto left = whole16(body.value(QStringLiteral("left")));
        if (!top || !left)
            return failure(QStringLiteral("页边距必须是整数"));
        QJsonObject all = section("margins");
        all[type] = QJsonObject{{QStringLiteral("top"), *top}, {QStringLiteral("left"), *left}};
        state_[QStringLiteral("margins")] = all;
        return success(QStringLiteral("页边距设置成功"));
    }

    static std::optional<core::Money> amount(const QString &text) {
        // The text must pass both core::isWholeNumber and Money::tryParse.
        if (!core::isWholeNumber(text))
            return std::nullopt;
        return core::Money::tryParse(text);
    }

    // Linear search that returns the first invoice with this code and number, or -1.
    int findInvoice(const QString &code, const QString &no) const {
        const QJsonArray invoices = state_.value(QStringLiteral("invoices")).toArray();
        for (int i = 0; i < invoices.size(); ++i) {
            const QJsonObject inv = invoices[i].toObject();
            if (inv.value(QStringLiteral("fpdm")).toString() == code &&
                inv.value(QStringLiteral("fphm")).toString() == no)
                return i;
        }
        return -1;
    }

    // The index must come from a successful findInvoice.
    QJsonObject invoiceAt(int i) const { return state_.value(QStringLiteral("invoices")).toArray()[i].toObject(); }

    // A negative index appends a new invoice, and any other index replaces the one at that
    // position.
    void storeInvoice(int i, const QJsonObject &inv) {
        QJsonArray invoices = state_.value(QStringLiteral("invoices")).toArray();
        if (i < 0)
            invoices.append(inv);
        else
            invoices[i] = inv;
        state_[QStringLiteral("invoices")] = invoices;
    }

    // Takes the next number of a roll and records the invoice.
    QJsonObject takeNumber(const QString &type, QJsonObject invoice) {
        // next + 1 is written back before the invoice is recorded with n, status "issued" and 0
        // prints. The roll's last number is not checked here. In issue, the otherTerminal loop can
        // push next past last, and the checkRoll that follows then reports the roll as used up.
        QJsonObject rolls = section("rolls");
        QJsonObject roll = rolls.value(type).toObject();
        const qint64 n = roll.value(QStringLiteral("next")).toInteger();
        roll[QStringLiteral("next")] = n + 1;
        rolls[type] = roll;
        state_[QStringLiteral("rolls")] = rolls;
        invoice[QStringLiteral("fplxdm")] = type;
        invoice[QStringLiteral("fpdm")] = roll.value(QStringLiteral("code")).toString();
        invoice[QStringLiteral("fphm")] = number(n);
        invoice[QStringLiteral("status")] = QStringLiteral("issued");
        invoice[QStringLiteral("prints")] = 0;
        storeInvoice(-1, invoice);
        return invoice;
    }

    Reply issue(const Node &body) {
        if (auto bad = checkKey(body))
            return *bad;
        const QString type = body.value(QStringLiteral("fplxdm"));
        const QString serial = body.value(QStringLiteral("fpqqlsh"));
        // Serial lookup comes right after the key check. A retry with a known serial gets the
        // first invoice back even if its content or type has changed since.
        if (serial.isEmpty())
            return failure(QStringLiteral("发票请求流水号不能为空"));
        // A request serial already accepted is answered with its invoice: a retry never issues twice.
        const QJsonObject seen = section("serials").value(serial).toObject();
        if (!seen.isEmpty())
            return success(QStringLiteral("发票开具成功"),
                           {{QStringLiteral("fpdm"), seen.value(QStringLiteral("fpdm")).toString()},
                            {QStringLiteral("fphm"), seen.value(QStringLiteral("fphm")).toString()}});
        if (auto bad = checkType(type))
            return *bad;
        if (auto bad = checkContent(body, type))
            return *bad;
        // Other terminals take numbers first. For example, with next 5 and count 2 they take 5 and
        // 6, and this request gets 7.
        if (const auto f = takeFault(QStringLiteral("10008"), {QStringLiteral("otherTerminal")})) {
            const int count = f->value(QStringLiteral("count")).toInt(1);
            for (int i = 0; i < count; ++i)
                takeNumber(type, QJsonObject{{QStringLiteral("terminal"), QStringLiteral("other")}});
        }
        if (auto bad = checkRoll(QStringLiteral("10008"), type))
            return *bad;
        const QJsonObject inv =
            takeNumber(type, QJsonObject{{QStringLiteral("serial"), serial},
                                         {QStringLiteral("kplx"), body.value(QStringLiteral("kplx"))},
                                         {QStringLiteral("hjje"), body.value(QStringLiteral("hjje"))},
                                         {QStringLiteral("hjse"), body.value(QStringLiteral("hjse"))},
                                         {QStringLiteral("jshj"), body.value(QStringLiteral("jshj"))},
                                         {QStringLiteral("ghdwmc"), body.value(QStringLiteral("ghdwmc"))},
                                         {QStringLiteral("ghdwsbh"), body.value(QStringLiteral("ghdwsbh"))},
                                         {QStringLiteral("kpr"), body.value(QStringLiteral("kpr"))},
                                         {QStringLiteral("items"),
                                          static_cast<int>(body.child(QStringLiteral("fyxm"))->children.size())}});
        // The serial is recorded only after success, so a refused request can be retried with the
        // same serial.
        QJsonObject serials = section("serials");
        serials[serial] = QJsonObject{{QStringLiteral("fpdm"), inv.value(QStringLiteral("fpdm"))},
                                      {QStringLiteral("fphm"), inv.value(QStringLiteral("fphm"))}};
        state_[QStringLiteral("serials")] = serials;
        return success(QStringLiteral("发票开具成功"),
                       {{QStringLiteral("fpdm"), inv.value(QStringLiteral("fpdm")).toString()},
                        {QStringLiteral("fphm"), inv.value(QStringLiteral("fphm")).toString()}});
    }

    std::optional<Reply> checkContent(const Node &body, const QString &type) const {
        const QString kplx = body.value(QStringLiteral("kplx"));
        if (kplx != QStringLiteral("0") && kplx != QStringLiteral("1"))
            return failure(QStringLiteral("开票类型不正确"));
        if (body.value(QStringLiteral("tspz")) != QStringLiteral("00") ||
            body.value(QStringLiteral("qdbz")) != QStringLiteral("0") ||
            body.value(QStringLiteral("zsfs")) != QStringLiteral("0"))
            return failure(QStringLiteral("特殊票种、清单标志或征税方式不正确"));
        if (body.value(QStringLiteral("xhdwsbh")).isEmpty() || body.value(QStringLiteral("xhdwmc")).isEmpty())
            return failure(QStringLiteral("销售方纳税人识别号和名称不能为空"));
        if (body.value(QStringLiteral("ghdwmc")).isEmpty())
            return failure(QStringLiteral("购买方名称不能为空"));
        if (type == QStringLiteral("004") &&
            (body.value(QStringLiteral("ghdwsbh")).isEmpty() || body.value(QStringLiteral("ghdwdzdh")).isEmpty() ||
             body.value(QStringLiteral("ghdwyhzh")).isEmpty()))
            return failure(QStringLiteral("专用发票的购买方识别号、地址电话和开户行账号不能为空"));
        if (body.value(QStringLiteral("kpr")).isEmpty())
            return failure(QStringLiteral("开票人不能为空"));
        const QString yfpdm = body.value(QStringLiteral("yfpdm"));
        const QString yfphm = body.value(QStringLiteral("yfphm"));
        if (kplx == QStringLiteral("0") && (!yfpdm.isEmpty() || !yfphm.isEmpty()))
            return failure(QStringLiteral("正数发票不能填写原发票代码和号码"));
        // A red invoice (kplx 1) must name an original that exists and is still issued. A normal
        // one (kplx 0) must not name any.
        if (kplx == QStringLiteral("1")) {
            const int i = findInvoice(yfpdm, yfphm);
            if (i < 0 || invoiceAt(i).value(QStringLiteral("status")).toString() != QStringLiteral("issued"))
                return failure(QStringLiteral("负数发票对应的原发票不存在或已作废"));
        }

        // This is non-null for the same reason as in issue. The count attribute must equal the
        // number of groups, e.g. count="2" with three groups is refused.
        const Node *items = body.child(QStringLiteral("fyxm"));
        const int count = items->attributes.value(QStringLiteral("count")).toInt();
        if (items->children.empty() || count != static_cast<int>(items->children.size()))
            return failure(QStringLiteral("商品明细行数与count不一致"));
        core::Money sumAmount, sumTax;
        int xh = 0;
        for (const Node &group : items->children) {
            ++xh;
            // xh must read "1", "2", "3" in order as text, so "01" is refused.
            if (group.attributes.value(QStringLiteral("xh")).toString() != QString::number(xh))
                return failure(QStringLiteral("商品明细序号不连续"));
            if (group.value(QStringLiteral("spmc")).isEmpty())
                return failure(QStringLiteral("第%1行商品名称不能为空").arg(xh));
            if (group.value(QStringLiteral("spbm")).isEmpty())
                return failure(QStringLiteral("第%1行商品编码不能为空").arg(xh));
            const auto je = amount(group.value(QStringLiteral("je")));
            const auto se = amount(group.value(QStringLiteral("se")));
            // The rate only has to be a number, and it is not used in the totals.
            if (!je || !se || !amount(group.value(QStringLiteral("sl"))))
                return failure(QStringLiteral("第%1行金额、税率或税额不是数字").arg(xh));
            sumAmount += *je;
            sumTax += *se;
        }
        const auto hjje = amount(body.value(QStringLiteral("hjje")));
        const auto hjse = amount(body.value(QStringLiteral("hjse")));
        const auto jshj = amount(body.value(QStringLiteral("jshj")));
        // Totals must equal the sums exactly. For example, lines of 100 and 50 need hjje 150, and
        // jshj must equal hjje plus hjse.
        if (!hjje || *hjje != sumAmount)
            return failure(QStringLiteral("合计金额与明细金额之和不符"));
        if (!hjse || *hjse != sumTax)
            return failure(QStringLiteral("合计税额与明细税额之和不符"));
        if (!jshj || *jshj != *hjje + *hjse)
            return failure(QStringLiteral("价税合计与合计金额、合计税额之和不符"));
        return std::nullopt;
    }

    // The issued invoice a print or void names, or why there is none.
    std::pair<int, std::optional<Reply>> issuedInvoice(const Node &body) const {
        const int i = findInvoice(body.value(QStringLiteral("fpdm")), body.value(QStringLiteral("fphm")));
        if (i < 0 || invoiceAt(i).value(QStringLiteral("fplxdm")).toString() != body.value(QStringLiteral("fplxdm")))
            return {-1, failure(QStringLiteral("发票不存在"))};
        if (invoiceAt(i).value(QStringLiteral("status")).toString() == QStringLiteral("voided"))
            return {-1, failure(QStringLiteral("发票已作废"))};
        return {i, std::nullopt};
    }

    Reply print(const Node &body) {
        if (auto bad = checkKey(body))
            return *bad;
        if (auto bad = checkType(body.value(QStringLiteral("fplxdm"))))
            return *bad;
        const auto [i, bad] = issuedInvoice(body);
        if (bad)
            return *bad;
        if (body.value(QStringLiteral("dylx")) != QStringLiteral("0") ||
            body.value(QStringLiteral("dyfs")) != QStringLiteral("0"))
            return failure(QStringLiteral("打印类型或打印方式不正确"));
        // printerFailure is consumed only after every other check has passed. Reprints are
        // allowed, and each success adds one to prints.
        if (takeFault(QStringLiteral("20004"), {QStringLiteral("printerFailure")}))
            return failure(QStringLiteral("打印机未就绪，发票打印失败"));
        QJsonObject inv = invoiceAt(i);
        inv[QStringLiteral("prints")] = inv.value(QStringLiteral("prints")).toInt() + 1;
        storeInvoice(i, inv);
        return success(QStringLiteral("发票打印成功"));
    }

    Reply voidInvoice(const Node &body) {
        if (auto bad = checkKey(body))
            return *bad;
        if (auto bad = checkType(body.value(QStringLiteral("fplxdm"))))
            return *bad;
        if (body.value(QStringLiteral("zflx")) != QStringLiteral("1"))
            return failure(QStringLiteral("作废类型不正确"));
        const auto [i, bad] = issuedInvoice(body);
        if (bad)
            return *bad;
        QJsonObject inv = invoiceAt(i);
        const auto hjje = amount(body.value(QStringLiteral("hjje")));
        // The stated total must parse and equal the original's recorded hjje as Money.
        if (!hjje || hjje != amount(inv.value(QStringLiteral("hjje")).toString()))
            return failure(QStringLiteral("作废发票的合计金额与原发票不符"));
        if (body.value(QStringLiteral("zfr")).isEmpty())
            return failure(QStringLiteral("作废人不能为空"));
        // voidRefused is consumed only after every check has passed, and it leaves the invoice
        // issued.
        if (takeFault(QStringLiteral("10009"), {QStringLiteral("voidRefused")}))
            return failure(QStringLiteral("该发票已跨月，不能作废"));
        inv[QStringLiteral("status")] = QStringLiteral("voided");
        inv[QStringLiteral("void")] =
            QJsonObject{{QStringLiteral("zfr"), body.value(QStringLiteral("zfr"))},
                        {QStringLiteral("date"), QDateTime::currentDateTime().toString(Qt::ISODate)}};
        storeInvoice(i, inv);
        return success(QStringLiteral("发票作废成功"));
    }
};

// comment must equal the business's comment attribute, and elements gives the exact order of the
// body's children.
struct Business {
    QString comment;
    QStringList elements;
};

const QHash<QString, Business> &businesses() {
    static const QHash<QString, Business> all = {
        {QStringLiteral("20001"), {QStringLiteral("参数设置"), {"servletip", "servletport", "keypwd", "servlettype"}}},
        {QStringLiteral("20002"), {QStringLiteral("税控钥匙信息查询"), {"keypwd"}}},
        {QStringLiteral("10004"), {QStringLiteral("查询当前未开票号"), {"kpzdbs", "fplxdm"}}},
        {QStringLiteral("20003"), {QStringLiteral("页边距设置"), {"fplxdm", "top", "left"}}},
        {QStringLiteral("10008"),
         {QStringLiteral("发票开具"),
          {"kpzdbs",  "fplxdm", "fpqqlsh",  "kplx",     "tspz", "xhdwsbh", "xhdwmc", "xhdwdzdh", "xhdwyhzh",
           "ghdwsbh", "ghdwmc", "ghdwdzdh", "ghdwyhzh", "qdbz", "zsfs",    "fyxm",   "hjje",     "hjse",
           "jshj",    "kce",    "bz",       "skr",      "fhr",  "kpr",     "tzdbh",  "yfpdm",    "yfphm"}}},
        {QStringLiteral("20004"),
         {QStringLiteral("发票打印"), {"kpzdbs", "fplxdm", "fpdm", "fphm", "dylx", "dyfs", "printername"}}},
        {QStringLiteral("10009"),
         {QStringLiteral("发票作废"), {"kpzdbs", "fplxdm", "zflx", "fpdm", "fphm", "hjje", "zfr"}}},
    };
    return all;
}

// Each group's children must match this list exactly, in order.
const QStringList kGroupElements = {"fphxz", "spmc", "spsm", "ggxh", "dw",   "spsl",   "dj",    "je",
                                    "sl",    "se",   "hsbz", "spbm", "zxbm", "yhzcbs", "lslbs", "zzstsgl"};

QStringList names(const std::vector<Node> &nodes) {
    QStringList out;
    for (const Node &n : nodes)
        out << n.name;
    return out;
}

// The frame and the elements, in order, that a request of this business must have.
std::optional<QString> frameFault(const Node &root, QString *id) {
    // id is written out as soon as it is read, so a later refusal can still echo it in the reply.
    if (root.name != QStringLiteral("business"))
        return QStringLiteral("报文格式错误：根元素不是business");
    *id = root.attributes.value(QStringLiteral("id")).toString();
    const auto it = businesses().constFind(*id);
    if (it == businesses().cend())
        return QStringLiteral("不支持的业务类型");
    if (root.attributes.value(QStringLiteral("comment")).toString() != it->comment)
        return QStringLiteral("报文格式错误：业务说明不符");
    if (root.children.size() != 1 || root.children[0].name != QStringLiteral("body") ||
        root.children[0].attributes.value(QStringLiteral("yylxdm")).toString() != QStringLiteral("1"))
        return QStringLiteral("报文格式错误：缺少body");
    const Node &body = root.children[0];
    // List equality refuses a missing, extra or reordered element alike.
    if (names(body.children) != it->elements)
        return QStringLiteral("报文格式错误：元素不符");
    if (const Node *items = body.child(QStringLiteral("fyxm"))) {
        for (const Node &g : items->children)
            if (g.name != QStringLiteral("group") || names(g.children) != kGroupElements)
                return QStringLiteral("报文格式错误：商品明细元素不符");
    }
    return std::nullopt;
}

// The text form of a request, which the server reads line by line: the declaration, CR LF between lines
// and none after the last, the frame lines as they stand, body elements indented by two blanks (six inside
// an item group, four for the group lines), the item list's and groups' attributes written with a blank on
// each side of "=", and never a self-closing element. A value cannot hold "<", so a line whose first
// non-blank character is "<" either starts with a tag or is the closing tag of a value that ran over lines.
std::optional<QString> textFault(const QString &text, const QString &id, const QString &comment) {
    // Runs only after frameFault has passed. Reported line numbers count from 1. At least five
    // lines are needed: the three frame lines, "</body>" and "</business>".
    static const QRegularExpression opening(QStringLiteral("^( *)<([A-Za-z_][A-Za-z0-9_]*)([ >])"));
    static const QRegularExpression itemList(QStringLiteral("^  <fyxm count = \"\\d+\">$"));
    static const QRegularExpression groupLine(QStringLiteral("^    <group xh = \"\\d+\">$"));
    const QString lineFault = QStringLiteral("报文格式错误：第%1行格式不符");
    // Checked over the whole text, before any line is examined.
    if (text.contains(QStringLiteral("/>")))
        return QStringLiteral("报文格式错误：不能使用自闭合元素");
    if (text.endsWith(u'\r') || text.endsWith(u'\n'))
        return QStringLiteral("报文格式错误：最后一行之后不能有换行");
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QStringList frame = {QStringLiteral("<?xml version=\"1.0\" encoding=\"gbk\"?>"),
                               QStringLiteral("<business id=\"%1\" comment=\"%2\">").arg(id, comment),
                               QStringLiteral("<body yylxdm=\"1\">")};
    if (lines.size() < 5)
        return lineFault.arg(lines.size());
    for (int i = 0; i < 3; ++i)
        if (lines[i] != frame[i])
            return lineFault.arg(i + 1);
    if (lines[lines.size() - 2] != QStringLiteral("</body>"))
        return lineFault.arg(lines.size() - 1);
    if (lines.last() != QStringLiteral("</business>"))
        return lineFault.arg(lines.size());
    bool inGroup = false;
    for (int i = 3; i < lines.size() - 2; ++i) {
        const QString &line = lines[i];
        const QString trimmed = line.trimmed();
        bool ok = true;
        if (trimmed.startsWith(QStringLiteral("<fyxm"))) {
            ok = itemList.match(line).hasMatch();
        } else if (trimmed.startsWith(QStringLiteral("<group"))) {
            ok = groupLine.match(line).hasMatch();
            // inGroup is set even when the group line itself is refused, so later lines are judged
            // with the group indent.
            inGroup = true;
        } else if (trimmed == QStringLiteral("</group>")) {
            ok = line == QStringLiteral("    </group>");
            inGroup = false;
        } else if (trimmed == QStringLiteral("</fyxm>")) {
            ok = line == QStringLiteral("  </fyxm>");
        } else if (const auto m = opening.match(line); m.hasMatch()) {
            // For example, "  <spmc>x</spmc>" passes outside a group but needs six blanks inside
            // one. "  <kplx a=\"1\">" fails because a blank follows the name. Continuation lines
            // of a value do not match opening and are not checked.
            ok = m.captured(1).size() == (inGroup ? 6 : 2) && m.captured(3) == QStringLiteral(">");
        }
        if (!ok)
            return lineFault.arg(i + 1);
    }
    return std::nullopt;
}

QString statePath() {
    // TAXSIM_STATE wins. Otherwise dladdr on a function of this library gives the loaded library
    // file, and the state sits beside it. When that fails the path is empty, which loadState
    // reports as unavailable.
    const QString named = qEnvironmentVariable("TAXSIM_STATE");
    if (!named.isEmpty())
        return named;
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void *>(&statePath), &self) == 0 || !self.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(self.dli_fname))
        .absoluteDir()
        .filePath(QStringLiteral("taxsim-state.json"));
}

std::optional<QJsonObject> loadState() {
    const QString path = statePath();
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    // A missing file counts as empty state, with no key, server or rolls. A file that cannot be
    // read, or that is not a JSON object, gives nullopt.
    if (!f.exists())
        return QJsonObject{};
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool saveState(const QJsonObject &state) {
    // QSaveFile writes a temporary file and renames it on commit, so a failed save leaves the
    // previous state file in place.
    QSaveFile f(statePath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
    return f.commit();
}

void writeReply(char *reply, const QByteArray &bytes, bool terminate = true) {
    // Copies the bytes and, when terminate is set, one zero byte after them. Without it the caller
    // sees no terminator.
    std::memcpy(reply, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (terminate)
        reply[bytes.size()] = '\0';
}

QByteArray gbk(const QString &text) {
    // Text that GBK cannot encode gives empty bytes.
    return core::gbk::encode(text).value_or(QByteArray());
}

// Every request is kept with keypwd masked. The reply is empty when no reply was sent.
void appendLog(QJsonObject &state, const QString &request, const QString &reply) {
    QJsonArray log = state.value(QStringLiteral("log")).toArray();
    log.append(QJsonObject{{QStringLiteral("request"), maskPassword(request)}, {QStringLiteral("reply"), reply}});
    state[QStringLiteral("log")] = log;
}

// The server's one-at-a-time: held from reading the state to writing it back.
class StateLock {
public:
    // Opens or creates the lock file beside the state and takes an exclusive flock, retrying when
    // interrupted. If the file cannot be opened, work goes on without the lock. release is safe to
    // call twice because fd_ becomes -1.
    StateLock() {
        const QByteArray path = QFile::encodeName(statePath() + QStringLiteral(".lock"));
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~StateLock() { release(); }
    void release() {
        if (fd_ < 0)
            return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A crash fault of this request at this point ends the process there and then.
void crashIfAsked(Simulator &sim, const QString &id, const QString &when) {
    // "when" defaults to "after". A fault with a "request" member strikes only that id, and
    // "after" lets that many matching calls pass, one per call.
    QJsonArray faults = sim.state().value(QStringLiteral("faults")).toArray();
    for (int i = 0; i < faults.size(); ++i) {
        const QJsonObject f = faults[i].toObject();
        if (f.value(QStringLiteral("fault")).toString() != QStringLiteral("crash") ||
            f.value(QStringLiteral("when")).toString(QStringLiteral("after")) != when ||
            (f.contains(QStringLiteral("request")) && f.value(QStringLiteral("request")).toString() != id))
            continue;
        if (const int after = f.value(QStringLiteral("after")).toInt(); after > 0) {
            QJsonObject left = f;
            left[QStringLiteral("after")] = after - 1;
            faults[i] = left;
            sim.state()[QStringLiteral("faults")] = faults;
            return;
        }
        // The fault is removed and the state saved before the exit, so a restarted program does
        // not crash again. For "after", the request's own changes are saved with it. _exit skips
        // destructors, and the lock goes when the process closes its descriptors.
        faults.removeAt(i);
        sim.state()[QStringLiteral("faults")] = faults;
        saveState(sim.state());
        ::_exit(9);
    }
}

int post(const char *request, char *reply) {
    // strlen ends the request at its first zero byte.
    const QString requestText =
        core::gbk::decode(QByteArrayView(request, static_cast<qsizetype>(std::strlen(request))));
    const QString fallbackId = QStringLiteral("0");
    StateLock lock;
    std::optional<QJsonObject> loaded = loadState();
    // Without usable state the reply carries id "0", no comment and code -1. The function still
    // returns 0, as every call past the null check does.
    if (!loaded) {
        writeReply(reply,
                   gbk(replyText(fallbackId, {}, QStringLiteral("-1"), QStringLiteral("模拟器状态文件不可用"), {})));
        return 0;
    }
    Simulator sim(*loaded);

    QString id;
    QString comment;
    std::optional<Node> root = parseXml(requestText);
    std::optional<QString> bad;
    // A decoded U+FFFD marks bytes that are not GBK. This is checked before the XML, so an
    // encoding error takes priority.
    if (requestText.contains(QChar(0xFFFD)))
        bad = QStringLiteral("报文编码错误");
    else if (!root)
        bad = QStringLiteral("报文格式错误：不是合法的XML");
    else
        bad = frameFault(*root, &id);
    // Runs only when frameFault passed, so id names a known business.
    if (!bad)
        bad = textFault(requestText, id, businesses().value(id).comment);
    // An unknown id gets an empty comment, because value returns a default Business.
    comment = businesses().value(id).comment;

    QString text;
    QByteArray bytes;
    bool terminate = true;
    bool answered = true;

    unsigned long delayMs = 0;
    if (!bad) {
        // A refused request consumes no faults at all.
        crashIfAsked(sim, id, QStringLiteral("before"));
        if (const auto f = sim.takeFault(id, {QStringLiteral("delay")}))
            delayMs = static_cast<unsigned long>(f->value(QStringLiteral("ms")).toInt(100));
    }
    if (const auto f = bad ? std::nullopt
                           : sim.takeFault(id, {QStringLiteral("noReply"), QStringLiteral("garbled"),
                                                QStringLiteral("fail"), QStringLiteral("failNoMessage")})) {
        // These four replace the handler entirely. The request is not carried out, so no number is
        // taken and no serial is recorded.
        const QString kind = f->value(QStringLiteral("fault")).toString();
        const QString code = f->value(QStringLiteral("returncode")).toString(QStringLiteral("-1"));
        if (kind == QStringLiteral("noReply")) {
            answered = false;
        } else if (kind == QStringLiteral("garbled")) {
            // A fixed 22-byte sequence that is not a valid reply, logged as "<garbled>".
            bytes = QByteArray("<?xml \xff\xfe\xff returnmsg \x81", 22);
            text = QStringLiteral("<garbled>");
        } else if (kind == QStringLiteral("fail")) {
            text = replyText(id, comment, code,
                             f->value(QStringLiteral("returnmsg")).toString(QStringLiteral("税控服务器处理失败")), {});
        } else {
            // failNoMessage sends a return code with no returnmsg element.
            text = replyText(id, comment, code, std::nullopt, {});
        }
    } else {
        Reply r = bad ? failure(*bad) : sim.handle(id, root->children[0]);
        // The work is done and saved but the reply is withheld. A caller must retry with the same
        // serial to learn its number.
        if (r.ok() && sim.takeFault(id, {QStringLiteral("issuedReplyLost")}))
            answered = false;
        // The reply keeps code 0 but loses its elements, e.g. fpdm and fphm.
        if (r.ok() && sim.takeFault(id, {QStringLiteral("successWithoutElement")}))
            r.elements.clear();
        QString padding;
        std::optional<QJsonObject> overlong = sim.takeFault(id, {QStringLiteral("overlong")});
        if (overlong) {
            // The base is measured with a one-character padding, so padding of target − base + 1
            // x's makes the reply exactly target bytes. For example, a target of 3000 and a base
            // of 300 give 2701 x's. Without terminate, target bytes of 'x' are sent with no zero
            // byte.
            const int target = overlong->value(QStringLiteral("bytes")).toInt(3000);
            terminate = overlong->value(QStringLiteral("terminate")).toBool(true);
            if (terminate) {
                const int base = static_cast<int>(
                    gbk(replyText(id, comment, r.code, r.message, r.elements, QStringLiteral("x"))).size());
                padding = QString(qMax(1, target - base + 1), u'x');
            } else {
                bytes = QByteArray(target, 'x');
                text = QStringLiteral("<unterminated>");
            }
        }
        if (bytes.isEmpty())
            text = replyText(id, comment, r.code, r.message, r.elements, padding);
        // Without the overlong fault, a reply that would not fit kReplyLimit with its terminator
        // becomes a short failure.
        if (!overlong && gbk(text).size() >= kReplyLimit)
            text = replyText(id, comment, QStringLiteral("-1"), QStringLiteral("返回报文超长"), {});
    }
    appendLog(sim.state(), requestText, answered ? text : QString());
    if (!bad)
        crashIfAsked(sim, id, QStringLiteral("after"));
    saveState(sim.state());
    // The lock is released before the delay, so other processes' requests go through while this
    // reply is held back.
    lock.release();
    if (delayMs > 0)
        QThread::msleep(delayMs);
    if (answered) {
        if (bytes.isEmpty())
            bytes = gbk(text);
        writeReply(reply, bytes, terminate);
    }
    return 0;
}

} // namespace

TAXSIM_EXPORT int PostAndRecvEx(const char *request, char *reply) {
    // Null pointers return -1 without touching the state.
    if (!request || !reply)
        return -1;
    return post(request, reply);
}

// Control commands for tests and the demo:
//   "reset-session"               forget the parameter setting, as a new process would
//   "set-key-password <password>" store a salted hash of the key password in the state file
TAXSIM_EXPORT int TaxSimControl(const char *command) {
    // A null command is treated as empty, which matches nothing and returns -1.
    const QString text = QString::fromUtf8(command ? command : "");
    if (text == QStringLiteral("reset-session")) {
        g_parametersSet = false;
        return 0;
    }
    const QString setPassword = QStringLiteral("set-key-password ");
    if (text.startsWith(setPassword)) {
        std::optional<QJsonObject> state = loadState();
        if (!state)
            return -1;
        // A fresh random 64-bit hex salt on each call, so any earlier hash stops matching. The
        // password is everything after the first blank, blanks included.
        const QString salt = QString::number(QRandomGenerator::system()->generate64(), 16);
        QJsonObject key = state->value(QStringLiteral("key")).toObject();
        key[QStringLiteral("salt")] = salt;
        key[QStringLiteral("sha256")] = passwordHash(salt, text.mid(setPassword.size()));
        (*state)[QStringLiteral("key")] = key;
        return saveState(*state) ? 0 : -1;
    }
    return -1;
}
