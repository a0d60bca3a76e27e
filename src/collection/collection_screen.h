#pragma once

#include "collection/collection_recording.h"
#include "collection/stored_layout_handoff.h"
#include "ui/payer_panel.h"
#include "ui/print_page.h"

#include <QString>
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
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace ui {
class CellItemChooser;
class DatePicker;
class FlexGrid;
class InCellEditor;
class StatusPanels;
} // namespace ui

// The collection screen: choose a payer, enter up to four deposit items, choose receipt type, book and
// number, and record the collection, without printing or after printing the receipt.
// (No Q_OBJECT: moc cannot read a class name outside ASCII; the screen needs no signals of its own.)
class frm押金收款处理 : public QWidget, public ui::PayerPanel {
public:
    explicit frm押金收款处理(QWidget* parent = nullptr);
    ~frm押金收款处理() override;

    // Shows the screen as a child window of the main window, loading it first when it is not open, and
    // brings it to the front. The main window's menu does not call it: deposits are collected elsewhere.
    static frm押金收款处理* open(QMdiArea* area);

    // --- title band and payer panel (ui::PayerPanel and these), command bar, status bar ----------------
    std::array<QLabel*, 10> Label1{}; // members 1, 3, 4 and 9 exist
    QLabel* Label12 = nullptr;
    QCheckBox* Check1 = nullptr; // the moved-out switch, hidden
    QLabel* Label13 = nullptr;
    QPushButton* Command8 = nullptr;
    QWidget* Picture2 = nullptr;
    QWidget* Picture3 = nullptr;
    QPushButton* Command1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    ui::StatusPanels* StatusBar1 = nullptr;

    // --- entry panel --------------------------------------------------------------------------------
    // Its "Tag" property holds the chosen household's id as text, and is empty for any other payer.
    QWidget* Picture4 = nullptr;
    std::array<QLabel*, 2> Label7{};
    QComboBox* Combo3 = nullptr;       // receipt type
    QComboBox* Combo5 = nullptr;       // receipt book
    QComboBox* Combo8 = nullptr;       // receipt number, item data the 票据 row's ID
    std::array<QLineEdit*, 5> Text5{}; // payer, tax number, address, account, remark
    ui::FlexGrid* MSFlexGrid2 = nullptr;
    QLineEdit* Text3 = nullptr;      // the cell editor
    QToolButton* Command2 = nullptr; // the item chooser's button
    ui::KeyedTree* TreeView2 = nullptr;
    std::array<QLineEdit*, 4> Text1{};   // 1 the total; 2 and 3 hidden
    ui::DatePicker* DTPicker2 = nullptr; // 收款日期
    QComboBox* Combo2 = nullptr;         // 收款方式
    ui::DatePicker* DTPicker1 = nullptr; // 开票日期
    QComboBox* Combo6 = nullptr;         // 开票人
    QComboBox* Combo7 = nullptr;         // 收款人
    QCheckBox* Check6 = nullptr;         // 无需打印收据
    QRadioButton* Option1 = nullptr;     // 固定格式
    QRadioButton* Option3 = nullptr;     // 自定义格式, hidden and disabled
    std::array<QRadioButton*, 2> Option2{};
    QPushButton* Command4 = nullptr; // 确定收款; its "Tag" property receives the stored-layout result

    // --- receipt preview ----------------------------------------------------------------------------
    QWidget* Picture6 = nullptr;
    ui::PagePreview* Picture7 = nullptr;
    QWidget* Picture8 = nullptr;
    QPushButton* Command7 = nullptr; // 打印机设置
    QPushButton* Command6 = nullptr; // 打印
    QPushButton* Command3 = nullptr; // 关闭

    // --- the payer chosen in the tree ---------------------------------------------------------------
    qint64 CurrentHouseholdId = 0;
    QString CurrentContractNo;
    QString CurrentPropertyNature;

    // The stored-layout printing this screen opens; the layout printing's own by default.
    collection::StoredLayoutPrinting openStoredLayoutPrinting;

    // What the operator reads when the receipt's total could not be recorded as entered.
    static const QString kTotalOutOfRange;

    // --- procedures ---------------------------------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void Command1_Click();
    void Command4_Click();

    // Payer choice.
    void Combo1_Click();
    void Check1_Click();
    void TreeView1_NodeClick(ui::Node* node);

