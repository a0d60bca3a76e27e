#pragma once

#include "settings/tax_settings.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace ui {
class FlexGrid;
class InCellEditor;
class KeyedTree;
class Node;
class StatusPanels;
} // namespace ui

namespace settings {
class ExportNumberingPanel;
class FolderPicker;
class InterfaceDirsPanel;
struct LedgerAccount;
} // namespace settings

// The invoicing-item settings of one management office: every charge item in use with the office's
// tax-disk code, name, rate and tax account, editable in the grid; and the panels of the office's
// export-file numbering and interface-file directories. The refund screen opens it modally: it creates
// the screen (the load runs), puts its office entry ("code name") into combo1Tag and shows it.
//
// The save (Command1) and the apply to other offices (Label2(0), Picture1) are built but kept out of the
// operator's reach: edits in the grid are dropped when the screen closes.
// (No Q_OBJECT: moc cannot read a class name outside ASCII. Found by objectName "frm开票项目设置".)
class frm开票项目设置 : public QWidget {
public:
    explicit frm开票项目设置(QWidget* parent = nullptr);
    ~frm开票项目设置() override;

    // The office entry the caller hands over: the tag of the office list.
    QString combo1Tag;

    // Grid columns.
    enum Column { cNo = 0, cItem, cDisplayName, cTaxAccount, cTaxItemCode, cTaxItemName, cTaxRate, cId };

    // --- controls ------------------------------------------------------------------------------------
    std::array<QLabel*, 15> Label1{};  // members 0 (office caption), 1, 2 (apply panel) and 14 (chooser)
    QComboBox* Combo1 = nullptr;
    ui::FlexGrid* MSFlexGrid1 = nullptr;
    std::array<QLabel*, 3> Label2{};
    std::array<QFrame*, 3> Shape1{};
    QPushButton* Command1 = nullptr;  // 保存, hidden and disabled
    QPushButton* Command2 = nullptr;  // 退出
    ui::StatusPanels* StatusBar1 = nullptr;
    QLineEdit* Text1 = nullptr;       // the in-cell editor
    QPushButton* Command3 = nullptr;  // "…" of the account cell

    // The account chooser.
    QFrame* Picture5 = nullptr;
    ui::KeyedTree* TreeView1 = nullptr;
    QLineEdit* Text6 = nullptr;
    QPushButton* Command11 = nullptr;
    QToolButton* Image5 = nullptr;

    // Apply to other offices.
    QFrame* Picture1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command4 = nullptr;
    QToolButton* Image1 = nullptr;

    settings::InterfaceDirsPanel* Picture2 = nullptr;
    settings::FolderPicker* Picture3 = nullptr;
    settings::ExportNumberingPanel* Picture4 = nullptr;

    // --- procedures ----------------------------------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void LoadAccountTree();
    void Combo1_Click();
    void MSFlexGrid1_Click();
    void MSFlexGrid1_Scroll();
    // Key press in the editor (its character as KeyAscii); true discards the key.
    bool Text1_KeyPress(int keyAscii);
    void Command3_Click();
    void TreeView1_NodeClick(ui::Node* node);
    void Command11_Click();
    void Image5_Click();
    void Label2_Click(int index);
    void Label2_MouseDown(int index);
    void Label2_MouseUp(int index);
    void Command1_Click();
    void Command2_Click();
    void Command4_Click();
    void Image1_Click();

    // The cell the editor stands on (-1 when it was never placed).
    int editRow() const { return editRow_; }
    int editCol() const { return editCol_; }
    QString officeEntry() const;
    QString officeCode() const;

    // The tree of the account chooser: every account at the top level first, then, from the last back to
    // the first, each moved under its parent, so that siblings keep the chart's order. An account whose
    // parent is not in the chart stays at the top level.
    static void BuildAccountTree(ui::KeyedTree& tree, const std::vector<settings::LedgerAccount>& accounts);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildApplyPanel();
    void buildAccountChooser();
    void EditCell(int row, int col);
    void hidePanels();  // the directories, folder-picker, numbering and account-chooser panels
    // What a grid row stores: the codes before the first blank of the item and account cells.
    settings::TaxSettingEntry entryOfRow(int row) const;
    // The first row whose rate is no number, 0 when every rate is one.
    int rowWithBadRate(const std::vector<int>& rows) const;
    void dbError(const QString& text) const;
    // "【code name】" for each charge item code, as the grid shows the item.
    QString itemTexts(const QStringList& codes) const;

    // The office's rows as the last office load read them: the save compares them with what is stored.
    std::vector<settings::ChargeItemTaxSetting> loaded_;
    std::unique_ptr<ui::InCellEditor> editor_;
    int editRow_ = -1;
    int editCol_ = -1;
    bool activated_ = false;
};
