// The refund screen's VAT path: 票据打印 hands the penalty to the tax-control invoicing screen, and what
// comes back is recorded as the penalty receipt with the refund, or as a voided paper invoice.

#include "refund/refund_screen.h"

#include "core/money.h"
#include "data/connection.h"
#include "data/login_context.h"
#include "data/receipt_books.h"
#include "invoicing/invoicing_screen.h"
#include "invoicing/penalty_business.h"
#include "refund/penalty_grid.h"
#include "refund/penalty_recording.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/tag.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kCrLf = QStringLiteral("\r\n");

QString invoiceNamed(const QStringList& identity) {
    return QStringLiteral("增值税发票【代码：%1 ， 号码：%2】").arg(identity.value(4), identity.value(1));
}

} // namespace

invoicing::PenaltyInvoiceRequest frm押金退款处理::PenaltyInvoiceRequestOfPanel() const {
    namespace col = refund::penaltycol;
    invoicing::PenaltyInvoiceRequest r;
    r.InvoiceTypeName = data::splitTypeText(Combo2->currentText()).name;
    r.IssueDate = DTPicker1->Value().toString(QStringLiteral("yyyy-MM-dd"));
    r.CollectorName = Combo6->currentText();
    r.ReviewerName.clear();
    r.IssuerName = Combo3->currentText();
    r.Remark = Text5[4]->text();
    r.IssueKind = QStringLiteral("正数票开具");
    r.ReversedInvoice.clear();
    r.BuyerName = Text5[0]->text();
    r.BuyerTaxId = Text5[1]->text();
    r.BuyerAddressPhone = Text5[2]->text();
    r.BuyerBankAccount = Text5[3]->text();
    // The request's totals are those of its lines, as the invoice's are, never a totals box.
    for (int row = 1; row < MSFlexGrid2->Rows(); ++row) {
        const auto cell = [&](int c) { return MSFlexGrid2->TextMatrix(row, c); };
        r.Items.push_back({cell(col::TaxItemName), cell(col::Summary), cell(col::Unit), cell(col::Quantity),
                           cell(col::UnitPriceExTax), cell(col::AmountExTax), cell(col::TaxRate), cell(col::Tax),
                           cell(col::TaxItemCode)});
    }
    const refund::PenaltyTotals totals = refund::penaltyTotalsOf(*MSFlexGrid2);
    r.TotalWithTax = totals.amount;
    r.TotalAmount = totals.income;
    r.TotalTax = totals.tax;
    r.OfficeCode = loadedPayer.officeCode;
    r.Business = {Text6[0]->text(), Text6[1]->text()};
    return r;
}

