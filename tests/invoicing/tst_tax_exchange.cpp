// The exchanges with the tax-control server through the real loading path: the simulator library named
// by the program's setting.

#include "core/gbk.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_settings.h"
#include "invoicing/tax_messages.h"
#include "platform/settings_store.h"
#include "platform/tax_control_library.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "tax_samples.h"
#include "taxsim_fixture.h"

#include <QDate>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QTest>

#include <memory>

using namespace invoicing;
using testsupport::TaxSim;

namespace {

// Shown after a failed parameter request or a library that cannot be used. It names the key id of
// the context.
const QString kUnreachable =
    QStringLiteral("获取税控服务器信息失败！\r\n请检查是否插入税控钥匙！\r\n税控钥匙标识是【661234567890】");
// Appended to the failure messages of the key query and the next-number query, but not to those of
// the parameter request.
const QString kReopen = QStringLiteral("\r\n\r\n请关闭发票打印画面，重新调用打印画面！");

// Points every connection and key field of the context at the simulator's constants.
InvoicingContext simContext() {
    return taxsamples::context({.host = QString::fromLatin1(TaxSim::kHost),
                                .port = QString::fromLatin1(TaxSim::kPort),
                                .keyId = QString::fromLatin1(TaxSim::kKeyId),
                                .keyPassword = QString::fromLatin1(TaxSim::kPassword),
                                .keySerialNo = QString::fromLatin1(TaxSim::kKeyNo)});
}

// One penalty line, to a buyer with an address.
InvoiceForm issueForm() {
    return taxsamples::form({.buyerAddressPhone = QStringLiteral("上海 021-1")});
}

// Writes a department-key row in which the key serial, deletion date and both margins can vary.
// The key id and password always come from the simulator.
void insertDeptKey(const QString &dept, const QVariant &serialNo, const QVariant &deleted, const QVariant &top,
                   const QVariant &left) {
    data::execute(
        QStringLiteral(
            "INSERT INTO 开票部门对应税控钥匙设置 (部门代号, 部门名称, 税控钥匙标识, 税控钥匙密码, 税控钥匙SN, "
            "营业地址及电话, 开户银行及账号, 打印上边距, 打印左边距, 删除日期) VALUES (?,?,?,?,?,?,?,?,?,?)"),
        {dept, QStringLiteral("财务部"), QString::fromLatin1(TaxSim::kKeyId), QString::fromLatin1(TaxSim::kPassword),
         serialNo, QStringLiteral("北京"), QStringLiteral("工行"), top, left, deleted});
}

// A null of int type, so the margin column is stored as NULL.
QVariant nullInt() {
    return QVariant(QMetaType::fromType<int>());
}

TaxReply send(const QString &request) {
    return SendTaxServerRequest(request);
}

// Builds an issue request of type 004, sends it, and accepts the reply only if it carries fpdm and
// fphm. Only then is the invoice number parsed into the context. It returns ctx.InvoiceNo on
// success and an empty string otherwise, and copies the verdict out when asked.
QString issue(InvoicingContext &ctx, const InvoiceForm &form, ReplyVerdict *verdict = nullptr) {
    const TaxReply r = send(BuildIssueRequest(ctx, form, QStringLiteral("004")));
    const ReplyVerdict v = JudgeReply(r, {QStringLiteral("fpdm"), QStringLiteral("fphm")});
    if (verdict)
        *verdict = v;
    if (v.ok)
        ParseIssuedNumber(ctx, r.text);
    return v.ok ? ctx.InvoiceNo : QString();
}

} // namespace

// Each test runs against a fresh database, a fresh simulator and a fresh scripted host, all
// created in init.
class TaxExchangeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDb> db_;
    std::unique_ptr<TaxSim> sim_;
    std::unique_ptr<testsupport::ScriptedHost> host_;

    // Checks that no message shows the key password and that the simulator's raw state lacks
    // "secret". Each logged request with a keypwd element must show the masked value, either as a
    // closed element or cut off at the end, as passwordOfCutShortRequestIsMasked produces.
    void checkPasswordNeverShownOrWritten() {
        for (const QString &t : host_->texts())
            QVERIFY2(!t.contains(QString::fromLatin1(TaxSim::kPassword)), qPrintable(t));
        QVERIFY(!sim_->rawState().contains("secret"));
        for (const QJsonValue &e : sim_->log()) {
            const QString r = e.toObject().value("request").toString();
            if (r.contains(QStringLiteral("<keypwd>")))
                QVERIFY(r.contains(QStringLiteral("<keypwd>******</keypwd>")) ||
                        r.endsWith(QStringLiteral("<keypwd>******")));
        }
    }

