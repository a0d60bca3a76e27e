// The deposit-item screen's ledger-account picker: the account tree laid over the grid, the lookup from
// a stored code back to the text an account box shows, and the pick.

#include "settings/deposit_item_screen.h"

#include "data/sql.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"
#include "ui/busy.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// The picker's tag records which box a pick fills: the double-click compares it with 5 and sends
// any other tag to the tax-account box.
const QString kTreeForAccount = QStringLiteral("5");
const QString kTreeForTaxAccount = QStringLiteral("4");
} // namespace

// Fills AccountRow and rebuilds the tree from it; until this has run, 显示科目 finds no node and the
// account boxes show nothing.
void frm押金项目设置::LoadAccountTree() {
    AccountRow = settings::ReadLedgerAccounts();
    settings::LoadAccountTree(*TreeView1, AccountRow);
}

// Turns a stored code into the text of its tree node, which the account boxes show; an empty code
// or a code without a node gives an empty box.
QString frm押金项目设置::显示科目(const QString& code) const {
    if (code.isEmpty())
        return {};
    const ui::Node* n = TreeView1->node(settings::AccountNodeKey(code));
    return n ? n->Text() : QString();
}

// Opening the picker selects the node whose whole text equals the account box, so the current
// account is highlighted; a second click closes it.
void frm押金项目设置::Command5_Click() {
    TreeView1->setTag(kTreeForAccount);
    togglePicker();
    if (TreeView1->isHidden())
        return;
    for (ui::Node* n : TreeView1->nodes()) {
        if (n->Text() == Text2->text()) {
            TreeView1->setSelectedItem(n);
            n->EnsureVisible();
            break;
        }
    }
}

void frm押金项目设置::Command4_Click() {
    TreeView1->setTag(kTreeForTaxAccount);
    togglePicker();
    if (TreeView1->isHidden())
        return;
    // The tax box is matched by key, from the code before its first blank, rather than by its full
    // text.
    if (ui::Node* n = TreeView1->node(settings::AccountNodeKey(Text4->text().section(u' ', 0, 0))))
        TreeView1->setSelectedItem(n);
}

// The tree is laid over the grid at the grid's width and 5025 twips high. Save and delete are off
// while it is open, so nothing is written while a pick is in progress.
void frm押金项目设置::togglePicker() {
    TreeView1->setGeometry(Grid1->x(), Grid1->y(), Grid1->width(), ui::twips(5025));
    TreeView1->setVisible(TreeView1->isHidden());
    TreeView1->raise();
    if (TreeView1->isHidden()) {
        restoreCommands();
    } else {
        Command1->setEnabled(false);
        Command2->setEnabled(false);
    }
}

void frm押金项目设置::restoreCommands() {
    Command1->setEnabled(true);
    // Delete comes back only in the 修正 mode, which is read from the status panel.
    Command2->setEnabled(Mode() == QStringLiteral("修正"));
}

void frm押金项目设置::TreeView1_DblClick() {
    if (TreeView1->count() == 0)
        return;
    const ui::Node* n = TreeView1->SelectedItem();
    if (!n)
        return;  // a double-click on the empty space before anything was selected picks nothing
    // For an account pick, the item name is taken from the node text after the first blank, and
    // only when the name box is empty: "1001 押金" fills the name with "押金".
    if (TreeView1->Tag().toInt() == 5) {
        if (Text1[1]->text().isEmpty())
            Text1[1]->setText(n->Text().section(u' ', 1).trimmed());
        Text2->clear();
        Text2->setText(n->Text());
    } else {
        Text4->setText(n->Text());
    }
    TreeView1->hide();
    restoreCommands();
}
