#pragma once

// Driving the refund screen as the operator does, and the penalty case its penalty tests start from.

#include "refund/deposit_samples.h"
#include "invoicing/invoicing_screen.h"
#include "refund/refund_screen.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"

#include <QComboBox>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>
#include <QLineEdit>
#include <QString>

#include <functional>
#include <memory>

namespace refunddrive {

// An operator who goes on whatever happens: Yes and OK to everything, but never a void, and leaves the
// invoicing screen with 取消打印 when its command stops. Every message shown is kept, and handed to
// `shown` when one is set.
class GoingOnOperator : public ui::Host {
public:
    QStringList texts;
    std::function<void(const QString&)> shown;
    ui::Answer message(const ui::Message& m) override {
        texts << m.text;
        if (shown)
            shown(m.text);
        return m.text.contains(QStringLiteral("是否现在作废")) ? ui::Answer::No : ui::Answer::Yes;
    }
    void runModal(QWidget& w) override {
        auto& screen = dynamic_cast<frm百旺增值税发票打印&>(w);
        screen.show();
        if (screen.Command2->isEnabled())
            screen.Command2_Click();
        if (screen.isVisible())
            screen.Command1_Click();
    }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folder(const QString&, const QString&) override { return {}; }
    bool setupPrinter(QPrinter&) override { return false; }
};

// Loads the receipt of that row of the payer's receipts onto the refund panel.
inline void clickReceipt(frm押金退款处理& s, int row) {
    s.MSFlexGrid3->setRow(row);
    s.MSFlexGrid3->setCol(1);
    s.MSFlexGrid3_Click();
}

// Types an entry into a cell of the refund lines and presses Enter.
inline void enter(frm押金退款处理& s, int row, int col, const QString& text) {
    s.MSFlexGrid1->setRow(row);
    s.MSFlexGrid1->setCol(col);
    s.MSFlexGrid1_Click();
    s.Text1->setText(text);
    s.Text1_Enter();
}

// Chooses the penalty receipt type with that code.
inline void chooseType(frm押金退款处理& s, const QString& code) {
    for (int i = 0; i < s.Combo2->count(); ++i)
        if (s.Combo2->itemText(i).startsWith(code + u' '))
            s.Combo2->setCurrentIndex(i);
    s.Combo2_Click();
}

// Chooses the invoicing item keyed `key` for that penalty line through the item chooser.
inline void chooseItem(frm押金退款处理& s, int row, const QString& key) {
    s.MSFlexGrid2->setRow(row);
    s.MSFlexGrid2->setCol(0);
    s.MSFlexGrid2_Click();
    s.Command12_Click();
    s.TreeView2_NodeClick(s.TreeView2->node(key));
    s.TreeView2_DblClick();
}

// The penalty case, in two steps around the receipt stock a test adds (types and books): first
// household 7 of office 2 (building 一号楼, room 101), deposit item Y1 and 违约金收入 W9 invoiced in
// office 2 as 违约金 at 6 %, 张开票 (e1) of department D1 on post P1, cash, and receipt types T1 收据 and
// T2 增值税普通发票;
inline void seedPenaltyParties() {
    using namespace testsupport;
    office({.code = "2", .name = "二处", .kind = 0, .dept = "D1"});
    chargeItem({.code = "Y1", .name = "项Y1", .category = "押金"});
    chargeItem({.code = "W9", .name = "违约金收入", .category = "其他", .account = "6001"});
    taxSetting({.office = "2",
                .item = "W9",
                .taxItemCode = "3040",
                .taxItemName = "违约金",
                .ratePercent = 6,
                .taxAccount = "222101"});
    staff({.userCode = "e1", .name = "张开票", .deptCode = "D1", .posts = {{.code = "P1"}}});
    paymentMethod("现金");
    building({.id = 1, .office = "2", .address1 = "一号楼", .address2 = {}, .suffix2 = {}});
    room({.id = 11, .building = 1, .roomNo = "101", .suffix = {}});
    household({.id = 7, .room = 11, .name = "王五"});
    receiptType({.code = "T1", .name = "收据"});
    receiptType({.code = "T2", .name = "增值税普通发票"});
}

// then household 7's deposit receipt B1/0001 (lines of 100.00 and 50.00) with a deposit record of 100.00.
inline void seedPenaltyReceipt() {
    testsupport::DepositReceiptSpec r =
        depositsamples::receipt("0001", {depositsamples::line("Y1", "100"), depositsamples::line("Y1", "50")});
    r.household = 7;
    testsupport::depositReceipt(r);
    testsupport::depositRecord(depositsamples::record("0001", "Y1", "100"));
}

// Loads the receipt numbered `receiptNo` of household 7 (first office) onto the refund panel and confirms
// it with a penalty of `penalty` (40 unless told) on its first line (the rest of its 100 and 50 refunded);
// false when the household does not list it.
inline bool confirmWithPenalty(frm押金退款处理& s, const QString& receiptNo, int penalty = 40) {
    s.Combo1->setCurrentIndex(0);
    s.Combo1_Click();
    ui::Node* n = s.TreeView1->node("L1S11Z7");
    s.TreeView1->setSelectedItem(n);
    s.TreeView1_NodeClick(n);
    int row = 0;
    for (int r = 1; r < s.MSFlexGrid3->Rows(); ++r)
        if (s.MSFlexGrid3->TextMatrix(r, 2) == receiptNo)
            row = r;
    if (row == 0)
        return false;
    clickReceipt(s, row);
    enter(s, 1, 6, QString::number(100 - penalty));
    if (penalty != 0)
        enter(s, 1, 7, QString::number(penalty));
    enter(s, 2, 6, "50");
    s.Command10_Click();
    return true;
}

// What 确定退款 asks before it does anything.
inline const QString kRefundQuestion =
    QStringLiteral("您确定要做押金退款处理吗？\r\n1.无违约金退款：直接做退款处理！\r\n"
                   "2.有违约金：先开具发票，再做退款处理！");

// The refund screen with B1/0001 of household 7 confirmed with a penalty of 40 on its first line (60 and
// 50 refunded), the operator answering Yes to the confirmation.
inline std::unique_ptr<frm押金退款处理> confirmedWithPenalty(testsupport::ScriptedHost& host) {
    auto s = std::make_unique<frm押金退款处理>();
    s->show();
    host.expect(kRefundQuestion, ui::Answer::Yes);
    confirmWithPenalty(*s, QStringLiteral("0001"));
    return s;
}

} // namespace refunddrive
