// The collection screen's payer choice and its receipt, payment and staff lists.
#include "collection/collection_queries.h"
#include "collection/collection_screen.h"

#include "data/payer_tree.h"
#include "data/receipt_books.h"
#include "data/records.h"
#include "data/shared_loaders.h"
#include "data/sql.h"
#include "ui/cell_item_chooser.h"
#include "ui/flex_grid.h"
#include "ui/host.h"
#include "ui/in_cell_editor.h"
#include "ui/keyed_tree.h"
#include "ui/screen_routines.h"
#include "ui/tree_locator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using data::PayerNodeKey::Kind;

namespace {
// Label12's text is compared with these two names to decide how a clicked node's key and text are
// read as a payer.
const QString kResidential = QStringLiteral("住宅物业");
const QString kCommercial = QStringLiteral("商用物业");
constexpr quint32 kPayerHighlight = 0xC0C000u;
} // namespace

// No payer: nothing can be recorded until one is chosen again, and no household is handed on.
void frm押金收款处理::clearPayer() {
    // Clearing the household id, contract number and nature together with the panel's Tag keeps
    // them from naming a payer left over from an earlier click.
    CurrentHouseholdId = 0;
    CurrentContractNo.clear();
    CurrentPropertyNature.clear();
    Picture4->setProperty("Tag", QString());
    Picture4->setEnabled(false);
}

// The editor and the item chooser are hidden before the cells are emptied, so neither stays open
// over a row that no longer holds its item.
void frm押金收款处理::clearItemRows() {
    editor_->hide();
    itemChooser_->hide();
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        for (int c = 0; c < MSFlexGrid2->Cols(); ++c)
            MSFlexGrid2->setTextMatrix(r, c, QString());
}

void frm押金收款处理::Combo1_Click() {
    const bool movedOut = Check1->isChecked();
    data::OfficeChoiceTargets t;
    t.combo = Combo1;
    t.tree = TreeView1;
    t.kindLabel = Label12;
    t.promptLabel = Label1[3];
    // The moved-out switch picks which households the office's tree lists and marks each of their
    // rooms with a suffix.
    t.treeOptions.householdStatus = movedOut ? data::words::MovedOutHousehold : data::words::CurrentHousehold;
    t.treeOptions.roomTextSuffix = movedOut ? QStringLiteral("(迁出)") : QString();
    t.treeOptions.roomTagPropertyNature = true;
    t.treeOptions.terminatedContracts = false;
    // The payer is cleared and the search position reset in beforeTree; afterTree empties the
    // payer fields, the total and the book and number choices.
    t.beforeTree = [this](const data::OfficeChoice&) {
        clearPayer();
        Text2->clear();
        // A search position belongs to the tree it was made in.
        locator_->reset();
    };
    t.afterTree = [this](const data::OfficeChoice& choice) {
        Label13->setText(choice.commercial ? QStringLiteral("合同定位") : QStringLiteral("业户定位"));
        for (QLineEdit* e : Text5)
            e->clear();
        Text1[1]->clear();
        Combo5->setCurrentIndex(-1);
        Combo8->setCurrentIndex(-1);
    };
    data::SelectManagementOffice(t);
}

void frm押金收款处理::Check1_Click() {
    Combo1_Click();
}

