/*
 * Loads the data the invoicing screen needs and checks it against the tax-control server. Server
 * and seller details come from the database, and default names and a seller override come from INI
 * files beside the program. The department's tax key is read as well. Values are kept in a shared
 * InvoicingContext and mirrored into the InvoiceForm's seller grid, text fields and command flags.
 * CheckTaxKey and QueryNextInvoiceNumber each call SetServerParameters first, so every server
 * query starts from the context's current key and address. Database and tax-library errors are
 * shown in message boxes and are not passed on to the caller.
 */
#include "invoicing/invoicing_settings.h"

#include "core/ini.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_queries.h"
#include "invoicing/tax_messages.h"
#include "platform/program_dir.h"
#include "platform/tax_control_library.h"
#include "ui/host.h"

#include <QFileInfo>

namespace invoicing {
namespace {

// Every multi-line message here joins its lines with CR LF.
const QString kCrLf = QStringLiteral("\r\n");

void info(const QString &text) {
    ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, QStringLiteral("系统提示"));
}

void runtimeError(int number, const QString &description) {
    info(RunTimeErrorText(number, description));
}

// A null where a text is required: the runtime's "invalid use of Null".
struct NullValue {};

// Only a null throws; an empty string passes through as "".
QString requireText(const QVariant &v) {
    if (v.isNull())
        throw NullValue{};
    return v.toString();
}

} // namespace

QString KeyMismatchText(const InvoicingContext &ctx) {
    return QStringLiteral("开票部门【") + data::login().CurrentDeptName + QStringLiteral("】") + kCrLf +
           QStringLiteral("设置的税控钥匙SN是【") + ctx.KeySerialNo + QStringLiteral("】") + kCrLf +
           QStringLiteral("查询的税控钥匙SN是【") + ctx.QueriedKeyNo + QStringLiteral("】") + kCrLf +
           QStringLiteral("两个税控钥匙序列号不一致，请检查！");
}

QString ServerUnreachableText(const InvoicingContext &ctx) {
    return QStringLiteral("获取税控服务器信息失败！") + kCrLf + QStringLiteral("请检查是否插入税控钥匙！") + kCrLf +
           QStringLiteral("税控钥匙标识是【") + ctx.KeyId + QStringLiteral("】");
}

void LoadServerSettings(InvoicingContext &ctx, InvoiceForm &form) {
    std::optional<ServerSettingRow> row;
    try {
        row = ReadServerSetting();
    } catch (const data::DbError &e) {
        runtimeError(e.number(), e.text());
        return;
    }
    // With no row, a default-constructed row is used, so the context and grid are overwritten from
    // defaults rather than keeping earlier values.
    const ServerSettingRow r = row.value_or(ServerSettingRow{});
    ctx.ServerHost = r.host;
    ctx.ServerPort = r.port;
    ctx.SellerTaxId = r.taxpayerId;
    ctx.SellerName = r.taxpayerName;
    ctx.SellerAddressPhone = r.addressPhone;
    ctx.SellerBankAccount = r.bankAccount;
    // Grid slots 0 to 3 hold the name, tax id, address and phone, and bank account.
    // LoadDepartmentKey later rewrites slots 2 and 3, and LoadTaxpayerOverride rewrites slots 0
    // and 1.
    form.MSFlexGrid3[0] = ctx.SellerName;
    form.MSFlexGrid3[1] = ctx.SellerTaxId;
    form.MSFlexGrid3[2] = ctx.SellerAddressPhone;
    form.MSFlexGrid3[3] = ctx.SellerBankAccount;
}

QString ReadIniValue(const QString &file, const QString &section, const QString &key) {
    return core::readIniValue(file, section, key);
}

void LoadDrawerNames(InvoiceForm &form) {
    const QString file = platform::programFile(QStringLiteral("开票人配置.ini"));
    QString payee, reviewer, drawer;
    // Without the file all three names stay empty, so the form keeps the names it already has.
    if (QFileInfo::exists(file)) {
        payee = ReadIniValue(file, QStringLiteral("开票人"), QStringLiteral("收款人"));
        reviewer = ReadIniValue(file, QStringLiteral("开票人"), QStringLiteral("复核人"));
        drawer = ReadIniValue(file, QStringLiteral("开票人"), QStringLiteral("开票人"));
    }
    // An empty value never blanks a field: only names actually set in the INI file replace the
    // form's defaults.
    if (!payee.isEmpty())
        form.Text1[4] = payee;
    if (!reviewer.isEmpty())
        form.Text1[5] = reviewer;
    if (!drawer.isEmpty())
        form.Text1[6] = drawer;
}

bool LoadDepartmentKey(InvoicingContext &ctx, InvoiceForm &form) {
    try {
        const std::optional<DeptKeyRow> row = ReadDeptKey(data::login().CurrentDeptCode);
        // These are cleared once the read has succeeded. A department without a key row then shows
        // an empty address and bank in the grid, not the values LoadServerSettings put there.
        ctx.SellerAddressPhone.clear();
        ctx.SellerBankAccount.clear();
        ctx.ParentDeptName.clear();
        bool found = false;
        if (row) {
            // A null in any of these three columns jumps straight to error 94 and false. Key
            // fields assigned before it keep their new values, and the grid is not updated.
            ctx.KeyId = requireText(row->keyId);
            ctx.KeyPassword = requireText(row->keyPassword);
            // Dashes are stripped; CheckTaxKey compares this dash-free serial exactly with
            // QueriedKeyNo.
            ctx.KeySerialNo = requireText(row->keySerialNo).remove(u'-');
            found = true;
            // These optional columns use toString, so a null becomes an empty text rather than an
            // error.
            ctx.SellerAddressPhone = row->addressPhone.toString();
            ctx.SellerBankAccount = row->bankAccount.toString();
            ctx.ParentDeptName = row->parentDeptName.toString();
        }
        form.MSFlexGrid3[2] = ctx.SellerAddressPhone;
        form.MSFlexGrid3[3] = ctx.SellerBankAccount;
        return found;
    } catch (const data::DbError &e) {
        runtimeError(e.number(), e.text());
    } catch (const NullValue &) {
        runtimeError(94, QStringLiteral("无效使用 Null"));
    }
    return false;
}

