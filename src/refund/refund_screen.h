#pragma once

#include "data/records.h"
#include "invoicing/invoicing_screen.h"
#include "refund/penalty_recording.h"
#include "refund/refund_queries.h"
#include "refund/tax_items.h"
#include "ui/payer_panel.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace refund {
class InvoiceTitleLibrary;
} // namespace refund

namespace ui {
class CellItemChooser;
class DatePicker;
class FlexGrid;
class InCellEditor;
class StatusPanels;
} // namespace ui

// The refund screen: find a payer's open deposit receipts, enter refund and penalty per line, and
// record the refund (at once without a penalty; after the penalty is invoiced otherwise).
// (No Q_OBJECT: moc cannot read a class name outside ASCII. The screen needs no signals or slots of its
// own; it is found by objectName "frm押金退款处理" or dynamic_cast.)
class frm押金退款处理 : public QWidget, public ui::PayerPanel {
public:
    explicit frm押金退款处理(QWidget* parent = nullptr);
    ~frm押金退款处理() override;

    // Shows the screen as a child window of the main window, loading it first when it is not open, and
    // brings it to the front.
    static frm押金退款处理* open(QMdiArea* area);

    // --- banner and left panel (ui::PayerPanel and these), bottom bar, status bar -----------------------
    QWidget* Picture2 = nullptr;
    QWidget* Picture3 = nullptr;
    std::array<QLabel*, 15> Label1{};  // members 3, 5, 9 and 14 exist
    QLabel* Label14 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Command4 = nullptr;
    ui::FlexGrid* MSFlexGrid3 = nullptr;
    QPushButton* Command1 = nullptr;
    ui::StatusPanels* StatusBar1 = nullptr;

    // --- refund panel ----------------------------------------------------------------------------------
    QWidget* Picture4 = nullptr;
    QWidget* Picture14 = nullptr;
    std::array<QLineEdit*, 14> Text6{};
    ui::FlexGrid* MSFlexGrid1 = nullptr;
    QLineEdit* Text1 = nullptr;
    ui::DatePicker* DTPicker3 = nullptr;
    QPushButton* Command10 = nullptr;

    // --- penalty-invoice panel -------------------------------------------------------------------------
    QTabWidget* SSTab1 = nullptr;
    QWidget* Picture12 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo5 = nullptr;
    QComboBox* Combo8 = nullptr;
    std::array<QLineEdit*, 8> Text5{};
    QPushButton* Command3 = nullptr;
    ui::FlexGrid* MSFlexGrid2 = nullptr;
    QToolButton* Command12 = nullptr;
    ui::KeyedTree* TreeView2 = nullptr;
    ui::DatePicker* DTPicker2 = nullptr;
    ui::DatePicker* DTPicker1 = nullptr;
    QComboBox* Combo4 = nullptr;
    QComboBox* Combo6 = nullptr;
    QComboBox* Combo3 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    refund::InvoiceTitleLibrary* Picture8 = nullptr;  // floating invoice-title library

    // --- the payer chosen in the tree, and the deposit items -----------------------------------------
    qint64 selectedHouseholdId = 0;
    QString selectedContractNo;
    QStringList depositItemCodes;

    // A payer with the office its receipts were listed under.
    struct Payer {
        qint64 householdId = 0;
        QString contractNo;
        QString officeCode;
    };
    // The payer and office of the receipt on the refund panel, as they were when it was loaded. Choosing
    // the office again clears the tree's choice but leaves the receipt on the panel: its recording still
    // belongs to this payer and office.
    Payer loadedPayer;