    // Receipt type, book and number; payment methods and staff.
    void LoadReceiptTypes();
    void Combo3_Click();
    void LoadReceiptBooks(const QString& typeCode);
    void Combo5_Click();
    void LoadReceiptNumbers(const QString& stockInNo);
    void LoadPaymentMethodsAndStaff();

    // Item grid.
    void LoadDepositItemTree();
    static QString GetItemAccount(const QString& itemCode);
    void MSFlexGrid2_Click();
    void Command2_Click();
    void TreeView2_NodeClick(ui::Node* node);
    void TreeView2_DblClick();
    void Text3_Enter();
    // False when the sum is past what an amount holds; the total box then keeps what it showed.
    bool RecomputeTotal();
    // The first item row whose quantity, price or amount is a number past what an amount holds (left
    // there by an entry made before the row had an item); 0 when none.
    int firstRowOutOfRange() const;

    // Recording: true when the collection was recorded (by this call, or by the screen's earlier attempt
    // whose commit went unanswered); otherwise the operator has been told why and the screen is as it was
    // (with the numbers listed anew when the number was taken). The caller has settled the earlier attempt
    // first (settleUnansweredAttempt).
    // `printed`: a receipt of this collection went to paper on its number.
    bool SaveDepositCollection(bool printed);
    // Before any save or print, on whatever book and number: while the screen holds an attempt whose commit
    // went unanswered, reads its number back. GoOn: no attempt is held, or its number does not hold it (it
    // is forgotten); SavedHere: the chosen number holds it and the panel shows just that collection, so the
    // action ends as a recorded one with nothing recorded again; Stop: nothing is to be recorded or printed,
    // and the operator has been told why (the outcome is still unknown, or the attempt is saved while the
    // panel shows another collection or another number).
    // `printing`: the action would put a receipt on paper.
    enum class Settled { GoOn, SavedHere, Stop };
    Settled settleUnansweredAttempt(bool printing);
    // Before a receipt goes to paper on the chosen number, on either layout, once the earlier attempt is
    // settled: Print; SaveOnly where the number holds the screen's saved attempt, whose receipt is already
    // on paper (it is not printed twice); Stop where the number is taken or cannot be checked, or the
    // attempt stops the action (the operator has been told).
    enum class PaperCheck { Print, SaveOnly, Stop };
    PaperCheck checkNumberForPaper();
    collection::DepositCollection collectionFromScreen() const;

    // Fixed receipt layout.
    void FillFixedReceiptPreview();
    void Command6_Click();
    void Command7_Click();
    void Command3_Click();
    const ui::PrintPage& receiptPage() const { return receiptPage_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Closing while an attempt's outcome is unsettled names its number once more.
    void closeEvent(QCloseEvent *e) override;

private:
    void buildControls();
    void buildEntryPanel();
    void buildPreview();
    void setUpGrid();
    void Form_Resize();
    void Picture6_Resize();
    void clearPayer();
    void clearItemRows();
    void clearForTheNext();
    // An earlier attempt found on its number, with what the number holds.
    static QString attemptSavedText(const collection::DepositCollection &attempt);
    void tellAttemptSaved(const collection::DepositCollection &attempt, const collection::DepositCollection &panel,
                          bool paperHeldBack);
    void highlightNode(ui::Node* node);
    void showItemButton();
    void missingItem();
    void info(const QString& text) const;
    QString officeText() const;

    std::unique_ptr<ui::InCellEditor> editor_;
    std::unique_ptr<ui::CellItemChooser> itemChooser_;
    ui::PrintPage receiptPage_;
    std::vector<int> typeLineCounts_;
    bool activating_ = false;
    // The last collection whose commit went unanswered and that was not found recorded: until its number is
    // read back, every save and print on this screen first settles it, so that the same money is never
    // recorded twice nor a paper printed that its number does not hold.
    struct UnansweredAttempt {
        collection::DepositCollection collection;
        bool printed = false; // its receipt went to paper
        bool saved = false;   // read back: its number holds it (the action that found it has not ended yet)
    };
    std::optional<UnansweredAttempt> unansweredAttempt_;
    // The attempt last read back as not saved, handed to the recording that follows: a commit still under
    // way when it was read may land before that recording claims the number.
    std::optional<collection::DepositCollection> readAsUnsaved_;
};