void LoadTaxpayerOverride(InvoicingContext &ctx, InvoiceForm &form) {
    const QString file = platform::programFile(QStringLiteral("Halvesk_纳税人信息.ini"));
    if (QFileInfo::exists(file)) {
        // When the file exists, both values are replaced even if a key is absent, because
        // ReadIniValue then gives "". Without the file, the context keeps its values.
        ctx.SellerTaxId = ReadIniValue(file, QStringLiteral("纳税人"), QStringLiteral("纳税单位识别号"));
        ctx.SellerName = ReadIniValue(file, QStringLiteral("纳税人"), QStringLiteral("纳税单位名称"));
    }
    // The grid is rewritten whether or not the file exists.
    form.MSFlexGrid3[0] = ctx.SellerName;
    form.MSFlexGrid3[1] = ctx.SellerTaxId;
}

bool SetServerParameters(const InvoicingContext &ctx) {
    try {
        // JudgeReply decides success. On failure, its error text goes through ShownErrorText
        // before it is shown.
        const ReplyVerdict verdict = JudgeReply(SendTaxServerRequest(BuildParameterRequest(ctx)));
        if (verdict.ok)
            return true;
        info(QStringLiteral("参数设置报文返回错误信息：") + kCrLf + QStringLiteral("【") +
             ShownErrorText(ctx, verdict.errorText) + QStringLiteral("】"));
    } catch (const platform::TaxLibraryError &e) {
        runtimeError(e.number(), e.description());
    }
    return false;
}

bool CheckTaxKey(InvoicingContext &ctx, InvoiceForm &form) {
    if (!SetServerParameters(ctx)) {
        info(ServerUnreachableText(ctx));
        // Every failure path disables all commands, so invoicing cannot go on until the screen is
        // loaded again.
        form.setAllCommands(false);
        return false;
    }
    ReplyVerdict verdict;
    TaxReply reply;
    try {
        reply = SendTaxServerRequest(BuildKeyQueryRequest(ctx));
        verdict = JudgeReply(reply, {QStringLiteral("keyno")});
    } catch (const platform::TaxLibraryError &e) {
        runtimeError(e.number(), e.description());
        form.setAllCommands(false);
        return false;
    }
    if (!verdict.ok) {
        info(QStringLiteral("查询税控钥匙信息报文返回错误信息：") + kCrLf + QStringLiteral("【") +
             ShownErrorText(ctx, verdict.errorText) + QStringLiteral("】") + kCrLf + kCrLf +
             QStringLiteral("请关闭发票打印画面，重新调用打印画面！"));
        form.setAllCommands(false);
        return false;
    }
    // The comparison below reads ctx.QueriedKeyNo after ParseKeyNumber has parsed the reply into
    // ctx.
    ParseKeyNumber(ctx, reply.text);
    if (ctx.QueriedKeyNo == ctx.KeySerialNo) {
        // On a match only Command2 is enabled; Command3 and Command8 stay off.
        form.Command2Enabled = true;
        form.Command3Enabled = false;
        form.Command8Enabled = false;
        return true;
    }
    info(KeyMismatchText(ctx));
    form.setAllCommands(false);
    return false;
}

void QueryNextInvoiceNumber(InvoicingContext &ctx, InvoiceForm &form) {
    if (!SetServerParameters(ctx)) {
        info(ServerUnreachableText(ctx));
        form.setAllCommands(false);
        return;
    }
    ReplyVerdict verdict;
    TaxReply reply;
    // Set when a library error has already been shown, so the failure branch below does not add a
    // second message.
    bool reported = false;
    try {
        reply = SendTaxServerRequest(BuildNumberQueryRequest(ctx, form.Text1[0]));
        verdict = JudgeReply(reply, {QStringLiteral("dqfpdm"), QStringLiteral("dqfphm")});
    } catch (const platform::TaxLibraryError &e) {
        runtimeError(e.number(), e.description());
        reported = true;
    }
    if (reported || !verdict.ok) {
        if (!reported)
            info(QStringLiteral("查询当前未开票号报文返回错误信息：") + kCrLf + QStringLiteral("【") +
                 ShownErrorText(ctx, verdict.errorText) + QStringLiteral("】") + kCrLf + kCrLf +
                 QStringLiteral("请关闭发票打印画面，重新调用打印画面！"));
        // Code and number are cleared on any failure, so a stale number is never shown while
        // Command2 is off.
        form.Text1[1].clear();
        form.Text1[2].clear();
        form.Command2Enabled = false;
    } else {
        ParseCurrentNumber(ctx, reply.text);
        form.Text1[1] = ctx.InvoiceCode;
        form.Text1[2] = ctx.InvoiceNo;
        form.Command2Enabled = true;
    }
    // Both branches leave Command3 and Command8 disabled.
    form.Command3Enabled = false;
    form.Command8Enabled = false;
}

} // namespace invoicing
