#pragma once

// The invoicing screen on the simulator: the tax-control settings and the department's key row that the
// simulator accepts, the texts of the screen's questions, and the operator's answers for one issue.

#include "data/sql.h"
#include "invoicing/invoicing_screen.h"
#include "invoicing/taxsim_fixture.h"
#include "support/scripted_host.h"

#include <QDate>
#include <QPushButton>
#include <QString>
#include <QVariant>

namespace invoicingscreen {

inline const QString kCrLf = QStringLiteral("\r\n");

struct KeyRowSpec {
    QString dept = QStringLiteral("0101");
    QString addressPhone = QStringLiteral("北京市朝阳区 010-12345678");
    QString bankAccount = QStringLiteral("工商银行 0200001234");
    QVariant deleted;  // 删除日期
    QVariant top, left;  // print margins
    QString keyNo = QString::fromLatin1(testsupport::TaxSim::kKeyNo);
};

// One key row of a department, as the simulator's key knows it.
inline void addKeyRow(const KeyRowSpec& k) {
    using testsupport::TaxSim;
    data::execute(QStringLiteral("INSERT INTO 开票部门对应税控钥匙设置 (部门代号, 部门名称, 开票机器地点, 税控钥匙标识, "
                                 "税控钥匙密码, 税控钥匙SN, 营业地址及电话, 开户银行及账号, 上级部门名称, 打印上边距, "
                                 "打印左边距, 删除日期) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {k.dept, QStringLiteral("财务部"), QStringLiteral("一楼开票室"), QString::fromLatin1(TaxSim::kKeyId),
                   QString::fromLatin1(TaxSim::kPassword), k.keyNo, data::nullIfEmpty(k.addressPhone),
                   data::nullIfEmpty(k.bankAccount), QStringLiteral("总公司"), k.top, k.left, k.deleted});
}

// 开票服务器及纳税人设置 naming the simulator, and one key row of the department.
inline void seedTaxControl(const KeyRowSpec& k = {}) {
    using testsupport::TaxSim;
    data::execute(QStringLiteral("INSERT INTO 开票服务器及纳税人设置 (开票服务器域名, 服务器端口号, 纳税人识别号, 纳税人名称, "
                                 "纳税人地址电话, 纳税人银行账号) VALUES (?, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(TaxSim::kHost), QString::fromLatin1(TaxSim::kPort), QStringLiteral("91110000MA01"),
                   QStringLiteral("示例物业服务有限公司"), QStringLiteral("总部地址"), QStringLiteral("总部银行")});
    addKeyRow(k);
}

inline QString shown(const QString& code, const QString& number) {
    return QStringLiteral("【代码：") + code + QStringLiteral(" ， 号码：") + number + QStringLiteral("】");
}

inline const QString kPrinterReady = QStringLiteral("请检查打印机是否已连接，并且电源已打开！");
inline QString firstPaperQuestion(const QString& code, const QString& number) {
    return QStringLiteral("请检查当前打印的发票") + kCrLf + shown(code, number) + kCrLf +
           QStringLiteral("是否与打印机中的第一张发票号码一致？");
}
inline const QString kConfirmPrint = QStringLiteral("您确定要打印发票吗？");
inline const QString kCheckPrint = QStringLiteral("请检查发票打印是否正确？") + kCrLf +
                                   QStringLiteral("如果正确，程序将继续做票据最终处理！") + kCrLf +
                                   QStringLiteral("如果不正确，请选择【发票重打】或者【发票作废】操作！");
inline const QString kReprintQuestion = QStringLiteral("【发票重打】说明：") + kCrLf +
                                        QStringLiteral("重新打印发票是指在【发票打印】过程中出现打印机等故障") + kCrLf +
                                        QStringLiteral("但是与发票号码对应的纸质发票是完好的，") + kCrLf +
                                        QStringLiteral("这种情况下可以使用【发票重打】，否则使用【发票作废】！") + kCrLf +
                                        kCrLf + QStringLiteral("您确定要重新打印发票吗？");
inline const QString kVoidQuestion = QStringLiteral("【发票作废】说明：") + kCrLf +
                                     QStringLiteral("发票作废是指在【发票打印】过程中出现卡纸等故障，") + kCrLf +
                                     QStringLiteral("导致当前发票号码的纸质发票打印作废！") + kCrLf +
                                     QStringLiteral("这种情况下可以使用【发票作废】，否则使用【发票重打】！") + kCrLf +
                                     kCrLf + QStringLiteral("您确定要作废当前发票吗？");
inline QString voidIssuedQuestion(const QString& code, const QString& number) {
    return QStringLiteral("当前已开具发票：") + kCrLf + shown(code, number) + kCrLf + kCrLf +
           QStringLiteral("您确定要作废当前已开具的发票吗？");
}
inline QString voidedMessage(const QString& code, const QString& number) {
    return QStringLiteral("当前已开具发票：") + kCrLf + shown(code, number) + QStringLiteral("已作废成功！");
}

// The operator's part of 发票打印 up to the print: printer ready, the paper checked, the print confirmed.
inline void expectIssueQuestions(testsupport::ScriptedHost& h, const QString& code, const QString& number) {
    h.expect(kPrinterReady).expect(firstPaperQuestion(code, number), ui::Answer::Yes).expect(kConfirmPrint, ui::Answer::Yes);
}

// The operator's part of 发票作废: both questions answered Yes, the void confirmed by the server.
inline void expectVoid(testsupport::ScriptedHost& h, const QString& code, const QString& number) {
    h.expect(kVoidQuestion, ui::Answer::Yes)
        .expect(voidIssuedQuestion(code, number), ui::Answer::Yes)
        .expect(voidedMessage(code, number));
}

} // namespace invoicingscreen