// Everything is cleared before the key is read, so a node that names no payer leaves the screen
// with none and its entry panel disabled.
void frm押金收款处理::TreeView1_NodeClick(ui::Node* node) {
    clearPayer();
    for (QLineEdit* e : Text5)
        e->clear();
    Text1[1]->clear();
    Combo5->setCurrentIndex(-1);
    Combo8->setCurrentIndex(-1);
    clearItemRows();
    if (!node)
        return;
    const QString key = node->Key();
    if (Label12->text() == kResidential) {
        if (!key.contains(u'S'))
            return; // a building names no payer; the highlight stays where it was
        // Fields are filled only when householdOf finds a household in the key. The node's text is
        // the room, a blank and the payer's name: for "0101 ABC" the room is "0101", the payer
        // "ABC", and the address is the parent's text followed by "0101".
        if (const auto household = data::PayerNodeKey::householdOf(key)) {
            CurrentHouseholdId = *household;
            const QString text = node->Text();
            const qsizetype blank = text.indexOf(u' ');
            const QString room = blank < 0 ? text : text.left(blank);
            CurrentPropertyNature = node->Tag();
            Text5[2]->setText((node->Parent() ? node->Parent()->Text() : QString()) + room);
            Text5[0]->setText(blank < 0 ? QString() : text.mid(blank + 1));
            Picture4->setProperty("Tag", QString::number(CurrentHouseholdId));
            Picture4->setEnabled(true);
        }
    } else if (Label12->text() == kCommercial && data::PayerNodeKey::kindOf(key) == Kind::Contract) {
        // The number is taken from the key, which holds it whole, blanks included; the text is the number,
        // a blank and the counterparty.
        CurrentContractNo = data::PayerNodeKey::contractNoOfKey(key);
        const QString text = node->Text();
        // The counterparty starts one character past the contract number and its blank. From a '['
        // on, text is dropped together with one blank before it: for "N1 ABC [x]" it becomes
        // "ABC".
        QString counterparty = text.mid(CurrentContractNo.size() + 1);
        const qsizetype marker = counterparty.indexOf(u'[');
        if (marker >= 0) {
            counterparty = counterparty.left(marker);
            if (counterparty.endsWith(u' '))
                counterparty.chop(1);
        }
        Text5[0]->setText(counterparty);
        Text5[2]->setText(node->Tag());
        try {
            // When no customer is found, the tax number and account stay empty; a database error
            // shows its box but still leaves the panel enabled.
            if (const auto customer = collection::contractCustomer(CurrentContractNo)) {
                Text5[1]->setText(customer->taxId);
                Text5[3]->setText(customer->account);
            }
        } catch (const data::DbError& e) {
            ui::ShowErrorBox(e.number(), e.text());
        }
        // A contract leaves the panel's Tag empty, as clearPayer set it, so no household is handed
        // on.
        Picture4->setEnabled(true);
    }
    highlightNode(node);
}

void frm押金收款处理::highlightNode(ui::Node* node) {
    // Every node is reset first, so only the clicked node keeps the highlight.
    for (ui::Node* n : TreeView1->nodes())
        n->setBackColor(ui::vbWindowBackground);
    node->setBackColor(kPayerHighlight);
}

// --- receipt type, book and number ------------------------------------------------------------------

void frm押金收款处理::LoadReceiptTypes() {
    data::ReceiptTypeListOptions options;
    options.category = QStringLiteral("收据");
    options.codeLengthFirst = true;
    options.withLayouts = false;
    data::LoadReceiptTypes(*Combo3, typeLineCounts_, options);
}

void frm押金收款处理::Combo3_Click() {
    if (Combo3->currentText().isEmpty())
        return;
    // The book and number lists are emptied before the reload, so none from the previous type
    // remain if the new type has no books.
    Combo5->clear();
    Combo8->clear();
    LoadReceiptBooks(data::bookOfItem(Combo3->currentText()));
}

void frm押金收款处理::LoadReceiptBooks(const QString& typeCode) {
    const QString type = Combo3->currentText();
    if (type.isEmpty()) {
        info(QStringLiteral("请选择票据类型！"));
        return;
    }
    data::ReceiptBookTargets t;
    t.books = Combo5;
    t.chooseFirst = true;
    t.booksClick = [this] { Combo5_Click(); };
    t.query.fixedAmountZeroOnly = true;
    // Text after the first blank of the type entry is passed along as the second argument; with no
    // blank an empty string is passed.
    const qsizetype blank = type.indexOf(u' ');
    data::LoadReceiptBooks(t, typeCode, blank < 0 ? QString() : type.mid(blank + 1));
}

void frm押金收款处理::Combo5_Click() {
    if (Combo5->currentText().isEmpty())
        return;
    LoadReceiptNumbers(data::bookOfItem(Combo5->currentText()));
}

void frm押金收款处理::LoadReceiptNumbers(const QString& stockInNo) {
    data::LoadReceiptNumbers(*Combo8, stockInNo);
}

void frm押金收款处理::LoadPaymentMethodsAndStaff() {
    // One error box for both halves: a failure with the payment methods leaves the staff lists out.
    if (data::LoadPaymentMethods(*Combo2))
        data::LoadIssuerPayeeLists(*Combo6, *Combo7, false);
}
