#pragma once

#include "invoicing/invoicing_context.h"
#include "invoicing/penalty_business.h"
#include "invoicing/tax_messages.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace data {
class DbError;
}

namespace ui {
class FlexGrid;
class InCellEditor;
} // namespace ui

namespace invoicing {

// The purpose word with which the refund screen opens the invoicing screen for a penalty invoice.
inline const QString kPenaltyInvoicePurpose = QStringLiteral("押金违约发票");
// The outcome words of a penalty invoice result.
inline const QString kPrinted = QStringLiteral("打印成功");
inline const QString kVoided = QStringLiteral("发票作废");

// An invoice has room for eight item lines; the items grid's ninth data row holds the totals.
constexpr int kMaxInvoiceLines = 8;

// What a caller writes into the invoicing screen before showing it.
struct PenaltyInvoiceRequest {
    QString InvoiceTypeName;
    QString IssueDate; // "yyyy-mm-dd", shown only
    QString CollectorName;
    QString ReviewerName;
    QString IssuerName;
    QString Remark;
    QString TotalWithTax;
    QString IssueKind = QStringLiteral("正数票开具");
    QString ReversedInvoice; // "<code>|<number>" for a negative invoice
    QString BuyerName, BuyerTaxId, BuyerAddressPhone, BuyerBankAccount;
    std::vector<InvoiceForm::ItemRow> Items; // at most kMaxInvoiceLines, from grid row 1
    QString TotalAmount;
    QString TotalTax;
    QString OfficeCode;
    // The refund the invoice bills. Its request of unknown outcome is resumed, and its issued invoice
    // that no receipt records is used again, only for this refund.
    InvoiceBusiness Business;
};

// The text the screen leaves in the caller's result tag: stock-in number, invoice number, receipt row
// ID, outcome word and invoice code, joined by ",".
struct PenaltyInvoiceResult {
    QString StockInNo;
    QString InvoiceNo;
    qint64 ReceiptId = 0;
    QString Outcome;
    QString InvoiceCode;
    QString text() const;
};

} // namespace invoicing

// The tax-control invoicing screen: one VAT invoice issued, printed, reprinted or voided through the
// tax-control server, shown modally by the refund screen. It is left only through 取消打印 or a finished
// issue, reprint or void; Esc and the window manager's close do not close it.
// (No Q_OBJECT: moc cannot read a class name outside ASCII.)
class frm百旺增值税发票打印 : public QWidget {
public:
    explicit frm百旺增值税发票打印(QWidget* parent = nullptr);
    ~frm百旺增值税发票打印() override;

    // Writes a request into the fields and grids, as the caller does before showing the screen.
    void WriteRequest(const invoicing::PenaltyInvoiceRequest& request);
    // The control into whose tag the result goes (the refund screen's 票据打印); its tag is written only
    // when the screen's own tag is the purpose word.
    QPointer<QObject> ResultControl;

    // --- the invoice panel ---------------------------------------------------------------------------
    QWidget* Picture1 = nullptr;
    std::array<QLineEdit*, 10> Text1{};
    ui::FlexGrid* MSFlexGrid1 = nullptr; // buyer
    ui::FlexGrid* MSFlexGrid2 = nullptr; // items
    ui::FlexGrid* MSFlexGrid3 = nullptr; // seller
    QLineEdit* Text5 = nullptr;          // buyer cell editor
    QLineEdit* Text6 = nullptr;          // seller cell editor
    QLabel* Label3 = nullptr;
    QWidget* Picture2 = nullptr; // button bar
    QPushButton* Command1 = nullptr; // 取消打印
    QPushButton* Command2 = nullptr; // 发票打印
    QPushButton* Command3 = nullptr; // 发票重打
    QPushButton* Command4 = nullptr; // 打印机设置
    QPushButton* Command5 = nullptr; // 打印页边距设置
    QPushButton* Command8 = nullptr; // 发票作废