    // --- procedures --------------------------------------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void Combo1_Click();
    void Command1_Click();
    void Command4_Click();
    void TreeView1_NodeClick(ui::Node* node);
    void MSFlexGrid3_Click();
    void ClearRefundPanels();
    // Reads a deposit receipt for the refund panel, touching nothing on the screen; nullopt, with the
    // operator told why, when the panel cannot show it (its deposits add up past what an amount holds).
    std::optional<refund::DepositReceipt> readDepositReceipt(const QString& stockInNo, const QString& receiptNo);
    // Fills the cleared refund panel with a receipt that readDepositReceipt gave.
    void LoadDepositReceipt(const refund::DepositReceipt& receipt);
    void MSFlexGrid1_Click();
    void Text1_Enter();  // Enter pressed in the in-cell editor
    void Text1_LostFocus();
    void Command10_Click();
    // Inserts the deposit records of the loaded receipt, one per line with an item name. Runs inside
    // the caller's transaction.
    void InsertMissingDepositRecords();
    std::vector<data::DepositRecord> MissingDepositRecords() const;
    // Lists the payer's open receipts again after a recording: the tree's selected node, or the node
    // last clicked when the search has left none selected.
    void RefreshPayerList();

    // --- penalty on a plain receipt: types, books and numbers, invoicing items, recording ------------
    std::vector<int> receiptTypeRows;  // line count of each receipt-type item
    QStringList receiptIdentity;       // book, number and row ID of the receipt the penalty goes on
    refund::TaxItemCatalog taxItems;   // the office's invoicing items and the item chosen last

    void LoadReceiptTypes();
    void LoadReceiptBooks();
    void LoadReceiptNumbers();
    void Combo2_Click();
    void Check1_Click();
    void Combo5_Click();
    void LoadTaxItems(const QString& officeCode);
    core::Money 查找当前税率(const QString& code) { return taxItems.查找当前税率(code); }
    void MSFlexGrid2_Click();
    void Command12_Click();
    void TreeView2_NodeClick(ui::Node* node);
    void TreeView2_DblClick();
    void Command2_Click();
    // Records the penalty receipt and the refund; false (with the operator told why) when nothing was.
    bool SavePenaltyReceiptAndRefund();
    void Command3_Click();
    // 开票项目设置: the office's invoicing-item settings, modally; the items are read again at the next
    // refund confirmation.
    void Command9_Click();

    // --- penalty on a VAT invoice (refund_screen_vat.cpp) ---------------------------------------------
    // Hands the penalty to the tax-control invoicing screen and records what comes back.
    void Command8_Click();
    // Records the voided paper invoice named by receiptIdentity, with the buyer, lines and totals the
    // invoice was issued with; false (with the operator told why) when nothing was.
    bool SaveVoidedPaperInvoice();
    // The three ways a refund is finished: 票据打印, 确定收款 (the penalty on a plain receipt) and 确定退款
    // without a penalty.
    enum class RefundRoute { Invoice, PlainReceipt, WithoutPenalty };
    // The one gate each way passes before it records anything for the deposit receipt: it takes the
    // refund's claim (held by `claim` until the caller ends) and settles the refund's VAT invoice. An
    // invoice issued, or perhaps issued, that no receipt records holds up a refund without an invoice; a
    // voided one whose paper no receipt records is recorded first (its void confirmed with the server
    // where that was never recorded). False (with the operator told why) when the route must stop.
    bool SettleRefundInvoiceFirst(invoicing::BusinessClaim& claim, RefundRoute route);
    // What the invoicing screen is given: the penalty lines, buyer, dates, staff and totals of the panel.
    invoicing::PenaltyInvoiceRequest PenaltyInvoiceRequestOfPanel() const;
    // What a recording of the penalty panel stores; on the VAT path it carries the invoice code
    // (receiptIdentity element 4).
    refund::PenaltyRecording PenaltyRecordingOfPanel() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildControls();
    void setUpGrids();
    void Form_Resize();
    void Picture1_Resize();
    void Picture2_Resize();
    // False, with the totals left empty, when they do not fit a Money.
    bool RecomputeTotals();
    QString officeCode() const;
    void info(const QString& text) const;

    // The payer and office whose receipts the list shows.
    Payer listedPayer_;
    std::unique_ptr<ui::InCellEditor> editor_;
    std::unique_ptr<ui::CellItemChooser> itemChooser_;
    QString lastClickedKey_;
};