void frm押金退款处理::Command8_Click() {
    namespace col = refund::penaltycol;
    const int lines = MSFlexGrid2->Rows() - 1;
    if (lines < 1)
        return;
    for (int row = 1; row <= lines; ++row) {
        if (core::Money::parse(MSFlexGrid2->TextMatrix(row, col::TaxRate)).isZero()) {
            info(QStringLiteral("存在违约金收费项目的税率没有设置！请先完成设置！"));
            MSFlexGrid2->setRow(row);
            MSFlexGrid2->setCol(0);
            MSFlexGrid2_Click();
            return;
        }
    }
    if (core::Money::parse(Text5[7]->text()).isZero()) {
        info(QStringLiteral("发票增值税额不能为零！"));
        return;
    }
    if (Combo2->currentIndex() < 0) {
        info(QStringLiteral("请选择打印票据类型！"));
        Combo2->setFocus();
        return;
    }
    if (ui::msgBox(QStringLiteral("您确定要打印票据吗？"), ui::Buttons::YesNo, ui::Icon::Question, kTitle) != ui::Answer::Yes)
        return;
    const QString type = Combo2->currentText();
    if (!data::isVatTypeText(type)) {
        info(QStringLiteral("票据打印仅提供增值税发票打印！") + kCrLf + kCrLf + QStringLiteral("您选择的不是增值税类型的票据！"));
        return;
    }
    struct BuyerField {
        int box;
        QString message;
    };
    std::vector<BuyerField> required;
    if (type.contains(QStringLiteral("专用发票"))) {
        required = {{0, QStringLiteral("增值税专用发票必须填写购货人名称！")},
                    {1, QStringLiteral("增值税专用发票必须填写购货人纳税识别号！")},
                    {2, QStringLiteral("增值税专用发票必须填写购货人地址电话！")},
                    {3, QStringLiteral("增值税专用发票必须填写购货人银行及账号！")}};
    } else if (type.contains(QStringLiteral("普通发票"))) {
        required = {{0, QStringLiteral("增值税普通发票必须填写购货人名称！")}};
    }
    for (const BuyerField& f : required) {
        if (Text5[f.box]->text().trimmed().isEmpty()) {
            info(f.message);
            Text5[f.box]->setFocus();
            return;
        }
    }
    // The invoice has eight item lines; a ninth would be dropped from the invoice yet recorded.
    if (lines > invoicing::kMaxInvoiceLines) {
        info(QStringLiteral("增值税发票最多开具8行项目！"));
        return;
    }

    // One terminal at a time invoices this refund, from here until what comes back is recorded: its
    // invoice is issued once and recorded once. Other refunds go ahead meanwhile.
    const invoicing::PenaltyInvoiceRequest request = PenaltyInvoiceRequestOfPanel();
    invoicing::BusinessClaim claim(request.Business);
    if (!claim.take())
        return;

    frm百旺增值税发票打印 screen;
    screen.WriteRequest(request);
    ui::setTag(screen, invoicing::kPenaltyInvoicePurpose);
    screen.ResultControl = Command8;

    ui::setTag(*Command8, QString());
    Command8->setEnabled(false);
    Combo5->clear();
    Combo8->clear();
    receiptIdentity.clear();

    ui::host().runModal(screen);

    const QString result = ui::tagOf(*Command8);
    if (result.isEmpty()) {
        info(QStringLiteral("您取消了增值税发票打印操作！"));
        return;
    }
    receiptIdentity = result.split(u',');
    const QString outcome = receiptIdentity.value(3);
    const bool voided = outcome == invoicing::kVoided;
    if (receiptIdentity.value(0).isEmpty()) {
        // No receipt row took the invoice: nothing can be recorded on it, and the panel stays for the
        // operator to see what was invoiced.
        ui::msgBox(invoiceNamed(receiptIdentity) + QStringLiteral("（") + outcome + QStringLiteral("）") +
                       QStringLiteral("没有对应的票据入库记录，本次押金退款未做任何记录！") + kCrLf +
                       QStringLiteral("请先进行发票入库及领用操作，并与系统管理员联系。"),
                   ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
        Command8->setEnabled(voided);
        return;
    }
    if (voided) {
        ui::msgBox(QStringLiteral("本次票据打印失败，请重新做【票据打印】操作！"), ui::Buttons::Ok, ui::Icon::Exclamation,
                   kTitle);
        SaveVoidedPaperInvoice();
        Command8->setEnabled(true);
        return;
    }
    if (outcome != invoicing::kPrinted) {
        ui::msgBox(invoiceNamed(receiptIdentity) + QStringLiteral("的处理结果【") + outcome +
                       QStringLiteral("】无法识别，本次押金退款未做任何记录！"),
                   ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
        return;
    }
    Combo5->addItem(receiptIdentity.value(0));
    Combo5->setCurrentIndex(0);
    Combo8->addItem(receiptIdentity.value(1), receiptIdentity.value(2).toLongLong());
    Combo8->setCurrentIndex(0);
    if (!SavePenaltyReceiptAndRefund())
        return;
    SSTab1->setEnabled(false);
    info(QStringLiteral("违约金发票打印完成，押金退款处理结束！"));
    RefreshPayerList();
}

bool frm押金退款处理::SaveVoidedPaperInvoice() {
    const refund::PenaltyRecording r = PenaltyRecordingOfPanel();
    // The invoicing screen has been talking to the server for a while: start on a fresh connection.
    data::ReopenConnection();
    return refund::reportVoidedPaperInvoiceResult(refund::recordVoidedPaperInvoice(r), r);
}