private slots:
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        sim_ = std::make_unique<TaxSim>();
        host_ = std::make_unique<testsupport::ScriptedHost>();
        // Later tests expect serials of department 0101, and the key-mismatch message names the
        // department 财务部.
        data::login().CurrentDeptCode = QStringLiteral("0101");
        data::login().CurrentDeptName = QStringLiteral("财务部");
    }
    void cleanup() {
        data::setStatementHook({});
        host_.reset();
        sim_.reset();
        db_.reset();
    }

    // An absent file gives error code 53. A library that loads but has no PostAndRecvEx entry
    // point gives code 453; the Qt core library serves as such a library.
    void libraryMissing_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("error");
        const QString absent = QStringLiteral("/nonexistent/NISEC_SKSC");
        const QString noSymbol = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
        QTest::newRow("no library") << absent << QStringLiteral("错误代码：53 错误描述：文件未找到: ") + absent;
        QTest::newRow("no entry point")
            << noSymbol << QStringLiteral("错误代码：453 错误描述：找不到 DLL 入口点 PostAndRecvEx 于 ") + noSymbol;
    }
    void libraryMissing() {
        QFETCH(QString, library);
        QFETCH(QString, error);
        // The library path is read from the TaxControl/Library setting, so saving it here changes
        // what the next exchange loads.
        platform::saveSetting(QStringLiteral("TaxControl"), QStringLiteral("Library"), library);
        InvoicingContext ctx = simContext();
        InvoiceForm form;
        form.setAllCommands(true);
        // CheckTaxKey shows the load error and then kUnreachable, returns false, and disables
        // commands 2, 3 and 8, which setAllCommands had enabled.
        host_->expect(error).expect(kUnreachable);
        QVERIFY(!CheckTaxKey(ctx, form));
        QVERIFY(!form.Command2Enabled && !form.Command3Enabled && !form.Command8Enabled);
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
        QCOMPARE(host_->last().icon, ui::Icon::Information);
        QCOMPARE(host_->last().title, QStringLiteral("系统提示"));
    }

    // An empty setting resolves to NISEC_SKSC in the database folder. The copy is named
    // libNISEC_SKSC.so, which is the file the load must end up using.
    void bareNameIsLookedUpInProgramFolder() {
        platform::saveSetting(QStringLiteral("TaxControl"), QStringLiteral("Library"), QString());
        QCOMPARE(platform::TaxControlLibrary::configuredPath(), db_->folder() + QStringLiteral("/NISEC_SKSC"));
        QFile::copy(testsupport::taxsimPath(), db_->folder() + QStringLiteral("/libNISEC_SKSC.so"));
        // As in the demo: no TAXSIM_STATE, the state file stands beside the library.
        QFile::copy(sim_->statePath(), db_->folder() + QStringLiteral("/taxsim-state.json"));
        // With TAXSIM_STATE unset, the simulator uses the state file beside the library. One entry
        // in that file's log shows this copy handled the request.
        qunsetenv("TAXSIM_STATE");
        QVERIFY(JudgeReply(send(BuildParameterRequest(simContext()))).ok);
        QFile beside(db_->folder() + QStringLiteral("/taxsim-state.json"));
        QVERIFY(beside.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(beside.readAll()).object().value("log").toArray().size(), 1);
    }

    // CheckTaxKey sends the parameter request 20001 and the key query 20002.
    // QueryNextInvoiceNumber sends 20001 again and then 10004. Afterwards only command 2 is
    // enabled.
    void activation() {
        InvoicingContext ctx = simContext();
        InvoiceForm form;
        QVERIFY(CheckTaxKey(ctx, form));
        QVERIFY(form.Command2Enabled && !form.Command3Enabled && !form.Command8Enabled);
        QueryNextInvoiceNumber(ctx, form);
        QCOMPARE(form.Text1[1], QStringLiteral("1100231130"));
        QCOMPARE(form.Text1[2], QStringLiteral("00000001"));
        QCOMPARE(ctx.InvoiceCode, QStringLiteral("1100231130"));
        QVERIFY(form.Command2Enabled && !form.Command3Enabled && !form.Command8Enabled);
        QCOMPARE(sim_->requestIds(), (QStringList{"20001", "20002", "20001", "10004"}));
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
        checkPasswordNeverShownOrWritten();
    }

    // A fault object picks a request id with "request". "after" skips that many earlier matches,
    // so {"request":"20001","after":1} hits the second 20001. keyOk is whether CheckTaxKey passes.
    void activationStops_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("keyOk");

        const QString pw = QString::fromLatin1(TaxSim::kPassword);
        QTest::newRow("20001 refused")
            << QStringLiteral("wrong-password") << QJsonObject()
            << QStringList{QStringLiteral("参数设置报文返回错误信息：\r\n【税控钥匙密码错误】"), kUnreachable}
            << QStringList{"20001"} << false;
        QTest::newRow("20002 refused")
            << pw << QJsonObject{{"fault", "fail"}, {"request", "20002"}, {"returnmsg", "税控钥匙未插入"}}
            << QStringList{QStringLiteral("查询税控钥匙信息报文返回错误信息：\r\n【税控钥匙未插入】") + kReopen}
            << QStringList{"20001", "20002"} << false;
        QTest::newRow("20002 garbled")
            << pw << QJsonObject{{"fault", "garbled"}, {"request", "20002"}}
            << QStringList{QStringLiteral("查询税控钥匙信息报文返回错误信息：\r\n【税控服务器返回的报文无法识别】") +
                           kReopen}
            << QStringList{"20001", "20002"} << false;
        QTest::newRow("key mismatch")
            << pw << QJsonObject{{"fault", "keyMismatch"}}
            << QStringList{QStringLiteral(
                   "开票部门【财务部】\r\n设置的税控钥匙SN是【A1B2C3】\r\n查询的税控钥匙SN是【A1B2C3X】\r\n"
                   "两个税控钥匙序列号不一致，请检查！")}
            << QStringList{"20001", "20002"} << false;
        // CheckTaxKey passes here because its own 20001 and 20002 succeed. The refused 20001 is
        // the one sent by QueryNextInvoiceNumber.
        QTest::newRow("second 20001 refused")
            << pw << QJsonObject{{"fault", "fail"}, {"request", "20001"}, {"after", 1}, {"returnmsg", "服务器忙"}}
            << QStringList{QStringLiteral("参数设置报文返回错误信息：\r\n【服务器忙】"), kUnreachable}
            << QStringList{"20001", "20002", "20001"} << true;
        QTest::newRow("10004 roll exhausted")
            << pw << QJsonObject{{"fault", "rollExhausted"}, {"request", "10004"}}
            << QStringList{QStringLiteral("查询当前未开票号报文返回错误信息：\r\n【当前发票卷已用完，请领购发票】") +
                           kReopen}
            << QStringList{"20001", "20002", "20001", "10004"} << true;
        QTest::newRow("10004 success without element")
            << pw << QJsonObject{{"fault", "successWithoutElement"}, {"request", "10004"}}
            << QStringList{QStringLiteral("查询当前未开票号报文返回错误信息：\r\n【返回报文缺少<dqfpdm>】") + kReopen}
            << QStringList{"20001", "20002", "20001", "10004"} << true;
        QTest::newRow("10004 failure without returnmsg")
            << pw << QJsonObject{{"fault", "failNoMessage"}, {"request", "10004"}}
            << QStringList{QStringLiteral("查询当前未开票号报文返回错误信息：\r\n【返回报文缺少<returnmsg>】") +
                           kReopen}
            << QStringList{"20001", "20002", "20001", "10004"} << true;
        QTest::newRow("10004 no reply")
            << pw << QJsonObject{{"fault", "noReply"}, {"request", "10004"}}
            << QStringList{QStringLiteral("查询当前未开票号报文返回错误信息：\r\n【没有收到税控服务器的返回报文】") +
                           kReopen}
            << QStringList{"20001", "20002", "20001", "10004"} << true;
    }
    void activationStops() {
        QFETCH(QString, password);
        QFETCH(QJsonObject, fault);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, ids);
        QFETCH(bool, keyOk);
        if (!fault.isEmpty())
            sim_->addFault(fault);
        for (const QString &m : messages)
            host_->expect(m);
        InvoicingContext ctx = simContext();
        ctx.KeyPassword = password;
        // The old code and number fields let the test see what a failure clears. When all four
        // requests went out, the number fields are emptied but the invoice code in the context is
        // kept.
        ctx.InvoiceCode = QStringLiteral("kept");
        InvoiceForm form;
        form.Text1[1] = form.Text1[2] = QStringLiteral("old");
        form.setAllCommands(true);

        const bool ok = CheckTaxKey(ctx, form);
        QCOMPARE(ok, keyOk);
        if (ok)
            QueryNextInvoiceNumber(ctx, form);

        QVERIFY2(host_->clean(), qPrintable(host_->report()));
        QCOMPARE(sim_->requestIds(), ids);
        // Whichever request fails, commands 2, 3 and 8 all end up disabled, and every message uses
        // the Information icon with the title 系统提示.
        QVERIFY(!form.Command2Enabled && !form.Command3Enabled && !form.Command8Enabled);
        if (ids.size() == 4) {
            QCOMPARE(form.Text1[1], QString());
            QCOMPARE(form.Text1[2], QString());
            QCOMPARE(ctx.InvoiceCode, QStringLiteral("kept"));
        }
        for (const ui::Message &m : host_->messages()) {
            QCOMPARE(m.icon, ui::Icon::Information);
            QCOMPARE(m.title, QStringLiteral("系统提示"));
        }
        checkPasswordNeverShownOrWritten();
    }

    void passwordOfCutShortRequestIsMasked() {
        // A zero byte inside the password ends the request there; the simulator's log still masks it.
        InvoicingContext ctx = simContext();
        // The zero byte ends the request inside the password, so the parameter request is refused.
        // The log's single entry still ends with the masked keypwd.
        ctx.KeyPassword += QChar(0) + QStringLiteral("tail");
        QVERIFY(!JudgeReply(send(BuildParameterRequest(ctx))).ok);
        QCOMPARE(sim_->log().size(), 1);
        QVERIFY(sim_->log()[0].toObject().value("request").toString().endsWith(QStringLiteral("<keypwd>******")));
        checkPasswordNeverShownOrWritten();
    }

    // The setting is stored with dashes as A1-B2-C3 and loaded as A1B2C3. The comparison with the
    // server's number is exact: a change of case fails, and dashes sent by the server are not
    // removed.
    void keySerialComparison_data() {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<bool>("matches");
        QTest::newRow("dashes removed from the setting") << QStringLiteral("A1B2C3") << true;
        QTest::newRow("case differs") << QStringLiteral("a1b2c3") << false;
        QTest::newRow("server's dashes kept") << QStringLiteral("A1-B2-C3") << false;
    }
    void keySerialComparison() {
        QFETCH(QString, reported);
        QFETCH(bool, matches);
        insertDeptKey(QStringLiteral("0101"), QStringLiteral("A1-B2-C3"), QVariant(), nullInt(), nullInt());
        QJsonObject key = sim_->state().value("key").toObject();
        key["keyno"] = reported;
        sim_->edit("key", key);
        InvoicingContext ctx = simContext();
        InvoiceForm form;
        QVERIFY(LoadDepartmentKey(ctx, form));
        QCOMPARE(ctx.KeySerialNo, QStringLiteral("A1B2C3"));
        if (!matches)
            host_->expectAny();
        QCOMPARE(CheckTaxKey(ctx, form), matches);
        QCOMPARE(form.Command2Enabled, matches);
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    // An empty error means the reply is accepted and the key number can be read. A 3000-byte reply
    // succeeds. A reply that fills the whole reply buffer without a terminator is refused as
    // overlong. A 300 ms delay still succeeds.
    void exchangeFaults_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("error"); // "" = success with the key number read
        QTest::newRow("no reply") << QJsonObject{{"fault", "noReply"}}
                                  << QStringLiteral("没有收到税控服务器的返回报文");
        QTest::newRow("garbled") << QJsonObject{{"fault", "garbled"}} << QStringLiteral("税控服务器返回的报文无法识别");
        QTest::newRow("failure with returnmsg")
            << QJsonObject{{"fault", "fail"}, {"returnmsg", "钥匙忙"}} << QStringLiteral("钥匙忙");
        QTest::newRow("failure without returnmsg")
            << QJsonObject{{"fault", "failNoMessage"}} << QStringLiteral("返回报文缺少<returnmsg>");
        QTest::newRow("success without element")
            << QJsonObject{{"fault", "successWithoutElement"}} << QStringLiteral("返回报文缺少<keyno>");
        QTest::newRow("longer than 2000 bytes") << QJsonObject{{"fault", "overlong"}, {"bytes", 3000}} << QString();
        QTest::newRow("buffer filled without terminator")
            << QJsonObject{{"fault", "overlong"},
                           {"bytes", static_cast<int>(platform::TaxControlLibrary::kReplyBufferBytes)},
                           {"terminate", false}}
            << QStringLiteral("税控服务器返回的报文超长，无法识别");
        QTest::newRow("delay") << QJsonObject{{"fault", "delay"}, {"ms", 300}} << QString();
    }
    void exchangeFaults() {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, error);
        const InvoicingContext ctx = simContext();
        // Parameters are set first, so the key query itself meets the fault rather than a
        // missing-parameters refusal.
        QVERIFY(JudgeReply(send(BuildParameterRequest(ctx))).ok);
        fault["request"] = "20002";
        sim_->addFault(fault);
        QElapsedTimer timer;
        timer.start();
        const TaxReply reply = send(BuildKeyQueryRequest(ctx));
        const ReplyVerdict v = JudgeReply(reply, {QStringLiteral("keyno")});
        QCOMPARE(v.errorText, error);
        QCOMPARE(v.ok, error.isEmpty());
        if (v.ok) {
            InvoicingContext read;
            ParseKeyNumber(read, reply.text);
            QCOMPARE(read.QueriedKeyNo, QString::fromLatin1(TaxSim::kKeyNo));
        }
        // A long reply that succeeds must arrive whole: it is at least 3000 bytes once encoded
        // back to GBK.
        if (fault.value("fault") == "overlong" && v.ok)
            QVERIFY(core::gbk::encode(reply.text)->size() >= 3000);
        if (fault.value("fault") == "delay")
            QVERIFY(timer.elapsed() >= 300);
    }

    // Each variant number picks a case in strictChecks, and error is the exact text the simulator
    // gives for it.
    void strictChecks_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("error");
        QTest::newRow("parameters not set") << 0 << QStringLiteral("未进行参数设置，请先发送参数设置报文");
        QTest::newRow("amount sum") << 1 << QStringLiteral("合计金额与明细金额之和不符");
        QTest::newRow("tax sum") << 2 << QStringLiteral("合计税额与明细税额之和不符");
        QTest::newRow("total with tax") << 3 << QStringLiteral("价税合计与合计金额、合计税额之和不符");
        QTest::newRow("item count") << 4 << QStringLiteral("商品明细行数与count不一致");
        QTest::newRow("element order") << 5 << QStringLiteral("报文格式错误：元素不符");
        QTest::newRow("special invoice buyer")
            << 6 << QStringLiteral("专用发票的购买方识别号、地址电话和开户行账号不能为空");
        QTest::newRow("key identifier") << 7 << QStringLiteral("开票终端标识不正确");
        QTest::newRow("print of an unknown invoice") << 8 << QStringLiteral("发票不存在");
        QTest::newRow("void of an unknown invoice") << 9 << QStringLiteral("发票不存在");
        QTest::newRow("margin not whole") << 10 << QStringLiteral("页边距必须是整数");
        QTest::newRow("key password in 20002") << 11 << QStringLiteral("税控钥匙密码错误");
        // The text form, not only the elements.
        QTest::newRow("self-closing element") << 12 << QStringLiteral("报文格式错误：不能使用自闭合元素");
        QTest::newRow("line end after the last line") << 13 << QStringLiteral("报文格式错误：最后一行之后不能有换行");
        QTest::newRow("bare line feeds") << 14 << QStringLiteral("报文格式错误：第1行格式不符");
        QTest::newRow("item count without blanks") << 15 << QStringLiteral("报文格式错误：第19行格式不符");
        QTest::newRow("body element indented by four") << 16 << QStringLiteral("报文格式错误：第4行格式不符");
        QTest::newRow("group element indented by two") << 17 << QStringLiteral("报文格式错误：第23行格式不符");
    }
    void strictChecks() {
        QFETCH(int, variant);
        QFETCH(QString, error);
        InvoicingContext ctx = simContext();
        // A fixed serial is set, so the request texts built below carry a serial.
        ctx.RequestSerial = QStringLiteral("0101202600000001");
        InvoiceForm form = issueForm();
        // Variant 0 skips the parameter request, so the simulator answers with its
        // missing-parameters error.
        if (variant != 0)
            QVERIFY(JudgeReply(send(BuildParameterRequest(ctx))).ok);
        QString request;
        // Cases that leave request empty change only the form, and the issue text built after the
        // switch carries the change. Cases that build a request of their own either alter its text
        // or send one that must fail.
        switch (variant) {
        case 0:
            request = BuildNumberQueryRequest(ctx, form.Text1[0]);
            break;
        case 1:
            form.MSFlexGrid2[9][5] = QStringLiteral("101.00");
            break;
        case 2:
            form.MSFlexGrid2[9][7] = QStringLiteral("6.01");
            break;
        case 3:
            form.Text1[8] = QStringLiteral("106.01");
            break;
        case 4:
            request = BuildIssueRequestText(ctx, form, QStringLiteral("004"))
                          .replace(QStringLiteral("count = \"1\""), QStringLiteral("count = \"2\""));
            break;
        case 5:
            // Swaps the buyer's tax number and name elements, so each element is valid on its own
            // but the order is not.
            request =
                BuildIssueRequestText(ctx, form, QStringLiteral("004"))
                    .replace(QStringLiteral("  <ghdwsbh>91110105X</ghdwsbh>\r\n  <ghdwmc>甲&amp;乙公司</ghdwmc>"),
                             QStringLiteral("  <ghdwmc>甲&amp;乙公司</ghdwmc>\r\n  <ghdwsbh>91110105X</ghdwsbh>"));
            break;
        case 6:
            form.MSFlexGrid1[2].clear();
            break;
        case 7:
            ctx.KeyId = QStringLiteral("other");
            break;
        case 8:
            request =
                BuildPrintRequest(ctx, QStringLiteral("004"), QStringLiteral("1100231130"), QStringLiteral("00000009"));
            break;
        case 9:
            request = BuildVoidRequest(ctx, form, QStringLiteral("004"), QStringLiteral("1100231130"),
                                       QStringLiteral("00000009"));
            break;
        case 10:
            request = BuildMarginRequest(form.Text1[0], 1, 2)
                          .replace(QStringLiteral("<top>1</top>"), QStringLiteral("<top>1.5</top>"));
            break;
        case 11:
            ctx.KeyPassword = QStringLiteral("nope");
            request = BuildKeyQueryRequest(ctx);
            break;
        case 12:
            request =
                BuildPrintRequest(ctx, QStringLiteral("004"), QStringLiteral("1100231130"), QStringLiteral("00000001"))
                    .replace(QStringLiteral("<printername></printername>"), QStringLiteral("<printername/>"));
            break;
        case 13:
            request = BuildNumberQueryRequest(ctx, form.Text1[0]) + QStringLiteral("\r\n");
            break;
        case 14:
            request = BuildNumberQueryRequest(ctx, form.Text1[0]).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            break;
        case 15:
            request = BuildIssueRequestText(ctx, form, QStringLiteral("004"))
                          .replace(QStringLiteral("count = \"1\""), QStringLiteral("count=\"1\""));
            break;
        case 16:
            request = BuildNumberQueryRequest(ctx, form.Text1[0])
                          .replace(QStringLiteral("  <kpzdbs>"), QStringLiteral("    <kpzdbs>"));
            break;
        case 17:
            request = BuildIssueRequestText(ctx, form, QStringLiteral("004"))
                          .replace(QStringLiteral("      <spsm>"), QStringLiteral("  <spsm>"));
            break;
        }
        // The default issue request is built from the form as the case left it.
        if (request.isEmpty())
            request = BuildIssueRequestText(ctx, form, QStringLiteral("004"));
        const ReplyVerdict v = JudgeReply(send(request));
        QVERIFY(!v.ok);
        QCOMPARE(v.errorText, error);
        // No rejected request may leave an invoice in the simulator.
        QVERIFY(sim_->invoices().isEmpty());
    }

    // SetServerParameters sends the parameter request before the issue. Each fault hits once: the
    // first print and the first void fail, and the retries succeed. Once voided, both print and
    // void are refused as already voided.
    void issuePrintVoid() {
        InvoicingContext ctx = simContext();
        InvoiceForm form = issueForm();
        // A remark over two lines is a value like any other, not a fault of the text form.
        form.Text1[7] = QStringLiteral("押金违约金\r\n  合同 A0001");
        QVERIFY(SetServerParameters(ctx));
        QCOMPARE(issue(ctx, form), QStringLiteral("00000001"));
        QCOMPARE(ctx.InvoiceCode, QStringLiteral("1100231130"));
        const QString print = BuildPrintRequest(ctx, QStringLiteral("004"), ctx.InvoiceCode, ctx.InvoiceNo);

        sim_->addFault({{"fault", "printerFailure"}});
        QCOMPARE(JudgeReply(send(print)).errorText, QStringLiteral("打印机未就绪，发票打印失败"));
        QVERIFY(JudgeReply(send(print)).ok);
        // Only the print that succeeded is counted.
        QCOMPARE(sim_->invoices()[0].toObject().value("prints").toInt(), 1);

        const QString voidRequest = BuildVoidRequest(ctx, form, QStringLiteral("004"), ctx.InvoiceCode, ctx.InvoiceNo);
        sim_->addFault({{"fault", "voidRefused"}});
        QCOMPARE(JudgeReply(send(voidRequest)).errorText, QStringLiteral("该发票已跨月，不能作废"));
        QVERIFY(JudgeReply(send(voidRequest)).ok);
        const QJsonObject inv = sim_->invoices()[0].toObject();
        QCOMPARE(inv.value("status").toString(), QStringLiteral("voided"));
        QCOMPARE(inv.value("void").toObject().value("zfr").toString(), QStringLiteral("李四"));

        QCOMPARE(JudgeReply(send(print)).errorText, QStringLiteral("发票已作废"));
        QCOMPARE(JudgeReply(send(voidRequest)).errorText, QStringLiteral("发票已作废"));
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    void issuedButReplyLost() {
        // The issue command deletes the serial's row after a failed issue, so the retry reuses the
        // serial, and the server answers it with the invoice it already issued.
        InvoicingContext ctx = simContext();
        const InvoiceForm form = issueForm();
        QVERIFY(SetServerParameters(ctx));
        // The simulator issues the invoice but drops the reply, so issue() returns empty with the
        // no-reply error. Retrying with the same serial returns invoice 00000001, and the
        // simulator still holds a single invoice.
        sim_->addFault({{"fault", "issuedReplyLost"}});
        ReplyVerdict v;
        QCOMPARE(issue(ctx, form, &v), QString());
        QCOMPARE(v.errorText, QStringLiteral("没有收到税控服务器的返回报文"));
        const QString first = ctx.RequestSerial;
        data::execute(QStringLiteral("DELETE FROM 发票请求流水号 WHERE 发票请求流水号 = ?"), {first});

        QCOMPARE(issue(ctx, form), QStringLiteral("00000001"));
        QCOMPARE(ctx.RequestSerial, first);
        QCOMPARE(sim_->invoices().size(), 1);
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    void anotherTerminalTakesNumbers() {
        InvoicingContext ctx = simContext();
        InvoiceForm form = issueForm();
        QVERIFY(CheckTaxKey(ctx, form));
        QueryNextInvoiceNumber(ctx, form);
        QCOMPARE(form.Text1[2], QStringLiteral("00000001"));
        // Two numbers are taken by another terminal after the query, so the issue returns
        // 00000003. The number comes from the issue's reply, not from the earlier query.
        sim_->addFault({{"fault", "otherTerminal"}, {"count", 2}});
        QCOMPARE(issue(ctx, form), QStringLiteral("00000003"));
        QCOMPARE(ctx.InvoiceCode, QStringLiteral("1100231130"));
    }

    // Editing the next number of roll 004 makes the issue fail with the roll-exhausted text, after
    // the parameter request has succeeded.
    void rollExhaustedOnIssue() {
        QJsonObject rolls = sim_->state().value("rolls").toObject();
        QJsonObject roll = rolls.value("004").toObject();
        roll["next"] = 51;
        rolls["004"] = roll;
        sim_->edit("rolls", rolls);
        InvoicingContext ctx = simContext();
        QVERIFY(SetServerParameters(ctx));
        ReplyVerdict v;
        issue(ctx, issueForm(), &v);
        QCOMPARE(v.errorText, QStringLiteral("当前发票卷已用完，请领购发票"));
    }

    void textOutsideGbkIsNotSent() {
        InvoicingContext ctx = simContext();
        InvoiceForm form = issueForm();
        form.MSFlexGrid1[0] = QStringLiteral("甲😀公司");
        // A character that GBK cannot encode stops the request before it is sent: the simulator's
        // log stays empty, and the fault names the field and the character.
        const TaxReply r = send(BuildIssueRequestText(ctx, form, QStringLiteral("004")));
        QCOMPARE(r.fault, QStringLiteral("购买方名称中含有税控服务器不能接受的字符“😀”"));
        QVERIFY(sim_->log().isEmpty());

        host_->expect(QStringLiteral("购买方名称中含有税控服务器不能接受的字符“😀”，请修改后重新打印！"));
        // BuildIssueRequest shows the fault with a prompt to print again, returns no text, and
        // leaves no serial row and no serial in the context.
        QCOMPARE(BuildIssueRequest(ctx, form, QStringLiteral("004")), QString());
        QCOMPARE(ctx.RequestSerial, QString());
        QVERIFY(data::select(QStringLiteral("SELECT * FROM 发票请求流水号")).empty());
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    void printMargins_data() {
        QTest::addColumn<QVariant>("top");
        QTest::addColumn<QVariant>("left");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("message"); // "" = sent and accepted
        QTest::addColumn<QString>("sent");
        // A null left margin is sent as 0, and 2.5 is sent as 2. Values outside a 16-bit signed
        // range or that are not numbers are refused before sending, with the operator told. When
        // only a deleted row exists, 0 and 0 are sent.
        QTest::newRow("negative and null") << QVariant(-12) << nullInt() << false << QString()
                                           << QStringLiteral("  <top>-12</top>\r\n  <left>0</left>");
        QTest::newRow("fraction rounded") << QVariant(2.5) << QVariant(7) << false << QString()
                                          << QStringLiteral("  <top>2</top>\r\n  <left>7</left>");
        QTest::newRow("out of range")
            << QVariant(40000) << QVariant(0) << false
            << QStringLiteral("打印页边距设置报文返回错误信息：\r\n【打印上边距不是-32768到32767之间的整数】")
            << QString();
        QTest::newRow("not a number")
            << QVariant(0) << QVariant(QStringLiteral("x1")) << false
            << QStringLiteral("打印页边距设置报文返回错误信息：\r\n【打印左边距不是-32768到32767之间的整数】")
            << QString();
        // The screen starts on a deleted row too: the issue must not stop at the margins then.
        QTest::newRow("only a deleted row") << QVariant(1) << QVariant(1) << true << QString()
                                            << QStringLiteral("  <top>0</top>\r\n  <left>0</left>");
    }
    void printMargins() {
        QFETCH(QVariant, top);
        QFETCH(QVariant, left);
        QFETCH(bool, deleted);
        QFETCH(QString, message);
        QFETCH(QString, sent);
        insertDeptKey(QStringLiteral("0101"), QStringLiteral("A1B2C3"),
                      deleted ? QVariant(QDate(2024, 1, 1)) : QVariant(), top, left);
        InvoicingContext ctx = simContext();
        QVERIFY(SetServerParameters(ctx));
        InvoiceForm form = issueForm();
        if (!message.isEmpty())
            host_->expect(message);
        QCOMPARE(SetPrintMargins(ctx, form), message.isEmpty());
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
        // An empty sent means the margin was refused locally, so only 20001 reached the simulator.
        // Otherwise the second logged request, 20003, must contain the margin elements.
        if (sent.isEmpty()) {
            QCOMPARE(sim_->requestIds(), QStringList{"20001"});
        } else {
            QCOMPARE(sim_->requestIds(), (QStringList{"20001", "20003"}));
            QVERIFY(sim_->log()[1].toObject().value("request").toString().contains(sent));
        }
    }

    // Loads the demo's starting state from the source tree, adds the request row of the invoice
    // that state already knows, and switches the context to the demo's key. The next number is
    // then 20000001, which the issue and print use.
    void demoStartingState() {
        QFile demo(QStringLiteral(DEP_SOURCE_DIR "/tools/taxsim/demo-state.json"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        sim_->write(QJsonDocument::fromJson(demo.readAll()).object());
        // The demo database holds the request of the invoice the simulator already knows.
        data::execute(QStringLiteral("INSERT INTO 发票请求流水号 (发票请求流水号, 部门代号, 流水号, 发票代码, 发票号码) "
                                     "VALUES ('0101202600000001', '0101', 1, '031001900104', '10000001')"));
        InvoicingContext ctx = simContext();
        ctx.ServerHost = QStringLiteral("127.0.0.1");
        ctx.ServerPort = QStringLiteral("12366");
        ctx.KeyId = QStringLiteral("661100000001");
        ctx.KeyPassword = QStringLiteral("88888888");
        ctx.KeySerialNo = QStringLiteral("661100000001");
        InvoiceForm form = issueForm();
        QVERIFY(CheckTaxKey(ctx, form));
        QueryNextInvoiceNumber(ctx, form);
        QCOMPARE(form.Text1[2], QStringLiteral("20000001"));
        QCOMPARE(issue(ctx, form), QStringLiteral("20000001"));
        QVERIFY(JudgeReply(send(BuildPrintRequest(ctx, QStringLiteral("004"), ctx.InvoiceCode, ctx.InvoiceNo))).ok);
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }

    void printMarginsRefused() {
        insertDeptKey(QStringLiteral("0101"), QStringLiteral("A1B2C3"), QVariant(), QVariant(1), QVariant(1));
        // The simulator refuses the margin request 20003. The reply message is shown with its
        // prefix, and SetPrintMargins returns false.
        sim_->addFault({{"fault", "fail"}, {"request", "20003"}, {"returnmsg", "打印机不支持该页边距"}});
        InvoicingContext ctx = simContext();
        QVERIFY(SetServerParameters(ctx));
        host_->expect(QStringLiteral("打印页边距设置报文返回错误信息：\r\n【打印机不支持该页边距】"));
        QVERIFY(!SetPrintMargins(ctx, issueForm()));
        QVERIFY2(host_->clean(), qPrintable(host_->report()));
    }
};

QTEST_MAIN(TaxExchangeTest)
#include "tst_tax_exchange.moc"