    // --- the print-margin panel ----------------------------------------------------------------------
    QWidget* Picture3 = nullptr;
    QToolButton* Image1 = nullptr;
    QLineEdit* Text2 = nullptr;             // 当前打印机
    std::array<QLineEdit*, 2> Text3{};      // top and left margin
    std::array<QLineEdit*, 2> Text4{};      // department, terminal location
    QPushButton* Command6 = nullptr;        // 保存
    QPushButton* Command7 = nullptr;        // 关闭

    // --- procedures -----------------------------------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void MSFlexGrid1_Click();
    void MSFlexGrid3_Click();
    void Text5_Enter();
    void Text6_Enter();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command8_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Image1_Click() { Command7_Click(); }
    // The printer the invoice goes to: the one chosen in 打印机设置, else the system's default printer.
    QString GetDeviceName() const;

    // The working values of this opening (tests read them).
    const invoicing::InvoicingContext& context() const { return ctx_; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildControls();
    void SetupBuyerGrid();
    void SetupSellerGrid();
    // The controls as the invoicing routines read them, and back.
    invoicing::InvoiceForm form() const;
    void applyForm(const invoicing::InvoiceForm& f);
    void setCommands(bool issue, bool reprint, bool voiding);
    void editorEnter(ui::InCellEditor& editor, ui::FlexGrid& grid);
    void hideEditors();
    // Issue steps.
    bool takeReceiptRowOf(const QString& invoiceNo);
    // `needRow`: the number the server now shows must have a free receipt row.
    bool requeryNextNumber(bool needRow = true);
    // The refund's invoice issued earlier and recorded nowhere: used, never issued a second time.
    // False when it turns out voided (its paper recorded so): the refund is then invoiced anew.
    bool takeUpIssued(const invoicing::BusinessRequest& prior);
    void clearVoidNote();
    // `kind`: whether the request went out under the serial of an earlier request whose outcome was
    // unknown; `sent` is the request text that went out.
    void issueAccepted(const QString& typeCode, const QString& reply, invoicing::IssueRequestKind kind,
                       const QString& sent);
    // The invoice issued for this refund may not be used: only a void. `next` is what the next 票据打印 of
    // the refund does should the operator leave without voiding.
    void onlyVoidOf(const QString& why, const QString& sent, const QString& next);
    std::optional<bool> recordedForThisRefund();
    void issuedButUnread(const std::optional<data::DbError>& error);
    void printIssued(const QString& typeCode);
    void issueOutcomeUnknown(const QString& why, bool resendRefused = false);
    void writeResult(const QString& outcome);
    void closeScreen();
    void info(const QString& text) const;

    invoicing::InvoicingContext ctx_;
    std::unique_ptr<ui::InCellEditor> buyerEditor_;
    std::unique_ptr<ui::InCellEditor> sellerEditor_;
    bool activated_ = false;
    bool closing_ = false;
    // An invoice issued on this opening that is neither confirmed printed nor voided yet.
    bool issuedOpen_ = false;
    // The serial of an issue whose reply was lost on this opening, named when the operator leaves. Its row
    // stays without 发票号码, and the department's next issue attempt, on this opening or a later one,
    // resolves it with the server first.
    QString pendingSerial_;
    QString pendingText_; // the request that went out under it
    // The invoice issued under it, when the server's answer came and only its recording failed.
    QString pendingIssued_;
    QString sentText_;    // the issue request sent last
    QString chosenPrinter_;
    // The refund this opening invoices (empty when the caller named none).
    invoicing::InvoiceBusiness business_;
    // What 取消打印 says the refund's next 票据打印 does with the invoice kept unvoided; empty: it is used.
    QString keptNext_;
    // The total amount a void names when the issued invoice's differs from the screen's.
    QString voidAmount_;
    // And its type code: the void names the invoice as it was issued.
    QString voidTypeCode_;
    // A void of the refund's invoice went out before (on an earlier opening, or unconfirmed on this one) and
    // may have gone through: its note stays until the server says what became of the invoice.
    bool voidSentBefore_ = false;
    // What 取消打印 said of the invoice before a void of this opening went unconfirmed: said again should the
    // server then answer that the invoice cannot be voided.
    std::optional<QString> keptNextUnvoided_;
};
