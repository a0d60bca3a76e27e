#include "invoicing/penalty_business.h"

#include "core/clock.h"
#include "data/connection.h"
#include "data/dialect.h"
#include "data/login_context.h"
#include "data/records.h"
#include "data/sql.h"
#include "invoicing/tax_messages.h"
#include "ui/host.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlRecord>
#include <QSysInfo>
#include <QXmlStreamReader>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#endif

namespace invoicing {
namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kCrLf = QStringLiteral("\r\n");
const QString kTable = QStringLiteral("押金违约金发票业务");

QString &processTable() {
    static QString root = QStringLiteral("/proc");
    return root;
}

// The moment a process started, in the kernel's ticks since boot: with the process id it names one run of
// a program, even after the id has been given to another process. Empty where it cannot be read.
QString processStart(qint64 pid) {
#ifdef Q_OS_LINUX
    QFile f(processTable() + QStringLiteral("/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold blanks; the fields after it are counted from its end.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 22 of the whole line (starttime) is the 20th after the command name.
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
#else
    Q_UNUSED(pid);
    return {};
#endif
}

struct TerminalParts {
    QString host;
    qint64 pid = 0;
    QString start;
};

TerminalParts partsOf(const QString &terminal) {
    // The host comes first and may hold anything but the last two separators.
    const QStringList parts = terminal.split(u'|');
    if (parts.size() < 3)
        return {terminal, 0, {}};
    return {parts.mid(0, parts.size() - 2).join(u'|'), parts[parts.size() - 2].toLongLong(), parts.last()};
}

QString sameKey() {
    return data::dialect::rtrim(QStringLiteral("押金入库单编号")) + QStringLiteral(" = rtrim(?) AND ") +
           data::dialect::rtrim(QStringLiteral("押金票据编号")) + QStringLiteral(" = rtrim(?)");
}

} // namespace

QString InvoiceBusiness::shown() const {
    return QStringLiteral("押金票据【") + depositStockInNo + u' ' + depositReceiptNo + QStringLiteral("】");
}

void SetProcessTableForTests(const QString &root) {
    processTable() = root;
}

QString ThisHost() {
    // Two machines may carry one name: the machine's own id tells them apart.
    return QSysInfo::machineHostName() + u'/' + QString::fromLatin1(QSysInfo::machineUniqueId().toHex());
}

QString ThisTerminal() {
    const qint64 pid = QCoreApplication::applicationPid();
    return ThisHost() + u'|' + QString::number(pid) + u'|' + processStart(pid);
}

std::optional<bool> TerminalRuns(const QString &terminal) {
    const TerminalParts t = partsOf(terminal);
    if (t.host != ThisHost() || t.pid <= 0)
        return std::nullopt;
    if (t.pid == QCoreApplication::applicationPid())
        return t.start == processStart(t.pid);
    const QString start = processStart(t.pid);
    if (start.isEmpty()) {
#ifdef Q_OS_LINUX
        // Gone only when the system says there is no such process; one whose details are hidden from this
        // user (a process table mounted with hidepid) may still be at work, and the operator is asked.
        if (::kill(static_cast<pid_t>(t.pid), 0) != 0 && errno == ESRCH)
            return false;
#endif
        return std::nullopt;
    }
    return start == t.start;
}

QString TerminalName(const QString &terminal) {
    const TerminalParts t = partsOf(terminal);
    const qsizetype id = t.host.lastIndexOf(u'/');
    return (id < 0 ? t.host : t.host.left(id)) + QStringLiteral("（进程 %1）").arg(t.pid);
}

std::optional<BusinessHolder> ClaimBusiness(const InvoiceBusiness &b, const QString &deptCode,
                                            const QString &takeOverFrom) {
    const QString me = ThisTerminal();
    data::Transaction tx;
    const auto row = data::selectFirst(QStringLiteral("SELECT 开票终端, 占用时间 FROM 押金违约金发票业务%1 WHERE ")
                                               .arg(data::dialect::holdLock()) +
                                           sameKey(),
                                       {b.depositStockInNo, b.depositReceiptNo});
    const QDateTime now = core::now();
    if (!row) {
        data::executeExpect(QStringLiteral("INSERT INTO 押金违约金发票业务 (押金入库单编号, 押金票据编号, 部门代号, "
                                           "开票终端, 占用时间) VALUES (?, ?, ?, ?, ?)"),
                            {b.depositStockInNo, b.depositReceiptNo, deptCode, me, now}, 1, kTable);
        tx.commit();
        return std::nullopt;
    }
    const QString holder = row->value(0).toString();
    if (!holder.isEmpty() && holder != me) {
        const std::optional<bool> runs = TerminalRuns(holder);
        if (runs.value_or(holder != takeOverFrom))
            return BusinessHolder{holder, row->value(1).toDateTime()};
    }
    // Only the holder just read is replaced: a claim taken meanwhile makes the count 0.
    data::executeExpect(QStringLiteral("UPDATE 押金违约金发票业务 SET 开票终端 = ?, 占用时间 = ?, 部门代号 = ? WHERE ") +
                            sameKey() + QStringLiteral(" AND (开票终端 IS NULL OR 开票终端 = ?)"),
                        {me, now, deptCode, b.depositStockInNo, b.depositReceiptNo, holder}, 1, kTable);
    tx.commit();
    return std::nullopt;
}

void ReleaseBusiness(const InvoiceBusiness &b) {
    data::execute(QStringLiteral("UPDATE 押金违约金发票业务 SET 开票终端 = NULL WHERE ") + sameKey() +
                      QStringLiteral(" AND 开票终端 = ?"),
                  {b.depositStockInNo, b.depositReceiptNo, ThisTerminal()});
}

std::optional<BusinessRequest> ReadBusinessRequest(const InvoiceBusiness &b) {
    const auto link = data::selectFirst(
        QStringLiteral("SELECT 发票请求流水号, 请求报文, 作废请求流水号 FROM 押金违约金发票业务 WHERE ") + sameKey(),
        {b.depositStockInNo, b.depositReceiptNo});
    if (!link || link->value(0).toString().isEmpty())
        return std::nullopt;
    BusinessRequest r;
    r.serial = link->value(0).toString();
    r.requestText = link->value(1).toString();
    r.voidSent = link->value(2).toString() == r.serial;
    const auto row =
        data::selectFirst(QStringLiteral("SELECT 发票代码, 发票号码, 发票作废日期, 入库单编号 FROM 发票请求流水号 "
                                         "WHERE 发票请求流水号 = ?"),
                          {r.serial});
    if (row) {
        r.rowExists = true;
        r.invoiceCode = row->value(0).toString();
        r.invoiceNo = row->value(1).toString();
        r.voided = !row->value(2).isNull();
        r.stockInNo = row->value(3).toString();
    }
    return r;
}

void LinkBusinessRequest(const InvoiceBusiness &b, const QString &deptCode, const QString &serial,
                         const QString &requestText) {
    // A serial is made again after its refused request was deleted: no other refund may still name it.
    data::execute(QStringLiteral("UPDATE 押金违约金发票业务 SET 发票请求流水号 = NULL, 请求报文 = NULL WHERE "
                                 "发票请求流水号 = ? AND NOT (") +
                      sameKey() + u')',
                  {serial, b.depositStockInNo, b.depositReceiptNo});
    const int rows = data::execute(QStringLiteral("UPDATE 押金违约金发票业务 SET 发票请求流水号 = ?, 请求报文 = ?, "
                                                  "部门代号 = ? WHERE ") +
                                       sameKey(),
                                   {serial, requestText, deptCode, b.depositStockInNo, b.depositReceiptNo});
    if (rows == 0)
        data::executeExpect(QStringLiteral("INSERT INTO 押金违约金发票业务 (押金入库单编号, 押金票据编号, 部门代号, "
                                           "发票请求流水号, 请求报文) VALUES (?, ?, ?, ?, ?)"),
                            {b.depositStockInNo, b.depositReceiptNo, deptCode, serial, requestText}, 1, kTable);
    else if (rows != 1)
        throw data::DbError(data::rowCountText(kTable, 1, rows));
}

void NoteVoidSent(const InvoiceBusiness &b, const QString &serial, bool sent) {
    data::executeExpect(QStringLiteral("UPDATE 押金违约金发票业务 SET 作废请求流水号 = ? WHERE ") + sameKey(),
                        {sent ? QVariant(serial) : data::nullText(), b.depositStockInNo, b.depositReceiptNo}, 1, kTable);
}

bool InvoicePaperVoidedFor(const QString &invoiceCode, const QString &invoiceNo, const QString &depositReceiptNo) {
    return data::selectFirst(QStringLiteral("SELECT ID FROM 票据 WHERE 票据编号 = ? AND 发票代码 = ? AND "
                                            "作废日期 IS NOT NULL AND 备注 = ?"),
                             {invoiceNo, invoiceCode, data::penaltyReceiptRemark(depositReceiptNo)})
        .has_value();
}

bool InvoiceRecordedFor(const InvoiceBusiness &b, const QString &serial, const QString &invoiceNo) {
    // The remark names the deposit receipt's number only, and an invoice number comes again under another
    // code: the book and the refund tell this refund's receipt from another's.
    return data::selectFirst(
               QStringLiteral("SELECT p.ID FROM 票据 p WHERE p.票据编号 = ? AND p.开票日期 IS NOT NULL AND "
                              "p.作废日期 IS NULL AND p.备注 = ? AND p.入库单编号 = COALESCE((SELECT r.入库单编号 FROM "
                              "发票请求流水号 r WHERE r.发票请求流水号 = ?), p.入库单编号) AND EXISTS (SELECT d.ID FROM "
                              "票据 d WHERE d.入库单编号 = ? AND d.票据编号 = ? AND d.退款日期 IS NOT NULL)"),
               {invoiceNo, data::penaltyReceiptRemark(b.depositReceiptNo), serial, b.depositStockInNo,
                b.depositReceiptNo})
        .has_value();
}

std::optional<SentInvoice> ReadSentInvoice(const QString &requestText) {
    QXmlStreamReader reader(requestText);
    SentInvoice sent;
    bool issue = false;
    SentInvoice::Line *line = nullptr;
    const std::array<QString, 4> buyerNames{QStringLiteral("ghdwmc"), QStringLiteral("ghdwsbh"),
                                            QStringLiteral("ghdwdzdh"), QStringLiteral("ghdwyhzh")};
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::EndElement && reader.name() == QLatin1String("group")) {
            line = nullptr;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        const QString name = reader.name().toString();
        if (name == QLatin1String("business")) {
            issue = reader.attributes().value(QLatin1String("id")) == QLatin1String("10008");
            continue;
        }
        if (name == QLatin1String("group")) {
            sent.lines.emplace_back();
            line = &sent.lines.back();
            continue;
        }
        if (name == QLatin1String("body") || name == QLatin1String("fyxm"))
            continue;
        const QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        if (line) {
            const std::pair<const char *, QString SentInvoice::Line::*> columns[] = {
                {"spmc", &SentInvoice::Line::name},    {"ggxh", &SentInvoice::Line::model},
                {"dw", &SentInvoice::Line::unit},      {"spsl", &SentInvoice::Line::quantity},
                {"dj", &SentInvoice::Line::unitPrice}, {"je", &SentInvoice::Line::amount},
                {"sl", &SentInvoice::Line::rate},      {"se", &SentInvoice::Line::tax},
                {"spbm", &SentInvoice::Line::taxCode}};
            for (const auto &[element, member] : columns)
                if (name == QLatin1String(element))
                    (*line).*member = value;
            continue;
        }
        for (size_t i = 0; i < buyerNames.size(); ++i)
            if (name == buyerNames[i])
                sent.buyer[i] = value;
        if (name == QLatin1String("hjje"))
            sent.totalAmount = value;
        else if (name == QLatin1String("hjse"))
            sent.totalTax = value;
        else if (name == QLatin1String("jshj"))
            sent.totalWithTax = value;
    }
    if (reader.hasError() || !issue)
        return std::nullopt;
    return sent;
}

bool ModuleTableMissing(const data::DbError &e) {
    // Only a failure naming this table: a statement that also reads another (发票请求流水号) may fail for
    // that one, which its own message then names.
    return data::tableMissing(e, kTable);
}

QString BusinessErrorText(const data::DbError &e) {
    if (!ModuleTableMissing(e))
        return RunTimeErrorText(e.number(), e.text());
    const QString missing = QStringLiteral("数据库中没有本模块的开票业务表【押金违约金发票业务】，增值税发票不能开具。") + kCrLf;
    // The script and the grants are SQL Server's; an embedded database is made from the program's schema.
    if (data::missingOnServer(e))
        return missing + QStringLiteral("请系统管理员用 db/sqlserver/押金违约金发票业务.sql 在数据库中创建该表（只需一次），") +
               QStringLiteral("并给本模块的登录用户该表的 SELECT、INSERT 和 UPDATE 权限。");
    return missing + QStringLiteral("请系统管理员按 db/schema.sql 在数据库中创建该表（只需一次）。");
}

BusinessClaim::~BusinessClaim() {
    if (!held_)
        return;
    try {
        ReleaseBusiness(business_);
    } catch (const data::DbError &) {
        // A claim left behind names this program; once it has ended, the next terminal takes it over.
    }
}

QString BusinessClaim::heldBy(const BusinessHolder &holder) const {
    // The claim does not say what the other terminal does with the refund (its invoice, a plain receipt or
    // a refund without penalty): the words speak of the refund alone.
    return business_.shown() + QStringLiteral("的退款正由终端【") + TerminalName(holder.terminal) +
           QStringLiteral("】处理（自") + holder.since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral("起）。");
}

bool BusinessClaim::take() {
    const bool invoice = purpose_ == ClaimFor::Invoice;
    const QString dept = data::login().CurrentDeptCode;
    try {
        std::optional<BusinessHolder> holder = ClaimBusiness(business_, dept);
        if (holder && !TerminalRuns(holder->terminal).has_value()) {
            const QString question =
                heldBy(*holder) + kCrLf + kCrLf +
                (invoice ? QStringLiteral("如果该终端仍在处理，请选择【否】，待其完成后再操作；")
                         : QStringLiteral("如果该终端仍在处理，请选择【否】，本次押金退款不保存，待其完成后再操作；")) +
                kCrLf + QStringLiteral("如果该终端的程序已经关闭或异常退出，请选择【是】，由本终端接着处理") +
                (invoice ? QStringLiteral("（此前的开票请求将以同一流水号向税控服务器确认，不会重复开具）。")
                         : QStringLiteral("。"));
            if (ui::msgBox(question, ui::Buttons::YesNo, ui::Icon::Question, kTitle) != ui::Answer::Yes)
                return false;
            holder = ClaimBusiness(business_, dept, holder->terminal);
        }
        if (holder) {
            ui::msgBox(heldBy(*holder) + kCrLf +
                           (invoice
                                ? QStringLiteral(
                                      "同一笔押金退款不能在两处同时处理，本次没有开具发票；请待该终端完成后再操作。")
                                : QStringLiteral("同一笔押金退款不能在两处同时处理，本次押金退款没有保存；") +
                                      QStringLiteral("请待该终端完成后刷新该付款人的押金票据，再视需要操作。")),
                       ui::Buttons::Ok, ui::Icon::Information, kTitle);
            return false;
        }
    } catch (const data::DbError &e) {
        if (!invoice && ModuleTableMissing(e))
            return true;
        ui::msgBox(
            invoice
                ? QStringLiteral("不能登记本笔押金退款的开票业务，本次没有开具发票。") + kCrLf + BusinessErrorText(e)
                : QStringLiteral("不能登记本笔押金退款的处理，本次押金退款没有保存！") + kCrLf + BusinessErrorText(e) +
                      kCrLf +
                      QStringLiteral("请待网络或数据库服务器恢复后重新操作；如一再出现，请将上述错误告知系统管理员。"),
            ui::Buttons::Ok, ui::Icon::Information, kTitle);
        return false;
    }
    held_ = true;
    return true;
}

} // namespace invoicing
