#pragma once

#include "reports/deposit_reports.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMdiArea;
class QProgressBar;
class QPushButton;

namespace ui {
class DatePicker;
class FlexGrid;
class KeyedTree;
class Node;
class StatusPanels;
} // namespace ui

namespace reports {

// What tells the two report screens apart; everything else they share.
struct ReportVariant {
    enum Kind { Statistics, Ledger };
    Kind kind;
    QString objectName;     // "frm押金统计"
    QString caption;        // window caption and banner: "押金统计"
    QString rangeCaption;   // Label1(0)
    QString startCaption;   // Command5
    int startLeft;          // Command5's place on the button bar, twips
    int startTop;
    bool buttonFaceBar;     // the ledger's button bar keeps the button-face colour
    QString title;          // Label1(5) as designed
};

const ReportVariant& statisticsVariant();
const ReportVariant& ledgerVariant();

// The frame of the deposit statistics and the deposit ledger: office list, date range, payer tree with
// check boxes, the report grid, and the start, export and exit commands. A screen is a child window of
// the main window, one of each at a time.
// (No Q_OBJECT: the two screens' class names are not ASCII, and the frame needs no signals of its own.)
class ReportScreen : public QWidget {
public:
    ReportScreen(const ReportVariant& variant, QWidget* parent = nullptr);
    ~ReportScreen() override;

    const ReportVariant& variant() const { return variant_; }
    bool isLedger() const { return variant_.kind == ReportVariant::Ledger; }

    // --- controls -------------------------------------------------------------------------------------
    QWidget* Picture5 = nullptr;         // banner
    std::array<QLabel*, 10> Label1{};    // members 0 to 5 and 9 exist
    QWidget* Picture1 = nullptr;         // left panel
    QGroupBox* Frame1 = nullptr;
    QComboBox* Combo1 = nullptr;         // offices
    QCheckBox* Check2 = nullptr;         // ledger only: "仅统计未退押金"; nullptr on the statistics screen
    ui::DatePicker* DTPicker1 = nullptr;
    ui::DatePicker* DTPicker2 = nullptr;
    QLabel* Label2 = nullptr;            // property kind
    QCheckBox* Check1 = nullptr;         // 全选
    ui::KeyedTree* TreeView1 = nullptr;
    QFrame* Picture2 = nullptr;          // grid area
    ui::FlexGrid* MSFlexGrid1 = nullptr;
    QWidget* Picture3 = nullptr;         // button bar
    QPushButton* Command5 = nullptr;     // 开始统计 / 台账列表
    QPushButton* Command2 = nullptr;     // 导出Excel
    QPushButton* Command1 = nullptr;     // 退出
    QProgressBar* ProgressBar1 = nullptr;
    ui::StatusPanels* StatusBar1 = nullptr;
    QFrame* Picture4 = nullptr;          // busy panel
    QLabel* Label3 = nullptr;

    // --- state ------------------------------------------------------------------------------------------
    QStringList depositItemCodes;
    int highlightedRow = 0;              // statistics: the row the last click painted; 0 when none
    // The office name and the range of the fill that produced the grid, for the workbook export.
    QString filledOffice;
    Period filledPeriod;

    // --- procedures -------------------------------------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    // False when no deposit item exists; the operator has been told and the screen is closing.
    bool RequireDepositItems();
    void Combo1_Click();
    void Check1_Click();
    void TreeView1_NodeCheck(ui::Node* node);
    void CheckChildNodes(ui::Node* node);
    void Command5_Click();
    void MSFlexGrid1_Click();
    void Command1_Click();

    // The payers ticked in the tree, as the start command hands them to the fill.
    PayerSelection TickedPayers() const;
    // Cuts the grid back to its header rows (the report's own layout when the summary held the grid).
    void ClearGrid();

    // Statistics (Part of the screen that holds "开始统计").
    void SetupStatisticsGrid();
    void FillHouseholdStatistics(const std::vector<qint64>& householdIds);
    void FillContractStatistics(const QStringList& contractNos);
    // Ledger.
    void SetupLedgerGrid();
    void FillHouseholdLedger(const std::vector<qint64>& householdIds);
    void FillContractLedger(const QStringList& contractNos);

    // Routines that no command runs, kept with the screens (report_routines.cpp). The fills read the
    // period from the date pickers; the others look up one receipt, contract or household. A failed
    // statement throws data::DbError with the grid as it was.
    //
    // One row per household, payer and address text of the households' receipts: the deposits received
    // in the period, those of them refunded (as a negative amount) and the balance, then a 合计 row. The
    // grid takes a layout of its own for it (one header row, nine columns, the last hidden: ZH_ID) until
    // the screen's own fill or ClearGrid puts the report's layout back.
    void FillHouseholdSummary(const std::vector<qint64>& householdIds);
    // Ledger: one row per deposit receipt of the households issued in the period, in the ledger's
    // columns, then a 合计 row; no row at all when there is no receipt.
    void FillInvoiceLedger(const std::vector<qint64>& householdIds);
    // The 项目 (joined by ",") or the 摘要 (joined by "，") of one receipt's lines, each text once.
    QString GetInvoiceItems(const QString& stockInNo, const QString& receiptNo) const;
    QString GetInvoiceSummaries(const QString& stockInNo, const QString& receiptNo) const;
    // The address (building address text and 室) of a contract's first room or of a household's room;
    // empty when not found. Both set lookupPayerName to the counterparty or the household's name.
    QString GetContractAddress(const QString& contractNo);
    QString GetHouseholdAddress(qint32 householdId);
    // Whether the receipt was exchanged (内换日期) in the end date's month or earlier; the last row with
    // that book and number decides, none gives false.
    bool IsExchangedByPeriodEnd(const QString& stockInNo, const QString& receiptNo) const;
    // The name the last address lookup found; empty when it found none.
    QString lookupPayerName;
    // True while the grid holds the household summary's layout.
    bool holdsSummary() const { return summaryGrid_; }

    // Shows the screen as a child window of the main window, loading it first when it is not open, and
    // brings it to the front; an open screen is activated again instead of loaded afresh.
    template <class Screen>
    static Screen* open(QMdiArea* area) {
        return static_cast<Screen*>(openIn(area, [](const QWidget* w) { return dynamic_cast<const Screen*>(w) != nullptr; },
                                           []() -> ReportScreen* { return new Screen; }));
    }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    static ReportScreen* openIn(QMdiArea* area, bool (*isScreen)(const QWidget*), ReportScreen* (*create)());
    void buildControls();
    void Form_Resize();
    void Picture2_Resize();
    void closeScreen();
    Period period() const;
    void recordFill();
    void fillStatistics(const PayerSelection& payers);
    void fillLedger(const PayerSelection& payers);
    // Widens each of `cols` to the widest text of the data rows [first, last) (counted below the header
    // rows) in the screen's font plus 90 twips; columns never narrow.
    void widenColumns(int first, int last, const QList<int>& cols);

    // One header row from a format string, the last column hidden; the grid is left undrawn.
    void setupOneHeaderGrid(const QString& format);
    void SetupSummaryGrid();

    const ReportVariant& variant_;
    bool summaryGrid_ = false;
    int activations_ = 0;
    bool closing_ = false;
};

} // namespace reports

class frm押金统计 : public reports::ReportScreen {
public:
    explicit frm押金统计(QWidget* parent = nullptr);
};

class frm押金台账 : public reports::ReportScreen {
public:
    explicit frm押金台账(QWidget* parent = nullptr);
};
