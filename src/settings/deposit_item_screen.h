#pragma once

#include "settings/charge_items.h"
#include "settings/ledger_accounts.h"

#include <QString>
#include <QVector>
#include <QWidget>

#include <array>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace ui {
class FlexGrid;
class KeyedTree;
class StatusPanels;
} // namespace ui

// The deposit-item settings: the deposit items in a grid with a blank last row for a new item, the
// current item in an editor below it, save, delete, five sort orders, and the ledger-account picker
// laid over the grid.
// (No Q_OBJECT: moc cannot read a class name outside ASCII; the screen is found by objectName.)
class frm押金项目设置 : public QWidget {
public:
    explicit frm押金项目设置(QWidget* parent = nullptr);
    ~frm押金项目设置() override;

    // Shows the screen as a child window of the main window, loading it first when it is not open, and
    // brings it to the front.
    static frm押金项目设置* open(QMdiArea* area);

    // Grid columns.
    enum Column { cNo = 0, cCode, cName, cDisplayName, cCategory, cAccount, cBillKind, cTaxRate, cTaxAccount, cRemark };

    ui::FlexGrid* Grid1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    std::array<QRadioButton*, 5> Option3{};  // sort orders
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 2> Option2{};  // bill kind: 发票, 收据
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option4 = nullptr;         // category 押金
    std::array<QLabel*, 7> Label1{};
    // Members 0 (code), 1 (name) and 3 (tax rate) are single-line boxes; member 2, the remark box, has
    // several lines and is Text1_2.
    std::array<QLineEdit*, 4> Text1{};
    QPlainTextEdit* Text1_2 = nullptr;       // objectName "Text1(2)"
    QLineEdit* Text2 = nullptr;              // account, filled by the picker
    QLineEdit* Text3 = nullptr;              // display name
    QLineEdit* Text4 = nullptr;              // tax account, filled by the picker
    QPushButton* Command1 = nullptr;         // 确定
    QPushButton* Command2 = nullptr;         // 删除
    QPushButton* Command3 = nullptr;         // 关闭
    QToolButton* Command4 = nullptr;         // picker for Text4
    QToolButton* Command5 = nullptr;         // picker for Text2
    ui::KeyedTree* TreeView1 = nullptr;
    ui::StatusPanels* StatusBar1 = nullptr;

    // The chart of accounts as last read, in code order.
    std::vector<settings::LedgerAccount> AccountRow;
    // The index of the blank last row of the grid.
    int blankRow = 0;

    void Form_Load();
    // Runs once per real activation: a message box closing does not count.
    void Form_Activate();
    // The current-row handler: the row markers, the mode, the editor. With keepFocus the focus stays
    // where it is (the grid, when the operator moves through it with the keyboard). `done` names what a
    // save or delete just committed ("押金项目【05】已删除"): when the new code cannot then be proposed,
    // the operator is told that it stands and what could not be shown.
    void ShowCurrentItem(bool keepFocus = false, const QString& done = {});
    void SaveDepositItem();    // 确定
    void DeleteDepositItem();  // 删除
    void Command3_Click();     // 关闭
    void SortDepositItems(int index);
    void Command5_Click();
    void Command4_Click();
    void TreeView1_DblClick();

    // Reads the chart into AccountRow and fills the tree.
    void LoadAccountTree();
    // The text of the node keyed "$" and the code; empty when the code is empty or has no node.
    QString 显示科目(const QString& code) const;

    // "新增" or "修正", as the status bar shows it.
    QString Mode() const;
    // The remark box's text with CR LF line ends, as the suite stores remarks.
    QString remarkText() const;

private:
    void buildControls();
    void setMode(const QString& mode);
    void setBillKind(const QString& caption);  // selects the option with that caption; neither when none
    QString billKind() const;                  // the selected option's caption; empty when neither
    // Lists the items in the given order below the header and adds the blank row; false (the operator
    // told) when they could not be read.
    bool fillGrid(int orderIndex, bool load, const QString& place);
    int sortIndex() const;  // the selected sort option
    void writeItemRow(int row, const settings::ChargeItem& item);
    // Widens every column whose widest text is at least as wide as the column to that text + 100 twips.
    void widenColumns();
    void makeCurrent(int row, bool scroll);
    void togglePicker();     // shows the account tree over the grid, or hides it
    void restoreCommands();  // the commands as they are while the tree is hidden
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab follows the screen's own order (tabOrder_).
    bool focusNextPrevChild(bool next) override;
    bool takesTabFocus(QWidget* w) const;

    QVector<QWidget*> tabOrder_;

    int editedRow_ = 0;       // the row the editor was filled from
    bool showing_ = false;    // inside ShowCurrentItem or a fill: row changes are the program's own
};
